/*
 * Lays out a detail view's heading in one row: icon box, title over an optional subtitle, optional
 * status badge and close button. Everything is built once in the constructor from the args, and
 * the close button runs the caller's onClose.
 */
#include "app/core/widgets/app_detail_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppDetailHeader::AppDetailHeader(AppDetailHeaderArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appDetailHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Gaps are added by hand beside the parts they belong to, so an absent badge takes its gap with
  // it and leaves a single one before the close button.
  row->setSpacing(0);
  row->addWidget(new AppIconBox(args.icon, 48, args.color));
  row->addSpacing(AppSpacing::md);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* title = new AppText(args.title, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("detailHeaderTitle"));
  column->addWidget(title);
  // An empty subtitle creates no label, and subtitle_ is not assigned here; the same goes for
  // badge_ without a status.
  if (!args.subtitle.isEmpty()) {
    auto* subtitle = new AppText(args.subtitle, AppTextStyles::size11.c(AppColors::textSecondary), 1);
    subtitle->setObjectName(QStringLiteral("detailHeaderSubtitle"));
    subtitle_ = subtitle;
    column->addWidget(subtitle);
  }
  // The stretch gives the text column the spare width, which keeps the badge and close button at
  // the row's end.
  row->addLayout(column, 1);
  if (args.status) {
    row->addSpacing(AppSpacing::sm);
    badge_ = new StatusBadge(*args.status, args.color);
    row->addWidget(badge_);
  }
  row->addSpacing(AppSpacing::sm);
  auto* box = new TintedFrame(TintedFrameStyle{AppColors::surfaceRaised, 1, AppColors::outline, 1, AppRadius::sm});
  box->setFixedSize(40, 40);
  auto* cross = new QHBoxLayout(box);
  cross->setContentsMargins(0, 0, 0, 0);
  // Centred in the 40 px box, the 20 px icon has 10 px around it, and the whole box takes the
  // press.
  cross->addWidget(new AppIconView(AppIcon::close, 20, AppColors::textSecondary), 0, Qt::AlignCenter);
  close_ = new Pressable(box, std::move(args.onClose), PressableStyle{AppRadius::sm, false});
  close_->setObjectName(QStringLiteral("detailHeaderClose"));
  close_->setToolTip(QStringLiteral("بستن"));
  row->addWidget(close_);
}

}  // namespace brivel
