/*
 * Defines the reserves, comments and finance routes of the boarding panel. Each builder captures
 * the client as a plain pointer, so a client passed in must outlive the routes.
 */
#include "app/features/companion/presentation/pansion_page_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/pages/pansion_comments_page.h"
#include "app/features/companion/presentation/pages/pansion_finance_page.h"
#include "app/features/companion/presentation/pages/pansion_reserves_page.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {

namespace {

// Called inside the builders, so each page gets its own repository when it is made, not when the
// routes are set up.
std::shared_ptr<CompanionPansionRepository> pansionRouteRepository(HttpClient* client) {
  return client ? std::make_shared<CompanionPansionRepository>(*client) : makePansionRepository();
}

}  // namespace

RouteSpec pansionReservesRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/pansion/reserves"),
                   [client](const NavigationState&) -> QWidget* { return new PansionReservesPage(pansionRouteRepository(client)); });
}

RouteSpec pansionCommentsRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/pansion/comments"),
                   [client](const NavigationState&) -> QWidget* { return new PansionCommentsPage(pansionRouteRepository(client)); });
}

// Passes the client itself, null included, where the other two pages receive a ready repository.
RouteSpec pansionFinanceRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/pansion/finance"), [client](const NavigationState&) -> QWidget* { return new PansionFinancePage(client); });
}

}  // namespace brivel
