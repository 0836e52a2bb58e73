/*
 * Builds the head card once and leaves all that depends on approval to setApproval, which the
 * constructor calls last and a reload may call again. That method recolours the badge and the
 * card's border in place, but deletes the support note and builds it afresh when one is due.
 * Pointers from notice() are therefore good only until the next call.
 */
#include "app/core/widgets/settings_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

SettingsHeader::SettingsHeader(SettingsHeaderArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsHeader"));

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  // Kept so that setApproval can add the note below the title row.
  column_ = column;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(new AppIconBox(args.icon, 48, AppColors::brand), 0, Qt::AlignTop);
  row->addSpacing(AppSpacing::md);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(args.title, AppTextStyles::size16.c(AppColors::textPrimary), 1));
  texts->addSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(args.subtitle, AppTextStyles::size11.c(AppColors::textSecondary), 1));
  texts->addSpacing(AppSpacing::sm);
  // Label and colour are placeholders until setApproval sets them.
  badge_ = new StatusBadge(QString(), AppColors::warning);
  texts->addWidget(badge_, 0, Qt::AlignLeading);
  row->addLayout(texts, 1);
  // Without a callback there is no button, and refreshButton() returns null.
  if (args.onRefresh) {
    row->addSpacing(AppSpacing::sm);
    auto* box = new TintedFrame(TintedFrameStyle{AppColors::surfaceRaised, 1, AppColors::outline, 1, AppRadius::sm});
    box->setFixedSize(40, 40);
    auto* centre = new QHBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new AppIconView(AppIcon::refresh, 20, AppColors::info), 0, Qt::AlignCenter);
    refresh_ = new Pressable(box, std::move(args.onRefresh), PressableStyle{AppRadius::sm, false});
    refresh_->setObjectName(QStringLiteral("settingsRefresh"));
    row->addWidget(refresh_, 0, Qt::AlignTop);
  }
  column->addLayout(row);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  card_ = new AppCard(content, AppCardArgs{});
  outer->addWidget(card_);
  // Has to come after the badge, the column and the card exist, since it uses all three.
  setApproval(args.approved, args.supportNote);
}

void SettingsHeader::setApproval(bool approved, const QString& supportNote) {
  const AdaptiveColor status = approved ? AppColors::success : AppColors::warning;
  badge_->setLabel(approved ? QStringLiteral("تأیید شده") : QStringLiteral("در انتظار بررسی"));
  badge_->setColor(status);
  // The border takes the badge's colour at 40% opacity, so both show the same state.
  card_->setBorderColor(status.withOpacity(0.4));
  // The notice is a child of this box and is deleted with it, which is why both pointers are
  // cleared. On the first call the box is null and the delete does nothing.
  delete noteBox_;
  noteBox_ = nullptr;
  notice_ = nullptr;
  const QString note = supportNote.trimmed();
  // An approved profile shows no note even if one is passed, and a note of only spaces counts as
  // none.
  if (!approved && !note.isEmpty()) {
    // The gap above the note goes with it.
    noteBox_ = new QWidget;
    auto* box = new QVBoxLayout(noteBox_);
    box->setContentsMargins(0, AppSpacing::md, 0, 0);
    notice_ = new AppNotice(AppIcon::alert, AppColors::warning, QStringLiteral("توضیح پشتیبانی بریول"), {note});
    box->addWidget(notice_);
    column_->addWidget(noteBox_);
  }
}

}  // namespace brivel
