#include "app/features/companion/domain/companion_school_reserve.h"

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

#include <array>

namespace brivel {
namespace {

using namespace school_json;

// The readers below serve Qt's objects and the byte reader's (json_bytes.h) alike.
template <class V>
std::optional<QDateTime> reserveDateOf(const V& value) {
  const QDateTime at = parseTehranWallClock(value);
  if (!at.isValid()) return std::nullopt;
  return at;
}

// The pet object's keys, read in one pass too.
enum PetKey : std::size_t {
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

template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1StringView("")));

template <class O>
CompanionReservationPet reservePetOf(const O& pet) {
  std::array<ValueOf<O>, kPetKeyCount> v;
  v.fill(ValueOf<O>(QJsonValue::Undefined));
  jsonReadFields(pet, kPetKeys, v);
  CompanionReservationPet out;
  out.id = integer(v[p_id]);
  out.name = text(v[p_name]);
  if (out.name.isEmpty()) out.name = QStringLiteral("پت");
  out.pictureUrl = pictureUrl(v[p_picture], v[p_pictureUrl]);
  out.kindName = text(map(v[p_pet]).value(QLatin1StringView("name")));
  out.breedName = text(map(v[p_petBreed]).value(QLatin1StringView("name")));
  out.sex = jsonExactlyTrue(v[p_isMale]) ? QStringLiteral("نر") : QStringLiteral("ماده");
  out.weight = text(v[p_weight]);
  out.size = text(v[p_size]);
  out.birthday = text(v[p_birthday]);
  out.microChipCode = text(v[p_microChipCode]);
  out.isSterile = jsonExactlyTrue(v[p_isSterile]);
  out.specificDisease = text(v[p_specificDisease]);
  out.specificMedicine = text(v[p_specificMedicene]);
  return out;
}

template <class V>
std::optional<SchoolReservePetTrip> reserveTripOf(const V& value) {
  const auto trip = map(value);
  if (trip.isEmpty()) return std::nullopt;
  SchoolReservePetTrip out;
  out.price = num(trip.value(QLatin1StringView("price")));
  out.paymentPrice = num(trip.value(QLatin1StringView("paymentPrice")));
  out.isPaid = jsonExactlyTrue(trip.value(QLatin1StringView("isPaid")));
  out.tripStatusLabel = text(trip.value(QLatin1StringView("tripStatusLabel")));
  out.driverStatusLabel = text(trip.value(QLatin1StringView("driverStatusLabel")));
  out.driverName = text(trip.value(QLatin1StringView("driverName")));
  return out;
}

template <class V>
bool reserveIsNothing(const V& value) { return value.isUndefined() || value.isNull(); }

// The row's keys, sorted as an object walks them, read in one pass (jsonReadFields).
enum RowKey : std::size_t {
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

// The course object's keys, read the same way.
enum CourseKey : std::size_t {
  c_commissionPercent,
  c_courseTypeId,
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

template <class O>
CompanionSchoolReserve reserveOf(const O& row) {
  using V = ValueOf<O>;
  // One pass over the row; a key it lacks reads as undefined, as row.value() gives it.
  std::array<V, kRowKeyCount> v;
  v.fill(V(QJsonValue::Undefined));
  const quint64 present = jsonReadFields(row, kRowKeys, v);
  const auto has = [present](RowKey key) { return ((present >> key) & 1) != 0; };
  CompanionSchoolReserve r;
  // Older replies name the course "course".
  const auto course = map(has(k_schoolCourse) ? v[k_schoolCourse] : v[k_course]);
  std::array<V, kCourseKeyCount> c;
  c.fill(V(QJsonValue::Undefined));
  const quint64 courseHas = jsonReadFields(course, kCourseKeys, c);
  const auto inCourse = [courseHas](CourseKey key) { return ((courseHas >> key) & 1) != 0; };
  const auto school = map(inCourse(c_school) ? c[c_school] : v[k_school]);
  const auto booker = map(v[k_booker]);
  const auto userPet = map(v[k_userPet]);
  r.id = integer(v[k_id]);
  r.reserveCode = text(v[k_reserveCode]);
  r.courseName = text(c[c_name]);
  r.petName = text(userPet.value(QLatin1StringView("name")));
  r.bookerName = text(booker.value(QLatin1StringView("fullName")));
  if (r.bookerName.isEmpty())
    r.bookerName = (text(booker.value(QLatin1StringView("firstName"))) + QLatin1Char(' ') + text(booker.value(QLatin1StringView("lastName")))).trimmed();
  if (r.bookerName.isEmpty()) r.bookerName = QStringLiteral("کاربر بریول");
  r.bookerMobile = text(booker.value(QLatin1StringView("mobile")));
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
  r.schoolId = reserveIsNothing(courseSchool) ? integer(school.value(QLatin1StringView("id"))) : integer(courseSchool);
  r.schoolName = text(school.value(QLatin1StringView("name")));
  r.schoolCityName = text(map(school.value(QLatin1StringView("city"))).value(QLatin1StringView("name")));
  r.bookerEmail = text(booker.value(QLatin1StringView("email")));
  const V bookerFallback = booker.contains(QLatin1StringView("pictureUrl")) ? booker.value(QLatin1StringView("pictureUrl")) : booker.value(QLatin1StringView("imageUrl"));
  r.bookerPictureUrl = pictureUrl(booker.value(QLatin1StringView("picture")), bookerFallback);
  const auto pictureOf = [](const O& o) {
    return pictureUrl(o.value(QLatin1StringView("picture")),
                      o.contains(QLatin1StringView("pictureUrl")) ? o.value(QLatin1StringView("pictureUrl")) : o.value(QLatin1StringView("imageUrl")));
  };
  r.coursePictureUrl = pictureUrl(c[c_picture], inCourse(c_pictureUrl) ? c[c_pictureUrl] : c[c_imageUrl]);
  if (!r.coursePictureUrl) r.coursePictureUrl = pictureOf(school);
  if (!userPet.isEmpty()) r.pet = reservePetOf(userPet);
  r.courseType = schoolCourseTypeFromId(integer(c[c_courseTypeId]));
  r.sessionCount = integer(c[c_sessionCount]);
  r.sessionDurationMinutes = integer(c[c_sessionDurationMinutes]);
  r.courseDescription = text(c[c_discription]);
  r.totalPrice = num(v[k_totalPrice]);
  r.petTrip = reserveTripOf(v[k_petVolanTrip]);
  r.commissionPercent = num(c[c_commissionPercent]);
  const V share = v[k_siteShare];
  if (!reserveIsNothing(share)) r.siteShare = num(share);
  r.scheduledAt = reserveDateOf(v[k_scheduledAt]);
  r.commissionCalculated = jsonExactlyTrue(v[k_commissionCalculated]);
  r.finalSiteShare = num(v[k_finalSiteShare]);
  r.finalProviderShare = num(v[k_finalProviderShare]);
  r.settlementBalance = num(v[k_settlementBalance]);
  const V finalAmount = v[k_finalAmount];
  if (finalAmount.isDouble()) r.finalAmount = finalAmount.toDouble();
  r.receivedAtVenue = num(v[k_receivedAtVenue]);
  r.debtAmount = num(v[k_debtAmount]);
  return r;
}

}  // namespace

CompanionSchoolReserve CompanionSchoolReserve::read(const QJsonObject& row) { return reserveOf(row); }
CompanionSchoolReserve CompanionSchoolReserve::read(const JsonBytesObject& row) { return reserveOf(row); }

std::optional<CompanionSchoolReserve> CompanionSchoolReserve::fromJson(const QJsonObject& row) {
  CompanionSchoolReserve r = read(row);
  if (r.id <= 0) return std::nullopt;
  return r;
}

bool CompanionSchoolReserve::canComplete(const QDateTime& now) const {
  if (status != SchoolReserveStatus::paid && status != SchoolReserveStatus::started) return false;
  if (isCancel) return false;
  return !scheduledAt || *scheduledAt <= now;
}

bool CompanionSchoolReserve::canStart() const {
  return status == SchoolReserveStatus::paid && !isCancel && courseType == SchoolCourseType::inPerson;
}

}  // namespace brivel
