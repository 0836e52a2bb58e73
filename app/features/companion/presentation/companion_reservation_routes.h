// The centre's reservations row of the route table: "/companion/reserves" with "kind" and "open".
#pragma once

#include <QString>

#include <optional>

#include "app/core/router/route_table.h"

namespace brivel {

class NavigationState;

// What the page is built with: the query "kind" as text, "open" as an integer (none when absent
// or not an integer).
struct CompanionReservationsLocation {
  std::optional<QString> kind;
  std::optional<qint64> open;
};
CompanionReservationsLocation companionReservationsLocation(const NavigationState& state);

RouteSpec companionReservationsRoute();

}  // namespace brivel
