// One number that rolls from what is shown to a new value (840 ms, standard easing) when the
// value changes; the first value is shown as it is.
#pragma once

#include <functional>

#include "app/core/motion/painted_text.h"

namespace brivel {

class MotionAnimation;

class AnimatedCounter : public PaintedText {
  Q_OBJECT
 public:
  using Format = std::function<QString(qint64)>;

  AnimatedCounter(double value, Format format, AppTextStyle style = AppTextStyles::size13, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return to_; }
  // The value on screen now.
  double current() const;

  static constexpr int kDurationMs = 840;

 protected:
  QString displayText() const override;

 private:
  Format format_;
  double from_;
  double to_;
  MotionAnimation* clock_;
};

}  // namespace brivel
