#include "app/core/widgets/app_chip_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace brivel {

AppChipRow::AppChipRow(QList<QWidget*> children, int gutter, int height, QWidget* parent)
    : AppScrollArea(parent), children_(std::move(children)), gutter_(gutter) {
  setObjectName(QStringLiteral("appChipRow"));
  setFrameShape(QFrame::NoFrame);
  setFixedHeight(height);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("appChipRowStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(gutter_, 0, gutter_, 0);
  row->setSpacing(kGap);
  // Given while empty, so setWidget's measuring polishes no chip before the row has its place.
  setWidget(strip);
  for (QWidget* child : children_) row->addWidget(child, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // After setWidget, which turns the strip's background on: the row shows what lies under it
  // (a card's surface), not the window's colour.
  strip->setAutoFillBackground(false);
  watch(strip);
}

void AppChipRow::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

void AppChipRow::wheelEvent(QWheelEvent* event) {
  // A mouse has only the vertical wheel: it moves the row sideways.
  QScrollBar* bar = horizontalScrollBar();
  if (bar->maximum() <= bar->minimum()) return QScrollArea::wheelEvent(event);
  QCoreApplication::sendEvent(bar, event);
}

bool AppChipRow::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return QScrollArea::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(added);
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      pressAt_ = mouse->globalPosition().toPoint();
      pressScroll_ = horizontalScrollBar()->value();
      dragging_ = false;
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressAt_ || !(mouse->buttons() & Qt::LeftButton)) break;
      const int dx = mouse->globalPosition().toPoint().x() - pressAt_->x();
      if (!dragging_ && std::abs(dx) < QApplication::startDragDistance()) break;
      dragging_ = true;
      // The content follows the pointer.
      horizontalScrollBar()->setValue(pressScroll_);
      moveContent(dx);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (releasing_ || mouse->button() != Qt::LeftButton) break;
      const bool dragged = dragging_;
      pressAt_.reset();
      dragging_ = false;
      if (!dragged) break;
      // A drag is no tap: the chip under the press sees the button go up away from it.
      QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton, mouse->modifiers());
      releasing_ = true;
      QCoreApplication::sendEvent(widget, &away);
      releasing_ = false;
      return true;
    }
    default:
      break;
  }
  return QScrollArea::eventFilter(watched, event);
}

bool AppChipRow::focusNextPrevChild(bool next) {
  // Not QScrollArea's: it scrolls the new focus into view as if the row ran left to right.
  const bool moved = QWidget::focusNextPrevChild(next);
  QWidget* focus = QApplication::focusWidget();
  if (moved && focus && widget()->isAncestorOf(focus)) bringIntoView(focus);
  return moved;
}

void AppChipRow::bringIntoView(QWidget* child) {
  const QRect shown(child->mapTo(viewport(), QPoint(0, 0)), child->size());
  const int room = viewport()->width();
  if (shown.left() < kGap)
    moveContent(kGap - shown.left());
  else if (shown.right() >= room - kGap)
    moveContent(room - kGap - 1 - shown.right());
}

void AppChipRow::moveContent(int dx) {
  // The bar runs the other way in a right-to-left row.
  QScrollBar* bar = horizontalScrollBar();
  bar->setValue(bar->value() + (isRightToLeft() ? dx : -dx));
}

AppChipRow* AppChipRow::withGutter(int gutter) {
  if (gutter != gutter_) {
    gutter_ = gutter;
    widget()->layout()->setContentsMargins(gutter_, 0, gutter_, 0);
  }
  return this;
}

}  // namespace brivel
