/*
 * Offers a round button that flips the theme by tap or key. Both ways end in toggle(), which only
 * tells the controller. The button's own icon, tooltip and accessible name change in follow(),
 * when the controller signals changed, so they also keep up with switches made elsewhere.
 */
#include "app/core/widgets/theme_toggle_button.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/core/motion/icon_swap.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_qicon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Shows where a press leads, not the present state: a moon while the theme is light.
QIcon iconFor(bool light) { return appQIcon(light ? AppIcon::moon : AppIcon::sun, AppColors::textSecondary); }

}  // namespace

ThemeToggleButton::ThemeToggleButton(QWidget* parent)
    : ThemeToggleButton(ThemeController::instance(), {}, parent) {}

ThemeToggleButton::ThemeToggleButton(ThemeController& controller, ThemeToggleButtonStyle style, QWidget* parent)
    : QWidget(parent), controller_(controller), style_(style) {
  setObjectName(QStringLiteral("themeToggleButton"));
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(style_.size, style_.size);
  const bool light = ThemeController::isLight();
  auto* holder = new QWidget;
  auto* centre = new QVBoxLayout(holder);
  centre->setContentsMargins(0, 0, 0, 0);
  icon_ = new IconSwap(iconFor(light), light, style_.iconSize, holder);
  centre->addWidget(icon_, 0, Qt::AlignCenter);
  // Half the side as radius makes a circle, and the focus ring below uses the same value to match
  // it.
  pressable_ = new Pressable(holder, [this] { toggle(); }, PressableStyle{style_.size / 2, true, false}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pressable_);
  FocusRing::attach(this, style_.size / 2);
  // The icon is already right, but the tooltip and accessible name are first set by this call.
  follow();
  connect(&controller_, &ThemeController::changed, this, &ThemeToggleButton::follow);
}

// The swap key is the `light` flag given along with the icon, so true means the moon is showing.
bool ThemeToggleButton::showsMoon() const { return icon_->swapKey().toBool(); }

void ThemeToggleButton::follow() {
  const bool light = ThemeController::isLight();
  icon_->setIcon(iconFor(light), light);
  const QString tip = light ? QStringLiteral("حالت تاریک") : QStringLiteral("حالت روشن");
  setToolTip(tip);
  setAccessibleName(tip);
}

void ThemeToggleButton::toggle() { controller_.toggle(); }

void ThemeToggleButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Holding the key down toggles once. The repeats are still accepted, so they do not travel on
    // to the parent widget.
    if (!event->isAutoRepeat()) toggle();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
