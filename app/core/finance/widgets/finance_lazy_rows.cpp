/*
 * Shows a long column of rows while asking VirtualRows to lay out just the band near the visible
 * part of the nearest enclosing QScrollArea. Showing or reparenting the widget finds that
 * scroller; scrolling, resizing, reset and rebind all end in arrange, which computes the band and
 * reports a changed total height to the parent layout.
 */
#include "app/core/finance/widgets/finance_lazy_rows.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace brivel {

namespace {
// Built ahead of the screen, so a short scroll finds its rows ready.
constexpr int kAhead = 160;
}  // namespace

FinanceLazyRows::FinanceLazyRows(int spacing, QWidget* parent) : QWidget(parent), rows_(this, spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void FinanceLazyRows::reset(int count, RowBuilder builder) {
  rows_.reset(count, std::move(builder));
  // No real height is -1, so the next arrange reports its height even if the new rows add up to
  // the old total.
  lastHeight_ = -1;
  arrange();
  updateGeometry();
}

void FinanceLazyRows::rebind() {
  rows_.rebind();
  arrange();
}

int FinanceLazyRows::heightForWidth(int) const { return int(std::min<qint64>(QWIDGETSIZE_MAX, rows_.totalHeight())); }

QSize FinanceLazyRows::sizeHint() const { return {width(), heightForWidth(width())}; }

bool FinanceLazyRows::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) follow();
  return QWidget::event(event);
}

void FinanceLazyRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void FinanceLazyRows::follow() {
  QScrollArea* found = nullptr;
  for (QWidget* w = parentWidget(); w && !found; w = w->parentWidget()) found = qobject_cast<QScrollArea*>(w);
  if (found == scroller_) return;
  if (scroller_) scroller_->verticalScrollBar()->disconnect(this);
  scroller_ = found;
  if (scroller_) connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, &FinanceLazyRows::arrange);
  arrange();
}

void FinanceLazyRows::arrange() {
  // Laying out rows can resize this widget and lead back here; the flag stops that recursion.
  if (arranging_) return;
  arranging_ = true;
  rows_.setWidth(width());
  qint64 top = 0;
  qint64 bottom = rows_.totalHeight();
  if (scroller_ && isVisible()) {
    // The viewport's rectangle in this widget's coordinates.
    QWidget* viewport = scroller_->viewport();
    // Example: viewport at 100 and this widget at -900 in the window give 1000; a viewport 600
    // high then yields the band 840 to 1760.
    const QPoint origin = viewport->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    top = origin.y() - kAhead;
    bottom = origin.y() + viewport->height() + kAhead;
  } else if (!isVisible()) {
    bottom = 0;
  }
  rows_.layout(top, bottom, 0, 0);
  arranging_ = false;
  const qint64 height = rows_.totalHeight();
  if (height != lastHeight_) {
    lastHeight_ = height;
    updateGeometry();
  }
}

}  // namespace brivel
