// The provider centre's rows in the application's route table: the consultation room and the
// reserve call and chat (outside every shell), the boarding and school shells with the forwards
// of their old locations, and the centre shell.
#pragma once

#include "app/core/router/route_table.h"
#include "app/features/companion/presentation/companion_shell.h"

namespace brivel {

RouteTable companionSessionRoutes();
// `services` reach the shells' requests and state (tests give their own).
RouteTable boardingRoutes(CompanionShellServices services = {});
RouteTable schoolRoutes(CompanionShellServices services = {});
RouteTable companionRoutes(CompanionShellServices services = {});

}  // namespace brivel
