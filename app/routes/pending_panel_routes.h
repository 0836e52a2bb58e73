// Rows of the panels that have no folder yet (driver). Each function moves to its panel's folder
// when the panel lands.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteTable driverRoutes();

}  // namespace brivel
