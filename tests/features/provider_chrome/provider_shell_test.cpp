/*
 * Runs the provider shell inside a real router view and checks what appears as the width and the
 * location change. Each test installs a route table, signs in, sizes and shows the view, then
 * navigates and looks at the current shell's bars, page and selection. Resizing swaps the layout
 * around the same page, so the tests process events before they look again, and they settle the
 * router after a back or a button press before reading the path.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QResizeEvent>

#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_chrome/presentation/placeholder_provider_shell.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/route_rows.h"
#include "app/core/router/shell_back.h"
#include "tests/core/router/router_fixture.h"

namespace brivel {
namespace {

// Every stand-in panel shell is the provider shell, as the application's table installs it.
class PlaceholderProviderShellTest : public test::RouterFixture {
 protected:
  // The maker is set through a free function and outlives the fixture, so TearDown has to clear it
  // or later tests would get these shells too.
  void SetUp() override { setPlaceholderShellMaker(&placeholderProviderShell); }
  void TearDown() override {
    RouterFixture::TearDown();
    setPlaceholderShellMaker({});
  }
  // Null when the current shell is of another type or there is none, so the tests assert on it
  // before use.
  ProviderShell* shell() const { return qobject_cast<ProviderShell*>(view_->currentShell()); }
  // A stand-in panel as a table row names it, with a home and a page below it.
  void startStandIn() {
    // The back rule receives the current location along with the panel's home: from a page below
    // it leads to "/desk", and from "/desk" itself out to "/profiles".
    RouteTable table;
    table.push_back(shellRoute(QStringLiteral("desk"),
                               placeholderShell(QStringLiteral("DeskShell"), QStringLiteral("/desk"),
                                                [](const QString& location) { return panelShellBack(location, QStringLiteral("/desk")); }),
                               {}, {},
                               {placeholderRoute(QStringLiteral("/desk"), QStringLiteral("DeskPage")),
                                placeholderRoute(QStringLiteral("/desk/reserves"), QStringLiteral("DeskReservesPage"))}));
    start(std::move(table));
  }
};

TEST_F(PlaceholderProviderShellTest, NarrowShowsTheHomeBarOnItsHomeAndTheHeaderElsewhereWideTheSidebar) {
  startStandIn();
  signIn();
  view_->resize(400, 800);
  // Without this every isVisible() below would be false, since a child of a window that is not
  // shown does not count as visible.
  view_->show();
  go(QStringLiteral("/desk"));
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->homeBar(), nullptr);
  EXPECT_TRUE(s->homeBar()->isVisible());
  EXPECT_EQ(s->homeBar()->findChild<AppText*>(QStringLiteral("topBarName"))->text(), QStringLiteral("…"));
  // The role line carries the name that startStandIn gave to placeholderShell.
  EXPECT_EQ(s->homeBar()->findChild<AppText*>(QStringLiteral("topBarRole"))->text(), QStringLiteral("DeskShell"));
  EXPECT_EQ(s->bottomNavigation(), nullptr) << "a panel without mobile entries has no bottom bar";

  go(QStringLiteral("/desk/reserves"));
  // This also keeps the pointer s usable for the rest of the test, which goes on reading bars from
  // it.
  EXPECT_EQ(shell(), s) << "a location inside the panel keeps its shell";
  EXPECT_TRUE(s->header()->isVisible());
  EXPECT_FALSE(s->homeBar()->isVisible());
  // The header's back follows the panel's rule: to the home route.
  s->header()->findChild<AppIconButton*>(QStringLiteral("headerBack"))->pressed();
  // The path is read only after the router has finished the navigation that the press began.
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/desk"));

  view_->resize(1280, 720);
  // Lets pending layout work run, so that the wide arrangement is in place before it is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(s->chromeState().wide);
  ASSERT_NE(s->sidebar(), nullptr);
  EXPECT_TRUE(s->sidebar()->isVisible());
  EXPECT_EQ(s->floatingChrome(), nullptr);
}

TEST_F(PlaceholderProviderShellTest, NarrowFloatsItsBarOverThePageAndForgetsClaimsWhenWide) {
  startStandIn();
  signIn();
  view_->resize(400, 800);
  view_->show();
  go(QStringLiteral("/desk/reserves"));
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  FloatingChrome* floating = s->floatingChrome();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->routeKey(), QStringLiteral("/desk/reserves"));
  auto* page = s->findChild<PlaceholderPage*>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(floating->isAncestorOf(page));
  // A page that is not an AppPage never claims: it sits below the bar.
  QCoreApplication::processEvents();
  EXPECT_FALSE(floating->currentRouteClaimed());
  // Mapped into the floating chrome's coordinates, the page starts exactly one bar inset down
  // while the bar occupies the top, so nothing of the page is covered.
  EXPECT_EQ(page->mapTo(floating, QPoint(0, 0)).y(), FloatingChrome::kBarInset);
  EXPECT_EQ(floating->bar()->geometry().top(), 0);

  // A claim, as an AppPage would make it, then the wide layout and back: the claim is gone.
  floating->scope()->claim();
  EXPECT_TRUE(floating->currentRouteClaimed());
  view_->resize(1280, 720);
  QCoreApplication::processEvents();
  // The variable floating must not be used from here on, because the shell has dropped that
  // object. The page, however, is the same widget, moved directly under the shell and still
  // visible.
  EXPECT_EQ(s->floatingChrome(), nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(s->isAncestorOf(page));
  view_->resize(400, 800);
  QCoreApplication::processEvents();
  // Asked for again, since going back to narrow sets up the floating chrome anew, and with it an
  // empty set of claims.
  ASSERT_NE(s->floatingChrome(), nullptr);
  EXPECT_TRUE(s->floatingChrome()->isAncestorOf(page));
  EXPECT_FALSE(s->floatingChrome()->currentRouteClaimed());
  EXPECT_TRUE(page->isVisible());
}

TEST_F(PlaceholderProviderShellTest, EveryStandInPanelGetsTheChromeWithItsBackRule) {
  struct Case {
    const char* location;
    const char* back;
  };
  const Case cases[] = {
      {"/desk/reserves", "/desk"}, {"/desk", "/profiles"},
  };
  startStandIn();
  signIn();
  view_->resize(1280, 720);
  view_->show();
  // The shell is fetched on every pass and not kept, because going back from "/desk" leaves the
  // panel.
  for (const Case& c : cases) {
    go(QString::fromLatin1(c.location));
    ASSERT_NE(shell(), nullptr) << c.location;
    EXPECT_NE(shell()->sidebar(), nullptr) << c.location;
    shell()->back();
    settle();
    EXPECT_EQ(router_->path(), QLatin1String(c.back)) << c.location;
  }
}

// Two panels that differ only in their descriptors: each sidebar takes its exact routes and its
// gear's text from its own.
TEST_F(PlaceholderProviderShellTest, EachDescriptorSetsItsSidebarsExactRoutesAndGearText) {
  const auto entry = [](const char* route) { return CompanionNavItem{QString::fromLatin1(route), AppIcon::home, QString::fromLatin1(route)}; };
  ProviderShellDescriptor seller;
  seller.home = QStringLiteral("/dashboard");
  seller.settingsRoute = QStringLiteral("/dashboard/settings");
  seller.settingsLabel = QStringLiteral("تنظیمات فروشگاه");
  // Home is not in this list, yet it is not selected on "/dashboard/orders": homeSidebarExact
  // keeps its default here and makes home exact as well. The other panel turns it off, so its home
  // stays selected on "/campus/detail/3".
  seller.sidebarExactRoutes = {QStringLiteral("/dashboard/products")};
  seller.sidebarItems = [entry] { return QList<CompanionNavItem>{entry("/dashboard"), entry("/dashboard/products")}; };
  ProviderShellDescriptor school;
  school.home = QStringLiteral("/campus");
  // No settingsLabel is set here, so the gear falls back to the default text checked at the end.
  school.settingsRoute = QStringLiteral("/campus/settings");
  school.homeSidebarExact = false;
  school.sidebarItems = [entry] { return QList<CompanionNavItem>{entry("/campus"), entry("/campus/reserves")}; };
  const auto rows = [](const char* home) {
    std::vector<RouteSpec> routes;
    // Both panels get the same pages, the empty tail being the home route. Whatever differs in the
    // selections therefore comes from the descriptors, and every location visited below has a
    // route.
    for (const char* tail : {"", "/orders", "/products", "/products/4", "/settings", "/detail/3", "/reserves"})
      routes.push_back(RouteSpec{QLatin1String(home) + QLatin1String(tail), placeholderPage(QStringLiteral("Page"))});
    return routes;
  };
  RouteTable table;
  table.emplace_back(ShellSpec{QStringLiteral("seller"), providerShell(seller), {}, {}, {rows("/dashboard")}});
  table.emplace_back(ShellSpec{QStringLiteral("campus"), providerShell(school), {}, {}, {rows("/campus")}});
  start(std::move(table));
  signIn();
  view_->resize(1280, 720);
  view_->show();

  struct Case {
    const char* location;
    int selected;
  };
  const Case cases[] = {
      {"/dashboard", 0}, {"/dashboard/orders", -1}, {"/dashboard/products", 1}, {"/dashboard/products/4", -1},
      {"/campus", 0},    {"/campus/detail/3", 0},   {"/campus/reserves", 1},
  };
  for (const Case& c : cases) {
    go(QString::fromLatin1(c.location));
    ASSERT_NE(shell(), nullptr) << c.location;
    // Looked up after each navigation, because the cases cross from one panel to the other and
    // each has its own shell and sidebar.
    CompanionSidebar* sidebar = shell()->sidebar();
    ASSERT_NE(sidebar, nullptr) << c.location;
    // Every entry is checked, not just the expected one, so a second selected entry fails too.
    // With -1 no index matches and all of them must be unselected.
    for (int i = 0; i < sidebar->entries().size(); ++i) EXPECT_EQ(sidebar->isSelected(i), i == c.selected) << c.location << " " << i;
  }
  go(QStringLiteral("/dashboard/orders"));
  EXPECT_EQ(shell()->sidebar()->settingsButton()->toolTip(), QStringLiteral("تنظیمات فروشگاه"));
  go(QStringLiteral("/campus"));
  EXPECT_EQ(shell()->sidebar()->settingsButton()->toolTip(), QStringLiteral("تنظیمات کلینیک")) << "the default text";
  // Drives the button without a mouse event and shows that the gear leads to this panel's own
  // settings route.
  shell()->sidebar()->settingsButton()->pressed();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/campus/settings"));
}

}  // namespace
}  // namespace brivel
