/*
 * Builds the seller panel's routes: two pages that stand alone, then one shell row with the
 * remaining pages nested in it. A page row pairs a path with a builder that runs on navigation,
 * reads what it needs from the NavigationState and returns a new page. Builders run after
 * sellerRoutes has returned, so they hold their own copies of the services they use and hand them
 * to the page through its seams struct.
 */
#include "app/features/dashboard/dashboard_routes.h"

#include <algorithm>

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/core/widgets/brivel_support.h"
#include "app/features/dashboard/presentation/pages/dashboard_home_page.h"
#include "app/features/dashboard/presentation/pages/seller_more_page.h"
#include "app/core/network/dio_client.h"
#include "app/features/delivery/presentation/pages/delivery_page.h"
#include "app/features/finance/finance_routes.h"
#include "app/features/marketing/presentation/pages/discounts_page.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "app/features/orders/presentation/pages/shipment_tracking_page.h"
#include "app/features/products/presentation/pages/catalog_page.h"
#include "app/features/products/presentation/pages/missing_products_page.h"
#include "app/features/products/presentation/pages/product_import_page.h"
#include "app/features/products/presentation/pages/product_import_review_page.h"
#include "app/features/products/presentation/pages/products_page.h"
#include "app/features/products/presentation/pages/shelf_camera_page.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/store/presentation/pages/store_comments_page.h"
#include "app/features/store/presentation/pages/store_page.h"
#include "app/features/store/presentation/pages/store_profile_wizard_page.h"
#include "app/features/store/presentation/pages/store_working_hours_page.h"

namespace brivel {

// The services come by value, so filling in a default below leaves the caller's struct as it was.
RouteTable sellerRoutes(SellerShellServices services) {
  RouteTable rows;
  // Has to come before the shell row, because sellerShellDescriptor takes the services as they are
  // at that moment. A caller's own newOrders is kept.
  if (!services.newOrders) {
    services.newOrders = [client = services.client]() -> QCoro::Task<int> {
      // The fallback client is looked up at each call, not when the table is built. The captured
      // client belongs to the lambda object and not to the coroutine's frame, so it is read here,
      // before the first wait, and not after it.
      HttpClient& http = client ? *client : DioClient::instance().httpClient();
      const int count = co_await pendingOrderCount(http);
      co_return count;
    };
  }
  // Before the seller shell's "/products/import/:reviewId", and outside it.
  rows.emplace_back(pageRoute(QStringLiteral("/products/import/camera"), [client = services.client](const NavigationState&) -> QWidget* {
    // The page is made without a parent; whoever runs the builder takes it over.
    return new ShelfCameraPage(ShelfCameraPageSeams{.client = client});
  }));
  // Outside the shell: a share that is not a number is share 0, which the server refuses.
  rows.emplace_back(pageRoute(QStringLiteral("/orders/tracking/:id"), [client = services.client](const NavigationState& s) -> QWidget* {
    // For example, "/orders/tracking/42?code=abc" opens share 42 with the code "abc".
    return new ShipmentTrackingPage(intOrZero(s.param(QStringLiteral("id"))), textOrNone(s.query(QStringLiteral("code"))),
                                    ShipmentTrackingSeams{.client = client});
  }));
  // The shell row carries the shell's builder, the title lookup and the nested pages. The small
  // lambdas among the pages are called on the spot, each giving one finished RouteSpec to the
  // list.
  rows.emplace_back(shellRoute(
      QStringLiteral("seller"), providerShell(sellerShellDescriptor(services)),
      &AppRouter::titleFor, QStringLiteral("store.shell"),
      {
          pageRoute(QStringLiteral("/dashboard"), [client = services.client, timers = services.timers](const NavigationState&) -> QWidget* {
            // The dashboard, orders and delivery pages get the timers along with the client.
            return new DashboardHomePage(DashboardHomeSeams{.client = client, .timers = timers});
          }),
          pageRoute(QStringLiteral("/more"), [acting = services.acting](const NavigationState&) -> QWidget* { return new SellerMorePage(acting); }),
          pageRoute(QStringLiteral("/store"),
                    [client = services.client](const NavigationState&) -> QWidget* { return new StorePage(StorePageSeams{.client = client}); }),
          pageRoute(QStringLiteral("/store/wizard"),
                    [client = services.client](const NavigationState& s) -> QWidget* {
                      // A step that is not a number opens the first one; the page clamps the rest.
                      const qint64 step = std::clamp<qint64>(intOrZero(s.query(QStringLiteral("step"))), 0, 4);
                      // The step is between 0 and 4 by now, so the cast to int loses nothing:
                      // "step=9" opens 4, "step=-1" opens 0.
                      return new StoreProfileWizardPage(int(step), StoreWizardSeams{.client = client});
                    }),
          // Its own header and long grid keep out of the shell's floating chrome.
          [&] {
            // pageRoute has no argument here for the chrome flag, so the row is named, changed and
            // then returned. The outer lambda may capture by reference because it runs at once;
            // the page builder must copy the client, as services is gone when it runs.
            RouteSpec products = pageRoute(QStringLiteral("/products"), [client = services.client](const NavigationState&) -> QWidget* {
              return new ProductsPage(ProductsPageSeams{.client = client});
            });
            products.chromeBoundary = true;
            return products;
          }(),
          pageRoute(QStringLiteral("/products/import"), [client = services.client](const NavigationState&) -> QWidget* {
            // This path ends at "import", so it does not compete with the review row, which needs
            // one more segment.
            return new ProductImportPage(ProductImportPageSeams{.client = client});
          }),
          [&] {
            RouteSpec missing = pageRoute(QStringLiteral("/products/missing"), [client = services.client](const NavigationState&) -> QWidget* {
              return new MissingProductsPage(MissingProductsPageSeams{.client = client});
            });
            // Set on the finished row, as for the products page; without this line the page would
            // not be marked as a chrome boundary.
            missing.chromeBoundary = true;
            return missing;
          }(),
          // The review data comes only as the extra value; no value of another type is taken.
          pageRoute(QStringLiteral("/products/import/:reviewId"), [client = services.client](const NavigationState& s) -> QWidget* {
            // The reviewId in the path is not read here. An address opened without the extra value
            // therefore builds the page with no review data.
            return new ProductImportReviewPage(extraAs<ProductImportReviewRouteData>(s), ProductImportReviewPageSeams{.client = client});
          }),
          [&] {
            // The extra value is the initial search only when it is a text.
            RouteSpec catalog = pageRoute(QStringLiteral("/catalog"), [client = services.client](const NavigationState& s) -> QWidget* {
              // Nothing is read from the query, so the address alone cannot carry an initial
              // search.
              return new CatalogPage(extraAs<QString>(s), CatalogPageSeams{.client = client});
            });
            catalog.chromeBoundary = true;
            return catalog;
          }(),
          [&] {
            // "open" names the order a notification link points at.
            RouteSpec orders = pageRoute(QStringLiteral("/orders"), [client = services.client, timers = services.timers](const NavigationState& s) -> QWidget* {
              // "/orders?open=17" hands over the text "17"; it is not turned into a number here,
              // so any check of it is left to the page.
              return new OrdersPage(textOrNone(s.query(QStringLiteral("open"))), OrdersPageSeams{.client = client, .timers = timers});
            });
            orders.chromeBoundary = true;
            return orders;
          }(),
          pageRoute(QStringLiteral("/store-comments"),
                    [client = services.client](const NavigationState&) -> QWidget* { return new StoreCommentsPage(StoreCommentsSeams{.client = client}); }),
          [&services] {
            RouteSpec delivery = pageRoute(QStringLiteral("/delivery"), [client = services.client, timers = services.timers](const NavigationState&) -> QWidget* {
              // Client and timers are copies held by the builder, although the lambda around it
              // refers to services directly.
              return new DeliveryPage(DeliveryPageSeams{.client = client, .timers = timers});
            });
            delivery.chromeBoundary = true;
            return delivery;
          }(),
          pageRoute(QStringLiteral("/working-hours"), [client = services.client](const NavigationState&) -> QWidget* {
            return new StoreWorkingHoursPage(StoreWorkingHoursSeams{.client = client});
          }),
          [&] {
            // Its own header and card grid keep out of the shell's floating chrome.
            RouteSpec discounts = pageRoute(QStringLiteral("/discounts"), [client = services.client](const NavigationState&) -> QWidget* {
              return new DiscountsPage(DiscountsPageSeams{.client = client});
            });
            // The flag belongs to this row alone; a new page that draws its own header has to set
            // it for itself.
            discounts.chromeBoundary = true;
            return discounts;
          }(),
          sellerFinanceRoute(),
          pageRoute(QStringLiteral("/support"), [](const NavigationState&) -> QWidget* { return new SupportPage(); }),
      }));
  // Three top-level rows: camera, tracking, shell. A later row whose path a shell pattern also
  // matches belongs above the shell row, as the camera row does.
  return rows;
}

}  // namespace brivel
