/*
 * Builds the route tables of the groomer panel: one holds the invites row, the other the shell
 * with its rebates, wizard and portfolio rows. The shell, the wizard and the portfolio page each
 * take their session from GroomerSession::instance().
 */
#include "app/features/groomer/groomer_routes.h"

#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"
#include "app/features/groomer/presentation/groomer_portfolio_page.h"
#include "app/features/rebates/presentation/pages/rebate_pages.h"
#include "app/features/role_panel/presentation/role_routes.h"

namespace brivel {

RouteTable groomerInviteRoutes() { return {roleInvitesRoute(groomerPanel())}; }

RouteTable groomerRoutes() {
  RoleRouteRows rows;
  rows.title = &AppRouter::groomerTitle;
  rows.rebates = [] { return new GroomerRebatesPage; };
  rows.wizard = roleProfileWizardRoute(GroomerSession::instance());
  // The repositories are fetched when the page is built, not when the table is, so the page works
  // with what the session holds at that moment.
  rows.portfolio = [](qint64 groomerId) -> QWidget* {
    RolePanelSession& session = GroomerSession::instance();
    return new GroomerPortfolioPage(GroomerPortfolioRepository::create(DioClient::instance().httpClient()), session.repository(), groomerId);
  };
  return {roleShellRoute(groomerPanel(), GroomerSession::instance(), std::move(rows))};
}

}  // namespace brivel
