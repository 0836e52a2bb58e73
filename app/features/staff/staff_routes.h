// The staff desk's rows in the application's route table.
#pragma once

#include "app/core/router/route_table.h"
#include "app/features/staff/presentation/staff_pages.h"
#include "app/features/staff/presentation/staff_shell.h"

namespace brivel {

// The staff shell and its pages, on the application's staff session.
RouteTable staffRoutes();
// The same rows on `session` (tests run sessions and clients of their own).
RouteTable staffRoutes(StaffSession& session, StaffShellServices services, StaffPageDeps deps = {});

}  // namespace brivel
