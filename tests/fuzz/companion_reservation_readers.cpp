// The centre's reservation readers on any answer: a reservation with and without its look-ups,
// its picture sources, pets, trips, booker and mode, the envelope, a school reserve, and one day's
// schedule.
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/domain/companion_reservation_reader.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Reads one object first with no look-ups and then with all of them filled in, so both the bare
// and the completed form of the same record are built. The results are dropped: a reader fails
// here by crashing or by letting an exception escape.
void readReservation(const QJsonObject& reserve) {
  const CompanionReservationSources sources = CompanionReservationSources::of(reserve);
  (void)readCompanionReservation(reserve, {});
  // The look-ups as the repository would bring them: one picture per package, the pets read.
  CompanionReservationLookups found;
  found.coverPictureUrl = QStringLiteral("https://files.brivel.test/cover.png");
  // Keeps one entry per package, each empty: three packages give three pictures that were not
  // found.
  for (qsizetype i = 0; i < sources.packages.size(); ++i) found.packagePictureUrls.append(std::nullopt);
  found.slot = QPair<QString, QString>(QStringLiteral("10:00"), QStringLiteral("10:30"));
  QList<CompanionReservationPet> pets;
  for (const QJsonObject& pet : sources.pets) {
    (void)companionReservationPetPicture(pet);
    pets.append(readCompanionReservationPet(pet, QStringLiteral("https://files.brivel.test/pet.png")));
  }
  found.pets = pets;
  (void)readCompanionReservation(reserve, found);
  for (const char* key : {"trip", "pickUp", "delivery"}) (void)readCompanionPetTrip(reserve.value(QLatin1String(key)).toObject());
  (void)readCompanionBookerInfo(reserve.value(QStringLiteral("booker")).toObject());
  (void)companionReservationModeOf(reserve.value(QStringLiteral("companionAssistanceTypeId")).toInteger());
  (void)CompanionSchoolReserve::fromJson(reserve);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::bytesOf(data, size));
  if (!values) return 0;
  // A fixed time instead of the clock, so the same input gives the same result on every run.
  const QDateTime receivedAt(QDate(2026, 12, 17), QTime(12, 0));
  for (const QJsonValue& value : *values) {
    const QJsonObject body = companionUnwrap(value);
    readReservation(body);
    // The value is read again as it came, so the reader also meets the outer object where it
    // expects a reservation.
    if (value.isObject()) readReservation(value.toObject());
    // A missing or non-array "list" reads as an empty array, and the loop is then skipped.
    for (const QJsonValue& row : body.value(QStringLiteral("list")).toArray())
      if (row.isObject()) readReservation(row.toObject());
    const DaySchedule day = CompanionDayScheduleRepository::parse(value, receivedAt);
    // The schedule has to carry the given receipt time unchanged, whatever the answer holds.
    if (day.receivedAt != receivedAt) std::abort();
    (void)CompanionDayScheduleRepository::parse(value.toObject().value(QStringLiteral("data")), receivedAt);
  }
  return 0;
}
