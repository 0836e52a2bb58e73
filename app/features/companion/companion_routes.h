// The provider centre's rows in the application's route table: the consultation room and the
// reserve call and chat (outside every shell), the boarding and school shells with the forwards
// of their old locations, and the centre shell.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteTable companionSessionRoutes();
RouteTable boardingRoutes();
RouteTable schoolRoutes();
RouteTable companionRoutes();

}  // namespace brivel
