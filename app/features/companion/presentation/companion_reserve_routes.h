// The rows of the reserve chat and call pages, outside the panel shells.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/reserve-call/:id" ("video" "1" for video, "name", "from" "operator") and
// "/reserve-chat/:id" ("name", "from").
RouteSpec companionReserveCallRoute();
RouteSpec companionReserveChatRoute();

}  // namespace brivel
