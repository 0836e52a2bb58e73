// A photo shown whole over the window: dimmed behind, 16 px in from the edges, contain-fit with
// rounded corners. The wheel (or +/-) zooms up to four times, a drag pans the zoomed photo, and a
// click that did not drag, or Escape, closes it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace brivel {

class PhotoViewer : public QWidget {
  Q_OBJECT
 public:
  PhotoViewer(QImage photo, QWidget* window);

  qreal zoom() const { return zoom_; }
  // Where the photo is drawn now, in this widget's coordinates.
  QRectF photoRect() const;

  static constexpr int kInset = 16;
  static constexpr qreal kMaxZoom = 4.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setZoom(qreal zoom);
  void clampPan();

  QImage photo_;
  qreal zoom_ = 1.0;
  QPointF pan_;
  QPointF pressAt_;
  QPointF panAtPress_;
  bool dragged_ = false;
  bool pressed_ = false;
};

// Opens the viewer over the window of `context`; nothing for an empty photo.
PhotoViewer* showPhotoViewer(QWidget* context, const QImage& photo);

}  // namespace brivel
