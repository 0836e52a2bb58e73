/*
 * Checks the courier queue of the orders feature and the polling of shipment tracking. Pure tests
 * first feed hand-built shares and a fixed time to the tone, remaining-time, sort and handover
 * functions. The fixture tests then run the real queue, cubit and repository over HTTP against the
 * test backend, so an action travels from tile to stored row and comes back through a reload. One
 * manual clock drives both timers and displayed time there, and has to be matched to the backend's
 * clock after the first load. The last tests drive the tracking controller alone with an in-memory
 * loader.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "app/features/orders/presentation/view_models/shipment_tracking_controller.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"
#include "app/features/orders/presentation/widgets/miare_queue.h"
#include "app/features/orders/presentation/widgets/order_detail_sheet.h"
#include "app/features/orders/presentation/widgets/order_summary_card.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// The present moment for the tests that pass a time in by hand. Deadlines are built as offsets
// from it, so results do not depend on when the tests run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC);

// Sets the confirm and the ready deadline to the same instant, so a case means the same whichever
// of the two its status makes relevant. Without minutesLeft both stay unset, which is the "no
// deadline" case; the order code is left unset too.
AwaitingShipment shipment(qint64 id, std::optional<qint64> status, bool express, std::optional<double> minutesLeft) {
  AwaitingShipment s;
  s.productOrderStoreId = id;
  s.status = status;
  s.isExpress = express;
  if (minutesLeft) {
    // Goes through milliseconds so fractions of a minute count: 0.5 becomes 30000 ms, and -0.5
    // puts the deadline 30 seconds before kNow.
    const QDateTime at = kNow.addMSecs(qint64(*minutesLeft * 60000));
    s.sellerConfirmDeadlineUtc = at;
    s.readyDeadlineUtc = at;
  }
  return s;
}

// A tile turns red below 15 minutes for an ordinary share and below 5 for an express one. The
// limit itself is not red: 15.0 is still blue and 5.0 still amber. Without a deadline the share
// keeps the calm colour of its kind.
TEST(MiareShipmentTile, ToneAtTheThresholds) {
  struct Case {
    bool express;
    std::optional<double> minutes;
    MiareTone tone;
  };
  const Case cases[] = {
      {false, 14.99, MiareTone::red}, {false, 15.0, MiareTone::blue},  {true, 4.99, MiareTone::red},   {true, 5.0, MiareTone::amber},
      {false, -0.5, MiareTone::red},  {true, -0.5, MiareTone::red},    {false, std::nullopt, MiareTone::blue},
      {true, std::nullopt, MiareTone::amber}, {false, 600, MiareTone::blue},
  };
  for (const Case& c : cases) {
    // In the failure message -999 marks a case without a deadline, as optional has no text form of
    // its own here.
    SCOPED_TRACE(std::to_string(c.minutes.value_or(-999)) + (c.express ? " express" : ""));
    EXPECT_EQ(miareTileTone(shipment(1, 8, c.express, c.minutes), kNow), c.tone);
  }
}

TEST(MiareShipmentTile, RemainingTime) {
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  using std::chrono::seconds;
  // One millisecond below zero already reads as past, while exactly zero, at the end of this test,
  // still reads as 0 minutes left.
  EXPECT_EQ(miareRemaining(milliseconds(-1)), QStringLiteral("مهلت گذشته"));
  // Seconds are cut off, not rounded: 59 min 59 s shows 59 minutes and does not jump to the hour
  // form.
  EXPECT_EQ(miareRemaining(minutes(59) + seconds(59)), QStringLiteral("۵۹ دقیقه مانده"));
  // The hour form starts at 60 minutes and keeps a zero minute part; 125 minutes splits into 2
  // hours and 5 minutes.
  EXPECT_EQ(miareRemaining(minutes(60)), QStringLiteral("۱ ساعت و ۰ دقیقه مانده"));
  EXPECT_EQ(miareRemaining(minutes(125)), QStringLiteral("۲ ساعت و ۵ دقیقه مانده"));
  EXPECT_EQ(miareRemaining(seconds(0)), QStringLiteral("۰ دقیقه مانده"));
}

// The clock is declared before the tiles that take its address, so it is destroyed after them. Of
// the two flags, the first marks the tile busy and the second marks its list stale.
TEST(MiareShipmentTile, ExpiredAndCodelessTiles) {
  test::ManualClock clock(kNow);
  // Status 9 gives the button the ready-for-courier label, where the status 8 tiles below ask for
  // confirmation. The deadline lies half a minute back, which is enough to disable the button.
  AwaitingShipment late = shipment(7405, 9, false, -0.5);
  late.orderCode = QStringLiteral("BR-1");
  MiareShipmentTile expired(late, false, [] {}, false, &clock);
  EXPECT_EQ(expired.tone(), MiareTone::red);
  EXPECT_FALSE(expired.button()->isEnabled());
  EXPECT_EQ(expired.button()->label(), QStringLiteral("آماده تحویل به پیک"));
  EXPECT_TRUE(expired.findChild<AppText*>("miareTileExpired"));
  EXPECT_TRUE(expired.findChild<AppText*>("miareTileDeadline")->text().endsWith(QStringLiteral("(مهلت گذشته)")));
  // With no order code the title falls back to the share's id, written in Persian digits.
  MiareShipmentTile codeless(shipment(7407, 8, false, 30), false, [] {}, false, &clock);
  EXPECT_EQ(codeless.findChild<AppText*>("miareTileTitle")->text(), QStringLiteral("سهم سفارش #۷۴۰۷"));
  EXPECT_TRUE(codeless.button()->isEnabled());
  EXPECT_EQ(codeless.button()->label(), QStringLiteral("تأیید سفارش و درخواست پیک"));
  MiareShipmentTile stale(shipment(7407, 8, false, 30), false, [] {}, true, &clock);
  EXPECT_FALSE(stale.button()->isEnabled());
  // Busy and stale both disable the button, but a busy one also shows that it is loading.
  MiareShipmentTile busy(shipment(7407, 8, false, 30), true, [] {}, false, &clock);
  EXPECT_FALSE(busy.button()->isEnabled());
  EXPECT_TRUE(busy.button()->isLoading());
}

// Express shares come first by deadline: 7 (10 min), 3 (90 min), then 5, which has none. Ordinary
// ones follow in the same way: 4 and 8 (1 min), 1 (5 min), then 2 and 6 without a deadline. An
// express share with no deadline therefore still precedes an ordinary one due in a minute.
TEST(MiareQueueSort, ExpressFirstThenDeadlineMissingLast) {
  QList<AwaitingShipment> list{shipment(1, 8, false, 5),          shipment(2, 8, false, std::nullopt), shipment(3, 8, true, 90),
                               shipment(4, 8, false, 1),          shipment(5, 8, true, std::nullopt),  shipment(6, 8, false, std::nullopt),
                               shipment(7, 8, true, 10),          shipment(8, 9, false, 1)};
  sortMiareQueue(list);
  QList<qint64> ids;
  for (const AwaitingShipment& s : list) ids << s.productOrderStoreId;
  // Ties (4 and 8, 2 and 6) keep the server's order.
  EXPECT_EQ(ids, (QList<qint64>{7, 3, 5, 4, 8, 1, 2, 6}));
}

// Urgent needs three things together: status 3, a time already past, and a first value that is
// missing or below 0.3. So 0.29 is urgent and 0.3 is not, and an invalid time is never treated as
// past.
TEST(MiareHandover, UrgencyAndBanner) {
  const QDateTime past = kNow.addSecs(-60);
  EXPECT_TRUE(miareHandoverUrgent(0.29, past, 3, kNow));
  EXPECT_FALSE(miareHandoverUrgent(0.3, past, 3, kNow));
  EXPECT_TRUE(miareHandoverUrgent(std::nullopt, past, 3, kNow));
  // NaN is not the same as a missing value: a comparison such as NaN < 0.3 is false, so it does
  // not make the handover urgent.
  EXPECT_FALSE(miareHandoverUrgent(std::nan(""), past, 3, kNow));
  EXPECT_FALSE(miareHandoverUrgent(0.1, past, 2, kNow));
  EXPECT_FALSE(miareHandoverUrgent(0.1, kNow.addSecs(60), 3, kNow));
  EXPECT_FALSE(miareHandoverUrgent(0.1, QDateTime(), 3, kNow));
  // These statuses have no banner, so callers must expect a null pointer; 2, 3 and 4 below return
  // a widget.
  for (const int status : {1, 5, 6}) EXPECT_EQ(miareHandoverBanner(status), nullptr) << status;
  // The banners are made without a parent, so the test owns them. The last argument selects the
  // urgent title.
  std::unique_ptr<QWidget> calm(miareHandoverBanner(3, QStringLiteral("x"), false));
  std::unique_ptr<QWidget> urgent(miareHandoverBanner(2, QStringLiteral("x"), true));
  std::unique_ptr<QWidget> taken(miareHandoverBanner(4, QStringLiteral("در راه مشتری")));
  auto title = [](QWidget* w) { return w->findChild<AppText*>("noticeTitle")->text(); };
  EXPECT_EQ(title(calm.get()), QStringLiteral("تحویل به پیک میاره"));
  EXPECT_TRUE(title(urgent.get()).startsWith(QStringLiteral("اگر پیک کالا را برداشته")));
  EXPECT_EQ(title(taken.get()), QStringLiteral("پیک کالا را تحویل گرفت"));
  // The reminder stands in for the detail while the courier is coming; the detail once it is taken.
  EXPECT_EQ(calm->findChild<AppText*>("noticeLine")->text(), kMiarePressReceived);
  EXPECT_EQ(taken->findChild<AppText*>("noticeLine")->text(), QStringLiteral("در راه مشتری"));
}

// The queue's question to the user is replaced by answer_, and asked_ records which shares it was
// asked about. Everything between the widget and the backend's store is the real path.
class MiareQueueTest : public test::DioClientFixture {
 protected:
  // The base goes first because the HTTP client, backend and sign-in used below come from it. The
  // seller signs in before the cubit and inbox are made, so their requests run under that account.
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    signInAs(QStringLiteral("seller"));
    cubit_ = std::make_unique<OrdersCubit>(std::make_shared<ProductOrderRepository>(http()));
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), timers_);
  }
  // Requests are drained while the widgets still exist, then the window goes, taking the queues
  // parented to it. Those hold raw pointers to the cubit and inbox, so both must outlive the
  // window. The second drain covers requests that its destruction leaves behind.
  void TearDown() override {
    drain();
    window_.reset();
    drain();
    cubit_.reset();
    inbox_.reset();
    host_.reset();
    DioClientFixture::TearDown();
  }
  // A timeout here is recorded as a failure but does not stop the test.
  void drain() { EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
  // Counts what reached the backend, whatever was answered, so a resend counts twice. The path
  // must match exactly, which keeps Confirm and Ready apart.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Walks back from the newest entry. One whose object is null or is not an AppToast is skipped,
  // since qobject_cast yields null for both; with no toast left the result is an empty string.
  QString lastToast() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
    return {};
  }
  // Reads the backend's row directly, so the check does not rely on what the app believes. The
  // share must exist, as the row is dereferenced at once.
  qint64 storedStatus(qint64 share) const { return backend().store().byId(QStringLiteral("miare_shipments"), share)->value("status").toInteger(); }
  QList<qint64> ids(const MiareQueueSection& q) const {
    QList<qint64> list;
    for (const AwaitingShipment& s : q.shipments()) list << s.productOrderStoreId;
    return list;
  }
  // The window owns the returned queue, but a test may delete it earlier, which also takes it off
  // the window's children. It comes back loaded, with no request in flight.
  MiareQueueSection* queue(std::function<void()> changed = {}) {
    MiareQueueSeams seams;
    seams.timers = &timers_;
    seams.lifecycle = &lifecycle_;
    seams.inbox = inbox_.get();
    seams.clock = &timers_;
    // answer_ is read when the question is put, so a test can change it between two calls of
    // act().
    seams.ask = [this](QWidget*, AwaitingShipment s) -> QCoro::Task<bool> {
      asked_ << s.productOrderStoreId;
      co_return answer_;
    };
    auto* q = new MiareQueueSection(cubit_.get(), std::move(changed), {}, std::move(seams), window_.get());
    window_->show();
    // Stale counts as an end too, so a failed first load is not waited out to the time limit.
    EXPECT_TRUE(test::waitUntil([&] { return !q->shipments().isEmpty() || q->stale(); }));
    drain();  // the inbox's first read too: its items may start a load of their own
    // The seeded deadlines are relative to the backend's time, so the manual clock has to take
    // that over. Tiles from the first load were drawn before this, which is why tests that look at
    // tones or deadline texts load again.
    timers_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs(), Qt::UTC));
    return q;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::unique_ptr<OrdersCubit> cubit_;
  // Serves as timer source and as clock, so advance() fires due timers and shortens the remaining
  // time in one step.
  test::ManualClock timers_;
  AppLifecycle lifecycle_;
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  // Shares for which the queue put its question; it stays empty when act() gives up before asking.
  QList<qint64> asked_;
  bool answer_ = true;
};

TEST_F(MiareQueueTest, LoadsSortedAndRefreshesOnItsTriggers) {
  MiareQueueSection* q = queue();
  // 7403 and 7404 are express and lead. Among the others the expired 7405 has the earliest
  // deadline, and 7406, with none, comes last.
  EXPECT_EQ(ids(*q), (QList<qint64>{7403, 7404, 7405, 7401, 7402, 7407, 7406}));
  EXPECT_TRUE(q->isVisibleTo(window_.get()));
  q->load();  // the tiles are drawn against the test's clock from here on
  ASSERT_TRUE(test::waitUntil([&] { return HttpClient::requestsInFlight() == 0; }));
  QHash<qint64, MiareTone> tones;
  for (MiareShipmentTile* t : q->tiles()) tones.insert(t->shipment().productOrderStoreId, t->tone());
  EXPECT_EQ(tones.value(7401), MiareTone::red);    // 14 minutes
  EXPECT_EQ(tones.value(7402), MiareTone::blue);   // 15 minutes
  EXPECT_EQ(tones.value(7403), MiareTone::red);    // express, 4 minutes
  EXPECT_EQ(tones.value(7404), MiareTone::amber);  // express, 5 minutes
  EXPECT_EQ(tones.value(7405), MiareTone::red);    // expired
  EXPECT_EQ(tones.value(7406), MiareTone::blue);   // no deadline
  const QString path = ProductOrderRepository::kAwaitingPath;
  // The three triggers below are fired without waiting in between, and each must cost its own
  // request, so the count grows by exactly three.
  const int before = count("GET", path);
  timers_.advance(MiareQueueSection::kRefresh);
  Q_EMIT lifecycle_.resumed();
  Q_EMIT BrivelNotificationService::instance().shipmentUpdates();
  ASSERT_TRUE(test::waitUntil([&] { return count("GET", path) == before + 3; }));
  // Closed: the timer is gone with the queue.
  delete q;
  drain();
  // With the queue deleted, neither the interval nor the resume signal may cause another request.
  timers_.advance(MiareQueueSection::kRefresh);
  Q_EMIT lifecycle_.resumed();
  drain();
  EXPECT_EQ(count("GET", path), before + 3);
}

TEST_F(MiareQueueTest, AFailedLoadKeepsTheListStaleUntilTheNextOne) {
  MiareQueueSection* q = queue();
  const int shown = int(q->shipments().size());
  // The fault is used up by the load that follows, so the refresh further down gets a normal
  // answer again.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductOrderRepository::kAwaitingPath, 503, QJsonObject{{"isSuccess", false}}));
  q->load();
  ASSERT_TRUE(test::waitUntil([&] { return q->stale(); }));
  // The failed load must not empty the list: the old shares stay on screen, with their buttons
  // disabled.
  EXPECT_EQ(q->shipments().size(), shown);
  // Checks visibility and not mere existence, because a label that is hidden but still in the tree
  // must not count.
  auto staleShown = [q] {
    QCoreApplication::processEvents();  // a widget added to a shown parent shows on the next turn
    for (AppText* t : q->findChildren<AppText*>("miareStale"))
      if (t->isVisibleTo(q)) return true;
    return false;
  };
  EXPECT_TRUE(staleShown());
  for (MiareShipmentTile* t : q->tiles()) EXPECT_FALSE(t->button()->isEnabled());
  // No action while stale, and no toast for the failed load.
  test::runTask(q->act(q->shipments().first()));
  // act() has to stop before the question is put, so not even the dialog appears for a stale list.
  EXPECT_TRUE(asked_.isEmpty());
  EXPECT_TRUE(host_->toasts.isEmpty());
  timers_.advance(MiareQueueSection::kRefresh);
  ASSERT_TRUE(test::waitUntil([&] { return !q->stale(); }));
  EXPECT_FALSE(staleShown());
}

// The 30 s reload keeps the tile of every share still listed and moves what the time changed;
// a share that left the queue loses its tile, and the tiles keep the queue's order.
TEST_F(MiareQueueTest, AReloadRefreshesTheTilesInPlace) {
  // The tiles' addresses are kept across the reload to prove that the same widgets are reused and
  // not rebuilt.
  MiareQueueSection* q = queue();
  q->load();
  drain();
  QHash<qint64, MiareShipmentTile*> before;
  for (MiareShipmentTile* t : q->tiles()) before.insert(t->shipment().productOrderStoreId, t);
  ASSERT_TRUE(before.contains(7402) && before.contains(7406));
  EXPECT_EQ(before.value(7402)->tone(), MiareTone::blue);  // 15 minutes
  const QString deadline = before.value(7402)->findChild<AppText*>("miareTileDeadline")->text();
  // QPointer becomes null when the tile is destroyed, so its end can be checked without touching
  // freed memory.
  QPointer<MiareShipmentTile> gone(before.value(7406));
  // Reported on another device: the courier is on the way.
  backend().store().update(QStringLiteral("miare_shipments"), 7406, QJsonObject{{"status", 2}});
  // One minute both fires the refresh timer and takes 7402 from 15 minutes left to 14, across the
  // limit where its tone changes.
  timers_.advance(std::chrono::minutes(1));
  drain();
  // Widgets released with deleteLater() live until their deferred delete event is handled. Sending
  // these events now makes the null check below reliable.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(ids(*q).contains(7406));
  EXPECT_TRUE(gone.isNull());
  QList<qint64> tileIds;
  for (MiareShipmentTile* t : q->tiles()) {
    const qint64 id = t->shipment().productOrderStoreId;
    tileIds << id;
    EXPECT_EQ(t, before.value(id)) << id;
    EXPECT_TRUE(t->isVisibleTo(q)) << id;
  }
  // Ties the widgets' order to the data's: both lists must match in content and in sequence.
  EXPECT_EQ(tileIds, ids(*q));
  MiareShipmentTile* moved = before.value(7402);
  EXPECT_EQ(moved->tone(), MiareTone::red);  // 14 minutes
  EXPECT_NE(moved->findChild<AppText*>("miareTileDeadline")->text(), deadline);
  EXPECT_EQ(q->findChild<AppText*>("detailSectionTitle")->text(), QStringLiteral("صف میاره (") + toPersianDigits(QString::number(ids(*q).size())) + ")");
}

TEST_F(MiareQueueTest, ActionsConfirmReportAndTellTheOpener) {
  int changed = 0;
  MiareQueueSection* q = queue([&changed] { ++changed; });
  // Taken as a copy, because act() reloads the list and a reference into it might not survive
  // that. The share must be in the seeded queue, as the search result is dereferenced unchecked.
  const AwaitingShipment confirm = *std::find_if(q->shipments().begin(), q->shipments().end(), [](const AwaitingShipment& s) { return s.productOrderStoreId == 7401; });
  // Declined: nothing is sent.
  answer_ = false;
  test::runTask(q->act(confirm));
  EXPECT_EQ(count("POST", ProductOrderRepository::kShipmentPath + QStringLiteral("Confirm")), 0);
  answer_ = true;
  test::runTask(q->act(confirm));
  // Confirming moves the stored row from 8 to 9, so the share stays in the queue for its second
  // step.
  EXPECT_EQ(storedStatus(7401), 9);
  EXPECT_EQ(lastToast(), QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد."));
  EXPECT_EQ(changed, 1);
  // Confirmed, it now waits for the ready report.
  const auto it = std::find_if(q->shipments().begin(), q->shipments().end(), [](const AwaitingShipment& s) { return s.productOrderStoreId == 7401; });
  ASSERT_NE(it, q->shipments().end());
  EXPECT_FALSE(it->awaitsConfirmation());
  test::runTask(q->act(*it));
  // The ready report moves the row from 9 to 2, and with that the share leaves the queue. Each
  // successful step calls the opener's callback once.
  EXPECT_EQ(storedStatus(7401), 2);
  EXPECT_FALSE(ids(*q).contains(7401));
  EXPECT_EQ(changed, 2);
  // One request of each kind in total: the declined attempt added none.
  EXPECT_EQ(count("POST", ProductOrderRepository::kShipmentPath + QStringLiteral("Confirm")), 1);
  EXPECT_EQ(count("POST", ProductOrderRepository::kShipmentPath + QStringLiteral("Ready")), 1);
}

TEST_F(MiareQueueTest, ASuccessfulActionOutrunsALoadUnderWay) {
  MiareQueueSection* q = queue();
  const AwaitingShipment ready = *std::find_if(q->shipments().begin(), q->shipments().end(), [](const AwaitingShipment& s) { return s.productOrderStoreId == 7404; });
  // A load that answers after the action with the list from before it.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = ProductOrderRepository::kAwaitingPath, .delayMs = 600});
  // Starts the slow load before the action, so two answers compete. drain() waits for both, and
  // the check then fails if the older list, which still holds 7404, has replaced the newer one.
  q->load();
  test::runTask(q->act(ready));
  drain();
  EXPECT_FALSE(ids(*q).contains(7404));
}

TEST_F(MiareQueueTest, AReportOfAShareAlreadyReportedIsQuiet) {
  int changed = 0;
  MiareQueueSection* q = queue([&changed] { ++changed; });
  const AwaitingShipment ready = *std::find_if(q->shipments().begin(), q->shipments().end(), [](const AwaitingShipment& s) { return s.productOrderStoreId == 7406; });
  // Reported from another device meanwhile.
  backend().store().update(QStringLiteral("miare_shipments"), 7406, QJsonObject{{"id", 7406}, {"storeId", 501}, {"status", 9}});
  // Goes through the cubit and past the queue, so the row moves on while the queue still lists the
  // share as it was. Toasts are cleared next so that just those from act() are judged.
  test::runTask(cubit_->readyShipment(7406));
  host_->toasts.clear();
  test::runTask(q->act(ready));
  EXPECT_TRUE(host_->toasts.isEmpty());
  // The opener is not told either, since this press changed nothing.
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(ids(*q).contains(7406));  // the reload shows it gone
}

// Every fault on both actions: one arrival, the re-read decides, the toast tells the truth, and
// the tile stays busy until the re-read has answered.
TEST_F(MiareQueueTest, ActionsUnderEveryFault) {
  for (const char* kind : {"Confirm", "Ready"}) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(kind) + " fault " + std::to_string(int(fault)));
      // Each round starts from a fresh backend and a new sign-in, so neither a moved row nor the
      // last round's fault carries over.
      backend().reset();
      signInAs(QStringLiteral("seller"));
      host_->toasts.clear();
      // Replacing the cubit is possible because the previous round's queue, which pointed to it,
      // was destroyed at the end of that round.
      cubit_ = std::make_unique<OrdersCubit>(std::make_shared<ProductOrderRepository>(http()));
      std::unique_ptr<MiareQueueSection> q(queue());
      // 7402 still waits for confirmation and 7404 for the ready report, so each kind of action
      // gets a share in the matching step.
      const qint64 share = QLatin1String(kind) == QLatin1String("Confirm") ? 7402 : 7404;
      const AwaitingShipment s = *std::find_if(q->shipments().begin(), q->shipments().end(), [share](const AwaitingShipment& a) { return a.productOrderStoreId == share; });
      // Entered after the queue has loaded, so the acting state affects the action and not the
      // first load; acting_.exit() below ends it before the next round.
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      const QString path = ProductOrderRepository::kShipmentPath + QLatin1String(kind);
      test::addWriteFault(backend(), fault, QStringLiteral("POST"), path);
      // The task is kept and not run to its end at once, so the test can see acting() name the
      // share and then become empty.
      auto task = q->act(s);
      ASSERT_TRUE(test::waitUntil([&] { return q->acting() == share; }));
      ASSERT_TRUE(test::waitUntil([&] { return !q->acting(); }, std::chrono::seconds(20)));
      test::runTask(std::move(task));
      acting_.exit();
      // Two faults still end in success: StoredThenLost, where the write took effect though its
      // answer did not arrive, and Renewal, where the request is sent again. In the others the
      // stored status must be unchanged.
      const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(storedStatus(share) != s.status.value_or(0), succeeds);
      // Renewal is the one case with two arrivals. After any other fault the write is not
      // repeated; the re-read settles what happened.
      EXPECT_EQ(count("POST", path), fault == test::WriteFault::Renewal ? 2 : 1);
      const bool told = lastToast() == QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد.") || lastToast() == QStringLiteral("پیک میاره درخواست شد.");
      // A success text must appear exactly when the write took effect, so a lost answer still
      // reports success and a refused write does not.
      EXPECT_EQ(told, succeeds) << lastToast().toStdString();
      // A second press finds nothing to do: the share left the step or is still offered.
      EXPECT_EQ(ids(*q).contains(share) && q->shipments()[int(ids(*q).indexOf(share))].status == s.status, !succeeds);
      // The queue goes before the next round replaces cubit_, to which it holds a raw pointer.
      q.reset();
      drain();
    }
  }
}

TEST_F(MiareQueueTest, TheDialogAsksWithTheArrivalTime) {
  AwaitingShipment s = shipment(9, 8, false, 20);
  s.plannedPickupUtc = QDateTime(QDate(2025, 3, 10), QTime(8, 30), Qt::UTC);  // 12:00 in Tehran
  window_->show();
  // Empty means not answered yet, which a plain bool could not tell apart from a refusal.
  std::optional<bool> answer;
  confirmMiareAction(window_.get(), s).then([&answer](bool yes) { answer = yes; });
  ASSERT_TRUE(host_->topContent());
  EXPECT_TRUE(host_->topContent()->findChild<AppText*>("miareDialogText")->text().endsWith(QStringLiteral(" پیک حدود ") + formatTehranTime(s.plannedPickupUtc) + QStringLiteral(" می‌رسد.")))
      << host_->topContent()->findChild<AppText*>("miareDialogText")->text().toStdString();
  EXPECT_EQ(host_->topContent()->findChild<AppText*>("miareDialogNote")->text(), kMiarePressReceived);
  // Triggers the button's pressed() directly, with no mouse event or focus needed.
  host_->topContent()->findChild<AppButton*>("miareDialogConfirm")->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  s.status = 9;
  s.isExpress = true;
  // Must be emptied before the second dialog, or the wait below would end at once on the first
  // answer.
  answer.reset();
  confirmMiareAction(window_.get(), s).then([&answer](bool yes) { answer = yes; });
  host_->topContent()->findChild<AppButton*>("miareDialogCancel")->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
}

// The order sheet shows its own order's courier tiles and acts on them.
TEST_F(MiareQueueTest, TheSheetShowsAndActsOnItsCourierShares) {
  // The sheet takes an order that is already loaded, so the details are fetched first; shares
  // waiting for the courier are loaded by the sheet itself.
  const ProductOrderPtr order = test::runTask(cubit_->getOrderDetails(QStringLiteral("9041")));
  ASSERT_TRUE(order);
  OrderDetailSeams seams;
  seams.timers = &timers_;
  seams.lifecycle = &lifecycle_;
  seams.inbox = inbox_.get();
  // Agrees to every question, so miareAction() below goes straight on to the request.
  seams.askCourier = [](QWidget*, AwaitingShipment) -> QCoro::Task<bool> { co_return true; };
  seams.trackingShareId = [](const ProductOrder& o) { return o.miareTrackingShareId(501); };
  std::optional<bool> closed;
  window_->show();
  showOrderDetailSheet(window_.get(), order, cubit_.get(), seams).then([&closed](bool changed) { closed = changed; });
  auto* sheet = qobject_cast<OrderDetailContent*>(host_->topContent());
  // The host's top content may be the sheet itself or a widget around it, so both are tried.
  if (!sheet && host_->topContent()) sheet = host_->topContent()->findChild<OrderDetailContent*>();
  ASSERT_TRUE(sheet);
  // Makes the recording host the one for the sheet's window as well, so overlays raised from
  // inside the sheet arrive there.
  OverlayHost::attach(sheet->window(), host_.get());
  ASSERT_TRUE(test::waitUntil([&] { return !sheet->loading(); }));
  ASSERT_EQ(sheet->awaiting().size(), 1);
  EXPECT_EQ(sheet->awaiting().first().productOrderStoreId, 7401);
  EXPECT_TRUE(sheet->findChild<MiareShipmentTile*>());
  EXPECT_TRUE(sheet->findChild<AppButton*>("orderTrack"));
  test::runTask(sheet->miareAction(sheet->awaiting().first()));
  // Same step as in the queue, 8 to 9. The sheet keeps listing the share, now in its second step,
  // and remembers that something changed.
  EXPECT_EQ(storedStatus(7401), 9);
  EXPECT_TRUE(sheet->changed());
  ASSERT_EQ(sheet->awaiting().size(), 1);  // now waiting for the ready report
  EXPECT_FALSE(sheet->awaiting().first().awaitsConfirmation());
  // Refreshed on an inbox item about shipments.
  const int before = sheet->courierRefreshes();
  // Here the refresh comes from the manual clock: advancing by one interval adds exactly one.
  timers_.advance(OrderDetailContent::kCourierRefresh);
  EXPECT_EQ(sheet->courierRefreshes(), before + 1);
  sheet->closeSheet();
  ASSERT_TRUE(test::waitUntil([&] { return closed.has_value(); }));
  // The value from closing carries changed(), which tells the opener whether to reload.
  EXPECT_TRUE(*closed);
}

// The cards of courier orders carry the tracking button and, while the courier comes, the banner.
TEST_F(MiareQueueTest, CardsOfCourierOrders) {
  OrdersPageSeams seams;
  seams.client = &http();
  seams.timers = &timers_;
  seams.inbox = inbox_.get();
  seams.queue.lifecycle = &lifecycle_;
  seams.storeId = 501;
  QStringList went;
  // Records the route and does not navigate, so the test can read the target of the tracking
  // button.
  seams.go = [&went](const QString& l) { went << l; };
  auto* page = new OrdersPage(std::nullopt, seams, window_.get());
  page->resize(1280, 4000);  // the queue and every card on screen
  window_->show();
  // The page's own first load has to finish before the search below, or its answer could be
  // mistaken for the search result.
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().kind == OrdersState::Kind::loaded; }));
  // The code prefix narrows the list to orders such as BR-9051 to BR-9054, the four cards the test
  // needs.
  test::runTask(page->cubit().loadOrders(std::nullopt, QStringLiteral("BR-905")));
  ASSERT_TRUE(test::waitUntil([&] { return page->findChildren<OrderSummaryCard*>().size() >= 4; }));
  QHash<QString, bool> banners;
  for (OrderSummaryCard* card : page->findChildren<OrderSummaryCard*>())
    banners.insert(card->findChild<AppText*>("orderCode")->text(), card->findChild<QWidget*>("miareHandover") != nullptr);
  EXPECT_TRUE(banners.value(QStringLiteral("سفارش #BR-9051")));
  EXPECT_TRUE(banners.value(QStringLiteral("سفارش #BR-9052")));
  EXPECT_TRUE(banners.value(QStringLiteral("سفارش #BR-9053")));
  // The default of true makes a missing card fail the check. With the usual default of false it
  // would pass as a card without a banner.
  EXPECT_FALSE(banners.value(QStringLiteral("سفارش #BR-9054"), true));
  AppButton* track = page->findChildren<OrderSummaryCard*>().first()->findChild<AppButton*>("orderTrack");
  ASSERT_TRUE(track);
  track->pressed();
  ASSERT_EQ(went.size(), 1);
  // Just the start of the share id and of the code is compared, so the check does not depend on
  // which of the four cards comes first.
  EXPECT_TRUE(went.first().startsWith(QStringLiteral("/orders/tracking/745")));
  EXPECT_TRUE(went.first().contains(QStringLiteral("?code=BR-905")));
  // The queue stands in the page's header.
  EXPECT_TRUE(page->findChild<MiareQueueSection*>());
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// The controller on the manual clock: the server's pace, the back-off, pause and resume, a
// refusal that ends it, and nothing after dispose.
TEST(ShipmentTrackingController, PollsAtTheServersPace) {
  // Clock and lifecycle are declared before the controller that takes their addresses, so they
  // outlive it.
  test::ManualClock timers;
  AppLifecycle lifecycle;
  lifecycle.setState(Qt::ApplicationActive);
  int calls = 0;
  std::function<ShipmentTracking()> next = [] { return ShipmentTracking{}; };
  bool fail = false;
  std::optional<QString> refuse;
  // Reads next, fail and refuse by reference at each call, so the test switches behaviour between
  // polls. ApiException stands for a refusal by the server and runtime_error for a lost
  // connection; the controller treats the two differently.
  ShipmentTrackingController::Loader loader = [&](qint64 id) -> QCoro::Task<ShipmentTracking> {
    ++calls;
    EXPECT_EQ(id, 7452);
    if (refuse) throw ApiException(*refuse);
    if (fail) throw std::runtime_error("offline");
    co_return next();
  };
  ShipmentTrackingController c(7452, loader, &timers, &lifecycle);
  int notified = 0;
  QObject::connect(&c, &ShipmentTrackingController::changed, [&notified] { ++notified; });
  c.start();
  c.start();  // once
  // The loader never suspends, so the first reply is already handled when start() returns and no
  // waiting is needed.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(c.initialLoading());
  EXPECT_EQ(notified, 1);
  // A reply that leaves the poll interval at its default gives 15 seconds.
  EXPECT_EQ(c.pendingPeriod(), std::chrono::seconds(15));
  // 25 s from the server: 50 after three failures; 40: at most 60.
  next = [] {
    ShipmentTracking t;
    t.status = 3;
    t.pollSeconds = 25;
    return t;
  };
  timers.advance(std::chrono::seconds(15));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(c.pendingPeriod(), std::chrono::seconds(25));
  fail = true;
  // Advances by whatever period is pending, so each step triggers one poll even as the back-off
  // lengthens the wait.
  for (int i = 0; i < 3; ++i) timers.advance(*c.pendingPeriod());
  EXPECT_EQ(c.failures(), 3);
  EXPECT_TRUE(c.tracking());  // the last good reply stays
  // The back-off doubles the server's pace here: 2 x 25 = 50 seconds, still under the limit.
  EXPECT_EQ(c.pendingPeriod(), std::chrono::seconds(50));
  fail = false;
  next = [] {
    ShipmentTracking t;
    t.status = 3;
    t.pollSeconds = 40;
    return t;
  };
  timers.advance(std::chrono::seconds(50));
  // One good reply clears the failure count, and the pace returns to the server's own.
  EXPECT_EQ(c.failures(), 0);
  EXPECT_EQ(c.pendingPeriod(), std::chrono::seconds(40));
  fail = true;
  for (int i = 0; i < 3; ++i) timers.advance(*c.pendingPeriod());
  // Doubling 40 would give 80, so the upper limit of 60 applies.
  EXPECT_EQ(c.pendingPeriod(), std::chrono::seconds(60));
  fail = false;
  // Paused in the background, at once again on return.
  lifecycle.setState(Qt::ApplicationInactive);
  // No poll is pending in the background, and the time that passes there is not made up: the
  // return causes a single request.
  EXPECT_FALSE(c.pendingPeriod());
  const int paused = calls;
  timers.advance(std::chrono::seconds(120));
  EXPECT_EQ(calls, paused);
  lifecycle.setState(Qt::ApplicationActive);
  EXPECT_EQ(calls, paused + 1);
  // A refusal ends polling for good.
  refuse = QStringLiteral("دسترسی ندارید.");
  timers.advance(*c.pendingPeriod());
  EXPECT_EQ(c.error(), QStringLiteral("دسترسی ندارید."));
  // Unlike a failed connection, a refusal also discards the last reply, and even an explicit
  // refresh() afterwards sends nothing.
  EXPECT_FALSE(c.tracking());
  EXPECT_FALSE(c.pendingPeriod());
  const int ended = calls;
  test::runTask(c.refresh());
  EXPECT_EQ(calls, ended);
  c.dispose();
  // dispose() must leave no timer behind on the shared clock.
  EXPECT_EQ(timers.activeTimers(), 0);
}

TEST(ShipmentTrackingController, AFinalReplyStopsAndDisposeDropsALateAnswer) {
  test::ManualClock timers;
  AppLifecycle lifecycle;
  lifecycle.setState(Qt::ApplicationActive);
  ShipmentTrackingController done(1, [](qint64) -> QCoro::Task<ShipmentTracking> {
    ShipmentTracking t;
    t.status = 5;
    t.isFinal = true;
    co_return t;
  }, &timers, &lifecycle);
  done.start();
  EXPECT_TRUE(done.tracking()->isFinal);
  // A final reply sets no further poll, even though the program is active.
  EXPECT_FALSE(done.pendingPeriod());
  // Started in the background: nothing until the program comes back.
  lifecycle.setState(Qt::ApplicationInactive);
  int calls = 0;
  // Started while inactive, this controller waits for the program to return. dispose() comes
  // first, so the later switch to active must not start the request that was held back.
  ShipmentTrackingController later(2, [&calls](qint64) -> QCoro::Task<ShipmentTracking> {
    ++calls;
    co_return ShipmentTracking{};
  }, &timers, &lifecycle);
  later.start();
  EXPECT_EQ(calls, 0);
  later.dispose();
  lifecycle.setState(Qt::ApplicationActive);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace brivel
