// Five four-pointed sparkles twinkling over the child (3 s cycle) while on screen. Their places
// come from a generator seeded with 11, so equal sizes give equal places.
#pragma once

#include "app/core/motion/motion_wrapper.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

class MotionAnimation;

class Sparkles : public MotionWrapper {
  Q_OBJECT
 public:
  explicit Sparkles(QWidget* content, AdaptiveColor color = AppColors::orange, QWidget* parent = nullptr);

  // Centres of the five sparkles on an area of `size`.
  static QList<QPointF> positions(const QSizeF& size);

  static constexpr int kCycleMs = 3000;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  AdaptiveColor color_;
  MotionAnimation* clock_;
};

}  // namespace brivel
