// The application's one copy of the notification inbox: the latest 50 items, the unread count
// and a loading flag, refreshed on demand and every 45 s from start to the session's end. From the
// second successful fetch after start or reset on, unread items that were not in the previous
// fetch are announced one by one and as one batch.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "app/core/notifications/data/notification_inbox_repository.h"
#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/shared_task.h"

namespace brivel {

class HttpClient;

// `operator_`: the word itself is taken by the language.
enum class NotificationAudience { store, companion, operator_, driver, general };

struct NotificationRoleSummary {
  NotificationRoleSummary(int count, QString noun, QString status) : count(count), noun(std::move(noun)), status(std::move(status)) {}

  int count;
  QString noun;
  QString status;

  // "<count> <noun> <status>", the count in decimal.
  QString label() const;
  bool operator==(const NotificationRoleSummary&) const = default;
};

class NotificationInboxViewModel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollInterval{45};
  static constexpr int kPageSize = 50;

  // `client` and `timers` must outlive the view model.
  NotificationInboxViewModel(HttpClient& client, TimerSource& timers, QObject* parent = nullptr);
  ~NotificationInboxViewModel() override;

  // The process's inbox over DioClient, created on first use and kept for the whole process.
  static NotificationInboxViewModel& instance();

  // Starts the 45 s poll when it is not running, then refreshes.
  QCoro::Task<void> start();
  // Items stay.
  void stopPolling();
  // One fetch. Callers during a running fetch share it, and all of them together cause exactly
  // one more pass after it.
  QCoro::Task<void> refresh();
  // Sign-out: forgets everything; answers of fetches started before are dropped.
  void reset();
  // Read or id-less items send nothing; a failed request still refreshes.
  QCoro::Task<void> markRead(BrivelInboxNotification item);
  // Nothing to do while nothing is unread; a failed request does not refresh.
  QCoro::Task<void> markAllRead();

  QList<BrivelInboxNotification> items() const { return items_; }
  int unreadCount() const { return unreadCount_; }
  bool isLoading() const { return isLoading_; }
  bool isPolling() const { return pollTimer_ != nullptr; }

  static NotificationAudience audienceFor(const BrivelInboxNotification& item);
  static QString statusFor(const BrivelInboxNotification& item);
  // The word for the audience's items in summaries, chips and toasts.
  static QString nounFor(NotificationAudience audience);
  // The unread items of `audience` (the operator's include the service centre's) counted under
  // their most urgent status; none when there is none.
  std::optional<NotificationRoleSummary> summaryFor(NotificationAudience audience) const;

 Q_SIGNALS:
  // Any of items, unreadCount, isLoading changed.
  void changed();
  // Each newly arrived unread item, in page order; then the same items as one batch.
  void newItems(const brivel::BrivelInboxNotification& item);
  void newBatches(const QList<brivel::BrivelInboxNotification>& batch);

 private:
  QCoro::Task<void> run(quint64 generation);
  QCoro::Task<void> pass(quint64 generation);

  NotificationInboxRepository repository_;
  TimerSource& timers_;
  QList<BrivelInboxNotification> items_;
  int unreadCount_ = 0;
  bool isLoading_ = false;
  bool loaded_ = false;
  quint64 generation_ = 0;
  QPointer<Timer> pollTimer_;
  std::shared_ptr<SharedTask<void>> inFlight_;
  bool rerun_ = false;
};

}  // namespace brivel
