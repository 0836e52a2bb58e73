// Grows its child from nothing with an elastic overshoot (320 ms) the first time it is shown
// (the unread badge).
#pragma once

#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;
class MotionEffect;

class PopIn : public MotionWrapper {
  Q_OBJECT
 public:
  explicit PopIn(QWidget* content, QWidget* parent = nullptr);

  qreal scale() const;

  static constexpr int kDurationMs = 320;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool played_ = false;
  MotionAnimation* clock_;
  MotionEffect* effect_;
};

}  // namespace brivel
