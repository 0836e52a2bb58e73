/*
 * Lights a moving band over whatever the wrapped widget has painted. The repeating clock sends its
 * position to the effect, and setT() asks for a repaint, in which draw() tints a copy of the
 * widget's pixels. The clock runs between show and hide events only, so a hidden widget causes no
 * repaints.
 */
#include "app/core/motion/shimmer.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

class ShimmerEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setT(qreal t) {
    t_ = t;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    const qreal dpr = source.devicePixelRatio();
    const QSizeF size = QSizeF(source.size()) / dpr;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    {
      QPainter p(&image);
      // SourceAtop keeps the alpha of the pixels below, so transparent parts stay unlit.
      p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      // From the right edge to the left edge, shifted by width × (1 − 2t).
      const qreal w = size.width();
      const qreal shift = w * (1 - 2 * t_);
      // With w = 200 the band's middle is at x = 300 for t = 0, at 100 for 0.5 and at -100 for 1.
      // Its lit part lies outside both ends, so the restart does not show.
      QLinearGradient band(QPointF(w + shift, 0), QPointF(shift, 0));
      const QColor light = AppColors::textPrimary.withOpacity(0.10);
      QColor clear = light;
      clear.setAlpha(0);
      band.setColorAt(0.25, clear);
      band.setColorAt(0.5, light);
      band.setColorAt(0.75, clear);
      p.fillRect(QRectF(QPointF(0, 0), size), band);
    }
    painter->drawImage(offset, image);
  }

 private:
  qreal t_ = 0;
};

Shimmer::Shimmer(QWidget* content, QWidget* parent)
    : MotionWrapper(content, parent), clock_(new MotionAnimation(kCycleMs, this)), effect_(new ShimmerEffect(this)) {
  clock_->setRepeating(true);
  setGraphicsEffect(effect_);
  connect(clock_, &QVariantAnimation::valueChanged, this, [this] { effect_->setT(clock_->t()); });
}

void Shimmer::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  clock_->play();
}

void Shimmer::hideEvent(QHideEvent* event) {
  MotionWrapper::hideEvent(event);
  clock_->stop();
}

}  // namespace brivel
