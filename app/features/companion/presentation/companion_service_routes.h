// The rows of the centre's services inside its shell: the list, a new service and the edit of one.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec companionServicesRoute();
RouteSpec companionServiceNewRoute();
RouteSpec companionServiceEditRoute();

}  // namespace brivel
