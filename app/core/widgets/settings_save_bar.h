// The save bar of a settings page: save and switch-panel buttons in a card, side by side from
// 560 px of width and stacked below it. While busy both are inert and save shows its progress.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace brivel {

class AppButton;

class SettingsSaveBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowWidth = 560;

  SettingsSaveBar(bool busy, std::function<void()> onSave, std::function<void()> onSwitchPanel, QString saveLabel,
                  QWidget* parent = nullptr);

  // A page that saves flips this; the bar is not built again.
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

  AppButton* saveButton() const { return save_; }
  AppButton* switchButton() const { return switch_; }
  // Both buttons in one row (else stacked).
  bool isRow() const { return row_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool row);

  QString saveLabel_;
  bool busy_ = false;
  AppButton* save_;
  AppButton* switch_;
  QBoxLayout* box_;
  bool row_ = true;
};

}  // namespace brivel
