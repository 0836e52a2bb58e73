// The one crop page every uploaded picture passes through: the user picks a file, frames it in
// the preset's shape, and gets back a PNG of exactly what the frame shows, at one pixel per
// logical unit whatever the screen's pixel density. The page is shown through the window's
// overlay host; callers upload the result themselves.
//
//   const std::optional<AppCroppedImage> logo =
//       co_await pickAndCropImage(this, AppImageCropPreset::circle, QStringLiteral("برش لوگو"));
//   if (!logo) co_return;  // cancelled, or the page went away
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/presentation/widgets/image_crop_geometry.h"

namespace brivel {

class AppButton;
class AppSpinner;
class ImageCropFrame;

struct AppCroppedImage {
  QByteArray bytes;  // PNG
  QString name;      // "<source name without its extension>_cropped.png"
};

// One picture: the file dialog, then the crop page. None when nothing was chosen, the page was
// left with its back button, the file could not be read, or `context` went away on the way.
QCoro::Task<std::optional<AppCroppedImage>> pickAndCropImage(
    QWidget* context, AppImageCropPreset preset, QString title = QStringLiteral("برش تصویر"));

// Up to 50 pictures, each through its own crop page titled "<title> (k/n)". A cancelled picture
// is skipped (k does not advance); the list holds the accepted ones in order.
QCoro::Task<QList<AppCroppedImage>> pickAndCropImages(QWidget* context, AppImageCropPreset preset, QString title);

// The crop page for bytes already in hand.
QCoro::Task<std::optional<AppCroppedImage>> cropImage(QWidget* context, QByteArray bytes, QString name,
                                                      AppImageCropPreset preset, QString title);

// The page's content ("appImageCropPage"): app bar with "imageCropBack", the hint, the frame
// ("imageCropFrame"), "imageCropReset" and "imageCropConfirm". It closes its overlay layer with
// an AppCroppedImage, or with nothing.
class AppImageCropPage : public QWidget {
  Q_OBJECT
 public:
  AppImageCropPage(QByteArray bytes, QString name, AppImageCropPreset preset, QString title,
                   QWidget* parent = nullptr);
  ~AppImageCropPage() override;

  ImageCropFrame* frame() const { return frame_; }
  bool isDecoded() const;
  // True until the decoder answered, with a picture or without one.
  bool isDecoding() const { return decoding_; }
  bool isSaving() const { return saving_; }
  QSize sizeHint() const override;

  // Captures the frame and closes the page with the PNG; nothing while saving or undecoded.
  QCoro::Task<void> save();

 Q_SIGNALS:
  // The picture was decoded (or found undecodable) and the buttons were updated.
  void decodeFinished(bool decoded);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QCoro::Task<void> decode(QByteArray bytes);
  void refreshButtons();

  QString name_;
  AppImageCropPreset preset_;
  ImageCropFrame* frame_;
  AppButton* reset_;
  AppButton* confirm_;
  bool saving_ = false;
  bool decoding_ = true;
};

// The frame: the picture panned and zoomed inside the preset's shape, the guide over it, a
// spinner until the picture is decoded. Drag pans, the wheel and pinch gestures zoom; with
// keyboard focus the arrows pan and + / - zoom about the centre.
class ImageCropFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ImageCropFrame(AppImageCropPreset preset, QWidget* parent = nullptr);

  void setPicture(const QImage& picture);
  bool hasPicture() const { return !source_.isNull(); }
  const ImageCropGeometry& geometry() const { return geometry_; }
  const ImageCropPicture& prepared() const { return prepared_; }
  // Pans and zooms as the pointer would (frame coordinates).
  void panBy(QPointF delta);
  void zoomAt(QPointF focus, qreal factor);
  void resetView();
  // The clipped content at one pixel per logical unit; null before the picture is decoded.
  QImage capture() const;

 Q_SIGNALS:
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void prepare();

  AppImageCropPreset preset_;
  QImage source_;
  ImageCropPicture prepared_;
  ImageCropGeometry geometry_;
  AppSpinner* spinner_;
  QWidget* guide_;
  std::optional<QPointF> dragFrom_;
};

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::AppCroppedImage)
