#include <QCoreApplication>
#include <QStringList>

#include "host/command_line.h"

namespace brivel {

// Needs the application object, which decodes the arguments from the locale's encoding.
std::vector<std::string> CommandLineArgsUtf8() {
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all.at(i).toStdString());
  return args;
}

}  // namespace brivel
