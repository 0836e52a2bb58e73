/*
 * Does the arithmetic and the painting for framing a picture by pan and zoom. A frame size from
 * imageCropFrameSize goes to prepareImageCropPicture, which makes the reduced and blurred copies
 * for it, while ImageCropGeometry holds scale and offset for the same frame. paintImageCropContent
 * joins the two under the preset's clip, and captureImageCrop runs that same painting into an
 * image. The look's cover flag decides throughout whether the content is the covering picture or a
 * frame-sized stack of two layers. Prepared picture and geometry each store the frame, so a new
 * frame size concerns both.
 */
#include "app/core/presentation/widgets/image_crop_geometry.h"

#include <QPainter>

#include "app/core/motion/blur_text.h"

#include <algorithm>
#include <cmath>

namespace brivel {

namespace {

// The shared blur treats what lies beyond the edges as transparent; the backdrop must stay
// opaque up to the frame's edges, so the picture is first widened by copies of its edge pixels.
QImage blurredWithClampedEdges(const QImage& image, qreal sigma) {
  // Three sigmas out a Gaussian weight has all but faded, so the transparent outside hardly
  // reaches the part cut out at the end. For a sigma of 9 the margin is 27 + 1 = 28 pixels.
  const int pad = int(std::ceil(3 * sigma)) + 1;
  const int w = image.width();
  const int h = image.height();
  QImage padded(w + 2 * pad, h + 2 * pad, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&padded);
  // The new image's memory is not initialised. Source overwrites it, alpha included, where the
  // default mode would blend a translucent picture with what was there; the draws and fills below
  // cover the whole area, so no clearing is needed.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(pad, pad, w, h), image);
  p.drawImage(QRect(0, pad, pad, h), image, QRect(0, 0, 1, h));
  p.drawImage(QRect(pad + w, pad, pad, h), image, QRect(w - 1, 0, 1, h));
  p.drawImage(QRect(pad, 0, w, pad), image, QRect(0, 0, w, 1));
  p.drawImage(QRect(pad, pad + h, w, pad), image, QRect(0, h - 1, w, 1));
  p.fillRect(QRect(0, 0, pad, pad), image.pixelColor(0, 0));
  p.fillRect(QRect(pad + w, 0, pad, pad), image.pixelColor(w - 1, 0));
  p.fillRect(QRect(0, pad + h, pad, pad), image.pixelColor(0, h - 1));
  p.fillRect(QRect(pad + w, pad + h, pad, pad), image.pixelColor(w - 1, h - 1));
  p.end();
  return blurredImage(padded, sigma).copy(pad, pad, w, h);
}

}  // namespace

// The looks are statics built on the first call, so the returned reference stays valid after the
// call.
const ImageCropPresetLook& imageCropPresetLook(AppImageCropPreset preset) {
  static const QString wholeHint = QStringLiteral(
      "تصویر کامل ذخیره می\u200cشود. اگر فقط بخشی از آن را می\u200cخواهید، با دو انگشت بزرگنمایی و جابه\u200cجا کنید.");
  static const ImageCropPresetLook circle{
      1, 12, true, QStringLiteral("تأیید برش"),
      QStringLiteral("با حرکت دو انگشت اندازه را تغییر دهید و تصویر را جابه\u200cجا کنید.")};
  static const ImageCropPresetLook square{1, 16, false, QStringLiteral("تأیید تصویر"), wholeHint};
  static const ImageCropPresetLook landscape{16.0 / 9.0, 12, false, QStringLiteral("تأیید تصویر"), wholeHint};
  switch (preset) {
    case AppImageCropPreset::circle:
      return circle;
    case AppImageCropPreset::square:
      return square;
    // Breaking out instead of returning lets a value outside the enum end at the landscape look as
    // well.
    case AppImageCropPreset::landscape:
      break;
  }
  return landscape;
}

QSizeF imageCropFrameSize(QSizeF space, AppImageCropPreset preset) {
  const qreal aspect = imageCropPresetLook(preset).aspect;
  qreal width = std::max<qreal>(0, std::min(space.width(), kImageCropMaxFrameWidth));
  qreal height = width / aspect;
  // For landscape in a space of 1000 × 300 the width is first 680 and the height 382.5; that is
  // too tall, so the frame becomes 300 high and about 533.3 wide.
  if (height > space.height()) {
    height = std::max<qreal>(0, space.height());
    width = height * aspect;
  }
  return {width, height};
}

QString croppedImageName(const QString& sourceName) {
  // Only the last dot counts: "a.b.jpg" gives "a.b_cropped.png", and a name without a dot is kept
  // whole.
  const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? sourceName : sourceName.left(dot);
  return stem + QStringLiteral("_cropped.png");
}

QSizeF coverSize(QSizeF picture, QSizeF frame) {
  // Keeps the divisions below from meeting a zero side. For a 400 × 200 picture in a 100 × 100
  // frame the ratio 2 exceeds 1, so the cover size is 200 × 100.
  if (picture.isEmpty() || frame.isEmpty()) return frame;
  // Wider than the frame: as tall as the frame; otherwise as wide.
  if (picture.width() / picture.height() > frame.width() / frame.height())
    return {frame.height() * picture.width() / picture.height(), frame.height()};
  return {frame.width(), frame.width() * picture.height() / picture.width()};
}

QSizeF fitSize(QSizeF picture, QSizeF frame) {
  if (picture.isEmpty() || frame.isEmpty()) return frame;
  // The same test as in coverSize with the answers swapped: 400 × 200 in 100 × 100 is limited by
  // the width and becomes 100 × 50.
  if (picture.width() / picture.height() > frame.width() / frame.height())
    return {frame.width(), frame.width() * picture.height() / picture.width()};
  return {frame.height() * picture.width() / picture.height(), frame.height()};
}

ImageCropGeometry::ImageCropGeometry(QSizeF frame, QSizeF content)
    : frame_(frame), content_(content.expandedTo(frame)) {
  reset();
}

QRectF ImageCropGeometry::contentRect() const { return {offset_, content_ * scale_}; }

QTransform ImageCropGeometry::transform() const {
  // QTransform applies the later call first, so a point is scaled and then moved; the other order
  // would scale the offset too.
  return QTransform::fromTranslate(offset_.x(), offset_.y()).scale(scale_, scale_);
}

bool ImageCropGeometry::isIdentity() const {
  const QPointF centred = centredOffset();
  // The offsets are compared by absolute distance because a centred offset can be 0, where
  // qFuzzyCompare is of no use.
  return qFuzzyCompare(scale_, 1.0) && std::abs(offset_.x() - centred.x()) < 1e-6 &&
         std::abs(offset_.y() - centred.y()) < 1e-6;
}

QPointF ImageCropGeometry::centredOffset() const {
  return {(frame_.width() - content_.width()) / 2, (frame_.height() - content_.height()) / 2};
}

void ImageCropGeometry::reset() {
  scale_ = 1;
  offset_ = centredOffset();
}

void ImageCropGeometry::clampOffset() {
  // The scaled content must reach every edge of the frame: offset within [frame - scaled, 0].
  const qreal minX = frame_.width() - content_.width() * scale_;
  const qreal minY = frame_.height() - content_.height() * scale_;
  // The inner min guards against a rounding error that lifts the lower bound above 0, since
  // std::clamp is undefined for crossed bounds. A 100 wide frame over 150 wide content at scale 2
  // allows -200 to 0.
  offset_.setX(std::clamp(offset_.x(), std::min(minX, 0.0), 0.0));
  offset_.setY(std::clamp(offset_.y(), std::min(minY, 0.0), 0.0));
}

void ImageCropGeometry::panBy(QPointF delta) {
  // NaN compares false with both bounds, so std::clamp would let it through and it would stick in
  // offset_.
  if (!std::isfinite(delta.x()) || !std::isfinite(delta.y())) return;
  offset_ += delta;
  clampOffset();
}

void ImageCropGeometry::zoomAt(QPointF focus, qreal factor) {
  if (!std::isfinite(factor) || factor <= 0 || !std::isfinite(focus.x()) || !std::isfinite(focus.y())) return;
  const qreal next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  // Uses the ratio really reached, not the factor: at scale 5 zooming in further gives 1 and
  // nothing moves. From scale 1 and offset 0, doubling at focus 50 gives 50 - 50 × 2 = -50, and
  // content point 50 is still drawn at 50. scale_ must keep its old value until this is done.
  offset_ = focus - (focus - offset_) * (next / scale_);
  scale_ = next;
  clampOffset();
}

void ImageCropGeometry::resize(QSizeF frame, QSizeF content) {
  const QSizeF oldFrame = frame_;
  const QSizeF oldContent = content_;
  frame_ = frame;
  content_ = content.expandedTo(frame);
  // A default-built geometry has no content to take a fraction of; dividing by its zero size would
  // spoil the offset.
  if (oldContent.isEmpty()) {
    reset();
    return;
  }
  // The content point at the old frame's centre, as a fraction of the content.
  const QPointF centre(oldFrame.width() / 2, oldFrame.height() / 2);
  const QPointF at = (centre - offset_) / scale_;
  const QPointF fraction(at.x() / oldContent.width(), at.y() / oldContent.height());
  const QPointF newAt(fraction.x() * content_.width(), fraction.y() * content_.height());
  // If frame and content double from 100 and 200 at offset -50 and scale 1, the centre point 100
  // is fraction 0.5, becomes 200, and the offset is 100 - 200 = -100.
  offset_ = QPointF(frame_.width() / 2, frame_.height() / 2) - newAt * scale_;
  clampOffset();
}

QSizeF ImageCropPicture::contentSize(AppImageCropPreset preset) const {
  if (imageCropPresetLook(preset).cover) return coverSize(picture.size(), frame);
  return frame;
}

ImageCropPicture prepareImageCropPicture(const QImage& picture, QSizeF frame, AppImageCropPreset preset) {
  ImageCropPicture out;
  if (picture.isNull()) return out;
  out.picture = picture;
  // Decoders may tag a picture with a pixel ratio; the frame works in the picture's pixels.
  out.picture.setDevicePixelRatio(1);
  out.frame = frame;
  if (frame.isEmpty()) return out;
  const QSizeF drawn = imageCropPresetLook(preset).cover ? coverSize(picture.size(), frame) : fitSize(picture.size(), frame);
  const QSize twice(int(std::ceil(drawn.width() * 2)), int(std::ceil(drawn.height() * 2)));
  // Both sides must shrink, so the copy is never an enlargement. A 4000 × 3000 picture covering
  // 300 × 300 is drawn at 400 × 300 and gets an 800 × 600 copy.
  if (twice.width() < picture.width() && twice.height() < picture.height())
    out.base = out.picture.scaled(twice, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (imageCropPresetLook(preset).cover) return out;
  // The blur is soft enough to compute at half the cover size; it is drawn scaled back up.
  const QSizeF cover = coverSize(picture.size(), frame);
  const QSize small(std::max(1, int(std::ceil(cover.width() / 2))), std::max(1, int(std::ceil(cover.height() / 2))));
  const QImage scaled = out.picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The sigma is halved along with the size: 9 pixels here spread as far as 18 once the copy is
  // drawn twice as large.
  out.blurred = blurredWithClampedEdges(scaled, kImageCropBlurSigma / 2);
  return out;
}

QPainterPath imageCropClip(AppImageCropPreset preset, QRectF frame) {
  QPainterPath path;
  if (preset == AppImageCropPreset::circle) {
    path.addEllipse(frame);
  } else {
    const qreal radius = imageCropPresetLook(preset).radius;
    path.addRoundedRect(frame, radius, radius);
  }
  return path;
}

void paintImageCropContent(QPainter& painter, const ImageCropPicture& picture, AppImageCropPreset preset,
                           const ImageCropGeometry& geometry, QRectF frame) {
  if (picture.isNull() || frame.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The clip is set before the pan and zoom are added, so it stays with the frame while the
  // content moves beneath it.
  painter.setClipPath(imageCropClip(preset, frame));
  painter.translate(frame.topLeft());
  painter.setTransform(geometry.transform(), true);
  const QSizeF content = picture.contentSize(preset);
  // Up to twice the drawn size at scale 1 the averaged copy has pixels enough.
  const qreal density = geometry.scale() * painter.device()->devicePixelRatioF();
  const QImage& shown = !picture.base.isNull() && density <= 2 ? picture.base : picture.picture;
  const QRectF source(QPointF(0, 0), shown.size());
  if (imageCropPresetLook(preset).cover) {
    painter.drawImage(QRectF(QPointF(0, 0), content), shown, source);
  } else {
    // Below: the blurred copy covering the frame, centred; above: the whole picture, centred.
    const QSizeF cover = coverSize(picture.picture.size(), content);
    const QRectF coverRect(QPointF((content.width() - cover.width()) / 2, (content.height() - cover.height()) / 2), cover);
    painter.drawImage(coverRect, picture.blurred, QRectF(QPointF(0, 0), picture.blurred.size()));
    const QSizeF fit = fitSize(picture.picture.size(), content);
    const QRectF fitRect(QPointF((content.width() - fit.width()) / 2, (content.height() - fit.height()) / 2), fit);
    painter.drawImage(fitRect, shown, source);
  }
  painter.restore();
}

QImage captureImageCrop(const ImageCropPicture& picture, AppImageCropPreset preset, const ImageCropGeometry& geometry) {
  const QSize size(int(std::floor(picture.frame.width())), int(std::floor(picture.frame.height())));
  if (picture.isNull() || size.isEmpty()) return {};
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(1);
  // Pixels outside the clip are never painted, so they would otherwise keep uninitialised memory.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  paintImageCropContent(painter, picture, preset, geometry, QRectF(QPointF(0, 0), picture.frame));
  painter.end();
  return out;
}

}  // namespace brivel
