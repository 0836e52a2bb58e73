#include "app/core/map/presentation/brivel_map_surface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QT_BEGIN_NAMESPACE
// QtGui's own setter of the context every shared OpenGL context shares with (the web engine uses
// it the same way); exported, but declared only in a private header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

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

// The web engine draws in OpenGL contexts shared with the window's. The program does not ask for
// that sharing at start (Qt::AA_ShareOpenGLContexts makes the application object create an
// OpenGL context at once: about 150 ms and 50 MiB under a software renderer, for a map most
// starts never show), so the shared context is made here, before the first web view exists.
bool ensureSharedOpenGlContext() {
  if (QOpenGLContext::globalShareContext() != nullptr) return true;
  auto* context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    return false;
  }
  qt_gl_set_global_share_context(context);
  qAddPostRoutine([] {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
    delete shared;
  });
  // Widgets that draw with OpenGL share only when the attribute says so.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}

// The renderer's name, read once through the shared context.
bool rendererIsSoftware() {
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  QOffscreenSurface surface;
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return false;
  const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  const QString renderer = QString::fromLatin1(name ? name : "").toLower();
  context->doneCurrent();
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "gdi generic"}) {
    if (renderer.contains(QLatin1String(software))) return true;
  }
  return false;
}

bool softwareOpenGl() {
  static std::optional<bool> software;
  if (!software) {
    if (!ensureSharedOpenGlContext()) return false;
    software = rendererIsSoftware();
  }
  return *software;
}

// The engine's own compositing redraws the whole page for every frame of it, through the software
// rasteriser on its GPU thread; drawn on the processor instead it redraws only what changed (a
// sliding pin). The map itself stays on WebGL. Read when the engine starts, at the first map; the
// engine's flags as given (QTWEBENGINE_CHROMIUM_FLAGS naming compositing) stand.
void composePagesInSoftware() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains("gpu-compositing")) return;
  flags.append(flags.isEmpty() ? "" : " ").append("--disable-gpu-compositing");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// As root the web engine cannot start its sandbox and ends the whole process at the first page,
// unless the sandbox is switched off (scripts/demo does so for a root demo). The program never
// switches it off itself.
bool webEngineRefusesToStart() {
#ifdef Q_OS_UNIX
  if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
  const auto noSandbox = QStringLiteral("--no-sandbox");
  if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(noSandbox)) return false;
  return !QCoreApplication::arguments().contains(noSandbox);
#else
  return false;
#endif
}

}  // namespace

BrivelMapSurfaceFactory brivelMapSurfaceFactory() {
  if (factoryOverride()) return factoryOverride();
  return [](QWidget* parent) { return createWebMapSurface(parent); };
}

void setBrivelMapSurfaceFactory(BrivelMapSurfaceFactory factory) { factoryOverride() = std::move(factory); }

bool brivelMapSoftwareOpenGl() {
  // A stand-in surface (tests) draws no web pictures, and no driver is loaded for it.
  return !factoryOverride() && softwareOpenGl();
}

std::unique_ptr<BrivelMapSurface> createWebMapSurface(QWidget* parent) {
  if (webEngineRefusesToStart()) {
    qWarning("[BrivelMap] Map not shown: the web engine does not run as root with its sandbox; run as a normal user, "
             "or set QTWEBENGINE_DISABLE_SANDBOX=1.");
    return nullptr;
  }
  // Without a shared context (no OpenGL at all) the engine would crash: the map is left out.
  if (!ensureSharedOpenGlContext()) {
    qWarning("[BrivelMap] Map not shown: no OpenGL context could be made for the web engine.");
    return nullptr;
  }
  // Loaded once and kept for the rest of the process, like the application library itself.
  static QLibrary* module = nullptr;
  static BrivelMapModuleEntry entry = nullptr;
  if (!entry) {
    if (softwareOpenGl()) composePagesInSoftware();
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
