// The seller shell: the provider shell with the seller's descriptor. Its identity and new-order
// badge come from a SellerShellViewModel made per shell.
#pragma once

#include <QString>

#include "app/features/dashboard/presentation/view_models/seller_shell_view_model.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class HttpClient;
class ProviderActing;
class TimerSource;

// What the descriptor reaches beyond itself; null members mean the application's own.
struct SellerShellServices {
  HttpClient* client = nullptr;
  const ProviderActing* acting = nullptr;
  TimerSource* timers = nullptr;
  // The store id the client carries (DioClient's when empty).
  std::function<std::optional<QString>()> clientStoreId;
  // Empty: the badge stays 0 and nothing is polled (sellerRoutes gives the orders' own count).
  NewOrderCount newOrders;
};

// The full-screen store wizard is the only page without the bottom bar.
bool sellerFocusedFlow(const QString& location);

ProviderShellDescriptor sellerShellDescriptor(SellerShellServices services = {});

}  // namespace brivel
