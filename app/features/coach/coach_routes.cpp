#include "app/features/coach/coach_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"

namespace brivel {

RouteTable coachInviteRoutes() { return {standaloneRoute(QStringLiteral("/coach-invites"), QStringLiteral("CoachInvitesPage"))}; }

RouteTable coachRoutes() {
  RolePanelRows rows;
  rows.root = QStringLiteral("/coach");
  rows.prefix = QStringLiteral("Coach");
  rows.title = &AppRouter::coachTitle;
  rows.consultations = true;
  return {rolePanelShell(rows)};
}

}  // namespace brivel
