/*
 * Reads the desktop's light or dark preference over D-Bus and writes it as a property on X11
 * windows. apply() registers a window, subscribes to the portal's change signal and sets the
 * current value; onSettingChanged() later repeats the write for the registered windows. Both go
 * through darkFromColorScheme, and an answer without a clear preference leaves the windows'
 * property untouched.
 */
#include "host/linux/portal_title_bar_theme.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QVariant>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brivel {
namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";
constexpr int kPortalTimeoutMs = 1000;

// color-scheme: 1 prefers dark, 2 prefers light, 0 (no preference) and anything else: nothing.
std::optional<bool> darkFromColorScheme(QVariant value) {
  // Older portals wrap the value in a second variant.
  while (value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  // A value that does not convert to a number counts as no preference, not as 0.
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;
  if (scheme == 2) return false;
  return std::nullopt;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE here means the
  // request itself failed. The reply is heap memory that the caller must free.
  auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

std::unique_ptr<TitleBarTheme> makeTitleBarTheme() {
  return std::make_unique<PortalTitleBarTheme>(QDBusConnection::sessionBus());
}

PortalTitleBarTheme::PortalTitleBarTheme(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), service_(std::move(service)) {}

std::optional<bool> PortalTitleBarTheme::prefersDark() {
  if (!bus_.isConnected()) return std::nullopt;
  auto message = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPortalPath),
                                                QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
  message << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColorScheme);
  // Blocks the calling thread for at most a second; a timeout or missing portal comes back as an
  // error message, which the next check turns into no preference.
  const QDBusMessage reply = bus_.call(message, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return darkFromColorScheme(reply.arguments().constFirst());
}

void PortalTitleBarTheme::apply(std::uintptr_t nativeWindow) {
  // The flag is set only once the subscription succeeds, so a failed one is retried at the next
  // apply(), while a second connection, which would run the slot twice per change, is avoided.
  // Subscribing before the read below means a change in between is still signalled.
  if (!watching_ && bus_.isConnected()) {
    watching_ = bus_.connect(service_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
                             QStringLiteral("SettingChanged"), this,
                             SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  }
  // Recorded even when no preference can be read now, so a later change still reaches this window.
  if (std::find(windows_.begin(), windows_.end(), nativeWindow) == windows_.end()) windows_.push_back(nativeWindow);
  if (const auto dark = prefersDark()) applyTo(nativeWindow, *dark);
}

void PortalTitleBarTheme::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
  // The portal sends this signal for other settings too.
  if (nameSpace != QLatin1String(kAppearance) || key != QLatin1String(kColorScheme)) return;
  const auto dark = darkFromColorScheme(value.variant());
  if (!dark) return;
  for (const auto window : windows_) applyTo(window, *dark);
}

void PortalTitleBarTheme::applyTo(std::uintptr_t nativeWindow, bool dark) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || nativeWindow == 0) return;  // not on X11 (offscreen, Wayland)
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t variant = internAtom(connection, "_GTK_THEME_VARIANT");
  const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
  if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const char* value = dark ? "dark" : "light";
  // With format 8 the length counts bytes, so "dark" is sent as 4 without its terminating null.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(nativeWindow), variant, utf8, 8,
                      std::strlen(value), value);
  // xcb only queues requests; without the flush the change could sit in the buffer unseen by the
  // window manager.
  xcb_flush(connection);
}

}  // namespace brivel
