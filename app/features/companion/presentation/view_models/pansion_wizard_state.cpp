/*
 * Drives the form that creates or edits a boarding centre. load() fills the fields from the stored
 * centre, the page edits them, and next() checks the current step before goTo() moves on or, on
 * the last step, save() runs. save() sends the centre first, then links the gallery pictures of a
 * new one, then lets syncPets() send the differences between the loaded species rows and the
 * edited ones. savedId_ ties these together: it is 0 until a new centre has an id. The host's
 * toast, exit and roleRefused may be unset, but confirm is called unchecked when a stored centre
 * is saved.
 */
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/rules_controller.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"

namespace brivel {
namespace {

// A StateError's own sentence, else the failure's text for the owner.
QString pansionWizardFailureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& state) {
    return faServerText(state.message());
  } catch (...) {
  }
  return errorText(error);
}

}  // namespace

QString pansionBoardingTitle(PansionBoarding kind) {
  switch (kind) {
    case PansionBoarding::normal: return QStringLiteral("پانسیون عادی");
    case PansionBoarding::infectious: return QStringLiteral("پانسیون عفونی");
    case PansionBoarding::nonInfectious: return QStringLiteral("پانسیون غیرعفونی");
  }
  return {};
}

QString pansionBoardingSubtitle(PansionBoarding kind) {
  switch (kind) {
    case PansionBoarding::normal: return QStringLiteral("اقامتی برای پت\u200cهای سالم");
    case PansionBoarding::infectious: return QStringLiteral("برای پت\u200cهایی که بیماری عفونی دارند");
    case PansionBoarding::nonInfectious: return QStringLiteral("برای پت\u200cهای مریضِ غیرعفونی");
  }
  return {};
}

// id_ stays what the page was opened with, while savedId_ takes the new id after a first save. A
// negative id becomes 0, the value save() treats as a new centre.
PansionWizardState::PansionWizardState(int id, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                                       Host host, QObject* parent)
    : QObject(parent),
      id_(id),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      host_(std::move(host)),
      rules_(new RulesController(this)),
      savedId_(std::max(id, 0)) {
}

PansionWizardState::~PansionWizardState() = default;

// --- Times and prices ------------------------------------------------------------------------

QTime PansionWizardState::timeOf(const QString& text, QTime fallback) {
  const QStringList parts = toLatinDigits(text).split(QLatin1Char(':'));
  // Only the first two parts count, so "08:30:15" reads as 08:30. "24:00" is no valid QTime and
  // gives the fallback.
  if (parts.size() < 2) return fallback;
  bool hourOk = false;
  bool minuteOk = false;
  const int hour = parts[0].trimmed().toInt(&hourOk);
  const int minute = parts[1].trimmed().toInt(&minuteOk);
  const QTime time(hour, minute);
  // The two flags matter because a failed toInt() answers 0: "ab:10" would otherwise pass as
  // 00:10.
  return hourOk && minuteOk && time.isValid() ? time : fallback;
}

QString PansionWizardState::formatTime(QTime time) { return time.toString(QStringLiteral("HH:mm")); }

// Text that cannot be parsed counts as 0, which validate() reports as a missing price.
qint64 PansionWizardState::priceOf(const QString& text) { return parseAmount(text).value_or(0); }

// --- Loading ---------------------------------------------------------------------------------

QCoro::Task<void> PansionWizardState::load() {
  QPointer<PansionWizardState> self(this);
  // The reads may outlive the state (the page closed meanwhile): they use only these copies.
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const qint64 id = id_;
  loading_ = true;
  loadFailed_ = false;
  error_.reset();
  Q_EMIT changed();
  QList<CompanionLookupOption> states;
  QList<CompanionLookupOption> species;
  QList<CompanionLookupOption> cities;
  std::optional<PansionItem> centre;
  std::exception_ptr failure;
  try {
    states = co_await repository->loadStates();
    species = co_await repository->loadAvailablePetsLookup();
    if (id >= 1) {
      centre = co_await repository->loadPansionById(id);
      // A centre without a province needs no city list, so that request is skipped.
      if (centre->stateId >= 1) cities = co_await repository->loadCities(centre->stateId);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  loading_ = false;
  // Assigned before the failure check: whatever was read before the failing request is kept.
  states_ = std::move(states);
  // petNames() lists the species in this reversed order.
  std::reverse(species.begin(), species.end());
  species_ = std::move(species);
  if (failure) {
    // An unread centre is not edited: saving blanks over it would lose the stored one.
    loadFailed_ = true;
    error_ = pansionWizardFailureText(failure);
    Q_EMIT changed();
    co_return;
  }
  cities_ = std::move(cities);
  if (centre) {
    name = centre->name;
    description = centre->description;
    address = centre->address;
    latitude = centre->latitude;
    longitude = centre->longitude;
    openTime = timeOf(centre->openHour, QTime(8, 0));
    closeTime = timeOf(centre->closeHour, QTime(20, 0));
    pictureId = centre->pictureId;
    pictureUrl = centre->pictureUrl;
    approval_ = centre->approval();
    rejectionReason_ = centre->approvalValue;
    // The choices are looked up in the lists by id. An id that is not listed leaves the choice
    // empty, and validate() then asks for it at step 2.
    state_.reset();
    city_.reset();
    for (const CompanionLookupOption& option : states_)
      if (option.id == centre->stateId) {
        state_ = option;
        break;
      }
    for (const CompanionLookupOption& option : cities_)
      if (option.id == centre->cityId) {
        city_ = option;
        break;
      }
    loadedInfectious_ = centre->isInfectious;
    // draft() passes on only whether boarding is infectious, so a centre saved as nonInfectious
    // opens as normal.
    const PansionBoarding nightly = centre->isInfectious ? PansionBoarding::infectious : PansionBoarding::normal;
    if (centre->kindUnknown) {
      // With neither kind chosen, validate() holds the owner at step 0 until one is picked.
      boarding_.reset();
      daycare_ = false;
    } else if (centre->offersBoth) {
      boarding_ = nightly;
      daycare_ = true;
    } else if (centre->isDaycare) {
      boarding_.reset();
      daycare_ = true;
    } else {
      boarding_ = nightly;
      daycare_ = false;
    }
    nightPrice = centre->pansionPrice > 0 ? formatAmount(centre->pansionPrice) : QString();
    hourPrice = centre->schoolPrice > 0 ? formatAmount(centre->schoolPrice) : QString();
    rules_->setText(centre->regulations);
    // The untouched copy is the baseline that syncPets() compares the edited rows with.
    loadedRows_ = centre->pets;
    rows_ = centre->pets;
  }
  Q_EMIT changed();
}

// --- Kinds -----------------------------------------------------------------------------------

void PansionWizardState::tapBoarding(PansionBoarding kind) {
  // Tapping the chosen kind again switches boarding off. Infectious boarding and daycare exclude
  // each other, so picking the former drops the latter.
  if (boarding_ == kind) {
    boarding_.reset();
  } else {
    boarding_ = kind;
    if (kind == PansionBoarding::infectious) daycare_ = false;
  }
  Q_EMIT changed();
}

void PansionWizardState::tapDaycare() {
  daycare_ = !daycare_;
  // Boarding is kept but moved off infectious, the counterpart of the rule in tapBoarding().
  // Switching daycare off again does not restore it.
  if (daycare_ && boarding_ == PansionBoarding::infectious) boarding_ = PansionBoarding::nonInfectious;
  Q_EMIT changed();
}

QString PansionWizardState::servicesTitle() const {
  QStringList parts;
  if (boarding_) parts.append(pansionBoardingTitle(*boarding_));
  if (daycare_) parts.append(QStringLiteral("مهد پت"));
  return parts.join(QStringLiteral(" و "));
}

// --- Province and city -----------------------------------------------------------------------

QCoro::Task<void> PansionWizardState::chooseState(CompanionLookupOption state) {
  QPointer<PansionWizardState> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const quint64 generation = ++cityGeneration_;
  // Read before the move below empties the parameter.
  const int stateId = state.id;
  state_ = std::move(state);
  // The old city belongs to the previous province, so it is dropped at once and validate() asks
  // for a new one.
  city_.reset();
  cities_.clear();
  Q_EMIT changed();
  QList<CompanionLookupOption> cities;
  try {
    cities = co_await repository->loadCities(stateId);
  } catch (...) {
  }
  // If a second province is picked while the first one's cities load, the first answer carries an
  // older generation and is dropped. Otherwise its cities would appear under the wrong province.
  if (!self || generation != self->cityGeneration_) co_return;
  cities_ = std::move(cities);
  // The look-up answers an empty list for a failed request; no province has no city.
  if (cities_.isEmpty()) error_ = QStringLiteral("فهرست شهرها دریافت نشد.");
  else if (error_ == QStringLiteral("فهرست شهرها دریافت نشد.")) error_.reset();
  // Only the city list's own message is withdrawn above; another error in the banner stays.
  Q_EMIT changed();
}

void PansionWizardState::chooseCity(CompanionLookupOption city) {
  city_ = std::move(city);
  Q_EMIT changed();
}

// --- Species ---------------------------------------------------------------------------------

QList<PansionPetItem> PansionWizardState::ratesOf(int speciesId) const {
  QList<PansionPetItem> out;
  for (const PansionPetItem& row : rows_)
    if (row.petId == speciesId) out.append(row);
  return out;
}

void PansionWizardState::togglePet(const CompanionLookupOption& species) {
  // A species counts as chosen while it has at least one row, so switching it off removes its
  // rates for all sizes. Switching it on adds one row with no size and zero prices.
  if (!ratesOf(species.id).isEmpty())
    rows_.removeIf([&](const PansionPetItem& row) { return row.petId == species.id; });
  else
    rows_.append(PansionPetItem{0, savedId_, species.id, QString(), 0, 0});
  Q_EMIT changed();
}

void PansionWizardState::applyRate(int speciesId, const PansionPetItem* edited, const PansionPetRate& rate) {
  // An edited row keeps its stored id and a new one gets 0. Prices left unset become 0.
  const PansionPetItem row{edited ? edited->id : 0, savedId_, speciesId, rate.size, double(rate.nightPrice.value_or(0)), double(rate.hourPrice.value_or(0))};
  if (edited) {
    // The row is found by comparing its whole value, not by position. If it is no longer in the
    // list, the edited version is appended instead.
    const auto at = std::find(rows_.begin(), rows_.end(), *edited);
    if (at != rows_.end()) {
      *at = row;
      Q_EMIT changed();
      return;
    }
  }
  rows_.append(row);
  Q_EMIT changed();
}

void PansionWizardState::removeRate(const PansionPetItem& row) {
  // Removes just the first equal row and does nothing when there is none.
  const auto at = std::find(rows_.begin(), rows_.end(), row);
  if (at == rows_.end()) return;
  rows_.erase(at);
  Q_EMIT changed();
}

QString PansionWizardState::petNames() const {
  // A centre without species rows is described as taking all animals.
  if (rows_.isEmpty()) return QStringLiteral("همه\u200cی حیوانات");
  QStringList names;
  for (const CompanionLookupOption& option : species_)
    if (!ratesOf(option.id).isEmpty()) names.append(option.label);
  return names.join(QStringLiteral("، "));
}

// --- Pictures and description ----------------------------------------------------------------

QCoro::Task<void> PansionWizardState::uploadPicture(QByteArray bytes, QString fileName) {
  QPointer<PansionWizardState> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  // Kept before the bytes are moved into the request, so the page has the picture to show while it
  // uploads.
  pickedPicture = bytes;
  pictureUploading = true;
  Q_EMIT changed();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPansionPicture(std::move(bytes), std::move(fileName));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  pictureUploading = false;
  if (id) {
    pictureId = id;
  } else {
    // pictureId is left alone, so a failed upload does not lose the picture the centre already
    // had.
    pickedPicture.clear();
    if (host_.toast) host_.toast(QStringLiteral("آپلود تصویر انجام نشد: ") + pansionWizardFailureText(failure), ToastKind::error);
  }
  Q_EMIT changed();
}

QCoro::Task<void> PansionWizardState::uploadGalleryPicture(QByteArray bytes, QString fileName) {
  if (galleryIds.size() >= kMaxGallery) co_return;
  QPointer<PansionWizardState> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  galleryUploading = true;
  Q_EMIT changed();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPansionPicture(bytes, std::move(fileName));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  galleryUploading = false;
  if (id) {
    // The ids and the pictures are parallel lists: they grow together here and shrink together in
    // removeGalleryPicture(), which checks the index against the ids alone.
    galleryIds.append(*id);
    galleryPictures.append(bytes);
  } else if (host_.toast) {
    host_.toast(QStringLiteral("آپلود تصویر انجام نشد: ") + pansionWizardFailureText(failure), ToastKind::error);
  }
  Q_EMIT changed();
}

void PansionWizardState::removeGalleryPicture(int index) {
  if (index < 0 || index >= galleryIds.size()) return;
  galleryIds.removeAt(index);
  galleryPictures.removeAt(index);
  Q_EMIT changed();
}

void PansionWizardState::addAmenity(const QString& text) {
  const QString trimmed = description.trimmed();
  // A plain substring test: text already found anywhere in the description is not added again.
  if (trimmed.contains(text)) return;
  description = trimmed.isEmpty() ? text : trimmed + QStringLiteral("، ") + text;
  Q_EMIT changed();
}

// --- Steps -----------------------------------------------------------------------------------

std::optional<QString> PansionWizardState::validate(int step) const {
  switch (step) {
    case 0:
      if (!boarding_ && !daycare_) return QStringLiteral("حداقل یک نوع مرکز را انتخاب کنید.");
      break;
    case 1:
      // The picture's id arrives only when the upload ends; moving on earlier could save the
      // centre without it.
      if (pictureUploading || galleryUploading) return QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود.");
      if (name.trimmed().isEmpty()) return QStringLiteral("نام پانسیون را وارد کنید.");
      break;
    case 2:
      if (!state_ || !city_) return QStringLiteral("استان و شهر را انتخاب کنید.");
      if (address.trimmed().isEmpty()) return QStringLiteral("نشانی را وارد کنید.");
      if (!latitude || !longitude) return QStringLiteral("موقعیت دقیق پانسیون را روی نقشه مشخص کنید.");
      // Both times lie in one day, so 20:00 to 08:00 is refused, as are equal times.
      if (openTime.msecsSinceStartOfDay() >= closeTime.msecsSinceStartOfDay()) return QStringLiteral("ساعت شروع پذیرش باید قبل از ساعت پایان باشد.");
      break;
    case 3:
      // A price is required only for a kind that is offered; text left in the other field is not
      // checked.
      if (boarding_ && priceOf(nightPrice) < 1) return QStringLiteral("تعرفه\u200cی هر شب اقامت را وارد کنید.");
      if (daycare_ && priceOf(hourPrice) < 1) return QStringLiteral("تعرفه\u200cی هر ساعت مهد را وارد کنید.");
      break;
    default: break;
  }
  return std::nullopt;
}

void PansionWizardState::showIssue(const QString& message) {
  // The toast carries the message, so an older banner error is removed rather than shown beside
  // it.
  error_.reset();
  if (host_.toast) host_.toast(message, ToastKind::error);
  Q_EMIT changed();
}

void PansionWizardState::goTo(int target) {
  target = std::clamp(target, 0, kSteps - 1);
  // Moving forward checks each step that is left behind, but not the target. Going from 0 to 3
  // with an empty name passes step 0, fails at step 1 and stops there. Moving back skips the loop,
  // so an incomplete step does not trap the owner.
  for (int s = step_; s < target; ++s) {
    if (const std::optional<QString> problem = validate(s)) {
      step_ = s;
      showIssue(*problem);
      return;
    }
  }
  step_ = target;
  error_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> PansionWizardState::next() {
  // validate() mentions uploads only at step 1, so this guard covers the other steps, including
  // the save on the last one.
  if (pictureUploading || galleryUploading) co_return;
  if (const std::optional<QString> problem = validate(step_)) {
    showIssue(*problem);
    co_return;
  }
  if (step_ == kSteps - 1)
    co_await save();
  else
    goTo(step_ + 1);
}

void PansionWizardState::back() {
  if (step_ > 0)
    goTo(step_ - 1);
  else if (host_.exit)
    host_.exit(saved_);
}

PansionDraft PansionWizardState::draft() const {
  PansionDraft d;
  d.id = savedId_;
  d.name = name.trimmed();
  // Set only when exactly one kind is chosen: boarding alone gives false, daycare alone gives
  // true. With both, isDaycare keeps its default and offersBoth carries the answer.
  if (daycare_ != bool(boarding_)) d.isDaycare = daycare_;
  d.offersBoth = boarding_ && daycare_;
  d.isInfectious = boarding_ == PansionBoarding::infectious;
  d.stateId = state_ ? state_->id : 0;
  d.cityId = city_ ? city_->id : 0;
  d.description = description.trimmed();
  d.address = address.trimmed();
  d.latitude = latitude;
  d.longitude = longitude;
  d.pictureId = pictureId;
  // A price typed for a kind that was switched off later is sent as 0.
  d.pansionPrice = boarding_ ? priceOf(nightPrice) : 0;
  d.schoolPrice = daycare_ ? priceOf(hourPrice) : 0;
  d.regulations = rules_->rules().join(QLatin1Char('\n'));
  d.openHour = formatTime(openTime);
  d.closeHour = formatTime(closeTime);
  return d;
}

// --- Saving ----------------------------------------------------------------------------------

QCoro::Task<void> PansionWizardState::save() {
  QPointer<PansionWizardState> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  // The fields were never filled from the stored centre, so sending them would overwrite it.
  if (loadFailed_) {
    showIssue(error_.value_or(QStringLiteral("اطلاعات مرکز مورد نظر یافت نشد.")));
    co_return;
  }
  // A snapshot: edits to these fields made while a question is open or the request runs are not
  // part of this save.
  const PansionDraft d = draft();
  if (const std::optional<QString> problem = d.validationError()) {
    showIssue(*problem);
    co_return;
  }
  if (d.id > 0) {
    const bool again = co_await host_.confirm(QStringLiteral("ارسال دوباره برای بررسی"),
                                              QStringLiteral("با ذخیره\u200cی تغییرات، پانسیون تا تأیید مجدد مدیر از رزرو جدید خارج می\u200cشود."),
                                              QStringLiteral("ذخیره و ارسال"));
    if (!self || !again) co_return;
  }
  // Tests id_ rather than savedId_, because loadedInfectious_ is filled only for a centre that was
  // opened from storage.
  if (id_ > 0 && d.isInfectious != loadedInfectious_) {
    const bool kind = co_await host_.confirm(
        QStringLiteral("تغییر نوع پذیرش"),
        QStringLiteral("نوع پذیرش عفونی/عادی عوض می\u200cشود و مشتریان جدید بر اساس بیماری ثبت\u200cشده\u200cی پت فیلتر خواهند شد. رزروهای فعلی خودکار لغو یا جابه\u200cجا نمی\u200cشوند؛ "
                       "آن\u200cها را خودتان پیگیری کنید."),
        QStringLiteral("تأیید تغییر"));
    if (!self || !kind) co_return;
  }
  saving_ = true;
  error_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  int failedPictures = 0;
  int failedPets = 0;
  try {
    const int newId = co_await writes->savePansion(d);
    if (!self) co_return;
    saved_ = true;
    if (d.id == 0) {
      if (newId >= 1) {
        // draft() reads this id, so a later save() updates the new centre instead of creating a
        // second one.
        savedId_ = newId;
        // Loops over a copy, since the gallery may be edited while a request is awaited.
        for (const int galleryId : QList<int>(galleryIds)) {
          try {
            co_await writes->addPansionPicture(newId, galleryId);
          } catch (...) {
            // Each picture fails on its own: with three pictures and one refusal the other two are
            // still linked and the count is 1.
            ++failedPictures;
          }
          if (!self) co_return;
        }
      } else {
        // Without the new centre's id nothing can be linked to it.
        failedPictures = int(galleryIds.size());
      }
    }
    failedPets = co_await syncPets();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // The form stays open with its contents, so the owner can try again.
    saving_ = false;
    error_ = pansionWizardFailureText(failure);
    Q_EMIT changed();
    // A missing role is recognised by this phrase in the failure text, so changing the wording on
    // either side breaks the match.
    if (error_->contains(QStringLiteral("نقش «پانسیون»")) && host_.roleRefused) host_.roleRefused(*error_);
    co_return;
  }
  if (const QString warning = pansionPartialSaveWarning(failedPictures, failedPets); !warning.isEmpty() && host_.toast)
    host_.toast(warning, ToastKind::warning);
  // Failed pictures or species do not hold the owner here, because the centre itself has been
  // saved.
  if (host_.exit) host_.exit(true);
}

QCoro::Task<int> PansionWizardState::syncPets() {
  QPointer<PansionWizardState> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  const QList<PansionPetSyncStep> plan = pansionPetSyncPlan(loadedRows_, rows_);
  // A new centre whose id did not come back: none of its rows could be sent.
  if (savedId_ < 1) co_return int(plan.size());
  // Copied, as the plan is, so that the loop needs no member of the state after a suspension.
  const int centre = savedId_;
  int failed = 0;
  for (const PansionPetSyncStep& step : plan) {
    try {
      switch (step.kind) {
        case PansionPetSyncStep::Kind::remove: co_await writes->deletePansionPet(step.row.id, centre); break;
        case PansionPetSyncStep::Kind::add:
          co_await writes->addPansionPet(centre, step.row.petId, step.row.petSize, step.row.pansionPrice, step.row.schoolPrice);
          break;
        case PansionPetSyncStep::Kind::update:
          co_await writes->updatePansionPet(step.loaded, step.row.pansionPrice, step.row.petSize, step.row.schoolPrice);
          break;
      }
    } catch (...) {
      // One failed step does not stop the rest; save() turns the count into a warning.
      ++failed;
    }
    // Once the state is gone, the remaining steps are not sent.
    if (!self) co_return failed;
  }
  co_return failed;
}

}  // namespace brivel
