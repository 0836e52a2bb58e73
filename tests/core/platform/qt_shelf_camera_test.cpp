// The Qt Multimedia camera as far as a machine without a video input shows it: what it refuses
// before its device runs, the preview frames it hands on, and the stills it waits for.
#include "app/core/platform/camera/qt_shelf_camera.h"

#include <gtest/gtest.h>

#include <QMediaDevices>
#include <QSignalSpy>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include "tests/support/task_runner.h"

namespace brivel {
namespace {

QVideoFrame frameOf(QColor colour, QSize size = {64, 48}) {
  QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
  frame.map(QVideoFrame::WriteOnly);
  QImage view(frame.bits(0), size.width(), size.height(), frame.bytesPerLine(0), QImage::Format_ARGB32);
  view.fill(colour);
  frame.unmap();
  return frame;
}

// The outcome of one awaited still: its picture or the message it failed with.
struct StillOutcome {
  bool done = false;
  QImage image;
  QString error;
};

QCoro::Task<void> awaitStill(ShelfStills& stills, int id, StillOutcome* outcome) {
  QCoro::Task<QImage> wait = stills.wait(id);
  std::optional<QString> error;
  try {
    outcome->image = co_await std::move(wait);
  } catch (const CameraCaptureError& e) {
    error = e.message();
  }
  if (error) outcome->error = *error;
  outcome->done = true;
}

TEST(QtShelfCamera, BeforeItsDeviceRunsItTakesNoStillAndOnlyTheFlashOff) {
  EXPECT_EQ(makeQtShelfCamera() == nullptr, QMediaDevices::videoInputs().isEmpty());

  QtShelfCamera camera{QCameraDevice()};
  EXPECT_FALSE(camera.isActive());
  try {
    test::runTask(camera.capture());
    ADD_FAILURE() << "a still from a camera that is not running";
  } catch (const CameraCaptureError& e) {
    EXPECT_EQ(e.message(), QtShelfCamera::kNotReady);
  }
  for (const CameraFlash mode : {CameraFlash::automatic, CameraFlash::on, CameraFlash::torch}) {
    EXPECT_FALSE(camera.setFlash(mode)) << int(mode);
    EXPECT_EQ(camera.flash(), CameraFlash::off);
  }
  EXPECT_TRUE(camera.setFlash(CameraFlash::off));
}

TEST(QtShelfCamera, WithoutAWorkingDeviceStartSaysSoAndHoldsNothing) {
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a video input";
  QtShelfCamera camera{QCameraDevice()};
  QSignalSpy failed(&camera, &ShelfCamera::failed);
  camera.start();
  ASSERT_TRUE(test::waitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(failed.first().first().toString(), QtShelfCamera::kCameraFailed);
  EXPECT_FALSE(camera.isActive());
  EXPECT_FALSE(camera.setFlash(CameraFlash::torch));
  // Started again (the program came back to the front): the same answer, no crash.
  camera.start();
  EXPECT_TRUE(test::waitUntil([&] { return failed.size() == 2; }));
  camera.stop();
  EXPECT_FALSE(camera.isActive());
}

TEST(QtShelfCamera, PreviewFramesArriveAsPicturesAndOnlyTheNewestOfABurst) {
  QtShelfCamera camera{QCameraDevice()};
  QList<QImage> pictures;
  QObject::connect(&camera, &ShelfCamera::frame, [&pictures](const QImage& image) { pictures << image; });

  // Three frames before the event loop runs: the two older are never converted.
  for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) camera.videoSink()->setVideoFrame(frameOf(colour));
  EXPECT_TRUE(pictures.isEmpty()) << "converted inside the frame's signal";
  ASSERT_TRUE(test::waitUntil([&] { return !pictures.isEmpty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(pictures.first().size(), QSize(64, 48));
  EXPECT_EQ(QColor(pictures.first().pixel(10, 10)), QColor(Qt::blue));

  camera.videoSink()->setVideoFrame(frameOf(Qt::yellow, {32, 32}));
  ASSERT_TRUE(test::waitUntil([&] { return pictures.size() == 2; }));
  EXPECT_EQ(QColor(pictures.last().pixel(5, 5)), QColor(Qt::yellow));
  // An empty frame (the stream ended) gives no picture.
  camera.videoSink()->setVideoFrame(QVideoFrame());
  QCoreApplication::processEvents();
  EXPECT_EQ(pictures.size(), 2);
}

TEST(ShelfStills, EachAnswerReachesItsOwnWaiterFromTheEventLoop) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ShelfStills stills;
  StillOutcome taken, refused, empty, abandoned;
  auto a = awaitStill(stills, 1, &taken);
  auto b = awaitStill(stills, 2, &refused);
  auto c = awaitStill(stills, 3, &empty);
  auto d = awaitStill(stills, 4, &abandoned);
  EXPECT_EQ(stills.waiting(), 4);

  stills.captured(1, picture);
  stills.failed(2, QtShelfCamera::kBusy);
  stills.captured(3, QImage());
  // Another id, and a second answer for one already given: nobody waits for them.
  stills.captured(9, picture);
  stills.failed(1, QtShelfCamera::kNoSpace);
  EXPECT_FALSE(taken.done || refused.done || empty.done) << "a waiter resumed inside the call that answered it";
  EXPECT_EQ(stills.waiting(), 1);

  stills.abandon(QtShelfCamera::kClosed);
  EXPECT_FALSE(abandoned.done);
  stills.captured(4, picture);  // late: the camera was stopped meanwhile
  ASSERT_TRUE(test::waitUntil([&] { return taken.done && refused.done && empty.done && abandoned.done; }));

  EXPECT_EQ(taken.image, picture);
  EXPECT_TRUE(taken.error.isEmpty());
  EXPECT_EQ(refused.error, QtShelfCamera::kBusy);
  EXPECT_EQ(empty.error, QtShelfCamera::kCaptureFailed);
  EXPECT_EQ(abandoned.error, QtShelfCamera::kClosed);
  EXPECT_TRUE(abandoned.image.isNull());
  EXPECT_EQ(stills.waiting(), 0);
}

// A page that closes destroys its camera while a still is awaited: the waiter is told afterwards,
// once the camera is gone, and finds the camera closed.
TEST(ShelfStills, DestroyedWhileAStillIsAwaitedTheWaiterHearsOfItAfterwards) {
  StillOutcome outcome;
  QCoro::Task<void> waiting;
  {
    ShelfStills stills;
    waiting = awaitStill(stills, 7, &outcome);
  }
  EXPECT_FALSE(outcome.done);
  ASSERT_TRUE(test::waitUntil([&] { return outcome.done; }));
  EXPECT_EQ(outcome.error, QtShelfCamera::kClosed);
}

}  // namespace
}  // namespace brivel
