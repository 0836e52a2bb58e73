// The seam to a live camera: preview frames, a capture, flash and torch. Where the machine has no
// video input (and always on Windows) there is none, and a page offers files instead. The real
// camera lives in a module loaded the first time a page asks for one, so starting the program
// never loads the multimedia stack.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace brivel {

enum class CameraFlash { off, automatic, on, torch };

// A capture that did not give a picture; its message is the user's.
class CameraCaptureError : public std::runtime_error {
 public:
  explicit CameraCaptureError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class ShelfCamera : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~ShelfCamera() override = default;

  virtual void start() = 0;
  // Releases the device; `start` takes it again.
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  // The still as JPEG; throws CameraCaptureError.
  virtual QCoro::Task<QByteArray> capture() = 0;
  // False when the camera does not take that mode; the mode then stays as it was.
  virtual bool setFlash(CameraFlash mode) = 0;
  virtual CameraFlash flash() const = 0;

 Q_SIGNALS:
  void frame(const QImage& image);
  void failed(const QString& message);
};

// The next mode of the flash button: off, auto, on, torch, and off again.
CameraFlash nextCameraFlash(CameraFlash mode);

using ShelfCameraFactory = std::function<std::unique_ptr<ShelfCamera>()>;

// The camera of this machine, or none; a test puts its own factory in place (nullptr restores).
std::unique_ptr<ShelfCamera> openShelfCamera();
void setShelfCameraFactory(ShelfCameraFactory factory);

}  // namespace brivel
