#include "app/features/companion/presentation/pansion_page_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/pansion_comments_page.h"
#include "app/features/companion/presentation/pages/pansion_finance_page.h"
#include "app/features/companion/presentation/pages/pansion_reserves_page.h"

namespace brivel {

RouteSpec pansionReservesRoute() {
  return pageRoute(QStringLiteral("/pansion/reserves"), [](const NavigationState&) -> QWidget* { return new PansionReservesPage(); });
}

RouteSpec pansionCommentsRoute() {
  return pageRoute(QStringLiteral("/pansion/comments"), [](const NavigationState&) -> QWidget* { return new PansionCommentsPage(); });
}

RouteSpec pansionFinanceRoute() {
  return pageRoute(QStringLiteral("/pansion/finance"), [](const NavigationState&) -> QWidget* { return new PansionFinancePage(); });
}

}  // namespace brivel
