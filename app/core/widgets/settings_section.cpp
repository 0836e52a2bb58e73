/*
 * Stacks a header, a rule and the caller's widget in a tinted frame. All of it happens in the
 * constructor, and the section keeps no pointers of its own: the layouts hand each widget to the
 * frame, which belongs to the section.
 */
#include "app/core/widgets/settings_section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

SettingsSection::SettingsSection(QString title, QString subtitle, AppIcon icon, QWidget* child, AdaptiveColor color,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("settingsSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The same `color` goes to the frame here and to the icon box below.
  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, color, 0.3, AppRadius::lg});
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  // Zero, so that the two equal gaps around the rule are the only vertical space between the
  // parts.
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::md);
  head->addWidget(new AppIconBox(icon, 40, color));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  texts->addWidget(new AppText(std::move(subtitle), AppTextStyles::size11.c(AppColors::textSecondary), 0));
  head->addLayout(texts, 1);
  column->addLayout(head);
  column->addSpacing(AppSpacing::lg);
  column->addWidget(horizontalRule());
  column->addSpacing(AppSpacing::lg);
  // Adding it to the layout makes the frame its parent. With null the section ends after the rule
  // and its lower gap.
  if (child) column->addWidget(child);
}

}  // namespace brivel
