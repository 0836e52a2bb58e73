/*
 * Stacks blocks in a scrolling column, pads them to the page's width and offers pull-to-refresh.
 * Three lists run in step: blocks_ holds what callers passed, holders_ the widgets that carry the
 * side padding, and column_ the layout items, which may be a Reveal around a holder. Viewport
 * resizes flow through applyWidth into the holders, while the insets of a surrounding ChromeScope
 * flow through applyInsets into the column's top and bottom margins. Wheel movement at the top
 * feeds pullBy until it starts refresh, which runs the page's coroutine while the indicator spins.
 */
#include "app/core/widgets/app_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include <qcorotask.h>

#include "app/core/motion/reveal.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_scroll_area.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Wheel and touchpad movement past the top pulls the refresh indicator down; the content itself
// stays where it is.
class PageScrollArea : public AppScrollArea {
 public:
  // A wheel has no release event, so 250 ms without further movement counts as letting go.
  PageScrollArea(AppPage* page, QWidget* parent) : AppScrollArea(parent), page_(page), release_(new QTimer(this)) {
    release_->setSingleShot(true);
    release_->setInterval(250);
    connect(release_, &QTimer::timeout, page_, &AppPage::releasePull);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    QScrollBar* bar = verticalScrollBar();
    // Touchpads report pixels; a wheel notch reports an angle of 120, which becomes 40 px, the
    // same as the scroll bar's single step.
    const qreal dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 3.0;
    if (page_->canRefresh() && bar->value() == bar->minimum() && dy > 0) {
      page_->pullBy(dy);
      // Restarts the countdown, so the pull lasts as long as the movement goes on.
      release_->start();
      event->accept();
      return;
    }
    AppScrollArea::wheelEvent(event);
  }

 private:
  AppPage* page_;
  QTimer* release_;
};

// Holds one block with the page's side padding.
class PageBlock : public QWidget {
 public:
  // The padding set here is only a start: holderFor replaces it with the page's current one.
  explicit PageBlock(QWidget* block) {
    setObjectName(QStringLiteral("appPageBlock"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(AppPage::kSidePadding, 0, AppPage::kSidePadding, 0);
    row_->setSpacing(0);
    row_->addWidget(block);
  }
  void setPadding(int left, int right) { row_->setContentsMargins(left, 0, right, 0); }

 private:
  QHBoxLayout* row_;
};

}  // namespace

AppPage::AppPage(QList<QWidget*> children, AppPageArgs args, QWidget* parent)
    : AppPage(std::move(children), std::move(args), FrameRules{}, parent) {}

AppPage::AppPage(QList<QWidget*> children, AppPageArgs args, FrameRules rules, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), rules_(rules), blocks_(std::move(children)) {
  setObjectName(QStringLiteral("appPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Made inside its wrapper: a scroller moved there with its content walks all of it again.
  auto* claim = rules_.followsChrome ? new ChromeClaim(nullptr, this) : nullptr;
  // Without a claim the scroller is a direct child of the page.
  scroll_ = new PageScrollArea(this, claim ? static_cast<QWidget*>(claim) : this);
  scroll_->setObjectName(QStringLiteral("appPageScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Painted in the page's background so a scroll can move pixels instead of painting everything.
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->viewport()->setAutoFillBackground(true);
  scroll_->verticalScrollBar()->setSingleStep(40);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("appPageContent"));
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setSpacing(args_.spacing);
  // Given to the scroller while empty: setWidget measures its widget, which polishes all of it, and
  // every later reparent (into the page's wrappers and the router's stack) would match the style
  // sheet again for each polished widget of the page.
  scroll_->setWidget(content_);
  // A negative revealedBlocks slides in every block; 3 slides in blocks 0 to 2.
  for (int i = 0; i < blocks_.size(); ++i) {
    QWidget* holder = holderFor(blocks_[i]);
    // Stored before the Reveal wraps it: applyWidth needs the padded widget itself, and
    // columnItemOf finds the wrapper through its parent.
    holders_ << holder;
    // Painted, not through a graphics effect: a block may hold a map.
    if (rules_.revealedBlocks < 0 || i < rules_.revealedBlocks) holder = new Reveal(holder, i, RevealStyle{10, Qt::Vertical, true});
    column_->addWidget(holder);
  }
  // Stays behind the last block, so short content keeps to the top. Inserting at blocks_.size()
  // lands just before it.
  column_->addStretch(1);
  // The viewport is watched because its width, unlike the page's, leaves out what the scroll bar
  // takes.
  scroll_->viewport()->installEventFilter(this);
  // Wrapped so that, inside a floating shell, the page reaches under the bar from its second frame.
  if (claim) {
    claim->setChild(scroll_);
    outer->addWidget(claim);
  } else {
    outer->addWidget(scroll_);
  }

  if (args_.onRefresh) {
    // Exists only with a refresh action, so code reached without one must check for null. Created
    // after the scroller, it is stacked above it.
    indicator_ = new PageRefreshIndicator(this);
    indicator_->hide();
    auto* shortcut = new QShortcut(QKeySequence::Refresh, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &AppPage::refresh);
    auto* again = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    again->setContext(Qt::WidgetWithChildrenShortcut);
    connect(again, &QShortcut::activated, this, &AppPage::refresh);
  }
  // Needs column_ and the indicator in place; it sets the vertical margins before the page has any
  // scope.
  applyInsets();
}

QWidget* AppPage::holderFor(QWidget* block) {
  // A chip row takes the page's padding as its own gutter and so is its own holder. Everything
  // else gets a PageBlock, a rule that the cast in applyWidth relies on.
  if (auto* chips = qobject_cast<AppChipRow*>(block)) {
    chips->withGutter(padLeft_);
    return block;
  }
  auto* holder = new PageBlock(block);
  holder->setPadding(padLeft_, padRight_);
  return holder;
}

QWidget* AppPage::columnItemOf(int index) const {
  QWidget* holder = holders_[index];
  QWidget* outer = holder->parentWidget();
  // A holder sitting directly in content_ is the column's item; otherwise its parent is the Reveal
  // that must be moved or removed in its place.
  return outer && outer != content_ ? outer : holder;
}

void AppPage::insertBlock(int index, QWidget* block) {
  // An index out of range means the nearest end. The same index then serves both lists and the
  // column, which keeps them in step.
  index = std::clamp(index, 0, int(blocks_.size()));
  // Blocks that come later appear in place; only the first build slides in.
  QWidget* holder = holderFor(block);
  blocks_.insert(index, block);
  holders_.insert(index, holder);
  column_->insertWidget(index, holder);
}

void AppPage::addBlock(QWidget* block) { insertBlock(int(blocks_.size()), block); }

void AppPage::removeBlock(QWidget* block) {
  const int index = int(blocks_.indexOf(block));
  if (index < 0) return;
  // Must be found before holders_ loses the entry.
  QWidget* item = columnItemOf(index);
  blocks_.removeAt(index);
  holders_.removeAt(index);
  column_->removeWidget(item);
  // Out of sight now, deleted later: the block may be the sender of what runs.
  item->hide();
  item->setParent(nullptr);
  item->deleteLater();
}

void AppPage::replaceBlock(QWidget* old, QWidget* block) {
  const int index = int(blocks_.indexOf(old));
  // With old not on the page the new block goes to the end.
  if (index < 0) return addBlock(block);
  // The new block takes the index and pushes the old one down; removeBlock then finds the old one
  // by pointer, not by position.
  insertBlock(index, block);
  removeBlock(old);
}

qreal AppPage::sidePaddingFor(qreal width, std::optional<int> maxWidth) {
  // Centres the content only when the spare width exceeds both normal paddings, so the result
  // never falls below kSidePadding. A width of 1000 with a maximum of 800 gives 100 a side,
  // provided kSidePadding is under 100.
  if (maxWidth && width > *maxWidth + 2 * kSidePadding) return (width - *maxWidth) / 2;
  return kSidePadding;
}

QMargins AppPage::listPadding() const {
  const int topPad = args_.padding ? args_.padding(width()).top() : kTopPadding;
  const int bottomPad = args_.padding ? args_.padding(width()).bottom() : rules_.bottomPadding;
  // No side margins: the holders carry them, which lets a chip row span the full width.
  return {0, topPad + top_, 0, bottomPad + bottom_};
}

int AppPage::indicatorRestTop() const { return top_ + kTopPadding; }

void AppPage::followScope() {
  ChromeScope* scope = rules_.followsChrome ? ChromeScope::maybeOf(this) : nullptr;
  // Called on every show and parent change, so an unchanged scope must not be connected a second
  // time.
  if (scope == scope_) return;
  if (scope_) disconnect(scope_, nullptr, this, nullptr);
  scope_ = scope;
  if (scope_) connect(scope_, &ChromeScope::insetsChanged, this, &AppPage::applyInsets);
  applyInsets();
}

void AppPage::applyInsets() {
  top_ = scope_ ? scope_->top() : 0;
  bottom_ = scope_ ? scope_->bottom() : 0;
  column_->setContentsMargins(listPadding());
  placeIndicator();
}

void AppPage::applyWidth(int width) {
  if (args_.padding) {
    // The callback gets the page's width, the same as in listPadding, so all four sides come from
    // one measure.
    const QMargins pad = args_.padding(this->width());
    padLeft_ = pad.left();
    padRight_ = pad.right();
    column_->setContentsMargins(listPadding());
  } else {
    const qreal side = sidePaddingFor(width, args_.maxWidth);
    padLeft_ = int(std::floor(side));
    // The right side takes the rounding: a width of 1001 with a maximum of 800 gives 100 on the
    // left and 1001 - 800 - 100 = 101 on the right, leaving exactly 800 for the content.
    padRight_ = args_.maxWidth && side > kSidePadding ? width - *args_.maxWidth - padLeft_ : padLeft_;
  }
  for (QWidget* holder : holders_) {
    if (auto* chips = qobject_cast<AppChipRow*>(holder))
      chips->withGutter(padLeft_);
    else
      static_cast<PageBlock*>(holder)->setPadding(padLeft_, padRight_);
  }
}

bool AppPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) applyWidth(scroll_->viewport()->width());
  return QWidget::eventFilter(watched, event);
}

void AppPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) followScope();
}

void AppPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // An ancestor may have been moved under another scope without a ParentChange reaching this page,
  // so the scope is looked up again here.
  followScope();
}

void AppPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeIndicator();
}

void AppPage::pullBy(qreal pixels) {
  if (!canRefresh() || refreshing_) return;
  pull_ = std::max<qreal>(0, pull_ + pixels);
  // The refresh starts as soon as the distance is reached, without waiting for the release timer.
  if (pull_ >= kPullDistance) {
    pull_ = 0;
    refresh();
    return;
  }
  indicator_->setProgress(pull_ / kPullDistance);
  indicator_->setVisible(pull_ > 0);
  placeIndicator();
}

void AppPage::releasePull() {
  // A running refresh keeps its indicator; runRefresh hides it at the end.
  if (refreshing_ || !indicator_) return;
  pull_ = 0;
  indicator_->hide();
}

void AppPage::refresh() {
  if (!canRefresh() || refreshing_) return;
  // Set before the coroutine starts: it runs at once and may finish before connect, so setting the
  // flag later would leave it stuck. placeIndicator reads it as well.
  refreshing_ = true;
  pull_ = 0;
  indicator_->setSpinning(true);
  indicator_->show();
  indicator_->raise();
  placeIndicator();
  QCoro::connect(runRefresh(), this, [] {});
}

QCoro::Task<void> AppPage::runRefresh() {
  QPointer<AppPage> self(this);
  // Copied into the coroutine's frame, so the callable and its captures outlive a page deleted
  // during the wait.
  RefreshAction action = args_.onRefresh;
  // A failed refresh is the page's to show; the indicator only has to go.
  try {
    co_await action();
  } catch (...) {
  }
  // The page may be gone after the await; no member may be touched before this check.
  if (!self) co_return;
  refreshing_ = false;
  indicator_->setSpinning(false);
  indicator_->hide();
  Q_EMIT refreshFinished();
}

void AppPage::placeIndicator() {
  if (!indicator_) return;
  const int size = PageRefreshIndicator::kSize;
  const int rest = indicatorRestTop();
  // Slides with the pull from just above the page (-size) to the resting place: half a pull gives
  // (rest - size) / 2. While refreshing it stays at rest, whatever pull_ holds.
  const int y = refreshing_ ? rest : int(-size + (rest + size) * std::min<qreal>(1, pull_ / kPullDistance));
  indicator_->move((width() - size) / 2, y);
}

PageRefreshIndicator::PageRefreshIndicator(QWidget* parent)
    : QWidget(parent), spinner_(new AppSpinner(20, 2.5, AppColors::brand, this)) {
  setObjectName(QStringLiteral("pageRefreshIndicator"));
  setFixedSize(kSize, kSize);
  // Clicks and wheel movement go through to the content below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  spinner_->move((kSize - 20) / 2, (kSize - 20) / 2);
  spinner_->hide();
}

void PageRefreshIndicator::setProgress(qreal progress) {
  progress_ = std::clamp<qreal>(progress, 0, 1);
  update();
}

void PageRefreshIndicator::setSpinning(bool spinning) {
  spinning_ = spinning;
  spinner_->setVisible(spinning);
  update();
}

void PageRefreshIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(AppColors::border.resolved(), 1));
  painter.setBrush(AppColors::surfaceRaised.resolved());
  painter.drawEllipse(disc);
  // The spinner child takes over from here, so the progress arc is left out.
  if (spinning_) return;
  const QRectF arc = QRectF(rect()).adjusted(10, 10, -10, -10);
  painter.setPen(QPen(AppColors::brand.resolved(), 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Qt counts in sixteenths of a degree, anticlockwise from three o'clock. The arc thus starts at
  // the top and runs clockwise: a progress of 0.5 spans 150 degrees (-2400), and a full pull 300,
  // leaving a gap of 60.
  painter.drawArc(arc, 90 * 16, -int(progress_ * 300 * 16));
}

}  // namespace brivel
