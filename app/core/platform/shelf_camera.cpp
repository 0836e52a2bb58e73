#include "app/core/platform/shelf_camera.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <vector>

namespace brivel {
namespace {

ShelfCameraFactory& factory() {
  static ShelfCameraFactory instance;
  return instance;
}

#ifndef Q_OS_WIN
using ShelfCameraCreate = ShelfCamera* (*)();

// One load per module path for the process; a failed load is not tried again.
ShelfCameraCreate shelfCameraEntry(const QString& modulePath) {
  static QHash<QString, ShelfCameraCreate> entries;
  if (const auto found = entries.constFind(modulePath); found != entries.constEnd()) return *found;
  // Never unloaded: a camera's objects may still wait for a deferred delete.
  static auto* const libraries = new std::vector<QLibrary*>;
  auto library = std::make_unique<QLibrary>(modulePath);
  auto create = reinterpret_cast<ShelfCameraCreate>(library->resolve(kShelfCameraModuleEntry));
  if (create == nullptr)
    qWarning().noquote() << "Shelf camera module unusable:" << library->errorString();
  else
    libraries->push_back(library.release());
  entries.insert(modulePath, create);
  return create;
}
#endif

}  // namespace

CameraFlash nextCameraFlash(CameraFlash mode) {
  switch (mode) {
    case CameraFlash::off: return CameraFlash::automatic;
    case CameraFlash::automatic:
    case CameraFlash::on: return CameraFlash::torch;
    case CameraFlash::torch: return CameraFlash::off;
  }
  return CameraFlash::off;
}

QString shelfCameraModulePath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/brivel_shelf_camera"));
}

std::unique_ptr<ShelfCamera> openShelfCamera() {
  if (factory()) return factory()();
  return openShelfCamera(shelfCameraModulePath());
}

std::unique_ptr<ShelfCamera> openShelfCamera([[maybe_unused]] const QString& modulePath) {
#ifdef Q_OS_WIN
  // No live camera on Windows: the page offers files.
  return nullptr;
#else
  const ShelfCameraCreate create = shelfCameraEntry(modulePath);
  return std::unique_ptr<ShelfCamera>(create != nullptr ? create() : nullptr);
#endif
}

void setShelfCameraFactory(ShelfCameraFactory f) { factory() = std::move(f); }

}  // namespace brivel
