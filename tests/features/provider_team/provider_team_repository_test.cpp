#include "app/features/provider_team/data/provider_team_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>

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
