/*
 * Places items in rows that wrap at the available width, mirrored when the parent reads right to
 * left. The height query and the real layout both run through place(), whose flag decides between
 * measuring and moving, so the two agree.
 */
#include "tools/gallery/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace brivel::gallery {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are deleted here until takeAt() reports an
// empty list with null.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= int(items_.size())) return nullptr;
  return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

QSize FlowLayout::sizeHint() const {
  int w = 0;
  int h = 0;
  for (const QLayoutItem* item : items_) {
    w += item->sizeHint().width() + gap_;
    h = std::max(h, item->sizeHint().height());
  }
  return {std::max(0, w - gap_), h};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
  const Qt::LayoutDirection direction = parentWidget() != nullptr ? parentWidget()->layoutDirection() : Qt::LeftToRight;
  int x = rect.x();
  int y = rect.y();
  int rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    QSize hint = item->sizeHint();
    hint.setWidth(std::min(hint.width(), rect.width()));
    // QRect::right() is x + width - 1, hence the + 1. At width 100 and gap 8, a 50 wide item puts
    // x at 58; a 42 wide one still fits, a 43 wide one wraps. The first test keeps a row from
    // starting empty.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + gap_;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QStyle::visualRect(direction, rect, QRect(QPoint(x, y), hint)));
    x += hint.width() + gap_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight - rect.y();
}

}  // namespace brivel::gallery
