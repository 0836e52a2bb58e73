/*
 * Shows a photo over its window and turns input into two pieces of state, a zoom factor and a pan
 * offset. The wheel and the keys go through setZoom and a drag writes the pan directly, but both
 * end in clampPan and a repaint, and photoRect derives the drawn rectangle from that state. An
 * event filter on the window keeps the overlay the window's size. Closing the widget also deletes
 * it.
 */
#include "app/core/widgets/photo_viewer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace brivel {

// `window` must not be null: its rect sizes the overlay, and the filter installed on it reports
// later resizes.
PhotoViewer::PhotoViewer(QImage photo, QWidget* window) : QWidget(window), photo_(std::move(photo)) {
  setObjectName(QStringLiteral("photoViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("عکس"));
  setGeometry(window->rect());
  window->installEventFilter(this);
}

// Fits the photo to the inset area, scales by the zoom, then centres it and adds the pan. In an
// 832x632 window the area is 800x600, so a 1600x900 photo is 800x450 at zoom 1 and starts at (16,
// 91).
QRectF PhotoViewer::photoRect() const {
  const QRectF area = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
  if (photo_.isNull() || area.isEmpty()) return {};
  const QSizeF fitted = QSizeF(photo_.size()).scaled(area.size(), Qt::KeepAspectRatio) * zoom_;
  return QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2) + pan_, fitted);
}

void PhotoViewer::setZoom(qreal zoom) {
  zoom_ = std::clamp(zoom, 1.0, kMaxZoom);
  clampPan();
  update();
}

void PhotoViewer::clampPan() {
  // The zoomed photo may move only as far as it overhangs the area.
  const QRectF area = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
  const QSizeF fitted = QSizeF(photo_.size()).scaled(area.size(), Qt::KeepAspectRatio) * zoom_;
  // At zoom 2 that 800x450 photo is 1600x900 in the 800x600 area, so it may move 400 px sideways
  // and 150 px up or down. The floor of 0 centres a photo smaller than the area and keeps the
  // clamp's lower bound from passing its upper one.
  const qreal spareX = std::max<qreal>(0, (fitted.width() - area.width()) / 2);
  const qreal spareY = std::max<qreal>(0, (fitted.height() - area.height()) / 2);
  pan_ = QPointF(std::clamp(pan_.x(), -spareX, spareX), std::clamp(pan_.y(), -spareY, spareY));
}

bool PhotoViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // Must follow setGeometry, because the limits come from the new rect.
    clampPan();
  }
  return QWidget::eventFilter(watched, event);
}

void PhotoViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), QColor(0, 0, 0, 150));
  const QRectF target = photoRect();
  if (target.isEmpty()) return;
  QPainterPath rounded;
  // The corners are rounded on the drawn photo, so once zoomed past the window's edges they fall
  // out of sight.
  rounded.addRoundedRect(target, 12, 12);
  painter.setClipPath(rounded);
  painter.drawImage(target, photo_);
}

void PhotoViewer::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120 units; finer devices give fractions of a step. Two notches up zoom
  // by 1.25 * 1.25 = 1.5625.
  const qreal steps = event->angleDelta().y() / 120.0;
  if (steps != 0) setZoom(zoom_ * std::pow(1.25, steps));
  event->accept();
}

void PhotoViewer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragged_ = false;
  pressAt_ = event->position();
  // Moves are measured from this pan and not added up, so the photo follows the pointer back after
  // reaching a limit.
  panAtPress_ = pan_;
}

void PhotoViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF moved = event->position() - pressAt_;
  // Below 6 px of combined movement it is still a click: (3, 2) is ignored, (4, 2) starts a drag.
  // From then on dragged_ stays set until the next press, so returning to the start does not close
  // the viewer.
  if (!dragged_ && moved.manhattanLength() < 6) return;
  dragged_ = true;
  pan_ = panAtPress_ + moved;
  clampPan();
  update();
}

void PhotoViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (!dragged_) close();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: close(); return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoom(zoom_ * 1.25); return;
    case Qt::Key_Minus: setZoom(zoom_ / 1.25); return;
    default: QWidget::keyPressEvent(event);
  }
}

PhotoViewer* showPhotoViewer(QWidget* context, const QImage& photo) {
  // A null return means nothing was opened. Otherwise the window owns the viewer, which deletes
  // itself on close, so the pointer must not be used after that.
  if (!context || photo.isNull()) return nullptr;
  QWidget* window = context->window();
  auto* viewer = new PhotoViewer(photo, window);
  viewer->show();
  viewer->raise();
  // Without the focus the closing and zooming keys would not reach keyPressEvent.
  viewer->setFocus(Qt::OtherFocusReason);
  return viewer;
}

}  // namespace brivel
