/*
 * Brings the program up in runHost(): it starts the waiting work, claims the single instance,
 * builds the window, sets the channel handlers, then loads the application library and runs the
 * event loop. The library gets a table of C callbacks whose context points at locals of runHost(),
 * so they hold only while that function runs. The threads for dependencies and fonts are joined
 * before the steps that rely on them, while the session opening is left to report by callback.
 */
#include "host/host_program.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QStandardPaths>

#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "channel/channel_names.h"
#include "channel/host_api.h"
#include "channel/startup_trace.h"
#include "host/command_line.h"
#include "host/early_start.h"
#include "host/host_constants.h"
#include "host/host_messenger.h"
#include "host/host_window.h"
#include "host/inventory_bridge_channel.h"
#include "host/notification_audio_channel.h"
#include "host/single_instance.h"
#include "host/title_bar_theme.h"

namespace brivel {
namespace {

// What the application library's callbacks reach through BrivelHostApi::hostContext.
struct HostContext {
  HostMessenger* messenger = nullptr;
  // Null until the window is made; the library receives the context only after that.
  HostWindow* window = nullptr;
};

void sendMessage(void* context, const char* channel, const std::uint8_t* data, std::size_t size, BrivelReplyFn reply,
                 void* replyContext) {
  static_cast<HostContext*>(context)->messenger->send(channel, data, size, reply, replyContext);
}

void whenSessionOpened(void* /*context*/, void (*opened)(void*), void* openedContext) {
  whenSecureStoreSessionOpened(opened, openedContext);
}

void showWindow(void* context) {
  static_cast<HostContext*>(context)->window->showNormal();
  traceStartup("window-shown");
}

// The application library's file, before the application object can tell the program's folder
// (the same one: Qt reads it from the same link).
std::string applicationLibraryFile() {
#if defined(__linux__)
  char program[4096];
  const ssize_t size = readlink("/proc/self/exe", program, sizeof program);
  // readlink adds no closing zero and cuts silently, so a result that fills the buffer may be
  // incomplete and counts as unknown. The empty path then makes the dependency loading do nothing.
  if (size <= 0 || size == static_cast<ssize_t>(sizeof program)) return {};
  const std::string path(program, static_cast<size_t>(size));
  // Keeps the slash: "/opt/panel/host" gives "/opt/panel/data/libapp.so".
  return path.substr(0, path.rfind('/') + 1) + kHostDataFolder + "/libapp.so";
#else
  return {};
#endif
}

BrivelAppMainFn resolveAppEntry(const QString& dataFolder) {
  // "app" becomes libapp.so here (app.dll on Windows).
  QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
  // Null when the library or its symbol cannot be found; the release below then does nothing and
  // runHost() returns 1.
  auto entry = reinterpret_cast<BrivelAppMainFn>(library.resolve(BRIVEL_APP_MAIN_SYMBOL));
  // Read once by the loader, then never again: about a megabyte less for the rest of the run.
  releaseRelocationTable(reinterpret_cast<const void*>(entry));
  traceStartup("app-library-loaded");
  if (entry == nullptr) qWarning().noquote() << "Brivel host: application library unusable:" << library.errorString();
  // The library stays loaded for the rest of the process.
  return entry;
}

}  // namespace

void ensureWebViewDataFolderVariable() {
  if (qEnvironmentVariableIsSet(kWebViewDataFolderVariable)) return;
  const QString localData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (localData.isEmpty()) return;
  const QString folder = QDir(localData).filePath(QString::fromLatin1(kWebViewDataFolderSuffix));
  qputenv(kWebViewDataFolderVariable, QDir::toNativeSeparators(folder).toUtf8());
}

int runHost(int argc, char** argv) {
  traceStartup("host-main");
  // Both only wait on the system: they run while the window and the library come.
  const bool opensSession = startSecureStoreSessionOpening();
  FontConfigurationReading fontConfiguration;
  const auto guard = makeSingleInstance();
  // Returning here still joins the font thread, through the destructor of `fontConfiguration`. The
  // dependency loading starts only afterwards, so a copy that hands over loads none of those
  // libraries.
  if (guard->start() == SingleInstance::Start::HandedOver) return 0;
  LibraryDependencyLoading libraryDependencies(applicationLibraryFile());
  ensureWebViewDataFolderVariable();

  // No Qt::AA_ShareOpenGLContexts: the map makes the shared OpenGL context when it first shows
  // (brivel_map_surface.cpp says why).
  QApplication application(argc, argv);
  traceStartup("host-application");
  const QString programFolder = QCoreApplication::applicationDirPath();
  // Declared before the messenger and the window, and so destroyed after them: the handler and the
  // closing function hold it by reference.
  const auto sound = makeNotificationSoundPlayer();
  const auto titleBar = makeTitleBarTheme();
  HostMessenger messenger;
  HostContext context{&messenger, nullptr};

  HostWindow window;
  context.window = &window;
  window.setGeometry(hostWindowGeometry(window.screen()));
  // winId() makes the native window while it is still hidden, so the theme is applied before the
  // window is first shown.
  titleBar->apply(static_cast<std::uintptr_t>(window.winId()));
  traceStartup("host-window");
  guard->onRaiseRequested([&window] {
    traceStartup("raise-requested");
    window.bringToFront();
  });

  const std::string soundPath = soundPathInProgramFolder(programFolder.toStdString());
  messenger.channels().setHandler(kNotificationAudioChannel, [&sound, soundPath](const MethodCall& call, auto result) {
    HandleNotificationAudioCall(*sound, soundPath, call, std::move(result));
  });
  const auto bridge = makeBridgePlatform();
  // Captured by value: workers share ownership of the platform and may outlast this handler.
  messenger.channels().setHandler(kInventoryBridgeChannel, [bridge](const MethodCall& call, auto result) {
    HandleInventoryBridgeCall(bridge, call, std::move(result));
  });
  // The gate closes before quit() is asked for, so a worker that ends late posts no more answers
  // to the library.
  QObject::connect(&window, &HostWindow::closing, &application, [&] {
    sound->stopAndClose();
    messenger.channels().setHandler(kNotificationAudioChannel, {});
    messenger.channels().setHandler(kInventoryBridgeChannel, {});
    messenger.close();
    QCoreApplication::quit();
  });

  libraryDependencies.finish();
  const BrivelAppMainFn entry = resolveAppEntry(QDir(programFolder).filePath(QString::fromLatin1(kHostDataFolder)));
  if (entry == nullptr) return 1;
  fontConfiguration.finish();
  const std::vector<std::string> args = CommandLineArgsUtf8();
  // These point into the strings of `args`, which must not change from here on. Both vectors last
  // until runHost() returns, so argv stays valid during the event loop. No null pointer closes the
  // array; argc alone bounds it.
  std::vector<const char*> argPointers;
  for (const auto& arg : args) argPointers.push_back(arg.c_str());
  // A null whenSecureStoreSessionOpened tells the library that no opening was begun.
  const BrivelHostApi api{
      .abiVersion = BRIVEL_HOST_API_VERSION,
      .hostContext = &context,
      .contentWidget = &window,
      .argc = static_cast<int>(argPointers.size()),
      .argv = argPointers.data(),
      .sendMessage = &sendMessage,
      .showWindow = &showWindow,
      .whenSecureStoreSessionOpened = opensSession ? &whenSessionOpened : nullptr,
  };
  // The entry has to return before the event loop can start; anything but 0 ends the program with
  // 1.
  if (entry(&api) != 0) return 1;
  return QApplication::exec();
}

}  // namespace brivel
