/*
 * Decides which provider navigation entries are selected for a location and which bars a narrow
 * width shows. Sidebar and bottom entries are scored separately by how closely their routes cover
 * the location, and the best score wins. A wide state leaves the bar flags at their defaults.
 */
#include "app/features/provider_chrome/domain/provider_chrome_rules.h"

#include <algorithm>

#include "app/core/router/navigation_state.h"

namespace brivel {

bool navRouteMatches(const QString& route, const QString& location, const QStringList& exactRoutes) {
  if (sameLocation(location, route)) return true;
  // Comes before the prefix test, so an exact route /p stays unselected on /p/orders.
  if (exactRoutes.contains(route, Qt::CaseInsensitive)) return false;
  // The added slash keeps /order from covering /orders.
  return location.startsWith(route + QLatin1Char('/'), Qt::CaseInsensitive);
}

ProviderChromeState providerChromeState(const ProviderChromeInput& input, qreal width, const QString& location) {
  ProviderChromeState state;
  // NaN fails every comparison, so it lands on the narrow side.
  state.wide = width >= kProviderWideWidth;
  // How specifically an entry covers the location: the length of its matching route, -1 for none.
  const auto specificity = [&](const QString& route, const QStringList& exact) {
    // On /p/orders/5, /p/orders scores 9 and beats /p with 2.
    return navRouteMatches(route, location, exact) ? int(route.size()) : -1;
  };
  // Equal scores keep the earlier entry; -1 means nothing matched.
  const auto best = [](const QList<int>& scores) {
    int index = -1;
    for (int i = 0; i < scores.size(); ++i)
      if (scores.at(i) >= 0 && (index < 0 || scores.at(i) > scores.at(index))) index = i;
    return index;
  };

  QList<int> sidebar;
  for (const CompanionNavItem& item : input.sidebarItems) sidebar.append(specificity(item.route, input.sidebarExactRoutes));
  state.sidebarSelected = best(sidebar);

  QList<int> bottom;
  for (const CompanionNavItem& item : input.mobileItems) {
    int score = specificity(item.route, input.bottomExactRoutes);
    // Without a match of its own, the more entry borrows the best score among the items behind it.
    if (score < 0 && !input.moreRoute.isEmpty() && sameLocation(item.route, input.moreRoute)) {
      for (const CompanionNavItem& more : input.moreItems) score = std::max(score, specificity(more.route, input.bottomExactRoutes));
    }
    bottom.append(score);
  }
  state.bottomSelected = best(bottom);
  // Runs after scoring, so the catch-all cannot displace a real match.
  if (state.bottomSelected < 0 && input.moreCatchAll && !input.moreRoute.isEmpty()) {
    for (int i = 0; i < input.mobileItems.size(); ++i)
      if (sameLocation(input.mobileItems.at(i).route, input.moreRoute)) {
        state.bottomSelected = i;
        break;
      }
  }

  if (!state.wide) {
    state.homeBar = input.identityBarEverywhere ? !input.focusedFlow : sameLocation(location, input.home);
    state.header = !state.homeBar;
    state.bottomNav = !input.focusedFlow && !input.mobileItems.isEmpty();
  }
  return state;
}

}  // namespace brivel
