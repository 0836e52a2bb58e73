// The rows of the clinic panel in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/clinic-invites", outside every shell.
RouteTable clinicInviteRoutes();
// The clinic shell and its pages.
RouteTable clinicRoutes();

}  // namespace brivel
