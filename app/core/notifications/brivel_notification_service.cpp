/*
 * Carries unread inbox items to desktop toasts, and clicks on those toasts back to routes and read
 * marks. initialize() waits for the shared set-up, polls once and leaves a repeating timer that
 * calls pollNow(). A poll fetches a page, subtracts the ids in seenStore_, sends the remainder
 * through showMessage() and then stores the ids. localPayload() writes what openLocalPayload()
 * reads back after a click. Both long coroutines note the account generation and
 * subscriptionEpoch_ at their start and compare them again after waits, since a sign-out can run
 * in between.
 */
#include "app/core/notifications/brivel_notification_service.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <exception>

#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/desktop_notifier.h"
#include "app/core/platform/host_channel.h"
#include "app/core/platform/preferences.h"
#include "channel/channel_names.h"

namespace brivel {
namespace {

// Rethrowing is the way to reach the text inside an exception_ptr. `error` must not be null, so
// callers test it first.
QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// A missing, an empty and a whitespace-only token all count as signed out.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

BrivelNotificationService::BrivelNotificationService(DesktopNotifier& notifier, HttpClient& client, TokenStorage& tokens,
                                                     AppSecureStorage& secure, Preferences& preferences,
                                                     const HostChannel& host, TimerSource& timers, QObject* parent)
    : QObject(parent),
      notifier_(notifier),
      tokens_(tokens),
      host_(host),
      timers_(timers),
      inboxRepository_(client),
      deviceKeyStore_(secure, preferences),
      seenStore_(preferences) {}

BrivelNotificationService::~BrivelNotificationService() = default;

BrivelNotificationService& BrivelNotificationService::instance() {
  // Lives as long as the process, like the router that its routes feed.
  static auto* service = new BrivelNotificationService(
      DesktopNotifier::instance(), DioClient::instance().httpClient(), TokenStorage::instance(),
      AppSecureStorage::instance(), Preferences::instance(), HostChannel::instance(), TimerSource::system());
  return *service;
}

QCoro::Task<void> BrivelNotificationService::bootstrap() { co_await instance().bootstrapInstance(); }

QCoro::Task<void> BrivelNotificationService::bootstrapInstance() {
  // The service can be destroyed during a wait. `self` turns null then, and no member may be
  // touched after that.
  QPointer self(this);
  std::exception_ptr failure;
  try {
    co_await ensureLocalNotifications();
    if (!self) co_return;
    // The key itself is not used here; the call makes sure that one exists in the secure store.
    co_await deviceKeyStore_.readOrCreate();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !failure) co_return;
  lastError_ = kBootstrapFailed;
  qDebug().noquote() << "Brivel notification bootstrap failed: " + describe(failure);
}

QCoro::Task<void> BrivelNotificationService::ensureLocalNotifications() {
  // One set-up per process; a failed one stays failed.
  if (!localReady_) localReady_ = SharedTask<void>::start(initializeLocalNotifications());
  // This copy keeps the shared task alive while waiting, even if the service and its localReady_
  // are destroyed meanwhile.
  const std::shared_ptr<SharedTask<void>> ready = localReady_;
  co_await ready->wait();
}

QCoro::Task<void> BrivelNotificationService::initializeLocalNotifications() {
  if (!clickHandlerConnected_) {
    clickHandlerConnected_ = true;
    // Connected before the notifier starts, so an activation signalled during its set-up is not
    // lost.
    connect(&notifier_, &DesktopNotifier::activated, this, &BrivelNotificationService::openLocalPayload);
  }
  QPointer self(this);
  DesktopNotifierSettings settings;
  settings.appName = kAppName;
  settings.appUserModelId = QString::fromLatin1(kAppUserModelId);
  settings.toastActivatorGuid = QString::fromLatin1(kToastActivatorGuid);
  co_await notifier_.initialize(settings);
  if (!self) co_return;
  // A click that started the application takes the same path as a live one. If nothing listens to
  // routes() yet, the route waits in pendingRoute_.
  if (const std::optional<QString> launch = notifier_.launchPayload()) openLocalPayload(*launch);
}

QCoro::Task<bool> BrivelNotificationService::initialize() {
  QPointer self(this);
  lastError_.reset();
  // A sign-out (or another sign-in) while this runs leaves no timer of the old account behind.
  const qint64 account = tokens_.accountGeneration();
  const quint64 epoch = subscriptionEpoch_;
  // Reads members through `this`, so `self` has to be tested first, as in `!self || stale()`.
  const auto stale = [&] { return tokens_.accountGeneration() != account || subscriptionEpoch_ != epoch; };
  std::exception_ptr failure;
  try {
    co_await ensureLocalNotifications();
    if (!self || stale()) co_return false;
    const std::optional<QString> access = co_await tokens_.accessToken();
    if (!self || stale()) co_return false;
    if (isBlank(access)) {
      lastError_ = kSignInFirst;
      co_return false;
    }
    // A poll handles its own failures. A failed first poll therefore still leads to the timer and
    // to true, with the reason in lastError_.
    co_await pollWindowsInbox();
    if (!self || stale()) co_return false;
    // A repeated call finds the timer and keeps it, so two timers never poll side by side.
    if (!pollTimer_) {
      pollTimer_ = timers_.createTimer(this);
      connect(pollTimer_, &Timer::timeout, this, [this] { pollNow(); });
      pollTimer_->startRepeating(kPollInterval);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (!failure) co_return true;
  // A text set during the waits, for instance by bootstrapInstance() or a poll, is kept over the
  // general one.
  if (!lastError_) lastError_ = kInitializeFailed;
  qDebug().noquote() << "Brivel notification initialization failed: " + describe(failure);
  co_return false;
}

void BrivelNotificationService::unsubscribe() {
  // Makes a suspended poll or initialize() stop when it resumes. Without it, a poll could store
  // the old ids again after the clear below, or initialize() could create a new timer.
  ++subscriptionEpoch_;
  if (pollTimer_) {
    pollTimer_->stop();
    // Deleting the timer also nulls the QPointer, so isSubscribed() turns false and the next
    // initialize() creates a new one.
    delete pollTimer_.data();
  }
  // A failure to clear the list is logged and does not reach the sign-out that called.
  try {
    seenStore_.clear();
  } catch (const std::exception& error) {
    qDebug().noquote() << "Brivel Windows Inbox cursor clear failed: " + QString::fromUtf8(error.what());
  }
}

QCoro::Task<void> BrivelNotificationService::pollNow() { co_await pollWindowsInbox(); }

QCoro::Task<void> BrivelNotificationService::pollWindowsInbox() {
  // Marked before the first wait, so a tick that lands while the token is read starts nothing.
  if (polling_) co_return;
  polling_ = true;
  QPointer self(this);
  // A poll belongs to the account and the subscription it started under: after a sign-out or a
  // change of account it stores no ids and shows nothing more.
  const qint64 account = tokens_.accountGeneration();
  const quint64 epoch = subscriptionEpoch_;
  const auto stale = [&] { return tokens_.accountGeneration() != account || subscriptionEpoch_ != epoch; };

  std::exception_ptr failure;
  try {
    const std::optional<QString> access = co_await tokens_.accessToken();
    if (!self) co_return;
    // Without a token the poll ends quietly: no request is sent and lastError_ stays as it was.
    if (!isBlank(access) && !stale()) {
      const BrivelInboxPage page = co_await inboxRepository_.fetch(kPageSize, 1, true);
      if (!self) co_return;
      if (!stale()) {
        const std::optional<QList<qint64>> seen = seenStore_.read();
        QList<qint64> ids;
        for (const BrivelInboxNotification& item : page.items()) ids.append(item.id());
        // No stored list differs from an empty one. Without a list the ids are recorded and no
        // toast appears, so a backlog does not flood the desktop; with an empty list every item on
        // the page counts as fresh.
        if (!seen) {
          seenStore_.save(ids);
        } else {
          const QSet<qint64> known(seen->begin(), seen->end());
          QList<BrivelInboxNotification> fresh;
          for (const BrivelInboxNotification& item : page.items())
            if (!known.contains(item.id())) fresh.append(item);
          bool interrupted = false;
          // Walks the page backwards. With 7 stored and a page of 9, 8, 7, the fresh items are 9
          // and 8; 8 is shown first, then 9.
          for (auto it = fresh.crbegin(); it != fresh.crend(); ++it) {
            const QString id = QString::number(it->id());
            // The id serves as the server id for marking the item read later. An item 42 without a
            // tag gets "inbox-42".
            BrivelPushMessage message(it->title(), it->body(), it->route(),
                                      it->tag().value_or(QStringLiteral("inbox-") + id), id);
            co_await showMessage(std::move(message));
            if (!self) co_return;
            // Checked after each toast, because a sign-out can land between two. The remaining
            // items are dropped and no ids are stored.
            if (stale()) {
              interrupted = true;
              break;
            }
          }
          if (!interrupted) {
            // The page's ids go first, since save() keeps the front of the list and cuts the
            // oldest at its limit. Repeats are harmless: 9, 8, 7 plus a stored 7 becomes 9, 8, 7.
            seenStore_.save(ids + *seen);
            lastError_.reset();
            // Emitted while polling_ is still true, so a directly connected slot that calls
            // pollNow() starts nothing.
            if (!fresh.isEmpty()) Q_EMIT arrived();
          }
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Reached after success and failure alike while the service lives. If it were skipped, every
  // later poll would return at the top.
  polling_ = false;
  if (!failure) co_return;
  qDebug().noquote() << "Brivel Windows Inbox polling failed: " + describe(failure);
  // A failure that belongs to a previous account is logged but not shown to the current one.
  if (!stale()) lastError_ = kPollFailed;
}

// Takes the message by value, because the coroutine can outlive the caller's object. A failed
// set-up throws here and ends the running poll as failed.
QCoro::Task<void> BrivelNotificationService::showMessage(BrivelPushMessage message) {
  QPointer self(this);
  co_await ensureLocalNotifications();
  if (!self) co_return;
  DesktopToast toast(message.notificationId(), message.title(), message.body(), localPayload(message));
  co_await notifier_.show(std::move(toast));
  if (!self) co_return;
  // Not awaited; every toast asks once, and each request restarts the sound on the host.
  playWindowsNotificationSound();
}

// Uses no member after the wait, so it needs no QPointer although nobody awaits it. A failure is
// only logged; the toast is already up.
QCoro::Task<void> BrivelNotificationService::playWindowsNotificationSound() {
  const MethodResult result =
      co_await host_.invokeMethod(QString::fromLatin1(kNotificationAudioChannel), QString::fromLatin1(kPlayNotifSoundMethod));
  if (result.isSuccess()) co_return;
  if (result.isNotImplemented())
    qDebug().noquote() << "Brivel Windows notification audio channel missing: not implemented";
  else
    qDebug().noquote() << "Brivel Windows notification audio failed: " + QString::fromStdString(result.errorMessage());
}

// Missing parts are written as JSON null, so both keys are present. Server id 42 without a route
// gives {"notificationId":"42","route":null}.
std::optional<QString> BrivelNotificationService::localPayload(const BrivelPushMessage& message) {
  if (!message.route() && !message.serverId()) return std::nullopt;
  const auto valueOf = [](const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null); };
  const QJsonObject payload{{QStringLiteral("route"), valueOf(message.route())},
                            {QStringLiteral("notificationId"), valueOf(message.serverId())}};
  return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

void BrivelNotificationService::openLocalPayload(const QString& payload) {
  if (payload.isEmpty()) return;
  QJsonParseError error{};
  // Text such as "/orders" does not parse and an array is no object; both fall through to the last
  // line.
  const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
  if (error.error == QJsonParseError::NoError && document.isObject()) {
    openMessage(BrivelPushMessage::fromMap(document.object()));
    return;
  }
  // A payload that is not a JSON object is the route itself.
  openRoute(payload);
}

// The route is published first and does not wait for the server. A server id of "42" marks item 42
// read; a missing one, "abc" or "0" only opens the route.
void BrivelNotificationService::openMessage(const BrivelPushMessage& message) {
  openRoute(message.route());
  bool ok = false;
  const qint64 id = message.serverId().value_or(QString()).toLongLong(&ok);
  if (ok && id > 0) markInboxRead(id);
}

void BrivelNotificationService::openRoute(const std::optional<QString>& route) {
  if (!route || route->isEmpty()) return;
  // Stored before the signal, so a slot can already take it. A newer click replaces a route that
  // nobody has taken.
  pendingRoute_ = route;
  Q_EMIT routes(*route);
}

// Catches everything because openMessage() does not await it, so a failure would otherwise go
// unnoticed.
QCoro::Task<void> BrivelNotificationService::markInboxRead(qint64 id) {
  std::exception_ptr failure;
  try {
    co_await inboxRepository_.markRead(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) qDebug().noquote() << "Brivel Inbox mark-read failed: " + describe(failure);
}

// The exchange leaves the member empty, so a second call returns nothing; moving out of the
// optional alone would leave it engaged.
std::optional<QString> BrivelNotificationService::takePendingRoute() { return std::exchange(pendingRoute_, std::nullopt); }

}  // namespace brivel
