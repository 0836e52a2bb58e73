/*
 * Defines two boarding routes by handing pageRoute a path and a builder that makes a new page on
 * each run.
 */
#include "app/features/companion/presentation/pansion_centre_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/pansion_centres_page.h"
#include "app/features/companion/presentation/pages/pansion_wizard_page.h"

namespace brivel {

RouteSpec pansionCentresRoute() {
  return pageRoute(QStringLiteral("/pansion"), [](const NavigationState&) -> QWidget* { return new CompanionPansionsPage(); });
}

RouteSpec pansionWizardRoute() {
  // "?id=12" opens the wizard with 12, while "?id=abc" gives it 0.
  return pageRoute(QStringLiteral("/pansion/wizard"),
                   [](const NavigationState& s) -> QWidget* { return new CompanionPansionWizardPage(int(intOrZero(s.query(QStringLiteral("id"))))); });
}

}  // namespace brivel
