// The reload hook of list pages: the page's reload runs 400 ms after the last batch of new inbox
// items that concerns it, so a burst of notifications gives one reload.
//
//   refresh_ = InboxRefresh::listen(&InboxRefresh::isReserve, [this] { reload(); });
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/platform/clock.h"

namespace brivel {

class NotificationInboxViewModel;

class InboxRefresh : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDebounce{400};
  using Filter = std::function<bool(const BrivelInboxNotification&)>;

  // On NotificationInboxViewModel::instance() and Qt's timers.
  static std::unique_ptr<InboxRefresh> listen(Filter filter, std::function<void()> onRefresh);
  static std::unique_ptr<InboxRefresh> listen(Filter filter, std::function<void()> onRefresh,
                                              NotificationInboxViewModel& inbox, TimerSource& timers);
  ~InboxRefresh() override;

  // Ends the hook: no call after this, also none that was waiting. Destroying it does the same.
  void cancel();

  // Service-centre and operator items; store items.
  static bool isReserve(const BrivelInboxNotification& item);
  static bool isOrder(const BrivelInboxNotification& item);

 private:
  InboxRefresh(Filter filter, std::function<void()> onRefresh, NotificationInboxViewModel& inbox, TimerSource& timers);
  void onBatch(const QList<BrivelInboxNotification>& batch);

  Filter filter_;
  std::function<void()> onRefresh_;
  QMetaObject::Connection subscription_;
  QPointer<Timer> timer_;
};

}  // namespace brivel
