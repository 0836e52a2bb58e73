/*
 * Keeps the wizard's state and does its server work. load() fills form_ and read_ with the same
 * values, the pickers and step methods then change form_ or step_, and save() turns form_ into
 * request bodies. loading_ starts true, and until load() ends the step and save actions do
 * nothing. Slow work runs in coroutines that hold their own repository pointer and watch the model
 * through a QPointer, since the page may close meanwhile. Each write goes through settledWrite
 * with a check that reads the server back, and the stored… members record what succeeded so that
 * another press of save skips it.
 */
#include "app/features/role_panel/presentation/role_profile_wizard_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/platform/preferences.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

namespace {

const QString kLoadFailed = QStringLiteral("دریافت اطلاعات انجام نشد.");
const QString kSaveFailed = QStringLiteral("ثبت انجام نشد؛ دوباره تلاش کنید.");
const QString kZonesNotSaved = QStringLiteral("محدوده‌ی خدمت ذخیره نشد؛ از «بیشتر ← محدوده خدمت» دوباره اضافه کنید.");
const QString kEdited = QStringLiteral("تغییرات برای بررسی مجدد ارسال شد.");
const QString kDetailMissing = QStringLiteral("اطلاعات کامل پروفایل دریافت نشد؛ دوباره تلاش کنید.");

// A write whose answer the caller does not read, in the shape settledWrite sends.
QCoro::Task<HttpResponse> answerless(std::function<QCoro::Task<void>()> send) {
  // send is a by-value parameter, so the callable and its captures live in this coroutine's frame
  // until the inner task ends; a coroutine lambda reads its captures from the closure object,
  // which must outlive it. A failed write leaves here as an exception, so the empty response is
  // reached only after success.
  co_await send();
  co_return HttpResponse{};
}

// Turns one JSON value into comparable bytes. The array is needed because QJsonDocument takes only
// an object or array at the top. Undefined becomes null inside a QJsonArray, so a key missing from
// the stored record matches a null that was sent.
QByteArray canonical(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

// The stored record holds every key of `sent` as sent.
bool holdsAll(const QJsonObject& stored, const QJsonObject& sent) {
  // Only the keys of `sent` are compared, so extra fields the server keeps do not count as a
  // difference. With {name: A} sent, a stored {id: 7, name: A} holds it.
  for (auto it = sent.begin(); it != sent.end(); ++it)
    if (canonical(stored.value(it.key())) != canonical(it.value())) return false;
  return true;
}

// Reads the pet ids of a raw profile in their stored order. A missing or non-array petIds gives an
// empty list, and entries that are not numbers are skipped.
QList<qint64> petIdsOf(const QJsonObject& raw) {
  QList<qint64> ids;
  for (const QJsonValue& v : raw.value(QLatin1String("petIds")).toArray())
    if (v.isDouble()) ids.append(qint64(v.toDouble()));
  return ids;
}

}  // namespace

// The requested step is clamped into the wizard's range, so -3 opens the first step and a number
// too high opens the last.
RoleProfileWizardModel::RoleProfileWizardModel(RolePanelSession& session, RoleWizardOptions options, QObject* parent)
    : QObject(parent), session_(session), options_(options), repository_(session.repository()), step_(std::clamp(options.step, 0, kRoleWizardSteps - 1)) {}

RoleProfileWizardModel::~RoleProfileWizardModel() = default;

const RolePanelDescriptor& RoleProfileWizardModel::descriptor() const { return session_.descriptor(); }
const RoleWizardTexts& RoleProfileWizardModel::texts() const { return roleWizardTexts(session_.descriptor()); }

QString RoleProfileWizardModel::nextLabel() const {
  if (step_ < kRoleWizardSteps - 1) return QStringLiteral("ادامه");
  return editing() ? QStringLiteral("ذخیره‌ی تغییرات") : texts().createLabel;
}

// Compares the form with the snapshot load() took, so seeded or loaded values do not count as
// input. A running upload counts by itself because pictureId changes only when the upload ends.
// After a save, and before the first load has filled read_, there is nothing to lose.
bool RoleProfileWizardModel::hasUnsavedInput() const {
  if (saved_ || loading_ || !read_) return false;
  return form_.uploading || !(form_ == *read_) || form_.zonesChanged;
}

// Emits even when it only clears the error: goTo() sets step_ and relies on this signal to
// announce the new step.
void RoleProfileWizardModel::setError(std::optional<QString> error) {
  error_ = std::move(error);
  Q_EMIT changed();
}

// --- Loading -----------------------------------------------------------------------------------

QCoro::Task<void> RoleProfileWizardModel::load() {
  // self tells the resumed coroutine whether the model still exists, and the local repository
  // pointer keeps the repository alive while requests run.
  QPointer<RoleProfileWizardModel> self(this);
  std::shared_ptr<RoleRepository> repository = repository_;
  const RolePanelDescriptor& d = descriptor();
  loading_ = true;
  loadError_.reset();
  error_.reset();
  Q_EMIT changed();

  std::optional<RoleProfile> profile;
  std::exception_ptr failure;
  // Leaves loading_ true and returns, so the page keeps its loading view until the session settles
  // and load() runs again from the start. sessionWait_ keeps a second call from connecting twice.
  // The queued connection lets the session finish emitting before its profile is read.
  if (options_.edit && session_.loading()) {
    // The shell's load of the session is running: its answer is the profile to edit.
    if (!sessionWait_)
      sessionWait_ = connect(
          &session_, &ProfileSession::changed, this,
          [this] {
            if (session_.loading()) return;
            // Disconnect before loading again: load() may itself call session_.load(), and those
            // changes must not start another load from here.
            disconnect(sessionWait_);
            sessionWait_ = {};
            load();
          },
          Qt::QueuedConnection);
    co_return;
  }
  if (options_.edit) {
    try {
      if (!session_.loaded()) co_await session_.load();
      // A list that could not be read is no sign that there is nothing to edit.
      if (!session_.profile() && session_.error()) throw StateError(*session_.error());
      if (const std::optional<RoleProfile>& entry = session_.profile()) {
        // Strict: an edit over a profile that could not be read would save blanks over it.
        const RoleProfile detail = co_await repository->loadProfile(entry->id);
        if (detail.id != entry->id) throw StateError(kDetailMissing);
        // Merges two records, with the detail winning. An entry {name: A, cityId: 3} and a detail
        // {name: B} give {name: B, cityId: 3}, so fields only the session's entry has are kept.
        QJsonObject raw = entry->raw;
        for (auto it = detail.raw.begin(); it != detail.raw.end(); ++it) raw.insert(it.key(), it.value());
        profile = RoleProfile::fromJson(d, raw);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!self) co_return;
  // Ends without touching form_ or profile_. loadError_ stays set until the next load() and makes
  // save() refuse.
  if (failure) {
    loading_ = false;
    loadError_ = roleErrorText(failure, kLoadFailed);
    Q_EMIT changed();
    co_return;
  }

  // A profile may carry a city but no state. With cityId 12 and stateId 0 the state is looked up
  // from the city; if that finds none it stays 0, and no city list is requested.
  int stateId = profile ? int(profile->stateId) : 0;
  if (profile && stateId == 0 && profile->cityId > 0) stateId = (co_await repository->stateOfCity(int(profile->cityId))).value_or(0);
  if (!self) co_return;
  // QCoro tasks start when they are called, so the states, pets and cities requests run side by
  // side and the awaits below only collect their answers.
  QCoro::Task<QList<CompanionLookupOption>> statesTask = repository->loadStates();
  QCoro::Task<QList<CompanionLookupOption>> petsTask = repository->loadPets();
  std::optional<QCoro::Task<QList<CompanionLookupOption>>> citiesTask;
  if (profile && stateId > 0) citiesTask = repository->loadCities(stateId);
  const QList<CompanionLookupOption> states = co_await std::move(statesTask);
  const QList<CompanionLookupOption> pets = co_await std::move(petsTask);
  QList<CompanionLookupOption> cities;
  if (citiesTask) cities = co_await std::move(*citiesTask);
  if (!self) co_return;

  QList<RoleZone> zones;
  // A failed zone read does not fail the whole load. It is remembered as unknown, which is not the
  // same as an empty list: while unknown, zones can be neither edited nor saved.
  bool zonesUnknown = false;
  if (profile) {
    try {
      zones = co_await repository->loadZones(profile->id);
    } catch (...) {
      zonesUnknown = true;
    }
    if (!self) co_return;
  }

  std::optional<QJsonObject> seed;
  QList<CompanionLookupOption> seedCities;
  // The seed is optional help: a centre id below 1 or a failed request leaves it empty and the
  // form simply starts blank.
  if (options_.fromCompanion) {
    try {
      Preferences& preferences = options_.preferences ? *options_.preferences : Preferences::instance();
      const qint64 centre = CompanionIdentityCache(preferences).read();
      if (centre >= 1) {
        AuthApi api(repository->transport().client());
        seed = co_await api.fetchCompanionIdentity(centre);
      }
    } catch (...) {
      seed.reset();
    }
    if (!self) co_return;
    if (seed && roleSeedStateId(*seed) > 0) seedCities = co_await repository->loadCities(roleSeedStateId(*seed));
    if (!self) co_return;
  }

  // The form is built in a local and assigned once at the end, so form_ and read_ start out equal.
  RoleProfileForm form;
  if (seed) {
    applyRoleSeed(*seed, states, seedCities, form, &imageUrl_);
    cities_ = seedCities;
  }
  states_ = states;
  pets_ = pets;
  // The pets are offered in the reverse of the order the repository returned.
  std::reverse(pets_.begin(), pets_.end());
  form.zones = zones;
  form.zonesUnknown = zonesUnknown;
  // A stored profile whose zones were read and are empty counts as having skipped them. A new
  // profile starts as not skipped.
  form.zonesSkipped = profile && zones.isEmpty() && !zonesUnknown;
  if (profile) {
    cities_ = cities;
    applyRoleProfile(d, *profile, form);
    imageUrl_ = profile->pictureUrl;
    // Images still pending in the session win over the loaded ones, each only if it is present.
    if (const std::optional<PendingRoleImages>& pending = session_.pendingImages()) {
      if (pending->pictureId) form.pictureId = pending->pictureId;
      if (pending->pictureBytes) pickedBytes_ = pending->pictureBytes;
      if (pending->backgroundPictureId) form.backgroundPictureId = pending->backgroundPictureId;
    }
    // State and city are set again from the loaded lists by id, first match winning. An id that is
    // not in its list leaves the field empty.
    form.state.reset();
    form.city.reset();
    for (const CompanionLookupOption& s : states_)
      if (s.id == stateId && !form.state) form.state = s;
    for (const CompanionLookupOption& c : cities_)
      if (c.id == profile->cityId && !form.city) form.city = c;
  }
  // From here on editing() is true if a profile was read, which decides the button label, the
  // confirmation question and the kind of write.
  profile_ = std::move(profile);
  form_ = form;
  read_ = form;
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<void> RoleProfileWizardModel::retryZones() {
  if (!profile_ || zonesLoading_) co_return;
  QPointer<RoleProfileWizardModel> self(this);
  std::shared_ptr<RoleRepository> repository = repository_;
  zonesLoading_ = true;
  Q_EMIT zonesChanged();
  // Stays empty after a failure, while a successful read of no zones holds an empty list. Only the
  // second clears zonesUnknown and allows zone edits again.
  std::optional<QList<RoleZone>> zones;
  try {
    zones = co_await repository->loadZones(profile_->id);
  } catch (...) {
  }
  if (!self) co_return;
  zonesLoading_ = false;
  if (zones) {
    form_.zones = *zones;
    form_.zonesUnknown = false;
    form_.zonesSkipped = zones->isEmpty();
    form_.zonesChanged = false;
    if (read_) {
      read_->zones = *zones;
      read_->zonesSkipped = form_.zonesSkipped;
    }
  } else {
    Q_EMIT toast(QStringLiteral("محدوده‌ی خدمت دریافت نشد؛ دوباره تلاش کنید."), true);
  }
  Q_EMIT zonesChanged();
}

// --- Moving between steps ----------------------------------------------------------------------

std::optional<QString> RoleProfileWizardModel::firstFailing(int upTo, int* failing) const {
  // upTo is exclusive, and *failing is written only when a problem is returned.
  for (int s = 0; s < upTo; ++s) {
    if (std::optional<QString> problem = validateRoleProfileStep(descriptor(), form_, s)) {
      *failing = s;
      return problem;
    }
  }
  return std::nullopt;
}

void RoleProfileWizardModel::goTo(int target) {
  if (saving_ || loading_) return;
  target = std::clamp(target, 0, kRoleWizardSteps - 1);
  // Validates from the current step up to, but not including, the target. Going from 1 to 3 checks
  // 1 and 2; if 2 fails, the wizard stops on 2 with its error. Going back skips the loop, so a
  // half-filled step never blocks the way back.
  for (int s = step_; s < target; ++s) {
    if (std::optional<QString> problem = validateRoleProfileStep(descriptor(), form_, s)) {
      step_ = s;
      setError(std::move(problem));
      return;
    }
  }
  step_ = target;
  setError(std::nullopt);
}

bool RoleProfileWizardModel::next() {
  if (saving_ || loading_) return false;
  if (std::optional<QString> problem = validateRoleProfileStep(descriptor(), form_, step_)) {
    setError(std::move(problem));
    return false;
  }
  // The last step does not move; true hands over to the caller, which then calls save().
  if (step_ == kRoleWizardSteps - 1) return true;
  goTo(step_ + 1);
  return false;
}

bool RoleProfileWizardModel::back() {
  if (saving_) return false;
  // Answers true on the first step even while loading, so the page can be left before the profile
  // arrives.
  if (step_ == 0) return true;
  goTo(step_ - 1);
  return false;
}

void RoleProfileWizardModel::leaving(bool saved) {
  if (!saved) session_.pendingImages().reset();
}

// --- Pickers -----------------------------------------------------------------------------------

QCoro::Task<void> RoleProfileWizardModel::upload(QByteArray bytes, QString fileName) {
  if (form_.uploading) co_return;
  QPointer<RoleProfileWizardModel> self(this);
  std::shared_ptr<RoleRepository> repository = repository_;
  // The new picture is shown at once as a preview; the former bytes are kept to put back if the
  // upload fails, so the preview agrees with form_.pictureId.
  const std::optional<QByteArray> former = pickedBytes_;
  pickedBytes_ = bytes;
  form_.uploading = true;
  Q_EMIT pictureChanged();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPicture(bytes, fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  form_.uploading = false;
  if (id) {
    form_.pictureId = *id;
  } else {
    pickedBytes_ = former;
    Q_EMIT toast(QStringLiteral("آپلود تصویر انجام نشد: ") + roleErrorText(failure), true);
  }
  Q_EMIT pictureChanged();
}

QCoro::Task<void> RoleProfileWizardModel::chooseState(CompanionLookupOption state) {
  QPointer<RoleProfileWizardModel> self(this);
  std::shared_ptr<RoleRepository> repository = repository_;
  form_.state = state;
  // The city belonged to the former state, so it goes together with the old list.
  form_.city.reset();
  cities_.clear();
  citiesLoading_ = true;
  // Marks this request. Choosing state 3 and then 5 gives generations 1 and 2; the answer for 3
  // finds 1 != 2 and is dropped, and citiesLoading_ stays true until the answer for 5.
  const quint64 generation = ++citiesGeneration_;
  Q_EMIT citiesChanged();
  QList<CompanionLookupOption> cities = co_await repository->loadCities(state.id);
  // A later choice of state wins over this one's answer.
  if (!self || generation != citiesGeneration_) co_return;
  cities_ = std::move(cities);
  citiesLoading_ = false;
  Q_EMIT citiesChanged();
}

void RoleProfileWizardModel::chooseCity(CompanionLookupOption city) {
  form_.city = std::move(city);
  Q_EMIT citiesChanged();
}

void RoleProfileWizardModel::setAddress(QString address, std::optional<double> latitude, std::optional<double> longitude) {
  form_.address = std::move(address);
  // The point changes only as a pair; if either coordinate is missing, the former point stays.
  if (latitude && longitude) {
    form_.latitude = latitude;
    form_.longitude = longitude;
  }
}

void RoleProfileWizardModel::setPets(QList<qint64> ids) { form_.petIds = std::move(ids); }

void RoleProfileWizardModel::toggleType(qint64 id) {
  if (form_.typeIds.contains(id))
    form_.typeIds.removeAll(id);
  else
    form_.typeIds.append(id);
}

// Zones of the city without a neighbourhood id add nothing to the set.
QSet<int> RoleProfileWizardModel::neighborhoodsOf(int cityId) const {
  QSet<int> ids;
  for (const RoleZone& zone : form_.zones)
    if (zone.cityId == cityId && zone.neighborhoodId) ids.insert(int(*zone.neighborhoodId));
  return ids;
}

void RoleProfileWizardModel::addZones(const ServiceZonePick& pick) {
  // While the stored zones are unknown, a list built here would lack them, and saving it would
  // replace them.
  if (form_.zonesUnknown) return;
  RoleZone city;
  city.stateId = pick.city.stateId;
  city.cityId = pick.city.cityId;
  city.stateName = pick.city.stateName;
  city.cityName = pick.city.cityName;
  form_.zones = replaceCityZones(form_.zones, city, pick.rows);
  form_.zonesChanged = true;
  Q_EMIT zonesChanged();
}

void RoleProfileWizardModel::removeZone(int index) {
  if (form_.zonesUnknown || index < 0 || index >= form_.zones.size()) return;
  form_.zones.removeAt(index);
  form_.zonesChanged = true;
  Q_EMIT zonesChanged();
}

void RoleProfileWizardModel::skipZones() {
  form_.zonesSkipped = true;
  Q_EMIT zonesChanged();
}

// --- Saving ------------------------------------------------------------------------------------

QCoro::Task<qint64> RoleProfileWizardModel::createOnce(QJsonObject body) {
  std::shared_ptr<RoleRepository> repository = repository_;
  // Taken once and kept across presses of save, so a profile made by an earlier create whose
  // answer was lost still counts as new.
  if (!profilesBefore_) {
    // The profiles there were before the first create: a lost answer is settled by a new one.
    const QList<RoleProfile> listed = co_await repository->loadProfiles();
    QSet<qint64> ids;
    for (const RoleProfile& p : listed) ids.insert(p.id);
    profilesBefore_ = ids;
  }
  const QSet<qint64> before = *profilesBefore_;
  const QString name = body.value(QLatin1String("name")).toString();
  // Shared by both callables because either may find the id: send from the answer, holds from the
  // list.
  auto created = std::make_shared<std::optional<qint64>>();
  std::function<QCoro::Task<HttpResponse>()> send = [repository, body, created]() {
    return answerless([repository, body, created]() -> QCoro::Task<void> {
      *created = co_await repository->saveProfile(std::nullopt, body);
    });
  };
  // Looks for a profile that was not there before and has the same trimmed name. With {4, 9}
  // before and {4, 9, 12} now, a matching 12 is taken as the one created.
  std::function<QCoro::Task<bool>()> holds = [repository, before, name, created]() -> QCoro::Task<bool> {
    const QList<RoleProfile> listed = co_await repository->loadProfiles();
    for (const RoleProfile& p : listed)
      if (!before.contains(p.id) && p.name.trimmed() == name.trimmed()) {
        *created = p.id;
        co_return true;
      }
    co_return false;
  };
  co_await settledWrite(std::move(send), std::move(holds), SettledWriteDoubt{&doubts_, QStringLiteral("create")});
  if (!*created) throw StateError(kWriteOutcomeUnknown);
  co_return **created;
}

QCoro::Task<void> RoleProfileWizardModel::updateProfile(qint64 id, QJsonObject body) {
  std::shared_ptr<RoleRepository> repository = repository_;
  const RolePanelDescriptor& d = descriptor();
  std::optional<RoleProfile> current = profile_;
  // When this wizard created the profile, profile_ is empty, so a record holding just the id
  // stands in to tell saveProfile which one to update.
  if (!current || current->id != id) current = RoleProfile::fromJson(d, QJsonObject{{QStringLiteral("id"), id}});
  std::function<QCoro::Task<HttpResponse>()> send = [repository, current, body]() {
    return answerless([repository, current, body]() -> QCoro::Task<void> { co_await repository->saveProfile(current, body); });
  };
  std::function<QCoro::Task<bool>()> holds = [repository, id, body]() -> QCoro::Task<bool> {
    const RoleProfile stored = co_await repository->loadProfile(id);
    co_return holdsAll(stored.raw, body);
  };
  co_await settledWrite(std::move(send), std::move(holds), SettledWriteDoubt{&doubts_, QStringLiteral("profile")});
}

QCoro::Task<void> RoleProfileWizardModel::storePets(qint64 id, QList<qint64> ids) {
  std::shared_ptr<RoleRepository> repository = repository_;
  std::function<QCoro::Task<HttpResponse>()> send = [repository, id, ids]() {
    return answerless([repository, id, ids]() -> QCoro::Task<void> { co_await repository->setPets(id, ids); });
  };
  std::function<QCoro::Task<bool>()> holds = [repository, id, ids]() -> QCoro::Task<bool> {
    const RoleProfile stored = co_await repository->loadProfile(id);
    // The comparison is by order too: [1, 2] does not hold [2, 1].
    co_return petIdsOf(stored.raw) == ids;
  };
  co_await settledWrite(std::move(send), std::move(holds), SettledWriteDoubt{&doubts_, QStringLiteral("pets")});
}

QCoro::Task<void> RoleProfileWizardModel::storeZones(qint64 id, QList<RoleZone> zones) {
  std::shared_ptr<RoleRepository> repository = repository_;
  std::function<QCoro::Task<HttpResponse>()> send = [repository, id, zones]() {
    return answerless([repository, id, zones]() -> QCoro::Task<void> { co_await repository->saveZones(id, zones); });
  };
  std::function<QCoro::Task<bool>()> holds = [repository, id, zones]() -> QCoro::Task<bool> {
    const QList<RoleZone> stored = co_await repository->loadZones(id);
    co_return stored == zones;
  };
  co_await settledWrite(std::move(send), std::move(holds), SettledWriteDoubt{&doubts_, QStringLiteral("zones")});
}

QCoro::Task<bool> RoleProfileWizardModel::save(std::function<QCoro::Task<bool>()> confirm) {
  if (saving_ || loading_ || loadError_) co_return false;
  int failing = 0;
  // Checks every step before the last again, since text fields write to the form without
  // validation, and opens the first one that fails.
  if (std::optional<QString> problem = firstFailing(kRoleWizardSteps - 1, &failing)) {
    step_ = failing;
    setError(std::move(problem));
    co_return false;
  }
  QPointer<RoleProfileWizardModel> self(this);
  if (editing() && confirm) {
    const bool agreed = co_await confirm();
    if (!self || !agreed) co_return false;
  }
  saving_ = true;
  error_.reset();
  Q_EMIT changed();

  const RolePanelDescriptor& d = descriptor();
  const RoleWizardTexts& t = texts();
  // A profile created by an earlier press counts as existing, so a retry takes the update branch
  // instead of creating again.
  const bool creating = !profile_ && !createdId_;
  const QJsonObject body = roleProfileBody(d, form_, creating);
  // What an update would send: a retry compares it with what was stored.
  const QJsonObject updateBody = roleProfileBody(d, form_, false);
  // A new profile without pets needs no write, but an edit must send even an empty list to clear
  // the stored pets.
  const bool wantPets = !form_.petIds.isEmpty() || profile_.has_value();
  const QList<qint64> pets = form_.petIds;
  // Zones are sent only if the user changed them and the stored ones were read. With at-home
  // service off, the list sent is empty. These copies are taken before the writes, so later
  // changes to the form do not alter a save under way.
  const bool wantZones = form_.zonesChanged && !form_.zonesUnknown;
  const QList<RoleZone> zones = form_.atHome ? form_.zones : QList<RoleZone>();
  const bool wasEditing = editing();
  Preferences& preferences = options_.preferences ? *options_.preferences : Preferences::instance();

  std::exception_ptr failure;
  qint64 id = 0;
  try {
    if (creating) {
      id = co_await createOnce(body);
      createdId_ = id;
      // Records the update form of what was created: if only the pets fail, the next press finds
      // an equal body and sends no update.
      storedBody_ = updateBody;
    } else {
      id = profile_ ? profile_->id : *createdId_;
      if (!storedBody_ || *storedBody_ != updateBody) {
        co_await updateProfile(id, updateBody);
        storedBody_ = updateBody;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    session_.pendingImages().reset();
    // Runs once for this wizard, even if a later step fails and save is pressed again.
    if (!confirmed_) {
      co_await ProfileConfirmation::confirm(t.confirmationKind, id, preferences);
      confirmed_ = true;
    }
    try {
      if (wantPets && (!storedPets_ || *storedPets_ != pets)) {
        co_await storePets(id, pets);
        storedPets_ = pets;
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  bool zonesFailed = false;
  if (!failure && wantZones && (!storedZones_ || *storedZones_ != zones)) {
    try {
      co_await storeZones(id, zones);
      storedZones_ = zones;
    } catch (...) {
      // The profile itself is stored by now, so a zone failure only adds a toast and the save
      // still ends as a success; a pets failure above keeps the wizard open.
      zonesFailed = true;
    }
  }
  if (!self) co_return false;
  if (failure) {
    saving_ = false;
    // Returns to the last step, where saving was asked for, and shows the error there.
    step_ = kRoleWizardSteps - 1;
    setError(roleErrorText(failure, kSaveFailed));
    co_return false;
  }
  if (zonesFailed) Q_EMIT toast(kZonesNotSaved, true);
  Q_EMIT toast(wasEditing ? kEdited : t.created, false);
  co_await session_.reload();
  if (!self) co_return false;
  // saving_ stays true on this path, so no further save or step change starts before the page
  // leaves.
  saved_ = true;
  co_return true;
}

}  // namespace brivel
