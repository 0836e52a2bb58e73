// Starting the application after the user signs in to Windows: the current user's Run value,
// read and changed through "reg" (the registry seam), and the choice recorded beside it.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivel {

class Registry;

class WindowsAutostart {
 public:
  static constexpr char kRunKey[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr char kValueName[] = "BrivelProvider";
  static constexpr char kChoiceKey[] = "HKCU\\Software\\BrivelProvider";
  static constexpr char kChoiceValue[] = "AutostartDisabled";

  // Over the system's registry and the running program's path.
  WindowsAutostart();
  WindowsAutostart(Registry& registry, QString programPath);

  // Never fail: a "reg" that cannot run reads as off and changes nothing.
  QCoro::Task<bool> isEnabled();
  // True when the change took effect.
  QCoro::Task<bool> setEnabled(bool enable);

  // The Run value's data: the path in double quotes, a space, "--autostart".
  static QString valueFor(const QString& path);
  // The resolved path of the running executable, with the system's separators.
  static QString runningProgramPath();

 private:
  QCoro::Task<std::optional<int>> run(QStringList arguments);
  QCoro::Task<bool> succeeds(QStringList arguments);

  Registry& registry_;
  QString programPath_;
};

}  // namespace brivel
