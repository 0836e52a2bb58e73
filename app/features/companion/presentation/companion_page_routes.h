// The rows of the centre's own pages inside its shell: the dashboard and the settings.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec companionDashboardRoute();
RouteSpec companionSettingsRoute();

}  // namespace brivel
