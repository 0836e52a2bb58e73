// CompanionRepository over real HTTP against the stand-in back end: centre id and scoping,
// pictures, identity, dashboard, modules, finance and settings.
#include "app/features/companion/data/companion_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/utils/state_error.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// These paths are given to the repository, to the fault rules and to the log queries alike, so a
// test's fault and its later check name the same route.
const QString kCurrentUser = QStringLiteral("/api/EndUser/CurrentUser");
const QString kReserves = QStringLiteral("/api/Companion/CompanionReserve");
const QString kServices = QStringLiteral("/api/Companion/CompanionAssistance");
const QString kPackages = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kComments = QStringLiteral("/api/Companion/CompanionComment");
const QString kReserveComments = QStringLiteral("/api/Companion/CompanionReserveComment");
const QString kFinance = QStringLiteral("/api/Companion/FinanceCompanion");

// Each test drives the repository through the fixture's http() client. A test shapes the back
// end's answers with answer(), fail() or a hand-built FaultRule, then checks the returned values,
// the request log through sent(), or the back end's store. Whatever a test does not override comes
// from the seed data, which is where the fixed ids and amounts in the expectations come from.
class CompanionRepositoryTest : public test::DioClientFixture {
 protected:
  // The order matters. The base set-up comes first because signInAs() and backend() belong to it,
  // the clock is set to the back end's time so that both agree on which day is today, and the
  // repository comes last because it is given the clock and the preferences.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    repository_ = makeRepository();
  }

  // A new repository gets the same preferences and clock as the earlier one. Tests call this to
  // start without what an earlier repository holds in memory while keeping what was stored in the
  // preferences. The preferences and clock go in as raw pointers to fixture members, so the result
  // must not outlive the fixture.
  std::shared_ptr<CompanionRepository> makeRepository() {
    return std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }

  // The logged requests of `method` on `path` (letter case ignored).
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method = "GET") const {
    // Matches keep the log's order, so first(), last() and an index tell requests apart by
    // position. The whole path is compared, not a prefix: asking for kServices does not also
    // return requests on kPackages, whose path starts the same way.
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  static QString queryValue(const be::LoggedRequest& entry, const QString& key) {
    for (const auto& [k, v] : entry.query)
      if (k == key) return v;
    return QStringLiteral("<none>");
  }

  // Puts a chosen JSON body in place of the route's own answer for `times` GET requests, one by
  // default. A load that reads the same path several times needs a matching count, or the later
  // reads get the seed's answer.
  void answer(const QString& path, const QJsonValue& body, int status = 200, int times = 1) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, status, body, times));
  }
  // Sets an error status for `times` GET requests on the path and gives no body. Tests that
  // disturb a POST or PUT, or that drop the answer, build their rule by hand.
  void fail(const QString& path, int status = 500, int times = 1) {
    be::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.status = status;
    rule.times = times;
    backend().addFault(rule);
  }

  // Members are destroyed in reverse order, so the repository declared last goes before the
  // preferences and clock it points to. Keep it below them.
  test::FakePreferences preferences_;
  test::ManualClock clock_;
  std::shared_ptr<CompanionRepository> repository_;
};

// Turns the outcome of an action into text: the error text of whatever was thrown, or the marker
// "<no failure>". Tests compare with an exact message when the wording matters, and with the
// marker when only success or failure does.
QString failureText(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    return errorText(std::current_exception());
  }
  return QStringLiteral("<no failure>");
}

// --- Centre id and scoping ---

TEST_F(CompanionRepositoryTest, FindsTheCentreOnceAndScopesOnlyTheCentresOwnPaths) {
  // The last argument is a search text of spaces only. The exact query check below shows that it
  // adds no parameter to the request.
  const CompanionRawCollection reserves = runTask(repository_->getCollection(kReserves, 100, {}, QStringLiteral("  ")));
  EXPECT_EQ(reserves.items.size(), 100);
  EXPECT_GT(reserves.total, 100);  // the seed fills more than one page
  runTask(repository_->getCollection(kServices, 1));
  // A caller's own centre id is kept; "/api/Provider/" and the finance paths never get one.
  runTask(repository_->getCollection(kServices, 1, {{QStringLiteral("CompanionId"), QStringLiteral("301")}, {QStringLiteral("PageSize"), QStringLiteral("7")}}));
  runTask(repository_->getMap(kFinance));
  runTask(repository_->getCollection(QStringLiteral("/api/Provider/Pansion"), 5));

  // Five reads ran above, yet the current user was asked for once: the centre id found by the
  // first read serves the later ones.
  EXPECT_EQ(sent(kCurrentUser).size(), 1);
  const auto reserveRequest = sent(kReserves).first();
  // Comparing the whole list fixes the order of the parameters as well as their values, and shows
  // that nothing else is sent.
  EXPECT_EQ(reserveRequest.query, (QList<QPair<QString, QString>>{{"PageIndex", "1"}, {"PageSize", "100"}, {"CompanionId", "301"}}));
  const auto services = sent(kServices);
  ASSERT_EQ(services.size(), 2);
  // The call passed a page size of 1 along with its own "PageSize" of 7. queryValue() returns the
  // first match, so a 7 merely appended after the 1 would fail here.
  EXPECT_EQ(queryValue(services[1], QStringLiteral("PageSize")), QStringLiteral("7"));  // the caller's replaces the page size
  EXPECT_EQ(queryValue(sent(kFinance).first(), QStringLiteral("CompanionId")), QStringLiteral("<none>"));
  EXPECT_EQ(queryValue(sent(QStringLiteral("/api/Provider/Pansion")).first(), QStringLiteral("CompanionId")), QStringLiteral("<none>"));
  // Remembered for this account only.
  EXPECT_EQ(CompanionIdentityCache(preferences_).readFor(1005), 301);
  // 0 is the cache's answer when it holds nothing for the account asked about. The 301 stored for
  // account 1005 must not show up for 1001.
  EXPECT_EQ(CompanionIdentityCache(preferences_).readFor(1001), 0);
}

// The centre id is looked for in the user record first, under more than one spelling and as text
// or number, then in the nested object. Only when the record gives none does the id stored for
// this same account count. For example, an id of 0 beside a nested id of 12 gives 12.
TEST_F(CompanionRepositoryTest, ResolvesTheCentreFromTheUserRecordThenFromWhatThisAccountStored) {
  struct Case {
    const char* name;
    const char* user;
    qint64 storedFor;  // the owner of a remembered 77, 0 for none
    int expected;
  };
  const Case cases[] = {
      {"top-level id", R"({"id":1005,"companionId":"44"})", 0, 44},
      {"other spelling", R"({"id":1005,"companion_id":45})", 0, 45},
      {"nested object when the id is 0", R"({"id":1005,"companionId":0,"companion":{"id":12}})", 0, 12},
      {"none: what this account stored", R"({"id":1005})", 1005, 77},
      {"none: another account's stored centre is not read", R"({"id":1005})", 1001, 0},
      {"none and nothing stored", R"({"id":1005})", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a centre from an earlier case would leak into a later one: the 77 stored for
    // account 1005 would answer the last case, which expects 0.
    preferences_.values.clear();
    // Two answers are queued for each case, but a case that finds its centre at the first request
    // leaves one unused. It is dropped here so that the next case does not read the wrong user
    // record.
    backend().clearFaults();
    if (c.storedFor) CompanionIdentityCache(preferences_).saveFor(77, c.storedFor);
    backend().clearRequestLog();
    // Twice: while no centre is found every call asks again.
    answer(kCurrentUser, QJsonObject{{"data", QJsonDocument::fromJson(c.user).object()}}, 200, 2);
    auto repository = makeRepository();
    EXPECT_EQ(runTask(repository->currentCompanionId()), c.expected);
    // Without a centre the centre's lists send nothing and are empty.
    if (c.expected == 0) {
      // This read asks for the user again and takes the second queued answer. With only one
      // queued, the seed's user record would give centre 301 and the list would be requested after
      // all.
      EXPECT_EQ(runTask(repository->getCollection(kReserves, 100)), CompanionRawCollection{});
      EXPECT_TRUE(sent(kReserves).isEmpty());
    }
    // Only centres found in the user record are checked for being stored. In the case of the
    // remembered 77 the test wrote the value itself, so finding it would prove nothing.
    if (c.expected > 0 && c.storedFor == 0) {
      EXPECT_EQ(CompanionIdentityCache(preferences_).readFor(1005), c.expected);
    }
  }
}

// The remembered centre belonged to no account: after another sign-in, reads were scoped to the
// previous account's centre.
TEST_F(CompanionRepositoryTest, AnotherSignInNeverReachesThePreviousAccountsCentre) {
  // This first look-up matters beyond its own check: it leaves 301 in the shared preferences,
  // which the repository of the next account is then given as well.
  EXPECT_EQ(runTask(repository_->currentCompanionId()), 301);
  signInAs(QStringLiteral("seller"));
  auto afterSwitch = makeRepository();
  EXPECT_EQ(runTask(afterSwitch->currentCompanionId()), 0);
  EXPECT_TRUE(runTask(afterSwitch->getCollection(kReserves, 100)).items.isEmpty());
  EXPECT_TRUE(sent(kReserves).isEmpty());
}

// A failed look-up of the user must not be taken for "no centre". That case gives an empty list
// without an error, so the caller could not tell a server failure from a centre with no reserves.
TEST_F(CompanionRepositoryTest, ACurrentUserFailureReachesTheCaller) {
  fail(kCurrentUser, 500);
  EXPECT_NE(failureText([&] { runTask(repository_->getCollection(kReserves, 100)); }), QStringLiteral("<no failure>"));
  EXPECT_TRUE(sent(kReserves).isEmpty());
}

// --- Pictures ---

TEST_F(CompanionRepositoryTest, LooksUpEachPictureOnceAndRemembersFailures) {
  // The records carry the picture in different shapes. The first two name the same picture 8001,
  // once as a plain id and once inside an object; the third has an id but also its own path; the
  // fourth names a picture whose look-up gives no address.
  const QJsonObject byId{{"user", QJsonObject{{"pictureId", 8001}}}};
  const QJsonObject byPicture{{"user", QJsonObject{{"picture", QJsonObject{{"id", 8001}}}}}};
  const QJsonObject withPath{{"user", QJsonObject{{"picture", QJsonObject{{"path", "/own.png"}, {"id", 8002}}}}}};
  const QJsonObject missing{{"user", QJsonObject{{"pictureId", 9999}}}};
  // Concurrent look-ups share one request too.
  auto first = repository_->resolveTeamPicture(byId);
  // Asked for before the first result is awaited. The count of one request for 8001 further down
  // covers both calls.
  auto second = repository_->resolveTeamPicture(byPicture);
  EXPECT_EQ(runTask(std::move(first)).value("_resolvedUserPictureUrl").toString(), QStringLiteral("/StaticFile/pets/8001.png"));
  EXPECT_EQ(runTask(std::move(second)).value("_resolvedUserPictureUrl").toString(), QStringLiteral("/StaticFile/pets/8001.png"));
  EXPECT_EQ(runTask(repository_->resolveTeamPicture(withPath)).value("_resolvedUserPictureUrl").toString(), QStringLiteral("/own.png"));
  // When no address is found the key is left out, not set to an empty text. The second identical
  // call checks that the failure is remembered: 9999 is requested once in all.
  EXPECT_FALSE(runTask(repository_->resolveTeamPicture(missing)).contains("_resolvedUserPictureUrl"));
  EXPECT_FALSE(runTask(repository_->resolveTeamPicture(missing)).contains("_resolvedUserPictureUrl"));
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8001")).size(), 1);
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/9999")).size(), 1);
  // The record with its own path used "/own.png", so its id 8002 was not looked up.
  EXPECT_TRUE(sent(QStringLiteral("/api/Common/Picture/8002")).isEmpty());

  // A reserve's service picture by id and its booker's by object, both looked up.
  const QJsonObject reserve{{"companionAssistance", QJsonObject{{"pictureId", 8003}, {"assistance", QJsonObject{}}}},
                            {"booker", QJsonObject{{"picture", QJsonObject{{"id", 8002}}}}}};
  // The two pictures land under separate keys of the returned object. An address is passed on as
  // the look-up gave it, so one result is a path on the server and the other a full URL.
  const QJsonObject resolved = runTask(repository_->resolveDashboardReservePicture(reserve));
  EXPECT_EQ(resolved.value("_resolvedReservePictureUrl").toString(), QStringLiteral("/StaticFile/packages/8003.png"));
  EXPECT_EQ(resolved.value("_resolvedBookerPictureUrl").toString(), QStringLiteral("http://127.0.0.1:9/users/8002.jpg"));
}

TEST_F(CompanionRepositoryTest, UploadsACoverPastAFileHostThatAnswers404) {
  // The rule is limited to the file origin, so only uploads sent there can meet the 404.
  be::FaultRule rule;
  rule.method = QStringLiteral("POST");
  rule.path = QStringLiteral("/api/PictureUpload");
  rule.origin = be::Origin::File;
  rule.status = 404;
  backend().addFault(rule);
  // The length of 9 is three escaped bytes plus the six characters of " cover". The space is
  // needed: it ends the last hex escape, which would otherwise run on into the "c", itself a hex
  // digit.
  const int id = runTask(repository_->uploadCompanionImage(QByteArray("\xFF\xD8\xFF cover", 9), QStringLiteral("cover.jpg")));
  EXPECT_GT(id, 0);
  const auto uploads = sent(QStringLiteral("/api/PictureUpload"), "POST");
  // The first upload met the 404 and the second returned the id. Both went to the file origin, so
  // the repeat does not move to another host.
  ASSERT_EQ(uploads.size(), 2);
  EXPECT_EQ(uploads[0].origin, be::Origin::File);
  EXPECT_EQ(uploads[1].origin, be::Origin::File);
  EXPECT_EQ(failureText([&] { runTask(repository_->uploadCompanionImage({}, QStringLiteral("x.jpg"))); }), QStringLiteral("فایل تصویر خالی است."));
}

// --- Identity ---

TEST_F(CompanionRepositoryTest, IdentityReadsTheCentreRecordOfTheUsersOwnId) {
  const CompanionIdentity seed = runTask(repository_->loadIdentity());
  EXPECT_EQ(seed.name, QStringLiteral("مرکز خدمات پت رضا"));
  EXPECT_TRUE(seed.approved);
  ASSERT_TRUE(seed.pictureUrl);
  EXPECT_TRUE(seed.pictureUrl->endsWith(QStringLiteral("/ReserveKit/centre-profile.png"))) << seed.pictureUrl->toStdString();

  // A null `centre` leaves the seed's record in place, and the text "404" is a marker for a
  // missing record, not a body to parse. Any other text is the JSON of the centre record.
  struct Case {
    const char* name;
    const char* user;
    const char* centre;  // nullptr: the seed record
    CompanionIdentity expected;
  };
  // A nested centre id is enough to scope lists but not to read an identity, so the first case
  // gives the placeholder. A name of one space counts as missing and falls back to the title, then
  // to a default name. Approval is accepted as 1, as the text "true" or as a boolean, under either
  // key. A record answered with 404 still gives an identity, not approved and with the default
  // name.
  const Case cases[] = {
      {"only a nested centre: the default identity", R"({"id":1005,"companion":{"id":301}})", nullptr, CompanionRepository::placeholderIdentity()},
      {"a blank name gives the title", R"({"id":1005,"CompanionId":301})", R"({"name":" ","title":"عنوان","approved":1})",
       {QStringLiteral("عنوان"), std::nullopt, true}},
      {"neither", R"({"id":1005,"companionId":301})", R"({"approved":"true"})", {QStringLiteral("کلینیک من"), std::nullopt, true}},
      {"approve in place of approved", R"({"id":1005,"companionId":301})", R"({"name":"ن","approve":true})", {QStringLiteral("ن"), std::nullopt, true}},
      {"no record", R"({"id":1005,"companionId":301})", "404", {QStringLiteral("کلینیک من"), std::nullopt, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(kCurrentUser, QJsonObject{{"data", QJsonDocument::fromJson(c.user).object()}});
    // The text is wrapped in QByteArray to compare characters; `==` on two char pointers would
    // compare addresses.
    if (c.centre && QByteArray(c.centre) == "404") {
      fail(QStringLiteral("/api/Companion/Companion/301"), 404);
    } else if (c.centre) {
      answer(QStringLiteral("/api/Companion/Companion/301"), QJsonObject{{"data", QJsonDocument::fromJson(c.centre).object()}});
    }
    // A new repository for each case makes it read that case's user record and not rely on what an
    // earlier case left in memory.
    EXPECT_EQ(runTask(makeRepository()->loadIdentity()), c.expected);
    backend().clearFaults();
  }
}

// --- Dashboard ---

QJsonArray reserveRows(int count, int paid, const QString& date) {
  QJsonArray rows;
  // The first `paid` rows get state 32 and a price, the rest state 30 and no price. With a count
  // of 100 and 80 paid, ids 1 to 80 are paid and 81 to 100 are not.
  for (int i = 0; i < count; ++i)
    rows.append(QJsonObject{{"id", i + 1}, {"stateId", i < paid ? 32 : 30}, {"paymentPrice", i < paid ? 10 : 0}, {"reserveDate", date}});
  return rows;
}

TEST_F(CompanionRepositoryTest, DashboardCountsPaidReservesIncomeAndTheThirtyDays) {
  // The income expected below follows from a total share of 2,430,000: less 810,000 for boarding
  // and 1,080,000 for school it leaves 540,000.
  const CompanionDashboardData seed = runTask(repository_->loadDashboard());
  EXPECT_EQ(seed.identity.name, QStringLiteral("مرکز خدمات پت رضا"));
  EXPECT_EQ(seed.activeServices, 7);
  EXPECT_EQ(seed.commentCount, 1);  // the accepted ones: the dashboard does not ask for every status
  // The centre's total share less its boarding (810,000) and school (1,080,000) rows.
  EXPECT_EQ(seed.income, 540000);
  // There is one entry for each day, oldest first, so index 29 is today and index 0 is 29 days
  // back. The check rests on the clock having been set to the back end's time.
  ASSERT_EQ(seed.dailyActivity.size(), 30);
  EXPECT_EQ(seed.dailyActivity.last(), 2);  // today's two paid reserves; the slashed one counts nowhere
  EXPECT_EQ(seed.dailyActivity.first(), 1);  // 29 days ago; 30 days ago and the future count nowhere
  ASSERT_FALSE(seed.reserves.isEmpty());
  // A reserve dated in the future still appears in the list, though it adds nothing to the daily
  // counts.
  EXPECT_EQ(seed.reserves.first().id, 3108);  // the future one is the newest
  EXPECT_EQ(seed.pendingReserves, 0);         // unpaid registered reserves are not on the dashboard
  // Both pictures of today's first reserve were looked up.
  const auto today = std::find_if(seed.reserves.begin(), seed.reserves.end(), [](const CompanionPanelItem& i) { return i.id == 3101; });
  // This must stop the test, because the iterator is dereferenced right after.
  ASSERT_NE(today, seed.reserves.end());
  EXPECT_TRUE(today->pictureUrl.value_or(QString()).endsWith(QStringLiteral("8003.png")));
  EXPECT_EQ(today->bookerPictureUrl, QStringLiteral("http://127.0.0.1:9/users/8002.jpg"));

  // 100 rows of 340 with 80 paid: 320 paid reserves in all.
  answer(kReserves, QJsonObject{{"data", QJsonObject{{"list", reserveRows(100, 80, "2020-01-01T10:00:00")}, {"totalCount", 340}}}});
  const CompanionDashboardData paged = runTask(repository_->loadDashboard());
  // The total is corrected by the unpaid rows seen on the page: 340 less 20 is 320. It is not
  // scaled by the share of paid rows, which would give 272.
  EXPECT_EQ(paged.reserveCount, 320);
  // Only the paid rows of the fetched page are listed, so the list is shorter than the count.
  EXPECT_EQ(paged.reserves.size(), 80);
}

TEST_F(CompanionRepositoryTest, EachDashboardSourceFailsAlone) {
  // fail() spoils a single request by default. If the centre were still unknown, the failing user
  // request could be the one that finds the centre, and the lists that need its id would be hit
  // along with the identity.
  runTask(repository_->currentCompanionId());  // so only the identity asks for the user below
  // Each check looks at both sides: the part fed by the failing source falls back to an empty
  // value, and a part fed by another source is still filled.
  struct Case {
    const char* name;
    QString path;
    std::function<void(const CompanionDashboardData&)> check;
  };
  const Case cases[] = {
      {"identity", kCurrentUser, [](const CompanionDashboardData& d) {
         EXPECT_EQ(d.identity, CompanionRepository::placeholderIdentity());
         EXPECT_EQ(d.activeServices, 7);
       }},
      {"reserves", kReserves, [](const CompanionDashboardData& d) {
         EXPECT_TRUE(d.reserves.isEmpty());
         EXPECT_EQ(d.reserveCount, 0);
         // Without reserves there are still 30 entries, all zero, so the length does not depend on
         // the data. The round brackets matter: with braces this would be a list of the two values
         // 30 and 0.
         EXPECT_EQ(d.dailyActivity, QList<double>(30, 0.0));
         EXPECT_EQ(d.income, 540000);
       }},
      {"services", kServices, [](const CompanionDashboardData& d) {
         EXPECT_EQ(d.activeServices, 0);
         EXPECT_EQ(d.commentCount, 1);
       }},
      {"comments", kComments, [](const CompanionDashboardData& d) {
         EXPECT_EQ(d.commentCount, 0);
         EXPECT_FALSE(d.reserves.isEmpty());
       }},
      {"finance", kFinance, [](const CompanionDashboardData& d) {
         EXPECT_EQ(d.income, 0);
         EXPECT_EQ(d.identity.name, QStringLiteral("مرکز خدمات پت رضا"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fail(c.path, 500);
    c.check(runTask(repository_->loadDashboard()));
    backend().clearFaults();
  }
}

// Every source failing (no connection, the current user refused) gave zeros and a placeholder
// with no error.
TEST_F(CompanionRepositoryTest, ADashboardWhoseEverySourceFailsIsAFailedLoad) {
  // Refusing the user request is enough to stop the lists that need a centre id, since nothing is
  // remembered yet. A 401 leads to a renewal and a repeat, so the rule covers far more than one
  // request. Finance is asked without a centre id and would still succeed, which is why it needs a
  // fault of its own.
  fail(kCurrentUser, 401, 20);
  fail(kFinance, 503, 5);
  EXPECT_NE(failureText([&] { runTask(repository_->loadDashboard()); }), QStringLiteral("<no failure>"));
}

// --- Modules ---

TEST_F(CompanionRepositoryTest, PackagesAreReadPerServiceInFirstSeenOrder) {
  answer(kServices, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 7}}, QJsonObject{{"id", "3"}}, QJsonObject{{"id", 7}},
                                                    QJsonObject{{"id", "x"}}, QJsonObject{{"id", 0}}}}});
  // The search text is trimmed and goes to the package requests only; the services are read
  // without it, so a service whose name does not match can still contribute packages.
  runTask(repository_->loadModule(CompanionModule::packages, QStringLiteral("  شستشو ")));
  const auto packageRequests = sent(kPackages);
  // Of the five service rows 7, "3", 7, "x" and 0, two requests remain: the repeated 7 is asked
  // once, the text "3" counts as a number, and "x" and 0 are passed over.
  ASSERT_EQ(packageRequests.size(), 2);
  EXPECT_EQ(queryValue(packageRequests[0], QStringLiteral("CompanionAssistanceId")), QStringLiteral("7"));
  EXPECT_EQ(queryValue(packageRequests[1], QStringLiteral("CompanionAssistanceId")), QStringLiteral("3"));
  EXPECT_EQ(queryValue(packageRequests[0], QStringLiteral("Q")), QStringLiteral("شستشو"));
  // Packages are scoped by their service, so the centre id is not added to these requests.
  EXPECT_EQ(queryValue(packageRequests[0], QStringLiteral("CompanionId")), QStringLiteral("<none>"));
  EXPECT_EQ(queryValue(sent(kServices).first(), QStringLiteral("Q")), QStringLiteral("<none>"));
  EXPECT_EQ(queryValue(sent(kServices).first(), QStringLiteral("PageSize")), QStringLiteral("500"));

  // The seed: the packages of service 11, then of 12, with their pictures.
  backend().clearRequestLog();
  const CompanionModuleResult seed = runTask(repository_->loadModule(CompanionModule::packages));
  QList<int> ids;
  for (const auto& item : seed.items) ids.append(item.id);
  // The exact order shows that the lists are joined in the order of the services.
  EXPECT_EQ(ids, (QList<int>{2101, 2102, 2201, 2301, 2302, 2303}));
  EXPECT_TRUE(seed.items[0].pictureUrl.value_or(QString()).endsWith(QStringLiteral("8003.png")));
  EXPECT_TRUE(seed.items[1].pictureUrl.value_or(QString()).endsWith(QStringLiteral("8003.png")));  // by its own path
  EXPECT_FALSE(seed.items[2].pictureUrl);
  EXPECT_FALSE(seed.notice);
}

TEST_F(CompanionRepositoryTest, FiftyPackagesOfOnePictureCostOneLookUp) {
  QJsonArray rows;
  for (int i = 0; i < 50; ++i) rows.append(QJsonObject{{"id", 9000 + i}, {"pictureId", 8003}});
  // A single service means a single package list, so the one queued answer for the packages is
  // enough.
  answer(kServices, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 11}}}}});
  answer(kPackages, QJsonObject{{"data", rows}});
  const CompanionModuleResult result = runTask(repository_->loadModule(CompanionModule::packages));
  EXPECT_EQ(result.items.size(), 50);
  // All 50 rows name picture 8003, so the look-up is shared across the rows of one load.
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8003")).size(), 1);
  // One failing package list fails the whole load.
  fail(kPackages, 500);
  // The queued answers are used up, so the services come from the seed again and only one of their
  // package lists gets the 500. Unlike the dashboard, this load does not return the part that
  // succeeded.
  EXPECT_NE(failureText([&] { runTask(repository_->loadModule(CompanionModule::packages)); }), QStringLiteral("<no failure>"));
}

TEST_F(CompanionRepositoryTest, TeamAndPaidReservesComeAsItems) {
  const CompanionModuleResult team = runTask(repository_->loadModule(CompanionModule::team));
  // The four members differ in status, and the checks below pair each position with the label
  // expected for it.
  ASSERT_EQ(team.items.size(), 4);
  EXPECT_EQ(team.items[0].statusLabel, QStringLiteral("فعال"));
  EXPECT_EQ(team.items[0].pictureUrl, QStringLiteral("http://127.0.0.1:9/users/8002.jpg"));
  EXPECT_EQ(team.items[1].statusLabel, QStringLiteral("در انتظار پذیرش"));
  EXPECT_EQ(team.items[2].statusLabel, QStringLiteral("دعوت رد شده"));
  EXPECT_EQ(team.items[3].statusLabel, QStringLiteral("غیرفعال"));
  const CompanionModuleResult reserves = runTask(repository_->loadModule(CompanionModule::reserves));
  // The two ids are checked by their absence, so adding another paid reserve to the seed does not
  // break this test.
  EXPECT_TRUE(std::none_of(reserves.items.begin(), reserves.items.end(), [](const CompanionPanelItem& i) { return i.id == 3104 || i.id == 3111; }));
  const CompanionModuleResult finance = runTask(repository_->loadModule(CompanionModule::finance));
  // The finance module gives one item for the whole report, not one for each transaction.
  ASSERT_EQ(finance.items.size(), 1);
  EXPECT_EQ(finance.items[0].title, QStringLiteral("گزارش مالی کلینیک"));
}

TEST_F(CompanionRepositoryTest, CommentsMergeBothSourcesAndNoticeTheOneThatFailed) {
  const CompanionModuleResult both = runTask(repository_->loadModule(CompanionModule::comments));
  // The seven are the five comments on the centre and the two on its reserves, as the one-sided
  // loads below show.
  ASSERT_EQ(both.items.size(), 7);  // every status of the centre's own, plus the reservations'
  EXPECT_EQ(queryValue(sent(kComments).first(), QStringLiteral("AllStatus")), QStringLiteral("true"));
  EXPECT_EQ(both.items[0].id, 4201);  // newest first
  EXPECT_TRUE(both.items[0].isReserveComment);
  EXPECT_FALSE(both.notice);

  // Each fault spoils one request, so a source that failed in one load is available again in the
  // next. That is how the two notices are reached one after the other.
  fail(kReserveComments, 500);
  const CompanionModuleResult centreOnly = runTask(repository_->loadModule(CompanionModule::comments));
  EXPECT_EQ(centreOnly.items.size(), 5);
  // The escape stands for the zero-width non-joiner used in Persian spelling. It is invisible in
  // an editor, so it is written out; leaving it out would make the comparison fail.
  EXPECT_EQ(centreOnly.notice, QStringLiteral("نظر رزروها از سرور دریافت نشد؛ فقط نظرهای مستقیم روی مرکز نمایش داده می\u200cشود."));
  fail(kComments, 500);
  const CompanionModuleResult reserveOnly = runTask(repository_->loadModule(CompanionModule::comments));
  EXPECT_EQ(reserveOnly.items.size(), 2);
  EXPECT_EQ(reserveOnly.notice, QStringLiteral("نظرهای مستقیم روی مرکز از سرور دریافت نشد؛ فقط نظر رزروها نمایش داده می\u200cشود."));
  fail(kComments, 500);
  fail(kReserveComments, 500);
  // With both sources gone there is nothing to show beside a notice, so the load throws.
  EXPECT_NE(failureText([&] { runTask(repository_->loadComments()); }), QStringLiteral("<no failure>"));
}

TEST_F(CompanionRepositoryTest, CommentAnswersRatesDeletesAndSettlementChecks) {
  // The arguments are the answer, the comment's id and its status. The store is checked for the
  // effect and the PUT body for the exact fields sent.
  runTask(repository_->updateCentreComment(QStringLiteral("پیگیری می\u200cکنیم"), 4103, 2));
  const auto stored = backend().store().byId(QStringLiteral("companion_comments"), 4103);
  EXPECT_EQ(stored->value("answer").toString(), QStringLiteral("پیگیری می\u200cکنیم"));
  EXPECT_EQ(QJsonDocument::fromJson(sent(kComments, "PUT").first().body).object(),
            (QJsonObject{{"id", 4103}, {"statusId", 2}, {"answer", QStringLiteral("پیگیری می\u200cکنیم")}}));
  EXPECT_EQ(runTask(repository_->loadReserveCommentRates(4201)),
            (QList<CompanionCommentRate>{{QStringLiteral("کیفیت خدمت"), 4}, {QStringLiteral("رفتار کارکنان"), 5}}));

  runTask(repository_->deleteEntity(CompanionModule::packages, 2102));
  EXPECT_FALSE(backend().store().byId(QStringLiteral("companion_packages"), 2102));
  EXPECT_EQ(queryValue(sent(kPackages, "DELETE").first(), QStringLiteral("id")), QStringLiteral("2102"));
  // A refused deletion carries the server's text.
  EXPECT_EQ(failureText([&] { runTask(repository_->deleteEntity(CompanionModule::team, 1)); }), QStringLiteral("مورد درخواستی پیدا نشد."));

  // Emptied so that the check at the end of this group covers just the four calls between: each
  // must be refused before a request leaves.
  backend().clearRequestLog();
  EXPECT_EQ(failureText([&] { runTask(repository_->deleteEntity(CompanionModule::pansions, 1)); }), QStringLiteral("حذف پانسیون از این بخش ممکن نیست."));
  EXPECT_EQ(failureText([&] { runTask(repository_->loadSettlement(0)); }), QStringLiteral("رکورد تسویه معتبر نیست."));
  // A card id of 5 passes the check on the card and is still refused, with a text about the
  // finance unit. An id of 0 gives the card error instead, so the card is checked first.
  EXPECT_EQ(failureText([&] { runTask(repository_->requestSettlement(5)); }),
            QStringLiteral("تسویه درآمد این حساب پس از بررسی توسط واحد مالی انجام می\u200cشود."));
  EXPECT_EQ(failureText([&] { runTask(repository_->requestSettlement(0)); }), QStringLiteral("کارت بانکی معتبر نیست."));
  EXPECT_TRUE(backend().requestLog().isEmpty());

  EXPECT_EQ(runTask(repository_->loadSettlement(7101)).trackingCode, QStringLiteral("TRK-88213"));
  // The HTTP status is 200 here. The false "isSuccess" alone makes the load fail, with the text
  // about access.
  answer(QStringLiteral("/api/Companion/Settlement/7102"), QJsonObject{{"isSuccess", false}});
  EXPECT_EQ(failureText([&] { runTask(repository_->loadSettlement(7102)); }), QStringLiteral("دسترسی به این تسویه مجاز نیست."));
}

// --- Finance ---

TEST_F(CompanionRepositoryTest, FinanceKeepsTheRowsOfTheAskedKindWithTheSettledAndPayableReports) {
  // The first argument chooses between the centre's finance and the boarding one; the second can
  // narrow the boarding one to a single place.
  const FinanceData centre = runTask(repository_->loadFinance(false, std::nullopt, false));
  QStringList codes;
  for (const auto& t : centre.transactions) codes.append(t.code);
  EXPECT_EQ(codes, (QStringList{"R-3101", "C-9", "R-3103"}));  // no boarding, no school; newest first
  EXPECT_EQ(centre.totalIncome, 900000);
  EXPECT_EQ(centre.siteShare, 90000);
  // This and the settled amount come from reports of their own, not from the rows kept above. That
  // is why they can exceed the income of 900,000. Together they make 2,430,000.
  EXPECT_EQ(centre.payableAmount, 1350000);  // the unsettled report's total
  EXPECT_EQ(centre.availableBalance, 1350000);
  EXPECT_EQ(centre.settledAmount, 1080000);  // the settled report's total
  EXPECT_EQ(centre.settlements.size(), 2);
  const auto reports = sent(kFinance);
  QStringList permitted;
  for (const auto& r : reports) permitted.append(queryValue(r, QStringLiteral("Permitted")));
  permitted.sort();
  EXPECT_EQ(permitted, (QStringList{"<none>", "false", "true"}));

  // The optional reads fail alone: the amounts fall back to the rows' sums.
  fail(QStringLiteral("/api/Companion/Settlement"), 500);
  // The failed settlement list is left empty and the rest of the finance still loads.
  EXPECT_TRUE(runTask(repository_->loadFinance(false)).settlements.isEmpty());
}

TEST_F(CompanionRepositoryTest, FinanceFailuresSpeakOfTheReportThatFailed) {
  // The fault is a function because the cases need different helpers: some set an error status,
  // others a successful answer with a refusing body.
  struct Case {
    const char* name;
    std::function<void()> fault;
    bool pansion;
    const char* text;
  };
  // The centre finance sends three reports to one path, so its faults are queued three times;
  // boarding needs one. The same status reads differently for each: a 404 is a plain failure for
  // the centre but "not yet active on the server" for boarding, and a 403 means "not connected to
  // a clinic" or "no access". A message of "AccessDenied" counts as a refusal even when
  // "isSuccess" is true.
  const Case cases[] = {
      {"centre 403", [&] { fail(kFinance, 403, 3); }, false, "این حساب به کلینیک/نمایندگی متصل نیست."},
      {"centre 404", [&] { fail(kFinance, 404, 3); }, false, "دریافت گزارش مالی انجام نشد."},
      {"AccessDenied in a successful answer",
       [&] { answer(kFinance, QJsonObject{{"isSuccess", true}, {"message", "AccessDenied"}}, 200, 3); }, false,
       "این حساب به کلینیک/نمایندگی متصل نیست."},
      {"refused", [&] { answer(kFinance, QJsonObject{{"isSuccess", false}}, 200, 3); }, false, "این حساب به کلینیک/نمایندگی متصل نیست."},
      {"boarding 404", [&] { fail(QStringLiteral("/api/Provider/PansionFinance"), 404); }, true,
       "گزارش مالی پانسیون هنوز روی سرور فعال نشده است."},
      {"boarding 403", [&] { fail(QStringLiteral("/api/Provider/PansionFinance"), 403); }, true, "دسترسی ندارید."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    EXPECT_EQ(failureText([&] { runTask(repository_->loadFinance(c.pansion)); }), QString::fromUtf8(c.text));
    // The load may give up before using all three queued faults. A leftover would spoil the next
    // case.
    backend().clearFaults();
  }
}

TEST_F(CompanionRepositoryTest, BoardingFinanceKeepsBoardingRowsAndListsTheCentres) {
  signInAs(QStringLiteral("pansion"));
  // The fixture's repository was made for the companion account, so the new sign-in gets its own.
  auto repository = makeRepository();
  const FinanceData all = runTask(repository->loadFinance(true));
  EXPECT_EQ(all.transactions.size(), 3);
  EXPECT_EQ(all.payableAmount, 900000);  // the unsettled rows' share
  // Written as a sum to show the two settled amounts behind the 675,000.
  EXPECT_EQ(all.settledAmount, 360000 + 315000);
  EXPECT_EQ(all.settlements.size(), 2);  // the new ones: without "kind"
  // The deleted centre stays in the report with its past income.
  ASSERT_EQ(repository->lastPansions().size(), 6);
  // The list of places is filled by the finance load and read separately, so it must be asked for
  // after loadFinance(true).
  EXPECT_EQ(repository->lastPansions()[0].id, 1);
  EXPECT_TRUE(repository->lastPansions().back().deleted);
  EXPECT_TRUE(sent(kFinance).isEmpty());  // no centre reports for the boarding finance
  const FinanceData one = runTask(repository->loadFinance(true, 2));
  // Narrowing to place 2 leaves one of the three rows. The request is taken with last() because
  // the earlier, unnarrowed one is in the log too.
  EXPECT_EQ(one.transactions.size(), 1);
  EXPECT_EQ(queryValue(sent(QStringLiteral("/api/Provider/PansionFinance")).last(), QStringLiteral("pansionId")), QStringLiteral("2"));
}

// --- Settings ---

TEST_F(CompanionRepositoryTest, SettingsLoadResolvesPicturesAndTheSaveGoesBackToReview) {
  // A profile picture given as an object, a cover known only by id.
  backend().store().update(QStringLiteral("companions"), 301,
                           QJsonObject{{"pictureId", 8001}, {"picture", QJsonObject{{"id", 8001}, {"url", "/StaticFile/pets/8001.png"}}},
                                       {"backgroundPictureId", 8003}});
  // The three pictures take three paths: the profile picture comes with its address and needs no
  // look-up, the cover has only an id and costs one request, and the icon is absent and stays
  // empty.
  const CompanionSettingsData loaded = runTask(repository_->loadSettings());
  EXPECT_EQ(loaded.id, 301);
  EXPECT_EQ(loaded.referralCode, QStringLiteral("REZA301"));
  EXPECT_EQ(loaded.latitude, 35.757);
  EXPECT_TRUE(loaded.pictureUrl.value_or(QString()).endsWith(QStringLiteral("/StaticFile/pets/8001.png")));
  EXPECT_TRUE(loaded.backgroundPictureUrl.value_or(QString()).endsWith(QStringLiteral("8003.png")));
  EXPECT_FALSE(loaded.iconUrl);
  EXPECT_TRUE(sent(QStringLiteral("/api/Common/Picture/8001")).isEmpty());
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8003")).size(), 1);
  runTask(repository_->loadSettings());
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8003")).size(), 1);  // reused by the same page

  // The form is filled from the loaded record first, so that the name is the only difference when
  // the save is prepared.
  CompanionSettingsForm form;
  form.apply(loaded);
  form[CompanionSettingsText::name].edited = QStringLiteral("مرکز پت رضا");
  // The map holds newly chosen pictures by kind. Here the cover changes from 8003 to 8002, while
  // the profile picture is not listed and keeps its id of 8001.
  const CompanionSettingsSave save = prepareCompanionSettingsSave(loaded, form, {{CompanionMediaKind::cover, 8002}});
  ASSERT_FALSE(save.error);
  runTask(repository_->saveSettings(save.record));
  const auto puts = sent(QStringLiteral("/api/Companion/Companion"), "PUT");
  ASSERT_EQ(puts.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(puts.first().body).object();
  // The seed's centre was approved before. A save sends it back unapproved but still active.
  EXPECT_EQ(body.value("approved"), QJsonValue(false));
  EXPECT_EQ(body.value("active"), QJsonValue(true));
  // Neither this nor the next value was edited, yet both are in the body, so a save carries them
  // along unchanged.
  EXPECT_EQ(body.value("searchKey").toString(), QStringLiteral("reza-pet-center"));
  EXPECT_EQ(body.value("seoTitle").toString(), QStringLiteral("خدمات پت در تهران"));
  EXPECT_EQ(body.value("backgroundPictureId").toInt(), 8002);
  // An absent picture is left out of the body entirely. For the profile picture only the id is
  // sent, without the object it was loaded from.
  EXPECT_FALSE(body.contains("iconId"));
  EXPECT_FALSE(body.contains("picture"));
  EXPECT_EQ(body.value("pictureId").toInt(), 8001);
  const auto stored = backend().store().byId(QStringLiteral("companions"), 301);
  EXPECT_EQ(stored->value("name").toString(), QStringLiteral("مرکز پت رضا"));
  EXPECT_FALSE(stored->value("approved").toBool());

  // Without a centre there is nothing to load.
  answer(kCurrentUser, QJsonObject{{"data", QJsonObject{{"id", 1005}}}});
  // The loads above stored 301 for account 1005. Left in place, it would be used instead of the
  // centre missing from the user record, and the load would not fail.
  preferences_.values.clear();
  EXPECT_EQ(failureText([&] { runTask(makeRepository()->loadSettings()); }), QStringLiteral("شناسه کلینیک برای این حساب پیدا نشد."));
}

TEST_F(CompanionRepositoryTest, ASaveReachesTheBackEndAtMostOnce) {
  const CompanionSettingsData loaded = runTask(repository_->loadSettings());
  CompanionSettingsForm form;
  form.apply(loaded);
  // The form is applied without edits, so this record holds the loaded values and serves as the
  // base of each attempt below.
  const CompanionSettingsData record = prepareCompanionSettingsSave(loaded, form, {}).record;
  const QString path = QStringLiteral("/api/Companion/Companion");
  // `rule` adjusts a PUT rule already aimed at the settings path. `saved` and `reachedRoute` are
  // separate because a caller can lose the answer to a save that the server did store.
  struct Case {
    const char* name;
    std::function<void(be::FaultRule&)> rule;
    bool saved;       // the call succeeded
    int reachedRoute; // PUTs the route itself served
  };
  // A dropped answer is settled by reading the profile back: dropped before serving, the new name
  // is missing and the save failed; dropped after, it is there and the save counts as done. A 503
  // or 403 is not sent again. A 401 is refused before the route runs, so repeating it after the
  // renewal cannot store anything twice.
  const Case cases[] = {
      {"no answer", [](be::FaultRule& r) { r.drop = true; }, false, 0},
      // Read back: the profile holds what was sent, so it is saved and not sent again.
      {"dropped after the server stored it", [](be::FaultRule& r) { r.drop = true; r.afterServe = true; }, true, 1},
      {"503", [](be::FaultRule& r) { r.status = 503; }, false, 0},
      {"403", [](be::FaultRule& r) { r.status = 403; }, false, 0},
      {"401 then renewed", [](be::FaultRule& r) { r.status = 401; }, true, 1},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().clearRequestLog();
    be::FaultRule rule;
    rule.method = QStringLiteral("PUT");
    rule.path = path;
    c.rule(rule);
    backend().addFault(rule);
    // A name the server does not hold yet, so a read-back cannot take an old save for this one.
    CompanionSettingsData attempt = record;
    // The counter makes the name differ in each round, so the names end in 1 to 5.
    attempt.name = QStringLiteral("نام ") + QString::number(++round);
    const QString text = failureText([&] { runTask(repository_->saveSettings(attempt)); });
    EXPECT_EQ(text == QStringLiteral("<no failure>"), c.saved) << qPrintable(text);
    // Counts the PUTs that the route handled: those no rule touched, and those dropped only after
    // being served. For the 401 case the first PUT carries a fault and is skipped while the repeat
    // counts, giving 1; for the 503 case the only PUT is skipped, giving 0.
    int served = 0;
    for (const auto& entry : sent(path, "PUT"))
      if (entry.faultId == 0 || (entry.dropped && rule.afterServe)) ++served;
    EXPECT_EQ(served, c.reachedRoute);
    EXPECT_EQ(sent(path, "PUT").size(), rule.status == 401 ? 2 : 1);  // the one repeat is the 401's
    backend().clearFaults();
  }
  // The answer lost and the read-back failing too: neither done nor failed is known.
  be::FaultRule lost;
  lost.method = QStringLiteral("PUT");
  lost.path = path;
  lost.drop = true;
  lost.afterServe = true;
  backend().addFault(lost);
  // Spoils the read of the centre's record that follows the lost answer, so the repository cannot
  // find out whether the name was stored.
  be::FaultRule unread;
  unread.method = QStringLiteral("GET");
  unread.path = path + QStringLiteral("/301");
  unread.status = 503;
  backend().addFault(unread);
  CompanionSettingsData attempt = record;
  attempt.name = QStringLiteral("نام ناپیدا");
  // The text must contain the marker for an unknown outcome, which lets a caller tell this apart
  // from a plain failure. It is searched for and not compared whole, so other words may surround
  // it.
  EXPECT_TRUE(failureText([&] { runTask(repository_->saveSettings(attempt)); }).contains(CompanionRepository::kOutcomeUnknown));
}

}  // namespace
}  // namespace brivel
