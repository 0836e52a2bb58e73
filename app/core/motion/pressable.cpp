#include "app/core/motion/pressable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/motion/focus_ring.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

Pressable::Pressable(QWidget* content, std::function<void()> onTap, PressableStyle style, QWidget* parent)
    : MotionWrapper(content, parent),
      style_(style),
      scaleClock_(new MotionAnimation(kScaleMs, this)),
      hoverClock_(new MotionAnimation(kHoverMs, this)) {
  setAttribute(Qt::WA_Hover);
  connect(scaleClock_, &QVariantAnimation::valueChanged, this, [this] {
    scale_ = scaleFrom_ + (scaleTo_ - scaleFrom_) * MotionCurves::standard().valueForProgress(scaleClock_->t());
    if (effect_) effect_->setScale(scale_);
  });
  // Back at full size the effect goes again: a web view (a map) does not show through one.
  connect(scaleClock_, &QAbstractAnimation::finished, this, [this] {
    if (!effect_ || !qFuzzyCompare(scaleTo_, 1.0)) return;
    effect_ = nullptr;
    setGraphicsEffect(nullptr);
  });
  connect(hoverClock_, &QVariantAnimation::valueChanged, this, [this] {
    hover_ = hoverFrom_ + (hoverTo_ - hoverFrom_) * MotionCurves::standard().valueForProgress(hoverClock_->t());
    update();
  });
  if (style_.takesFocus) FocusRing::attach(this, style_.borderRadius);
  setOnTap(std::move(onTap));
}

void Pressable::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setFocusPolicy(isActive() && style_.takesFocus ? Qt::StrongFocus : Qt::NoFocus);
  if (isActive()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
    setPressed(false);
  }
  animateHover(isActive() && hovered_ ? 1 : 0);
}

void Pressable::setPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  animateScale(pressed ? kPressedScale : 1.0);
}

void Pressable::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  animateHover(isActive() && hovered ? 1 : 0);
}

void Pressable::animateScale(qreal target) {
  if (qFuzzyCompare(target, scaleTo_)) return;
  // Made for the press and dropped when the scale is back at 1: outside a press a surface (a
  // card holding a map) carries no graphics effect, through which a web view would not show.
  if (!effect_) {
    effect_ = new MotionEffect(this);
    setGraphicsEffect(effect_);
  }
  scaleFrom_ = scale_;
  scaleTo_ = target;
  scaleClock_->play();
}

void Pressable::animateHover(qreal target) {
  if (qFuzzyCompare(target + 1, hoverTo_ + 1)) return;
  hoverFrom_ = hover_;
  hoverTo_ = target;
  hoverClock_->play();
}

void Pressable::paintEvent(QPaintEvent*) {
  if (hover_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), style_.borderRadius, style_.borderRadius);
  painter.fillPath(box, AppColors::textPrimary.withOpacity(0.04 * hover_).resolved());
}

void Pressable::mousePressEvent(QMouseEvent* event) {
  if (!isActive() || event->button() != Qt::LeftButton) {
    MotionWrapper::mousePressEvent(event);
    return;
  }
  event->accept();
  setPressed(true);
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) {
    MotionWrapper::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  setPressed(false);
  if (rect().contains(event->position().toPoint()) && onTap_) {
    const auto tap = onTap_;  // the action may replace or delete this
    tap();
  }
}

void Pressable::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (!isActive() || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
    MotionWrapper::keyPressEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat()) return;
  const auto tap = onTap_;  // the action may replace or delete this
  tap();
}

void Pressable::enterEvent(QEnterEvent* event) {
  MotionWrapper::enterEvent(event);
  setHovered(true);
}

void Pressable::leaveEvent(QEvent* event) {
  MotionWrapper::leaveEvent(event);
  setHovered(false);
  setPressed(false);
}

}  // namespace brivel
