/*
 * Turns a trip's raw status, stage id, reserve ids and start time into the answers the driver's
 * screens ask for: its kind, whether it is running or over, whether the driver may cancel, and the
 * Persian labels. The tests build on one another: isFinished rests on isCompleted, and
 * canDriverCancel on isActive, so a change to a lower one shifts those above it. Nothing here
 * reads a clock; time tests take `now` from the caller. Edits go through copyWith, which returns a
 * changed copy and leaves the original as it was.
 */
#include "app/features/driver/domain/driver_models.h"

#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"

namespace brivel {

QString tripStatusLabel(TripStatusKind kind) {
  switch (kind) {
    case TripStatusKind::requested: return QStringLiteral("درخواست شده");
    case TripStatusKind::accepted: return QStringLiteral("پذیرفته شده");
    case TripStatusKind::canceled: return QStringLiteral("لغو شده");
    case TripStatusKind::completed: return QStringLiteral("تکمیل شده");
  }
  // Reached only for a value outside the enumerators. With no default label, a compiler can warn
  // when a new enumerator has no case.
  return {};
}

QString tripProgressStageLabel(TripProgressStage stage) {
  switch (stage) {
    case TripProgressStage::none: return QStringLiteral("آماده\u200cباش");
    case TripProgressStage::enRouteOrigin: return QStringLiteral("در مسیر مبدأ");
    case TripProgressStage::arrivedOrigin: return QStringLiteral("رسیدن به مبدأ");
    case TripProgressStage::petPickedUp: return QStringLiteral("پت تحویل گرفته شد");
    case TripProgressStage::arrivedDestination: return QStringLiteral("رسیدن به مقصد");
  }
  return {};
}

TripProgressStage tripProgressStageOf(qint64 id) {
  // The range is tested on the full 64-bit id before the cast to int, so a huge id cannot wrap
  // into 1 to 4.
  return id >= 1 && id <= 4 ? TripProgressStage(int(id)) : TripProgressStage::none;
}

QString driverTripKindNoun(DriverTripKind kind) {
  switch (kind) {
    case DriverTripKind::instant: return QStringLiteral("سفر فوری");
    case DriverTripKind::reserve: return QStringLiteral("رزرو");
    case DriverTripKind::service: return QStringLiteral("سرویس دوره\u200cای");
  }
  return {};
}

QString driverTripKindAcceptLabel(DriverTripKind kind) {
  switch (kind) {
    case DriverTripKind::instant: return QStringLiteral("قبول سفر و حرکت به مبدأ");
    case DriverTripKind::reserve: return QStringLiteral("قبول رزرو");
    case DriverTripKind::service: return QStringLiteral("قبول سرویس");
  }
  return {};
}

QString driverTripKindDeclineLabel(DriverTripKind kind) {
  switch (kind) {
    case DriverTripKind::instant: return QStringLiteral("رد سفر");
    case DriverTripKind::reserve: return QStringLiteral("رد رزرو");
    case DriverTripKind::service: return QStringLiteral("رد سرویس");
  }
  return {};
}

DriverPetItem DriverPetItem::placeholder() {
  DriverPetItem pet;
  pet.id = 1;
  pet.name = QStringLiteral("پت مسافر");
  return pet;
}

DriverTripKind DriverTrip::kind() const {
  // Service is tested first and wins over a reserve id: a trip with both a schedule id and a
  // school reserve id is a service. Ids count by presence, so a stored 0 counts too.
  if (petVolanServiceScheduleId || isServiceOccurrence) return DriverTripKind::service;
  if (!companionReserveId && !pansionReserveId && !schoolReserveId && !isScheduled) return DriverTripKind::instant;
  return DriverTripKind::reserve;
}

bool DriverTrip::isActive() const {
  // Either sign is enough: an accepted trip at stage 0 is active, and so is one still marked
  // requested at stage 2. The next line then rules out completed, cancelled and stage 4, whatever
  // the other field says.
  const bool moving = statusKind == TripStatusKind::accepted || (progressStageId >= 1 && progressStageId <= 3);
  return moving && statusKind != TripStatusKind::completed && statusKind != TripStatusKind::canceled && progressStageId != 4;
}

bool DriverTrip::isCompleted() const { return statusKind == TripStatusKind::completed || progressStageId == 4; }

bool DriverTrip::isFinished() const { return isCompleted() || statusKind == TripStatusKind::canceled; }

// There is no lower bound, so a start already past counts too. At 10:00 a start at 11:00 is inside
// and one at 11:01 is not. Without a valid start this is false, though isImminent is then true.
bool DriverTrip::isInBusyWindow(const QDateTime& now) const { return tripStartAt.isValid() && tripStartAt <= now.addSecs(3600); }

// Possible up to arrival at the origin (stage 2), and not on the return leg of a round trip.
bool DriverTrip::canDriverCancel() const { return isActive() && progressStageId <= 2 && !(isReturnLeg && roundTrip); }

std::optional<QString> DriverTrip::sourceLabel() const {
  if (petVolanServiceScheduleId || isServiceOccurrence) return QStringLiteral("سرویس دوره\u200cای پتولان");
  if (companionReserveId) return QStringLiteral("رزرو خدمت کلینیک/همراه");
  if (pansionReserveId) return QStringLiteral("رزرو پانسیون");
  if (schoolReserveId) return QStringLiteral("رزرو مدرسه");
  return std::nullopt;
}

QString DriverTrip::stopMinutesLabel() const {
  return stopMinutes < 1 ? QString() : QString::number(stopMinutes) + QStringLiteral(" دقیقه");
}

QString DriverTrip::startWeekdayLabel() const { return tripStartAt.isValid() ? persianWeekdayOf(tripStartAt) : QString(); }

DriverTrip DriverTrip::copyWith(const Changes& c) const {
  DriverTrip t = *this;
  // Both helpers skip an unset change, so copyWith cannot clear an optional field back to none. A
  // set but empty text or list does overwrite.
  const auto keep = [](auto& field, const auto& value) {
    if (value) field = *value;
  };
  const auto keepOptional = [](auto& field, const auto& value) {
    if (value) field = value;
  };
  keepOptional(t.companionReserveId, c.companionReserveId);
  keep(t.isPaid, c.isPaid);
  keep(t.isReturnLeg, c.isReturnLeg);
  keep(t.isScheduled, c.isScheduled);
  keep(t.isServiceOccurrence, c.isServiceOccurrence);
  keep(t.optionDetails, c.optionDetails);
  keep(t.optionItems, c.optionItems);
  keepOptional(t.pansionReserveId, c.pansionReserveId);
  keep(t.passengerMobile, c.passengerMobile);
  keep(t.passengerName, c.passengerName);
  keep(t.paymentTitle, c.paymentTitle);
  keepOptional(t.petVolanServiceScheduleId, c.petVolanServiceScheduleId);
  keep(t.pets, c.pets);
  // Stage and stage id are copied independently. The state tests read only progressStageId, so a
  // caller moving the stage has to set both.
  keep(t.progressStage, c.progressStage);
  keep(t.progressStageId, c.progressStageId);
  keepOptional(t.scheduledDateLabel, c.scheduledDateLabel);
  keepOptional(t.scheduledDepartureAt, c.scheduledDepartureAt);
  keepOptional(t.scheduledTimeLabel, c.scheduledTimeLabel);
  keepOptional(t.schoolReserveId, c.schoolReserveId);
  keep(t.serviceSchedules, c.serviceSchedules);
  keep(t.statusKind, c.statusKind);
  // An invalid time is ignored like an unset one, so a known start is not lost.
  if (c.tripStartAt && c.tripStartAt->isValid()) t.tripStartAt = *c.tripStartAt;
  return t;
}

bool DriverLiveState::hasCounterpartLocation() const {
  // A coordinate of exactly 0 counts as no location, as does a missing one.
  return counterpartLat && counterpartLng && *counterpartLat != 0 && *counterpartLng != 0;
}

bool DriverLiveState::isCounterpartLocationStale(const QDateTime& now) const {
  // Without a readable time the location is not called stale. Otherwise it turns stale past 20
  // seconds: 20,000 ms is still fresh, 20,001 ms is not.
  if (!counterpartLocationUpdatedAt || counterpartLocationUpdatedAt->trimmed().isEmpty()) return false;
  const QDateTime at = parseTehranWallClock(*counterpartLocationUpdatedAt);
  return at.isValid() && at.msecsTo(now) > 20000;
}

DriverProfile DriverProfile::fallback() {
  DriverProfile p;
  p.name = QStringLiteral("راننده پتولان");
  p.vehicle = QStringLiteral("خودرو سواری");
  p.color = QStringLiteral("سفید");
  return p;
}

// The four texts are always overwritten, even by empty ones, so the caller must fill them all in.
// The picture ids change only when set.
DriverProfile DriverProfile::copyWith(const Changes& c) const {
  DriverProfile p = *this;
  p.name = c.name;
  p.phone = c.phone;
  p.vehicle = c.vehicle;
  p.plate = c.plate;
  if (c.certificatePictureId) p.certificatePictureId = c.certificatePictureId;
  if (c.profilePictureId) p.profilePictureId = c.profilePictureId;
  if (c.vehicleCardPictureId) p.vehicleCardPictureId = c.vehicleCardPictureId;
  return p;
}

namespace {
QString codeText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isNull() || v.isUndefined()) return {};
  return jsonText(v);
}
}  // namespace

CodeItem CodeItem::fromJson(const QJsonObject& json) {
  CodeItem code;
  const QJsonValue id = json.value(QLatin1StringView("id"));
  // A numeric id is truncated, a text such as " 12 " is trimmed and parsed, and whatever does not
  // read as an integer becomes 0.
  code.id = id.isDouble() ? truncatedInteger(id.toDouble()).value_or(0) : codeText(id).trimmed().toLongLong();
  code.name = codeText(json.value(QLatin1StringView("name")));
  code.label = codeText(json.value(QLatin1StringView("label")));
  const QJsonValue priority = json.value(QLatin1StringView("priority"));
  code.priority = priority.isDouble() ? truncatedInteger(priority.toDouble()).value_or(0) : 0;
  const QJsonValue active = json.value(QLatin1StringView("active"));
  // A missing or null "active" counts as active; otherwise one of the two keys has to pass
  // jsonExactlyTrue.
  code.active = jsonExactlyTrue(active) || jsonExactlyTrue(json.value(QLatin1StringView("isActive"))) || active.isNull() || active.isUndefined();
  return code;
}

// A share of 0 is kept as 0; only an absent share falls back to the price.
double driverIncomeOf(const DriverTrip& trip) { return trip.driverShare.value_or(trip.price); }

}  // namespace brivel
