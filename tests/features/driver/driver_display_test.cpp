// What the desk computes before it draws: the detail merged over a listed record, distances and
// minutes, the countdown's text, the map's camera rules and the offer sheet's sizes.
#include "app/features/driver/domain/driver_display.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

// Takes latitude before longitude and origin before destination. All four are plain doubles, so
// swapped arguments would compile and only shift the points. The progress stage keeps its default,
// which the navigation checks below rely on to mean the driver still heads for the origin.
DriverTrip tripAt(double originLat, double originLng, double destinationLat, double destinationLng) {
  DriverTrip trip;
  trip.id = 7;
  trip.originLat = originLat;
  trip.originLng = originLng;
  trip.destinationLat = destinationLat;
  trip.destinationLng = destinationLng;
  return trip;
}

// Every case starts from the same listed record, lets one lambda fill a fresh detail, merges the
// two and hands only the merged trip to the second lambda. A field that a case leaves alone
// therefore shows what the merge does with a missing value.
TEST(MergeTripDetail, TheListedRecordFillsWhatTheDetailLacks) {
  DriverTrip listed;
  listed.id = 9;
  listed.pansionReserveId = 55;
  listed.isScheduled = true;
  listed.passengerName = QStringLiteral("نیلوفر کاظمی");
  listed.passengerMobile = QStringLiteral("09120000015");
  listed.pets = {DriverPetItem{.id = 3001, .name = QStringLiteral("پشمک")}};
  listed.optionItems = {{QStringLiteral("باکس حمل"), QStringLiteral("۳۰٬۰۰۰ تومان")}};
  listed.scheduledTimeLabel = QStringLiteral("08:30");

  struct Case {
    const char* name;
    std::function<void(DriverTrip&)> detail;
    std::function<void(const DriverTrip&)> check;
  };
  const Case cases[] = {
      {"placeholder name and pet keep the listed ones",
       [](DriverTrip& d) {
         d.passengerName = QStringLiteral("کاربر بریول");
         // The placeholder makes a list of one item, so a merge that only asked whether the
         // detail's pets are empty would lose the listed pet 3001.
         d.pets = {DriverPetItem::placeholder()};
       },
       [](const DriverTrip& m) {
         EXPECT_EQ(m.passengerName, QStringLiteral("نیلوفر کاظمی"));
         // The size is asserted first because first() must not be called on an empty list. A
         // failed ASSERT leaves only this lambda, and the loop goes on with the next case.
         ASSERT_EQ(m.pets.size(), 1);
         EXPECT_EQ(m.pets.first().id, 3001);
       }},
      {"a real name replaces the listed one",
       [](DriverTrip& d) { d.passengerName = QStringLiteral("سارا"); },
       [](const DriverTrip& m) { EXPECT_EQ(m.passengerName, QStringLiteral("سارا")); }},
      {"one real pet whose id is 1 counts as the placeholder",
       [](DriverTrip& d) { d.pets = {DriverPetItem{.id = 1, .name = QStringLiteral("ببری")}}; },
       [](const DriverTrip& m) { EXPECT_EQ(m.pets.first().id, 3001); }},
      {"the boarding reserve id stays, so the kind stays reserve",
       [](DriverTrip&) {},
       [](const DriverTrip& m) {
         // The detail here carries no reserve id at all. The 55 has to come from the listed
         // record, or kind() would have nothing to tell a reserve by.
         EXPECT_EQ(m.pansionReserveId, std::optional<qint64>(55));
         EXPECT_EQ(m.kind(), DriverTripKind::reserve);
         EXPECT_TRUE(m.isScheduled);
       }},
      {"empty options and a missing time keep the listed ones",
       [](DriverTrip&) {},
       [](const DriverTrip& m) {
         EXPECT_EQ(m.optionItems.size(), 1);
         EXPECT_EQ(m.scheduledTimeLabel, std::optional<QString>(QStringLiteral("08:30")));
         EXPECT_EQ(m.passengerMobile, QStringLiteral("09120000015"));
       }},
      {"the detail's own values win where it has them",
       [](DriverTrip& d) {
         d.scheduledTimeLabel = QStringLiteral("09:15");
         d.passengerMobile = QStringLiteral("09121111111");
         // The listed record has no price set, so this also covers a value that only the detail
         // knows.
         d.price = 200000;
       },
       [](const DriverTrip& m) {
         EXPECT_EQ(m.scheduledTimeLabel, std::optional<QString>(QStringLiteral("09:15")));
         EXPECT_EQ(m.passengerMobile, QStringLiteral("09121111111"));
         EXPECT_EQ(m.price, 200000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverTrip detail;
    // The detail is built anew with the listed trip's id in each round, so nothing set by one case
    // reaches the next.
    detail.id = 9;
    c.detail(detail);
    c.check(mergeTripDetail(listed, detail));
  }
}

TEST(DriverDistance, HaversineMinutesAndTheirTexts) {
  // Both points share a longitude and lie 0.1 degree of latitude apart. On a sphere of radius 6371
  // km that is 0.1 × π / 180 × 6371, about 11.12 km, which makes the result easy to check by hand.
  const std::optional<double> km = driverDistanceKm(BrivelMapPoint(35.6, 51.4), BrivelMapPoint(35.7, 51.4));
  ASSERT_TRUE(km);
  EXPECT_NEAR(*km, 11.12, 0.01);
  // The expected minutes fit a speed of 28 km/h: 14 km gives exactly 30, and 11.12 km gives 23.8,
  // shown as 24. At that speed 0.2 km is under half a minute, hence the floor of one.
  EXPECT_EQ(driverDurationMinutes(*km), 24);
  EXPECT_EQ(driverDurationMinutes(0.2), 1);  // never 0
  // Below one kilometre the text changes to metres, so 0.45 reads as 450.
  EXPECT_EQ(driverDistanceText(0.45), QStringLiteral("۴۵۰ متر"));
  EXPECT_EQ(driverMinutesText(0.45), QStringLiteral("~۱ دقیقه"));
  EXPECT_EQ(driverDistanceText(14), QStringLiteral("۱۴ کیلومتر"));
  EXPECT_EQ(driverMinutesText(14), QStringLiteral("~۳۰ دقیقه"));
  // At most one decimal is kept, so 1234.56 becomes 1234.6, with Persian digits and separators.
  // The whole 14 above shows no decimal part.
  EXPECT_EQ(driverDistanceText(1234.56), QStringLiteral("۱٬۲۳۴٫۶ کیلومتر"));
  // A known distance from the server beats the straight line.
  DriverTrip trip = tripAt(35.6, 51.4, 35.7, 51.4);
  trip.distanceKm = 15.5;
  EXPECT_EQ(driverTripLengthKm(trip), std::optional<double>(15.5));
  // With the known distance cleared, the length falls back to the line between origin and
  // destination, the same two points as measured above.
  trip.distanceKm.reset();
  EXPECT_NEAR(*driverTripLengthKm(trip), 11.12, 0.01);
}

// An unknown place is no place: no distance ("—"), no minutes, no navigation target.
TEST(DriverDistance, AnUnknownPlaceHasNoDistanceAndNoTarget) {
  const DriverTrip trip = tripAt(kNoCoordinate, kNoCoordinate, 35.7, 51.4);
  EXPECT_EQ(driverDistanceKm(BrivelMapPoint(35.6, 51.4), trip.origin()), std::nullopt);
  EXPECT_EQ(driverDistanceText(std::nullopt), QStringLiteral("—"));
  EXPECT_EQ(driverMinutesText(std::nullopt), QString());
  EXPECT_EQ(driverTripLengthKm(trip), std::nullopt);
  // The destination is known, yet there is no target: at this stage the driver goes to the origin,
  // and an unknown origin is not replaced by the other end.
  EXPECT_FALSE(driverNavigationTarget(trip, BrivelMapPoint(35.6, 51.4)).isValid());
  EXPECT_FALSE(driverNavigationTarget(std::nullopt, BrivelMapPoint()).isValid());  // no fix yet
  // The fit leaves the unknown origin out; with nothing known at all there is no fit.
  const auto fit = driverMapFit(trip, BrivelMapPoint(), true, true, 290);
  ASSERT_TRUE(fit);
  // The driver has no fix and the origin is unknown, so the destination is the one point left, and
  // one point is enough for a fit.
  EXPECT_EQ(fit->points.size(), 1);
  EXPECT_EQ(driverMapFit(tripAt(kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate), BrivelMapPoint(), true, true, 290), std::nullopt);
}

TEST(DriverOnlineCountdownText, FormatAndWarning) {
  // A fixed moment is passed in as now, so the results do not depend on the clock of the machine.
  const QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::UTC);
  struct Case {
    qint64 seconds;
    std::optional<QString> text;
    bool warns;
  };
  // The warning starts strictly below 15 minutes: 899 seconds warn and 900 do not. Hours are
  // neither padded nor turned into days, so 26 hours stay 26. At zero the text is still shown; one
  // second later it is gone while the warning stays on.
  const Case cases[] = {{14 * 60 + 59, QStringLiteral("۰:۱۴:۵۹"), true},
                        {15 * 60, QStringLiteral("۰:۱۵:۰۰"), false},
                        {3600 + 5 * 60 + 9, QStringLiteral("۱:۰۵:۰۹"), false},
                        {26 * 3600, QStringLiteral("۲۶:۰۰:۰۰"), false},
                        {0, QStringLiteral("۰:۰۰:۰۰"), true},
                        {-1, std::nullopt, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(driverOnlineRemainingText(now.addSecs(c.seconds), now), c.text);
    EXPECT_EQ(driverOnlineRemainingWarns(now.addSecs(c.seconds), now), c.warns);
  }
  // An invalid QDateTime stands for no end time and gives no text, like a time already past.
  EXPECT_EQ(driverOnlineRemainingText(QDateTime(), now), std::nullopt);
}

TEST(DriverMapRules, FitPaddingTargetsAndCameraMoves) {
  const DriverTrip trip = tripAt(35.70, 51.39, 35.75, 51.42);
  const BrivelMapPoint driver(35.72, 51.40);
  const auto fit = driverMapFit(trip, driver, true, true, 424);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->points.size(), 3);
  // QMarginsF takes left, top, right and bottom, so the 424 passed in ends up as the bottom
  // margin, unchanged.
  EXPECT_EQ(fit->padding, QMarginsF(50, 130, 50, 424));
  EXPECT_EQ(fit->maxZoom, 16);
  // With both flags off the fit leaves out the driver and uses narrower margins, while the last
  // argument still sets the bottom one.
  const auto preview = driverMapFit(trip, driver, false, false, 20);
  EXPECT_EQ(preview->points.size(), 2);  // without the driver
  EXPECT_EQ(preview->padding, QMarginsF(40, 70, 40, 20));
  EXPECT_EQ(driverMapFit(std::nullopt, driver, true, true, 290), std::nullopt);

  DriverTrip arrived = trip;
  // Stage 2 is enough to turn both the label and the target from the origin to the destination;
  // nothing else differs from the first trip.
  arrived.progressStageId = 2;
  EXPECT_EQ(driverNavigationLabel(trip), QStringLiteral("مسیریابی به مبدأ"));
  EXPECT_EQ(driverNavigationLabel(arrived), QStringLiteral("مسیریابی به مقصد"));
  EXPECT_EQ(driverNavigationLabel(std::nullopt), QStringLiteral("مسیریاب‌ها"));
  EXPECT_EQ(driverNavigationTarget(arrived, driver), arrived.destination());
  EXPECT_EQ(driverNavigationTarget(std::nullopt, driver), driver);

  EXPECT_TRUE(driverMapTripChanged(std::nullopt, trip));
  // The two trips share id and places, so the stage alone has to count as a change.
  EXPECT_TRUE(driverMapTripChanged(trip, arrived));
  EXPECT_FALSE(driverMapTripChanged(trip, trip));
  // 0.0001 degree of latitude is about 11 m and is ignored; the 0.0003 on the next line is about
  // 33 m and counts as a move.
  EXPECT_FALSE(driverMapDriverMoved(driver, BrivelMapPoint(35.7201, 51.40)));
  EXPECT_TRUE(driverMapDriverMoved(driver, BrivelMapPoint(35.7203, 51.40)));
  EXPECT_TRUE(driverMapDriverMoved(BrivelMapPoint(), driver));  // the first fix
  // Zoom steps stop at 19 and at 4 and do not pass beyond them.
  EXPECT_EQ(driverMapZoomStep(19, 1), 19);
  EXPECT_EQ(driverMapZoomStep(4, -1), 4);

  // A sheet height of 400 gives 424, so 24 is added to it. With height 0 the result comes from the
  // 800 or 300 instead, and with the flag off both numbers are ignored.
  EXPECT_EQ(driverDashboardFitPadding(true, 400, 800), 424);
  EXPECT_DOUBLE_EQ(driverDashboardFitPadding(true, 0, 800), 440);
  EXPECT_EQ(driverDashboardFitPadding(true, 0, 300), 120);
  EXPECT_EQ(driverDashboardFitPadding(false, 400, 800), 290);
}

TEST(NewTripOfferSheetRules, DragSnapToggleAndReportedHeight) {
  namespace s = offer_sheet;
  // Dragging up is negative and enlarges the sheet: 250 of 1000 adds 0.25 to 0.46. The sum is a
  // floating-point value, so it is compared with a tolerance.
  EXPECT_NEAR(s::dragged(0.46, -250, 1000), 0.71, 1e-9);
  // 0.71 lies 0.09 from 0.8 and 0.25 from 0.46, so the nearer stop wins.
  EXPECT_EQ(s::snapped(0.71), 0.8);
  EXPECT_EQ(s::dragged(0.46, 5000, 1000), s::kMinFraction);
  EXPECT_EQ(s::snapped(s::kMinFraction), 0.3);
  EXPECT_EQ(s::dragged(0.46, -5000, 1000), s::kMaxFraction);
  // The toggle turns at 0.6, which itself already counts as open and goes down to 0.46; 0.59 still
  // goes up to 0.8.
  EXPECT_EQ(s::toggled(0.6), 0.46);
  EXPECT_EQ(s::toggled(0.59), 0.8);
  EXPECT_EQ(s::chromeHeight(1), 40);
  EXPECT_EQ(s::chromeHeight(2), 70);
  // The reported height is the sheet's share plus its chrome: 0.8 × 1000 + 70 = 870, so three
  // offers need the same chrome as two.
  EXPECT_EQ(s::reportedHeight(0.8, 1000, 3), 870);
  // The page is clamped to the offers there are, so 5 of 3 becomes index 2. With 150 offers it
  // stops at 99, which means that no more than 100 pages count.
  EXPECT_EQ(s::initialPage(5, 3), 2);
  EXPECT_EQ(s::initialPage(-1, 3), 0);
  EXPECT_EQ(s::initialPage(120, 150), 99);
}

TEST(DriverTripTexts, BannerBadgeAndCardLines) {
  DriverTrip service;
  service.petVolanServiceScheduleId = 12;
  service.scheduledDateLabel = QStringLiteral("1405/09/28");
  service.scheduledTimeLabel = QStringLiteral("08:30");
  DriverTrip boarding;
  boarding.pansionReserveId = 5;
  QList<DriverTrip> two{boarding, service};
  EXPECT_EQ(driverUpcomingBannerText(two), QStringLiteral("۲ سفر رزروشده/سرویس در پیش دارید — نزدیک‌ترین: رزرو پانسیون"));
  // A single trip is described without the count and the nearest-trip wording. This one has no
  // date or time yet, so only its kind is left to show.
  EXPECT_EQ(driverUpcomingBannerText({boarding}), QStringLiteral("رزرو پانسیون"));
  EXPECT_EQ(driverUpcomingBannerText({service}), QStringLiteral("سرویس دوره‌ای پتولان · ۱۴۰۵/۰۹/۲۸  ·  ساعت ۰۸:۳۰"));
  EXPECT_EQ(driverKindBannerDetail(DriverTrip{}), QStringLiteral("همین حالا"));
  boarding.scheduledTimeLabel = QStringLiteral("10:00");
  EXPECT_EQ(driverKindBannerDetail(boarding), QStringLiteral("ساعت ۱۰:۰۰ · رزرو پانسیون"));

  DriverTrip round;
  round.roundTrip = true;
  // Both flags are set on purpose: the round trip decides the shape text, not the return leg.
  round.isReturnLeg = true;
  round.stops = {QStringLiteral("داروخانه")};
  round.stopMinutes = 15;
  EXPECT_EQ(driverTripShapeText(round), QStringLiteral("رفت و برگشت"));
  EXPECT_EQ(driverTripShapeSubline(round), QStringLiteral("۱ توقف • توقف ۱۵ دقیقه"));
  EXPECT_EQ(driverDepartureText(DriverTrip{}), QStringLiteral("همین حالا"));

  DriverTrip canceled;
  canceled.statusKind = TripStatusKind::canceled;
  struct Case {
    std::optional<qint64> initiator;
    const char* badge;
  };
  // Only initiator 1 is read as the driver; 2 and 3 both give the user's label. The tone is the
  // same for all three.
  for (const Case& c : {Case{1, "لغو توسط راننده"}, Case{2, "لغو توسط کاربر"}, Case{3, "لغو توسط کاربر"}}) {
    canceled.cancelInitiatorId = c.initiator;
    EXPECT_EQ(driverTripBadge(canceled).label, QString::fromUtf8(c.badge));
    EXPECT_EQ(driverTripBadge(canceled).tone, DriverTripBadgeTone::canceled);
  }
  DriverTrip atDestination;
  // No status kind is set here, so the finished label follows from the stage alone.
  atDestination.progressStageId = 4;
  EXPECT_EQ(driverTripBadge(atDestination).label, QStringLiteral("تکمیل شده"));
}

}  // namespace
}  // namespace brivel
