/*
 * Shows a list of consultation offers as cards and keeps the widgets in step with the data as it
 * is reloaded. The section matches incoming groups to the cards it already has by shared package
 * ids, reuses those cards, makes new ones for the rest and retires what is left over. Data flows
 * down through setGroups into each card's present. User actions flow back up through the callbacks
 * in ConsultationPackagesActions, each given the group its card currently holds. One factory at
 * the end wires those callbacks to a groups model, and two others build the empty state and the
 * box for adding a package.
 */
#include "app/features/consultation/presentation/widgets/consultation_packages_section.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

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
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// The switch has no default, so a compiler that checks enum switches can point out a tone added
// later without a colour. The return after it covers a value outside the enumerators and gives the
// muted colour.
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

// One group's card. Its parts are made once; a new copy of the group (after every reload) only
// changes their texts, values and visibility, so the picture is not fetched again and a switch
// is never deleted inside its own signal.
class ConsultationPackageCard : public QWidget {
 public:
  // Builds the whole widget tree with empty texts and no group. The card has nothing meaningful to
  // show or hand to a callback until present has run, so whoever creates one must call that next,
  // as setGroups does.
  explicit ConsultationPackageCard(const ConsultationPackagesActions& actions) : actions_(actions) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);

    auto* top = new QHBoxLayout;
    top->setSpacing(AppSpacing::md);
    // Starts without a url or id; present supplies both through setInputs. The resolver is fixed
    // here for the life of the card.
    picture_ = new ConsultationPictureImage(std::nullopt, std::nullopt, actions_.resolvePictureUrl, packagePicturePlaceholder(), AppRadius::md);
    picture_->setFixedSize(56, 56);
    top->addWidget(picture_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppSpacing::xxs);
    name_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1);
    name_->setObjectName(QStringLiteral("packageName"));
    texts->addWidget(name_);
    duration_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary));
    texts->addWidget(duration_);
    description_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 2);
    texts->addWidget(description_);
    top->addLayout(texts, 1);
    // The handlers below capture a guarded pointer and their own copy of the actions. A handler
    // that runs after the card is destroyed finds self null and does nothing, and an action left
    // empty is skipped instead of being called.
    QPointer<ConsultationPackageCard> self(this);
    const ConsultationPackagesActions acts = actions_;
    // The group is read from the card at the moment of the click, not captured here. That is why a
    // menu built once still edits or deletes the group presented last.
    top->addWidget(new AppOverflowMenu({{QStringLiteral("ویرایش"), [self, acts] { if (self && acts.onEdit) acts.onEdit(self->group_); }},
                                        {QStringLiteral("حذف"), [self, acts] { if (self && acts.onDelete) acts.onDelete(self->group_); }, AppColors::danger}}),
                   0, Qt::AlignTop);
    column->addLayout(top);

    // Every channel gets a row up front, in the fixed channel order, and present hides the ones a
    // group does not offer. The label takes the stretch, so the price that present appends later
    // sits at the far end of the row.
    for (ConsultationChannel c : kConsultationChannels) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(AppSpacing::sm);
      line->addWidget(new AppIconView(consultationChannelIcon(c), 18, consultationChannelAccent(c)));
      line->addWidget(new AppText(consultationChannelLabel(c), AppTextStyles::size13.c(AppColors::textPrimary)), 1);
      column->addWidget(row);
      rows_.insert(c, row);
    }
    pending_ = new AppHint(QStringLiteral("این بسته پس از بررسی و تأیید پشتیبانی بریول برای کاربران نمایش داده می\u200cشود."), AppHintTone::warning);
    column->addWidget(pending_);

    auto* statusRow = new QHBoxLayout;
    status_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textMuted));
    status_->setObjectName(QStringLiteral("packageStatus"));
    statusRow->addWidget(status_, 1);
    sale_ = new AppSwitch(false, AppSwitchStyle{.onTrack = AppColors::success});
    QObject::connect(sale_, &AppSwitch::changed, this, [self, acts](bool on) {
      if (self && acts.onActiveChanged) acts.onActiveChanged(self->group_, on);
    });
    statusRow->addWidget(sale_);
    column->addLayout(statusRow);

    // A tap anywhere on the card that reaches it does the same as the menu's edit entry.
    card_ = new AppCard(inner, AppCardArgs{.tappable = true});
    QObject::connect(card_, &AppCard::tapped, this, [self, acts] {
      if (self && acts.onEdit) acts.onEdit(self->group_);
    });
    outer->addWidget(card_);
  }

  const ConsultationPackageGroup& group() const { return group_; }
  AppCard* card() const { return card_; }
  AppSwitch* sale() const { return sale_; }
  ConsultationPictureImage* picture() const { return picture_; }

  // Can be called any number of times. The group is stored first because the menu, tap and switch
  // handlers all read it from there.
  void present(const ConsultationPackageGroup& group, bool busy) {
    group_ = group;
    picture_->setInputs(group.pictureUrl(), group.pictureId());
    name_->setText(group.name);
    duration_->setText(consultationDurationLabel(group.durationMinutes));
    description_->setText(group.description());
    description_->setVisible(!group.description().isEmpty());
    for (ConsultationChannel c : kConsultationChannels) {
      const auto member = group.packages.constFind(c);
      const bool present = member != group.packages.constEnd();
      rows_[c]->setVisible(present);
      // A channel that is no longer offered keeps its price label inside the hidden row. If the
      // channel comes back, that same label is reused and goes from the old price to the new one.
      if (!present) continue;
      const AppTextStyle style = AppTextStyles::size13.c(member->active ? AppColors::textPrimary : AppColors::textMuted);
      const QString price = formatAmount(double(member->price)) + QStringLiteral(" تومان");
      // Made with its first price, so only a later change of it counts on screen.
      AnimatedNumberText*& shown = prices_[c];
      // shown is a reference into the map, and looking up a missing channel inserts a null
      // pointer. Assigning to it below therefore stores the new label for the next call; a plain
      // pointer copy would lose it and add another label on every reload.
      if (!shown) {
        shown = new AnimatedNumberText(price, style);
        shown->setObjectName(QStringLiteral("packagePrice"));
        rows_[c]->layout()->addWidget(shown);
      } else {
        shown->setTextStyle(style);
        shown->setText(price);
      }
    }
    pending_->setVisible(group.pendingApproval());
    const ConsultationGroupStatus status = consultationGroupStatus(group);
    status_->setTextStyle(AppTextStyles::size12.c(packageStatusColor(status.tone)));
    status_->setText(status.text);
    // Written only when it differs from the group, so a reload with the same state leaves the
    // switch alone. If the user flipped it but the group still says otherwise, this puts it back.
    if (sale_->value() != group.active()) sale_->setValue(group.active());
    // Busy locks only the sale switch here; the menu and the card tap stay connected.
    sale_->setEnabled(!busy);
  }

  // The same offer: a package id in common.
  bool holds(const ConsultationPackageGroup& other) const {
    // Ids of zero or below are ignored, so two groups with unsaved packages are not taken for the
    // same offer. The channel plays no part: a card holding ids 7 and 8 matches a group with 8 and
    // 9, whichever channels they belong to.
    for (const ConsultationPackage& p : group_.members())
      if (p.id > 0 && std::any_of(other.packages.cbegin(), other.packages.cend(), [&](const ConsultationPackage& q) { return q.id == p.id; })) return true;
    return false;
  }

 private:
  ConsultationPackagesActions actions_;
  ConsultationPackageGroup group_;
  ConsultationPictureImage* picture_;
  AppText* name_;
  AppText* duration_;
  AppText* description_;
  // Holds a row for every channel from construction on, whereas prices_ gains an entry only once a
  // channel has been offered in a presented group.
  QMap<ConsultationChannel, QWidget*> rows_;
  QMap<ConsultationChannel, AnimatedNumberText*> prices_;
  AppHint* pending_;
  AppText* status_;
  AppSwitch* sale_;
  AppCard* card_;
};

// The actions and the layout must be set before the body runs, because setGroups copies the
// actions into each new card and adds the cards to the column.
ConsultationPackagesSection::ConsultationPackagesSection(QList<ConsultationPackageGroup> groups, bool busy, ConsultationPackagesActions actions,
                                                         QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("consultationPackagesSection"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(kCardGap);
  setGroups(std::move(groups), busy);
}

// Example: with cards A (ids 1, 2) and B (id 3), the groups {3}, {2, 5}, {9} reuse B, then A, then
// make a new card, and the column ends up in that order. A card whose ids appear in none of the
// groups is retired.
void ConsultationPackagesSection::setGroups(QList<ConsultationPackageGroup> groups, bool busy) {
  QList<ConsultationPackageCard*> old = cards_;
  QList<ConsultationPackageCard*> next;
  for (const ConsultationPackageGroup& g : groups) {
    // The card that showed this offer before keeps showing it (with its picture).
    ConsultationPackageCard* card = nullptr;
    // Taking the card out of old means it can serve one group only. If an offer's packages now
    // arrive in two groups, the first gets the card and the second a new one; if two cards match
    // one group, the earlier card stays and the other is free for a later group or is retired.
    for (qsizetype i = 0; i < old.size() && !card; ++i)
      if (old[i]->holds(g)) card = old.takeAt(i);
    if (!card) card = new ConsultationPackageCard(actions_);
    card->present(g, busy);
    next.append(card);
  }
  // A reload can be set off by a signal from one of these very cards, so deletion waits for the
  // event loop. Hiding comes first because the card stays in the column until then, and a hidden
  // widget takes no room in the layout.
  for (ConsultationPackageCard* gone : old) {
    gone->hide();
    gone->deleteLater();
  }
  // In the new order (a kept card is taken out of the layout first, so it is never in it twice).
  for (ConsultationPackageCard* card : next) column_->removeWidget(card);
  // Adding to the layout also gives a new card its parent, and with it an owner; it was created
  // without one.
  for (ConsultationPackageCard* card : next) column_->addWidget(card);
  cards_ = next;
  setVisible(!groups.isEmpty());
}

// The pointers belong to the cards, so they are good only until a later setGroups retires the card
// behind them. Fetch them again after a reload; the same goes for cards() and pictures().
QList<AppSwitch*> ConsultationPackagesSection::activeSwitches() const {
  QList<AppSwitch*> out;
  for (ConsultationPackageCard* c : cards_) out.append(c->sale());
  return out;
}

QList<AppCard*> ConsultationPackagesSection::cards() const {
  QList<AppCard*> out;
  for (ConsultationPackageCard* c : cards_) out.append(c->card());
  return out;
}

QList<ConsultationPictureImage*> ConsultationPackagesSection::pictures() const {
  QList<ConsultationPictureImage*> out;
  for (ConsultationPackageCard* c : cards_) out.append(c->picture());
  return out;
}

// Reads the groups and the busy flag once and connects to no model signal, so later changes reach
// the section only through setGroups. The actions hold the model by guarded pointer and do nothing
// once it is gone.
ConsultationPackagesSection* consultationPackagesSection(ConsultationPackageGroupsModel& model) {
  QPointer<ConsultationPackageGroupsModel> groups(&model);
  // The resolver shares ownership of the repository, so pictures can still be resolved after the
  // model has been destroyed.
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

QWidget* consultationNoPackagesState(int height) {
  auto* empty = new AppEmptyState(AppIcon::headset, QStringLiteral("هنوز پکیج مشاوره\u200cای ندارید"),
                                  QStringLiteral("یک پکیج بسازید و چت، تماس صوتی، تصویری و تلفنی را در همان قیمت\u200cگذاری کنید."));
  empty->setObjectName(QStringLiteral("consultationNoPackages"));
  empty->setFixedHeight(height);
  return empty;
}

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
  // An empty onTap makes the card neither tappable nor enabled and leaves it unconnected, so the
  // empty function is never called.
  auto* card = new AppCard(inner, AppCardArgs{.tappable = bool(onTap)});
  card->setObjectName(QStringLiteral("consultationAddPackage"));
  card->setEnabled(bool(onTap));
  if (onTap) QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

}  // namespace brivel
