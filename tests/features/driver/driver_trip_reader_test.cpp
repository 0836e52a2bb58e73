// The trip reader over the shapes the back end sends, and the trip's derived properties.
#include "app/features/driver/domain/driver_trip_reader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>

#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
DriverTrip read(const char* text) { return readDriverTrip(json(text)).trip; }

TEST(DriverTripReader, StatusTable) {
  struct Case {
    const char* body;
    TripStatusKind kind;
    qint64 stage;
  };
  const Case cases[] = {
      {R"({"tripStatusId": 76, "progressStageId": 0})", TripStatusKind::accepted, 1},
      {R"({"progressStageId": 2})", TripStatusKind::accepted, 2},
      {R"({"isDone": true, "cancelInitiatorId": 5})", TripStatusKind::canceled, 0},
      {R"({"progressStageId": "4"})", TripStatusKind::completed, 4},
      {R"({"tripStatus": {"label": "TripStatus_Compeleted"}})", TripStatusKind::completed, 0},
      {R"({"driverStatusId": 80})", TripStatusKind::accepted, 1},
      {R"({"tripStatusId": 75, "driverStatusId": 80})", TripStatusKind::requested, 0},
      {R"({})", TripStatusKind::requested, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const DriverTrip t = read(c.body);
    EXPECT_EQ(t.statusKind, c.kind);
    EXPECT_EQ(t.progressStageId, c.stage);
    EXPECT_EQ(t.progressStage, tripProgressStageOf(c.stage));
  }
}

TEST(DriverTripReader, CoordinatesNestedFlatOrUnknown) {
  const DriverTrip nested = read(R"({"origin": {"x": 51.41, "y": 35.75}, "destination": {"lng": "51.43", "lat": "35.72"}})");
  EXPECT_DOUBLE_EQ(nested.originLng, 51.41);
  EXPECT_DOUBLE_EQ(nested.destinationLat, 35.72);
  EXPECT_TRUE(nested.origin().isValid());
  const DriverTrip flat = read(R"({"fromLatitude": 35.7, "fromLongitude": "51.38", "toLat": 35.69, "toLng": 51.42})");
  EXPECT_DOUBLE_EQ(flat.originLng, 51.38);
  EXPECT_TRUE(flat.destination().isValid());
  // The first non-null value decides: an unreadable "x" beside a good "originLng" leaves the
  // point unknown, never a place in Tehran.
  const DriverTrip unreadable = read(R"({"origin": {"x": "نامعلوم", "y": 35.7}, "originLng": 51.389})");
  EXPECT_FALSE(unreadable.origin().isValid());
  EXPECT_TRUE(std::isnan(unreadable.originLat));
  EXPECT_FALSE(read("{}").destination().isValid());
}

TEST(DriverTripReader, DatesScheduleAndServiceOccurrence) {
  const DriverTrip placeholder = read(R"({"scheduledDepartureAt": "1899-01-01T00:00:00", "tripStartDateTime": "2026-12-20T08:00:00",
                                          "createDate": "2026-12-16T12:00:00", "pansionReserveId": 6})");
  EXPECT_FALSE(placeholder.isScheduled);
  ASSERT_TRUE(placeholder.scheduledDepartureAt.has_value());
  EXPECT_TRUE(placeholder.scheduledTimeLabel == std::optional<QString>(QStringLiteral("08:00")));
  EXPECT_EQ(placeholder.tripStartAt.time(), QTime(8, 0));
  EXPECT_FALSE(placeholder.isServiceOccurrence);  // it belongs to a reserve
  EXPECT_EQ(placeholder.kind(), DriverTripKind::reserve);

  const DriverTrip occurrence = read(R"({"tripStartDateTime": "2026-12-20T08:00:00", "createDate": "2026-12-20T06:59:00"})");
  EXPECT_TRUE(occurrence.isServiceOccurrence);
  EXPECT_EQ(occurrence.kind(), DriverTripKind::service);
  EXPECT_EQ(occurrence.paymentTitle, QStringLiteral("پرداخت توسط کاربر پس از پذیرش"));
  EXPECT_TRUE(read(R"({"createDate": "0001-01-01T00:00:00"})").dateLabel.isEmpty());
}

TEST(DriverTripReader, PetsPassengerOptionsAndMoney) {
  const DriverTripDraft draft = readDriverTrip(json(R"({
    "user": {"firstName": "سینا", "pictureId": 12},
    "tripPets": [{"userPetId": 3, "userPet": {"name": "راکی", "petBreed": {"name": "ژرمن"}, "isMale": "1", "pictureId": 40}}],
    "tripOptions": [{"price": 30000, "tripOption": {"name": "باکس"}}, {"option": {"title": "همراه"}}, {"name": ""}],
    "discountPrice": 0, "discount": 5000, "paymentPrice": 0, "driverShare": "148000",
    "distanceMeter": 2500, "distanceKm": 9})"));
  const DriverTrip& t = draft.trip;
  EXPECT_EQ(t.passengerName, QStringLiteral("سینا"));
  EXPECT_EQ(draft.passengerPictureId, 12);
  ASSERT_EQ(t.pets.size(), 1);
  EXPECT_EQ(t.pets[0].id, 3);
  EXPECT_EQ(t.pets[0].breed, QStringLiteral("ژرمن"));
  EXPECT_EQ(t.pets[0].sexLabel, QStringLiteral("نر"));
  EXPECT_EQ(draft.petPictureIds, QList<qint64>{40});
  EXPECT_EQ(t.optionDetails, (QStringList{QStringLiteral("باکس (30,000 تومان)"), QStringLiteral("همراه")}));
  EXPECT_EQ(t.optionItems.value(1).value, QStringLiteral("بدون هزینه"));
  EXPECT_EQ(t.moneyRows, (QList<DriverTripInfo>{{QStringLiteral("تخفیف"), QStringLiteral("0 تومان")},
                                                 {QStringLiteral("سهم راننده"), QStringLiteral("148,000 تومان")}}));
  EXPECT_DOUBLE_EQ(t.distanceKm.value_or(0), 2.5);

  const DriverTrip bare = read("{}");
  EXPECT_EQ(bare.passengerName, QStringLiteral("کاربر بریول"));
  ASSERT_EQ(bare.pets.size(), 1);
  EXPECT_EQ(bare.pets[0].name, QStringLiteral("پت مسافر"));
  EXPECT_TRUE(bare.ownerRidesAlong);
  EXPECT_EQ(bare.originAddress, QStringLiteral("مبدأ مشخص شده روی نقشه"));
}

TEST(DriverTripReader, ServiceRowsAndLists) {
  const DriverTrip t = read(R"({"petVolanService": {"scheduleId": 8, "active": false,
                                  "schedules": [{"weekDayNumber": 1, "time": "08:00", "returnTime": "13:00"}]}})");
  EXPECT_EQ(t.petVolanServiceScheduleId, 8);
  ASSERT_EQ(t.serviceSchedules.size(), 3);
  EXPECT_EQ(t.serviceSchedules[0].value, QStringLiteral("توسط کاربر لغو شده"));
  EXPECT_EQ(t.serviceSchedules[1].value, QStringLiteral("تا لغو کاربر"));
  EXPECT_EQ(t.serviceSchedules[2].value, QStringLiteral("رفت 08:00 · برگشت 13:00"));

  EXPECT_EQ(driverTripListRows(json(R"({"data": [{"id": 1}, 2, {"id": 3}]})")).size(), 2);
  EXPECT_EQ(driverTripListRows(json(R"({"data": {"list": [{"id": 1}]}})")).size(), 1);
  EXPECT_TRUE(driverTripListRows(json(R"({"data": null})")).isEmpty());
  EXPECT_THROW(driverTripListRows(json(R"({"list": {"id": 1}})")), std::exception);
}

TEST(DriverTrip, DerivedProperties) {
  const QDateTime now(QDate(2026, 12, 18), QTime(10, 0), Qt::OffsetFromUTC, 12600);
  DriverTrip t;
  t.statusKind = TripStatusKind::accepted;
  EXPECT_TRUE(t.isActive());
  t.statusKind = TripStatusKind::requested;
  t.progressStageId = 2;
  EXPECT_TRUE(t.isActive());
  EXPECT_TRUE(t.canDriverCancel());
  t.statusKind = TripStatusKind::accepted;
  t.progressStageId = 4;
  EXPECT_FALSE(t.isActive());
  EXPECT_TRUE(t.isFinished());
  t.progressStageId = 3;
  EXPECT_FALSE(t.canDriverCancel());
  t.progressStageId = 1;
  t.roundTrip = t.isReturnLeg = true;
  EXPECT_FALSE(t.canDriverCancel());

  t.tripStartAt = now.addSecs(59 * 60);
  EXPECT_TRUE(t.isInBusyWindow(now));
  t.tripStartAt = now.addSecs(61 * 60);
  EXPECT_FALSE(t.isInBusyWindow(now));
  EXPECT_FALSE(t.isImminent(now));
  t.tripStartAt = now.addSecs(-60);
  EXPECT_TRUE(t.isInBusyWindow(now));

  EXPECT_EQ(t.kind(), DriverTripKind::instant);
  EXPECT_FALSE(t.cancelNeedsSupport());
  t.companionReserveId = 5;
  EXPECT_EQ(t.kind(), DriverTripKind::reserve);
  EXPECT_TRUE(t.cancelNeedsSupport());
  EXPECT_EQ(t.sourceLabel(), std::optional<QString>(QStringLiteral("رزرو خدمت کلینیک/همراه")));
  EXPECT_TRUE(t.stopMinutesLabel().isEmpty());
  t.stopMinutes = 15;
  EXPECT_EQ(t.stopMinutesLabel(), QStringLiteral("15 دقیقه"));

  // copyWith keeps what it is not given.
  const DriverTrip moved = t.copyWith({.progressStage = TripProgressStage::arrivedOrigin, .progressStageId = 2});
  EXPECT_EQ(moved.progressStageId, 2);
  EXPECT_EQ(moved.companionReserveId, 5);

  DriverLiveState live{.counterpartLat = 0, .counterpartLng = 51.4, .counterpartLocationUpdatedAt = QStringLiteral("2026-12-18T09:59:30")};
  EXPECT_FALSE(live.hasCounterpartLocation());
  EXPECT_TRUE(live.isCounterpartLocationStale(now));
  live.counterpartLocationUpdatedAt = QStringLiteral("2026-12-18T09:59:45");
  EXPECT_FALSE(live.isCounterpartLocationStale(now));
  live.counterpartLocationUpdatedAt = QStringLiteral("دیروز");
  EXPECT_FALSE(live.isCounterpartLocationStale(now));
}

TEST(CodeItem, FromJson) {
  const CodeItem a = CodeItem::fromJson(json(R"({"id": "12", "name": "x", "priority": "3", "active": false, "isActive": true})"));
  EXPECT_EQ(a.id, 12);
  EXPECT_EQ(a.priority, 0);
  EXPECT_TRUE(a.active);
  EXPECT_FALSE(CodeItem::fromJson(json(R"({"id": 1.9, "active": false})")).active);
  EXPECT_EQ(CodeItem::fromJson(json(R"({"id": 1.9})")).id, 1);
  EXPECT_TRUE(CodeItem::fromJson(json(R"({"active": null})")).active);
}

}  // namespace
}  // namespace brivel
