/*
 * Turns the role's navigation items into the rows of the "more" page. roleMoreGroups() takes the
 * items that roleMoreNavItems() gives for the descriptor and membership, moreRow() adds a line and
 * a tint to each by its route, and RoleMorePage passes the single group to its base class.
 */
#include "app/features/role_panel/presentation/role_more_page.h"

#include "app/core/theme/app_colors.h"
#include "app/features/role_panel/presentation/role_shell.h"

namespace brivel {

namespace {

// Matches on the whole route, root included: with the root "/x", the item "/x/team" gets the
// "/team" entry. An item that matches nothing is still listed, with an empty line and the brand
// tint.
ProviderMoreRow moreRow(const RolePanelDescriptor& d, const CompanionNavItem& item) {
  struct Detail {
    const char* suffix;
    const char* line;
    AdaptiveColor tint;
  };
  static const Detail details[] = {
      {"/online", "پکیج‌های چت، تماس و جلسه‌های مشاوره‌ی آنلاین", AppColors::violet},
      {"/schedule", "روزها و ساعت‌های نوبت‌گیری", AppColors::orange},
      {"/zones", "شهرهایی که به منزل مشتری می‌روید", AppColors::success},
      {"/portfolio", "عکس‌های قبل و بعد و کارهای شما در فید عمومی", AppColors::pink},
      {"/team", "دعوت همکار و تقسیم نوبت‌ها", AppColors::info},
      {"/rebates", "کد تخفیف روی رزرو خدمات همین مرکز", AppColors::warning},
      {"/reviews", "نظر مشتری‌ها و پاسخ شما", AppColors::violet},
  };
  for (const Detail& detail : details)
    if (item.route == d.root + QLatin1String(detail.suffix)) return ProviderMoreRow{item, QString::fromUtf8(detail.line), detail.tint};
  // Kept out of the table because its line comes from the descriptor, while the static table is
  // shared by all descriptors.
  if (item.route == d.root + QStringLiteral("/profile")) return ProviderMoreRow{item, d.texts.profileMoreLine, AppColors::brand};
  return ProviderMoreRow{item, QString(), AppColors::brand};
}

}  // namespace

QList<ProviderMoreGroup> roleMoreGroups(const RolePanelDescriptor& descriptor, const ProviderActing* acting) {
  ProviderMoreGroup group{descriptor.texts.moreGroupTitle, {}};
  for (const CompanionNavItem& item : roleMoreNavItems(descriptor, acting)) group.rows.append(moreRow(descriptor, item));
  return {group};
}

RoleMorePage::RoleMorePage(const RolePanelDescriptor& descriptor, const ProviderActing* acting, std::function<void(const QString& route)> onOpen,
                           QWidget* parent)
    : ProviderMorePage(roleMoreGroups(descriptor, acting), std::move(onOpen), parent) {
  setObjectName(QStringLiteral("roleMorePage"));
}

}  // namespace brivel
