#include "app/core/motion/border_beam.h"

#include <QConicalGradient>
#include <QPainter>

#include "app/core/motion/motion_clock.h"

namespace brivel {

BorderBeam::BorderBeam(QWidget* content, AdaptiveColor color, qreal radius, QWidget* parent)
    : MotionWrapper(content, parent), color_(color), radius_(radius), clock_(new MotionAnimation(kCycleMs, this)) {
  clock_->setRepeating(true);
  connect(clock_, &QVariantAnimation::valueChanged, this, &BorderBeam::updateFront);
  paintInFront([this](QPainter& painter, const QRect& rect) {
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The sweep runs clockwise on screen; Qt's conical gradient turns the other way, so the
    // stops are mirrored and the start angle runs backwards.
    QConicalGradient sweep(box.center(), -360.0 * clock_->t());
    const QColor bright = color_.withOpacity(0.9);
    QColor clear = bright;
    clear.setAlpha(0);
    sweep.setColorAt(0.0, clear);
    sweep.setColorAt(0.76, clear);
    sweep.setColorAt(0.88, bright);
    sweep.setColorAt(1.0, clear);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(sweep), 1.5));
    painter.drawRoundedRect(box, radius_, radius_);
  });
}

void BorderBeam::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  clock_->play();
}

void BorderBeam::hideEvent(QHideEvent* event) {
  MotionWrapper::hideEvent(event);
  clock_->stop();
}

}  // namespace brivel
