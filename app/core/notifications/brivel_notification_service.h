// Desktop toasts for the notification inbox. While a session is signed in the service polls the
// unread inbox every 45 s, shows each item it has not shown before as a silent toast (oldest
// first) and asks the host for the application's own sound; the ids it showed survive restarts
// and are forgotten at sign-out. A clicked toast marks its item read and publishes its route.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "app/core/notifications/data/notification_inbox_repository.h"
#include "app/core/notifications/data/push_device_key_store.h"
#include "app/core/notifications/data/windows_inbox_seen_store.h"
#include "app/core/notifications/domain/brivel_push_message.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/shared_task.h"

namespace brivel {

class AppSecureStorage;
class DesktopNotifier;
class HostChannel;
class HttpClient;
class Preferences;
class TokenStorage;

class BrivelNotificationService : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollInterval{45};
  static constexpr int kPageSize = 50;

  static inline const QString kAppName = QStringLiteral("بریول");
  static constexpr auto kAppUserModelId = "Pet.Brivel.Provider";
  static constexpr auto kToastActivatorGuid = "56F12610-85C5-4D3C-BFEA-1CDCE62E31D9";

  static inline const QString kBootstrapFailed = QStringLiteral("راهاندازی اعلان در شروع برنامه انجام نشد.");
  static inline const QString kSignInFirst = QStringLiteral("برای فعالسازی اعلان ابتدا وارد حساب شوید.");
  static inline const QString kInitializeFailed = QStringLiteral("راهاندازی اعلان ناموفق بود.");
  static inline const QString kPollFailed = QStringLiteral("بهروزرسانی اعلان\u200cهای ویندوز ناموفق بود.");

  // Every dependency must outlive the service.
  BrivelNotificationService(DesktopNotifier& notifier, HttpClient& client, TokenStorage& tokens,
                            AppSecureStorage& secure, Preferences& preferences, const HostChannel& host,
                            TimerSource& timers, QObject* parent = nullptr);
  ~BrivelNotificationService() override;

  // The process's service over the platform's notifier, DioClient and the process stores,
  // created on first use and kept for the whole process.
  static BrivelNotificationService& instance();

  // At start, not awaited: the desktop set-up and the device key on instance(). Never fails;
  // a failure is kept in lastError().
  static QCoro::Task<void> bootstrap();
  QCoro::Task<void> bootstrapInstance();

  // After sign-in, and at start with a stored session: one poll, then the 45 s timer (once).
  // False without an access token or when the set-up failed; lastError() says why.
  QCoro::Task<bool> initialize();
  // At sign-out: stops polling and forgets the shown ids, so the next account's first poll only
  // records. A poll still running under the old account stores nothing.
  void unsubscribe();
  // One inbox poll (also on every return to the foreground); dropped while one runs.
  QCoro::Task<void> pollNow();

  // The route of the last opened notification (also one that started the application), once.
  std::optional<QString> takePendingRoute();
  const std::optional<QString>& lastError() const { return lastError_; }

  bool isPolling() const { return polling_; }
  bool isSubscribed() const { return pollTimer_ != nullptr; }

  // The JSON payload of a toast; none without route and server id.
  static std::optional<QString> localPayload(const BrivelPushMessage& message);

 Q_SIGNALS:
  // The route of every clicked toast; the application maps it to a location and goes there.
  void routes(const QString& route);
  // A reload hook for the delivery pages; nothing here emits it.
  void shipmentUpdates();
  // New inbox items were found by a poll and shown as desktop notices.
  void arrived();

 private:
  QCoro::Task<void> ensureLocalNotifications();
  QCoro::Task<void> initializeLocalNotifications();
  QCoro::Task<void> pollWindowsInbox();
  QCoro::Task<void> showMessage(BrivelPushMessage message);
  QCoro::Task<void> playWindowsNotificationSound();
  void openLocalPayload(const QString& payload);
  void openMessage(const BrivelPushMessage& message);
  void openRoute(const std::optional<QString>& route);
  QCoro::Task<void> markInboxRead(qint64 id);

  DesktopNotifier& notifier_;
  TokenStorage& tokens_;
  const HostChannel& host_;
  TimerSource& timers_;
  NotificationInboxRepository inboxRepository_;
  PushDeviceKeyStore deviceKeyStore_;
  WindowsInboxSeenStore seenStore_;
  std::shared_ptr<SharedTask<void>> localReady_;
  QPointer<Timer> pollTimer_;
  bool polling_ = false;
  bool clickHandlerConnected_ = false;
  // Moves at every unsubscribe: a poll that started before it must not store anything.
  quint64 subscriptionEpoch_ = 0;
  std::optional<QString> pendingRoute_;
  std::optional<QString> lastError_;
};

}  // namespace brivel
