#include "app/routes/pending_panel_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/core/widgets/brivel_support.h"
#include "app/features/finance/finance_routes.h"

namespace brivel {

RouteTable sellerRoutes() {
  RouteTable rows;
  // Before the seller shell's "/products/import/:reviewId", and outside it.
  rows.emplace_back(standaloneRoute(QStringLiteral("/products/import/camera"), QStringLiteral("ShelfCameraPage")));
  rows.emplace_back(standaloneRoute(QStringLiteral("/orders/tracking/:id"), QStringLiteral("ShipmentTrackingPage"), [](const NavigationState& s) -> PageArguments {
    return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))},
            {QStringLiteral("code"), argument(textOrNone(s.query(QStringLiteral("code"))))}};
  }));
  rows.emplace_back(shellRoute(
      QStringLiteral("seller"), placeholderShell(QStringLiteral("DashboardShell"), QStringLiteral("/dashboard"), sellerShellBack),
      &AppRouter::titleFor, QStringLiteral("store.shell"),
      {
          placeholderRoute(QStringLiteral("/dashboard"), QStringLiteral("DashboardHomePage")),
          boundaryRoute(QStringLiteral("/more"), QStringLiteral("SellerMorePage")),
          placeholderRoute(QStringLiteral("/store"), QStringLiteral("StorePage")),
          placeholderRoute(QStringLiteral("/store/wizard"), QStringLiteral("StoreProfileWizardPage"),
                           [](const NavigationState& s) -> PageArguments {
                             return {{QStringLiteral("step"), argument(intOrZero(s.query(QStringLiteral("step"))))}};
                           }),
          boundaryRoute(QStringLiteral("/products"), QStringLiteral("ProductsPage")),
          placeholderRoute(QStringLiteral("/products/import"), QStringLiteral("ProductImportPage")),
          placeholderRoute(QStringLiteral("/products/missing"), QStringLiteral("MissingProductsPage")),
          // The review data comes only as the extra value; no value of another type is taken.
          placeholderRoute(QStringLiteral("/products/import/:reviewId"), QStringLiteral("ProductImportReviewPage"),
                           [](const NavigationState&) -> PageArguments { return {{QStringLiteral("data"), QVariant()}}; }),
          boundaryRoute(QStringLiteral("/catalog"), QStringLiteral("CatalogPage"),
                        [](const NavigationState& s) -> PageArguments {
                          return {{QStringLiteral("initialSearch"), argument(extraAs<QString>(s))}};
                        }),
          boundaryRoute(QStringLiteral("/orders"), QStringLiteral("OrdersPage"),
                        [](const NavigationState& s) -> PageArguments {
                          return {{QStringLiteral("open"), argument(textOrNone(s.query(QStringLiteral("open"))))}};
                        }),
          boundaryRoute(QStringLiteral("/store-comments"), QStringLiteral("StoreCommentsPage")),
          boundaryRoute(QStringLiteral("/delivery"), QStringLiteral("DeliveryPage")),
          boundaryRoute(QStringLiteral("/working-hours"), QStringLiteral("StoreWorkingHoursPage")),
          boundaryRoute(QStringLiteral("/discounts"), QStringLiteral("DiscountsPage")),
          sellerFinanceRoute(),
          pageRoute(QStringLiteral("/support"), [](const NavigationState&) -> QWidget* { return new SupportPage(); }),
      }));
  return rows;
}

RouteTable operatorRoutes() {
  return {shellRoute(QStringLiteral("operator"), placeholderShell(QStringLiteral("OperatorShell"), QStringLiteral("/operator")),
                     &AppRouter::operatorTitle, QStringLiteral("operator.shell"),
                     {
                         placeholderRoute(QStringLiteral("/operator"), QStringLiteral("OperatorDashboardPage")),
                         placeholderRoute(QStringLiteral("/operator/reserves"), QStringLiteral("OperatorReservesPage"),
                                          [](const NavigationState& s) -> PageArguments {
                                            return {{QStringLiteral("kind"), argument(textOrNone(s.query(QStringLiteral("kind"))))}};
                                          }),
                         placeholderRoute(QStringLiteral("/operator/records"), QStringLiteral("OperatorPetRecordsPage")),
                         placeholderRoute(QStringLiteral("/operator/consultations"), QStringLiteral("OperatorConsultationsPage")),
                         placeholderRoute(QStringLiteral("/operator/account"), QStringLiteral("OperatorAccountPage")),
                     })};
}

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
