/*
 * Switches the start at sign-in on and off by running "reg" and judging it by its exit code alone.
 * run turns a launch that throws into an empty optional, succeeds reduces that to a bool, and the
 * public methods build on both. setEnabled changes the Run value first and touches the recorded
 * choice only once that change has taken effect.
 */
#include "app/core/app_update/data/windows_autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/core/platform/registry.h"

namespace brivel {

WindowsAutostart::WindowsAutostart() : WindowsAutostart(Registry::instance(), runningProgramPath()) {}

// The registry is kept by reference, so it must outlive this object and its running tasks.
WindowsAutostart::WindowsAutostart(Registry& registry, QString programPath)
    : registry_(registry), programPath_(std::move(programPath)) {}

// Without the quotes a path with spaces, such as one under "Program Files", could be split at the
// first space.
QString WindowsAutostart::valueFor(const QString& path) {
  return QLatin1Char('"') + path + QStringLiteral("\" --autostart");
}

QString WindowsAutostart::runningProgramPath() {
  const QString path = QCoreApplication::applicationFilePath();
  // canonicalFilePath is empty when the file cannot be found; the unresolved path is used then.
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return QDir::toNativeSeparators(resolved.isEmpty() ? path : resolved);
}

QCoro::Task<std::optional<int>> WindowsAutostart::run(QStringList arguments) {
  std::optional<int> exitCode;
  try {
    exitCode = co_await registry_.reg(std::move(arguments));
  } catch (...) {
    exitCode.reset();
  }
  co_return exitCode;
}

QCoro::Task<bool> WindowsAutostart::succeeds(QStringList arguments) {
  const std::optional<int> exitCode = co_await run(std::move(arguments));
  // An empty optional never equals 0, so a "reg" that could not run counts as a failure.
  co_return exitCode == 0;
}

QCoro::Task<bool> WindowsAutostart::isEnabled() {
  const QStringList query{QStringLiteral("query"), QLatin1String(kRunKey), QStringLiteral("/v"), QLatin1String(kValueName)};
  const bool present = co_await succeeds(query);
  co_return present;
}

QCoro::Task<bool> WindowsAutostart::setEnabled(bool enable) {
  const QString runKey = QLatin1String(kRunKey);
  const QString name = QLatin1String(kValueName);
  bool done = false;
  if (enable) {
    // /f overwrites an existing value without asking, so enabling again also refreshes a changed
    // path.
    const QStringList add{QStringLiteral("add"), runKey, QStringLiteral("/v"), name, QStringLiteral("/t"),
                          QStringLiteral("REG_SZ"), QStringLiteral("/d"), valueFor(programPath_), QStringLiteral("/f")};
    done = co_await succeeds(add);
  } else {
    const QStringList remove{QStringLiteral("delete"), runKey, QStringLiteral("/v"), name, QStringLiteral("/f")};
    const std::optional<int> exitCode = co_await run(remove);
    // This must return before the query below: if "reg" cannot run, isEnabled would read as off
    // too, and the failure would pass for a successful removal.
    if (!exitCode) co_return false;
    // A value that was not there is switched off all the same.
    done = *exitCode == 0;
    // For example, delete exits with 1 because the value is missing, the query fails as well, and
    // the answer is true. If the query still finds the value, the answer is false.
    if (!done) done = !(co_await isEnabled());
  }
  if (!done) co_return false;

  // The choice is recorded beside it; whether that works does not change the answer.
  const QString choiceKey = QLatin1String(kChoiceKey);
  const QString choice = QLatin1String(kChoiceValue);
  // The mark stands for "switched off": disabling writes it as 1, enabling deletes it, and a
  // delete that finds no mark is ignored.
  if (enable) {
    const QStringList forget{QStringLiteral("delete"), choiceKey, QStringLiteral("/v"), choice, QStringLiteral("/f")};
    co_await succeeds(forget);
  } else {
    const QStringList record{QStringLiteral("add"), choiceKey, QStringLiteral("/v"), choice, QStringLiteral("/t"),
                             QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QStringLiteral("1"), QStringLiteral("/f")};
    co_await succeeds(record);
  }
  co_return true;
}

}  // namespace brivel
