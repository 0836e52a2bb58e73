/*
 * Describes the seller's shell to the shared provider shell: its routes, labels, menus, back
 * handling and logo. Most entries are plain values, while the menus, identity and badge are
 * functions the shell calls later. identity makes the view model and starts its load, and badge
 * then expects that same model back.
 */
#include "app/features/dashboard/presentation/pages/dashboard_shell.h"

#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/router/navigation_state.h"
#include "app/core/router/shell_back.h"
#include "app/core/theme/adaptive_color.h"
#include "app/features/dashboard/data/seller_shell_repository.h"
#include "app/features/dashboard/presentation/widgets/seller_nav_items.h"

namespace brivel {

bool sellerFocusedFlow(const QString& location) { return sameLocation(location, QStringLiteral("/store/wizard")); }

ProviderShellDescriptor sellerShellDescriptor(SellerShellServices services) {
  ProviderShellDescriptor d;
  d.home = QStringLiteral("/dashboard");
  d.roleLabel = QStringLiteral("فروشگاه");
  d.settingsRoute = QStringLiteral("/store");
  d.settingsLabel = QStringLiteral("تنظیمات فروشگاه");
  d.client = services.client;
  // The lambdas copy this raw pointer, so a non-null acting must outlive the descriptor. The menus
  // are worked out on each call and not stored.
  const ProviderActing* acting = services.acting;
  d.sidebarItems = [acting] { return sellerNavItems(acting); };
  d.mobileItems = [acting] { return sellerMobileNavItems(acting); };
  d.moreItems = [acting] { return sellerMoreItems(acting); };
  d.moreRoute = QStringLiteral("/more");
  d.moreCatchAll = true;
  d.identityBarEverywhere = true;
  d.isFocusedFlow = &sellerFocusedFlow;
  d.back = &sellerShellBack;
  // A white store on the red tile, #CB3232 in light and #FE5A5A in dark.
  d.logoPlaceholder = ProviderLogoPlaceholder{AppIcon::store, AdaptiveColor(0xFFFE5A5A, 0xFFCB3232)};
  d.badgeRoute = QStringLiteral("/orders");
  // services is copied into the lambda because the parameter is gone by the time the shell calls
  // it. The default client and timers are likewise looked up then, not while the descriptor is
  // built.
  d.identity = [services](QObject* parent) -> ProviderIdentityModel* {
    HttpClient& client = services.client ? *services.client : DioClient::instance().httpClient();
    auto* model = new SellerShellViewModel(std::make_shared<SellerShellRepository>(client, services.clientStoreId), services.newOrders,
                                           services.timers ? *services.timers : TimerSource::system(), parent);
    model->load();
    return model;
  };
  d.badge = [](ProviderIdentityModel* identity) -> ProviderBadgeSource* {
    // An identity model of another type, or null, gives no badge source.
    auto* model = qobject_cast<SellerShellViewModel*>(identity);
    return model ? model->badge() : nullptr;
  };
  return d;
}

}  // namespace brivel
