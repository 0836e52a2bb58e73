/*
 * Builds a reserve from one JSON row and answers what the panels ask of it: its state, the actions
 * open at a given time, and its texts. One template serves both Qt's objects and the byte reader:
 * readRow() collects the known keys into an array indexed by Key, and reserveOf() converts that
 * array field by field, handing booked lines to fillItem() and a linked trip to tripOf().
 * Thread-local caches carry the descriptor's key positions and repeated texts and dates from one
 * row to the next, so they need no lock. The enums and their key tables must stay in step, since a
 * position in one is used as an index in the other.
 */
#include "app/features/role_panel/domain/role_reserve.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_key_switch.h"
#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_json.h"

namespace brivel {
namespace {

using namespace role_json;

// The reserve's keys, sorted, read in one pass over the row (jsonReadFields).
enum Key : std::size_t {
  k_addressValue,
  k_assigneeName,
  k_assigneeUserId,
  k_booker,
  k_bookerEmail,
  k_bookerImageUrl,
  k_bookerMobile,
  k_bookerName,
  k_bookerNote,
  k_bookerPictureUrl,
  k_callEndDate,
  k_cancelDetail,
  k_clinicId,
  k_clinicServiceId,
  k_clinicServicePackageId,
  k_coachId,
  k_coachServiceId,
  k_coachServicePackageId,
  k_commissionCalculated,
  k_commissionPercent,
  k_completeDetail,
  k_completedAt,
  k_createDate,
  k_dailyPrice,
  k_debtAmount,
  k_debtPaidDate,
  k_doDate,
  k_doneDate,
  k_durationMinutes,
  k_endDate,
  k_finalAmount,
  k_finalProviderShare,
  k_finalSiteShare,
  k_groomerId,
  k_groomerServiceId,
  k_groomerServicePackageId,
  k_id,
  k_isCancel,
  k_isHomeService,
  k_items,
  k_mode,
  k_onlineAmount,
  k_originalDoDate,
  k_ownerApprovalDeadline,
  k_ownerDecision,
  k_ownerDecisionReason,
  k_packageName,
  k_packagePrice,
  k_paidDate,
  k_payAtVenue,
  k_paymentPrice,
  k_permitted,
  k_pet,
  k_petItems,
  k_petName,
  k_petVolanTrip,
  k_pets,
  k_pickupRequested,
  k_price,
  k_providerShare,
  k_rebatePrice,
  k_receivedAtVenue,
  k_rescheduleCount,
  k_reserveCode,
  k_serviceName,
  k_settlementBalance,
  k_siteShare,
  k_status,
  k_stayDays,
  k_userPet,
  k_userPetId,
  k_userPets,
  k_walletPrice,
  // Has to stay last: its value is the number of keys before it and sizes both the table and the
  // value arrays.
  kKeyCount
};
// Entry n must spell the key of enumerator n in Key, so a new key goes in at the same place in
// both lists. A shifted entry would fill one field from another's value, and a forgotten one still
// compiles, because std::array accepts fewer initializers than its size.
constexpr std::array<QLatin1StringView, kKeyCount> kKeys{
    QLatin1StringView("addressValue"),
    QLatin1StringView("assigneeName"),
    QLatin1StringView("assigneeUserId"),
    QLatin1StringView("booker"),
    QLatin1StringView("bookerEmail"),
    QLatin1StringView("bookerImageUrl"),
    QLatin1StringView("bookerMobile"),
    QLatin1StringView("bookerName"),
    QLatin1StringView("bookerNote"),
    QLatin1StringView("bookerPictureUrl"),
    QLatin1StringView("callEndDate"),
    QLatin1StringView("cancelDetail"),
    QLatin1StringView("clinicId"),
    QLatin1StringView("clinicServiceId"),
    QLatin1StringView("clinicServicePackageId"),
    QLatin1StringView("coachId"),
    QLatin1StringView("coachServiceId"),
    QLatin1StringView("coachServicePackageId"),
    QLatin1StringView("commissionCalculated"),
    QLatin1StringView("commissionPercent"),
    QLatin1StringView("completeDetail"),
    QLatin1StringView("completedAt"),
    QLatin1StringView("createDate"),
    QLatin1StringView("dailyPrice"),
    QLatin1StringView("debtAmount"),
    QLatin1StringView("debtPaidDate"),
    QLatin1StringView("doDate"),
    QLatin1StringView("doneDate"),
    QLatin1StringView("durationMinutes"),
    QLatin1StringView("endDate"),
    QLatin1StringView("finalAmount"),
    QLatin1StringView("finalProviderShare"),
    QLatin1StringView("finalSiteShare"),
    QLatin1StringView("groomerId"),
    QLatin1StringView("groomerServiceId"),
    QLatin1StringView("groomerServicePackageId"),
    QLatin1StringView("id"),
    QLatin1StringView("isCancel"),
    QLatin1StringView("isHomeService"),
    QLatin1StringView("items"),
    QLatin1StringView("mode"),
    QLatin1StringView("onlineAmount"),
    QLatin1StringView("originalDoDate"),
    QLatin1StringView("ownerApprovalDeadline"),
    QLatin1StringView("ownerDecision"),
    QLatin1StringView("ownerDecisionReason"),
    QLatin1StringView("packageName"),
    QLatin1StringView("packagePrice"),
    QLatin1StringView("paidDate"),
    QLatin1StringView("payAtVenue"),
    QLatin1StringView("paymentPrice"),
    QLatin1StringView("permitted"),
    QLatin1StringView("pet"),
    QLatin1StringView("petItems"),
    QLatin1StringView("petName"),
    QLatin1StringView("petVolanTrip"),
    QLatin1StringView("pets"),
    QLatin1StringView("pickupRequested"),
    QLatin1StringView("price"),
    QLatin1StringView("providerShare"),
    QLatin1StringView("rebatePrice"),
    QLatin1StringView("receivedAtVenue"),
    QLatin1StringView("rescheduleCount"),
    QLatin1StringView("reserveCode"),
    QLatin1StringView("serviceName"),
    QLatin1StringView("settlementBalance"),
    QLatin1StringView("siteShare"),
    QLatin1StringView("status"),
    QLatin1StringView("stayDays"),
    QLatin1StringView("userPet"),
    QLatin1StringView("userPetId"),
    QLatin1StringView("userPets"),
    QLatin1StringView("walletPrice")};
constexpr JsonKeySwitch<kKeyCount> kKeySwitch(kKeys);

// The row's keys in one pass over its members.
void readRow(const JsonBytesObject& json, std::array<JsonBytesValue, kKeyCount>& v) {
  json.forEach([&v](const JsonBytesValue& key, const JsonBytesValue& value) {
    // find() gives the key's position in kKeys, which is also its Key value; members the table
    // does not know are passed over.
    const int at = kKeySwitch.find(key);
    if (at != JsonKeySwitch<kKeyCount>::npos) v[std::size_t(at)] = value;
  });
}
void readRow(const QJsonObject& json, std::array<QJsonValue, kKeyCount>& v) {
  // jsonReadFields takes at most 64 keys a pass.
  constexpr std::size_t kHalf = kKeyCount / 2;
  // The keys and the values are cut at the same point, so position n in one span still belongs to
  // position n in the other. The 73 keys go as 36 and then 37; two passes would stop being enough
  // beyond 128 keys.
  const std::span<const QLatin1StringView> keys(kKeys);
  const std::span<QJsonValue> into(v);
  jsonReadFields(json, keys.first(kHalf), into.first(kHalf));
  jsonReadFields(json, keys.subspan(kHalf), into.subspan(kHalf));
}

const QString kDefaultBooker = QStringLiteral("مشتری بریول");
// Joins pet, service and package names into one line of text.
const QString kNames = QStringLiteral("، ");

// The readers below are written once for Qt's objects and the byte reader's (json_bytes.h).
template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1StringView("")));

// A booked line's keys, sorted: its fields, every role's service and package keys and the
// picture keys, read in one pass (a line was some fourteen look-ups).
enum ItemKey : std::size_t {
  i_bookerPicture,
  i_clinicServiceId,
  i_clinicServicePackageId,
  i_coachServiceId,
  i_coachServicePackageId,
  i_durationMinutes,
  i_groomerServiceId,
  i_groomerServicePackageId,
  i_imageUrl,
  i_packageImageUrl,
  i_packageName,
  i_packagePictureUrl,
  i_packagePrice,
  i_picture,
  i_pictureUrl,
  i_serviceName,
  i_status,
  i_userPetPictures,
  // Must stay last, as the count of the keys above, and must stay within 64, because each key also
  // has its own bit in a quint64 mask.
  kItemKeyCount
};
// Same order as ItemKey, entry for entry; the picture mask below depends on these positions too.
constexpr std::array<QLatin1StringView, kItemKeyCount> kItemKeys{
    QLatin1StringView("bookerPicture"),
    QLatin1StringView("clinicServiceId"),
    QLatin1StringView("clinicServicePackageId"),
    QLatin1StringView("coachServiceId"),
    QLatin1StringView("coachServicePackageId"),
    QLatin1StringView("durationMinutes"),
    QLatin1StringView("groomerServiceId"),
    QLatin1StringView("groomerServicePackageId"),
    QLatin1StringView("imageUrl"),
    QLatin1StringView("packageImageUrl"),
    QLatin1StringView("packageName"),
    QLatin1StringView("packagePictureUrl"),
    QLatin1StringView("packagePrice"),
    QLatin1StringView("picture"),
    QLatin1StringView("pictureUrl"),
    QLatin1StringView("serviceName"),
    QLatin1StringView("status"),
    QLatin1StringView("userPetPictures")};
constexpr JsonKeySwitch<kItemKeyCount> kItemSwitch(kItemKeys);
// The line's picture keys: a line sending none of them has no picture.
constexpr quint64 kItemPictureKeys = (quint64(1) << i_bookerPicture) | (quint64(1) << i_imageUrl) | (quint64(1) << i_packageImageUrl) |
                                     (quint64(1) << i_packagePictureUrl) | (quint64(1) << i_picture) | (quint64(1) << i_pictureUrl) |
                                     (quint64(1) << i_userPetPictures);

// Where a descriptor's key is in a table of every role's keys: npos for a key of none of them
// (looked up on its own).
constexpr std::size_t npos = std::size_t(-1);
// Compares only the few candidates and not the whole table. With the owner key "coachId" the
// result is k_coachId, 15, which can then index the row's values directly.
template <std::size_t N>
std::size_t slotOf(const QString& key, const std::array<QLatin1StringView, N>& keys, std::initializer_list<std::size_t> candidates) {
  for (const std::size_t at : candidates)
    if (key == keys[at]) return at;
  return npos;
}

// The descriptor's keys found in the tables, once per reserve.
struct RoleSlots {
  // Position in kKeys, for the values of the row.
  std::size_t owner;
  std::size_t rowService, rowPackage;  // the line's keys of a reserve sent without lines
  // Positions in kItemKeys, for the values of a line. They cannot be exchanged with the row's:
  // "coachServiceId" is 16 in kKeys and 3 in kItemKeys.
  std::size_t service, package;
  explicit RoleSlots(const RolePanelDescriptor& d)
      : owner(slotOf(d.ownerKey, kKeys, {k_clinicId, k_coachId, k_groomerId})),
        rowService(slotOf(d.serviceKey, kKeys, {k_clinicServiceId, k_coachServiceId, k_groomerServiceId})),
        rowPackage(slotOf(d.packageKey, kKeys, {k_clinicServicePackageId, k_coachServicePackageId, k_groomerServicePackageId})),
        service(slotOf(d.serviceKey, kItemKeys, {i_clinicServiceId, i_coachServiceId, i_groomerServiceId})),
        package(slotOf(d.packageKey, kItemKeys, {i_clinicServicePackageId, i_coachServicePackageId, i_groomerServicePackageId})) {}
};

// The slots of the descriptor the last reserve was read with: a list's rows share one. Known by
// its keys' strings at the same place and size (held here, so their texts cannot change).
const RoleSlots& roleSlotsOf(const RolePanelDescriptor& d) {
  // The copied QStrings share their buffers with the descriptor's and keep them alive. A change to
  // the descriptor's text would move it to another buffer, so an equal address here means an equal
  // text.
  struct Held {
    QString owner, service, package;
    RoleSlots slots;
  };
  // One entry per thread. The returned reference holds until the same thread asks with a
  // descriptor that has other keys, which replaces the entry.
  thread_local std::optional<Held> held;
  // Compares address and size without reading characters. Equal texts in different buffers count
  // as different, which costs a rebuild but gives the same slots.
  const auto same = [](const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); };
  if (!held || !same(d.ownerKey, held->owner) || !same(d.serviceKey, held->service) || !same(d.packageKey, held->package))
    held.emplace(Held{d.ownerKey, d.serviceKey, d.packageKey, RoleSlots(d)});
  return held->slots;
}


// The texts and dates the rows of one answer mostly repeat (the booker's, the assignee's, the
// lines' names; the deadline, payment and creation dates), made once for a run of rows that
// send the same bytes and shared by them. Lines keep one memo per position.
struct SharedValues {
  JsonBytesMemo<QString> bookerName, bookerMobile, bookerEmail, assigneeName;
  // One memo for each of the first three line positions and a last one shared by all later lines,
  // since the lines of one reserve usually differ from each other while the same position repeats
  // from row to row.
  std::array<JsonBytesMemo<QString>, 4> serviceName, packageName;
  JsonBytesMemo<std::optional<QDateTime>> doDate, endDate, completedAt, debtPaidDate, deadline, originalDoDate, paidDate, createDate, callEndDate;
};
SharedValues& sharedValues() {
  thread_local SharedValues values;
  return values;
}

// The memo's own value: assigned to its field, one copy.
const QString kNoText;
const std::optional<QDateTime> kNoDate;
// The result refers to the memo's own value, so it has to be copied before the same memo is asked
// again. A value that was not given returns the shared empty text and leaves the memo as it was.
const QString& text(JsonBytesMemo<QString>& memo, const JsonBytesValue& value) {
  if (!given(value)) return kNoText;
  return memo.get(value, [](const JsonBytesValue& v) { return sentText(v); });
}
// Qt's values are not memoized; the unused parameter lets reserveOf() and fillItem() make the same
// call for both kinds of JSON.
QString text(JsonBytesMemo<QString>&, const QJsonValue& value) { return jsonText(value); }
const std::optional<QDateTime>& sharedDate(JsonBytesMemo<std::optional<QDateTime>>& memo, const JsonBytesValue& value) {
  if (!value.isString()) return kNoDate;  // only a text is a date; most optional dates are not sent
  return memo.get(value, [](const JsonBytesValue& v) { return date(v); });
}
// The counterpart for Qt's values: it reads the date afresh each time and ignores the memo.
std::optional<QDateTime> sharedDate(JsonBytesMemo<std::optional<QDateTime>>&, const QJsonValue& value) { return date(value); }

// The booker object's keys: its e-mail and reserveImageUrl's picture keys with the booker's two
// further keys, read in one pass.
enum BookerKey : std::size_t { b_bookerPicture, b_email, b_imageUrl, b_picture, b_pictureUrl, b_userPetPictures, kBookerKeyCount };
// Same order as BookerKey; the enumerators index the values read with this table.
constexpr std::array<QLatin1StringView, kBookerKeyCount> kBookerKeys{QLatin1StringView("bookerPicture"), QLatin1StringView("email"),
                                                                      QLatin1StringView("imageUrl"),      QLatin1StringView("picture"),
                                                                      QLatin1StringView("pictureUrl"),    QLatin1StringView("userPetPictures")};
constexpr JsonKeySwitch<kBookerKeyCount> kBookerSwitch(kBookerKeys);

template <class O>
void fillItem(RoleReserveItem& item, const RolePanelDescriptor& d, const RoleSlots& slots, const O& json, std::size_t position) {
  using V = ValueOf<O>;
  std::array<V, kItemKeyCount> v;
  // The result has bit n set when key n was sent, which lets the picture search below be skipped
  // for a line without any picture key.
  const quint64 present = jsonReadFields(json, kItemSwitch, v);
  SharedValues& shared = sharedValues();
  // Line positions 0, 1 and 2 have their own memo; 3 and above all use index 3. Clamping keeps a
  // long list inside the array.
  const std::size_t memo = std::min<std::size_t>(position, shared.serviceName.size() - 1);
  if (present & kItemPictureKeys)
    item.imageUrl = reserveImageUrlOfFields(v[i_picture], v[i_bookerPicture],
                                            {v[i_packagePictureUrl], v[i_packageImageUrl], v[i_pictureUrl], v[i_imageUrl]}, v[i_userPetPictures]);
  item.serviceName = text(shared.serviceName[memo], v[i_serviceName]);
  item.packageName = text(shared.packageName[memo], v[i_packageName]);
  item.packagePrice = jsonAmount(v[i_packagePrice]);
  item.durationMinutes = integer(v[i_durationMinutes]);
  // A descriptor key outside the table has no slot, so it is looked up in the line by name.
  item.serviceId = integer(slots.service == npos ? at(json, d.serviceKey) : v[slots.service]);
  item.packageId = integer(slots.package == npos ? at(json, d.packageKey) : v[slots.package]);
  // A line sent without a status counts as status 1.
  item.status = given(v[i_status]) ? integer(v[i_status]) : 1;
}

}  // namespace

// The order of the tests decides. Cancellation comes first, so a cancelled reserve with status 2
// and decision 3 is rejected, not done. Status comes before the decision, so an unpaid reserve is
// not shown as waiting even with decision 1. What remains is waiting for decision 1 and approved
// for any other: (false, 1, 1) is waiting, (false, 1, 2) approved.
RoleReserveState deriveReserveState(bool isCancel, qint64 status, qint64 ownerDecision) {
  if (isCancel) {
    // Decisions 3 and 4 are looked at only under the cancel flag, where they tell why the reserve
    // ended; any other decision there is a plain cancellation.
    if (ownerDecision == 3) return RoleReserveState::rejected;
    if (ownerDecision == 4) return RoleReserveState::expired;
    return RoleReserveState::cancelled;
  }
  if (status == 2) return RoleReserveState::done;
  if (status == 0) return RoleReserveState::unpaid;
  return ownerDecision == 1 ? RoleReserveState::waiting : RoleReserveState::approved;
}

QString reserveStateLabel(RoleReserveState state) {
  switch (state) {
    case RoleReserveState::unpaid: return QStringLiteral("در انتظار پرداخت");
    case RoleReserveState::waiting: return QStringLiteral("منتظر تأیید شما");
    case RoleReserveState::approved: return QStringLiteral("تأیید شده");
    case RoleReserveState::done: return QStringLiteral("انجام شده");
    case RoleReserveState::rejected: return QStringLiteral("رد شده");
    case RoleReserveState::expired: return QStringLiteral("منقضی شده");
    case RoleReserveState::cancelled: return QStringLiteral("لغو شده");
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that checks
  // enum switches can point out a state added without a label.
  return {};
}

AdaptiveColor reserveStateColor(RoleReserveState state) {
  switch (state) {
    case RoleReserveState::unpaid: return AppColors::textMuted;
    case RoleReserveState::waiting: return AppColors::warning;
    case RoleReserveState::approved: return AppColors::info;
    case RoleReserveState::done: return AppColors::success;
    // The three ways a reserve can end without being done share one colour; only their labels tell
    // them apart.
    case RoleReserveState::rejected:
    case RoleReserveState::expired:
    case RoleReserveState::cancelled: return AppColors::danger;
  }
  return AppColors::textMuted;
}

// Written out by hand, so a new state has to be added here as well as to the label and colour
// switches.
QList<RoleReserveState> reserveStates() {
  return {RoleReserveState::unpaid,   RoleReserveState::waiting, RoleReserveState::approved, RoleReserveState::done,
          RoleReserveState::rejected, RoleReserveState::expired, RoleReserveState::cancelled};
}

namespace {

template <class O>
LinkedTrip tripOf(const O& json) {
  LinkedTrip trip;
  trip.price = jsonAmount(at(json, "price"));
  trip.isPaid = jsonFlag(at(json, "isPaid"));
  trip.tripStatusLabel = sentText(at(json, "tripStatusLabel"));
  trip.driverStatusLabel = sentText(at(json, "driverStatusLabel"));
  trip.driverName = sentText(at(json, "driverName"));
  return trip;
}

template <class O>
RoleReserve reserveOf(const RolePanelDescriptor& d, const O& json) {
  using V = ValueOf<O>;
  // Indexed by Key; a row need not send every key, so the code below handles values that were not
  // given.
  std::array<V, kKeyCount> v;
  readRow(json, v);

  const RoleSlots& slots = roleSlotsOf(d);
  SharedValues& shared = sharedValues();
  RoleReserve r;
  // Only the address is kept, so the descriptor must outlive every reserve read with it; a
  // temporary one would leave this pointer dangling.
  r.descriptor = &d;
  r.id = integer(v[k_id]);
  r.ownerId = integer(slots.owner == npos ? at(json, d.ownerKey) : v[slots.owner]);
  r.reserveCode = sentText(v[k_reserveCode]);
  r.doDate = sharedDate(shared.doDate, v[k_doDate]);
  r.endDate = sharedDate(shared.endDate, v[k_endDate]);
  // A reserve without an end date ends when it starts. isResident() is then never true for it, as
  // no moment is both at or after the start and before the same time.
  if (!r.endDate) r.endDate = r.doDate;
  r.durationMinutes = integer(v[k_durationMinutes]);
  r.isHomeService = jsonFlag(v[k_isHomeService]);
  r.mode = jsonModeId(v[k_mode]);
  // The home flag fills in only a mode that read as 0; a mode that was sent wins over the flag.
  if (r.mode == 0 && r.isHomeService) r.mode = kModeAtHome;
  if (d.pickupFlag) r.pickupRequested = jsonFlag(v[k_pickupRequested]);
  r.addressValue = sentText(v[k_addressValue]);

  if (given(v[k_items])) {
    // A value of another type rejects the whole row. Ignoring it would let the fallback below pass
    // the reserve off as one with a single line.
    if (!v[k_items].isArray()) throw JsonTypeError(QStringLiteral("items"));
    std::size_t position = 0;
    const auto items = v[k_items].toArray();
    r.items.reserve(std::min<qsizetype>(items.size(), 16));  // a sent size asks for no more than a few
    // Elements that are not objects are skipped without using up a position, so in [7, {...}] the
    // object is read as position 0. The line is created in place in the list and then filled.
    for (const V& element : items)
      if (element.isObject()) fillItem(r.items.emplaceBack(), d, slots, element.toObject(), position++);
  }
  // Covers a missing list, an empty one and one without any object. The row's own service, package
  // and duration become the single line, so a reserve returned from here has at least one.
  if (r.items.isEmpty()) {
    RoleReserveItem only;
    only.serviceName = sentText(v[k_serviceName]);
    only.packageName = sentText(v[k_packageName]);
    only.packagePrice = jsonAmount(v[k_packagePrice]);
    only.durationMinutes = r.durationMinutes;
    // The row's slots are needed here, since this line's values come from the row's array and not
    // from a line's.
    only.serviceId = integer(slots.rowService == npos ? at(json, d.serviceKey) : v[slots.rowService]);
    only.packageId = integer(slots.rowPackage == npos ? at(json, d.packageKey) : v[slots.rowPackage]);
    r.items.reserve(1);
    r.items.append(std::move(only));
  }

  // The values are passed by position, so their order is part of the call: the lists and objects
  // of pets, then the plain name and id.
  ReservePetsRead pets =
      reservePetsOfValues(json, {v[k_pets], v[k_userPets], v[k_petItems], v[k_userPet], v[k_pet], v[k_petName], v[k_userPetId]});
  r.pets = std::move(pets.pets);
  r.petName = std::move(pets.petName);
  // With no name sent for the reserve, the pets' own names are joined; unnamed pets are left out
  // so that no empty piece stands between two separators.
  if (r.petName.isEmpty()) {
    QStringList names;
    for (const CompanionReservationPet& pet : r.pets)
      if (!pet.name.isEmpty()) names.append(pet.name);
    r.petName = names.join(kNames);
  }
  r.userPetId = pets.userPetId;
  r.bookerName = text(shared.bookerName, v[k_bookerName]);
  // Screens can show the booker's name as it is, because an empty one is replaced by this general
  // label.
  if (r.bookerName.isEmpty()) r.bookerName = kDefaultBooker;
  r.bookerMobile = text(shared.bookerMobile, v[k_bookerMobile]);
  std::array<V, kBookerKeyCount> booker;
  // A default QJsonValue is null, not undefined. When there is no booker object nothing fills the
  // array, so it is set to undefined first to make those fields read as missing keys.
  if constexpr (!std::is_same_v<V, JsonBytesValue>) booker.fill(V(QJsonValue::Undefined));
  // The mask is 0 without a booker object. Below, the e-mail's bit is taken out of it, so a booker
  // sent with nothing but an e-mail starts no picture search.
  const quint64 bookerSent = v[k_booker].isObject() ? jsonReadFields(v[k_booker].toObject(), kBookerSwitch, booker) : 0;
  r.bookerEmail = text(shared.bookerEmail, v[k_bookerEmail]);
  // The reserve's own e-mail wins over the one in the booker object. Both use the same memo, which
  // is fine because the first result has already been copied into the field.
  if (r.bookerEmail.isEmpty()) r.bookerEmail = text(shared.bookerEmail, booker[b_email]);
  // reserveImageUrl of the booker with its "pictureUrl" and "imageUrl".
  if (bookerSent & ~(quint64(1) << b_email))
    r.bookerPictureUrl =
        reserveImageUrlOfFields(booker[b_picture], booker[b_bookerPicture], {booker[b_pictureUrl], booker[b_imageUrl]}, booker[b_userPetPictures]);
  if (!r.bookerPictureUrl) {
    // Only the booker's own keys of the reserve: its "picture" is not the booker's.
    r.bookerPictureUrl = reserveImageUrlOf({v[k_bookerPictureUrl], v[k_bookerImageUrl]});
  }
  r.bookerNote = sentText(v[k_bookerNote]);
  r.assigneeUserId = integer(v[k_assigneeUserId]);
  r.assigneeName = text(shared.assigneeName, v[k_assigneeName]);
  r.price = jsonAmount(v[k_price]);
  r.onlineAmount = jsonAmount(v[k_onlineAmount]);
  r.payAtVenue = jsonAmount(v[k_payAtVenue]);
  r.paymentPrice = jsonAmount(v[k_paymentPrice]);
  // Left unset when not given, so a final amount of 0 can be told from one that was never sent.
  if (given(v[k_finalAmount])) r.finalAmount = jsonAmount(v[k_finalAmount]);
  r.receivedAtVenue = jsonAmount(v[k_receivedAtVenue]);
  r.completeDetail = sentText(v[k_completeDetail]);
  // "doneDate" only when "completedAt" is missing: a placeholder "completedAt" is no completion.
  r.completedAt = sharedDate(shared.completedAt, given(v[k_completedAt]) ? v[k_completedAt] : v[k_doneDate]);
  r.debtAmount = jsonAmount(v[k_debtAmount]);
  r.debtPaidDate = sharedDate(shared.debtPaidDate, v[k_debtPaidDate]);
  r.commissionCalculated = jsonFlag(v[k_commissionCalculated]);
  r.commissionPercent = jsonAmount(v[k_commissionPercent]);
  r.providerShare = jsonAmount(v[k_providerShare]);
  r.siteShare = jsonAmount(v[k_siteShare]);
  r.finalProviderShare = jsonAmount(v[k_finalProviderShare]);
  r.finalSiteShare = jsonAmount(v[k_finalSiteShare]);
  r.settlementBalance = jsonAmount(v[k_settlementBalance]);
  r.rebatePrice = jsonAmount(v[k_rebatePrice]);
  r.walletPrice = jsonAmount(v[k_walletPrice]);
  r.status = integer(v[k_status]);
  r.ownerDecision = integer(v[k_ownerDecision]);
  r.isCancel = jsonFlag(v[k_isCancel]);
  r.ownerDecisionReason = sentText(v[k_ownerDecisionReason]);
  r.cancelDetail = sentText(v[k_cancelDetail]);
  r.ownerApprovalDeadline = sharedDate(shared.deadline, v[k_ownerApprovalDeadline]);
  r.rescheduleCount = integer(v[k_rescheduleCount]);
  r.originalDoDate = sharedDate(shared.originalDoDate, v[k_originalDoDate]);
  r.permitted = jsonFlag(v[k_permitted]);
  r.paidDate = sharedDate(shared.paidDate, v[k_paidDate]);
  r.createDate = sharedDate(shared.createDate, v[k_createDate]);
  r.callEndDate = sharedDate(shared.callEndDate, v[k_callEndDate]);
  // The daily price decides whether there is a stay: day count alone creates none. basePrice() and
  // isResident() both depend on this field being set.
  if (d.trainingBoarding && given(v[k_dailyPrice])) r.boarding = BoardingStay{jsonAmount(v[k_dailyPrice]), integer(v[k_stayDays])};
  // Needs both the role's switch and an object in the row; otherwise linkedTrip stays unset.
  if (d.linkedTrip && v[k_petVolanTrip].isObject()) r.linkedTrip = tripOf(v[k_petVolanTrip].toObject());
  return r;
}

}  // namespace

LinkedTrip LinkedTrip::fromJson(const QJsonObject& json) { return tripOf(json); }

RoleReserve RoleReserve::fromJson(const RolePanelDescriptor& d, const QJsonObject& json) { return reserveOf(d, json); }
// Both overloads run the same template, so a change to a reading rule applies to the two kinds of
// JSON alike.
RoleReserve RoleReserve::fromJson(const RolePanelDescriptor& d, const JsonBytesObject& json) { return reserveOf(d, json); }

std::optional<std::chrono::seconds> RoleReserve::remaining(const QDateTime& now) const {
  // No countdown exists once there is nothing to decide, or when no deadline was sent.
  if (!canDecide() || !ownerApprovalDeadline) return std::nullopt;
  // A deadline that has passed gives 0 and not a negative time: 90 seconds late is still 0.
  return std::chrono::seconds(std::max<qint64>(0, now.secsTo(*ownerApprovalDeadline)));
}

bool RoleReserve::canReschedule() const {
  const RoleReserveState s = state();
  // Only a reserve that is paid, not done and not cancelled can be in one of these two states.
  return s == RoleReserveState::waiting || s == RoleReserveState::approved;
}

bool RoleReserve::canComplete(const QDateTime& now) const {
  // An approved reserve can be completed from its start time on, that exact moment included;
  // without a date it cannot be.
  return state() == RoleReserveState::approved && doDate && *doDate <= now;
}

bool RoleReserve::canJoinCall(const QDateTime& now) const {
  // Entry opens 30 minutes before the start, so a call at 15:00 can be joined from 14:30. No later
  // time closes it here; a callEndDate does. A decision of 1, still waiting, keeps the call shut
  // even after payment.
  return mode == kModeOnline && status >= 1 && !isCancel && (ownerDecision == 0 || ownerDecision == 2) && !callEndDate && doDate &&
         now >= doDate->addSecs(-30 * 60);
}

bool RoleReserve::isResident(const QDateTime& now) const {
  // The start belongs to the stay and the end does not, so at the exact end time the pet no longer
  // counts as resident. Only status 1 qualifies, which excludes unpaid and finished stays.
  return boarding && status == 1 && !isCancel && doDate && *doDate <= now && endDate && now < *endDate;
}

// The price without the boarding part: 5,000,000 with 3 days at 1,000,000 leaves 2,000,000.
// Without a stay it is the whole price.
double RoleReserve::basePrice() const { return price - (boarding ? boarding->dailyPrice * double(boarding->stayDays) : 0); }

QList<RoleReserveItem> RoleReserve::activeItems() const {
  QList<RoleReserveItem> out;
  for (const RoleReserveItem& item : items)
    if (item.isActive()) out.append(item);
  return out;
}

// Each name appears once, in the order of its first line, whatever the line's status: lines "A",
// "B", "A" give A and B.
QString RoleReserve::serviceNames() const {
  QStringList names;
  for (const RoleReserveItem& item : items)
    if (!item.serviceName.isEmpty() && !names.contains(item.serviceName)) names.append(item.serviceName);
  return names.join(kNames);
}

// Unlike serviceNames(), repeats are kept, so a package booked on two lines is named twice.
QString RoleReserve::packageNames() const {
  QStringList names;
  for (const RoleReserveItem& item : items)
    if (!item.packageName.isEmpty()) names.append(item.packageName);
  return names.join(kNames);
}

// date() gives the calendar day in the time zone doDate carries, so `day` has to be counted in
// that same zone, or a visit near midnight falls on the wrong day.
bool RoleReserve::isOn(const QDate& day) const { return doDate && doDate->date() == day; }

QString RoleReserve::doDateText() const { return doDate ? formatTehranDateTime(*doDate) : QStringLiteral("—"); }

QString remainingText(std::chrono::seconds left) {
  // Whole minutes only, with the seconds dropped: 3,661 seconds is 61 minutes and reads as one
  // hour and one minute.
  const qint64 minutes = left.count() / 60;
  if (minutes < 1) return QStringLiteral("کمتر از یک دقیقه");
  const qint64 hours = minutes / 60;
  const qint64 rest = minutes % 60;
  QStringList parts;
  // A zero part is left out, so 7,200 seconds gives only the hours. The early return above ensures
  // that at least one part remains to be joined.
  if (hours > 0) parts.append(formatPersianNumber(double(hours), 0) + QStringLiteral(" ساعت"));
  if (rest > 0) parts.append(formatPersianNumber(double(rest), 0) + QStringLiteral(" دقیقه"));
  return parts.join(QStringLiteral(" و "));
}

QString durationText(qint64 minutes) {
  const qint64 hours = minutes / 60;
  const qint64 rest = minutes % 60;
  // Tested before the rest so that 0 minutes still gives a text, "0 minutes", and not "0 hours".
  // 45 stops here, 120 gives two hours alone, and 90 reaches the last line as one hour and 30
  // minutes.
  if (hours == 0) return formatPersianNumber(double(rest), 0) + QStringLiteral(" دقیقه");
  if (rest == 0) return formatPersianNumber(double(hours), 0) + QStringLiteral(" ساعت");
  return formatPersianNumber(double(hours), 0) + QStringLiteral(" ساعت و ") + formatPersianNumber(double(rest), 0) + QStringLiteral(" دقیقه");
}

}  // namespace brivel
