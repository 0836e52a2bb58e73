/*
 * Checks the rules that turn a panel's lists, a width and a location into the state of its chrome:
 * which bars show and which entry each bar selects. Most tests are tables of cases run through
 * providerChromeState, and one calls navRouteMatches directly. The inputs are built by small
 * helpers, and selections are compared as positions in their lists, so the order of the routes in
 * the helpers is part of every expected number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/features/provider_chrome/domain/provider_chrome_rules.h"

namespace brivel {
namespace {

// The route serves as the entry's other text too, as the tests compare only positions. Latin-1 is
// enough because the routes are plain ASCII.
CompanionNavItem navEntry(const char* route) { return {QString::fromLatin1(route), AppIcon::home, QString::fromLatin1(route)}; }

// The centre's lists in the shape the rules see them.
ProviderChromeInput centreInput(bool focused = false) {
  // Positions the cases rely on: in the sidebar services is 2 and team is 4; in the bottom bar
  // services is 2, finance 3 and "more" 4.
  ProviderChromeInput input;
  input.home = QStringLiteral("/companion");
  for (const char* r : {"/companion", "/companion/reserves", "/companion/services", "/companion/packages", "/companion/team",
                        "/companion/comments", "/companion/finance"})
    input.sidebarItems.append(navEntry(r));
  for (const char* r : {"/companion", "/companion/reserves", "/companion/services", "/companion/finance", "/companion/more"})
    input.mobileItems.append(navEntry(r));
  input.moreRoute = QStringLiteral("/companion/more");
  // Settings is in this list and not in the sidebar, which gives a page that selects "more" below
  // and nothing at the side.
  for (const char* r : {"/companion/packages", "/companion/team", "/companion/comments", "/companion/settings"})
    input.moreItems.append(navEntry(r));
  input.sidebarExactRoutes = {QStringLiteral("/companion")};
  input.bottomExactRoutes = {QStringLiteral("/companion"), QStringLiteral("/pansion")};
  input.focusedFlow = focused;
  return input;
}

// Here "/school" is in neither list of exact routes and both bars share the same entries, so the
// two selections must agree.
ProviderChromeInput schoolInput() {
  ProviderChromeInput input;
  input.home = QStringLiteral("/school");
  for (const char* r : {"/school", "/school/reserves", "/school/finance", "/school/rebates"}) input.sidebarItems.append(navEntry(r));
  input.mobileItems = input.sidebarItems;
  input.bottomExactRoutes = {QStringLiteral("/companion"), QStringLiteral("/pansion")};
  return input;
}

TEST(ProviderChromeRules, WidthAndLocationChooseTheBars) {
  // Every ordered comparison with NaN is false, so the outcome depends on how the width test is
  // written: "width >= 1024" gives narrow, while "not width < 1024" would give wide.
  const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
  struct Case {
    const char* name;
    ProviderChromeInput input;
    qreal width;
    const char* location;
    bool wide, homeBar, header, bottomNav;
  };
  // The wide case shows none of the other three bars. Each narrow case has exactly one of home bar
  // and header, decided by whether the location is the home route, while the bottom bar depends
  // separately on the focused flow and on there being mobile items.
  const Case cases[] = {
      {"exactly 1024 is wide", centreInput(), 1024, "/companion", true, false, false, false},
      {"1023.9 is narrow", centreInput(), 1023.9, "/companion", false, true, false, true},
      {"a width that is no number is narrow", centreInput(), nan, "/companion", false, true, false, true},
      {"a page below home gets the header", centreInput(), 400, "/companion/services", false, false, true, true},
      {"home in another letter case", centreInput(), 400, "/Companion", false, true, false, true},
      {"a focused flow has no bottom bar", centreInput(true), 400, "/companion/services/new", false, false, true, false},
      {"a panel without mobile items has none", ProviderChromeInput{QStringLiteral("/staff")}, 400, "/staff", false, true, false, false},
  };
  for (const Case& c : cases) {
    const ProviderChromeState state = providerChromeState(c.input, c.width, QString::fromLatin1(c.location));
    EXPECT_EQ(state.wide, c.wide) << c.name;
    EXPECT_EQ(state.homeBar, c.homeBar) << c.name;
    EXPECT_EQ(state.header, c.header) << c.name;
    EXPECT_EQ(state.bottomNav, c.bottomNav) << c.name;
  }
}

TEST(ProviderChromeRules, SelectionOfTheSidebarAndTheBottomBar) {
  struct Case {
    ProviderChromeInput input;
    const char* location;
    // The position in the list, or -1 when no entry is selected.
    int sidebar;
    int bottom;
  };
  // Matching goes by whole path segments, so "/companion" does not cover "/companion-x". Team is
  // position 4 in both bars for different reasons: it is its own entry in the sidebar, while below
  // it is reached through "more". On "/school/reserves" both "/school" and the longer route match,
  // and the longer one wins.
  const Case cases[] = {
      // Only the home entry on the home route.
      {centreInput(), "/companion", 0, 0},
      // A service's editor selects services, not the home entry.
      {centreInput(), "/companion/services/12/edit", 2, 2},
      // Pages of the more items select "more" below.
      {centreInput(), "/companion/team", 4, 4},
      {centreInput(), "/companion/settings", -1, 4},
      {centreInput(), "/companion/more", -1, 4},
      {centreInput(), "/COMPANION/RESERVES", 1, 1},
      // No entry covers it.
      {centreInput(), "/companion-x", -1, -1},
      {centreInput(), "/profiles", -1, -1},
      // "/school" is no exact route: a school's own pages keep it selected, but the more specific
      // entry wins on its page (both were selected, and the bottom bar picked "/school").
      {schoolInput(), "/school/detail/5", 0, 0},
      {schoolInput(), "/school/reserves", 1, 1},
      {schoolInput(), "/school/finance/settlement/2", 2, 2},
  };
  for (const Case& c : cases) {
    // Each selection is read at a width where its bar is the one in use: 1280 for the sidebar, 400
    // for the bottom bar.
    const ProviderChromeState state = providerChromeState(c.input, 1280, QString::fromLatin1(c.location));
    EXPECT_EQ(state.sidebarSelected, c.sidebar) << c.location;
    EXPECT_EQ(providerChromeState(c.input, 400, QString::fromLatin1(c.location)).bottomSelected, c.bottom) << c.location;
  }
}

TEST(ProviderChromeRules, ExactRoutesMatchOnlyThemselves) {
  const QStringList exact{QStringLiteral("/clinic"), QStringLiteral("/dashboard")};
  struct Case {
    const char* route;
    const char* location;
    bool matches;
  };
  // "/clinic" is listed as exact and does not cover its subpages, even when written in capitals.
  // "/clinic/team" is not listed, so it covers "/clinic/team/4", but not "/clinic/teams", which
  // merely begins with the same letters.
  const Case cases[] = {
      {"/clinic", "/clinic", true},          {"/clinic", "/clinic/reserves", false}, {"/CLINIC", "/clinic/reserves", false},
      {"/dashboard", "/dashboard/orders", false}, {"/school", "/school/detail/1", true},
      {"/clinic/team", "/clinic/team/4", true}, {"/clinic/team", "/clinic/teams", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(navRouteMatches(QString::fromLatin1(c.route), QString::fromLatin1(c.location), exact), c.matches)
        << c.route << " " << c.location;
}

// The sidebar's exact routes are the input's, not a list of known panels: a seller's home on
// "/dashboard" is not lit on its orders page, while a panel that leaves its home out keeps it lit.
TEST(ProviderChromeRules, SidebarExactRoutesComeFromTheInput) {
  ProviderChromeInput seller;
  seller.home = QStringLiteral("/dashboard");
  for (const char* r : {"/dashboard", "/dashboard/products", "/wallet"}) seller.sidebarItems.append(navEntry(r));
  seller.sidebarExactRoutes = {QStringLiteral("/dashboard"), QStringLiteral("/wallet")};
  // The same panel with no exact routes, so any difference between the two comes from that list
  // alone.
  ProviderChromeInput open = seller;
  open.sidebarExactRoutes.clear();
  struct Case {
    const ProviderChromeInput* input;
    const char* location;
    int sidebar;
  };
  // On "/dashboard/orders" the seller has no selection because its home is exact, while the open
  // panel falls back to entry 0. Likewise "/wallet/history" gives -1 for one and 2 for the other.
  const Case cases[] = {
      {&seller, "/dashboard", 0},       {&seller, "/dashboard/orders", -1}, {&seller, "/dashboard/products/4", 1},
      {&seller, "/wallet/history", -1}, {&open, "/dashboard/orders", 0},    {&open, "/wallet/history", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(providerChromeState(*c.input, 1280, QString::fromLatin1(c.location)).sidebarSelected, c.sidebar) << c.location;
}

}  // namespace
}  // namespace brivel
