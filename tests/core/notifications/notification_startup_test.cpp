// What the application does with notifications after its first frame, with and without a stored
// session, and with the route of a toast that started it.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/notification_startup.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "tests/core/notifications/notification_fixture.h"

namespace brivel {
namespace {

using test::kInbox;
using test::runTask;
using test::waitUntil;

class NotificationStartupTest : public test::NotificationFixture {
 protected:
  void SetUp() override {
    NotificationFixture::SetUp();
    service_ = std::make_unique<BrivelNotificationService>(notifier_, http(), *tokens_, *secure_, preferences_, *channel_, clock_);
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
  }
  void TearDown() override {
    settle();
    inbox_.reset();
    service_.reset();
    NotificationFixture::TearDown();
  }

  void launchedBy(const QString& route) {
    notifier_.launch = QStringLiteral(R"({"route":"%1"})").arg(route);
    runTask(service_->bootstrapInstance());
  }
  void afterFirstFrame() {
    runTask(resumeNotificationsAfterFirstFrame(*service_, *inbox_, *tokens_, [this](const QString& route) { opened_.append(route); }));
  }

  std::unique_ptr<BrivelNotificationService> service_;
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  QStringList opened_;
};

TEST_F(NotificationStartupTest, WithoutASessionNothingPollsButTheLaunchRouteOpens) {
  launchedBy(QStringLiteral("/order/9001"));
  afterFirstFrame();
  EXPECT_EQ(requestsTo("GET", kInbox), 0);
  EXPECT_FALSE(service_->isSubscribed());
  EXPECT_FALSE(inbox_->isPolling());
  EXPECT_EQ(opened_, QStringList{QStringLiteral("/order/9001")});
}

TEST_F(NotificationStartupTest, WithASessionBothInboxesStartThenTheLaunchRouteOpens) {
  signInAs(QStringLiteral("seller"));
  launchedBy(QStringLiteral("/order/9001"));
  afterFirstFrame();
  EXPECT_TRUE(service_->isSubscribed());
  EXPECT_EQ(preferences_.textListValue(QStringLiteral("brivel.notifications.windows.seen_inbox_ids.v1")), QStringList{QStringLiteral("1")});
  EXPECT_TRUE(inbox_->isPolling());
  EXPECT_EQ(opened_, QStringList{QStringLiteral("/order/9001")});
  ASSERT_TRUE(waitUntil([&] { return inbox_->items().size() == 2; }));

  // Without a launching toast nothing is opened.
  opened_.clear();
  afterFirstFrame();
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(NotificationStartupTest, RefreshTokenAloneStillAsksAndStartsTheInbox) {
  const test::SessionTokens session = signIn(QStringLiteral("seller"));
  store_.values.insert(QStringLiteral("brivel_auth_session_v1"),
                       QStringLiteral(R"({"version":1,"access":null,"refresh":"%1"})").arg(session.refresh));
  afterFirstFrame();
  EXPECT_FALSE(service_->isSubscribed());
  EXPECT_EQ(service_->lastError(), QStringLiteral("برای فعالسازی اعلان ابتدا وارد حساب شوید."));
  EXPECT_TRUE(inbox_->isPolling());
}

// Each return to the foreground polls both inboxes once; being in front already, or leaving, polls
// nothing.
TEST_F(NotificationStartupTest, OnlyAReturnToTheForegroundPollsBothInboxes) {
  signInAs(QStringLiteral("seller"));
  afterFirstFrame();
  ASSERT_TRUE(waitUntil([&] { return inbox_->items().size() == 2; }));
  settle();
  AppLifecycle& lifecycle = AppLifecycle::instance();
  lifecycle.setState(Qt::ApplicationActive);
  {
    QObject hook;
    pollInboxesOnReturn(*service_, *inbox_, &hook);
    const int before = requestsTo("GET", kInbox);
    lifecycle.setState(Qt::ApplicationActive);  // in front already: no return
    settle();
    EXPECT_EQ(requestsTo("GET", kInbox), before);
    lifecycle.setState(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(requestsTo("GET", kInbox), before);
    lifecycle.setState(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == before + 2; }));
    settle();
    // A flip the other way and back is one more return, one more poll of each.
    lifecycle.setState(Qt::ApplicationHidden);
    lifecycle.setState(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == before + 4; }));
    settle();
  }
  // The hook ends with its context.
  const int after = requestsTo("GET", kInbox);
  lifecycle.setState(Qt::ApplicationInactive);
  lifecycle.setState(Qt::ApplicationActive);
  settle();
  EXPECT_EQ(requestsTo("GET", kInbox), after);
}

// A piece of news the desktop poll found is counted in the app at once, not at the inbox's own
// next poll 45 s later (the hub's news card follows the inbox).
TEST_F(NotificationStartupTest, NewsTheDesktopPollFindsRefreshesTheInbox) {
  signInAs(QStringLiteral("seller"));
  afterFirstFrame();
  ASSERT_TRUE(waitUntil([&] { return inbox_->items().size() == 2; }));
  settle();
  QObject hook;
  pollInboxesOnReturn(*service_, *inbox_, &hook);
  const int unread = inbox_->unreadCount();
  backend().store().insert(QStringLiteral("notifications"),
                           QJsonObject{{QStringLiteral("account"), QStringLiteral("seller")}, {QStringLiteral("title"), QStringLiteral("سفارش تازه")},
                                       {QStringLiteral("body"), QStringLiteral("یک سفارش ثبت شد.")}, {QStringLiteral("url"), QStringLiteral("/order/9002")},
                                       {QStringLiteral("isRead"), false}, {QStringLiteral("createDate"), QStringLiteral("2026-12-18T08:00:00")},
                                       {QStringLiteral("sentDate"), QStringLiteral("2026-12-18T08:00:00")}});
  runTask(service_->pollNow());
  ASSERT_TRUE(waitUntil([&] { return inbox_->unreadCount() == unread + 1; })) << "the inbox did not follow the arrival";
  settle();
}

// Signed out, a return asks the server nothing (it used to fetch the inbox and get a 401); the
// inbox joins in only once its session's poll runs.
TEST_F(NotificationStartupTest, AReturnWhileSignedOutAsksForNoInbox) {
  AppLifecycle& lifecycle = AppLifecycle::instance();
  lifecycle.setState(Qt::ApplicationActive);
  QObject hook;
  pollInboxesOnReturn(*service_, *inbox_, &hook);
  const auto returnToTheForeground = [&] {
    lifecycle.setState(Qt::ApplicationHidden);
    lifecycle.setState(Qt::ApplicationActive);
    settle();
  };
  returnToTheForeground();
  EXPECT_EQ(requestsTo("GET", kInbox), 0);

  // Signed in but the inbox not started: only the desktop poll asks.
  signInAs(QStringLiteral("seller"));
  returnToTheForeground();
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  EXPECT_FALSE(inbox_->isPolling());

  runTask(inbox_->start());
  const int started = requestsTo("GET", kInbox);
  returnToTheForeground();
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == started + 2; }));

  // The session's end stops the inbox's poll: its returns ask nothing again.
  signOut();
  inbox_->reset();
  const int ended = requestsTo("GET", kInbox);
  returnToTheForeground();
  EXPECT_EQ(requestsTo("GET", kInbox), ended);
}

// A sign-out while the stored session's notifications start up leaves nothing running.
TEST_F(NotificationStartupTest, ASignOutDuringStartUpLeavesNoPollRunning) {
  signInAs(QStringLiteral("seller"));
  delay(kInbox, 300);
  auto starting = resumeNotificationsAfterFirstFrame(*service_, *inbox_, *tokens_, [](const QString&) {});
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == 1; }));
  // What the session's end does.
  runTask(tokens_->clear());
  service_->unsubscribe();
  inbox_->reset();
  runTask(std::move(starting));
  EXPECT_FALSE(service_->isSubscribed());
  EXPECT_FALSE(inbox_->isPolling());
}

TEST_F(NotificationStartupTest, UnreadableSessionIsSwallowedAndTheLaunchRouteStillOpens) {
  launchedBy(QStringLiteral("/trip/4"));
  store_.failNext(test::FakeSecureStore::Op::Read, QStringLiteral("brivel_auth_session_v1"));
  afterFirstFrame();
  EXPECT_FALSE(inbox_->isPolling());
  EXPECT_EQ(opened_, QStringList{QStringLiteral("/trip/4")});
}

}  // namespace
}  // namespace brivel
