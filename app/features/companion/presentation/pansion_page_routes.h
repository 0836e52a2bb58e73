// The rows of the boarding panel's reserves, comments and finance pages inside its shell.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec pansionReservesRoute();
RouteSpec pansionCommentsRoute();
RouteSpec pansionFinanceRoute();

}  // namespace brivel
