/*
 * Exercises the hub a member sees while acting for a provider: the list of centres built from a
 * membership, the panel each entry leads to, and refreshing or leaving the membership. The model
 * gets its client, the acting state and three callbacks through deps(), so navigation ends up in
 * fixture fields instead of a router. A test first enters a membership with actAs, which also
 * empties the request log, then drives the model and compares the log, the acting state and the
 * recorded visits. Rights are changed directly in the backend's state between calls.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/platform/activity.h"
#include "backend/routes/routes.h"
#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/provider_team/presentation/provider_staff_hub_page.h"
#include "tests/features/provider_team/team_page_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
using test::WriteFault;
namespace be = brivel::backend;

ProviderMembership membership(const QJsonObject& row) { return ProviderMembership::fromJson(row); }

TEST(ProviderStaffHubModel, EntriesComeFromTheMembershipsCentresItsScopesReach) {
  // Five centres and a store id give three entries. Pansion 4 falls out because its scope is not
  // in the list; Driver 5 falls out although its scope is listed. Clinic 3 occurs twice and fills
  // one place, Clinic 6 has no name, and store 9 comes from storeId, not from a centre.
  const ProviderMembership m = membership(QJsonObject{
      {"providerId", 1},
      {"scopes", QJsonArray{"Clinic", "Driver", "Store"}},
      {"storeId", 9},
      {"centers", QJsonArray{QJsonObject{{"scope", "Clinic"}, {"id", 3}, {"name", "یک"}}, QJsonObject{{"scope", "Pansion"}, {"id", 4}, {"name", "پانسیون"}},
                             QJsonObject{{"scope", "Driver"}, {"id", 5}, {"name", "راننده"}}, QJsonObject{{"scope", "Clinic"}, {"id", 6}},
                             QJsonObject{{"scope", "Clinic"}, {"id", 3}, {"name", "دو"}}}}});
  const QList<ProviderHubEntry> entries = ProviderStaffHubModel::entriesOf(m);
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0], (ProviderHubEntry{3, std::nullopt, QStringLiteral("دو"), QStringLiteral("Clinic")})) << "the later centre of one key wins, in place";
  // A centre without a name is labelled from its scope and id.
  EXPECT_EQ(entries[1].name, QStringLiteral("Clinic #6"));
  EXPECT_EQ(entries[2], (ProviderHubEntry{9, std::nullopt, QStringLiteral("فروشگاه"), QStringLiteral("Store")}));
}

class ProviderStaffHubTest : public test::TeamPageFixture {
 protected:
  ProviderStaffHubTest() : TeamPageFixture(QStringLiteral("admin")) {}
  // The callbacks capture the fixture and write to its fields, so a model built from these deps
  // must not outlive the test.
  ProviderStaffHubDeps deps() {
    ProviderStaffHubDeps d;
    d.client = &http();
    d.acting = &acting_;
    d.setStoreId = [this](std::optional<QString> id) { storeId_ = id; };
    d.goTo = [this](const QString& location) { visited_.append(location); };
    d.openProfile = [this](const QString& scope, int id) { opened_.append(scope + QLatin1Char(':') + QString::number(id)); };
    return d;
  }
  // Reads the memberships over HTTP as the app would and enters the one of the given provider.
  // Clearing the log last keeps this read out of later counts.
  void actAs(int providerId) {
    for (const ProviderMembership& m : runTask(ProviderTeamRepository(http(), &acting_).memberships()))
      if (m.providerId() == providerId) acting_.enter(m);
    ASSERT_TRUE(acting_.isActing());
    backend().clearRequestLog();
  }
  // Matches method and path exactly and keeps every status, so refused attempts are included. The
  // entries are copies and stay valid after the log is cleared.
  QList<be::LoggedRequest> sent(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path == path) out.append(e);
    return out;
  }
  // Edits the membership in the backend's state, not through the app's client, so the app learns
  // of it only at its next read.
  void control(const QJsonObject& change) {
    QString error;
    ASSERT_TRUE(be::setMembership(backend().state(), change, &error)) << error.toStdString();
  }

  std::optional<QString> storeId_;
  QStringList visited_, opened_;
};

TEST_F(ProviderStaffHubTest, AStoreMembershipWithoutCentresReadsTheCurrentStore) {
  actAs(240);
  ProviderStaffHubModel model(deps());
  runTask(model.load());
  ASSERT_TRUE(model.centers());
  // Store 77 is not on the stand-in: the membership's store id stands in, nameless.
  ASSERT_EQ(model.centers()->size(), 1);
  EXPECT_EQ(model.centers()->first(), (ProviderHubEntry{77, std::nullopt, QString(), QStringLiteral("Store")}));
  EXPECT_TRUE(model.missingScopes().isEmpty());
  const auto current = sent("GET", QStringLiteral("/api/Seller/Store/Current"));
  ASSERT_EQ(current.size(), 1);
  EXPECT_EQ(current.first().header("X-Provider-Id"), QByteArray("240"));

  // Without a store id and without a store: no entry, and the store named as missing.
  acting_.enter(membership(QJsonObject{{"providerId", 240}, {"providerUserId", 9006}, {"scopes", QJsonArray{"Store"}}}));
  // The same model is loaded again, so the entry for store 77 must give way to an empty list
  // rather than linger.
  runTask(model.load());
  EXPECT_TRUE(model.centers()->isEmpty());
  EXPECT_EQ(model.missingScopes(), QStringList{QStringLiteral("فروشگاه")});
}

TEST_F(ProviderStaffHubTest, OpeningAnEntryEntersItsPanel) {
  actAs(201);
  ProviderStaffHubModel model(deps());
  struct Case {
    ProviderHubEntry entry;
    QString location;
    QString opened;
  };
  // Store and Pansion open no profile; the other four hand over scope and id, such as Clinic:1.
  // School is the one location that carries the id in its path.
  const Case cases[] = {
      {{5, {}, {}, "Store"}, "/dashboard", ""},   {{1, {}, {}, "Clinic"}, "/clinic", "Clinic:1"},   {{2, {}, {}, "Coach"}, "/coach", "Coach:2"},
      {{3, {}, {}, "Groomer"}, "/groomer", "Groomer:3"}, {{4, {}, {}, "School"}, "/school/detail/4", "School:4"}, {{6, {}, {}, "Pansion"}, "/pansion", ""},
  };
  for (const Case& c : cases) {
    visited_.clear();
    opened_.clear();
    model.open(c.entry);
    EXPECT_EQ(visited_, QStringList{c.location});
    EXPECT_EQ(opened_, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
  }
  // Store 5 was the first case and storeId_ is not cleared in the loop, so this also shows that
  // the five later entries leave the chosen store alone.
  EXPECT_EQ(storeId_, std::optional<QString>(QStringLiteral("5")));
}

TEST_F(ProviderStaffHubTest, RefreshReentersWithFreshRightsOrEndsActing) {
  actAs(201);
  ProviderStaffHubModel model(deps());
  control(QJsonObject{{"account", "admin"}, {"providerUserId", 9001}, {"permissions", QJsonArray{"Clinic.Finance.View"}}, {"roleName", "حسابدار"}});
  // Single flight: a second pull while one runs sends nothing more.
  QCoro::Task<void> first = model.refresh();
  // QCoro tasks start at the call, so the first refresh is already waiting for its answer here.
  // Both tasks must still finish, and one GET serves them both.
  QCoro::Task<void> second = model.refresh();
  runTask(std::move(first));
  runTask(std::move(second));
  EXPECT_EQ(sent("GET", ProviderTeamRepository::kMembershipPath).size(), 1);
  EXPECT_EQ(acting_.membership()->roleName(), QStringLiteral("حسابدار"));
  EXPECT_TRUE(acting_.membership()->canView(QStringLiteral("Clinic.Finance")));

  // With the membership removed, the next refresh finds nothing to re-enter, ends acting and goes
  // to the profiles.
  control(QJsonObject{{"account", "admin"}, {"providerUserId", 9001}, {"remove", true}});
  runTask(model.refresh());
  EXPECT_FALSE(acting_.isActing());
  // Exactly one visit: the earlier refresh, which found the membership, must not have navigated.
  EXPECT_EQ(visited_, QStringList{"/profiles"});
}

// Leaving exited acting first and re-entered it when the leave failed, after the hub had gone.
TEST_F(ProviderStaffHubTest, LeaveEndsActingOnlyWhenItHolds) {
  for (const WriteFault fault : {WriteFault::NoAnswer, WriteFault::StoredThenLost, WriteFault::BadGateway, WriteFault::Renewal, WriteFault::ActingForbidden}) {
    SCOPED_TRACE(int(fault));
    // A stored leave removes the membership from the backend, so each fault begins with fresh
    // data, a new sign-in and a newly read membership.
    ASSERT_TRUE(backend().reset());
    acting_.exit();
    signInAs(QStringLiteral("admin"));
    actAs(201);
    visited_.clear();
    int hooks = 0;
    // The hook is static and captures a local counter, so it has to be cleared before the
    // iteration ends.
    DioClient::actingForbiddenHook = [&hooks] { ++hooks; };
    ProviderStaffHubModel model(deps());
    QStringList toasts;
    QObject::connect(&model, &ProviderStaffHubModel::toast, [&toasts](const QString& text, ToastType) { toasts.append(text); });
    test::addWriteFault(backend(), fault, QStringLiteral("DELETE"), ProviderTeamRepository::kMembershipPath);
    runTask(model.leave());
    DioClient::actingForbiddenHook = nullptr;
    // In these two cases the backend did end the membership, even if the first answer did not say
    // so; the other three leave it in place and acting must go on.
    const bool stored = fault == WriteFault::StoredThenLost || fault == WriteFault::Renewal;
    const auto deletes = sent("DELETE", ProviderTeamRepository::kMembershipPath);
    // No exact count here, because sent() also includes attempts that were refused.
    ASSERT_FALSE(deletes.isEmpty());
    EXPECT_EQ(deletes.first().header("X-Provider-Id"), QByteArray()) << "leaving is the user's own request";
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(acting_.isActing(), !stored);
    EXPECT_EQ(visited_, stored ? QStringList{"/profiles"} : QStringList());
    // last() needs a non-empty list, so every outcome has to produce a toast; the farewell text
    // may appear only when the leave was stored.
    EXPECT_EQ(toasts.last() == QStringLiteral("همکاری پایان یافت."), stored);
    EXPECT_FALSE(model.isLeaving());
  }
}

TEST_F(ProviderStaffHubTest, DecliningTheLeaveChangesNothing) {
  actAs(201);
  auto* page = new ProviderStaffHubPage(deps(), window_.get());
  ASSERT_TRUE(waitUntil([&] { return page->model().centers().has_value(); }));
  // leave() stops at its confirmation, so the task is kept unfinished until the dialog is on the
  // host. Dismissing it counts as a no, and only then can the task run to its end.
  QCoro::Task<void> leaving = page->leave();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->dismissTop();
  runTask(std::move(leaving));
  EXPECT_TRUE(acting_.isActing());
  EXPECT_TRUE(sent("DELETE", ProviderTeamRepository::kMembershipPath).isEmpty());
}

}  // namespace
}  // namespace brivel
