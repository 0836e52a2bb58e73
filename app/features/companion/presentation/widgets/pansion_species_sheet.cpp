/*
 * Shows and edits which species a centre accepts and at what price per size. The sheet loads the
 * species lookup and the centre's rows, then draws a card per species; a species is accepted when
 * at least one row carries its id. Cards keep just their arguments and report taps through
 * callbacks, which the sheet turns into server writes. Those writes share run(), which marks the
 * species busy, makes the change, reads the rows again and redraws, so the result shown comes from
 * the server. The rate dialog returns its answer through a shared optional that outlives it.
 */
#include "app/features/companion/presentation/widgets/pansion_species_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

// Empties a layout, nested ones included, but keeps the layout itself for refilling. Widgets go
// through deleteLater because a rebuild can start inside a signal of one of them, such as a tapped
// chip, and deleting the sender at once would free it under its own handler. takeAt gives up
// ownership, so the item is deleted here.
void clearSpeciesLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) clearSpeciesLayout(inner);
    delete item;
  }
}

QString speciesChipLabel(const QString& code) { return code.isEmpty() ? pansionSizeLabel(code) : code + QStringLiteral(" · ") + pansionSizeLabel(code); }

// The field starts filled just when a row is edited and its price is above 0. A stored 0 stands
// for the centre's base price, so it appears as an empty field with the hint, not as a free stay.
AppTextField* speciesAmountField(const QString& label, const PansionPetItem* initial, double price) {
  AppTextFieldArgs args;
  args.label = label;
  args.hint = QStringLiteral("خالی = قیمت پایه\u200cی مرکز");
  args.keyboardType = AppKeyboardType::number;
  args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
  auto* field = new AppTextField(args);
  if (initial && price > 0) field->setText(formatAmount(price));
  return field;
}

}  // namespace

// --- The species card ------------------------------------------------------------------------

PansionPetRatesCard::PansionPetRatesCard(PansionPetRatesCardArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("pansionPetCard") + QString::number(args_.pet.id));
  // The rows alone decide the state: without a row the card is off and shows no more than its
  // header.
  const bool on = !args_.rows.isEmpty();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  // The kit's paw, in the brand colour whether the card is on or off; the label names the species.
  auto* icon = new AppIconView(AppIcon::paw, 18, on ? AppColors::brand : AppColors::textMuted);
  icon->setObjectName(QStringLiteral("pansionPetIcon"));
  head->addWidget(icon);
  head->addWidget(new AppText(args_.pet.label, AppTextStyles::size14.c(on ? AppColors::textPrimary : AppColors::textMuted)), 1);
  // The spinner takes the switch's place, so this card cannot start a second toggle while the
  // first is running.
  if (args_.busy) {
    head->addWidget(new AppSpinner(18, 2, AppColors::brand));
  } else {
    auto* toggle = new AppSwitch(on);
    toggle->setObjectName(QStringLiteral("pansionPetSwitch"));
    // The switch's new value is ignored: the owner decides between adding and deleting from the
    // rows it holds.
    std::function<void()> onToggle = args_.onToggle;
    connect(toggle, &AppSwitch::changed, this, [onToggle](bool) {
      if (onToggle) onToggle();
    });
    head->addWidget(toggle);
  }
  column->addLayout(head);
  if (on) {
    for (const PansionPetItem& row : args_.rows) {
      auto* line = new QHBoxLayout;
      auto* text = new AppText(pansionRateLine(row, args_.showNight, args_.showHour), AppTextStyles::size12.c(AppColors::textSecondary), 2);
      text->setObjectName(QStringLiteral("pansionPetLine"));
      line->addWidget(text, 1);
      auto* edit = new AppIconButton(AppIcon::edit, QStringLiteral("ویرایش قیمت"));
      edit->setObjectName(QStringLiteral("pansionPetEdit"));
      edit->setEnabled(!args_.busy);
      // The row is captured by value, as the loop reference is gone when a tap comes. onEdit
      // receives a pointer to that copy, so a receiver that continues asynchronously must copy the
      // row first, as the sheet does.
      connect(edit, &AppIconButton::pressed, this, [this, row] {
        if (args_.onEdit) args_.onEdit(&row);
      });
      line->addWidget(edit);
      // Single rows can be deleted from two rows up. Removing the last one would turn the species
      // off, which is the switch's job.
      if (args_.rows.size() >= 2) {
        auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف ردیف"));
        remove->setObjectName(QStringLiteral("pansionPetDelete"));
        remove->setEnabled(!args_.busy);
        connect(remove, &AppIconButton::pressed, this, [this, row] {
          if (args_.onDelete) args_.onDelete(row);
        });
        line->addWidget(remove);
      }
      column->addLayout(line);
    }
    // With no size left to offer the button is left out; the dialog makes a similar check and
    // would not open.
    if (!pansionOfferedSizes(args_.rows, nullptr).isEmpty()) {
      auto* more = new AppButton(QStringLiteral("قیمت برای سایز دیگر"), AppButtonVariant::secondary, AppButtonSize::small);
      more->setObjectName(QStringLiteral("pansionPetMore"));
      more->setIcon(AppIcon::plus);
      more->setEnabled(!args_.busy);
      connect(more, &AppButton::pressed, this, [this] {
        if (args_.onEdit) args_.onEdit(nullptr);
      });
      column->addWidget(more, 0, Qt::AlignLeading);
    }
  }
  AppCardArgs cardArgs;
  cardArgs.highlighted = on;
  if (on) cardArgs.borderColor = AppColors::brand;
  cardArgs.shadow = false;
  auto* card = new AppCard(body, cardArgs);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

// --- The rate dialog -------------------------------------------------------------------------

PansionRateDialog::PansionRateDialog(QString speciesTitle, QStringList sizes, bool showNight, bool showHour, const PansionPetItem* initial,
                                     std::shared_ptr<std::optional<PansionPetRate>> out, QWidget* parent)
    : QWidget(parent), sizes_(std::move(sizes)), showNight_(showNight), showHour_(showHour), out_(out ? std::move(out) : std::make_shared<std::optional<PansionPetRate>>()) {
  // out_ already has a value to point at, even when the caller passed none, so the save handler
  // writes through it unchecked.
  setObjectName(QStringLiteral("pansionRateDialog"));
  // A new rate starts on the first offered size. An edited row starts on its normalised size,
  // which may come back unset; then no chip is selected and the warning shows until the owner
  // picks one.
  size_ = initial ? normalizePetSize(initial->petSize) : std::optional<QString>(sizes_.value(0));
  auto* frame = new AppDialogFrame(initial ? QStringLiteral("ویرایش قیمت ") + speciesTitle : QStringLiteral("قیمت ") + speciesTitle + QStringLiteral(" برای سایز دیگر"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new AppText(QStringLiteral("سایز"), AppTextStyles::size13.c(AppColors::textSecondary)));
  chips_ = new QWidget;
  auto* wrap = new QGridLayout(chips_);
  wrap->setContentsMargins(0, 0, 0, 0);
  wrap->setSpacing(6);
  column->addWidget(chips_);
  warning_ = new AppHint(QStringLiteral("اندازهٔ قبلی معتبر نیست؛ سایز صحیح یا «همه\u200cی سایزها» را انتخاب کنید."), AppHintTone::warning);
  warning_->setObjectName(QStringLiteral("pansionRateWarning"));
  column->addWidget(warning_);
  // A price that is not asked for gets no field and leaves its pointer null, which submit() checks
  // before reading.
  if (showNight_) {
    night_ = speciesAmountField(QStringLiteral("قیمت هر شب (تومان)"), initial, initial ? initial->pansionPrice : 0);
    night_->setObjectName(QStringLiteral("pansionRateNight"));
    column->addWidget(night_);
  }
  if (showHour_) {
    hour_ = speciesAmountField(QStringLiteral("قیمت هر ساعت مهد (تومان)"), initial, initial ? initial->schoolPrice : 0);
    hour_->setObjectName(QStringLiteral("pansionRateHour"));
    column->addWidget(hour_);
  }
  column->addWidget(new AppText(QStringLiteral("قیمت خالی یعنی همان قیمت پایه\u200cی مرکز."), AppTextStyles::size12.c(AppColors::textMuted), 2));
  frame->setBody(body);
  auto* cancel = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::secondary);
  cancel->setObjectName(QStringLiteral("pansionRateCancel"));
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  auto* save = new AppButton(QStringLiteral("ذخیره"), AppButtonVariant::primary);
  save->setObjectName(QStringLiteral("pansionRateSave"));
  // The rate is stored before closing, since the waiting caller reads it once the result arrives.
  // Without a valid size the dialog stays open.
  connect(save, &AppButton::pressed, this, [this] {
    if (std::optional<PansionPetRate> rate = submit()) {
      *out_ = rate;
      OverlayHost::close(this, true);
    }
  });
  frame->addAction(cancel);
  frame->addAction(save);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  refresh();
}

void PansionRateDialog::choose(const QString& size) {
  size_ = size;
  error_ = false;
  refresh();
}

// Rebuilds the chips so that the selection follows size_. The cast holds because the constructor
// gave chips_ a grid layout.
void PansionRateDialog::refresh() {
  clearSpeciesLayout(chips_->layout());
  auto* grid = static_cast<QGridLayout*>(chips_->layout());
  for (int i = 0; i < sizes_.size(); ++i) {
    const QString code = sizes_[i];
    // An unset size_ differs from the empty code too, so "no valid size" is not mistaken for "all
    // sizes".
    auto* chip = new AppChoiceChip(speciesChipLabel(code), size_ == code);
    chip->setObjectName(QStringLiteral("pansionRateChip") + (code.isEmpty() ? QStringLiteral("All") : code));
    connect(chip, &AppChoiceChip::tapped, this, [this, code] { choose(code); });
    // Three chips to a row: index 4 lands in row 1, column 1.
    grid->addWidget(chip, i / 3, i % 3);
  }
  // Two causes show the warning: no size is set, or submit() refused the size and no chip was
  // chosen since.
  warning_->setVisible(!size_ || error_);
}

// The size must be among the offered ones. This also refuses an empty size list, where a new
// rate's size_ began as the empty string but matches nothing.
std::optional<PansionPetRate> PansionRateDialog::submit() {
  if (!size_ || !sizes_.contains(*size_)) {
    error_ = true;
    refresh();
    return std::nullopt;
  }
  PansionPetRate rate{*size_, std::nullopt, std::nullopt};
  if (showNight_ && night_) rate.nightPrice = parseAmount(night_->text());
  if (showHour_ && hour_) rate.hourPrice = parseAmount(hour_->text());
  return rate;
}

// Hour comes before night here, while the PansionRateDialog constructor takes night first. Both
// are bools, so swapping them would still compile.
QCoro::Task<std::optional<PansionPetRate>> showPansionPetRateDialog(QWidget* context, bool showHour, bool showNight, QString speciesTitle,
                                                                    QList<PansionPetItem> rows, std::optional<PansionPetItem> initial) {
  // Finds the edited row within rows, so the size lookup is told which row is being changed. An id
  // of 1 or more decides alone: id 7 matches row 7 even if its prices differ. With a lower id the
  // whole value must match.
  const PansionPetItem* edited = nullptr;
  if (initial)
    for (const PansionPetItem& row : rows)
      if (initial->id >= 1 ? row.id == initial->id : row == *initial) {
        edited = &row;
        break;
      }
  if (initial && !edited) edited = &*initial;
  const QStringList offered = pansionOfferedSizes(rows, edited);
  OverlayHost* host = OverlayHost::of(context);
  if (offered.isEmpty() || !host) co_return std::nullopt;
  // Shared with the dialog, which may be destroyed before this coroutine reads the answer.
  auto out = std::make_shared<std::optional<PansionPetRate>>();
  auto* dialog = new PansionRateDialog(speciesTitle, offered, showNight, showHour, initial ? &*initial : nullptr, out);
  DialogArgs args;
  args.maxWidth = 420;
  const OverlayResult result = co_await host->showDialog(dialog, args);
  co_return result && result->toBool() ? *out : std::nullopt;
}

// --- The sheet -------------------------------------------------------------------------------

PansionPetsSheet::PansionPetsSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                                   PansionRateAsk ask, QWidget* parent)
    : QWidget(parent),
      centre_(std::move(centre)),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      ask_(ask ? std::move(ask) : PansionRateAsk(showPansionPetRateDialog)),
      rows_(centre_.pets),
      list_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("pansionPetsSheet"));
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(12);
  // loading_ starts as true, so this draws the spinner; load() is not awaited and redraws when it
  // ends.
  render();
  load();
}

// QCoro tasks start when called, so both requests are under way before the first await. If either
// fails, both lists stay as they were.
QCoro::Task<void> PansionPetsSheet::load() {
  // The sheet may be destroyed during a request: the QPointer reveals that afterwards, and the
  // local shared pointer keeps the repository alive meanwhile.
  QPointer<PansionPetsSheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  loading_ = true;
  const quint64 generation = ++reloads_;
  auto species = repository->loadAvailablePetsLookup();
  auto rows = repository->loadPansionPets(centre_.id);
  std::optional<QList<CompanionLookupOption>> gotSpecies;
  std::optional<QList<PansionPetItem>> gotRows;
  try {
    gotSpecies = co_await std::move(species);
    gotRows = co_await std::move(rows);
  } catch (...) {
  }
  if (!self) co_return;
  // Both lists are replaced together, and not if a newer read has begun, so older rows cannot
  // cover newer ones.
  if (gotSpecies && gotRows && generation == reloads_) {
    appliedReload_ = generation;
    species_ = std::move(*gotSpecies);
    rows_ = std::move(*gotRows);
  }
  loading_ = false;
  render();
}

// Runs for different species can overlap, so answers may arrive out of order. Say the rows of read
// 1 are shown and reloads 2 and 3 are pending: if 3 arrives first, appliedReload_ becomes 3 and 2
// is dropped; if 3 fails, it is still 1 and 2 applies. Drawing is left to run().
QCoro::Task<void> PansionPetsSheet::reload() {
  QPointer<PansionPetsSheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const quint64 generation = ++reloads_;
  std::optional<QList<PansionPetItem>> rows;
  try {
    rows = co_await repository->loadPansionPets(centre_.id);
  } catch (...) {
  }
  // An answer older than one already shown is dropped; an older success still applies when a
  // newer reload failed.
  if (!self || !rows || generation < self->appliedReload_) co_return;
  appliedReload_ = generation;
  rows_ = std::move(*rows);
}

// The busy mark is drawn first and takes away that card's controls, while other species stay
// usable. The rows are read again after a failure too, because part of a change may have gone
// through, such as two of three deletions. Busy ends after the reload, so no control acts on rows
// that may be gone.
QCoro::Task<void> PansionPetsSheet::run(int speciesId, std::function<QCoro::Task<void>()> action) {
  QPointer<PansionPetsSheet> self(this);
  busy_.insert(speciesId);
  render();
  std::exception_ptr failure;
  try {
    // action is held by value in this coroutine's frame and must stay there: the lambdas passed in
    // are coroutines themselves and read their captures from this object after each suspension.
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(this, errorText(failure, QStringLiteral("تغییر انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  co_await reload();
  if (!self) co_return;
  busy_.remove(speciesId);
  render();
}

// Without a row for the species it adds one with no size or price given; otherwise it deletes the
// species' rows in turn. The action uses copies, since rows_ may be replaced or the sheet closed
// while it runs.
QCoro::Task<void> PansionPetsSheet::togglePet(CompanionLookupOption species) {
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  QList<PansionPetItem> taken;
  for (const PansionPetItem& row : rows_)
    if (row.petId == species.id) taken.append(row);
  const int centre = centre_.id;
  // Built outside the await: g++ 12 destroys a temporary inside a co_await expression twice.
  std::function<QCoro::Task<void>()> action = [writes, taken, centre, species]() -> QCoro::Task<void> {
    if (taken.isEmpty()) {
      co_await writes->addPansionPet(centre, species.id);
      co_return;
    }
    // Rows deleted before a failure stay deleted; the failure ends the loop.
    for (const PansionPetItem& row : taken) co_await writes->deletePansionPet(row.id, centre);
  };
  co_await run(species.id, std::move(action));
}

// Changes the given row, or adds one when row is empty. If the dialog returns no rate, nothing is
// written or reloaded.
QCoro::Task<void> PansionPetsSheet::editRate(CompanionLookupOption species, std::optional<PansionPetItem> row) {
  QPointer<PansionPetsSheet> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  QList<PansionPetItem> rows;
  for (const PansionPetItem& r : rows_)
    if (r.petId == species.id) rows.append(r);
  const std::optional<PansionPetRate> rate = co_await ask_(this, pansionShowsHour(centre_), pansionShowsNight(centre_), species.label, rows, row);
  if (!self || !rate) co_return;
  const int centre = centre_.id;
  std::function<QCoro::Task<void>()> action = [writes, rate, row, centre, species]() -> QCoro::Task<void> {
    // A missing price is sent as 0, which the dialog shows as an empty field. The two calls below
    // take size and night in different orders.
    const double night = double(rate->nightPrice.value_or(0));
    const double hour = double(rate->hourPrice.value_or(0));
    if (row)
      co_await writes->updatePansionPet(*row, night, rate->size, hour);
    else
      co_await writes->addPansionPet(centre, species.id, rate->size, night, hour);
  };
  co_await run(species.id, std::move(action));
}

QCoro::Task<void> PansionPetsSheet::deleteRow(CompanionLookupOption species, PansionPetItem row) {
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  // The id is enough for the deletion, so the action keeps no reference to the sheet or its rows.
  const int id = row.id;
  const int centre = centre_.id;
  std::function<QCoro::Task<void>()> action = [writes, id, centre]() -> QCoro::Task<void> { co_await writes->deletePansionPet(id, centre); };
  co_await run(species.id, std::move(action));
}

void PansionPetsSheet::render() {
  clearSpeciesLayout(list_);
  const int side = pansionSheetSide(this);
  list_->setContentsMargins(side, 0, side, 0);
  if (loading_) {
    list_->addWidget(new AppSpinner(28, 3, AppColors::brand), 0, Qt::AlignHCenter);
    return;
  }
  list_->addWidget(new AppHint(QStringLiteral("اگر هیچ پتی روشن نباشد، همه\u200cی پت\u200cها با قیمت پایه\u200cی مرکز پذیرفته می\u200cشوند. اگر فقط برای سایزهای خاص قیمت بگذارید، بقیه\u200cی "
                                              "سایزها رزرو نمی\u200cشوند؛ برای پوشش آن\u200cها ردیف «همه\u200cی سایزها» را نگه دارید."),
                               AppHintTone::info));
  // The callbacks hold a guarded pointer, so a call after the sheet is gone does nothing.
  QPointer<PansionPetsSheet> self(this);
  // The lookup is walked backwards: A, B, C is drawn as C, B, A. A row whose petId matches none of
  // these species gets no card.
  for (auto it = species_.crbegin(); it != species_.crend(); ++it) {
    const CompanionLookupOption species = *it;
    PansionPetRatesCardArgs args;
    args.pet = species;
    for (const PansionPetItem& row : rows_)
      if (row.petId == species.id) args.rows.append(row);
    args.showNight = pansionShowsNight(centre_);
    args.showHour = pansionShowsHour(centre_);
    args.busy = busy_.contains(species.id);
    args.onToggle = [self, species] {
      if (self) self->togglePet(species);
    };
    args.onEdit = [self, species](const PansionPetItem* row) {
      if (self) self->editRate(species, row ? std::optional(*row) : std::nullopt);
    };
    args.onDelete = [self, species](const PansionPetItem& row) {
      if (self) self->deleteRow(species, row);
    };
    list_->addWidget(new PansionPetRatesCard(std::move(args)));
  }
}

QCoro::Task<void> showPansionPetsSheet(QWidget* context, PansionItem centre) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  ReserveSheetFrameArgs args;
  args.title = QStringLiteral("پت\u200cهای حاضر: ") + centre.name;
  args.subtitle = QStringLiteral("کدام پت\u200cها را می\u200cپذیرید و برای هر سایز چه قیمتی دارید");
  args.icon = AppIcon::paw;
  // Built after the host check, because the constructor starts loading at once and the widget has
  // no parent yet. With ask left out, the sheet uses showPansionPetRateDialog.
  args.child = new PansionPetsSheet(centre, makePansionRepository(), std::make_shared<PansionCentreWrites>(DioClient::instance().httpClient()));
  SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  sheet.maxWidth = 640;
  sheet.maxHeightFraction = 0.85;
  // Drawn at full height from the start: the rows arrive after the sheet opens.
  sheet.heightFraction = 0.85;
  co_await host->showSheet(new ReserveSheetFrame(std::move(args)), sheet);
}

}  // namespace brivel
