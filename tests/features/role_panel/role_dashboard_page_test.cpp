/*
 * Drives the role panel's dashboard and finance pages end to end against an in-process backend. A
 * test seeds the backend's store, signs in, loads a `RolePanelSession` and builds a page on it,
 * then compares what the page shows with the seeded rows, the request log and the toasts. The
 * fixture supplies the window, the overlay host that answers dialogs, a manual clock and callbacks
 * that record navigation. Order matters: rows are seeded before the page loads, faults are queued
 * ahead of the request they should hit, and a page is deleted before the session it was built on.
 * Several tests run once per role or once per write fault, resetting the backend in each round.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/motion/animated_counter.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/navigation_state.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_dashboard_page.h"
#include "app/features/role_panel/presentation/role_finance_page.h"
#include "app/features/role_panel/presentation/role_gate.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/role_panel/presentation/role_routes.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::tehran;
using test::waitUntil;

// Drops the first character of the root, so a root of "/clinic" gives "clinic". The result serves
// both as the sign-in name and as the key of the profile confirmation.
QString account(const RolePanelDescriptor& d) { return d.root.mid(1); }
QString table(const RolePanelDescriptor& d, const char* what) { return d.noun.toLower() + QLatin1Char('_') + QLatin1String(what); }

// The coach's table needs its own case because adding an "s" would give "coachs". The other roles
// use the plain plural of the lower-case noun.
QString venuesOf(const RolePanelDescriptor& d) {
  return d.role == RolePanelRole::coach ? QStringLiteral("coaches") : d.noun.toLower() + QLatin1Char('s');
}

// Accepts null and then returns an empty list, so a `findChild` that found nothing fails the
// caller's `contains` check instead of crashing.
QStringList textsIn(const QWidget* root) {
  QStringList out;
  if (root)
    for (const AppText* t : root->findChildren<AppText*>()) out.append(t->text());
  return out;
}

// Owns what a page needs around it and tears it down in dependency order. Tests call
// `startDashboard` or `startFinance`, both of which go through `startSession`, and may delete the
// page themselves to start another round.
class RoleDashboardPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 4000);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    window_->show();
  }
  void TearDown() override {
    // The pages go first, as they were built on the session and parented to the window. Deleting a
    // null pointer is harmless, so this also suits tests that deleted their page already or never
    // made one.
    delete dashboard_;
    delete finance_;
    // Idle has to be seen in five polls running, and one busy poll sets the count back to zero. A
    // single idle reading could fall between two steps of a chain of requests, with the next one
    // about to start.
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    acting_.exit();
    // The host was built on the window, so it is released while the window still exists.
    host_.reset();
    window_.reset();
    session_.reset();
  }

  // Venue 1 of the role with only `rows` as its reserves, dated from the test's day.
  void seedReserves(const RolePanelDescriptor& d, const QList<QJsonObject>& rows) {
    // Empties the role's reserve table whichever venue a row belongs to, so exact totals can be
    // expected from the rows passed in.
    const QString reserves = table(d, "reserves");
    for (const QJsonObject& row : backend().store().where(reserves, [](const QJsonObject&) { return true; }))
      backend().store().remove(reserves, be::Store::idOf(row));
    // The new reserves take the provider of venue 1, so both owner columns agree. Venue 1 has to
    // exist in the store, since the result is dereferenced directly.
    const qint64 provider = backend().store().byId(venuesOf(d), 1)->value("providerId").toInteger();
    // Iterates by value because the owner columns are added to the copy; the caller's list stays
    // as it was.
    for (QJsonObject row : rows) {
      row.insert(d.ownerKey, 1);
      row.insert("providerId", provider);
      backend().store().insert(reserves, row);
    }
  }
  // Four waiting (the online one due after an in-person one), a done one today, one done and
  // settled, one approved tomorrow.
  void seedDemo(const RolePanelDescriptor& d) {
    // In these rows status 1 with `ownerDecision` 1 waits for an answer, `ownerDecision` 0 is
    // approved and status 2 is done. 9108 is done but cancelled, with a share of 999999, so a sum
    // that forgot to skip cancelled reserves would be far off. Most expected numbers in the tests
    // below come from these rows; a change here means recalculating them.
    seedReserves(d, {
        QJsonObject{{"id", 9101}, {"status", 1}, {"ownerDecision", 1}, {"mode", 38}, {"doDate", "2026-12-19T16:00:00"}, {"ownerApprovalDeadline", "2026-12-19T13:00:00"}, {"reserveCode", "W-1"}},
        QJsonObject{{"id", 9102}, {"status", 1}, {"ownerDecision", 1}, {"mode", 37}, {"doDate", "2026-12-19T18:00:00"}, {"ownerApprovalDeadline", "2026-12-19T14:00:00"}, {"reserveCode", "W-2"}},
        QJsonObject{{"id", 9103}, {"status", 1}, {"ownerDecision", 1}, {"mode", 38}, {"doDate", "2026-12-20T10:00:00"}, {"ownerApprovalDeadline", "2026-12-19T15:00:00"}, {"reserveCode", "W-3"}},
        QJsonObject{{"id", 9104}, {"status", 1}, {"ownerDecision", 1}, {"mode", 38}, {"doDate", "2026-12-21T10:00:00"}, {"ownerApprovalDeadline", "2026-12-19T16:00:00"}, {"reserveCode", "W-4"}},
        QJsonObject{{"id", 9105}, {"status", 2}, {"doDate", "2026-12-19T09:00:00"}, {"providerShare", 300000}, {"siteShare", 30000}, {"paymentPrice", 330000}, {"reserveCode", "D-1"}, {"paidDate", "2026-12-18T09:00:00"}},
        QJsonObject{{"id", 9106}, {"status", 2}, {"doDate", "2026-12-01T09:00:00"}, {"providerShare", 200000}, {"siteShare", 20000}, {"paymentPrice", 220000}, {"permitted", true}, {"reserveCode", "D-2"}, {"paidDate", "2026-11-30T09:00:00"}},
        QJsonObject{{"id", 9107}, {"status", 1}, {"ownerDecision", 0}, {"doDate", "2026-12-20T11:00:00"}, {"providerShare", 50000}, {"reserveCode", "T-1"}, {"paidDate", "2026-12-17T09:00:00"}},
        QJsonObject{{"id", 9108}, {"status", 2}, {"isCancel", true}, {"doDate", "2026-12-19T10:00:00"}, {"providerShare", 999999}, {"reserveCode", "X-1"}},
    });
  }

  // Pass `signIn` as false when the test has already signed in as somebody else, as the acting
  // case does; otherwise the role's own account would replace that user.
  void startSession(const RolePanelDescriptor& d, bool signIn = true) {
    if (signIn) signInAs(account(d));
    // The assignment destroys the previous session, so a looping test has to delete the page built
    // on it before it starts the next round.
    session_ = std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
    runTask(session_->load());
    ASSERT_TRUE(session_->profile()) << session_->error().value_or(QString()).toStdString();
    // Requests of the sign-in and the session load are dropped here, so later counts start with
    // what the page itself sets off.
    backend().clearRequestLog();
  }
  // Builds the page with recording callbacks in place of real navigation: routes and opened
  // reserves go into lists, and the two awaited callbacks answer with `pushAnswer_` and
  // `sheetAnswer_`.
  void startDashboard(const RolePanelDescriptor& d, bool signIn = true) {
    startSession(d, signIn);
    RoleDashboardDeps deps;
    deps.http = &http();
    // One manual clock serves as time source and as timer source, so the page's day stands still
    // unless a test moves it.
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.preferences = &preferences_;
    deps.consultations = false;
    deps.go = [this](const QString& route) { went_.append(route); };
    deps.pushForSaved = [this](QString route) -> QCoro::Task<bool> {
      pushed_.append(route);
      co_return pushAnswer_;
    };
    deps.openReserve = [this](QWidget*, RoleReserve r) -> QCoro::Task<bool> {
      opened_.append(r.id);
      // The member is read when the callback runs, so a test can flip the answer between two
      // openings of the same page.
      co_return sheetAnswer_;
    };
    dashboard_ = new RoleDashboardPage(*session_, *session_->profile(), deps, window_.get());
    dashboard_->resize(window_->size());
    dashboard_->show();
  }
  // A failed load ends the wait too. Callers that need data assert it separately, which reports
  // the load's error at once instead of a timeout.
  bool dashboardLoaded() {
    return waitUntil([&] { return dashboard_->data().has_value() || dashboard_->error().has_value(); });
  }
  void startFinance(const RolePanelDescriptor& d) {
    startSession(d);
    RoleFinanceDeps deps;
    deps.http = &http();
    finance_ = new RoleFinancePage(*session_, *session_->profile(), deps, window_.get());
    finance_->resize(window_->size());
    finance_->show();
  }
  // Reads the ids from the cards in view order, so a comparison checks both selection and sorting.
  // A grid that does not exist gives the same empty list as a grid without reserve cards.
  QList<qint64> cardIds(const QString& grid) const {
    QList<qint64> ids;
    if (auto* g = dashboard_->findChild<AppCardGrid*>(grid))
      for (int i = 0; i < g->count(); ++i)
        if (auto* card = qobject_cast<RoleReserveCard*>(g->cardView(i))) ids.append(card->reserve().id);
    return ids;
  }
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const { return test::requestsTo(backend(), method, path); }
  QStringList toasts() const { return test::toastTexts(*host_); }

  // Noon lies between the day's finished reserve at 09:00 and the first approval deadline at
  // 13:00, so the demo rows have both a past and a future part of today.
  test::ManualClock clock_{tehran(2026, 12, 19, 12, 0)};
  test::FakePreferences preferences_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::unique_ptr<RolePanelSession> session_;
  // `QPointer` clears itself when the page dies, whether through a test's `delete` or with its
  // parent window, so `TearDown` never deletes a page twice.
  QPointer<RoleDashboardPage> dashboard_;
  QPointer<RoleFinancePage> finance_;
  QStringList went_, pushed_;
  QList<qint64> opened_;
  bool pushAnswer_ = false;
  bool sheetAnswer_ = false;
};

TEST_F(RoleDashboardPageTest, FiguresChecklistUrgentAndLatestPerRole) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // Reset comes before seeding and sign-in, so each role starts from the backend's own state and
    // not from what the previous role left.
    backend().reset();
    seedDemo(*d);
    startDashboard(*d);
    ASSERT_TRUE(dashboardLoaded());
    ASSERT_TRUE(dashboard_->data()) << dashboard_->error().value_or(QString()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return dashboard_->page()->isVisible(); }));
    // Each of the four reads went out (the session may count the reserves too).
    for (const QString& path : {rolePaths(*d).profile + QStringLiteral("/1"), rolePaths(*d).reserve, rolePaths(*d).service, rolePaths(*d).times})
      EXPECT_GE(requests("GET", path).size(), 1) << path.toStdString();

    const RoleDashboardFigures& f = dashboard_->figures();
    // Income counts the provider's shares of the done reserves: 300000 from 9105 plus 200000 from
    // 9106. 9106 is permitted and so settled, which leaves 300000 payable. The approved 9107 has
    // not taken place yet, so its 50000 counts as upcoming.
    EXPECT_EQ(f.totalIncome, 500000);
    EXPECT_EQ(f.settled, 200000);
    EXPECT_EQ(f.payable, 300000);
    EXPECT_EQ(f.upcomingIncome, 50000);
    EXPECT_EQ(f.todayCount, 2) << "the two waiting reserves of today; the done one is not counted";
    // The last slot is today and covers 9101, 9102 and the done 9105. This differs from
    // `todayCount`, which leaves the done one out; the cancelled 9108 is in neither.
    EXPECT_EQ(f.dailyCounts.last(), 3);
    EXPECT_EQ(dashboard_->findChild<AnimatedCounter*>(QStringLiteral("roleIncomeCounter"))->value(), 500000);

    EXPECT_EQ(session_->pendingCount(), 4);
    // Four reserves wait but the grid shows three, so 9104 with the latest deadline is left out
    // and the header offers the link to see them all. Deadlines run 13:00, 14:00, 15:00 and 16:00
    // for 9101 to 9104; a role with online first moves 9102 to the front.
    const QList<qint64> urgent = cardIds(QStringLiteral("roleUrgentGrid"));
    EXPECT_EQ(urgent, d->urgentOnlineFirst ? QList<qint64>({9102, 9101, 9103}) : QList<qint64>({9101, 9102, 9103}));
    EXPECT_TRUE(textsIn(dashboard_->findChild<AppSectionHeader*>(QStringLiteral("roleUrgentHeader"))).contains(QStringLiteral("مشاهده همه")));
    // 9108 has no payment date, so its own date of 19 December places it ahead of 9105, paid on
    // the 18th, 9107 on the 17th and 9106 on 30 November. The four waiting reserves are absent; by
    // their dates they would have come before 9108.
    EXPECT_EQ(cardIds(QStringLiteral("roleLatestGrid")), (QList<qint64>{9108, 9105, 9107, 9106})) << "latest payment first, else the date";
    EXPECT_EQ(dashboard_->findChild<RoleShortcutCard*>(QStringLiteral("roleOnlineCard")) != nullptr, d->onlineConsultation);

    // Without the wizard's confirmation the profile step is open.
    auto* setup = dashboard_->findChild<RoleSetupCard*>();
    // The pointer has to be checked before the lines below use it, hence an assertion that ends
    // the test.
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->checklist().steps[0].done);
    ASSERT_NE(setup->button(), nullptr);
    EXPECT_EQ(setup->button()->label(), QStringLiteral("ورود و بازبینی مشخصات"));

    // The stat tiles and where each goes.
    QStringList tiles;
    for (int i = 0; i < 4; ++i) {
      auto* tile = dashboard_->findChild<AppCard*>(QStringLiteral("roleStatTile_%1").arg(i));
      ASSERT_NE(tile, nullptr);
      Q_EMIT tile->tapped();
    }
    // The first two tiles share a destination, so the reserves route is expected twice. The list
    // is compared whole, which is why it is cleared at the end of each round.
    EXPECT_EQ(went_, (QStringList{d->root + "/reserves", d->root + "/reserves", d->root + "/services", d->root + "/reviews"}));
    // The last argument is the pending count. The first tile shows today's 2 reserves and the
    // second the 4 waiting ones, in Persian digits.
    const QList<RoleStatTile> stats = roleStatTiles(*d, *dashboard_->data(), f, 4);
    EXPECT_EQ(stats[0].value, QStringLiteral("۲"));
    EXPECT_EQ(stats[1].value, QStringLiteral("۴"));
    delete dashboard_;
    went_.clear();
  }
}

// The stand-in's own seeds, as the demo opens them: the dated reserves stand on the day it
// started, and each role's venue 1 is in the state its home page is shown in.
TEST_F(RoleDashboardPageTest, TheSeedsShowTheDemoStates) {
  struct Case {
    const RolePanelDescriptor* d;
    qint64 first;  // the first of the dated rows
    bool confirmed;
    int done;      // checklist steps done
    QString button;
    bool readyHint;
  };
  // The coach is left unconfirmed, so three steps are done and the button leads to the profile.
  // Clinic and groomer are confirmed first, which completes all four steps and removes the button.
  const Case cases[] = {
      {&coachPanel(), 6261, false, 3, QStringLiteral("ورود و بازبینی مشخصات"), false},
      {&clinicPanel(), 5261, true, 4, QString(), false},
      {&groomerPanel(), 7261, true, 4, QString(), true},
  };
  for (const Case& c : cases) {
    const RolePanelDescriptor& d = *c.d;
    SCOPED_TRACE(test::roleName(d));
    backend().reset();
    // The backend's rows are dated from its own day, so the page's clock has to follow it; with
    // the fixture's fixed date they would land on the wrong days.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    // Has to happen before the dashboard starts, because the page reads the confirmation from the
    // same preferences when it builds the checklist.
    if (c.confirmed) runTask(ProfileConfirmation::confirm(account(d), 1, preferences_));
    startDashboard(d);
    ASSERT_TRUE(dashboardLoaded());
    ASSERT_TRUE(dashboard_->data()) << dashboard_->error().value_or(QString()).toStdString();

    auto* setup = dashboard_->findChild<RoleSetupCard*>();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->checklist().doneCount, c.done);
    // A missing button is compared as an empty label, so one expectation covers both the cases
    // with a button and those without.
    EXPECT_EQ(setup->button() ? setup->button()->label() : QString(), c.button);
    EXPECT_EQ(dashboard_->findChild<AppHint*>(QStringLiteral("roleSetupReadyHint")) != nullptr, c.readyHint);
    EXPECT_EQ(dashboard_->findChild<AppHint*>(QStringLiteral("roleApprovalHint")) != nullptr, d.role == RolePanelRole::groomer) << "the groomer is inactive";

    // The four dated waiting ones in deadline order, the online one ahead where it goes first.
    QList<qint64> urgent;
    // The venue may have other waiting seeds, so the list is narrowed to the eight consecutive ids
    // that start at `first`. Filtering keeps the page's order, which is what the comparison is
    // about.
    for (const RoleReserve& r : dashboard_->data()->urgent())
      if (r.id >= c.first && r.id < c.first + 8) urgent.append(r.id);
    const qint64 f = c.first;
    EXPECT_EQ(urgent, d.urgentOnlineFirst ? QList<qint64>({f + 1, f, f + 2, f + 3}) : QList<qint64>({f, f + 1, f + 2, f + 3}));

    // What the dated rows add: their shares, the settled one 29 days ago in the first slot, the
    // done one today in the last, the one 30 days ago in none, tomorrow's as upcoming income.
    QList<RoleReserve> others;
    for (const RoleReserve& r : dashboard_->data()->reserves)
      if (r.id < f || r.id >= f + 8) others.append(r);
    // The day is taken at Tehran's offset and not in UTC: at 21:00 UTC it is already 00:30 of the
    // next day there, and each daily slot would shift by one.
    const QDate today = clock_.now().toOffsetFromUtc(kTehranOffsetSeconds).date();
    // The figures are computed a second time without the eight dated rows. The differences below
    // are then the share of those rows alone, whatever else the seeds contain.
    const RoleDashboardFigures without = dashboardFigures(others, today);
    const RoleDashboardFigures& with = dashboard_->figures();
    EXPECT_EQ(with.totalIncome - without.totalIncome, 1100000);
    EXPECT_EQ(with.settled - without.settled, 400000);
    EXPECT_EQ(with.upcomingIncome - without.upcomingIncome, 300000);
    EXPECT_EQ(with.dailyCounts.first() - without.dailyCounts.first(), 1);
    // A lower bound, since waiting reserves count on their day as well as the done one, and more
    // than one of these rows can fall on today.
    EXPECT_GE(with.dailyCounts.last() - without.dailyCounts.last(), 1);
    delete dashboard_;
  }
}

// The trainer's demo: every step but the review done, four urgent, the online one first;
// approving from a card reloads the page and the badge drops.
TEST_F(RoleDashboardPageTest, ApprovingFromACardReloadsAndTheBadgeDrops) {
  const RolePanelDescriptor& d = coachPanel();
  seedDemo(d);
  // `approved` false keeps the platform's review open. The profile step is closed by the
  // confirmation below and the other two by the service and the opening hours inserted here, which
  // gives three of four.
  backend().store().update(QStringLiteral("coaches"), 1, {{"location", QJsonObject{{"x", 51.67}, {"y", 32.65}}}, {"approved", false}, {"active", true}});
  backend().store().insert(table(d, "services"), QJsonObject{{"coachId", 1}, {"approved", false}, {"assistance", QJsonObject{{"name", "آموزش"}}}});
  backend().store().insert(table(d, "times"), QJsonObject{{"id", 1}, {"items", QJsonArray{QJsonObject{{"weekDayId", 1}, {"startTime", "09:00"}, {"endTime", "17:00"}}}}});
  runTask(ProfileConfirmation::confirm(QStringLiteral("coach"), 1, preferences_));
  startDashboard(d);
  ASSERT_TRUE(dashboardLoaded());
  auto* setup = dashboard_->findChild<RoleSetupCard*>();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->badgeText(), QStringLiteral("۳ از ۴"));
  // A button is offered for steps the owner can act on. With the review alone left there is
  // nothing to press, though the checklist is not complete.
  EXPECT_EQ(setup->button(), nullptr) << "only the platform's review is open";
  EXPECT_EQ(session_->pendingCount(), 4);

  auto* card = dashboard_->findChild<RoleReserveCard*>(QStringLiteral("roleReserveCard_9102"));
  ASSERT_NE(card, nullptr);
  // The dashboard's first load has already read the reserves, so the proof of a reload is a count
  // above this one, not a count above zero.
  const int reads = requests("GET", rolePaths(d).reserve).size();
  card->approve();
  // Approving asks first: the PUT is sent after the dialog has been answered, so the test waits
  // for the layer before it answers.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() > 0; }));
  ASSERT_TRUE(host_->answer(true));
  ASSERT_TRUE(waitUntil([&] { return session_->pendingCount() == 3 && dashboard_->data()->urgent().size() == 3; }));
  EXPECT_GT(requests("GET", rolePaths(d).reserve).size(), reads);
  EXPECT_EQ(requests("PUT", rolePaths(d).reserve + QStringLiteral("/Approve")).size(), 1);
  // With 9102 gone, three reserves wait and 9104, left out of the grid until now, moves into the
  // third place.
  EXPECT_EQ(cardIds(QStringLiteral("roleUrgentGrid")), (QList<qint64>{9101, 9103, 9104}));

  // A sheet that changed something reloads; one that did not, does not.
  const int before = requests("GET", rolePaths(d).reserve).size();
  // `open` is awaited to its end, so a reload it caused would already be in the log when the count
  // is compared.
  runTask(dashboard_->open(dashboard_->data()->reserves.first()));
  EXPECT_EQ(requests("GET", rolePaths(d).reserve).size(), before);
  sheetAnswer_ = true;
  runTask(dashboard_->open(dashboard_->data()->reserves.first()));
  EXPECT_EQ(requests("GET", rolePaths(d).reserve).size(), before + 1);
  // The wizard closed without a save neither reloads the session nor the page.
  runTask(dashboard_->editProfile());
  // `pushAnswer_` is still false here, which stands for a wizard left without saving. The route
  // shows that the wizard is opened in edit mode.
  EXPECT_EQ(pushed_, QStringList{QStringLiteral("/coach/wizard?edit=1")});
  EXPECT_EQ(requests("GET", rolePaths(d).reserve).size(), before + 1);
}

// Runs one approval per kind of write fault and checks that three things agree: the stored row,
// the last toast and the badge after the reload.
TEST_F(RoleDashboardPageTest, ApprovalFromTheDashboardUnderWriteFaults) {
  const RolePanelDescriptor& d = clinicPanel();
  const QString path = rolePaths(d).reserve + QStringLiteral("/Approve");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    // Earlier toasts have to go, otherwise the check that a toast appeared could be satisfied by
    // the previous round.
    host_->toasts.clear();
    seedDemo(d);
    // An admin acts for clinic 1 with a membership that includes managing reserves, so the card
    // offers the approval and the refusal comes from the server. The membership is entered before
    // the session is made, and `startDashboard` is told not to sign in, as that would replace the
    // admin.
    if (fault == test::WriteFault::ActingForbidden) {
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(test::json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
          "permissions": ["Clinic.Reserve.View", "Clinic.Reserve.Manage"], "centers": [{"scope": "Clinic", "id": 1}]})")));
    }
    startDashboard(d, fault != test::WriteFault::ActingForbidden);
    ASSERT_TRUE(dashboardLoaded());
    // Queued after the first load, so the page is complete and the approval's own PUT is what
    // meets the fault.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
    const int reads = requests("GET", rolePaths(d).reserve).size();
    auto* card = dashboard_->findChild<RoleReserveCard*>(QStringLiteral("roleReserveCard_9101"));
    ASSERT_NE(card, nullptr);
    card->approve();
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() > 0; }));
    ASSERT_TRUE(host_->answer(true));
    ASSERT_TRUE(waitUntil([&] { return !dashboard_->runs().busy(9101); }, std::chrono::seconds(20)));
    // In two cases the row ends up approved: `StoredThenLost`, where the write is kept although
    // its answer does not arrive, and `Renewal`, where the PUT is sent a second time. The success
    // toast is expected in exactly these two.
    const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(test::storedRow(backend(), table(d, "reserves"), 9101).value("ownerDecision").toInt() == 0, shouldHold);
    // A lost answer must not lead to a second PUT. The app has to find out by reading whether the
    // write took hold; `Renewal` is the one case with two arrivals.
    EXPECT_EQ(requests("PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().last() == QStringLiteral("رزرو تأیید شد."), shouldHold) << toasts().last().toStdString();
    if (fault == test::WriteFault::ActingForbidden) EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    // The figures are read again and the badge tells what the server holds.
    ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(d).reserve).size() > reads && dashboard_->loadsBegun() >= 2 && session_->pendingCount() == (shouldHold ? 3 : 4); }));
    delete dashboard_;
    // Leaves acting mode before the next round, which signs in as the clinic's own account again.
    acting_.exit();
  }
}

// Only the newest load applies its data and the badge.
TEST_F(RoleDashboardPageTest, ASlowOlderLoadIsDropped) {
  const RolePanelDescriptor& d = groomerPanel();
  seedDemo(d);
  startDashboard(d);
  ASSERT_TRUE(dashboardLoaded());
  ASSERT_EQ(session_->pendingCount(), 4);
  // A rule is used up by one request. The first reload takes the delay of 1500 ms and the second
  // is answered at once, so the replies arrive in reverse order.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).reserve, .delayMs = 1500});
  dashboard_->load();  // slow: answers with 9101 still waiting
  // The slow request has to reach the backend before the store changes. Otherwise it would answer
  // with the new state, and an old reply applied by mistake would look the same as the right one.
  ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(d).reserve).size() >= 2; }));
  backend().store().update(table(d, "reserves"), 9101, {{"ownerDecision", 0}});
  dashboard_->load();
  ASSERT_TRUE(waitUntil([&] { return session_->pendingCount() == 3; }));
  // Longer than the 1500 ms delay, so the old reply has come in by the time the checks run. If it
  // were applied, the badge would go back from 3 to 4.
  QTest::qWait(1800);
  EXPECT_EQ(session_->pendingCount(), 3);
  EXPECT_EQ(dashboard_->figures().upcomingIncome, 50000 + 0) << "9101 has no share";
  EXPECT_EQ(dashboard_->data()->urgent().size(), 3);
}

TEST_F(RoleDashboardPageTest, FailuresRetryAndKeptData) {
  const RolePanelDescriptor& d = clinicPanel();
  seedDemo(d);
  // Used up by the first load, so the retry further down gets the real reserves without the rule
  // being removed.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve, 503, QJsonObject{{"isSuccess", false}}));
  startDashboard(d);
  ASSERT_TRUE(dashboardLoaded());
  EXPECT_FALSE(dashboard_->data());
  auto* error = dashboard_->findChild<AppEmptyState*>(QStringLiteral("roleDashboardError"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->title().isEmpty());
  // Kept to show that the badge is set by a successful load: after the retry it has to differ from
  // its value at the time of the error.
  const int pending = session_->pendingCount();

  // Services and hours failing only leave their steps open.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).service, 503, QJsonObject{{"isSuccess", false}}));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).times, 503, QJsonObject{{"isSuccess", false}}));
  dashboard_->findChild<AppButton*>(QStringLiteral("roleDashboardRetry"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return dashboard_->data().has_value(); }));
  // Reserves and profile are enough to show the page. The two failed reads count as no services
  // and no hours, and the load still yields data.
  EXPECT_FALSE(dashboard_->data()->hasServices());
  EXPECT_FALSE(dashboard_->data()->hasHours);
  EXPECT_NE(session_->pendingCount(), pending);

  // A failed reload keeps what is shown.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).profile + QStringLiteral("/1"), 503, QJsonObject{{"isSuccess", false}}));
  runTask(dashboard_->load());
  EXPECT_TRUE(dashboard_->data());
  // Data and error are both set after a failed reload, so code that looks at `error()` alone
  // cannot conclude that the page is empty.
  EXPECT_TRUE(dashboard_->error());
  EXPECT_EQ(dashboard_->findChild<AppEmptyState*>(QStringLiteral("roleDashboardError")), nullptr) << "the data stays, no error view";
}

TEST_F(RoleDashboardPageTest, TheRouteRowsShowThePagesBehindTheGate) {
  startSession(clinicPanel());
  // Uses the routes the shell is really built from, so the test also covers how the pages are
  // wired to the session and not just the pages themselves.
  const ShellSpec shell = roleShellRoute(clinicPanel(), *session_, {});
  for (const char* location : {"/clinic", "/clinic/finance"}) {
    SCOPED_TRACE(location);
    const auto it = std::find_if(shell.branches.at(0).begin(), shell.branches.at(0).end(), [&](const RouteSpec& r) { return r.pattern == QLatin1String(location); });
    ASSERT_NE(it, shell.branches.at(0).end());
    // The page has no parent, so the pointer owns it and destroys it at the end of each round.
    std::unique_ptr<QWidget> page(it->page(NavigationState(QString::fromLatin1(location))));
    auto* gate = qobject_cast<RoleGate*>(page.get());
    ASSERT_NE(gate, nullptr);
    // The gate creates its body on its own time, so the page behind it cannot be expected right
    // after construction.
    ASSERT_TRUE(waitUntil([&] { return gate->body() != nullptr; }));
    EXPECT_TRUE(qobject_cast<RoleDashboardPage*>(gate->body()) || qobject_cast<RoleFinancePage*>(gate->body()));
    // The body starts reading as soon as it exists. Waiting for those requests keeps them from
    // running on after the page is destroyed and into the next round.
    waitUntil([] { return HttpClient::requestsInFlight() == 0; });
  }
}

// --- the finance page ------------------------------------------------------------------------

QJsonObject settlementRow(const RolePanelDescriptor& d, qint64 id, QJsonObject fields) {
  fields.insert("id", id);
  fields.insert(d.ownerKey, 1);
  return fields;
}

// 501 is complete and consistent: its items' shares of 1000000 and 500000 add up to the 1500000
// paid. 502 has no date and a card number of three characters, to check which parts of a line are
// left out. `extra` adds rows from id 600 up, enough of them to need a second page.
void seedSettlements(be::DevBackend& backend, const RolePanelDescriptor& d, int extra) {
  const QString settlements = table(d, "settlements");
  for (const QJsonObject& row : backend.store().where(settlements, [](const QJsonObject&) { return true; })) backend.store().remove(settlements, be::Store::idOf(row));
  backend.store().insert(settlements, settlementRow(d, 501, {{"createDate", "2026-12-01T10:00:00"}, {"paidPrice", 1500000}, {"trackingCode", "TR-9"}, {"itemCount", 2},
                                                            {"userBankCard", QJsonObject{{"cardNumber", "6037991234567890"}}},
                                                            {"items", QJsonArray{QJsonObject{{"code", "R-1"}, {"bookerFullName", "سارا"}, {"paymentPrice", 1100000}, {"siteShare", 100000}, {"providerShare", 1000000}},
                                                                                 QJsonObject{{"code", "R-2"}, {"paymentPrice", 550000}, {"siteShare", 50000}, {"providerShare", 500000}}}}}));
  backend.store().insert(settlements, settlementRow(d, 502, {{"paidPrice", 750000}, {"trackingCode", ""}, {"itemCount", 1}, {"userBankCard", QJsonObject{{"cardNumber", "789"}}}}));
  for (int i = 0; i < extra; ++i) backend.store().insert(settlements, settlementRow(d, 600 + i, {{"paidPrice", 1000 + i}, {"itemCount", 1}}));
}

TEST_F(RoleDashboardPageTest, FinanceIncomeSettlementsAndTheSheetPerRole) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    backend().reset();
    seedDemo(*d);
    seedSettlements(backend(), *d, d->role == RolePanelRole::clinic ? 110 : 0);
    startFinance(*d);
    ASSERT_TRUE(waitUntil([&] { return finance_->data().has_value(); }));
    const FinanceData& data = *finance_->data();
    // The two done reserves, 9105 and 9106. Income here is what the customers paid, 330000 plus
    // 220000, and not the provider's shares as on the dashboard, where the same rows give 500000.
    // Payable and settled are shares on both pages.
    EXPECT_EQ(data.itemCount, 2);
    EXPECT_EQ(data.totalIncome, 550000);
    EXPECT_EQ(data.payableAmount, 300000);
    EXPECT_EQ(data.settledAmount, 200000);
    ASSERT_NE(finance_->dashboard(), nullptr);
    EXPECT_EQ(finance_->dashboard()->labels(), roleDashboardTexts(*d).labels);
    EXPECT_EQ(finance_->dashboard()->data().transactions.size(), 2);
    // The cards arrive on their own and join the dashboard's data.
    ASSERT_TRUE(waitUntil([&] { return !finance_->dashboard()->data().bankCards.isEmpty() || !finance_->cards().bankOptions().isEmpty(); }));

    // Taken once the cards have arrived; a request still to be sent by the page's own loading
    // would otherwise be blamed on the tab switch.
    const int sent = int(backend().requestLog().size());
    finance_->setTab(1);
    EXPECT_EQ(int(backend().requestLog().size()), sent) << "switching tabs sends nothing";
    RoleSettlementList* list = finance_->settlementList();
    ASSERT_NE(list, nullptr);
    // The clinic has 110 extra rows besides 501 and 502, which makes 112. Getting all of them
    // means the list went on past the first page.
    EXPECT_EQ(list->count(), d->role == RolePanelRole::clinic ? 112 : 2);
    if (d->role == RolePanelRole::clinic) EXPECT_GE(requests("GET", rolePaths(*d).settlement).size(), 2) << "a second page";
    // An unknown id gives a default settlement, so a missing row shows up as a wrong text below.
    const auto byId = [&](qint64 id) {
      for (const RoleSettlement& s : finance_->settlements())
        if (s.id == id) return s;
      return RoleSettlement{};
    };
    const RoleSettlement full = byId(501), bare = byId(502);
    EXPECT_EQ(roleSettlementTitle(full), QStringLiteral("۱٬۵۰۰٬۰۰۰ تومان"));
    // Just the end is compared, as the line begins with the date. The card is shown by its last
    // four digits, 7890 of 6037991234567890. The characters U+2068 and U+2069 isolate the
    // left-to-right part, so it keeps its order inside the Persian sentence.
    EXPECT_TRUE(roleSettlementSubtitle(full).endsWith(QStringLiteral("۲ رزرو · کارت \u2068••••7890\u2069")));
    EXPECT_EQ(roleSettlementSubtitle(bare), QStringLiteral("۱ رزرو")) << "no date, a card of three characters";
    EXPECT_EQ(roleSettlementAmountLine(full), QStringLiteral("مبلغ ثبت‌شده در تسویه: ۱٬۵۰۰٬۰۰۰ تومان · کد پیگیری \u2068TR-9\u2069"));
    EXPECT_EQ(roleSettlementAmountLine(bare), QStringLiteral("مبلغ ثبت‌شده در تسویه: ۷۵۰٬۰۰۰ تومان"));

    // Two taps: one sheet, one read of its items.
    int index = 0;
    while (finance_->settlements().at(index).id != 501) ++index;
    list->open(index);
    list->open(index);
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    auto* sheet = host_->topContent() ? qobject_cast<RoleSettlementSheet*>(host_->topContent()) : nullptr;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
    EXPECT_EQ(requests("GET", rolePaths(*d).settlement + QStringLiteral("/501/Items")).size(), 1);
    ASSERT_TRUE(sheet->items());
    ASSERT_EQ(sheet->items()->size(), 2);
    EXPECT_EQ(roleSettlementItemTitle(sheet->items()->at(0)), QStringLiteral("سارا · \u2068R-1\u2069"));
    // Item R-2 has no booker name, so the title is the code alone, without the separator.
    EXPECT_EQ(roleSettlementItemTitle(sheet->items()->at(1)), QStringLiteral("\u2068R-2\u2069"));
    EXPECT_EQ(roleSettlementItemSubtitle(sheet->items()->at(0)), QStringLiteral("پرداخت ۱٬۱۰۰٬۰۰۰ · سهم بریول ۱۰۰٬۰۰۰"));
    EXPECT_EQ(roleSettlementItemShare(sheet->items()->at(0)), QStringLiteral("۱٬۰۰۰٬۰۰۰ تومان"));
    // `update` merely schedules a repaint; the short wait lets the event loop carry it out before
    // the requests are counted again.
    sheet->update();
    QTest::qWait(20);
    EXPECT_EQ(requests("GET", rolePaths(*d).settlement + QStringLiteral("/501/Items")).size(), 1) << "a repaint reads nothing";
    // An empty answer closes the sheet. The list notices this a little later, hence the wait for
    // `sheetOpen` to fall before the page is deleted.
    host_->answer(QVariant());
    ASSERT_TRUE(waitUntil([&] { return !list->sheetOpen(); }));
    EXPECT_EQ(finance_->tab(), 1);
    delete finance_;
  }
}

TEST_F(RoleDashboardPageTest, FinanceFaults) {
  const RolePanelDescriptor& d = groomerPanel();
  seedDemo(d);
  seedSettlements(backend(), d, 0);
  // Settlements failing: the tab says so with a retry; the figures load all the same.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).settlement, 503, QJsonObject{{"isSuccess", false}}));
  startFinance(d);
  ASSERT_TRUE(waitUntil([&] { return finance_->data().has_value(); }));
  EXPECT_EQ(finance_->data()->itemCount, 2);
  // Asserted without a wait: once the figures are shown, the failure of the settlements must
  // already be known, so the tab cannot pass for an empty one in between.
  ASSERT_TRUE(finance_->settlementsError());
  finance_->setTab(1);
  auto* failed = finance_->findChild<AppEmptyState*>(QStringLiteral("roleSettlementsError"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(finance_->findChild<AppEmptyState*>(QStringLiteral("roleSettlementsEmpty")), nullptr) << "never as if nothing was paid";
  // The 503 was used up by the first read, so the retry gets the two seeded settlements.
  finance_->findChild<AppButton*>(QStringLiteral("roleSettlementsErrorRetry"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return !finance_->settlementsError() && finance_->settlements().size() == 2; }));
  EXPECT_EQ(finance_->tab(), 1) << "the tab stays through a reload";

  // Items failing: the sentence inside the sheet, which stays open.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).settlement + QStringLiteral("/501/Items"), 503, QJsonObject{{"isSuccess", false}}));
  // The fault sits on the items of 501, so row 0 has to be that one, ahead of the undated 502.
  // Should the sorting change, another sheet would open and load without an error.
  finance_->settlementList()->open(0);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  auto* sheet = qobject_cast<RoleSettlementSheet*>(host_->topContent());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
  EXPECT_TRUE(sheet->error().has_value());
  EXPECT_FALSE(sheet->items().has_value());
  EXPECT_EQ(host_->layerCount(), 1);
  host_->answer(QVariant());

  // Reserves failing on the first load: the error view with a retry.
  delete finance_;
  // Queued before the page is built, so it meets the page's first read of the reserves and there
  // is no earlier data to keep on screen.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve, 503, QJsonObject{{"isSuccess", false}}));
  startFinance(d);
  ASSERT_TRUE(waitUntil([&] { return finance_->error().has_value(); }));
  auto* error = finance_->findChild<AppEmptyState*>(QStringLiteral("roleFinanceError"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->title().isEmpty());
  // A card added through the page's one BankCardActions shows in the dashboard once stored.
  finance_->findChild<AppButton*>(QStringLiteral("roleFinanceRetry"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return finance_->dashboard() != nullptr; }));
  // The venue's own cards may already be listed, so the new card is checked as one more than this
  // count and not as a fixed number.
  const int cards = int(finance_->dashboard()->data().bankCards.size());
  ASSERT_TRUE(runTask(finance_->cards().addBankCard(FinanceCardFields{"6104331234567890", "IR120120000000003456789099", "سارا محمدی"})));
  ASSERT_TRUE(waitUntil([&] { return finance_->dashboard()->data().bankCards.size() == cards + 1; }));
  // The log was cleared when the session started for this second page, so the one POST is the card
  // just added.
  EXPECT_EQ(requests("POST", QStringLiteral("/api/EndUser/UserBankCard")).size(), 1);
}

// Only the newest finance load applies: a slow older one never brings back older figures.
TEST_F(RoleDashboardPageTest, ASlowOlderFinanceLoadIsDropped) {
  const RolePanelDescriptor& d = coachPanel();
  seedDemo(d);
  startFinance(d);
  ASSERT_TRUE(waitUntil([&] { return finance_->data().has_value(); }));
  ASSERT_EQ(finance_->data()->itemCount, 2);
  // Delays the next read of the reserves alone. The reload after it is answered at once and so
  // finishes before the older one.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).reserve, .delayMs = 1500});
  finance_->load();  // slow: answers with two done reserves
  ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(d).reserve).size() >= 2; }));
  // Turns the approved 9107 into a done reserve, which makes three. The older reply still holds
  // two, so applying it late would be visible in the count.
  backend().store().update(table(d, "reserves"), 9107, {{"status", 2}});
  finance_->load();
  ASSERT_TRUE(waitUntil([&] { return finance_->data()->itemCount == 3; }));
  // Outlasts the 1500 ms delay; before that the check would pass simply because the old reply had
  // not arrived.
  QTest::qWait(1800);
  EXPECT_EQ(finance_->data()->itemCount, 3);
  EXPECT_EQ(finance_->dashboard()->data().itemCount, 3);
}

// The page's one BankCardActions under each write fault: one arrival, the toast says what the
// server holds and the dashboard's cards are read again to match it.
TEST_F(RoleDashboardPageTest, TheBankCardWiringUnderWriteFaults) {
  const RolePanelDescriptor& d = clinicPanel();
  // Must not be among the backend's seeded cards, as the rounds that store nothing expect no row
  // with this number.
  const QString number = QStringLiteral("6104331234567890");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    host_->toasts.clear();
    startFinance(d);
    ASSERT_TRUE(waitUntil([&] { return finance_->dashboard() != nullptr; }));
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), BankCardService::kCardsPath);
    const bool saved = runTask(finance_->cards().addBankCard(FinanceCardFields{number, "IR120120000000003456789099", "علی محمدی"}));
    const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    const QList<QJsonObject> stored =
        backend().store().where(QStringLiteral("user_bank_cards"), [&](const QJsonObject& row) { return row.value("cardNumber").toString() == number; });
    // One row even for `Renewal`, where the POST arrives twice: the repeated request must not
    // leave a duplicate card.
    EXPECT_EQ(stored.size(), shouldHold ? 1 : 0);
    // The returned value follows the store and not the HTTP answer, so a card that was stored
    // while its reply got lost still counts as added.
    EXPECT_EQ(saved, shouldHold);
    EXPECT_EQ(requests("POST", BankCardService::kCardsPath).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().last() == kBankCardAddedText, shouldHold) << toasts().last().toStdString();
    // Looks at the dashboard's own data, which has to catch up with the store after the attempt;
    // the card list is read again in the background, hence the wait.
    const auto shown = [&] {
      const QList<FinanceBankCard>& cards = finance_->dashboard()->data().bankCards;
      return std::any_of(cards.begin(), cards.end(), [&](const FinanceBankCard& c) { return c.cardNumber == number; });
    };
    EXPECT_TRUE(waitUntil([&] { return shown() == shouldHold; }));
    delete finance_;
  }
}

// The page closed while the settlements' second page is on its way: the read ends on its own
// repository and nothing touches the page.
TEST_F(RoleDashboardPageTest, ClosedDuringTheSecondSettlementsPage) {
  const RolePanelDescriptor& d = clinicPanel();
  // Together with 501 and 502 this makes 112 settlements, more than one page holds, so the list is
  // read in two requests.
  seedSettlements(backend(), d, 110);
  // The first page at once, the second slowly.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).settlement, .delayMs = 1});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).settlement, .delayMs = 600});
  startFinance(d);
  // The second request in the log means the first page has arrived and the slow one is under way,
  // which is the moment the page has to be closed.
  ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(d).settlement).size() >= 2; }));
  delete finance_;
  // The session goes too, so the read still running can lean on neither of them when its reply
  // comes.
  session_.reset();
  // The limit is well above the 600 ms delay. A read that never finished would keep the counter
  // above zero and fail here.
  EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }, std::chrono::seconds(5)));
}

// The finance tour belongs to the income tab. One that comes due while the settlements are shown
// neither shows over them nor is spent, and shows once the income tab is back; one on screen at
// a switch steps aside with its tab. The old tab waits for its deletion meanwhile, as it does
// while any nested loop runs.
TEST_F(RoleDashboardPageTest, TheFinanceTourBelongsToTheIncomeTab) {
  test::FakePreferences tourPreferences;
  test::ManualClock tourClock;
  tour::CoachStore tourStore{tourPreferences};
  tourStore.setUser(QStringLiteral("1002"));
  // The runner uses a clock of its own, apart from the fixture's, so time on the tour can pass
  // without moving the page's day.
  tour::CoachRunner tourRunner{tourStore, tourClock};
  tour::CoachRunner::useInstance(&tourRunner);
  // Declared after the store, the clock and the runner, so it runs before they are destroyed, even
  // when an assertion ends the test early. The page is deleted while the runner still exists,
  // pending wakes get two seconds to run out, and then the global instance is cleared so that it
  // does not point to a dead object.
  const auto restore = qScopeGuard([&] {
    delete finance_;
    tourClock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    tour::CoachRunner::useInstance(nullptr);
  });
  // Time on the tour's clock; the runner's queued wakes run between the steps (deletions wait).
  const auto pass = [&](std::chrono::milliseconds total) {
    // Small steps are needed because a wake that runs in `processEvents` may set the next timer;
    // one large jump would fire what was due and leave the follow-ups waiting. The total is
    // rounded up to whole steps, so 250 ms becomes 300 ms.
    for (auto gone = std::chrono::milliseconds(0); gone < total; gone += std::chrono::milliseconds(100)) {
      tourClock.advance(std::chrono::milliseconds(100));
      QCoreApplication::processEvents();
    }
  };
  const auto dimmed = [&] { return tourRunner.activeOverlay() != nullptr && tourRunner.activeOverlay()->isVisible(); };
  // Covers the delay before a tour starts plus two waits more than the runner's number of tries
  // for its target. After this time a tour that was going to show has shown, so its absence means
  // something.
  const auto settle = tour::CoachHost::kDefaultDelay + tour::CoachRunner::kTargetWait * (tour::CoachRunner::kTargetTries + 2);
  const RolePanelDescriptor& d = clinicPanel();
  seedDemo(d);
  startFinance(d);
  ASSERT_TRUE(waitUntil([&] { return finance_->dashboard() != nullptr; }));
  finance_->setTab(1);
  pass(settle);
  EXPECT_FALSE(dimmed()) << "no tour over the settlements";
  // A tour that came due behind the other tab must stay unseen; marked as seen, it would not show
  // once the income tab is back.
  EXPECT_FALSE(tourStore.seen(FinanceDashboard::kTourId));

  finance_->setTab(0);
  // The dashboard has to be visible again before time passes, as the tour needs its targets on
  // screen.
  ASSERT_TRUE(waitUntil([&] { return finance_->dashboard() != nullptr && finance_->dashboard()->isVisible(); }));
  pass(settle);
  ASSERT_TRUE(dimmed());
  EXPECT_TRUE(tourStore.seen(FinanceDashboard::kTourId));

  finance_->setTab(1);
  // The runner looks at set intervals whether its target is still uncovered. Two intervals
  // guarantee at least one look after the switch.
  pass(tour::CoachRunner::kCoverCheck * 2);
  EXPECT_FALSE(dimmed()) << "the tour went with its tab";
}

}  // namespace
}  // namespace brivel
