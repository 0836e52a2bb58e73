// A camera for tests: frames drawn from one picture on demand, captures that give that picture
// or a scripted error, and flash modes it refuses.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QSet>

#include <optional>

#include "app/core/platform/shelf_camera.h"

namespace brivel::test {

class TestShelfCamera final : public ShelfCamera {
 public:
  explicit TestShelfCamera(QImage picture) : picture_(std::move(picture)) {}

  void start() override {
    ++starts;
    active_ = true;
    if (framesOnStart) Q_EMIT frame(picture_);
  }
  void stop() override {
    if (active_) ++stops;
    active_ = false;
  }
  bool isActive() const override { return active_; }
  QCoro::Task<QByteArray> capture() override {
    ++captures;
    if (!captureErrors.isEmpty()) throw CameraCaptureError(captureErrors.takeFirst());
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture_.save(&buffer, "JPEG");
    co_return jpeg;
  }
  bool setFlash(CameraFlash mode) override {
    if (refused.contains(int(mode))) return false;
    flash_ = mode;
    return true;
  }
  CameraFlash flash() const override { return flash_; }
  // Another preview frame, as a running camera sends them.
  void sendFrame() { Q_EMIT frame(picture_); }
  // The device failed: released, as the real camera does, and said.
  void breakDown(const QString& message) {
    active_ = false;
    Q_EMIT failed(message);
  }

  // False: a start shows no frame until `sendFrame`, as a slow device.
  bool framesOnStart = true;
  QList<QString> captureErrors;
  QSet<int> refused;
  int starts = 0;
  int stops = 0;
  int captures = 0;

 private:
  QImage picture_;
  bool active_ = false;
  CameraFlash flash_ = CameraFlash::off;
};

}  // namespace brivel::test
