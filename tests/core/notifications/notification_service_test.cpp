// The notification service against the stand-in back end: which inbox items become desktop
// toasts and sounds, what it remembers, what a click does, and what survives a sign-out.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/notifications/brivel_notification_service.h"
#include "tests/core/notifications/notification_fixture.h"

namespace brivel {
namespace {

using test::kInbox;
using test::runTask;
using test::waitUntil;

// Key of the remembered ids in the preferences. The tests read it and also fill it in advance, so
// it has to match the service's own key letter for letter. Otherwise a list set up here would go
// unnoticed and the next poll would count as a first one.
const QString kSeenKey = QStringLiteral("brivel.notifications.windows.seen_inbox_ids.v1");

// Runs the service on the fixture's fakes and its HTTP client. Members of this class are destroyed
// before those of the base, so the service goes before the client, token storage and channel it
// was built on. By then the inherited TearDown has waited for open requests to end.
class NotificationServiceTest : public test::NotificationFixture {
 protected:
  // The base set-up has to come first: it creates the client, token storage, secure storage and
  // channel that are dereferenced for the constructor call.
  void SetUp() override {
    NotificationFixture::SetUp();
    service_ = std::make_unique<BrivelNotificationService>(notifier_, http(), *tokens_, *secure_, preferences_, *channel_, clock_);
    connect();
  }

  // The call inside is qualified because this method's name would hide QObject::connect. The
  // connection has no context object, so the lambda runs directly during the emit, and a test can
  // check routes_ right after a click without waiting.
  void connect() {
    QObject::connect(service_.get(), &BrivelNotificationService::routes, [this](const QString& route) { routes_.append(route); });
  }

  // An empty optional is not equal to an empty list, so comparing with nullopt checks that no list
  // is stored at all, not merely that it has no ids.
  std::optional<QStringList> seen() const { return preferences_.textListValue(kSeenKey); }
  // Ids are remembered as decimal text. The order is kept, because the tests check the order of
  // the stored list too.
  static QStringList texts(const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids) out.append(QString::number(id));
    return out;
  }
  // Looks into the back end's store directly, so polling it in waitUntil adds nothing to the
  // request log. The id must exist, as the result is dereferenced unchecked.
  bool isReadOnServer(qint64 id) { return backend().store().byId(QStringLiteral("notifications"), id)->value(QStringLiteral("isRead")).toBool(); }

  std::unique_ptr<BrivelNotificationService> service_;
  QStringList routes_;
};

TEST_F(NotificationServiceTest, FirstPollOnlyRecordsThenEachNewItemIsShownOnceOldestFirstWithItsSound) {
  signInAs(QStringLiteral("seller"));
  EXPECT_TRUE(runTask(service_->initialize()));
  EXPECT_TRUE(notifier_.shown.isEmpty());
  EXPECT_EQ(host_.soundRequests(), 0);
  EXPECT_EQ(seen(), QStringList{QStringLiteral("1")});
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  // A copy of the newest log entry, so requests logged later do not change it.
  const auto request = backend().requestLog().last();
  EXPECT_EQ(request.queryValue(QStringLiteral("unreadOnly")), QStringLiteral("true"));
  EXPECT_EQ(request.queryValue(QStringLiteral("pageSize")), QStringLiteral("50"));

  const qint64 older = arrive(QStringLiteral("seller"), QStringLiteral("اول"), QStringLiteral("/order/9100"));
  // Puts a second of back-end time between the two items, so that oldest first does not hang on
  // equal times.
  backend().advanceClock(std::chrono::seconds(1));
  const qint64 newer = arrive(QStringLiteral("seller"), QStringLiteral("دوم"), {}, QStringLiteral("order-9101"));
  runTask(service_->pollNow());

  ASSERT_EQ(notifier_.titles(), (QStringList{QStringLiteral("اول"), QStringLiteral("دوم")}));
  EXPECT_EQ(host_.soundRequests(), 2);  // one per toast; each restarts the sound on the host
  // The list runs newest first, the reverse of the order in which the toasts appeared.
  EXPECT_EQ(seen(), texts({newer, older, 1}));
  EXPECT_EQ(service_->lastError(), std::nullopt);

  const DesktopToast& first = notifier_.shown[0];
  EXPECT_EQ(first.body, QStringLiteral("اول (متن)"));
  // An item without a tag gets one made from its id, "inbox-" and the number. The expected message
  // has a different title on purpose of comparison: the toast id must not depend on it.
  EXPECT_EQ(first.id, BrivelPushMessage(QStringLiteral("x"), {}, std::nullopt, QStringLiteral("inbox-%1").arg(older)).notificationId());
  // Compared as parsed objects, so the order of keys in the text does not matter. The id travels
  // as a string, not as a number.
  EXPECT_EQ(QJsonDocument::fromJson(first.payload.value().toUtf8()).object(),
            (QJsonObject{{QStringLiteral("route"), QStringLiteral("/order/9100")},
                         {QStringLiteral("notificationId"), QString::number(older)}}));
  // Its own tag names the toast; without a route the payload still carries the id.
  EXPECT_EQ(notifier_.shown[1].id,
            BrivelPushMessage(QStringLiteral("x"), {}, std::nullopt, QStringLiteral("order-9101")).notificationId());
  // A missing key would read as Undefined, which differs from Null: the payload must hold the
  // route key with a null value.
  EXPECT_EQ(QJsonDocument::fromJson(notifier_.shown[1].payload.value().toUtf8()).object().value(QStringLiteral("route")),
            QJsonValue(QJsonValue::Null));

  runTask(service_->pollNow());
  EXPECT_EQ(notifier_.shown.size(), 2);
  EXPECT_EQ(host_.soundRequests(), 2);

  // The 45 s timer polls by itself.
  arrive(QStringLiteral("seller"), QStringLiteral("سوم"));
  // The three requests so far are the one from initialize and the two explicit polls. At 44 s the
  // timer must not have added a fourth.
  clock_.advance(std::chrono::seconds(44));
  EXPECT_EQ(requestsTo("GET", kInbox), 3);
  clock_.advance(std::chrono::seconds(1));
  // Waits for the end of the poll as well as for the toast, since a poll still has work to do
  // after showing one.
  ASSERT_TRUE(waitUntil([&] { return notifier_.shown.size() == 3 && !service_->isPolling(); }));
  EXPECT_EQ(notifier_.shown.last().title, QStringLiteral("سوم"));
  EXPECT_EQ(host_.soundRequests(), 3);
}

TEST_F(NotificationServiceTest, RemembersAtMostTwoHundredIdsTheLatestPageFirst) {
  signInAs(QStringLiteral("seller"));
  QList<qint64> remembered;
  // These are 199 ids. With the two unread items in front the list would have 201, so exactly one,
  // the last (5199), has to fall off.
  for (qint64 id = 5001; id <= 5199; ++id) remembered.append(id);
  preferences_.setTextList(kSeenKey, texts(remembered));
  const qint64 added = arrive(QStringLiteral("seller"), QStringLiteral("تازه"));

  // Polls without initialize. Because a list is already stored, this is not treated as a first
  // poll and toasts are shown.
  runTask(service_->pollNow());

  // Both unread items were not remembered: both are shown, oldest first.
  EXPECT_EQ(notifier_.titles(), (QStringList{QStringLiteral("سفارش جدید ثبت شد"), QStringLiteral("تازه")}));
  const QStringList stored = seen().value();
  ASSERT_EQ(stored.size(), 200);
  EXPECT_EQ(stored.mid(0, 3), texts({added, 1, 5001}));
  EXPECT_EQ(stored.last(), QStringLiteral("5198"));
}

TEST_F(NotificationServiceTest, ClickedToastMarksItsItemReadAndPublishesItsRoute) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->initialize());
  // The route has no leading slash here; it is published and kept with one, as "/order/9100".
  const qint64 id = arrive(QStringLiteral("seller"), QStringLiteral("سفارش"), QStringLiteral("order/9100"));
  runTask(service_->pollNow());
  ASSERT_EQ(notifier_.shown.size(), 1);

  notifier_.click(0);
  EXPECT_EQ(routes_, QStringList{QStringLiteral("/order/9100")});
  // The route is published during the click itself, but marking the item read is a request that
  // ends later, hence the wait.
  ASSERT_TRUE(waitUntil([&] { return isReadOnServer(id); }));
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/%1/read").arg(id)), 1);
  // The same route is also kept as pending, and taking it empties it: the second call gets
  // nothing.
  EXPECT_EQ(service_->takePendingRoute(), QStringLiteral("/order/9100"));
  EXPECT_EQ(service_->takePendingRoute(), std::nullopt);

  // Payloads of other shapes.
  backend().clearRequestLog();
  struct Case {
    const char* payload;
    // No value means that the click must publish nothing.
    std::optional<QString> route;
  };
  const Case cases[] = {
      {"/reserve/5", QStringLiteral("/reserve/5")},  // plain text is the route itself
      {R"(["a"])", QStringLiteral(R"(["a"])")},      // JSON that is no object too
      {R"({"route":null,"notificationId":"0"})", std::nullopt},
      {R"({"route":"/trip/1","notificationId":"abc"})", QStringLiteral("/trip/1")},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    routes_.clear();
    Q_EMIT notifier_.activated(QString::fromUtf8(c.payload));
    EXPECT_EQ(routes_, c.route ? QStringList{*c.route} : QStringList{}) << c.payload;
  }
  // A payload without a route still marks its item read. Waiting for this request also gives a
  // wrong one for id 0, started by an earlier case, the chance to show up in the log.
  Q_EMIT notifier_.activated(QStringLiteral(R"({"notificationId":"2"})"));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", kInbox + QStringLiteral("/2/read")) == 1; }));
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/0/read")), 0);
}

TEST_F(NotificationServiceTest, ToastThatStartedTheApplicationLeavesItsRouteForTheFirstFrame) {
  signInAs(QStringLiteral("seller"));
  // Has to be set before the bootstrap, which picks up the launching toast's payload.
  notifier_.launch = QStringLiteral(R"({"route":"/order/9001","notificationId":"1"})");
  runTask(service_->bootstrapInstance());

  EXPECT_EQ(service_->lastError(), std::nullopt);
  EXPECT_EQ(notifier_.initializations.size(), 1);
  EXPECT_EQ(notifier_.initializations[0].appName, QStringLiteral("بریول"));
  EXPECT_EQ(notifier_.initializations[0].appUserModelId, QStringLiteral("Pet.Brivel.Provider"));
  EXPECT_EQ(notifier_.initializations[0].toastActivatorGuid, QStringLiteral("56F12610-85C5-4D3C-BFEA-1CDCE62E31D9"));
  EXPECT_EQ(store_.values.value(QStringLiteral("brivel.push.device_key.v1")).size(), 36);
  EXPECT_EQ(service_->takePendingRoute(), QStringLiteral("/order/9001"));
  ASSERT_TRUE(waitUntil([&] { return isReadOnServer(1); }));

  // The set-up runs once per process, however often it is asked for.
  runTask(service_->initialize());
  EXPECT_EQ(notifier_.initializations.size(), 1);
}

TEST_F(NotificationServiceTest, InitializeNeedsAnAccessTokenAndStartsOneTimer) {
  EXPECT_FALSE(runTask(service_->initialize()));
  EXPECT_EQ(service_->lastError(), QStringLiteral("برای فعالسازی اعلان ابتدا وارد حساب شوید."));
  EXPECT_EQ(requestsTo("GET", kInbox), 0);
  EXPECT_FALSE(service_->isSubscribed());

  signInAs(QStringLiteral("seller"));
  EXPECT_TRUE(runTask(service_->initialize()));
  // The second call polls again but adds no timer, which is why the log ends at two requests.
  EXPECT_TRUE(runTask(service_->initialize()));
  EXPECT_EQ(service_->lastError(), std::nullopt);
  EXPECT_EQ(clock_.activeTimers(), 1);

  service_->unsubscribe();
  EXPECT_EQ(clock_.activeTimers(), 0);
  // Unsubscribing removes the remembered ids, so the next account starts with a first poll that
  // only records.
  EXPECT_EQ(seen(), std::nullopt);
  // Five minutes would cover six ticks of a 45 s timer.
  clock_.advance(std::chrono::minutes(5));
  EXPECT_EQ(requestsTo("GET", kInbox), 2);
}

TEST_F(NotificationServiceTest, FailedSetUpIsKeptAndReported) {
  notifier_.failInitialize = true;
  runTask(service_->bootstrapInstance());
  EXPECT_EQ(service_->lastError(), QStringLiteral("راهاندازی اعلان در شروع برنامه انجام نشد."));

  signInAs(QStringLiteral("seller"));
  // A valid session does not help: the failed set-up is not tried again, so the notifier still
  // counts one initialization, and the error now has different wording.
  EXPECT_FALSE(runTask(service_->initialize()));
  EXPECT_EQ(service_->lastError(), QStringLiteral("راهاندازی اعلان ناموفق بود."));
  EXPECT_EQ(notifier_.initializations.size(), 1);
}

TEST_F(NotificationServiceTest, FailedPollShowsNothingAndOffersItsItemsAgain) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->initialize());
  arrive(QStringLiteral("seller"), QStringLiteral("تازه"));

  // The fault applies to one request, so the next poll gets a real answer.
  fail(kInbox, 503);
  runTask(service_->pollNow());
  EXPECT_TRUE(notifier_.shown.isEmpty());
  EXPECT_EQ(seen(), QStringList{QStringLiteral("1")});
  EXPECT_EQ(service_->lastError(), QStringLiteral("بهروزرسانی اعلان\u200cهای ویندوز ناموفق بود."));

  notifier_.failShows = 1;  // the desktop refuses the toast
  runTask(service_->pollNow());
  EXPECT_TRUE(notifier_.shown.isEmpty());
  // A refused toast leaves the item out of the remembered ids; storing it would mean the user
  // never sees it.
  EXPECT_EQ(seen(), QStringList{QStringLiteral("1")});

  runTask(service_->pollNow());
  EXPECT_EQ(notifier_.titles(), QStringList{QStringLiteral("تازه")});
  EXPECT_EQ(service_->lastError(), std::nullopt);
}

TEST_F(NotificationServiceTest, TimerTickDuringARunningPollStartsNoSecondRequest) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->initialize());
  backend().clearRequestLog();
  delay(kInbox, 300);

  auto running = service_->pollNow();
  EXPECT_TRUE(service_->isPolling());
  // The test clock jumps without real time passing, so the tick falls while the answer is still
  // held back by 300 ms.
  clock_.advance(std::chrono::seconds(45));
  auto second = service_->pollNow();
  runTask(std::move(running));
  runTask(std::move(second));
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  EXPECT_FALSE(service_->isPolling());
}

// Regression: a poll in flight at sign-out stored the old account's ids after unsubscribe had
// cleared them, so the next account's first poll showed toasts (or missed its own).
TEST_F(NotificationServiceTest, PollInFlightAtSignOutStoresNothingForTheNextAccount) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->initialize());
  arrive(QStringLiteral("seller"), QStringLiteral("دیرهنگام"));
  delay(kInbox, 400);

  auto running = service_->pollNow();
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == 1; }));
  // The order of a real change of account: when the old answer arrives a token is stored again,
  // but it is the driver's. Finding some token is therefore not enough for the poll to go on.
  service_->unsubscribe();
  signOut();
  signInAs(QStringLiteral("driver"));
  runTask(std::move(running));

  EXPECT_TRUE(notifier_.shown.isEmpty());
  // Had the old poll stored its ids, the driver's poll below would not count as a first one and
  // would show toasts.
  EXPECT_EQ(seen(), std::nullopt);
  EXPECT_EQ(service_->lastError(), std::nullopt);

  // The driver's first poll records its own unread items without a toast.
  EXPECT_TRUE(runTask(service_->initialize()));
  EXPECT_TRUE(notifier_.shown.isEmpty());
  EXPECT_EQ(seen(), QStringList{QStringLiteral("10")});
}

TEST_F(NotificationServiceTest, AccountChangeBetweenTwoToastsStopsThePoll) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->initialize());
  arrive(QStringLiteral("seller"), QStringLiteral("الف"));
  backend().advanceClock(std::chrono::seconds(1));
  arrive(QStringLiteral("seller"), QStringLiteral("ب"));
  // Gets the driver's token without storing it, so the seller stays signed in until the callback
  // saves it.
  const QString driver = signIn(QStringLiteral("driver")).access;

  // Another account signs in while the first toast is on its way.
  std::optional<QCoro::Task<void>> switching;
  // The task is kept outside the callback so that it can be awaited after the poll. The check
  // starts the save once, even if a second toast were shown.
  notifier_.onShown = [&](const DesktopToast&) {
    if (!switching) switching.emplace(tokens_->save(driver, std::nullopt));
  };
  runTask(service_->pollNow());
  runTask(std::move(*switching));

  EXPECT_EQ(notifier_.titles(), QStringList{QStringLiteral("الف")});
  // Not even the item already shown is remembered, because the poll stops before it stores
  // anything.
  EXPECT_EQ(seen(), QStringList{QStringLiteral("1")});
}

}  // namespace
}  // namespace brivel
