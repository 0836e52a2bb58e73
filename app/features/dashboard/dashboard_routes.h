// The seller panel's rows of the route table: the two pages outside the shell, then the seller
// shell around its pages.
#pragma once

#include "app/core/router/route_table.h"
#include "app/features/dashboard/presentation/pages/dashboard_shell.h"

namespace brivel {

RouteTable sellerRoutes(SellerShellServices services = {});

}  // namespace brivel
