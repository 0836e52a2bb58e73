#include "app/features/coach/coach_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/consultation/consultation_online_routes.h"

namespace brivel {

RouteTable coachInviteRoutes() { return {standaloneRoute(QStringLiteral("/coach-invites"), QStringLiteral("CoachInvitesPage"))}; }

RouteTable coachRoutes() {
  RolePanelRows rows;
  rows.root = QStringLiteral("/coach");
  rows.prefix = QStringLiteral("Coach");
  rows.title = &AppRouter::coachTitle;
  rows.consultations = true;
  ShellSpec shell = rolePanelShell(rows);
  useConsultationOnlinePage(shell, QStringLiteral("/coach/online"), ConsultationOwnerKind::coach, CoachSession::instance());
  return {std::move(shell)};
}

}  // namespace brivel
