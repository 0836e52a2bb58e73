// The application's route table: 19 top-level routes and 10 shells, in matching order. Each panel
// contributes its rows from its own folder; rows whose panel is not built yet build a
// PlaceholderPage that shows what the route passes, and shells without their view a
// PlaceholderShell.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteTable appRouteTable();

// Hands appRouteTable to the process's router (AppRouter::router); called once at start.
void installAppRoutes();

}  // namespace brivel
