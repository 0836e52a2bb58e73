// The rows of the groomer panel in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/groomer-invites", outside every shell.
RouteTable groomerInviteRoutes();
// The groomer shell and its pages.
RouteTable groomerRoutes();

}  // namespace brivel
