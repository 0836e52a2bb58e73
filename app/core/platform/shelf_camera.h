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

// The next mode of the flash button: off, auto, torch, and off again (a flash that fires on every
// shot goes on to the torch).
CameraFlash nextCameraFlash(CameraFlash mode);

using ShelfCameraFactory = std::function<std::unique_ptr<ShelfCamera>()>;

// The module's one entry: a camera on the machine's default video input, or null without one.
inline constexpr char kShelfCameraModuleEntry[] = "brivel_shelf_camera_create";

// Where the module is looked for: "<program folder>/data/brivel_shelf_camera", beside the
// application library.
QString shelfCameraModulePath();

// The camera of this machine, or none: a test's factory when one is set (nullptr restores),
// else the module's camera. The module is loaded at the first call and kept (its cameras and
// their deferred deletes run its code); one that cannot be loaded is not tried again and gives
// none, as does a machine without a video input, and Windows always.
std::unique_ptr<ShelfCamera> openShelfCamera();
std::unique_ptr<ShelfCamera> openShelfCamera(const QString& modulePath);
void setShelfCameraFactory(ShelfCameraFactory factory);

}  // namespace brivel
