#include "app/core/widgets/app_adaptive_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace brivel {

namespace {

// One wide row: several items side by side, each an equal share of the width less the gaps,
// aligned at the top; the first item at the start side. Slots past the last item stay empty.
class GridRow : public QWidget {
 public:
  // Made inside `host` (hidden until placed): cards shown into a row without a parent would be
  // polished by the style sheet, then unpolished and polished again, every widget of them, when
  // the row moves into the list.
  GridRow(int gap, int columns, QWidget* host) : QWidget(host), gap_(gap), views_(size_t(columns), nullptr) {
    setObjectName(QStringLiteral("adaptiveListPair"));
    hide();
  }

  void bind(const ItemBuilder& build, int first, int count) {
    filled_ = 0;
    for (int slot = 0; slot < int(views_.size()); ++slot) {
      const int index = first + slot;
      if (index < count) {
        views_[size_t(slot)] = fill(build, views_[size_t(slot)], index);
        if (views_[size_t(slot)]) views_[size_t(slot)]->show();
        filled_ = slot + 1;
      } else if (views_[size_t(slot)]) {
        views_[size_t(slot)]->hide();  // kept for the next full row
      }
    }
    arrange();
  }
  QWidget* view(int slot) const { return slot >= filled_ ? nullptr : views_[size_t(slot)]; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int cell = cellWidth(width);
    int h = 0;
    for (int slot = 0; slot < filled_; ++slot)
      if (QWidget* v = view(slot)) h = std::max(h, naturalHeight(v, cell));
    return h;
  }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(); }

 private:
  int columns() const { return int(views_.size()); }
  int cellWidth(int width) const { return std::max(0, (width - gap_ * (columns() - 1)) / columns()); }
  QWidget* fill(const ItemBuilder& build, QWidget* recycled, int index) {
    QWidget* v = build(recycled, index);
    if (recycled && v != recycled) delete recycled;
    if (v && v->parentWidget() != this) {
      v->setParent(this);
      v->show();
    }
    return v;
  }
  void arrange() {
    const int cell = cellWidth(width());
    for (int slot = 0; slot < filled_; ++slot) {
      QWidget* v = view(slot);
      if (!v) continue;
      // Every slot is as wide as the row measured it (one width for the cards' kept heights and
      // layers); the pixels rounding left over widen the gaps, so the row ends flush with the list.
      const int leftover = width() - columns() * cell - gap_ * (columns() - 1);
      const int x = slot * (cell + gap_) + (columns() > 1 ? std::max(0, leftover) * slot / (columns() - 1) : 0);
      const QRect box(x, 0, cell, naturalHeight(v, cell));
      v->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    }
  }

  int gap_;
  std::vector<QWidget*> views_;
  int filled_ = 0;
};

}  // namespace

AppAdaptiveList::AppAdaptiveList(AppAdaptiveListArgs args, QWidget* parent)
    : QAbstractScrollArea(parent), args_(std::move(args)), rows_(std::make_unique<VirtualRows>(viewport(), args_.spacing)) {
  setObjectName(QStringLiteral("appAdaptiveList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Painted in the page's background so a scroll can move pixels instead of painting everything.
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(40);
  for (QWidget* edge : {args_.header, args_.footer}) {
    if (!edge) continue;
    edge->setParent(viewport());
    edge->show();
  }
  columns_ = columnsAt(viewport()->width());
  rebuildRows();
}

AppAdaptiveList::~AppAdaptiveList() = default;

bool AppAdaptiveList::isWideAt(int width, const QMargins& padding) {
  return width - padding.left() - padding.right() >= kWideWidth;
}

int AppAdaptiveList::columnsAt(int width) const {
  if (args_.columnsAt) return std::max(1, args_.columnsAt(width - args_.padding.left() - args_.padding.right()));
  return isWideAt(width, args_.padding) ? 2 : 1;
}

int AppAdaptiveList::itemRowCount() const { return (args_.itemCount + columns_ - 1) / columns_; }

void AppAdaptiveList::setItemCount(int count) {
  args_.itemCount = std::max(0, count);
  // An empty list holds no views; otherwise they serve the new items.
  rebuildRows(args_.itemCount > 0);
  arrange();
}

void AppAdaptiveList::reload() {
  rows_->rebind();
  arrange();
}

void AppAdaptiveList::remeasure(int index) {
  rows_->remeasure(index / std::max(1, columns_));
  arrange();
}

void AppAdaptiveList::updateItems(int count, int unchanged) {
  args_.itemCount = std::max(0, count);
  // A wide row is kept only when every item in it is.
  rows_->update(itemRowCount(), rowBuilder(), std::max(0, unchanged) / columns_);
  arrange();
}

RowBuilder AppAdaptiveList::rowBuilder() const {
  if (columns_ == 1) return args_.itemBuilder;
  const int count = args_.itemCount;
  const ItemBuilder& build = args_.itemBuilder;
  const int gap = args_.spacing;
  const int columns = columns_;
  QWidget* host = viewport();
  return [count, build, gap, columns, host](QWidget* recycled, int row) -> QWidget* {
    auto* grid = recycled ? static_cast<GridRow*>(recycled) : new GridRow(gap, columns, host);
    grid->bind(build, columns * row, count);
    return grid;
  };
}

void AppAdaptiveList::rebuildRows(bool keepViews) {
  if (keepViews) rows_->replace(itemRowCount(), rowBuilder());
  else rows_->reset(itemRowCount(), rowBuilder());
}

QWidget* AppAdaptiveList::itemView(int index) const {
  if (index < 0 || index >= args_.itemCount) return nullptr;
  if (columns_ == 1) return rows_->viewAt(index);
  auto* grid = static_cast<GridRow*>(rows_->viewAt(index / columns_));
  return grid ? grid->view(index % columns_) : nullptr;
}

int AppAdaptiveList::rowViewCount() const { return rows_->viewCount(); }

int AppAdaptiveList::headerHeight() const {
  if (!args_.header) return 0;
  return std::max(0, naturalHeight(args_.header, rows_->width()));
}

int AppAdaptiveList::footerHeight() const {
  if (!args_.footer || args_.footer->isHidden()) return 0;
  return std::max(0, naturalHeight(args_.footer, rows_->width()));
}

qint64 AppAdaptiveList::rowsOrigin() const {
  const int header = headerHeight();
  return args_.padding.top() + header + (args_.header && rows_->count() > 0 ? args_.spacing : 0);
}

qint64 AppAdaptiveList::contentHeight() const {
  const int footer = footerHeight();
  return rowsOrigin() + rows_->totalHeight() + (footer > 0 ? args_.spacing + footer : 0) + args_.padding.bottom();
}

void AppAdaptiveList::updateRange() {
  QScrollBar* bar = verticalScrollBar();
  const qint64 range = std::max<qint64>(0, contentHeight() - viewport()->height());
  bar->setRange(0, int(std::min<qint64>(range, INT_MAX)));
  bar->setPageStep(viewport()->height());
}

void AppAdaptiveList::arrange() {
  if (arranging_) return;
  arranging_ = true;
  const int width = std::max(0, viewport()->width() - args_.padding.left() - args_.padding.right());
  rows_->setWidth(width);
  const qint64 scrolled = verticalScrollBar()->value();
  if (args_.header) args_.header->setGeometry(args_.padding.left(), int(args_.padding.top() - scrolled), width, headerHeight());
  const qint64 origin = rowsOrigin();
  const qint64 top = scrolled - origin;
  const qint64 grew = rows_->layout(top, top + viewport()->height(), args_.padding.left(), -origin + scrolled);
  updateRange();
  // Rows measured shorter than estimated near the end can shrink the range under the place just
  // laid out; the scroll that follows comes while arranging and is not arranged by itself.
  if (grew != 0 || verticalScrollBar()->value() != scrolled) {
    // Rows above the screen turned out taller or shorter than estimated: keep what is shown in place.
    if (grew != 0) verticalScrollBar()->setValue(int(scrolled + grew));
    const qint64 now = verticalScrollBar()->value();
    if (args_.header) args_.header->move(args_.padding.left(), int(args_.padding.top() - now));
    rows_->layout(now - origin, now - origin + viewport()->height(), args_.padding.left(), -origin + now);
  }
  // Views ready for a screenful of rows beyond what shows (a header may hide most of the first
  // screen), made while the list opens rather than in the first frames of its scroll.
  rows_->prepare(int(viewport()->height() / std::max(1, rows_->estimate() + args_.spacing)) + 3);
  if (args_.footer) {
    const qint64 now = verticalScrollBar()->value();
    const qint64 top = origin + rows_->totalHeight() + (rows_->count() > 0 ? args_.spacing : 0) - now;
    args_.footer->setGeometry(args_.padding.left(), int(top), width, footerHeight());
  }
  arranging_ = false;
}

void AppAdaptiveList::scrollToTop() { verticalScrollBar()->setValue(0); }

void AppAdaptiveList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const int columns = columnsAt(viewport()->width());
  if (columns != columns_) {
    columns_ = columns;
    rebuildRows();
  }
  arrange();
}

void AppAdaptiveList::scrollContentsBy(int, int dy) {
  // Shift what is on screen by copying pixels (rows move with it); only the strip that comes
  // into view is painted, and arrange() then finds the rows where it would put them.
  viewport()->scroll(0, dy);
  arrange();
}

bool AppAdaptiveList::viewportEvent(QEvent* event) {
  // A header or row that changed its size hint asks for a layout of the viewport.
  if (event->type() == QEvent::LayoutRequest) arrange();
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace brivel
