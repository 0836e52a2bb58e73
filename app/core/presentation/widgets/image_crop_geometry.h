// What the crop frame shows and what it captures, without any widget: the frame's size in the
// space it gets, the pan and zoom of the picture inside it (clamped so the frame always stays
// filled), the layers it paints and the PNG-ready capture at one pixel per logical unit.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class QPainter;

namespace brivel {

enum class AppImageCropPreset { circle, square, landscape };

struct ImageCropPresetLook {
  qreal aspect;  // width : height
  qreal radius;
  // True: the picture covers the frame and the user frames it. False: the whole picture is fitted
  // inside the frame over a blurred copy of itself.
  bool cover;
  QString confirmLabel;
  QString hint;
};

const ImageCropPresetLook& imageCropPresetLook(AppImageCropPreset preset);

inline constexpr qreal kImageCropMaxFrameWidth = 680;
inline constexpr qreal kImageCropBlurSigma = 18;

// The frame in a space of `space`: as wide as the space allows up to 680, its height from the
// aspect, and when that is too tall, as tall as the space with the width from the aspect.
QSizeF imageCropFrameSize(QSizeF space, AppImageCropPreset preset);

// The source name without its last extension, then "_cropped.png".
QString croppedImageName(const QString& sourceName);

// The size at which `picture` covers / fits inside `frame`, keeping its aspect.
QSizeF coverSize(QSizeF picture, QSizeF frame);
QSizeF fitSize(QSizeF picture, QSizeF frame);

// The pan and zoom of the content (the picture, or the frame-sized stack of layers) in the
// frame: a point p of the content is drawn at offset + scale × p. The scale stays within 1 to 5
// and the scaled content always covers the whole frame, so no empty margin ever shows. The
// identity is the content centred at scale 1.
class ImageCropGeometry {
 public:
  static constexpr qreal kMinScale = 1;
  static constexpr qreal kMaxScale = 5;

  ImageCropGeometry() = default;
  // `content` is grown to cover `frame` where it falls short.
  ImageCropGeometry(QSizeF frame, QSizeF content);

  QSizeF frame() const { return frame_; }
  QSizeF content() const { return content_; }
  qreal scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  // Where the scaled content lies in frame coordinates.
  QRectF contentRect() const;
  QTransform transform() const;
  bool isIdentity() const;

  // Moves the content by `delta` (frame units), as far as the edges allow.
  void panBy(QPointF delta);
  // Multiplies the scale by `factor` (clamped to 1 to 5), keeping the content point under
  // `focus` (frame coordinates) in place as far as the edges allow.
  void zoomAt(QPointF focus, qreal factor);
  void reset();
  // A new frame and content size (the window was resized): keeps the scale and the content
  // point at the frame's centre, then clamps.
  void resize(QSizeF frame, QSizeF content);

 private:
  void clampOffset();
  QPointF centredOffset() const;

  QSizeF frame_;
  QSizeF content_;
  qreal scale_ = 1;
  QPointF offset_;
};

// A decoded picture prepared for one frame size: the picture itself and, for the fitted presets,
// its blurred cover-sized copy.
struct ImageCropPicture {
  QImage picture;
  // The picture averaged down to twice its drawn size at scale 1 (null when the picture is no
  // larger), so a pan over a large photograph does not rescale all of its pixels on every paint.
  QImage base;
  QImage blurred;  // null for `circle`
  QSizeF frame;

  bool isNull() const { return picture.isNull(); }
  // What the pan and zoom moves: the covering picture for `circle`, the frame itself otherwise.
  QSizeF contentSize(AppImageCropPreset preset) const;
};

// Prepares `picture` for `frame`. The blur runs here, once per frame size (not on every paint).
ImageCropPicture prepareImageCropPicture(const QImage& picture, QSizeF frame, AppImageCropPreset preset);

// The frame's clip: its rounded rectangle, or the inscribed oval for `circle`.
QPainterPath imageCropClip(AppImageCropPreset preset, QRectF frame);

// Paints the clipped content of the frame at `frame` (no background, no guide). The painter's
// device pixel ratio decides whether the averaged copy is sharp enough.
void paintImageCropContent(QPainter& painter, const ImageCropPicture& picture, AppImageCropPreset preset,
                           const ImageCropGeometry& geometry, QRectF frame);

// The frame's content as an image of the frame's logical size (whole units, rounded down) with a
// device pixel ratio of 1, transparent outside the clip. Null when there is nothing to capture.
QImage captureImageCrop(const ImageCropPicture& picture, AppImageCropPreset preset,
                        const ImageCropGeometry& geometry);

}  // namespace brivel
