/*
 * Exercises the order card, the orders page, the order detail sheet with its dialogs, and the
 * cubit beneath them against a test backend. An action on a widget or cubit goes through the
 * repository to that backend, and the checks compare what the screen shows, what the cubit
 * publishes, and what the backend stored or logged. Toasts, dialogs, routes and dial links land in
 * recording fakes instead of reaching the system. Answers arrive asynchronously, so the tests wait
 * on conditions, while the timers of the page and the sheet follow a manual clock that stands
 * still until a test advances it. Requests have to end before the window is destroyed, so the
 * fixture drains them first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "app/core/network/http/http_client.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/utils/digits.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "app/features/orders/presentation/widgets/order_detail_sheet.h"
#include "app/features/orders/presentation/widgets/order_summary_card.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"
#include "backend/routes/routes.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Goes through the app's own parser, so a test order gets the same defaults as an order from the
// server. JSON that does not parse becomes an empty object here, so a typo in a literal shows up
// as missing fields and not as a parse error.
ProductOrderPtr orderOf(const QByteArray& json) { return std::make_shared<const ProductOrder>(ProductOrder::parseJson(QJsonDocument::fromJson(json).object())); }

// Keeps order and duplicates, so comparing its size with that of a set built from it reveals an
// order listed twice.
QStringList ids(const QList<ProductOrderPtr>& orders) {
  QStringList list;
  for (const ProductOrderPtr& o : orders) list << o->id;
  return list;
}

TEST(OrderSummaryCard, FieldsFromTheOrder) {
  // An order with no items, no code and a fractional price: the title falls back to a general one,
  // the code falls back to the id, and the amount text drops the .4.
  const OrderSummaryCardData none = orderSummaryCardData(*orderOf(R"({"id":"1","isPaid":true,"price":1250000.4})"));
  EXPECT_EQ(none.title, QStringLiteral("سفارش فروشگاه"));
  EXPECT_EQ(none.itemCount, 0);
  EXPECT_EQ(none.extraCount, 0);
  EXPECT_EQ(none.code, QStringLiteral("1"));
  EXPECT_EQ(OrderSummaryCard::amountText(none.amount), QStringLiteral("1,250,000 تومان"));
  EXPECT_EQ(OrderSummaryCard::amountText(999), QStringLiteral("999 تومان"));
  // The first line has a count of 2 and the other two give none, which counts as one each: 2 + 1 +
  // 1 = 4 items. The extra count is about lines, not pieces: three lines less the one in the title
  // leaves 2.
  const OrderSummaryCardData three = orderSummaryCardData(
      *orderOf(R"({"id":"2","orderCode":"BR-2","items":[{"productName":"اول","count":2},{"productName":"دوم"},{"productName":"سوم"}],
                  "stores":[{"shippingIsExpress":true}],"deliveryType":{"name":"پیک"},"status":17})"));
  EXPECT_EQ(three.title, QStringLiteral("اول"));
  EXPECT_EQ(three.itemCount, 4);
  EXPECT_EQ(three.extraCount, 2);
  EXPECT_EQ(three.deliveryLabel, QStringLiteral("⚡ اکسپرس · پیک"));
  EXPECT_EQ(three.receiptLabel, orderReceiptLabel(OrderReceipt::awaiting));
  // With no delivery type the express mark stands alone, without the separating dot.
  EXPECT_EQ(orderSummaryCardData(*orderOf(R"({"stores":[{"shippingIsExpress":true}]})")).deliveryLabel, QStringLiteral("⚡ اکسپرس"));

  int taps = 0;
  OrderSummaryCard card(three, [&] { ++taps; });
  EXPECT_EQ(card.findChild<AppText*>("orderMore")->text(), QStringLiteral("و ۲ محصول دیگر"));
  EXPECT_TRUE(card.findChild<QWidget*>("orderExtraBadge"));
  EXPECT_FALSE(card.findChild<AppButton*>("orderTrack"));  // the courier hand-over gives it
  card.tap();
  EXPECT_EQ(taps, 1);

  // A recycled card shows another order wholly: nothing of the one before stays, and the tap
  // goes to the new order.
  int tracked = 0;
  // The new tap adds 10 where the old one added 1, so a total of 11 after the next tap proves that
  // just the new callback ran; 12 would mean both did.
  card.bind(none, [&] { taps += 10; }, [&] { ++tracked; });
  EXPECT_EQ(card.findChild<AppText*>("orderCode")->text(), QStringLiteral("سفارش #1"));
  EXPECT_EQ(card.findChild<AppText*>("orderTitle")->text(), QStringLiteral("سفارش فروشگاه"));
  // The label and the badge stay in the card as hidden widgets, so the test asks for isHidden and
  // not for their absence.
  EXPECT_TRUE(card.findChild<AppText*>("orderMore")->isHidden());
  EXPECT_TRUE(card.findChild<QWidget*>("orderExtraBadge")->isHidden());
  EXPECT_EQ(card.findChild<CustomerNameText*>("orderCustomer")->text(), OrderSummaryCard::kFallbackName);
  QStringList chips;
  // Chips of the former order may still be children of the card, so hidden ones are left out.
  // isVisibleTo the card is used because the card itself is never shown, which would make
  // isVisible false for each label.
  for (AppText* label : card.findChild<QWidget*>("orderChips")->findChildren<AppText*>("infoChipLabel"))
    if (label->isVisibleTo(&card)) chips << label->text();
  EXPECT_EQ(chips, (QStringList{QStringLiteral("۰ قلم"), QStringLiteral("پرداخت\u200cشده")}));
  card.tap();
  EXPECT_EQ(taps, 11);
  // The first bind had no tracking callback and made no button; it exists now because this bind
  // passed one.
  AppButton* track = card.findChild<AppButton*>("orderTrack");
  ASSERT_TRUE(track);
  track->pressed();
  EXPECT_EQ(tracked, 1);
  // Counts hidden chips as well. The same number after the next bind shows that chips are reused
  // and do not pile up while a card is recycled.
  const qsizetype chipWidgets = card.findChildren<AppText*>("infoChipLabel").size();
  // Binding without a tracking callback hides the button and does not delete it, so the pointer
  // taken above stays usable.
  card.bind(three, [] {});
  EXPECT_TRUE(track->isHidden());
  EXPECT_FALSE(card.findChild<AppText*>("orderMore")->isHidden());
  // The receipt chip shows again, the one made for its colour before.
  chips.clear();
  for (AppText* label : card.findChild<QWidget*>("orderChips")->findChildren<AppText*>("infoChipLabel"))
    if (label->isVisibleTo(&card)) chips << label->text();
  EXPECT_TRUE(chips.contains(orderReceiptLabel(OrderReceipt::awaiting)));
  EXPECT_EQ(card.findChildren<AppText*>("infoChipLabel").size(), chipWidgets);
}

TEST(OrderDialling, PersianDigitsAreDialled) {
  // Spaces and hyphens are dropped and Persian digits become ASCII ones.
  EXPECT_EQ(reserveDialUrl(QStringLiteral("۰۹۱۲ ۱۰۰-۰۰۲۱")), QUrl(QStringLiteral("tel:09121000021")));
  // Arabic-Indic digits are a separate Unicode range from the Persian ones and are converted too;
  // a leading plus is kept.
  EXPECT_EQ(reserveDialUrl(QStringLiteral("+98 ٩١٢ 100")), QUrl(QStringLiteral("tel:+98912100")));
  // Text without a single digit gives no link, so the caller can tell that there is nothing to
  // dial.
  EXPECT_FALSE(reserveDialUrl(QStringLiteral("ندارد")));
}

// Shared ground for the tests that need the backend: one right-to-left window, a host that records
// overlays, and a signed-in seller. The fakes are members, so they outlive each page or sheet a
// test builds on the window.
class OrdersTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    signInAs(QStringLiteral("seller"));
  }
  // The order matters: running requests end while the widgets they report to still exist, then the
  // window goes with its children, then whatever their destruction left running is waited for. The
  // host and the base fixture go last.
  void TearDown() override {
    drain();
    window_.reset();
    drain();
    host_.reset();
    DioClientFixture::TearDown();
  }
  // Waits until HttpClient reports no request in flight. Running out of time marks the test as
  // failed but does not stop it, so this can also be called from TearDown.
  void drain() { EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
  // Each cubit gets a repository of its own over the shared client, so two cubits in one test
  // share no list state.
  std::unique_ptr<OrdersCubit> cubit() { return std::make_unique<OrdersCubit>(std::make_shared<ProductOrderRepository>(http())); }
  bool loaded(const OrdersCubit& c) { return c.state().kind == OrdersState::Kind::loaded; }
  // Searches from the newest toast back and skips entries that are no longer an AppToast. An empty
  // string means that there is none, which some waits use to tell whether a toast has come.
  QString lastToast() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
    return {};
  }
  // Counts requests that reached the backend, by exact method and path. That makes it possible to
  // prove that nothing was sent, or that a write arrived just once.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Reads the backend's own row and not a client answer, so it shows what was really stored. The
  // id must exist, because the row is dereferenced without a check.
  ProductOrder storedOrder(qint64 id) const {
    return ProductOrder::parseJson(backend().store().byId(QStringLiteral("product_orders"), id)->value("order").toObject());
  }
  // The sheet of an order, on the window, over a cubit of its own.
  OrderDetailContent* openSheet(const QString& id, OrdersCubit& c) {
    const ProductOrderPtr order = test::runTask(c.getOrderDetails(id));
    EXPECT_TRUE(order) << id.toStdString();
    OrderDetailSeams seams;
    seams.timers = &clock_;
    seams.lifecycle = &lifecycle_;
    seams.opener = &opener_;
    seams.go = [this](const QString& l) { went_ << l; };
    // Cleared before the sheet opens, so a value found later belongs to this sheet and not to one
    // opened earlier in the same test.
    sheetResult_ = std::nullopt;
    showOrderDetailSheet(window_.get(), order, &c, seams).then([this](bool changed) { sheetResult_ = changed; });
    window_->show();
    auto* content = qobject_cast<OrderDetailContent*>(host_->topContent());
    // The host's top content may be the sheet's content itself or a widget around it, so both are
    // tried.
    if (!content && host_->topContent()) content = host_->topContent()->findChild<OrderDetailContent*>();
    EXPECT_TRUE(content);
    // The sheet's own toasts and dialogs come from the host's stage.
    if (content) OverlayHost::attach(content->window(), host_.get());
    // The sheet goes on loading after it appears. Waiting here means the tests start from settled
    // buttons and fields; the null check turns a missing sheet into a failed wait and not a crash.
    EXPECT_TRUE(test::waitUntil([&] { return content && !content->loading(); }));
    return content;
  }
  // Describes the action row as sorted names, with "(off)" added to a disabled button, as in
  // "orderShip(off)". Because of the sorting, expected lists must be written in alphabetical
  // order.
  QStringList shownButtons(OrderDetailContent* sheet) const {
    QStringList names;
    for (AppButton* b : sheet->findChild<QWidget*>("orderActions")->findChildren<AppButton*>())
      if (b->objectName().startsWith(QLatin1String("order"))) names << b->objectName() + (b->isEnabled() ? QString() : QStringLiteral("(off)"));
    names.sort();
    return names;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  test::ManualClock clock_;
  AppLifecycle lifecycle_;
  test::FakeUrlOpener opener_;
  QStringList went_;
  // Empty while the sheet is open. After closing it holds what the opener is told: true if the
  // order changed and the list should reload.
  std::optional<bool> sheetResult_;
};

TEST_F(OrdersTest, OrdersCubitFiltersReceiptAndCount) {
  auto c = cubit();
  test::runTask(c->loadOrders());
  ASSERT_TRUE(loaded(*c));
  EXPECT_EQ(c->state().orders.size(), 7);
  EXPECT_TRUE(c->state().hasMore);  // a full page of ten, three of them unpaid
  // The not-received chip counts the server's total, also when the one order it reads is unpaid.
  const qint64 notReceived = test::runTask(ProductOrderRepository(http()).getOrders(1, 100, {.receipt = OrderReceipt::notReceived})).serverTotal;
  EXPECT_EQ(c->notReceivedCount(), notReceived);
  EXPECT_GE(notReceived, 2);

  // Sets a receipt filter together with a state, so that the next calls can show which of the two
  // survives.
  test::runTask(c->loadOrders(ProductOrderState::shipped, std::nullopt, false, OrderReceipt::received));
  EXPECT_EQ(c->receipt(), OrderReceipt::received);
  // A state chip keeps the receipt; a search returns to every state.
  test::runTask(c->loadOrders(ProductOrderState::pending));
  EXPECT_EQ(c->receipt(), OrderReceipt::received);
  // The query is trimmed before it is kept, and the pending state chosen just before is gone.
  test::runTask(c->loadOrders(std::nullopt, QStringLiteral(" BR-9015 ")));
  EXPECT_EQ(c->query(), QStringLiteral("BR-9015"));
  EXPECT_EQ(c->state().currentFilter, std::nullopt);
  // An explicit nullopt in the last place clears the receipt, while the calls above, which leave
  // that argument out, keep it.
  test::runTask(c->loadOrders(std::nullopt, QString(), false, std::nullopt));
  EXPECT_EQ(c->receipt(), std::nullopt);

  // A failed count keeps the old one and does not touch the list.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductOrderRepository::kOrdersPath, 503, QJsonObject{{"isSuccess", false}}));
  test::runTask(c->loadOrders());
  EXPECT_TRUE(loaded(*c));
  EXPECT_EQ(c->notReceivedCount(), notReceived);
}

TEST_F(OrdersTest, OnlyTheNewestLoadPublishes) {
  auto c = cubit();
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = ProductOrderRepository::kOrdersPath;
  // Holds back matching answers for 700 ms, long enough for the second load to start while the
  // first still waits.
  slow.delayMs = 700;
  slow.times = 2;
  backend().addFault(slow);
  QList<OrdersState> published;
  QObject::connect(c.get(), &OrdersCubit::changed, [&] { published << c->state(); });
  // Deliberately not awaited: the load for the delivered tab has to be under way when the next one
  // replaces it.
  c->loadOrders(ProductOrderState::delivered);
  test::runTask(c->loadOrders(ProductOrderState::cancelled));
  ASSERT_TRUE(loaded(*c));
  // Lets the outdated answer arrive before the checks. Without this the test could pass just
  // because the late answer had not come yet.
  drain();
  EXPECT_EQ(c->state().currentFilter, ProductOrderState::cancelled);
  for (const ProductOrderPtr& o : c->state().orders) EXPECT_EQ(o->displayState(), ProductOrderState::cancelled);
  // Looks at each published state and not just the last one, so even a brief flash of the
  // delivered list would fail.
  for (const OrdersState& s : published)
    if (s.kind == OrdersState::Kind::loaded) { EXPECT_EQ(s.currentFilter, ProductOrderState::cancelled); }
}

TEST_F(OrdersTest, FurtherPagesAndTheQuietRefreshKeepThem) {
  auto c = cubit();
  test::runTask(c->loadOrders());
  const QStringList first = ids(c->state().orders);
  test::runTask(c->loadMore());
  EXPECT_EQ(c->page(), 2);
  const QStringList two = ids(c->state().orders);
  EXPECT_GT(two.size(), first.size());
  // A set drops duplicates, so equal sizes prove that no order appears on both pages.
  EXPECT_EQ(QSet<QString>(two.begin(), two.end()).size(), two.size());
  while (c->state().hasMore) test::runTask(c->loadMore());
  const qint64 all = c->state().orders.size();
  // A new order: the quiet refresh walks every loaded page, the new one first.
  QString error;
  // Notification is turned off, so the quiet refresh called below is what brings the new order in.
  ASSERT_TRUE(be::addProductOrder(backend().state(), QJsonObject{{"account", "seller"}, {"notify", false}}, &error));
  test::runTask(c->refreshQuietly());
  // The whole length plus one: a refresh that read just the first page would have shortened the
  // list.
  EXPECT_EQ(c->state().orders.size(), all + 1);
  EXPECT_EQ(c->state().orders.first()->orderCode.left(3), QStringLiteral("BR-"));
  // A quiet refresh whose answer comes after a tab switch publishes nothing.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = ProductOrderRepository::kOrdersPath;
  // Keeps the quiet refresh waiting for 500 ms, so that the tab switch below overtakes it.
  slow.delayMs = 500;
  backend().addFault(slow);
  // Not awaited, so that it is still running when the delivered tab is loaded.
  c->refreshQuietly();
  test::runTask(c->loadOrders(ProductOrderState::delivered));
  // The overtaken answer must have come in before the list is checked, or its effect could be
  // missed.
  drain();
  EXPECT_EQ(c->state().currentFilter, ProductOrderState::delivered);
  for (const ProductOrderPtr& o : c->state().orders) EXPECT_EQ(o->displayState(), ProductOrderState::delivered);
}

TEST_F(OrdersTest, MutationsReplaceTheShownOrder) {
  auto c = cubit();
  test::runTask(c->loadOrders(ProductOrderState::pending));
  // Kept to show that the total falls by one when an order leaves the filtered list, and not just
  // the number of rows.
  const qint64 total = c->state().totalCount;
  ProductOrderPtr order;
  for (const ProductOrderPtr& o : c->state().orders)
    if (o->id == QLatin1String("9029")) order = o;
  ASSERT_TRUE(order);
  // Accepted while the pending tab shows: it leaves the list.
  EXPECT_EQ(test::runTask(c->updateStatus(order, 16)), std::nullopt);
  EXPECT_FALSE(ids(c->state().orders).contains(QStringLiteral("9029")));
  EXPECT_EQ(c->state().totalCount, total - 1);
  // With every state shown it stays, in its new stage; a tracking code is stored trimmed.
  test::runTask(c->loadOrders());
  // Read by id, so the test does not depend on which page of the list holds this order.
  order = test::runTask(c->getOrderDetails(QStringLiteral("9028")));
  EXPECT_EQ(test::runTask(c->saveTracking(order, QStringLiteral("  PX-9  "))), std::nullopt);
  EXPECT_EQ(storedOrder(9028).trackingCode, QStringLiteral("PX-9"));
  for (const ProductOrderPtr& o : c->state().orders)
    if (o->id == QLatin1String("9028")) { EXPECT_EQ(o->trackingCode, QStringLiteral("PX-9")); }
  // A refusal gives the server's sentence; an unknown id gives no order.
  EXPECT_EQ(test::runTask(c->updateStatus(order, 18)), QStringLiteral("این تغییر مرحله برای سفارش مجاز نیست."));
  EXPECT_FALSE(test::runTask(c->getOrderDetails(QStringLiteral("nope"))));
}

TEST_F(OrdersTest, ThePageOpensTheNamedOrderOnce) {
  struct Case {
    const char* open;
    bool opens;
  };
  // The page takes an order code or a plain id, and a name that matches nothing opens nothing.
  for (const Case& c : {Case{"BR-9029", true}, Case{"9004", true}, Case{"nope", false}}) {
    SCOPED_TRACE(c.open);
    QList<QString> opened;
    OrdersPageSeams seams;
    seams.client = &http();
    seams.timers = &clock_;
    // Stands in for the sheet: it notes the id and reports no change, so the page has no reason to
    // reload its list.
    seams.openOrder = [&opened](QWidget*, ProductOrderPtr order, OrdersCubit*) -> QCoro::Task<bool> {
      opened << order->id;
      co_return false;
    };
    auto* page = new OrdersPage(QString::fromLatin1(c.open), seams, window_.get());
    page->resize(1280, 900);
    window_->show();
    ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()); }));
    // The result is ignored on purpose, since the count below decides. For the unknown name the
    // wait is expected to run out; those 300 ms give a wrong opening time to happen.
    test::waitUntil([&] { return !opened.isEmpty(); }, std::chrono::milliseconds(c.opens ? 3000 : 300));
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    // Changing tabs never opens it again.
    page->selectFilter(OrderFilter::shipped);
    // Being loaded is not enough here, as the state may still be the one from before the switch.
    // The filter shows that the new load has finished.
    ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && page->cubit().state().currentFilter == ProductOrderState::shipped; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    drain();
    // Deleted within the round because its openOrder callback refers to the local list above, and
    // because the window would otherwise keep the page into the next case.
    delete page;
  }
}

TEST_F(OrdersTest, ThePageChipsAndTheMoreRow) {
  OrdersPageSeams seams;
  seams.client = &http();
  seams.timers = &clock_;
  int changes = 0;
  // The counter is raised before the comparison, so each call reports a change (1 > 0, 2 > 0),
  // which should make the page reload.
  seams.openOrder = [&changes](QWidget*, ProductOrderPtr, OrdersCubit*) -> QCoro::Task<bool> { co_return ++changes > 0; };
  auto* page = new OrdersPage(std::nullopt, seams, window_.get());
  page->resize(1280, 900);
  window_->show();
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()); }));
  EXPECT_TRUE(page->filterChips().first()->isSelected());
  // The chip shows the label with the cubit's count in Persian digits, so a count of 3 would end
  // in "(۳)".
  EXPECT_EQ(page->receiptChipLabel(OrderReceipt::notReceived),
            orderReceiptLabel(OrderReceipt::notReceived) + QStringLiteral(" (") + toPersianDigits(QString::number(page->cubit().notReceivedCount())) + ")");
  // The receipt chip: tapped once it filters, tapped again it clears; a state chip keeps it.
  page->toggleReceipt(OrderReceipt::notReceived);
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && page->cubit().receipt() == OrderReceipt::notReceived; }));
  page->selectFilter(OrderFilter::shipped);
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && page->cubit().state().currentFilter == ProductOrderState::shipped; }));
  EXPECT_EQ(page->cubit().receipt(), OrderReceipt::notReceived);
  EXPECT_TRUE(page->receiptChips()[2]->isSelected());
  page->toggleReceipt(OrderReceipt::notReceived);
  // The chip toggles: the second tap removes the receipt filter, and the next check shows that the
  // state filter is untouched.
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && !page->cubit().receipt(); }));
  EXPECT_EQ(page->cubit().state().currentFilter, ProductOrderState::shipped);

  // By keyboard: a focused state chip takes Space.
  AppChoiceChip* processing = page->filterChips()[2];
  // Space goes to the chip as a key event, so this covers keyboard use and not just the page's own
  // method.
  processing->setFocus();
  QTest::keyClick(processing, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && page->cubit().state().currentFilter == ProductOrderState::processing; }));

  // Search by Enter; the list ends in a "more" row while pages remain.
  page->selectFilter(OrderFilter::all);
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && !page->cubit().state().currentFilter; }));
  // One row more than there are orders: the "more" row. After the search below one order is left
  // with no further page, and the row count equals the order count.
  EXPECT_EQ(page->list()->itemCount(), page->cubit().state().orders.size() + 1);
  QLineEdit* edit = page->searchField()->findChild<QLineEdit*>();
  edit->setFocus();
  test::typeText(edit, QStringLiteral("یاسمن"));
  QCoreApplication::processEvents();
  EXPECT_EQ(page->cubit().query(), QString());  // typing alone does not search
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()) && page->cubit().query() == QStringLiteral("یاسمن"); }));
  ASSERT_EQ(page->cubit().state().orders.size(), 1);
  EXPECT_EQ(page->list()->itemCount(), 1);
  EXPECT_TRUE(page->searchField()->isAncestorOf(QApplication::focusWidget()));  // the keyboard stays in the search
  // A card that comes back changed reloads the list.
  const int before = count("GET", ProductOrderRepository::kOrdersPath);
  test::runTask(page->openOrder(page->cubit().state().orders.first()));
  ASSERT_TRUE(test::waitUntil([&] { return count("GET", ProductOrderRepository::kOrdersPath) > before && loaded(page->cubit()); }));
  drain();
  // The openOrder callback refers to the local counter, so the page has to go before this function
  // returns.
  delete page;
}

// Page after page, "/orders" keeps one list and one small set of card views: a further page is
// added below what shows (its cards and place stay), and every card on screen shows its own order.
TEST_F(OrdersTest, ThePageAddsPagesAndReusesItsCards) {
  QString error;
  for (int i = 0; i < 60; ++i) {
    // Each third order gets three lines, so cards with and without the "more products" label and
    // badge mix, and a reused card has to switch between both forms.
    QJsonObject fields{{"user", QJsonObject{{"fullName", QStringLiteral("مشتری %1").arg(i)}}}};
    if (i % 3 == 0)
      fields.insert("items", QJsonArray{QJsonObject{{"id", 1}, {"productName", "اول"}, {"price", 1000}, {"count", 2}},
                                        QJsonObject{{"id", 2}, {"productName", "دوم"}, {"price", 1000}, {"count", 1}},
                                        QJsonObject{{"id", 3}, {"productName", "سوم"}, {"price", 1000}, {"count", 1}}});
    ASSERT_TRUE(be::addProductOrder(backend().state(), QJsonObject{{"account", "seller"}, {"notify", false}, {"order", fields}}, &error)) << qPrintable(error);
  }
  // One narrow and one wide window, because the list adapts to its width and has to keep its views
  // in both layouts.
  for (const QSize size : {QSize(400, 1400), QSize(1280, 1200)}) {  // cards below the courier queue
    SCOPED_TRACE(size.width());
    OrdersPageSeams seams;
    seams.client = &http();
    seams.timers = &clock_;
    seams.openOrder = [](QWidget*, ProductOrderPtr, OrdersCubit*) -> QCoro::Task<bool> { co_return false; };
    auto* page = new OrdersPage(std::nullopt, seams, window_.get());
    window_->resize(size);
    page->resize(size);
    page->show();
    window_->show();
    ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()); }));
    drain();  // the courier queue in the header has its answer too
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    AppAdaptiveList* list = page->list();
    // Finds the first row that has a widget. Rows outside the view have none, and the header can
    // push the first cards out of sight.
    int shown = 0;
    while (shown < list->itemCount() && !list->itemView(shown)) ++shown;
    // The last row is the "more" row, so the row found must come before it to be a card.
    ASSERT_LT(shown, list->itemCount() - 1) << "a card on screen";
    QWidget* first = list->itemView(shown);
    test::runTask(page->cubit().loadMore());
    QCoreApplication::processEvents();
    EXPECT_EQ(page->list(), list);
    // The same pointer as before the load: the further page was added without rebuilding the card
    // on screen.
    EXPECT_EQ(list->itemView(shown), first);
    EXPECT_EQ(list->itemCount(), page->cubit().state().orders.size() + 1);
    QScrollBar* bar = list->verticalScrollBar();
    // Half way down, so that a jump to the top or to the end after the next page would show in the
    // scroll value.
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const int at = bar->value();
    ASSERT_GT(at, 0);
    test::runTask(page->cubit().loadMore());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), at);
    while (page->cubit().state().hasMore) test::runTask(page->cubit().loadMore());
    QCoreApplication::processEvents();
    const QList<ProductOrderPtr> orders = page->cubit().state().orders;
    // The 60 orders added above plus those the backend already had; enough that cards have to be
    // reused on the way down.
    ASSERT_GE(orders.size(), 80);
    // With no page left the "more" row is gone, so rows and orders match exactly.
    EXPECT_EQ(list->itemCount(), orders.size());
    EXPECT_EQ(page->list(), list);
    bar->setValue(0);
    // The maximum is read again in each round, as it may change while cards are laid out. The cap
    // of 200 steps, at 300 pixels each, ends the loop after 60,000 pixels if the bottom is not
    // reached.
    for (int step = 0; bar->value() < bar->maximum() && step < 200; ++step) {
      bar->setValue(bar->value() + 300);
      QCoreApplication::processEvents();
      // Checks the cards that have a view at this scroll position. A reused card that kept its
      // former order would show the wrong code here.
      for (int i = 0; i < orders.size(); ++i)
        if (QWidget* view = list->itemView(i)) {
          EXPECT_EQ(view->findChild<AppText*>("orderCode")->text(), QStringLiteral("سفارش #") + orders[i]->orderCode) << i;
        }
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->itemView(int(orders.size()) - 1));
    // Counts each card under the page, including any waiting for reuse. With at least 80 orders,
    // fewer than 40 cards means that one is not made per order.
    EXPECT_LT(page->findChildren<OrderSummaryCard*>().size(), 40) << "cards are reused as they scroll away";
    // Back at the top, the tour's tip lies on the card that shows the first order, and only there.
    bar->setValue(0);
    QCoreApplication::processEvents();
    QWidget* top = list->itemView(0);
    ASSERT_TRUE(top);
    int tips = 0;
    // Goes through cards off screen too, since a tip left behind on a reused card would travel
    // with it to another order.
    for (OrderSummaryCard* card : page->findChildren<OrderSummaryCard*>()) {
      // Direct children only, so that a tip belonging to something deeper inside the card is not
      // counted as the card's own.
      const QList<tour::Coach*> own = card->findChildren<tour::Coach*>(QString(), Qt::FindDirectChildrenOnly);
      tips += int(own.size());
      if (card != top) continue;
      ASSERT_EQ(own.size(), 1);
      EXPECT_TRUE(tour::Coach::registered(OrdersPage::kTourId).contains(own.first()));
      EXPECT_EQ(own.first()->geometry(), card->rect());
    }
    // Exactly one in total: the tip neither multiplied nor got lost while the cards were scrolled
    // and reused.
    EXPECT_EQ(tips, 1);
    drain();
    delete page;
  }
}

TEST_F(OrdersTest, TheSheetsButtonsFollowTheOrder) {
  auto c = cubit();
  struct Case {
    const char* id;
    QStringList buttons;
  };
  // The names are listed in the sorted order that shownButtons returns.
  const Case cases[] = {
      {"9001", {"orderAccept", "orderCancel"}},
      {"9028", {"orderCancel", "orderShip(off)"}},  // post without a tracking code
      {"9027", {"orderCancel", "orderShip"}},
      {"9012", {"orderAccept", "orderCancel"}},     // two stores: a request
      {"9011", {"orderAccept", "orderCancel(off)"}},  // one store, already requested
      {"9021", {}},                                 // shipped, the customer answered
      {"9010", {}},                                 // cancelled
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    OrderDetailContent* sheet = openSheet(QString::fromLatin1(k.id), *c);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(shownButtons(sheet), k.buttons);
    // Shipped and cancelled orders have no cancel button, so its label is checked just where the
    // button exists.
    if (auto* cancel = sheet->findChild<AppButton*>("orderCancel")) {
      const QString expected = QString::fromLatin1(k.id) == QLatin1String("9012") ? QStringLiteral("درخواست لغو")
                               : QString::fromLatin1(k.id) == QLatin1String("9011") ? QStringLiteral("درخواست لغو ثبت شده")
                                                                                       : QStringLiteral("لغو سفارش");
      EXPECT_EQ(cancel->label(), expected);
    }
    // Adjusting only before shipping, and never a deleted line.
    const bool before = sheet->order()->isBeforeShipping();
    EXPECT_EQ(!sheet->findChildren<AppIconButton*>("orderItemAdjust").isEmpty(), before && !sheet->order()->items.isEmpty());
    // The section with the stores' shares belongs to the order split over two stores, 9012 in this
    // table.
    EXPECT_EQ(bool(sheet->findChild<QWidget*>("orderShares")), QString::fromLatin1(k.id) == QLatin1String("9012"));
    sheet->closeSheet();
    ASSERT_TRUE(test::waitUntil([&] { return sheetResult_.has_value(); }));
    // Looking at an order without changing it must report false, or the list would reload for
    // nothing.
    EXPECT_FALSE(*sheetResult_);
  }
  // The deleted line of 9023 has no adjust button and shows only the deleted chip.
  OrderDetailContent* shipped = openSheet(QStringLiteral("9023"), *c);
  EXPECT_TRUE(shipped->findChildren<AppIconButton*>("orderItemAdjust").isEmpty());
  EXPECT_TRUE(shipped->findChild<QWidget*>("orderItemDeleted"));
  EXPECT_TRUE(shipped->findChild<QWidget*>("orderReceipt"));
  shipped->closeSheet();
}

TEST_F(OrdersTest, TheSheetAcceptsShipsAndTellsItsOpener) {
  auto c = cubit();
  OrderDetailContent* sheet = openSheet(QStringLiteral("9027"), *c);
  // Becomes null if the sheet is destroyed, so the wait below can fail cleanly and not touch a
  // dead widget.
  QPointer<OrderDetailContent> guard(sheet);
  AppButton* ship = sheet->findChild<AppButton*>("orderShip");
  ship->setFocus();
  QTest::keyClick(ship, Qt::Key_Return);  // by keyboard
  // Busy starts with the key press, before any answer, and switches the cancel button off so that
  // two changes cannot run at once.
  EXPECT_TRUE(sheet->busy());
  EXPECT_FALSE(sheet->findChild<AppButton*>("orderCancel")->isEnabled());
  ASSERT_TRUE(test::waitUntil([&] { return guard && !guard->busyOrLoading(); }));
  EXPECT_EQ(lastToast(), QStringLiteral("مرحله سفارش به\u200cروزرسانی شد."));
  EXPECT_EQ(sheet->order()->displayState(), ProductOrderState::shipped);
  EXPECT_EQ(storedOrder(9027).status, 17);
  // Leaving for the courier tracking after a change still tells the list to reload.
  sheet->leaveForTracking(7);
  ASSERT_TRUE(test::waitUntil([&] { return sheetResult_.has_value(); }));
  EXPECT_TRUE(*sheetResult_);
  EXPECT_EQ(went_, QStringList{QStringLiteral("/orders/tracking/7?code=BR-9027")});
}

TEST_F(OrdersTest, TheSheetCancelsAndAsksForCancellation) {
  auto c = cubit();
  OrderDetailContent* sheet = openSheet(QStringLiteral("9001"), *c);
  sheet->cancelOrder();
  // The reason dialog is now the topmost overlay, above the sheet.
  auto* dialog = host_->topContent();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->findChild<AppText*>() != nullptr);
  // A reason of spaces does nothing.
  auto* field = dialog->findChild<AppTextField*>();
  ASSERT_TRUE(field);
  field->setText(QStringLiteral("   "));
  dialog->findChild<AppButton*>("orderCancelReasonSubmit")->pressed();
  QCoreApplication::processEvents();
  // The same dialog is still on top and no request went out: the reason counts as empty once its
  // spaces are removed.
  EXPECT_EQ(host_->topContent(), dialog);
  EXPECT_EQ(count("POST", ProductOrderRepository::kCancelPath), 0);
  field->setText(QStringLiteral("موجودی تمام شد"));
  dialog->findChild<AppButton*>("orderCancelReasonSubmit")->pressed();
  // Waits for both sides: the backend must hold the cancellation, and the sheet must have finished
  // reading the order again before its buttons are checked.
  ASSERT_TRUE(test::waitUntil([&] { return storedOrder(9001).displayState() == ProductOrderState::cancelled && !sheet->busyOrLoading(); }));
  EXPECT_EQ(lastToast(), QStringLiteral("سفارش لغو شد و مبلغ به کیف پول مشتری برگشت."));
  EXPECT_TRUE(sheet->findChildren<AppButton*>("orderCancel").isEmpty());
  sheet->closeSheet();
  // Comparing the optional with true is false while it is still empty, so this waits for the close
  // and checks the result in one step.
  ASSERT_TRUE(test::waitUntil([&] { return sheetResult_ == true; }));

  // A two-store order: the request, and its button goes at once.
  sheet = openSheet(QStringLiteral("9012"), *c);
  sheet->cancelOrder();
  dialog = host_->topContent();
  dialog->findChild<AppTextField*>()->setText(QStringLiteral("ناموجود"));
  dialog->findChild<AppButton*>("orderCancelReasonSubmit")->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return storedOrder(9012).cancelRequestDate.has_value() && !sheet->busyOrLoading(); }));
  EXPECT_EQ(lastToast(), QStringLiteral("درخواست لغو ثبت شد؛ سفارش تا بررسی بریول لغو نشده است."));
  EXPECT_TRUE(sheet->findChildren<AppButton*>("orderCancel").isEmpty());
  // A request alone does not cancel: the order stays pending in the store, and just the request
  // date is set.
  EXPECT_EQ(storedOrder(9012).displayState(), ProductOrderState::pending);
  sheet->closeSheet();
}

TEST_F(OrdersTest, AdjustingAnItemStaysWithinItsCount) {
  auto c = cubit();
  OrderDetailContent* sheet = openSheet(QStringLiteral("9029"), *c);
  ASSERT_EQ(sheet->order()->items[0].count, 5);
  sheet->adjustItem(sheet->order()->items[0]);
  auto* dialog = qobject_cast<AdjustItemDialog*>(host_->topContent());
  ASSERT_TRUE(dialog);
  // Opens one below the current count, 5 - 1 = 4, which is also the highest choice, as the count
  // can just be reduced. That is why plus is off.
  EXPECT_EQ(dialog->count(), 4);
  EXPECT_FALSE(dialog->plusButton()->isEnabled());
  // Six steps down from 4 would give -2, but the count stops at 0, which means removing the line
  // entirely.
  for (int i = 0; i < 6; ++i) dialog->lower();
  EXPECT_EQ(dialog->count(), 0);
  EXPECT_EQ(dialog->countText(), QStringLiteral("حذف کامل این قلم"));
  EXPECT_FALSE(dialog->minusButton()->isEnabled());
  // Two steps up from 0 give 2. This is the new count and not the number taken away, so the store
  // must hold 2 afterwards.
  dialog->raise();
  dialog->raise();
  test::runTask(dialog->confirm());  // no reason: nothing sent
  EXPECT_EQ(count("PUT", ProductOrderRepository::kAdjustPath), 0);
  dialog->reasonField()->setText(QStringLiteral("موجودی کافی نیست"));
  test::runTask(dialog->confirm());
  ASSERT_TRUE(test::waitUntil([&] { return !sheet->busyOrLoading(); }));
  EXPECT_EQ(storedOrder(9029).items[0].count, 2);
  EXPECT_EQ(lastToast(), QStringLiteral("تعداد کالا کم شد و مبلغ متناسب به کیف پول مشتری برگشت."));
  EXPECT_TRUE(sheet->findChild<QWidget*>("orderItemEdited"));

  // A line of one opens at 0 with both count buttons off.
  ProductOrderItem single = sheet->order()->items[1];
  ASSERT_EQ(single.count, 1);
  sheet->adjustItem(single);
  dialog = qobject_cast<AdjustItemDialog*>(host_->topContent());
  ASSERT_TRUE(dialog);
  // For a count of 1 the highest choice is 1 - 1 = 0, which is also the lowest, so there is
  // nowhere to go in either direction.
  EXPECT_EQ(dialog->count(), 0);
  EXPECT_FALSE(dialog->plusButton()->isEnabled());
  EXPECT_FALSE(dialog->minusButton()->isEnabled());
  // The dialog lies above the sheet, so it is dismissed before the sheet is closed.
  host_->dismissTop();
  sheet->closeSheet();
}

// Each write of the sheet under each fault: one arrival, the truth told, the order read again to
// what the server holds, and what was typed kept when the server does not hold it.
TEST_F(OrdersTest, TheSheetsWritesUnderEveryFault) {
  // One row per write. It names the request to disturb, the action on the sheet, a test for
  // whether an order holds the result, and the toast for success. The same held check runs on the
  // stored order and on the shown one, so the two cannot be judged differently.
  struct Write {
    const char* name;
    const char* order;
    QString method;
    QString path;
    std::function<void(OrderDetailContent*)> act;
    std::function<bool(const ProductOrder&)> held;
    QString success;
  };
  const QList<Write> writes{
      {"tracking", "9028", "PUT", ProductOrderRepository::kTrackingPath,
       [](OrderDetailContent* s) {
         s->findChild<AppTextField*>("orderTrackingField")->setText(QStringLiteral("PX-42"));
         s->saveTracking();
       },
       [](const ProductOrder& o) { return o.trackingCode == QStringLiteral("PX-42"); }, QStringLiteral("کد رهگیری ذخیره شد.")},
      {"note", "9001", "PUT", ProductOrderRepository::kDescriptionPath,
       [](OrderDetailContent* s) {
         s->findChild<AppTextField*>("orderNoteField")->setText(QStringLiteral("با دقت بسته\u200cبندی شود"));
         s->saveNote();
       },
       [](const ProductOrder& o) { return o.adminDescription == QStringLiteral("با دقت بسته\u200cبندی شود"); }, QStringLiteral("یادداشت ذخیره شد.")},
      {"accept", "9001", "PUT", ProductOrderRepository::kStatusPath, [](OrderDetailContent* s) { s->changeStatus(16); },
       [](const ProductOrder& o) { return o.status == 16; }, QStringLiteral("مرحله سفارش به\u200cروزرسانی شد.")},
  };
  for (const Write& w : writes) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Each pair of write and fault starts from fresh backend data, because a write stored in one
      // round would make the next round's check true from the start. The sign-in is repeated after
      // the reset, and old toasts are cleared so that lastToast speaks of this round.
      backend().reset();
      signInAs(QStringLiteral("seller"));
      host_->toasts.clear();
      auto c = cubit();
      OrderDetailContent* sheet = openSheet(QString::fromLatin1(w.order), *c);
      // Entered after the sheet has opened as the seller, so that the write meets the other
      // membership and the first read does not.
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      test::addWriteFault(backend(), fault, w.method, w.path);
      w.act(sheet);
      ASSERT_TRUE(test::waitUntil([&] { return !sheet->busyOrLoading(); }, std::chrono::seconds(20)));
      acting_.exit();
      const qint64 id = QString::fromLatin1(w.order).toLongLong();
      // In both cases the backend ends up holding the write. For StoredThenLost the sheet is
      // expected to report success although the write's own answer did not arrive, since reading
      // the order again shows the new value.
      const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(w.held(storedOrder(id)), succeeds);
      EXPECT_EQ(w.held(*sheet->order()), succeeds);  // the sheet shows what the server holds
      // Renewal sends the write a second time, so two arrivals are expected. Any other fault must
      // leave one: a blind repeat could apply a write twice.
      EXPECT_EQ(count(w.method.toUtf8(), w.path), fault == test::WriteFault::Renewal ? 2 : 1);
      if (succeeds) { EXPECT_EQ(lastToast(), w.success); }
      else EXPECT_NE(lastToast(), w.success);
      // What was typed must stay in the field whether the write held or not, so the user can try
      // again without typing it anew.
      if (QString::fromLatin1(w.name) == QLatin1String("tracking")) { EXPECT_EQ(sheet->trackingText(), QStringLiteral("PX-42")); }
      if (QString::fromLatin1(w.name) == QLatin1String("note")) { EXPECT_EQ(sheet->noteText(), QStringLiteral("با دقت بسته\u200cبندی شود")); }
      // The changed mark follows what the server holds, and the same value reaches the opener when
      // the sheet closes.
      EXPECT_EQ(sheet->changed(), succeeds);
      sheet->closeSheet();
      ASSERT_TRUE(test::waitUntil([&] { return sheetResult_.has_value(); }));
      EXPECT_EQ(*sheetResult_, succeeds);
      drain();
    }
  }
}

TEST_F(OrdersTest, TheCancelReasonStaysAfterAFailedCancel) {
  auto c = cubit();
  OrderDetailContent* sheet = openSheet(QStringLiteral("9001"), *c);
  test::addWriteFault(backend(), test::WriteFault::BadGateway, QStringLiteral("POST"), ProductOrderRepository::kCancelPath);
  sheet->cancelOrder();
  QWidget* dialog = host_->topContent();
  dialog->findChild<AppTextField*>()->setText(QStringLiteral("ناموجود"));
  dialog->findChild<AppButton*>("orderCancelReasonSubmit")->pressed();
  // Waiting for a toast as well makes sure that the failure has been reported, and not just that
  // the sheet is idle.
  ASSERT_TRUE(test::waitUntil([&] { return !sheet->busyOrLoading() && !lastToast().isEmpty(); }));
  // The same dialog with the same text: after a failure the reason can be sent again as it stands.
  EXPECT_EQ(host_->topContent(), dialog);
  EXPECT_EQ(dialog->findChild<AppTextField*>()->text(), QStringLiteral("ناموجود"));
  EXPECT_EQ(storedOrder(9001).displayState(), ProductOrderState::pending);
  host_->dismissTop();
  sheet->closeSheet();
}

TEST_F(OrdersTest, TheSheetCallsTheCustomerAndStopsItsTimer) {
  auto c = cubit();
  OrderDetailContent* sheet = openSheet(QStringLiteral("9021"), *c);
  sheet->findChild<AppButton*>("orderCallCustomer")->pressed();
  ASSERT_EQ(opener_.opened.size(), 1);
  EXPECT_EQ(opener_.opened.first(), QUrl(QStringLiteral("tel:+989121000021")));
  // Makes the next attempt to open a link fail, as on a device with no app for calls; the sheet
  // must then say so.
  opener_.succeeds = false;
  sheet->callCustomer();
  EXPECT_EQ(lastToast(), OrderDetailContent::kNoDialer);
  // The courier refresh hook: every 30 s and on resume, never while busy or loading.
  const int before = sheet->courierRefreshes();
  // One full period gives one refresh and the resume signal below gives another, hence before + 2.
  clock_.advance(OrderDetailContent::kCourierRefresh);
  Q_EMIT lifecycle_.resumed();
  EXPECT_EQ(sheet->courierRefreshes(), before + 2);
  QPointer<OrderDetailContent> guard(sheet);
  sheet->closeSheet();
  // The guard turns null when the content is really destroyed, which may come later than the
  // request to close.
  ASSERT_TRUE(test::waitUntil([&] { return !guard; }));
  // Passing another period now would reach a timer that still pointed to the destroyed sheet.
  clock_.advance(OrderDetailContent::kCourierRefresh);  // nothing left to tick
}

// A new order's notification refreshes the list quietly, 400 ms after its batch, with the tab kept.
TEST_F(OrdersTest, AnOrderNotificationRefreshesTheListQuietly) {
  // Shares the clock with the page, so one advance moves the timers of both.
  NotificationInboxViewModel inbox(http(), clock_);
  // Read once before the page exists, so that the order added later is what the next refresh
  // brings as new.
  test::runTask(inbox.refresh());
  OrdersPageSeams seams;
  seams.client = &http();
  seams.timers = &clock_;
  seams.inbox = &inbox;
  auto* page = new OrdersPage(std::nullopt, seams, window_.get());
  page->resize(1280, 900);
  window_->show();
  ASSERT_TRUE(test::waitUntil([&] { return loaded(page->cubit()); }));
  QString error;
  // Unlike the other tests, this one leaves notification on, since the notice is what has to
  // trigger the refresh.
  const std::optional<QJsonObject> added = be::addProductOrder(backend().state(), QJsonObject{{"account", "seller"}}, &error);
  ASSERT_TRUE(added) << error.toStdString();
  test::runTask(inbox.refresh());
  // The notice has been read but the clock has not moved, so the delayed refresh cannot have run
  // and the list still starts with the former order.
  EXPECT_NE(page->cubit().state().orders.first()->id, added->value("id").toString());
  clock_.advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().orders.first()->id == added->value("id").toString(); }));
  // A quiet refresh leaves the list in its loaded state.
  EXPECT_EQ(page->cubit().state().kind, OrdersState::Kind::loaded);
  drain();
  // The page was given a pointer to the local inbox, so it is deleted here while the inbox still
  // lives; left to TearDown, it would outlast it.
  delete page;
}

}  // namespace
}  // namespace brivel

