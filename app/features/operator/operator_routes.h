// The operator panel's rows of the route table: its shell around "/operator" and its pages.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

RouteTable operatorRoutes();

}  // namespace brivel
