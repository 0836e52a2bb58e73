#include "app/core/map/presentation/brivel_map_surface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

namespace brivel {
namespace {

BrivelMapSurfaceFactory& factoryOverride() {
  static BrivelMapSurfaceFactory factory;
  return factory;
}

// BRIVEL_MAP_MODULE names the module file; by default it sits in the data folder beside the
// program, where the host also finds the application library.
QString modulePath() {
  const QString fromEnv = qEnvironmentVariable("BRIVEL_MAP_MODULE");
  if (!fromEnv.isEmpty()) return fromEnv;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/brivel_map_web"));
}

}  // namespace

BrivelMapSurfaceFactory brivelMapSurfaceFactory() {
  if (factoryOverride()) return factoryOverride();
  return [](QWidget* parent) { return createWebMapSurface(parent); };
}

void setBrivelMapSurfaceFactory(BrivelMapSurfaceFactory factory) { factoryOverride() = std::move(factory); }

std::unique_ptr<BrivelMapSurface> createWebMapSurface(QWidget* parent) {
  // The web engine draws in OpenGL contexts shared with the window's; it crashes when the program
  // did not ask for sharing before it made its application object.
  if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
    qWarning("[BrivelMap] Map not shown: the program must set Qt::AA_ShareOpenGLContexts before it creates QApplication.");
    return nullptr;
  }
  // Loaded once and kept for the rest of the process, like the application library itself.
  static QLibrary* module = nullptr;
  static BrivelMapModuleEntry entry = nullptr;
  if (!entry) {
    if (!module) module = new QLibrary(modulePath());
    entry = reinterpret_cast<BrivelMapModuleEntry>(module->resolve(kBrivelMapModuleEntry));
    if (!entry) {
      qWarning().noquote() << "[BrivelMap] Map module unusable:" << module->errorString();
      return nullptr;
    }
  }
  return std::unique_ptr<BrivelMapSurface>(entry(parent));
}

}  // namespace brivel
