// "/more": the seller's entries that the bottom bar has no room for, in the group
// "مدیریت فروشگاه", the store settings alone in "تنظیمات", then the theme choice, under the
// header "ابزارهای فروشگاه".
#pragma once

#include "app/features/provider_chrome/presentation/pages/provider_more_page.h"

namespace brivel {

class ProviderActing;

// The groups for the acting membership (null: the application's).
QList<ProviderMoreGroup> sellerMoreGroups(const ProviderActing* acting = nullptr);

class SellerMorePage : public ProviderMorePage {
  Q_OBJECT
 public:
  explicit SellerMorePage(const ProviderActing* acting = nullptr, std::function<void(const QString& route)> onOpen = {},
                          QWidget* parent = nullptr);
};

}  // namespace brivel
