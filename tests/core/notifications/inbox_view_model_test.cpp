// The in-app inbox against the stand-in back end: single flight, generations, what counts as
// newly arrived, marking read, the audience rules, and the reload hook's debounce.
#include <gtest/gtest.h>

#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "tests/core/notifications/notification_fixture.h"

namespace brivel {
namespace {

using test::kInbox;
using test::runTask;
using test::waitUntil;

class NotificationInboxViewModelTest : public test::NotificationFixture {
 protected:
  void SetUp() override {
    NotificationFixture::SetUp();
    // Created after the base SetUp and connected before a test can fetch, so even signals of the
    // first fetch are recorded.
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
    QObject::connect(inbox_.get(), &NotificationInboxViewModel::newItems,
                     [this](const BrivelInboxNotification& item) { newItems_.append(item.id()); });
    // One entry per emitted batch, which lets tests tell one batch of two items from two batches
    // of one.
    QObject::connect(inbox_.get(), &NotificationInboxViewModel::newBatches, [this](const QList<BrivelInboxNotification>& batch) {
      QList<qint64> ids;
      for (const auto& item : batch) ids.append(item.id());
      batches_.append(ids);
    });
    QObject::connect(inbox_.get(), &NotificationInboxViewModel::changed, [this] { ++changes_; });
  }

  QList<qint64> itemIds() const {
    QList<qint64> out;
    for (const auto& item : inbox_->items()) out.append(item.id());
    return out;
  }
  BrivelInboxNotification item(qint64 id) const {
    for (const auto& it : inbox_->items())
      if (it.id() == id) return it;
    // An unknown id gives a default-built item and no failure, so a test that marks such an item
    // read would send nothing.
    return {};
  }

  std::unique_ptr<NotificationInboxViewModel> inbox_;
  QList<qint64> newItems_;
  QList<QList<qint64>> batches_;
  int changes_ = 0;
};

TEST_F(NotificationInboxViewModelTest, NewItemsArePublishedOnlyFromTheSecondFetchOn) {
  signInAs(QStringLiteral("seller"));
  arrive(QStringLiteral("seller"), QStringLiteral("از قبل"));
  runTask(inbox_->start());
  // Two seeded items and the one that arrived before start(). The first fetch merely records what
  // is there; publishing it would announce old notifications at every sign-in.
  EXPECT_EQ(inbox_->items().size(), 3);
  EXPECT_EQ(inbox_->unreadCount(), 2);
  EXPECT_FALSE(inbox_->isLoading());
  EXPECT_TRUE(newItems_.isEmpty());
  EXPECT_TRUE(batches_.isEmpty());
  const auto request = backend().requestLog().last();
  EXPECT_EQ(request.queryValue(QStringLiteral("unreadOnly")), QStringLiteral("false"));
  EXPECT_EQ(request.queryValue(QStringLiteral("pageSize")), QStringLiteral("50"));

  const qint64 a = arrive(QStringLiteral("seller"), QStringLiteral("الف"));
  // This item is new to the view model but already read, so it enters the list without being
  // announced.
  QJsonObject alreadyRead{{QStringLiteral("account"), QStringLiteral("seller")}, {QStringLiteral("title"), QStringLiteral("خوانده")},
                          {QStringLiteral("isRead"), true}};
  sendJson("POST", api(QStringLiteral("/__control/notifications")), alreadyRead);
  runTask(inbox_->refresh());
  // The same arrival is published twice over, once as a single item and once within its batch.
  EXPECT_EQ(newItems_, QList<qint64>{a});
  EXPECT_EQ(batches_, QList<QList<qint64>>{{a}});

  // Nothing new: nothing published; an item that was already there never counts again.
  runTask(inbox_->refresh());
  EXPECT_EQ(batches_.size(), 1);

  // After a reset the first fetch records again, however many are unread.
  inbox_->reset();
  arrive(QStringLiteral("seller"), QStringLiteral("ب"));
  runTask(inbox_->refresh());
  EXPECT_EQ(batches_.size(), 1);
  const qint64 c = arrive(QStringLiteral("seller"), QStringLiteral("ج"));
  const qint64 d = arrive(QStringLiteral("seller"), QStringLiteral("د"));
  runTask(inbox_->refresh());
  // A batch keeps the order of the page, newest first, so d comes before c although c arrived
  // earlier. The single items follow the same order; mid(1) skips a from the earlier fetch.
  EXPECT_EQ(batches_.last(), (QList<qint64>{d, c}));
  EXPECT_EQ(newItems_.mid(1), (QList<qint64>{d, c}));
}

TEST_F(NotificationInboxViewModelTest, CallsDuringAPassShareItAndCauseExactlyOneMorePass) {
  signInAs(QStringLiteral("seller"));
  // The delay keeps a pass open long enough for the other calls to fall into it.
  delay(kInbox, 200, 2);
  auto first = inbox_->refresh();
  // The pass starts inside the call itself, before the task is awaited.
  EXPECT_TRUE(inbox_->isLoading());
  auto second = inbox_->refresh();
  auto third = inbox_->refresh();
  auto fourth = inbox_->refresh();
  // Four calls lead to two requests: one for the first call and one that the three later calls
  // share. The extra pass is needed because the running one may have been answered before the
  // change that caused the later calls.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == 2; }));
  EXPECT_FALSE(first.isReady());  // the first caller waits for the extra pass too
  runTask(std::move(first));
  EXPECT_TRUE(second.isReady());
  EXPECT_TRUE(third.isReady());
  EXPECT_TRUE(fourth.isReady());
  EXPECT_EQ(requestsTo("GET", kInbox), 2);
  EXPECT_FALSE(inbox_->isLoading());

  // Once it is over, a call starts a run of its own.
  runTask(inbox_->refresh());
  EXPECT_EQ(requestsTo("GET", kInbox), 3);
}

TEST_F(NotificationInboxViewModelTest, AnswerOfAFetchStartedBeforeAResetIsDropped) {
  signInAs(QStringLiteral("seller"));
  runTask(inbox_->start());
  // The slow answer leaves time for an arrival and a reset while the request is under way.
  delay(kInbox, 300);
  auto running = inbox_->refresh();
  arrive(QStringLiteral("seller"), QStringLiteral("دیر"));
  inbox_->reset();
  EXPECT_FALSE(inbox_->isPolling());
  // Taken after the reset, which may itself emit changed. Later growth would mean that the old
  // answer still reached the view, possibly with another account's items.
  const int changesAfterReset = changes_;
  runTask(std::move(running));

  EXPECT_TRUE(inbox_->items().isEmpty());
  EXPECT_EQ(inbox_->unreadCount(), 0);
  EXPECT_FALSE(inbox_->isLoading());
  EXPECT_EQ(changes_, changesAfterReset);
  EXPECT_TRUE(batches_.isEmpty());
}

TEST_F(NotificationInboxViewModelTest, FailedFetchKeepsWhatWasThere) {
  signInAs(QStringLiteral("seller"));
  runTask(inbox_->refresh());
  arrive(QStringLiteral("seller"), QStringLiteral("تازه"));
  fail(kInbox, 500);
  // The failure ends inside refresh(): runTask would rethrow an exception and fail the test. Items
  // and unread count stay at their last good values, and the loading flag is cleared all the same.
  runTask(inbox_->refresh());
  EXPECT_EQ(itemIds(), (QList<qint64>{1, 2}));
  EXPECT_EQ(inbox_->unreadCount(), 1);
  EXPECT_FALSE(inbox_->isLoading());
  EXPECT_TRUE(batches_.isEmpty());
}

TEST_F(NotificationInboxViewModelTest, MarkingReadRefreshesAndSkipsWhatHasNothingToDo) {
  signInAs(QStringLiteral("seller"));
  runTask(inbox_->refresh());
  backend().clearRequestLog();

  runTask(inbox_->markRead(item(2)));  // already read
  // An unread item with id 0 has nothing on the back end to mark, so it is skipped like one that
  // is already read.
  runTask(inbox_->markRead(BrivelInboxNotification(0, QStringLiteral("x"), {}, false)));
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // The new state comes from the fetch that follows the POST, hence exactly one of each.
  runTask(inbox_->markRead(item(1)));
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/1/read")), 1);
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  EXPECT_TRUE(item(1).isRead());
  EXPECT_EQ(inbox_->unreadCount(), 0);

  // Nothing unread: nothing sent.
  runTask(inbox_->markAllRead());
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/read-all")), 0);

  // A refused mark-read still refreshes; a refused mark-all does not.
  const qint64 a = arrive(QStringLiteral("seller"), QStringLiteral("الف"));
  runTask(inbox_->refresh());
  // Counts start afresh here. The refused mark-read brings the GET count to 1, the refused
  // mark-all leaves it there, and the mark-all that succeeds raises it to 2.
  backend().clearRequestLog();
  fail(kInbox + QStringLiteral("/%1/read").arg(a), 500);
  runTask(inbox_->markRead(item(a)));
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  fail(kInbox + QStringLiteral("/read-all"), 500);
  runTask(inbox_->markAllRead());
  EXPECT_EQ(requestsTo("GET", kInbox), 1);
  runTask(inbox_->markAllRead());
  EXPECT_EQ(requestsTo("GET", kInbox), 2);
  EXPECT_EQ(inbox_->unreadCount(), 0);
}

TEST_F(NotificationInboxViewModelTest, PollsEveryFortyFiveSecondsFromStartUntilStopped) {
  signInAs(QStringLiteral("seller"));
  runTask(inbox_->start());
  // A second start() fetches again but must not add a timer, or each period would poll twice.
  runTask(inbox_->start());
  EXPECT_EQ(clock_.activeTimers(), 1);
  clock_.advance(std::chrono::seconds(45));
  // Three requests are the two starts and one tick. Time is moved by hand but the reply still
  // travels over HTTP, so the test waits for it, and for the pass to end, before it stops polling.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", kInbox) == 3 && !inbox_->isLoading(); }));
  inbox_->stopPolling();
  EXPECT_FALSE(inbox_->isPolling());
  // Four periods of 45 seconds, in which a timer still running would have sent more requests.
  clock_.advance(std::chrono::minutes(3));
  EXPECT_EQ(requestsTo("GET", kInbox), 3);
  EXPECT_EQ(inbox_->items().size(), 2);  // items stay
}

// --- Audiences ---------------------------------------------------------------------------

BrivelInboxNotification make(const QString& title, const std::optional<QString>& route = std::nullopt,
                             const std::optional<QString>& type = std::nullopt, bool read = false, const QString& body = {}) {
  // Gives each item its own positive id, starting at 101. The counter is shared by the tests in
  // this file, so an id depends on what ran before and should not be asserted.
  static qint64 next = 100;
  return BrivelInboxNotification(++next, title, body, read, route, std::nullopt, type);
}

TEST(NotificationAudience, FirstMatchingRuleDecides) {
  struct Case {
    const char* name;
    BrivelInboxNotification item;
    NotificationAudience audience;
  };
  // Three rows contain a conflict, and companion loses each time: to store by route, to driver by
  // the trip word and to operator_ by the admission word. Reservation rules must therefore come
  // last. Routes match in any letter case, as "/Order/5" shows, and the words are also looked for
  // in the body and the type.
  const Case cases[] = {
      {"order route beats a reservation title", make(QStringLiteral("رزرو"), QStringLiteral("/Order/5")), NotificationAudience::store},
      {"order word", make(QStringLiteral("سفارش تازه")), NotificationAudience::store},
      {"trip route", make(QStringLiteral("x"), QStringLiteral("/trip/1")), NotificationAudience::driver},
      {"trip word beats the reserve route", make(QStringLiteral("سفر شما"), QStringLiteral("/reserve/1")), NotificationAudience::driver},
      {"pet taxi in the body", make(QStringLiteral("x"), std::nullopt, std::nullopt, false, QStringLiteral("پتولان")), NotificationAudience::driver},
      {"driver word in the type", make(QStringLiteral("x"), std::nullopt, QStringLiteral("راننده")), NotificationAudience::driver},
      {"operator", make(QStringLiteral("اپراتور")), NotificationAudience::operator_},
      {"admission", make(QStringLiteral("پذیرش بیمار"), QStringLiteral("/reserve/2")), NotificationAudience::operator_},
      {"reserve route", make(QStringLiteral("x"), QStringLiteral("/clinicReserve/2")), NotificationAudience::companion},
      {"reservation word", make(QStringLiteral("رزرو جدید")), NotificationAudience::companion},
      {"appointment word", make(QStringLiteral("نوبت")), NotificationAudience::companion},
      {"nothing", make(QStringLiteral("سلام"), QStringLiteral("/support")), NotificationAudience::general},
  };
  for (const Case& c : cases) EXPECT_EQ(NotificationInboxViewModel::audienceFor(c.item), c.audience) << c.name;
}

TEST(NotificationAudience, StatusWordsAndSummaries) {
  struct Case {
    const char* title;
    const char* status;
  };
  for (const Case& c : {Case{"در انتظار تأیید", "در انتظار"}, Case{"Pending", "در انتظار"}, Case{"درخواست پرداخت", "در انتظار"},
                        Case{"پرداخت شد", "پرداخت\u200cشده"}, Case{"PAID", "پرداخت\u200cشده"}, Case{"ثبت شد", "ثبت جدید"},
                        Case{"new", "ثبت جدید"}, Case{"سلام", "جدید"}})
    EXPECT_EQ(NotificationInboxViewModel::statusFor(make(QString::fromUtf8(c.title))), QString::fromUtf8(c.status)) << c.title;

  NotificationRoleSummary label(1, QStringLiteral("سفارش"), QStringLiteral("در انتظار"));
  EXPECT_EQ(label.label(), QStringLiteral("1 سفارش در انتظار"));
}

TEST_F(NotificationInboxViewModelTest, SummaryCountsTheMostUrgentStatusOfAnAudience) {
  signInAs(QStringLiteral("seller"));
  // Seed item 1 is an unread order "در انتظار"; these two are paid and plain.
  arrive(QStringLiteral("seller"), QStringLiteral("سفارش پرداخت شد"));
  arrive(QStringLiteral("seller"), QStringLiteral("سفارش سلام"));
  runTask(inbox_->refresh());
  // The store has three items but the count is 1, because just the items that share the most
  // urgent status are counted. Pending comes before paid and plain.
  EXPECT_EQ(inbox_->summaryFor(NotificationAudience::store),
            NotificationRoleSummary(1, QStringLiteral("سفارش"), QStringLiteral("در انتظار")));
  // An audience without items gives nullopt and not a summary with a count of 0.
  EXPECT_EQ(inbox_->summaryFor(NotificationAudience::driver), std::nullopt);

  signInAs(QStringLiteral("operator"));
  arrive(QStringLiteral("operator"), QStringLiteral("رزرو جدید"));
  runTask(inbox_->refresh());
  // The seed's operator item is plain "جدید"; the more urgent "ثبت جدید" comes from the service
  // centre's item, which the operator's summary takes in.
  EXPECT_EQ(inbox_->summaryFor(NotificationAudience::operator_),
            NotificationRoleSummary(1, QStringLiteral("رزرو"), QStringLiteral("ثبت جدید")));
  // One reservation can count in two summaries, although audienceFor gives each item a single
  // audience. The counts of different audiences should therefore not be added up.
  EXPECT_EQ(inbox_->summaryFor(NotificationAudience::companion),
            NotificationRoleSummary(1, QStringLiteral("رزرو"), QStringLiteral("ثبت جدید")));
  EXPECT_EQ(inbox_->summaryFor(NotificationAudience::general), std::nullopt);
  EXPECT_EQ(NotificationInboxViewModel::nounFor(NotificationAudience::general), QStringLiteral("اعلان"));
}

// --- The reload hook ---------------------------------------------------------------------

class InboxRefreshTest : public ::testing::Test {
 protected:
  // Emits the view model's own signal, so the hook can be tested without signing in or fetching.
  void batch(const QList<BrivelInboxNotification>& items) { Q_EMIT inbox_.newBatches(items); }

  test::ManualClock clock_;
  HttpClient client_{HttpClientConfig{}};
  // Built with client_ and clock_, so it has to stay declared below both.
  NotificationInboxViewModel inbox_{client_, clock_};
  int reloads_ = 0;
};

TEST_F(InboxRefreshTest, BurstOfMatchingBatchesGivesOneReloadAfterTheLast) {
  // The returned hook must be kept for as long as reloads are wanted, since destroying it ends the
  // listening.
  auto hook = InboxRefresh::listen(&InboxRefresh::isReserve, [this] { ++reloads_; }, inbox_, clock_);
  batch({make(QStringLiteral("رزرو جدید"))});
  clock_.advance(std::chrono::milliseconds(100));
  batch({make(QStringLiteral("نوبت"))});
  // The second batch came at 100 ms and restarted the 400 ms wait, so the reload is due at 500. It
  // is 499 now; a timer left running from the first batch would have fired at 400.
  clock_.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(reloads_, 0);
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(reloads_, 1);
  // The wait is a single shot and does not repeat without another batch.
  clock_.advance(std::chrono::seconds(5));
  EXPECT_EQ(reloads_, 1);
}

TEST_F(InboxRefreshTest, BatchesOfOtherPagesAndCancelledHooksReloadNothing) {
  int orders = 0;
  auto reserves = InboxRefresh::listen(&InboxRefresh::isReserve, [this] { ++reloads_; }, inbox_, clock_);
  auto orderHook = InboxRefresh::listen(&InboxRefresh::isOrder, [&] { ++orders; }, inbox_, clock_);
  // Both hooks receive the batch and each applies its own test. The order starts one reload, while
  // neither item is a reservation.
  batch({make(QStringLiteral("سفارش تازه")), make(QStringLiteral("سفر"))});
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(reloads_, 0);
  EXPECT_EQ(orders, 1);

  // A batch with one matching item among others counts.
  batch({make(QStringLiteral("سلام")), make(QStringLiteral("x"), QStringLiteral("/reserve/3"))});
  // The batch above has already started the wait, so cancelling must drop the pending reload as
  // well as ignore later batches.
  reserves->cancel();
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(reloads_, 0);
  batch({make(QStringLiteral("رزرو"))});
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(reloads_, 0);

  // Destroying the handle has the same effect as cancel(), so an owner that goes away needs no
  // separate call.
  orderHook.reset();
  batch({make(QStringLiteral("سفارش"))});
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(orders, 1);
}

}  // namespace
}  // namespace brivel
