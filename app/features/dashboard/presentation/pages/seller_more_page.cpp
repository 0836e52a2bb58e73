/*
 * Builds the seller's "more" page by sorting the menu entries into a management group and a
 * settings group. sellerMoreGroups does the sorting, sellerMoreRow adds a subtitle and an accent
 * to each entry, and the base page shows the groups. The constructor then puts a header above
 * them.
 */
#include "app/features/dashboard/presentation/pages/seller_more_page.h"

#include "app/core/router/navigation_state.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_page.h"
#include "app/features/dashboard/presentation/widgets/seller_nav_items.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"

namespace brivel {

namespace {

ProviderMoreRow sellerMoreRow(const CompanionNavItem& item) {
  struct Detail {
    const char* route;
    const char* subtitle;
    AdaptiveColor accent;
  };
  // Accents as dark, light.
  static const Detail details[] = {
      {"/catalog", "انتخاب و افزودن محصول جدید", AdaptiveColor(0xFF4BA3E3, 0xFF005088)},
      {"/store-comments", "امتیازها و نظر خریداران", AdaptiveColor(0xFF9A7CFF, 0xFF784BD1)},
      {"/discounts", "ساخت و مدیریت تخفیف\u200cها", AdaptiveColor(0xFFFFAD40, 0xFFA86400)},
      {"/delivery", "روش\u200cها، هزینه و محدوده ارسال", AdaptiveColor(0xFF5AA9F0, 0xFF1A56DB)},
      {"/working-hours", "روزها و ساعت\u200cهای ارسال اکسپرس", AdaptiveColor(0xFFFFAD40, 0xFFA86400)},
      {"/store", "مشخصات و وضعیت فعالیت فروشگاه", AdaptiveColor(0xFF38CB89, 0xFF227A52)},
  };
  // The route must match exactly. An entry not in the table still gets a row, with no subtitle and
  // the brand accent, so a new menu entry is not lost.
  for (const Detail& d : details)
    if (item.route == QLatin1String(d.route)) return ProviderMoreRow{item, QString::fromUtf8(d.subtitle), d.accent};
  return ProviderMoreRow{item, QString(), AppColors::brand};
}

}  // namespace

QList<ProviderMoreGroup> sellerMoreGroups(const ProviderActing* acting) {
  const QList<CompanionNavItem> entries = sellerMoreItems(acting);
  ProviderMoreGroup manage{QStringLiteral("مدیریت فروشگاه"), {}};
  std::optional<CompanionNavItem> settings;
  for (const CompanionNavItem& item : entries) {
    // The first entry at /store becomes the settings row; a second one would stay among the
    // management rows.
    if (!settings && sameLocation(item.route, QStringLiteral("/store")))
      settings = item;
    else
      manage.rows.append(sellerMoreRow(item));
  }
  // The management group is present even without rows, while the settings group is added only when
  // its entry was found.
  QList<ProviderMoreGroup> groups{manage};
  if (settings) groups.append(ProviderMoreGroup{QStringLiteral("تنظیمات"), {sellerMoreRow(*settings)}});
  return groups;
}

SellerMorePage::SellerMorePage(const ProviderActing* acting, std::function<void(const QString& route)> onOpen, QWidget* parent)
    : ProviderMorePage(sellerMoreGroups(acting), std::move(onOpen), parent) {
  setObjectName(QStringLiteral("sellerMorePage"));
  SellerPageHeaderArgs header;
  // Takes the icon of the last mobile tab, so the two stay alike. last() needs a list that is not
  // empty.
  header.icon = sellerMobileNavItemsAll().last().icon;
  header.title = QStringLiteral("ابزارهای فروشگاه");
  // The first block, so it scrolls with the rows and clears the floating bar as they do.
  page()->insertBlock(0, new SellerPageHeader(header));
}

}  // namespace brivel
