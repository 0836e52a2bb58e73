// A short bright arc that runs around its child's rounded border every 6 s while on screen
// (highlighted cards).
#pragma once

#include "app/core/motion/motion_wrapper.h"
#include "app/core/theme/adaptive_color.h"

namespace brivel {

class MotionAnimation;

class BorderBeam : public MotionWrapper {
  Q_OBJECT
 public:
  BorderBeam(QWidget* content, AdaptiveColor color, qreal radius, QWidget* parent = nullptr);

  static constexpr int kCycleMs = 6000;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  AdaptiveColor color_;
  qreal radius_;
  MotionAnimation* clock_;
};

}  // namespace brivel
