#include "app/features/provider_team/provider_team_routes.h"

#include "app/core/router/route_rows.h"

namespace brivel {

RouteTable providerTeamRoutes() {
  return {standaloneRoute(QStringLiteral("/provider-team"), QStringLiteral("ProviderTeamPage")),
          standaloneRoute(QStringLiteral("/provider-staff"), QStringLiteral("ProviderStaffHubPage"))};
}

}  // namespace brivel
