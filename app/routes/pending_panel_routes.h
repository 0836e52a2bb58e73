// Rows of the panels that have no folder yet (seller, operator, driver). Each function moves to
// its panel's folder when the panel lands.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// The shelf camera and the shipment tracking page (outside every shell), then the seller shell.
RouteTable sellerRoutes();
RouteTable operatorRoutes();
RouteTable driverRoutes();

}  // namespace brivel
