/*
 * Opens the centre's service list and its wizard, with default seams and the parent given by the
 * router. One wizard page serves both creating and editing, and the id passed to it decides which:
 * 0 for a new service, a positive id for an existing one.
 */
#include "app/features/companion/presentation/companion_service_routes.h"

#include <climits>

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_service_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_services_page.h"

namespace brivel {

int companionServiceWizardId(const NavigationState& state) {
  const qint64 id = intOrZero(state.param(QStringLiteral("id")));
  // The range is checked before narrowing to int. Without that, 4294967297 would typically wrap to
  // 1 and open another service; here it gives 0, as do -3 and text that isn't a number.
  return id > 0 && id <= INT_MAX ? int(id) : 0;
}

RouteSpec companionServicesRoute() {
  return pageRoute(QStringLiteral("/companion/services"), [](const NavigationState&, QWidget* parent) -> QWidget* {
    return new CompanionServicesPage({}, CompanionServicesPageSeams::defaults(), parent);
  });
}

RouteSpec companionServiceNewRoute() {
  return pageRoute(QStringLiteral("/companion/services/new"), [](const NavigationState&, QWidget* parent) -> QWidget* {
    return new CompanionServiceWizardPage(0, {}, CompanionServiceWizardSeams::defaults(), nullptr, parent);
  });
}

RouteSpec companionServiceEditRoute() {
  return pageRoute(QStringLiteral("/companion/services/:id/edit"), [](const NavigationState& s, QWidget* parent) -> QWidget* {
    return new CompanionServiceWizardPage(companionServiceWizardId(s), {}, CompanionServiceWizardSeams::defaults(), nullptr, parent);
  });
}

}  // namespace brivel
