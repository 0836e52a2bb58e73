/*
 * Shows toasts through the freedesktop notification service over D-Bus, or refuses them all on
 * Windows. initialize() subscribes to the service's signals, and show() sends a toast and records
 * the id the service gives it. Clicks and closings arrive with that id and are traced back through
 * the same maps to the application's own id and its payload.
 */
#include "app/core/platform/desktop_notifier.h"

#ifndef Q_OS_WIN
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <QCoroDBusPendingCall>
#endif

namespace brivel {

#ifdef Q_OS_WIN
namespace {

// Where the Windows toast backend plugs in (see the header); until then a Windows build offers
// no desktop notifications and says so at set-up.
class UnavailableNotifier final : public DesktopNotifier {
 public:
  QCoro::Task<void> initialize(DesktopNotifierSettings) override {
    throw DesktopNotifierError("no Windows toast backend in this build");
    // Never reached, but it makes this a coroutine, so the error is thrown to whoever awaits the
    // task and not out of the call itself.
    co_return;
  }
  QCoro::Task<void> show(DesktopToast) override {
    throw DesktopNotifierError("no Windows toast backend in this build");
    co_return;
  }
  std::optional<QString> launchPayload() override { return std::nullopt; }
};

}  // namespace

DesktopNotifier& DesktopNotifier::instance() {
  static UnavailableNotifier notifier;
  return notifier;
}

#else

namespace {
// A service that has not answered after these 10 seconds yields an error reply, which makes show()
// throw.
constexpr int kCallTimeoutMs = 10000;
const QString kDefaultAction = QStringLiteral("default");
}  // namespace

DesktopNotifier& DesktopNotifier::instance() {
  static FreedesktopNotifier notifier(QDBusConnection::sessionBus());
  return notifier;
}

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString service, QObject* parent)
    : DesktopNotifier(parent), bus_(std::move(bus)), service_(std::move(service)) {}

QCoro::Task<void> FreedesktopNotifier::initialize(DesktopNotifierSettings settings) {
  if (!bus_.isConnected()) throw DesktopNotifierError("no D-Bus session bus: " + bus_.lastError().message().toStdString());
  appName_ = settings.appName;
  // A repeated call only updates the application name; the signals are connected once.
  if (!connected_) {
    // The service's signals reach every client; the handlers keep to our own ids.
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // Slots are looked up by this text at run time, and their parameters must match the signal's
    // D-Bus types. A renamed slot still compiles, but connect() then returns false.
    const bool invoked = bus_.connect(service_, path, interface, QStringLiteral("ActionInvoked"), this,
                                      SLOT(onActionInvoked(uint, QString)));
    const bool closed = bus_.connect(service_, path, interface, QStringLiteral("NotificationClosed"), this,
                                     SLOT(onNotificationClosed(uint, uint)));
    if (!invoked || !closed) throw DesktopNotifierError("cannot follow the notification service's signals");
    connected_ = true;
  }
  co_return;
}

QCoro::Task<void> FreedesktopNotifier::show(DesktopToast toast) {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QStringLiteral("Notify"));
  // Silent: the application plays its own sound.
  const QVariantMap hints{{QStringLiteral("suppress-sound"), true}};
  const QStringList actions{kDefaultAction, QStringLiteral("مشاهده")};
  // A toast id not on record gives 0, which asks for a new notification; one on record passes the
  // service's id, so that toast is replaced. The final -1 leaves the expiry to the service.
  call << appName_ << serverIdOf_.value(toast.id, 0u) << QString() << toast.title << toast.body << actions << hints
       << qint32(-1);
  const QDBusPendingCall pending = bus_.asyncCall(call, kCallTimeoutMs);
  const QDBusMessage reply = co_await pending;
  // Thrown before the maps are touched, so a refused toast leaves the earlier records as they
  // were.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    throw DesktopNotifierError(("the notification service refused the toast: " + reply.errorName() + ": " + reply.errorMessage())
                                   .toStdString());
  const uint serverId = reply.arguments().constFirst().toUInt();
  // The service may answer with a new id. If toast 5 was 12 and is now 15, the entry for 12 goes,
  // so a late closing of 12 cannot wipe what is stored for 15.
  if (const auto old = serverIdOf_.constFind(toast.id); old != serverIdOf_.constEnd() && *old != serverId)
    toastOf_.remove(*old);
  serverIdOf_.insert(toast.id, serverId);
  toastOf_.insert(serverId, toast.id);
  // Without the removal, a toast shown again with no payload would report the earlier one's when
  // clicked.
  if (toast.payload)
    payloadOf_.insert(toast.id, *toast.payload);
  else
    payloadOf_.remove(toast.id);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
  Q_UNUSED(actionKey);  // "default" (the body) and the one button mean the same
  const auto toast = toastOf_.constFind(id);
  if (toast == toastOf_.constEnd()) return;
  Q_EMIT activated(payloadOf_.value(*toast));
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint reason) {
  Q_UNUSED(reason);
  const auto toast = toastOf_.constFind(id);
  if (toast == toastOf_.constEnd()) return;
  // The entry in toastOf_ goes last, because the iterator into it supplies the key for both other
  // maps.
  serverIdOf_.remove(*toast);
  payloadOf_.remove(*toast);
  toastOf_.erase(toast);
}

#endif

}  // namespace brivel
