/*
 * Paints one line of text with a brighter band moving through its letters. Each clock tick
 * repaints the widget: the text is drawn into a transparent image, recoloured there by a gradient,
 * and copied to the widget. The clock runs between show and hide events.
 */
#include "app/core/motion/text_shimmer.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

TextShimmer::TextShimmer(const QString& text, AppTextStyle style, QWidget* parent)
    : PaintedText(style, parent), text_(text), clock_(new MotionAnimation(kCycleMs, this)) {
  clock_->setRepeating(true);
  setMaxLines(1);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void TextShimmer::setText(const QString& text) {
  text_ = text;
  textChanged();
}

void TextShimmer::paintEvent(QPaintEvent* event) {
  const qreal dpr = devicePixelRatioF();
  // The image has device pixels, so the text stays sharp on scaled screens.
  QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(rect(), int(Qt::AlignCenter), QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()));
    // The mask: a gradient over a rectangle 1.6 × as wide as the text, from its right edge to
    // its left edge, whose left side runs from −w to +w over a cycle.
    const qreal w = width();
    // For w = 100 the band's middle, half way along the gradient, goes from x = -20 at t = 0 to 80
    // at 0.5 and 180 at 1.
    const qreal left = -w * (1 - 2 * clock_->t());
    QLinearGradient band(QPointF(left + 1.6 * w, 0), QPointF(left, 0));
    const QColor muted = AppColors::textSecondary;
    band.setColorAt(0.35, muted);
    band.setColorAt(0.5, AppColors::textPrimary.resolved());
    band.setColorAt(0.65, muted);
    // SourceIn keeps only the alpha of the text, so the white pen never shows. It needs the
    // separate image: on the widget it would also affect the background.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(rect(), band);
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image);
  Q_UNUSED(event);
}

void TextShimmer::showEvent(QShowEvent* event) {
  PaintedText::showEvent(event);
  clock_->play();
}

void TextShimmer::hideEvent(QHideEvent* event) {
  PaintedText::hideEvent(event);
  clock_->stop();
}

}  // namespace brivel
