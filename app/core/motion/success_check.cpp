/*
 * Paints a success mark whose circle and check are both computed from the single clock value t().
 * The first show event starts the clock, and each tick asks for a repaint; nothing is kept between
 * frames, so paintEvent() can draw a frame at any time.
 */
#include "app/core/motion/success_check.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

SuccessCheck::SuccessCheck(int size, QWidget* parent)
    : QWidget(parent), size_(size), clock_(new MotionAnimation(kDurationMs, this)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // By the time this arrives the clock is Stopped and t() gives 1, so the last frame shows the
  // whole mark.
  connect(clock_, &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
}

qreal SuccessCheck::t() const {
  if (!played_) return 0;
  return clock_->state() == QAbstractAnimation::Stopped ? 1 : clock_->t();
}

void SuccessCheck::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (played_) return;
  played_ = true;
  clock_->play();
}

void SuccessCheck::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size_;
  const qreal t = this->t();
  const QColor color = AppColors::success;
  const QPointF centre(s / 2, s / 2);

  // Doubling t ends the circle's growth at half time, 420 ms. The curve is not clamped, so its
  // overshoot makes the radius pass s / 2 for a moment.
  const qreal c = MotionCurves::elasticOut().valueForProgress(std::clamp(2 * t, 0.0, 1.0));
  const qreal radius = s / 2 * c;
  if (radius > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::success.withOpacity(0.16).resolved());
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.5));
    painter.drawEllipse(centre, radius, radius);
  }

  const qreal k = std::clamp((t - 0.4) / 0.6, 0.0, 1.0);
  if (k <= 0) return;
  const QPointF points[] = {{0.30 * s, 0.52 * s}, {0.45 * s, 0.66 * s}, {0.70 * s, 0.38 * s}};
  const qreal first = QLineF(points[0], points[1]).length();
  const qreal second = QLineF(points[1], points[2]).length();
  // The length of line to draw, spent on the short stroke first. For s = 100 the strokes are about
  // 20.5 and 37.5 long; at half the total, 29, the first is complete and the second gets 8.5.
  qreal remaining = MotionCurves::easeOut().valueForProgress(k) * (first + second);
  QPainterPath check(points[0]);
  if (remaining <= first) {
    check.lineTo(QLineF(points[0], points[1]).pointAt(remaining / first));
  } else {
    check.lineTo(points[1]);
    remaining -= first;
    // The limit stops a rounding error from running past the check's tip.
    check.lineTo(QLineF(points[1], points[2]).pointAt(std::min(1.0, remaining / second)));
  }
  painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(check);
}

}  // namespace brivel
