// The seam to the Windows registry through the system's "reg" program. On Windows "reg" runs
// itself; elsewhere a stand-in answers the same commands: a value under the current user's Run
// key becomes an XDG autostart entry (what a Linux desktop starts after sign-in), any other
// value is kept in a small settings file next to it.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivel {

class Registry {
 public:
  virtual ~Registry() = default;

  // Runs "reg" with `arguments` (no shell) and waits for its end: its exit code, or none when it
  // could not be run at all.
  virtual QCoro::Task<std::optional<int>> reg(QStringList arguments) = 0;

  // The system's, or the registry a test put in its place.
  static Registry& instance();
  static void setInstance(Registry* registry);  // nullptr restores the system's
};

// One argument as Windows programs split their command line (the C runtime's rules): as it is
// when it has no white space or double quote, else in double quotes with quotes and the
// backslashes before them escaped.
QString windowsCommandLineArgument(const QString& argument);
// The arguments joined with spaces, each quoted as above.
QString windowsCommandLine(const QStringList& arguments);
// Splits a command line by the same rules (the inverse of windowsCommandLine).
QStringList splitWindowsCommandLine(const QString& commandLine);

// The stand-in of systems without a registry. `configHome` is the user's configuration folder
// (XDG_CONFIG_HOME); the Run value "BrivelProvider" lives in
// <configHome>/autostart/brivel-provider.desktop, other values in
// <configHome>/brivel-provider/registry.ini. Answers like "reg": 0 on success, 1 otherwise.
class AutostartEntryRegistry final : public Registry {
 public:
  explicit AutostartEntryRegistry(QString configHome);

  QCoro::Task<std::optional<int>> reg(QStringList arguments) override;

  QString autostartFile() const;
  QString valuesFile() const;

  // The Exec line of a desktop entry for a Windows-style command line ("\"path\" --autostart").
  static QString desktopExec(const QString& commandLine);

 private:
  int run(const QStringList& arguments);

  QString configHome_;
};

}  // namespace brivel
