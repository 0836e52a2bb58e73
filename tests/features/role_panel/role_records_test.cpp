// The profile, service, team, chat, review, settlement, zone and dashboard records of the three
// roles, each table over the three descriptors.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_records.h"
#include "tests/features/role_panel/role_panel_test_support.h"

namespace brivel {
namespace {

using test::json;
using test::tehran;

// Keeps the order modes() returns, so the comparisons built on it check each role's display order
// as well as which modes are present.
QList<int> modeIds(const RoleProfile& p) {
  QList<int> ids;
  for (const RoleMode* m : p.modes()) ids.append(m->id);
  return ids;
}

// --- profile ---------------------------------------------------------------------------------

TEST(RoleProfile, MapPointInVenueDefaultAndTypes) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // x is the longitude and y the latitude, the reverse of the usual spoken order. The id is sent
    // as text and still has to come out as the number 12. QString equality treats null and empty
    // alike, so the name check accepts either.
    const RoleProfile point = RoleProfile::fromJson(*d, json(R"({"id": "12", "name": null, "location": {"x": 51.4, "y": 35.7}})"));
    EXPECT_EQ(point.id, 12);
    EXPECT_EQ(point.name, QString());
    EXPECT_EQ(point.latitude, 35.7);
    EXPECT_EQ(point.longitude, 51.4);
    // A point at 0, 0 counts as no location, and so does one without x. The two axes are not
    // treated alike: with x present and y missing, the latitude is expected to equal 0.0.
    EXPECT_FALSE(RoleProfile::fromJson(*d, json(R"({"location": {"x": 0, "y": 0}})")).latitude);
    EXPECT_FALSE(RoleProfile::fromJson(*d, json(R"({"location": {"y": 35.7}})")).latitude);
    EXPECT_EQ(RoleProfile::fromJson(*d, json(R"({"location": {"x": 51.4}})")).latitude, 0.0);

    // The in-venue key is the role's; absent means offered.
    EXPECT_TRUE(RoleProfile::fromJson(*d, QJsonObject()).serviceInVenue);
    EXPECT_FALSE(RoleProfile::fromJson(*d, QJsonObject{{d->inVenueKey, false}}).serviceInVenue);
    // The text "false" switches the service off here, unlike in RoleCatalogItem, where the same
    // text leaves the item available.
    EXPECT_FALSE(RoleProfile::fromJson(*d, QJsonObject{{d->inVenueKey, "false"}}).serviceInVenue);

    // Centre types from either key, only for the role that has them.
    const QList<qint64> fromIds = RoleProfile::fromJson(*d, json(R"({"typeIds": ["3", 0, "x", 5.9], "types": [{"id": 8}]})")).typeIds;
    // An entry may hold its id directly or inside a nested "type" object, so 2 and 4 are both
    // found. The bare number 7 and the negative id are dropped without an error.
    const QList<qint64> fromTypes = RoleProfile::fromJson(*d, json(R"({"types": [{"id": 2}, {"type": {"id": 4}}, 7, {"id": -1}]})")).typeIds;
    // A sent but empty typeIds list is an answer in itself, so the id 2 under "types" must not be
    // picked up. Only a missing typeIds lets "types" decide.
    const QList<qint64> emptyWins = RoleProfile::fromJson(*d, json(R"({"typeIds": [], "types": [{"id": 2}]})")).typeIds;
    // From typeIds, "3" becomes 3 and 5.9 is cut to 5, while 0 and "x" are dropped. The 8 under
    // "types" is not merged in, since typeIds was sent. Roles without centre types get an empty
    // list from the same JSON.
    EXPECT_EQ(fromIds, d->centreTypes ? QList<qint64>({3, 5}) : QList<qint64>());
    EXPECT_EQ(fromTypes, d->centreTypes ? QList<qint64>({2, 4}) : QList<qint64>());
    EXPECT_TRUE(emptyWins.isEmpty());
    // Bad entries inside the list are skipped, but a value that is not a list at all throws. This
    // is checked just for roles with centre types; the test leaves open what the others do.
    if (d->centreTypes) { EXPECT_THROW(RoleProfile::fromJson(*d, json(R"({"typeIds": 3})")), JsonTypeError); }

    // This profile and the next differ only in the address text, so the blank address alone is
    // what blocks the partial save.
    const RoleProfile partial = RoleProfile::fromJson(*d, json(R"({"cityId": 5, "addressValue": "   ", "location": {"x": 51, "y": 35}})"));
    EXPECT_FALSE(partial.canSavePartially());
    EXPECT_TRUE(RoleProfile::fromJson(*d, json(R"({"cityId": 5, "addressValue": "ونک", "location": {"x": 51, "y": 35}})")).canSavePartially());
  }
}

TEST(RoleProfile, PlacesPicturesAndRawGetters) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // Neither stateId nor cityId is sent flat, so both must come from the nested city object. The
    // null pictureId likewise gives way to the id 7 in the picture object, in contrast to the
    // background's explicit 0.
    const RoleProfile p = RoleProfile::fromJson(
        *d, json(R"({"city": {"id": 5, "stateId": 2, "name": "تهران"}, "picture": {"id": 7, "url": "/logo.png"}, "pictureId": null,
                    "backgroundPictureId": 0, "backgroundPicture": {"id": 9}, "commissionPercent": "12.5", "licenseApproved": true,
                    "boardingCapacity": 4, "rateAvg": "4.5", "rateCount": 8})"));
    EXPECT_EQ(p.stateId, 2);
    EXPECT_EQ(p.cityId, 5);
    EXPECT_EQ(p.cityName, QStringLiteral("تهران"));
    EXPECT_EQ(p.pictureId, 7);
    // ASSERT rather than EXPECT, because the next line dereferences the value and must not run
    // when it is missing.
    ASSERT_TRUE(p.pictureUrl);
    // Compares just the ending, so the test does not depend on whatever base address is put in
    // front of the path.
    EXPECT_TRUE(p.pictureUrl->endsWith(QStringLiteral("/logo.png")));
    EXPECT_FALSE(p.backgroundPictureId);  // a sent 0 is no picture, whatever the object holds
    EXPECT_EQ(p.commissionPercent(), 12.5);
    EXPECT_TRUE(p.licenseApproved());
    // A missing showToSite reads as false, whereas a missing in-venue key reads as true; the
    // defaults differ from flag to flag.
    EXPECT_FALSE(p.showToSite());
    // The JSON sends 4 for every role, but the value is kept only where the role has training
    // boarding and is 0 elsewhere.
    EXPECT_EQ(p.boardingCapacity, d->trainingBoarding ? 4 : 0);
    EXPECT_EQ(p.rateAvg, 4.5);
    // raw keeps the source object, so a key can still be read from it by name.
    EXPECT_EQ(p.raw.value(QStringLiteral("rateCount")).toInt(), 8);
    // With a null picture object, the plain "icon" text supplies the URL.
    const RoleProfile icon = RoleProfile::fromJson(*d, json(R"({"picture": null, "icon": "/icon.png"})"));
    ASSERT_TRUE(icon.pictureUrl);
    EXPECT_TRUE(icon.pictureUrl->endsWith(QStringLiteral("/icon.png")));
  }
}

TEST(RoleProfile, ModesInEachRolesOrder) {
  // The in-venue key is left out on purpose: missing means offered, which is why 38 appears in the
  // lists below without being sent.
  const QJsonObject all = json(R"({"serviceOnline": true, "serviceAtHome": true})");
  // The same flags give a different order per role: the clinic starts with online (37), the coach
  // puts it last, and the groomer has no modes even with both flags set.
  EXPECT_EQ(modeIds(RoleProfile::fromJson(clinicPanel(), all)), QList<int>({37, 38, 39}));
  EXPECT_EQ(modeIds(RoleProfile::fromJson(coachPanel(), all)), QList<int>({38, 39, 37}));
  EXPECT_EQ(modeIds(RoleProfile::fromJson(groomerPanel(), all)), QList<int>());
  // Only at home and the in-venue key missing: in person too.
  EXPECT_EQ(modeIds(RoleProfile::fromJson(clinicPanel(), json(R"({"serviceAtHome": true})"))), QList<int>({38, 39}));
  // The number 1 counts as true for serviceOnline, and an explicit false removes the default 38,
  // which leaves 37 alone.
  EXPECT_EQ(modeIds(RoleProfile::fromJson(coachPanel(), json(R"({"serviceInPerson": false, "serviceOnline": 1})"))), QList<int>({37}));
}

// --- packages and services ---------------------------------------------------------------------

TEST(RolePackageRow, WritesItsBodyPerRole) {
  // Each row is parsed and written back, and whole objects are compared, so an extra key fails as
  // surely as a missing one. A prepayment of 0 or none is written as the full amount: for the
  // five-day row that is the price, 1000000, for the clinic, but 1000000 + 5 × 200000 = 2000000
  // for the coach.
  struct Case {
    const char* name;
    const char* row;
    // This body holds just mode, price and prePaymentPrice; days, daily fee and session count are
    // dropped even when the row had them.
    const char* clinic;  // what the clinic (and the groomer) send
    // The extra keys depend on the mode. Mode 38 carries stayDays and dailyPrice, with null for 0
    // or missing days and 0 for a missing fee; mode 39 carries sessionCount; mode 37 drops a
    // session count it was given.
    const char* coach;
  } const cases[] = {
      {"boarding row without prepayment", R"({"mode": 38, "price": 1000000, "dailyPrice": 200000, "stayDays": 5, "prePaymentPrice": 0})",
       R"({"mode": 38, "price": 1000000, "prePaymentPrice": 1000000})",
       R"({"mode": 38, "price": 1000000, "prePaymentPrice": 2000000, "stayDays": 5, "dailyPrice": 200000})"},
      {"boarding row of 0 days", R"({"mode": 38, "price": 1000000, "dailyPrice": 200000, "stayDays": 0, "prePaymentPrice": 300000})",
       R"({"mode": 38, "price": 1000000, "prePaymentPrice": 300000})",
       R"({"mode": 38, "price": 1000000, "prePaymentPrice": 300000, "stayDays": null, "dailyPrice": 200000})"},
      {"boarding row without a fee", R"({"mode": {"id": 38}, "price": 500000})", R"({"mode": 38, "price": 500000, "prePaymentPrice": 500000})",
       R"({"mode": 38, "price": 500000, "prePaymentPrice": 500000, "stayDays": null, "dailyPrice": 0})"},
      {"at-home sessions", R"({"mode": 39, "price": 800000, "sessionCount": 8, "prePaymentPrice": 100000})",
       R"({"mode": 39, "price": 800000, "prePaymentPrice": 100000})",
       R"({"mode": 39, "price": 800000, "prePaymentPrice": 100000, "sessionCount": 8})"},
      {"online with a session count", R"({"mode": 37, "price": 90000, "sessionCount": 8})", R"({"mode": 37, "price": 90000, "prePaymentPrice": 90000})",
       R"({"mode": 37, "price": 90000, "prePaymentPrice": 90000})"},
  };
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + ": " + c.name);
      const RolePackageRow row = RolePackageRow::fromJson(*d, json(c.row));
      // The trainingBoarding flag picks the expected body, not the role's name, so a role that
      // gains the flag would be held to the coach column.
      EXPECT_EQ(row.toJson(), json(d->trainingBoarding ? c.coach : c.clinic));
    }
  }
  const RolePackageRow boarding = RolePackageRow::fromJson(coachPanel(), json(R"({"mode": 38, "price": 1000000, "dailyPrice": 200000,
      "stayDays": 5, "prePaymentPrice": 400000})"));
  // The price plus the days: 1000000 + 5 × 200000.
  EXPECT_EQ(boarding.boardingTotal(), 2000000);
  EXPECT_EQ(boarding.boardingOnline(), 400000);
  EXPECT_EQ(boarding.onlineAmount(), 400000);
  // The price less the online part, 1000000 − 400000. The day charges counted in boardingTotal()
  // are not in this figure.
  EXPECT_EQ(boarding.payAtVenue(), 600000);
  EXPECT_EQ(boarding.roleMode()->key, RoleModeKey::inPerson);
}

TEST(RolePackage, ReadsAndChecksItsPrepayment) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // The name is trimmed and the thousands comma in the price is accepted. The misspelt
    // "discription" is a real key and wins over "description" when both hold text.
    const RolePackage p = RolePackage::fromJson(*d, json(R"({"id": 3, "name": " حمام ", "price": "400,000", "prePaymentPrice": 40000,
        "discription": "a", "description": "b", "petSizes": ["S", "M"], "pictureId": "12", "picture": "/p.png"})"));
    EXPECT_EQ(p.name, QStringLiteral("حمام"));
    EXPECT_EQ(p.price, 400000);
    EXPECT_EQ(p.description, QStringLiteral("a"));
    // No "active" key was sent, so a package is active by default.
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.pictureId, 12);
    EXPECT_FALSE(p.petSizes.isEmpty());
    EXPECT_EQ(p.onlineAmount(), 40000);
    // 12.5% of 400,000 is 50,000: a deposit of 40,000 is too small; 50,000 or none is fine.
    EXPECT_TRUE(p.needsPrepayFix(12.5));
    // The boundary case: a deposit of exactly the required 50,000 passes, so the comparison must
    // not reject equality.
    EXPECT_FALSE(RolePackage::fromJson(*d, json(R"({"price": 400000, "prePaymentPrice": 50000})")).needsPrepayFix(12.5));
    EXPECT_FALSE(RolePackage::fromJson(*d, json(R"({"price": 400000, "prePaymentPrice": 0})")).needsPrepayFix(12.5));
    // A null under the misspelt key does not count as an empty description; reading moves on to
    // the correctly spelt one.
    EXPECT_EQ(RolePackage::fromJson(*d, json(R"({"discription": null, "description": "b"})")).description, QStringLiteral("b"));
    // The text form is accepted with a capital letter too.
    EXPECT_FALSE(RolePackage::fromJson(*d, json(R"({"active": "False"})")).active);
    EXPECT_FALSE(RolePackage::fromJson(*d, json(R"({"pictureId": -4})")).pictureId);
    // With rows, each row is checked against its own total: a boarding row against its days too.
    const RolePackage rows = RolePackage::fromJson(*d, json(R"({"price": 0, "types": [
        {"mode": 39, "price": 400000, "prePaymentPrice": 50000},
        {"mode": 38, "price": 100000, "dailyPrice": 100000, "stayDays": 3, "prePaymentPrice": 30000}]})"));
    // The mode 39 row sits exactly on its minimum, so the mode 38 row decides. With boarding its
    // total is 100000 + 3 × 100000 = 400000 and 30000 is too little; without boarding, 12.5% of
    // 100000 is 12500 and 30000 is enough.
    EXPECT_EQ(rows.needsPrepayFix(12.5), d->trainingBoarding);  // 12.5% of 400,000 boarding total is 50,000
    EXPECT_THROW(RolePackage::fromJson(*d, json(R"({"types": {"mode": 38}})")), JsonTypeError);
  }
}

TEST(RoleService, OnlineOnlyMinimumAndStaff) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // The third package gives its mode as an object instead of a number, and it must still count
    // as online.
    const RoleService online = RoleService::fromJson(*d, json(R"({"packages": [{"price": 200000, "types": [{"mode": 37, "price": 200000}]},
        {"price": 150000, "types": [{"mode": 37, "price": 150000}]}, {"price": 150000, "types": [{"mode": {"id": 37}, "price": 150000}]}],
        "userIds": [3, "7", null, "x"]})"));
    EXPECT_TRUE(online.isOnlineOnly());
    EXPECT_EQ(online.minPrice(), 150000);
    // Unreadable ids stay in the list as 0 and keep their position, unlike the profile's typeIds,
    // where they are dropped. Code that uses userIds has to expect zeros.
    EXPECT_EQ(online.userIds, QList<qint64>({3, 7, 0, 0}));
    // One package without rows is enough to make the service not online-only, even beside a
    // package that is.
    EXPECT_FALSE(RoleService::fromJson(*d, json(R"({"packages": [{"types": [{"mode": 37}]}, {"types": []}]})")).isOnlineOnly());
    // No packages at all also means not online-only, so a plain "every row is online" test, true
    // for an empty list, would be wrong here.
    EXPECT_FALSE(RoleService::fromJson(*d, QJsonObject()).isOnlineOnly());
    EXPECT_FALSE(RoleService::fromJson(*d, QJsonObject()).minPrice());
    EXPECT_THROW(RoleService::fromJson(*d, json(R"({"userIds": 3})")), JsonTypeError);
  }
}

// A boolean false under either key makes the item unavailable, whatever the other key says. Text,
// 0 and null are not taken as false, so the lenient flag reading used for profiles and packages
// must not be applied here.
TEST(RoleCatalogItem, UnavailableOnlyForTheBooleanFalse) {
  const struct {
    const char* json;
    bool available;
  } cases[] = {{"{}", true},
               {R"({"active": false})", false},
               {R"({"available": false, "active": true})", false},
               {R"({"available": true, "active": false})", false},
               {R"({"available": "false"})", true},
               {R"({"active": 0})", true},
               {R"({"available": null, "active": null})", true}};
  for (const auto& c : cases) EXPECT_EQ(RoleCatalogItem::fromJson(json(c.json)).available, c.available) << c.json;
  // Here the icon is an object with a path, where the profile test uses plain text.
  const RoleCatalogItem icon = RoleCatalogItem::fromJson(json(R"({"picture": null, "icon": {"path": "/i.png"}})"));
  ASSERT_TRUE(icon.pictureUrl);
  EXPECT_TRUE(icon.pictureUrl->endsWith(QStringLiteral("/i.png")));
}

TEST(RoleTimeRange, CutsTimesAndDefaultsCapacity) {
  // Seconds are cut from "08:30:00", but "9:00" stays as it is, without a leading zero, so times
  // held here do not sort correctly as text. A capacity of 0 is raised to 1.
  const RoleTimeRange r = RoleTimeRange::fromJson(json(R"({"weekDayId": 2, "startTime": "08:30:00", "endTime": "9:00", "capacity": 0})"));
  EXPECT_EQ(r.start, QStringLiteral("08:30"));
  EXPECT_EQ(r.end, QStringLiteral("9:00"));
  EXPECT_EQ(r.capacity, 1);
  EXPECT_TRUE(r.active);
  // A nullopt argument keeps the current value, here the end time; the weekday and active flag
  // carry over as well.
  EXPECT_EQ(r.copyWith(QStringLiteral("10:00"), std::nullopt, 3).toJson(),
            json(R"({"weekDayId": 2, "startTime": "10:00", "endTime": "9:00", "capacity": 3, "active": true})"));
}

// --- team, chat, reviews, settlements --------------------------------------------------------

TEST(RoleStaff, NamesAnswersAndRoles) {
  // expertiseId is used only when the expertises list is missing or empty. A list that has entries
  // but no valid id gives no roles at all instead of falling back to 4. Ids may be text, and 6.7
  // is cut to 6.
  const struct {
    const char* json;
    QList<qint64> roles;
  } cases[] = {{R"({"expertises": [], "expertiseId": 4})", {4}},
               {R"({"expertiseId": "4"})", {4}},
               {R"({"expertises": [{"id": 2}], "expertiseId": 4})", {2}},
               {R"({"expertises": [{"id": "x"}, 5, {"id": 0}], "expertiseId": 4})", {}},
               {R"({"expertises": [{"id": "3"}, {"id": 6.7}]})", {3, 6}}};
  for (const auto& c : cases) EXPECT_EQ(RoleStaff::fromJson(json(c.json)).expertiseIds, c.roles) << c.json;
  EXPECT_THROW(RoleStaff::fromJson(json(R"({"expertises": {"id": 2}})")), JsonTypeError);
  const RoleStaff one = RoleStaff::fromJson(json(R"({"firstName": "علی", "userAccept": "false"})"));
  // With no last name, the full name is the first name alone, with no trailing space.
  EXPECT_EQ(one.fullName, QStringLiteral("علی"));
  EXPECT_EQ(one.userAccept, false);
  EXPECT_FALSE(RoleStaff::fromJson(json(R"({"userAccept": null})")).userAccept);
}

TEST(RoleInvite, ReadsTheRolesNameAndPhoneKeys) {
  // One row carries the name keys of all three roles, so reading the wrong key shows up as a wrong
  // name. Only the groomer's phone is present, and the other two must come out empty and not
  // borrow it.
  const QJsonObject row = json(R"({"id": "4", "clinicName": "مهر", "coachName": "کریمی", "groomerName": "نگار", "groomerPhone": "021"})");
  const struct {
    const RolePanelDescriptor* d;
    const char* name;
    const char* phone;
  } cases[] = {{&clinicPanel(), "مهر", ""}, {&coachPanel(), "کریمی", ""}, {&groomerPanel(), "نگار", "021"}};
  for (const auto& c : cases) {
    const RoleInvite invite = RoleInvite::fromJson(c.d->inviteKind, row);
    EXPECT_EQ(invite.id, 4);
    EXPECT_EQ(invite.name, QString::fromUtf8(c.name));
    EXPECT_EQ(invite.phone, QString::fromUtf8(c.phone));
  }
}

TEST(RoleMessage, TypeFromEitherKeyAndFullPicturesFirst) {
  // The messages below carry no date of their own, so this time, passed in by the caller, must
  // become their createDate.
  const QDateTime received = tehran(2025, 3, 1, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // A role without a type object key gets a placeholder key here, because the JSON template
    // needs some name in that position.
    const QString typeObject = d->messageTypeObjectKey.isEmpty() ? QStringLiteral("none") : d->messageTypeObjectKey;
    const RoleMessage m = RoleMessage::fromJson(
        *d,
        json(QStringLiteral(R"({"id": 3, "%1": {"id": 141}, "replyToMessage": {"content": " سلام "}, "attachments": [
            {"thumbnailUrl": "/t1.png"}, {"thumbnailUrl": "/t2.png", "url": "/f2.png"}, {"url": "/f3.png"}, {}, 5]})")
                 .arg(typeObject)
                 .toUtf8()
                 .constData()),
        received);
    // The id 141 arrives only inside the nested object. A role without a message type key reports
    // 0.
    EXPECT_EQ(m.typeId, d->messageTypeKey.isEmpty() ? 0 : kMessagePicture);
    EXPECT_EQ(m.replyText, QStringLiteral("سلام"));
    EXPECT_EQ(m.createDate, received);
    // Five attachments are sent and three survive: the empty object and the bare 5 are dropped.
    // The full picture is preferred, as in /f2.png, and the thumbnail is used when there is
    // nothing else, as in /t1.png. The original order is kept.
    ASSERT_EQ(m.attachmentUrls.size(), 3);
    EXPECT_TRUE(m.attachmentUrls[0].endsWith(QStringLiteral("/t1.png")));
    EXPECT_TRUE(m.attachmentUrls[1].endsWith(QStringLiteral("/f2.png")));
    EXPECT_TRUE(m.attachmentUrls[2].endsWith(QStringLiteral("/f3.png")));
    if (!d->messageTypeKey.isEmpty()) {
      // When the two keys disagree, the flat one wins: 140 against the object's 141.
      const RoleMessage text = RoleMessage::fromJson(*d, QJsonObject{{d->messageTypeKey, 140}, {d->messageTypeObjectKey, QJsonObject{{"id", 141}}}}, received);
      EXPECT_EQ(text.typeId, kMessageText);
    }
    EXPECT_THROW(RoleMessage::fromJson(*d, json(R"({"attachments": "x"})"), received), JsonTypeError);
  }
}

TEST(RoleSettlement, CardTailAndItems) {
  // A number of exactly four digits is returned whole, but one of three gives an empty tail, not a
  // shorter one. A null or missing card gives the same empty text.
  const struct {
    const char* json;
    const char* tail;
  } cases[] = {{R"({"userBankCard": {"cardNumber": "6037991234567890"}})", "7890"},
               {R"({"userBankCard": {"cardNumber": "1234"}})", "1234"},
               {R"({"userBankCard": {"cardNumber": "123"}})", ""},
               {R"({"userBankCard": null})", ""},
               {"{}", ""}};
  for (const auto& c : cases) EXPECT_EQ(RoleSettlement::fromJson(json(c.json)).cardLast4, QString::fromLatin1(c.tail)) << c.json;
  // The text "null" is treated as no value, names are trimmed and the thousands comma is accepted
  // in amounts.
  const RoleSettlementItem item = RoleSettlementItem::fromJson(json(R"({"code": "null", "bookerFullName": " سارا ", "paymentPrice": "1,000"})"));
  EXPECT_EQ(item.code, QString());
  EXPECT_EQ(item.bookerFullName, QStringLiteral("سارا"));
  EXPECT_EQ(item.paymentPrice, 1000);
  const RoleReview review = RoleReview::fromJson(json(R"({"id": 2, "rate": "4", "statusId": 3, "answer": null})"));
  EXPECT_EQ(review.rate, 4);
  EXPECT_EQ(review.statusId, 3);
  EXPECT_EQ(review.answer, QString());
}

// --- zones ---------------------------------------------------------------------------------

TEST(RoleZone, LabelsAndBodies) {
  // A neighbourhood id of 0 means the whole city, so it is left out of both label and body. A
  // neighbourhood without a name is labelled by its id, and a missing state name leaves no
  // separator behind. The body carries ids and no names.
  const struct {
    const char* json;
    const char* label;
    const char* body;
  } cases[] = {
      {R"({"stateId": 1, "cityId": 2, "stateName": "تهران", "cityName": "تهران", "neighborhoodId": 0})", "تهران، تهران", R"({"stateId": 1, "cityId": 2})"},
      {R"({"stateId": 1, "cityId": 2, "cityName": "ری", "neighborhoodId": "5", "neighborhoodName": "شهرری"})", "ری — شهرری",
       R"({"stateId": 1, "cityId": 2, "neighborhoodId": 5})"},
      {R"({"stateId": 1, "cityId": 2, "stateName": "تهران", "cityName": "تهران", "neighborhoodId": 7})", "تهران، تهران — محله 7",
       R"({"stateId": 1, "cityId": 2, "neighborhoodId": 7})"},
  };
  for (const auto& c : cases) {
    const RoleZone zone = RoleZone::fromJson(json(c.json));
    EXPECT_EQ(zone.label(), QString::fromUtf8(c.label)) << c.json;
    EXPECT_EQ(zone.toJson(), json(c.body)) << c.json;
  }
}

TEST(RoleZone, APickedCityReplacesItsZonesAtTheEnd) {
  // The city name is simply its id as text, and a nullopt neighbourhood stands for the whole city.
  auto zone = [](qint64 city, std::optional<qint64> n) {
    RoleZone z;
    z.stateId = 1;
    z.cityId = city;
    z.cityName = QString::number(city);
    z.neighborhoodId = n;
    return z;
  };
  // City 10 appears twice with city 20 in between, so the test shows that both of its zones are
  // removed and that the others keep their order.
  const QList<RoleZone> zones{zone(10, 100), zone(20, std::nullopt), zone(10, 101), zone(30, 300)};
  RoleZone city = zone(10, std::nullopt);
  city.stateName = QStringLiteral("تهران");
  // The single nullopt choice asks for the whole city, so two old zones become one, placed last: 4
  // − 2 + 1 = 3.
  const QList<RoleZone> whole = replaceCityZones(zones, city, {std::nullopt});
  ASSERT_EQ(whole.size(), 3);
  EXPECT_EQ(whole[0].cityId, 20);
  EXPECT_EQ(whole[1].cityId, 30);
  EXPECT_EQ(whole[2].cityId, 10);
  EXPECT_FALSE(whole[2].neighborhoodId);
  // The names on the new zone come from the picked city, since the old zones had no state name.
  EXPECT_EQ(whole[2].stateName, QStringLiteral("تهران"));
  // Starts again from the same untouched list. Each chosen neighbourhood becomes its own zone, in
  // the order chosen: 4 − 2 + 2 = 4.
  const QList<RoleZone> two = replaceCityZones(zones, city, {CompanionLookupOption(102, QStringLiteral("ونک")), CompanionLookupOption(103, {})});
  ASSERT_EQ(two.size(), 4);
  EXPECT_EQ(two[2].neighborhoodId, 102);
  EXPECT_EQ(two[2].neighborhoodName, QStringLiteral("ونک"));
  EXPECT_EQ(two[3].neighborhoodId, 103);
  // An empty choice list differs from one holding nullopt: it removes the city and adds nothing.
  EXPECT_TRUE(replaceCityZones({zone(10, 1)}, city, {}).isEmpty());
}

// --- dashboard -------------------------------------------------------------------------------

TEST(RoleDashboardData, UrgentAndLatestPerRole) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    RoleDashboardData data;
    data.descriptor = d;
    // Reserves are parsed with the same descriptor the data holds, so role-specific keys and
    // ordering agree.
    auto add = [&](const char* text) { data.reserves.append(RoleReserve::fromJson(*d, json(text))); };
    add(R"({"id": 1, "status": 1, "ownerDecision": 1, "mode": 38, "doDate": "2025-03-01T09:00:00"})");
    add(R"({"id": 2, "status": 1, "ownerDecision": 1, "mode": 37, "doDate": "2025-03-02T09:00:00"})");
    // The deadline of 28 February falls before the visit on 5 March, and it is the deadline that
    // puts this reserve ahead of 1 and 2.
    add(R"({"id": 3, "status": 1, "ownerDecision": 1, "mode": 38, "ownerApprovalDeadline": "2025-02-28T09:00:00", "doDate": "2025-03-05T09:00:00"})");
    // With neither a deadline nor a visit date, this one must sort last and not first.
    add(R"({"id": 4, "status": 1, "ownerDecision": 1, "mode": 38})");
    add(R"({"id": 5, "status": 1, "paidDate": "2025-02-01T09:00:00", "doDate": "2025-03-09T09:00:00"})");
    add(R"({"id": 6, "status": 2, "doDate": "2025-02-10T09:00:00"})");
    add(R"({"id": 7, "status": 1})");
    add(R"({"id": 8, "status": 1, "isCancel": true, "doDate": "2025-02-20T09:00:00"})");
    QList<qint64> urgent, latest;
    for (const RoleReserve& r : data.urgent()) urgent.append(r.id);
    for (const RoleReserve& r : data.latest()) latest.append(r.id);
    // Without the online-first rule the order is by date: 3 (28 February), 1 (1 March), 2 (2
    // March), then the undated 4. With it, the online reserve 2 moves to the front and the rest
    // keep that order.
    EXPECT_EQ(urgent, d->urgentOnlineFirst ? QList<qint64>({2, 3, 1, 4}) : QList<qint64>({3, 1, 2, 4}));
    // The urgent reserves 1 to 4 are not repeated here. The order fits newest first, with 5 placed
    // by its payment on 1 February and not by its later visit; the undated 7 comes last. A
    // cancelled reserve is still listed.
    EXPECT_EQ(latest, QList<qint64>({8, 6, 5, 7}));
  }
}

TEST(WizardPerson, OwnerThenAcceptedActiveStaff) {
  // Of the four, only user 5 qualifies: 6 is inactive, 7 has not accepted, and 1 is the owner, who
  // must not be listed a second time.
  QList<RoleStaff> staff;
  for (const char* text : {R"({"userId": 5, "firstName": "رضا", "userAccept": true, "active": true})",
                           R"({"userId": 6, "userAccept": true, "active": false})", R"({"userId": 7, "active": true})",
                           R"({"userId": 1, "userAccept": true, "active": true})"})
    staff.append(RoleStaff::fromJson(json(text)));
  const QList<WizardPerson> people =
      wizardPeople(json(R"({"userId": "1", "firstName": "نگار", "lastName": "null", "picture": {"url": "/me.png"}})"), staff, QStringLiteral("مالک آرایشگاه"));
  // ASSERT stops the test before people[1] is read from a list that is too short.
  ASSERT_EQ(people.size(), 2);
  EXPECT_EQ(people[0].id, 1);
  // The last name is the text "null", which must not end up in the displayed name.
  EXPECT_EQ(people[0].name, QStringLiteral("نگار"));
  // The owner's label is the one the caller passed in, while staff get a fixed label.
  EXPECT_EQ(people[0].roleLabel, QStringLiteral("مالک آرایشگاه"));
  EXPECT_TRUE(people[0].pictureUrl);
  EXPECT_EQ(people[1].id, 5);
  EXPECT_EQ(people[1].roleLabel, QStringLiteral("پرسنل"));
}

}  // namespace
}  // namespace brivel
