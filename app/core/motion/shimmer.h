// A light band that slides across its child every 1400 ms while it is on screen (loading
// skeletons). The band only lights what the child painted.
#pragma once

#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;
class ShimmerEffect;

class Shimmer : public MotionWrapper {
  Q_OBJECT
 public:
  explicit Shimmer(QWidget* content, QWidget* parent = nullptr);

  static constexpr int kCycleMs = 1400;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  MotionAnimation* clock_;
  ShimmerEffect* effect_;
};

}  // namespace brivel
