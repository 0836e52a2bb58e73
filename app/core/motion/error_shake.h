// Shakes its child sideways once each time the trigger changes (a field whose error text
// changed): three swings of at most 6 px that fade out over 380 ms.
#pragma once

#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;
class MotionEffect;

class ErrorShake : public MotionWrapper {
  Q_OBJECT
 public:
  explicit ErrorShake(QWidget* content, int trigger = 0, QWidget* parent = nullptr);

  // A trigger different from the current one shakes; the same one does nothing.
  void setTrigger(int trigger);
  int trigger() const { return trigger_; }

  // The horizontal offset now, in px.
  qreal offset() const;

  static constexpr int kDurationMs = 380;

 private:
  int trigger_;
  MotionAnimation* clock_;
  MotionEffect* effect_;
};

}  // namespace brivel
