// The three curves of the application's motion, and the interval helper that delayed
// animations use.
#pragma once

#include <QEasingCurve>

namespace brivel {

struct MotionCurves {
  // Cubic Bézier (0.2, 0.0) (0.0, 1.0).
  static const QEasingCurve& standard();
  // Elastic out, period 0.4.
  static const QEasingCurve& elasticOut();
  // Cubic Bézier (0.0, 0.0) (0.58, 1.0).
  static const QEasingCurve& easeOut();

  // `curve` applied to where `t` lies between `begin` and `end` (0 before, 1 after).
  static qreal interval(qreal t, qreal begin, qreal end, const QEasingCurve& curve);
};

}  // namespace brivel
