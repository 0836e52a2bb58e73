// The reserve record of the three roles: one reader, one state rule, getters at a fixed now.
// Every table runs over the three descriptors, since the staff desk reads any role's JSON with
// the same code.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_records.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/tehran_date_cases.h"

namespace brivel {
namespace {

using test::json;
using test::tehran;

// Parses a literal and hands the object to the reader under one role's descriptor, so tables can
// hold plain JSON text. Tests that build their JSON at run time call fromJson directly instead.
RoleReserve read(const RolePanelDescriptor& d, const char* text) { return RoleReserve::fromJson(d, json(text)); }

// --- readers ---------------------------------------------------------------------------------

TEST(RoleReserve, ReadsEveryRoleWithTheSameRules) {
  struct Case {
    const char* name;
    const char* json;
    // Each row asserts just the fields its own JSON is about. The other keys are left out of that
    // JSON, so every row also needs the reader to accept a record with most keys missing.
    std::function<void(const RoleReserve&)> check;
  };
  const Case cases[] = {
      {"integers from texts, reals truncated, decimals in text are no integer", R"({"id": "12", "durationMinutes": 7.9, "rescheduleCount": "7.9"})",
       [](const RoleReserve& r) {
         EXPECT_EQ(r.id, 12);
         EXPECT_EQ(r.durationMinutes, 7);
         EXPECT_EQ(r.rescheduleCount, 0);
       }},
      {"amounts with separators", R"({"price": "1,200,000", "onlineAmount": "۳۰۰٬۰۰۰", "paymentPrice": 5.5})",
       [](const RoleReserve& r) {
         EXPECT_EQ(r.price, 1200000);
         // The source text uses Persian digits and the Arabic thousands separator, so both have to
         // be understood: "۳۰۰٬۰۰۰" gives 300000. Amounts keep their fraction, as the 5.5 on the
         // next line shows, while the integer fields of the first row cut 7.9 down to 7.
         EXPECT_EQ(r.onlineAmount, 300000);
         EXPECT_EQ(r.paymentPrice, 5.5);
       }},
      {"flags: true, 1 and \"true\" in any case; never \"1\"", R"({"isCancel": "TRUE", "permitted": 1, "commissionCalculated": "1"})",
       [](const RoleReserve& r) {
         EXPECT_TRUE(r.isCancel);
         EXPECT_TRUE(r.permitted);
         EXPECT_FALSE(r.commissionCalculated);
       }},
      {"a blank or \"null\" booker is the platform's customer", R"({"bookerName": "  null  "})",
       [](const RoleReserve& r) { EXPECT_EQ(r.bookerName, QStringLiteral("مشتری بریول")); }},
      {"texts trimmed", R"({"bookerName": " سارا ", "reserveCode": "null", "addressValue": " ونک "})",
       [](const RoleReserve& r) {
         EXPECT_EQ(r.bookerName, QStringLiteral("سارا"));
         // The word "null" sent as a text is no code at all. QString compares a null and an empty
         // string as equal, so this accepts either of them.
         EXPECT_EQ(r.reserveCode, QString());
         EXPECT_EQ(r.addressValue, QStringLiteral("ونک"));
       }},
      {"mode as an object", R"({"mode": {"id": 38}})", [](const RoleReserve& r) { EXPECT_EQ(r.mode, 38); }},
      {"no mode: a home service is 39", R"({"isHomeService": "TRUE"})",
       [](const RoleReserve& r) {
         EXPECT_EQ(r.mode, 39);
         EXPECT_TRUE(r.isHomeService);
       }},
      {"a sent mode wins over the home flag", R"({"mode": 37, "isHomeService": true})", [](const RoleReserve& r) { EXPECT_EQ(r.mode, 37); }},
      {"final amount: absent is none, 0 is 0", R"({"finalAmount": 0})",
       [](const RoleReserve& r) { EXPECT_EQ(r.finalAmount, std::optional<double>(0)); }},
      {"final amount null", R"({"finalAmount": null})", [](const RoleReserve& r) { EXPECT_FALSE(r.finalAmount); }},
      {"a placeholder completion is none even with doneDate", R"({"completedAt": "0001-01-01T00:00:00", "doneDate": "2025-03-01T10:00:00"})",
       [](const RoleReserve& r) { EXPECT_FALSE(r.completedAt); }},
      {"doneDate when completedAt is missing", R"({"completedAt": null, "doneDate": "2025-03-01T10:00:00"})",
       [](const RoleReserve& r) { EXPECT_EQ(r.completedAt, tehran(2025, 3, 1, 10, 0)); }},
      {"call end of the year 1 is none", R"({"callEndDate": "0001-01-01T00:00:00"})",
       [](const RoleReserve& r) { EXPECT_FALSE(r.callEndDate); }},
      {"booker e-mail from the booker object", R"({"booker": {"email": "a@b.ir"}})",
       [](const RoleReserve& r) { EXPECT_EQ(r.bookerEmail, QStringLiteral("a@b.ir")); }},
      {"booker picture from the reserve's own keys, never its pet's", R"({"picture": "/pet.png", "bookerImageUrl": "/b.png"})",
       [](const RoleReserve& r) {
         // The URL is dereferenced next, so it must be present. A failed ASSERT returns from this
         // lambda only, and the loop below goes on with the other cases.
         ASSERT_TRUE(r.bookerPictureUrl);
         // Only the tail is compared, which leaves the test independent of whatever the reader
         // puts before the path. A pet picture taken by mistake would end in "/pet.png".
         EXPECT_TRUE(r.bookerPictureUrl->endsWith(QStringLiteral("/b.png"))) << r.bookerPictureUrl->toStdString();
       }},
      {"pet names joined when the reserve names none", R"({"pets": [{"id": 1, "name": "پاپی"}, {"id": 2, "name": "رکس"}]})",
       [](const RoleReserve& r) {
         EXPECT_EQ(r.pets.size(), 2);
         EXPECT_EQ(r.petName, QStringLiteral("پاپی، رکس"));
       }},
  };
  // Every row runs for every role, and a rule that depends on the descriptor would fail for some
  // of them. The trace names both the role and the row, since the failing line inside a lambda
  // does not tell the role.
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + ": " + c.name);
      c.check(read(*d, c.json));
    }
  }
}

// Keys named after the role: the owner and the service and package of each line.
TEST(RoleReserve, ReadsTheRolesOwnKeys) {
  // The keys of all three roles stand side by side with different numbers, so a reader that takes
  // a neighbour's key is caught. For the coach the result must be 6, 12 and 22; a 5 or an 11 would
  // have come from the clinic's keys.
  const char* text = R"({"clinicId": 5, "coachId": 6, "groomerId": 7,
      "items": [{"clinicServiceId": 11, "coachServiceId": 12, "groomerServiceId": 13,
                 "clinicServicePackageId": 21, "coachServicePackageId": 22, "groomerServicePackageId": 23}]})";
  const struct {
    const RolePanelDescriptor* d;
    qint64 owner, service, package;
  } expected[] = {{&clinicPanel(), 5, 11, 21}, {&coachPanel(), 6, 12, 22}, {&groomerPanel(), 7, 13, 23}};
  for (const auto& e : expected) {
    SCOPED_TRACE(test::roleName(*e.d));
    const RoleReserve r = read(*e.d, text);
    EXPECT_EQ(r.ownerId, e.owner);
    // The two checks after this index the first line, so its presence is a precondition. A failure
    // here ends the whole test, and the roles later in the list are then not run.
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].serviceId, e.service);
    EXPECT_EQ(r.items[0].packageId, e.package);
  }
}

// The extras are read only where the role has them, so one JSON gives each role its own record.
TEST(RoleReserve, ReadsTheExtrasOnlyForTheRoleThatHasThem) {
  const char* text = R"({"dailyPrice": 150000, "stayDays": 5, "price": 1750000, "pickupRequested": true,
      "petVolanTrip": {"price": "90,000", "isPaid": true, "driverName": " رضا "}})";
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const RoleReserve r = read(*d, text);
    // The expected values come from the descriptor's own flags, not from role names, so the loop
    // follows a change of those flags without an edit here.
    EXPECT_EQ(r.boarding.has_value(), d->trainingBoarding);
    EXPECT_EQ(r.linkedTrip.has_value(), d->linkedTrip);
    EXPECT_EQ(r.pickupRequested, d->pickupFlag);
    // With boarding, the stay is taken out of the price: 5 days at 150,000 make 750,000, and
    // 1,750,000 less that leaves 1,000,000. A role without boarding ignores the daily fee and
    // keeps the full price as its base.
    EXPECT_EQ(r.basePrice(), d->trainingBoarding ? 1000000 : 1750000);
  }
  // The values inside the extras are checked on one role each. The dereferences below rely on the
  // coach having boarding and the clinic having the linked trip.
  const RoleReserve stay = read(coachPanel(), text);
  EXPECT_EQ(stay.boarding->dailyPrice, 150000);
  EXPECT_EQ(stay.boarding->stayDays, 5);
  const RoleReserve trip = read(clinicPanel(), text);
  // Values nested in the trip follow the same rules as the top level: the separator in "90,000" is
  // dropped, and the driver's name is trimmed.
  EXPECT_EQ(trip.linkedTrip->price, 90000);
  EXPECT_TRUE(trip.linkedTrip->isPaid);
  EXPECT_EQ(trip.linkedTrip->driverName, QStringLiteral("رضا"));
  // A daily fee of 0 is still a boarding; a null one is none.
  EXPECT_TRUE(read(coachPanel(), R"({"dailyPrice": 0, "stayDays": 3})").boarding);
  EXPECT_FALSE(read(coachPanel(), R"({"dailyPrice": null, "stayDays": 3})").boarding);
}

TEST(RoleReserve, ItemsFallBackToTheReservesOwnLine) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // The role's own service and package keys go in as %1 and %2, and the list under test as %3.
    // The service, package, price and duration sit on the reserve itself, where the fallback has
    // to find them.
    const QString root = QStringLiteral(R"({"serviceName": "معاینه", "packageName": "ویزیت", "packagePrice": "300,000",
        "durationMinutes": 30, "%1": 9, "%2": 19, "items": %3})");
    // A null list, an empty list and a list with no object in it all count as having no lines. The
    // third has two entries, so testing the list for emptiness alone would not be enough.
    for (const char* items : {"null", "[]", "[1, \"x\"]"}) {
      SCOPED_TRACE(items);
      // The byte array made by toUtf8 lives until the end of this full statement, so the pointer
      // from constData stays valid while the text is parsed. Splitting the expression would need a
      // named array.
      const RoleReserve r = RoleReserve::fromJson(
          *d, json(root.arg(d->serviceKey, d->packageKey, QLatin1String(items)).toUtf8().constData()));
      ASSERT_EQ(r.items.size(), 1);
      EXPECT_EQ(r.items[0].serviceName, QStringLiteral("معاینه"));
      EXPECT_EQ(r.items[0].packagePrice, 300000);
      EXPECT_EQ(r.items[0].durationMinutes, 30);
      EXPECT_EQ(r.items[0].serviceId, 9);
      EXPECT_EQ(r.items[0].packageId, 19);
      // The reserve sends no line status, so the built line gets 1, the same default a listed line
      // gets for a null status.
      EXPECT_EQ(r.items[0].status, 1);
      EXPECT_FALSE(r.items[0].imageUrl);
    }
    // A list key holding something else fails the record, as the contract says.
    EXPECT_THROW(read(*d, R"({"items": {"serviceName": "x"}})"), JsonTypeError);
  }
}

TEST(RoleReserve, LinesKeepRemovedOnesOutOfTheActiveListAndNameServicesOnce) {
  const char* text = R"({"items": [
      {"serviceName": "معاینه", "packageName": "ویزیت"},
      {"serviceName": "معاینه", "packageName": "ویزیت", "status": null},
      {"serviceName": "واکسن", "packageName": "سالانه", "status": 3},
      {"serviceName": "", "packageName": "", "status": "2"}]})";
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const RoleReserve r = read(*d, text);
    ASSERT_EQ(r.items.size(), 4);
    // A removed line stays in items and is missing only from activeItems, so the two counts
    // differ: four lines read, three active.
    EXPECT_EQ(r.activeItems().size(), 3);
    EXPECT_EQ(r.items[1].status, 1);
    // The first two lines share a service, which is named once. The last line has a blank name and
    // adds neither a name nor a stray separator.
    EXPECT_EQ(r.serviceNames(), QStringLiteral("معاینه، واکسن"));
    // Packages are not merged as services are: the same package on two lines is listed twice. The
    // blank one is still left out.
    EXPECT_EQ(r.packageNames(), QStringLiteral("ویزیت، ویزیت، سالانه"));
  }
}

// --- the state rule --------------------------------------------------------------------------

TEST(RoleReserve, TheOneStateRule) {
  // The rows fix the order of the tests. With the cancel flag set, decision 3 means rejected and 4
  // expired whatever the status, and otherwise the reserve is cancelled. Without the flag, status
  // 2 is done and 0 unpaid even at decision 1; for other statuses decision 1 is waiting and the
  // rest approved. So (true, 2, 3) is rejected, while (false, 1, 3) is approved.
  struct Case {
    bool isCancel;
    qint64 status, decision;
    RoleReserveState state;
  } const cases[] = {
      {true, 1, 1, RoleReserveState::cancelled}, {true, 2, 0, RoleReserveState::cancelled}, {true, 2, 3, RoleReserveState::rejected},
      {true, 1, 4, RoleReserveState::expired},   {true, 0, 3, RoleReserveState::rejected},  {false, 2, 1, RoleReserveState::done},
      {false, 0, 1, RoleReserveState::unpaid},   {false, 1, 0, RoleReserveState::approved}, {false, 1, 2, RoleReserveState::approved},
      {false, 1, 3, RoleReserveState::approved}, {false, 1, 4, RoleReserveState::approved}, {false, 1, 1, RoleReserveState::waiting},
      {false, 5, 1, RoleReserveState::waiting},  {false, 5, 0, RoleReserveState::approved}, {false, -1, 9, RoleReserveState::approved},
  };
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + " cancel " + std::to_string(c.isCancel) + " status " + std::to_string(c.status) + " decision " +
                   std::to_string(c.decision));
      // The bare rule and the record are held to the same triple. The second path also proves that
      // the three values are read from the right keys.
      EXPECT_EQ(deriveReserveState(c.isCancel, c.status, c.decision), c.state);
      const QJsonObject row{{"isCancel", c.isCancel}, {"status", c.status}, {"ownerDecision", c.decision}};
      const RoleReserve r = RoleReserve::fromJson(*d, row);
      EXPECT_EQ(r.state(), c.state);
      EXPECT_EQ(r.canDecide(), c.state == RoleReserveState::waiting);
      // Rescheduling is open in two states, deciding in one: an approved reserve can still be
      // moved but no longer decided.
      EXPECT_EQ(r.canReschedule(), c.state == RoleReserveState::waiting || c.state == RoleReserveState::approved);
    }
  }
}

TEST(RoleReserve, StatesHaveTheirLabelsAndColourPairs) {
  struct Case {
    RoleReserveState state;
    const char* label;
    // Values are ARGB with an opaque alpha of FF. Rejected, expired and cancelled share one colour
    // pair, so only the label tells them apart.
    QRgb light, dark;
  } const cases[] = {
      {RoleReserveState::unpaid, "در انتظار پرداخت", 0xFF8A93A3, 0xFF6F7B90}, {RoleReserveState::waiting, "منتظر تأیید شما", 0xFFA86400, 0xFFFFAD40},
      {RoleReserveState::approved, "تأیید شده", 0xFF1A56DB, 0xFF5AA9F0},     {RoleReserveState::done, "انجام شده", 0xFF227A52, 0xFF38CB89},
      {RoleReserveState::rejected, "رد شده", 0xFFCB3232, 0xFFFE5A5A},        {RoleReserveState::expired, "منقضی شده", 0xFFCB3232, 0xFFFE5A5A},
      {RoleReserveState::cancelled, "لغو شده", 0xFFCB3232, 0xFFFE5A5A},
  };
  // A state added to reserveStates() fails here, a reminder that its label and colours need a row
  // above.
  ASSERT_EQ(reserveStates().size(), 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(reserveStateLabel(c.state), QString::fromUtf8(c.label));
    EXPECT_EQ(reserveStateColor(c.state).lightRgba(), c.light);
    EXPECT_EQ(reserveStateColor(c.state).darkRgba(), c.dark);
  }
}

// --- getters at a fixed now --------------------------------------------------------------------

TEST(RoleReserve, CallWindowOpensThirtyMinutesBefore) {
  const QDateTime at = tehran(2025, 3, 1, 10, 0);
  struct Case {
    const char* name;
    const char* json;
    // Counted back from the start, so a negative number lies after it: -30 is 10:30, ten minutes
    // past the call end of 10:20 in that row. Rows at 0 stand at the start itself, where a refusal
    // comes from the state or the mode and not from the clock.
    int minutesBefore;
    bool joinable;
  } const cases[] = {
      {"31 minutes before", R"({"mode": 37, "status": 1, "doDate": "2025-03-01T10:00:00"})", 31, false},
      {"30 minutes before", R"({"mode": 37, "status": 1, "doDate": "2025-03-01T10:00:00"})", 30, true},
      {"done, no call end yet", R"({"mode": 37, "status": 2, "doDate": "2025-03-01T10:00:00"})", 0, true},
      {"decision 2 counts as none", R"({"mode": 37, "status": 1, "ownerDecision": 2, "doDate": "2025-03-01T10:00:00"})", 0, true},
      {"still waiting", R"({"mode": 37, "status": 1, "ownerDecision": 1, "doDate": "2025-03-01T10:00:00"})", 0, false},
      {"call ended", R"({"mode": 37, "status": 1, "doDate": "2025-03-01T10:00:00", "callEndDate": "2025-03-01T10:20:00"})", -30, false},
      {"unpaid", R"({"mode": 37, "status": 0, "doDate": "2025-03-01T10:00:00"})", 0, false},
      {"cancelled", R"({"mode": 37, "status": 1, "isCancel": true, "doDate": "2025-03-01T10:00:00"})", 0, false},
      {"in person", R"({"mode": 38, "status": 1, "doDate": "2025-03-01T10:00:00"})", 0, false},
  };
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + ": " + c.name);
      // The opening minute is included: 30 minutes before is 09:30 and joinable, 31 minutes before
      // is 09:29 and not.
      EXPECT_EQ(read(*d, c.json).canJoinCall(at.addSecs(-60 * c.minutesBefore)), c.joinable);
    }
  }
}

TEST(RoleReserve, CompletableFromItsTimeOnceApproved) {
  const QDateTime at = tehran(2025, 3, 1, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // No ownerDecision is sent, and a missing decision with status 1 reads as approved. The start
    // itself counts, one minute earlier does not, and three days later it can still be completed.
    const RoleReserve approved = read(*d, R"({"status": 1, "doDate": "2025-03-01T10:00:00"})");
    EXPECT_TRUE(approved.canComplete(at));
    EXPECT_FALSE(approved.canComplete(at.addSecs(-60)));
    EXPECT_TRUE(approved.canComplete(at.addDays(3)));
    const RoleReserve waiting = read(*d, R"({"status": 1, "ownerDecision": 1, "doDate": "2025-03-01T10:00:00"})");
    // A full day after the start, time is no obstacle, so the refusal comes from the undecided
    // state.
    EXPECT_FALSE(waiting.canComplete(at.addDays(1)));
    EXPECT_FALSE(read(*d, R"({"status": 2, "doDate": "2025-03-01T10:00:00"})").canComplete(at));
  }
}

// The pet is resident from drop-off up to, not including, pick-up; only a boarding has one.
TEST(RoleReserve, ResidentAtDropOffAndNotAtPickUp) {
  const char* text = R"({"status": 1, "dailyPrice": 150000, "stayDays": 5, "doDate": "2025-03-01T10:00:00", "endDate": "2025-03-06T10:00:00"})";
  const QDateTime dropOff = tehran(2025, 3, 1, 10, 0);
  const QDateTime pickUp = tehran(2025, 3, 6, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const RoleReserve r = read(*d, text);
    EXPECT_EQ(r.isResident(dropOff), d->trainingBoarding);
    // One second before pick-up is the last moment tried inside the stay; the next check, at
    // pick-up exactly, must already be false. That way a pet leaving and one arriving at the same
    // time do not overlap.
    EXPECT_EQ(r.isResident(pickUp.addSecs(-1)), d->trainingBoarding);
    EXPECT_FALSE(r.isResident(pickUp));
    EXPECT_FALSE(r.isResident(dropOff.addSecs(-1)));
  }
  // 2 March lies between drop-off and pick-up, so being inside the dates is not enough to make a
  // pet resident.
  EXPECT_FALSE(read(coachPanel(), R"({"status": 2, "dailyPrice": 1, "doDate": "2025-03-01T10:00:00", "endDate": "2025-03-06T10:00:00"})")
                   .isResident(tehran(2025, 3, 2, 10, 0)));
}

TEST(RoleReserve, RemainingIsTheDeadlineLeftWhileWaiting) {
  const QDateTime now = tehran(2025, 3, 1, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const RoleReserve waiting = read(*d, R"({"status": 1, "ownerDecision": 1, "ownerApprovalDeadline": "2025-03-01T11:30:00"})");
    // From 10:00 to the deadline at 11:30 is 90 minutes, or 5400 seconds.
    EXPECT_EQ(waiting.remaining(now), std::chrono::seconds(5400));
    // A day later the deadline is 22.5 hours past. The result stops at zero and does not go
    // negative, and it is still a value, unlike the empty results below.
    EXPECT_EQ(waiting.remaining(now.addDays(1)), std::chrono::seconds(0));
    EXPECT_FALSE(read(*d, R"({"status": 1, "ownerDecision": 1})").remaining(now));
    // A deadline is present here, but the reserve is approved, so nothing is left to count down.
    EXPECT_FALSE(read(*d, R"({"status": 1, "ownerApprovalDeadline": "2025-03-01T11:30:00"})").remaining(now));
  }
}

// An open debt needs both an amount and no payment date; a zero amount is no debt even though
// nothing was paid.
TEST(RoleReserve, DebtIsOpenUntilPaid) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    EXPECT_TRUE(read(*d, R"({"debtAmount": 1000})").debtOpen());
    EXPECT_FALSE(read(*d, R"({"debtAmount": 1000, "debtPaidDate": "2025-03-01T10:00:00"})").debtOpen());
    EXPECT_FALSE(read(*d, R"({"debtAmount": 0})").debtOpen());
  }
}

// A reserve without a readable date used to be dated "now": completable at once, counted in
// today's programme and sorted newest.
TEST(RoleReserve, AReserveWithoutADateStaysWithoutOne) {
  const QDateTime now = tehran(2025, 3, 1, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    // A missing date and an unreadable one must end the same way. Status, mode and daily fee are
    // chosen to meet the other conditions of the getters, which leaves the lacking date as the
    // reason for each refusal.
    for (const char* text : {R"({"status": 1, "mode": 37, "dailyPrice": 1, "stayDays": 1})",
                             R"({"status": 1, "mode": 37, "dailyPrice": 1, "stayDays": 1, "doDate": "tomorrow"})"}) {
      SCOPED_TRACE(test::roleName(*d) + " " + text);
      const RoleReserve r = read(*d, text);
      EXPECT_FALSE(r.doDate);
      // A stay of one day gives no end without a start to count from.
      EXPECT_FALSE(r.endDate);
      EXPECT_FALSE(r.canComplete(now));
      EXPECT_FALSE(r.canJoinCall(now));
      EXPECT_FALSE(r.isResident(now));
      EXPECT_FALSE(r.isOn(now.date()));
      EXPECT_EQ(r.doDateText(), QStringLiteral("—"));
    }
    // An end date of its own is kept.
    EXPECT_EQ(read(*d, R"({"endDate": "2025-03-02T09:00:00"})").endDate, tehran(2025, 3, 2, 9, 0));
    EXPECT_TRUE(read(*d, R"({"doDate": "2025-03-01T09:00:00"})").isOn(QDate(2025, 3, 1)));
  }
}

// The same text means the same Tehran time whatever the machine's zone.
TEST(RoleReserve, OneReadUnderAnyMachineZone) {
  const char* text = R"({"status": 1, "ownerDecision": 0, "doDate": "2025-03-01T10:00:00Z", "endDate": "2025-03-01T10:00:00+03:30",
                         "paidDate": "2025-03-01T09:05:00"})";
  // The zone belongs to the whole process, so it is saved here and put back before any expectation
  // runs. An unset variable comes back as an empty array, which is why the restore has an unset
  // branch.
  const QByteArray before = qgetenv("TZ");
  struct Seen {
    QString doDate, endDate, paidDate;
    RoleReserveState state;
    bool completable;
  };
  QList<Seen> seen;
  for (const char* zone : {"UTC", "Asia/Tehran"}) {
    qputenv("TZ", zone);
    // The C library may keep using the zone it already loaded, so it has to be told to read TZ
    // again, both here and after the restore.
    tzset();
    const RoleReserve r = read(coachPanel(), text);
    // Texts and getters are evaluated while the zone is switched, so their own conversions are
    // tested as well as the reader. 13:30 in Tehran is exactly the start, so completable also
    // shows that no offset slipped in.
    seen.append({test::tehranWallText(*r.doDate), test::tehranWallText(*r.endDate), test::tehranWallText(*r.paidDate), r.state(),
                 r.canComplete(tehran(2025, 3, 1, 13, 30))});
  }
  if (before.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", before);
  tzset();
  for (const Seen& s : seen) {
    EXPECT_EQ(s.doDate, QStringLiteral("2025-03-01T13:30:00.000"));  // "Z" moved to Tehran
    // This text carries Tehran's own offset, so its clock time stays as it is. The paid date below
    // has no offset at all and is taken as Tehran time.
    EXPECT_EQ(s.endDate, QStringLiteral("2025-03-01T10:00:00.000"));
    EXPECT_EQ(s.paidDate, QStringLiteral("2025-03-01T09:05:00.000"));
    EXPECT_EQ(s.state, RoleReserveState::approved);
    EXPECT_TRUE(s.completable);
  }
}

// Every date of the record follows the one table of the back end's date texts.
TEST(RoleReserve, DatesFollowTheTehranTable) {
  for (const test::TehranDateCase& c : test::kTehranDateCases) {
    SCOPED_TRACE(c.text);
    // The object is built directly, so each text reaches the reader as it is, with no JSON
    // escaping to mind.
    const RoleReserve r = RoleReserve::fromJson(groomerPanel(), QJsonObject{{"doDate", QString::fromUtf8(c.text)}});
    // A null tehran in the table marks a text that must give no date; every other row must give
    // one.
    EXPECT_EQ(r.doDate.has_value(), c.tehran != nullptr);
    if (r.doDate) {
      EXPECT_EQ(*r.doDate, test::tehranInstant(c));
    }
  }
}

// --- texts -----------------------------------------------------------------------------------

TEST(RoleReserve, RemainingAndDurationTexts) {
  const struct {
    qint64 seconds;
    const char* text;
  } remaining[] = {{0, "کمتر از یک دقیقه"}, {59, "کمتر از یک دقیقه"}, {60, "۱ دقیقه"}, {5400, "۱ ساعت و ۳۰ دقیقه"}, {7200, "۲ ساعت"},
                   {7259, "۲ ساعت"}, {90061, "۲۵ ساعت و ۱ دقیقه"}};
  for (const auto& c : remaining) EXPECT_EQ(remainingText(std::chrono::seconds(c.seconds)), QString::fromUtf8(c.text)) << c.seconds;
  const struct {
    qint64 minutes;
    const char* text;
  } durations[] = {{45, "۴۵ دقیقه"}, {60, "۱ ساعت"}, {90, "۱ ساعت و ۳۰ دقیقه"}, {0, "۰ دقیقه"}};
  // Durations take minutes, and zero is written as a number, where a remaining time of zero reads
  // as less than a minute. A full hour drops its minute part: 60 is one hour, 90 is one hour and
  // 30 minutes.
  for (const auto& c : durations) EXPECT_EQ(durationText(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
}

}  // namespace
}  // namespace brivel
