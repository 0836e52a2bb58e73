#include "app/core/notifications/presentation/notification_inbox_view_model.h"

#include <QSet>

#include <exception>

#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"

namespace brivel {

QString NotificationRoleSummary::label() const {
  return QString::number(count) + QLatin1Char(' ') + noun + QLatin1Char(' ') + status;
}

NotificationInboxViewModel::NotificationInboxViewModel(HttpClient& client, TimerSource& timers, QObject* parent)
    : QObject(parent), repository_(client), timers_(timers) {}

NotificationInboxViewModel::~NotificationInboxViewModel() = default;

NotificationInboxViewModel& NotificationInboxViewModel::instance() {
  static auto* viewModel = new NotificationInboxViewModel(DioClient::instance().httpClient(), TimerSource::system());
  return *viewModel;
}

QCoro::Task<void> NotificationInboxViewModel::start() {
  if (!pollTimer_) {
    pollTimer_ = timers_.createTimer(this);
    connect(pollTimer_, &Timer::timeout, this, [this] { refresh(); });
    pollTimer_->startRepeating(kPollInterval);
  }
  co_await refresh();
}

void NotificationInboxViewModel::stopPolling() {
  if (!pollTimer_) return;
  pollTimer_->stop();
  delete pollTimer_.data();
}

QCoro::Task<void> NotificationInboxViewModel::refresh() {
  if (inFlight_) {
    rerun_ = true;
    const std::shared_ptr<SharedTask<void>> running = inFlight_;
    co_await running->wait();
    co_return;
  }
  const std::shared_ptr<SharedTask<void>> running = SharedTask<void>::start(run(generation_));
  if (!running->isDone()) inFlight_ = running;
  co_await running->wait();
}

QCoro::Task<void> NotificationInboxViewModel::run(quint64 generation) {
  QPointer self(this);
  do {
    rerun_ = false;
    co_await pass(generation);
    if (!self) co_return;
  } while (rerun_ && generation_ == generation);
  if (generation_ == generation) inFlight_.reset();
}

QCoro::Task<void> NotificationInboxViewModel::pass(quint64 generation) {
  QPointer self(this);
  isLoading_ = true;
  Q_EMIT changed();

  std::optional<BrivelInboxPage> page;
  try {
    page = co_await repository_.fetch(kPageSize);
  } catch (...) {
    // The previous items and count stay; nobody is told.
  }
  if (!self || generation_ != generation) co_return;

  if (page) {
    QSet<qint64> previous;
    for (const BrivelInboxNotification& item : items_) previous.insert(item.id());
    const bool firstLoad = !loaded_;
    items_ = page->items();
    unreadCount_ = page->unreadCount();
    loaded_ = true;
    if (!firstLoad) {
      QList<BrivelInboxNotification> fresh;
      for (const BrivelInboxNotification& item : items_)
        if (!item.isRead() && !previous.contains(item.id())) fresh.append(item);
      for (const BrivelInboxNotification& item : fresh) {
        Q_EMIT newItems(item);
        if (!self || generation_ != generation) co_return;
      }
      if (!fresh.isEmpty()) Q_EMIT newBatches(fresh);
      if (!self || generation_ != generation) co_return;
    }
  }
  isLoading_ = false;
  Q_EMIT changed();
}

void NotificationInboxViewModel::reset() {
  ++generation_;
  stopPolling();
  inFlight_.reset();
  rerun_ = false;
  items_.clear();
  unreadCount_ = 0;
  isLoading_ = false;
  loaded_ = false;
  Q_EMIT changed();
}

QCoro::Task<void> NotificationInboxViewModel::markRead(BrivelInboxNotification item) {
  if (item.id() <= 0 || item.isRead()) co_return;
  QPointer self(this);
  try {
    co_await repository_.markRead(item.id());
  } catch (...) {
    // Refreshed all the same: the server's state decides.
  }
  if (!self) co_return;
  co_await refresh();
}

QCoro::Task<void> NotificationInboxViewModel::markAllRead() {
  if (unreadCount_ == 0) co_return;
  QPointer self(this);
  bool failed = false;
  try {
    co_await repository_.markAllRead();
  } catch (...) {
    failed = true;
  }
  if (!self || failed) co_return;
  co_await refresh();
}

NotificationAudience NotificationInboxViewModel::audienceFor(const BrivelInboxNotification& item) {
  const QString r = item.route().value_or(QString()).toLower();
  const QString t = (item.type().value_or(QString()) + QLatin1Char(' ') + item.title() + QLatin1Char(' ') + item.body()).toLower();
  const auto inT = [&](const char16_t* word) { return t.contains(QString::fromUtf16(word)); };
  if (r.contains(QLatin1String("order"))) return NotificationAudience::store;
  if (inT(u"سفارش")) return NotificationAudience::store;
  if (r.contains(QLatin1String("trip"))) return NotificationAudience::driver;
  if (inT(u"سفر") || inT(u"پتولان") || inT(u"راننده")) return NotificationAudience::driver;
  if (inT(u"اپراتور") || inT(u"پذیرش")) return NotificationAudience::operator_;
  if (r.contains(QLatin1String("reserve")) || r.contains(QLatin1String("reservation"))) return NotificationAudience::companion;
  if (inT(u"رزرو") || inT(u"نوبت")) return NotificationAudience::companion;
  return NotificationAudience::general;
}

QString NotificationInboxViewModel::statusFor(const BrivelInboxNotification& item) {
  const QString t = (item.type().value_or(QString()) + QLatin1Char(' ') + item.title() + QLatin1Char(' ') + item.body()).toLower();
  const auto any = [&](std::initializer_list<const char16_t*> words) {
    for (const char16_t* word : words)
      if (t.contains(QString::fromUtf16(word))) return true;
    return false;
  };
  if (any({u"در انتظار", u"pending", u"درخواست"})) return QStringLiteral("در انتظار");
  if (any({u"پرداخت", u"paid"})) return QStringLiteral("پرداخت\u200cشده");
  if (any({u"ثبت", u"جدید", u"new"})) return QStringLiteral("ثبت جدید");
  return QStringLiteral("جدید");
}

QString NotificationInboxViewModel::nounFor(NotificationAudience audience) {
  switch (audience) {
    case NotificationAudience::store:
      return QStringLiteral("سفارش");
    case NotificationAudience::companion:
    case NotificationAudience::operator_:
      return QStringLiteral("رزرو");
    case NotificationAudience::driver:
      return QStringLiteral("سفر");
    case NotificationAudience::general:
      break;
  }
  return QStringLiteral("اعلان");
}

std::optional<NotificationRoleSummary> NotificationInboxViewModel::summaryFor(NotificationAudience audience) const {
  QList<BrivelInboxNotification> matching;
  for (const BrivelInboxNotification& item : items_) {
    if (item.isRead()) continue;
    const NotificationAudience of = audienceFor(item);
    if (of == audience || (audience == NotificationAudience::operator_ && of == NotificationAudience::companion))
      matching.append(item);
  }
  if (matching.isEmpty()) return std::nullopt;
  QStringList statuses;
  for (const BrivelInboxNotification& item : matching) statuses.append(statusFor(item));
  for (const QString& status : {QStringLiteral("در انتظار"), QStringLiteral("پرداخت\u200cشده"), QStringLiteral("ثبت جدید"),
                                QStringLiteral("جدید")}) {
    if (!statuses.contains(status)) continue;
    return NotificationRoleSummary(int(statuses.count(status)), nounFor(audience), status);
  }
  return std::nullopt;
}

}  // namespace brivel
