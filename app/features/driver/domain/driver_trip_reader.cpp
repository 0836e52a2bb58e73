#include "app/features/driver/domain/driver_trip_reader.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel::driver_json {

QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

qint64 asInt(const QJsonValue& value) { return jsonInteger(value).value_or(0); }

std::optional<qint64> asNullableInt(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  return jsonInteger(value);
}

double asNum(const QJsonValue& value) { return jsonNumber(value).value_or(0); }

std::optional<double> asNullableDouble(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  const std::optional<double> n = jsonNumber(value);
  if (n && !std::isfinite(*n)) return std::nullopt;
  return n;
}

bool asBool(const QJsonValue& value) { return jsonBool(value).value_or(false); }

QString textOf(const QJsonValue& value) {
  const QString t = jsonText(value);
  return t == QLatin1StringView("null") ? QString() : t;
}

QString text(const QJsonObject& map, std::initializer_list<const char*> keys, const QString& fallback) {
  for (const char* key : keys) {
    const QString t = textOf(map.value(QLatin1StringView(key)));
    if (!t.isEmpty()) return t;
  }
  return fallback;
}

std::optional<QString> firstNonEmpty(std::initializer_list<QJsonValue> values) {
  for (const QJsonValue& v : values) {
    const QString t = textOf(v);
    if (!t.isEmpty()) return t;
  }
  return std::nullopt;
}

QJsonValue firstPresent(const QJsonObject& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> realDate(const QJsonValue& value) {
  const QString t = textOf(value);
  if (t.isEmpty() || !parseTehranWallClock(t).isValid()) return std::nullopt;
  return t;
}

QString formatPersianDate(const QString& text) {
  if (text.trimmed().isEmpty()) return {};
  const QDateTime at = parseTehranWallClock(text.trimmed());
  if (at.isValid()) return formatJalaliDateTime(at);
  // A placeholder year is a date all the same, and shows nothing. Digits only are read by hand:
  // the format reader cost more than the rest of the trip.
  const QString head = text.trimmed().left(10);
  const auto digits = [&head](qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      if (head[i] < u'0' || head[i] > u'9') return -1;
      n = n * 10 + (head[i].unicode() - u'0');
    }
    return n;
  };
  if (head.size() == 10 && head[4] == u'-' && head[7] == u'-') {
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year >= 0 && month >= 0 && day >= 0) return QDate(year, month, day).isValid() ? QString() : text;
  }
  if (QDateTime::fromString(head, QStringLiteral("yyyy-MM-dd")).isValid()) return {};
  return text;
}

QString money(double amount) { return formatGroupedNumber(amount) + QStringLiteral(" تومان"); }

bool isRefusal(const QJsonValue& body) { return body.isObject() && body.toObject().value(QLatin1StringView("isSuccess")) == QJsonValue(false); }

}  // namespace brivel::driver_json

namespace brivel {
namespace {

using namespace driver_json;

// Off unless asked for ("brivel.driver.debug=true"): one line per trip read.
Q_LOGGING_CATEGORY(lcDriverTrips, "brivel.driver", QtInfoMsg)

QJsonValue at(const QJsonObject& map, const char* key) { return map.value(QLatin1StringView(key)); }

double coordinate(const QJsonObject& nested, std::initializer_list<const char*> nestedKeys, const QJsonObject& top,
                  std::initializer_list<const char*> topKeys) {
  QJsonValue found = firstPresent(nested, nestedKeys);
  if (found.isUndefined()) found = firstPresent(top, topKeys);
  const std::optional<double> n = found.isUndefined() ? std::nullopt : asNullableDouble(found);
  return n ? *n : kNoCoordinate;
}

std::optional<QString> noneWhenEmpty(const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); }

std::pair<std::optional<QString>, std::optional<QString>> labelParts(const std::optional<QString>& label) {
  if (!label) return {};
  const qsizetype cut = label->indexOf(QStringLiteral(" | "));
  if (cut < 0) return {noneWhenEmpty(*label), std::nullopt};
  return {noneWhenEmpty(label->left(cut)), noneWhenEmpty(label->mid(cut + 3))};
}

QList<QJsonValue> listOf(const QJsonValue& v) {
  QList<QJsonValue> out;
  if (v.isArray())
    for (const QJsonValue& e : v.toArray()) out.append(e);
  return out;
}

std::optional<QString> pictureUrl(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  return DioClient::fileUrl(*path);
}

struct PetDraft {
  DriverPetItem pet;
  qint64 pictureId = 0;
};

PetDraft readPet(const QJsonObject& element) {
  const QJsonObject nested = asMap(at(element, "userPet"));
  const QJsonObject pet = nested.isEmpty() ? element : nested;
  PetDraft d;
  DriverPetItem& p = d.pet;
  const QJsonValue userPetId = at(element, "userPetId");
  p.id = (userPetId.isNull() || userPetId.isUndefined()) ? asInt(at(pet, "id")) : asInt(userPetId);
  p.name = text(pet, {"name", "petName"}, QStringLiteral("پت همراه"));
  QJsonObject breed = asMap(at(pet, "petBreed"));
  if (breed.isEmpty()) breed = asMap(at(pet, "breed"));
  p.breed = text(breed, {"name", "label"});
  if (p.breed.isEmpty()) p.breed = text(pet, {"breed", "petBreed"});
  QJsonObject kind = asMap(at(pet, "pet"));
  if (kind.isEmpty()) kind = asMap(at(pet, "kind"));
  p.kind = text(kind, {"name", "label"});
  if (p.kind.isEmpty()) p.kind = text(pet, {"kind", "petKind"});
  p.sexLabel = asBool(at(pet, "isMale")) ? QStringLiteral("نر") : QStringLiteral("ماده");
  p.isSterile = asBool(at(pet, "isSterile"));
  p.ageLabel = text(pet, {"age"});
  if (p.ageLabel.isEmpty()) {
    const QString birthday = textOf(at(pet, "birthday"));
    if (!birthday.isEmpty()) {
      const QString jalali = formatJalali(birthday);
      p.ageLabel = jalali.isEmpty() ? birthday : jalali;
    }
  }
  p.weight = text(pet, {"weight"});
  p.microchip = text(pet, {"microChipCode", "microchip"});
  p.disease = text(pet, {"specificDisease", "disease"});
  p.medicine = text(pet, {"specificMedicene", "specificMedicine", "medicine"});
  const QJsonArray gallery = at(pet, "userPetPictures").toArray();
  QJsonObject first;
  for (const QJsonValue& g : gallery)
    if (g.isObject()) {
      first = g.toObject();
      break;
    }
  QJsonObject picture = asMap(at(pet, "picture"));
  if (picture.isEmpty()) picture = asMap(at(first, "picture"));
  QJsonValue id = firstPresent(picture, {"id"});
  if (id.isUndefined()) id = firstPresent(pet, {"pictureId"});
  if (id.isUndefined()) id = firstPresent(first, {"pictureId"});
  p.pictureUrl = pictureUrl(firstNonEmpty({at(picture, "url"), at(pet, "pictureUrl")}));
  if (!p.pictureUrl) d.pictureId = asInt(id);
  return d;
}

// The first non-empty list under one of `keys`.
QList<QJsonValue> firstNonEmptyList(const QJsonObject& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QList<QJsonValue> list = listOf(at(map, key));
    if (!list.isEmpty()) return list;
  }
  return {};
}

std::optional<double> firstAmountOf(const QJsonObject& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(map, key);
    if (const std::optional<double> amount = jsonNumber(v)) return amount;
  }
  return std::nullopt;
}

QList<DriverTripInfo> moneyRowsOf(const QJsonObject& map) {
  static const std::pair<const char*, const char*> kRows[] = {
      {"basePrice", "مبلغ پایه سفر"}, {"optionsPrice", "خدمات جانبی"}, {"discountPrice", "تخفیف"},     {"discount", "تخفیف"},
      {"rebatePrice", "کد تخفیف"},    {"walletPrice", "پرداخت از کیف پول"}, {"paymentPrice", "پرداخت آنلاین"},
      {"driverPrice", "سهم راننده"},  {"driverShare", "سهم راننده"},  {"sitePrice", "سهم بریول"},     {"siteShare", "سهم بریول"},
      {"commissionPrice", "کمیسیون بریول"}};
  QList<DriverTripInfo> rows;
  QStringList used;
  for (const auto& [key, label] : kRows) {
    const QJsonValue v = at(map, key);
    if (v.isNull() || v.isUndefined()) continue;
    const QString name = QString::fromUtf8(label);
    if (used.contains(name)) continue;
    used.append(name);
    const double amount = asNum(v);
    const QLatin1StringView k(key);
    if (amount == 0 && (k == QLatin1StringView("paymentPrice") || k == QLatin1StringView("walletPrice"))) continue;
    rows.append({name, money(amount)});
  }
  return rows;
}

QList<DriverTripInfo> timelineRowsOf(const QJsonObject& map, const std::optional<QString>& departureLabel) {
  QList<DriverTripInfo> rows;
  if (departureLabel && !departureLabel->isEmpty()) rows.append({QStringLiteral("حرکت برنامه\u200cریزی\u200cشده"), *departureLabel});
  static const std::pair<const char*, const char*> kEvents[] = {
      {"createDate", "ثبت درخواست"},          {"doDate", "زمان سفر"},           {"acceptDate", "پذیرش راننده"},
      {"arrivedOriginDate", "رسیدن به مبدأ"}, {"pickedUpDate", "تحویل گرفتن پت"}, {"arrivedDestinationDate", "رسیدن به مقصد"},
      {"doneDate", "پایان سفر"},              {"cancelDate", "زمان لغو"},        {"manualPayDate", "ثبت دستی پرداخت"},
      {"progressUpdateDate", "آخرین تغییر مرحله"}};
  for (const auto& [key, label] : kEvents) {
    const QString raw = textOf(at(map, key));
    if (raw.isEmpty()) continue;
    const QString shown = formatPersianDate(raw);
    if (shown.isEmpty()) continue;
    rows.append({QString::fromUtf8(label), shown});
  }
  return rows;
}

QList<DriverTripInfo> serviceRowsOf(const QJsonObject& service) {
  QList<DriverTripInfo> rows;
  if (service.isEmpty()) return rows;
  if (at(service, "active") == QJsonValue(false)) rows.append({QStringLiteral("وضعیت برنامه"), QStringLiteral("توسط کاربر لغو شده")});
  if (const auto start = realDate(at(service, "startDate"))) rows.append({QStringLiteral("شروع برنامه"), formatJalali(*start)});
  const std::optional<qint64> weeks = asNullableInt(at(service, "totalWeeks"));
  rows.append({QStringLiteral("مدت برنامه"), weeks ? QString::number(*weeks) + QStringLiteral(" هفته") : QStringLiteral("تا لغو کاربر")});
  if (const auto end = realDate(at(service, "endDate"))) rows.append({QStringLiteral("پایان برنامه"), formatJalali(*end)});
  for (const QJsonValue& s : listOf(at(service, "schedules"))) {
    if (!s.isObject()) continue;
    const QJsonObject row = s.toObject();
    QString value = QStringLiteral("رفت ") + textOf(at(row, "time"));
    const QString back = textOf(at(row, "returnTime"));
    if (!back.isEmpty()) value += QStringLiteral(" · برگشت ") + back;
    rows.append({persianWeekdayName(int(asInt(at(row, "weekDayNumber"))), textOf(at(row, "weekDayName"))), value});
  }
  return rows;
}

QString paymentTitleOf(const DriverTrip& t) {
  if (t.isPaid && t.fromWallet) return QStringLiteral("پرداخت از کیف پول");
  if (t.isPaid) return QStringLiteral("پرداخت آنلاین");
  if (t.isServiceOccurrence || t.petVolanServiceScheduleId) return QStringLiteral("پرداخت توسط کاربر پس از پذیرش");
  return QStringLiteral("نقدی / تسویه");
}

}  // namespace

DriverTripDraft readDriverTrip(const QJsonObject& map) {
  DriverTripDraft draft;
  DriverTrip& t = draft.trip;
  t.id = asInt(at(map, "id"));
  qCDebug(lcDriverTrips).noquote() << QStringLiteral("سفر ") + QString::number(t.id) + QStringLiteral(": stopMinutes=") + textOf(at(map, "stopMinutes")) +
                                          QStringLiteral(" (کلید ") + (map.contains(QLatin1StringView("stopMinutes")) ? QStringLiteral("هست") : QStringLiteral("نیست")) +
                                          QStringLiteral(")");

  const QJsonObject origin = asMap(at(map, "origin"));
  const QJsonObject destination = asMap(at(map, "destination"));
  t.originLng = coordinate(origin, {"x", "lng", "longitude"}, map, {"originLng", "fromLongitude", "fromLng", "originX"});
  t.originLat = coordinate(origin, {"y", "lat", "latitude"}, map, {"originLat", "fromLatitude", "fromLat", "originY"});
  t.destinationLng = coordinate(destination, {"x", "lng", "longitude"}, map, {"destinationLng", "toLongitude", "toLng", "destinationX"});
  t.destinationLat = coordinate(destination, {"y", "lat", "latitude"}, map, {"destinationLat", "toLatitude", "toLat", "destinationY"});
  // One unknown half makes the whole point unknown.
  if (std::isnan(t.originLat) || std::isnan(t.originLng)) t.originLat = t.originLng = kNoCoordinate;
  if (std::isnan(t.destinationLat) || std::isnan(t.destinationLng)) t.destinationLat = t.destinationLng = kNoCoordinate;

  const std::optional<QString> scheduledRaw = realDate(at(map, "scheduledDepartureAt"));
  const std::optional<QString> startRaw = realDate(at(map, "tripStartDateTime"));
  const std::optional<QString> departure = scheduledRaw ? scheduledRaw : startRaw;
  if (departure) t.scheduledDepartureAt = formatPersianDate(*departure);
  std::tie(t.scheduledDateLabel, t.scheduledTimeLabel) = labelParts(t.scheduledDepartureAt);
  t.isScheduled = scheduledRaw.has_value();
  if (startRaw) t.tripStartAt = parseTehranWallClock(*startRaw);

  const QJsonObject service = asMap(at(map, "petVolanService"));
  t.petVolanServiceScheduleId = asNullableInt(at(map, "petVolanServiceScheduleId"));
  if (!t.petVolanServiceScheduleId) t.petVolanServiceScheduleId = asNullableInt(at(service, "scheduleId"));
  t.companionReserveId = asNullableInt(at(map, "companionReserveId"));
  t.pansionReserveId = asNullableInt(at(map, "pansionReserveId"));
  t.schoolReserveId = asNullableInt(at(map, "schoolReserveId"));
  const QDateTime created = parseTehranWallClock(textOf(at(map, "createDate")));
  t.isServiceOccurrence = t.petVolanServiceScheduleId.has_value() ||
                          (t.tripStartAt.isValid() && created.isValid() && !scheduledRaw && !t.companionReserveId && !t.pansionReserveId &&
                           !t.schoolReserveId && created.msecsTo(t.tripStartAt) > 3600 * 1000);

  t.progressStageId = asInt(at(map, "progressStageId"));
  t.tripStatusId = asInt(at(map, "tripStatusId"));
  t.driverStatusId = asInt(at(map, "driverStatusId"));
  const QString tripStatus = codeLabelOf(map, QStringLiteral("tripStatus"));
  const QString driverStatus = codeLabelOf(map, QStringLiteral("driverStatus"));
  if (asBool(at(map, "isCancel")) || asBool(at(map, "isCanceled")) || asNullableInt(at(map, "cancelInitiatorId")) ||
      tripStatus == QLatin1StringView("TripStatus_Canceled"))
    t.statusKind = TripStatusKind::canceled;
  else if (asBool(at(map, "isDone")) || t.progressStageId == 4 || tripStatus == QLatin1StringView("TripStatus_Compeleted"))
    t.statusKind = TripStatusKind::completed;
  else if (tripStatus == QLatin1StringView("TripStatus_Accepted") ||
           (tripStatus.isEmpty() && (t.progressStageId > 0 || driverStatus == QLatin1StringView("DriverStatus_Accepted"))))
    t.statusKind = TripStatusKind::accepted;
  else
    t.statusKind = TripStatusKind::requested;
  if (t.statusKind == TripStatusKind::accepted && t.progressStageId == 0) t.progressStageId = 1;
  t.progressStage = tripProgressStageOf(t.progressStageId);

  t.cancelInitiatorId = asNullableInt(at(map, "cancelInitiatorId"));
  t.cancelReasonCodeId = asNullableInt(at(map, "cancelReasonCodeId"));
  QString reason = text(asMap(at(map, "cancelReasonCode")), {"name", "label"});
  if (reason.isEmpty()) reason = text(map, {"cancelReason", "cancelReasonName"});
  t.cancelReason = noneWhenEmpty(reason);
  t.cancelDetail = noneWhenEmpty(text(map, {"cancelReasonDetail", "cancelDetail"}));

  QList<QJsonValue> petRows = firstNonEmptyList(map, {"tripPets", "userPets", "pets"});
  const QJsonObject userPet = asMap(at(map, "userPet"));
  if (petRows.isEmpty() && !userPet.isEmpty()) petRows.append(userPet);
  for (const QJsonValue& row : petRows) {
    if (!row.isObject()) continue;
    PetDraft pet = readPet(row.toObject());
    t.pets.append(pet.pet);
    draft.petPictureIds.append(pet.pictureId);
  }
  if (t.pets.isEmpty()) {
    t.pets.append(DriverPetItem::placeholder());
    draft.petPictureIds.append(0);
  }

  for (const QJsonValue& e : listOf(at(map, "tripOptions"))) {
    if (!e.isObject()) continue;
    const QJsonObject element = e.toObject();
    QJsonObject option = asMap(at(element, "tripOption"));
    if (option.isEmpty()) option = asMap(at(element, "option"));
    if (option.isEmpty()) option = element;
    const QString name = text(option, {"name", "title", "label"});
    if (name.isEmpty()) continue;
    const QJsonValue priceValue = firstPresent(element, {"price"});
    const double price = asNum(priceValue.isUndefined() ? at(option, "price") : priceValue);
    t.optionNames.append(name);
    t.optionDetails.append(price > 0 ? name + QStringLiteral(" (") + money(price) + QStringLiteral(")") : name);
    t.optionItems.append({name, price > 0 ? money(price) : QStringLiteral("بدون هزینه")});
  }

  QList<QJsonValue> stops = listOf(at(map, "tripStops"));
  if (stops.isEmpty()) stops = listOf(at(map, "stops"));
  if (stops.isEmpty() && at(map, "tripStop").isObject()) stops.append(at(map, "tripStop"));
  for (const QJsonValue& s : stops) {
    if (!s.isObject()) continue;
    const QString address = text(s.toObject(), {"address", "addressValue", "title"});
    if (!address.isEmpty()) t.stops.append(address);
  }

  QJsonObject passenger;
  for (const QJsonObject& candidate : {asMap(at(map, "passenger")), asMap(at(map, "user")), asMap(at(map, "booker")), asMap(at(userPet, "user"))})
    if (passenger.isEmpty() && !candidate.isEmpty()) passenger = candidate;
  if (passenger.isEmpty()) {
    for (const QJsonValue& row : petRows) {
      const QJsonObject owner = asMap(at(asMap(at(asMap(row), "userPet")), "user"));
      if (!owner.isEmpty()) {
        passenger = owner;
        break;
      }
    }
  }
  t.passengerName = text(passenger, {"fullName", "name", "userName"});
  if (t.passengerName.isEmpty()) t.passengerName = (textOf(at(passenger, "firstName")) + QLatin1Char(' ') + textOf(at(passenger, "lastName"))).trimmed();
  if (t.passengerName.isEmpty()) t.passengerName = QStringLiteral("کاربر بریول");
  t.passengerMobile = text(passenger, {"mobile", "phone"});
  const QJsonObject passengerPicture = asMap(at(passenger, "picture"));
  t.passengerPictureUrl = pictureUrl(firstNonEmpty({at(passengerPicture, "url"), at(passenger, "pictureUrl")}));
  if (!t.passengerPictureUrl) {
    const QJsonValue id = firstPresent(passengerPicture, {"id"});
    draft.passengerPictureId = asInt(id.isUndefined() ? at(passenger, "pictureId") : id);
  }

  QString dateText = text(map, {"doDate"});
  if (dateText.isEmpty()) dateText = text(map, {"createDate"});
  if (dateText.isEmpty()) dateText = text(map, {"date"});
  t.dateLabel = formatPersianDate(dateText);
  for (const char* key : {"doneDate", "completeDate", "completedDate", "finishDate", "arrivedDestinationDate", "endDate", "doDate", "createDate", "date"}) {
    const QDateTime when = parseTehranWallClock(textOf(at(map, key)));
    if (when.isValid()) {
      t.eventAt = when;
      break;
    }
  }

  t.price = asNum(firstPresent(map, {"price", "totalPrice", "fare"}));
  t.isPaid = asBool(at(map, "isPaid"));
  t.fromWallet = asBool(at(map, "fromWallet"));
  t.paymentTitle = paymentTitleOf(t);

  if (const std::optional<double> meters = asNullableDouble(at(map, "distanceMeter")))
    t.distanceKm = *meters / 1000;
  else
    t.distanceKm = asNullableDouble(firstPresent(map, {"distance", "distanceKm", "routeDistance"}));

  t.isReturnLeg = asBool(at(map, "isReturnLeg"));
  t.roundTrip = asBool(at(map, "roundTrip"));
  t.originAddress = text(map, {"fromAddress", "originAddress", "address"}, QStringLiteral("مبدأ مشخص شده روی نقشه"));
  t.destinationAddress = text(map, {"toAddress", "destinationAddress"}, QStringLiteral("مقصد مشخص شده روی نقشه"));
  const QJsonValue rides = at(map, "ownerRidesAlong");
  t.ownerRidesAlong = rides.isNull() || rides.isUndefined() || asBool(rides);
  t.note = text(map, {"userDetail", "note", "description"});
  t.scheduledLeadMinutes = asNullableInt(at(map, "scheduledLeadMinutes"));
  t.stopMinutes = asInt(at(map, "stopMinutes"));
  t.vehicleTypeName = text(asMap(at(map, "vehicleType")), {"name", "label"});
  t.userRate = asNum(at(map, "userRate"));
  t.userComment = text(map, {"userComment"});
  t.driverId = asNullableInt(at(map, "driverId"));
  t.moneyRows = moneyRowsOf(map);
  t.driverShare = firstAmountOf(map, {"driverPrice", "driverShare"});
  t.platformShare = firstAmountOf(map, {"sitePrice", "siteShare", "commissionPrice"});
  t.timelineRows = timelineRowsOf(map, t.scheduledDepartureAt);
  t.serviceSchedules = serviceRowsOf(service);
  return draft;
}

QList<QJsonObject> driverTripListRows(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonValue data = at(map, "data");
  QJsonValue list;
  if (data.isArray())
    list = data;
  else if (data.isObject() && data.toObject().contains(QLatin1StringView("list")))
    list = data.toObject().value(QLatin1StringView("list"));
  else
    list = at(map, "list");
  if (list.isNull() || list.isUndefined()) return {};
  if (!list.isArray()) throw StateError(QStringLiteral("فهرست سفرها خوانده نشد."));
  QList<QJsonObject> rows;
  for (const QJsonValue& e : list.toArray())
    if (e.isObject()) rows.append(e.toObject());
  return rows;
}

DriverLiveState readDriverLiveState(const QJsonObject& object) {
  QJsonObject position = asMap(at(object, "counterpartLocation"));
  if (position.isEmpty()) position = asMap(at(object, "location"));
  DriverLiveState live;
  live.counterpartLng = asNullableDouble(firstPresent(position, {"x", "lng", "longitude"}));
  live.counterpartLat = asNullableDouble(firstPresent(position, {"y", "lat", "latitude"}));
  const QString updated = textOf(at(object, "counterpartLocationUpdatedAt"));
  if (!updated.isEmpty()) live.counterpartLocationUpdatedAt = updated;
  return live;
}

}  // namespace brivel
