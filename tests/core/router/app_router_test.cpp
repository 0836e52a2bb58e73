/*
 * Drives the router together with the view that shows its pages, and checks what the user would
 * end up seeing. A navigation first passes the redirect that depends on the stored session and the
 * acting state, then the redirects of the matched route, and the view then builds the page, inside
 * a shell if the route has one. Most tests sign in before start(), navigate, and let the router
 * settle before reading location, page or shell, because the session is read asynchronously.
 * Replaced widgets die through deleteLater(), so checks on their lifetime call flushDeletes()
 * first. A push returns a task that ends when its page is popped or replaced.
 */
#include "app/core/router/app_router.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "app/core/motion/app_page_transition.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/router/live_location.h"
#include "app/features/operator/presentation/pages/operator_reserves_page.h"
#include "app/core/router/route_rows.h"
#include "app/core/router/route_shell.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/bidi.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "app/features/orders/presentation/pages/shipment_tracking_page.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"
#include "tests/core/router/router_fixture.h"

namespace brivel {
namespace {

using test::RouterFixture;
using test::runTask;

class AppRouterTest : public RouterFixture {};

// Lets deleteLater() run, so widgets that left the stack are gone.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Nobody is signed in here, so the first navigation has to end on the sign-in page.
TEST_F(AppRouterTest, StartsOnTheSignInPage) {
  start();
  EXPECT_EQ(router_->location(), QStringLiteral("/login"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("login-page"));
}

TEST_F(AppRouterTest, GlobalRedirectSendsEachSessionWhereItMayGo) {
  // RefreshOnly has no access token but still counts as signed in. Unreadable is a record that is
  // not JSON: it is not treated as signed out, but leads to the panel selection from anywhere
  // else.
  enum class Session { None, Signed, RefreshOnly, Unreadable };
  struct Case {
    Session session;
    bool acting;
    const char* location;
    const char* expected;
  };
  // Paths are compared without regard to letter case, but an allowed location keeps its spelling:
  // "/LOGIN" stays "/LOGIN". A redirect drops the query, as "/Login?next=1" shows. The session is
  // checked before acting, so acting while signed out still ends on "/login". While acting for the
  // clinic's reserves, "/clinic" and "/clinic/reserves" stay open but "/clinic/finance" does not.
  const Case cases[] = {
      {Session::None, false, "/profiles", "/login"},
      {Session::None, false, "/clinic/reserves?open=3", "/login"},
      {Session::None, false, "/nowhere", "/login"},
      {Session::None, false, "/login", "/login"},
      {Session::None, false, "/LOGIN", "/LOGIN"},
      {Session::None, true, "/login", "/login"},
      {Session::Signed, false, "/login", "/profiles"},
      {Session::Signed, false, "/Login?next=1", "/profiles"},
      {Session::Signed, false, "/orders?open=5", "/orders?open=5"},
      {Session::RefreshOnly, false, "/login", "/profiles"},
      {Session::RefreshOnly, false, "/dashboard", "/dashboard"},
      {Session::Unreadable, false, "/orders", "/profiles"},
      {Session::Unreadable, false, "/login", "/profiles"},
      {Session::Unreadable, false, "/profiles", "/profiles"},
      {Session::Unreadable, false, "/Profiles", "/Profiles"},
      {Session::Signed, true, "/provider-team", "/provider-staff"},
      {Session::Signed, true, "/Provider-Team", "/provider-staff"},
      {Session::Signed, true, "/clinic/finance", "/provider-staff"},
      {Session::Signed, true, "/coach", "/provider-staff"},
      {Session::Signed, true, "/orders", "/provider-staff"},
      {Session::Signed, true, "/clinic/reserves", "/clinic/reserves"},
      {Session::Signed, true, "/clinic", "/clinic"},
      {Session::Signed, true, "/profiles", "/profiles"},
      {Session::Signed, true, "/staff", "/staff"},
      {Session::Signed, true, "/driver", "/driver"},
      {Session::Signed, true, "/companion/reserves", "/companion/reserves"},
      // Regression: an escaped letter must not hide the section from the acting check.
      {Session::Signed, true, "/cl%69nic/finance", "/provider-staff"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    switch (c.session) {
      case Session::None: signOut(); break;
      case Session::Signed: signIn(); break;
      case Session::RefreshOnly: storeRecord(QStringLiteral(R"({"version":1,"access":null,"refresh":"r"})")); break;
      case Session::Unreadable: storeRecord(QStringLiteral("{not json")); break;
    }
    // The router lives through the whole loop, so the acting state left by the previous case has
    // to be set or cleared each time.
    if (c.acting)
      actForClinicReserves();
    else
      acting_.exit();
    // A change of acting makes the router recheck the shown location by itself. That has to be
    // over before go(), or the two navigations would overlap.
    settle();
    EXPECT_EQ(go(QLatin1String(c.location)), QLatin1String(c.expected));
  }
}

TEST_F(AppRouterTest, AllowsFiveRedirectsInARowAndShowsTheLoopPageOnTheSixth) {
  RouteTable table;
  // Each hop redirects to the next lower number until 0, so the number in the path is the count of
  // redirects: "/hop/5" takes 5, 4, 3, 2, 1, 0, five redirects, and shows its page.
  table.emplace_back(RouteSpec{QStringLiteral("/hop/:n"), placeholderPage(QStringLiteral("HopPage")), [](const NavigationState& s) {
                                 const qint64 n = intOrZero(s.param(QStringLiteral("n")));
                                 return n > 0 ? std::optional<QString>(QStringLiteral("/hop/%1").arg(n - 1)) : std::nullopt;
                               }});
  table.emplace_back(RouteSpec{QStringLiteral("/ping"), {}, [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/pong")); }});
  table.emplace_back(RouteSpec{QStringLiteral("/pong"), {}, [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/ping")); }});
  // Without a session the global redirect would send each of these locations to "/login" before
  // its own redirect is reached.
  signIn();
  start(std::move(table));

  EXPECT_EQ(go(QStringLiteral("/hop/5")), QStringLiteral("/hop/0"));
  EXPECT_EQ(pageName(), QStringLiteral("HopPage"));

  // The sixth redirect is refused. The location stays the one asked for, not the hop where the
  // chain was cut.
  EXPECT_EQ(go(QStringLiteral("/hop/6")), QStringLiteral("/hop/6"));
  EXPECT_EQ(error(), RouterError::RedirectLoop);

  go(QStringLiteral("/ping"));
  EXPECT_EQ(error(), RouterError::RedirectLoop);
}

TEST_F(AppRouterTest, RouteLevelRedirectsKeepOrDropTheQueryAsEachRouteSays) {
  struct Case {
    const char* location;
    const char* expected;
  };
  // The query is treated route by route: the wizards and the course editor pass it on, since they
  // read an id from it, while the list and detail pages drop it. For consultation, "tab" chooses
  // the target itself, and an unknown tab falls back to the reserves. The names after "/requests/"
  // are matched by exact case, so "Store" is as unknown as "bogus".
  const Case cases[] = {
      {"/companion/pansions", "/pansion"},
      {"/companion/pansions?id=4", "/pansion"},
      {"/companion/pansions/wizard", "/pansion/wizard"},
      {"/companion/pansions/wizard?id=4", "/pansion/wizard?id=4"},
      {"/companion/school", "/school"},
      {"/companion/school?tab=1", "/school"},
      {"/companion/school/detail/7", "/school/detail/7"},
      {"/companion/school/detail/7?tab=courses", "/school/detail/7"},
      {"/companion/school/wizard", "/school/wizard"},
      {"/companion/school/wizard?id=3", "/school/wizard?id=3"},
      {"/companion/school/courses/9", "/school/courses/9"},
      {"/companion/school/courses/9?schoolId=2", "/school/courses/9?schoolId=2"},
      {"/companion/consultation", "/companion/reserves?kind=consultation"},
      {"/companion/consultation?tab=packages", "/companion/services"},
      {"/companion/consultation?tab=other", "/companion/reserves?kind=consultation"},
      {"/requests/store", "/requests/store"},
      {"/requests/driver", "/requests/driver"},
      {"/requests/bogus", "/requests"},
      {"/requests/Store", "/requests"},
  };
  signIn();
  start();
  for (const Case& c : cases) EXPECT_EQ(go(QLatin1String(c.location)), QLatin1String(c.expected)) << c.location;

  // The loop compares locations, which would also match on an error page. This makes sure that a
  // real page is built behind the redirect.
  go(QStringLiteral("/companion/school/courses/9?schoolId=2"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("schoolCourseEditor"));

  go(QStringLiteral("/requests/bogus"));
  EXPECT_EQ(error(), RouterError::NotFound) << "\"/requests\" has no route of its own";
}

TEST_F(AppRouterTest, NotFoundPageSaysWhereAndLeadsBackToThePanelSelection) {
  signIn();
  start();
  go(QStringLiteral("/nowhere/5"));
  auto* page = qobject_cast<RouterErrorPage*>(view_->currentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->message(), QStringLiteral("صفحه پیدا نشد."));
  // isolate() wraps the path in direction marks, so that a left-to-right path keeps its order
  // within right-to-left text. The expected text needs the same marks.
  EXPECT_EQ(page->findChild<AppEmptyState*>()->message(), isolate(QStringLiteral("/nowhere/5")));
  page->findChild<AppButton*>(QStringLiteral("routerErrorHome"))->pressed();
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/profiles"));
}

TEST_F(AppRouterTest, MatchesInTableOrderWholePathsIgnoringLetterCase) {
  signIn();
  start();

  // "camera" would also fit the row that takes an id in this place. It gets its own page because
  // the first match in the table wins, so the fixed path has to stand before the one with the
  // parameter.
  go(QStringLiteral("/products/import/camera"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("shelfCameraPage"));
  EXPECT_EQ(view_->currentShell(), nullptr) << "the shelf camera shows without the seller shell";

  go(QStringLiteral("/products/import/42"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("productImportReviewPage"));
  ASSERT_NE(view_->currentShell(), nullptr);
  EXPECT_EQ(view_->currentShell()->objectName(), QStringLiteral("providerShell")) << "the seller's shell";

  go(QStringLiteral("/Clinic/Reserves"));
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("roleReservesGate"));

  // The role name is only the beginning of this segment. Segments are compared whole, so the page
  // is not taken for part of the clinic panel and has no shell.
  go(QStringLiteral("/clinic-invites"));
  EXPECT_EQ(pageName(), QStringLiteral("roleInvitesPage"));
  EXPECT_EQ(view_->currentShell(), nullptr);

  // A known path with one more segment does not match either; there is no fallback to the longest
  // known prefix.
  for (const char* unknown : {"/nowhere", "/clinic/reserves/extra", "/coach/prescription", "/groomer/chat"}) {
    EXPECT_EQ(go(QLatin1String(unknown)), QLatin1String(unknown));
    EXPECT_EQ(error(), RouterError::NotFound) << unknown;
  }
}

TEST_F(AppRouterTest, PagesReceiveWhatTheirRouteReads) {
  signIn();
  start();
  // The review takes its data only from an extra of its own type: any other shows it without.
  go(QStringLiteral("/products/import/7"), QStringLiteral("not review data"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_NE(view_->currentPage()->findChild<QWidget*>(QStringLiteral("importReviewMissingData")), nullptr);

  // The profile wizards read "edit", "step" and "from".
  const struct {
    QString location;
    bool edit;
    int step;
    bool fromCompanion;
  } wizards[] = {{"/clinic/wizard?edit=1&step=2&from=companion", true, 2, true},
                 {"/clinic/wizard?edit=true&step=x", false, 0, false},
                 {"/groomer/wizard?from=Companion", false, 0, false},
                 {"/coach/wizard?step=9", false, 9, false}};
  for (const auto& w : wizards) {
    SCOPED_TRACE(w.location.toStdString());
    go(w.location);
    ASSERT_NE(view_->currentPage(), nullptr);
    // The wizard is either the page itself or sits inside the page the route shows, so both places
    // are searched.
    auto* wizard = qobject_cast<RoleProfileWizardPage*>(view_->currentPage());
    if (!wizard) wizard = view_->currentPage()->findChild<RoleProfileWizardPage*>();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->model().options().edit, w.edit);
    EXPECT_EQ(wizard->model().options().step, w.step);
    EXPECT_EQ(wizard->model().options().fromCompanion, w.fromCompanion);
  }
  go(QStringLiteral("/driver/upcoming"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("driverUpcomingTripsPage"));

  // The desk's reserves open on today's plan for kind "today", on the list otherwise.
  for (const auto& [location, today] : {std::pair{"/operator/reserves?kind=today", true}, std::pair{"/operator/reserves?kind=x", false}}) {
    go(QString::fromLatin1(location));
    ASSERT_NE(view_->currentPage(), nullptr);
    auto* reserves = view_->currentPage()->findChild<OperatorReservesPage*>();
    if (!reserves) reserves = qobject_cast<OperatorReservesPage*>(view_->currentPage());
    ASSERT_NE(reserves, nullptr) << location;
    EXPECT_EQ(reserves->isToday(), today) << location;
  }
  go(QStringLiteral("/school/course/4?schoolId=9"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("schoolCourseDetails"));

  // The service wizards are pages of their own now, behind the role's gate.
  go(QStringLiteral("/groomer/services/wizard?id=2&online=1"));
  EXPECT_EQ(page(), nullptr) << "not a stand-in: " << pageName().toStdString();
  EXPECT_EQ(pageName(), QStringLiteral("roleGate"));

  // The catalogue starts from the extra value only when it is a text.
  for (const auto& [extra, text] : {std::pair{QVariant(QStringLiteral("غذا")), QStringLiteral("غذا")}, std::pair{QVariant(5), QString()}}) {
    go(QStringLiteral("/catalog"), extra);
    ASSERT_NE(view_->currentPage(), nullptr);
    EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("catalogPage"));
    auto* search = view_->currentPage()->findChild<AppSearchField*>(QStringLiteral("catalogSearch"));
    if (search) EXPECT_EQ(search->text(), text);
  }
  // "/orders" takes the order its "open" names, decoded.
  go(QStringLiteral("/orders?open=ab+c"));
  auto* orders = qobject_cast<OrdersPage*>(view_->currentPage());
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->open(), QStringLiteral("ab c"));
  // The tracking page, outside the shell: a share that is no number is share 0.
  for (const auto& [location, share, code] : {std::tuple{"/orders/tracking/3?code=A%201", qint64(3), std::optional<QString>(QStringLiteral("A 1"))},
                                              std::tuple{"/orders/tracking/x", qint64(0), std::optional<QString>()}}) {
    go(QString::fromLatin1(location));
    auto* tracking = qobject_cast<ShipmentTrackingPage*>(view_->currentPage());
    ASSERT_NE(tracking, nullptr) << location;
    EXPECT_EQ(tracking->shareId(), share);
    EXPECT_EQ(tracking->code(), code);
  }
}

TEST_F(AppRouterTest, ActingChangeRechecksTheShownLocationAtOnce) {
  signIn();
  start();
  go(QStringLiteral("/clinic/finance?tab=2"));

  // No go() follows: the change of acting alone has to move the router away from a page that is no
  // longer allowed.
  actForClinicReserves();
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/provider-staff"));

  acting_.exit();
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/provider-staff")) << "leaving acting allows more; nothing moves";

  go(QStringLiteral("/clinic/reserves"));
  // A QPointer turns null when its widget is destroyed. After flushDeletes(), equality with the
  // current page therefore proves that the same widget was kept, not one rebuilt at the same
  // address.
  const QPointer<QWidget> shown = view_->currentPage();
  actForClinicReserves();
  settle();
  flushDeletes();
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(view_->currentPage(), shown.data()) << "an allowed page is not built again";
}

TEST_F(AppRouterTest, PushGivesTheValueThePageIsPoppedWith) {
  signIn();
  start();
  go(QStringLiteral("/profiles"));
  const QPointer<QWidget> hub = view_->currentPage();

  // The task stays open while the pushed page is shown. It is therefore kept in a variable and
  // awaited only after the pop; waiting for it here would not end.
  auto request = router_->push(QStringLiteral("/clinic-invites"), QStringList{QStringLiteral("label")});
  settle();
  EXPECT_EQ(pageName(), QStringLiteral("roleInvitesPage"));
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic-invites"));
  ASSERT_TRUE(router_->canPop());
  router_->pop(true);
  // The value passed to pop() comes out of the push as a QVariant, whatever its type: a bool here,
  // a text further down.
  EXPECT_EQ(runTask(std::move(request)), QVariant(true));
  flushDeletes();
  EXPECT_EQ(router_->location(), QStringLiteral("/profiles"));
  EXPECT_EQ(view_->currentPage(), hub.data()) << "the page below the pushed one keeps its state";
  EXPECT_FALSE(router_->canPop());

  // Inside a shell the push stays in the shell.
  go(QStringLiteral("/clinic/services"));
  const QPointer<QWidget> shell = view_->currentShell();
  auto wizard = router_->push(QStringLiteral("/clinic/schedule"));
  settle();
  EXPECT_EQ(view_->currentShell(), shell.data());
  EXPECT_EQ(pageName(), QStringLiteral("roleGate"));
  router_->pop(QStringLiteral("saved"));
  EXPECT_EQ(runTask(std::move(wizard)), QVariant(QStringLiteral("saved")));
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic/services"));

  // A pushed page that a later go replaces ends its push without a value.
  auto replaced = router_->push(QStringLiteral("/clinic/team"));
  settle();
  go(QStringLiteral("/profiles"));
  EXPECT_FALSE(runTask(std::move(replaced)).isValid());
}

// A wizard with input not yet saved was left without a word by the sidebar, back or Escape.
TEST_F(AppRouterTest, AGuardedPageIsLeftOnlyWhenItsGuardAgrees) {
  signIn();
  start();
  go(QStringLiteral("/profiles"));
  auto pushed = router_->push(QStringLiteral("/clinic-invites"));
  settle();
  // The guard is tied to this object's lifetime, which lets the test remove it later by destroying
  // the owner.
  auto owner = std::make_unique<QObject>();
  bool agree = false;
  int asked = 0;
  // The guard is a coroutine, so a navigation that asks it is decided later and needs settle()
  // before the location is read. The counter tells a refused navigation from one that never asked.
  router_->leaveGuards().set(owner.get(), [&]() -> QCoro::Task<bool> {
    ++asked;
    co_return agree;
  });
  // A pop and a go each ask for themselves, which makes two questions. Both get a refusal and
  // leave the stack as it was.
  router_->pop();
  router_->go(QStringLiteral("/store"));
  settle();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic-invites"));  // refused twice: still there
  // A push leaves the page where it is: nothing to ask.
  auto over = router_->push(QStringLiteral("/clinic/team"));
  settle();
  EXPECT_EQ(asked, 2);
  // Set before the pop because the guard is asked here too, although the page that leaves is the
  // one above: the count goes from 2 to 3.
  agree = true;
  router_->pop();
  settle();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic-invites"));
  runTask(std::move(over));
  // A guard goes with its owner.
  owner.reset();
  EXPECT_TRUE(router_->leaveGuards().isEmpty());
  router_->pop();
  EXPECT_FALSE(runTask(std::move(pushed)).isValid());
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/profiles"));
  EXPECT_EQ(asked, 3);
}

TEST_F(AppRouterTest, ALaterNavigationSupersedesOneStillReadingTheSession) {
  signIn();
  start();
  // There is no settle() between the three calls, so the first two are still waiting for the
  // session when the last one starts. The last one wins, and the push must neither stay on the
  // stack nor leave its task open.
  auto pushed = router_->push(QStringLiteral("/clinic/team"));
  router_->go(QStringLiteral("/orders"));
  router_->go(QStringLiteral("/store"));
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/store"));
  EXPECT_FALSE(router_->canPop());
  EXPECT_FALSE(runTask(std::move(pushed)).isValid());
}

TEST_F(AppRouterTest, ShellStaysOnScreenWhileItsChildPageChanges) {
  signIn();
  start();
  go(QStringLiteral("/clinic"));
  // Held weakly, so the test can tell a shell that stays from one that was destroyed and replaced.
  const QPointer<RouteShell> shell = view_->currentShell();
  const QPointer<QWidget> dashboard = view_->currentPage();
  ASSERT_TRUE(qobject_cast<ProviderShell*>(shell.data()));
  EXPECT_EQ(static_cast<ProviderShell*>(shell.data())->title(), QStringLiteral("داشبورد کلینیک"));

  go(QStringLiteral("/clinic/reserves?open=4"));
  flushDeletes();
  EXPECT_EQ(view_->currentShell(), shell.data());
  EXPECT_FALSE(dashboard) << "a replaced child page is destroyed";
  EXPECT_EQ(static_cast<ProviderShell*>(shell.data())->title(), QStringLiteral("مدیریت رزروها"));
  // The shell is given the path without "?open=4".
  EXPECT_EQ(static_cast<ProviderShell*>(shell.data())->location(), QStringLiteral("/clinic/reserves"));

  go(QStringLiteral("/coach"));
  flushDeletes();
  // The weak pointer is null here because the clinic's shell was destroyed; the coach panel has
  // one of its own.
  EXPECT_FALSE(shell) << "another shell replaces this one";
  auto* coach = qobject_cast<ProviderShell*>(view_->currentShell());
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->descriptor().home, QStringLiteral("/coach"));
}

// A page built without its parent and moved under the page stack afterwards is styled a second
// time, so the router builds each page, and each shell, inside the widget it is shown in. A factory
// that takes only the navigation still shows its page.
TEST_F(AppRouterTest, BuildsEachPageInsideTheWidgetItIsShownIn) {
  QHash<QString, QPointer<QWidget>> handed;  // page name -> the parent its factory was given
  // The factory records the parent it was given, to be compared later with the parent the page
  // ends up with. It outlives this call inside the route table, so it holds the name by value and
  // the map, which lives as long as the test, by reference.
  const auto inPlace = [&handed](const QString& name) -> PageFactory {
    return [&handed, name](const NavigationState&, QWidget* parent) -> QWidget* {
      handed.insert(name, parent);
      auto* page = new QWidget(parent);
      page->setObjectName(name);
      return page;
    };
  };
  RouteTable table;
  table.emplace_back(pageRoute(QStringLiteral("/top"), inPlace(QStringLiteral("top"))));
  // This form has no parent to give, so the widget is created without one and the router has to
  // place it itself.
  table.emplace_back(pageRoute(QStringLiteral("/navigation-only"), [](const NavigationState&) -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("navigation-only"));
    return page;
  }));
  table.emplace_back(shellRoute(QStringLiteral("frame"), {}, {}, {}, {pageRoute(QStringLiteral("/frame"), inPlace(QStringLiteral("child")))}));
  // Rows without a page, written either way, stay rows without a page.
  table.emplace_back(RouteSpec{QStringLiteral("/null"), nullptr, {}, false});
  // An empty std::function must not be wrapped into a callable factory: the row would then look as
  // if it had a page, and calling the wrapper would throw std::bad_function_call.
  table.emplace_back(pageRoute(QStringLiteral("/empty"), std::function<QWidget*(const NavigationState&)>()));
  signIn();
  start(std::move(table));

  const std::pair<const char*, const char*> cases[] = {{"/top", "top"}, {"/frame", "child"}};
  for (const auto& [location, name] : cases) {
    SCOPED_TRACE(location);
    go(QLatin1String(location));
    QWidget* page = view_->currentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), QLatin1String(name));
    ASSERT_NE(handed.value(QLatin1String(name)), nullptr);
    EXPECT_EQ(page->parentWidget(), handed.value(QLatin1String(name))) << "the page was moved after it was built";
  }
  // A page without a shell belongs directly to the view. One in a shell gets a parent somewhere
  // below that shell, and the shell itself belongs to the view.
  EXPECT_EQ(handed.value(QStringLiteral("top")), view_.get());
  ASSERT_NE(view_->currentShell(), nullptr);
  EXPECT_EQ(view_->currentShell()->parentWidget(), view_.get());
  EXPECT_TRUE(view_->currentShell()->isAncestorOf(handed.value(QStringLiteral("child"))));

  go(QStringLiteral("/navigation-only"));
  ASSERT_NE(view_->currentPage(), nullptr);
  EXPECT_EQ(view_->currentPage()->objectName(), QStringLiteral("navigation-only"));
  EXPECT_EQ(view_->currentPage()->parentWidget(), view_.get());

  for (const char* location : {"/null", "/empty"}) {
    // Looked up in the table directly, to see that the row matches and its page is still empty.
    // Going there must nevertheless put some page into the view.
    const auto match = matchRoute(router_->table(), QLatin1String(location));
    ASSERT_TRUE(match) << location;
    EXPECT_FALSE(match->route->page) << location;
    go(QLatin1String(location));
    ASSERT_NE(view_->currentPage(), nullptr) << location;
    EXPECT_EQ(view_->currentPage()->parentWidget(), view_.get()) << location;
  }
}

TEST_F(AppRouterTest, ShellsWithAGuidedTourSitInsideTheirTourHost) {
  signIn();
  start();
  const std::pair<const char*, const char*> cases[] = {
      {"/dashboard", "store.shell"},   {"/pansion", "pansion.shell"},     {"/school", "school.shell"},
      {"/companion", "companion.shell"}, {"/operator", "operator.shell"}, {"/driver/wallet", "driver.shell"},
      {"/clinic", nullptr},            {"/coach", nullptr},               {"/groomer", nullptr},
      {"/staff", nullptr},
  };
  for (const auto& [location, tourId] : cases) {
    go(QString::fromLatin1(location));
    ASSERT_NE(view_->currentShell(), nullptr) << location;
    // The variable may share its name with the namespace, because a name before "::" is looked up
    // among namespaces and types only. With no tour host around the shell the result is nullopt.
    const std::optional<QString> tour = tour::CoachHost::tourOf(view_->currentShell());
    if (tourId)
      EXPECT_EQ(tour, QString::fromLatin1(tourId)) << location;
    else
      EXPECT_EQ(tour, std::nullopt) << location;
  }
}

TEST_F(AppRouterTest, DriverBranchesStayAliveSideBySide) {
  signIn();
  start();
  go(QStringLiteral("/driver"));
  const QPointer<QWidget> map = view_->currentPage();
  // The id of the stack entry, not of a page. Both branches belong to this one entry, so it must
  // be the same after switching there and back.
  const quint64 entry = router_->stack().back().id;

  go(QStringLiteral("/driver/wallet"));
  // Run before the check, so that a dashboard merely scheduled for deletion would be gone by now.
  flushDeletes();
  ASSERT_TRUE(map) << "the dashboard lives on while the second branch is shown";
  // isVisibleTo() asks about the state relative to the view, so the answer does not depend on
  // whether the view itself is on screen.
  EXPECT_FALSE(map->isVisibleTo(view_.get()));
  EXPECT_EQ(router_->activeBranch(entry), 1);
  const QPointer<QWidget> wallet = view_->currentPage();

  go(QStringLiteral("/driver"));
  flushDeletes();
  EXPECT_EQ(view_->currentPage(), map.data());
  EXPECT_EQ(router_->stack().back().id, entry);

  // Switches by index without naming a location. The router has to remember that branch 1 last
  // showed the wallet and bring back the same widget.
  router_->goBranch(entry, 1);
  settle();
  flushDeletes();
  EXPECT_EQ(router_->location(), QStringLiteral("/driver/wallet")) << "a branch opens on the page it showed last";
  EXPECT_EQ(view_->currentPage(), wallet.data());
}

// Boundary rows were built without their boundary, so those pages took the chrome's insets.
TEST_F(AppRouterTest, BoundaryRowsKeepTheirPageOutOfTheShellsChrome) {
  struct Case {
    const char* location;
    bool boundary;
  };
  const Case cases[] = {{"/products", true}, {"/orders?open=5", true}, {"/dashboard", false}, {"/store", false}, {"/clinic", false}};
  signIn();
  start();
  for (const Case& c : cases) {
    go(QLatin1String(c.location));
    QWidget* shown = view_->currentPage();
    ASSERT_NE(shown, nullptr) << c.location << ": the page is still the route's own";
    // The boundary is the direct parent of the page, while currentPage() keeps returning the page
    // itself. Code that looks for a page by type or name is thus not affected by the wrapping.
    auto* boundary = qobject_cast<ChromeBoundary*>(shown->parentWidget());
    EXPECT_EQ(boundary != nullptr, c.boundary) << c.location;
    if (boundary) {
      // Looking up from the page has to reach the boundary's scope first; finding the shell's
      // would bring its insets back.
      EXPECT_EQ(ChromeScope::maybeOf(shown), boundary->scope()) << c.location;
    }
  }

  // The boundary leaves with its page.
  go(QStringLiteral("/products"));
  // The boundary is not the page, so destroying the page alone would leave it behind in the shell.
  const QPointer<QWidget> boundary = view_->currentPage()->parentWidget();
  go(QStringLiteral("/dashboard"));
  flushDeletes();
  EXPECT_TRUE(boundary.isNull());
}

TEST_F(AppRouterTest, ShellBackFollowsItsResolverOrItsHome) {
  struct Case {
    const char* location;
    const char* expected;
  };
  // A nested page goes one level up, from the wizard to the services and not straight to the
  // panel's home. The home itself leads out to the panel selection.
  const Case cases[] = {
      {"/clinic/reserves", "/clinic"},
      {"/clinic/services/wizard", "/clinic/services"},
      {"/clinic", "/profiles"},
      {"/operator/records", "/operator"},
      {"/operator", "/profiles"},
  };
  // The role panels have the provider shell, the panels still to come the stand-in one.
  const auto back = [this](const char* location) {
    if (auto* provider = qobject_cast<ProviderShell*>(view_->currentShell())) return provider->back();
    auto* shell = qobject_cast<PlaceholderShell*>(view_->currentShell());
    ASSERT_NE(shell, nullptr) << location;
    shell->findChild<QPushButton*>(QStringLiteral("shellBack"))->click();
  };
  signIn();
  start();
  for (const Case& c : cases) {
    go(QLatin1String(c.location));
    back(c.location);
    settle();
    EXPECT_EQ(router_->location(), QLatin1String(c.expected)) << c.location;
  }

  go(QStringLiteral("/clinic/services"));
  auto done = router_->push(QStringLiteral("/clinic/services/wizard"));
  settle();
  // The location is read without settle(): with no guard registered the pop takes effect at once.
  back("/clinic/services/wizard");
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic/services")) << "back pops a pushed page first";
  EXPECT_FALSE(runTask(std::move(done)).isValid());
}

// Pages outside every shell, such as the acting hub a tile opens, had no way back at all.
TEST_F(AppRouterTest, StandalonePagesLeadBackToWhereTheyCameFromOrThePanelSelection) {
  signIn();
  start();
  const auto back = [&] {
    auto* button = view_->currentPage()->findChild<AppIconButton*>(QStringLiteral("invitesBack"));
    ASSERT_NE(button, nullptr);
    // Emits the signal directly, so the page's reaction is tested without a real mouse press.
    Q_EMIT button->pressed();
    settle();
  };
  // Reached by go(), so there is nothing below to pop and back has to lead to the panel selection
  // instead.
  go(QStringLiteral("/clinic-invites"));
  back();
  EXPECT_EQ(router_->location(), QStringLiteral("/profiles"));

  go(QStringLiteral("/clinic/reserves"));
  auto done = router_->push(QStringLiteral("/clinic-invites"));
  settle();
  back();
  EXPECT_EQ(router_->location(), QStringLiteral("/clinic/reserves")) << "a pushed page is popped";
  EXPECT_FALSE(runTask(std::move(done)).isValid());

  go(QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(view_->currentPage()->findChild<QPushButton*>(QStringLiteral("placeholderBack")), nullptr) << "pages in a shell use its bar";
}

TEST_F(AppRouterTest, ANewPageFadesAndSlidesInWhileARevealedOneJustAppears) {
  // In manual mode time moves only through advance(), so the animation can be stopped exactly half
  // way. The clock is shared by the whole process, which is why the last line puts it back to
  // Live.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  const auto entrances = [&] { return view_->findChildren<PageEntrance*>(); };
  const auto finish = [&] {
    // Running the full duration ends the entrance, but its object disappears only with the
    // deferred deletes, so both steps are needed before counting again.
    MotionClock::instance().advance(std::chrono::milliseconds(AppPageTransitionsBuilder::kDurationMs));
    flushDeletes();
  };
  signIn();
  start();
  EXPECT_TRUE(entrances().isEmpty()) << "the first page of a view just appears";

  go(QStringLiteral("/provider-team"));
  ASSERT_EQ(entrances().size(), 1);
  EXPECT_EQ(entrances().first()->page(), view_->currentPage());
  MotionClock::instance().advance(std::chrono::milliseconds(AppPageTransitionsBuilder::kDurationMs / 2));
  // t is the share of time that has passed, not the eased value. The tolerance covers the
  // whole-number division of the duration.
  EXPECT_NEAR(entrances().first()->t(), 0.5, 0.01);
  finish();
  EXPECT_TRUE(entrances().isEmpty());

  auto request = router_->push(QStringLiteral("/requests/store"));
  settle();
  EXPECT_EQ(entrances().size(), 1);
  finish();
  router_->pop();
  EXPECT_TRUE(entrances().isEmpty()) << "the page under a popped one is revealed, not entered";

  // Inside a shell the child page enters, in the shell's navigator.
  go(QStringLiteral("/clinic"));
  // Opening the panel starts an entrance of its own. It is finished first, so that the one counted
  // below belongs to the child page.
  finish();
  go(QStringLiteral("/clinic/reserves"));
  const auto inShell = view_->currentShell()->findChildren<PageEntrance*>();
  ASSERT_EQ(inShell.size(), 1);
  EXPECT_EQ(inShell.first()->page(), view_->currentPage());
  finish();
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

TEST(AppPageTransitionsBuilder, StartsInvisibleFourPercentToTheLeftAndEndsInPlace) {
  EXPECT_DOUBLE_EQ(AppPageTransitionsBuilder::opacityAt(0), 0);
  // The offset is a share of the width: 4 percent of 1000 is 40, and the minus sign puts the start
  // to the left.
  EXPECT_DOUBLE_EQ(AppPageTransitionsBuilder::offsetAt(0, 1000), -40);
  EXPECT_DOUBLE_EQ(AppPageTransitionsBuilder::opacityAt(1), 1);
  EXPECT_DOUBLE_EQ(AppPageTransitionsBuilder::offsetAt(1, 1000), 0);
  // The standard curve is well past half way at half the time.
  EXPECT_GT(AppPageTransitionsBuilder::opacityAt(0.5), 0.8);
}

TEST(LiveLocation, RebuildsWithThePathOfEveryNewLocation) {
  // The order of these objects matters: each uses ones declared before it by reference, and they
  // are destroyed in reverse order.
  test::FakeSecureStore store;
  AppSecureStorage secure(store);
  TokenStorage tokens(secure);
  // The router starts navigating in its constructor, so the session has to be stored by then;
  // otherwise "/dashboard" would be redirected to the sign-in page.
  runTask(tokens.save(QStringLiteral("a"), QStringLiteral("r")));
  ProviderActing acting;
  AppRouter router(appRouteTable(), [&] { return tokens.readSession(); }, acting, QStringLiteral("/dashboard"));
  QStringList seen;
  LiveLocation live(router, [&](const QString& location) {
    seen.append(location);
    return new QWidget();
  });
  ASSERT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));

  router.go(QStringLiteral("/products/import/77?x=1"));
  ASSERT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));
  // The first entry is empty because the content is built at once, before the first navigation has
  // finished. After that there is one rebuild for each location, with the query "?x=1" cut off.
  EXPECT_EQ(seen, (QStringList{QString(), QStringLiteral("/dashboard"), QStringLiteral("/products/import/77")}));
  EXPECT_NE(live.content(), nullptr);
}

}  // namespace
}  // namespace brivel
