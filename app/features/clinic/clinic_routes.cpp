#include "app/features/clinic/clinic_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"

namespace brivel {

RouteTable clinicInviteRoutes() { return {standaloneRoute(QStringLiteral("/clinic-invites"), QStringLiteral("ClinicInvitesPage"))}; }

RouteTable clinicRoutes() {
  RolePanelRows rows;
  rows.root = QStringLiteral("/clinic");
  rows.prefix = QStringLiteral("Clinic");
  rows.title = &AppRouter::clinicTitle;
  rows.consultations = true;
  rows.prescription = true;
  return {rolePanelShell(rows)};
}

}  // namespace brivel
