/*
 * Paints a rounded box, resolving its theme colours at each paint; the free function does the
 * drawing, so the widget and other painters get the same box.
 */
#include "app/core/widgets/tinted_frame.h"

#include <QPainter>

#include <algorithm>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

void paintTintedFrame(QPainter& painter, const QRect& box, const TintedFrameStyle& style) {
  const qreal pen = style.borderWidth;
  // Capped at half the shorter side: a radius of 16 in a 100 by 20 box becomes 10.
  const qreal r = std::min<qreal>(style.radius, std::min(box.width(), box.height()) / 2.0);
  // The stroke stays inside the box whatever its width.
  const qreal inset = pen / 2;
  // The panel centres its stroke on this rectangle, so the outer edge lands back on the whole
  // pixels of `box`, which its cached pictures need.
  paintRoundedPanel(painter, QRectF(box).adjusted(inset, inset, -inset, -inset), r, atOpacity(style.fill.resolved(), style.fillOpacity),
                    atOpacity(style.border.resolved(), style.borderOpacity), pen);
}

TintedFrame::TintedFrame(TintedFrameStyle style, QWidget* parent) : QWidget(parent), style_(style) {}

void TintedFrame::setFrameStyle(TintedFrameStyle style) {
  style_ = style;
  update();
}

QColor TintedFrame::fillColor() const { return atOpacity(style_.fill.resolved(), style_.fillOpacity); }

QColor TintedFrame::borderColor() const { return atOpacity(style_.border.resolved(), style_.borderOpacity); }

void TintedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintTintedFrame(painter, rect(), style_);
}

// Made without a parent: the caller owns it until a layout or parent takes it.
QWidget* horizontalRule() {
  auto* line = new TintedFrame(TintedFrameStyle{AppColors::border, 1, AppColors::border, 0, 0});
  line->setObjectName(QStringLiteral("horizontalRule"));
  line->setFixedHeight(1);
  return line;
}

}  // namespace brivel
