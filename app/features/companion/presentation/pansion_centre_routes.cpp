#include "app/features/companion/presentation/pansion_centre_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/pansion_centres_page.h"

namespace brivel {

RouteSpec pansionCentresRoute() {
  return pageRoute(QStringLiteral("/pansion"), [](const NavigationState&) -> QWidget* { return new CompanionPansionsPage(); });
}

}  // namespace brivel
