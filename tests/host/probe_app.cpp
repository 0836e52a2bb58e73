// A stand-in application library for starting the real host program in tests. It reports what
// the host handed it as "probe: key=value" lines on standard output. BRIVEL_PROBE_MODE:
//   fail      the entry returns non-zero
//   stay      shows the window and keeps running
//   channels  (default) calls the host's channels, reports the answers and closes the window
//   inventory calls the inventory bridge on the window titled BRIVEL_PROBE_TARGET_TITLE, reports
//             the answers and closes the window
#include <QColor>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>

#include "app/core/platform/host_channel.h"
#include "channel/channel_names.h"
#include "channel/host_api.h"

namespace {

void say(const char* key, const QString& value) {
  std::printf("probe: %s=%s\n", key, value.toUtf8().constData());
  std::fflush(stdout);
}

// Whether the process has mapped a library whose file name holds `name`.
QString mapped(const char* name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
  return maps.readAll().contains(name) ? QStringLiteral("yes") : QStringLiteral("no");
}

QString describe(const brivel::MethodResult& result) {
  if (result.isNotImplemented()) return QStringLiteral("not-implemented");
  if (result.isSuccess()) return QStringLiteral("success");
  return QStringLiteral("error:%1:%2").arg(QString::fromStdString(result.errorCode()),
                                           QString::fromStdString(result.errorMessage()));
}

// Set from the host's thread once it told that the secure store's session opening ended.
std::atomic<bool> sessionOpened{false};

// Closes `window` once the host told the session's opening ended (or after ten seconds).
void closeWhenSessionOpened(QWidget* window, int turnsLeft = 100) {
  if (sessionOpened || turnsLeft == 0) {
    window->close();
    return;
  }
  QTimer::singleShot(100, window, [window, turnsLeft] { closeWhenSessionOpened(window, turnsLeft - 1); });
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
  QTimer::singleShot(200, window, [window] { closeWhenSessionOpened(window); });
}

const brivel::ChannelValue& entry(const brivel::ChannelValue& map, const char* key) {
  static const brivel::ChannelValue missing;
  const auto* entries = map.getIf<brivel::ChannelMap>();
  if (entries == nullptr) return missing;
  const auto found = entries->find(brivel::ChannelValue(key));
  return found == entries->end() ? missing : found->second;
}

QString text(const brivel::ChannelValue& value) {
  const auto* utf8 = value.getIf<std::string>();
  return utf8 != nullptr ? QString::fromStdString(*utf8) : QString();
}

// "WxH #rrggbb" of a PNG and its pixel at (5, 5); "undecodable" when it is none.
QString picture(const brivel::ChannelValue& png) {
  const auto* bytes = png.getIf<brivel::ChannelBytes>();
  if (bytes == nullptr) return QStringLiteral("undecodable");
  const QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
  if (image.isNull()) return QStringLiteral("undecodable");
  return QStringLiteral("%1x%2 %3").arg(image.width()).arg(image.height()).arg(image.pixelColor(5, 5).name());
}

QCoro::Task<void> inventory(const brivel::HostChannel* channel, QWidget* window) {
  const QString bridge = QString::fromLatin1(brivel::kInventoryBridgeChannel);
  const QString title = qEnvironmentVariable("BRIVEL_PROBE_TARGET_TITLE");
  const auto listed = co_await channel->invokeMethod(bridge, QStringLiteral("listTargets"));
  std::int64_t handle = 0;
  if (const auto* targets = listed.value().getIf<brivel::ChannelList>()) {
    for (const auto& target : *targets) {
      if (text(entry(target, "title")) != title) continue;
      const auto* id = entry(target, "handle").getIf<std::int64_t>();
      handle = id != nullptr ? *id : 0;
      const auto* accessible = entry(target, "accessible").getIf<bool>();
      say("target", QStringLiteral("%1|%2|%3").arg(title, text(entry(target, "processName")),
                                                   accessible != nullptr && *accessible ? QStringLiteral("accessible")
                                                                                        : QStringLiteral("closed")));
    }
  }
  const brivel::ChannelMap byHandle{{"handle", handle}};
  const auto preview = co_await channel->invokeMethod(bridge, QStringLiteral("captureWindowPreview"), byHandle);
  const auto* width = entry(preview.value(), "width").getIf<std::int32_t>();
  const auto* height = entry(preview.value(), "height").getIf<std::int32_t>();
  say("preview", QStringLiteral("%1 (%2x%3)%4")
                     .arg(picture(entry(preview.value(), "png")))
                     .arg(width != nullptr ? *width : -1)
                     .arg(height != nullptr ? *height : -1)
                     .arg(text(entry(preview.value(), "error"))));
  // The crop is the left half of the window, so its centre, where the wheel turns, lies inside it.
  const brivel::ChannelMap region{{"handle", handle}, {"width", 0.5}};
  const auto frames = co_await channel->invokeMethod(bridge, QStringLiteral("captureWindowFrames"), region);
  const auto* pages = entry(frames.value(), "pagesScanned").getIf<std::int32_t>();
  say("frames-pages", QString::number(pages != nullptr ? *pages : -1));
  if (const auto* list = entry(frames.value(), "frames").getIf<brivel::ChannelList>()) {
    for (const auto& png : *list) say("frame", picture(png));
  }
  say("frames-error", text(entry(frames.value(), "error")));
  const brivel::ChannelMap scanArgs{{"handle", handle}, {"maxPages", std::int32_t{3}}};
  const auto scan = co_await channel->invokeMethod(bridge, QStringLiteral("scanInventory"), scanArgs);
  say("scan-error", text(entry(scan.value(), "error")));
  window->close();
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
  say("multimedia-loaded", mapped("libQt6Multimedia"));
  for (int i = 0; i < api->argc; ++i) say("arg", QString::fromUtf8(api->argv[i]));
  if (api->whenSecureStoreSessionOpened != nullptr) {
    api->whenSecureStoreSessionOpened(
        api->hostContext,
        [](void*) {
          say("secure-session-opened", QStringLiteral("yes"));
          sessionOpened = true;
        },
        nullptr);
  } else {
    sessionOpened = true;
  }
  api->showWindow(api->hostContext);
  say("shown", window->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
  if (mode == "stay") return 0;
  static const brivel::HostChannel channel(*api);
  if (mode == "inventory") {
    QTimer::singleShot(0, window, [window] { inventory(&channel, window); });
    return 0;
  }
  QTimer::singleShot(0, window, [window] { exchange(&channel, window); });
  return 0;
}
