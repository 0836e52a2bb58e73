#include "app/features/companion/domain/companion_school_reserve.h"

#include "app/core/utils/dates.h"

namespace brivel {
namespace {

using namespace school_json;

std::optional<QDateTime> reserveDateOf(const QJsonValue& value) {
  const QDateTime at = parseTehranWallClock(value);
  if (!at.isValid()) return std::nullopt;
  return at;
}

CompanionReservationPet reservePetOf(const QJsonObject& pet) {
  CompanionReservationPet out;
  out.id = integer(pet.value(QLatin1StringView("id")));
  out.name = text(pet.value(QLatin1StringView("name")));
  if (out.name.isEmpty()) out.name = QStringLiteral("پت");
  out.pictureUrl = pictureUrl(pet.value(QLatin1StringView("picture")), pet.value(QLatin1StringView("pictureUrl")));
  out.kindName = text(map(pet.value(QLatin1StringView("pet"))).value(QLatin1StringView("name")));
  out.breedName = text(map(pet.value(QLatin1StringView("petBreed"))).value(QLatin1StringView("name")));
  out.sex = pet.value(QLatin1StringView("isMale")) == QJsonValue(true) ? QStringLiteral("نر") : QStringLiteral("ماده");
  out.weight = text(pet.value(QLatin1StringView("weight")));
  out.size = text(pet.value(QLatin1StringView("size")));
  out.birthday = text(pet.value(QLatin1StringView("birthday")));
  out.microChipCode = text(pet.value(QLatin1StringView("microChipCode")));
  out.isSterile = pet.value(QLatin1StringView("isSterile")) == QJsonValue(true);
  out.specificDisease = text(pet.value(QLatin1StringView("specificDisease")));
  out.specificMedicine = text(pet.value(QLatin1StringView("specificMedicene")));
  return out;
}

std::optional<SchoolReservePetTrip> reserveTripOf(const QJsonValue& value) {
  const QJsonObject trip = map(value);
  if (trip.isEmpty()) return std::nullopt;
  SchoolReservePetTrip out;
  out.price = num(trip.value(QLatin1StringView("price")));
  out.paymentPrice = num(trip.value(QLatin1StringView("paymentPrice")));
  out.isPaid = trip.value(QLatin1StringView("isPaid")) == QJsonValue(true);
  out.tripStatusLabel = text(trip.value(QLatin1StringView("tripStatusLabel")));
  out.driverStatusLabel = text(trip.value(QLatin1StringView("driverStatusLabel")));
  out.driverName = text(trip.value(QLatin1StringView("driverName")));
  return out;
}

bool reserveIsNothing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

}  // namespace

CompanionSchoolReserve CompanionSchoolReserve::read(const QJsonObject& row) {
  CompanionSchoolReserve r;
  // Older replies name the course "course".
  const QJsonObject course = map(row.contains(QLatin1StringView("schoolCourse")) ? row.value(QLatin1StringView("schoolCourse"))
                                                                                  : row.value(QLatin1StringView("course")));
  const QJsonObject school = map(course.contains(QLatin1StringView("school")) ? course.value(QLatin1StringView("school"))
                                                                              : row.value(QLatin1StringView("school")));
  const QJsonObject booker = map(row.value(QLatin1StringView("booker")));
  const QJsonObject userPet = map(row.value(QLatin1StringView("userPet")));
  r.id = integer(row.value(QLatin1StringView("id")));
  r.reserveCode = text(row.value(QLatin1StringView("reserveCode")));
  r.courseName = text(course.value(QLatin1StringView("name")));
  r.petName = text(userPet.value(QLatin1StringView("name")));
  r.bookerName = text(booker.value(QLatin1StringView("fullName")));
  if (r.bookerName.isEmpty())
    r.bookerName = (text(booker.value(QLatin1StringView("firstName"))) + QLatin1Char(' ') + text(booker.value(QLatin1StringView("lastName")))).trimmed();
  if (r.bookerName.isEmpty()) r.bookerName = QStringLiteral("کاربر بریول");
  r.bookerMobile = text(booker.value(QLatin1StringView("mobile")));
  r.price = num(row.value(QLatin1StringView("price")));
  r.paymentPrice = num(row.value(QLatin1StringView("paymentPrice")));
  r.rebatePrice = num(row.value(QLatin1StringView("rebatePrice")));
  r.walletPrice = num(row.value(QLatin1StringView("walletPrice")));
  r.isReserved = row.value(QLatin1StringView("isReserved")) == QJsonValue(true);
  r.isCancel = row.value(QLatin1StringView("isCancel")) == QJsonValue(true);
  r.cancelDetail = text(row.value(QLatin1StringView("cancelDetail")));
  r.createDate = reserveDateOf(row.value(QLatin1StringView("createDate")));
  r.status = schoolReserveStatusFromId(integer(row.value(QLatin1StringView("statusId"))));
  const QJsonValue courseSchool = course.value(QLatin1StringView("schoolId"));
  r.schoolId = reserveIsNothing(courseSchool) ? integer(school.value(QLatin1StringView("id"))) : integer(courseSchool);
  r.schoolName = text(school.value(QLatin1StringView("name")));
  r.schoolCityName = text(map(school.value(QLatin1StringView("city"))).value(QLatin1StringView("name")));
  r.bookerEmail = text(booker.value(QLatin1StringView("email")));
  const QJsonValue bookerFallback = booker.contains(QLatin1StringView("pictureUrl")) ? booker.value(QLatin1StringView("pictureUrl")) : booker.value(QLatin1StringView("imageUrl"));
  r.bookerPictureUrl = pictureUrl(booker.value(QLatin1StringView("picture")), bookerFallback);
  const auto pictureOf = [](const QJsonObject& o) {
    return pictureUrl(o.value(QLatin1StringView("picture")),
                      o.contains(QLatin1StringView("pictureUrl")) ? o.value(QLatin1StringView("pictureUrl")) : o.value(QLatin1StringView("imageUrl")));
  };
  r.coursePictureUrl = pictureOf(course);
  if (!r.coursePictureUrl) r.coursePictureUrl = pictureOf(school);
  if (!userPet.isEmpty()) r.pet = reservePetOf(userPet);
  r.courseType = schoolCourseTypeFromId(integer(course.value(QLatin1StringView("courseTypeId"))));
  r.sessionCount = integer(course.value(QLatin1StringView("sessionCount")));
  r.sessionDurationMinutes = integer(course.value(QLatin1StringView("sessionDurationMinutes")));
  r.courseDescription = text(course.value(QLatin1StringView("discription")));
  r.totalPrice = num(row.value(QLatin1StringView("totalPrice")));
  r.petTrip = reserveTripOf(row.value(QLatin1StringView("petVolanTrip")));
  r.commissionPercent = num(course.value(QLatin1StringView("commissionPercent")));
  const QJsonValue share = row.value(QLatin1StringView("siteShare"));
  if (!reserveIsNothing(share)) r.siteShare = num(share);
  r.scheduledAt = reserveDateOf(row.value(QLatin1StringView("scheduledAt")));
  r.commissionCalculated = row.value(QLatin1StringView("commissionCalculated")) == QJsonValue(true);
  r.finalSiteShare = num(row.value(QLatin1StringView("finalSiteShare")));
  r.finalProviderShare = num(row.value(QLatin1StringView("finalProviderShare")));
  r.settlementBalance = num(row.value(QLatin1StringView("settlementBalance")));
  const QJsonValue finalAmount = row.value(QLatin1StringView("finalAmount"));
  if (finalAmount.isDouble()) r.finalAmount = finalAmount.toDouble();
  r.receivedAtVenue = num(row.value(QLatin1StringView("receivedAtVenue")));
  r.debtAmount = num(row.value(QLatin1StringView("debtAmount")));
  return r;
}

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
