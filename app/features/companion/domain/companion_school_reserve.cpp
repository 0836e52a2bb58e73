/*
 * Builds an enrolment record from one row of a reply, with the same templates serving Qt's objects
 * and the byte reader's. Each object in the row is read once into an array indexed by a key enum,
 * and the fields are then picked from that array. A list row first gets its status and the paid
 * test, and only a row that counts as paid goes on to reserveOf for the full record. Texts that
 * repeat from row to row pass through a per-thread store, so reading a row also changes state kept
 * between calls. The two checks at the end work on the finished record alone.
 */
#include "app/features/companion/domain/companion_school_reserve.h"

#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_key_switch.h"
#include "app/core/utils/json_read.h"

#include <array>

namespace brivel {
namespace {

using namespace school_json;

// The readers below serve Qt's objects and the byte reader's (json_bytes.h) alike.
template <class V>
std::optional<QDateTime> reserveDateOf(const V& value) {
  // An unreadable date becomes none instead of an invalid QDateTime. For scheduledAt this means
  // canComplete treats bad text just like a missing date.
  const QDateTime at = parseTehranWallClock(value);
  if (!at.isValid()) return std::nullopt;
  return at;
}

// The pet object's keys, read in one pass too.
enum PetKey : std::size_t {
  // Each enumerator is the index of its name in kPetKeys and of its value in the array
  // reservePetOf fills. A key added to one must go at the same place in the other, or every later
  // field reads its neighbour's value.
  p_birthday,
  p_id,
  p_isMale,
  p_isSterile,
  p_microChipCode,
  p_name,
  p_pet,
  p_petBreed,
  p_picture,
  p_pictureUrl,
  p_size,
  p_specificDisease,
  p_specificMedicene,
  p_weight,
  kPetKeyCount
};
constexpr std::array<QLatin1StringView, kPetKeyCount> kPetKeys{
    QLatin1StringView("birthday"),
    QLatin1StringView("id"),
    QLatin1StringView("isMale"),
    QLatin1StringView("isSterile"),
    QLatin1StringView("microChipCode"),
    QLatin1StringView("name"),
    QLatin1StringView("pet"),
    QLatin1StringView("petBreed"),
    QLatin1StringView("picture"),
    QLatin1StringView("pictureUrl"),
    QLatin1StringView("size"),
    QLatin1StringView("specificDisease"),
    QLatin1StringView("specificMedicene"),
    QLatin1StringView("weight")};

// The type a key lookup on O gives, QJsonValue for a QJsonObject. It lets one template body
// declare its value arrays for both kinds of object.
template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1StringView("")));

// The texts the rows of one list mostly share (their school, city and course; a booker's and a
// pet's names down that booker's rows), made once for a run of rows with the same bytes.
struct SharedTexts {
  // One memo per field, because a row reads these fields in turn: a single memo for all of them
  // would meet different bytes at nearly each call and seldom have a run to reuse.
  JsonBytesMemo<QString> course, school, city, fullName, firstName, lastName, mobile, pet, kind, breed;
  // The last booker name made of a first and a last name.
  QString first, last, joined;
};
SharedTexts& sharedTexts() {
  // Each thread has its own store, so no lock is needed. It lives as long as the thread and keeps
  // the last texts read; the reference must not be handed to another thread.
  thread_local SharedTexts texts;
  return texts;
}

// Byte values go through the memo, with text as the maker of the string when the memo has none to
// give.
QString shared(JsonBytesMemo<QString>& memo, const JsonBytesValue& value) {
  return memo.get(value, [](const JsonBytesValue& v) { return text(v); });
}
// A Qt value is read directly and the memo left alone. The overload exists so that the templates
// can make the same call for either kind.
QString shared(JsonBytesMemo<QString>&, const QJsonValue& value) { return text(value); }

// "first last", either alone when the other is empty.
QString joinedName(const QString& first, const QString& last) {
  if (first.isEmpty() || last.isEmpty()) return last.isEmpty() ? first : last;
  SharedTexts& held = sharedTexts();
  // Both parts are non-empty here, so the store's initial empty texts can't match by accident.
  // Either part changing rebuilds the joined name; otherwise rows of the same booker share one
  // string.
  if (first != held.first || last != held.last) {
    held.first = first;
    held.last = last;
    held.joined = first + QLatin1Char(' ') + last;
  }
  return held.joined;
}

constexpr JsonKeySwitch kPetSwitch(kPetKeys);

// `nameAsSent` takes the pet's name before its stand-in (the record's petName).
template <class O>
CompanionReservationPet reservePetOf(const O& pet, QString& nameAsSent) {
  std::array<ValueOf<O>, kPetKeyCount> v;
  // Filled first because the pass sets only the keys it meets. A default QJsonValue is null, not
  // undefined, so the fill is what makes a missing key look missing.
  v.fill(ValueOf<O>(QJsonValue::Undefined));
  jsonReadFields(pet, kPetSwitch, v);
  CompanionReservationPet out;
  out.id = integer(v[p_id]);
  SharedTexts& texts = sharedTexts();
  nameAsSent = shared(texts.pet, v[p_name]);
  out.name = nameAsSent.isEmpty() ? QStringLiteral("پت") : nameAsSent;
  out.pictureUrl = pictureUrl(v[p_picture], v[p_pictureUrl]);
  // map gives an empty object for a missing or wrong-kind value, so the nested lookup needs no
  // check and ends in an empty text.
  out.kindName = shared(texts.kind, map(v[p_pet]).value(QLatin1StringView("name")));
  out.breedName = shared(texts.breed, map(v[p_petBreed]).value(QLatin1StringView("name")));
  out.sex = jsonExactlyTrue(v[p_isMale]) ? QStringLiteral("نر") : QStringLiteral("ماده");
  out.weight = text(v[p_weight]);
  out.size = text(v[p_size]);
  out.birthday = text(v[p_birthday]);
  out.microChipCode = text(v[p_microChipCode]);
  out.isSterile = jsonExactlyTrue(v[p_isSterile]);
  out.specificDisease = text(v[p_specificDisease]);
  // The key is looked up exactly as spelt in kPetKeys, which differs from the field's name.
  // Changing the spelling there changes which key of the reply is read.
  out.specificMedicine = text(v[p_specificMedicene]);
  return out;
}

enum TripKey : std::size_t { t_driverName, t_driverStatusLabel, t_isPaid, t_paymentPrice, t_price, t_tripStatusLabel, kTripKeyCount };
constexpr std::array<QLatin1StringView, kTripKeyCount> kTripKeys{
    QLatin1StringView("driverName"),   QLatin1StringView("driverStatusLabel"), QLatin1StringView("isPaid"),
    QLatin1StringView("paymentPrice"), QLatin1StringView("price"),             QLatin1StringView("tripStatusLabel")};
constexpr JsonKeySwitch kTripSwitch(kTripKeys);

template <class V>
std::optional<SchoolReservePetTrip> reserveTripOf(const V& value) {
  const auto trip = map(value);
  // A missing, null or non-object trip and an empty {} all end here as none, so a trip that is
  // present had at least one key.
  if (trip.isEmpty()) return std::nullopt;
  std::array<V, kTripKeyCount> t;
  t.fill(V(QJsonValue::Undefined));
  jsonReadFields(trip, kTripSwitch, t);
  SchoolReservePetTrip out;
  out.price = num(t[t_price]);
  out.paymentPrice = num(t[t_paymentPrice]);
  out.isPaid = jsonExactlyTrue(t[t_isPaid]);
  out.tripStatusLabel = text(t[t_tripStatusLabel]);
  out.driverStatusLabel = text(t[t_driverStatusLabel]);
  out.driverName = text(t[t_driverName]);
  return out;
}

// The booker's and the school's keys, each object read in one pass too.
enum BookerKey : std::size_t { b_email, b_firstName, b_fullName, b_imageUrl, b_lastName, b_mobile, b_picture, b_pictureUrl, kBookerKeyCount };
constexpr std::array<QLatin1StringView, kBookerKeyCount> kBookerKeys{
    QLatin1StringView("email"),    QLatin1StringView("firstName"), QLatin1StringView("fullName"), QLatin1StringView("imageUrl"),
    QLatin1StringView("lastName"), QLatin1StringView("mobile"),    QLatin1StringView("picture"),  QLatin1StringView("pictureUrl")};
constexpr JsonKeySwitch kBookerSwitch(kBookerKeys);

enum SchoolKey : std::size_t { s_city, s_id, s_imageUrl, s_name, s_picture, s_pictureUrl, kSchoolKeyCount };
constexpr std::array<QLatin1StringView, kSchoolKeyCount> kSchoolKeys{QLatin1StringView("city"), QLatin1StringView("id"),      QLatin1StringView("imageUrl"),
                                                                     QLatin1StringView("name"), QLatin1StringView("picture"), QLatin1StringView("pictureUrl")};
constexpr JsonKeySwitch kSchoolSwitch(kSchoolKeys);

// Used where a value not sent must be told from a sent 0, which num and integer can't do since
// they give 0 for both.
template <class V>
bool reserveIsNothing(const V& value) { return value.isUndefined() || value.isNull(); }

// The row's keys, sorted as an object walks them, read in one pass (jsonReadFields).
enum RowKey : std::size_t {
  // The enumerator is also the key's bit in RowFields::present, a 64-bit mask, so the list can't
  // grow past 64 keys; it holds 27.
  k_booker,
  k_cancelDetail,
  k_commissionCalculated,
  k_course,
  k_createDate,
  k_debtAmount,
  k_finalAmount,
  k_finalProviderShare,
  k_finalSiteShare,
  k_id,
  k_isCancel,
  k_isReserved,
  k_paymentPrice,
  k_petVolanTrip,
  k_price,
  k_rebatePrice,
  k_receivedAtVenue,
  k_reserveCode,
  k_scheduledAt,
  k_school,
  k_schoolCourse,
  k_settlementBalance,
  k_siteShare,
  k_statusId,
  k_totalPrice,
  k_userPet,
  k_walletPrice,
  kRowKeyCount
};
constexpr std::array<QLatin1StringView, kRowKeyCount> kRowKeys{
    QLatin1StringView("booker"),
    QLatin1StringView("cancelDetail"),
    QLatin1StringView("commissionCalculated"),
    QLatin1StringView("course"),
    QLatin1StringView("createDate"),
    QLatin1StringView("debtAmount"),
    QLatin1StringView("finalAmount"),
    QLatin1StringView("finalProviderShare"),
    QLatin1StringView("finalSiteShare"),
    QLatin1StringView("id"),
    QLatin1StringView("isCancel"),
    QLatin1StringView("isReserved"),
    QLatin1StringView("paymentPrice"),
    QLatin1StringView("petVolanTrip"),
    QLatin1StringView("price"),
    QLatin1StringView("rebatePrice"),
    QLatin1StringView("receivedAtVenue"),
    QLatin1StringView("reserveCode"),
    QLatin1StringView("scheduledAt"),
    QLatin1StringView("school"),
    QLatin1StringView("schoolCourse"),
    QLatin1StringView("settlementBalance"),
    QLatin1StringView("siteShare"),
    QLatin1StringView("statusId"),
    QLatin1StringView("totalPrice"),
    QLatin1StringView("userPet"),
    QLatin1StringView("walletPrice")};
constexpr JsonKeySwitch kRowSwitch(kRowKeys);

// The course object's keys, read the same way.
enum CourseKey : std::size_t {
  c_commissionPercent,
  c_courseTypeId,
  // Spelt as the key in kCourseKeys, and read into courseDescription.
  c_discription,
  c_imageUrl,
  c_name,
  c_picture,
  c_pictureUrl,
  c_school,
  c_schoolId,
  c_sessionCount,
  c_sessionDurationMinutes,
  kCourseKeyCount
};
constexpr std::array<QLatin1StringView, kCourseKeyCount> kCourseKeys{
    QLatin1StringView("commissionPercent"),
    QLatin1StringView("courseTypeId"),
    QLatin1StringView("discription"),
    QLatin1StringView("imageUrl"),
    QLatin1StringView("name"),
    QLatin1StringView("picture"),
    QLatin1StringView("pictureUrl"),
    QLatin1StringView("school"),
    QLatin1StringView("schoolId"),
    QLatin1StringView("sessionCount"),
    QLatin1StringView("sessionDurationMinutes")};
constexpr JsonKeySwitch kCourseSwitch(kCourseKeys);

// A row's values by key, from one pass over it; a key it lacks reads as undefined, as
// row.value() gives it.
template <class O>
struct RowFields {
  explicit RowFields(const O& row) {
    v.fill(ValueOf<O>(QJsonValue::Undefined));
    present = jsonReadFields(row, kRowSwitch, v);
  }
  std::array<ValueOf<O>, kRowKeyCount> v;
  // One bit per RowKey, set when the row has that key. It separates a key sent as null from one
  // not sent, which the choice between alternative keys depends on.
  quint64 present = 0;
};

// Takes fields already read, so that reserveRowOf can test the payment and build the record from
// the same pass.
template <class O>
CompanionSchoolReserve reserveOf(const RowFields<O>& fields) {
  using V = ValueOf<O>;
  const auto& v = fields.v;
  // Tests presence, not content: k_schoolCourse is 20, so bit 20 decides. A row with
  // "schoolCourse": null therefore reads as an empty course and does not fall back to "course".
  const auto has = [present = fields.present](RowKey key) { return ((present >> key) & 1) != 0; };
  CompanionSchoolReserve r;
  // Older replies name the course "course".
  const auto course = map(has(k_schoolCourse) ? v[k_schoolCourse] : v[k_course]);
  std::array<V, kCourseKeyCount> c;
  c.fill(V(QJsonValue::Undefined));
  const quint64 courseHas = jsonReadFields(course, kCourseSwitch, c);
  const auto inCourse = [courseHas](CourseKey key) { return ((courseHas >> key) & 1) != 0; };
  std::array<V, kSchoolKeyCount> s;
  s.fill(V(QJsonValue::Undefined));
  // The school inside the course comes before the row's own, again by presence: a null one there
  // hides the row's school and leaves the school fields empty.
  const quint64 schoolHas = jsonReadFields(map(inCourse(c_school) ? c[c_school] : v[k_school]), kSchoolSwitch, s);
  std::array<V, kBookerKeyCount> b;
  b.fill(V(QJsonValue::Undefined));
  const quint64 bookerHas = jsonReadFields(map(v[k_booker]), kBookerSwitch, b);
  const auto userPet = map(v[k_userPet]);
  r.id = integer(v[k_id]);
  r.reserveCode = text(v[k_reserveCode]);
  SharedTexts& texts = sharedTexts();
  r.courseName = shared(texts.course, c[c_name]);
  // The pet record reads its name once for both: as sent, and with its stand-in.
  if (!userPet.isEmpty()) r.pet = reservePetOf(userPet, r.petName);
  r.bookerName = shared(texts.fullName, b[b_fullName]);
  if (r.bookerName.isEmpty()) r.bookerName = joinedName(shared(texts.firstName, b[b_firstName]), shared(texts.lastName, b[b_lastName]));
  if (r.bookerName.isEmpty()) r.bookerName = QStringLiteral("کاربر بریول");
  r.bookerMobile = shared(texts.mobile, b[b_mobile]);
  r.price = num(v[k_price]);
  r.paymentPrice = num(v[k_paymentPrice]);
  r.rebatePrice = num(v[k_rebatePrice]);
  r.walletPrice = num(v[k_walletPrice]);
  r.isReserved = jsonExactlyTrue(v[k_isReserved]);
  r.isCancel = jsonExactlyTrue(v[k_isCancel]);
  r.cancelDetail = text(v[k_cancelDetail]);
  r.createDate = reserveDateOf(v[k_createDate]);
  r.status = schoolReserveStatusFromId(integer(v[k_statusId]));
  const V courseSchool = c[c_schoolId];
  // Only a missing or null "schoolId" falls back to the school object's id. One that is sent but
  // unreadable gives 0 and stays 0.
  r.schoolId = reserveIsNothing(courseSchool) ? integer(s[s_id]) : integer(courseSchool);
  r.schoolName = shared(texts.school, s[s_name]);
  r.schoolCityName = shared(texts.city, map(s[s_city]).value(QLatin1StringView("name")));
  r.bookerEmail = text(b[b_email]);
  // A "pictureUrl" present, even null, stands before "imageUrl".
  r.bookerPictureUrl = pictureUrl(b[b_picture], (bookerHas >> b_pictureUrl) & 1 ? b[b_pictureUrl] : b[b_imageUrl]);
  r.coursePictureUrl = pictureUrl(c[c_picture], inCourse(c_pictureUrl) ? c[c_pictureUrl] : c[c_imageUrl]);
  // The school's picture is tried only when the course yields no address at all.
  if (!r.coursePictureUrl) r.coursePictureUrl = pictureUrl(s[s_picture], (schoolHas >> s_pictureUrl) & 1 ? s[s_pictureUrl] : s[s_imageUrl]);
  r.courseType = schoolCourseTypeFromId(integer(c[c_courseTypeId]));
  r.sessionCount = integer(c[c_sessionCount]);
  r.sessionDurationMinutes = integer(c[c_sessionDurationMinutes]);
  r.courseDescription = text(c[c_discription]);
  r.totalPrice = num(v[k_totalPrice]);
  r.petTrip = reserveTripOf(v[k_petVolanTrip]);
  r.commissionPercent = num(c[c_commissionPercent]);
  const V share = v[k_siteShare];
  // Assigned only when sent, so a missing or null share leaves the field at its default. An
  // unreadable text still assigns 0.
  if (!reserveIsNothing(share)) r.siteShare = num(share);
  r.scheduledAt = reserveDateOf(v[k_scheduledAt]);
  r.commissionCalculated = jsonExactlyTrue(v[k_commissionCalculated]);
  r.finalSiteShare = num(v[k_finalSiteShare]);
  r.finalProviderShare = num(v[k_finalProviderShare]);
  r.settlementBalance = num(v[k_settlementBalance]);
  const V finalAmount = v[k_finalAmount];
  // Takes a JSON number only: the text "1200" is ignored here, while the fields read by num would
  // accept it.
  if (finalAmount.isDouble()) r.finalAmount = finalAmount.toDouble();
  r.receivedAtVenue = num(v[k_receivedAtVenue]);
  r.debtAmount = num(v[k_debtAmount]);
  return r;
}

template <class O>
SchoolReserveRow reserveRowOf(const O& row) {
  const RowFields<O> fields(row);
  SchoolReserveRow out;
  out.status = schoolReserveStatusFromId(integer(fields.v[k_statusId]));
  // A row that does not count as paid carries its status alone and skips the cost of the full
  // record. The status above truncates its number while this test reads the id's text, so 2.5
  // gives the status of id 2 but leaves paid empty.
  if (isSchoolReservePaid(fields.v[k_statusId], fields.v[k_paymentPrice], fields.v[k_walletPrice])) out.paid = reserveOf(fields);
  return out;
}

}  // namespace

// The temporary RowFields lives until the full expression ends, so reserveOf can safely work on a
// reference to it.
CompanionSchoolReserve CompanionSchoolReserve::read(const QJsonObject& row) { return reserveOf(RowFields(row)); }
CompanionSchoolReserve CompanionSchoolReserve::read(const JsonBytesObject& row) { return reserveOf(RowFields(row)); }
SchoolReserveRow SchoolReserveRow::read(const QJsonObject& row) { return reserveRowOf(row); }
SchoolReserveRow SchoolReserveRow::read(const JsonBytesObject& row) { return reserveRowOf(row); }

std::optional<CompanionSchoolReserve> CompanionSchoolReserve::fromJson(const QJsonObject& row) {
  CompanionSchoolReserve r = read(row);
  // A missing or unreadable id reads as 0 and is refused here together with negative ones. read
  // itself makes no such check and returns a record for whatever row it gets.
  if (r.id <= 0) return std::nullopt;
  return r;
}

// Paid is enough: an enrolment need not be started first.
bool CompanionSchoolReserve::canComplete(const QDateTime& now) const {
  if (status != SchoolReserveStatus::paid && status != SchoolReserveStatus::started) return false;
  // The flag and the status come from separate keys, so a row may still say paid or started while
  // the flag marks it cancelled.
  if (isCancel) return false;
  // No date means no wait. With a date of 10:00, a `now` of 09:59 gives false and 10:00 itself
  // gives true; QDateTime compares instants, so the two may be in different time zones.
  return !scheduledAt || *scheduledAt <= now;
}

// An unknown course type can't be started any more than a video course. The scheduled date plays
// no part here, unlike in canComplete.
bool CompanionSchoolReserve::canStart() const {
  return status == SchoolReserveStatus::paid && !isCancel && courseType == SchoolCourseType::inPerson;
}

}  // namespace brivel
