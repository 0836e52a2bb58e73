// The small dialog in which the user switches starting with Windows on or off. Each toggle is
// saved at once; the switch shows a new value only after it was saved.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>


namespace brivel {

class AppSwitchTile;
class WindowsAutostart;

class WindowsAutostartDialog : public QWidget {
  Q_OBJECT
 public:
  // `context`: the page that opened it, whose window shows the toasts.
  WindowsAutostartDialog(bool enabled, std::shared_ptr<WindowsAutostart> autostart, QWidget* context = nullptr,
                         QWidget* parent = nullptr);

  bool value() const { return enabled_; }
  bool isSaving() const { return saving_; }

  // Saves `value`; ignored while a save runs.
  QCoro::Task<void> change(bool value);

 Q_SIGNALS:
  void saved(bool ok);

 private:
  void showValue();

  std::shared_ptr<WindowsAutostart> autostart_;
  QPointer<QWidget> context_;
  bool enabled_;
  bool saving_ = false;
  AppSwitchTile* switch_;
};

// Reads the setting and, when `context` is still there, shows the dialog over its window;
// completes when the dialog has closed. `autostart` null: over the system's registry.
QCoro::Task<void> showWindowsAutostartDialog(QWidget* context, std::shared_ptr<WindowsAutostart> autostart = nullptr);

}  // namespace brivel
