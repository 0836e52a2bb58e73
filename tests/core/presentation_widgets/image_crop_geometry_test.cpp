/*
 * Checks the arithmetic behind the image cropper and the pictures it renders, with plain values
 * and no widget. The geometry half feeds frame and content sizes into the pan and zoom calls and
 * reads back scale, offset and content rectangle. The capture half follows one path: a picture is
 * prepared for a frame and preset, a geometry is built from the prepared frame and content size,
 * and the two are rendered together. The geometry must come from the same prepared picture and
 * preset as the capture, since its offsets are measured in that frame.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include "app/core/presentation/widgets/image_crop_geometry.h"

namespace brivel {
namespace {

// The scaled content reaches every edge of the frame: nothing empty shows.
void expectFrameFilled(const ImageCropGeometry& g) {
  // The rectangle is in frame coordinates, so its left and top must be zero or negative. The 1e-9
  // slack absorbs floating-point rounding in the offset and the scaled size.
  const QRectF content = g.contentRect();
  EXPECT_LE(content.left(), 1e-9);
  EXPECT_LE(content.top(), 1e-9);
  EXPECT_GE(content.right(), g.frame().width() - 1e-9);
  EXPECT_GE(content.bottom(), g.frame().height() - 1e-9);
  EXPECT_GE(g.scale(), ImageCropGeometry::kMinScale);
  EXPECT_LE(g.scale(), ImageCropGeometry::kMaxScale);
}

// A picture of one colour makes the checks simple: a pixel that differs in the capture was changed
// by the mask, the backdrop or the blending, not by the picture's content.
QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

TEST(ImageCropGeometry, FrameSizeFollowsTheSpaceAndTheAspect) {
  struct Case {
    QSizeF space;
    AppImageCropPreset preset;
    QSizeF frame;
  };
  // Landscape is 16:9 and no side exceeds 680. In 900 × 400 the width cap decides, as 680 × 9 / 16
  // = 382.5 still fits the height. In 400 × 180 the height decides, as 400 wide would need 225, so
  // the width becomes 180 × 16 / 9 = 320. Empty space gives an empty frame.
  const Case cases[] = {
      {{900, 400}, AppImageCropPreset::landscape, {680, 382.5}},
      {{900, 400}, AppImageCropPreset::square, {400, 400}},
      {{300, 800}, AppImageCropPreset::circle, {300, 300}},
      {{1000, 1000}, AppImageCropPreset::square, {680, 680}},
      {{400, 180}, AppImageCropPreset::landscape, {320, 180}},
      {{0, 0}, AppImageCropPreset::square, {0, 0}},
  };
  for (const Case& c : cases) {
    const QSizeF frame = imageCropFrameSize(c.space, c.preset);
    EXPECT_DOUBLE_EQ(frame.width(), c.frame.width()) << c.space.width() << "x" << c.space.height();
    EXPECT_DOUBLE_EQ(frame.height(), c.frame.height()) << c.space.width() << "x" << c.space.height();
  }
}

TEST(ImageCropGeometry, ResultNames) {
  // Just the last extension is replaced, so earlier dots survive, and a name without a dot gets
  // the suffix appended. The result ends in .png whatever the source was.
  const std::pair<const char*, const char*> cases[] = {
      {"photo.final.JPG", "photo.final_cropped.png"},
      {"logo", "logo_cropped.png"},
      {"scan.png", "scan_cropped.png"},
      {"تصویر.jpeg", "تصویر_cropped.png"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(croppedImageName(QString::fromUtf8(source)), QString::fromUtf8(expected)) << source;
}

TEST(ImageCropGeometry, PanStopsAtTheEdgesOfTheCoveringPicture) {
  // A 4:3 picture covering a 200 px circle frame: 266.67 × 200, centred.
  const QSizeF frame(200, 200);
  // Covering takes the larger of the two ratios: 200 / 400 = 0.5 and 200 / 300 = 0.667, so the
  // picture becomes 266.67 × 200 and overflows sideways.
  const QSizeF content = coverSize({400, 300}, frame);
  EXPECT_DOUBLE_EQ(content.height(), 200);
  ImageCropGeometry g(frame, content);
  // Identity means scale 1 and centred, not offset zero: here the starting x offset is (200 −
  // 266.67) / 2 = −33.33.
  EXPECT_TRUE(g.isIdentity());
  EXPECT_NEAR(g.offset().x(), (200 - content.width()) / 2, 1e-9);

  // The offset may run from frame size minus content size up to 0. For x that is −66.67 to 0, so a
  // huge pan lands exactly on a limit; for y both limits are 0.
  g.panBy({1000, 1000});
  EXPECT_DOUBLE_EQ(g.offset().x(), 0);
  EXPECT_DOUBLE_EQ(g.offset().y(), 0);  // no room to move up or down at scale 1
  g.panBy({-1000, -1000});
  EXPECT_NEAR(g.offset().x(), 200 - content.width(), 1e-9);
  EXPECT_DOUBLE_EQ(g.offset().y(), 0);
  expectFrameFilled(g);
}

TEST(ImageCropGeometry, FittedPresetsOnlyMoveOnceZoomed) {
  const QSizeF frame(400, 225);
  // Content of the same size as the frame leaves a pan range of 0 to 0 on both axes, so the next
  // pan is swallowed whole.
  ImageCropGeometry g(frame, frame);
  g.panBy({50, -30});
  EXPECT_TRUE(g.isIdentity());

  // The content point under the given position stays put: x becomes 200 − 200 × 2 = −200 and y
  // becomes 112.5 − 112.5 × 2 = −112.5.
  g.zoomAt({200, 112.5}, 2);
  EXPECT_DOUBLE_EQ(g.scale(), 2);
  EXPECT_NEAR(g.offset().x(), -200, 1e-9);  // the centre stays in place
  EXPECT_NEAR(g.offset().y(), -112.5, 1e-9);
  // At scale 2 the content is 800 × 450, so x stops at 400 − 800 = −400 and y at 0.
  g.panBy({-10000, 10000});
  EXPECT_NEAR(g.offset().x(), -400, 1e-9);
  EXPECT_NEAR(g.offset().y(), 0, 1e-9);
  expectFrameFilled(g);
}

TEST(ImageCropGeometry, ZoomStaysWithinOneToFiveAndKeepsTheFrameFilled) {
  ImageCropGeometry g(QSizeF(300, 300), QSizeF(450, 300));
  g.zoomAt({0, 0}, 100);
  EXPECT_DOUBLE_EQ(g.scale(), 5);
  // Zooming out at a corner after panning must pull the picture back over the frame.
  g.panBy({-5000, -5000});
  // The requested scale of 5 × 0.01 = 0.05 is held at 1. The lowest x offset then shrinks from 300
  // − 2250 = −1950 to 300 − 450 = −150, so the offset has to be limited again after the scale
  // changes.
  g.zoomAt({300, 300}, 0.01);
  EXPECT_DOUBLE_EQ(g.scale(), 1);
  expectFrameFilled(g);
  g.zoomAt({10, 10}, 0);  // nonsense factors change nothing
  // NaN compares false with everything, so an ordinary range limit may let it through and spoil
  // the scale and offset for good.
  g.zoomAt({10, 10}, std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(g.scale(), 1);

  // Whatever the user does, the frame stays filled.
  QRandomGenerator random(7);
  // The seed is fixed, so a failing walk repeats when the same build runs again.
  for (int step = 0; step < 500; ++step) {
    if (random.bounded(2) == 0) {
      // Steps of up to 400 in either direction exceed the 300-unit frame, so the walk keeps
      // running into the pan limits.
      g.panBy({random.bounded(800.0) - 400, random.bounded(800.0) - 400});
    } else {
      // Factors lie between 0.3 and 2.3, so the walk zooms both in and out around random points
      // inside the frame.
      g.zoomAt({random.bounded(300.0), random.bounded(300.0)}, 0.3 + random.bounded(2.0));
    }
    expectFrameFilled(g);
    // EXPECT failures do not stop a test. Without this return, one broken step could be reported
    // again for hundreds of later steps.
    if (::testing::Test::HasFailure()) return;
  }
  g.reset();
  EXPECT_TRUE(g.isIdentity());
}

TEST(ImageCropGeometry, ResizeKeepsTheFramedSpot) {
  ImageCropGeometry g(QSizeF(400, 400), QSizeF(400, 400));
  g.zoomAt({100, 100}, 3);
  // Turns the frame's centre into a fraction of the unscaled content. Zooming to 3 at (100, 100)
  // gives offset 100 − 300 = −200, so the centre is at (200 + 200) / 3 / 400 = 0.333. After
  // halving, an offset of −100 gives the same fraction.
  const QPointF before = (QPointF(200, 200) - g.offset()) / g.scale() / 400;
  g.resize(QSizeF(200, 200), QSizeF(200, 200));
  const QPointF after = (QPointF(100, 100) - g.offset()) / g.scale() / 200;
  EXPECT_DOUBLE_EQ(g.scale(), 3);
  EXPECT_NEAR(before.x(), after.x(), 1e-9);
  EXPECT_NEAR(before.y(), after.y(), 1e-9);
  expectFrameFilled(g);
}

TEST(ImageCropCapture, SquareKeepsTheWholePictureOverItsBlurredCopy) {
  // A 4000 × 3000 photograph, confirmed unchanged in a 400 px square: letter-boxed 400 × 300.
  QImage photo = solid({4000, 3000}, QColor(200, 30, 30));
  const ImageCropPicture picture = prepareImageCropPicture(photo, QSizeF(400, 400), AppImageCropPreset::square);
  const ImageCropGeometry g(picture.frame, picture.contentSize(AppImageCropPreset::square));
  const QImage out = captureImageCrop(picture, AppImageCropPreset::square, g);
  EXPECT_EQ(out.size(), QSize(400, 400));
  EXPECT_EQ(out.devicePixelRatio(), 1);
  EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
  // The bands above and below the fitted picture show its blurred copy, not emptiness.
  for (const QPoint at : {QPoint(200, 20), QPoint(200, 380), QPoint(200, 200)}) {
    // The fitted picture leaves bands of 50 px, so y = 20 and y = 380 fall in them while (200,
    // 200) lies in the picture. The red limit sits below the source's 200, so a somewhat altered
    // shade still passes.
    const QColor c = out.pixelColor(at);
    EXPECT_EQ(c.alpha(), 255) << at.x() << "," << at.y();
    EXPECT_GT(c.red(), 150) << at.x() << "," << at.y();
  }
}

TEST(ImageCropCapture, CircleIsTransparentOutsideTheCircle) {
  QImage photo = solid({300, 500}, QColor(20, 120, 220));
  const ImageCropPicture picture = prepareImageCropPicture(photo, QSizeF(240, 240), AppImageCropPreset::circle);
  // The circle preset covers its frame, 240 × 400 here, so no gap needs a blurred backdrop and
  // none is prepared.
  EXPECT_TRUE(picture.blurred.isNull());
  const ImageCropGeometry g(picture.frame, picture.contentSize(AppImageCropPreset::circle));
  const QImage out = captureImageCrop(picture, AppImageCropPreset::circle, g);
  EXPECT_EQ(out.size(), QSize(240, 240));
  // (30, 30) is well inside the square but 90 × √2 = 127 px from the centre, beyond the radius of
  // 120.
  for (const QPoint corner : {QPoint(2, 2), QPoint(237, 2), QPoint(2, 237), QPoint(237, 237), QPoint(30, 30)})
    EXPECT_EQ(out.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
  EXPECT_EQ(out.pixelColor(120, 120), QColor(20, 120, 220));
  // This point is 118 px above the centre, just inside the radius, so it must be fully opaque.
  EXPECT_EQ(out.pixelColor(120, 2).alpha(), 255);
}

TEST(ImageCropCapture, OnePixelPerLogicalUnitWhateverThePicturesPixelRatio) {
  // A decoder that tags the picture with a ratio of 2 must not shrink it inside the frame.
  QImage photo(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
  photo.fill(QColor(10, 200, 10));
  // The ratio leaves the 600 × 400 pixels alone but halves the logical size Qt reports to 300 ×
  // 200.
  photo.setDevicePixelRatio(2);
  const ImageCropPicture picture = prepareImageCropPicture(photo, QSizeF(680, 382.5), AppImageCropPreset::landscape);
  const ImageCropGeometry g(picture.frame, picture.contentSize(AppImageCropPreset::landscape));
  const QImage out = captureImageCrop(picture, AppImageCropPreset::landscape, g);
  // An image has whole pixels, so the half unit of the 382.5 frame height is dropped.
  EXPECT_EQ(out.size(), QSize(680, 382));
  EXPECT_EQ(out.devicePixelRatio(), 1);
  // 600 × 400 fitted into 680 × 382.5 reaches the top and bottom edges in the middle column.
  EXPECT_EQ(out.pixelColor(340, 3), QColor(10, 200, 10));
  EXPECT_EQ(out.pixelColor(340, 378), QColor(10, 200, 10));
}

TEST(ImageCropCapture, ZoomedCaptureShowsTheZoomedSpot) {
  // Left half black, right half white; zoomed 5× at the right edge the frame is all white.
  QImage photo(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
  photo.fill(Qt::black);
  // The temporary painter is destroyed at the end of this statement, which finishes painting
  // before the picture is read.
  QPainter(&photo).fillRect(QRect(100, 0, 100, 200), Qt::white);
  const ImageCropPicture picture = prepareImageCropPicture(photo, QSizeF(100, 100), AppImageCropPreset::circle);
  ImageCropGeometry g(picture.frame, picture.contentSize(AppImageCropPreset::circle));
  // The content is 100 × 100, so zooming at the right edge gives x offset 100 − 500 = −400. The
  // frame then shows content columns 80 to 100, far right of the colour border at 50.
  g.zoomAt({100, 50}, 5);
  const QImage out = captureImageCrop(picture, AppImageCropPreset::circle, g);
  EXPECT_EQ(out.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(out.pixelColor(10, 50), QColor(Qt::white));
}

}  // namespace
}  // namespace brivel
