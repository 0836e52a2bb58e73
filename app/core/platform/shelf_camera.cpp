#include "app/core/platform/shelf_camera.h"

namespace brivel {
namespace {

ShelfCameraFactory& factory() {
  static ShelfCameraFactory instance;
  return instance;
}

}  // namespace

CameraFlash nextCameraFlash(CameraFlash mode) {
  switch (mode) {
    case CameraFlash::off: return CameraFlash::automatic;
    case CameraFlash::automatic: return CameraFlash::on;
    case CameraFlash::on: return CameraFlash::torch;
    case CameraFlash::torch: return CameraFlash::off;
  }
  return CameraFlash::off;
}

std::unique_ptr<ShelfCamera> openShelfCamera() {
  if (factory()) return factory()();
  // The multimedia module is not built yet: no camera, and the page offers files.
  return nullptr;
}

void setShelfCameraFactory(ShelfCameraFactory f) { factory() = std::move(f); }

}  // namespace brivel
