/*
 * Builds the two route rows that tie a path to a page. Each builder ignores the navigation state
 * and returns a new page without a parent, so neither page depends on path or query values.
 */
#include "app/features/companion/presentation/companion_page_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_dashboard_page.h"
#include "app/features/companion/presentation/pages/companion_settings_page.h"

namespace brivel {

RouteSpec companionDashboardRoute() {
  return pageRoute(QStringLiteral("/companion"), [](const NavigationState&) -> QWidget* { return new CompanionDashboardPage(); });
}

RouteSpec companionSettingsRoute() {
  return pageRoute(QStringLiteral("/companion/settings"), [](const NavigationState&) -> QWidget* { return new CompanionSettingsPage(); });
}

}  // namespace brivel
