/*
 * Builds one framed row in the constructor: an icon, two texts, a badge and a lock. The layouts
 * make the frame and its contents children of the row, so they are destroyed with it. No pointer
 * to them is kept and there is no setter, so showing another value takes a new row.
 */
#include "app/core/widgets/settings_read_only_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// `color` goes to both the icon box and the value badge, which keeps the two matched.
SettingsReadOnlyRow::SettingsReadOnlyRow(AppIcon icon, QString label, QString hint, QString value, AdaptiveColor color,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("settingsReadOnlyRow"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::surfaceAlt, 1, AppColors::border, 1, AppRadius::md});
  outer->addWidget(frame);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  // Zero, because the gaps differ and are added one by one below; a default spacing would come on
  // top of them.
  row->setSpacing(0);
  row->addWidget(new AppIconBox(icon, 40, color));
  row->addSpacing(AppSpacing::md);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(std::move(label), AppTextStyles::size12.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(std::move(hint), AppTextStyles::size11.c(AppColors::textSecondary), 0));
  // The only stretch in the row: the texts take the spare width and push the badge and lock to the
  // far end.
  row->addLayout(texts, 1);
  row->addSpacing(AppSpacing::sm);
  row->addWidget(new StatusBadge(std::move(value), color));
  row->addSpacing(AppSpacing::xs);
  row->addWidget(new AppIconView(AppIcon::lock, 16, AppColors::textMuted));
}

}  // namespace brivel
