// The centre's reservations row of the route table: "/companion/reserves" with "kind" and "open".
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec companionReservationsRoute();

}  // namespace brivel
