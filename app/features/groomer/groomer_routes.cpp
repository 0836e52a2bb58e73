#include "app/features/groomer/groomer_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"

namespace brivel {

RouteTable groomerInviteRoutes() { return {standaloneRoute(QStringLiteral("/groomer-invites"), QStringLiteral("GroomerInvitesPage"))}; }

RouteTable groomerRoutes() {
  RolePanelRows rows;
  rows.root = QStringLiteral("/groomer");
  rows.prefix = QStringLiteral("Groomer");
  rows.title = &AppRouter::groomerTitle;
  rows.portfolio = true;
  return {rolePanelShell(rows)};
}

}  // namespace brivel
