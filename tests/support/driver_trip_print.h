// One text for every field of a trip as read, so that two reads print alike only when they are
// alike (for the tests and the fuzz target that compare the two trip readers).
#pragma once

#include <QStringList>

#include <string>

#include "app/features/driver/domain/driver_trip_reader.h"
#include "tests/support/json_samples.h"

namespace brivel::test {

// Prints an absent number as "none", a text no number gives, so that an empty field and a 0 stay
// apart.
inline QString printed(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }
// The explicit optional picks the overload in json_samples.h, which adds the offset from UTC in
// seconds; passing `v` itself would call this function again without end. An invalid date has a
// word of its own, since its toString() would be empty.
inline QString printed(const QDateTime& v) { return v.isValid() ? printed(std::optional<QDateTime>(v)) : QStringLiteral("invalid"); }
// Keeps the rows in list order, so the same rows in another order print differently; an empty list
// gives "[]".
inline QString printed(const QList<DriverTripInfo>& rows) {
  QStringList out;
  for (const DriverTripInfo& row : rows) out << row.label + QLatin1Char('=') + row.value;
  return QLatin1Char('[') + out.join(QLatin1Char(';')) + QLatin1Char(']');
}

// Puts the fields in one fixed order, with optional ones going through the printed() overloads so
// that none differs from empty. A field added to DriverTrip goes unnoticed by the comparing tests
// until it is added here.
inline std::string printed(const DriverTripDraft& d) {
  const DriverTrip& t = d.trip;
  QStringList out{QString::number(t.id), QString::number(t.tripStatusId), QString::number(t.driverStatusId), QString::number(int(t.statusKind)),
                  QString::number(int(t.progressStage)), QString::number(t.progressStageId), QString::number(t.isReturnLeg),
                  QString::number(t.roundTrip), printed(t.originLat), printed(t.originLng), printed(t.destinationLat), printed(t.destinationLng),
                  t.originAddress, t.destinationAddress, printed(t.price), t.passengerName, t.passengerMobile, printed(t.passengerPictureUrl),
                  t.optionNames.join(QLatin1Char(';')), t.stops.join(QLatin1Char(';')), printed(t.distanceKm), QString::number(t.ownerRidesAlong),
                  t.note, printed(t.scheduledDepartureAt), printed(t.scheduledDateLabel), printed(t.scheduledTimeLabel),
                  printed(t.scheduledLeadMinutes), t.dateLabel, t.paymentTitle, QString::number(t.isPaid), printed(t.driverId),
                  printed(t.cancelInitiatorId), printed(t.cancelReasonCodeId), printed(t.cancelReason), printed(t.cancelDetail), printed(t.eventAt),
                  t.optionDetails.join(QLatin1Char(';')), printed(t.optionItems), printed(t.moneyRows), printed(t.driverShare),
                  printed(t.platformShare), printed(t.timelineRows), printed(t.companionReserveId), printed(t.pansionReserveId),
                  printed(t.schoolReserveId), printed(t.petVolanServiceScheduleId), printed(t.tripStartAt), QString::number(t.isScheduled),
                  QString::number(t.isServiceOccurrence), QString::number(t.fromWallet), t.vehicleTypeName, printed(t.userRate), t.userComment,
                  printed(t.serviceSchedules), QString::number(t.stopMinutes), QString::number(d.passengerPictureId)};
  // Pictures belong to pets by index. With two pets and one picture id, the first pet prints that
  // id and the second "no id", so each pet always adds 14 entries.
  for (qsizetype i = 0; i < t.pets.size(); ++i) {
    const DriverPetItem& p = t.pets[i];
    out << QStringLiteral("pet") << QString::number(p.id) << p.name << p.breed << p.kind << p.sexLabel << printed(p.pictureUrl) << p.ageLabel
        << p.weight << p.microchip << p.disease << p.medicine << QString::number(p.isSterile)
        << (i < d.petPictureIds.size() ? QString::number(d.petPictureIds[i]) : QStringLiteral("no id"));
  }
  // Empty entries keep their separators, so "a", "" and "b" give "a||b" and a text that moved to
  // the neighbouring field shows.
  return out.join(QLatin1Char('|')).toStdString();
}

}  // namespace brivel::test
