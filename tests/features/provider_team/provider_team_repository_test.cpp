#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/provider_team/presentation/provider_staff_section.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/router/app_router.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/router/route_rows.h"
#include "app/features/clinic/clinic_routes.h"
#include "app/features/provider_team/provider_team_routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;

// Starts each case signed in as the admin and already acting for its first membership. Where the
// refresh wants to send the user is only written down in visited_, so no router is needed to check
// it.
class ActingRefreshTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("admin"));
    const QList<ProviderMembership> mine = runTask(ProviderTeamRepository(http()).memberships());
    // The next line needs a list that is not empty. A fatal failure in SetUp also keeps the test's
    // body from running without an acting membership.
    ASSERT_EQ(mine.size(), 3);  // the clinic, the store and the school
    acting_.enter(mine.first());
  }
  // Passes the task on instead of awaiting it, so a test can hold a refresh that is under way and
  // change the acting state meanwhile.
  QCoro::Task<void> refresh() {
    return refreshActingMembership(http(), acting_, [this](const QString& location) { visited_.append(location); });
  }
  // Changes the stored account directly, with no request from the client. What acting_ entered
  // earlier therefore stays out of date until a refresh reads the list again, which is the state
  // these cases need.
  void setMemberships(const QJsonArray& memberships) {
    const auto admin = backend().state().account(QStringLiteral("admin"));
    backend().store().update(QStringLiteral("accounts"), backend::Store::idOf(*admin), QJsonObject{{"memberships", memberships}});
  }
  QStringList visited_;
};

// The seeded memberships spelt their permissions and scopes in lower case ("clinic.reserves.View"),
// which names no section: every acting route was refused.
TEST_F(ActingRefreshTest, TheSeededAdminActingForItsProviderReachesOnlyItsSections) {
  ASSERT_EQ(acting_.membership()->providerId(), 201);
  RouteTable table = providerTeamRoutes();
  appendRoutes(table, clinicRoutes());
  AppRouter router(std::move(table), [this] { return tokens_->readSession(); }, acting_);
  // A navigation can end after go() has returned, so the location is read only when the router is
  // idle. The result is where the router ended up, which is not the requested place when the route
  // is refused.
  const auto go = [&router](const QString& location) {
    router.go(location);
    EXPECT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));
    return router.location();
  };
  EXPECT_EQ(go(QStringLiteral("/clinic/reserves")), QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(go(QStringLiteral("/clinic")), QStringLiteral("/clinic"));
  // Finance lies in the clinic like the reserves, but this membership does not open it, so it ends
  // at the same place as a route outside the clinic.
  EXPECT_EQ(go(QStringLiteral("/clinic/finance")), QStringLiteral("/provider-staff"));
  EXPECT_EQ(go(QStringLiteral("/coach")), QStringLiteral("/provider-staff"));

  // The seller's seeded membership names the store's orders in the same spelling.
  signInAs(QStringLiteral("multi"));
  const QList<ProviderMembership> multi = runTask(ProviderTeamRepository(http()).memberships());
  ASSERT_EQ(multi.size(), 2);
  acting_.enter(multi.first());
  // The router checks its location again for the new acting; that read ends with the test.
  EXPECT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));
  // Asks the acting state itself, without a navigation: the store's orders and the dashboard are
  // open to this membership, its products are not.
  EXPECT_TRUE(acting_.allowsRoute(QStringLiteral("/orders")));
  EXPECT_TRUE(acting_.allowsRoute(QStringLiteral("/dashboard")));
  EXPECT_FALSE(acting_.allowsRoute(QStringLiteral("/products")));
}

TEST_F(ActingRefreshTest, ReentersWithFreshPermissions) {
  // Both ids stay those of the membership being acted for, so the refresh finds it again and takes
  // over its new content. Only a View permission is left, which is why managing the reserves is
  // refused afterwards.
  setMemberships(QJsonArray{QJsonObject{{"providerUserId", 9001}, {"providerId", 201}, {"providerName", "علی محمدی"},
                                        {"roleName", "مدیر"}, {"permissions", QJsonArray{"clinic.reserves.View"}}}});
  runTask(refresh());
  ASSERT_TRUE(acting_.isActing());
  EXPECT_EQ(acting_.membership()->roleName(), QStringLiteral("مدیر"));
  EXPECT_FALSE(acting_.membership()->canManage(QStringLiteral("clinic.reserves")));
  EXPECT_TRUE(visited_.isEmpty());
}

TEST_F(ActingRefreshTest, AGoneMembershipEndsActingAndReturnsToTheHub) {
  // An empty list is a valid answer and means that the membership is gone. A list that could not
  // be read says nothing about it and must not end acting, as the next case checks.
  setMemberships(QJsonArray());
  runTask(refresh());
  EXPECT_FALSE(acting_.isActing());
  EXPECT_EQ(visited_, QStringList{"/profiles"});
}

TEST_F(ActingRefreshTest, ChangesNothingWhenActingChangedMeanwhileOrTheListFails) {
  backend::FaultRule slow;
  slow.path = QStringLiteral("/api/EndUser/ProviderMembership");
  // Holds the answer back long enough for the second refresh and the exit to fall between the
  // request and its answer.
  slow.delayMs = 200;
  backend().addFault(slow);
  setMemberships(QJsonArray());
  QCoro::Task<void> running = refresh();
  // A second refresh while one runs does nothing of its own.
  runTask(refresh());
  // Acting ends while the list is on its way. The empty answer would send a user who is still
  // acting to the hub; here the refresh has to notice the change and navigate nowhere.
  acting_.exit();
  runTask(std::move(running));
  EXPECT_FALSE(acting_.isActing());
  EXPECT_TRUE(visited_.isEmpty());

  // Not acting: nothing is asked.
  backend().clearRequestLog();
  runTask(refresh());
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // A failed list keeps the membership.
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}, {"providerUserId", 9001}}));
  backend::FaultRule down;
  down.path = QStringLiteral("/api/EndUser/ProviderMembership");
  down.status = 503;
  // Repeated failures, so that a read tried again would still not get the list.
  down.times = 3;
  backend().addFault(down);
  runTask(refresh());
  EXPECT_TRUE(acting_.isActing());
  EXPECT_TRUE(visited_.isEmpty());
}

// The client calls the hook on a refusal of a request sent while acting.
TEST_F(ActingRefreshTest, ARefusalWhileActingRunsTheHook) {
  // The hook is static and outlives the test, while the lambda refers to this local counter. It
  // has to be cleared before the function returns; EXPECT checks are used because an ASSERT would
  // return early and skip that.
  int calls = 0;
  DioClient::actingForbiddenHook = [&calls] { ++calls; };
  backend::FaultRule forbidden;
  forbidden.path = QStringLiteral("/api/Provider/Clinic");
  forbidden.status = 403;
  backend().addFault(forbidden);
  EXPECT_ANY_THROW(runTask(http().get(QStringLiteral("/api/Provider/Clinic"))));
  EXPECT_EQ(calls, 1);
  DioClient::actingForbiddenHook = nullptr;
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// Signed in as an account with an open invitation and not acting. The section gets a callback in
// place of the hub, so the tests can count how often a reload is asked for.
class ProviderStaffSectionTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("invited"));
  }
};

TEST_F(ProviderStaffSectionTest, AcceptingMakesTheAccountAMemberAndTellsTheHub) {
  int changed = 0;
  ProviderStaffSection section([&changed] { ++changed; }, &http());
  // The section loads its invitations by itself once built, so first() may be called only after
  // this wait.
  ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
  EXPECT_EQ(section.invites().first().providerName, QStringLiteral("علی محمدی"));
  EXPECT_EQ(section.invites().first().roleName, QStringLiteral("مدیر پذیرش"));
  runTask(section.answer(section.invites().first(), true));
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(section.invites().isEmpty());
  EXPECT_TRUE(section.isHidden());
  // Reads the memberships from the server, since an empty section alone would not prove that the
  // accept was stored.
  const QList<ProviderMembership> mine = runTask(ProviderTeamRepository(http()).memberships());
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine.first().providerUserId(), 9003);
}

TEST_F(ProviderStaffSectionTest, AFailedAnswerKeepsTheInvitationAndReloadsTheHub) {
  int changed = 0;
  ProviderStaffSection section([&changed] { ++changed; }, &http());
  ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
  backend::FaultRule down;
  // Limited to PUT and added after the list has loaded, so the fault meets the answer and not a
  // read.
  down.method = QStringLiteral("PUT");
  down.path = QStringLiteral("/api/EndUser/ProviderUserInvite");
  down.status = 500;
  backend().addFault(down);
  runTask(section.answer(section.invites().first(), false));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(section.invites().size(), 1);
  // Declining when it works: no reload of the hub is asked.
  runTask(section.answer(section.invites().first(), false));
  // The fault was used up by the first answer, so the second one went through. The count is still
  // the 1 from the failure: declining changes no membership, so the hub has nothing new to read.
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(section.invites().isEmpty());
}

// An accept under each write fault: stored once, and the hub told so only when it holds.
TEST_F(ProviderStaffSectionTest, AnAnswerTellsWhatTheServerHoldsUnderEachFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Each round needs the seeded invitation back. Without the reset, an accept stored under one
    // fault would leave the next round waiting for an invitation that no longer exists.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("invited"));
    int hooks = 0;
    DioClient::actingForbiddenHook = [&hooks] { ++hooks; };
    // The hook is for refusals met while acting, so a count of 0 would prove nothing for this
    // fault if nobody were acting.
    if (fault == test::WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
    int changed = 0;
    ProviderStaffSection section([&changed] { ++changed; }, &http());
    ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
    // Comes after the load for the same reason as above: the fault has to hit the accept.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), ProviderTeamRepository::kInvitePath);
    runTask(section.answer(section.invites().first(), true));
    // Acting ends before the memberships are read below, so that read goes out as the user's own.
    // The hook goes too, as its counter lives only for this round.
    acting_.exit();
    DioClient::actingForbiddenHook = nullptr;
    // Under these two faults the server ends up holding the accept, so the invitation disappears
    // and one membership exists. Under the others the invitation stays and there is no membership.
    // With StoredThenLost the section must not go by the failed reply alone.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(section.invites().isEmpty(), stored);
    EXPECT_EQ(changed, 1) << "the hub reloads after an accept and after a failure alike";
    EXPECT_EQ(hooks, 0) << "an answer is the user's own request";
    const QList<ProviderMembership> mine = runTask(ProviderTeamRepository(http()).memberships());
    EXPECT_EQ(mine.size(), stored ? 1 : 0);
  }
}

// A double click sent two answers; the second met a 404, was shown, and the hub reloaded twice.
TEST_F(ProviderStaffSectionTest, ADoubleClickSendsOneAnswer) {
  int changed = 0;
  ProviderStaffSection section([&changed] { ++changed; }, &http());
  section.show();
  ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
  backend::FaultRule slow;
  slow.method = QStringLiteral("PUT");
  slow.path = QStringLiteral("/api/EndUser/ProviderUserInvite");
  // Keeps the first answer open while the second one is tried; with a quick reply the two would
  // not overlap.
  slow.delayMs = 150;
  backend().addFault(slow);
  backend().clearRequestLog();
  auto* accept = section.findChild<AppButton*>(QStringLiteral("providerInviteAccept"));
  ASSERT_NE(accept, nullptr);
  Q_EMIT accept->pressed();
  // Carries out pending deleteLater calls, so the lookups below cannot find a replaced button that
  // still waits for its deletion under the same name. The accept pointer may be dangling from here
  // on, hence the new lookup.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* busy = section.findChild<AppButton*>(QStringLiteral("providerInviteAccept"));
  EXPECT_TRUE(busy->isLoading());
  EXPECT_FALSE(section.findChild<AppButton*>(QStringLiteral("providerInviteDecline"))->isEnabled());
  // The second press reaches the code even where a button would not pass it on.
  QCoro::Task<void> second = section.answer(section.invites().first(), true);
  // By now two more tries have been made during the open request, one through answer() and one
  // through the button. The log must still show a single PUT.
  Q_EMIT busy->pressed();
  runTask(std::move(second));
  ASSERT_TRUE(test::waitUntil([&] { return section.invites().isEmpty(); }));
  int answers = 0;
  for (const auto& entry : backend().requestLog())
    if (entry.method == "PUT" && entry.path.startsWith(QStringLiteral("/api/EndUser/ProviderUserInvite"))) ++answers;
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

class ProviderTeamRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("clinic"));
  }
  // Passes the address of acting_, so the repository works with the fixture's current acting state
  // and not with a copy of it.
  ProviderTeamRepository team() { return ProviderTeamRepository(http(), &acting_); }
  // Reads as the given account and then signs the clinic in again, so that the caller's next write
  // is the owner's. It switches the shared session, so no other request should be running.
  QList<ProviderMembership> membershipsOf(const QString& account) {
    signInAs(account);
    QList<ProviderMembership> out = runTask(team().memberships());
    signInAs(QStringLiteral("clinic"));
    return out;
  }
  // No value when the list has no membership for that provider, which is how the tests see that
  // one has ended.
  static std::optional<ProviderMembership> ofProvider(const QList<ProviderMembership>& list, int providerId) {
    for (const ProviderMembership& m : list)
      if (m.providerId() == providerId) return m;
    return std::nullopt;
  }
};

TEST_F(ProviderTeamRepositoryTest, TheOwnerReadsItsAdminsRolesAndCatalogue) {
  const QList<ProviderStaffMember> staff = runTask(team().staff());
  ASSERT_EQ(staff.size(), 4);
  // The rows are checked by position, so the order of the seeded staff matters: the second is
  // pending, the third is disabled and the fourth has declined.
  EXPECT_EQ(staff[0].name, QStringLiteral("لیلا کاظمی"));
  EXPECT_EQ(staff[0].roleName, QStringLiteral("مدیر پذیرش"));
  EXPECT_EQ(staff[1].name, QStringLiteral("سینا"));
  EXPECT_FALSE(staff[1].accepted.has_value());
  EXPECT_FALSE(staff[2].active);
  EXPECT_EQ(staff[3].accepted, std::optional<bool>(false));
  EXPECT_EQ(staff[3].title(), QStringLiteral("09122222222"));
  const QList<ProviderRole> roles = runTask(team().roles());
  EXPECT_EQ(roles.size(), 6);
  EXPECT_EQ(roles.first().userCount, 2);
  const QStringList keys = runTask(team().permissionKeys());
  EXPECT_TRUE(keys.contains(QStringLiteral("Clinic.Staff.Manage")));
  // The action in lower case does not fit the pattern of a key, so the entry is missing from the
  // catalogue and from the count of nine.
  EXPECT_FALSE(keys.contains(QStringLiteral("Clinic.Review.manage")));
  EXPECT_EQ(keys.size(), 9);
}

TEST_F(ProviderTeamRepositoryTest, ARefusalCarriesTheServersTextOrTheOperationsOwn) {
  struct Case {
    QJsonObject body;
    QString told;
  };
  // Each refusal comes with status 200, so only isSuccess tells that the role was not saved. The
  // Persian sentence is passed on as it is; the Latin code word and the text with markup give way
  // to the operation's own message.
  for (const Case& c : {Case{{{"isSuccess", false}, {"message", "نقش تکراری است."}}, QStringLiteral("نقش تکراری است.")},
                        Case{{{"isSuccess", false}, {"message", "DuplicateRole"}}, QStringLiteral("ذخیره\u200cی نقش انجام نشد.")},
                        Case{{{"isSuccess", false}, {"message", "<b>نقش</b>"}}, QStringLiteral("ذخیره\u200cی نقش انجام نشد.")}}) {
    backend().addFault(backend::FaultRule::jsonBody(QStringLiteral("POST"), ProviderTeamRepository::kRolePath, 200, c.body));
    try {
      runTask(team().saveRole(0, QStringLiteral("x"), {}, {QStringLiteral("Clinic.Reserve.View")}));
      // Reached only when saveRole returns normally. Without it a refusal that threw nothing would
      // pass unnoticed.
      ADD_FAILURE() << "a refusal was taken as done";
    } catch (const ApiFailure& failure) {
      EXPECT_EQ(failure.message(), c.told);
    }
  }
}

TEST_F(ProviderTeamRepositoryTest, SaveRoleCreatesWithPostAndReplacesWithPut) {
  runTask(team().saveRole(0, QStringLiteral(" نقش تازه "), QStringLiteral(" توضیح "), {QStringLiteral("Clinic.Reserve.View")}));
  runTask(team().saveRole(12, QStringLiteral("حسابدار"), {}, {QStringLiteral("Clinic.Finance.View"), QStringLiteral("Clinic.Finance.Manage")}));
  QList<backend::LoggedRequest> sent;
  for (const auto& e : backend().requestLog())
    if (e.path == ProviderTeamRepository::kRolePath) sent.append(e);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].method, QByteArray("POST"));
  EXPECT_FALSE(sent[0].body.contains("\"id\""));
  EXPECT_EQ(sent[1].method, QByteArray("PUT"));
  EXPECT_TRUE(sent[1].body.startsWith(R"({"id":12,)"));
  // The new role stands last and its texts are stored without outer spaces. Replacing role 12
  // afterwards has not moved that role behind it.
  const QList<ProviderRole> roles = runTask(team().roles());
  EXPECT_EQ(roles.last().name, QStringLiteral("نقش تازه"));
  EXPECT_EQ(roles.last().description, QStringLiteral("توضیح"));
}

// What the owner does to an admin is what the admin's next membership read says.
TEST_F(ProviderTeamRepositoryTest, OwnerWritesReachTheMembersMembership) {
  // 9001 is the admin's row in the clinic's staff and 12 the accountant's role. The new role
  // replaces the old rights instead of adding to them: finance opens and the reserves close.
  runTask(team().changeRole(9001, 12));
  std::optional<ProviderMembership> admin = ofProvider(membershipsOf(QStringLiteral("admin")), 201);
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->roleName(), QStringLiteral("حسابدار کلینیک"));
  EXPECT_TRUE(admin->canView(QStringLiteral("Clinic.Finance")));
  EXPECT_FALSE(admin->canView(QStringLiteral("Clinic.Reserve")));

  // Disabling hides the membership from the admin but keeps the row, so enabling brings it back.
  // Deleting removes the row as well, and the staff goes from four to three.
  runTask(team().setActive(9001, false));
  EXPECT_FALSE(ofProvider(membershipsOf(QStringLiteral("admin")), 201));
  runTask(team().setActive(9001, true));
  EXPECT_TRUE(ofProvider(membershipsOf(QStringLiteral("admin")), 201));
  runTask(team().deleteStaff(9001));
  EXPECT_FALSE(ofProvider(membershipsOf(QStringLiteral("admin")), 201));
  EXPECT_EQ(runTask(team().staff()).size(), 3);

  runTask(team().invite(QStringLiteral(" 09120000099 "), 11));
  const QList<ProviderStaffMember> staff = runTask(team().staff());
  EXPECT_EQ(staff.last().mobile, QStringLiteral("09120000099"));
  // On an optional this asks whether there is a value at all. A declined invitation holds false
  // and would fail here, so the check means pending.
  EXPECT_FALSE(staff.last().accepted);
}

TEST_F(ProviderTeamRepositoryTest, WhileActingTheOwnersOperationsSendNothing) {
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9}}));
  backend().clearRequestLog();
  // The three reads return lists, so they are wrapped in coroutines that drop the result; all nine
  // operations then fit one type and one loop.
  const std::function<QCoro::Task<void>()> operations[] = {
      [this]() -> QCoro::Task<void> { co_await team().staff(); },
      [this]() -> QCoro::Task<void> { co_await team().roles(); },
      [this]() -> QCoro::Task<void> { co_await team().permissionKeys(); },
      [this]() { return team().invite(QStringLiteral("09120000099"), 11); },
      [this]() { return team().deleteStaff(9001); },
      [this]() { return team().setActive(9001, false); },
      [this]() { return team().changeRole(9001, 12); },
      [this]() { return team().saveRole(0, QStringLiteral("x"), {}, {}); },
      [this]() { return team().deleteRole(11); },
  };
  for (const auto& operation : operations) {
    try {
      runTask(operation());
      ADD_FAILURE() << "an owner operation ran while acting";
    } catch (const StateError& refused) {
      EXPECT_EQ(refused.message(), ProviderTeamRepository::kNotWhileActing);
    }
  }
  // The refusal has to come before anything is sent. A check made only after a request would throw
  // the same error but leave an entry in this log.
  EXPECT_TRUE(backend().requestLog().isEmpty());
  acting_.exit();
}

TEST_F(ProviderTeamRepositoryTest, LeavingEndsTheMembershipAndTheOwnersRow) {
  signInAs(QStringLiteral("admin"));
  runTask(team().leave(9001));
  const QList<ProviderMembership> left = runTask(team().memberships());
  // Two of the admin's three memberships remain, in their former order; only the one for the
  // clinic is gone.
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(left.first().providerId(), 240);
  EXPECT_EQ(left.last().providerId(), 206);
  // Leaving twice is an error and not a silent success, because the row no longer exists.
  EXPECT_THROW(runTask(team().leave(9001)), ApiFailure);
  signInAs(QStringLiteral("clinic"));
  EXPECT_EQ(runTask(team().staff()).size(), 3);
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// The team from both sides, over the stand-in as the demo goes: the owner builds a role and
// invites a mobile typed in Persian digits; the invited account finds the invitation on its hub,
// accepts and becomes a member with that role's rights; the owner's role change reaches the
// member, disabling takes the membership away and removing the admin leaves no trace; a member
// acting for a clinic leaves the team.
class TeamWalkThrough : public test::DioClientFixture {};

TEST_F(TeamWalkThrough, FromTheInvitationToLeaving) {
  signInAs(QStringLiteral("clinic"));
  // The owner and the member below share one client, and the account signed in at the time of a
  // call decides who is asking. Each change of side therefore needs a signInAs first.
  ProviderTeamRepository owner(http());
  const QStringList catalogue = runTask(owner.permissionKeys());
  // Only Manage keys go into the role, no View key. The reserves still open for the member further
  // down, so managing a section is enough to reach it.
  QStringList manage;
  for (const QString& key : catalogue)
    if (key.startsWith(QLatin1String("Clinic.")) && key.endsWith(QLatin1String(".Manage"))) manage.append(key);
  ASSERT_FALSE(manage.isEmpty());
  runTask(owner.saveRole(0, QStringLiteral("همه\u200cی کلینیک"), QString(), manage));
  QList<ProviderRole> roles = runTask(owner.roles());
  // Saving returns no id, so the new role is looked up by its name to get the number the
  // invitation needs.
  const auto everything = std::find_if(roles.begin(), roles.end(), [](const ProviderRole& r) { return r.name == QStringLiteral("همه\u200cی کلینیک"); });
  ASSERT_NE(everything, roles.end());
  const int roleId = everything->id;
  // The Persian digits become 09120000015, the form in which the row is found below and by which
  // the customer's account gets the invitation.
  runTask(owner.invite(normalizeMobile(QStringLiteral("۰۹۱۲۰۰۰۰۰۱۵")), roleId));
  QList<ProviderStaffMember> staff = runTask(owner.staff());
  const auto invited = std::find_if(staff.begin(), staff.end(), [](const ProviderStaffMember& m) { return m.mobile == QStringLiteral("09120000015"); });
  ASSERT_NE(invited, staff.end());
  EXPECT_FALSE(invited->accepted.has_value()) << "pending until answered";
  // Copied because staff is assigned again near the end, after which the iterator would no longer
  // be valid.
  const int memberRow = invited->id;

  signInAs(QStringLiteral("customer"));
  ProviderTeamRepository member(http());
  const QList<ProviderInvite> invites = runTask(member.invites());
  ASSERT_EQ(invites.size(), 1);
  EXPECT_EQ(invites.first().providerName, QStringLiteral("علی محمدی"));
  EXPECT_EQ(invites.first().roleName, QStringLiteral("همه\u200cی کلینیک"));
  runTask(member.answerInvite(invites.first().id, true));
  QList<ProviderMembership> mine = runTask(member.memberships());
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine.first().providerId(), 201);
  // The number by which the member names its membership is the id of the owner's staff row, so
  // both sides can use it for the same record.
  EXPECT_EQ(mine.first().providerUserId(), memberRow);
  // Acting lasts only for the question. If it stayed on, the requests that follow would go out as
  // acting ones.
  const auto allows = [this](const ProviderMembership& m, const char* route) {
    acting_.enter(m);
    const bool allowed = acting_.allowsRoute(QLatin1String(route));
    acting_.exit();
    return allowed;
  };
  EXPECT_TRUE(allows(mine.first(), "/clinic/reserves")) << "the role's rights";

  signInAs(QStringLiteral("clinic"));
  runTask(owner.changeRole(memberRow, 12));  // "حسابدار کلینیک": finance only
  signInAs(QStringLiteral("customer"));
  // Read again because the list from before still carries the rights of the old role.
  mine = runTask(member.memberships());
  ASSERT_EQ(mine.size(), 1);
  EXPECT_TRUE(allows(mine.first(), "/clinic/finance"));
  EXPECT_FALSE(allows(mine.first(), "/clinic/reserves"));

  signInAs(QStringLiteral("clinic"));
  runTask(owner.setActive(memberRow, false));
  signInAs(QStringLiteral("customer"));
  EXPECT_TRUE(runTask(member.memberships()).isEmpty()) << "a disabled admin acts for nobody";
  signInAs(QStringLiteral("clinic"));
  runTask(owner.deleteStaff(memberRow));
  staff = runTask(owner.staff());
  EXPECT_TRUE(std::none_of(staff.begin(), staff.end(), [&](const ProviderStaffMember& m) { return m.id == memberRow; }));

  // A member acting for the clinic leaves the team: the membership is gone from the hub.
  signInAs(QStringLiteral("admin"));
  const QList<ProviderMembership> admin = runTask(ProviderTeamRepository(http()).memberships());
  ASSERT_FALSE(admin.isEmpty());
  acting_.enter(admin.first());
  // Leaving works while acting, unlike the owner's operations, which are refused then.
  runTask(ProviderTeamRepository(http(), &acting_).leave(admin.first().providerUserId()));
  acting_.exit();
  const QList<ProviderMembership> after = runTask(ProviderTeamRepository(http()).memberships());
  EXPECT_EQ(after.size(), admin.size() - 1);
}

}  // namespace
}  // namespace brivel
