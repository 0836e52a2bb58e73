// Built twice: with the screen at a pixel ratio of 1 and of 2. Either way the crop is one pixel
// per logical unit of the frame.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>

#include <optional>

#include "app/core/widgets/app_button.h"
#include "tests/core/presentation_widgets/crop_page_driver.h"

#ifndef BRIVEL_TEST_SCALE
#error "BRIVEL_TEST_SCALE must be set"
#endif

namespace {

// Runs before main, so the application object is created with the scale.
const bool scaled = [] {
  qputenv("QT_SCALE_FACTOR", BRIVEL_TEST_SCALE);
  return true;
}();

}  // namespace

namespace brivel {
namespace {

class CropCaptureScaleTest : public test::CropPageDriver {
 protected:
  static QCoro::Task<void> crop(QWidget* context, QByteArray bytes, std::optional<std::optional<AppCroppedImage>>* out) {
    // Built before the co_await: g++ 12 destroys temporaries inside it twice.
    QCoro::Task<std::optional<AppCroppedImage>> task =
        cropImage(context, bytes, QStringLiteral("banner.webp"), AppImageCropPreset::landscape, QStringLiteral("برش بنر"));
    out->emplace(co_await std::move(task));
  }
};

TEST_F(CropCaptureScaleTest, PngHasTheFramesLogicalSize) {
  ASSERT_TRUE(scaled);
  EXPECT_DOUBLE_EQ(window_.devicePixelRatioF(), QByteArray(BRIVEL_TEST_SCALE).toDouble());
  QImage image(QSize(1600, 900), QImage::Format_ARGB32);
  image.fill(QColor(90, 20, 160));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");

  std::optional<std::optional<AppCroppedImage>> result;
  crop(&window_, bytes, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitForDecode(page));
  const QSize frame = page->frame()->size();
  EXPECT_EQ(frame.width(), 680);  // the window leaves more than 680 across
  tap(page->findChild<AppButton*>(QStringLiteral("imageCropConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  ASSERT_TRUE(result->has_value());
  const QImage png = QImage::fromData((*result)->bytes, "PNG");
  EXPECT_EQ(png.size(), frame);
  EXPECT_EQ((*result)->name, QStringLiteral("banner_cropped.png"));
  EXPECT_EQ(png.pixelColor(frame.width() / 2, frame.height() / 2), QColor(90, 20, 160));
}

}  // namespace
}  // namespace brivel
