/*
 * Fills a RoleRouteRows with the clinic's title, rebates, online, wizard and prescription
 * builders, then hands it with the panel and the shared ClinicSession to the role panel's shell
 * route. The invites route is built from the panel alone, with no session.
 */
#include "app/features/clinic/clinic_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/clinic/presentation/clinic_prescription_page.h"
#include "app/features/consultation/consultation_online_routes.h"
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"
#include "app/features/rebates/presentation/pages/rebate_pages.h"
#include "app/features/role_panel/presentation/role_routes.h"

namespace brivel {

RouteTable clinicInviteRoutes() { return {roleInvitesRoute(clinicPanel())}; }

RouteTable clinicRoutes() {
  RoleRouteRows rows;
  rows.title = &AppRouter::clinicTitle;
  rows.rebates = [] { return new ClinicRebatesPage; };
  rows.online = consultationOnlinePage(ConsultationOwnerKind::clinic);
  rows.wizard = roleProfileWizardRoute(ClinicSession::instance());
  // The session is asked for its repository when the page is built, not when the table is.
  rows.prescription = [](qint64 id, QString name) -> QWidget* {
    return new ClinicPrescriptionPage(ClinicSession::instance().repository(), id, std::move(name));
  };
  return {roleShellRoute(clinicPanel(), ClinicSession::instance(), std::move(rows))};
}

}  // namespace brivel
