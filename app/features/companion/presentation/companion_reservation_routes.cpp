/*
 * Parses the reservations location in a function of its own, apart from the page's construction,
 * and passes both values on as optionals. The page can thus tell an absent "open" from an id of 0.
 */
#include "app/features/companion/presentation/companion_reservation_routes.h"

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"

namespace brivel {

CompanionReservationsLocation companionReservationsLocation(const NavigationState& state) {
  return {textOrNone(state.query(QStringLiteral("kind"))), intOrNone(state.query(QStringLiteral("open")))};
}

RouteSpec companionReservationsRoute() {
  return pageRoute(QStringLiteral("/companion/reserves"), [](const NavigationState& s) -> QWidget* {
    const CompanionReservationsLocation location = companionReservationsLocation(s);
    return new CompanionReservationsPage(location.kind, location.open);
  });
}

}  // namespace brivel
