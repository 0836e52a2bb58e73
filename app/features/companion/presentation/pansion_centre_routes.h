// The boarding panel's rows of its centres page ("/pansion") and centre wizard ("/pansion/wizard").
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec pansionCentresRoute();

}  // namespace brivel
