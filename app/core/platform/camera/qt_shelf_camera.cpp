#include "app/core/platform/camera/qt_shelf_camera.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <coroutine>
#include <utility>

#include "app/core/platform/on_pool.h"

namespace brivel {

struct ShelfStills::Pending {
  std::optional<QImage> image;
  std::optional<QString> error;
  bool settled = false;
  std::coroutine_handle<> waiter;
};

namespace {

struct PendingStillAwaiter {
  std::shared_ptr<ShelfStills::Pending> pending;
  bool await_ready() const noexcept { return pending->settled; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { pending->waiter = waiter; }
  void await_resume() const noexcept {}
};

// Settled from the event loop: the caller of `captured`, `failed` or `abandon` may be a camera
// in the middle of its own destruction.
void settleLater(std::shared_ptr<ShelfStills::Pending> pending) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [pending = std::move(pending)] {
        pending->settled = true;
        if (auto waiter = std::exchange(pending->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
}

QByteArray jpegOf(const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 92)) return {};
  return jpeg;
}

}  // namespace

ShelfStills::~ShelfStills() { abandon(QtShelfCamera::kClosed); }

QCoro::Task<QImage> ShelfStills::wait(int id) {
  auto pending = std::make_shared<Pending>();
  pending_.insert(id, pending);
  // Only `pending` after this: the stills' owner may be gone when the waiter resumes.
  PendingStillAwaiter answer{pending};
  co_await answer;
  if (pending->error) throw CameraCaptureError(*pending->error);
  co_return *pending->image;
}

void ShelfStills::captured(int id, const QImage& image) {
  // An answer for a still no longer waited for (abandoned) is dropped.
  auto pending = pending_.take(id);
  if (!pending) return;
  if (image.isNull())
    pending->error = QtShelfCamera::kCaptureFailed;
  else
    pending->image = image;
  settleLater(std::move(pending));
}

void ShelfStills::failed(int id, const QString& message) {
  auto pending = pending_.take(id);
  if (!pending) return;
  pending->error = message;
  settleLater(std::move(pending));
}

void ShelfStills::abandon(const QString& message) {
  const auto all = std::exchange(pending_, {});
  for (const auto& pending : all) {
    pending->error = message;
    settleLater(pending);
  }
}

QtShelfCamera::QtShelfCamera(QCameraDevice device, QObject* parent)
    : ShelfCamera(parent), device_(std::move(device)), sink_(new QVideoSink(this)) {
  connect(sink_, &QVideoSink::videoFrameChanged, this, &QtShelfCamera::takeFrame);
}

QtShelfCamera::~QtShelfCamera() {
  release();
  pending_.abandon(kClosed);
}

void QtShelfCamera::start() {
  if (active_) return;
  // What a failed camera left, before the device is asked for again.
  release();
  auto* session = new QMediaCaptureSession(this);
  auto* camera = new QCamera(device_, this);
  auto* stills = new QImageCapture(this);
  session_ = session;
  camera_ = camera;
  stills_ = stills;
  session->setCamera(camera);
  session->setImageCapture(stills);
  session->setVideoSink(sink_);
  connect(camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
    if (error != QCamera::NoError) cameraFailed();
  });
  connect(stills, &QImageCapture::imageCaptured, this, [this](int id, const QImage& image) { pending_.captured(id, image); });
  connect(stills, &QImageCapture::errorOccurred, this,
          [this](int id, QImageCapture::Error error) { pending_.failed(id, captureErrorText(error)); });
  active_ = true;
  camera->start();
  if (!active_) return;
  if (camera->error() != QCamera::NoError) {
    cameraFailed();
    return;
  }
  // The mode chosen before a stop comes back with the camera, when this one takes it.
  const CameraFlash wanted = std::exchange(flash_, CameraFlash::off);
  if (wanted != CameraFlash::off) setFlash(wanted);
}

void QtShelfCamera::stop() {
  active_ = false;
  release();
  pending_.abandon(kClosed);
}

void QtShelfCamera::release() {
  // Deleted now, so the device is free for whoever asks next (another program, or this camera
  // started again at once); the sink stays for the next start.
  if (session_) session_->setVideoSink(nullptr);
  delete session_.data();
  delete stills_.data();
  if (camera_) camera_->stop();
  delete camera_.data();
  latest_ = {};
}

void QtShelfCamera::cameraFailed() {
  if (!active_) return;
  active_ = false;
  // The session goes on without its camera (GStreamer's shows a test pattern): no more frames.
  if (session_) session_->setVideoSink(nullptr);
  latest_ = {};
  // Released from the event loop: this runs inside the camera's own signal.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!active_) release();
      },
      Qt::QueuedConnection);
  pending_.abandon(kCaptureFailed);
  Q_EMIT failed(kCameraFailed);
}

QCoro::Task<QByteArray> QtShelfCamera::capture() {
  if (!active_ || !stills_ || !stills_->isReadyForCapture()) throw CameraCaptureError(kNotReady);
  const int id = stills_->capture();
  if (id < 0) throw CameraCaptureError(captureErrorText(stills_->error()));
  QCoro::Task<QImage> still = pending_.wait(id);
  // Nothing of this camera after the wait: a closing page may have destroyed it.
  const QImage image = co_await std::move(still);
  // Encoding a full-size still takes longer than a frame: off the UI thread.
  QFuture<QByteArray> encoding = onPool([image] { return jpegOf(image); });
  const QByteArray jpeg = co_await encoding;
  if (jpeg.isEmpty()) throw CameraCaptureError(kCaptureFailed);
  co_return jpeg;
}

bool QtShelfCamera::setFlash(CameraFlash mode) {
  if (mode == flash_) return true;
  if (!active_ || !camera_) {
    // Off needs no camera; another mode is known to work only on a running one.
    if (mode != CameraFlash::off) return false;
    flash_ = mode;
    return true;
  }
  const QCamera::FlashMode flash = mode == CameraFlash::automatic ? QCamera::FlashAuto
                                   : mode == CameraFlash::on      ? QCamera::FlashOn
                                                                  : QCamera::FlashOff;
  const QCamera::TorchMode torch = mode == CameraFlash::torch ? QCamera::TorchOn : QCamera::TorchOff;
  if (flash != QCamera::FlashOff && !camera_->isFlashModeSupported(flash)) return false;
  if (torch != QCamera::TorchOff && !camera_->isTorchModeSupported(torch)) return false;
  const QCamera::FlashMode flashBefore = camera_->flashMode();
  const QCamera::TorchMode torchBefore = camera_->torchMode();
  if (camera_->isFlashModeSupported(flash)) camera_->setFlashMode(flash);
  if (camera_->isTorchModeSupported(torch)) camera_->setTorchMode(torch);
  // A camera that says it takes a mode and then keeps its own is put back as it was.
  const bool taken = (flash == QCamera::FlashOff || camera_->flashMode() == flash) &&
                     (torch == QCamera::TorchOff || camera_->torchMode() == torch);
  if (!taken) {
    camera_->setFlashMode(flashBefore);
    camera_->setTorchMode(torchBefore);
    return false;
  }
  flash_ = mode;
  return true;
}

QString QtShelfCamera::captureErrorText(QImageCapture::Error error) {
  switch (error) {
    case QImageCapture::NotReadyError: return kNotReady;
    case QImageCapture::ResourceError: return kBusy;
    case QImageCapture::OutOfSpaceError: return kNoSpace;
    default: return kCaptureFailed;
  }
}

void QtShelfCamera::takeFrame(const QVideoFrame& frame) {
  latest_ = frame;
  if (frameQueued_) return;
  frameQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        frameQueued_ = false;
        const QVideoFrame frame = std::exchange(latest_, {});
        if (!frame.isValid()) return;
        const QImage image = frame.toImage();
        if (!image.isNull()) Q_EMIT this->frame(image);
      },
      Qt::QueuedConnection);
}

std::unique_ptr<ShelfCamera> makeQtShelfCamera() {
  if (QMediaDevices::videoInputs().isEmpty()) return nullptr;
  return std::make_unique<QtShelfCamera>(QMediaDevices::defaultVideoInput());
}

}  // namespace brivel
