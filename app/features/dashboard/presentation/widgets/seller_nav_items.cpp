/*
 * Builds the seller panel's navigation lists. Entries used with the same label in two tables come
 * from small accessor functions, so their label, icon and route are written once. The tables are
 * function-local statics, filled on the first call and then handed out by reference; the filtered
 * functions pass them through sellerVisible(), which returns a new list for the membership at
 * hand.
 */
#include "app/features/dashboard/presentation/widgets/seller_nav_items.h"

#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

namespace {

const CompanionNavItem& sellerProductsEntry() {
  static const CompanionNavItem item{QStringLiteral("محصولات"), AppIcon::box, QStringLiteral("/products")};
  return item;
}
const CompanionNavItem& sellerOrdersEntry() {
  static const CompanionNavItem item{QStringLiteral("سفارشات"), AppIcon::clipboard, QStringLiteral("/orders")};
  return item;
}
const CompanionNavItem& sellerCommentsEntry() {
  static const CompanionNavItem item{QStringLiteral("نظرات"), AppIcon::chat, QStringLiteral("/store-comments")};
  return item;
}
const CompanionNavItem& sellerDiscountsEntry() {
  static const CompanionNavItem item{QStringLiteral("تخفیف\u200cها"), AppIcon::percent, QStringLiteral("/discounts")};
  return item;
}
const CompanionNavItem& sellerDeliveryEntry() {
  static const CompanionNavItem item{QStringLiteral("روش\u200cهای ارسال"), AppIcon::car, QStringLiteral("/delivery")};
  return item;
}
const CompanionNavItem& sellerHoursEntry() {
  static const CompanionNavItem item{QStringLiteral("ساعت کاری اکسپرس"), AppIcon::history, QStringLiteral("/working-hours")};
  return item;
}

// The fallback instance is looked up on each call, so nothing here holds on to an earlier
// membership. The lambda names the route as the item's key for the membership's check, so editing
// a route in a table also changes what that check is given.
QList<CompanionNavItem> sellerVisible(const QList<CompanionNavItem>& items, const ProviderActing* acting) {
  const ProviderActing& membership = acting ? *acting : ProviderActing::instance();
  return membership.visible<CompanionNavItem>(items, [](const CompanionNavItem& item) { return item.route; });
}

}  // namespace

// Dashboard and finance are written out here instead of shared, because their labels differ from
// the bottom bar's; their routes are the same in both tables.
const QList<CompanionNavItem>& sellerNavItemsAll() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد فروشگاه"), AppIcon::dashboard, QStringLiteral("/dashboard")},
      sellerProductsEntry(),
      sellerOrdersEntry(),
      sellerCommentsEntry(),
      sellerDiscountsEntry(),
      sellerDeliveryEntry(),
      sellerHoursEntry(),
      {QStringLiteral("مالی و تسویه"), AppIcon::wallet, QStringLiteral("/finance")},
  };
  return items;
}

// Orders come before products here, the reverse of the sidebar.
const QList<CompanionNavItem>& sellerMobileNavItemsAll() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد"), AppIcon::dashboard, QStringLiteral("/dashboard")},
      sellerOrdersEntry(),
      sellerProductsEntry(),
      {QStringLiteral("مالی"), AppIcon::wallet, QStringLiteral("/finance")},
      {QStringLiteral("بیشتر"), AppIcon::dashboard, QStringLiteral("/more")},
  };
  return items;
}

// The /catalog and /store entries appear in neither of the other two tables; the four between them
// are the shared sidebar records.
const QList<CompanionNavItem>& sellerMoreItemsAll() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("افزودن محصول"), AppIcon::plus, QStringLiteral("/catalog")},
      sellerCommentsEntry(),
      sellerDiscountsEntry(),
      sellerDeliveryEntry(),
      sellerHoursEntry(),
      {QStringLiteral("تنظیمات فروشگاه"), AppIcon::settings, QStringLiteral("/store")},
  };
  return items;
}

QList<CompanionNavItem> sellerNavItems(const ProviderActing* acting) { return sellerVisible(sellerNavItemsAll(), acting); }
QList<CompanionNavItem> sellerMobileNavItems(const ProviderActing* acting) { return sellerVisible(sellerMobileNavItemsAll(), acting); }
QList<CompanionNavItem> sellerMoreItems(const ProviderActing* acting) { return sellerVisible(sellerMoreItemsAll(), acting); }

}  // namespace brivel
