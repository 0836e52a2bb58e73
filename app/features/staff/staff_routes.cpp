#include "app/features/staff/staff_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"

namespace brivel {

namespace {

// The first staff kind whose wire name equals the query "type", letter case ignored.
PageArguments staffKind(const NavigationState& s) {
  const QString type = s.query(QStringLiteral("type")).value_or(QString());
  std::optional<QString> kind;
  for (const char* name : {"Clinic", "Coach", "Groomer"})
    if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
      kind = QLatin1String(name);
      break;
    }
  return {{QStringLiteral("kind"), argument(kind)}};
}

}  // namespace

RouteTable staffRoutes() {
  return {shellRoute(QStringLiteral("staff"), placeholderShell(QStringLiteral("StaffShell"), QStringLiteral("/staff"), staffShellBack),
                     &AppRouter::staffTitle, {},
                     {
                         placeholderRoute(QStringLiteral("/staff"), QStringLiteral("StaffDashboardPage")),
                         placeholderRoute(QStringLiteral("/staff/reserves"), QStringLiteral("StaffReservesPage"), staffKind),
                         placeholderRoute(QStringLiteral("/staff/online"), QStringLiteral("StaffOnlinePage")),
                         placeholderRoute(QStringLiteral("/staff/more"), QStringLiteral("StaffMorePage")),
                     })};
}

}  // namespace brivel
