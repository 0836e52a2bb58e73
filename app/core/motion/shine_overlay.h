// A soft band of light that crosses its child once, 960 ms after it is first shown (large
// primary buttons).
#pragma once

#include "app/core/design/app_radius.h"
#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;

class ShineOverlay : public MotionWrapper {
  Q_OBJECT
 public:
  ShineOverlay(QWidget* content, qreal borderRadius = AppRadius::md, QWidget* parent = nullptr);

  static constexpr int kDurationMs = 2400;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  qreal radius_;
  bool played_ = false;
  MotionAnimation* clock_;
};

}  // namespace brivel
