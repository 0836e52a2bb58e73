#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/activity.h"
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/features/provider_chrome/presentation/widgets/companion_top_bar.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/staff/data/staff_repository.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pages.h"
#include "app/features/staff/staff_routes.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/shell_router_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// Clinic reserves of the staff seed: paid and proceeding two hours ago; waiting for the owner an
// hour ago (approvable, then completable).
constexpr qint64 kReady = 8001;
constexpr qint64 kWaiting = 8002;
const QString kOperatorClinic = QStringLiteral("/api/Operator/ClinicReserve");

// Adds the session and the overlay host to the router fixture. The routes are made from the
// session and the host is built on the view, so at the end the host must go first and the session
// last.
class StaffDeskTest : public test::ShellRouterFixture {
 protected:
  void TearDown() override {
    // One idle reading is not enough, since a finished request can start another. Five idle polls
    // in a row are needed, and a busy one sets the count back to 0.
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    host_.reset();
    ShellRouterFixture::TearDown();
    session_.reset();
  }
  void startAs(const QString& account, int width = 1280) {
    // The order matters: sign-in comes before the session that uses the tokens, the session before
    // its routes, and the view before the host laid over it. The default width of 1280 gives the
    // wide layout.
    signInAs(account);
    session_ = std::make_unique<StaffSession>(StaffSessionServices{&http(), tokens_.get(), nullptr});
    startRoutes(staffRoutes(*session_, {}));
    view_->resize(width, 800);
    view_->show();
    host_ = std::make_unique<test::RecordingOverlayHost>(view_.get());
  }
  ProviderShell* shell() const { return qobject_cast<ProviderShell*>(view_->currentShell()); }
  bool loaded() { return waitUntil([&] { return session_->loaded() && !session_->isLoading(); }); }
  template <typename T>
  T* pageOf() {
    // Polls because a page may be built some time after the navigation. When the wait runs out the
    // result is null, so callers test it.
    T* found = nullptr;
    waitUntil([&] { return (found = view_->findChild<T*>()) != nullptr; });
    return found;
  }
  RoleReserveCard* cardOf(qint64 id) {
    RoleReserveCard* card = nullptr;
    waitUntil([&] { return (card = view_->findChild<RoleReserveCard*>(QStringLiteral("staffCard_") + QString::number(id))) != nullptr; });
    return card;
  }
  int gets(const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == "GET" && r.path == path) ++n;
    return n;
  }
  // Waits for a dialog before answering, as the action that opens it may not have got there yet.
  // False means that no layer came in time or that the host returned false.
  bool answerTop(const QVariant& value) {
    if (!waitUntil([&] { return host_->layerCount() > 0; })) return false;
    return host_->answer(value);
  }
  QStringList toasts() const { return test::toastTexts(*host_); }

  std::unique_ptr<StaffSession> session_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(StaffDeskTest, ShellNavigationTitlesBadgeAndBack) {
  startAs(QStringLiteral("staff"));
  go(QStringLiteral("/staff"));
  ASSERT_TRUE(loaded());
  ProviderShell* s = shell();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->chromeState().wide) << "1280 px";
  CompanionSidebar* sidebar = s->sidebar();
  // The number of entries depends on the account: four here, three for the groomer-only member
  // below.
  ASSERT_TRUE(waitUntil([&] { return sidebar->items().size() == 4; }));
  EXPECT_EQ(sidebar->items().at(2).label, QStringLiteral("آنلاین"));
  EXPECT_EQ(sidebar->settingsButton()->toolTip(), QStringLiteral("بیشتر و تنظیمات"));
  EXPECT_EQ(s->topBar()->title(), QStringLiteral("اپراتور مراکز · آرایشگاه پت نگار، کلینیک دامپزشکی مهر"));
  struct Case {
    const char* location;
    int selected;
  };
  // The reserves location carries a query, which must not keep its entry from being selected.
  for (const Case c : {Case{"/staff", 0}, Case{"/staff/reserves?type=clinic", 1}, Case{"/staff/online", 2}, Case{"/staff/more", 3}}) {
    SCOPED_TRACE(c.location);
    go(QLatin1String(c.location));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sidebar->isSelected(i), i == c.selected) << i;
  }
  EXPECT_EQ(s->topBar()->title(), QStringLiteral("بیشتر · آرایشگاه پت نگار، کلینیک دامپزشکی مهر"));

  // Narrow below 1024: the bottom bar with the ready count on the reserves entry, and back.
  view_->resize(1023, 800);
  go(QStringLiteral("/staff/online"));
  ASSERT_FALSE(s->chromeState().wide);
  ASSERT_NE(s->bottomNavigation(), nullptr);
  EXPECT_EQ(s->bottomNavigation()->badgeCount(), session_->readyCount());
  // Without this, a badge of 0 beside a count of 0 would pass the check above.
  EXPECT_GT(session_->readyCount(), 0);
  EXPECT_EQ(s->bottomNavigation()->selectedIndex(), 2);
  go(QStringLiteral("/staff"));
  ASSERT_NE(s->homeBar(), nullptr);
  EXPECT_EQ(s->homeBar()->findChild<AppText*>(QStringLiteral("topBarName"))->text(), QStringLiteral("اپراتور مراکز"));
  EXPECT_EQ(s->homeBar()->findChild<AppText*>(QStringLiteral("topBarRole"))->text(), QStringLiteral("آرایشگاه پت نگار، کلینیک دامپزشکی مهر"));
  go(QStringLiteral("/staff/online"));
  s->back();
  ASSERT_TRUE(waitUntil([&] { return router_->path() == QStringLiteral("/staff"); }));
  // The desk's home leads out to the profiles, while its inner pages lead back to the home.
  EXPECT_EQ(s->backTarget(QStringLiteral("/staff")), QStringLiteral("/profiles"));
  EXPECT_EQ(s->backTarget(QStringLiteral("/staff/more")), QStringLiteral("/staff"));
}

TEST_F(StaffDeskTest, AGroomerOnlyMemberHasNoOnlineEntryNorRoleChips) {
  startAs(QStringLiteral("multi"));
  go(QStringLiteral("/staff"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(waitUntil([&] { return shell()->sidebar()->items().size() == 3; }));
  for (const CompanionNavItem& item : shell()->sidebar()->items()) EXPECT_NE(item.route, QStringLiteral("/staff/online"));
  auto* dashboard = pageOf<StaffDashboardPage>();
  ASSERT_NE(dashboard, nullptr);
  EXPECT_EQ(dashboard->findChild<QWidget*>(QStringLiteral("staffOnlineCard")), nullptr);
  // With groomer workplaces only there are no kinds to tell apart, so the kind badge is left out
  // along with the online card.
  EXPECT_EQ(dashboard->findChild<QWidget*>(QStringLiteral("staffKindBadge")), nullptr);
  EXPECT_EQ(dashboard->sets().all.size(), 3);
  // Reached directly, the online page shows its empty state.
  go(QStringLiteral("/staff/online"));
  auto* online = pageOf<StaffOnlinePage>();
  ASSERT_NE(online, nullptr);
  EXPECT_NE(online->findChild<AppEmptyState*>(QStringLiteral("staffOnlineEmpty")), nullptr);
}

TEST_F(StaffDeskTest, TheGateShowsErrorEmptyAndRetry) {
  startAs(QStringLiteral("staff"));
  // Added before the navigation so that it meets the session's first read. One fault covers one
  // request, which is why another is added further down and the last refresh succeeds.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Operator/Workplace"), 404, QJsonObject{}));
  go(QStringLiteral("/staff/reserves"));
  auto* gate = pageOf<StaffGate>();
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(waitUntil([&] { return gate->state() == StaffGate::State::failed; }));
  auto* error = gate->findChild<AppEmptyState*>(QStringLiteral("staffGateError"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(session_->error(), StaffNotReady::kMessage);
  // The more page stays usable while the desk has failed.
  go(QStringLiteral("/staff/more"));
  EXPECT_NE(pageOf<StaffMorePage>(), nullptr);
  // Retry with no workplace of the member's own.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Operator/Workplace"), 200,
                                             QJsonObject{{"isSuccess", true}, {"data", QJsonArray{QJsonObject{{"kind", "Clinic"}, {"venueId", 3}, {"isOwner", true}}}}}));
  go(QStringLiteral("/staff"));
  runTask(session_->refresh());
  gate = pageOf<StaffGate>();
  ASSERT_TRUE(waitUntil([&] { return gate->state() == StaffGate::State::noWorkplace; }));
  runTask(session_->refresh());
  ASSERT_TRUE(waitUntil([&] { return gate->state() == StaffGate::State::content; }));
}

TEST_F(StaffDeskTest, ReservesPageFiltersSearchesAndApprovesOnTheOperatorPath) {
  startAs(QStringLiteral("staff"));
  // The upper-case value checks that the type query is read without regard to case.
  go(QStringLiteral("/staff/reserves?type=CLINIC"));
  ASSERT_TRUE(loaded());
  auto* page = pageOf<StaffReservesPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->shown().size() == 130; })) << "the type query narrows to the clinic";
  page->setFilter(StaffFilter::waiting);
  ASSERT_TRUE(waitUntil([&] {
    // An empty list would pass the loop below without a single check, so it counts as not ready
    // yet. In the loop, ownerDecision 1 means that the owner has still to decide.
    if (page->shown().isEmpty()) return false;
    for (const StaffReserve& r : page->shown())
      if (r.ownerDecision != 1 || r.isCancel) return false;
    return true;
  }));
  page->setQuery(QStringLiteral("S-8002"));
  ASSERT_TRUE(waitUntil([&] { return page->shown().size() == 1; }));
  const int readyBefore = session_->readyCount();

  backend().clearRequestLog();
  RoleReserveCard* card = cardOf(kWaiting);
  ASSERT_NE(card, nullptr);
  card->approve();
  ASSERT_TRUE(answerTop(true));
  // Approval moves 8002 from waiting to ready, so the count grows by one. Waiting for the reload
  // to end as well lets the log check below cover its requests too.
  ASSERT_TRUE(waitUntil([&] { return session_->readyCount() == readyBefore + 1 && !session_->isLoading(); }));
  EXPECT_EQ(test::requestsTo(backend(), "PUT", kOperatorClinic + QStringLiteral("/Approve")).size(), 1);
  // Looks at the reads of the reload as well as the PUT: every request must stay under the
  // operator path and carry no provider id.
  for (const be::LoggedRequest& r : backend().requestLog()) {
    EXPECT_TRUE(r.path.startsWith(QLatin1String("/api/Operator/"))) << r.path.toStdString();
    EXPECT_TRUE(r.header("X-Provider-Id").isEmpty());
  }
  EXPECT_EQ(test::storedRow(backend(), QStringLiteral("clinic_reserves"), kWaiting).value("ownerDecision").toInt(), 0);
  // Now the waiting filter finds it no more.
  ASSERT_TRUE(waitUntil([&] { return page->shown().isEmpty(); }));
}

TEST_F(StaffDeskTest, CardDecisionsUnderWriteFaultsTellTheTruthAndRefreshOnce) {
  for (const bool approve : {true, false}) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(approve ? "approve" : "reject") + " fault " + std::to_string(int(fault)));
      backend().reset();
      startAs(QStringLiteral("staff"));
      go(QStringLiteral("/staff/reserves"));
      ASSERT_TRUE(loaded());
      auto* page = pageOf<StaffReservesPage>();
      page->setQuery(QStringLiteral("S-8002"));
      RoleReserveCard* card = cardOf(kWaiting);
      ASSERT_NE(card, nullptr);
      const QString path = kOperatorClinic + (approve ? QStringLiteral("/Approve") : QStringLiteral("/Reject"));
      test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
      backend().clearRequestLog();
      host_->toasts.clear();
      if (approve) {
        card->approve();
        ASSERT_TRUE(answerTop(true));
      } else {
        card->reject();
        ASSERT_TRUE(answerTop(QStringLiteral("ظرفیت نداریم")));
      }
      // The toast alone is not the end: a reload may still be running, and the counts and the list
      // below would then be read too early.
      ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty() && HttpClient::requestsInFlight() == 0 && !session_->isLoading(); }, std::chrono::seconds(20)));
      const int decision = test::storedRow(backend(), QStringLiteral("clinic_reserves"), kWaiting).value("ownerDecision").toInt();
      // The decision stands in two cases: the write was stored and its reply lost, or the PUT
      // arrived twice around the renewal.
      const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      // Any value but 1 means decided, so one check serves both approve and reject, whatever value
      // each of them stores.
      EXPECT_EQ(decision != 1, shouldHold);
      EXPECT_EQ(test::requestsTo(backend(), "PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1) << "one arrival";
      auto* last = qobject_cast<AppToast*>(host_->toasts.last().data());
      // Success has to be reported exactly when the store has changed, even where the reply to the
      // write was lost.
      EXPECT_EQ(last && last->type() == ToastType::success, shouldHold) << toasts().last().toStdString();
      if (fault == test::WriteFault::ActingForbidden) EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      // At most one, not exactly one, as a refused decision need not lead to a reload.
      EXPECT_LE(gets(QStringLiteral("/api/Operator/Workplace")), 1) << "the panel is read again at most once";
      // The desk shows what the server holds.
      for (const StaffReserve& r : session_->reserves())
        if (r.id == kWaiting) EXPECT_EQ(r.ownerDecision, decision);
      // The view and router are built on this round's session, which startAs replaces early in the
      // next round, so they must go first.
      view_.reset();
      router_.reset();
    }
  }
}

TEST_F(StaffDeskTest, TheSheetOpensInOperatorModePerRole) {
  startAs(QStringLiteral("staff"));
  go(QStringLiteral("/staff"));
  ASSERT_TRUE(loaded());
  auto* dashboard = pageOf<StaffDashboardPage>();
  ASSERT_NE(dashboard, nullptr);
  for (const qint64 id : {kReady, qint64(8201)}) {
    SCOPED_TRACE(id);
    // A reserve that is not in the list leaves this default value, and the id check below then
    // stops the test before a sheet is opened on it.
    StaffReserve reserve;
    for (const StaffReserve& r : session_->reserves())
      if (r.id == id) reserve = r;
    ASSERT_EQ(reserve.id, id);
    backend().clearRequestLog();
    dashboard->open(reserve);
    RoleReserveSheet* sheet = nullptr;
    // The top layer may be the sheet itself or a wrapper around it, so both are tried.
    const auto find = [&]() -> RoleReserveSheet* {
      QWidget* top = host_->topContent();
      if (!top) return nullptr;
      auto* found = qobject_cast<RoleReserveSheet*>(top);
      return found ? found : top->findChild<RoleReserveSheet*>();
    };
    // The sheet can be on screen before its detail has been read, and the parts and actions
    // checked next are judged with that detail present.
    ASSERT_TRUE(waitUntil([&] { return (sheet = find()) && sheet->detail().has_value(); }));
    EXPECT_TRUE(sheet->asOperator());
    for (const char* part : {"roleSheetPayment", "roleSheetShare", "roleSheetCompletionDetails"}) EXPECT_FALSE(sheet->shows(QLatin1String(part))) << part;
    EXPECT_FALSE(sheet->actionLabels().contains(QStringLiteral("لغو رزرو")));
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.path.contains(QLatin1String("Reserve"))) EXPECT_TRUE(r.path.startsWith(QLatin1String("/api/Operator/"))) << r.path.toStdString();
    // Closed without a change: the panel is not read again.
    backend().clearRequestLog();
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
    EXPECT_EQ(gets(QStringLiteral("/api/Operator/Workplace")), 0);
  }
  // The same operator repository serves the desk until a reset, then a fresh one.
  StaffRoleViews& views = StaffRoleViews::of(*session_);
  // Holding the old repository keeps its address in use, so the unequal pointer after the reset
  // proves a new object and not a reused address.
  const std::shared_ptr<RoleRepository> before = views.repository(StaffKind::clinic);
  EXPECT_EQ(views.repository(StaffKind::clinic), before);
  session_->reset();
  EXPECT_NE(views.repository(StaffKind::clinic), before);
  EXPECT_TRUE(views.repository(StaffKind::clinic)->asOperator());
}

// The sheet the desk opens, built here on the view so its own dialogs and toasts reach the test's
// host: the staff session's operator repository, completion on the operator path.
TEST_F(StaffDeskTest, ACompletionFromTheSheetUnderWriteFaultsTellsTheTruth) {
  const QString path = kOperatorClinic + QStringLiteral("/Complete");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE("fault " + std::to_string(int(fault)));
    backend().reset();
    startAs(QStringLiteral("staff"));
    go(QStringLiteral("/staff"));
    ASSERT_TRUE(loaded());
    StaffReserve reserve;
    for (const StaffReserve& r : session_->reserves())
      if (r.id == kReady) reserve = r;
    ASSERT_EQ(reserve.id, kReady);
    StaffRoleViews& views = StaffRoleViews::of(*session_);
    RoleReserveSheetDeps deps;
    deps.petClient = &http();
    deps.completion.client = &http();
    // Shared with the sheet, which reports through it whether anything was changed. The test reads
    // it once the sheet is no longer busy.
    const auto changed = std::make_shared<bool>(false);
    // A QPointer turns null if the sheet is destroyed meanwhile, so the wait below can test it and
    // the final delete does nothing in that case.
    QPointer<RoleReserveSheet> sheet = new RoleReserveSheet(views.session(StaffKind::clinic), RoleReserve::fromJson(staffRoleDescriptor(StaffKind::clinic), reserve.raw),
                                                            views.repository(StaffKind::clinic), deps, changed, view_.get());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->detail().has_value(); }));
    ASSERT_TRUE(sheet->asOperator());
    sheet->complete();
    ReserveCompleteSheet* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<ReserveCompleteSheet*>(host_->topContent())) != nullptr; }));
    // The fault and the cleared log come after the form has opened, so the counts below cover the
    // submit and what follows it, not the sheet's own loading.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
    backend().clearRequestLog();
    host_->toasts.clear();
    runTask(form->submit());
    const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(test::storedRow(backend(), QStringLiteral("clinic_reserves"), kReady).value("isComplete").toBool(), shouldHold);
    EXPECT_EQ(test::requestsTo(backend(), "PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1) << "one arrival";
    // A failed submit leaves the form on top while the sheet still waits for it, so the form is
    // dismissed here before the wait for the sheet to stop being busy.
    if (!shouldHold) {
      // The form stays open with what was typed; leaving it sends nothing more.
      EXPECT_EQ(host_->topContent(), form);
      ASSERT_TRUE(host_->dismissTop());
    }
    ASSERT_TRUE(waitUntil([&] { return sheet && !sheet->busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*changed, shouldHold);
    if (shouldHold) {
      ASSERT_FALSE(toasts().isEmpty());
      EXPECT_EQ(toasts().last(), QStringLiteral("خدمت تکمیل شد."));
    }
    // Counted again after the form is gone, to show that neither dismissing it nor the sheet's
    // follow-up sent another completion.
    EXPECT_EQ(test::requestsTo(backend(), "PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    // The desk reads the completion as done.
    runTask(session_->refresh());
    // Status 2 is a completed reserve, so the refreshed desk must agree with the stored isComplete
    // in both outcomes.
    for (const StaffReserve& r : session_->reserves())
      if (r.id == kReady) EXPECT_EQ(r.status == 2, shouldHold);
    // The sheet goes before the view that is its parent, then the router; only after that does the
    // next startAs replace the session they were built on.
    delete sheet;
    view_.reset();
    router_.reset();
  }
}

}  // namespace
}  // namespace brivel
