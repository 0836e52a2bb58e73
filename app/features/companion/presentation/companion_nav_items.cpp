/*
 * Holds the fixed navigation tables and derives the smaller centre menus from the main one, so
 * shared entries keep one label, icon and route. The phone bar and the more page pick entries by
 * position, which ties them to the order of the main table. The boarding and school tables stay
 * private and leave only through the membership filter, as a new list on each call.
 */
#include "app/features/companion/presentation/companion_nav_items.h"

#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

namespace {

// An unknown route gives a default item instead of an error, so a route changed in the main table
// must be changed in the callers too.
CompanionNavItem companionItemByRoute(const QString& route) {
  for (const CompanionNavItem& item : companionNavItems())
    if (item.route == route) return item;
  return {};
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const QList<CompanionNavItem>& pansionNavItemsAll() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("پانسیون\u200cها"), AppIcon::bed, QStringLiteral("/pansion")},
      {QStringLiteral("رزروهای پانسیون"), AppIcon::calendar, QStringLiteral("/pansion/reserves")},
      {QStringLiteral("مالی پانسیون"), AppIcon::wallet, QStringLiteral("/pansion/finance")},
      {QStringLiteral("نظرات"), AppIcon::message, QStringLiteral("/pansion/comments")},
      {QStringLiteral("کدهای تخفیف"), AppIcon::percent, QStringLiteral("/pansion/rebates")},
  };
  return items;
}

const QList<CompanionNavItem>& schoolNavItemsAll() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("مدرسه\u200cها"), AppIcon::school, QStringLiteral("/school")},
      {QStringLiteral("ثبت\u200cنام\u200cها"), AppIcon::calendar, QStringLiteral("/school/reserves")},
      {QStringLiteral("مالی مدرسه"), AppIcon::wallet, QStringLiteral("/school/finance")},
      {QStringLiteral("کدهای تخفیف"), AppIcon::percent, QStringLiteral("/school/rebates")},
  };
  return items;
}

// Nothing is cached: the membership is asked again on every call, and the route is what it judges
// an item by. Callers must fetch the list again to see a change.
QList<CompanionNavItem> actingFiltered(const QList<CompanionNavItem>& items, const ProviderActing* acting) {
  const ProviderActing& membership = acting ? *acting : ProviderActing::instance();
  return membership.visible<CompanionNavItem>(items, [](const CompanionNavItem& item) { return item.route; });
}

}  // namespace

// The order is relied on elsewhere: positions 0 to 2 feed the phone bar and 3 to 5 the more page.
// Add new entries at the end or adjust both.
const QList<CompanionNavItem>& companionNavItems() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد مرکز"), AppIcon::dashboard, QStringLiteral("/companion")},
      {QStringLiteral("رزروها"), AppIcon::calendar, QStringLiteral("/companion/reserves")},
      {QStringLiteral("خدمات"), AppIcon::heart, QStringLiteral("/companion/services")},
      {QStringLiteral("پکیج\u200cها"), AppIcon::box, QStringLiteral("/companion/packages")},
      {QStringLiteral("تیم مرکز"), AppIcon::users, QStringLiteral("/companion/team")},
      {QStringLiteral("نظرات"), AppIcon::chat, QStringLiteral("/companion/comments")},
      {QStringLiteral("مالی"), AppIcon::wallet, QStringLiteral("/companion/finance")},
  };
  return items;
}

// The first tab borrows only the icon, since its label is shorter than in the main table. Finance
// is looked up by route, so it may move freely. Calling companionNavItems() here also makes sure
// the main table is built first.
const QList<CompanionNavItem>& companionMobileNavItems() {
  static const QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد"), companionNavItems().at(0).icon, QStringLiteral("/companion")},
      companionNavItems().at(1),
      companionNavItems().at(2),
      companionItemByRoute(QStringLiteral("/companion/finance")),
      {QStringLiteral("بیشتر"), AppIcon::menu, QStringLiteral("/companion/more")},
  };
  return items;
}

const QList<CompanionNavItem>& companionMoreNavItems() {
  static const QList<CompanionNavItem> items{
      companionNavItems().at(3),
      companionNavItems().at(4),
      companionNavItems().at(5),
      {QStringLiteral("تنظیمات مرکز"), AppIcon::settings, QStringLiteral("/companion/settings")},
  };
  return items;
}

QList<CompanionNavItem> pansionNavItems(const ProviderActing* acting) { return actingFiltered(pansionNavItemsAll(), acting); }

QList<CompanionNavItem> schoolNavItems(const ProviderActing* acting) { return actingFiltered(schoolNavItemsAll(), acting); }

}  // namespace brivel
