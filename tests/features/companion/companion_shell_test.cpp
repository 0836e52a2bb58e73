/*
 * Exercises the centre, boarding and school panels from their navigation lists up to full shells
 * inside a router. The first tests call the lists, the more page and the trainer rules directly,
 * with no back end. A fixture then signs an account in and drives repositories and view models
 * over HTTP, changing stored rows or adding faults to steer the answers. The last fixture mounts
 * the three route sets in an AppRouter and RouterView and compares path, chrome and page after
 * clicks, keys and emitted signals. Tasks are run with runTask, while work started by widgets is
 * followed with waitUntil, so sign-in and faults have to be in place before the widget or load
 * that depends on them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/core/network/companion_identity_cache.h"
#include "app/core/platform/activity.h"
#include "app/core/router/app_router.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/route_rows.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/router/router_view.h"
#include "app/core/setup/panel_menu.h"
#include "app/core/setup/sign_out.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_menu_group.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/theme_mode_tile.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/companion_routes.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/companion_nav_items.h"
#include "app/features/companion/presentation/companion_shell.h"
#include "app/features/companion/presentation/pages/companion_more_page.h"
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"
#include "app/features/companion/presentation/view_models/companion_shell_view_model.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/features/provider_chrome/presentation/widgets/companion_top_bar.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"

// Lives in the global namespace, next to QString, because GoogleTest finds PrintTo by
// argument-dependent lookup. Without it a failed comparison would print a string as a container of
// characters instead of readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Flattens the items to their routes in list order, so one EXPECT_EQ checks both the content and
// the order of a table.
QStringList routesOf(const QList<CompanionNavItem>& items) {
  QStringList routes;
  for (const CompanionNavItem& item : items) routes.append(item.route);
  return routes;
}

QStringList labelsOf(const QList<CompanionNavItem>& items) {
  QStringList labels;
  for (const CompanionNavItem& item : items) labels.append(item.label);
  return labels;
}

// Grants two boarding permissions and none for schools, so a filtered list must lose finance and
// rebates on the boarding side and every entry on the school side.
ProviderMembership pansionReservesAndReviews() {
  return ProviderMembership::fromJson(QJsonObject{
      {QStringLiteral("providerId"), 7},
      {QStringLiteral("permissions"), QJsonArray{QStringLiteral("Pansion.Reserve.View"), QStringLiteral("Pansion.Review.View")}},
  });
}

// --- Navigation tables ------------------------------------------------------------------------

TEST(CompanionNavTables, CentreListsInTheirOrder) {
  EXPECT_EQ(labelsOf(companionNavItems()), (QStringList{"داشبورد مرکز", "رزروها", "خدمات", "پکیج\u200cها", "تیم مرکز", "نظرات", "مالی"}));
  EXPECT_EQ(routesOf(companionMobileNavItems()),
            (QStringList{"/companion", "/companion/reserves", "/companion/services", "/companion/finance", "/companion/more"}));
  // The first label is shorter here than in the full list, yet the icon compared below must be the
  // same one.
  EXPECT_EQ(labelsOf(companionMobileNavItems()), (QStringList{"داشبورد", "رزروها", "خدمات", "مالی", "بیشتر"}));
  EXPECT_EQ(companionMobileNavItems().at(0).icon, companionNavItems().at(0).icon);
  // Packages, team and comments are the full list's entries that the mobile bar leaves out.
  // Settings is in neither of those two lists, so on a phone it is reached from here.
  EXPECT_EQ(routesOf(companionMoreNavItems()),
            (QStringList{"/companion/packages", "/companion/team", "/companion/comments", "/companion/settings"}));
  // The same picture in every table.
  EXPECT_EQ(pansionNavItems().at(1).icon, companionNavItems().at(1).icon);
  // Indexes follow each list's own order: finance is at 2 for schools and 6 for the centre, while
  // rebates are at 3 for schools and 4 for boarding. Inserting an entry shifts these pairs.
  EXPECT_EQ(schoolNavItems().at(2).icon, companionNavItems().at(6).icon);
  EXPECT_EQ(schoolNavItems().at(3).icon, pansionNavItems().at(4).icon);
}

// One acting object serves both cases, and each enter() replaces the membership before the lists
// are read again. An empty membership leaves the lists whole. The centre's list takes no acting
// object, so it stays at seven entries throughout.
TEST(CompanionNavTables, ActingFiltersOnlyTheBoardingAndSchoolLists) {
  ProviderActing acting;
  struct Case {
    const char* name;
    std::optional<ProviderMembership> membership;
    QStringList pansion;
    QStringList school;
  };
  const Case cases[] = {
      {"acting for nobody", std::nullopt,
       {"/pansion", "/pansion/reserves", "/pansion/finance", "/pansion/comments", "/pansion/rebates"},
       {"/school", "/school/reserves", "/school/finance", "/school/rebates"}},
      {"reserves and reviews of boarding only", pansionReservesAndReviews(),
       {"/pansion", "/pansion/reserves", "/pansion/comments"},
       {}},
  };
  for (const Case& c : cases) {
    acting.enter(c.membership);
    EXPECT_EQ(routesOf(pansionNavItems(&acting)), c.pansion) << c.name;
    // With no school permission even the /school root goes, while the /pansion root stays beside
    // the two permitted boarding pages.
    EXPECT_EQ(routesOf(schoolNavItems(&acting)), c.school) << c.name;
    EXPECT_EQ(companionNavItems().size(), 7) << c.name;
  }
}

// --- More page -------------------------------------------------------------------------------

TEST(CompanionMorePage, GroupsThenTheThemeTileAndRowsOpenTheirRoutes) {
  QStringList opened;
  // The page reports a chosen row through this callback, so its routes can be recorded without a
  // router.
  CompanionMorePage page([&](const QString& route) { opened.append(route); });
  const auto groups = page.findChildren<AppMenuGroup*>();
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups.at(0)->rowCount(), 3);
  EXPECT_EQ(groups.at(1)->rowCount(), 1);
  EXPECT_NE(page.findChild<ThemeModeTile*>(), nullptr);
  const QList<ProviderMoreGroup> data = companionMoreGroups();
  EXPECT_EQ(data.at(0).title, QStringLiteral("مدیریت مرکز"));
  EXPECT_EQ(data.at(1).title, QStringLiteral("تنظیمات"));
  EXPECT_EQ(data.at(1).rows.at(0).item.label, QStringLiteral("تنظیمات مرکز"));
  EXPECT_EQ(data.at(0).rows.at(2).subtitle, QStringLiteral("مشاهده و مدیریت نظر کاربران"));
  // Row 2 is the third row of the first group, comments. Using Return also shows that rows work
  // from the keyboard.
  QTest::keyClick(groups.at(0)->row(2), Qt::Key_Return);
  EXPECT_EQ(opened, QStringList{QStringLiteral("/companion/comments")});
}

// --- Capabilities ----------------------------------------------------------------------------

TEST(CompanionCapabilitiesRules, TrainerTestAndSetNotifications) {
  struct Texts {
    QList<std::optional<QString>> texts;
    bool trainer;
  };
  // One matching text among several is enough, and a missing text is passed over. Letter case does
  // not matter, and a match may sit inside a longer word, as in "Coaching". An empty list is no
  // trainer.
  const Texts texts[] = {
      {{QStringLiteral("Dog Trainer")}, true},
      {{std::nullopt, QStringLiteral("TRAINER")}, true},
      {{QStringLiteral("مربی حیوانات")}, true},
      {{QStringLiteral("Coaching")}, true},
      {{QStringLiteral("پانسیون"), std::nullopt}, false},
      {{}, false},
  };
  for (const Texts& t : texts) EXPECT_EQ(CompanionCapabilities::matchesTrainer(t.texts), t.trainer);

  CompanionCapabilities capabilities;
  QSignalSpy spy(&capabilities, &CompanionCapabilities::changed);
  capabilities.set(false);  // first answer: notifies even though the value did not move
  capabilities.set(false);
  capabilities.set(true);
  capabilities.set(true);
  // The four calls give 1 + 0 + 1 + 0 signals: the first answer and the move to true count, the
  // two repeats do not.
  EXPECT_EQ(spy.count(), 2);
  EXPECT_TRUE(capabilities.loaded());
  EXPECT_TRUE(capabilities.isTrainer());
}

// --- Over the stand-in back end ----------------------------------------------------------------

class CompanionShellBackendTest : public test::DioClientFixture {
 protected:
  // The base fixture is set up first, then every test gets a fresh identity cache, so no centre id
  // is carried over from an earlier test.
  void SetUp() override {
    DioClientFixture::SetUp();
    cache_ = std::make_unique<CompanionIdentityCache>(preferences_);
  }

  // Each call builds a new repository over the same client and the same cache, so a centre id
  // stored through one is seen by the next. The fixture keeps ownership of the cache, and a
  // repository must not be used after it.
  std::shared_ptr<CompanionRepository> repository() { return std::make_shared<CompanionRepository>(http(), cache_.get()); }

  // Counts over the whole request log, ignoring the case of the path. Nothing here clears the log,
  // so later counts in a test include the earlier requests.
  int requestsTo(const QString& path) const {
    int n = 0;
    for (const auto& r : backend().requestLog())
      if (r.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }

  // Replaces the whole table, seeded rows included, so a test sees just the rows it passes in.
  void replaceTypes(QList<QJsonObject> rows) { backend().store().replace(QStringLiteral("companion_types"), rows); }

  // Declared before cache_, which is built from it, so that it is destroyed after it.
  test::FakePreferences preferences_;
  std::unique_ptr<CompanionIdentityCache> cache_;
};

// Takes the row by value and adds the nested type name to that copy. An empty row therefore
// becomes one with a type but no centre.
QJsonObject typeRow(QJsonObject row, const QString& typeName) {
  row.insert(QStringLiteral("type"), QJsonObject{{QStringLiteral("name"), typeName}});
  return row;
}

TEST_F(CompanionShellBackendTest, TrainerAnswerSkipsOtherCentresRows) {
  signInAs(QStringLiteral("companion"));
  // The seed: centre 301 has a trainer type.
  EXPECT_TRUE(runTask(repository()->loadIsTrainer()));
  // The load has just finished, so its type request is the last one in the log.
  const auto query = backend().requestLog().last().query;
  EXPECT_TRUE(query.contains({QStringLiteral("CompanionId"), QStringLiteral("301")}));
  EXPECT_TRUE(query.contains({QStringLiteral("Available"), QStringLiteral("true")}));
  // The demo's control turns that row off, leaving a centre that keeps medical files.
  const auto setType = [](int id, bool available) {
    return sendJson("POST", api(QStringLiteral("/__control/companion/type")),
                    QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("available"), available}}).status;
  };
  EXPECT_EQ(setType(2, false), 200);
  EXPECT_FALSE(runTask(repository()->loadIsTrainer()));
  // An unknown row id is refused with 400, which shows that the 200 above came from a row that was
  // really found.
  EXPECT_EQ(setType(99, false), 400);

  struct Case {
    const char* name;
    QList<QJsonObject> rows;
    bool trainer;
  };
  // In the first case the trainer row belongs to centre 302, given as a nested id, so the answer
  // for 301 stays false. In the third the centre id is text, "301", and the word sits in the row's
  // own label with no type object; that still counts.
  const Case cases[] = {
      {"another centre's trainer row, nested id", {typeRow({{"companionId", 301}}, "پانسیون"), typeRow({{"companion", QJsonObject{{"id", 302}}}}, "Trainer")}, false},
      {"a row without a centre counts", {typeRow({}, "مربی")}, true},
      {"the row's own label", {QJsonObject{{"companionId", "301"}, {"label", "Coach"}}}, true},
      {"no rows", {}, false},
  };
  for (const Case& c : cases) {
    replaceTypes(c.rows);
    EXPECT_EQ(runTask(repository()->loadIsTrainer()), c.trainer) << c.name;
  }
}

TEST_F(CompanionShellBackendTest, IdentityOfTheCentreOfASchoolAndOfAnAccountWithoutCentre) {
  signInAs(QStringLiteral("companion"));
  const CompanionIdentity centre = runTask(repository()->loadIdentity());
  EXPECT_EQ(centre.name, QStringLiteral("مرکز خدمات پت رضا"));
  EXPECT_TRUE(centre.approved);
  // Loading the identity also leaves the centre's id in the cache.
  EXPECT_EQ(cache_->read(), 301);

  // The centre remembered for the last account is forgotten at every session's end.
  cache_->clear();
  signInAs(QStringLiteral("pansion"));
  // An account without a centre gets the placeholder identity rather than an error, whereas the
  // trainer question below has no sensible answer without a centre id and throws.
  EXPECT_EQ(runTask(repository()->loadIdentity()), CompanionRepository::placeholderIdentity());
  EXPECT_THROW(runTask(repository()->loadIsTrainer()), StateError) << "no centre id";

  signInAs(QStringLiteral("school"));
  const CompanionSchool school = runTask(CompanionSchoolRepository(http()).loadSchool(1));
  EXPECT_EQ(school.name, QStringLiteral("مدرسه تربیت سگ نوری"));
  EXPECT_TRUE(school.approve);
  // Another provider's school: refused, and not in the account's list either.
  EXPECT_ANY_THROW(runTask(CompanionSchoolRepository(http()).loadSchool(2)));
  EXPECT_ANY_THROW(runTask(CompanionSchoolRepository(http()).loadSchool(99)));
}

TEST_F(CompanionShellBackendTest, OneSharedTrainerLoadRetriedAfterAFailure) {
  signInAs(QStringLiteral("companion"));
  CompanionCapabilities capabilities;
  // The fault is spent by a single request: nothing removes it, and the retry further down
  // succeeds.
  backend::FaultRule fail;
  fail.path = QStringLiteral("/api/Companion/CompanionType");
  fail.status = 500;
  fail.body = QByteArray("{}");
  backend().addFault(fail);
  auto repo = repository();
  // The captured repository lives in the lambda object, not in the coroutine's frame, so the
  // loader has to outlive the loads it starts. Here it is a local that lasts to the end of the
  // test.
  const CompanionCapabilities::Loader load = [repo]() -> QCoro::Task<bool> { co_return co_await repo->loadIsTrainer(); };
  auto first = capabilities.ensureLoaded(load);
  // Asked before the event loop has run, so the first request is still open and this call joins it
  // instead of sending another.
  auto second = capabilities.ensureLoaded(load);
  EXPECT_FALSE(runTask(std::move(first)));
  EXPECT_FALSE(runTask(std::move(second)));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Companion/CompanionType")), 1) << "both callers share one request";
  // A failed load answers false to its callers but is not remembered as an answer. That is what
  // lets the next call try again.
  EXPECT_FALSE(capabilities.loaded());

  EXPECT_TRUE(runTask(capabilities.ensureLoaded(load)));
  EXPECT_TRUE(capabilities.loaded());
  EXPECT_TRUE(runTask(capabilities.ensureLoaded(load)));
  // Two in total: the failed request and the successful retry. The third call is answered from
  // memory.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Companion/CompanionType")), 2) << "a loaded answer is not asked again";
}

// A load whose answers the test releases in any order.
class IdentityGate : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  // A coroutine waiting on this signal resumes when the test emits it. An emission nobody is
  // waiting for is lost, so the load must have started first.
  void opened();
};

// The fault: after a school change the first school's identity could arrive last and stay.
TEST_F(CompanionShellBackendTest, TheNewestIdentityLoadWinsWhicheverAnswersLast) {
  signInAs(QStringLiteral("school"));
  CompanionCapabilities capabilities;
  // Gives the capabilities an answer in advance, so the model has no trainer question to ask and
  // just the gated identity loads matter.
  capabilities.set(false);
  IdentityGate gateA, gateB;
  int calls = 0;
  auto loader = [&]() -> QCoro::Task<std::optional<CompanionIdentity>> {
    // The number is copied before the wait. By the time a gate opens, calls is already 2, and
    // reading it then would make both loads look like the second.
    const int call = ++calls;
    IdentityGate* gate = call == 1 ? &gateA : &gateB;
    co_await qCoro(gate, &IdentityGate::opened);
    co_return CompanionIdentity{call == 1 ? QStringLiteral("قدیمی") : QStringLiteral("تازه"), std::nullopt, call == 2};
  };
  // With a loader given, the identity comes from it; the next test passes an empty one and gets
  // the repository's identity.
  CompanionShellViewModel model(repository(), loader, &capabilities);
  QSignalSpy loaded(&model, &CompanionShellViewModel::loaded);
  // The two loads overlap on purpose: the first waits on gateA, the second on gateB. Their tasks
  // are not kept, so the test follows them through the loaded signal.
  model.load();
  model.load();
  Q_EMIT gateB.opened();
  ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
  EXPECT_EQ(model.identity().name, QStringLiteral("تازه"));
  // The outdated answer still emits loaded, which tells the test it has been handled. The count
  // reaches 2 while the name must stay that of the second load.
  Q_EMIT gateA.opened();
  ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
  EXPECT_EQ(model.identity().name, QStringLiteral("تازه"));
}

TEST_F(CompanionShellBackendTest, AFailedIdentityKeepsWhatWasShown) {
  signInAs(QStringLiteral("companion"));
  CompanionCapabilities capabilities;
  CompanionShellViewModel model(repository(), {}, &capabilities);
  runTask(model.load());
  EXPECT_EQ(model.identity().name, QStringLiteral("مرکز خدمات پت رضا"));
  // Loading the model also answers the trainer question in the shared capabilities.
  EXPECT_TRUE(capabilities.isTrainer());
  backend::FaultRule fail;
  fail.path = QStringLiteral("/api/EndUser/CurrentUser");
  fail.status = 500;
  fail.body = QByteArray("{}");
  backend().addFault(fail);
  runTask(model.load());
  // The name from the first load stays; a failed reload must not fall back to the placeholder.
  EXPECT_EQ(model.identity().name, QStringLiteral("مرکز خدمات پت رضا"));
}

TEST_F(CompanionShellBackendTest, TopBarShowsTheUserOrKeepsItsDefault) {
  struct Case {
    const char* name;
    QJsonObject patch;
    bool fail;
    const char* shown;
  };
  const Case cases[] = {
      {"names of the user", {}, false, "رضا حسینی"},
      {"no names at all", {{"firstName", QJsonValue::Null}, {"lastName", QJsonValue::Null}}, false, "کاربر بریول"},
      {"a failed read", {}, true, "کاربر بریول"},
  };
  for (const Case& c : cases) {
    // The reset comes before sign-in, patch and fault, so each case prepares its own data after
    // it. The null names of the second case should not be what makes the third show the default.
    backend().reset();
    signInAs(QStringLiteral("companion"));
    if (!c.patch.isEmpty()) backend().store().update(QStringLiteral("accounts"), 1005, c.patch);
    if (c.fail) {
      backend::FaultRule fail;
      fail.path = QStringLiteral("/api/EndUser/CurrentUser");
      fail.status = 503;
      fail.body = QByteArray("{}");
      backend().addFault(fail);
    }
    CompanionTopBar bar(QStringLiteral("داشبورد"), {}, &http());
    // The bar starts reading the user when it is built, so patches and faults must be ready before
    // that. Attaching the spy afterwards works because the answer arrives later, through the event
    // loop.
    QSignalSpy loaded(&bar, &CompanionTopBar::userLoaded);
    // The signal also comes after a failed read, so the same wait serves all three cases.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; })) << c.name;
    EXPECT_EQ(bar.displayName(), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_TRUE(bar.pictureUrl().isEmpty()) << c.name << ": a user without a picture keeps the icon";
  }
}

// --- The shell in a router ----------------------------------------------------------------------

class CompanionShellRouterTest : public CompanionShellBackendTest {
 protected:
  // Wires the fixture's own objects into the services. A test that wants another one must change
  // services_ before start(), which passes it to the route builders.
  void SetUp() override {
    CompanionShellBackendTest::SetUp();
    services_.client = &http();
    services_.capabilities = &capabilities_;
    services_.selectedSchool = &school_;
    services_.acting = &acting_;
    services_.pending = &pending_;
  }
  void TearDown() override {
    // The view is built on the router, so it goes first and the router last, after the remaining
    // loads have ended.
    view_.reset();
    // Loads the shells started end before the client they use goes: a load may send its next
    // request a moment after the previous one ended, so idle has to hold for a while.
    int calm = 0;
    EXPECT_TRUE(waitUntil([&] {
      // One busy check sets the streak back to 0, so nineteen idle checks followed by a busy one
      // do not count; twenty in a row are needed.
      calm = Activity::instance().isIdle() ? calm + 1 : 0;
      return calm >= 20;
    }));
    router_.reset();
  }

  // Signs in before the router exists, since the router asks for the session. All three panels'
  // routes are present whatever the account, which is why a centre's account can open /pansion and
  // /school below.
  void start(const QString& account, QSize size) {
    signInAs(account);
    RouteTable table;
    appendRoutes(table, boardingRoutes(services_));
    appendRoutes(table, schoolRoutes(services_));
    appendRoutes(table, companionRoutes(services_));
    // The session is passed as a callback rather than a value, so the router can read the state
    // current at the time it asks.
    router_ = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_->readSession(); }, acting_);
    view_ = std::make_unique<RouterView>(*router_);
    view_->resize(size);
    view_->show();
    settle();
  }

  void settle() { EXPECT_TRUE(waitUntil([&] { return !router_->isNavigating(); })); }
  void go(const QString& location) {
    router_->go(location);
    settle();
    // Handles events posted by the finished navigation, so that checks on visibility and geometry
    // see the new page.
    QCoreApplication::processEvents();
  }
  // Gives null when there is no shell or it is of another type. Fetch it again after moving to
  // another panel, because the shell may have been replaced.
  ProviderShell* shell() const { return qobject_cast<ProviderShell*>(view_->currentShell()); }
  // Placeholder pages give their own name, other pages their class name with its namespace, such
  // as "brivel::CompanionMorePage". Without a page the result is empty.
  QString pageName() const {
    auto* page = qobject_cast<PlaceholderPage*>(view_->currentPage());
    if (page) return page->pageName();
    return view_->currentPage() ? QString::fromLatin1(view_->currentPage()->metaObject()->className()) : QString();
  }

  CompanionCapabilities capabilities_;
  SelectedSchool school_;
  ProviderActing acting_;
  // A count the test sets by hand. When services_.pending is null the shells use the shared
  // CompanionPendingReservesViewModel instead.
  ProviderBadgeCount pending_;
  CompanionShellServices services_;
  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<RouterView> view_;
};

TEST_F(CompanionShellRouterTest, WhichBarsShowOverRootsWidthsAndLocations) {
  struct Case {
    const char* location;
    int width;
    bool sidebar, homeBar, header, bottomNav;
  };
  // The sidebar layout starts at 1024, so 1023 is the first width below it. Narrow roots show the
  // home bar and deeper pages the header. The bottom bar is missing from the wizards and from
  // /school/courses/0 but present on /school/course/7, so the similar paths must not be confused.
  const Case cases[] = {
      {"/companion", 1280, true, false, false, false},
      {"/companion", 1024, true, false, false, false},
      {"/companion", 1023, false, true, false, true},
      {"/companion/services", 400, false, false, true, true},
      {"/companion/services/new", 400, false, false, true, true},
      {"/pansion", 400, false, true, false, true},
      {"/pansion/wizard", 400, false, false, true, false},
      {"/school/wizard", 400, false, false, true, false},
      {"/school/courses/0", 400, false, false, true, false},
      {"/school/course/7", 400, false, false, true, true},
      {"/school/course/7", 1280, true, false, false, false},
  };
  start(QStringLiteral("companion"), {1280, 720});
  for (const Case& c : cases) {
    // The first three cases share one location, so there the width alone has to switch the chrome.
    view_->resize(c.width, 720);
    go(QString::fromLatin1(c.location));
    ProviderShell* s = shell();
    ASSERT_NE(s, nullptr) << c.location;
    const QString where = QStringLiteral("%1 at %2").arg(QLatin1String(c.location)).arg(c.width);
    // A part of the chrome that the current layout does not have may be null, which counts as not
    // shown. The top bar is held to the same expectation as the sidebar, because the two appear
    // together.
    EXPECT_EQ(s->sidebar() && s->sidebar()->isVisible(), c.sidebar) << where.toStdString();
    EXPECT_EQ(s->topBar() && s->topBar()->isVisible(), c.sidebar) << where.toStdString();
    const bool homeShown = s->homeBar() && s->floatingChrome() && s->homeBar()->isVisible();
    const bool headerShown = s->header() && s->header()->isVisible();
    EXPECT_EQ(homeShown, c.homeBar) << where.toStdString();
    EXPECT_EQ(headerShown, c.header) << where.toStdString();
    // Tests for existence, not visibility: where the bar does not belong, the shell has none at
    // all.
    EXPECT_EQ(s->bottomNavigation() != nullptr, c.bottomNav) << where.toStdString();
    if (s->floatingChrome()) {
      EXPECT_TRUE(s->floatingChrome()->isAncestorOf(view_->currentPage())) << where.toStdString();
    }
  }
}

TEST_F(CompanionShellRouterTest, EverySidebarEntryReachesItsPageAndTheChromeStays) {
  start(QStringLiteral("companion"), {1280, 720});
  const struct {
    const char* root;
    QList<CompanionNavItem> items;
  } roots[] = {{"/companion", companionNavItems()}, {"/pansion", pansionNavItems(&acting_)}, {"/school", schoolNavItems(&acting_)}};
  for (const auto& root : roots) {
    go(QString::fromLatin1(root.root));
    // Read after entering the root, since each panel brings its own shell. QPointer becomes null
    // when its object is deleted, so a rebuilt sidebar is noticed in the loop instead of being
    // used after its end.
    QPointer<ProviderShell> s = shell();
    ASSERT_TRUE(s);
    QPointer<CompanionSidebar> sidebar = s->sidebar();
    for (int i = 0; i < root.items.size(); ++i) {
      // Sidebar entries and items share their order, so index i names the same entry in both.
      QTest::mouseClick(sidebar->entries().at(i), Qt::LeftButton);
      settle();
      QCoreApplication::processEvents();
      EXPECT_EQ(router_->path(), root.items.at(i).route);
      EXPECT_TRUE(sidebar) << "a change inside the shell keeps the chrome";
      EXPECT_TRUE(sidebar->isSelected(i)) << root.items.at(i).route.toStdString();
      EXPECT_FALSE(pageName().isEmpty());
    }
  }
  go(QStringLiteral("/companion/packages"));
  // The settings button is separate from the entries, so the loop above does not reach it. Its
  // signal is raised directly.
  shell()->sidebar()->settingsButton()->pressed();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/companion/settings"));
}

TEST_F(CompanionShellRouterTest, BottomBarReachesItsPagesTheMorePageAndShowsTheBadge) {
  start(QStringLiteral("companion"), {400, 800});
  go(QStringLiteral("/companion"));
  ASSERT_NE(shell()->bottomNavigation(), nullptr);
  // Remembered to show that a new count updates the badge in place and leaves the page widget
  // alone.
  QWidget* page = view_->currentPage();
  pending_.setCount(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(shell()->bottomNavigation()->badgeCount(), 3);
  EXPECT_EQ(view_->currentPage(), page) << "the count does not rebuild the page";

  const QList<CompanionNavItem>& items = companionMobileNavItems();
  // Runs backwards because the first page is the one already shown: tapping 4, 3, 2, 1, 0 makes
  // every tap a real change of page.
  for (int i = items.size() - 1; i >= 0; --i) {
    shell()->bottomNavigation()->bar()->tapped(i);
    settle();
    EXPECT_EQ(router_->path(), items.at(i).route);
    EXPECT_EQ(shell()->bottomNavigation()->selectedIndex(), i);
  }
  go(QStringLiteral("/companion/more"));
  EXPECT_EQ(pageName(), QStringLiteral("brivel::CompanionMorePage"));
  auto* groups = view_->currentPage()->findChild<AppMenuGroup*>();
  ASSERT_NE(groups, nullptr);
  // Row 1 of the first group is the team page. It has no entry of its own in the bottom bar, hence
  // the index of "more" below.
  QTest::keyClick(groups->row(1), Qt::Key_Return);
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/companion/team"));
  EXPECT_EQ(shell()->bottomNavigation()->selectedIndex(), 4) << "a more page keeps 'more' selected";
}

TEST_F(CompanionShellRouterTest, BackTargetsAndTheBackKeyAndMouseButton) {
  struct Case {
    const char* location;
    const char* back;
  };
  // The target depends on the path, not on the pages visited: a form returns to its list, even
  // from two segments down as with 12/edit, a section returns to its panel's root, and a root
  // returns to /profiles.
  const Case cases[] = {
      {"/companion/services/new", "/companion/services"}, {"/companion/services/12/edit", "/companion/services"},
      {"/school/detail/3", "/school"},                   {"/school/reserves", "/school"},
      {"/companion/team", "/companion"},                  {"/pansion/finance", "/pansion"},
      {"/companion", "/profiles"},                        {"/school", "/profiles"},
  };
  start(QStringLiteral("companion"), {400, 800});
  for (const Case& c : cases) {
    go(QString::fromLatin1(c.location));
    EXPECT_EQ(shell()->backTarget(router_->path()), QLatin1String(c.back)) << c.location;
  }

  go(QStringLiteral("/companion/team"));
  shell()->header()->findChild<AppIconButton*>(QStringLiteral("headerBack"))->pressed();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/companion"));

  go(QStringLiteral("/companion/services/12/edit"));
  // Built by hand as a release of the mouse's back button. The set of held buttons is empty,
  // because after the release none is down.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view_->currentPage(), &release);
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/companion/services"));

  // Key sequences go to the active window and the focused widget, so both are set before the key
  // is sent.
  view_->activateWindow();
  QApplication::setActiveWindow(view_.get());
  view_->currentPage()->setFocus();
  // The platform's own Back key binding.
  const QList<QKeySequence> backKeys = QKeySequence::keyBindings(QKeySequence::Back);
  // The bindings depend on the platform and may be an empty list, on which first() must not be
  // called.
  ASSERT_FALSE(backKeys.isEmpty());
  QTest::keySequence(view_->currentPage(), backKeys.first());
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/companion"));
}

// The name chip jumped to the panel selection; it opens a menu, by keyboard too, with the panel
// selection and signing out (asked first).
TEST_F(CompanionShellRouterTest, TheNameChipOpensAMenuOfPanelsAndSigningOut) {
  int signedOut = 0;
  // Puts a counter in place of the app's sign-out step. It refers to a local variable, so the test
  // has to uninstall it before returning.
  installSignOut([&signedOut]() -> QCoro::Task<void> {
    ++signedOut;
    co_return;
  });
  start(QStringLiteral("companion"), {1280, 720});
  // Created after start(), which makes the view. As a local it is gone before TearDown destroys
  // that view.
  WindowOverlayHost host(view_.get());
  go(QStringLiteral("/companion"));
  auto* chip = shell()->findChild<QWidget*>(QStringLiteral("topBarUser"));
  ASSERT_NE(chip, nullptr);
  EXPECT_TRUE(chip->focusPolicy() & Qt::TabFocus);
  // Looks the popup up afresh each time and accepts just a visible one, since closed popups may
  // still be children of the chip. It captures chip by reference and so follows the later
  // reassignments.
  const auto menu = [&]() -> AppOverflowPopup* {
    for (AppOverflowPopup* p : chip->findChildren<AppOverflowPopup*>())
      if (p->isVisible()) return p;
    return nullptr;
  };
  QTest::keyClick(chip, Qt::Key_Return);
  ASSERT_NE(menu(), nullptr);
  ASSERT_EQ(menu()->entryCount(), 2);
  EXPECT_EQ(menu()->entryLabel(0), CompanionTopBar::kPanelsEntry);
  EXPECT_EQ(menu()->entryLabel(1), CompanionTopBar::kSignOutEntry);
  EXPECT_EQ(router_->path(), QStringLiteral("/companion"));  // opening the menu goes nowhere
  Q_EMIT menu()->chosen(0);
  ASSERT_TRUE(waitUntil([&] { return router_->path() == QStringLiteral("/profiles"); }));

  // The user's other panels come first, each opened by its own steps.
  int opened = 0;
  // The outer function supplies the entries when a menu is built; the inner one runs when its
  // entry is chosen. Both use the local counter, which is why the provider is removed again below.
  installPanelMenu([&opened] { return QList<PanelMenuEntry>{{QStringLiteral("کلینیک بهار · کلینیک"), [&opened] { ++opened; }}}; });
  go(QStringLiteral("/companion"));
  // The test has been to /profiles in between, so the old chip may be gone with its shell.
  chip = shell()->findChild<QWidget*>(QStringLiteral("topBarUser"));
  QTest::keyClick(chip, Qt::Key_Return);
  ASSERT_NE(menu(), nullptr);
  // The extra panel shifts the fixed entries by one: 0 is the clinic, 1 the panel selection, 2
  // signing out.
  ASSERT_EQ(menu()->entryCount(), 3);
  EXPECT_EQ(menu()->entryLabel(0), QStringLiteral("کلینیک بهار · کلینیک"));
  EXPECT_EQ(menu()->entryLabel(1), CompanionTopBar::kPanelsEntry);
  Q_EMIT menu()->chosen(0);
  ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
  installPanelMenu({});

  go(QStringLiteral("/companion"));
  chip = shell()->findChild<QWidget*>(QStringLiteral("topBarUser"));
  QTest::keyClick(chip, Qt::Key_Space);
  ASSERT_NE(menu(), nullptr);
  // With the panel provider removed the menu is back to two entries, so index 1 is signing out
  // again.
  Q_EMIT menu()->chosen(1);
  AppButton* accept = nullptr;
  // The assignment inside the condition keeps the button once it is found, and the wait goes on
  // until the dialog is really visible.
  ASSERT_TRUE(waitUntil([&] { return (accept = view_->findChild<AppButton*>(QStringLiteral("confirmAccept"))) != nullptr && accept->isVisible(); }));
  EXPECT_EQ(signedOut, 0);  // nothing before the answer
  Q_EMIT accept->pressed();
  ASSERT_TRUE(waitUntil([&] { return signedOut == 1; }));
  installSignOut({});
}

TEST_F(CompanionShellRouterTest, SchoolEntryOpensTheSelectedSchoolAndTheCurrentEntryStays) {
  start(QStringLiteral("school"), {1280, 720});
  go(QStringLiteral("/school/reserves"));
  shell()->navigateTo(QStringLiteral("/school"));
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/school"));

  QWidget* page = view_->currentPage();
  shell()->navigateTo(QStringLiteral("/school"));
  settle();
  // The path would be /school either way, so the page widget is what reveals an unwanted
  // navigation.
  EXPECT_EQ(view_->currentPage(), page) << "the entry of the page shown does not navigate";

  // Before a school is chosen the chrome names the account's schools, not a centre.
  EXPECT_TRUE(waitUntil([&] { return shell()->identityModel()->identity().name == QStringLiteral("مدرسه\u200cهای من"); }))
      << qPrintable(shell()->identityModel()->identity().name);
  EXPECT_TRUE(shell()->identityModel()->identity().approved) << "school 1 is approved";

  // With a school selected, the same /school entry now leads to that school's detail page.
  school_.open(1);
  shell()->navigateTo(QStringLiteral("/school"));
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/school/detail/1"));
  // The selected school's identity comes to the chrome.
  EXPECT_TRUE(waitUntil([&] { return shell()->identityModel()->identity().name == QStringLiteral("مدرسه تربیت سگ نوری"); }));
}

TEST_F(CompanionShellRouterTest, IdentityUserAndPendingCountFollowTheShell) {
  auto& pending = CompanionPendingReservesViewModel::instance();
  // Must come before start() so that the shell uses the shared count, whose running state this
  // test checks.
  services_.pending = nullptr;
  start(QStringLiteral("companion"), {1280, 720});
  go(QStringLiteral("/companion"));
  EXPECT_TRUE(pending.isRunning());
  // The name, the user and the trainer answer come from separate requests that may finish in any
  // order, so each has its own wait.
  EXPECT_TRUE(waitUntil([&] { return shell()->sidebar()->findChild<AppText*>(QStringLiteral("sidebarName"))->text() == QStringLiteral("مرکز خدمات پت رضا"); }));
  EXPECT_TRUE(waitUntil([&] { return shell()->topBar()->displayName() == QStringLiteral("رضا حسینی"); }));
  EXPECT_EQ(shell()->sidebar()->findChild<StatusBadge*>(QStringLiteral("sidebarApproval"))->label(), QStringLiteral("تأیید شده"));
  EXPECT_TRUE(waitUntil([&] { return capabilities_.loaded() && capabilities_.isTrainer(); }));
  go(QStringLiteral("/pansion"));
  // A plain processEvents() does not deliver deferred deletions. Sending them by hand makes sure a
  // centre shell queued for deletion is gone before its count is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(pending.isRunning()) << "the count runs only while the centre's shell is shown";
}

}  // namespace
}  // namespace brivel

#include "companion_shell_test.moc"
