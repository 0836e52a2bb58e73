// Tests against the real Secret Service: whether one answers on the session bus, and a
// keychain store whose service name no other test program shares.
#pragma once

#include "app/core/platform/keychain_secure_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <atomic>
#include <memory>
#include <optional>

namespace brivel::test {

// Why the real store cannot be used here, or nullopt when it can. Only a service that is already
// running counts: starting one on demand would wait for an unlock prompt that nobody answers.
inline std::optional<QString> secretServiceMissing() {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    return QStringLiteral("no D-Bus session bus (run under dbus-run-session with gnome-keyring-daemon)");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return QStringLiteral("the D-Bus session bus does not answer");
  const QString name = QStringLiteral("org.freedesktop.secrets");
  if (!bus.interface()->isServiceRegistered(name))
    return QStringLiteral("no Secret Service running on the session bus (start gnome-keyring-daemon --unlock)");
  // A missing or locked default collection would make every write wait for a prompt.
  QDBusInterface service(name, QStringLiteral("/org/freedesktop/secrets"),
                         QStringLiteral("org.freedesktop.Secret.Service"), bus);
  const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
  const QString path = alias.isValid() ? alias.value().path() : QString();
  QDBusInterface collection(name, path.isEmpty() ? QStringLiteral("/") : path,
                            QStringLiteral("org.freedesktop.Secret.Collection"), bus);
  const QVariant locked = path.isEmpty() || path == QLatin1String("/") ? QVariant() : collection.property("Locked");
  if (!locked.isValid() || locked.toBool())
    return QStringLiteral("the keyring has no unlocked default collection (unlock it with a password that is not "
                          "empty: printf secret | gnome-keyring-daemon --unlock --components=secrets)");
  return std::nullopt;
}

inline std::unique_ptr<KeychainSecureStore> isolatedKeychainStore() {
  static std::atomic<int> counter{0};
  const QString service = QStringLiteral("pet.brivel.provider.test.%1.%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(++counter);
  return std::make_unique<KeychainSecureStore>(service, std::chrono::seconds(10));
}

}  // namespace brivel::test

#define BRIVEL_SKIP_WITHOUT_SECRET_SERVICE()                                                    \
  do {                                                                                         \
    if (const auto missing = ::brivel::test::secretServiceMissing()) GTEST_SKIP() << missing->toStdString(); \
  } while (false)
