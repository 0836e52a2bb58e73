/*
 * Builds each easing curve once, on its first use, and returns references to that one object, so
 * asking for a curve on every animation frame costs no new construction.
 */
#include "app/core/motion/motion_curves.h"

#include <QPointF>

#include <algorithm>

namespace brivel {

namespace {

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

}  // namespace

const QEasingCurve& MotionCurves::standard() {
  static const QEasingCurve curve = cubic(0.2, 0.0, 0.0, 1.0);
  return curve;
}

const QEasingCurve& MotionCurves::elasticOut() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::OutElastic);
    c.setAmplitude(1.0);
    c.setPeriod(0.4);
    return c;
  }();
  return curve;
}

const QEasingCurve& MotionCurves::easeOut() {
  static const QEasingCurve curve = cubic(0.0, 0.0, 0.58, 1.0);
  return curve;
}

// The checks run in this order so that an empty or reversed span gives 0 up to `begin` and 1 past
// it, without dividing by zero. With begin 0.2 and end 0.6, t 0.3 feeds 0.25 to the curve.
qreal MotionCurves::interval(qreal t, qreal begin, qreal end, const QEasingCurve& curve) {
  if (t <= begin) return 0;
  if (t >= end || end <= begin) return 1;
  return curve.valueForProgress(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}

}  // namespace brivel
