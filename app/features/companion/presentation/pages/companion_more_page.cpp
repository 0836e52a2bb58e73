/*
 * Builds the rows of the centre's "more" page from the navigation table and hands them to the
 * shared provider page, which gets the finished groups once, at construction. Each entry is
 * matched by route to a subtitle and accent colour, then placed in a management group or a
 * settings group by its position.
 */
#include "app/features/companion/presentation/pages/companion_more_page.h"

#include "app/core/theme/app_colors.h"
#include "app/features/companion/presentation/companion_nav_items.h"

namespace brivel {

namespace {

ProviderMoreRow companionMoreRow(const CompanionNavItem& item) {
  struct Detail {
    const char* route;
    const char* subtitle;
    AdaptiveColor accent;
  };
  static const Detail details[] = {
      {"/companion/packages", "تعریف و مدیریت پکیج\u200cهای خدماتی", AppColors::brand},
      {"/companion/team", "اعضا، تخصص\u200cها و دسترسی تیم مرکز", AppColors::info},
      {"/companion/comments", "مشاهده و مدیریت نظر کاربران", AppColors::violet},
      {"/companion/settings", "مشخصات، تصاویر و تنظیمات مرکز", AppColors::success},
  };
  for (const Detail& d : details)
    if (item.route == QLatin1String(d.route)) return ProviderMoreRow{item, QString::fromUtf8(d.subtitle), d.accent};
  // A route without a detail entry still gets a row, with no subtitle and the brand accent.
  return ProviderMoreRow{item, QString(), AppColors::brand};
}

}  // namespace

QList<ProviderMoreGroup> companionMoreGroups() {
  const QList<CompanionNavItem>& entries = companionMoreNavItems();
  ProviderMoreGroup manage{QStringLiteral("مدیریت مرکز"), {}};
  // The last entry is left for the settings group: with four entries, rows 0 to 2 go here. The
  // table must not be empty, since last() needs an element.
  for (int i = 0; i + 1 < entries.size(); ++i) manage.rows.append(companionMoreRow(entries.at(i)));
  ProviderMoreGroup settings{QStringLiteral("تنظیمات"), {companionMoreRow(entries.last())}};
  return {manage, settings};
}

CompanionMorePage::CompanionMorePage(std::function<void(const QString& route)> onOpen, QWidget* parent)
    : ProviderMorePage(companionMoreGroups(), std::move(onOpen), parent) {
  setObjectName(QStringLiteral("companionMorePage"));
}

}  // namespace brivel
