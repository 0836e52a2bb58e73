/*
 * Runs the scale from 0 to 1 once, started by the first show event; later shows change nothing.
 * The clock supplies linear progress, scale() bends it, and the effect draws the result.
 */
#include "app/core/motion/pop_in.h"

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"

namespace brivel {

PopIn::PopIn(QWidget* content, QWidget* parent)
    : MotionWrapper(content, parent), clock_(new MotionAnimation(kDurationMs, this)), effect_(new MotionEffect(this)) {
  setGraphicsEffect(effect_);
  effect_->setScale(0);
  connect(clock_, &QVariantAnimation::valueChanged, this, [this] { effect_->setScale(scale()); });
  connect(clock_, &QAbstractAnimation::finished, this, [this] { effect_->setScale(1); });
}

// A stopped clock means 0 before the first show but 1 after it, which is why played_ is checked
// first.
qreal PopIn::scale() const {
  if (!played_) return 0;
  if (clock_->state() == QAbstractAnimation::Stopped) return 1;
  return MotionCurves::elasticOut().valueForProgress(clock_->t());
}

void PopIn::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  if (played_) return;
  played_ = true;
  clock_->play();
}

}  // namespace brivel
