#include "app/features/companion/presentation/companion_reservation_routes.h"

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"

namespace brivel {

RouteSpec companionReservationsRoute() {
  return pageRoute(QStringLiteral("/companion/reserves"), [](const NavigationState& s) -> QWidget* {
    return new CompanionReservationsPage(textOrNone(s.query(QStringLiteral("kind"))), intOrNone(s.query(QStringLiteral("open"))));
  });
}

}  // namespace brivel
