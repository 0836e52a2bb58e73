/*
 * Assembles the card top to bottom in the constructor: a frame fills the widget, and one column
 * inside it takes the title line, the optional header row, the rule and the rows. One colour,
 * settled first, tints both the border and the icon tile.
 */
#include "app/core/widgets/app_detail_section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppDetailSection::AppDetailSection(AppDetailSectionArgs args, QWidget* parent)
    : QWidget(parent), color_(args.color.value_or(AppIconBox::tintFor(args.icon))) {
  setObjectName(QStringLiteral("appDetailSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, color_, 0.3, AppRadius::lg});
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(0);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(AppSpacing::md);
  titleLine->addWidget(new AppIconBox(args.icon, 32, color_));
  auto* title = new AppText(args.title, AppTextStyles::size14.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("detailSectionTitle"));
  titleLine->addWidget(title, 1);
  column->addLayout(titleLine);
  // The gap is added together with the header row, so a card without one keeps a single gap above
  // the rule.
  if (args.headerRow) {
    column->addSpacing(AppSpacing::md);
    column->addWidget(args.headerRow);
  }
  column->addSpacing(AppSpacing::md);
  column->addWidget(horizontalRule());
  column->addSpacing(AppSpacing::sm);
  // Adding a row hands it to the frame. Rows that hid themselves as blank take no space in the
  // column.
  for (QWidget* row : args.rows) column->addWidget(row);
}

}  // namespace brivel
