/*
 * Declares the staff desk's rows: one shell row, built from the staff descriptor, around four page
 * rows that share a single session. Three pages are made through gatedStaffPage, which receives a
 * builder instead of a finished page; the "more" page is constructed directly, without that gate.
 */
#include "app/features/staff/staff_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pages.h"
#include "app/features/staff/presentation/staff_shell.h"

namespace brivel {

RouteTable staffRoutes() { return staffRoutes(StaffSession::instance(), {}); }

RouteTable staffRoutes(StaffSession& session, StaffShellServices services, StaffPageDeps deps) {
  // The page builders run on navigation, after this function has returned. They copy this pointer
  // and the deps, and do not own the session, so it must outlive the route table.
  StaffSession* s = &session;
  return {shellRoute(QStringLiteral("staff"), providerShell(staffShellDescriptor(session, services)), &AppRouter::staffTitle, {},
                     {
                         pageRoute(QStringLiteral("/staff"), [s, deps](const NavigationState&) -> QWidget* {
                           return gatedStaffPage(*s, [deps](StaffSession& staff) { return new StaffDashboardPage(staff, deps); });
                         }),
                         // The "type" query names one role; anything else lists them all.
                         pageRoute(QStringLiteral("/staff/reserves"), [s, deps](const NavigationState& n) -> QWidget* {
                           // Parsed at each build and copied into the inner builder, which thus
                           // keeps no reference to the navigation state.
                           const std::optional<StaffKind> type = parseStaffKind(n.query(QStringLiteral("type")).value_or(QString()));
                           return gatedStaffPage(*s, [type, deps](StaffSession& staff) { return new StaffReservesPage(staff, type, deps); });
                         }),
                         pageRoute(QStringLiteral("/staff/online"), [s, deps](const NavigationState&) -> QWidget* {
                           return gatedStaffPage(*s, [deps](StaffSession& staff) { return new StaffOnlinePage(staff, deps); });
                         }),
                         pageRoute(QStringLiteral("/staff/more"), [s](const NavigationState&) -> QWidget* { return new StaffMorePage(*s); }),
                     })};
}

}  // namespace brivel
