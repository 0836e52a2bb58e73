// The staff desk's rows in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// The staff shell and its pages.
RouteTable staffRoutes();

}  // namespace brivel
