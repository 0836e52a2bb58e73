#include <gtest/gtest.h>

#include <numeric>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "app/core/network/api_failure.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/network/http/http_client.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/features/dashboard/data/seller_dashboard_repository.h"
#include "app/features/dashboard/presentation/pages/dashboard_home_page.h"
#include "app/features/dashboard/presentation/view_models/seller_dashboard_view_model.h"
#include "app/features/dashboard/presentation/widgets/seller_setup_checklist.h"
#include "app/features/finance/data/finance_repository.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/widgets/order_summary_card.h"
#include "app/features/products/data/product_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// Goes through the real parser, so a field left out of the text gets the parser's own default.
// Malformed JSON becomes an empty object rather than an error, so a typo shows up as an order
// without fields.
ProductOrderPtr orderOf(const char* json) {
  return std::make_shared<const ProductOrder>(ProductOrder::parseJson(QJsonDocument::fromJson(QByteArray(json)).object()));
}

// Counts log entries whose whole path equals the given one, whatever their HTTP method, adding
// each comparison as 0 or 1.
int requestsTo(be::DevBackend& backend, const QString& path) {
  int n = 0;
  for (const auto& r : backend.requestLog()) n += r.path == path;
  return n;
}

// --- The pure parts ---------------------------------------------------------------------------

TEST(SellerDashboardRevenue, SumsTheThirtyDaysEndingToday) {
  // The window runs from 2026-02-20 at index 0 to this day at index 29. A date alone such as
  // 2026-03-14 is 7 days back, hence index 22.
  const QDate today(2026, 3, 21);
  struct Case {
    const char* name;
    const char* createDate;  // null: none
    int index;               // -1: counted nowhere
  };
  // The rows sit on both edges of the window, where an off-by-one would show. For the zoned ones,
  // 20:00 UTC on the 20th is 23:30 in Tehran, still the 20th and so index 28, while 22:30 UTC has
  // passed into the 21st.
  const Case cases[] = {
      {"today", "2026-03-21T09:15:00", 29},
      {"29 days back", "2026-02-20T23:59:00", 0},
      {"30 days back", "2026-02-19T12:00:00", -1},
      {"tomorrow", "2026-03-22T00:00:00", -1},
      {"no date", nullptr, -1},
      {"not a date", "دیروز", -1},
      // Zoned texts fall on their Tehran day, as today does: 02:00 and 01:00 there.
      {"a UTC text after Tehran's midnight", "2026-03-20T22:30:00Z", 29},
      {"an offset text after Tehran's midnight", "2026-03-21T01:00:00+03:30", 29},
      {"a UTC text before Tehran's midnight", "2026-03-20T20:00:00Z", 28},
      {"a date alone", "2026-03-14", 22},
  };
  for (const Case& c : cases) {
    QJsonObject row{{"id", "1"}, {"price", 1500}, {"isPaid", true}};
    // A null leaves the key out altogether, which is a different case from the text that is
    // present but is no date.
    if (c.createDate) row.insert("createDate", c.createDate);
    const auto order = std::make_shared<const ProductOrder>(ProductOrder::parseJson(row));
    // The same order goes in twice, so its day must read 1500 + 1500 = 3000; a sum that overwrote
    // instead of adding would give 1500.
    const QList<double> sums = buildSellerRevenue({order, order}, today);
    // Must hold before the loop below indexes the list, so it is an ASSERT and ends the test on a
    // wrong size.
    ASSERT_EQ(sums.size(), 30) << c.name;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(sums[i], i == c.index ? 3000.0 : 0.0) << c.name << " at " << i;
  }
}

TEST(SellerDashboardAssembly, FallsBackPerMissingPart) {
  const QDate today(2026, 3, 21);
  // Two paid orders, 1000 today and 250 yesterday, and an unpaid one of 500 today. The unpaid one
  // would turn today's 1000 into 1500 if it were counted.
  const QList<ProductOrderPtr> orders{
      orderOf(R"({"id":"a","price":1000,"isPaid":true,"createDate":"2026-03-21T10:00:00"})"),
      orderOf(R"({"id":"b","price":500,"isPaid":false,"createDate":"2026-03-21T10:00:00"})"),
      orderOf(R"({"id":"c","price":250,"isPaid":true,"createDate":"2026-03-20T10:00:00"})"),
  };
  FinanceStore finance;
  // Both figures differ from what the orders would give (1250 and 2), so the checks can tell which
  // source was used.
  finance.totalStoreShare = 0;
  finance.productOrderCount = 7;

  SellerDashboardParts withFinance{.finance = finance, .orders = orders};
  const SellerDashboardData kept = assembleSellerDashboard(withFinance, today);
  EXPECT_EQ(kept.income, 0) << "a share of 0 is the server's figure, not a missing one";
  EXPECT_EQ(kept.orderCount, 7);
  EXPECT_EQ(kept.revenue[29], 1000) << "only paid orders feed the line";
  EXPECT_EQ(kept.revenue[28], 250);

  // Without finance, income is the paid total, 1000 + 250, and the count is the 2 paid orders. The
  // recent list still holds all 3, the unpaid one included.
  const SellerDashboardData fallback = assembleSellerDashboard(SellerDashboardParts{.orders = orders}, today);
  EXPECT_EQ(fallback.income, 1250);
  EXPECT_EQ(fallback.orderCount, 2);
  EXPECT_EQ(fallback.productCount, 0);
  EXPECT_EQ(fallback.pendingCount, 0);
  EXPECT_EQ(fallback.recentOrders.size(), 3);

  const QList<ProductOrderPtr> pending{orderOf(R"({"id":"p1","productOrderStatusId":15,"isPaid":true})"),
                                       orderOf(R"({"id":"p2","productOrderStatusId":17,"isPaid":true})"),
                                       orderOf(R"({"id":"p3","isPaid":true})")};
  const SellerDashboardData onlyPending = assembleSellerDashboard(SellerDashboardParts{.pending = pending, .productCount = 4}, today);
  // The expected number comes from the orders' own displayState(), so the test does not fix which
  // status id means pending. The two bounds below keep it honest: between 1 and 2 of the 3 must
  // match.
  EXPECT_EQ(onlyPending.pendingCount, qint64(std::count_if(pending.begin(), pending.end(), [](const ProductOrderPtr& o) {
              return o->displayState() == ProductOrderState::pending;
            })));
  EXPECT_GE(onlyPending.pendingCount, 1);
  EXPECT_LT(onlyPending.pendingCount, 3) << "an order in another state is not counted";
  EXPECT_EQ(onlyPending.productCount, 4);
  // Pending orders feed only their own count; the recent list comes from the orders part, which is
  // absent here.
  EXPECT_TRUE(onlyPending.recentOrders.isEmpty());
  // With no orders the line still has its 30 points, all zero, instead of being empty.
  EXPECT_EQ(onlyPending.revenue, QList<double>(30, 0.0));
}

TEST(SellerDashboardOrder, MapsOneOrderForTheHomePage) {
  const SellerDashboardOrder full = SellerDashboardOrder::of(*orderOf(R"({"id":"17","orderCode":"BR-17","price":990,"isPaid":true,
      "customerName":"  مینا  ","createDate":"2026-03-01T10:00:00",
      "items":[{"name":" غذای گربه ","count":2,"picture":{"url":" /a.png "}},{"name":"غذای گربه","count":1,"picture":{"url":"/a.png"}},
               {"name":"قلاده","count":4,"picture":{"url":""}}]})"));
  EXPECT_EQ(full.customerName, "مینا");
  EXPECT_EQ(full.code, "BR-17");
  // Pieces are summed over every line, 2 + 1 + 4, even though the first two lines share one
  // product name after trimming and so give a single entry in productNames.
  EXPECT_EQ(full.itemCount, 7);
  EXPECT_EQ(full.productNames, (QStringList{"غذای گربه", "قلاده"}));
  ASSERT_EQ(full.images.size(), 1) << "trimmed, the blank and the repeat dropped";
  // Only the ending is compared, so a base address put before the path does not matter.
  EXPECT_TRUE(full.images.first().endsWith("/a.png"));
  EXPECT_EQ(full.createdAt, "2026-03-01T10:00:00");

  const SellerDashboardOrder bare = SellerDashboardOrder::of(*orderOf(R"({"id":"18","customerName":"   "})"));
  // A name of spaces alone is empty once trimmed, and counts as no name.
  EXPECT_EQ(bare.customerName, SellerDashboardOrder::kFallbackName);
  EXPECT_TRUE(bare.productNames.isEmpty());
  EXPECT_EQ(bare.itemCount, 0);
  EXPECT_FALSE(bare.createdAt);
}

// --- Over the stand-in back end ---------------------------------------------------------------

class SellerDashboardRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  // Each call builds a new repository on the fixture's client and clock. It keeps a pointer to
  // clock_, so it must not outlive the fixture.
  std::shared_ptr<SellerDashboardRepository> repository() {
    return std::make_shared<SellerDashboardRepository>(std::make_shared<FinanceRepository>(http()), std::make_shared<ProductOrderRepository>(http()),
                                                       std::make_shared<ProductRepository>(http()), &clock_);
  }
  // Answers the next GETs of this path with status 500, as many as times says. Making a whole load
  // lose its orders takes 2, since one fault would leave the other order read working.
  void fail(const QString& path, int times = 1) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{{"isSuccess", false}}, times));
  }
  test::ManualClock clock_{QDateTime(QDate(2026, 3, 21), QTime(12, 0))};
};

TEST_F(SellerDashboardRepositoryTest, LoadsEachPartAndSurvivesAnyThreeFailing) {
  // The untouched result the failing cases are compared with, so it has to be loaded before any
  // fault is added.
  const SellerDashboardData whole = runTask(repository()->load());
  ProductOrderRepository orders(http());
  // The paid sum and count are worked out here from the order list itself, to give the figures the
  // dashboard should fall back to when finance fails.
  const ProductOrderListResponse page = runTask(orders.getOrders(1, 100));
  double paidSum = 0;
  qint64 paid = 0;
  for (const ProductOrderPtr& o : page.orders)
    if (o->isPaid) paidSum += o->price, ++paid;
  const FinanceStore finance = runTask(FinanceRepository(http()).getFinanceStore());
  EXPECT_EQ(whole.income, finance.totalStoreShare);
  EXPECT_EQ(whole.orderCount, finance.productOrderCount);
  EXPECT_GT(whole.productCount, 0);
  // The dashboard keeps six recent orders at most, or fewer if the back end has fewer.
  EXPECT_EQ(whole.recentOrders.size(), std::min<qsizetype>(6, page.orders.size()));
  backend().clearRequestLog();

  struct Case {
    const char* name;
    QStringList failing;
    // Applies to each path in failing. In the last case the product path also gets 2 faults though
    // a load reads it once, so one is left over.
    int times;
    std::function<void(const SellerDashboardData&)> check;
  };
  const Case cases[] = {
      {"finance", {FinanceRepository::kSummaryPath}, 1,
       [&](const SellerDashboardData& d) {
         // With the summary gone, income and order count come from the paid orders, while the
         // product count, read separately, is unaffected.
         EXPECT_EQ(d.income, paidSum);
         EXPECT_EQ(d.orderCount, paid);
         EXPECT_EQ(d.productCount, whole.productCount);
       }},
      {"products", {ProductRepository::kItemsPath}, 1,
       [&](const SellerDashboardData& d) {
         EXPECT_EQ(d.productCount, 0);
         EXPECT_EQ(d.income, whole.income);
       }},
      {"both order pages", {ProductOrderRepository::kOrdersPath}, 2,
       [&](const SellerDashboardData& d) {
         EXPECT_TRUE(d.recentOrders.isEmpty());
         EXPECT_EQ(d.pendingCount, 0);
         EXPECT_EQ(d.revenue, QList<double>(30, 0.0));
         EXPECT_EQ(d.income, whole.income) << "the summary still counts";
       }},
      {"all but finance", {ProductRepository::kItemsPath, ProductOrderRepository::kOrdersPath}, 2,
       [&](const SellerDashboardData& d) {
         EXPECT_EQ(d.income, whole.income);
         EXPECT_EQ(d.productCount, 0);
       }},
  };
  for (const Case& c : cases) {
    for (const QString& path : c.failing) fail(path, c.times);
    c.check(runTask(repository()->load()));
    // Removes faults the load did not use up; otherwise they would hit the next case's load.
    backend().clearFaults();
  }
}

// The stand-in dates its seeded home orders from its own today: on its clock the line holds the
// paid order of today and the one of 29 days ago, and not the one of 30 days ago or the unpaid one.
TEST_F(SellerDashboardRepositoryTest, TheSeededOrdersDrawTheLineOnTheBackEndsDays) {
  // Takes the back end's current time instead of the fixture's fixed day, because the seeded dates
  // move with the back end's today and would miss a fixed window.
  test::ManualClock backendNow{QDateTime::fromMSecsSinceEpoch(backend().nowMs())};
  SellerDashboardRepository repo(std::make_shared<FinanceRepository>(http()), std::make_shared<ProductOrderRepository>(http()),
                                 std::make_shared<ProductRepository>(http()), &backendNow);
  const SellerDashboardData d = runTask(repo.load());
  ASSERT_EQ(d.revenue.size(), 30);
  EXPECT_EQ(d.revenue[29], 2400000);
  EXPECT_EQ(d.revenue[0], 700000);
  // The two checked days already make 2400000 + 700000 = 3100000, so the total shows that nothing
  // was added on the 28 days between them.
  EXPECT_EQ(std::accumulate(d.revenue.begin(), d.revenue.end(), 0.0), 3100000);
}

TEST_F(SellerDashboardRepositoryTest, FailsWithTheFirstFailureWhenAllFourFail) {
  // Refused inside a 200 answer with its own message, unlike the plain 500s of the other reads.
  // That text is how the check below recognises which failure came out.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), FinanceRepository::kSummaryPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "خلاصه در دسترس نیست"}}}}}));
  fail(ProductOrderRepository::kOrdersPath, 2);
  fail(ProductRepository::kItemsPath);
  const auto repo = repository();
  // Holding the exception separates two faults of the load: returning normally leaves this null
  // and stops at the ASSERT, and throwing something else lands in the last catch.
  std::exception_ptr error;
  try {
    runTask(repo->load());
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), "خلاصه در دسترس نیست");
  } catch (...) {
    ADD_FAILURE() << "not the finance refusal";
  }
}

using SellerDashboardViewModelTest = SellerDashboardRepositoryTest;

TEST_F(SellerDashboardViewModelTest, RunsOneLoadAtATimeAndKeepsOldData) {
  SellerDashboardViewModel model(repository());
  // The task runs up to its first wait as soon as it is called, so loading() is already true
  // before anything awaits it.
  QCoro::Task<void> first = model.load();
  EXPECT_TRUE(model.loading());
  QCoro::Task<void> second = model.load();
  // The second task is finished first on purpose: it has to complete by itself without needing the
  // first one to be driven to its end.
  runTask(std::move(second));
  runTask(std::move(first));
  EXPECT_FALSE(model.loading());
  ASSERT_TRUE(model.data());
  EXPECT_EQ(requestsTo(backend(), FinanceRepository::kSummaryPath), 1) << "the second load was dropped, not queued";
  // A copy, so that the comparison after the failed load is with the old values and not with the
  // model's own current ones.
  const SellerDashboardData before = *model.data();

  // Four failures in all, one for finance, two for orders and one for products. If any read
  // succeeded, the load would give partial data instead of an error.
  fail(FinanceRepository::kSummaryPath);
  fail(ProductOrderRepository::kOrdersPath, 2);
  fail(ProductRepository::kItemsPath);
  runTask(model.load());
  EXPECT_EQ(model.error(), SellerDashboardViewModel::kFailed);
  EXPECT_EQ(model.data(), before);
}

// --- The checklist ----------------------------------------------------------------------------

class SellerSetupChecklistTest : public test::DioClientFixture {
 protected:
  // Builds the widget with navigation recorded instead of performed, and returns it once no step
  // is still loading. The seams capture the fixture, so the widget must be destroyed before it;
  // the tests hold it in a local. A timeout is reported as a failure but the widget is still
  // returned.
  std::unique_ptr<SellerSetupChecklist> checklist(qint64 products) {
    SellerSetupChecklistSeams seams;
    seams.client = &http();
    seams.preferences = &preferences_;
    seams.go = [this](QString location) { went_ << location; };
    seams.push = [this](QString location) -> QCoro::Task<QVariant> {
      pushed_ << location;
      // Stands for what the user does on the pushed page, and runs before the push completes, so
      // the widget finds the change when it resumes. Left empty, it is skipped, as calling an
      // empty std::function throws.
      if (onPush_) onPush_();
      co_return QVariant();
    };
    auto widget = std::make_unique<SellerSetupChecklist>(products, seams);
    SellerSetupChecklist* raw = widget.get();
    EXPECT_TRUE(test::waitUntil([raw] {
      for (const SetupStepState s : raw->steps())
        if (s == SetupStepState::loading) return false;
      return true;
    }));
    return widget;
  }
  test::FakePreferences preferences_;
  QStringList went_;
  QStringList pushed_;
  std::function<void()> onPush_;
};

TEST_F(SellerSetupChecklistTest, ReadsEachStepAndCountsOnlyKnownDone) {
  using S = SetupStepState;
  struct Case {
    const char* name;
    const char* account;
    bool confirmed;
    qint64 products;
    QStringList failing;
    // In step order: profile, delivery, products, then the bank card, the same indexes runStep()
    // takes.
    QList<S> steps;
    bool shown;
  };
  // A failed step is neither done nor loading, so it keeps the card on show. The product step
  // stays done even when every read fails, because its count is passed to the widget and not
  // fetched by it.
  const Case cases[] = {
      {"seller, profile never confirmed", "seller", false, 3, {}, {S::open, S::done, S::done, S::done}, true},
      {"seller, all done", "seller", true, 3, {}, {S::done, S::done, S::done, S::done}, false},
      {"no product yet", "seller", true, 0, {}, {S::done, S::done, S::open, S::done}, true},
      {"only an inactive method, no card, no location", "multi", true, 2, {}, {S::open, S::open, S::done, S::open}, true},
      {"a failed delivery read stays open", "seller", true, 3, {"/api/Seller/Delivery"}, {S::done, S::failed, S::done, S::done}, true},
      {"every read failing with a product", "seller", true, 3,
       {"/api/Seller/Store*", "/api/Seller/Delivery", BankCardService::kCardsPath}, {S::failed, S::failed, S::done, S::failed}, true},
  };
  for (const Case& c : cases) {
    signInAs(QString::fromLatin1(c.account));
    // The preferences live as long as the fixture, so a confirmation from an earlier row would
    // make the next row's profile step done.
    preferences_.values.clear();
    // A confirmation belongs to one kind and id, so each account needs its own store's id: 501 for
    // the seller, 502 for the other.
    if (c.confirmed) runTask(ProfileConfirmation::confirm(QStringLiteral("store"), QString::fromLatin1(c.account) == "seller" ? 501 : 502, preferences_));
    for (const QString& path : c.failing)
      backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{{"isSuccess", false}}, 5));
    const auto widget = checklist(c.products);
    EXPECT_EQ(widget->steps(), c.steps) << c.name;
    EXPECT_EQ(widget->showsCard(), c.shown) << c.name;
    // Only done steps count. The row with a failed delivery read has three of them, so its text
    // says 3 of 4.
    int done = 0;
    for (const S s : c.steps) done += s == S::done;
    EXPECT_EQ(widget->countText(), QString::number(done) + QStringLiteral(" از 4")) << c.name;
    // When all four are done the text still counts 4, but the card is hidden and no step marks
    // exist, hence 0.
    EXPECT_EQ(widget->findChildren<QWidget*>(QStringLiteral("setupStepDone")).size(), c.shown ? done : 0) << c.name;
    backend().clearFaults();
  }
}

TEST_F(SellerSetupChecklistTest, StepsLeadToTheirPagesAndTheWizardReturnReReadsTheProfile) {
  signInAs(QStringLiteral("seller"));
  const auto widget = checklist(0);
  test::RecordingOverlayHost host(widget.get());
  ASSERT_EQ(widget->steps().first(), SetupStepState::open);

  // Confirms the profile while the wizard is open. The step turns done only if the widget reads
  // the profile again after the push returns.
  onPush_ = [this] { runTask(ProfileConfirmation::confirm(QStringLiteral("store"), 501, preferences_)); };
  runTask(widget->runStep(0));
  EXPECT_EQ(pushed_, QStringList{"/store/wizard"});
  EXPECT_EQ(widget->steps().first(), SetupStepState::done) << "saved in the wizard";

  // These steps navigate before their first wait, so their tasks need not be driven and went_ can
  // be checked at once.
  widget->runStep(1);
  widget->runStep(3);
  EXPECT_EQ(went_, (QStringList{"/delivery", "/finance"}));

  struct Answer {
    std::optional<bool> choice;  // none: dismissed
    QStringList went;
  };
  // Covers the three ways the question can end: true goes to the import page, false to the
  // catalogue, and dismissing it leaves went_ empty.
  for (const Answer& a : {Answer{true, {"/products/import"}}, Answer{false, {"/catalog"}}, Answer{std::nullopt, {}}}) {
    went_.clear();
    // Kept aside rather than run, because the task cannot finish before the question is answered,
    // and the answer is given further down in this same function.
    QCoro::Task<void> asking = widget->runStep(2);
    ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
    if (a.choice)
      host.answer(*a.choice);
    else
      host.dismissTop();
    runTask(std::move(asking));
    EXPECT_EQ(went_, a.went);
  }

  // Profile, delivery and card are done by now, so the product count is the last open step. The
  // new count takes effect at once, with no wait before the checks.
  widget->setProductCount(1);
  EXPECT_FALSE(widget->showsCard()) << "all four done";
  EXPECT_FALSE(widget->isVisible());
}

// --- The page ---------------------------------------------------------------------------------

class DashboardHomePageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  // The page's reads (the checklist's too) end before the client goes: on a loaded machine they
  // may still be under way when a test's last check passes.
  void TearDown() override {
    // The page was a local of the test body and is already destroyed here, so what remains are
    // requests it had started.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    DioClientFixture::TearDown();
  }
  test::ManualClock clock_{QDateTime(QDate(2026, 3, 21), QTime(12, 0))};
  test::FakePreferences preferences_;
};

TEST_F(DashboardHomePageTest, ShowsAtMostFiveRecentOrdersUnderTheChosenChip) {
  QStringList went;
  // The page holds pointers to the client, clock and preferences and a callback into went, so all
  // of these are declared before it and outlive it.
  DashboardHomeSeams seams{.client = &http(), .clock = &clock_};
  seams.go = [&went](QString location) { went << location; };
  seams.checklist.preferences = &preferences_;
  DashboardHomePage page(seams);
  test::RecordingOverlayHost host(&page);
  // Waits for data as well as for the end of loading, since a failed load also ends loading but
  // would leave nothing to dereference below.
  ASSERT_TRUE(test::waitUntil([&] { return page.viewModel().data().has_value() && !page.viewModel().loading(); }));
  const QList<SellerDashboardOrder> recent = page.viewModel().data()->recentOrders;
  // Six orders held against five cards shown is what makes the page's own limit visible.
  ASSERT_EQ(recent.size(), 6) << "the seed lists more than six paid orders";
  const QList<OrderSummaryCard*> cards = page.findChildren<OrderSummaryCard*>(QStringLiteral("dashboardOrder"));
  ASSERT_EQ(cards.size(), 5);
  // A card shows the order code, or the id when the order has no code.
  EXPECT_EQ(cards.first()->data().code, recent.first().code.isEmpty() ? recent.first().id : recent.first().code);
  cards.first()->tap();
  EXPECT_EQ(went, QStringList{"/orders"});

  for (const ProductOrderState state : allProductOrderStates()) {
    page.setFilter(state);
    // Lets the page finish updating for the new chip before its child widgets are looked up.
    QCoreApplication::processEvents();
    // Counted over all six orders held, not the five shown, then capped at 5. A state with none
    // must bring up the empty notice, and any other state must not.
    int expected = 0;
    for (const SellerDashboardOrder& o : recent) expected += productOrderStateFromValue(o.statusId) == state;
    EXPECT_EQ(page.shownOrders().size(), std::min(expected, 5));
    const bool empty = page.findChild<QWidget*>(QStringLiteral("dashboardOrdersEmpty")) != nullptr;
    EXPECT_EQ(empty, expected == 0) << productOrderStateTitle(state).toStdString();
  }
  page.setFilter(std::nullopt);
  // A fresh load must leave the cleared filter cleared and not choose a chip by itself.
  runTask(page.viewModel().load());
  EXPECT_EQ(page.filter(), std::nullopt);
}

TEST_F(DashboardHomePageTest, ShowsTheErrorOnlyWithoutDataAndRetries) {
  for (const QString& path : {FinanceRepository::kSummaryPath, ProductRepository::kItemsPath})
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{{"isSuccess", false}}));
  // Together with the two faults above this covers exactly the four reads of one load. They are
  // used up by the first load, so the retry below gets real answers without clearing anything.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductOrderRepository::kOrdersPath, 500, QJsonObject{{"isSuccess", false}}, 2));
  DashboardHomeSeams seams{.client = &http(), .clock = &clock_};
  seams.checklist.preferences = &preferences_;
  DashboardHomePage page(seams);
  test::RecordingOverlayHost host(&page);
  page.resize(1280, 720);
  page.show();
  ASSERT_TRUE(test::waitUntil([&] { return !page.viewModel().loading(); }));
  EXPECT_EQ(page.viewModel().error(), SellerDashboardViewModel::kFailed);
  ASSERT_TRUE(page.findChild<QWidget*>(QStringLiteral("dashboardError")));
  auto* retry = page.findChild<AppButton*>(QStringLiteral("dashboardRetry"));
  ASSERT_TRUE(retry);
  // Space activates the button as a keyboard user would, so this covers its key handling as well
  // as the reload.
  QTest::keyClick(retry, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return page.viewModel().data().has_value() && !page.viewModel().loading(); }));
  EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("dashboardIncomeCard")));

  // With data on screen a failed refresh keeps it and shows no error.
  for (const QString& path : {FinanceRepository::kSummaryPath, ProductRepository::kItemsPath})
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{{"isSuccess", false}}));
  // The same set of four again, so the refresh fails completely and does not come back with
  // partial data.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductOrderRepository::kOrdersPath, 500, QJsonObject{{"isSuccess", false}}, 2));
  runTask(page.viewModel().load());
  QCoreApplication::processEvents();
  // The model does record the failure; it is the page that goes on showing the old cards while
  // data exists.
  EXPECT_EQ(page.viewModel().error(), SellerDashboardViewModel::kFailed);
  // Asks whether the card is hidden within the page, which does not depend on the window itself
  // being on screen.
  EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("dashboardIncomeCard"))->isVisibleTo(&page));
}

}  // namespace
}  // namespace brivel
