/*
 * Talks to the server for one role's provider panel: profile, gallery, services, hours, team,
 * reserves, reviews and settlements. The descriptor supplies the noun, keys and role, from which
 * paths and bodies are built, so one class serves the three roles. Reads go through transport_ and
 * are turned into records row by row. Writes take one of three ways: sent directly, sent through
 * settled() with a read-back that tells whether the change holds, or, for most reserve decisions,
 * through decide(), which reads the reserve when the outcome is unknown. Member coroutines hold
 * shared_from_this(), so the object has to be owned by a shared_ptr, as create() arranges.
 */
#include "app/features/role_panel/data/role_repository.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/network/settled_write.h"
#include "app/core/reserves/data/reserve_chat_repository.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/prepay.h"
#include "app/core/utils/role_filter.h"
#include "app/features/companion/data/companion_pansion_repository.h"

namespace brivel {
namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kDelete = QStringLiteral("DELETE");

QString idText(qint64 id) { return QString::number(id); }

QJsonArray idArray(const QList<qint64>& ids) {
  QJsonArray out;
  for (qint64 id : ids) out.append(id);
  return out;
}

// A whole number above 0 of a number value, else none.
std::optional<qint64> positiveNumber(const QJsonValue& value) {
  // 7.9 gives 7, while 0.5 truncates to 0 and gives none. A numeric string such as "7" is not
  // converted, and a number too large for 64 bits ends as none as well.
  if (!value.isDouble()) return std::nullopt;
  const qint64 n = truncatedInteger(value.toDouble()).value_or(0);
  if (n < 1) return std::nullopt;
  return n;
}

// A flat id (a number, truncated) else the "id" of the nested object; none unless above 0.
std::optional<qint64> flatOrNestedId(const QJsonObject& raw, const char* flat, const char* nested) {
  const QJsonValue value = raw.value(QLatin1String(flat));
  // A flat number decides alone: a flat 0 gives none even if the nested object has id 5. Only a
  // flat value that is missing, null or of another type lets the nested id be read.
  if (value.isDouble()) return positiveNumber(value);
  // A missing nested object reads as an empty one, whose "id" is undefined and so gives none.
  return positiveNumber(raw.value(QLatin1String(nested)).toObject().value(QLatin1String("id")));
}

// Rethrows to find the type, so the pointer must not be null. A failure that is neither an
// HttpError nor an ApiFailure has no status, and the caller has to treat that as different from
// every code.
std::optional<int> statusOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& e) {
    return e.statusCode();
  } catch (const ApiFailure& e) {
    return e.statusCode();
  } catch (...) {
  }
  return std::nullopt;
}

QStringList keysWith(std::initializer_list<const char*> keys) {
  QStringList out;
  for (const char* key : keys) out.append(QString::fromLatin1(key));
  return out;
}

// Keeps the order of the rows. If `read` throws for one row the whole list fails; no partial list
// is returned.
template <typename T, typename Read>
QList<T> readAll(const QList<QJsonObject>& rows, Read read) {
  QList<T> out;
  out.reserve(rows.size());
  for (const QJsonObject& row : rows) out.append(read(row));
  return out;
}

}  // namespace

// The noun is joined without a separator: for a noun Abc the hours are at
// /api/Provider/AbcSchedule/Times. Callers append parts such as "/Active" or "?id=" to these
// paths, so none may end in a slash or carry a query.
RolePaths rolePaths(const RolePanelDescriptor& d) {
  const QString provider = QStringLiteral("/api/Provider/") + d.noun;
  RolePaths p;
  p.profile = provider;
  p.picture = provider + QStringLiteral("Picture");
  p.reserve = provider + QStringLiteral("Reserve");
  // The same records under the operator's prefix; loadReserve() falls back to this path when the
  // owner's own read fails.
  p.operatorReserve = QStringLiteral("/api/Operator/") + d.noun + QStringLiteral("Reserve");
  p.service = provider + QStringLiteral("Service");
  p.times = provider + QStringLiteral("Schedule/Times");
  p.zones = provider + QStringLiteral("Schedule/Zones");
  p.staff = provider + QStringLiteral("User");
  p.review = provider + QStringLiteral("Review");
  p.settlement = provider + QStringLiteral("Settlement");
  p.invite = QStringLiteral("/api/EndUser/") + d.noun + QStringLiteral("StaffInvite");
  return p;
}

// Writes the moment as Tehran wall time without an offset, padded to two digits and with the
// seconds set to 00: 9:07:42 becomes 09:07:00. Two moments within the same minute therefore give
// the same text, which reschedule() relies on when it compares the stored date with the wanted
// one.
QString rescheduleText(const QDateTime& at) {
  const QDateTime wall = at.toOffsetFromUtc(kTehranOffsetSeconds);
  const QDate day = wall.date();
  const QTime time = wall.time();
  return QStringLiteral("%1-%2-%3T%4:%5:00")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// The shared_ptr made here is what lets shared_from_this() work. On an object owned in another
// way, the first coroutine would throw std::bad_weak_ptr.
std::shared_ptr<RoleRepository> RoleRepository::create(const RolePanelDescriptor& descriptor, HttpClient& client, bool asOperator) {
  return std::shared_ptr<RoleRepository>(new RoleRepository(descriptor, client, asOperator));
}

// lookups_ is given the client alone, so operator mode applies to what goes through transport_ and
// not to the look-ups.
RoleRepository::RoleRepository(const RolePanelDescriptor& descriptor, HttpClient& client, bool asOperator)
    : descriptor_(descriptor),
      paths_(rolePaths(descriptor)),
      transport_(client, asOperator),
      lookups_(std::make_unique<CompanionPansionRepository>(client)) {}

RoleRepository::~RoleRepository() = default;

// Made on first use. The reference is good only while this repository lives, which is why
// complete() holds its own shared_ptr across the await.
ReserveCompletionRepository& RoleRepository::completion() {
  if (!completion_) completion_ = std::make_shared<ReserveCompletionRepository>(transport_.client());
  return *completion_;
}

// Not a coroutine: it hands back the transport's task and holds no reference to this object.
// Callers keep `self` alive while they await it.
QCoro::Task<QJsonValue> RoleRepository::put(QString path, QJsonValue body) { return transport_.send(kPut, std::move(path), std::move(body)); }

// Gives transport_.send() the result type settledWrite() expects. The JSON answer is dropped and
// the returned response is empty, so returning at all is the only sign of success.
QCoro::Task<HttpResponse> RoleRepository::sent(QString method, QString path, QJsonValue body) {
  auto self = shared_from_this();
  co_await transport_.send(std::move(method), std::move(path), std::move(body));
  co_return HttpResponse{};
}

// `holds` must read the server afresh and say whether the wanted state is there. `key` names the
// write in doubts_, which the settled writes of this repository share, so it has to tell both the
// kind of write and its target apart, such as "active:12" and "delete:12".
QCoro::Task<void> RoleRepository::settled(QString key, QString method, QString path, QJsonValue body, std::function<QCoro::Task<bool>()> holds) {
  auto self = shared_from_this();
  // The lambda is not itself a coroutine: it passes its captures to sent(), whose frame has its
  // own copies. The closure is then no longer needed while the request runs.
  const std::function<QCoro::Task<HttpResponse>()> send = [self, method, path, body]() { return self->sent(method, path, body); };
  const SettledWriteDoubt doubt{&doubts_, key, {}};
  co_await settledWrite(send, holds, doubt);
}

// --- Per-role rules ------------------------------------------------------------------------

const QStringList& RoleRepository::preservedProfileKeys(const RolePanelDescriptor& d) {
  // The PUT replaces the whole profile, so a stored key missing from these lists is not carried
  // over by mergedProfileBody(). A new profile field has to be added for each role that has it.
  // The lists are static because a reference to them is returned.
  static const QStringList clinic =
      keysWith({"name", "pictureId", "backgroundPictureId", "iconId", "phone", "addressValue", "stateId", "cityId", "neighborhoodId",
                "location", "summary", "description", "regulations", "establishedYear", "licenseNumber", "instagramUrl", "websiteUrl",
                "serviceAtHome", "typeIds", "serviceOnline", "serviceInPerson", "hasParking", "hasWaitingRoom", "hasCamera",
                "maxConcurrentPets", "seoH1", "seoMinDescription", "seoDescription", "seoTitle", "seoPictureAlt", "seoUrlText",
                "seoNoIndex", "seoNoFollow", "seoCanonical"});
  // Differs from the clinic's list by having boardingCapacity and no typeIds.
  static const QStringList coach =
      keysWith({"name", "pictureId", "backgroundPictureId", "iconId", "phone", "addressValue", "stateId", "cityId", "neighborhoodId",
                "location", "summary", "description", "regulations", "establishedYear", "licenseNumber", "instagramUrl", "websiteUrl",
                "serviceAtHome", "serviceOnline", "serviceInPerson", "hasParking", "hasWaitingRoom", "hasCamera", "maxConcurrentPets",
                "boardingCapacity", "seoH1", "seoMinDescription", "seoDescription", "seoTitle", "seoPictureAlt", "seoUrlText",
                "seoNoIndex", "seoNoFollow", "seoCanonical"});
  // Has isPersonal, serviceInSalon and the two pickup keys, and lacks typeIds, serviceOnline and
  // serviceInPerson.
  static const QStringList groomer =
      keysWith({"name", "isPersonal", "pictureId", "backgroundPictureId", "iconId", "phone", "addressValue", "stateId", "cityId",
                "neighborhoodId", "location", "summary", "description", "regulations", "establishedYear", "licenseNumber",
                "instagramUrl", "websiteUrl", "serviceAtHome", "serviceInSalon", "pickupAvailable", "pickupFee", "hasParking",
                "hasWaitingRoom", "hasCamera", "maxConcurrentPets", "seoH1", "seoMinDescription", "seoDescription", "seoTitle",
                "seoPictureAlt", "seoUrlText", "seoNoIndex", "seoNoFollow", "seoCanonical"});
  switch (d.role) {
    case RolePanelRole::coach: return coach;
    case RolePanelRole::groomer: return groomer;
    // The clinic leaves the switch for the last return, which also catches a role value outside
    // the three.
    case RolePanelRole::clinic: break;
  }
  return clinic;
}

// Gathers the flat ids the PUT is to carry, which the stored JSON may hold only inside nested
// objects: a neighborhood object with id 12 becomes neighborhoodId 12. An id that is not set is
// left out, not written as 0 or null, so it cannot overwrite a value already copied into the body.
QJsonObject RoleRepository::keptIds(const RoleProfile& profile) {
  QJsonObject ids;
  if (profile.stateId > 0) ids.insert(QStringLiteral("stateId"), profile.stateId);
  if (profile.cityId > 0) ids.insert(QStringLiteral("cityId"), profile.cityId);
  // Sent only for a role with centre types. An empty list is left out as well, so it does not wipe
  // what the raw profile held.
  if (profile.descriptor && profile.descriptor->centreTypes && !profile.typeIds.isEmpty())
    ids.insert(QStringLiteral("typeIds"), idArray(profile.typeIds));
  if (profile.pictureId) ids.insert(QStringLiteral("pictureId"), *profile.pictureId);
  if (profile.backgroundPictureId) ids.insert(QStringLiteral("backgroundPictureId"), *profile.backgroundPictureId);
  if (const auto id = flatOrNestedId(profile.raw, "neighborhoodId", "neighborhood")) ids.insert(QStringLiteral("neighborhoodId"), *id);
  if (const auto id = flatOrNestedId(profile.raw, "iconId", "icon")) ids.insert(QStringLiteral("iconId"), *id);
  return ids;
}

// Builds the body in layers, each overwriting the one before: stored keys, kept ids, the caller's
// fields, and last the profile's id. With a stored cityId of 5 and a field cityId of 9 the body
// says 9, while an "id" among the fields cannot redirect the write to another profile.
QJsonObject RoleRepository::mergedProfileBody(const RoleProfile& stored, const QJsonObject& fields) {
  QJsonObject body;
  // A profile without a descriptor is treated as a clinic.
  const RolePanelDescriptor& d = stored.descriptor ? *stored.descriptor : clinicPanel();
  // contains() separates a missing key from a null one: the missing key stays out of the body, the
  // null is sent back as null.
  for (const QString& key : preservedProfileKeys(d))
    if (stored.raw.contains(key)) body.insert(key, stored.raw.value(key));
  const QJsonObject ids = keptIds(stored);
  for (auto it = ids.begin(); it != ids.end(); ++it) body.insert(it.key(), it.value());
  for (auto it = fields.begin(); it != fields.end(); ++it) body.insert(it.key(), it.value());
  body.insert(QStringLiteral("id"), stored.id);
  return body;
}

// Shown when saveProfile() can neither find a state in the body nor derive one from the city;
// nothing has been sent at that point.
QString RoleRepository::missingStateText(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::coach: return QStringLiteral("استان و شهر مربی ثبت نشده است؛ از «ویرایش استان و شهر» آن\u200cها را انتخاب کنید.");
    case RolePanelRole::groomer: return QStringLiteral("استان و شهر آرایشگاه ثبت نشده است؛ از «ویرایش استان و شهر» آن\u200cها را انتخاب کنید.");
    case RolePanelRole::clinic: break;
  }
  return QStringLiteral("استان و شهر کلینیک ثبت نشده است؛ از «ویرایش استان و شهر» آن\u200cها را انتخاب کنید.");
}

QJsonObject RoleRepository::packageBody(const RolePanelDescriptor& d, qint64 serviceId, const RolePackage& package) {
  QJsonObject body;
  // The same test as in savePackage(): an id above 0 is a stored package, and a new one goes out
  // without an id.
  if (package.id > 0) body.insert(QStringLiteral("id"), package.id);
  body.insert(d.serviceKey, serviceId);
  body.insert(QStringLiteral("name"), package.name);
  if (d.modes.isEmpty()) {
    // A role without delivery modes prices the package itself.
    body.insert(QStringLiteral("price"), package.price);
    // Amounts read from outside may be beyond 64 bits: such a one counts as none, never a wild cast.
    const qint64 prepay = truncatedInteger(package.prePaymentPrice).value_or(0);
    const qint64 price = truncatedInteger(package.price).value_or(0);
    // sentPrepay() works on whole amounts, so it gets the truncated values, whereas "price" above
    // keeps the number as it was given.
    body.insert(QStringLiteral("prePaymentPrice"), double(sentPrepay(prepay, price)));
  } else {
    // With delivery modes the package itself carries the price of its cheapest row. The strict
    // comparison keeps the first of equal rows: of 300, 200 and 200 the second is taken. Its
    // prepayment comes from the same row, so the two amounts belong together.
    const RolePackageRow* cheapest = nullptr;
    for (const RolePackageRow& row : package.types)
      if (!cheapest || row.price < cheapest->price) cheapest = &row;
    // Without any rows the package's own amounts stand in.
    const double price = cheapest ? cheapest->price : package.price;
    const double prepay = cheapest ? cheapest->prePaymentPrice : package.prePaymentPrice;
    body.insert(QStringLiteral("price"), price);
    // A prepayment counts only strictly between 0 and the price. For a price of 200, 50 is sent as
    // 50, but 0, 200 or 250 are all sent as 200, the full price.
    body.insert(QStringLiteral("prePaymentPrice"), prepay > 0 && prepay < price ? prepay : price);
  }
  // The size keys go into the body itself, beside the other fields, not into a nested object.
  const QJsonObject sizes = petSizesBody(package.petSizes);
  for (auto it = sizes.begin(); it != sizes.end(); ++it) body.insert(it.key(), it.value());
  body.insert(QStringLiteral("discription"), package.description);
  if (!d.modes.isEmpty()) {
    QJsonArray types;
    for (const RolePackageRow& row : package.types) types.append(row.toJson());
    body.insert(QStringLiteral("types"), types);
  }
  // Without a picture the key is still sent, as null, rather than left out.
  body.insert(QStringLiteral("pictureId"), package.pictureId ? QJsonValue(*package.pictureId) : QJsonValue());
  return body;
}

// Narrows the catalogue twice: by the role's noun, then by the grooming flag. The order of the
// rows left over stays as filterAssistancesByRole() gave it.
QList<QJsonObject> RoleRepository::catalogRows(const RolePanelDescriptor& d, const QList<QJsonObject>& rows) {
  const bool grooming = d.role == RolePanelRole::groomer;
  QList<QJsonObject> out;
  for (const QJsonObject& row : filterAssistancesByRole(rows, d.noun, grooming)) {
    // Grooming entries belong to the groomer alone; the groomer drops the others.
    const QJsonValue isGrooming = row.value(QLatin1String("isGrooming"));
    // Only a real boolean can exclude a row: true is dropped for a clinic, false for a groomer. A
    // row whose flag is missing or null stays for every role.
    if (isGrooming.isBool() && isGrooming.toBool() != grooming) continue;
    out.append(row);
  }
  return out;
}

// --- Profile -------------------------------------------------------------------------------

QCoro::Task<QList<RoleProfile>> RoleRepository::loadProfiles() {
  auto self = shared_from_this();
  const QList<QJsonObject> rows = co_await loadProviderPanels(transport_.client(), descriptor_.noun);
  // Written only once the read has succeeded, so a failed list leaves the earlier text.
  // profileGone() also lists through here and so refreshes it.
  lookupInfo_ = QStringLiteral("فهرست مالک: ") + QString::number(rows.size());
  // Capturing `this` is enough, since readAll() runs the lambda before this coroutine ends and
  // `self` holds the object until then.
  co_return readAll<RoleProfile>(rows, [this](const QJsonObject& row) { return RoleProfile::fromJson(descriptor_, row); });
}

// The id of the answer is not checked here; withDetail() and saveProfile() compare it with the one
// they asked for before they use the result.
QCoro::Task<RoleProfile> RoleRepository::loadProfile(qint64 id) {
  auto self = shared_from_this();
  const QJsonValue answer = co_await transport_.get(paths_.profile + QLatin1Char('/') + idText(id));
  co_return RoleProfile::fromJson(descriptor_, RoleTransport::object(answer));
}

namespace {
// The detail's keys win over the list entry's, and keys only the list entry has survive. Only the
// top level is merged: a nested object or a null in the detail replaces the former value whole.
// Parsing the result again keeps the typed fields in step with `raw`.
RoleProfile merged(const RolePanelDescriptor& d, const RoleProfile& profile, const RoleProfile& detail) {
  QJsonObject raw = profile.raw;
  for (auto it = detail.raw.begin(); it != detail.raw.end(); ++it) raw.insert(it.key(), it.value());
  return RoleProfile::fromJson(d, raw);
}
}  // namespace

QCoro::Task<RoleProfile> RoleRepository::withDetail(RoleProfile profile) {
  auto self = shared_from_this();
  std::optional<RoleProfile> detail;
  try {
    detail = co_await loadProfile(profile.id);
  } catch (...) {
    // The session opens the list entry when the detail cannot be read.
  }
  // Both a failed read and an answer for another profile end with the list entry unchanged, so the
  // caller cannot tell from the result whether the detail was read.
  if (!detail || detail->id != profile.id) co_return profile;
  co_return merged(descriptor_, profile, *detail);
}

// Without a current profile this creates one from `fields` and returns the id in the answer.
// Otherwise it reads the stored profile, merges the fields into it, makes sure a state is present
// and sends the whole as a settled PUT.
QCoro::Task<qint64> RoleRepository::saveProfile(std::optional<RoleProfile> current, QJsonObject fields) {
  auto self = shared_from_this();
  if (!current) {
    // The creation is sent directly, without a read-back: there is no id yet to look for, and a
    // failure goes straight to the caller.
    const QJsonValue answer = co_await transport_.send(kPost, paths_.profile, fields);
    co_return RoleProfile::fromJson(descriptor_, RoleTransport::object(answer)).id;
  }
  // The PUT replaces the whole profile: only the detail holds every key it must send back.
  const RoleProfile detail = co_await loadProfile(current->id);
  // Stops before the PUT: a body built from an incomplete answer would replace stored values with
  // nothing.
  if (detail.id != current->id)
    throw ApiFailure(QStringLiteral("اطلاعات کامل پروفایل دریافت نشد؛ دوباره تلاش کنید."), kGet, paths_.profile, std::nullopt);
  const RoleProfile stored = merged(descriptor_, *current, detail);
  QJsonObject body = mergedProfileBody(stored, fields);
  // A body without a usable stateId is completed from the city by looking for the state that lists
  // it. If there is no city, or no state lists it, the save ends here with the text that sends the
  // user to the state and city form.
  if (!positiveNumber(body.value(QLatin1String("stateId")))) {
    std::optional<int> state;
    if (const auto city = positiveNumber(body.value(QLatin1String("cityId")))) state = co_await stateOfCity(int(*city));
    if (!state) throw ApiFailure(missingStateText(descriptor_), kPut, paths_.profile, std::nullopt);
    body.insert(QStringLiteral("stateId"), *state);
  }
  const qint64 id = stored.id;
  // Judged by the fields the caller changed, not by the whole body, so other keys the server
  // writes differently do not matter.
  const std::function<QCoro::Task<bool>()> holds = [self, id, fields]() { return self->profileHolds(id, fields); };
  co_await settled(QStringLiteral("profile:") + idText(id), kPut, paths_.profile, body, holds);
  co_return id;
}

// Compares raw JSON, so type and value must both match: a key missing from the detail is undefined
// and does not equal a sent null. With no fields at all the result is true.
QCoro::Task<bool> RoleRepository::profileHolds(qint64 id, QJsonObject fields) {
  auto self = shared_from_this();
  const RoleProfile detail = co_await loadProfile(id);
  for (auto it = fields.begin(); it != fields.end(); ++it)
    if (detail.raw.value(it.key()) != it.value()) co_return false;
  co_return true;
}

QCoro::Task<std::optional<int>> RoleRepository::stateOfCity(int cityId) {
  auto self = shared_from_this();
  const QList<CompanionLookupOption> states = co_await lookups_->loadStates();
  // Every state's cities are asked for at once.
  std::vector<QCoro::Task<QList<CompanionLookupOption>>> cities;
  cities.reserve(std::size_t(states.size()));
  // A QCoro task starts running when it is called, so this loop starts the requests and the next
  // one only collects their answers.
  for (const CompanionLookupOption& state : states) cities.push_back(lookups_->loadCities(state.id));
  std::optional<int> found;
  for (qsizetype i = 0; i < states.size(); ++i) {
    const QList<CompanionLookupOption> options = co_await std::move(cities[std::size_t(i)]);
    // The loop goes on after a match so that each started task is awaited before the vector goes
    // away. The first match in the order of the states is kept, and a failure of any awaited list
    // fails the whole search.
    if (!found && std::any_of(options.begin(), options.end(), [cityId](const CompanionLookupOption& o) { return o.id == cityId; }))
      found = states[i].id;
  }
  co_return found;
}

QCoro::Task<void> RoleRepository::setActive(qint64 id, bool active) {
  auto self = shared_from_this();
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}};
  // Reads the profile back and compares its active flag with the one sent.
  const std::function<QCoro::Task<bool>()> holds = [self, id, active]() { return self->activeHolds(id, active); };
  co_await settled(QStringLiteral("active:") + idText(id), kPut, paths_.profile + QStringLiteral("/Active"), body, holds);
}

QCoro::Task<void> RoleRepository::deleteProfile(qint64 id) {
  auto self = shared_from_this();
  const std::function<QCoro::Task<bool>()> holds = [self, id]() { return self->profileGone(id); };
  // The id travels in the query and the body is left undefined. Whether the deletion holds is
  // judged by the profile's absence from the owner's list, not by reading its detail.
  co_await settled(QStringLiteral("delete:") + idText(id), kDelete, paths_.profile + QStringLiteral("?id=") + idText(id), QJsonValue(QJsonValue::Undefined), holds);
}

QCoro::Task<void> RoleRepository::setPets(qint64 ownerId, QList<qint64> petIds) {
  auto self = shared_from_this();
  // Sends the complete list of pet ids; an empty list goes out as an empty array rather than a
  // missing key. The write has no read-back, so a lost answer is reported as a failure.
  const QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("petIds"), idArray(petIds)}};
  co_await put(paths_.profile + QStringLiteral("/Pets"), body);
}

QCoro::Task<QList<RolePicture>> RoleRepository::loadPictures(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  const QJsonValue answer = co_await transport_.get(paths_.picture, query);
  // The id kept is that of the gallery row, which deletePicture() takes, not that of the picture.
  // A row without a usable path stays in the list with an empty URL, so it can still be deleted.
  co_return readAll<RolePicture>(RoleTransport::list(answer), [](const QJsonObject& row) {
    const std::optional<QString> path = jsonPicturePath(row.value(QLatin1String("picture")));
    const std::optional<QString> url = path ? DioClient::fileUrl(*path) : std::nullopt;
    return RolePicture{jsonInteger(row.value(QLatin1String("id"))).value_or(0), url.value_or(QString())};
  });
}

// `rows` chooses which id is returned: true gives the gallery rows' own ids, false the ids of the
// pictures in them, flat or nested. Rows where that id cannot be read are skipped.
QCoro::Task<QList<qint64>> RoleRepository::galleryPictureIds(qint64 ownerId, bool rows) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  const QJsonValue answer = co_await transport_.get(paths_.picture, query);
  QList<qint64> ids;
  for (const QJsonObject& row : RoleTransport::list(answer)) {
    const QJsonValue picture = row.value(QLatin1String("picture"));
    const std::optional<qint64> id = rows ? jsonInteger(row.value(QLatin1String("id")))
                                          : jsonFirstPositiveId({row.value(QLatin1String("pictureId")), picture.toObject().value(QLatin1String("id"))});
    if (id) ids.append(*id);
  }
  co_return ids;
}

// One check for both directions. An added picture is looked for by its picture id and must be
// present; a deleted row is looked for by its row id and must be absent, where contains() false
// equals `present` false and the change holds.
QCoro::Task<bool> RoleRepository::galleryHolds(qint64 ownerId, qint64 id, bool rows, bool present) {
  auto self = shared_from_this();
  const QList<qint64> ids = co_await galleryPictureIds(ownerId, rows);
  co_return ids.contains(id) == present;
}

QCoro::Task<bool> RoleRepository::activeHolds(qint64 id, bool active) {
  auto self = shared_from_this();
  const RoleProfile stored = co_await loadProfile(id);
  co_return stored.active == active;
}

// An empty list counts as gone too, as none_of() is true for it. A failed list throws instead, so
// it is not mistaken for a deletion.
QCoro::Task<bool> RoleRepository::profileGone(qint64 id) {
  auto self = shared_from_this();
  const QList<RoleProfile> listed = co_await loadProfiles();
  co_return std::none_of(listed.begin(), listed.end(), [id](const RoleProfile& p) { return p.id == id; });
}

// Both sides pass through RoleZone::toJson(), so only what that writes is compared. Array equality
// depends on order: the same zones returned in another order count as not held.
QCoro::Task<bool> RoleRepository::zonesHold(qint64 ownerId, QJsonArray items) {
  auto self = shared_from_this();
  const QList<RoleZone> stored = co_await loadZones(ownerId);
  QJsonArray held;
  for (const RoleZone& zone : stored) held.append(zone.toJson());
  co_return held == items;
}

QCoro::Task<void> RoleRepository::addPicture(qint64 ownerId, qint64 pictureId) {
  auto self = shared_from_this();
  const QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("pictureId"), pictureId}, {QStringLiteral("label"), QString()}};
  // A POST sent again would attach the picture twice: a lost answer is read back.
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, pictureId]() { return self->galleryHolds(ownerId, pictureId, false, true); };
  co_await settled(QStringLiteral("gallery:") + idText(pictureId), kPost, paths_.picture, body, holds);
}

QCoro::Task<void> RoleRepository::deletePicture(qint64 id, qint64 ownerId) {
  auto self = shared_from_this();
  const QString path = paths_.picture + QStringLiteral("?id=") + idText(id);
  // The gallery can be listed only by its owner. Without an owner id there is nothing to read
  // back, so the deletion is sent directly and a lost answer stays a failure.
  if (ownerId <= 0) {
    co_await transport_.send(kDelete, path);
    co_return;
  }
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, id]() { return self->galleryHolds(ownerId, id, true, false); };
  co_await settled(QStringLiteral("gallery-row:") + idText(id), kDelete, path, QJsonValue(QJsonValue::Undefined), holds);
}

QCoro::Task<QString> RoleRepository::pictureRelativeUrl(qint64 pictureId) {
  auto self = shared_from_this();
  const QJsonValue answer = co_await transport_.get(QStringLiteral("/api/Common/Picture/") + idText(pictureId));
  const QString url = jsonText(RoleTransport::object(answer).value(QLatin1String("url")));
  // An empty path is reported as a failure here, so a caller that gets a result has text to work
  // with.
  if (url.isEmpty()) throw ApiFailure(kNoPictureUrl, kGet, QStringLiteral("/api/Common/Picture"));
  co_return url;
}

QCoro::Task<QJsonObject> RoleRepository::loadCurrentUser() {
  auto self = shared_from_this();
  co_return RoleTransport::object(co_await transport_.get(QStringLiteral("/api/EndUser/CurrentUser")));
}

// --- Look-ups ------------------------------------------------------------------------------

QCoro::Task<QList<CompanionLookupOption>> RoleRepository::loadStates() {
  // The look-ups below forward to lookups_, which this object owns alone; `self` keeps it alive
  // until their answer is in.
  auto self = shared_from_this();
  co_return co_await lookups_->loadStates();
}
QCoro::Task<QList<CompanionLookupOption>> RoleRepository::loadCities(int stateId) {
  auto self = shared_from_this();
  co_return co_await lookups_->loadCities(stateId);
}
QCoro::Task<QList<CompanionLookupOption>> RoleRepository::loadNeighborhoods(int cityId) {
  auto self = shared_from_this();
  co_return co_await lookups_->loadNeighborhoods(cityId);
}
QCoro::Task<QList<CompanionLookupOption>> RoleRepository::loadNeighborhoodsChecked(int cityId) {
  auto self = shared_from_this();
  co_return co_await lookups_->loadNeighborhoodsChecked(cityId);
}
QCoro::Task<QList<CompanionLookupOption>> RoleRepository::loadPets() {
  auto self = shared_from_this();
  co_return co_await lookups_->loadAvailablePetsLookup();
}
QCoro::Task<int> RoleRepository::uploadPicture(QByteArray bytes, QString fileName) {
  auto self = shared_from_this();
  co_return co_await lookups_->uploadPansionPicture(std::move(bytes), std::move(fileName));
}

// --- Reserve chat --------------------------------------------------------------------------

namespace {

// Coroutines over their own parameters: a capturing lambda coroutine would read its closure
// after the closure went.
QCoro::Task<int> roleChatUpload(std::weak_ptr<RoleRepository> weak, QByteArray bytes, QString fileName) {
  // The chat repository is owned by this repository and calls back into it. A weak pointer avoids
  // a cycle that would keep both alive for ever; once locked, the shared_ptr holds the repository
  // until the upload ends.
  const std::shared_ptr<RoleRepository> repository = weak.lock();
  // With the repository gone nothing is uploaded, and 0 is returned instead of an id.
  if (!repository) co_return 0;
  co_return co_await repository->uploadPicture(std::move(bytes), std::move(fileName));
}

QCoro::Task<qint64> roleChatUser(std::weak_ptr<RoleRepository> weak) {
  const std::shared_ptr<RoleRepository> repository = weak.lock();
  if (!repository) co_return 0;
  const QJsonObject user = co_await repository->loadCurrentUser();
  // An id that cannot be read becomes 0, the same value as when the repository is gone.
  co_return jsonInteger(user, {"id", "userId"}).value_or(0);
}

}  // namespace

std::shared_ptr<ReserveChatRepository> RoleRepository::chat() {
  // Null for a role whose descriptor has no chat, so callers must test the result. Otherwise one
  // instance is made on first use and shared from then on.
  if (!descriptor_.chat) return nullptr;
  if (!chat_) {
    const std::weak_ptr<RoleRepository> weak = weak_from_this();
    ReserveChatServices services;
    // These lambdas only start the coroutines above and hand over the weak pointer by value, so
    // nothing is read from the closure once the call has begun.
    services.upload = [weak](QByteArray bytes, QString fileName) { return roleChatUpload(weak, std::move(bytes), std::move(fileName)); };
    services.currentUserId = [weak] { return roleChatUser(weak); };
    chat_ = std::make_shared<ReserveChatRepository>(transport_.client(), ReserveChatPaths::ofNoun(descriptor_.noun), std::move(services));
  }
  return chat_;
}

// --- Services and packages -----------------------------------------------------------------

QCoro::Task<QList<RoleService>> RoleRepository::loadServices(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  // Every page: the list answers in pages of 100, and a venue may hold more services.
  const QList<QJsonObject> rows = co_await transport_.all(paths_.service, query);
  co_return readAll<RoleService>(rows, [this](const QJsonObject& row) { return RoleService::fromJson(descriptor_, row); });
}

QCoro::Task<QList<RoleCatalogItem>> RoleRepository::loadCatalog() {
  auto self = shared_from_this();
  // The role and the grooming flag are asked of the server, and catalogRows() applies them again
  // to what comes back.
  const QueryItems query{{QStringLiteral("providerRole"), descriptor_.noun}, {QStringLiteral("IsGrooming"), queryFlag(descriptor_.role == RolePanelRole::groomer)}};
  const QList<QJsonObject> rows = co_await transport_.all(
      QStringLiteral("/api/Assistance"), query);
  // Counts the rows as received, before catalogRows() drops any, so the number may be higher than
  // that of the items returned.
  catalogInfo_ = QStringLiteral("کاتالوگ: ") + QString::number(rows.size()) + QStringLiteral(" مورد دریافت شد.");
  co_return readAll<RoleCatalogItem>(catalogRows(descriptor_, rows), [](const QJsonObject& row) { return RoleCatalogItem::fromJson(row); });
}

// Returns the new service's id as parsed from the answer. The creation has no read-back, so after
// a lost answer the caller has only the failure and must reload the services to see whether it was
// stored.
QCoro::Task<qint64> RoleRepository::addService(qint64 ownerId, qint64 assistanceId, qint64 durationMinutes, QString description) {
  auto self = shared_from_this();
  const QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("assistanceId"), assistanceId}, {QStringLiteral("durationMinutes"), durationMinutes}, {QStringLiteral("description"), description}};
  const QJsonValue answer = co_await transport_.send(
      kPost, paths_.service, body);
  co_return RoleService::fromJson(descriptor_, RoleTransport::object(answer)).id;
}

QCoro::Task<void> RoleRepository::updateService(qint64 id, qint64 ownerId, qint64 assistanceId, qint64 durationMinutes, QString description) {
  auto self = shared_from_this();
  // The body carries the owner, the catalogue entry, the duration and the description together, so
  // the caller has to pass the unchanged values as well.
  const QJsonObject body{{QStringLiteral("id"), id},
                                           {descriptor_.ownerKey, ownerId},
                                           {QStringLiteral("assistanceId"), assistanceId},
                                           {QStringLiteral("durationMinutes"), durationMinutes},
                                           {QStringLiteral("description"), description}};
  co_await put(paths_.service, body);
}

QCoro::Task<qint64> RoleRepository::savePackage(qint64 serviceId, RolePackage package) {
  auto self = shared_from_this();
  const QJsonObject body = packageBody(descriptor_, serviceId, package);
  const QString path = paths_.service + QStringLiteral("/Package");
  // An id above 0 updates that package and returns the same id without looking at the answer.
  // Otherwise the package is created and its id comes from the answer. packageBody() includes or
  // omits the id by the same test, so method and body agree.
  if (package.id > 0) {
    co_await put(path, body);
    co_return package.id;
  }
  const QJsonValue answer = co_await transport_.send(kPost, path, body);
  co_return RolePackage::fromJson(descriptor_, RoleTransport::object(answer)).id;
}

QCoro::Task<void> RoleRepository::deletePackage(qint64 id) {
  auto self = shared_from_this();
  // Sent directly: unlike deleteProfile() or deleteStaff(), there is no read-back, and any failure
  // reaches the caller as it is.
  co_await transport_.send(kDelete, paths_.service + QStringLiteral("/Package?id=") + idText(id));
}

QCoro::Task<void> RoleRepository::setServiceUsers(qint64 serviceId, QList<qint64> userIds) {
  auto self = shared_from_this();
  // Sends the complete list of the service's users under the role's own service key; an empty
  // selection is sent as an empty array.
  const QJsonObject body{{descriptor_.serviceKey, serviceId}, {QStringLiteral("userIds"), idArray(userIds)}};
  co_await put(paths_.service + QStringLiteral("/Users"), body);
}

QCoro::Task<void> RoleRepository::setPackageActive(qint64 id, bool active) {
  auto self = shared_from_this();
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}};
  // Differs from setServiceActive() only in the path, so the id here must be a package's and not a
  // service's.
  co_await put(paths_.service + QStringLiteral("/Package/Active"), body);
}

QCoro::Task<void> RoleRepository::setServiceActive(qint64 id, bool active) {
  auto self = shared_from_this();
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}};
  co_await put(paths_.service + QStringLiteral("/Active"), body);
}

QCoro::Task<void> RoleRepository::deleteService(qint64 id) {
  auto self = shared_from_this();
  co_await transport_.send(kDelete, paths_.service + QStringLiteral("?id=") + idText(id));
}

// --- Hours and zones -----------------------------------------------------------------------

QCoro::Task<QList<RoleTimeRange>> RoleRepository::loadTimes(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  const QJsonValue answer = co_await transport_.get(paths_.times, query);
  co_return readAll<RoleTimeRange>(RoleTransport::list(answer), [](const QJsonObject& row) { return RoleTimeRange::fromJson(row); });
}

// The ranges are turned into JSON once, and the same array is both sent and later compared with
// the stored one, so the check cannot drift from what was sent.
QCoro::Task<void> RoleRepository::saveTimes(qint64 ownerId, QList<RoleTimeRange> ranges) {
  auto self = shared_from_this();
  QJsonArray items;
  for (const RoleTimeRange& range : ranges) items.append(range.toJson());
  const QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("items"), items}};
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, items]() { return self->timesHold(ownerId, items); };
  co_await settled(QStringLiteral("times:") + idText(ownerId), kPut, paths_.times, body, holds);
}

// Stored ranges are read and written out again by the same toJson() before they are compared. The
// comparison depends on order and on the number of entries, so an extra stored range also means
// not held.
QCoro::Task<bool> RoleRepository::timesHold(qint64 ownerId, QJsonArray wanted) {
  auto self = shared_from_this();
  const QList<RoleTimeRange> ranges = co_await loadTimes(ownerId);
  QJsonArray stored;
  for (const RoleTimeRange& range : ranges) stored.append(range.toJson());
  co_return stored == wanted;
}

QCoro::Task<QList<RoleZone>> RoleRepository::loadZones(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  const QJsonValue answer = co_await transport_.get(paths_.zones, query);
  co_return readAll<RoleZone>(RoleTransport::list(answer), [](const QJsonObject& row) { return RoleZone::fromJson(row); });
}

QCoro::Task<void> RoleRepository::saveZones(qint64 ownerId, QList<RoleZone> zones) {
  auto self = shared_from_this();
  QJsonArray items;
  for (const RoleZone& zone : zones) items.append(zone.toJson());
  const QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("items"), items}};
  // Works as saveTimes() does: the array that was sent is the one zonesHold() compares with.
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, items]() { return self->zonesHold(ownerId, items); };
  co_await settled(QStringLiteral("zones:") + idText(ownerId), kPut, paths_.zones, body, holds);
}

// --- Team and invitations ------------------------------------------------------------------

QCoro::Task<QList<RoleStaff>> RoleRepository::loadStaff(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  const QJsonValue answer = co_await transport_.get(paths_.staff, query);
  co_return readAll<RoleStaff>(RoleTransport::list(answer), [](const QJsonObject& row) { return RoleStaff::fromJson(row); });
}

// Reads the team once and leaves the judgement to `rule`, so the four staff writes differ only in
// their rule. A failed read throws and `rule` is not asked.
QCoro::Task<bool> RoleRepository::staffHolds(qint64 ownerId, std::function<bool(const QList<RoleStaff>&)> rule) {
  auto self = shared_from_this();
  const QList<RoleStaff> staff = co_await loadStaff(ownerId);
  co_return rule(staff);
}

namespace {

// The pointer leads into the list passed in, so it may be used only while that list lives and
// stays unchanged. Null means no member has the id.
const RoleStaff* memberOf(const QList<RoleStaff>& staff, qint64 id) {
  const auto it = std::find_if(staff.cbegin(), staff.cend(), [id](const RoleStaff& s) { return s.id == id; });
  return it == staff.cend() ? nullptr : &*it;
}

// Takes its own copy, so the caller's list keeps its order. Sorted, the lists 2, 1 and 1, 2
// compare as equal, while a repeated id still makes a difference.
QList<qint64> sortedIds(QList<qint64> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// Each staff write settles a lost answer by reading the team back: the invited mobile listed, the
// member gone, or its switch or roles as sent.
QCoro::Task<void> RoleRepository::inviteStaff(qint64 ownerId, QString mobile, QList<qint64> expertiseIds) {
  auto self = shared_from_this();
  QJsonObject body{{descriptor_.ownerKey, ownerId}, {QStringLiteral("mobile"), mobile}};
  // Without a chosen expertise the key is left out, whereas setStaffExpertise() sends an empty
  // array.
  if (!expertiseIds.isEmpty()) body.insert(QStringLiteral("expertiseIds"), idArray(expertiseIds));
  // A declined member asked again shows as waiting once the invitation holds.
  const std::function<bool(const QList<RoleStaff>&)> rule = [mobile](const QList<RoleStaff>& staff) {
    // The mobile is compared character by character, so the invitation is recognised only if the
    // server lists the number as it was sent. Any member whose userAccept is not false counts, one
    // who has already accepted included.
    return std::any_of(staff.cbegin(), staff.cend(), [&](const RoleStaff& s) { return s.mobile == mobile && s.userAccept != false; });
  };
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, rule]() { return self->staffHolds(ownerId, rule); };
  // There is no staff id yet, so the key is made of the owner and the mobile; invitations of two
  // numbers are kept apart.
  co_await settled(QStringLiteral("staff-invite:") + idText(ownerId) + QLatin1Char(':') + mobile, kPost, paths_.staff, body, holds);
}

QCoro::Task<void> RoleRepository::deleteStaff(qint64 ownerId, qint64 id) {
  auto self = shared_from_this();
  // Absence from the team is the wanted result, so an empty team satisfies the rule as well.
  const std::function<bool(const QList<RoleStaff>&)> rule = [id](const QList<RoleStaff>& staff) { return !memberOf(staff, id); };
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, rule]() { return self->staffHolds(ownerId, rule); };
  co_await settled(QStringLiteral("staff-delete:") + idText(id), kDelete, paths_.staff + QStringLiteral("?id=") + idText(id),
                   QJsonValue(QJsonValue::Undefined), holds);
}

QCoro::Task<void> RoleRepository::setStaffActive(qint64 ownerId, qint64 id, bool active) {
  auto self = shared_from_this();
  const std::function<bool(const QList<RoleStaff>&)> rule = [id, active](const QList<RoleStaff>& staff) {
    const RoleStaff* member = memberOf(staff, id);
    // A member no longer in the team does not count as switched, whichever way the switch was
    // meant to go.
    return member && member->active == active;
  };
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, rule]() { return self->staffHolds(ownerId, rule); };
  // Both values travel in the query and the body is left undefined, unlike setActive(), which
  // sends them as a body.
  co_await settled(QStringLiteral("staff-active:") + idText(id), kPut,
                   paths_.staff + QStringLiteral("/Active?id=") + idText(id) + QStringLiteral("&active=") + queryFlag(active),
                   QJsonValue(QJsonValue::Undefined), holds);
}

QCoro::Task<void> RoleRepository::setStaffExpertise(qint64 ownerId, qint64 id, QList<qint64> expertiseIds) {
  auto self = shared_from_this();
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("expertiseIds"), idArray(expertiseIds)}};
  // The wanted ids are sorted once when the rule is made and the stored ones at each check, so the
  // order in which the server lists roles does not matter.
  const std::function<bool(const QList<RoleStaff>&)> rule = [id, wanted = sortedIds(expertiseIds)](const QList<RoleStaff>& staff) {
    const RoleStaff* member = memberOf(staff, id);
    return member && sortedIds(member->expertiseIds) == wanted;
  };
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, rule]() { return self->staffHolds(ownerId, rule); };
  co_await settled(QStringLiteral("staff-expertise:") + idText(id), kPut, paths_.staff + QStringLiteral("/Expertise"), body, holds);
}

QCoro::Task<QList<QPair<qint64, QString>>> RoleRepository::loadExpertises() {
  auto self = shared_from_this();
  // Asks for one page of 100 entries, so the result holds what that page contains.
  const QueryItems query{{QStringLiteral("ProviderRole"), descriptor_.noun},
                                                                                      {QStringLiteral("PageIndex"), QStringLiteral("1")},
                                                                                      {QStringLiteral("PageSize"), QStringLiteral("100")}};
  const QJsonValue answer = co_await transport_.get(QStringLiteral("/api/Expertise"), query);
  QList<QPair<qint64, QString>> out;
  for (const QJsonObject& row : RoleTransport::list(answer)) {
    const QJsonValue id = row.value(QLatin1String("id"));
    // A missing or null id is tolerated and the row is skipped below, as it reads as 0. An id of
    // another type, such as the text "12", fails the whole list instead of silently losing an
    // entry.
    if (!id.isDouble() && !id.isNull() && !id.isUndefined())
      throw JsonTypeError(QStringLiteral("id"));
    const qint64 n = truncatedInteger(id.toDouble()).value_or(0);
    if (n > 0) out.append({n, jsonText(row.value(QLatin1String("name")))});
  }
  co_return out;
}

QCoro::Task<QList<RoleInvite>> RoleRepository::loadInvites() {
  auto self = shared_from_this();
  const QJsonValue answer = co_await transport_.get(paths_.invite);
  co_return readAll<RoleInvite>(RoleTransport::list(answer),
                                [this](const QJsonObject& row) { return RoleInvite::fromJson(descriptor_.inviteKind, row); });
}

// Either answer removes the invitation, so its absence from a fresh read says the answer holds.
QCoro::Task<void> RoleRepository::answerInvite(qint64 id, bool accept) {
  auto self = shared_from_this();
  const std::function<QCoro::Task<bool>()> holds = [self, id]() { return self->inviteGone(id); };
  // The key is the same for accepting and declining, so both answers to one invitation share one
  // entry in doubts_.
  co_await settled(QStringLiteral("invite:") + idText(id), kPut,
                   paths_.invite + QStringLiteral("?id=") + idText(id) + QStringLiteral("&accept=") + queryFlag(accept),
                   QJsonValue(QJsonValue::Undefined), holds);
}

QCoro::Task<bool> RoleRepository::inviteGone(qint64 id) {
  auto self = shared_from_this();
  const QList<RoleInvite> invites = co_await loadInvites();
  // An empty list means the invitation is gone; a failed read throws and gives no verdict.
  co_return std::none_of(invites.cbegin(), invites.cend(), [id](const RoleInvite& i) { return i.id == id; });
}

// --- Reserves ------------------------------------------------------------------------------

QCoro::Task<QList<RoleReserve>> RoleRepository::loadReserves(qint64 ownerId, std::optional<qint64> ownerDecision) {
  auto self = shared_from_this();
  // Only paid reserves are asked for. The decision filter is added only when given, so without it
  // reserves of every decision come back; the session passes 1 for its pending count.
  QueryItems query{{descriptor_.ownerKey, idText(ownerId)}, {QStringLiteral("onlyPaid"), queryFlag(true)}};
  if (ownerDecision) query.append({QStringLiteral("ownerDecision"), idText(*ownerDecision)});
  // Read from the replies' bytes: the longest list of the panels.
  const std::vector<JsonBytesDocument> pages = co_await transport_.allPages(paths_.reserve, query);
  QList<RoleReserve> reserves;
  for (const JsonBytesDocument& page : pages)
    for (const JsonBytesValue& row : RoleTransport::rows(page))
      if (row.isObject()) reserves.append(RoleReserve::fromJson(descriptor_, row.toObject()));
  co_return reserves;
}

QCoro::Task<RoleReserve> RoleRepository::loadReserve(qint64 id) {
  auto self = shared_from_this();
  const QString own = reserveBase() + QLatin1Char('/') + idText(id);
  // The groomer has no fallback; an owner who is also an operator of the clinic or trainer opens
  // the reserve from either side.
  const bool fallback = !asOperator() && descriptor_.role != RolePanelRole::groomer;
  QJsonValue answer;
  // The failure is stored because C++ does not allow co_await inside a catch handler, and the
  // second request has to be awaited.
  std::exception_ptr first;
  try {
    answer = co_await transport_.get(own);
  } catch (...) {
    first = std::current_exception();
  }
  if (first) {
    if (!fallback) std::rethrow_exception(first);
    bool found = false;
    try {
      answer = co_await transport_.get(paths_.operatorReserve + QLatin1Char('/') + idText(id));
      found = true;
    } catch (...) {
    }
    // If both sides fail the first failure is reported: it belongs to the path the caller really
    // uses, and the second would only hide the reason.
    if (!found) std::rethrow_exception(first);
  }
  co_return RoleReserve::fromJson(descriptor_, RoleTransport::object(answer));
}

// Sends a reserve decision once and finds out what became of it. If the connection breaks after an
// approval but the reserve then reads as approved, the call returns normally. `stored` must be
// true only for the state the decision leads to, or an unsent decision would pass as done.
QCoro::Task<void> RoleRepository::decide(qint64 id, QString path, QJsonValue body, std::function<bool(const RoleReserve&)> stored) {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    co_await put(path, body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // A failure with a known outcome, such as a plain refusal, goes to the caller at once; reading
  // the reserve would add nothing.
  if (!writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  // The server may hold the decision all the same: its reserve tells, and nothing is sent again.
  std::optional<RoleReserve> reserve;
  try {
    reserve = co_await loadReserve(id);
  } catch (...) {
  }
  // The write is in doubt and the reserve cannot be read either, so the caller gets a text of its
  // own for an unknown result rather than a claim that the decision failed.
  if (!reserve) throw ApiFailure(kDecisionUnknown, kPut, path);
  if (stored(*reserve)) co_return;
  // The reserve was read and does not show the decision, so the original failure stands.
  std::rethrow_exception(failure);
}

// Each caller names its path, body and rule before awaiting: g++ 12 destroys the temporaries of a
// co_await's arguments twice.
using StoredRule = std::function<bool(const RoleReserve&)>;

QCoro::Task<void> RoleRepository::approve(qint64 id) {
  auto self = shared_from_this();
  const QString path = reserveBase() + QStringLiteral("/Approve?id=") + idText(id);
  const StoredRule stored = [](const RoleReserve& r) {
    const RoleReserveState state = r.state();
    // A reserve may have moved on to done before it is read back, and that also means the approval
    // was stored.
    return state == RoleReserveState::approved || state == RoleReserveState::done;
  };
  co_await decide(id, path, QJsonValue(QJsonValue::Undefined), stored);
}

QCoro::Task<void> RoleRepository::reject(qint64 id, QString reason) {
  auto self = shared_from_this();
  const QString path = reserveBase() + QStringLiteral("/Reject");
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("reason"), reason}};
  // Only the rejected state counts; a reserve cancelled in the meantime leaves the original
  // failure in place.
  const StoredRule stored = [](const RoleReserve& r) { return r.state() == RoleReserveState::rejected; };
  co_await decide(id, path, body, stored);
}

QCoro::Task<void> RoleRepository::cancel(qint64 id, QString reason) {
  auto self = shared_from_this();
  const QString path = reserveBase() + QStringLiteral("/Cancel");
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("reason"), reason}};
  // Tests the cancel flag itself rather than the derived state that approve() and reject() use.
  const StoredRule stored = [](const RoleReserve& r) { return r.isCancel; };
  std::exception_ptr failure;
  try {
    co_await decide(id, path, body, stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The operator's own text came first in the transport.
  const std::optional<int> status = statusOf(failure);
  // For an owner, 404 and 405 are taken to mean that cancelling is not offered, and get a text
  // saying so. A failure without a status matches neither number and is passed on unchanged, as is
  // any failure in operator mode.
  if (!asOperator() && (status == 404 || status == 405)) throw ApiFailure(kCancelUnsupported, kPut, path, status);
  std::rethrow_exception(failure);
}

QCoro::Task<void> RoleRepository::reschedule(qint64 id, QDateTime newDoDate) {
  auto self = shared_from_this();
  const QString wanted = rescheduleText(newDoDate);
  const QString path = reserveBase() + QStringLiteral("/Reschedule");
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("newDoDate"), wanted}};
  // The stored date goes through the same text form, so time zone and seconds do not matter:
  // 10:30:20 asked and 10:30:00 stored count as equal. A reserve without a date does not hold the
  // change.
  const StoredRule stored = [wanted](const RoleReserve& r) { return r.doDate && rescheduleText(*r.doDate) == wanted; };
  co_await decide(id, path, body, stored);
}

QCoro::Task<void> RoleRepository::assign(qint64 id, std::optional<qint64> assigneeUserId) {
  auto self = shared_from_this();
  // No assignee is sent as an explicit null, which removes the assignment, and is compared as 0
  // when the reserve is read back.
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("assigneeUserId"), assigneeUserId ? QJsonValue(*assigneeUserId) : QJsonValue()}};
  // Built on the provider's path in either mode, while the other decisions use reserveBase().
  const QString path = paths_.reserve + QStringLiteral("/Assign");
  const qint64 wanted = assigneeUserId.value_or(0);
  const StoredRule stored = [wanted](const RoleReserve& r) { return r.assigneeUserId == wanted; };
  co_await decide(id, path, body, stored);
}

QCoro::Task<void> RoleRepository::complete(qint64 id, ReserveCompleteInput input) {
  auto self = shared_from_this();
  // Called only to make sure completion_ exists; the shared_ptr copied next keeps it alive while
  // the completion runs.
  completion();
  const std::shared_ptr<ReserveCompletionRepository> completing = completion_;
  // The completion goes to its own repository and not through decide(), so the read-back of a
  // doubtful decision does not apply here. The path is passed in because it depends on the mode.
  co_await completing->complete(descriptor_.reserveKind, id, std::move(input), reserveBase() + QStringLiteral("/Complete?id=") + idText(id));
}

// --- Reviews and settlements ---------------------------------------------------------------

QCoro::Task<QList<RoleReview>> RoleRepository::loadReviews(qint64 ownerId) {
  auto self = shared_from_this();
  const QueryItems query{{descriptor_.ownerKey, idText(ownerId)}};
  // Reads every page, which reviewHolds() needs too: an answered review may be on any of them.
  const QList<QJsonObject> rows = co_await transport_.all(paths_.review, query);
  co_return readAll<RoleReview>(rows, [](const QJsonObject& row) { return RoleReview::fromJson(row); });
}

QCoro::Task<void> RoleRepository::answerReview(qint64 ownerId, qint64 id, QString answer) {
  auto self = shared_from_this();
  const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("answer"), answer}};
  // The key and the body name only the review; the owner is needed for reading the reviews back.
  const std::function<QCoro::Task<bool>()> holds = [self, ownerId, id, answer]() { return self->reviewHolds(ownerId, id, answer); };
  co_await settled(QStringLiteral("review:") + idText(id), kPut, paths_.review + QStringLiteral("/Answer"), body, holds);
}

QCoro::Task<bool> RoleRepository::reviewHolds(qint64 ownerId, qint64 id, QString answer) {
  auto self = shared_from_this();
  const QList<RoleReview> reviews = co_await loadReviews(ownerId);
  // The answer is sent as typed but compared trimmed: " ok " sent and "ok" stored count as equal.
  // Only the ends are trimmed, so any other change to the text means not held.
  co_return std::any_of(reviews.cbegin(), reviews.cend(), [&](const RoleReview& r) { return r.id == id && r.answer == answer.trimmed(); });
}

QCoro::Task<QList<RoleSettlement>> RoleRepository::loadSettlements() {
  auto self = shared_from_this();
  // No owner is named in the request, unlike the other lists of the panel that belong to a venue.
  const QList<QJsonObject> rows = co_await transport_.all(paths_.settlement);
  co_return readAll<RoleSettlement>(rows, [](const QJsonObject& row) { return RoleSettlement::fromJson(row); });
}

QCoro::Task<QList<RoleSettlementItem>> RoleRepository::loadSettlementItems(qint64 settlementId) {
  auto self = shared_from_this();
  // The items of one settlement come in a single answer, read without paging.
  const QJsonValue answer = co_await transport_.get(paths_.settlement + QLatin1Char('/') + idText(settlementId) + QStringLiteral("/Items"));
  co_return readAll<RoleSettlementItem>(RoleTransport::list(answer), [](const QJsonObject& row) { return RoleSettlementItem::fromJson(row); });
}

}  // namespace brivel
