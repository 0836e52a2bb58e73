/*
 * Builds a row from a title, which takes the spare width, and an optional action text at the end.
 * The action becomes pressable only when a callback was given; otherwise the same text goes into
 * the row bare. All of this happens once, in the constructor.
 */
#include "app/core/widgets/app_section_header.h"

#include <QHBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppSectionHeader::AppSectionHeader(QString title, QString actionLabel, std::function<void()> onAction, QWidget* parent)
    : QWidget(parent), onAction_(std::move(onAction)) {
  setObjectName(QStringLiteral("appSectionHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, AppSpacing::sm, 0, 0);
  row->setSpacing(AppSpacing::sm);
  auto* name = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  name->setObjectName(QStringLiteral("sectionHeaderTitle"));
  row->addWidget(name, 1);
  // With an empty label no action is built, even if a callback was given, and actionText() stays
  // null.
  if (!actionLabel.isEmpty()) {
    action_ = new AppText(std::move(actionLabel), AppTextStyles::size12.c(AppColors::brand), 1);
    action_->setObjectName(QStringLiteral("sectionHeaderAction"));
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Tests the member, because the parameter has already been moved from.
    if (onAction_) {
      // A press surface: the pointer, Space and Enter, and the focus ring, like the kit's buttons.
      auto* press = new Pressable(action_, [this] {
        // The local copy keeps the callable alive if the header is deleted during the call;
        // nothing after the call touches `this`.
        const auto action = onAction_;  // the action may rebuild the header
        action();
      }, PressableStyle{AppRadius::sm, false});
      press->setObjectName(QStringLiteral("sectionHeaderActionPress"));
      row->addWidget(press);
    } else {
      row->addWidget(action_);
    }
  }
}

}  // namespace brivel
