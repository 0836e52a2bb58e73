#include "tools/reserve_kit/reserve_kit_completion_section.h"

#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel::reservekit {

ReserveKitSection completionKitSection() {
  ReserveKitSection section;
  section.id = QStringLiteral("completion");
  section.title = QStringLiteral("تکمیل رزرو");
  section.make = [](const ReserveKitContext&) -> QWidget* {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::sm);
    layout->addWidget(new AppText(QStringLiteral("رزروهای حساب"), AppTextStyles::size16.c(AppColors::textPrimary), 1, widget));
    layout->addStretch(1);
    return widget;
  };
  return section;
}

}  // namespace brivel::reservekit
