// The inbox requests over real HTTP against the stand-in back end: pages, marking read, refusals,
// and the control call that makes a notification arrive.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/notifications/data/notification_inbox_repository.h"
#include "app/core/utils/state_error.h"
#include "tests/core/notifications/notification_fixture.h"

namespace brivel {
namespace {

using test::kInbox;
using test::runTask;

class NotificationInboxRepositoryTest : public test::NotificationFixture {
 protected:
  // Keeps the order of the page, so comparing with a list checks sorting as well as content.
  QList<qint64> ids(const BrivelInboxPage& page) {
    QList<qint64> out;
    for (const auto& item : page.items()) out.append(item.id());
    return out;
  }
};

TEST_F(NotificationInboxRepositoryTest, PageOfTheSignedInAccountNewestFirst) {
  signInAs(QStringLiteral("seller"));
  NotificationInboxRepository repository(http());
  const qint64 added = arrive(QStringLiteral("seller"), QStringLiteral("سفارش تازه"), QStringLiteral("/order/9100"));

  const BrivelInboxPage all = runTask(repository.fetch(50));
  // The new item comes before the seeded items 1 and 2. Item 2 is already read, which is why the
  // unread count is 2 and the filtered page below leaves it out.
  EXPECT_EQ(ids(all), (QList<qint64>{added, 1, 2}));
  EXPECT_EQ(all.totalCount(), 3);
  EXPECT_EQ(all.unreadCount(), 2);
  EXPECT_EQ(all.items().first().route(), QStringLiteral("/order/9100"));

  const BrivelInboxPage unread = runTask(repository.fetch(50, 1, true));
  EXPECT_EQ(ids(unread), (QList<qint64>{added, 1}));

  // The arguments are page size and then page index, and the index starts at 1. With one item per
  // page, page 2 holds the second newest item, which is 1.
  const BrivelInboxPage second = runTask(repository.fetch(1, 2));
  EXPECT_EQ(ids(second), (QList<qint64>{1}));

  const auto log = backend().requestLog();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.last().queryValue(QStringLiteral("pageIndex")), QStringLiteral("2"));
  EXPECT_EQ(log.last().queryValue(QStringLiteral("pageSize")), QStringLiteral("1"));
  // The filter is sent even when the caller leaves it out, so the back end need not assume a
  // default.
  EXPECT_EQ(log.last().queryValue(QStringLiteral("unreadOnly")), QStringLiteral("false"));
  EXPECT_TRUE(log.last().header("authorization").startsWith("Bearer "));

  // Another account sees only its own inbox.
  signInAs(QStringLiteral("driver"));
  // The repository is the same object as before. The account comes from the session behind http()
  // at the time of the request, so a repository can outlive a change of account.
  EXPECT_EQ(ids(runTask(repository.fetch(50))), (QList<qint64>{10}));
}

TEST_F(NotificationInboxRepositoryTest, MarkingReadOneAndAll) {
  signInAs(QStringLiteral("seller"));
  NotificationInboxRepository repository(http());
  const qint64 added = arrive(QStringLiteral("seller"), QStringLiteral("سفارش تازه"));

  runTask(repository.markRead(1));
  // Item 2 was read from the start and item 1 has just been marked, so the new item is the one
  // left.
  EXPECT_EQ(ids(runTask(repository.fetch(50, 1, true))), (QList<qint64>{added}));
  runTask(repository.markAllRead());
  const BrivelInboxPage page = runTask(repository.fetch(50));
  EXPECT_TRUE(ids(runTask(repository.fetch(50, 1, true))).isEmpty());
  EXPECT_EQ(page.unreadCount(), 0);

  // The log is emptied first, so that an empty log afterwards proves that ids of zero or below are
  // turned away before a request is made.
  backend().clearRequestLog();
  runTask(repository.markRead(0));
  runTask(repository.markRead(-5));
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(NotificationInboxRepositoryTest, RefusedEnvelopeIsAStateErrorWithTheServerSentence) {
  signInAs(QStringLiteral("seller"));
  NotificationInboxRepository repository(http());
  const QString sentence = QStringLiteral("صندوق اعلان در دسترس نیست.");
  for (const QString& path : {kInbox, kInbox + QStringLiteral("/1/read"), kInbox + QStringLiteral("/read-all")}) {
    backend::FaultRule rule;
    rule.path = path;
    // The refusal is carried by "isSuccess" in the body, so the repository has to look into the
    // envelope and cannot rely on transport errors alone.
    rule.body = QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), sentence}}).toJson();
    rule.contentType = "application/json";
    backend().addFault(rule);
  }
  // A generic lambda, because the calls may return tasks of different result types. The task is
  // moved into runTask, which rethrows what the task threw.
  const auto messageOf = [](auto task) {
    try {
      runTask(std::move(task));
    } catch (const StateError& error) {
      return error.message();
    }
    // Reached when the call succeeds. The text differs from the expected sentence, so the
    // comparison fails; an exception of another type leaves the lambda and fails the test.
    return QStringLiteral("no StateError");
  };
  EXPECT_EQ(messageOf(repository.fetch(50)), sentence);
  EXPECT_EQ(messageOf(repository.markRead(1)), sentence);
  EXPECT_EQ(messageOf(repository.markAllRead()), sentence);
}

TEST_F(NotificationInboxRepositoryTest, PageInsideAnEmptyDataIsReadFromTheReplyItself) {
  signInAs(QStringLiteral("seller"));
  NotificationInboxRepository repository(http());
  backend::FaultRule rule;
  rule.path = kInbox;
  // With an empty "data" the keys beside it are used as the page. BrivelInboxPage itself does not
  // unwrap envelopes, so this choice is made before the page is parsed. The usual page rules still
  // hold: the id "x" is dropped and "2" is read as 2.
  rule.body = R"({"isSuccess":true,"data":{},"list":[{"id":31},{"id":"x"}],"totalCount":4,"unreadCount":"2"})";
  rule.contentType = "application/json";
  backend().addFault(rule);
  const BrivelInboxPage page = runTask(repository.fetch(50));
  EXPECT_EQ(ids(page), (QList<qint64>{31}));
  EXPECT_EQ(page.totalCount(), 4);
  EXPECT_EQ(page.unreadCount(), 2);
}

TEST_F(NotificationInboxRepositoryTest, BackEndRefusesForeignItemsAndStrangers) {
  const test::SessionTokens driver = signIn(QStringLiteral("driver"));
  // Item 1 is in the seller's inbox. The driver gets the same 404 as for an id that is no number,
  // so the reply does not reveal that the item exists.
  EXPECT_EQ(sendJson("POST", api(kInbox + QStringLiteral("/1/read")), {}, driver.access).status, 404);
  EXPECT_EQ(sendJson("POST", api(kInbox + QStringLiteral("/abc/read")), {}, driver.access).status, 404);
  // No access token is passed here, which gives 401 and not 404.
  EXPECT_EQ(sendJson("GET", api(kInbox)).status, 401);

  const auto control = [&](const QJsonObject& body) { return sendJson("POST", api(QStringLiteral("/__control/notifications")), body); };
  // An unknown account and a missing title are both refused with 400, so a mistake in a test's
  // setup does not pass as an arrival.
  EXPECT_EQ(control({{QStringLiteral("account"), QStringLiteral("nobody")}, {QStringLiteral("title"), QStringLiteral("x")}}).status, 400);
  EXPECT_EQ(control({{QStringLiteral("account"), QStringLiteral("driver")}}).status, 400);
}

}  // namespace
}  // namespace brivel
