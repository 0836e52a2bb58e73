/*
 * Lays out a banner as one row inside a tinted frame: an icon box, a column of texts that takes
 * the spare width, and the action button if there is one. Everything is built once in the
 * constructor; only the action pointer is kept for callers.
 */
#include "app/core/widgets/app_notice.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppNotice::AppNotice(AppIcon icon, AdaptiveColor color, std::optional<QString> title, QStringList lines, AppButton* action,
                     QWidget* parent)
    : QWidget(parent), action_(action) {
  setObjectName(QStringLiteral("appNotice"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new TintedFrame(TintedFrameStyle{color, 0.10, color, 0.45, AppRadius::md});
  outer->addWidget(frame);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(0);
  row->addWidget(new AppIconBox(icon, 32, color), 0, Qt::AlignTop);
  row->addSpacing(AppSpacing::md);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  if (title) {
    auto* heading = new AppText(*title, AppTextStyles::size12.c(color), 0);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    column->addWidget(heading);
  }
  AppTextStyle body = AppTextStyles::size11.c(AppColors::textSecondary);
  // Changes a local copy, so other users of the text style keep their line height.
  body.lineHeight = 1.6;
  for (const QString& line : lines) {
    // The gap stands before each line, so it also parts the first line from the title.
    column->addSpacing(AppSpacing::xxs);
    auto* text = new AppText(line, body, 0);
    text->setObjectName(QStringLiteral("noticeLine"));
    column->addWidget(text);
  }
  // Takes up spare height, keeping the texts at the top when the icon or the button is taller.
  column->addStretch(1);
  row->addLayout(column, 1);
  if (action_) {
    row->addSpacing(AppSpacing::sm);
    row->addWidget(action_, 0, Qt::AlignTop);
  }
}

}  // namespace brivel
