#include "app/core/widgets/tinted_frame.h"

#include <QPainter>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

TintedFrame::TintedFrame(TintedFrameStyle style, QWidget* parent) : QWidget(parent), style_(style) {}

void TintedFrame::setFrameStyle(TintedFrameStyle style) {
  style_ = style;
  update();
}

QColor TintedFrame::fillColor() const { return atOpacity(style_.fill.resolved(), style_.fillOpacity); }

QColor TintedFrame::borderColor() const { return atOpacity(style_.border.resolved(), style_.borderOpacity); }

void TintedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal pen = style_.borderWidth;
  const qreal r = std::min<qreal>(style_.radius, std::min(width(), height()) / 2.0);
  // The stroke stays inside the widget whatever its width.
  const qreal inset = pen / 2;
  paintRoundedPanel(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), r, fillColor(), borderColor(), pen);
}

QWidget* horizontalRule() {
  auto* line = new TintedFrame(TintedFrameStyle{AppColors::border, 1, AppColors::border, 0, 0});
  line->setObjectName(QStringLiteral("horizontalRule"));
  line->setFixedHeight(1);
  return line;
}

}  // namespace brivel
