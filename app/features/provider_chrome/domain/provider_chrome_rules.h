// The chrome's decisions in one place: which layout a width gets, which bars show on a location,
// and which navigation entry is selected. Widgets only apply the answer.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

// Whether an entry's `route` covers `location`: the route itself, or (unless the route is among
// `exactRoutes`) a location under it. Letter case is ignored, as the router does.
bool navRouteMatches(const QString& route, const QString& location, const QStringList& exactRoutes);

// What a shell hands the rules: everything but the width and location.
struct ProviderChromeInput {
  QString home;
  QList<CompanionNavItem> sidebarItems;
  // Sidebar entries selected only on their exact route (the panel's home, as a rule).
  QStringList sidebarExactRoutes;
  QList<CompanionNavItem> mobileItems;
  // The more entry of the bottom bar is selected on the pages of these entries.
  QString moreRoute;
  QList<CompanionNavItem> moreItems;
  QStringList bottomExactRoutes;
  bool focusedFlow = false;
  // The more entry is selected whenever no other bottom entry is.
  bool moreCatchAll = false;
  // Narrow: the identity bar on every page but a focused flow.
  bool identityBarEverywhere = false;
};

struct ProviderChromeState {
  // From 1024 px: sidebar and top bar; narrower: a floating bar and the bottom navigation.
  bool wide = false;
  // Narrow only: the home route (or, with identityBarEverywhere, every page but a focused flow)
  // shows the identity bar, every other route the back header.
  bool homeBar = false;
  bool header = false;
  bool bottomNav = false;
  // Index into sidebarItems and mobileItems of the selected entry, -1 for none. Of the entries
  // that cover the location the most specific (longest route) wins, the first on a tie.
  int sidebarSelected = -1;
  int bottomSelected = -1;

  friend bool operator==(const ProviderChromeState&, const ProviderChromeState&) = default;
};

inline constexpr qreal kProviderWideWidth = 1024;

// A width that is not a number counts as narrow.
ProviderChromeState providerChromeState(const ProviderChromeInput& input, qreal width, const QString& location);

}  // namespace brivel
