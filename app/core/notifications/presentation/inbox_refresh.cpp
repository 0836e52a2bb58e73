#include "app/core/notifications/presentation/inbox_refresh.h"

#include <algorithm>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/clock.h"

namespace brivel {

std::unique_ptr<InboxRefresh> InboxRefresh::listen(Filter filter, std::function<void()> onRefresh) {
  return listen(std::move(filter), std::move(onRefresh), NotificationInboxViewModel::instance(), TimerSource::system());
}

std::unique_ptr<InboxRefresh> InboxRefresh::listen(Filter filter, std::function<void()> onRefresh,
                                                   NotificationInboxViewModel& inbox, TimerSource& timers) {
  return std::unique_ptr<InboxRefresh>(new InboxRefresh(std::move(filter), std::move(onRefresh), inbox, timers));
}

InboxRefresh::InboxRefresh(Filter filter, std::function<void()> onRefresh, NotificationInboxViewModel& inbox,
                           TimerSource& timers)
    : filter_(std::move(filter)), onRefresh_(std::move(onRefresh)), timer_(timers.createTimer(this)) {
  connect(timer_, &Timer::timeout, this, [this] {
    if (onRefresh_) onRefresh_();
  });
  subscription_ = connect(&inbox, &NotificationInboxViewModel::newBatches, this, &InboxRefresh::onBatch);
}

InboxRefresh::~InboxRefresh() { cancel(); }

void InboxRefresh::cancel() {
  disconnect(subscription_);
  if (timer_) timer_->stop();
  onRefresh_ = nullptr;
}

void InboxRefresh::onBatch(const QList<BrivelInboxNotification>& batch) {
  if (!onRefresh_ || !timer_) return;
  if (std::none_of(batch.begin(), batch.end(), [this](const BrivelInboxNotification& item) { return filter_(item); })) return;
  timer_->startOnce(kDebounce);
}

bool InboxRefresh::isReserve(const BrivelInboxNotification& item) {
  const NotificationAudience audience = NotificationInboxViewModel::audienceFor(item);
  return audience == NotificationAudience::companion || audience == NotificationAudience::operator_;
}

bool InboxRefresh::isOrder(const BrivelInboxNotification& item) {
  return NotificationInboxViewModel::audienceFor(item) == NotificationAudience::store;
}

}  // namespace brivel
