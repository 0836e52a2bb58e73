// brivel_reserve_kit: the reserve views of every kind over the stand-in back end, run in this
// process and signed in with one seed account.
//
//   brivel_reserve_kit --account clinic [--theme dark] [--section completion]
#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QTemporaryDir>

#include <cstdio>

#include "tools/reserve_kit/reserve_kit_host.h"
#include "tools/reserve_kit/reserve_kit_page.h"

// Parses the account, theme and section options, starts a host on a scratch directory and shows
// the page it opens. The host starts before a page is asked of it, and the wanted section is
// selected before the window is shown, so a failed start or an unknown section name prints a
// message and ends with code 1 without a window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brivel_reserve_kit"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The reserve kit over the stand-in back end."));
  parser.addHelpOption();
  const QCommandLineOption accountOpt(QStringLiteral("account"), QStringLiteral("Seed account to sign in with."), QStringLiteral("name"),
                                      QStringLiteral("clinic"));
  const QCommandLineOption themeOpt(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"), QStringLiteral("light"));
  const QCommandLineOption sectionOpt(QStringLiteral("section"), QStringLiteral("Section to open first."), QStringLiteral("id"));
  parser.addOptions({accountOpt, themeOpt, sectionOpt});
  parser.process(app);

  // Declared before the host and so destroyed after it: the directory goes away only once the host
  // that was given its path is gone.
  QTemporaryDir scratch;
  brivel::reservekit::ReserveKitHost host(scratch.path());
  QString error;
  // Only the exact text dark passes true; light, Dark or a typo pass false and raise no error.
  if (!host.start(parser.value(accountOpt), parser.value(themeOpt) == QLatin1String("dark"), &error)) {
    std::fprintf(stderr, "brivel_reserve_kit: %s\n", qPrintable(error));
    return 1;
  }
  brivel::reservekit::ReserveKitPage* page = host.openPage();
  if (parser.isSet(sectionOpt) && !page->selectSection(parser.value(sectionOpt))) {
    std::fprintf(stderr, "brivel_reserve_kit: no section named %s\n", qPrintable(parser.value(sectionOpt)));
    return 1;
  }
  page->setWindowTitle(QStringLiteral("Brivel reserve kit"));
  page->resize(1280, 720);
  page->show();
  return app.exec();
}
