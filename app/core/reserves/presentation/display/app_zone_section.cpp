/*
 * Walks the caller from province to city to neighbourhoods and builds two right-to-left widgets, a
 * card of service zones and a row of pet-size chips. The picking is one coroutine that waits on
 * the caller's loaders and on picker dialogs in turn, and ends with no result as soon as a step
 * gives none. The zone card is built once from its arguments and keeps no list of its own; taps go
 * out through the callbacks with a chip's index. The size selector does hold its selection: each
 * tap goes through a static function that works out the next list, and then the chips, the warning
 * and the listener follow.
 */
#include "app/core/reserves/presentation/display/app_zone_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A code missing from the table gives an empty string, and its chip would then read as the code
// and a bare separator. The table has to keep up with petSizeCodes().
QString petSizeName(const QString& code) {
  static const QHash<QString, QString> names{{QStringLiteral("XS"), QStringLiteral("خیلی کوچک")}, {QStringLiteral("S"), QStringLiteral("کوچک")},
                                             {QStringLiteral("M"), QStringLiteral("متوسط")},      {QStringLiteral("L"), QStringLiteral("بزرگ")},
                                             {QStringLiteral("XL"), QStringLiteral("خیلی بزرگ")}, {QStringLiteral("G"), QStringLiteral("غولپیکر")}};
  return names.value(code);
}

}  // namespace

QCoro::Task<std::optional<ServiceZonePick>> pickServiceZone(QWidget* context, std::optional<ServiceZoneCity> city, ZoneLookup loadCities,
                                                            ZoneLookup loadNeighborhoods, ZoneStatesLookup loadStates,
                                                            std::function<QSet<int>(int cityId)> selectedNeighborhoodIds) {
  // The widget can be destroyed while a loader or picker is awaited. The guarded pointer then
  // turns null, so it is tested after each co_await and before it is used as the next picker's
  // parent.
  QPointer<QWidget> view(context);
  auto labelOf = [](const CompanionLookupOption& o) { return o.label; };
  if (!city) {
    const QList<CompanionLookupOption> states = co_await loadStates();
    if (!view) co_return std::nullopt;
    const auto state = co_await showAppPicker<CompanionLookupOption>(view, states, labelOf, QString::fromUtf8("استان"));
    // The answer has two levels, the picker's result and the value inside it; lacking either ends
    // the walk.
    if (!view || !state || !state->value) co_return std::nullopt;
    const CompanionLookupOption chosenState = *state->value;
    const QList<CompanionLookupOption> cities = co_await loadCities(chosenState.id);
    if (!view) co_return std::nullopt;
    const auto picked = co_await showAppPicker<CompanionLookupOption>(view, cities, labelOf, QString::fromUtf8("شهر"));
    if (!view || !picked || !picked->value) co_return std::nullopt;
    ServiceZoneCity picked_city;
    picked_city.cityId = picked->value->id;
    picked_city.cityName = picked->value->label;
    picked_city.stateId = chosenState.id;
    picked_city.stateName = chosenState.label;
    city = picked_city;
  }
  // Both paths meet here, with the city either given by the caller or just picked.
  const ServiceZoneCity chosen = *city;
  const QList<CompanionLookupOption> neighborhoods = co_await loadNeighborhoods(chosen.cityId);
  if (!view) co_return std::nullopt;
  if (neighborhoods.isEmpty()) {  // a city without neighbourhoods: the whole city, no picker
    ServiceZonePick whole;
    whole.city = chosen;
    whole.rows.append(std::nullopt);
    co_return whole;
  }
  QList<qint64> preselected;
  // The callback is optional, and calling an empty std::function would throw.
  const QSet<int> already = selectedNeighborhoodIds ? selectedNeighborhoodIds(chosen.cityId) : QSet<int>();
  // Only ids the loaded list still offers are ticked beforehand: with 4 and 9 already selected and
  // a list of 4 and 5, just 4 is.
  for (const CompanionLookupOption& n : neighborhoods) {
    if (already.contains(n.id)) preselected.append(n.id);
  }
  const auto ids = co_await showAppMultiPicker<CompanionLookupOption>(
      view, [](const CompanionLookupOption& o) { return qint64(o.id); }, neighborhoods, labelOf, preselected,
      QString::fromUtf8("محله\u200cهای ") + chosen.cityName + QString::fromUtf8(" (خالی = کل شهر)"), QString::fromUtf8("جست\u200cوجوی محله…"));
  if (!view || !ids) co_return std::nullopt;
  ServiceZonePick pick;
  pick.city = chosen;
  // Going through the loaded list, not the ids, gives whole options in list order: ids 8 and 3
  // from a list of 3, 5, 8 give the rows 3, 8.
  for (const CompanionLookupOption& n : neighborhoods) {
    if (ids->contains(qint64(n.id))) pick.rows.append(n);
  }
  // Confirming with nothing ticked means the whole city, as the picker's title says. Dismissing
  // the picker is different and has already returned no result above.
  if (pick.rows.isEmpty()) pick.rows.append(std::nullopt);
  co_return pick;
}

// --- zone section ----------------------------------------------------------------------------

ZoneSection::ZoneSection(ZoneSectionArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zoneSection"));
  setLayoutDirection(Qt::RightToLeft);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(args.title, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  column->addWidget(new AppText(QStringLiteral("شهرهایی را که به منزل مشتری می\u200cروید اضافه کنید و اگر فقط چند محله را پوشش می\u200cدهید، محله\u200cها را هم انتخاب کنید. اگر شهری ثبت نکنید، فقط شهر خودتان پوشش داده می\u200cشود."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  if (!args.labels.isEmpty()) {
    auto* flow = new AppFlow(8);
    for (int i = 0; i < args.labels.size(); ++i) {
      auto* chip = new TintedFrame(TintedFrameStyle{AppColors::brand, 0.1, AppColors::brand, 0.35, AppRadius::fit(32)});
      chip->setObjectName(QStringLiteral("zoneChip"));
      auto* row = new QHBoxLayout(chip);
      row->setContentsMargins(AppSpacing::md, AppSpacing::xxs, AppSpacing::xs, AppSpacing::xxs);
      row->setSpacing(AppSpacing::xs);
      auto* label = new AppButton(args.labels[i], AppButtonVariant::tertiary, AppButtonSize::small);
      label->setObjectName(QStringLiteral("zoneChipLabel"));
      row->addWidget(label);
      auto* remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف"));
      remove->setObjectName(QStringLiteral("zoneChipRemove"));
      row->addWidget(remove);
      // The lambdas copy the callback because `args` is gone once the constructor ends. The index
      // is the label's position at build time: after label 0 of three is removed, the last chip
      // here would still send 2, so a changed list needs a newly built section.
      if (args.onEdit) connect(label, &AppButton::pressed, this, [f = args.onEdit, i] { f(i); });
      if (args.onRemove) connect(remove, &AppIconButton::pressed, this, [f = args.onRemove, i] { f(i); });
      flow->add(chip);
    }
    column->addWidget(flow);
  }
  auto* add = new AppButton(QStringLiteral("افزودن شهر"), AppButtonVariant::secondary);
  add->setObjectName(QStringLiteral("zoneAdd"));
  add->setIcon(AppIcon::plus);
  column->addWidget(add, 0, Qt::AlignLeading);
  if (args.onAdd) connect(add, &AppButton::pressed, this, [f = args.onAdd] { f(); });
  // With no zones the section offers to skip, or shows the hint once `skipped` is set. The skip
  // button only reports the tap; the hint appears when a section is built again with the flag.
  if (args.labels.isEmpty()) {
    if (!args.skipped) {
      auto* skip = new AppButton(QStringLiteral("فعلاً نمی\u200cخواهم وارد کنم"), AppButtonVariant::tertiary);
      skip->setObjectName(QStringLiteral("zoneSkip"));
      column->addWidget(skip, 0, Qt::AlignLeading);
      if (args.onSkip) connect(skip, &AppButton::pressed, this, [f = args.onSkip] { f(); });
    } else {
      column->addWidget(new AppHint(QStringLiteral("اشکالی ندارد. بعداً از «بیشتر ← محدوده خدمت» می\u200cتوانید شهرها را اضافه یا ویرایش کنید."), AppHintTone::info));
    }
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  AppCardArgs card;
  card.shadow = false;
  outer->addWidget(new AppCard(content, card));
}

// --- pet size selector -----------------------------------------------------------------------

QStringList PetSizeSelector::tapped(const QStringList& selected, const QString& code) {
  // A held list that validPetSizes rejects is dropped whole, so the tap starts from nothing and
  // the result holds just the tapped size.
  QStringList next = validPetSizes(selected) ? selected : QStringList();
  if (code.isEmpty()) return {};
  // Taking out the only held size leaves an empty list, which means "همه": M held and M tapped
  // gives no sizes.
  if (next.contains(code)) {
    next.removeAll(code);
  } else {
    next.append(code);
  }
  // The count is just a quick first test. The loop checks that each code is present, so a list
  // long only through duplicates does not pass for the full set. With XS, S, M, L and XL held,
  // tapping G gives the empty list.
  if (next.size() >= petSizeCodes().size()) {
    bool all = true;
    for (const QString& c : petSizeCodes()) all = all && next.contains(c);
    if (all) return {};
  }
  // Rebuilding from the codes also drops duplicates: L held and S tapped gives S, L.
  QStringList ordered;  // in the codes' own order
  for (const QString& c : petSizeCodes()) {
    if (next.contains(c)) ordered << c;
  }
  return ordered;
}

// Building does not call `onChanged`; an invalid starting list is only warned about, and the
// listener first hears of a change on a tap.
PetSizeSelector::PetSizeSelector(QStringList selected, std::function<void(QStringList)> onChanged, QWidget* parent)
    : QWidget(parent), selected_(std::move(selected)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("petSizeSelector"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("مناسب چه اندازه\u200cای؟"), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  auto* flow = new AppFlow(8);
  // The empty code in front stands for "همه", so that chip shares the loop, the property and the
  // tap path with the sizes.
  QStringList codes{QString()};
  codes << petSizeCodes();
  for (const QString& code : codes) {
    const QString label = code.isEmpty() ? QStringLiteral("همه") : code + QStringLiteral(" · ") + petSizeName(code);
    // "همه" is marked only for an empty list, so a list holding nothing but an unknown code leaves
    // every chip unmarked.
    const bool marked = code.isEmpty() ? selected_.isEmpty() : selected_.contains(code);
    auto* chip = new AppChoiceChip(label, marked);
    chip->setObjectName(QStringLiteral("petSizeChip"));
    // tap() reads the code back from this property to mark the chip again.
    chip->setProperty("sizeCode", code);
    connect(chip, &AppChoiceChip::tapped, this, [this, code] { tap(code); });
    chips_.append(chip);
    flow->add(chip);
  }
  column->addWidget(flow);
  column->addWidget(new AppText(QStringLiteral("«همه» شامل پتِ بدون اندازه هم هست. چند اندازه با یک قیمت پذیرفته می\u200cشوند؛ برای قیمت متفاوت پکیج جدا بسازید."),
                                AppTextStyles::size11.c(AppColors::textMuted), 0));
  invalidHint_ = new AppHint(kInvalid, AppHintTone::warning);
  invalidHint_->setObjectName(QStringLiteral("petSizeInvalid"));
  invalidHint_->setVisible(!validPetSizes(selected_));
  column->addWidget(invalidHint_);
}

// isHidden() tells whether the hint itself was hidden, so the answer holds even before the
// selector is on screen, when isVisible() would be false.
bool PetSizeSelector::showsInvalidHint() const { return !invalidHint_->isHidden(); }

// One tap can change several marks, as when the sixth size clears the others and marks "همه", so
// each chip is set again. The listener is called last and finds the chips and warning already in
// step with the list.
void PetSizeSelector::tap(const QString& code) {
  selected_ = tapped(selected_, code);
  for (QWidget* w : chips_) {
    // The cast holds because the constructor puts only AppChoiceChip objects into `chips_`.
    auto* chip = static_cast<AppChoiceChip*>(w);
    const QString c = chip->property("sizeCode").toString();
    chip->setSelected(c.isEmpty() ? selected_.isEmpty() : selected_.contains(c));
  }
  invalidHint_->setVisible(!validPetSizes(selected_));
  if (onChanged_) onChanged_(selected_);
}

QStringList PetSizeSelector::chipLabels() const {
  QStringList labels;
  for (QWidget* w : chips_) labels << static_cast<AppChoiceChip*>(w)->label();
  return labels;
}

// Read from the chips, not from `selected_`, and in the same order as chipLabels(), so entry 0 is
// "همه" in both.
QList<bool> PetSizeSelector::chipMarks() const {
  QList<bool> marks;
  for (QWidget* w : chips_) marks << static_cast<AppChoiceChip*>(w)->isSelected();
  return marks;
}

}  // namespace brivel
