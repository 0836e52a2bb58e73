/*
 * Draws the management card of one centre and turns its taps into the callbacks the page hands in.
 * The constructor lays everything out once from the item and the busy flag: cover, name and menu
 * on top, then the badges, then either the activity row or the approval note. Nothing is updated
 * afterwards, so a changed item or busy state takes a new card. Two small functions map tones and
 * the kind of centre to colours, and the details sheet uses them too.
 */
#include "app/features/companion/presentation/widgets/pansion_centre_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"

namespace brivel {

AdaptiveColor pansionToneColor(PansionTone tone) {
  // There is no default case, so a compiler that checks enums can point out a tone added later.
  switch (tone) {
    case PansionTone::success: return AppColors::success;
    case PansionTone::danger: return AppColors::danger;
    case PansionTone::warning: return AppColors::warning;
    case PansionTone::accent: return AppColors::brand;
    case PansionTone::neutral:
    case PansionTone::muted: return AppColors::textMuted;
  }
  // Reached only by a value that matches no enumerator; it gets the same muted colour as neutral.
  return AppColors::textMuted;
}

AdaptiveColor pansionAccent(const PansionItem& item) { return pansionDaycareOnly(item) ? AppColors::orange : AppColors::brand; }

// The item is copied into the card, while busy is read only here, to choose between the switch and
// the spinner and to set the flag of the delete entry.
PansionManagementCard::PansionManagementCard(const PansionItem& item, bool busy, PansionCardActions actions, QWidget* parent)
    : QWidget(parent), item_(item) {
  setObjectName(QStringLiteral("pansionCard") + QString::number(item.id));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  const AdaptiveColor accent = pansionAccent(item);
  // Uses the same test as the accent, so colour and icon agree: day care only gives orange with
  // the sun, anything else brand with the bed.
  const AppIcon icon = pansionDaycareOnly(item) ? AppIcon::sun : AppIcon::bed;
  auto* cover = new PansionCoverPicture(PansionCoverArgs{.tint = accent, .icon = icon, .iconSize = 26});
  cover->setObjectName(QStringLiteral("pansionCardCover"));
  cover->setFixedSize(56, 56);
  cover->setUrl(item.pictureUrl);
  top->addWidget(cover, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AppText(item.name, AppTextStyles::size14.c(AppColors::textPrimary), 2));
  // An empty address or meta line adds no widget, so no blank row and no extra spacing appear.
  if (const QString address = pansionCardAddress(item); !address.isEmpty())
    texts->addWidget(new AppText(address, AppTextStyles::size12.c(AppColors::textSecondary), 1));
  if (const QString meta = pansionCardMeta(item); !meta.isEmpty()) {
    auto* line = new AppText(meta, AppTextStyles::size12.c(AppColors::textMuted), 1);
    line->setObjectName(QStringLiteral("pansionCardMeta"));
    texts->addWidget(line);
  }
  top->addLayout(texts, 1);
  // Wraps a callback the page may have left out: calling an empty std::function throws. The copy
  // inside the lambda also outlives the actions parameter, which ends with the constructor.
  const auto run = [](const std::function<void()>& f) {
    return [f] {
      if (f) f();
    };
  };
  // Only the delete entry depends on busy; the other five are the same in both states.
  auto* menu = new AppOverflowMenu({{QStringLiteral("رزروها"), run(actions.reserves)},
                                    {QStringLiteral("گالری تصاویر"), run(actions.gallery)},
                                    {QStringLiteral("پت\u200cهای حاضر"), run(actions.species)},
                                    {QStringLiteral("نظرات"), run(actions.comments)},
                                    {QStringLiteral("ویرایش پانسیون"), run(actions.edit)},
                                    {QStringLiteral("حذف پانسیون"), run(actions.remove), AppColors::danger, !busy}});
  menu->setObjectName(QStringLiteral("pansionCardMenu"));
  top->addWidget(menu, 0, Qt::AlignTop);
  column->addLayout(top);

  auto* badges = new QHBoxLayout;
  badges->setSpacing(6);
  for (const PansionBadge& badge : pansionCardBadges(item)) badges->addWidget(new StatusBadge(badge.label, pansionToneColor(badge.tone)));
  badges->addStretch(1);
  column->addLayout(badges);

  if (item.kindUnknown) column->addWidget(new AppHint(pansionKindUnknownHint(), AppHintTone::warning));

  // Three outcomes: approved and idle shows the switch, approved and busy shows a spinner in its
  // place, and not approved shows the note if the rules give one.
  if (item.approved) {
    auto* row = new QHBoxLayout;
    row->addWidget(new AppText(item.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                               AppTextStyles::size13.c(item.active ? AppColors::success : AppColors::textMuted)));
    row->addStretch(1);
    if (busy) {
      row->addWidget(new AppSpinner(20, 2, AppColors::brand));
    } else {
      AppSwitchStyle small;
      small.track = QSize(34, 19);
      small.knob = 13;
      switch_ = new AppSwitch(item.active, small);
      switch_->setObjectName(QStringLiteral("pansionCardSwitch"));
      std::function<void(bool)> toggle = actions.toggle;
      // Only passes the wish on. The label beside the switch keeps the text chosen from
      // item.active until the page builds the card again.
      connect(switch_, &AppSwitch::changed, this, [toggle](bool value) {
        if (toggle) toggle(value);
      });
      row->addWidget(switch_);
    }
    column->addLayout(row);
  } else if (const std::optional<PansionBadge> note = pansionApprovalNote(item)) {
    // Only the danger tone becomes an error hint; every other tone is shown as a warning.
    auto* hint = new AppHint(note->label, note->tone == PansionTone::danger ? AppHintTone::error : AppHintTone::warning);
    hint->setObjectName(QStringLiteral("pansionApprovalNote"));
    column->addWidget(hint);
  }

  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(body, args);
  connect(card, &AppCard::tapped, this, run(actions.details));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

}  // namespace brivel
