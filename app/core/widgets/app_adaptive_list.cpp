#include "app/core/widgets/app_adaptive_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace brivel {

namespace {

// One wide row: two items side by side, each half the width less the gap, aligned at the top;
// the first item at the start side. A row whose second item is missing keeps its half empty.
class PairRow : public QWidget {
 public:
  PairRow(int gap) : gap_(gap) { setObjectName(QStringLiteral("adaptiveListPair")); }

  void bind(const ItemBuilder& build, int first, int second) {
    views_[0] = fill(build, views_[0], first);
    if (second >= 0) {
      views_[1] = fill(build, views_[1], second);
      if (views_[1]) views_[1]->show();
    } else if (views_[1]) {
      views_[1]->hide();  // kept for the next full row
    }
    hasSecond_ = second >= 0;
    arrange();
  }
  QWidget* view(int slot) const { return slot == 1 && !hasSecond_ ? nullptr : views_[slot]; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int half = halfWidth(width);
    int h = 0;
    for (int slot = 0; slot < 2; ++slot)
      if (QWidget* v = view(slot)) h = std::max(h, naturalHeight(v, half));
    return h;
  }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(); }

 private:
  int halfWidth(int width) const { return std::max(0, (width - gap_) / 2); }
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
    const int half = halfWidth(width());
    for (int slot = 0; slot < 2; ++slot) {
      QWidget* v = view(slot);
      if (!v) continue;
      const QRect box(slot == 0 ? 0 : width() - half, 0, half, naturalHeight(v, half));
      v->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    }
  }

  int gap_;
  QWidget* views_[2] = {nullptr, nullptr};
  bool hasSecond_ = false;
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
  if (args_.header) {
    args_.header->setParent(viewport());
    args_.header->show();
  }
  wide_ = isWideAt(viewport()->width(), args_.padding);
  rebuildRows();
}

AppAdaptiveList::~AppAdaptiveList() = default;

bool AppAdaptiveList::isWideAt(int width, const QMargins& padding) {
  return width - padding.left() - padding.right() >= kWideWidth;
}

int AppAdaptiveList::itemRowCount() const { return wide_ ? (args_.itemCount + 1) / 2 : args_.itemCount; }

void AppAdaptiveList::setItemCount(int count) {
  args_.itemCount = std::max(0, count);
  rebuildRows();
  arrange();
}

void AppAdaptiveList::reload() {
  rows_->rebind();
  arrange();
}

void AppAdaptiveList::rebuildRows() {
  if (!wide_) {
    rows_->reset(args_.itemCount, args_.itemBuilder);
    return;
  }
  const int count = args_.itemCount;
  const ItemBuilder& build = args_.itemBuilder;
  const int gap = args_.spacing;
  rows_->reset(itemRowCount(), [count, build, gap](QWidget* recycled, int row) -> QWidget* {
    auto* pair = recycled ? static_cast<PairRow*>(recycled) : new PairRow(gap);
    const int second = 2 * row + 1;
    pair->bind(build, 2 * row, second < count ? second : -1);
    return pair;
  });
}

QWidget* AppAdaptiveList::itemView(int index) const {
  if (index < 0 || index >= args_.itemCount) return nullptr;
  if (!wide_) return rows_->viewAt(index);
  auto* pair = static_cast<PairRow*>(rows_->viewAt(index / 2));
  return pair ? pair->view(index % 2) : nullptr;
}

int AppAdaptiveList::rowViewCount() const { return rows_->viewCount(); }

int AppAdaptiveList::headerHeight() const {
  if (!args_.header) return 0;
  return std::max(0, naturalHeight(args_.header, rows_->width()));
}

qint64 AppAdaptiveList::rowsOrigin() const {
  const int header = headerHeight();
  return args_.padding.top() + header + (args_.header && rows_->count() > 0 ? args_.spacing : 0);
}

qint64 AppAdaptiveList::contentHeight() const {
  return rowsOrigin() + rows_->totalHeight() + args_.padding.bottom();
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
  if (grew != 0) {
    // Rows above the screen turned out taller or shorter than estimated: keep what is shown in place.
    verticalScrollBar()->setValue(int(scrolled + grew));
    const qint64 now = verticalScrollBar()->value();
    if (args_.header) args_.header->move(args_.padding.left(), int(args_.padding.top() - now));
    rows_->layout(now - origin, now - origin + viewport()->height(), args_.padding.left(), -origin + now);
  }
  arranging_ = false;
}

void AppAdaptiveList::scrollToTop() { verticalScrollBar()->setValue(0); }

void AppAdaptiveList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const bool wide = isWideAt(viewport()->width(), args_.padding);
  if (wide != wide_) {
    wide_ = wide;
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
