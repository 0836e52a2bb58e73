// A card row: an optional icon tile, a title with an optional subtitle, and a trailing view or,
// for a tappable row without one, a chevron pointing to the end side.
#pragma once

#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppCard;
class AppText;

struct AppListRowStyle {
  QMargins padding{AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md};
  int iconBoxSize = 40;
  int gap = AppSpacing::md;          // icon tile to text, text to trailing view
  int chevronGap = AppSpacing::sm;   // text to chevron
  int chevronSize = 16;
  AdaptiveColor chevronColor = AppColors::textMuted;
  AppTextStyle title = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle subtitle = AppTextStyles::size11.c(AppColors::textSecondary);
};

struct AppListRowArgs {
  QString title;
  QString subtitle;  // empty: none
  std::optional<AppIcon> icon;
  std::optional<AdaptiveColor> color;  // tint of the icon tile
  QWidget* trailing = nullptr;         // owned by the row
  bool tappable = false;
  AppListRowStyle style;
};

class AppListRow : public QWidget {
  Q_OBJECT
 public:
  explicit AppListRow(AppListRowArgs args, QWidget* parent = nullptr);

  bool hasChevron() const { return chevron_ != nullptr; }
  AppCard* card() const { return card_; }

 Q_SIGNALS:
  void tapped();

 private:
  AppCard* card_;
  AppIconView* chevron_ = nullptr;
};

}  // namespace brivel
