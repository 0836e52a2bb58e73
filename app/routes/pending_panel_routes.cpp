#include "app/routes/pending_panel_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"

namespace brivel {

RouteTable driverRoutes() {
  ShellSpec spec = shellRoute(QStringLiteral("driver"), placeholderShell(QStringLiteral("DriverShell"), QStringLiteral("/driver")), {},
                              QStringLiteral("driver.shell"), {placeholderRoute(QStringLiteral("/driver"), QStringLiteral("DriverDashboardPage"))});
  spec.branches.push_back({
      placeholderRoute(QStringLiteral("/driver/wallet"), QStringLiteral("DriverWalletPage")),
      placeholderRoute(QStringLiteral("/driver/history"), QStringLiteral("DriverHistoryPage")),
      placeholderRoute(QStringLiteral("/driver/profile"), QStringLiteral("DriverProfilePage")),
      placeholderRoute(QStringLiteral("/driver/upcoming"), QStringLiteral("DriverUpcomingTripsPage"),
                       [](const NavigationState&) -> PageArguments { return {{QStringLiteral("flag"), argument(true)}}; }),
  });
  spec.stateful = true;
  return {std::move(spec)};
}

}  // namespace brivel
