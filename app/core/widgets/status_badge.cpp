#include "app/core/widgets/status_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "app/core/motion/text_measure.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

StatusBadge::StatusBadge(QString label, AdaptiveColor color, StatusBadgeStyle style, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), color_(color), style_(style) {
  setObjectName(QStringLiteral("statusBadge"));
  setFont(style_.text.font());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  hint_ = QSize();
  shownWidth_ = -1;
  updateGeometry();
  update();
}

void StatusBadge::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    hint_ = QSize();
    shownWidth_ = -1;
  }
  QWidget::changeEvent(event);
}

void StatusBadge::setColor(AdaptiveColor color) {
  color_ = color;
  update();
}

QSize StatusBadge::sizeHint() const {
  if (hint_.isValid()) return hint_;
  const QFontMetrics metrics(font());
  const QMargins& p = style_.padding;
  hint_ = QSize(metrics.horizontalAdvance(label_) + p.left() + p.right() + 1, int(style_.text.pixelSize * style_.text.lineHeight) + p.top() + p.bottom());
  return hint_;
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setLayoutDirection(layoutDirection());
  const QColor c = color_.resolved();
  paintRoundedOutlined(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, atOpacity(c, style_.fillOpacity), atOpacity(c, style_.borderOpacity));
  painter.setPen(c);
  const int room = width() - style_.padding.left() - style_.padding.right();
  if (room != shownWidth_) {
    shown_ = elidedTextLine(font(), displayDigits(label_), room);
    shownWidth_ = room;
  }
  drawTextLine(painter, QRectF(rect().marginsRemoved(style_.padding)), Qt::AlignCenter, shown_);
}

}  // namespace brivel
