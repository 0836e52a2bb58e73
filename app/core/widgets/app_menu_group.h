// A titled card of menu rows (the "more" pages): each row an icon tile, a title with an optional
// two-line subtitle, and a chevron; a line between two rows starts after the icon tile.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/design/app_styles.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

struct AppMenuItem {
  AppIcon icon;
  QString title;
  QString subtitle;  // empty: none
  std::optional<AdaptiveColor> color;
  std::function<void()> onTap;
};

struct AppMenuGroupStyle {
  AppTextStyle title = AppTextStyles::size12.c(AppColors::textSecondary);
  int titleSidePadding = AppSpacing::xs;
  int titleGap = AppSpacing::sm;
  AdaptiveColor fill = AppColors::surface;
  AdaptiveColor border = AppColors::border;
  int radius = AppRadius::lg;
  QMargins rowPadding{AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md};
  int iconBoxSize = 40;
  int gap = AppSpacing::md;
  int separatorIndent = 64;  // from the start side, past the icon tile
  AppTextStyle itemTitle = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle itemSubtitle = AppTextStyles::size11.c(AppColors::textSecondary);
  int chevronSize = 16;
  AdaptiveColor chevronColor = AppColors::textMuted;
};

class AppMenuGroup : public QWidget {
  Q_OBJECT
 public:
  AppMenuGroup(QString title, QList<AppMenuItem> items, AppMenuGroupStyle style = {}, QWidget* parent = nullptr);

  int rowCount() const { return int(rows_.size()); }
  QWidget* row(int index) const { return rows_.at(index); }
  int separatorCount() const;

 private:
  QList<QWidget*> rows_;
};

}  // namespace brivel
