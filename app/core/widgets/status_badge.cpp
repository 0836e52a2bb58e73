#include "app/core/widgets/status_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include "app/core/motion/text_measure.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

QSize badgeSizeFor(int advance, const StatusBadgeStyle& style) {
  const QMargins& p = style.padding;
  return {advance + p.left() + p.right() + 1, int(style.text.pixelSize * style.text.lineHeight) + p.top() + p.bottom()};
}

// A list's cards show a few labels over and over: each is shaped once per font (the interface's
// thread builds the badges; another thread gets its own).
int keptLabelAdvance(const QFont& font, const QString& label) {
  thread_local QHash<QFont, QHash<QString, int>> advances;
  if (advances.size() >= 16) advances.clear();
  QHash<QString, int>& ofFont = advances[font];
  if (const auto known = ofFont.constFind(label); known != ofFont.constEnd()) return *known;
  if (ofFont.size() >= 512) ofFont.clear();
  return ofFont[label] = QFontMetrics(font).horizontalAdvance(label);
}

}  // namespace

QSize statusBadgeSize(const QFontMetrics& metrics, const QString& label, const StatusBadgeStyle& style) {
  return badgeSizeFor(metrics.horizontalAdvance(label), style);
}

void paintStatusBadge(QPainter& painter, const QRect& box, const QString& shown, const QColor& color, const StatusBadgeStyle& style) {
  // A list shows a few statuses many times over the same ground: copied from the pixels the badge
  // made there last time when it can be.
  const QMargins& p = style.padding;
  const QString font = painter.font().key();
  const QString key = QStringLiteral("badge %1 %2 %3 %4 %5,%6,%7,%8 %9 ")
                          .arg(color.rgba())
                          .arg(style.radius)
                          .arg(style.fillOpacity)
                          .arg(style.borderOpacity)
                          .arg(p.left())
                          .arg(p.top())
                          .arg(p.right())
                          .arg(p.bottom())
                          .arg(int(painter.layoutDirection()) * 1000 + int(painter.renderHints())) +
                      QString::number(font.size()) + QLatin1Char(':') + font + shown;
  paintOverKeptGround(painter, QRectF(box), key, [&](QPainter& into) {
    paintRoundedOutlined(into, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, atOpacity(color, style.fillOpacity),
                         atOpacity(color, style.borderOpacity));
    into.setPen(color);
    // Its label, elided to its width, stays inside it.
    into.setClipRect(box, Qt::IntersectClip);
    drawTextLine(into, QRectF(box.marginsRemoved(style.padding)), Qt::AlignCenter, shown);
  }, 0);
}

PaintedBoxItem* statusBadgeItem(const QWidget* host, const QString& label, AdaptiveColor color, Qt::Alignment alignment, StatusBadgeStyle style) {
  const QFont font = style.text.font();
  return new PaintedBoxItem(
      host, badgeSizeFor(keptLabelAdvance(font, label), style),
      [host, shown = displayDigits(label), color, style, font](QPainter& painter, const QRect& box) {
        // As the widget's own painter: its direction and its font.
        painter.save();
        painter.setLayoutDirection(host->layoutDirection());
        const QFont resolved = font.resolve(host->font());
        painter.setFont(resolved);
        paintStatusBadge(painter, box, elidedTextLine(resolved, shown, box.width() - style.padding.left() - style.padding.right()), color.resolved(), style);
        painter.restore();
      },
      alignment);
}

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
  hint_ = statusBadgeSize(QFontMetrics(font()), label_, style_);
  return hint_;
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setLayoutDirection(layoutDirection());
  const int room = width() - style_.padding.left() - style_.padding.right();
  if (room != shownWidth_) {
    shown_ = elidedTextLine(font(), displayDigits(label_), room);
    shownWidth_ = room;
  }
  paintStatusBadge(painter, rect(), shown_, color_.resolved(), style_);
}

}  // namespace brivel
