// The trip reader over the shapes the back end sends, and the trip's derived properties.
#include "app/features/driver/domain/driver_trip_reader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/core/utils/state_error.h"

#include <cmath>

#include "tests/core/utils/qt_print.h"
#include "tests/support/driver_trip_print.h"

namespace brivel {
namespace {

// Malformed text gives a null document, whose object is empty. A typo in a sample therefore reads
// like "{}" instead of failing here.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
// Keeps only the trip and drops the draft's picture ids. A test that checks those ids calls
// readDriverTrip itself.
DriverTrip read(const char* text) { return readDriverTrip(json(text)).trip; }

// The kind and the stage are settled together from several fields that may disagree. A new source
// field needs a row showing which side wins.
TEST(DriverTripReader, StatusTable) {
  struct Case {
    const char* body;
    TripStatusKind kind;
    qint64 stage;
  };
  // A cancel initiator beats isDone. Stage 4 means completed even when it is sent as text. An
  // accepted status with stage 0 or no stage is lifted to stage 1. The trip's own status 75
  // outranks driver status 80, and an empty object falls back to requested at stage 0.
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
    // The stage is held as a number and as an enum, and the reader must fill both from the same
    // value.
    EXPECT_EQ(t.progressStage, tripProgressStageOf(c.stage));
  }
}

// In a nested point x is the longitude and y the latitude, so origin {"x": 51.41, "y": 35.75} must
// give originLng 51.41. Numbers sent as text are read too.
TEST(DriverTripReader, CoordinatesNestedFlatOrUnknown) {
  const DriverTrip nested = read(R"({"origin": {"x": 51.41, "y": 35.75}, "destination": {"lng": "51.43", "lat": "35.72"}})");
  EXPECT_DOUBLE_EQ(nested.originLng, 51.41);
  EXPECT_DOUBLE_EQ(nested.destinationLat, 35.72);
  EXPECT_TRUE(nested.origin().isValid());
  // Without nested points the flat names are used, in both the from/to Latitude and the short
  // Lat/Lng spellings.
  const DriverTrip flat = read(R"({"fromLatitude": 35.7, "fromLongitude": "51.38", "toLat": 35.69, "toLng": 51.42})");
  EXPECT_DOUBLE_EQ(flat.originLng, 51.38);
  EXPECT_TRUE(flat.destination().isValid());
  // The first non-null value decides: an unreadable "x" beside a good "originLng" leaves the
  // point unknown, never a place in Tehran.
  const DriverTrip unreadable = read(R"({"origin": {"x": "نامعلوم", "y": 35.7}, "originLng": 51.389})");
  EXPECT_FALSE(unreadable.origin().isValid());
  // The latitude 35.7 was readable, yet it is dropped with the bad longitude. A point is known as
  // a pair or not at all.
  EXPECT_TRUE(std::isnan(unreadable.originLat));
  // Missing coordinates make an invalid point, not one at 0, 0.
  EXPECT_FALSE(read("{}").destination().isValid());
}

// Dates in 1899 or year 1 stand for "no date" and must not reach a label or mark a trip as
// scheduled.
TEST(DriverTripReader, DatesScheduleAndServiceOccurrence) {
  const DriverTrip placeholder = read(R"({"scheduledDepartureAt": "1899-01-01T00:00:00", "tripStartDateTime": "2026-12-20T08:00:00",
                                          "createDate": "2026-12-16T12:00:00", "pansionReserveId": 6})");
  EXPECT_FALSE(placeholder.isScheduled);
  ASSERT_TRUE(placeholder.scheduledDepartureAt.has_value());
  // The placeholder's own time is midnight, so 08:00 can only have come from tripStartDateTime.
  EXPECT_TRUE(placeholder.scheduledTimeLabel == std::optional<QString>(QStringLiteral("08:00")));
  EXPECT_EQ(placeholder.tripStartAt.time(), QTime(8, 0));
  EXPECT_FALSE(placeholder.isServiceOccurrence);  // it belongs to a reserve
  EXPECT_EQ(placeholder.kind(), DriverTripKind::reserve);

  // With no reserve id, a start 61 minutes after creation makes the trip a service occurrence. The
  // first trip was created four days ahead and is kept out by its pansionReserveId.
  const DriverTrip occurrence = read(R"({"tripStartDateTime": "2026-12-20T08:00:00", "createDate": "2026-12-20T06:59:00"})");
  EXPECT_TRUE(occurrence.isServiceOccurrence);
  EXPECT_EQ(occurrence.kind(), DriverTripKind::service);
  EXPECT_EQ(occurrence.paymentTitle, QStringLiteral("پرداخت توسط کاربر پس از پذیرش"));
  // A placeholder creation date gives an empty label, not a date in year 1.
  EXPECT_TRUE(read(R"({"createDate": "0001-01-01T00:00:00"})").dateLabel.isEmpty());
}

TEST(DriverTripReader, PetsPassengerOptionsAndMoney) {
  // The draft holds the trip together with the picture ids of the passenger and the pets. Both are
  // checked, so the reader is called without the read helper.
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
  // The flag arrives as the text "1" and still has to count as male.
  EXPECT_EQ(t.pets[0].sexLabel, QStringLiteral("نر"));
  EXPECT_EQ(draft.petPictureIds, QList<qint64>{40});
  // The name comes from tripOption or option, as name or title. A price above zero is added in
  // brackets with thousands separators, and the option with an empty name is left out, so three
  // entries give two.
  EXPECT_EQ(t.optionDetails, (QStringList{QStringLiteral("باکس (30,000 تومان)"), QStringLiteral("همراه")}));
  // The item list words a missing price as free of charge, where the detail text just leaves the
  // price out.
  EXPECT_EQ(t.optionItems.value(1).value, QStringLiteral("بدون هزینه"));
  // discountPrice is present, so its 0 wins over the discount of 5000 and still makes a row. The
  // paymentPrice of 0 makes none.
  EXPECT_EQ(t.moneyRows, (QList<DriverTripInfo>{{QStringLiteral("تخفیف"), QStringLiteral("0 تومان")},
                                                 {QStringLiteral("سهم راننده"), QStringLiteral("148,000 تومان")}}));
  // Metres win over kilometres: 2500 / 1000 = 2.5, and the distanceKm of 9 is ignored.
  EXPECT_DOUBLE_EQ(t.distanceKm.value_or(0), 2.5);

  const DriverTrip bare = read("{}");
  EXPECT_EQ(bare.passengerName, QStringLiteral("کاربر بریول"));
  // A fatal check, because the next line indexes the first pet.
  ASSERT_EQ(bare.pets.size(), 1);
  EXPECT_EQ(bare.pets[0].name, QStringLiteral("پت مسافر"));
  EXPECT_TRUE(bare.ownerRidesAlong);
  EXPECT_EQ(bare.originAddress, QStringLiteral("مبدأ مشخص شده روی نقشه"));
}

// Service details become rows of text in a fixed order: the state, the duration, then one row for
// the single schedule here.
TEST(DriverTripReader, ServiceRowsAndLists) {
  const DriverTrip t = read(R"({"petVolanService": {"scheduleId": 8, "active": false,
                                  "schedules": [{"weekDayNumber": 1, "time": "08:00", "returnTime": "13:00"}]}})");
  EXPECT_EQ(t.petVolanServiceScheduleId, 8);
  ASSERT_EQ(t.serviceSchedules.size(), 3);
  EXPECT_EQ(t.serviceSchedules[0].value, QStringLiteral("توسط کاربر لغو شده"));
  // The sample gives no number of weeks and no end date, so the service is shown as running until
  // the user cancels it.
  EXPECT_EQ(t.serviceSchedules[1].value, QStringLiteral("تا لغو کاربر"));
  EXPECT_EQ(t.serviceSchedules[2].value, QStringLiteral("رفت 08:00 · برگشت 13:00"));

  // Entries that are not objects are skipped, so the bare 2 is dropped and two rows remain.
  EXPECT_EQ(driverTripListRows(json(R"({"data": [{"id": 1}, 2, {"id": 3}]})")).size(), 2);
  EXPECT_EQ(driverTripListRows(json(R"({"data": {"list": [{"id": 1}]}})")).size(), 1);
  EXPECT_TRUE(driverTripListRows(json(R"({"data": null})")).isEmpty());
  // A null list is an empty one, but a list of the wrong type throws, so a broken reply is not
  // shown as "no trips".
  EXPECT_THROW(driverTripListRows(json(R"({"list": {"id": 1}})")), std::exception);
}

// A list is read from the reply's bytes: the same trip as from Qt's object, for every object the
// tree's samples hold and for the readers' odd cases.
TEST(DriverTripReader, BytesReadAsQtsObjectForEverySample) {
  // The walk returns how many objects it compared. Both results are compared in printed form, so a
  // field missing from the printer would go unchecked here.
  const int objects = test::forEachSampleObject([](const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
    ASSERT_EQ(test::printed(readDriverTrip(own)), test::printed(readDriverTrip(qt))) << where;
  });
  // Guards against a walk that finds no samples and passes without comparing anything.
  EXPECT_GT(objects, 1000);
}

// No expected values are written here. The test only demands that both readers agree, so a rule
// changed in one of them has to be changed in the other.
TEST(DriverTripReader, BytesReadAsQtsObjectForOddRows) {
  // The rows mix repeated keys, Persian digits, numbers as text, "1e400" beyond a double's range,
  // impossible dates and values of the wrong type. The last row is an ordinary literal because it
  // needs byte escapes for a byte order mark. A hex digit placed straight after \xBF would be
  // taken into the escape.
  test::forEachOddText(
      {R"({})",
       R"({"id":"12","tripStatusId":"76","progressStageId":"2.9","driverStatus":{"label":" DriverStatus_Accepted "},"isCancel":"TRUE"})",
       R"({"tripStatus":{"id":77},"tripStatusId":null,"cancelInitiatorId":0,"isDone":1,"isCanceled":"0"})",
       R"({"origin":{"x":"٥١٫٤","y":" 35.7 "},"destination":{"lng":"1e400","lat":1e308},"originLng":51,"toLat":"x","toLng":5})",
       R"({"origin":[1,2],"fromLatitude":null,"fromLat":"35.7","fromLongitude":{"a":1},"fromLng":51.3})",
       R"({"scheduledDepartureAt":" 2026-12-20T08:30:00 ","tripStartDateTime":"2026-12-20 08:00","createDate":"2026-12-20T06:00:00Z"})",
       R"({"scheduledDepartureAt":"1899-12-31","tripStartDateTime":"0001-01-01T00:00:00","createDate":"۲۰۲۶-12-20","doDate":20261220})",
       R"({"doDate":"  ","createDate":"not a date","date":"2026-13-45","doneDate":"2026-02-30T00:00:00","endDate":"2026-12-19T23:59:59+03:30"})",
       R"({"acceptDate":"2026-12-18T10:00:00.1234567","cancelDate":"2026-12-18","manualPayDate":true,"progressUpdateDate":null})",
       R"({"tripPets":[],"userPets":[1,"x"],"pets":[{"name":"third"}],"userPet":{"name":"only","user":{"fullName":"owner"}}})",
       R"({"tripPets":[{"userPetId":null,"userPet":{"id":"4","name":"  ","petName":"پاپی","breed":"x","petBreed":{"label":"y"},"kind":{"name":"سگ"},
           "isMale":"true","isSterile":2,"birthday":"2020-01-01","userPetPictures":[1,{"picture":{"id":"9"},"pictureId":8}]}},{"id":5,"age":3,"weight":4.5,
           "picture":{"url":" /p/5.png "},"pictureUrl":"ignored"},{"pictureId":"x"}]})",
       R"({"tripOptions":[{"price":"30,000","tripOption":{"title":"باکس"}},{"option":{"label":"همراه","price":-5}},{"name":"","price":9},{"name":"خود","price":0.5},7],
           "tripStops":[],"stops":[{"addressValue":"ایستگاه"},"x",{"title":" "}],"tripStop":{"address":"تک"}})",
       R"({"tripStops":{"a":1},"stops":[],"tripStop":{"address":"تک"},"basePrice":"155000","discountPrice":null,"discount":0,"paymentPrice":0,
           "walletPrice":"0","driverPrice":"x","driverShare":148000,"sitePrice":-0.0,"siteShare":1,"commissionPrice":2.5,"rebatePrice":true})",
       R"({"passenger":{},"user":{"firstName":"سینا","lastName":"  ","picture":{"id":"12","url":""},"pictureId":13},"booker":{"name":"دیگری"}})",
       R"({"booker":{"userName":"b","mobile":"0912","picture":{"url":"https://x.test/b.png"}},"tripPets":[{"userPet":{"user":{"fullName":"not used"}}}]})",
       R"({"tripPets":[{"userPet":{"user":{"name":"صاحب","phone":"0935","pictureUrl":"file:///etc/passwd"}}}]})",
       R"({"petVolanService":{"scheduleId":"8","active":false,"startDate":"2026-12-01","totalWeeks":"4","endDate":"1899-01-01",
           "schedules":[{"weekDayNumber":"2","weekDayName":"دوشنبه","time":"08:00","returnTime":""},{"time":7},[]]},"petVolanServiceScheduleId":null})",
       R"({"tripStartDateTime":"2026-12-20T08:00:00","createDate":"2026-12-20T06:59:00","companionReserveId":"0","schoolReserveId":null})",
       R"({"price":"185,000","totalPrice":9,"fare":1,"isPaid":"1","fromWallet":true,"distanceMeter":"6200","distance":3,"isReturnLeg":"true",
           "roundTrip":1,"ownerRidesAlong":null,"userDetail":"  ","note":"یادداشت","scheduledLeadMinutes":"15","stopMinutes":"x","vehicleType":{"label":"ون"},
           "userRate":"4.5","userComment":" خوب ","driverId":"401"})",
       R"({"distanceMeter":null,"distanceKm":"9.5","fromAddress":null,"originAddress":"","address":"نشانی","toAddress":7,"ownerRidesAlong":"no"})",
       R"({"id":1,"id":2,"price":1,"price":2,"user":{"fullName":"سینا"},"cancelReasonCode":{"name":"دلیل"},"cancelReason":"x",
           "cancelReasonDetail":"","cancelDetail":"جزئیات","cancelReasonCodeId":"3"})",
       "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"\xEF\xBB\xBFprice\":\"9\",\"\\ufeffnote\":\"x\",\"note\":\"\xEF\xBB\xBFیادداشت\"}"},
      [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& text) {
        // The message carries the row's own text, since the rows have no names.
        ASSERT_EQ(test::printed(readDriverTrip(own.object())), test::printed(readDriverTrip(qt.object()))) << text;
      });
}

// Covers picking the rows as well as reading them: data as a list, data holding a list, a list
// beside data, null values and a bare array.
TEST(DriverTripReader, ListRowsFromBytesAsFromQtsValue) {
  test::forEachOddText({R"({"data":[{"id":1},2,null,{"id":3,"price":"5"}]})", R"({"data":{"list":[{"id":1}],"total":1},"list":[{"id":9}]})",
                        R"({"data":{"total":1},"list":[{"id":9}]})", R"({"data":null})", R"({"data":{"list":null},"list":[{"id":2}]})", R"([{"id":1}])"},
                       [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& text) {
                         // The Qt side takes a value, so the document's root is wrapped as
                         // whichever of object or array it is.
                         const QJsonValue body = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
                         const QList<QJsonObject> theirs = driverTripListRows(body);
                         const QList<DriverTripDraft> mine = readDriverTrips(driverTripListRows(own.root()));
                         // Fatal, because the loop below uses the same index for both lists.
                         ASSERT_EQ(mine.size(), theirs.size()) << text;
                         for (qsizetype i = 0; i < mine.size(); ++i) EXPECT_EQ(test::printed(mine[i]), test::printed(readDriverTrip(theirs[i]))) << text;
                       });
  for (const char* text : {R"({"list":{"id":1}})", R"({"data":{"list":"x"}})"}) {
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(QByteArray(text));
    // The text has to parse first, so that the throw below comes from picking the rows and not
    // from bad JSON.
    ASSERT_TRUE(own);
    EXPECT_THROW(driverTripListRows(own->root()), StateError) << text;
  }
}

// One trip is changed step by step, so each check rests on the fields set before it. Moving or
// removing a step can change the meaning of those that follow.
TEST(DriverTrip, DerivedProperties) {
  // An offset of 12600 seconds is 3 hours 30 minutes, Tehran's. A fixed moment keeps the time
  // checks independent of the machine's clock and zone.
  const QDateTime now(QDate(2026, 12, 18), QTime(10, 0), Qt::OffsetFromUTC, 12600);
  DriverTrip t;
  t.statusKind = TripStatusKind::accepted;
  EXPECT_TRUE(t.isActive());
  t.statusKind = TripStatusKind::requested;
  t.progressStageId = 2;
  // Stage 2 makes the trip active although its status still says requested.
  EXPECT_TRUE(t.isActive());
  EXPECT_TRUE(t.canDriverCancel());
  t.statusKind = TripStatusKind::accepted;
  t.progressStageId = 4;
  EXPECT_FALSE(t.isActive());
  // Stage 4 finishes the trip although its status still says accepted.
  EXPECT_TRUE(t.isFinished());
  t.progressStageId = 3;
  // From stage 3 on the pet is aboard, and the driver can no longer cancel.
  EXPECT_FALSE(t.canDriverCancel());
  t.progressStageId = 1;
  t.roundTrip = t.isReturnLeg = true;
  // Stage 1 alone would allow a cancel. The return leg of a round trip rules it out, because the
  // outward leg is already done.
  EXPECT_FALSE(t.canDriverCancel());

  // The window opens an hour before the start: 59 minutes ahead is inside, 61 is outside. It does
  // not close at the start, since a trip one minute late is still busy.
  t.tripStartAt = now.addSecs(59 * 60);
  EXPECT_TRUE(t.isInBusyWindow(now));
  t.tripStartAt = now.addSecs(61 * 60);
  EXPECT_FALSE(t.isInBusyWindow(now));
  EXPECT_FALSE(t.isImminent(now));
  t.tripStartAt = now.addSecs(-60);
  EXPECT_TRUE(t.isInBusyWindow(now));

  // The kind follows from the ids on the trip. With no reserve and no service it is instant, and
  // the companion reserve id set below turns it into a reserve whose cancel goes through support.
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
  // The reserve id was not passed to copyWith and must survive it, or the moved trip would turn
  // into an instant one.
  EXPECT_EQ(moved.companionReserveId, 5);

  // A latitude of 0 means no position, even beside a good longitude. The time has no zone and is
  // taken on the same clock as now, which makes it 30 seconds old and stale.
  DriverLiveState live{.counterpartLat = 0, .counterpartLng = 51.4, .counterpartLocationUpdatedAt = QStringLiteral("2026-12-18T09:59:30")};
  EXPECT_FALSE(live.hasCounterpartLocation());
  EXPECT_TRUE(live.isCounterpartLocationStale(now));
  live.counterpartLocationUpdatedAt = QStringLiteral("2026-12-18T09:59:45");
  // 15 seconds old is still fresh, so the limit lies between 15 and 30 seconds.
  EXPECT_FALSE(live.isCounterpartLocationStale(now));
  live.counterpartLocationUpdatedAt = QStringLiteral("دیروز");
  // A time that cannot be read does not count as stale.
  EXPECT_FALSE(live.isCounterpartLocationStale(now));
}

// The fields differ in how lenient they are. An id sent as text is read, but a priority sent as
// text falls back to 0.
TEST(CodeItem, FromJson) {
  const CodeItem a = CodeItem::fromJson(json(R"({"id": "12", "name": "x", "priority": "3", "active": false, "isActive": true})"));
  EXPECT_EQ(a.id, 12);
  EXPECT_EQ(a.priority, 0);
  // isActive wins over active when both are sent.
  EXPECT_TRUE(a.active);
  EXPECT_FALSE(CodeItem::fromJson(json(R"({"id": 1.9, "active": false})")).active);
  // A fractional id is cut, not rounded: 1.9 gives 1.
  EXPECT_EQ(CodeItem::fromJson(json(R"({"id": 1.9})")).id, 1);
  // Only a real false switches an item off. Null counts as active.
  EXPECT_TRUE(CodeItem::fromJson(json(R"({"active": null})")).active);
}

}  // namespace
}  // namespace brivel
