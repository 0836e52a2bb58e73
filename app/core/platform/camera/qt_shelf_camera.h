// The live camera over Qt Multimedia: a capture session with a camera, a still capture and a
// video sink for the preview. Built only into the module brivel_shelf_camera (shelf_camera.h),
// so the program loads Qt Multimedia when a page first asks for a camera, not at its start.
#pragma once

#include <QCamera>
#include <QCameraDevice>
#include <QHash>
#include <QImage>
#include <QImageCapture>
#include <QPointer>
#include <QVideoFrame>

#include <memory>
#include <optional>

#include "app/core/platform/shelf_camera.h"

class QMediaCaptureSession;
class QVideoSink;

namespace brivel {

// The stills asked for and not yet answered, by the capture's id. Every answer resumes its
// waiter from the event loop, never inside the call that gave it: a camera stopped or destroyed
// by a closing page must not run the page's code while it is being torn down.
class ShelfStills {
 public:
  ShelfStills() = default;
  ShelfStills(const ShelfStills&) = delete;
  ShelfStills& operator=(const ShelfStills&) = delete;
  ~ShelfStills();

  // The picture of capture `id`; throws CameraCaptureError with the answer's message.
  QCoro::Task<QImage> wait(int id);
  // Answers for an id nobody waits for (any more) are dropped.
  void captured(int id, const QImage& image);
  void failed(int id, const QString& message);
  // Every still still waited for fails with `message` (the camera stopped or went away).
  void abandon(const QString& message);
  int waiting() const { return int(pending_.size()); }

  struct Pending;

 private:
  QHash<int, std::shared_ptr<Pending>> pending_;
};

class QtShelfCamera final : public ShelfCamera {
  Q_OBJECT
 public:
  static inline const QString kCameraFailed = QStringLiteral("دوربین باز نشد؛ تصاویر قفسه را از فایل انتخاب کنید.");
  static inline const QString kNotReady = QStringLiteral("دوربین هنوز آماده نیست؛ کمی بعد دوباره عکس بگیرید.");
  static inline const QString kBusy = QStringLiteral("دوربین در دسترس نیست؛ شاید برنامه‌ی دیگری از آن استفاده می‌کند.");
  static inline const QString kNoSpace = QStringLiteral("فضای کافی برای ثبت عکس نیست.");
  static inline const QString kCaptureFailed = QStringLiteral("ثبت عکس ناموفق بود.");
  static inline const QString kClosed = QStringLiteral("دوربین بسته شد و عکس ثبت نشد.");

  explicit QtShelfCamera(QCameraDevice device, QObject* parent = nullptr);
  ~QtShelfCamera() override;

  // The device is opened on start and given back on stop: a stopped camera holds nothing.
  void start() override;
  void stop() override;
  bool isActive() const override { return active_; }
  QCoro::Task<QByteArray> capture() override;
  bool setFlash(CameraFlash mode) override;
  CameraFlash flash() const override { return flash_; }

  // The preview's sink, fed by the capture session; a test feeds it frames itself.
  QVideoSink* videoSink() const { return sink_; }
  static QString captureErrorText(QImageCapture::Error error);

 private:
  void release();
  void takeFrame(const QVideoFrame& frame);
  void cameraFailed();

  QCameraDevice device_;
  QVideoSink* sink_ = nullptr;
  QPointer<QMediaCaptureSession> session_;
  QPointer<QCamera> camera_;
  QPointer<QImageCapture> stills_;
  ShelfStills pending_;
  bool active_ = false;
  CameraFlash flash_ = CameraFlash::off;
  // The newest preview frame not yet handed on: frames that come faster than the event loop
  // takes them are dropped, only the last one is converted.
  QVideoFrame latest_;
  bool frameQueued_ = false;
};

// A camera on the machine's default video input, or null when it has none.
std::unique_ptr<ShelfCamera> makeQtShelfCamera();

}  // namespace brivel
