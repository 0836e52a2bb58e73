/*
 * Builds the driver panel's part of the route table as a single shell row. The shell is created
 * with the dashboard and then given a further branch that holds the other driver pages. The page
 * builders ignore the navigation state and create a new page under the parent they receive.
 */
#include "app/routes/pending_panel_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/driver/presentation/pages/driver_dashboard_page.h"
#include "app/features/driver/presentation/pages/driver_history_page.h"
#include "app/features/driver/presentation/pages/driver_profile_page.h"
#include "app/features/driver/presentation/pages/driver_shell.h"
#include "app/features/driver/presentation/pages/driver_upcoming_trips_page.h"
#include "app/features/driver/presentation/pages/driver_wallet_page.h"

namespace brivel {

RouteTable driverRoutes() {
  ShellSpec spec = shellRoute(QStringLiteral("driver"), driverShell(), &driverPageTitle, QStringLiteral("driver.shell"),
                              {pageRoute(QStringLiteral("/driver"), [](const NavigationState&, QWidget* parent) -> QWidget* {
                                 return new DriverDashboardPage({}, parent);
                               })});
  // These pages share one branch, apart from the dashboard; a page pushed as its own entry would
  // become a separate branch.
  spec.branches.push_back({
      pageRoute(QStringLiteral("/driver/wallet"), [](const NavigationState&, QWidget* parent) -> QWidget* { return new DriverWalletPage(nullptr, nullptr, parent); }),
      pageRoute(QStringLiteral("/driver/history"), [](const NavigationState&, QWidget* parent) -> QWidget* { return new DriverHistoryPage(nullptr, parent); }),
      pageRoute(QStringLiteral("/driver/profile"), [](const NavigationState&, QWidget* parent) -> QWidget* { return new DriverProfilePage({}, parent); }),
      pageRoute(QStringLiteral("/driver/upcoming"),
                [](const NavigationState&, QWidget* parent) -> QWidget* { return new DriverUpcomingTripsPage(true, {}, parent); }),
  });
  spec.stateful = true;
  // The pages travel inside the shell, so the table has one row.
  return {std::move(spec)};
}

}  // namespace brivel
