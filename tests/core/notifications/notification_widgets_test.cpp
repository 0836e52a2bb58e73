// The bell, its inbox sheet and the live toast gate, offscreen, over the in-app inbox and the
// stand-in back end: what they show, what a tap does, and when the inbox polls.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/notifications/presentation/widgets/live_notification_toast_gate.h"
#include "app/core/router/app_router.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_button.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/notifications/notification_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::kInbox;
using test::runTask;
using test::waitUntil;

// Calls the toast summary, toast target and relative time functions directly, then runs real
// bells, sheets and gates on an offscreen window fed by one inbox view model. A test sets back-end
// state with arrive, delay or addFault, drives a fetch, and reads the outcome from named child
// widgets, the overlay host's record, visited_ and the request counts. Taps end in
// recordingNavigation, which maps routes with the real router but appends the location to a list
// instead of moving. Order matters for toasts: the first fetch just records what is there, so an
// item meant to raise one has to arrive after it.
BrivelInboxNotification item(qint64 id, const QString& title, const std::optional<QString>& route = std::nullopt,
                             const QString& body = {}) {
  return BrivelInboxNotification(id, title, body, false, route);
}

// The router's mapping as it answers on no particular page.
NotificationNavigation recordingNavigation(QStringList* visited) {
  // The second lambda keeps the raw list pointer, so the list has to outlive whatever holds this
  // navigation.
  return {[](const QString& route) { return AppRouter::notificationLocation(route, QString(), false); },
          [visited](const QString& location) { visited->append(location); }};
}

// A single item lends the toast its own title and body. Several are summed up: a count with a noun
// in the title, a bullet list in the body.
TEST(LiveToast, SummaryOfOneOrManyItems) {
  EXPECT_EQ(liveToastSummary({item(1, QStringLiteral("عنوان"), std::nullopt, QStringLiteral("متن"))}),
            (LiveToastSummary{QStringLiteral("عنوان"), QStringLiteral("متن")}));

  // With five items the title counts five, the body lists three titles and the last line counts
  // the rest, 5 - 3 = 2. The summary's own numbers are in Persian digits, while the item titles
  // keep the ASCII digits that arg(i) gave them.
  QList<BrivelInboxNotification> orders;
  for (int i = 1; i <= 5; ++i) orders.append(item(i, QStringLiteral("سفارش %1").arg(i)));
  EXPECT_EQ(liveToastSummary(orders),
            (LiveToastSummary{QStringLiteral("۵ سفارش جدید"),
                              QStringLiteral("• سفارش 1\n• سفارش 2\n• سفارش 3\nو ۲ مورد دیگر")}));

  // An order and a trip share no kind, so the title falls back to the general noun for
  // notifications.
  EXPECT_EQ(liveToastSummary({item(1, QStringLiteral("سفارش")), item(2, QStringLiteral("سفر"))}).title,
            QStringLiteral("۲ اعلان جدید"));
  // Two different words can still be one kind: the title names both as reservations. Two items fit
  // the list, so no line counts a remainder.
  EXPECT_EQ(liveToastSummary({item(1, QStringLiteral("رزرو")), item(2, QStringLiteral("نوبت"))}),
            (LiveToastSummary{QStringLiteral("۲ رزرو جدید"), QStringLiteral("• رزرو\n• نوبت")}));
}

TEST(LiveToast, TargetIsTheOneCommonPageElseTheFirstItems) {
  QStringList visited;
  const NotificationNavigation navigation = recordingNavigation(&visited);
  struct Case {
    const char* name;
    QList<BrivelInboxNotification> batch;
    // nullopt means there is no page to open; the gate then builds its toast without an action
    // button.
    std::optional<QString> target;
  };
  // Routes are compared by the page they map to, not as text: /trip/1 and /trip/2 both give
  // /driver and count as one page. Unknown routes map to nothing and are left out of that
  // comparison, so /nowhere with /trip/2 still gives /driver. When two pages remain, the first
  // item alone decides, and if its route is unknown the result is nullopt even though later items
  // have pages.
  const Case cases[] = {
      {"one route", {item(1, QStringLiteral("x"), QStringLiteral("/order/5"))}, QStringLiteral("/orders?open=5")},
      {"same page twice", {item(1, QStringLiteral("x"), QStringLiteral("/trip/1")), item(2, QStringLiteral("y"), QStringLiteral("/trip/2"))},
       QStringLiteral("/driver")},
      // No route is the empty route, which the router sends to the panel selection.
      {"one without route", {item(1, QStringLiteral("x")), item(2, QStringLiteral("y"), QStringLiteral("/trip/2"))},
       QStringLiteral("/profiles")},
      {"one unknown", {item(1, QStringLiteral("x"), QStringLiteral("/nowhere")), item(2, QStringLiteral("y"), QStringLiteral("/trip/2"))},
       QStringLiteral("/driver")},
      {"two pages: the first item's", {item(1, QStringLiteral("x"), QStringLiteral("/order/5")), item(2, QStringLiteral("y"), QStringLiteral("/trip/2"))},
       QStringLiteral("/orders?open=5")},
      {"two pages, the first unknown",
       {item(1, QStringLiteral("x"), QStringLiteral("/nowhere")), item(2, QStringLiteral("y"), QStringLiteral("/order/5")),
        item(3, QStringLiteral("z"), QStringLiteral("/trip/2"))},
       std::nullopt},
      {"no routes", {item(1, QStringLiteral("x")), item(2, QStringLiteral("y"))}, QStringLiteral("/profiles")},
      {"unknown routes", {item(1, QStringLiteral("x"), QStringLiteral("/a")), item(2, QStringLiteral("y"), QStringLiteral("/b"))},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(liveToastTarget(c.batch, navigation), c.target) << c.name;
}

TEST(NotificationBellTime, RelativeTimes) {
  // The reference time is passed in, so the expected texts don't depend on the day the test runs.
  const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
  struct Case {
    QDateTime time;
    const char* text;
  };
  // Units are cut off, not rounded: 59 min 59 s reads as 59 minutes, and 00:30 to 12:00, eleven
  // and a half hours, as 11. The calendar day goes before the hour count: 23:05 of the day before
  // is under 13 hours ago but reads as yesterday with its clock time. Three days back is still
  // relative, while ten days back turns into a Persian calendar date.
  const Case cases[] = {
      {now.addSecs(-30), "همین الان"},
      {now.addSecs(120), "همین الان"},  // a time in the future
      {now.addSecs(-5 * 60), "5 دقیقه پیش"},
      {now.addSecs(-59 * 60 - 59), "59 دقیقه پیش"},
      {QDateTime(QDate(2025, 3, 10), QTime(0, 30)), "11 ساعت پیش"},
      {QDateTime(QDate(2025, 3, 9), QTime(23, 5)), "دیروز، 23:05"},
      {QDateTime(QDate(2025, 3, 7), QTime(12, 0)), "3 روز پیش"},
      {QDateTime(QDate(2025, 2, 28), QTime(12, 0)), "1403/12/10"},
  };
  for (const Case& c : cases) EXPECT_EQ(relativeTime(c.time, now), QString::fromUtf8(c.text)) << c.text;
}

// Gives a test one inbox, shared by the bells, sheets and gates it makes, plus a window with a
// recording overlay host on it.
class NotificationWidgetsTest : public test::NotificationFixture {
 protected:
  // The base fixture goes first because http() and clock_ come from it, and the overlay host needs
  // the window to exist.
  void SetUp() override {
    NotificationFixture::SetUp();
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    overlay_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // Pending work is settled while the widgets and the inbox still exist. The window then goes
  // before the overlay host, the reverse of what plain member destruction would do, so the bells
  // are gone while the host, the inbox and visited_ are still alive.
  void TearDown() override {
    settle();
    window_.reset();
    overlay_.reset();
    NotificationFixture::TearDown();
  }

  // The window owns the bell, though a test may delete one earlier. show() is needed because a
  // child added to a window that is already visible stays hidden until it is shown itself.
  BrivelNotificationBell* addBell() {
    auto* bell = new BrivelNotificationBell(*inbox_, clock_, recordingNavigation(&visited_), window_.get());
    bell->show();
    return bell;
  }
  // Searches the whole subtree and gives null for a missing root as well as for no match, so a
  // test can check absence by comparing with nullptr.
  template <typename T>
  T* in(QWidget* root, const char* name) {
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  // Keeps the order in which the labels are found, so comparing the list also checks the order of
  // the rows.
  QStringList texts(QWidget* root, const char* name) {
    QStringList out;
    for (auto* label : root->findChildren<AppText*>(QString::fromLatin1(name))) out.append(label->text());
    return out;
  }

  // Declared before window_ so that it outlives the widgets, which are given a reference to it.
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> overlay_;
  QStringList visited_;
};

TEST_F(NotificationWidgetsTest, GateShowsEachBatchAsOneToastWhoseActionReadsAndOpensIt) {
  signInAs(QStringLiteral("seller"));
  auto* page = new QWidget;
  auto* gate = new LiveNotificationToastGate(page, *inbox_, recordingNavigation(&visited_), window_.get());
  EXPECT_EQ(gate->child(), page);
  runTask(inbox_->start());
  EXPECT_TRUE(overlay_->toasts.isEmpty());  // the first fetch only records

  // Arrives between two fetches, which is what makes it new to the second one.
  const qint64 a = arrive(QStringLiteral("seller"), QStringLiteral("سفارش الف"), QStringLiteral("/order/9100"));
  runTask(inbox_->refresh());
  ASSERT_EQ(overlay_->toasts.size(), 1);
  QWidget* toast = overlay_->toastWidget();
  EXPECT_EQ(in<AppText>(toast, "liveToastTitle")->text(), QStringLiteral("سفارش الف"));
  EXPECT_EQ(in<AppText>(toast, "liveToastBody")->text(), QStringLiteral("سفارش الف (متن)"));

  // The next batch replaces it.
  const qint64 b = arrive(QStringLiteral("seller"), QStringLiteral("سفارش ب"), QStringLiteral("/order/9101"));
  // Both new orders carry route /order/9101, so the batch has one common page and the action has
  // one place to go.
  const qint64 c = arrive(QStringLiteral("seller"), QStringLiteral("سفارش ج"), QStringLiteral("/order/9101"));
  runTask(inbox_->refresh());
  // The host's list grows with each toast shown and keeps guarded pointers: the size of 2 proves a
  // second toast, the null first entry that the old one was destroyed.
  ASSERT_EQ(overlay_->toasts.size(), 2);
  EXPECT_TRUE(overlay_->toasts[0].isNull());
  toast = overlay_->toastWidget();
  EXPECT_EQ(in<AppText>(toast, "liveToastTitle")->text(), QStringLiteral("۲ سفارش جدید"));

  auto* action = in<AppButton>(toast, "snackBarAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->label(), QStringLiteral("مشاهده"));
  QTest::keyClick(action, Qt::Key_Return);
  EXPECT_EQ(overlay_->toastWidget(), nullptr);
  EXPECT_EQ(visited_, QStringList{QStringLiteral("/orders?open=9101")});
  // The toast closes and the page opens at once, but the read marks go out over HTTP, so they are
  // waited for. Exactly one request per item is expected.
  ASSERT_TRUE(waitUntil([&] {
    return requestsTo("POST", kInbox + QStringLiteral("/%1/read").arg(b)) == 1 &&
           requestsTo("POST", kInbox + QStringLiteral("/%1/read").arg(c)) == 1;
  }));
  // Checked after the wait, when a stray mark would have had time to show. Item a belonged to the
  // replaced toast, and the action reads just its own batch.
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/%1/read").arg(a)), 0);
}

TEST_F(NotificationWidgetsTest, ToastOfABatchWithoutAPageHasNoAction) {
  signInAs(QStringLiteral("seller"));
  new LiveNotificationToastGate(new QWidget, *inbox_, recordingNavigation(&visited_), window_.get());
  // A plain refresh serves as the recording first fetch here, without starting the inbox.
  runTask(inbox_->refresh());
  arrive(QStringLiteral("seller"), QStringLiteral("خبر"), QStringLiteral("/nowhere"));
  runTask(inbox_->refresh());
  ASSERT_NE(overlay_->toastWidget(), nullptr);
  EXPECT_EQ(in<AppButton>(overlay_->toastWidget(), "snackBarAction"), nullptr);
  // Without an action it is still a lasting bar, and it too leaves by itself.
  auto* bar = qobject_cast<AppSnackBar*>(overlay_->toastWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->persist());
  EXPECT_EQ(bar->duration(), AppSnackBar::kLastingDuration);
}

// The poll runs for the signed-in session: bells that leave the screen (a narrow window, a page
// pushed over the shell) do not stop it; the session's end (reset) does.
TEST_F(NotificationWidgetsTest, InboxPollsForTheSessionWhileBellsComeAndGo) {
  signInAs(QStringLiteral("seller"));
  window_->show();
  BrivelNotificationBell* first = addBell();
  BrivelNotificationBell* second = addBell();
  EXPECT_EQ(BrivelNotificationBell::bellsOnScreen(*inbox_), 2);
  EXPECT_TRUE(inbox_->isPolling());

  first->hide();
  delete second;
  // A hidden bell and a deleted one both leave the count, so neither way of going can leave a
  // stale entry.
  EXPECT_EQ(BrivelNotificationBell::bellsOnScreen(*inbox_), 0);
  EXPECT_TRUE(inbox_->isPolling());
  window_->hide();  // the page with the bell goes away
  EXPECT_TRUE(inbox_->isPolling());

  inbox_->reset();
  EXPECT_FALSE(inbox_->isPolling());
  window_->show();
  // Showing the window doesn't bring this bell back, because it was hidden explicitly; it has to
  // be shown itself before it can restart the poll.
  first->show();
  EXPECT_TRUE(inbox_->isPolling()) << "a bell of a new session starts it again";
  ASSERT_TRUE(waitUntil([&] { return !inbox_->isLoading(); }));
}

TEST_F(NotificationWidgetsTest, BadgeShowsTheUnreadCount) {
  signInAs(QStringLiteral("seller"));
  window_->show();
  BrivelNotificationBell* bell = addBell();
  EXPECT_EQ(bell->toolTip(), QStringLiteral("اعلان\u200cها"));
  // The seller starts with one unread item. Waiting for the load to end keeps that fetch apart
  // from the refreshes below.
  ASSERT_TRUE(waitUntil([&] { return inbox_->unreadCount() == 1 && !inbox_->isLoading(); }));
  ASSERT_NE(bell->badge(), nullptr);
  EXPECT_TRUE(bell->badge()->isVisible());
  EXPECT_EQ(bell->badge()->text(), QStringLiteral("۱"));

  // Keyed by the count: the same count keeps its badge, a new one pops a new badge in.
  QPointer<NotificationUnreadBadge> shown = bell->badge();
  runTask(inbox_->refresh());
  EXPECT_EQ(bell->badge(), shown.data());
  // 0 removes the badge, 99 is the last exact count, 100 the first capped one. From 100 to 250 the
  // text stays the same, yet the badge is still replaced, since the key is the count and not the
  // text.
  for (const int count : {0, 99, 100, 250}) {
    backend::FaultRule rule;
    rule.path = kInbox;
    // The list is empty while unreadCount is not, so the badge has to follow the server's count
    // and not the number of loaded items.
    rule.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), QJsonArray{}},
                                                                             {QStringLiteral("unreadCount"), count}}}})
                    .toJson();
    rule.contentType = "application/json";
    backend().addFault(rule);
    runTask(inbox_->refresh());
    EXPECT_EQ(bell->badge() != nullptr, count > 0) << count;
    EXPECT_TRUE(shown.isNull()) << count;
    shown = bell->badge();
    if (count > 0) {
      EXPECT_EQ(bell->badge()->text(), count < 100 ? toPersianDigits(QString::number(count)) : QStringLiteral("۹۹+")) << count;
    }
  }
}

TEST_F(NotificationWidgetsTest, InboxSheetListsItemsAndATapReadsThenOpensThePage) {
  signInAs(QStringLiteral("seller"));
  window_->show();
  const qint64 lost = arrive(QStringLiteral("seller"), QStringLiteral("بی مقصد"), QStringLiteral("/nowhere"));
  BrivelNotificationBell* bell = addBell();
  // Two items the seller already had plus the one that just arrived.
  ASSERT_TRUE(waitUntil([&] { return inbox_->items().size() == 3 && !inbox_->isLoading(); }));

  bell->click();
  ASSERT_EQ(overlay_->shown.size(), 1);
  EXPECT_DOUBLE_EQ(overlay_->shown[0].sheet.maxHeightFraction, 0.78);
  QWidget* sheet = overlay_->topContent();
  // isVisibleTo asks whether the control would show if the sheet did, so the answer doesn't depend
  // on the sheet being on screen.
  EXPECT_TRUE(in<QWidget>(sheet, "inboxMarkAll")->isVisibleTo(sheet));
  EXPECT_EQ(texts(sheet, "inboxItemTitle"),
            (QStringList{QStringLiteral("بی مقصد"), QStringLiteral("سفارش جدید ثبت شد"), QStringLiteral("پرداخت سفارش")}));
  EXPECT_EQ(texts(sheet, "inboxItemChip").mid(0, 2), (QStringList{QStringLiteral("عمومی · اعلان"), QStringLiteral("فروشگاه · سفارش")}));
  // The item with the unknown route has no chevron, as a tap on it leads nowhere. Unread marks are
  // on that item and on one of the two older ones.
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("inboxItemChevron")).size(), 2);
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("inboxItemUnread")).size(), 2);

  // No page for it: marked read, the sheet stays.
  auto* sheetView = static_cast<NotificationInboxSheet*>(sheet);
  // The new item is listed first. Running openItem to its end means the read request has been
  // answered before the counts below are taken.
  runTask(sheetView->openItem(inbox_->items().first()));
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/%1/read").arg(lost)), 1);
  EXPECT_EQ(overlay_->layerCount(), 1);
  EXPECT_TRUE(visited_.isEmpty());

  // A copy is taken, so the item stays valid while openItem marks it read and the inbox changes
  // its list.
  BrivelInboxNotification order;
  for (const auto& it : inbox_->items())
    if (it.id() == 1) order = it;
  runTask(sheetView->openItem(order));
  EXPECT_EQ(overlay_->layerCount(), 0);
  EXPECT_EQ(visited_, QStringList{QStringLiteral("/orders?open=9001")});
  EXPECT_EQ(requestsTo("POST", kInbox + QStringLiteral("/1/read")), 1);
}

TEST_F(NotificationWidgetsTest, EmptyAndLoadingInbox) {
  NotificationInboxSheet sheet(*inbox_, clock_, recordingNavigation(&visited_));
  // Before a first fetch the sheet shows the empty text, not the loading state.
  EXPECT_EQ(in<AppText>(&sheet, "inboxEmpty")->text(), QStringLiteral("اعلان جدیدی ندارید"));
  EXPECT_FALSE(in<QWidget>(&sheet, "inboxMarkAll")->isVisibleTo(&sheet));

  signInAs(QStringLiteral("driver"));
  // The delay holds the answer back long enough for the loading state to be seen.
  delay(kInbox, 200);
  // The task is started but not awaited: it runs up to the pending request, and the sheet is
  // checked in that gap before runTask finishes it.
  auto running = inbox_->refresh();
  EXPECT_NE(in<QWidget>(&sheet, "inboxLoading"), nullptr);
  runTask(std::move(running));
  ASSERT_TRUE(waitUntil([&] { return sheet.findChildren<QWidget*>(QStringLiteral("inboxItem")).size() == 1; }));
  EXPECT_EQ(texts(&sheet, "inboxItemChip"), QStringList{QStringLiteral("پتولان · سفر")});
}

// The sheet had no way to refresh it by hand; the desktop form of pull to refresh is a header control.
TEST_F(NotificationWidgetsTest, TheInboxSheetsRefreshControlFetchesTheInboxAgain) {
  signInAs(QStringLiteral("seller"));
  NotificationInboxSheet sheet(*inbox_, clock_, recordingNavigation(&visited_));
  sheet.show();
  runTask(inbox_->refresh());
  // Taken after the first refresh, so the later count measures the control's own fetch.
  const int before = requestsTo("GET", kInbox);
  const qint64 late = arrive(QStringLiteral("seller"), QStringLiteral("سفارش تازه"), QStringLiteral("/order/9003"));
  auto* refresh = in<AppIconButton>(&sheet, "inboxRefresh");
  ASSERT_NE(refresh, nullptr);
  delay(kInbox, 150);
  QTest::keyClick(refresh, Qt::Key_Return);
  EXPECT_FALSE(refresh->isEnabled()) << "one refresh at a time";
  ASSERT_TRUE(waitUntil([&] { return !inbox_->isLoading(); }));
  EXPECT_EQ(requestsTo("GET", kInbox), before + 1);
  EXPECT_TRUE(refresh->isEnabled());
  bool listed = false;
  // The id shows that the inbox received the item; the title check after it shows that the open
  // sheet rebuilt its rows.
  for (const auto& item : inbox_->items()) listed = listed || item.id() == late;
  EXPECT_TRUE(listed);
  EXPECT_TRUE(texts(&sheet, "inboxItemTitle").contains(QStringLiteral("سفارش تازه")));
}

}  // namespace
}  // namespace brivel
