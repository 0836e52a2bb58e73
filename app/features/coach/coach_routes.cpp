/*
 * Builds the coach panel's rows for the route table. The invites row stands on its own; the other
 * function fills a set of row settings and moves it, with the coach session, into the shared role
 * shell builder.
 */
#include "app/features/coach/coach_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/consultation/consultation_online_routes.h"
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"
#include "app/features/rebates/presentation/pages/rebate_pages.h"
#include "app/features/role_panel/presentation/role_routes.h"

namespace brivel {

RouteTable coachInviteRoutes() { return {roleInvitesRoute(coachPanel())}; }

RouteTable coachRoutes() {
  RoleRouteRows rows;
  rows.title = &AppRouter::coachTitle;
  rows.rebates = [] { return new CoachRebatesPage; };
  rows.online = consultationOnlinePage(ConsultationOwnerKind::coach);
  // The wizard is given the same session object as the shell below.
  rows.wizard = roleProfileWizardRoute(CoachSession::instance());
  return {roleShellRoute(coachPanel(), CoachSession::instance(), std::move(rows))};
}

}  // namespace brivel
