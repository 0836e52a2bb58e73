// The rows of the coach panel in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/coach-invites", outside every shell.
RouteTable coachInviteRoutes();
// The coach shell and its pages.
RouteTable coachRoutes();

}  // namespace brivel
