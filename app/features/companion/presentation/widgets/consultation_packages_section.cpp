/*
 * Shows a companion's consultation packages as cards, each with its picture, channel prices,
 * status and sale switch. The section works on a copy of the groups and changes none of them: menu
 * entries, taps and the switch go out through optional callbacks. A factory function binds these
 * callbacks to the groups model, where the changes are carried out. Two free functions supply the
 * view for an empty list and the box for adding a package.
 */
#include "app/features/companion/presentation/widgets/consultation_packages_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/features/companion/data/companion_consultation_repository.h"
#include "app/features/companion/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/companion/presentation/view_models/consultation_package_rules.h"
#include "app/features/companion/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// The switch has no default branch, so a compiler can warn when a new tone isn't handled. The
// return after it covers a value outside the listed ones.
AdaptiveColor packageStatusColor(ConsultationGroupTone tone) {
  switch (tone) {
    case ConsultationGroupTone::pending: return AppColors::warning;
    case ConsultationGroupTone::active: return AppColors::success;
    case ConsultationGroupTone::muted: return AppColors::textMuted;
  }
  return AppColors::textMuted;
}

// The picture's stand-in: a tinted box with the headset.
QWidget* packagePicturePlaceholder() {
  auto* box = new TintedFrame(TintedFrameStyle{AppColors::info, 0.10, AppColors::info, 0.25, AppRadius::md});
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppIconView(AppIcon::headset, 24, AppColors::info), 0, Qt::AlignCenter);
  return box;
}

}  // namespace

// groups and busy are read once, while the cards are built, so showing a later state takes a new
// section. actions_ is set in the initialiser list because groupCard() already copies it.
ConsultationPackagesSection::ConsultationPackagesSection(QList<ConsultationPackageGroup> groups, bool busy, ConsultationPackagesActions actions,
                                                         QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("consultationPackagesSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kCardGap);
  for (const ConsultationPackageGroup& g : groups) column->addWidget(groupCard(g, busy));
  // A hidden widget takes no room in its parent's layout, so an empty section leaves no gap.
  if (groups.isEmpty()) hide();
}

// Builds one card. Its handlers hold their own copies of the group and the callbacks, so what they
// report is the group as it was when the card was built.
QWidget* ConsultationPackagesSection::groupCard(const ConsultationPackageGroup& group, bool busy) {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);

  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  // The image gets the address, the id and the resolver from the callbacks, together with the
  // headset box as its placeholder.
  auto* picture = new ConsultationPictureImage(group.pictureUrl(), group.pictureId(), actions_.resolvePictureUrl, packagePicturePlaceholder(), AppRadius::md);
  picture->setFixedSize(56, 56);
  top->addWidget(picture, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  auto* name = new AppText(group.name, AppTextStyles::size14.c(AppColors::textPrimary), 1);
  name->setObjectName(QStringLiteral("packageName"));
  texts->addWidget(name);
  texts->addWidget(new AppText(consultationDurationLabel(group.durationMinutes), AppTextStyles::size12.c(AppColors::textSecondary)));
  if (!group.description().isEmpty()) texts->addWidget(new AppText(group.description(), AppTextStyles::size12.c(AppColors::textSecondary), 2));
  top->addLayout(texts, 1);
  // A local copy lets the handlers below capture the callbacks by value instead of reaching
  // through this. Each callback may be empty, and calling an empty std::function throws, so every
  // handler tests its own first.
  const ConsultationPackagesActions actions = actions_;
  top->addWidget(new AppOverflowMenu({{QStringLiteral("ویرایش"), [actions, group] { if (actions.onEdit) actions.onEdit(group); }},
                                      {QStringLiteral("حذف"), [actions, group] { if (actions.onDelete) actions.onDelete(group); }, AppColors::danger}}),
                 0, Qt::AlignTop);
  column->addLayout(top);

  // One row per channel package, each with its own price. The price is muted when that package is
  // inactive, so a group can show normal and muted prices side by side.
  for (const ConsultationPackage& p : group.members()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::sm);
    row->addWidget(new AppIconView(consultationChannelIcon(p.channel), 18, consultationChannelAccent(p.channel)));
    row->addWidget(new AppText(consultationChannelLabel(p.channel), AppTextStyles::size13.c(AppColors::textPrimary)), 1);
    auto* price = new AnimatedNumberText(formatAmount(double(p.price)) + QStringLiteral(" تومان"),
                                         AppTextStyles::size13.c(p.active ? AppColors::textPrimary : AppColors::textMuted));
    price->setObjectName(QStringLiteral("packagePrice"));
    row->addWidget(price);
    column->addLayout(row);
  }
  // This explanation comes in addition to the status line below, which is shown for every group.
  if (group.pendingApproval())
    column->addWidget(new AppHint(QStringLiteral("این بسته پس از بررسی و تأیید پشتیبانی بریول برای کاربران نمایش داده می\u200cشود."), AppHintTone::warning));

  // The rule returns a text and a tone rather than a colour; packageStatusColor() picks the
  // colour, so a pending group gets the warning colour and an active one the success colour.
  const ConsultationGroupStatus status = consultationGroupStatus(group);
  auto* statusRow = new QHBoxLayout;
  auto* statusText = new AppText(status.text, AppTextStyles::size12.c(packageStatusColor(status.tone)));
  statusText->setObjectName(QStringLiteral("packageStatus"));
  statusRow->addWidget(statusText, 1);
  // One switch stands for the whole group, not for a single channel. It is disabled while the
  // model was busy at the time of building.
  auto* sale = new AppSwitch(group.active(), AppSwitchStyle{.onTrack = AppColors::success});
  sale->setEnabled(!busy);
  // Only passes on the wanted value; storing it is up to the receiver.
  connect(sale, &AppSwitch::changed, this, [actions, group](bool on) {
    if (actions.onActiveChanged) actions.onActiveChanged(group, on);
  });
  switches_.append(sale);
  statusRow->addWidget(sale);
  column->addLayout(statusRow);

  // A tap on the card opens the same editor as the first menu entry.
  auto* card = new AppCard(inner, AppCardArgs{.tappable = true});
  connect(card, &AppCard::tapped, this, [actions, group] {
    if (actions.onEdit) actions.onEdit(group);
  });
  cards_.append(card);
  return card;
}

// The model has to exist during this call, since its groups and busy state are read at once.
// Afterwards the section may outlive it: the guarded pointer turns null with the model, and edit,
// delete and the switch then do nothing. The picture resolver holds the repository itself and so
// doesn't need the model.
ConsultationPackagesSection* consultationPackagesSection(ConsultationPackageGroupsModel& model) {
  QPointer<ConsultationPackageGroupsModel> groups(&model);
  const std::shared_ptr<CompanionConsultationRepository> repository = model.repository();
  return new ConsultationPackagesSection(
      model.groups(), model.busy(),
      ConsultationPackagesActions{
          .onEdit = [groups](const ConsultationPackageGroup& g) { if (groups) groups->edit(g); },
          .onDelete = [groups](const ConsultationPackageGroup& g) { if (groups) groups->remove(g); },
          .onActiveChanged = [groups](const ConsultationPackageGroup& g, bool on) { if (groups) groups->setActive(g, on); },
          .resolvePictureUrl = [repository](qint64 id) { return repository->resolvePictureUrl(id); },
      });
}

// The caller chooses the height, which is fixed so that the view fills exactly that space.
QWidget* consultationNoPackagesState(int height) {
  auto* empty = new AppEmptyState(AppIcon::headset, QStringLiteral("هنوز پکیج مشاوره\u200cای ندارید"),
                                  QStringLiteral("یک پکیج بسازید و چت، تماس صوتی، تصویری و تلفنی را در همان قیمت\u200cگذاری کنید."));
  empty->setObjectName(QStringLiteral("consultationNoPackages"));
  empty->setFixedHeight(height);
  return empty;
}

// An empty onTap still gives the box, but disabled and not tappable, so the caller can keep it in
// place while adding isn't possible.
QWidget* consultationAddPackageBox(std::function<void()> onTap) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::plus, 48, AppColors::brand));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(QStringLiteral("افزودن پکیج مشاوره\u200cی آنلاین"), AppTextStyles::size14.c(AppColors::textPrimary)));
  texts->addWidget(new AppText(QStringLiteral("نام، مدت و قیمت چت، تماس صوتی، تصویری و تلفنی"), AppTextStyles::size12.c(AppColors::textSecondary), 0));
  row->addLayout(texts, 1);
  row->addWidget(new AppIconView(AppIcon::chevronLeft, 16, AppColors::textMuted));
  auto* card = new AppCard(inner, AppCardArgs{.tappable = bool(onTap)});
  card->setObjectName(QStringLiteral("consultationAddPackage"));
  card->setEnabled(bool(onTap));
  // The handler holds a copy of onTap and is bound to the card, so the connection ends when the
  // card is destroyed.
  if (onTap) QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

}  // namespace brivel
