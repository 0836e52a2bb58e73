/*
 * Checks how loosely shaped account replies become the tiles of the role hub. The first tests
 * cover the readers: access flags, ids, names and pictures. The rest fill a RoleSelectionSources,
 * pass it to fromCurrentUser and compare the resulting tiles with their order, routes, approval
 * states and the kinds still open to the account. Sources may be missing or failed, so several
 * tests fill a single field and look at what is still derived from it.
 */
#include "app/features/auth/domain/role_selection_data.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/dio_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/domain/provider_panel_access.h"

namespace brivel {
namespace {

// Text that does not parse yields an empty object and no error, so a typo in a sample shows up as
// missing fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

ProviderMembership membership(const char* text) { return ProviderMembership::fromJson(json(text)); }

// The note lands in activationValue. Together with approved = false it is what turns a profile
// under review into a refused one.
ProviderProfileBasics profile(int id, const QString& name, bool approved = true, const QString& note = {}) {
  ProviderProfileBasics p;
  p.id = id;
  p.name = name;
  p.approved = approved;
  p.activationValue = note;
  return p;
}

// Joins title, kind label and route with a bar, so one list comparison covers the order and the
// texts together.
QStringList titles(const RoleSelectionData& d) {
  QStringList out;
  for (const RoleChoice& c : d.choices) out.append(c.title + QLatin1Char('|') + c.kindLabel + QLatin1Char('|') + c.route);
  return out;
}

TEST(ProviderPanelAccess, ReadsOnlyJsonBooleans) {
  struct Case {
    const char* reply;
    bool valid;
    bool providerUser;
  };
  // isProviderUser may be absent and then reads as false, but null is refused. The string "false"
  // and the number 1 are refused too, as is a reply without isProvider.
  const Case cases[] = {
      {R"({"isProvider": true, "ownsCenter": false, "isStaff": false})", true, false},
      {R"({"isProvider": true, "ownsCenter": false, "isStaff": false, "isProviderUser": true})", true, true},
      {R"({"isProvider": true, "ownsCenter": false, "isStaff": "false"})", false, false},
      {R"({"isProvider": true, "ownsCenter": false, "isStaff": false, "isProviderUser": null})", false, false},
      {R"({"isProvider": 1, "ownsCenter": false, "isStaff": false})", false, false},
      {R"({"ownsCenter": false, "isStaff": false})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A refused reply leaves no access object to inspect, so the row ends after the throw is seen.
    if (!c.valid) {
      EXPECT_THROW(ProviderPanelAccess::fromJson(json(c.reply)), StateError);
      continue;
    }
    const ProviderPanelAccess access = ProviderPanelAccess::fromJson(json(c.reply));
    EXPECT_TRUE(access.isProvider);
    EXPECT_EQ(access.isProviderUser, c.providerUser);
  }
}

TEST(RoleSelectionReaders, ExtractIdFollowsPathsAndKeySpellings) {
  struct Case {
    const char* value;
    QStringList paths;
    qint64 id;
  };
  // Paths are tried in turn until one gives a positive id, so a null storeId or a zero userId
  // falls through to id. Keys match in any of the letter cases listed, numeric strings are read,
  // and 12.9 is cut to 12. A negative or unreadable value gives 0, as does a path past the end of
  // a list or one ending on a bare number in a list.
  const Case cases[] = {
      {R"({"storeId": 5})", {"storeId"}, 5},
      {R"({"StoreId": 6})", {"storeId"}, 6},
      {R"({"STOREID": 7})", {"storeId"}, 7},
      {R"({"storeId": "12"})", {"storeId"}, 12},
      {R"({"storeId": 12.9})", {"storeId"}, 12},
      {R"({"storeId": "0"})", {"storeId"}, 0},
      {R"({"storeId": "-3"})", {"storeId"}, 0},
      {R"({"storeId": "abc"})", {"storeId"}, 0},
      {R"({"storeId": null, "id": 4})", {"storeId", "id"}, 4},
      {R"({"userId": 0, "id": 9})", {"userId", "id"}, 9},
      {R"({"store": {"list": [{"id": 3}]}})", {"store.list.0.id"}, 3},
      {R"({"store": {"list": [{"id": 3}]}})", {"store.list.1.id"}, 0},
      {R"({"store": {"list": [5]}})", {"store.list.0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoleSelectionData::extractId(json(c.value), c.paths), c.id);
  }
}

TEST(RoleSelectionReaders, UserNameAndPictures) {
  struct NameCase {
    const char* user;
    const char* name;
  };
  // First and last name are joined when present, then fullName, name and userName serve as
  // fallbacks. The text "null" counts as missing, blanks around a name are trimmed, and an empty
  // record gives an empty name.
  const NameCase names[] = {
      {R"({"firstName": "سارا", "lastName": "رضایی"})", "سارا رضایی"},
      {R"({"firstName": "null", "fullName": "سارا کامل"})", "سارا کامل"},
      {R"({"firstName": null, "lastName": null, "name": " نام "})", "نام"},
      {R"({"userName": "sara"})", "sara"},
      {R"({})", ""},
  };
  for (const NameCase& c : names) EXPECT_EQ(RoleSelectionData::userNameOf(json(c.user)), QString::fromUtf8(c.name)) << c.user;

  struct PictureCase {
    const char* object;
    std::optional<QString> path;  // resolved through the file host
  };
  // A blank value or the text "null" counts as no picture, and the next key is tried. An object is
  // read through its url; when that url is blank its path x.png is not used, and the search goes
  // on to avatarUrl. A javascript: address gives no picture at all.
  const PictureCase pictures[] = {
      {R"({"picture": "null"})", std::nullopt},
      {R"({"picture": "   "})", std::nullopt},
      {R"({"picture": "", "avatar": "a.png"})", QStringLiteral("a.png")},
      {R"({"picture": {"url": "  files/u/p q.png  "}})", QStringLiteral("files/u/p q.png")},
      {R"({"picture": {"url": " ", "path": "x.png"}, "avatarUrl": "b.png"})", QStringLiteral("b.png")},
      {R"j({"picture": "javascript:alert(1)"})j", std::nullopt},
  };
  for (const PictureCase& c : pictures) {
    SCOPED_TRACE(c.object);
    // Expected paths go through the same fileUrl as the code under test, so the rows do not depend
    // on the host's address.
    EXPECT_EQ(RoleSelectionData::imageFrom(json(c.object)), c.path ? DioClient::fileUrl(*c.path) : std::nullopt);
  }
  // _resolvedImageUrl wins over icon when both are there. The logo on the next line has no url
  // key, and in that case its path is used.
  EXPECT_EQ(RoleSelectionData::entityImage(json(R"({"_resolvedImageUrl": "s.png", "icon": "i.png"})")), DioClient::fileUrl("s.png"));
  EXPECT_EQ(RoleSelectionData::entityImage(json(R"({"logo": {"path": "l.png"}})")), DioClient::fileUrl("l.png"));
  EXPECT_EQ(RoleSelectionData::entityImage(QJsonObject()), std::nullopt);
}

// Every kind of tile at once: the order, titles, kind labels, routes and ids of the tiles.
TEST(RoleSelectionData, OrdersEveryKindOfChoice) {
  RoleSelectionSources s;
  // The store and driver tiles rest on storeId and driverId here: the store record adds just the
  // name, and no driver record is given, so the driver tile gets its fallback title.
  s.user = json(R"({"userId": 8, "storeId": 501, "driverId": 401, "mobile": " 0912 ", "firstName": "بهار"})");
  s.store = json(R"({"name": "پت‌شاپ بهار"})");
  s.centre = json(R"({"id": 301, "name": "مرکز بهار", "approved": true, "_resolvedImageUrl": "c.png"})");
  s.pansions = {json(R"({"id": 1, "name": "پانسیون آرامش", "approve": true})")};
  // The empty name makes the tile fall back to the title "آرایشگاه من".
  s.groomers = {profile(3, QString())};
  s.coaches = {profile(4, QStringLiteral("مربی بهار"))};
  s.schools = {CompanionSchool{7, QStringLiteral("مدرسه بهار"), std::nullopt, true, {}}};
  s.clinics = {profile(1, QStringLiteral("کلینیک یک")), profile(2, QStringLiteral("کلینیک دو"), false)};
  // Four workplaces become one staff tile naming two of them. The row flagged true, a clinic the
  // account has itself, and the row with id 0 do not appear in its title.
  s.workplaces = {StaffWorkplace{StaffKind::groomer, 1, QStringLiteral("آرایشگاه نگار"), false, 0},
                  StaffWorkplace{StaffKind::clinic, 2, QStringLiteral("کلینیک خودم"), true, 0},
                  StaffWorkplace{StaffKind::coach, 0, QStringLiteral("بیمرکز"), false, 0},
                  StaffWorkplace{StaffKind::clinic, 9, QStringLiteral("کلینیک مهر"), false, 0}};
  // The empty roleName is replaced by a general label, and the centre without a name is shown by
  // its scope and id as "clinic #2", next to the named one.
  s.memberships = {membership(R"({"providerUserId": 9, "providerId": 5, "providerName": "مهر", "roleName": "",
                                  "centers": [{"scope": "clinic", "id": 2, "name": ""}, {"scope": "clinic", "id": 3, "name": "غرب"}]})")};
  s.isProvider = true;

  const RoleSelectionData d = RoleSelectionData::fromCurrentUser(s);
  EXPECT_EQ(titles(d), (QStringList{
                           "پت‌شاپ بهار|فروشگاه|/dashboard",
                           "مرکز بهار|مرکز خدمات|/companion",
                           "پانسیون آرامش|پانسیون|/pansion",
                           "آرایشگاه من|آرایشگاه|/groomer",
                           "مربی بهار|مربی|/coach",
                           "مدرسه بهار|مدرسه|/school",
                           "کلینیک یک|کلینیک|/clinic",
                           "کلینیک دو|کلینیک|/clinic",
                           "آرایشگاه نگار، کلینیک مهر|اپراتور مراکز|/staff",
                           "پنل راننده پتولان|راننده (پتولان)|/driver",
                           "نمایندگی مهر|همکار نمایندگی · clinic #2 · غرب|/provider-staff",
                       }));
  // Branches count only among tiles of one route that open a profile.
  QList<int> branches;
  // The two clinics share a route and are numbered 1 and 2. Kinds with a single tile stay at 0,
  // which means that no branch label is needed.
  for (const RoleChoice& c : d.choices) branches.append(c.branch);
  EXPECT_EQ(branches, (QList<int>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0}));
  EXPECT_EQ(d.choices[1].centreId, 301);
  EXPECT_EQ(d.choices[1].imageUrl, DioClient::fileUrl("c.png"));
  EXPECT_FALSE(d.choices[1].pending);
  EXPECT_EQ(d.choices[3].groomerId, 3);
  EXPECT_EQ(d.choices[5].schoolId, 7);
  EXPECT_EQ(d.choices[7].clinicId, 2);
  // Not approved but without a note: the clinic is pending and not rejected.
  EXPECT_TRUE(d.choices[7].pending);
  EXPECT_FALSE(d.choices[7].rejected);
  EXPECT_EQ(d.choices[0].audience, NotificationAudience::store);
  EXPECT_EQ(d.choices[9].audience, NotificationAudience::driver);
  EXPECT_FALSE(d.choices[6].audience.has_value());
  EXPECT_EQ(d.choices[10].membership->providerUserId(), 9);
  // A key is the route plus the id of what it opens, which keeps two tiles of one route apart,
  // such as /clinic/1 and /clinic/2.
  EXPECT_EQ(d.choices[10].key(), QStringLiteral("/provider-staff/9"));
  EXPECT_EQ(d.choices[7].key(), QStringLiteral("/clinic/2"));
  EXPECT_EQ(d.mobile, QStringLiteral("0912"));
  EXPECT_EQ(d.userName, QStringLiteral("بهار"));
  // The account is a provider but already has a boarding centre, so it may not create another.
  EXPECT_FALSE(d.canCreatePansion);
  EXPECT_TRUE(d.availableKinds().isEmpty());
}

TEST(RoleSelectionData, ApprovalStates) {
  struct Case {
    const char* name;
    std::function<void(RoleSelectionSources&)> fill;
    bool pending;
    bool rejected;
  };
  // A record is pending while it is not approved, and rejected when it also carries a note that is
  // not blank; " " leaves it under review. Boarding centres share one tile, so one approval among
  // them clears it, and it is rejected when none is approved and each has a note. With "x" on one
  // and {} on the other it stays pending. Centre flags are read more loosely than the access flags
  // above: 1 and "true" both count as approved.
  const Case cases[] = {
      {"approved clinic", [](auto& s) { s.clinics = {profile(1, "a")}; }, false, false},
      {"clinic under review", [](auto& s) { s.clinics = {profile(1, "a", false)}; }, true, false},
      {"refused clinic", [](auto& s) { s.clinics = {profile(1, "a", false, "مدرک ناقص")}; }, true, true},
      {"refused school", [](auto& s) { s.schools = {CompanionSchool{1, "m", std::nullopt, false, "عکس ندارد"}}; }, true, true},
      {"school under review", [](auto& s) { s.schools = {CompanionSchool{1, "m", std::nullopt, false, " "}}; }, true, false},
      {"boarding, one of two approved",
       [](auto& s) { s.pansions = {json(R"({"approve": true})"), json(R"({"approve": false})")}; }, false, false},
      {"boarding, approval under the other key",
       [](auto& s) { s.pansions = {json(R"({"approved": true})"), json(R"({"approve": false})")}; }, false, false},
      {"boarding, none approved", [](auto& s) { s.pansions = {json(R"({"approve": false, "approvalValue": "x"})"), json("{}")}; }, true, false},
      {"boarding, all refused with notes",
       [](auto& s) { s.pansions = {json(R"({"approve": false, "approvalValue": "x"})"), json(R"({"approvalValue": "y"})")}; }, true, true},
      {"approved centre, flag as a number", [](auto& s) { s.centre = json(R"({"approved": 1})"); }, false, false},
      {"centre approved under the other key", [](auto& s) { s.centre = json(R"({"approve": "true"})"); }, false, false},
      {"centre under review", [](auto& s) { s.centre = json(R"({"name": "x", "approved": false})"); }, true, false},
      {"refused centre", [](auto& s) { s.centre = json(R"({"approved": false, "approvalValue": "مدرک ناقص"})"); }, true, true},
      // The access alone: the record did not load, so nothing is known about its approval.
      {"owned centre without its record", [](auto& s) { s.ownsCenter = true; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sources start empty for each row, so the single tile comes from what that row fills in.
    RoleSelectionSources s;
    c.fill(s);
    const RoleSelectionData d = RoleSelectionData::fromCurrentUser(s);
    // Stops the test before the indexing below if the row gave no tile or more than one.
    ASSERT_EQ(d.choices.size(), 1);
    EXPECT_EQ(d.choices[0].pending, c.pending);
    EXPECT_EQ(d.choices[0].rejected, c.rejected);
  }
}

TEST(RoleSelectionData, TilesFromPartialSources) {
  // A store id on the user with a failed store source still gives the store tile.
  RoleSelectionSources s;
  // The id is both spelled differently and given as a string, and still counts as owning a store.
  s.user = json(R"({"StoreId": "501"})");
  s.errors = {{QStringLiteral("فروشگاه"), QStringLiteral("انجام نشد.")}};
  RoleSelectionData d = RoleSelectionData::fromCurrentUser(s);
  ASSERT_EQ(d.choices.size(), 1);
  EXPECT_EQ(d.choices[0].title, QStringLiteral("فروشگاه من"));
  EXPECT_EQ(d.choices[0].imageUrl, std::nullopt);
  // The store is left out of the kinds on offer although its record failed to load.
  EXPECT_EQ(d.availableKinds(), (QStringList{"driver", "companion"}));

  // A driver known only through the driver identity.
  s = {};
  s.driver = json(R"({"id": 401, "fullName": "کامران", "icon": "d.png"})");
  d = RoleSelectionData::fromCurrentUser(s);
  ASSERT_EQ(d.choices.size(), 1);
  EXPECT_EQ(d.choices[0].title, QStringLiteral("کامران"));
  EXPECT_EQ(d.choices[0].imageUrl, DioClient::fileUrl("d.png"));

  // Two boarding centres make one tile with their pictures, without repeats.
  s = {};
  // Pictures follow the order of the records and repeats are dropped: p.png, p.png, q.png become
  // two images. With more than one centre the title is the general plural, not the name of one.
  s.pansions = {json(R"({"name": "a", "picture": "p.png"})"), json(R"({"name": "b", "picture": "p.png"})"),
                json(R"({"name": "c", "icon": "q.png"})")};
  d = RoleSelectionData::fromCurrentUser(s);
  ASSERT_EQ(d.choices.size(), 1);
  EXPECT_EQ(d.choices[0].title, QStringLiteral("پانسیون\u200cهای من"));
  EXPECT_EQ(d.choices[0].images, (QStringList{*DioClient::fileUrl("p.png"), *DioClient::fileUrl("q.png")}));

  // A centre the access names whose record failed: its own fallback name, the id from the user.
  s = {};
  // ownsCenter alone makes the tile; companionId on the user supplies the id that the missing
  // record would have carried.
  s.user = json(R"({"companionId": 301})");
  s.ownsCenter = true;
  d = RoleSelectionData::fromCurrentUser(s);
  ASSERT_EQ(titles(d), QStringList{"مرکز من|مرکز خدمات|/companion"});
  EXPECT_EQ(d.choices[0].centreId, 301);
  EXPECT_EQ(d.choices[0].imageUrl, std::nullopt);
  // The centre tile does not change what the account owns.
  EXPECT_EQ(d.ownedKinds(), QStringList());
}

TEST(RoleSelectionData, CreateFlags) {
  RoleSelectionSources s;
  s.isProvider = true;
  // Being a provider with an empty boarding list and no load error is enough.
  EXPECT_TRUE(RoleSelectionData::fromCurrentUser(s).canCreatePansion);
  // A boarding list that failed to load does not count as empty.
  s.errors = {{QStringLiteral("پانسیون"), QStringLiteral("x")}};
  EXPECT_FALSE(RoleSelectionData::fromCurrentUser(s).canCreatePansion);
  // The error is cleared first, so the next refusal can come from the existing centre alone.
  s.errors.clear();
  s.pansions = {json("{}")};
  EXPECT_FALSE(RoleSelectionData::fromCurrentUser(s).canCreatePansion);
  // Now the list is empty and free of errors again, and it is the missing provider flag that
  // refuses.
  s.isProvider = false;
  s.pansions.clear();
  s.groomers = {profile(1, "g")};
  const RoleSelectionData d = RoleSelectionData::fromCurrentUser(s);
  EXPECT_FALSE(d.canCreatePansion);
  EXPECT_TRUE(d.hasGroomers);
  EXPECT_FALSE(d.hasClinics);
  // A groomer profile takes none of the three kinds off the offer, unlike a store id, a driver id
  // or a centre.
  EXPECT_EQ(d.availableKinds(), (QStringList{"driver", "store", "companion"}));
}

}  // namespace
}  // namespace brivel
