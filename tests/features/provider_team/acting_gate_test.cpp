// Acting for a provider, proved section by section: under a membership that lacks only one
// section, every way to its locations ends on the acting hub without building the page, a
// refresh that takes a section away leaves its open page at once, and the stand-in refuses the
// section's endpoints under the acting header.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>

#include "app/core/network/http/http_client.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/provider_team/data/provider_team_repository.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

const QStringList kScopes{"Store", "Clinic", "Groomer", "Coach", "Pansion", "School"};

// Every section of the table with both levels, but `missing`.
ProviderMembership lacking(const QString& missing) {
  QJsonArray keys;
  QSet<QString> seen;
  for (const auto& [route, section] : ProviderActing::sectionRoutes())
    if (section != missing && !seen.contains(section)) {
      seen.insert(section);
      keys.append(section + QStringLiteral(".View"));
      keys.append(section + QStringLiteral(".Manage"));
    }
  return ProviderMembership::fromJson(
      QJsonObject{{"providerUserId", 9001}, {"providerId", 201}, {"permissions", keys}, {"scopes", QJsonArray::fromStringList(kScopes)}});
}

class ActingGate : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("admin"));
    // One counting page per location of the table, and the hub.
    RouteTable table;
    QSet<QString> roots;
    for (const auto& [route, section] : ProviderActing::sectionRoutes()) roots.insert(route);
    roots.insert(QStringLiteral("/provider-staff"));
    roots.insert(QStringLiteral("/profiles"));
    for (const QString& root : roots) {
      for (const QString& pattern : {root, root + QStringLiteral("/:rest")})
        table.push_back(pageRoute(pattern, [this, root](const NavigationState&, QWidget*) -> QWidget* {
          built_.append(root);
          return new QWidget;
        }));
    }
    router_ = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_->readSession(); }, acting_);
  }
  void TearDown() override {
    router_.reset();
    acting_.exit();
  }
  QString settle() {
    EXPECT_TRUE(waitUntil([&] { return !router_->isNavigating(); }));
    return router_->location();
  }

  std::unique_ptr<AppRouter> router_;
  QStringList built_;
};

TEST_F(ActingGate, EveryWayToALackingSectionEndsOnTheHubWithoutBuildingIt) {
  QSet<QString> sections;
  for (const auto& [route, section] : ProviderActing::sectionRoutes()) sections.insert(section);
  for (const QString& section : sections) {
    SCOPED_TRACE(section.toStdString());
    acting_.enter(lacking(section));
    router_->go(QStringLiteral("/provider-staff"));
    settle();
    for (const auto& [route, owner] : ProviderActing::sectionRoutes()) {
      if (owner != section) continue;
      const QStringList ways{route, route.toUpper(), route + QStringLiteral("?tab=1"), route + QStringLiteral("/7")};
      for (const QString& way : ways) {
        built_.clear();
        router_->go(way);
        EXPECT_EQ(settle(), QStringLiteral("/provider-staff")) << way.toStdString();
        EXPECT_FALSE(built_.contains(route)) << way.toStdString();
      }
      built_.clear();
      QCoro::Task<QVariant> pushed = router_->push(route);
      EXPECT_EQ(settle(), QStringLiteral("/provider-staff")) << "push " << route.toStdString();
      EXPECT_FALSE(built_.contains(route));
      // A notification link into the section (others lead elsewhere, to what the role allows).
      const std::optional<QString> link = AppRouter::notificationLocation(route);
      if (link && ProviderActing::sectionForRoute(*link) == section) {
        router_->go(*link);
        EXPECT_EQ(settle(), QStringLiteral("/provider-staff")) << "link " << route.toStdString();
      }
      router_->go(QStringLiteral("/provider-staff"));
      settle();
    }
  }
}

TEST_F(ActingGate, ARefreshThatTakesASectionAwayLeavesItsOpenPageAtOnce) {
  for (const QString& route : {QStringLiteral("/clinic/reserves"), QStringLiteral("/orders"), QStringLiteral("/pansion/finance")}) {
    SCOPED_TRACE(route.toStdString());
    acting_.enter(lacking(QStringLiteral("None.None")));
    router_->go(route);
    ASSERT_EQ(settle(), route);
    acting_.enter(lacking(*ProviderActing::sectionForRoute(route)));
    EXPECT_EQ(settle(), QStringLiteral("/provider-staff"));
  }
}

TEST_F(ActingGate, TheStandInRefusesASectionsEndpointsAndTheTeamUnderTheHeader) {
  struct Case {
    QString path;
    QString section;
  };
  for (const Case& c : {Case{"/api/Provider/PansionReserve", "Pansion.Reserve"}, Case{"/api/Provider/PansionFinance", "Pansion.Finance"},
                        Case{"/api/Provider/PansionComment", "Pansion.Review"}, Case{"/api/Provider/PansionSettlement", "Pansion.Finance"}}) {
    SCOPED_TRACE(c.path.toStdString());
    QString error;
    const ProviderMembership without = lacking(c.section);
    QJsonArray keys;
    for (const QString& key : without.permissions()) keys.append(key);
    ASSERT_TRUE(backend::setMembership(backend().state(),
                                       QJsonObject{{"account", "admin"}, {"providerUserId", 9001}, {"permissions", keys}}, &error));
    acting_.enter(without);
    backend().clearRequestLog();
    try {
      runTask(http().get(c.path));
    } catch (const HttpError&) {
    }
    ASSERT_FALSE(backend().requestLog().isEmpty());
    EXPECT_EQ(backend().requestLog().last().status, 403);
    EXPECT_EQ(backend().requestLog().last().header("X-Provider-Id"), QByteArray("201"));
  }
  // The team itself is never reached under another provider's name.
  for (const QString& path : {ProviderTeamRepository::kStaffPath, ProviderTeamRepository::kRolePath, ProviderTeamRepository::kPermissionPath}) {
    backend().clearRequestLog();
    try {
      runTask(http().get(path));
    } catch (const HttpError&) {
    }
    EXPECT_EQ(backend().requestLog().last().status, 403) << path.toStdString();
  }
  // The member's own paths carry no header.
  backend().clearRequestLog();
  (void)runTask(ProviderTeamRepository(http(), &acting_).memberships());
  EXPECT_EQ(backend().requestLog().last().header("X-Provider-Id"), QByteArray());
}

// While acting, the provider's id goes only to the provider's and the seller's endpoints, in any
// letter case, and never to the member's own, shared or look-alike paths.
TEST_F(ActingGate, TheHeaderGoesOnlyToProviderAndSellerPaths) {
  acting_.enter(lacking(QStringLiteral("None.None")));
  const std::pair<const char*, bool> cases[] = {
      {"/api/Provider/ClinicReserve", true}, {"/api/provider/clinicreserve", true}, {"/api/Seller/Store/Current", true},
      {"/api/EndUser/ProviderMembership", false}, {"/api/Common/Picture/1", false}, {"/api/ProviderTeam", false},
      {"/api/Operator/Workplace", false}, {"/api/Expertise", false},
  };
  for (const auto& [path, carries] : cases) {
    SCOPED_TRACE(path);
    backend().clearRequestLog();
    try {
      runTask(http().get(QLatin1String(path)));
    } catch (const std::exception&) {
    }
    ASSERT_FALSE(backend().requestLog().isEmpty());
    EXPECT_EQ(backend().requestLog().last().header("X-Provider-Id"), carries ? QByteArray("201") : QByteArray());
  }
}

}  // namespace
}  // namespace brivel
