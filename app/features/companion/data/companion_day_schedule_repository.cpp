/*
 * Fetches one day of a centre's schedule and turns the reply into plain data objects. load builds
 * the query, awaits the client, sorts failures into refusals and load errors, and gives the
 * reply's data to parse. The helpers read JSON leniently, so a missing or mistyped field becomes
 * an empty or default value and does not stop the rest of the day from being shown.
 * loadTodayScheduleCount runs the same load with default arguments and keeps just the number of
 * items.
 */
#include "app/features/companion/data/companion_day_schedule_repository.h"

#include <QJsonArray>
#include <QJsonObject>

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// Anything but an object reads as an empty one, so nested look-ups such as a customer's name need
// no null checks.
QJsonObject scheduleMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// A value that is not an array gives an empty list, and elements that are not objects are skipped.
QList<QJsonObject> scheduleList(const QJsonValue& value) {
  QList<QJsonObject> out;
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& element : jsonList)
    if (element.isObject()) out.append(element.toObject());
  return out;
}

QString scheduleText(const QJsonObject& object, const char* key) { return jsonText(object.value(QLatin1StringView(key))); }

int scheduleInt(const QJsonObject& object, const char* key) { return int(jsonWholeNumber(object.value(QLatin1StringView(key)))); }

// A JSON number is taken directly. Other values go through their text form, so a coordinate sent
// as a string can be read too.
std::optional<double> scheduleDouble(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  return jsonNumber(QJsonValue(jsonText(value)));
}

// The keys are given in order of preference. Without any text there is no address at all, so the
// caller does not get one made of the file host alone.
std::optional<QString> schedulePictureUrl(const QJsonValue& value) {
  const QJsonObject o = scheduleMap(value);
  const std::optional<QString> text = jsonFirstText({o.value(QLatin1String("url")), o.value(QLatin1String("path")), o.value(QLatin1String("filePath"))});
  if (!text) return std::nullopt;
  return DioClient::fileUrl(*text);
}

CompanionReservationPet schedulePet(const QJsonObject& m) {
  CompanionReservationPet pet;
  pet.id = jsonWholeNumber(m.value(QLatin1String("userPetId")));
  pet.name = scheduleText(m, "name");
  pet.pictureUrl = schedulePictureUrl(m.value(QLatin1String("picture")));
  pet.kindName = scheduleText(m, "petName");
  pet.age = petAgeLabel(jsonWholeNumber(m.value(QLatin1String("ageMonths"))));
  // A mixed breed joins both names and drops an empty one, so no lone sign is left over: "A" and
  // "B" give "A × B", while "A" alone gives "A". Without the flag, the second breed is not read.
  if (jsonExactlyTrue(m.value(QLatin1String("isMixBreed")))) {
    QStringList breeds;
    for (const char* key : {"breedName", "breed2Name"})
      if (const QString name = scheduleText(m, key); !name.isEmpty()) breeds.append(name);
    pet.breedName = breeds.join(QStringLiteral(" × "));
  } else {
    pet.breedName = scheduleText(m, "breedName");
  }
  const QJsonValue male = m.value(QLatin1String("isMale"));
  // A missing or non-boolean isMale leaves the sex empty; reading it as false would label the pet
  // female.
  pet.sex = male.isBool() ? (male.toBool() ? QStringLiteral("نر") : QStringLiteral("ماده")) : QString();
  const QString weight = scheduleText(m, "weight");
  // The unit is added only to a weight that exists, so an unknown weight does not show as a bare
  // unit.
  pet.weight = weight.isEmpty() ? QString() : weight + QStringLiteral(" کیلو");
  pet.size = scheduleText(m, "size");
  pet.birthday = scheduleText(m, "birthday");
  pet.microChipCode = scheduleText(m, "microChipCode");
  pet.isSterile = jsonExactlyTrue(m.value(QLatin1String("isSterile")));
  pet.specificDisease = scheduleText(m, "specificDisease");
  pet.specificMedicine = scheduleText(m, "specificMedicine");
  return pet;
}

// The item's chosen pet when one of them is it, else all of them.
QList<CompanionReservationPet> scheduleSelectedPets(const QJsonObject& item) {
  QList<CompanionReservationPet> pets;
  for (const QJsonObject& m : scheduleList(item.value(QLatin1String("pets")))) pets.append(schedulePet(m));
  const QJsonValue chosen = item.value(QLatin1String("userPetId"));
  // The item's own userPetId comes first; when it is null or absent, the id inside the nested
  // userPet is used. With pets 4 and 9, a chosen id of 9 gives pet 9 alone, while 5 matches
  // neither and gives both.
  const qint64 selected = jsonWholeNumber((chosen.isNull() || chosen.isUndefined()) ? scheduleMap(item.value(QLatin1String("userPet"))).value(QLatin1String("id")) : chosen);
  QList<CompanionReservationPet> picked;
  for (const CompanionReservationPet& pet : pets)
    if (pet.id == selected) picked.append(pet);
  return picked.isEmpty() ? pets : picked;
}

// Joins the city, the address, the floor and the unit in that order. Empty parts are left out
// before joining, so no stray separators appear; floor and unit get their Persian label first, so
// that floor 2 becomes "طبقه 2".
QString scheduleAddressText(const QJsonObject& address) {
  QStringList parts;
  for (const char* key : {"cityName", "addressValue"})
    if (const QString text = scheduleText(address, key); !text.isEmpty()) parts.append(text);
  if (const QString floor = scheduleText(address, "floor"); !floor.isEmpty()) parts.append(QStringLiteral("طبقه ") + floor);
  if (const QString unit = scheduleText(address, "unit"); !unit.isEmpty()) parts.append(QStringLiteral("واحد ") + unit);
  return parts.join(QStringLiteral("، "));
}

DayScheduleItem scheduleItem(const QJsonObject& m) {
  // The three nested objects are read once up front. When one is missing, the fields taken from it
  // below come out empty.
  const QJsonObject customer = scheduleMap(m.value(QLatin1String("customer")));
  const QJsonObject assignee = scheduleMap(m.value(QLatin1String("assignee")));
  const QJsonObject address = scheduleMap(m.value(QLatin1String("address")));
  DayScheduleItem item;
  // The kind is compared in lower case. Another kind, or none, makes the item an ordinary
  // reservation.
  item.isConsultation = scheduleText(m, "kind").toLower() == QLatin1String("consultation");
  item.id = jsonWholeNumber(m.value(QLatin1String("id")));
  item.code = scheduleText(m, "code");
  item.startTime = scheduleText(m, "startTime");
  item.endTime = scheduleText(m, "endTime");
  item.status = dayScheduleStatusFromId(jsonWholeNumber(m.value(QLatin1String("status"))));
  item.title = scheduleText(m, "title");
  item.serviceModeName = scheduleText(m, "serviceModeName");
  item.onlineMethodName = scheduleText(m, "onlineMethodName");
  item.customerName = scheduleText(customer, "fullName");
  // A customer without a name gets a general Persian label, so the name is not left blank.
  if (item.customerName.isEmpty()) item.customerName = QStringLiteral("کاربر بریول");
  item.customerMobile = scheduleText(customer, "mobile");
  item.customerPictureUrl = schedulePictureUrl(customer.value(QLatin1String("picture")));
  item.pets = scheduleSelectedPets(m);
  item.assigneeName = scheduleText(assignee, "fullName");
  item.assigneeIsMe = jsonExactlyTrue(assignee.value(QLatin1String("isMe")));
  // Packages without a name are skipped, so this list can be shorter than the reply's.
  for (const QJsonObject& package : scheduleList(m.value(QLatin1String("packages"))))
    if (const QString name = scheduleText(package, "name"); !name.isEmpty()) item.packageNames.append(name);
  item.addressText = scheduleAddressText(address);
  item.latitude = scheduleDouble(address.value(QLatin1String("latitude")));
  item.longitude = scheduleDouble(address.value(QLatin1String("longitude")));
  item.customerNote = scheduleText(m, "customerNote");
  item.paymentPrice = jsonNumberOrZero(m.value(QLatin1String("paymentPrice")));
  item.operatorUnpaid = jsonExactlyTrue(m.value(QLatin1String("operatorUnpaid")));
  item.operatorUnpaidAmount = jsonNumberOrZero(m.value(QLatin1String("operatorUnpaidAmount")));
  item.channelId = scheduleInt(m, "channelId");
  item.durationMinutes = scheduleInt(m, "durationMinutes");
  item.consultationStatus = scheduleInt(m, "consultationStatus");
  item.canStart = jsonExactlyTrue(m.value(QLatin1String("canStart")));
  return item;
}

// The date and the centre are sent only when given, which leaves the choice to the server; the two
// flags are sent either way. A call with defaults thus sends just includeCancelled=false and
// mineOnly=false.
QueryItems scheduleQuery(std::optional<qint64> companionId, std::optional<QDate> date, bool includeCancelled, bool mineOnly) {
  QueryItems query;
  if (date) query.append({QStringLiteral("date"), date->toString(QStringLiteral("yyyy-MM-dd"))});
  if (companionId) query.append({QStringLiteral("companionId"), QString::number(*companionId)});
  query.append({QStringLiteral("includeCancelled"), includeCancelled ? QStringLiteral("true") : QStringLiteral("false")});
  query.append({QStringLiteral("mineOnly"), mineOnly ? QStringLiteral("true") : QStringLiteral("false")});
  return query;
}

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseScheduleFailure(std::exception_ptr failure) {
  // Rethrowing recovers the exception's real type. Failures that are not an HttpError match no
  // handler here and leave unchanged.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    // Tested before the general conversion, which would otherwise report a missing membership as a
    // failed load.
    if (error.statusCode() == 403) throw StateError(CompanionDayScheduleRepository::kNotMember);
    throw ApiFailure::fromDio(error, CompanionDayScheduleRepository::kLoadFailed);
  }
}

}  // namespace

// Both are kept as references, so a clock passed in must also outlive the loads.
CompanionDayScheduleRepository::CompanionDayScheduleRepository(HttpClient& client, const Clock* clock)
    : client_(client), clock_(clock ? *clock : Clock::system()) {}

QCoro::Task<DaySchedule> CompanionDayScheduleRepository::load(std::optional<qint64> companionId, std::optional<QDate> date, bool includeCancelled,
                                                             bool mineOnly) {
  const QueryItems query = scheduleQuery(companionId, date, includeCancelled, mineOnly);
  // The repository may go while the answer is on its way; the client and clock outlive it.
  HttpClient& client = client_;
  const Clock& clock = clock_;
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client.get(kPath, query);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseScheduleFailure(failure);
  const QJsonObject body = scheduleMap(response.data);
  // Only an explicit false counts as a refusal; a reply without the key is parsed. The server's
  // own message is used when the body has one, else the general text.
  if (body.value(QLatin1String("isSuccess")) == QJsonValue(false))
    throw StateError(ApiFailure::messageFromBody(body).value_or(kLoadFailed));
  // Read after the await, so it marks the arrival of the answer and not the sending of the
  // request.
  const QDateTime receivedAt = clock.now();
  co_return parse(body.value(QLatin1String("data")), receivedAt);
}

// Works on any value: without a usable object, the result has no items and its date comes from
// receivedAt.
DaySchedule CompanionDayScheduleRepository::parse(const QJsonValue& value, const QDateTime& receivedAt) {
  const QJsonObject data = scheduleMap(value);
  DaySchedule s;
  const QJsonObject summary = scheduleMap(data.value(QLatin1String("summary")));
  // Each listed status gets an entry, also when the reply leaves it out, so a reader of the
  // summary finds them all.
  for (DayScheduleStatus status : kDayScheduleStatuses) s.summary.insert(status, int(jsonWholeNumber(summary.value(dayScheduleStatusName(status)))));
  s.companionId = jsonWholeNumber(data.value(QLatin1String("companionId")));
  s.companionName = scheduleText(data, "companionName");
  s.date = parseTehranWallClock(data.value(QLatin1String("date")));
  // Without a day: the day it was received, in Tehran.
  if (!s.date.isValid()) s.date = receivedAt.toOffsetFromUtc(kTehranOffsetSeconds);
  s.isOwner = jsonExactlyTrue(data.value(QLatin1String("isOwner")));
  for (const QJsonObject& c : scheduleList(data.value(QLatin1String("availableClinics"))))
    s.availableClinics.append(DayScheduleClinic{jsonWholeNumber(c.value(QLatin1String("id"))), scheduleText(c, "name")});
  for (const QJsonObject& h : scheduleList(data.value(QLatin1String("workingHours"))))
    s.workingHours.append(DayScheduleWorkingHour{scheduleText(h, "start"), scheduleText(h, "end"), scheduleInt(h, "capacity")});
  for (const QJsonObject& m : scheduleList(data.value(QLatin1String("items")))) s.items.append(scheduleItem(m));
  // Set only from a readable time; otherwise the field keeps its initial state.
  if (const QDateTime at = parseTehranWallClock(data.value(QLatin1String("serverNow"))); at.isValid()) s.serverNow = at;
  s.receivedAt = receivedAt;
  return s;
}

QCoro::Task<std::optional<int>> loadTodayScheduleCount(HttpClient* client) {
  HttpClient& http = client ? *client : DioClient::instance().httpClient();
  // Stays empty on failure, so a failed load can be told from a day with 0 items.
  std::optional<int> count;
  // Lives in this coroutine's frame, so it lasts until the awaited load has ended.
  CompanionDayScheduleRepository repository(http);
  try {
    const DaySchedule schedule = co_await repository.load();
    count = int(schedule.items.size());
  } catch (...) {
    // The toggle shows no number.
  }
  co_return count;
}

}  // namespace brivel
