/*
 * Checks how AppRouter turns the route carried by a notification into a location of the app, or
 * into none. Most tests are tables run through expectLocations, which hands the route, the path on
 * screen and the staff-only flag to notificationLocation and compares the optional that comes
 * back. With those inputs explicit, the tables need no router. One test leaves the last two
 * arguments out, so process-wide state decides the result, and another covers firstNumber alone.
 */
#include <gtest/gtest.h>

#include "app/core/router/app_router.h"
#include "tests/core/router/router_fixture.h"

namespace brivel {
namespace {

struct Case {
  const char* route;
  const char* expected;  // nullptr: none
  // This default lies in no provider panel, so "reserve/25" gives /companion/reserves?open=25 here
  // but /groomer/reserves?open=25 from /groomer/team. Aggregate members fill in order, so a row
  // that sets staffOnly has to repeat "/dashboard".
  const char* current = "/dashboard";
  bool staffOnly = false;
};

void expectLocations(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // A null expected is turned into nullopt by hand: QString::fromUtf8(nullptr) would give a null
    // string inside a filled optional, which does not equal nullopt.
    const std::optional<QString> expected = c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt;
    // One route may stand in several rows, as reserve/25 does, so the message adds path and flag
    // to tell them apart. EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(AppRouter::notificationLocation(QString::fromUtf8(c.route), QLatin1String(c.current), c.staffOnly), expected)
        << c.route << " shown: " << c.current << (c.staffOnly ? " staff-only" : "");
  }
}

// "//" introduces a host even without a scheme, so that row must not be read as the path /orders.
// An empty route and "/" still have a target, /profiles, unlike an unknown path.
TEST(NotificationLocation, RoutesWithASchemeAHostOrBrokenEscapesMapToNothing) {
  expectLocations({
      {"https://brivel.pet/orders/5", nullptr},
      {"mailto:someone@brivel.pet", nullptr},
      {"//brivel.pet/orders", nullptr},
      {"/orders/%zz", nullptr},
      {"", "/profiles"},
      {"/", "/profiles"},
      {"/unknown/place", nullptr},
  });
}

// The id comes from the path and the target from ntype: "/r/8" with PushClinicNewMessage opens
// /clinic/chat?id=8, but "/r" has no number and falls back to /clinic/reserves, or to
// /staff/reserves for a staff-only account. An unknown or empty ntype leaves the path to decide,
// and the query is dropped from the result.
TEST(NotificationLocation, TypeRulesComeFirstAndFallBackToThePath) {
  expectLocations({
      {"/x/5?ntype=PushClinicStaffInvite", "/profiles"},
      {"/x?ntype=PushStoreRequestApproved", "/profiles"},
      {"/x?ntype=PushDriverRequestRejected", "/profiles"},
      // "Pansion" skips the request rule; the clinic word takes it.
      {"/x/3?ntype=PushClinicPansionRequestApproved", "/clinic/reserves?open=3"},
      {"/x/3?ntype=PushCoachApproved", "/coach/profile"},
      {"/x?ntype=PushGroomerRejected", "/groomer/profile"},
      {"/r/8?ntype=PushClinicNewMessage", "/clinic/chat?id=8"},
      {"/r/8?ntype=PushCoachNewMessage", "/coach/chat?id=8"},
      {"/r?ntype=PushClinicNewMessage", "/clinic/reserves"},
      {"/r?ntype=PushClinicNewMessage", "/staff/reserves", "/dashboard", true},
      {"/r/8?ntype=PushGroomerNewMessage", "/groomer/reserves?open=8"},
      {"/r/8?ntype=PushCoachReserveRegistered", "/staff/reserves", "/dashboard", true},
      {"/r/8?ntype=PushCoachReserveRegistered", "/coach/reserves?open=8"},
      {"/r/4?ntype=PushPansionReserveNew", "/pansion/reserves"},
      {"/r/4?ntype=PushPansionReview", "/pansion"},
      {"/r/6?ntype=PushCompanionReserveNewMessage", "/reserve-chat/6"},
      {"/r?ntype=PushCompanionReserveNewMessage", "/companion/reserves"},
      {"/r/6?ntype=PushRegisterReserveCompanion", "/companion/reserves?open=6"},
      {"/r?ntype=PushCancelReserveCompanion", "/companion/reserves"},
      {"/r/6?ntype=PushCompanionReserveReviewReminder", "/companion/reserves?open=6"},
      {"/r/6?ntype=PushOnlineReserveReminder30", "/companion/reserves?open=6"},
      {"/x?ntype=PushShipmentSent", "/orders"},
      {"/x?ntype=PushRegisterOrderStore", "/orders"},
      {"/x?ntype=PushNewCommentStore", "/orders"},
      {"/x?ntype=PushTripStarted", "/driver"},
      {"/x?ntype=PushSchoolRegistered", "/school/reserves"},
      {"/clinic/finance?ntype=SomethingElse", "/clinic/finance"},
      {"/clinic/finance?ntype=", "/clinic/finance"},
  });
}

// A panel named in the route outranks the one on screen; a bare "reserve/25" takes the panel from
// the current path, in either letter case. Case does matter for some routes:
// /CompanionProfile/CoachReserve/9 keeps open=9, while its lowercase form loses the number.
TEST(NotificationLocation, ReserveRoutesFollowThePanelOnScreen) {
  expectLocations({
      {"/operator", "/staff/reserves", "/dashboard", true},
      {"/operator", "/operator"},
      {"/groomer/finance", "/groomer/reserves"},
      {"/x/GroomerReserve/12", "/groomer/reserves?open=12"},
      {"reserve/25", "/groomer/reserves?open=25", "/groomer/team"},
      {"/coach/team", "/coach/reserves"},
      {"/CompanionProfile/CoachReserve/9", "/coach/reserves?open=9"},
      {"/companionprofile/coachreserve/9", "/coach/reserves"},
      {"/reserve-chat/4", "/coach/reserves?open=4", "/coach"},
      {"/x/clinicreserve/3", "/clinic/reserves?open=3"},
      {"reserve/25", "/clinic/reserves?open=25", "/clinic/reserves"},
      {"reserve/25", "/clinic/reserves?open=25", "/Clinic"},
      {"reserve/25", "/companion/reserves?open=25"},
      {"/reservation", "/companion/reserves"},
      {"/reservations/8", "/clinic/reserves?open=8", "/clinic"},
      {"/reserve-call/7", "/companion/reserves?open=7", "/operator"},
      {"/companionprofile/companionreserve/9", "/companion/reserves"},
      {"/companion-chat/5", "/coach/reserves?open=5", "/coach/chat"},
      {"/companion-chat/5", "/clinic/reserves?open=5", "/clinic"},
      {"/Companion-Chat/5", "/companion/reserves?open=5"},
      {"/call/7", "/companion/reserves?open=7"},
      {"/consultations/3", "/operator/consultations", "/operator/reserves"},
      {"/consultations/3", "/companion/reserves?kind=consultation"},
  });
}

// An order id is decoded and encoded again as a query value: "ab%20c" becomes "ab+c", and "y%2Fz"
// stays one segment because the path is split before the escaped slash is decoded.
TEST(NotificationLocation, ProfileOrderTripBoardingAndProductRoutes) {
  expectLocations({
      {"/CompanionProfile", "/profiles"},
      {"/SellerProfile/Orders/5", "/orders"},
      {"/orders/ab%20c", "/orders?open=ab+c"},
      {"/orders/5", "/orders?open=5"},
      {"/order/x/y%2Fz", "/orders?open=y%2Fz"},
      {"/orders", "/orders"},
      {"/trip/4", "/driver"},
      {"/DriverProfile/wallet", "/driver"},
      {"/companionprofile/pansionreserve/3", "/pansion/reserves"},
      {"/pansion/wizard", "/pansion"},
      {"/companion/pansions/5/reserves", "/pansion/reserves"},
      {"/pansion/finance", "/pansion/finance"},
      {"/pansion/comments", "/pansion/comments"},
      {"/products/12", "/products"},
      {"/product", "/products"},
  });
}

// Sharing a known root is not enough to pass: /driver/wallet does, /driver/upcoming does not.
// Matching is case-sensitive here, so /Dashboard maps to nothing.
TEST(NotificationLocation, LocationsOfThisApplicationPassThrough) {
  expectLocations({
      {"/store/wizard", "/store/wizard"},
      {"/clinic/reserves", "/clinic/reserves"},
      {"/driver/wallet", "/driver/wallet"},
      {"/staff/online", "/staff/online"},
      {"/companion/consultation", "/companion/consultation"},
      {"/companion/services/5/edit", "/companion/services/5/edit"},
      {"/school/courses/3?ntype=Unknown", "/school/courses/3"},
      {"/school/course/3", "/school/course/3"},
      {"/school/detail/3", "/school/detail/3"},
      {"/companion/consultation/room/9", "/companion/consultation/room/9"},
      {"/clinic/services/wizard", nullptr},
      {"/Dashboard", nullptr},
      {"/driver/upcoming", nullptr},
  });
}

TEST(NotificationLocation, ReadsTheProcessRoutersPathAndTheStaffOnlyFlag) {
  // With no router in the process there is no current path to read, and the next call resolves as
  // it would outside a provider panel.
  EXPECT_EQ(AppRouter::existing(), nullptr);
  EXPECT_EQ(AppRouter::notificationLocation(QStringLiteral("reserve/3")), QStringLiteral("/companion/reserves?open=3"));
  staffOnlyAccount = true;
  EXPECT_EQ(AppRouter::notificationLocation(QStringLiteral("/operator")), QStringLiteral("/staff/reserves"));
  // The flag outlives the test, so it is put back for later tests in the same process; the EXPECT
  // checks above do not return early and skip this.
  staffOnlyAccount = false;
}

TEST(NotificationLocation, FirstNumberIsTheFirstRunOfLatinDigits) {
  EXPECT_EQ(AppRouter::firstNumber(QStringLiteral("/a12b34")), QStringLiteral("12"));
  EXPECT_EQ(AppRouter::firstNumber(QStringLiteral("/orders/77")), QStringLiteral("77"));
  // These are Persian digits, which QChar::isDigit accepts, so a search built on it would return
  // them instead of nullopt.
  EXPECT_EQ(AppRouter::firstNumber(QStringLiteral("/orders/۱۲")), std::nullopt);
  EXPECT_EQ(AppRouter::firstNumber(QStringLiteral("/orders")), std::nullopt);
}

}  // namespace
}  // namespace brivel
