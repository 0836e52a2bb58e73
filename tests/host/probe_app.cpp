// A stand-in application library for starting the real host program in tests. It reports what
// the host handed it as "probe: key=value" lines on standard output. BRIVEL_PROBE_MODE:
//   fail      the entry returns non-zero
//   stay      shows the window and keeps running
//   channels  (default) calls the host's channels, reports the answers and closes the window
#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/core/platform/host_channel.h"
#include "channel/channel_names.h"
#include "channel/host_api.h"

namespace {

void say(const char* key, const QString& value) {
  std::printf("probe: %s=%s\n", key, value.toUtf8().constData());
  std::fflush(stdout);
}

QString describe(const brivel::MethodResult& result) {
  if (result.isNotImplemented()) return QStringLiteral("not-implemented");
  if (result.isSuccess()) return QStringLiteral("success");
  return QStringLiteral("error:%1:%2").arg(QString::fromStdString(result.errorCode()),
                                           QString::fromStdString(result.errorMessage()));
}

QCoro::Task<void> exchange(const brivel::HostChannel* channel, QWidget* window) {
  const QString notification = QString::fromLatin1(brivel::kNotificationAudioChannel);
  say("notification", describe(co_await channel->invokeMethod(notification, QStringLiteral("playNotifSound"))));
  say("notification-capitalised",
      describe(co_await channel->invokeMethod(notification, QStringLiteral("PlayNotifSound"))));
  say("inventory", describe(co_await channel->invokeMethod(QString::fromLatin1(brivel::kInventoryBridgeChannel),
                                                           QStringLiteral("listTargets"))));
  say("unknown-channel",
      describe(co_await channel->invokeMethod(QStringLiteral("pet.brivel.provider/none"), QStringLiteral("x"))));
  channel->playNotifSound();
  QTimer::singleShot(200, window, &QWidget::close);
}

}  // namespace

extern "C" Q_DECL_EXPORT int brivel_app_main(const BrivelHostApi* api) {
  const QByteArray mode = qgetenv("BRIVEL_PROBE_MODE");
  if (mode == "fail") return 3;
  QWidget* window = static_cast<QWidget*>(api->contentWidget)->window();
  say("hidden-before-show", window->isVisible() ? QStringLiteral("no") : QStringLiteral("yes"));
  say("title", window->windowTitle());
  say("size", QStringLiteral("%1x%2").arg(window->width()).arg(window->height()));
  say("webview-folder", qEnvironmentVariable("WEBVIEW2_USER_DATA_FOLDER"));
  for (int i = 0; i < api->argc; ++i) say("arg", QString::fromUtf8(api->argv[i]));
  api->showWindow(api->hostContext);
  say("shown", window->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
  if (mode == "stay") return 0;
  static const brivel::HostChannel channel(*api);
  QTimer::singleShot(0, window, [window] { exchange(&channel, window); });
  return 0;
}
