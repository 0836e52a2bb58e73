// The centre's four module routes: packages, team, comments and finance, one page each.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec companionPackagesRoute();
RouteSpec companionTeamRoute();
RouteSpec companionCommentsRoute();
RouteSpec companionFinanceRoute();

}  // namespace brivel
