/*
 * Puts an icon view inside a pressable, focusable round target and reports a tap and an activating
 * key through the same pressed() signal. refresh() carries the enabled state to the tap handler
 * and the icon's colour, at the end of construction and on each enabled change. The helper at the
 * end sets such a button on a brand-coloured square and hands its signal to a callback.
 */
#include "app/core/widgets/app_icon_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/core/motion/pressable.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppIconButton::AppIconButton(AppIcon icon, QString tooltip, AppIconButtonStyle style, QWidget* parent)
    : QWidget(parent), icon_(icon), style_(style) {
  setObjectName(QStringLiteral("appIconButton"));
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(style_.size, style_.size);
  auto* holder = new QWidget;
  auto* centre = new QVBoxLayout(holder);
  centre->setContentsMargins(0, 0, 0, 0);
  view_ = new AppIconView(icon, style_.iconSize, style_.color, holder);
  centre->addWidget(view_, 0, Qt::AlignCenter);
  pressable_ = new Pressable(holder, nullptr, PressableStyle{style_.size / 2, true, false}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pressable_);
  FocusRing::attach(this, style_.size / 2);
  // Must stay last: it uses both view_ and pressable_.
  refresh();
}

void AppIconButton::setIcon(AppIcon icon) {
  icon_ = icon;
  view_->setIcon(icon);
}

void AppIconButton::refresh() {
  // An empty handler stops taps while disabled; keyPressEvent tests isEnabled() for itself.
  pressable_->setOnTap(isEnabled() ? std::function<void()>([this] { Q_EMIT pressed(); }) : std::function<void()>());
  view_->setColor(isEnabled() ? style_.color : style_.color.withOpacity(style_.disabledOpacity));
}

void AppIconButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt also sends this event when an ancestor is enabled or disabled, so the look follows that
  // too.
  if (event->type() == QEvent::EnabledChange) refresh();
}

void AppIconButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      isEnabled()) {
    // A held key emits once; its repeats are still accepted, so they don't travel on to the
    // parent.
    if (!event->isAutoRepeat()) Q_EMIT pressed();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QWidget* appFilledIconButton(AppIcon icon, QString tooltip, std::function<void()> onTap, QWidget* parent, AppIconButton** button) {
  auto* box = new TintedFrame(TintedFrameStyle{.fill = AppColors::brand, .border = AppColors::brand, .radius = 10, .borderWidth = 0}, parent);
  box->setFixedSize(40, 40);
  auto* layout = new QVBoxLayout(box);
  // 40 less 4 on both sides leaves 32, the default button size.
  layout->setContentsMargins(4, 4, 4, 4);
  AppIconButtonStyle style;
  style.color = AppColors::onBrand;
  auto* inner = new AppIconButton(icon, std::move(tooltip), style, box);
  QObject::connect(inner, &AppIconButton::pressed, box, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  layout->addWidget(inner, 0, Qt::AlignCenter);
  if (button) *button = inner;
  return box;
}

}  // namespace brivel
