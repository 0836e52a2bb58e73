/*
 * Paints one pass of a light band in front of the wrapped widget. The first show event starts the
 * clock, each tick repaints the front layer, and the painter callback works out the band's place
 * from the clock, drawing nothing before or after the pass.
 */
#include "app/core/motion/shine_overlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/core/motion/motion_clock.h"

namespace brivel {

ShineOverlay::ShineOverlay(QWidget* content, qreal borderRadius, QWidget* parent)
    : MotionWrapper(content, parent), radius_(borderRadius), clock_(new MotionAnimation(kDurationMs, this)) {
  connect(clock_, &QVariantAnimation::valueChanged, this, &ShineOverlay::updateFront);
  paintInFront([this](QPainter& painter, const QRect& rect) {
    if (clock_->state() == QAbstractAnimation::Stopped) return;
    // The first 0.4 of 2400 ms is the 960 ms wait; k then runs from 0 to 1 over the remaining 1440
    // ms.
    const qreal k = std::clamp((clock_->t() - 0.4) / 0.6, 0.0, 1.0);
    if (k <= 0 || k >= 1) return;
    const qreal w = rect.width();
    const qreal band = 0.3 * w;
    // Aligned at x = 1.6 − 3.2k in alignment terms (−1 left edge, 1 right edge).
    const qreal x = 1.6 - 3.2 * k;
    // For w = 100 the band is 30 wide and its left side goes from 91 to -21.
    const qreal left = (w - band) / 2 * (1 + x);
    QLinearGradient light(QPointF(left, 0), QPointF(left + band, 0));
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(0.5, QColor(255, 255, 255, 41));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), radius_, radius_);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(left, 0, band, rect.height()), light);
  });
}

void ShineOverlay::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  if (played_) return;
  played_ = true;
  clock_->play();
}

}  // namespace brivel
