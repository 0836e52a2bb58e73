/*
 * Turns pointer and key events into a tap and two animated values, the scale and the hover
 * strength. PressResponse keeps the state and animations, while Pressable forwards its widget
 * events to it and runs the action. Setting the action also decides whether the response is
 * active, so cursor, focus policy and press state change together.
 */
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

PressResponse::PressResponse(QWidget* surface, int radius) : surface_(surface), radius_(radius) { surface_->setAttribute(Qt::WA_Hover); }

// Going inactive lets go of a held press and fades the hover fill out. hovered_ still follows the
// pointer meanwhile, so becoming active again under a resting pointer fades the fill in without a
// new enter event.
void PressResponse::setActive(bool active) {
  active_ = active;
  if (active_) {
    surface_->setCursor(Qt::PointingHandCursor);
  } else {
    surface_->unsetCursor();
    setPressed(false);
  }
  animateHover(active_ && hovered_ ? 1 : 0);
}

void PressResponse::setPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  animateScale(pressed ? Pressable::kPressedScale : 1.0);
}

void PressResponse::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  animateHover(active_ && hovered ? 1 : 0);
}

void PressResponse::leave() {
  setHovered(false);
  setPressed(false);
}

bool PressResponse::press(QMouseEvent* event) {
  if (!active_ || event->button() != Qt::LeftButton) return false;
  event->accept();
  setPressed(true);
  return true;
}

bool PressResponse::release(QMouseEvent* event, bool& tapped) {
  tapped = false;
  // A release without a held press, for example after setActive(false) dropped it, is not taken
  // and cannot tap.
  if (!pressed_ || event->button() != Qt::LeftButton) return false;
  event->accept();
  setPressed(false);
  // A release outside the surface is still taken, but does not count as a tap.
  tapped = active_ && surface_->rect().contains(event->position().toPoint());
  return true;
}

void PressResponse::animateScale(qreal target) {
  // Compared with the scale being headed for, not the current one, so repeating a request does not
  // restart the animation.
  if (qFuzzyCompare(target, scaleTo_)) return;
  if (!scaleClock_) {
    scaleClock_ = new MotionAnimation(Pressable::kScaleMs, surface_);
    QObject::connect(scaleClock_, &QVariantAnimation::valueChanged, surface_, [this] {
      scale_ = scaleFrom_ + (scaleTo_ - scaleFrom_) * MotionCurves::standard().valueForProgress(scaleClock_->t());
      if (effect_) effect_->setScale(scale_);
    });
    // Back at full size the effect goes again: a web view (a map) does not show through one.
    QObject::connect(scaleClock_, &QAbstractAnimation::finished, surface_, [this] {
      // The end of a press-down animation keeps the effect, since the surface must stay at 0.98
      // while held.
      if (!effect_ || !qFuzzyCompare(scaleTo_, 1.0)) return;
      // Cleared first because removing the effect from the widget deletes it.
      effect_ = nullptr;
      surface_->setGraphicsEffect(nullptr);
    });
  }
  // Made for the press and dropped when the scale is back at 1: outside a press a surface (a
  // card holding a map) carries no graphics effect, through which a web view would not show.
  if (!effect_) {
    effect_ = new MotionEffect(surface_);
    surface_->setGraphicsEffect(effect_);
  }
  // Starting from the scale reached so far avoids a jump when the direction turns midway: a
  // release at 0.99 runs from 0.99 to 1, again over the full 120 ms.
  scaleFrom_ = scale_;
  scaleTo_ = target;
  scaleClock_->play();
}

void PressResponse::animateHover(qreal target) {
  // Targets are 0 or 1, and the added 1 keeps the relative comparison usable at 0.
  if (qFuzzyCompare(target + 1, hoverTo_ + 1)) return;
  if (!hoverClock_) {
    hoverClock_ = new MotionAnimation(Pressable::kHoverMs, surface_);
    QObject::connect(hoverClock_, &QVariantAnimation::valueChanged, surface_, [this] {
      hover_ = hoverFrom_ + (hoverTo_ - hoverFrom_) * MotionCurves::standard().valueForProgress(hoverClock_->t());
      surface_->update();
    });
  }
  hoverFrom_ = hover_;
  hoverTo_ = target;
  hoverClock_->play();
}

void PressResponse::paintHover(QPainter& painter) const {
  if (hover_ <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(surface_->rect()), radius_, radius_);
  // Full hover gives an opacity of 0.04, half hover 0.02. The colour is resolved at each paint,
  // not stored.
  painter.fillPath(box, AppColors::textPrimary.withOpacity(0.04 * hover_).resolved());
  painter.restore();
}

Pressable::Pressable(QWidget* content, std::function<void()> onTap, PressableStyle style, QWidget* parent)
    : MotionWrapper(content, parent), style_(style), press_(this, style.borderRadius) {
  if (style_.takesFocus) FocusRing::attach(this, style_.borderRadius);
  // Goes through the setter so that focus policy, cursor and activity match the given action from
  // the start.
  setOnTap(std::move(onTap));
}

void Pressable::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // An empty action takes the widget out of the tab order; with takesFocus off it stays out even
  // with an action.
  setFocusPolicy(isActive() && style_.takesFocus ? Qt::StrongFocus : Qt::NoFocus);
  press_.setActive(isActive());
}

void Pressable::paintEvent(QPaintEvent*) {
  if (press_.hoverAmount() <= 0) return;
  QPainter painter(this);
  press_.paintHover(painter);
}

void Pressable::mousePressEvent(QMouseEvent* event) {
  if (!press_.press(event)) MotionWrapper::mousePressEvent(event);
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
  bool tapped = false;
  if (!press_.release(event, tapped)) {
    MotionWrapper::mouseReleaseEvent(event);
    return;
  }
  if (tapped && onTap_) {
    const auto tap = onTap_;  // the action may replace or delete this
    tap();
  }
}

void Pressable::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The activity check also guards the call below, as calling an empty std::function throws.
  if (!isActive() || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
    MotionWrapper::keyPressEvent(event);
    return;
  }
  event->accept();
  // Repeats of a held key are accepted but do nothing, so holding it taps once.
  if (event->isAutoRepeat()) return;
  const auto tap = onTap_;  // the action may replace or delete this
  tap();
}

void Pressable::enterEvent(QEnterEvent* event) {
  MotionWrapper::enterEvent(event);
  press_.enter();
}

void Pressable::leaveEvent(QEvent* event) {
  MotionWrapper::leaveEvent(event);
  press_.leave();
}

}  // namespace brivel
