// The boarding panel's rows of its centres page ("/pansion") and centre wizard ("/pansion/wizard").
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteSpec pansionCentresRoute();
// "/pansion/wizard" with the query "id" (0 when missing or not a number: a new centre).
RouteSpec pansionWizardRoute();

}  // namespace brivel
