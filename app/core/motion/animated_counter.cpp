/*
 * Keeps two end values and a clock, and works out the number between them afresh for each repaint;
 * clock signals only announce that the text may have changed.
 */
#include "app/core/motion/animated_counter.h"

#include <cmath>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"

namespace brivel {

AnimatedCounter::AnimatedCounter(double value, Format format, AppTextStyle style, QWidget* parent)
    : PaintedText(style, parent),
      format_(std::move(format)),
      from_(value),
      to_(value),
      clock_(new MotionAnimation(kDurationMs, this)) {
  connect(clock_, &QVariantAnimation::valueChanged, this, &AnimatedCounter::textChanged);
  connect(clock_, &QAbstractAnimation::finished, this, &AnimatedCounter::textChanged);
  textChanged();
}

double AnimatedCounter::current() const {
  // A stopped clock means the number rests on its target, which also covers the first value.
  if (clock_->state() == QAbstractAnimation::Stopped) return to_;
  return from_ + (to_ - from_) * MotionCurves::standard().valueForProgress(clock_->t());
}

void AnimatedCounter::setValue(double value) {
  if (value == to_) return;
  // Must run before to_ changes: a roll from 0 to 100 caught at 40 goes on from 40.
  from_ = current();
  to_ = value;
  clock_->play();
  textChanged();
}

QString AnimatedCounter::displayText() const {
  const qint64 shown = qint64(std::llround(current()));
  return format_ ? format_(shown) : QString::number(shown);
}

}  // namespace brivel
