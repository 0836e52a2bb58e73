/*
 * Runs the role selection hub's view model against a test backend whose replies can be made to
 * fail or arrive late, and checks what it loads, how a panel is entered and how sign-out ends. A
 * fixture test signs an account in, adds any fault rules, builds a view model from deps() and
 * drives its coroutines with runTask. Outcomes are read from the returned data, the fixture's
 * recorders, the backend's request log and process-wide state such as the panel sessions,
 * staffOnlyAccount and DioClient::actingForbiddenHook. That state outlives a view model, so the
 * order of steps within a test matters.
 */
#include "app/features/auth/presentation/view_models/role_selection_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QSignalSpy>

#include <memory>
#include <optional>

#include "app/core/network/companion_identity_cache.h"
#include "app/core/router/app_router.h"
#include "app/features/auth/data/collaboration_repository.h"
#include "app/features/auth/domain/provider_panel_access.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/staff/data/staff_session.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Keeps the tile order, so comparing the whole list checks order as well as content.
QStringList titlesOf(const RoleSelectionData& d) {
  QStringList out;
  for (const RoleChoice& c : d.choices) out.append(c.title);
  return out;
}

// Comparing this list with a single label proves both that the source failed and that no other
// source did.
QStringList errorLabels(const RoleSelectionData& d) {
  QStringList out;
  for (const auto& [label, text] : d.sourceErrors) out.append(label);
  return out;
}

// The callbacks from deps() write into this fixture's recorders, so a view model must not outlive
// the fixture that supplied its dependencies.
class HubTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // deps() hands out the raw pointer of this cache, so it has to exist before a test asks for
    // dependencies.
    cache_ = std::make_unique<CompanionIdentityCache>(preferences_);
    // This flag and the hook below are global; without the reset a test would start with whatever
    // the one before it left there.
    staffOnlyAccount = false;
    DioClient::actingForbiddenHook = nullptr;
  }
  // A hook may capture locals of the test by reference, as in EnteringPanels, so it must not stay
  // installed after the test body has returned.
  void TearDown() override { DioClient::actingForbiddenHook = nullptr; }

  // Each call makes a new struct over the same client, tokens, acting state and recorders. Two
  // view models, or a view model and the panel menu, therefore see one common session.
  RoleSelectionDeps deps() {
    RoleSelectionDeps d;
    d.dio = client_.get();
    d.tokens = tokens_.get();
    d.acting = &acting_;
    d.identityCache = cache_.get();
    d.goTo = [this](const QString& location) { visited_.append(location); };
    d.unsubscribeNotifications = [this] {
      // Counted before the throw, so an attempt that fails still shows in the counter.
      ++unsubscribed_;
      if (unsubscribeThrows_) throw std::runtime_error("desktop notifications gone");
    };
    d.setTourUser = [this](const QString& user) { tourUser_ = user; };
    return d;
  }

  void fault(const char* path, int status, int times = 1, int delayMs = 0) {
    be::FaultRule rule;
    rule.path = QString::fromLatin1(path);
    rule.status = status;
    rule.times = times;
    rule.delayMs = delayMs;
    backend().addFault(rule);
  }
  // Sets only the path and the delay and leaves the rest of the rule at its defaults. Tests use it
  // to hold a load at a known source while something else happens.
  void delay(const char* path, int delayMs) {
    be::FaultRule rule;
    rule.path = QString::fromLatin1(path);
    rule.delayMs = delayMs;
    backend().addFault(rule);
  }
  // Matches by prefix without regard to case, so "/api/Provider/" counts requests to all the panel
  // lists together. The log keeps growing until it is cleared, so a test that waits for a new
  // request has to clear earlier ones to the same path first.
  int requestsTo(const QString& prefix) {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.path.startsWith(prefix, Qt::CaseInsensitive)) ++n;
    return n;
  }

  // Declared before cache_, which is built on it, so that it is destroyed after the cache.
  test::FakePreferences preferences_;
  std::unique_ptr<CompanionIdentityCache> cache_;
  // Routes in the order goTo received them; last() may only be read once something has been
  // visited.
  QStringList visited_;
  int unsubscribed_ = 0;
  bool unsubscribeThrows_ = false;
  QString tourUser_;
};

// Checks the full tile list and also the side effects of a load: the client's store id, the user
// reported through setTourUser and the staff-only flag.
TEST_F(HubTest, AccountWithSeveralPanelsGetsEveryTile) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());
  const RoleSelectionData d = runTask(vm.load());
  // Store 502 has a blank name; the second membership is a tile of its own.
  EXPECT_EQ(titlesOf(d), (QStringList{"فروشگاه من", "پانسیون بهار", "آرایشگاه پت بهار", "مربیگری بهار", "کلینیک بهار - شعبه مرکزی",
                                       "کلینیک بهار - شعبه شرق", "آرایشگاه پت نگار", "بهار امینی", "نمایندگی پت‌شاپ ستاره",
                                       "نمایندگی پت‌شاپ ماه"}));
  EXPECT_TRUE(d.sourceErrors.isEmpty());
  EXPECT_EQ(d.invites.size(), 1);
  // Counting from zero, index 5 is the clinic's second branch. It is pending and still gets a
  // tile.
  EXPECT_EQ(d.choices[5].branch, 2);
  EXPECT_TRUE(d.choices[5].pending);
  EXPECT_EQ(client_->storeId(), QStringLiteral("502"));
  EXPECT_EQ(tourUser_, QStringLiteral("1012"));
  // The account does have a staff tile, but it has other panels too, so the flag stays off.
  EXPECT_FALSE(staffOnlyAccount);
}

// Fails one source per round, with a new view model on the same signed-in account. Faults are
// cleared at the start of each round, so the errors of one case cannot leak into the next.
TEST_F(HubTest, EachOptionalSourceFailsOnItsOwn) {
  struct Case {
    const char* path;
    const char* label;
    const char* missingTitle;  // the tile that goes away, "" when it stays
  };
  // The rows with an empty title check only the error label inside the loop; the store's tile is
  // checked separately after it.
  const Case cases[] = {
      {"/api/Provider/Groomer", "آرایشگاه", "آرایشگاه پت بهار"},
      {"/api/Provider/Coach", "مربی", "مربیگری بهار"},
      {"/api/Provider/Clinic", "کلینیک", "کلینیک بهار - شعبه مرکزی"},
      {"/api/Provider/Pansion", "پانسیون", "پانسیون بهار"},
      {"/api/Seller/Store/502", "فروشگاه", ""},
      {"/api/Driver/Driver/402", "راننده", ""},
      {"/api/Operator/Workplace", "محل کار پرسنل", "آرایشگاه پت نگار"},
      {"/api/EndUser/ProviderMembership", "عضویت پنل ارائه\u200cدهنده", "نمایندگی پت‌شاپ ستاره"},
  };
  signInAs(QStringLiteral("multi"));
  for (const Case& c : cases) {
    // The assertions are shared by all rows, so the trace is what tells which path failed.
    SCOPED_TRACE(c.path);
    backend().clearFaults();
    fault(c.path, 503, 5);
    RoleSelectionViewModel vm(deps());
    const RoleSelectionData d = runTask(vm.load());
    // Compares the whole list, and as an ASSERT it also guards the first() call below from an
    // empty list.
    ASSERT_EQ(errorLabels(d), QStringList{QString::fromUtf8(c.label)});
    EXPECT_FALSE(d.sourceErrors.first().second.isEmpty());
    const QStringList titles = titlesOf(d);
    // Tests the first character: an empty string starts with the terminating zero and skips the
    // check.
    if (*c.missingTitle) {
      EXPECT_FALSE(titles.contains(QString::fromUtf8(c.missingTitle)));
    }
    // Every other source still gave its tiles: the trainer and the acting tile stand for them.
    EXPECT_EQ(titles.contains(QStringLiteral("مربیگری بهار")), QByteArray(c.path) != "/api/Provider/Coach");
    // QByteArray makes this a comparison of text, where two plain char pointers would compare
    // addresses. In the membership row both sides are false; in the other seven both are true.
    EXPECT_EQ(titles.contains(QStringLiteral("نمایندگی پت‌شاپ ستاره")), QByteArray(c.path) != "/api/EndUser/ProviderMembership");
  }
  // A failed store identity still shows the store tile, under its default title.
  backend().clearFaults();
  fault("/api/Seller/Store/502", 503, 5);
  RoleSelectionViewModel vm(deps());
  EXPECT_EQ(runTask(vm.load()).choices.first().title, QStringLiteral("فروشگاه من"));
}

// An invitation source differs from a panel source: when it fails, its invitation is missing and
// no label is added. This account normally has three invitations, so with the groomer's read
// failing the clinic and the trainer remain, in that order.
TEST_F(HubTest, FailingInvitationsAddNoError) {
  signInAs(QStringLiteral("invited"));
  fault("/api/EndUser/GroomerStaffInvite", 500, 3);
  RoleSelectionViewModel vm(deps());
  const RoleSelectionData d = runTask(vm.load());
  EXPECT_TRUE(d.sourceErrors.isEmpty());
  ASSERT_EQ(d.invites.size(), 2);
  EXPECT_EQ(d.invites[0].kind, CollaborationKind::clinic);
  EXPECT_EQ(d.invites[1].kind, CollaborationKind::coach);
  // The trainer's row has no name: the line carries only the kind.
  EXPECT_EQ(d.invites[1].headline(), QStringLiteral("دعوت به همکاری در مربی"));
}

// The panel access read is not optional: its failure leaves load() as an exception instead of
// becoming an entry in sourceErrors. The same view model is then used again, so a failed load must
// not prevent a later one.
TEST_F(HubTest, MainReadsFailTheWholeLoad) {
  signInAs(QStringLiteral("multi"));
  fault("/api/EndUser/ProviderPanelAccess", 503, 5);
  RoleSelectionViewModel vm(deps());
  EXPECT_ANY_THROW(runTask(vm.load()));
  backend().clearFaults();
  be::FaultRule malformed;
  malformed.path = QStringLiteral("/api/EndUser/ProviderPanelAccess");
  // The reply claims success and differs from a valid one only in type: isStaff is a string where
  // the other two flags are booleans. It must be rejected, not read as false.
  malformed.body = QByteArray(R"({"isSuccess": true, "data": {"isProvider": true, "ownsCenter": false, "isStaff": "no"}})");
  backend().addFault(malformed);
  try {
    runTask(vm.load());
    FAIL() << "a malformed access reply must fail the load";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("اطلاعات دسترسی پنل معتبر نیست؛ دوباره تلاش کنید."));
  }
}

TEST_F(HubTest, WhoseListsAreRead) {
  // Not a provider: no panel list is asked for; a store id and no driver.
  signInAs(QStringLiteral("seller"));
  RoleSelectionViewModel vm(deps());
  const RoleSelectionData seller = runTask(vm.load());
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Provider/")), 0);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Driver/")), 0);
  EXPECT_EQ(titlesOf(seller), QStringList{"پت‌شاپ سارا"});
  EXPECT_FALSE(staffOnlyAccount);

  // Staff of two centres and nothing else: the one staff desk tile, and the staff-only flag.
  signInAs(QStringLiteral("staff"));
  // The same view model loads a second account, so nothing from the seller's load may show in this
  // result.
  const RoleSelectionData staff = runTask(vm.load());
  ASSERT_EQ(staff.choices.size(), 1);
  EXPECT_EQ(staff.choices[0].route, QStringLiteral("/staff"));
  EXPECT_EQ(staff.choices[0].title, QStringLiteral("آرایشگاه پت نگار، کلینیک دامپزشکی مهر"));
  EXPECT_TRUE(staffOnlyAccount);
  // The seller loaded before this had a store id; it must not carry over to the staff account.
  EXPECT_FALSE(client_->storeId().has_value());
}

TEST_F(HubTest, LateAnswersAreDropped) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());

  // A reload while the first load waits for a source: the first one ends as stale.
  delay("/api/Provider/Clinic", 400);
  QCoro::Task<RoleSelectionData> first = vm.load();
  // Once the request is in the log, the first load is known to have started and to be waiting on
  // the delayed source. Without this wait the second load could overtake one that had not begun.
  ASSERT_TRUE(test::waitUntil([&] { return requestsTo(QStringLiteral("/api/Provider/Clinic")) > 0; }));
  const RoleSelectionData second = runTask(vm.load());
  EXPECT_FALSE(second.choices.isEmpty());
  try {
    runTask(std::move(first));
    FAIL() << "the superseded load must not deliver";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), RoleSelectionViewModel::kAccountChanged);
  }

  // Another account signs in while a load waits: neither the store id nor the flag are set.
  client_->setStoreId(std::nullopt);
  // Both values are the opposite of what a finished load of this account leaves, which is store id
  // 502 and a false flag. A write by the stale load would therefore show.
  staffOnlyAccount = true;
  backend().clearFaults();
  delay("/api/Provider/Clinic", 400);
  // The first half already logged requests to this path. If they stayed, the wait below would pass
  // at once and the new account could sign in before the load reached the clinic source.
  backend().clearRequestLog();
  QCoro::Task<RoleSelectionData> stale = vm.load();
  ASSERT_TRUE(test::waitUntil([&] { return requestsTo(QStringLiteral("/api/Provider/Clinic")) > 0; }));
  signInAs(QStringLiteral("seller"));
  EXPECT_THROW(runTask(std::move(stale)), StateError);
  EXPECT_FALSE(client_->storeId().has_value());
  EXPECT_TRUE(staffOnlyAccount);
}

// The second retry() supersedes the first. The wait ends at the first status other than loading,
// so if the superseded load's error reached the screen, the check for ready would catch it.
TEST_F(HubTest, ScreenFollowsOnlyTheNewestLoad) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());
  delay("/api/EndUser/CurrentUser", 300);
  vm.retry();
  vm.retry();
  ASSERT_TRUE(test::waitUntil([&] { return vm.status() != RoleSelectionViewModel::Status::loading; }));
  EXPECT_EQ(vm.status(), RoleSelectionViewModel::Status::ready);
  EXPECT_FALSE(vm.data().choices.isEmpty());
}

TEST_F(HubTest, ExpiredSessionLeavesForSignIn) {
  // Without a refresh token the 401 cannot be recovered from, so the session ends.
  signInAs(QStringLiteral("multi"), /*withRefresh=*/false);
  // Stored first so that reading 0 at the end proves the cache was cleared, not merely never
  // filled.
  cache_->save(301);
  fault("/api/EndUser/CurrentUser", 401, 3);
  RoleSelectionViewModel vm(deps());
  EXPECT_ANY_THROW(runTask(vm.load()));
  EXPECT_EQ(visited_, QStringList{"/login"});
  EXPECT_FALSE(runTask(tokens_->readSession()).access.has_value());
  EXPECT_EQ(cache_->read(), 0);
}

// The counterpart of the test above: here the refresh itself fails with 503, which does not say
// that the session is invalid. The load still throws, but the tokens stay and there is no move to
// the sign-in route.
TEST_F(HubTest, UnmarkedRefusalKeepsTheSession) {
  signInAs(QStringLiteral("multi"));
  fault("/api/EndUser/CurrentUser", 401, 3);
  fault("/api/Account/refreshtoken", 503, 3);
  RoleSelectionViewModel vm(deps());
  EXPECT_ANY_THROW(runTask(vm.load()));
  EXPECT_TRUE(visited_.isEmpty());
  EXPECT_TRUE(runTask(tokens_->readSession()).access.has_value());
}

// Opens a clinic, a school and an acting membership first, since a load that closes nothing would
// pass unnoticed if they were already closed.
TEST_F(HubTest, EveryLoadClosesThePanelSessions) {
  signInAs(QStringLiteral("multi"));
  ClinicSession::instance().open(4);
  SelectedSchool::instance().open(2);
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}}));
  // Taken before the load, because the staff session is checked by its generation having risen.
  const quint64 staffGeneration = StaffSession::instance().generation();
  RoleSelectionViewModel vm(deps());
  runTask(vm.load());
  EXPECT_FALSE(ClinicSession::instance().profileToOpen().has_value());
  EXPECT_FALSE(SelectedSchool::instance().schoolId().has_value());
  EXPECT_FALSE(acting_.isActing());
  EXPECT_GT(StaffSession::instance().generation(), staffGeneration);
}

TEST_F(HubTest, EnteringPanels) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());
  runTask(vm.load());
  vm.retry();
  // Choices have to be in place before candidatesFor is asked, so the test waits for the status
  // that retry() moves.
  ASSERT_TRUE(test::waitUntil([&] { return vm.status() == RoleSelectionViewModel::Status::ready; }));
  // A whole inbox location may be passed: the sub-path and query do not stop it from matching the
  // clinic panel, which has two branches here.
  const QList<RoleChoice> clinics = vm.candidatesFor(QStringLiteral("/clinic/reserves?open=3"));
  ASSERT_EQ(clinics.size(), 2);

  // The second clinic opens its own session.
  vm.enter(clinics[1]);
  EXPECT_EQ(ClinicSession::instance().profileToOpen(), 5);
  EXPECT_EQ(visited_.last(), QStringLiteral("/clinic"));

  // An acting tile sets the membership's store and installs the refresh once; an earlier hook stays.
  int earlier = 0;
  DioClient::actingForbiddenHook = [&earlier] { ++earlier; };
  const QList<RoleChoice> acting = vm.candidatesFor(QStringLiteral("/provider-staff"));
  ASSERT_EQ(acting.size(), 2);
  vm.enter(acting[0]);
  EXPECT_TRUE(acting_.isActing());
  EXPECT_EQ(client_->storeId(), QStringLiteral("77"));
  // Entering the acting tile also closes the clinic session opened a few steps earlier.
  EXPECT_EQ(ClinicSession::instance().profileToOpen(), std::nullopt);
  // Runs whatever hook is installed after enter(). The counter reaching 1 shows that the earlier
  // hook was not replaced.
  DioClient::actingForbiddenHook();
  EXPECT_EQ(earlier, 1);
  // With the slot empty, entering the same tile again has to install the hub's own hook.
  DioClient::actingForbiddenHook = nullptr;
  vm.enter(acting[0]);
  EXPECT_TRUE(bool(DioClient::actingForbiddenHook));

  // Back to an own panel: acting ends before the route changes, the hub's store id stays.
  client_->setStoreId(QStringLiteral("502"));
  // Starts as true so that the check also fails if goTo is never called. The callback samples the
  // acting state at the moment of navigation, which is what proves the order.
  bool actingWhenLeaving = true;
  RoleSelectionDeps d = deps();
  d.goTo = [&](const QString&) { actingWhenLeaving = acting_.isActing(); };
  enterRole(vm.candidatesFor(QStringLiteral("/orders/9120"))[0], QStringLiteral("/orders/9120"), *client_, acting_, d.goTo);
  EXPECT_FALSE(actingWhenLeaving);
  EXPECT_EQ(client_->storeId(), QStringLiteral("502"));

  // A school tile opens the school's page.
  RoleChoice school;
  school.route = QStringLiteral("/school");
  school.schoolId = 7;
  vm.enter(school);
  EXPECT_EQ(visited_.last(), QStringLiteral("/school/detail/7"));
  EXPECT_EQ(SelectedSchool::instance().schoolId(), 7);
}

// The chrome's menu lists the hub's last choices but the panel entered, opens one as the hub
// does, and knows nothing of another account's panels.
TEST_F(HubTest, TheMenuListsTheOtherPanelsOfTheLastLoad) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());
  vm.retry();
  ASSERT_TRUE(test::waitUntil([&] { return vm.status() == RoleSelectionViewModel::Status::ready; }));
  const QList<RoleChoice> choices = vm.data().choices;
  ASSERT_GE(choices.size(), 5);
  // Index 3 is the trainer's tile for this account; it is the one the menu must leave out.
  vm.enter(choices[3]);
  // The menu receives new dependencies and no view model, so the last load and the entered panel
  // have to be remembered outside the view model.
  QList<PanelMenuEntry> entries = hubPanelMenuEntries(deps());
  ASSERT_EQ(entries.size(), choices.size() - 1);
  // An entry's title is the tile's title, a separator and the kind label, so a prefix is compared
  // instead of the whole text.
  for (const PanelMenuEntry& e : entries) EXPECT_FALSE(e.title.startsWith(choices[3].title)) << qPrintable(e.title);
  EXPECT_EQ(entries[0].title, choices[0].title + QStringLiteral(" · ") + choices[0].kindLabel);

  // The clinic's second branch from the menu: its own session and route, as from its tile.
  const auto branch = std::find_if(choices.begin(), choices.end(), [](const RoleChoice& c) { return c.clinicId == 5; });
  ASSERT_NE(branch, choices.end());
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const PanelMenuEntry& e) { return e.title.startsWith(branch->title); });
  ASSERT_NE(entry, entries.end());
  entry->open();
  // The wait allows the route to change some time after open() returns.
  ASSERT_TRUE(test::waitUntil([&] { return !visited_.isEmpty() && visited_.last() == QStringLiteral("/clinic"); }));
  EXPECT_EQ(ClinicSession::instance().profileToOpen(), 5);
  entries = hubPanelMenuEntries(deps());
  // The size stays the same because the trainer's tile comes back as the clinic branch drops out.
  EXPECT_EQ(entries.size(), choices.size() - 1);
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [&](const PanelMenuEntry& e) { return e.title.startsWith(branch->title); }));

  // Only the sign-in happens here, with no new load, so the remembered choices still belong to the
  // former account and must not be offered.
  signInAs(QStringLiteral("clinic"));
  EXPECT_TRUE(hubPanelMenuEntries(deps()).isEmpty()) << "the last load was another account's";
}

// "/coach/reserves?x=1" loses its query and sub-path and gives "/coach". Order and store locations
// both lead to "/dashboard", and a doubled leading slash makes no difference.
TEST(HubRoutes, PanelRouteOfInboxLocations) {
  const std::pair<const char*, const char*> cases[] = {
      {"/orders/9120?tab=new", "/dashboard"}, {"/store/comments", "/dashboard"}, {"/coach/reserves?x=1", "/coach"},
      {"//clinic/reserves", "/clinic"},       {"/driver", "/driver"},
  };
  for (const auto& [location, route] : cases) EXPECT_EQ(panelRouteOf(QString::fromLatin1(location)), QString::fromLatin1(route)) << location;
}

TEST_F(HubTest, SignOutEndsSignedOutWhateverFails) {
  signInAs(QStringLiteral("multi"));
  // The server is unreachable and the desktop notifications throw: the sign-out still completes.
  fault("/api/Account/signout", 503, 3);
  unsubscribeThrows_ = true;
  // Set beforehand so that its absence at the end shows that sign-out cleared it.
  client_->setStoreId(QStringLiteral("502"));
  RoleSelectionViewModel vm(deps());
  QSignalSpy problems(&vm, &RoleSelectionViewModel::signOutProblem);
  runTask(vm.signOut());
  EXPECT_GE(unsubscribed_, 1) << "before the server is told, and again when the session ends";
  EXPECT_EQ(visited_, QStringList{"/login"});
  EXPECT_FALSE(runTask(tokens_->readSession()).access.has_value());
  EXPECT_FALSE(client_->storeId().has_value());
  EXPECT_FALSE(vm.isSigningOut());
  // Neither the server's failure nor the throwing unsubscribe counts as a problem for the user;
  // the next test shows the failure that does.
  EXPECT_EQ(problems.count(), 0);
}

// Pins the fault where a failed token clear was swallowed and the user stayed signed in silently.
TEST_F(HubTest, SignOutReportsALocalClearThatFailed) {
  signInAs(QStringLiteral("multi"));
  // Two failed writes of the session key use up both clear attempts. The test after this one fails
  // only one write, and there the sign-out finishes without a report.
  store_.failNext(test::FakeSecureStore::Op::Write, QString::fromLatin1(TokenStorage::kSessionKey), 2);
  RoleSelectionViewModel vm(deps());
  QSignalSpy problems(&vm, &RoleSelectionViewModel::signOutProblem);
  runTask(vm.signOut());
  ASSERT_EQ(problems.count(), 1);
  EXPECT_EQ(problems.first().first().toString(), RoleSelectionViewModel::kSignOutIncomplete);
  // The user is still taken to the sign-in route, even though the stored session could not be
  // cleared.
  EXPECT_EQ(visited_, QStringList{"/login"});
}

TEST_F(HubTest, ASecondClearAttemptFinishesTheSignOut) {
  signInAs(QStringLiteral("multi"));
  store_.failNext(test::FakeSecureStore::Op::Write, QString::fromLatin1(TokenStorage::kSessionKey), 1);
  RoleSelectionViewModel vm(deps());
  QSignalSpy problems(&vm, &RoleSelectionViewModel::signOutProblem);
  runTask(vm.signOut());
  EXPECT_EQ(problems.count(), 0);
  EXPECT_FALSE(runTask(tokens_->readSession()).access.has_value());
}

// A view model that goes before its load's first turn ends that load at once, having done
// nothing: no frame of it is left waiting for a turn that may never come.
TEST_F(HubTest, ALoadWhoseOwnerGoesBeforeItsFirstTurnEndsAtOnceHavingDoneNothing) {
  signInAs(QStringLiteral("multi"));
  // A marker value: a load of this account that had got going would have changed it.
  client_->setStoreId(QStringLiteral("5"));
  auto vm = std::make_unique<RoleSelectionViewModel>(deps());
  QCoro::Task<RoleSelectionData> load = vm->load();
  EXPECT_FALSE(load.isReady());
  vm.reset();
  // No event loop runs between reset() and this check, so the load must have ended inside reset()
  // itself.
  EXPECT_TRUE(load.isReady());
  EXPECT_THROW(runTask(std::move(load)), StateError);
  EXPECT_EQ(client_->storeId(), std::optional<QString>(QStringLiteral("5"))) << "the load closed nothing";
  EXPECT_EQ(requestsTo(QStringLiteral("/api")), 0);
}

// The load is held at the clinic source while sign-out completes. When it resumes it must throw,
// and it must not put the account's store id back on the client.
TEST_F(HubTest, SignOutMakesARunningLoadStale) {
  signInAs(QStringLiteral("multi"));
  RoleSelectionViewModel vm(deps());
  delay("/api/Provider/Clinic", 300);
  QCoro::Task<RoleSelectionData> load = vm.load();
  ASSERT_TRUE(test::waitUntil([&] { return requestsTo(QStringLiteral("/api/Provider/Clinic")) > 0; }));
  runTask(vm.signOut());
  EXPECT_THROW(runTask(std::move(load)), StateError);
  EXPECT_FALSE(client_->storeId().has_value());
}

TEST_F(HubTest, AnsweringAnInvitationChangesTheNextLoad) {
  signInAs(QStringLiteral("invited"));
  RoleSelectionViewModel vm(deps());
  RoleSelectionData d = runTask(vm.load());
  ASSERT_EQ(d.invites.size(), 3);
  EXPECT_TRUE(d.choices.isEmpty());
  // The repository and the view model share only the server, so an answer becomes visible in the
  // hub through the next load.
  CollaborationRepository repository(http());
  // Accepting the clinic yields the staff tile, while declining the groomer removes the invitation
  // and adds no tile. Of three invitations, the trainer's is the one left.
  runTask(repository.respond(d.invites[1], true));   // the clinic
  runTask(repository.respond(d.invites[0], false));  // the groomer
  d = runTask(vm.load());
  EXPECT_EQ(d.invites.size(), 1);
  ASSERT_EQ(d.choices.size(), 1);
  EXPECT_EQ(d.choices[0].route, QStringLiteral("/staff"));
  // An answer to an invitation that is gone is refused by the server.
  EXPECT_THROW(runTask(repository.respond(CollaborationInvite{CollaborationKind::clinic, 1, {}, {}}, true)), std::exception);
}

}  // namespace
}  // namespace brivel
