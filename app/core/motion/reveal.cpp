#include "app/core/motion/reveal.h"

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"

namespace brivel {

int Reveal::waitMs(int index) { return std::clamp(index, 0, 8) * 40; }

Reveal::Reveal(QWidget* content, int index, RevealStyle style, QWidget* parent)
    : MotionWrapper(content, parent),
      index_(index),
      style_(style),
      clock_(new MotionAnimation(waitMs(index) + kMoveMs, this)),
      effect_(new MotionEffect(this)) {
  setGraphicsEffect(effect_);
  applyValue();
  connect(clock_, &QVariantAnimation::valueChanged, this, &Reveal::applyValue);
  connect(clock_, &QAbstractAnimation::finished, this, &Reveal::applyValue);
}

qreal Reveal::value() const {
  if (!played_) return 0;
  if (clock_->state() == QAbstractAnimation::Stopped) return 1;
  const qreal total = waitMs(index_) + kMoveMs;
  return MotionCurves::interval(clock_->t(), waitMs(index_) / total, 1, MotionCurves::standard());
}

void Reveal::applyValue() {
  const qreal v = value();
  effect_->setOpacity(v);
  const qreal travel = style_.offset * (1 - v);
  effect_->setShift(style_.axis == Qt::Horizontal ? QPointF(travel, 0) : QPointF(0, travel));
}

void Reveal::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  if (played_) return;
  played_ = true;
  clock_->play();
  applyValue();
}

}  // namespace brivel
