#include "app/core/widgets/app_info_chip.h"

#include <QHBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppInfoChip::AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent)
    : TintedFrame(TintedFrameStyle{color, 0.10, color, 0.35, AppRadius::fit(28)}, parent) {
  setObjectName(QStringLiteral("appInfoChip"));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs);
  row->setSpacing(AppSpacing::xs);
  auto* glyph = new AppIconView(icon, 13, color);
  icon_ = glyph;
  row->addWidget(glyph);
  label_ = new AppText(std::move(label), AppTextStyles::size11.c(color), 1);
  label_->setObjectName(QStringLiteral("infoChipLabel"));
  row->addWidget(label_, 1);
}

}  // namespace brivel
