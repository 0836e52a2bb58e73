/*
 * Draws twinkling stars in front of the wrapped widget, all driven by one repeating clock that
 * runs while the widget is shown. Each tick repaints the front layer, which recomputes the places
 * and derives size and opacity from the clock.
 */
#include "app/core/motion/sparkles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_random.h"

namespace brivel {

QList<QPointF> Sparkles::positions(const QSizeF& size) {
  // A new generator on each call restarts the sequence; a shared one would make the stars jump on
  // every repaint.
  MotionRandom random(11);
  QList<QPointF> points;
  for (int i = 0; i < 5; ++i) {
    const qreal x = random.nextDouble() * size.width();
    const qreal y = random.nextDouble() * size.height();
    points.append({x, y});
  }
  return points;
}

Sparkles::Sparkles(QWidget* content, AdaptiveColor color, QWidget* parent)
    : MotionWrapper(content, parent), color_(color), clock_(new MotionAnimation(kCycleMs, this)) {
  clock_->setRepeating(true);
  connect(clock_, &QVariantAnimation::valueChanged, this, &Sparkles::updateFront);
  paintInFront([this](QPainter& painter, const QRect& rect) {
    const qreal t = clock_->t();
    const auto points = positions(rect.size());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < points.size(); ++i) {
      // Each star runs a fifth of a cycle ahead of the one before. At t = 0, star 1 has s =
      // sin(0.2π) ≈ 0.59, so g ≈ 5.4.
      const qreal s = std::sin(std::fmod(t + i / 5.0, 1.0) * std::numbers::pi);
      const qreal g = 5 * s + 2.5;
      const QPointF c = points[i];
      QPainterPath star(QPointF(c.x(), c.y() - g));
      // The centre as control point bends the sides inwards.
      star.quadTo(c, QPointF(c.x() + g, c.y()));
      star.quadTo(c, QPointF(c.x(), c.y() + g));
      star.quadTo(c, QPointF(c.x() - g, c.y()));
      star.quadTo(c, QPointF(c.x(), c.y() - g));
      painter.fillPath(star, color_.withOpacity(0.75 * s + 0.25).resolved());
    }
  });
}

void Sparkles::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  clock_->play();
}

void Sparkles::hideEvent(QHideEvent* event) {
  MotionWrapper::hideEvent(event);
  clock_->stop();
}

}  // namespace brivel
