#include "app/features/companion/presentation/companion_service_routes.h"

#include <climits>

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_service_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_services_page.h"

namespace brivel {

RouteSpec companionServicesRoute() {
  return pageRoute(QStringLiteral("/companion/services"), [](const NavigationState&) -> QWidget* { return new CompanionServicesPage(); });
}

RouteSpec companionServiceNewRoute() {
  return pageRoute(QStringLiteral("/companion/services/new"), [](const NavigationState&) -> QWidget* { return new CompanionServiceWizardPage(0); });
}

// A path id that is not a number opens a new service.
RouteSpec companionServiceEditRoute() {
  return pageRoute(QStringLiteral("/companion/services/:id/edit"), [](const NavigationState& s) -> QWidget* {
    const qint64 id = intOrZero(s.param(QStringLiteral("id")));
    return new CompanionServiceWizardPage(id > 0 && id <= INT_MAX ? int(id) : 0);
  });
}

}  // namespace brivel
