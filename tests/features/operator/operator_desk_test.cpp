// The operator desk's shell (its descriptor over the one provider shell) and its dashboard page.
#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QApplication>
#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/core/router/router_view.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/operator/operator_routes.h"
#include "app/features/operator/presentation/operator_shell.h"
#include "app/features/operator/presentation/pages/operator_consultations_page.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/features/provider_chrome/presentation/widgets/companion_top_bar.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/shell_router_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// The two tables must stay aligned by index, since a selected index has to mean the same route in
// both layouts. Just the labels may differ, as the shorter ones for narrow screens do at entries 2
// and 4. The size assertions come first because the loop reads both tables by index.
TEST(OperatorNavItems, TwoTablesOfTheSameRoutesAndIcons) {
  const QList<CompanionNavItem>& wide = operatorNavItems();
  const QList<CompanionNavItem>& narrow = operatorMobileNavItems();
  ASSERT_EQ(wide.size(), 5);
  ASSERT_EQ(narrow.size(), 5);
  const QStringList routes{"/operator", "/operator/reserves", "/operator/records", "/operator/consultations", "/operator/account"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(wide[i].route, routes[i]);
    EXPECT_EQ(narrow[i].route, routes[i]);
    EXPECT_EQ(narrow[i].icon, wide[i].icon);
  }
  EXPECT_EQ(wide[2].label, QStringLiteral("پرونده‌های پزشکی پت"));
  EXPECT_EQ(narrow[2].label, QStringLiteral("پرونده‌ها"));
  EXPECT_EQ(narrow[4].label, QStringLiteral("حساب"));
}

TEST(OperatorChromeRules, LayoutsAndSelectionOfTheDesk) {
  const ProviderShellDescriptor desk = operatorShellDescriptor();
  EXPECT_TRUE(desk.settingsRoute.isEmpty()) << "no gear";
  // An empty resolver is the desk's own choice here: the shell then uses its default way back,
  // which the wide desk test follows from the records entry to the dashboard.
  EXPECT_FALSE(desk.back) << "back without a resolver";
  struct Case {
    qreal width;
    const char* location;
    bool wide, homeBar;
    // Expected indexes into the sidebar and the bottom navigation; -1 means that no entry is
    // selected.
    int sidebar, bottom;
  };
  // The wide layout starts at exactly 1024, and 1023.9 is still narrow. NaN must land on the
  // narrow side too, although it compares false with any number. A deeper path selects its parent
  // entry, so "/operator/records/5" gives 2, but "/operator/other" must not fall back to the
  // dashboard at 0 merely because it begins with "/operator".
  const Case cases[] = {
      {1024, "/operator", true, false, 0, 0},
      {1023.9, "/operator", false, true, 0, 0},
      {std::numeric_limits<qreal>::quiet_NaN(), "/operator", false, true, 0, 0},
      {400, "/operator/reserves", false, true, 1, 1},  // the identity bar on every route
      {400, "/operator/records/5", false, true, 2, 2},
      {1280, "/operator/consultations", true, false, 3, 3},
      {1280, "/operator/other", true, false, -1, -1},  // the dashboard entry is exact
      {400, "/operator/other", false, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.location);
    const QString location = QString::fromLatin1(c.location);
    const ProviderChromeState state = providerChromeState(providerChromeInput(desk, location), c.width, location);
    EXPECT_EQ(state.wide, c.wide);
    EXPECT_EQ(state.homeBar, c.homeBar);
    EXPECT_EQ(state.sidebarSelected, c.sidebar);
    EXPECT_EQ(state.bottomSelected, c.bottom);
    // The bottom navigation is the counterpart of the wide layout: exactly one of the two is on
    // for each width.
    EXPECT_EQ(state.bottomNav, !c.wide);
  }
}

class OperatorDeskTest : public test::ShellRouterFixture {
 protected:
  void start() {
    // The same manual clock serves as time source and as timer source, so the two cannot drift
    // apart in a test.
    RouteTable table = operatorRoutes({.client = &http(), .clock = &clock_, .timers = &clock_});
    // The foot button of the sidebar leads out of the desk to this path, which the operator routes
    // do not supply. The placeholder gives that navigation a page to land on.
    table.emplace_back(placeholderRoute(QStringLiteral("/profiles"), QStringLiteral("ProfilesPage")));
    startRoutes(std::move(table));
  }
  // Gives null when the current shell is of another type or there is none, so the tests assert on
  // the result before using it.
  ProviderShell* shell() const { return qobject_cast<ProviderShell*>(view_->currentShell()); }

  test::ManualClock clock_{QDateTime::currentDateTime()};
};

TEST_F(OperatorDeskTest, TheWideDeskItsIdentityAndItsEntries) {
  signInAs(QStringLiteral("operator"));
  start();
  view_->resize(1280, 720);
  view_->show();
  go(QStringLiteral("/operator"));
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  CompanionSidebar* sidebar = s->sidebar();
  ASSERT_NE(sidebar, nullptr);
  // The widget is wider than its 235 pixel panel, because the margin on both sides belongs to its
  // width.
  EXPECT_EQ(sidebar->width(), 235 + 2 * CompanionSidebar::kSideMargin);
  EXPECT_EQ(sidebar->entries().size(), 5);
  EXPECT_TRUE(sidebar->isSelected(0));
  // Follows from the empty settings route of the descriptor: the button object exists but stays
  // hidden.
  EXPECT_FALSE(sidebar->settingsButton()->isVisible());
  // Read before the wait for the identity and again after it. The badge names the desk, so the
  // arrival of the centre's data must not change it.
  EXPECT_EQ(sidebar->findChild<StatusBadge*>(QStringLiteral("sidebarApproval"))->label(), QStringLiteral("میز کار اپراتور"));
  ASSERT_TRUE(test::waitUntil([&] { return s->identityModel()->identity().name == QStringLiteral("کلینیک دامپزشکی مهر"); }));
  // The model having the name does not mean the label has it yet; queued updates get their turn
  // here.
  QCoreApplication::processEvents();
  EXPECT_EQ(sidebar->findChild<AppText*>(QStringLiteral("sidebarName"))->text(), QStringLiteral("کلینیک دامپزشکی مهر"));
  EXPECT_EQ(sidebar->findChild<StatusBadge*>(QStringLiteral("sidebarApproval"))->label(), QStringLiteral("میز کار اپراتور"));
  // The top bar shows the user and the sidebar shows the centre. They are filled separately, so
  // each needs its own wait.
  ASSERT_TRUE(test::waitUntil([&] { return s->topBar()->displayName() == QStringLiteral("زهرا موسوی"); }));
  EXPECT_NE(view_->findChild<OperatorDashboardPage*>(), nullptr);

  // The reserves entry is selected under its query; choosing it again changes nothing.
  go(QStringLiteral("/operator/reserves?kind=today"));
  // The shell keeps the path without the query, which is what lets the entry match, while the
  // router's own location still holds "?kind=today".
  EXPECT_EQ(s->location(), QStringLiteral("/operator/reserves"));
  EXPECT_TRUE(sidebar->isSelected(1));
  s->navigateTo(QStringLiteral("/operator/reserves"));
  ASSERT_TRUE(test::waitUntil([&] { return !router_->isNavigating(); }));
  // The surviving query is the proof that nothing happened: a real navigation to the entry's route
  // would have dropped it.
  EXPECT_EQ(router_->location(), QStringLiteral("/operator/reserves?kind=today"));
  // Another entry replaces the location; the shell stays.
  s->navigateTo(QStringLiteral("/operator/records"));
  ASSERT_TRUE(test::waitUntil([&] { return !router_->isNavigating(); }));
  EXPECT_EQ(router_->path(), QStringLiteral("/operator/records"));
  // The same pointer as before, so moving between entries swaps the page inside and does not
  // rebuild the shell with its loaded identity.
  EXPECT_EQ(shell(), s);
  // Back leads home, and from home to panel choice.
  s->back();
  ASSERT_TRUE(test::waitUntil([&] { return !router_->isNavigating(); }));
  EXPECT_EQ(router_->path(), QStringLiteral("/operator"));

  auto* foot = qobject_cast<AppButton*>(sidebar->footButton());
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->label(), QStringLiteral("تغییر نقش کاربری"));
  // Emitting the signal stands in for a click and reaches the connected slots without mouse events
  // or a visible button.
  Q_EMIT foot->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return !router_->isNavigating(); }));
  EXPECT_EQ(router_->path(), QStringLiteral("/profiles"));
}

TEST_F(OperatorDeskTest, TheNarrowDeskShowsTheIdentityBarOnEveryRoute) {
  signInAs(QStringLiteral("operator"));
  start();
  view_->resize(400, 800);
  view_->show();
  go(QStringLiteral("/operator/consultations"));
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->homeBar(), nullptr);
  EXPECT_TRUE(s->homeBar()->isVisible());
  ASSERT_NE(s->bottomNavigation(), nullptr);
  EXPECT_EQ(s->bottomNavigation()->selectedIndex(), 3);
  // The bar and its label are looked up afresh on each poll, and a missing one counts as not ready
  // yet. No pointer is held across the event loop, where the bar's contents could be replaced.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* name = s->homeBar() ? s->homeBar()->findChild<AppText*>(QStringLiteral("topBarName")) : nullptr;
    return name && name->text() == QStringLiteral("کلینیک دامپزشکی مهر");
  }));
  EXPECT_EQ(s->homeBar()->findChild<AppText*>(QStringLiteral("topBarRole"))->text(), QStringLiteral("اپراتور کلینیک"));
  auto* page = view_->findChild<OperatorConsultationsPage*>();
  ASSERT_NE(page, nullptr);
  // Kept on screen while it loads or holds nothing.
  EXPECT_TRUE(page->sessions()->isVisibleTo(page));
  // The bar was checked on one section already; a second route shows that it is not tied to that
  // page, and the selection moves from 3 to 4.
  go(QStringLiteral("/operator/account"));
  EXPECT_TRUE(s->homeBar()->isVisible());
  EXPECT_EQ(s->bottomNavigation()->selectedIndex(), 4);
}

TEST_F(OperatorDeskTest, AnOperatorOfNoCentreKeepsThePlaceholders) {
  signInAs(QStringLiteral("operator-solo"));
  start();
  view_->resize(1280, 720);
  view_->show();
  go(QStringLiteral("/operator/account"));
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  // The identity and the top bar have read the user.
  ASSERT_TRUE(test::waitUntil([&] {
    int reads = 0;
    for (const auto& r : backend().requestLog()) reads += r.path == QStringLiteral("/api/EndUser/CurrentUser");
    return reads >= 2 && HttpClient::requestsInFlight() == 0;
  }));
  QCoreApplication::processEvents();
  EXPECT_EQ(s->topBar()->displayName(), QStringLiteral("اپراتور کلینیک"));  // first and last names are empty
  EXPECT_EQ(s->topBar()->pictureUrl(), QString());
  // This operator has no centre to show, so the identity must equal the repository's placeholder
  // as a whole, and the sidebar takes its name from it.
  EXPECT_EQ(s->identityModel()->identity(), OperatorRepository::placeholderIdentity());
  EXPECT_EQ(s->sidebar()->findChild<AppText*>(QStringLiteral("sidebarName"))->text(), QStringLiteral("میز کار اپراتور کلینیک"));
}

class OperatorDashboardPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("operator"));
    // Today on the page and today in the backend's data must be the same day, or the count of
    // today's reserves would be off.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
  }
  // The page goes first, while the client and the backend it uses still exist, and the base class
  // is torn down last. In between, the requests it left behind are allowed to run out.
  void TearDown() override {
    page_.reset();
    // A chain of reads may go on from a queued resumption after its last request ended.
    int calm = 0;
    // Calm means twenty idle polls in a row. One request in flight sets the count back to 0, so 19
    // idle polls followed by a request start the wait over.
    EXPECT_TRUE(test::waitUntil([&calm] {
      calm = HttpClient::requestsInFlight() == 0 ? calm + 1 : 0;
      return calm >= 20;
    })) << "requests still running";
    DioClientFixture::TearDown();
  }
  // No load is called here: opening the page starts it, and the tests wait for its end with
  // settled(). A rule from serve() must therefore be in place before open().
  void open() {
    OperatorDashboardDeps deps;
    deps.repository = std::make_shared<OperatorRepository>(http(), tokens_.get());
    deps.client = &http();
    deps.clock = &clock_;
    deps.timers = &clock_;
    // A factory and not an instance, so the page gets a repository at the moment it asks for one.
    deps.consultations = [this] { return std::make_shared<CompanionConsultationRepository>(http()); };
    // Navigation is recorded as a location string and goes nowhere, because this fixture has no
    // router.
    deps.navigate = [this](const QString& location) { visited_.append(location); };
    page_ = std::make_unique<OperatorDashboardPage>(std::move(deps));
    page_->resize(1280, 2000);
    page_->show();
  }
  // Waits for the view model alone. The tests process events afterwards, so that the widgets catch
  // up before they are read.
  bool settled() {
    return test::waitUntil([&] { return !page_->viewModel()->loading(); });
  }
  // The search goes through the whole widget tree, so the name prefix keeps out reservation cards
  // that belong to other parts of the page.
  QList<ReservationCard*> cards() const {
    QList<ReservationCard*> shown;
    for (ReservationCard* card : page_->findChildren<ReservationCard*>())
      if (card->objectName().startsWith(QLatin1String("operatorDashboardReserve_"))) shown.append(card);
    return shown;
  }
  // Row i gets id 100 + i and the creation day 10 + i of May 2024, so row 6 is reserve 106 of 16
  // May and the highest id is the newest. More than 22 rows would run past 31 May and give invalid
  // dates. No row has a doDate, so all are undated.
  void serve(int rows) {
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
      list.append(QJsonObject{{"id", 100 + i}, {"paymentPrice", 1000}, {"stateId", 32}, {"createDate", QString("2024-05-%1T10:00:00").arg(10 + i)}});
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 200,
                                               QJsonObject{{"data", QJsonObject{{"list", list}}}}, 3));
  }

  test::ManualClock clock_;
  std::unique_ptr<OperatorDashboardPage> page_;
  QStringList visited_;
};

// Seven rows are one more than the page shows, so the limit of six cards is really met, and the
// newest must be among those kept. Being undated, none of them counts for today, which gives the
// Persian zero.
TEST_F(OperatorDashboardPageTest, TheLoadedDeskSixOfSevenCardsTodaysCountAndTheUrgentReserve) {
  serve(7);
  open();
  EXPECT_NE(page_->findChild<QWidget*>(), nullptr);
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  EXPECT_EQ(page_->findChild<AppText*>(QStringLiteral("operatorDashboardName"))->text(), QStringLiteral("کلینیک دامپزشکی مهر"));
  const QList<ReservationCard*> shown = cards();
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown.first()->objectName(), QStringLiteral("operatorDashboardReserve_106"));  // newest first
  EXPECT_EQ(page_->findChild<AppText*>(QStringLiteral("operatorDashboardTodayCount"))->text(), QStringLiteral("۰"));
  // Every one is open and undated: the first open one is the urgent one.
  auto* urgent = page_->findChild<AppListRow*>(QStringLiteral("operatorDashboardUrgent"));
  ASSERT_NE(urgent, nullptr);
  // The banner carries the id of its reserve as a property, so the test can tell which one was
  // chosen without reading its text.
  EXPECT_EQ(urgent->property("reserveId").toLongLong(), 106);
  EXPECT_EQ(page_->findChild<QWidget*>(QStringLiteral("operatorDashboardEmpty")), nullptr);
  auto* header = page_->findChild<QWidget*>(QStringLiteral("operatorDashboardReservesHeader"));
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->findChild<AppText*>(), nullptr);
}

// Uses the backend's own reserves, where today's are a part of the whole. The label must show the
// figure of the view model in Persian digits.
TEST_F(OperatorDashboardPageTest, TodaysFigureCountsOnlyTodaysReserves) {
  open();
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  const OperatorDashboardStats& stats = page_->viewModel()->stats();
  EXPECT_LT(stats.todayCount, stats.totalCount);
  EXPECT_EQ(page_->findChild<AppText*>(QStringLiteral("operatorDashboardTodayCount"))->text(), formatPersianNumber(stats.todayCount));
  EXPECT_EQ(cards().size(), 6);
  EXPECT_NE(page_->findChild<AppListRow*>(QStringLiteral("operatorDashboardUrgent")), nullptr);
}

// An empty list is a successful answer, so the page must show its empty state and not the error
// view.
TEST_F(OperatorDashboardPageTest, NoReservesNoUrgentBannerAndTheEmptyState) {
  serve(0);
  open();
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  EXPECT_TRUE(cards().isEmpty());
  EXPECT_EQ(page_->findChild<AppListRow*>(QStringLiteral("operatorDashboardUrgent")), nullptr);
  EXPECT_NE(page_->findChild<QWidget*>(QStringLiteral("operatorDashboardEmpty")), nullptr);
}

TEST_F(OperatorDashboardPageTest, AFailedFirstLoadShowsTheErrorViewItsRetryThePage) {
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "سرور در دسترس نیست."}}, 3));
  open();
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  auto* message = page_->findChild<AppText*>(QStringLiteral("operatorDashboardErrorText"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), QStringLiteral("سرور در دسترس نیست."));
  // With no earlier data to keep, the error view takes the place of the content and does not sit
  // beside it.
  EXPECT_EQ(page_->findChild<QWidget*>(QStringLiteral("operatorDashboardContent")), nullptr);
  auto* retry = page_->findChild<AppButton*>(QStringLiteral("operatorDashboardRetry"));
  ASSERT_NE(retry, nullptr);
  // The failed load used up the three faulty answers, so the retry reaches the backend's own rows.
  Q_EMIT retry->pressed();
  // Checked before the event loop runs again: the press must set the flag at once, or settled()
  // below could return on the state of the failed load.
  EXPECT_TRUE(page_->viewModel()->loading());
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  EXPECT_NE(page_->findChild<QWidget*>(QStringLiteral("operatorDashboardContent")), nullptr);
  EXPECT_EQ(cards().size(), 6);
}

TEST_F(OperatorDashboardPageTest, AFailedReloadKeepsThePageAsItWas) {
  open();
  ASSERT_TRUE(settled());
  QCoreApplication::processEvents();
  // Kept to compare by address after the reload, which tells a page left alone from one rebuilt
  // with the same look.
  QWidget* content = page_->findChild<QWidget*>(QStringLiteral("operatorDashboardContent"));
  ASSERT_NE(content, nullptr);
  // This rule sets a bare status 500 with no JSON message, so the reload has to fail on the status
  // alone.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = OperatorRepository::kReservePath, .times = 3, .status = 500});
  test::runTask(page_->viewModel()->load());
  QCoreApplication::processEvents();
  // The error is there in the view model, yet the page shows no error text, because it still has
  // loaded reserves to display.
  EXPECT_TRUE(page_->viewModel()->error());
  EXPECT_EQ(page_->findChild<QWidget*>(QStringLiteral("operatorDashboardContent")), content);
  EXPECT_EQ(page_->findChild<AppText*>(QStringLiteral("operatorDashboardErrorText")), nullptr);
  EXPECT_EQ(cards().size(), 6);
}

}  // namespace
}  // namespace brivel
