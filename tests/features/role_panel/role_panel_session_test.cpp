#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "app/core/network/http/http_client.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// The seed account that owns profiles of the role: two clinics (1, 2), one trainer, one groomer.
QString ownerOf(const RolePanelDescriptor& d) { return d.root.mid(1); }

class RolePanelSessionTest : public test::DioClientFixture {
 protected:
  std::unique_ptr<RolePanelSession> sessionFor(const RolePanelDescriptor& d) {
    return std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
  }
  QString listPath(const RolePanelDescriptor& d) const { return QStringLiteral("/api/Provider/") + d.noun; }
  void fault(be::FaultRule rule) { backend().addFault(std::move(rule)); }
  be::FaultRule delayed(const QString& path, int ms) {
    be::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.delayMs = ms;
    return rule;
  }
  void settleRequests() { EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
};

TEST_F(RolePanelSessionTest, LoadOpensTheProfileAskedForOrFailsWithTheRolesText) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(ownerOf(*d));
    const auto session = sessionFor(*d);
    // Asked for a listed profile: the detailed one is shown and the ask is forgotten.
    session->open(1);
    runTask(session->load());
    ASSERT_TRUE(session->profile().has_value());
    EXPECT_EQ(session->profile()->id, 1);
    EXPECT_TRUE(session->loaded());
    EXPECT_FALSE(session->profileToOpen().has_value());
    EXPECT_FALSE(session->profile()->raw.isEmpty());
    EXPECT_EQ(session->lookupInfo(), QStringLiteral("فهرست مالک: ") + QString::number(session->profiles().size()));
    // A load after a load does nothing.
    backend().clearRequestLog();
    runTask(session->load());
    EXPECT_TRUE(backend().requestLog().isEmpty());

    // Asked for one the account does not own: the role's failure, nothing shown, the ask kept.
    session->open(99);
    runTask(session->load());
    EXPECT_EQ(session->error(), d->texts.loadFailed);
    EXPECT_FALSE(session->loaded());
    EXPECT_FALSE(session->profile().has_value());
    EXPECT_EQ(session->profileToOpen(), 99);
    EXPECT_FALSE(session->loading());

    // 403 on the list: the role's no-access text, not the server's.
    session->reset();
    fault(be::FaultRule::jsonBody("GET", listPath(*d), 403, QJsonObject{{"isSuccess", false}, {"message", "Forbidden"}}));
    runTask(session->load());
    EXPECT_EQ(session->error(), d->texts.noAccess);
    // A refusal in the envelope: its own message.
    fault(be::FaultRule::jsonBody("GET", listPath(*d), 200, QJsonObject{{"isSuccess", false}, {"message", "پنل موقتاً بسته است."}}));
    runTask(session->reload());
    EXPECT_EQ(session->error(), QStringLiteral("پنل موقتاً بسته است."));
    // A retry that succeeds clears the error.
    runTask(session->reload());
    EXPECT_FALSE(session->error().has_value());
    EXPECT_TRUE(session->profile().has_value());
  }
}

TEST_F(RolePanelSessionTest, AnAccountWithoutProfilesEndsLoadedWithNone) {
  // The groomer owns no clinic and no trainer profile, the clinic no groomer.
  const struct {
    const RolePanelDescriptor* d;
    const char* account;
  } cases[] = {{&clinicPanel(), "groomer"}, {&coachPanel(), "groomer"}, {&groomerPanel(), "clinic"}};
  for (const auto& c : cases) {
    signInAs(QLatin1String(c.account));
    const auto session = sessionFor(*c.d);
    runTask(session->load());
    EXPECT_TRUE(session->loaded()) << c.d->noun.toStdString();
    EXPECT_FALSE(session->profile().has_value());
    EXPECT_FALSE(session->error().has_value());
    EXPECT_EQ(session->lookupInfo(), QStringLiteral("فهرست مالک: 0"));
    // Asked for a profile, the empty list fails.
    session->open(1);
    runTask(session->load());
    EXPECT_EQ(session->error(), c.d->texts.loadFailed);
  }
}

TEST_F(RolePanelSessionTest, AReloadKeepsTheShownProfileAndSelectShowsAnotherAtOnce) {
  signInAs(QStringLiteral("clinic"));
  const auto session = sessionFor(clinicPanel());
  runTask(session->load());
  ASSERT_EQ(session->profiles().size(), 2);
  EXPECT_EQ(session->profile()->id, 1) << "the first listed without an ask";
  // Two quick selects: the first one's detail answers last and is dropped.
  fault(delayed(QStringLiteral("/api/Provider/Clinic/1"), 400));
  const RoleProfile first = session->profiles().at(0);
  const RoleProfile second = session->profiles().at(1);
  session->select(first);
  EXPECT_EQ(session->profile()->id, 1);
  EXPECT_EQ(session->pendingCount(), 0);
  session->select(second);
  settleRequests();
  EXPECT_EQ(session->profile()->id, 2);
  EXPECT_FALSE(session->loading());
  runTask(session->reload());
  EXPECT_EQ(session->profile()->id, 2) << "a reload keeps the shown profile";
}

TEST_F(RolePanelSessionTest, ResetOrAnotherAccountDuringALoadDropsItsAnswer) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(ownerOf(*d));
    const auto session = sessionFor(*d);
    // A reset while the list is on its way: the late answer changes nothing.
    fault(delayed(listPath(*d), 300));
    QCoro::Task<void> running = session->load();
    EXPECT_TRUE(session->loading());
    session->reset();
    runTask(std::move(running));
    EXPECT_FALSE(session->loading());
    EXPECT_FALSE(session->loaded());
    EXPECT_TRUE(session->profiles().isEmpty());

    // Signed out while the list is on its way: nothing is kept, but the load ends, so the gate
    // offers its retry instead of waiting.
    fault(delayed(listPath(*d), 300));
    QSignalSpy changed(session.get(), &RolePanelSession::changed);
    QCoro::Task<void> second = session->load();
    runTask(tokens_->clear());
    runTask(std::move(second));
    EXPECT_FALSE(session->loading());
    EXPECT_FALSE(session->profile().has_value());
    EXPECT_EQ(changed.count(), 2) << "started, then ended";
  }
}

// A token renewed while the profile list loads is the same account: the answer is kept.
TEST_F(RolePanelSessionTest, ARenewalDuringTheListLoadStillEndsLoaded) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(ownerOf(*d));
    const auto session = sessionFor(*d);
    const qint64 revision = tokens_->revision();
    be::FaultRule expired = be::FaultRule::jsonBody("GET", listPath(*d), 401, QJsonObject{{"isSuccess", false}});
    expired.delayMs = 200;
    fault(expired);
    runTask(session->load());
    EXPECT_GT(tokens_->revision(), revision) << "the session was renewed";
    EXPECT_FALSE(session->loading());
    EXPECT_TRUE(session->loaded());
    EXPECT_TRUE(session->profile().has_value());
  }
}

TEST_F(RolePanelSessionTest, PendingCountsTheShownProfilesWaitingReservesOnly) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(ownerOf(*d));
    const auto session = sessionFor(*d);
    // Nothing shown: nothing asked.
    backend().clearRequestLog();
    runTask(session->refreshPending());
    EXPECT_TRUE(backend().requestLog().isEmpty());
    runTask(session->load());
    runTask(session->refreshPending());
    int waiting = 0;
    for (const RoleReserve& r : runTask(session->repository()->loadReserves(session->profile()->id, 1))) waiting += r.canDecide() ? 1 : 0;
    EXPECT_GT(waiting, 0) << "the seed has reserves waiting";
    EXPECT_EQ(session->pendingCount(), waiting);

    QSignalSpy changed(session.get(), &RolePanelSession::changed);
    session->setPending(waiting + 3);
    session->setPending(waiting + 3);
    EXPECT_EQ(changed.count(), 1) << "the same count twice notifies once";
  }
  // A slow count of the clinic shown before a select does not overwrite the next one's.
  signInAs(QStringLiteral("clinic"));
  const auto session = sessionFor(clinicPanel());
  runTask(session->load());
  fault(delayed(rolePaths(clinicPanel()).reserve, 400));
  QCoro::Task<void> slow = session->refreshPending();
  const RoleProfile other = session->profiles().at(1);
  session->select(other);
  runTask(std::move(slow));
  settleRequests();
  EXPECT_EQ(session->profile()->id, 2);
  EXPECT_EQ(session->pendingCount(), 0) << "clinic 2 has nothing waiting; clinic 1's late count is dropped";
}

}  // namespace
}  // namespace brivel
