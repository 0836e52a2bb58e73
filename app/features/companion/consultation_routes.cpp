/*
 * Makes the consultation room's row, which builds a new room page from the path's id and the
 * navigation extra.
 */
#include "app/features/companion/consultation_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/consultation/presentation/pages/companion_consultation_room_page.h"

namespace brivel {

RouteSpec consultationRoomRoute() {
  return pageRoute(QStringLiteral("/companion/consultation/room/:id"), [](const NavigationState& s, QWidget* parent) -> QWidget* {
    ConsultationRoomDeps deps;
    // Passed as a function, so the page reads the trainer flag when it asks, not when it is built.
    deps.isTrainer = [] { return CompanionCapabilities::instance().isTrainer(); };
    return new CompanionConsultationRoomPage(intOrZero(s.param(QStringLiteral("id"))), extraAs<ConsultationWindow>(s), parent, std::move(deps));
  });
}

}  // namespace brivel
