/*
 * Joins the route rows of the separate features into one table, list by list in a fixed sequence.
 * Installation passes the router the builder function itself, not a finished table, and registers
 * the maker of placeholder shells beside it. The table is a local value, so each call of the
 * builder assembles a new one from the features' functions.
 */
#include "app/routes/app_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/route_rows.h"
#include "app/features/auth/auth_routes.h"
#include "app/features/clinic/clinic_routes.h"
#include "app/features/coach/coach_routes.h"
#include "app/features/dashboard/dashboard_routes.h"
#include "app/features/companion/companion_routes.h"
#include "app/features/groomer/groomer_routes.h"
#include "app/features/operator/operator_routes.h"
#include "app/features/provider_chrome/presentation/placeholder_provider_shell.h"
#include "app/features/provider_team/provider_team_routes.h"
#include "app/features/staff/staff_routes.h"
#include "app/routes/pending_panel_routes.h"

namespace brivel {

RouteTable appRouteTable() {
  RouteTable table;
  // Position counts: a new list belongs where its patterns should be tried relative to the lists
  // around it.
  appendRoutes(table, authRoutes());  // "/login", "/profiles"
  appendRoutes(table, providerTeamRoutes());
  appendRoutes(table, groomerInviteRoutes());
  appendRoutes(table, coachInviteRoutes());
  appendRoutes(table, clinicInviteRoutes());
  appendRoutes(table, applicationRequestRoutes());
  appendRoutes(table, staffRoutes());
  appendRoutes(table, companionSessionRoutes());
  appendRoutes(table, sellerRoutes());
  appendRoutes(table, boardingRoutes());
  appendRoutes(table, schoolRoutes());
  appendRoutes(table, groomerRoutes());
  appendRoutes(table, coachRoutes());
  appendRoutes(table, clinicRoutes());
  appendRoutes(table, companionRoutes());
  appendRoutes(table, operatorRoutes());
  appendRoutes(table, driverRoutes());
  return table;
}

void installAppRoutes() {
  AppRouter::installRouteTable(&appRouteTable);
  setPlaceholderShellMaker(&placeholderProviderShell);
}

}  // namespace brivel
