#include "app/core/platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QCoroProcess>
#include <QProcess>

#include <memory>
#endif

namespace brivel {

QString windowsCommandLineArgument(const QString& argument) {
  static const QString special = QStringLiteral(" \t\n\v\"");
  // An empty argument needs quotes as well, or it would vanish from the joined line.
  bool plain = !argument.isEmpty();
  for (const QChar c : argument) plain = plain && !special.contains(c);
  if (plain) return argument;

  QString out(QLatin1Char('"'));
  int backslashes = 0;
  for (const QChar c : argument) {
    if (c == QLatin1Char('\\')) {
      ++backslashes;
      continue;
    }
    // Backslashes count only in front of a quote: there each one is doubled and the quote escaped.
    if (c == QLatin1Char('"')) out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
    else out += QString(backslashes, QLatin1Char('\\'));
    out += c;
    backslashes = 0;
  }
  // The closing quote follows: trailing backslashes are doubled so it stays a quote.
  out += QString(backslashes * 2, QLatin1Char('\\'));
  out += QLatin1Char('"');
  return out;
}

QString windowsCommandLine(const QStringList& arguments) {
  QStringList quoted;
  for (const QString& argument : arguments) quoted << windowsCommandLineArgument(argument);
  return quoted.join(QLatin1Char(' '));
}

// Quotes only switch whether blanks separate arguments, so they may open and close in the middle
// of one. A quote still open at the end is closed by the end of the line.
QStringList splitWindowsCommandLine(const QString& commandLine) {
  QStringList arguments;
  QString current;
  bool inArgument = false, quoted = false;
  for (qsizetype i = 0; i < commandLine.size(); ++i) {
    const QChar c = commandLine.at(i);
    if (c == QLatin1Char('\\')) {
      qsizetype n = 0;
      while (i < commandLine.size() && commandLine.at(i) == QLatin1Char('\\')) ++n, ++i;
      // Set apart from the text in current, so that "" still yields an empty argument.
      inArgument = true;
      if (i < commandLine.size() && commandLine.at(i) == QLatin1Char('"')) {
        // Before a quote each pair of backslashes gives one, and an odd one left over makes the
        // quote literal: three backslashes and a quote give one backslash and a quote, while two
        // and a quote give one backslash and switch quoting.
        current += QString(n / 2, QLatin1Char('\\'));
        if (n % 2 == 1) current += QLatin1Char('"');
        else quoted = !quoted;
      } else {
        current += QString(n, QLatin1Char('\\'));
        // The inner loop stopped on the character after the backslashes; stepping back lets the
        // outer loop's increment land on it. In the quote case the increment is meant to skip the
        // quote.
        --i;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
      // A run of blanks adds no empty arguments.
      if (inArgument) arguments << current;
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments << current;
  return arguments;
}

// ---------------------------------------------------------------------------------------------

namespace {

const QString kRunKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kAutostartValue = QStringLiteral("BrivelProvider");

struct RegCommand {
  QString operation;
  QString key;
  QString name;
  QString type = QStringLiteral("REG_SZ");
  QString data;
  bool hasName = false;
};

// Turns add, key, /v, X, /d, 1, /f into operation "add", name "X", data "1" and the default type
// REG_SZ. Operation and flags ignore case, while name and data keep theirs. An unknown flag, a
// flag without its value or a missing /v gives nullopt.
std::optional<RegCommand> parse(const QStringList& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  RegCommand command;
  command.operation = arguments.at(0).toLower();
  command.key = arguments.at(1);
  for (qsizetype i = 2; i < arguments.size(); ++i) {
    const QString flag = arguments.at(i).toLower();
    const bool hasValue = i + 1 < arguments.size();
    // Tested before the check for a value, since /f takes none and may come last.
    if (flag == QLatin1String("/f")) continue;
    if (!hasValue) return std::nullopt;
    if (flag == QLatin1String("/v")) command.name = arguments.at(++i), command.hasName = true;
    else if (flag == QLatin1String("/t")) command.type = arguments.at(++i).toUpper();
    else if (flag == QLatin1String("/d")) command.data = arguments.at(++i);
    else return std::nullopt;
  }
  if (!command.hasName) return std::nullopt;
  return command;
}

// A desktop entry's Exec argument: quoted when it holds a reserved character.
QString execArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool plain = !argument.isEmpty();
  for (const QChar c : argument) plain = plain && !reserved.contains(c);
  QString out;
  if (plain) {
    out = argument;
  } else {
    out = QStringLiteral("\"");
    for (const QChar c : argument) {
      // These four keep a special meaning inside double quotes, so each gets a backslash.
      if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
        out += QLatin1Char('\\');
      out += c;
    }
    out += QLatin1Char('"');
  }
  // A single percent sign starts a field code in an Exec line, so a literal one is doubled, quoted
  // or not: 100% becomes 100%%.
  out.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return out;
}

}  // namespace

AutostartEntryRegistry::AutostartEntryRegistry(QString configHome) : configHome_(std::move(configHome)) {}

QString AutostartEntryRegistry::autostartFile() const {
  return QDir(configHome_).filePath(QStringLiteral("autostart/brivel-provider.desktop"));
}

QString AutostartEntryRegistry::valuesFile() const {
  return QDir(configHome_).filePath(QStringLiteral("brivel-provider/registry.ini"));
}

// The text passes through three layers: the Windows splitting, the Exec quoting and the string
// escaping. A backslash inside an argument therefore ends up as four: the quoting makes two of it
// and the escaping doubles both.
QString AutostartEntryRegistry::desktopExec(const QString& commandLine) {
  QStringList parts;
  for (const QString& argument : splitWindowsCommandLine(commandLine)) parts << execArgument(argument);
  // A string value of a desktop entry escapes its backslashes once more, after the quoting.
  QString exec = parts.join(QLatin1Char(' '));
  // Must come before the newline replacement, which adds a backslash of its own that has to stay
  // single.
  exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  exec.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return exec;
}

// Does its work without suspending, and the result holds an exit code on every path.
QCoro::Task<std::optional<int>> AutostartEntryRegistry::reg(QStringList arguments) { co_return run(arguments); }

int AutostartEntryRegistry::run(const QStringList& arguments) {
  const auto command = parse(arguments);
  if (!command) return 1;
  const bool query = command->operation == QLatin1String("query");
  const bool add = command->operation == QLatin1String("add");
  const bool remove = command->operation == QLatin1String("delete");
  if (!query && !add && !remove) return 1;

  if (command->key.compare(kRunKey, Qt::CaseInsensitive) == 0) {
    // The only program this stand-in starts after sign-in is this one.
    if (command->name.compare(kAutostartValue, Qt::CaseInsensitive) != 0) return 1;
    const QString path = autostartFile();
    if (query) return QFileInfo::exists(path) ? 0 : 1;
    // Deleting an absent entry answers 1, as it does for the other values below.
    if (remove) return QFile::exists(path) && QFile::remove(path) ? 0 : 1;
    if (command->type != QLatin1String("REG_SZ") || !QDir().mkpath(QFileInfo(path).absolutePath())) return 1;
    // The entry is replaced only on commit, so a failed write leaves the previous one in place and
    // is reported there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Brivel Provider\nExec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(desktopExec(command->data));
    file.write(entry.toUtf8());
    return file.commit() ? 0 : 1;
  }

  // Keys outside the current user's hive are refused.
  if (!command->key.startsWith(QLatin1String("HKCU\\"), Qt::CaseInsensitive)) return 1;
  if (!QDir().mkpath(QFileInfo(valuesFile()).absolutePath())) return 1;
  QSettings values(valuesFile(), QSettings::IniFormat);
  // Lower case makes look-ups ignore case, and slashes turn key parts into settings groups: value
  // Mode under HKCU\Software\X is stored as hkcu/software/x/mode.
  const QString settingsKey = QString(command->key).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower() +
                              QLatin1Char('/') + command->name.toLower();
  if (query) return values.contains(settingsKey) ? 0 : 1;
  if (remove) {
    if (!values.contains(settingsKey)) return 1;
    values.remove(settingsKey);
  } else {
    if (command->type != QLatin1String("REG_SZ") && command->type != QLatin1String("REG_DWORD")) return 1;
    // Type and data are stored together, but a query here reports only whether the value exists.
    values.setValue(settingsKey, QStringList{command->type, command->data});
  }
  // Writes the file now, so that the status checked next covers this change.
  values.sync();
  return values.status() == QSettings::NoError ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------

namespace {

#ifdef Q_OS_WIN
class WindowsRegistry final : public Registry {
 public:
  QCoro::Task<std::optional<int>> reg(QStringList arguments) override {
    // Lives in the coroutine's frame, which keeps it alive across the waits below.
    auto process = std::make_unique<QProcess>();
    // The system's own program, not whatever "reg" the search path finds first.
    const QString root = qEnvironmentVariable("SystemRoot");
    process->setProgram(root.isEmpty() ? QStringLiteral("reg.exe") : root + QStringLiteral("\\System32\\reg.exe"));
    // Our own quoting: a Run value carries double quotes that must reach "reg" intact.
    process->setNativeArguments(windowsCommandLine(arguments));
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto coro = qCoro(process.get());
    if (!co_await coro.start()) co_return std::nullopt;
    co_await coro.waitForFinished(-1);
    if (process->exitStatus() != QProcess::NormalExit) co_return std::nullopt;
    // A failure reported by "reg" itself arrives here as its exit code; nullopt is kept for a
    // failed start or a crash.
    co_return process->exitCode();
  }
};
#endif

// Not owned: whoever sets it keeps it alive until it is replaced or cleared.
Registry* overriddenRegistry = nullptr;

Registry& systemRegistry() {
#ifdef Q_OS_WIN
  static WindowsRegistry registry;
#else
  static AutostartEntryRegistry registry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
  return registry;
}

}  // namespace

Registry& Registry::instance() { return overriddenRegistry ? *overriddenRegistry : systemRegistry(); }

void Registry::setInstance(Registry* registry) { overriddenRegistry = registry; }

}  // namespace brivel
