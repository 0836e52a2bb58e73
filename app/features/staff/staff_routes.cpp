#include "app/features/staff/staff_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pages.h"
#include "app/features/staff/presentation/staff_shell.h"

namespace brivel {

RouteTable staffRoutes() {
  StaffSession* s = &StaffSession::instance();
  return {shellRoute(QStringLiteral("staff"), providerShell(staffShellDescriptor(*s)), &AppRouter::staffTitle, {},
                     {
                         pageRoute(QStringLiteral("/staff"), [s](const NavigationState&) -> QWidget* {
                           return gatedStaffPage(*s, [](StaffSession& session) { return new StaffDashboardPage(session); });
                         }),
                         // The "type" query names one role; anything else lists them all.
                         pageRoute(QStringLiteral("/staff/reserves"), [s](const NavigationState& n) -> QWidget* {
                           const std::optional<StaffKind> type = parseStaffKind(n.query(QStringLiteral("type")).value_or(QString()));
                           return gatedStaffPage(*s, [type](StaffSession& session) { return new StaffReservesPage(session, type); });
                         }),
                         pageRoute(QStringLiteral("/staff/online"), [s](const NavigationState&) -> QWidget* {
                           return gatedStaffPage(*s, [](StaffSession& session) { return new StaffOnlinePage(session); });
                         }),
                         pageRoute(QStringLiteral("/staff/more"), [s](const NavigationState&) -> QWidget* { return new StaffMorePage(*s); }),
                     })};
}

}  // namespace brivel
