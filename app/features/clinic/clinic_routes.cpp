#include "app/features/clinic/clinic_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/consultation/consultation_online_routes.h"

namespace brivel {

RouteTable clinicInviteRoutes() { return {standaloneRoute(QStringLiteral("/clinic-invites"), QStringLiteral("ClinicInvitesPage"))}; }

RouteTable clinicRoutes() {
  RolePanelRows rows;
  rows.root = QStringLiteral("/clinic");
  rows.prefix = QStringLiteral("Clinic");
  rows.title = &AppRouter::clinicTitle;
  rows.consultations = true;
  rows.prescription = true;
  ShellSpec shell = rolePanelShell(rows);
  useConsultationOnlinePage(shell, QStringLiteral("/clinic/online"), ConsultationOwnerKind::clinic, ClinicSession::instance());
  return {std::move(shell)};
}

}  // namespace brivel
