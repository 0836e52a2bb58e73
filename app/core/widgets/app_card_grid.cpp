#include "app/core/widgets/app_card_grid.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

#include "app/core/widgets/virtual_rows.h"

namespace brivel {

namespace {

// Visible band around the screen that is built ahead, so a short scroll finds its cards ready.
constexpr int kOverscan = 120;

bool takesTab(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy();
}

// The first (or last) widget of `view` that Tab stops at, in the window's focus chain.
QWidget* tabStopIn(QWidget* view, bool first) {
  QWidget* found = nullptr;
  QWidget* w = view;
  do {
    if ((w == view || view->isAncestorOf(w)) && takesTab(w)) {
      if (first) return w;
      found = w;
    }
    w = w->nextInFocusChain();
  } while (w && w != view);
  return found;
}

}  // namespace

AppCardGrid::AppCardGrid(QList<QWidget*> children, int spacing, QWidget* parent)
    : QWidget(parent), children_(std::move(children)), spacing_(spacing) {
  setObjectName(QStringLiteral("appCardGrid"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  for (QWidget* child : children_) child->setParent(this);
}

AppCardGrid::AppCardGrid(int count, ItemBuilder builder, int spacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing), lazyCount_(std::max(0, count)), builder_(std::move(builder)) {
  setObjectName(QStringLiteral("appCardGrid"));
  columns_[0] = std::make_unique<VirtualRows>(this, spacing_);
  columns_[1] = std::make_unique<VirtualRows>(this, spacing_);
}

AppCardGrid::~AppCardGrid() = default;

int AppCardGrid::count() const { return isLazy() ? lazyCount_ : int(children_.size()); }

int AppCardGrid::columnWidth(int width, bool wide) const { return wide ? std::max(0, (width - spacing_) / 2) : width; }

int AppCardGrid::heightForWidth(int width) const {
  const bool wide = isWideAt(width, count());
  if (isLazy()) {
    if (columnsWide_ != int(wide) || columns_[0]->width() != columnWidth(width, wide)) {
      // Not laid out at this width yet: every card at the height seen so far, or a guess.
      const int rows = wide ? (lazyCount_ + 1) / 2 : lazyCount_;
      const qint64 each = columns_[0]->count() > 0 ? columns_[0]->rowHeight(0) : 56;
      return int(std::min<qint64>(QWIDGETSIZE_MAX, rows > 0 ? rows * (each + spacing_) - spacing_ : 0));
    }
    return int(std::min<qint64>(QWIDGETSIZE_MAX, std::max(columns_[0]->totalHeight(), columns_[1]->totalHeight())));
  }
  const int w = columnWidth(width, wide);
  int heights[2] = {0, 0};
  for (int i = 0; i < children_.size(); ++i) {
    int& column = heights[wide ? i % 2 : 0];
    column += (column > 0 ? spacing_ : 0) + naturalHeight(children_[i], w);
  }
  return std::max(heights[0], heights[1]);
}

QSize AppCardGrid::sizeHint() const {
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

QWidget* AppCardGrid::cardView(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  if (!isLazy()) return children_[index];
  const bool wide = columnsWide_ == 1;
  return columns_[wide ? index % 2 : 0]->viewAt(wide ? index / 2 : index);
}

int AppCardGrid::cardViewCount() const {
  return isLazy() ? columns_[0]->viewCount() + columns_[1]->viewCount() : int(children_.size());
}

void AppCardGrid::reload() {
  if (!isLazy()) return;
  columns_[0]->rebind();
  columns_[1]->rebind();
  arrangeLazy();
}

void AppCardGrid::setCount(int count) {
  if (!isLazy()) return;
  lazyCount_ = std::max(0, count);
  // The columns are dealt again for the new count on the next arrangement.
  columnsWide_ = -1;
  lastHeight_ = -1;
  arrangeLazy();
  updateGeometry();
}

void AppCardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isLazy())
    arrangeLazy();
  else
    arrangeViews();
}

void AppCardGrid::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (isLazy()) arrangeLazy();
}

bool AppCardGrid::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
      // A card changed its size: place the cards again and let the page lay the grid out anew.
      if (!isLazy()) {
        arrangeViews();
        updateGeometry();
      }
      break;
    case QEvent::Show:
    case QEvent::ParentChange:
      if (isLazy()) {
        watchAncestors();
        arrangeLazy();
      }
      break;
    case QEvent::Paint:
      // The first frame has the cards in sight; the band waits until the loop has nothing to do.
      if (isLazy() && !bandOpen_ && !idleAwaited_) {
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread())) {
          idleAwaited_ = true;
          connect(
              loop, &QAbstractEventDispatcher::aboutToBlock, this,
              [this] { QMetaObject::invokeMethod(this, &AppCardGrid::openBand, Qt::QueuedConnection); }, Qt::SingleShotConnection);
        }
      }
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

bool AppCardGrid::eventFilter(QObject* watched, QEvent* event) {
  // A scroller moves the page under its viewport: the cards on screen change, and the band
  // ahead is wanted now.
  if (event->type() == QEvent::Move && !bandOpen_ && static_cast<QMoveEvent*>(event)->oldPos() != static_cast<QMoveEvent*>(event)->pos()) {
    const auto* page = static_cast<QWidget*>(watched);
    const QWidget* viewport = page->parentWidget();
    const auto* area = viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area && area->viewport() == viewport) bandOpen_ = true;
  }
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) arrangeLazy();
  if (event->type() == QEvent::ParentChange) watchAncestors();
  return false;
}

void AppCardGrid::openBand() {
  if (bandOpen_) return;
  bandOpen_ = true;
  arrangeLazy();
}

int AppCardGrid::cardIndexOf(const QWidget* widget) const {
  const QWidget* view = widget;
  while (view && view->parentWidget() != this) view = view->parentWidget();
  if (!view) return -1;
  const bool wide = columnsWide_ == 1;
  for (int column = 0; column < (wide ? 2 : 1); ++column) {
    const int row = columns_[column]->rowAt(view->y());
    if (columns_[column]->viewAt(row) == view) return wide ? 2 * row + column : row;
  }
  return -1;
}

bool AppCardGrid::focusNextPrevChild(bool next) {
  QWidget* focused = QApplication::focusWidget();
  const int index = isLazy() && focused ? cardIndexOf(focused) : -1;
  if (index < 0) return QWidget::focusNextPrevChild(next);
  // Tab goes from card to card in their order, whatever order their views were built in, and
  // reaches a card not built yet (past the screen) by building it.
  QWidget* view = cardView(index);
  if (focused != (next ? tabStopIn(view, false) : tabStopIn(view, true))) return QWidget::focusNextPrevChild(next);
  const int to = index + (next ? 1 : -1);
  if (to < 0 || to >= count()) return QWidget::focusNextPrevChild(next);
  openBand();
  QWidget* target = cardView(to);
  if (!target) {
    // Past the band: laid out as far as that card for once.
    const bool wide = columnsWide_ == 1;
    const VirtualRows& rows = *columns_[wide ? to % 2 : 0];
    const int row = wide ? to / 2 : to;
    reach_ = {rows.rowTop(row), rows.rowTop(row) + rows.rowHeight(row)};
    arrangeLazy();
    reach_.reset();
    target = cardView(to);
  }
  QWidget* stop = target ? tabStopIn(target, next) : nullptr;
  if (!stop) return QWidget::focusNextPrevChild(next);
  stop->setFocus(Qt::TabFocusReason);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(stop);
      break;
    }
  }
  return true;
}

void AppCardGrid::watchAncestors() {
  for (const QPointer<QWidget>& w : std::as_const(watched_))
    if (w) w->removeEventFilter(this);
  watched_.clear();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_ << w;
  }
}

void AppCardGrid::arrangeViews() {
  const bool wide = isWide();
  const int w = columnWidth(width(), wide);
  int y[2] = {0, 0};
  for (int i = 0; i < children_.size(); ++i) {
    const int column = wide ? i % 2 : 0;
    const int h = naturalHeight(children_[i], w);
    const QRect box(column == 0 ? 0 : width() - w, y[column], w, h);
    children_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    y[column] += h + spacing_;
  }
}

void AppCardGrid::resetColumns(bool wide) {
  columnsWide_ = int(wide);
  const ItemBuilder build = builder_;
  // The views are kept for reuse: the builder stays the same, so a new count or width fills the
  // cards it has instead of building them again.
  if (!wide) {
    columns_[0]->replace(lazyCount_, build);
    columns_[1]->replace(0, build);
    return;
  }
  columns_[0]->replace((lazyCount_ + 1) / 2, [build](QWidget* recycled, int row) { return build(recycled, 2 * row); });
  columns_[1]->replace(lazyCount_ / 2, [build](QWidget* recycled, int row) { return build(recycled, 2 * row + 1); });
}

QRect AppCardGrid::visibleBand() const {
  QRect band = rect();
  QPoint offset(0, 0);
  const QWidget* w = this;
  while (const QWidget* parent = w->parentWidget()) {
    offset += w->pos();
    band = band.intersected(parent->rect().translated(-offset));
    if (band.isEmpty() || w->isWindow()) break;
    w = parent;
  }
  return band;
}

void AppCardGrid::arrangeLazy() {
  if (arranging_ || !isVisible()) return;
  arranging_ = true;
  const bool wide = isWide();
  if (columnsWide_ != int(wide)) resetColumns(wide);
  const int w = columnWidth(width(), wide);
  const QRect band = visibleBand();
  const int overscan = bandOpen_ ? kOverscan : 0;
  qint64 top = band.isEmpty() ? 0 : band.top() - overscan;
  qint64 bottom = band.isEmpty() ? 0 : band.bottom() + 1 + overscan;
  if (reach_) {
    top = std::min(top, reach_->first);
    bottom = std::max(bottom, reach_->second);
  }
  for (int column = 0; column < 2; ++column) {
    VirtualRows& rows = *columns_[column];
    rows.setWidth(w);
    const QRect box = QStyle::visualRect(layoutDirection(), rect(), QRect(column == 0 ? 0 : width() - w, 0, w, 1));
    rows.layout(top, bottom, box.x(), 0);
  }
  const qint64 height = std::max(columns_[0]->totalHeight(), columns_[1]->totalHeight());
  arranging_ = false;
  // Measured cards change the grid's height: the page lays it out again. So does a height the
  // page took from a guess made before the cards were measured at this width.
  if (height != lastHeight_ || height != this->height()) {
    lastHeight_ = height;
    updateGeometry();
  }
}

}  // namespace brivel
