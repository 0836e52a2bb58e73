// Seam for the desktop's own notifications: silent toasts with an id, a title, a body and a
// payload, clicks on them, and the toast whose click started the application.
//
// Contract for every backend:
// - initialize() runs once before anything is shown; it throws DesktopNotifierError when the
//   desktop offers no notifications at all.
// - show() makes no sound of its own (the application plays its own sound through the host).
//   A toast shown again under the same id replaces the earlier one where the desktop allows it.
// - activated(payload) is emitted on the UI thread when the user clicks one of this
//   application's toasts while it runs; toasts of other applications are never reported.
// - launchPayload() gives the payload of the toast whose click started this process, once.
//
// Backends: Linux, the freedesktop notification service over D-Bus (below). Windows: a toast
// backend over the Windows App SDK / WinRT toast notifier, registered under the application
// user model id and the toast activator class id of DesktopNotifierSettings; a click in a running
// process arrives through the activator and becomes activated(payload), and a click that starts
// the process arrives as its launch arguments and becomes launchPayload(). It is built only by a
// Windows tool chain with Qt, which this tree does not have.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif

namespace brivel {

struct DesktopNotifierSettings {
  QString appName;
  // Windows only: the application user model id and the COM class id of the toast activator.
  QString appUserModelId;
  QString toastActivatorGuid;
};

struct DesktopToast {
  DesktopToast() = default;
  DesktopToast(int id, QString title, QString body, std::optional<QString> payload)
      : id(id), title(std::move(title)), body(std::move(body)), payload(std::move(payload)) {}

  int id = 0;
  QString title;
  QString body;
  // Handed back by activated() when the toast is clicked.
  std::optional<QString> payload;
};

class DesktopNotifierError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The platform's backend, created on first use.
  static DesktopNotifier& instance();

  virtual QCoro::Task<void> initialize(DesktopNotifierSettings settings) = 0;
  // Throws DesktopNotifierError when the desktop refuses the toast.
  virtual QCoro::Task<void> show(DesktopToast toast) = 0;
  virtual std::optional<QString> launchPayload() = 0;

 Q_SIGNALS:
  // A payload-less toast reports an empty text.
  void activated(const QString& payload);
};

#ifndef Q_OS_WIN
// Linux: org.freedesktop.Notifications. Notify with the "default" action and the hint
// "suppress-sound"; ActionInvoked of one of our ids is a click; NotificationClosed forgets the
// id. The service cannot start an application that is not running, so there is no launch payload.
class FreedesktopNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  static constexpr char kService[] = "org.freedesktop.Notifications";
  static constexpr char kPath[] = "/org/freedesktop/Notifications";
  static constexpr char kInterface[] = "org.freedesktop.Notifications";

  explicit FreedesktopNotifier(QDBusConnection bus, QString service = QString::fromLatin1(kService),
                               QObject* parent = nullptr);

  QCoro::Task<void> initialize(DesktopNotifierSettings settings) override;
  QCoro::Task<void> show(DesktopToast toast) override;
  std::optional<QString> launchPayload() override { return std::nullopt; }

 private Q_SLOTS:
  void onActionInvoked(uint id, const QString& actionKey);
  void onNotificationClosed(uint id, uint reason);

 private:
  QDBusConnection bus_;
  QString service_;
  QString appName_;
  bool connected_ = false;
  // The service's id of each shown toast and back, for replacing and for clicks.
  QHash<int, uint> serverIdOf_;
  QHash<uint, int> toastOf_;
  QHash<int, QString> payloadOf_;
};
#endif

}  // namespace brivel
