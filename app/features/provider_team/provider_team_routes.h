// The provider team's rows in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/provider-team" and "/provider-staff", outside every shell.
RouteTable providerTeamRoutes();

}  // namespace brivel
