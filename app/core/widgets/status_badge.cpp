#include "app/core/widgets/status_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <bit>
#include <unordered_map>

#include "app/core/motion/text_measure.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

QSize statusBadgeSize(const QFontMetrics& metrics, const QString& label, const StatusBadgeStyle& style) {
  const QMargins& p = style.padding;
  return {metrics.horizontalAdvance(label) + p.left() + p.right() + 1, int(style.text.pixelSize * style.text.lineHeight) + p.top() + p.bottom()};
}

void paintStatusBadge(QPainter& painter, const QRect& box, const QString& shown, const QColor& color, const StatusBadgeStyle& style) {
  // A list shows a few statuses many times over the same ground: copied from the pixels the badge
  // made there last time when it can be.
  const QMargins& p = style.padding;
  // A list paints the same badge card after card: its key is written again only when it changes
  // (writing it out, the font's key above all, cost more than the copy).
  thread_local KeptKey kept;
  const QString& key = kept.of("statusBadge",
                               {qint64(color.rgba()), style.radius, std::bit_cast<qint64>(double(style.fillOpacity)), std::bit_cast<qint64>(double(style.borderOpacity)), p.left(),
                                p.top(), p.right(), p.bottom(), int(painter.layoutDirection()), int(painter.renderHints())},
                               painter.font(), shown);
  paintOverKeptGround(painter, QRectF(box), key, [&](QPainter& into) {
    paintRoundedOutlined(into, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, atOpacity(color, style.fillOpacity),
                         atOpacity(color, style.borderOpacity));
    into.setPen(color);
    // Its label, elided to its width, stays inside it.
    into.setClipRect(box, Qt::IntersectClip);
    drawTextLine(into, QRectF(box.marginsRemoved(style.padding)), Qt::AlignCenter, shown);
  }, 0);
}

namespace {

// A list's cards show a few statuses many times: each one's size in a style's font is measured once.
QSize keptStatusBadgeSize(const QFont& font, const QString& label, const StatusBadgeStyle& style) {
  struct Key {
    QFont font;
    QString label;
    QMargins padding;
    int height;
    bool operator==(const Key& o) const { return label == o.label && padding == o.padding && height == o.height && font == o.font; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return qHashMulti(0, k.font, k.label, k.height); }
  };
  thread_local std::unordered_map<Key, QSize, KeyHash> sizes;
  Key key{font, label, style.padding, int(style.text.pixelSize * style.text.lineHeight)};
  if (const auto found = sizes.find(key); found != sizes.end()) return found->second;
  // Statuses are few; labels that change all the time must not make it grow without bound.
  if (sizes.size() >= 256) sizes.clear();
  const QSize size = statusBadgeSize(QFontMetrics(font), label, style);
  sizes.emplace(std::move(key), size);
  return size;
}

}  // namespace

PaintedBoxItem* statusBadgeItem(const QWidget* host, const QString& label, AdaptiveColor color, Qt::Alignment alignment, StatusBadgeStyle style) {
  const QFont font = style.text.font();
  return new PaintedBoxItem(
      host, keptStatusBadgeSize(font, label, style),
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
