// Reading inbox items, pages and toast messages from the back end's JSON, the toast identifier,
// and the two small stores of the notification service.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "app/core/notifications/data/push_device_key_store.h"
#include "app/core/notifications/data/windows_inbox_seen_store.h"
#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/domain/brivel_push_message.h"
#include "app/core/platform/app_secure_storage.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// Malformed text gives a null document, and its object() is empty, so a typo in a literal shows up
// as missing fields and not as a parse failure.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(InboxRecords, PageReadsItsOwnListAndSkipsWhatIsNoItem) {
  struct Case {
    const char* name;
    const char* json;
    QList<qint64> ids;
    int total;
    int unread;
  };
  // The totals are read from their own keys and not counted from the list: the row with the single
  // item 6 still expects a total of 0. Numbers may come as text, so "9" gives 9. In the last row
  // 0, -3, "abc" and a missing id are dropped, "17" is parsed and 17.9 is cut to 17. Both stay,
  // since a page does not remove duplicates.
  const Case cases[] = {
      {"an envelope is no page", R"({"isSuccess":true,"data":{"list":[{"id":1},{"id":2}],"totalCount":2,"unreadCount":1}})", {}, 0, 0},
      {"page itself", R"({"list":[{"id":3},{"id":4}],"totalCount":"9","unreadCount":5})", {3, 4}, 9, 5},
      {"list not a list", R"({"list":{"id":1},"totalCount":1})", {}, 1, 0},
      {"no list, items is no alternative", R"({"items":[{"id":1}]})", {}, 0, 0},
      {"elements that are no objects", R"({"list":["x",5,null,{"id":6}]})", {6}, 0, 0},
      {"ids that are no ids", R"({"list":[{"id":0},{"id":-3},{"id":"abc"},{},{"id":"17"},{"id":17.9}]})", {17, 17}, 0, 0},
  };
  for (const Case& c : cases) {
    const BrivelInboxPage page = BrivelInboxPage::fromJson(json(c.json));
    QList<qint64> ids;
    for (const auto& item : page.items()) ids.append(item.id());
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_EQ(page.totalCount(), c.total) << c.name;
    EXPECT_EQ(page.unreadCount(), c.unread) << c.name;
  }
}

TEST(InboxRecords, ItemFieldsFallBackToTheirDefaults) {
  // An id is enough to build an item. Title and body fall back to text, while the other fields
  // stay nullopt, so callers can tell an absent route or date from a given one.
  const auto item = BrivelInboxNotification::fromJson(json(R"({"id":5})"));
  EXPECT_EQ(item.title(), QStringLiteral("بریول"));
  EXPECT_EQ(item.body(), QString());
  EXPECT_FALSE(item.isRead());
  EXPECT_EQ(item.route(), std::nullopt);
  EXPECT_EQ(item.tag(), std::nullopt);
  EXPECT_EQ(item.type(), std::nullopt);
  EXPECT_EQ(item.createDate(), std::nullopt);

  struct Flag {
    const char* json;
    bool read;
  };
  // Just the JSON boolean true and the word "true" in whatever letter case count as read. The
  // number 1 and "yes" leave the item unread.
  for (const Flag& f : {Flag{R"({"isRead":"TRUE"})", true}, Flag{R"({"isRead":true})", true}, Flag{R"({"isRead":1})", false},
                        Flag{R"({"isRead":"yes"})", false}, Flag{R"({"isRead":null})", false}})
    EXPECT_EQ(BrivelInboxNotification::fromJson(json(f.json)).isRead(), f.read) << f.json;

  // Blank text and the word "null", even with spaces around it, are treated as if the key were
  // absent. The title then gets its default, the body becomes an empty string, and tag and type
  // become nullopt.
  const auto blank = BrivelInboxNotification::fromJson(json(R"({"title":"   ","body":"null","tag":" null ","type":""})"));
  EXPECT_EQ(blank.title(), QStringLiteral("بریول"));
  EXPECT_EQ(blank.body(), QString());
  EXPECT_EQ(blank.tag(), std::nullopt);
  EXPECT_EQ(blank.type(), std::nullopt);

  // The text carries no offset, so the reader has to supply one: 12600 seconds is 3.5 hours, or
  // UTC+03:30. QDateTime compares instants, so 09:40 there equals 06:10 UTC, and reading the text
  // as UTC or as the machine's local time could fail here.
  const auto dated = BrivelInboxNotification::fromJson(
      json(R"({"createDate":"2025-03-10T09:40:00","sentDate":"yesterday"})"));
  // An assertion and not an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(dated.createDate());
  EXPECT_EQ(*dated.createDate(), QDateTime(QDate(2025, 3, 10), QTime(9, 40), Qt::OffsetFromUTC, 12600)) << "Tehran's wall clock";
  EXPECT_EQ(dated.sentDate(), std::nullopt);
}

TEST(InboxRecords, RoutesBecomeInAppPathsAndExternalLinksNone) {
  struct Case {
    const char* json;
    std::optional<QString> route;
  };
  // A type counts as a push code when, after trimming, it starts with "Push" in exactly that case
  // and holds no underscore, as "pushTrip" and "Push_Trip" show. The code replaces an "ntype"
  // already in the query and leaves other parameters alone: "/driver?x=1&ntype=old" with "
  // PushTrip " gives "/driver?x=1&ntype=PushTrip". With no usable route the code is attached to
  // "/", even when an external link was refused.
  const Case cases[] = {
      {R"({"route":"reserve/5"})", QStringLiteral("/reserve/5")},
      {R"({"route":"/reserve/5"})", QStringLiteral("/reserve/5")},
      {R"({"route":"https://evil.example/x"})", std::nullopt},
      {R"({"route":"//evil.example/x"})", std::nullopt},
      {R"({"route":"mailto:someone@example.com"})", std::nullopt},
      {R"({"route":"/bad%zzescape"})", std::nullopt},
      {R"({"route":"  "})", std::nullopt},
      // Any letter case of the key; "url" is looked at before "route".
      {R"({"URL":"/order/7","route":"/reserve/1"})", QStringLiteral("/order/7")},
      {R"({"Link":"trip/3"})", QStringLiteral("/trip/3")},
      {R"({"deeplink":"/driver"})", QStringLiteral("/driver")},
      // A push type code goes into the query as "ntype".
      {R"({"route":"/reserve/12","type":"PushRegisterReserveCompanion"})",
       QStringLiteral("/reserve/12?ntype=PushRegisterReserveCompanion")},
      {R"({"type":"PushRegisterReserveCompanion"})", QStringLiteral("/?ntype=PushRegisterReserveCompanion")},
      {R"({"route":"/driver?x=1&ntype=old","type":" PushTrip "})", QStringLiteral("/driver?x=1&ntype=PushTrip")},
      {R"({"route":"/trip/1","type":"pushTrip"})", QStringLiteral("/trip/1")},
      {R"({"route":"/trip/1","type":"Push_Trip"})", QStringLiteral("/trip/1")},
      {R"({"type":"PushTrip2","url":"https://x.example"})", QStringLiteral("/?ntype=PushTrip2")},
  };
  for (const Case& c : cases) {
    // The same object goes through both readers, so a toast and its inbox item must lead to the
    // same place. A route rule changed in one class has to hold in the other.
    EXPECT_EQ(BrivelPushMessage::fromMap(json(c.json)).route(), c.route) << c.json;
    EXPECT_EQ(BrivelInboxNotification::fromJson(json(c.json)).route(), c.route) << c.json;
  }
}

TEST(InboxRecords, ToastIdentifierFollowsTagThenServerIdThenContent) {
  const BrivelPushMessage a(QStringLiteral("الف"), QStringLiteral("ب"), QStringLiteral("/x"), QStringLiteral("inbox-7"));
  // Everything but the tag differs from the first message, and this one has a server id as well.
  // Equal identifiers therefore show that the tag wins over the id and that the content plays no
  // part once a tag is there.
  const BrivelPushMessage b(QStringLiteral("دیگر"), QString(), std::nullopt, QStringLiteral("inbox-7"), QStringLiteral("9"));
  EXPECT_EQ(a.notificationId(), b.notificationId());

  // 32-bit FNV-1a over UTF-16 code units, kept to 31 bits.
  const auto hash = [](const QString& text) {
    quint32 h = 0x811C9DC5u;
    // Masking in each round gives the same result as masking once at the end, because the low 31
    // bits of a product depend on just the low 31 bits of its factors. For "a" the full hash is
    // 0xE40C292C, which the mask turns into 0x640C292C, or 1678518572.
    for (QChar c : text) h = ((h ^ c.unicode()) * 16777619u) & 0x7FFFFFFFu;
    // Zero is replaced by 1, so the identifier stays in the range 1 to 2147483647.
    return int(h == 0 ? 1 : h);
  };
  EXPECT_EQ(a.notificationId(), hash(QStringLiteral("inbox-7")));
  EXPECT_EQ(BrivelPushMessage(QStringLiteral("t"), QStringLiteral("b"), std::nullopt, std::nullopt, QStringLiteral("42")).notificationId(),
            hash(QStringLiteral("42")));
  // Without tag and server id the text hashed is title, body and route joined by "|". An absent
  // route still leaves its separator, hence the trailing bar.
  EXPECT_EQ(BrivelPushMessage(QStringLiteral("t"), QStringLiteral("b")).notificationId(), hash(QStringLiteral("t|b|")));
  EXPECT_EQ(BrivelPushMessage(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("/r")).notificationId(),
            hash(QStringLiteral("t|b|/r")));
  for (const char* tag : {"a", "inbox-1", "سفارش", "x|y|z"}) {
    const int id = BrivelPushMessage(QStringLiteral("t"), {}, std::nullopt, QString::fromUtf8(tag)).notificationId();
    EXPECT_GE(id, 1) << tag;
    EXPECT_LE(id, 2147483647) << tag;
  }
}

TEST(InboxRecords, MessageFromAToastPayloadReadsKeysInAnyCase) {
  // The number 42 under "notificationId" becomes the text "42", since the server id is kept as a
  // string and may later be hashed as one.
  const auto message =
      BrivelPushMessage::fromMap(json(R"({"Title":"سلام","BODY":"null","tag":"t1","notificationId":42,"route":"/order/5"})"));
  EXPECT_EQ(message.title(), QStringLiteral("سلام"));
  EXPECT_EQ(message.body(), QString());
  EXPECT_EQ(message.tag(), QStringLiteral("t1"));
  EXPECT_EQ(message.serverId(), QStringLiteral("42"));
  EXPECT_EQ(message.route(), QStringLiteral("/order/5"));
}

// --- The seen ids ------------------------------------------------------------------------

TEST(WindowsInboxSeenStore, NothingStoredIsAFirstPollAndAnEmptyListIsNot) {
  test::FakePreferences preferences;
  WindowsInboxSeenStore store(preferences);
  // nullopt and an empty list mean different things here: the first says that nothing was ever
  // saved, the second that a save took place with no ids. Merging them would lose the mark of a
  // first poll.
  EXPECT_EQ(store.read(), std::nullopt);
  store.save({});
  ASSERT_TRUE(store.read());
  EXPECT_TRUE(store.read()->isEmpty());
  store.clear();
  EXPECT_EQ(store.read(), std::nullopt);
}

TEST(WindowsInboxSeenStore, KeepsTheFirstTwoHundredDistinctIdsInOrder) {
  test::FakePreferences preferences;
  WindowsInboxSeenStore store(preferences);
  // 0 and -4 are dropped as invalid and the second 7 as a duplicate. That leaves 7 and 1000 to
  // 1299, 301 ids in all. The first 200 are 7 and the 199 ids from 1000 to 1198.
  QList<qint64> ids{0, -4, 7, 7};
  for (qint64 id = 1000; id < 1300; ++id) ids.append(id);
  store.save(ids);

  const QStringList stored = preferences.textListValue(QStringLiteral("brivel.notifications.windows.seen_inbox_ids.v1")).value();
  ASSERT_EQ(stored.size(), 200);
  EXPECT_EQ(stored.first(), QStringLiteral("7"));
  EXPECT_EQ(stored.at(1), QStringLiteral("1000"));
  EXPECT_EQ(stored.last(), QStringLiteral("1198"));

  // Writing the list directly bypasses the filter in save(), so this checks that read() filters
  // too: "x", "-1" and "0" are dropped, " 9 " is trimmed and the repeated "5" counts once.
  preferences.setTextList(QStringLiteral("brivel.notifications.windows.seen_inbox_ids.v1"),
                          {QStringLiteral("5"), QStringLiteral("x"), QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral(" 9 "),
                           QStringLiteral("5")});
  EXPECT_EQ(store.read(), (QList<qint64>{5, 9}));
}

// --- The device key ----------------------------------------------------------------------

class PushDeviceKeyStoreTest : public ::testing::Test {
 protected:
  const QString key = QStringLiteral("brivel.push.device_key.v1");
  test::FakeSecureStore secureBackend_;
  // Built from secureBackend_, so it must stay declared below it: members are initialised in
  // declaration order and destroyed in reverse.
  AppSecureStorage secure_{secureBackend_};
  test::FakePreferences preferences_;
};

TEST_F(PushDeviceKeyStoreTest, ANewKeyIsAVersionFourUuidKeptInTheSecureStore) {
  PushDeviceKeyStore store(secure_, preferences_);
  const QString first = test::runTask(store.readOrCreate());
  // The third group has to start with the version digit 4 and the fourth with 8, 9, a or b, the
  // variant. Letters must be lower case.
  static const QRegularExpression uuid4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  EXPECT_TRUE(uuid4.match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(secureBackend_.values.value(key), first);
  // The second call finds the stored key and returns it; a new one on each call would make the
  // device look different every time.
  EXPECT_EQ(test::runTask(store.readOrCreate()), first);

  // Two fresh installations never share a key.
  test::FakeSecureStore otherBackend;
  AppSecureStorage other(otherBackend);
  // The second store shares preferences_ with the first. A key found there is adopted, so a
  // different result also shows that the first key was not written to the preferences.
  EXPECT_NE(test::runTask(PushDeviceKeyStore(other, preferences_).readOrCreate()), first);
}

TEST_F(PushDeviceKeyStoreTest, VersionAndVariantBitsAreSetOnAnyRandomBytes) {
  // Fixed seeds make the bytes repeatable, so a failing seed can be run again.
  for (quint32 seed : {0u, 1u, 0xFFFFFFFFu, 12345u}) {
    QRandomGenerator random(seed);
    const QString text = PushDeviceKeyStore::newKey(random);
    // 32 hex digits and 4 hyphens. This is asserted because the indexes below need the full
    // length: 14 is the start of the third group (8 + 1 + 4 + 1) and 19 that of the fourth.
    ASSERT_EQ(text.size(), 36);
    EXPECT_EQ(text[14], QLatin1Char('4')) << text.toStdString();
    EXPECT_TRUE(QStringLiteral("89ab").contains(text[19])) << text.toStdString();
  }
}

TEST_F(PushDeviceKeyStoreTest, AKeyLeftInThePreferencesMovesToTheSecureStore) {
  preferences_.setText(key, QStringLiteral("  older-key  "));
  PushDeviceKeyStore store(secure_, preferences_);
  // The key found in the preferences is trimmed before it is returned and stored. The old entry is
  // left as it was, spaces included.
  EXPECT_EQ(test::runTask(store.readOrCreate()), QStringLiteral("older-key"));
  EXPECT_EQ(secureBackend_.values.value(key), QStringLiteral("older-key"));
  EXPECT_EQ(preferences_.textValue(key), QStringLiteral("  older-key  "));

  // From here both places hold a key and the secure store wins. Its value is trimmed on reading as
  // well.
  secureBackend_.values.insert(key, QStringLiteral(" kept "));
  EXPECT_EQ(test::runTask(store.readOrCreate()), QStringLiteral("kept"));
}

}  // namespace
}  // namespace brivel
