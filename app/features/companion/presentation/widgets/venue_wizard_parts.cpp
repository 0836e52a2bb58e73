/*
 * Builds unparented widgets for the wizard steps, which the caller must place. Children passed in
 * are taken over by the new widget through its layout, so each can be handed to one piece only.
 */
#include "app/features/companion/presentation/widgets/venue_wizard_parts.h"

#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

QWidget* wizardCard(QList<QWidget*> children) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  // Null entries let a caller leave out an optional child in place, without a gap for it.
  for (QWidget* child : children)
    if (child) column->addWidget(child);
  return new AppCard(body, AppCardArgs{.shadow = false});
}

QWidget* wizardTitle(const QString& title, const QString& subtitle) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 2));
  if (!subtitle.isEmpty()) column->addWidget(new AppText(subtitle, AppTextStyles::size12.c(AppColors::textMuted), 3));
  return box;
}

QWidget* wizardSub(const QString& text) { return new AppText(text, AppTextStyles::size13.c(AppColors::textSecondary)); }

QWidget* wizardColumn(QList<QWidget*> children) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (QWidget* child : children)
    if (child) column->addWidget(child);
  // Takes up the spare height, so the children stay together at the top instead of spreading out.
  column->addStretch(1);
  return box;
}

}  // namespace brivel
