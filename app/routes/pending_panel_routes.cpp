#include "app/routes/pending_panel_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/driver/presentation/pages/driver_dashboard_page.h"
#include "app/features/driver/presentation/pages/driver_shell.h"

namespace brivel {

RouteTable driverRoutes() {
  ShellSpec spec = shellRoute(QStringLiteral("driver"), driverShell(), &driverPageTitle, QStringLiteral("driver.shell"),
                              {pageRoute(QStringLiteral("/driver"), [](const NavigationState&, QWidget* parent) -> QWidget* {
                                 return new DriverDashboardPage({}, parent);
                               })});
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
