/*
 * Checks the seller's panel from its plain rules up to the running shell. The first tests feed
 * tables of cases to functions that turn a location, a width or a set of permissions into chrome
 * state, menu entries and back targets. The middle ones run the identity repository against a test
 * back end, and the view model with a hand-moved clock and count reads that the test answers
 * itself. The last ones navigate through the seller's route table and look at the shell around the
 * page. Loading and navigation finish asynchronously, so those tests sign in first, start the work
 * and then wait for a condition before reading widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>

#include "app/core/router/shell_back.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/companion_shell.h"
#include "app/features/dashboard/dashboard_routes.h"
#include "app/features/store/presentation/pages/store_comments_page.h"
#include "app/features/store/presentation/pages/store_working_hours_page.h"
#include "app/features/store/presentation/widgets/store_closed_dates_section.h"
#include "app/features/dashboard/data/seller_shell_repository.h"
#include "app/features/dashboard/presentation/pages/seller_more_page.h"
#include "app/features/dashboard/presentation/widgets/seller_nav_items.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "tests/core/router/router_fixture.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/shell_router_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

// Keeps the order of the items, so comparing the result with an expected list checks the sequence
// of a menu as well as its contents.
QStringList routesOf(const QList<CompanionNavItem>& items) {
  QStringList routes;
  for (const CompanionNavItem& item : items) routes.append(item.route);
  return routes;
}

// Goes through fromJson so that a case needs to state only its permissions; provider, user and the
// Store scope stay the same for every membership built here.
ProviderMembership storeMembership(const QJsonArray& permissions) {
  return ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}, {"permissions", permissions}});
}

// The chrome's rules over the two panels' own descriptors: where each one differs from the
// other is a field of its descriptor, not a branch of the rules.
TEST(SellerChromeRules, TheCentreAndTheSellerDescriptorsAtEachWidthAndLocation) {
  // Never entered, so no membership narrows the menus. Both descriptors are given its address,
  // which is why it is declared before them and outlives them.
  ProviderActing notActing;
  const ProviderShellDescriptor centre = companionShellDescriptor(CompanionShellRoot::centre, {.acting = &notActing});
  const ProviderShellDescriptor seller = sellerShellDescriptor({.acting = &notActing});
  EXPECT_EQ(centre.settingsLabel, QStringLiteral("تنظیمات مرکز"));
  EXPECT_EQ(seller.settingsLabel, QStringLiteral("تنظیمات فروشگاه"));
  EXPECT_EQ(seller.home, QStringLiteral("/dashboard"));
  struct Case {
    const char* name;
    const ProviderShellDescriptor* descriptor;
    qreal width;
    const char* location;
    bool wide, homeBar, bottomNav;
    const char* sidebar;  // route of the selected entry, "" for none
    // Written like the sidebar's route, but for the bottom bar's table. The selection is worked
    // out even where the bar itself is hidden: at width 1024 bottomNav is false and the selected
    // entry is still /dashboard.
    const char* bottom;
  };
  // The first two rows pin the wide threshold: 1024 itself is wide, 1023.9 is not. The centre's
  // rows show the same rules giving other results: /companion/wallet selects nothing at the
  // bottom, while the seller's /support falls to /more.
  const Case cases[] = {
      {"seller at 1024 is wide", &seller, 1024, "/dashboard", true, false, false, "/dashboard", "/dashboard"},
      {"seller at 1023.9 is narrow", &seller, 1023.9, "/dashboard", false, true, true, "/dashboard", "/dashboard"},
      {"the store page has no sidebar entry and selects more", &seller, 400, "/store", false, true, true, "", "/more"},
      {"an import page selects products", &seller, 400, "/products/import", false, true, true, "/products", "/products"},
      {"support selects more", &seller, 400, "/support", false, true, true, "", "/more"},
      {"the wizard is a focused flow", &seller, 400, "/store/wizard", false, false, false, "", "/more"},
      {"catalogue selects no sidebar entry", &seller, 1280, "/catalog", true, false, false, "", "/more"},
      {"centre: the identity bar on its home only", &centre, 400, "/companion/services", false, false, true, "/companion/services", "/companion/services"},
      {"centre: no catch-all for the more entry", &centre, 400, "/companion/wallet", false, false, true, "", ""},
      {"centre: home is exact", &centre, 1280, "/companion/x", true, false, false, "", ""},
  };
  for (const Case& c : cases) {
    const QString location = QString::fromLatin1(c.location);
    // Two steps: the descriptor and location give the input with its item tables, then the width
    // decides the layout. The selections in the state are indexes into the tables of this very
    // input, so both must be kept together.
    const ProviderChromeInput input = providerChromeInput(*c.descriptor, location);
    const ProviderChromeState state = providerChromeState(input, c.width, location);
    EXPECT_EQ(state.wide, c.wide) << c.name;
    EXPECT_EQ(state.homeBar, c.homeBar) << c.name;
    EXPECT_EQ(state.bottomNav, c.bottomNav) << c.name;
    // A negative index means no selection and must not reach at(). The null QString used instead
    // compares equal to the empty text in the table.
    const QString sidebar = state.sidebarSelected >= 0 ? input.sidebarItems.at(state.sidebarSelected).route : QString();
    const QString bottom = state.bottomSelected >= 0 ? input.mobileItems.at(state.bottomSelected).route : QString();
    EXPECT_EQ(sidebar, QString::fromLatin1(c.sidebar)) << c.name;
    EXPECT_EQ(bottom, QString::fromLatin1(c.bottom)) << c.name;
  }
}

TEST(SellerNavItems, TheTablesFollowTheActingPermissions) {
  // Before enter() is called the tables come back at full length: 8, 5 and 6 entries. The cases
  // further down narrow the same object.
  ProviderActing acting;
  EXPECT_EQ(sellerNavItems(&acting).size(), 8);
  EXPECT_EQ(sellerMobileNavItems(&acting).size(), 5);
  EXPECT_EQ(sellerMoreItems(&acting).size(), 6);
  // One record for an entry in two tables.
  EXPECT_EQ(sellerNavItemsAll().at(2), sellerMobileNavItemsAll().at(1));
  // Positions in the unfiltered tables matter here: an entry inserted ahead of either index shifts
  // the pair and breaks the comparison even if the records are still shared.
  EXPECT_EQ(sellerNavItemsAll().at(3), sellerMoreItemsAll().at(1));

  struct Case {
    const char* name;
    QJsonArray permissions;
    QStringList sidebar, bottom;
    // Rows in the first group of the more page. The group is expected even with 0 rows, as in the
    // orders case.
    int manageRows;
    bool settingsGroup;
  };
  // /dashboard, and /more at the bottom, stay whatever the permissions. The rest follows them:
  // Store.Profile.Manage alone brings /delivery and /working-hours to the sidebar, adds nothing to
  // the bottom bar, and gives 2 manage rows plus the settings group.
  const Case cases[] = {
      {"orders view only", QJsonArray{"Store.Order.View"}, {"/dashboard", "/orders"}, {"/dashboard", "/orders", "/more"}, 0, false},
      {"profile manage", QJsonArray{"Store.Profile.Manage"}, {"/dashboard", "/delivery", "/working-hours"}, {"/dashboard", "/more"}, 2, true},
      {"finance and reviews", QJsonArray{"Store.Finance.View", "Store.Review.View"}, {"/dashboard", "/store-comments", "/finance"},
       {"/dashboard", "/finance", "/more"}, 1, false},
  };
  for (const Case& c : cases) {
    // The same object is entered again for each case, so a permission left over from the one
    // before would show: /orders from the first case must be gone in the second.
    acting.enter(storeMembership(c.permissions));
    EXPECT_EQ(routesOf(sellerNavItems(&acting)), c.sidebar) << c.name;
    EXPECT_EQ(routesOf(sellerMobileNavItems(&acting)), c.bottom) << c.name;
    const QList<ProviderMoreGroup> groups = sellerMoreGroups(&acting);
    // Guards the first() calls below, which need a non-empty list. A failed ASSERT leaves the
    // whole test, so later cases are not run.
    ASSERT_FALSE(groups.isEmpty()) << c.name;
    EXPECT_EQ(groups.first().title, QStringLiteral("مدیریت فروشگاه")) << c.name;
    EXPECT_EQ(groups.first().rows.size(), c.manageRows) << c.name;
    EXPECT_EQ(groups.size() == 2, c.settingsGroup) << c.name;
  }
}

TEST(SellerShellBack, WhereBackLeadsWithNothingToPop) {
  // Each pair is a location and where back leads from it. Back is not the same as the bottom bar's
  // selection: /catalog selects /more there but goes back to /products. The last pair shows that
  // capitals in the location do not stop it from reaching /more.
  const char* const cases[][2] = {{"/catalog", "/products"}, {"/store/wizard", "/store"}, {"/discounts", "/more"}, {"/store", "/more"},
                                  {"/orders", "/dashboard"}, {"/dashboard", "/profiles"}, {"/Store-Comments", "/more"}};
  for (const auto& c : cases) EXPECT_EQ(sellerShellBack(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST(SellerPageHeader, BelowFiveHundredSixtyTheInfoHidesAndTheActionIsASquare) {
  // The two widths on either side of the limit: 559 is narrow, 560 already is not.
  for (const int width : {559, 560}) {
    QWidget window;
    window.resize(width, 300);
    // Owned by the window, which is rebuilt for each width and deletes the header at the end of
    // the pass. The header gets no size of its own here; the window's width is what varies.
    auto* header = new SellerPageHeader(
        SellerPageHeaderArgs{.title = QStringLiteral("محصولات"), .info = QStringLiteral("۱۲ محصول"), .actionLabel = QStringLiteral("افزودن"),
                             .onAction = [] {}},
        &window);
    // isVisible() is false for a child until its window is shown, so the visibility checks need
    // this call and the pass through the event loop after it.
    window.show();
    QCoreApplication::processEvents();
    const bool narrow = width < 560;
    EXPECT_EQ(header->narrow(), narrow) << width;
    EXPECT_EQ(header->infoChip()->isVisible(), !narrow) << width;
    EXPECT_EQ(header->compactAction()->isVisible(), narrow) << width;
    EXPECT_EQ(header->actionButton()->isVisible(), !narrow) << width;
  }
  SellerPageHeader disabled(SellerPageHeaderArgs{.title = QStringLiteral("x"), .actionLabel = QStringLiteral("افزودن")});
  EXPECT_FALSE(disabled.actionButton()->isEnabled()) << "without an action the button is disabled";
}

// --- Identity -------------------------------------------------------------------------------

class SellerShellRepositoryTest : public test::DioClientFixture {};

TEST_F(SellerShellRepositoryTest, LoadIdentity) {
  signInAs(QStringLiteral("seller"));
  // The client knows no store id here, so the id has to come from the signed-in user. The
  // repository is a temporary that lasts until the end of the full expression, so it is still
  // alive while runTask runs its coroutine; storing the task first and running it in a later
  // statement would leave it with a destroyed repository.
  const SellerShellIdentity own = test::runTask(SellerShellRepository(http(), [] { return std::optional<QString>(); }).loadIdentity());
  EXPECT_EQ(own.name, QStringLiteral("پت‌شاپ سارا"));
  EXPECT_FALSE(own.approved);

  struct Case {
    const char* name;
    QJsonObject user;
    std::optional<QString> clientStoreId;
    qint64 id;
  };
  // The client's id fills in only for a missing or null storeId. Text that is no number does not
  // fall back: "abc" gives 0 although the client offers 7. A fraction is cut, so 9.7 gives 9.
  const Case ids[] = {
      {"a text id", QJsonObject{{"storeId", "12"}}, std::nullopt, 12},
      {"missing takes the client's", QJsonObject{}, QStringLiteral("7"), 7},
      {"null takes the client's", QJsonObject{{"storeId", QJsonValue()}}, QStringLiteral("7"), 7},
      {"a number's integer part", QJsonObject{{"storeId", 9.7}}, std::nullopt, 9},
      {"no number", QJsonObject{{"storeId", "abc"}}, QStringLiteral("7"), 0},
  };
  for (const Case& c : ids) EXPECT_EQ(SellerShellRepository::storeIdOf(c.user, c.clientStoreId), c.id) << c.name;

  // A name of spaces counts as no name and gets the default one.
  const SellerShellIdentity blank = SellerShellRepository::identityOf(QJsonObject{{"name", "  "}, {"approved", "true"}});
  EXPECT_EQ(blank.name, QStringLiteral("فروشگاه من"));
  EXPECT_FALSE(blank.approved) << "the text true is not an approval";
  EXPECT_TRUE(SellerShellRepository::identityOf(QJsonObject{{"isApproved", true}}).approved);
  // The extra parentheses keep the preprocessor from taking the commas inside the braces as
  // separators of macro arguments.
  EXPECT_EQ(SellerShellRepository::identityOf(std::nullopt), (SellerShellIdentity{QStringLiteral("فروشگاه من"), std::nullopt, false}));

  // No store id: the placeholder, and no store request.
  backend().addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), 200,
                                                  QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"id", 1001}, {"userId", 1001}, {"storeId", 0}}}}));
  // Drops the requests of the first loadIdentity, which would otherwise be counted against the
  // load below.
  backend().clearRequestLog();
  // A storeId of 0 is treated as having none, so the load ends with the placeholder instead of an
  // error.
  EXPECT_EQ(test::runTask(SellerShellRepository(http(), [] { return std::optional<QString>(); }).loadIdentity()), SellerShellIdentity::placeholder());
  for (const auto& r : backend().requestLog()) EXPECT_FALSE(r.path.startsWith(QStringLiteral("/api/Seller/Store"))) << r.path.toStdString();
}

// --- The badge ------------------------------------------------------------------------------

class SellerShellViewModelTest : public test::DioClientFixture {};

// Stands in for a count request that finishes when the test says so. The shared pointers are taken
// by value and live in the coroutine's frame, so they stay valid when the list of reads grows and
// moves its elements, or when the model is deleted.
QCoro::Task<int> answerOf(std::shared_ptr<std::optional<int>> answer, std::shared_ptr<bool> ready) {
  while (!*ready) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  // An empty answer marked ready is a failed read; the /finance step below relies on it by setting
  // ready alone.
  if (!*answer) throw std::runtime_error("count failed");
  co_return **answer;
}

TEST_F(SellerShellViewModelTest, TheBadgeFollowsTheNewestReadAndStopsWithTheShell) {
  signInAs(QStringLiteral("seller"));
  test::ManualClock clock;
  struct Read {
    std::shared_ptr<std::optional<int>> answer = std::make_shared<std::optional<int>>();
    std::shared_ptr<bool> ready = std::make_shared<bool>(false);
  };
  QList<Read> reads;
  // Adds one record per call, so the size of the list is the number of reads started and its index
  // their order.
  const NewOrderCount count = [&reads]() {
    reads.append(Read{});
    return answerOf(reads.last().answer, reads.last().ready);
  };
  // Held by a raw pointer because the test deletes it halfway, to see what remains of its polling.
  auto* model = new SellerShellViewModel(std::make_shared<SellerShellRepository>(http(), [] { return std::optional<QString>(); }), count, clock);
  int notified = 0;
  QObject::connect(model->badge(), &ProviderBadgeSource::changed, [&] { ++notified; });
  model->load();
  // Checked without waiting: load() starts the first read before it returns, not at the first tick
  // of the timer.
  ASSERT_EQ(reads.size(), 1);
  EXPECT_TRUE(model->polling());
  *reads[0].answer = 3;
  *reads[0].ready = true;
  ASSERT_TRUE(test::waitUntil([&] { return model->newOrderCount() == 3; }));
  EXPECT_EQ(notified, 1);

  // The same count notifies nobody.
  clock.advance(SellerShellViewModel::kPollInterval);
  ASSERT_EQ(reads.size(), 2);
  *reads[1].answer = 3;
  *reads[1].ready = true;
  // The condition never holds, so this is a plain wait of 30 ms that keeps the event loop running.
  // The read looks at its flag about every millisecond and has time to finish; without the wait an
  // unwanted notification could arrive after the check.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(notified, 1);

  // Two reads overlap: the newer one's answer stands even when the older one answers last.
  model->locationChanged(QStringLiteral("/dashboard"));
  model->locationChanged(QStringLiteral("/orders"));
  model->locationChanged(QStringLiteral("/products"));
  // Three location changes take the count from 2 to 4, so one of them starts no read. The indexes
  // 2 and 3 used below depend on this.
  ASSERT_EQ(reads.size(), 4);
  *reads[3].answer = 7;
  *reads[3].ready = true;
  ASSERT_TRUE(test::waitUntil([&] { return model->newOrderCount() == 7; }));
  *reads[2].answer = 5;
  *reads[2].ready = true;
  test::waitUntil([] { return false; }, std::chrono::milliseconds(30));
  // The older read has answered 5 by now, and its answer is dropped because a later read was
  // started after it.
  EXPECT_EQ(model->newOrderCount(), 7);

  // A failed read keeps the count.
  model->locationChanged(QStringLiteral("/finance"));
  *reads.last().ready = true;
  test::waitUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(model->newOrderCount(), 7);

  const int before = int(reads.size());
  delete model;
  // A timer that outlived the model would call into a deleted object on its next tick. Moving the
  // clock three intervals on shows that no further read is started either.
  EXPECT_EQ(clock.activeTimers(), 0);
  clock.advance(SellerShellViewModel::kPollInterval * 3);
  EXPECT_EQ(reads.size(), before);
}

TEST_F(SellerShellViewModelTest, WithoutACountSourceNothingIsPolled) {
  signInAs(QStringLiteral("seller"));
  test::ManualClock clock;
  // The empty braces are a NewOrderCount with no function in it. load() must leave out the polling
  // then, yet still fetch the identity.
  SellerShellViewModel model(std::make_shared<SellerShellRepository>(http(), [] { return std::optional<QString>(); }), {}, clock);
  model.load();
  EXPECT_FALSE(model.polling());
  ASSERT_TRUE(test::waitUntil([&] { return model.sellerIdentity().name == QStringLiteral("پت‌شاپ سارا"); }));
  EXPECT_EQ(model.newOrderCount(), 0);
}

// --- The shell in the route table -------------------------------------------------------------

class SellerShellTest : public test::ShellRouterFixture {
 protected:
  // Called by the tests rather than during set-up, so that they can sign in before the routes
  // exist. The services receive addresses of the fixture's own members.
  void start() { startRoutes(sellerRoutes(SellerShellServices{.client = &http(), .acting = &acting_, .timers = &clock_})); }
  // Null when there is no shell or it is of another type, so tests check the result before using
  // it.
  ProviderShell* shell() const { return qobject_cast<ProviderShell*>(view_->currentShell()); }

  // Moves only when told to, and no test of this class advances it, so polling ticks cannot
  // disturb the navigation.
  test::ManualClock clock_;
};

TEST_F(SellerShellTest, WideAndNarrowChromeOfTheSeller) {
  signInAs(QStringLiteral("seller"));
  start();
  view_->resize(1280, 720);
  view_->show();
  go(QStringLiteral("/dashboard"));
  // Kept for the rest of the test: the same shell has to survive both the later navigation and the
  // change of width.
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->sidebar(), nullptr);
  EXPECT_EQ(s->sidebar()->entries().size(), 8);
  ASSERT_TRUE(test::waitUntil([&] { return s->identityModel()->identity().name == QStringLiteral("پت‌شاپ سارا"); }));
  // Lets events still queued after the identity arrived be handled before the badge is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(s->sidebar()->findChild<StatusBadge*>(QStringLiteral("sidebarApproval"))->label(), QStringLiteral("در حال بررسی"));
  EXPECT_EQ(s->sidebar()->settingsButton()->toolTip(), QStringLiteral("تنظیمات فروشگاه"));
  // The finance page is reached from the sidebar.
  s->sidebar()->settingsButton()->pressed();
  // Pressing the button only starts the navigation, so the wait asks for an idle router as well as
  // the new path.
  EXPECT_TRUE(test::waitUntil([&] { return !router_->isNavigating() && router_->path() == QStringLiteral("/store"); }));
  go(QStringLiteral("/finance"));
  // The last of the 8 entries, counted from 0.
  EXPECT_TRUE(s->sidebar()->isSelected(7));

  view_->resize(400, 800);
  QCoreApplication::processEvents();
  go(QStringLiteral("/store"));
  ASSERT_NE(s->homeBar(), nullptr);
  EXPECT_TRUE(s->homeBar()->isVisible()) << "the identity bar on every seller page";
  ASSERT_NE(s->bottomNavigation(), nullptr);
  // The store page has no entry of its own, but /more is selected for it, so the index is valid
  // for at().
  EXPECT_EQ(s->bottomNavigation()->items().at(s->bottomNavigation()->selectedIndex()).route, QStringLiteral("/more"));
  go(QStringLiteral("/store/wizard"));
  // The wizard is a focused flow: the bottom bar is gone, not merely hidden, and the page header
  // with its title takes over.
  EXPECT_EQ(s->bottomNavigation(), nullptr);
  EXPECT_TRUE(s->header()->isVisible());
  EXPECT_EQ(s->title(), QStringLiteral("مشخصات فروشگاه"));
  go(QStringLiteral("/more"));
  EXPECT_NE(view_->currentPage()->findChild<SellerPageHeader*>(), nullptr);
}

// The hours and comments pages run inside the shell and read the seller's own store.
TEST_F(SellerShellTest, TheHoursAndCommentsPagesAreReachedInTheShell) {
  signInAs(QStringLiteral("seller"));
  start();
  view_->resize(1280, 720);
  view_->show();
  go(QStringLiteral("/working-hours"));
  ASSERT_NE(shell(), nullptr);
  auto* hours = qobject_cast<StoreWorkingHoursPage*>(view_->currentPage());
  ASSERT_NE(hours, nullptr);
  // The page exists as soon as the route is reached, while its data comes later; error() tells
  // something only once loading has ended.
  ASSERT_TRUE(test::waitUntil([&] { return !hours->loading(); }));
  EXPECT_FALSE(hours->error().has_value());
  EXPECT_NE(hours->findChild<StoreClosedDatesButton*>(), nullptr);
  go(QStringLiteral("/store-comments"));
  auto* comments = qobject_cast<StoreCommentsPage*>(view_->currentPage());
  ASSERT_NE(comments, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return comments->cubit().state().loaded() != nullptr; }));
  EXPECT_EQ(comments->cubit().state().loaded()->comments.size(), 137);
  // Looks up the position through the same permissions as the shell, so the check holds when
  // entries are added or moved. The end() check comes first because a missing entry would turn
  // into an index past the last one.
  const QList<CompanionNavItem> items = sellerNavItems(&acting_);
  const auto at = std::find_if(items.begin(), items.end(), [](const CompanionNavItem& i) { return i.route == QLatin1String("/store-comments"); });
  ASSERT_NE(at, items.end());
  EXPECT_TRUE(shell()->sidebar()->isSelected(int(at - items.begin())));
}

}  // namespace
}  // namespace brivel
