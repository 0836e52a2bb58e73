// The rows of the centre's services inside its shell: the list, a new service and the edit of one.
#pragma once

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec companionServicesRoute();
RouteSpec companionServiceNewRoute();
RouteSpec companionServiceEditRoute();
// The service the edit route opens: its path id, 0 (a new service) when that is no positive number.
int companionServiceWizardId(const NavigationState& state);

}  // namespace brivel
