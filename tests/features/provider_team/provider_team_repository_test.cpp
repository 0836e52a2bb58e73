#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/provider_team/presentation/provider_staff_section.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/core/router/route_rows.h"
#include "app/features/clinic/clinic_routes.h"
#include "app/features/provider_team/provider_team_routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;

class ActingRefreshTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("admin"));
    const QList<ProviderMembership> mine = runTask(ProviderTeamRepository(http()).memberships());
    ASSERT_EQ(mine.size(), 1);
    acting_.enter(mine.first());
  }
  QCoro::Task<void> refresh() {
    return refreshActingMembership(http(), acting_, [this](const QString& location) { visited_.append(location); });
  }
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
  const auto go = [&router](const QString& location) {
    router.go(location);
    EXPECT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));
    return router.location();
  };
  EXPECT_EQ(go(QStringLiteral("/clinic/reserves")), QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(go(QStringLiteral("/clinic")), QStringLiteral("/clinic"));
  EXPECT_EQ(go(QStringLiteral("/clinic/finance")), QStringLiteral("/provider-staff"));
  EXPECT_EQ(go(QStringLiteral("/coach")), QStringLiteral("/provider-staff"));

  // The seller's seeded membership names the store's orders in the same spelling.
  signInAs(QStringLiteral("multi"));
  const QList<ProviderMembership> multi = runTask(ProviderTeamRepository(http()).memberships());
  ASSERT_EQ(multi.size(), 1);
  acting_.enter(multi.first());
  // The router checks its location again for the new acting; that read ends with the test.
  EXPECT_TRUE(test::waitUntil([&] { return !router.isNavigating(); }));
  EXPECT_TRUE(acting_.allowsRoute(QStringLiteral("/orders")));
  EXPECT_TRUE(acting_.allowsRoute(QStringLiteral("/dashboard")));
  EXPECT_FALSE(acting_.allowsRoute(QStringLiteral("/products")));
}

TEST_F(ActingRefreshTest, ReentersWithFreshPermissions) {
  setMemberships(QJsonArray{QJsonObject{{"providerUserId", 9001}, {"providerId", 201}, {"providerName", "علی محمدی"},
                                        {"roleName", "مدیر"}, {"permissions", QJsonArray{"clinic.reserves.View"}}}});
  runTask(refresh());
  ASSERT_TRUE(acting_.isActing());
  EXPECT_EQ(acting_.membership()->roleName(), QStringLiteral("مدیر"));
  EXPECT_FALSE(acting_.membership()->canManage(QStringLiteral("clinic.reserves")));
  EXPECT_TRUE(visited_.isEmpty());
}

TEST_F(ActingRefreshTest, AGoneMembershipEndsActingAndReturnsToTheHub) {
  setMemberships(QJsonArray());
  runTask(refresh());
  EXPECT_FALSE(acting_.isActing());
  EXPECT_EQ(visited_, QStringList{"/profiles"});
}

TEST_F(ActingRefreshTest, ChangesNothingWhenActingChangedMeanwhileOrTheListFails) {
  backend::FaultRule slow;
  slow.path = QStringLiteral("/api/EndUser/ProviderMembership");
  slow.delayMs = 200;
  backend().addFault(slow);
  setMemberships(QJsonArray());
  QCoro::Task<void> running = refresh();
  // A second refresh while one runs does nothing of its own.
  runTask(refresh());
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
  down.times = 3;
  backend().addFault(down);
  runTask(refresh());
  EXPECT_TRUE(acting_.isActing());
  EXPECT_TRUE(visited_.isEmpty());
}

// The client calls the hook on a refusal of a request sent while acting.
TEST_F(ActingRefreshTest, ARefusalWhileActingRunsTheHook) {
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
  ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
  EXPECT_EQ(section.invites().first().providerName, QStringLiteral("علی محمدی"));
  EXPECT_EQ(section.invites().first().roleName, QStringLiteral("مدیر پذیرش"));
  runTask(section.answer(section.invites().first(), true));
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(section.invites().isEmpty());
  EXPECT_TRUE(section.isHidden());
  const QList<ProviderMembership> mine = runTask(ProviderTeamRepository(http()).memberships());
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine.first().providerUserId(), 9003);
}

TEST_F(ProviderStaffSectionTest, AFailedAnswerKeepsTheInvitationAndReloadsTheHub) {
  int changed = 0;
  ProviderStaffSection section([&changed] { ++changed; }, &http());
  ASSERT_TRUE(test::waitUntil([&] { return !section.invites().isEmpty(); }));
  backend::FaultRule down;
  down.method = QStringLiteral("PUT");
  down.path = QStringLiteral("/api/EndUser/ProviderUserInvite");
  down.status = 500;
  backend().addFault(down);
  runTask(section.answer(section.invites().first(), false));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(section.invites().size(), 1);
  // Declining when it works: no reload of the hub is asked.
  runTask(section.answer(section.invites().first(), false));
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(section.invites().isEmpty());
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
  slow.delayMs = 150;
  backend().addFault(slow);
  backend().clearRequestLog();
  auto* accept = section.findChild<AppButton*>(QStringLiteral("providerInviteAccept"));
  ASSERT_NE(accept, nullptr);
  Q_EMIT accept->pressed();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* busy = section.findChild<AppButton*>(QStringLiteral("providerInviteAccept"));
  EXPECT_TRUE(busy->isLoading());
  EXPECT_FALSE(section.findChild<AppButton*>(QStringLiteral("providerInviteDecline"))->isEnabled());
  // The second press reaches the code even where a button would not pass it on.
  QCoro::Task<void> second = section.answer(section.invites().first(), true);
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
