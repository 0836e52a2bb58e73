/*
 * Lays out two buttons and guards their callbacks with one busy flag. setBusy() changes the flag
 * and the look of both buttons, and the press handlers read the flag at the moment of the press.
 * Each resize goes through arrange(), which turns the same box layout between row and column
 * instead of building it again.
 */
#include "app/core/widgets/settings_save_bar.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

SettingsSaveBar::SettingsSaveBar(bool busy, std::function<void()> onSave, std::function<void()> onSwitchPanel,
                                 QString saveLabel, QWidget* parent)
    : QWidget(parent), saveLabel_(std::move(saveLabel)) {
  setObjectName(QStringLiteral("settingsSaveBar"));
  save_ = new AppButton(saveLabel_, AppButtonVariant::primary, AppButtonSize::large);
  save_->setObjectName(QStringLiteral("settingsSave"));
  save_->setLeading(new AppIconView(AppIcon::check, 20, AdaptiveColor::fixed(0xFFFFFFFF)));
  save_->setExpand(true);
  switch_ = new AppButton(QStringLiteral("تغییر پنل کاربری"), AppButtonVariant::secondary, AppButtonSize::large);
  switch_->setObjectName(QStringLiteral("settingsSwitchPanel"));
  switch_->setIcon(AppIcon::switchUser);
  // Both stay on the bar while busy, inert.
  if (onSave)
    connect(save_, &AppButton::pressed, this, [this, onSave = std::move(onSave)] {
      // Tested at press time, so a press during a running save starts no second one.
      if (!busy_) onSave();
    });
  if (onSwitchPanel)
    connect(switch_, &AppButton::pressed, this, [this, onSwitchPanel = std::move(onSwitchPanel)] {
      if (!busy_) onSwitchPanel();
    });
  // Needs both buttons to exist. It runs even for false, since setBusy() also writes the first
  // label.
  setBusy(busy);

  auto* content = new QWidget;
  box_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
  box_->setContentsMargins(0, 0, 0, 0);
  box_->setSpacing(AppSpacing::md);
  box_->addWidget(save_, 1);
  box_->addWidget(switch_, 0);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new AppCard(content, AppCardArgs{}));
}

void SettingsSaveBar::setBusy(bool busy) {
  busy_ = busy;
  save_->setLabel(busy ? QStringLiteral("در حال ذخیره…") : saveLabel_);
  save_->setLoading(busy);
  switch_->setEnabled(!busy);
}

void SettingsSaveBar::arrange(bool row) {
  // row_ starts as true, matching the direction and stretch set in the constructor, so a first
  // wide resize has nothing to do.
  if (row == row_) return;
  row_ = row;
  box_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stretch follows the layout's direction: in a row it gives save the spare width, in a column it
  // would act on height, so it drops to 0.
  box_->setStretchFactor(save_, row ? 1 : 0);
  save_->setExpand(true);
  switch_->setExpand(!row);
}

void SettingsSaveBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measured on the bar itself, not the window: 560 gives a row, 559 a stack.
  arrange(event->size().width() >= kRowWidth);
}

}  // namespace brivel
