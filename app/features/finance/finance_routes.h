// The seller shell's finance row, built here so the route table needs no finance header.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/finance": the seller's FinancePage.
RouteSpec sellerFinanceRoute();

}  // namespace brivel
