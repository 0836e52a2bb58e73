/*
 * Maps the two paths to factories that build a page under the router's parent widget; both ignore
 * the navigation state, and the team page gets null dependencies, so it falls back to the
 * process's own.
 */
#include "app/features/provider_team/provider_team_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/provider_team/presentation/provider_staff_hub_page.h"
#include "app/features/provider_team/presentation/provider_team_page.h"

namespace brivel {

RouteTable providerTeamRoutes() {
  return {pageRoute(QStringLiteral("/provider-team"), [](const NavigationState&, QWidget* parent) -> QWidget* { return new ProviderTeamPage(nullptr, nullptr, parent); }),
          pageRoute(QStringLiteral("/provider-staff"), [](const NavigationState&, QWidget* parent) -> QWidget* {
            return new ProviderStaffHubPage(ProviderStaffHubDeps::processDefaults(), parent);
          })};
}

}  // namespace brivel
