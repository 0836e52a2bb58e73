/*
 * Turns a changed trigger into one run of a clock, whose value changes hand the current offset to
 * a graphics effect, so the widget's geometry is not touched.
 */
#include "app/core/motion/error_shake.h"

#include <QPointF>

#include <cmath>
#include <numbers>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_effect.h"

namespace brivel {

ErrorShake::ErrorShake(QWidget* content, int trigger, QWidget* parent)
    : MotionWrapper(content, parent),
      trigger_(trigger),
      clock_(new MotionAnimation(kDurationMs, this)),
      effect_(new MotionEffect(this)) {
  setGraphicsEffect(effect_);
  connect(clock_, &QVariantAnimation::valueChanged, this, [this] { effect_->setShift(QPointF(offset(), 0)); });
  connect(clock_, &QAbstractAnimation::finished, this, [this] { effect_->setShift(QPointF()); });
}

void ErrorShake::setTrigger(int trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  clock_->play();
}

qreal ErrorShake::offset() const {
  if (clock_->state() == QAbstractAnimation::Stopped) return 0;
  const qreal t = clock_->t();
  // Three full sine periods under a linear fade: at t = 1/12 the sine is 1 and the offset 6 ×
  // 11/12 = 5.5 px.
  return std::sin(6 * std::numbers::pi * t) * 6 * (1 - t);
}

}  // namespace brivel
