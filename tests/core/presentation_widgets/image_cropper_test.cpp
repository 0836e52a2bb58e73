/*
 * Drives the image cropper from the file dialog to the returned PNG, in a window with an overlay
 * host. A scripted chooser stands in for the system dialog; a test starts a pick, waits for the
 * crop page and mostly for its decoding, then taps or presses keys as a user would. The pick runs
 * as a coroutine that writes its result through a pointer to a local variable, so a test has to
 * bring the pick to an end and wait for the result before it returns. A separate check at the end
 * measures where centred text is drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/presentation_widgets/crop_page_driver.h"

namespace brivel {
namespace {

using test::CropPageDriver;

// Answers the open-file dialog with the files a test lists, and counts the calls.
class ScriptedFileChooser final : public FileChooser {
 public:
  // Counts the call and runs the hook before answering, without suspending, so whatever the hook
  // destroys is gone by the time the caller receives the file list.
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool multiple) override {
    ++calls;
    lastMultiple = multiple;
    if (whileOpen) whileOpen();
    // Hands out a copy, so the same answer can serve several picks in one test.
    co_return QStringList(answer);
  }
  // Left empty, it plays a user who closes the dialog without choosing a file.
  QStringList answer;
  std::function<void()> whileOpen;  // runs while the dialog is "open"
  int calls = 0;
  bool lastMultiple = false;
};

// Encodes in memory, so a test can store the PNG bytes under whatever name and extension it wants.
QByteArray pngOf(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Installs the scripted chooser around each test. GoogleTest builds a new fixture object per test,
// so the call count, answers and folder start fresh.
class ImageCropperTest : public CropPageDriver {
 protected:
  void SetUp() override {
    CropPageDriver::SetUp();
    FileChooser::setInstance(&chooser_);
  }
  void TearDown() override {
    // The global instance points at a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    FileChooser::setInstance(nullptr);
    CropPageDriver::TearDown();
  }

  // Writes `bytes` as `name` into the test's folder and returns its path.
  QString file(const QString& name, const QByteArray& bytes) {
    // The file object closes when this method returns, which flushes the bytes before the path is
    // used.
    const QString path = dir_.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }

  // The outer optional tells whether the pick has ended, the inner one whether it gave a picture.
  // A QCoro task starts at once and goes on running after its handle is dropped, so callers ignore
  // the return value and watch `out`, which must outlive the pick.
  static QCoro::Task<void> pickOne(QWidget* context, AppImageCropPreset preset,
                                   std::optional<std::optional<AppCroppedImage>>* out) {
    // Tasks are built before the co_await: g++ 12 destroys temporaries inside it twice.
    QCoro::Task<std::optional<AppCroppedImage>> task = pickAndCropImage(context, preset, QStringLiteral("برش لوگو"));
    // Fills the outer optional even when the inner one is empty; otherwise a cancelled pick would
    // look like one still running.
    out->emplace(co_await std::move(task));
  }
  // One optional is enough here, since a series that yields nothing is an empty list.
  static QCoro::Task<void> pickMany(QWidget* context, std::optional<QList<AppCroppedImage>>* out) {
    QCoro::Task<QList<AppCroppedImage>> task =
        pickAndCropImages(context, AppImageCropPreset::square, QStringLiteral("برش تصویر گالری"));
    out->emplace(co_await std::move(task));
  }

  ScriptedFileChooser chooser_;
  // Deletes the folder and the files in it when the fixture goes away.
  QTemporaryDir dir_;
};

TEST_F(ImageCropperTest, ConfirmedPictureIsAPngOfTheFrameNamedAfterTheSource) {
  // The bytes are PNG despite the .JPG name, so this also shows that the decoder does not depend
  // on the extension.
  chooser_.answer = {file(QStringLiteral("photo.final.JPG"), pngOf({800, 600}, QColor(250, 120, 0)))};
  std::optional<std::optional<AppCroppedImage>> result;
  pickOne(&window_, AppImageCropPreset::circle, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(chooser_.calls, 1);
  EXPECT_EQ(page->findChild<AppText*>(QStringLiteral("imageCropTitle"))->text(), QStringLiteral("برش لوگو"));
  EXPECT_EQ(page->findChild<AppButton*>(QStringLiteral("imageCropConfirm"))->label(), QStringLiteral("تأیید برش"));
  ASSERT_TRUE(waitForDecode(page));
  // Copied before the tap, because confirming closes the page that owns the frame.
  const QSize frame = page->frame()->size();
  EXPECT_EQ(frame.width(), frame.height());
  // Rules out a collapsed frame, for which the equal-sides check above would pass as well.
  EXPECT_GT(frame.width(), 100);

  tap(page->findChild<AppButton*>(QStringLiteral("imageCropConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  ASSERT_TRUE(result->has_value());
  const AppCroppedImage& cropped = **result;
  EXPECT_EQ(cropped.name, QStringLiteral("photo.final_cropped.png"));
  // Naming the format makes bytes of another kind fail to load, rather than being detected and
  // accepted.
  const QImage png = QImage::fromData(cropped.bytes, "PNG");
  EXPECT_EQ(png.size(), frame);
  // The corner lies outside the circle, so it must be transparent, while the centre keeps the
  // source colour exactly because PNG is lossless.
  EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(png.pixelColor(frame.width() / 2, frame.height() / 2), QColor(250, 120, 0));
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(ImageCropperTest, BackButtonAndNothingChosenGiveNone) {
  // The chooser's answer is still empty, so this pick ends without opening a page.
  std::optional<std::optional<AppCroppedImage>> result;
  pickOne(&window_, AppImageCropPreset::square, &result);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(host_->layerCount(), 0);

  chooser_.answer = {file(QStringLiteral("a.png"), pngOf({100, 100}, Qt::blue))};
  // Without this, the value left by the first pick would satisfy the next wait at once.
  result.reset();
  pickOne(&window_, AppImageCropPreset::square, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  // Tapped without waiting for the decoding, so going back must work whether or not the picture is
  // ready.
  tap(page->findChild<AppIconButton*>(QStringLiteral("imageCropBack")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  EXPECT_FALSE(result->has_value());
}

TEST_F(ImageCropperTest, SeriesSkipsCancelledPicturesAndNumbersTheAcceptedOnes) {
  for (int i = 1; i <= 5; ++i)
    chooser_.answer << file(QStringLiteral("p%1.png").arg(i), pngOf({120, 90}, QColor(40 * i, 60, 90)));
  std::optional<QList<AppCroppedImage>> result;
  pickMany(&window_, &result);
  QStringList titles;
  for (int i = 1; i <= 5; ++i) {
    AppImageCropPage* page = waitForPage();
    ASSERT_NE(page, nullptr) << i;
    titles << page->findChild<AppText*>(QStringLiteral("imageCropTitle"))->text();
    ASSERT_TRUE(waitForDecode(page));
    if (i == 2) {
      tap(page->findChild<AppIconButton*>(QStringLiteral("imageCropBack")));
    } else {
      tap(page->findChild<AppButton*>(QStringLiteral("imageCropConfirm")));
    }
    // Waits until the old page is gone, so that the next round cannot pick it up again and act on
    // the wrong picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_.isNull(); }, 5000)) << i;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  EXPECT_TRUE(chooser_.lastMultiple);
  // Five files minus the cancelled second one. The names keep their source numbers, so index 1
  // holds p3.
  ASSERT_EQ(result->size(), 4);
  EXPECT_EQ(result->at(0).name, QStringLiteral("p1_cropped.png"));
  EXPECT_EQ(result->at(1).name, QStringLiteral("p3_cropped.png"));
  EXPECT_EQ(result->at(3).name, QStringLiteral("p5_cropped.png"));
  // The position shown is the number accepted so far plus one, over the full count of files.
  // Cancelling p2 leaves one accepted, so p3 shows 2 of 5 again and p5 ends at 4 of 5.
  EXPECT_EQ(titles.at(0), QStringLiteral("برش تصویر گالری (۱/۵)"));
  EXPECT_EQ(titles.at(1), QStringLiteral("برش تصویر گالری (۲/۵)"));
  EXPECT_EQ(titles.at(2), QStringLiteral("برش تصویر گالری (۲/۵)"));  // the cancelled one did not count
  EXPECT_EQ(titles.at(4), QStringLiteral("برش تصویر گالری (۴/۵)"));
}

TEST_F(ImageCropperTest, PhotographAboveQtsDefaultDecodeLimitStillOpens) {
  // 8000 × 6000 decodes to 183 MB, above the 128 MB Qt allows by default.
  QImage big(QSize(8000, 6000), QImage::Format_RGB32);
  big.fill(QColor(30, 140, 90));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(big.save(&buffer, "JPEG", 60));
  // Releases about 183 MB of pixels before the cropper decodes the same picture again.
  big = QImage();
  std::optional<std::optional<AppCroppedImage>> result;
  chooser_.answer = {file(QStringLiteral("phone.jpg"), jpeg)};
  pickOne(&window_, AppImageCropPreset::square, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitForDecode(page));
  // The source is 8000 wide, so this holds only if preparing the picture also scales it down.
  EXPECT_LE(page->frame()->prepared().picture.width(), 4096);
  QTest::keyClick(page, Qt::Key_Escape);
  // The pick writes into `result`, a local, so it has to finish before the test leaves.
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
}

TEST_F(ImageCropperTest, CallerClosedDuringTheFileDialogGetsNothing) {
  auto* caller = new QWidget(&window_);
  chooser_.answer = {file(QStringLiteral("a.png"), pngOf({50, 50}, Qt::red))};
  // Deletes the widget in the middle of the pick, so code that resumes after the dialog must check
  // that its context still exists before using it.
  chooser_.whileOpen = [caller] { delete caller; };
  std::optional<std::optional<AppCroppedImage>> one;
  pickOne(caller, AppImageCropPreset::square, &one);
  ASSERT_TRUE(QTest::qWaitFor([&] { return one.has_value(); }, 2000));
  // A file was chosen, yet the pick must still end with an empty inner value instead of hanging or
  // opening a page.
  EXPECT_FALSE(one->has_value());

  auto* other = new QWidget(&window_);
  chooser_.whileOpen = [other] { delete other; };
  std::optional<QList<AppCroppedImage>> many;
  pickMany(other, &many);
  ASSERT_TRUE(QTest::qWaitFor([&] { return many.has_value(); }, 2000));
  EXPECT_TRUE(many->isEmpty());
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(ImageCropperTest, UndecodableFileKeepsConfirmDisabled) {
  std::optional<std::optional<AppCroppedImage>> result;
  chooser_.answer = {file(QStringLiteral("broken.jpg"), QByteArray("not a picture at all"))};
  pickOne(&window_, AppImageCropPreset::landscape, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  // Decoding fails but the page stays open, so the user can still leave it; the checks below look
  // at that state.
  ASSERT_FALSE(waitForDecode(page));
  EXPECT_FALSE(page->findChild<AppButton*>(QStringLiteral("imageCropConfirm"))->isEnabled());
  EXPECT_TRUE(page->findChild<AppButton*>(QStringLiteral("imageCropReset"))->isEnabled());
  // Capturing without a decoded picture yields a null image.
  EXPECT_TRUE(page->frame()->capture().isNull());
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  EXPECT_FALSE(result->has_value());
}

TEST_F(ImageCropperTest, WheelZoomAndDragPanThenResetRestoresTheFraming) {
  std::optional<std::optional<AppCroppedImage>> result;
  // The picture is three times as wide as it is high, so covering a circle frame leaves room to
  // pan sideways even at scale 1.
  chooser_.answer = {file(QStringLiteral("wide.png"), pngOf({900, 300}, Qt::darkGreen))};
  pickOne(&window_, AppImageCropPreset::circle, &result);
  AppImageCropPage* page = waitForPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitForDecode(page));
  ImageCropFrame* frame = page->frame();
  EXPECT_TRUE(frame->geometry().isIdentity());

  const QPoint centre = frame->rect().center();
  // A wheel notch is 120 units, so 240 is two notches, and the expected scale is 1.2 × 1.2 = 1.44.
  QWheelEvent wheel(QPointF(centre), frame->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(frame, &wheel);
  EXPECT_NEAR(frame->geometry().scale(), 1.44, 1e-9);
  QTest::mousePress(frame, Qt::LeftButton, {}, centre);
  QTest::mouseMove(frame, centre + QPoint(40, 25));
  QTest::mouseRelease(frame, Qt::LeftButton, {}, centre + QPoint(40, 25));
  EXPECT_FALSE(frame->geometry().isIdentity());

  tap(page->findChild<AppButton*>(QStringLiteral("imageCropReset")));
  EXPECT_TRUE(frame->geometry().isIdentity());

  // The keyboard does the same: + zooms about the centre, the arrows pan within the edges.
  QTest::keyClick(frame, Qt::Key_Plus);
  EXPECT_NEAR(frame->geometry().scale(), 1.2, 1e-9);
  // Far more presses than needed, so the pan runs into its limit: offset 0, with the picture's
  // left edge on the frame's left edge.
  for (int i = 0; i < 200; ++i) QTest::keyClick(frame, Qt::Key_Left);
  EXPECT_DOUBLE_EQ(frame->geometry().offset().x(), 0);
  QTest::keyClick(frame, Qt::Key_Minus);
  // One step back divides 1.2 by 1.2. Scale 1 is also the lower limit, and the picture must still
  // reach the frame's right edge afterwards.
  EXPECT_DOUBLE_EQ(frame->geometry().scale(), 1);
  EXPECT_GE(frame->geometry().contentRect().right(), frame->width());
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
}

TEST_F(ImageCropperTest, NoOverlayHostCropsNothing) {
  // A bare widget with no overlay host, so there is nowhere to show the page and the call must
  // answer with no picture.
  QWidget loose;
  const QByteArray bytes = pngOf({10, 10}, Qt::red);
  std::optional<std::optional<AppCroppedImage>> result;
  // Takes everything as parameters because a coroutine copies those into its own frame, whereas a
  // lambda's captures live in the lambda object and can be gone when it resumes.
  auto run = [](QWidget* w, QByteArray b, std::optional<std::optional<AppCroppedImage>>* out) -> QCoro::Task<void> {
    QCoro::Task<std::optional<AppCroppedImage>> task =
        cropImage(w, b, QStringLiteral("x.png"), AppImageCropPreset::square, QStringLiteral("برش"));
    out->emplace(co_await std::move(task));
  };
  run(&loose, bytes, &result);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 1000));
  EXPECT_FALSE(result->has_value());
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// The horizontal extent of what `widget` draws over its first pixel's colour.
std::pair<int, int> inkSpan(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  // Taken as the background, so the text must not reach the top left pixel.
  const QColor ground = image.pixelColor(0, 0);
  // The starting values cross over: a widget that draws nothing returns its width and −1, which
  // the caller detects as right not being greater than left.
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == ground) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left, right};
}

// Pins a fault found in the kit: AppText ignored setAlignment() and always drew at the leading edge.
TEST_F(ImageCropperTest, CentredTextsAreCentred) {
  for (const int lines : {1, 0}) {
    QWidget holder;
    // In a right-to-left layout the leading edge is the right one, so text that ignored the
    // alignment would have its middle far to the right of 300.
    holder.setLayoutDirection(Qt::RightToLeft);
    holder.resize(600, 80);
    auto* text = new AppText(QStringLiteral("تصویر کامل ذخیره می\u200cشود."), AppTextStyles::size13.c(AppColors::textPrimary),
                             lines, &holder);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    text->setGeometry(0, 0, 600, 40);
    holder.show();
    const auto [left, right] = inkSpan(text);
    ASSERT_GT(right, left) << lines;
    // The widget is 600 wide, so the middle is 300. The slack of 4 allows for the empty margins
    // glyphs carry at their sides.
    EXPECT_NEAR((left + right) / 2.0, 300, 4) << lines;
  }
}

}  // namespace
}  // namespace brivel
