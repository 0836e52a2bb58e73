/*
 * Runs the role hub against the test backend, from loading an account to entering a panel. The
 * fixture signs in, builds the page in its own window and records the locations the page asks for;
 * overlays go to a recording host that the test answers by hand. One test puts the page on the
 * application's route table, to follow a tile into its panel's shell. The later tests cover the
 * inbox: badges on tiles, the activity sheet, and what must survive when a page or sheet is
 * deleted while work is still under way. Replies arrive asynchronously, so tests wait on
 * conditions before they look.
 */
#include "app/features/auth/presentation/pages/role_selection_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/activity.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/router/app_router.h"
#include "app/routes/app_routes.h"
#include "app/core/router/router_view.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/auth/presentation/widgets/collaboration_invite_card.h"
#include "app/features/auth/presentation/widgets/role_activity_card.h"
#include "backend/routes/routes.h"
#include "app/features/auth/presentation/widgets/role_tile.h"
#include "app/features/clinic/data/clinic_session.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::RecordingOverlayHost;

// The assertion leaves just this helper when the widget is missing; the calling test is marked
// failed but carries on with its next line. The click goes to the inner Pressable because that
// child is what handles the press.
void tap(QWidget* pressSurfaceOwner) {
  ASSERT_NE(pressSurfaceOwner, nullptr);
  QTest::mouseClick(pressSurfaceOwner->findChild<Pressable*>(), Qt::LeftButton);
}

TEST(RoleTileGrid, ColumnsFollowTheWidth) {
  struct Case {
    int width, count, columns;
  };
  // Columns never exceed the number of tiles in these rows (2000 wide with 1 tile gives 1) and
  // stop at 4 for nine tiles. At 600 two tiles fit side by side; at 500 and 279 the grid falls
  // back to one column.
  const Case cases[] = {{1000, 3, 3}, {500, 3, 1}, {2000, 1, 1}, {2000, 9, 4}, {279, 4, 1}, {600, 5, 2}};
  for (const Case& c : cases) EXPECT_EQ(roleGridColumns(c.width, c.count), c.columns) << c.width << " " << c.count;
  // Two gaps of 12 lie between three tiles: (1000 - 24) / 3 = 325.33.
  EXPECT_NEAR(roleTileWidth(1000, 3), 325.33, 0.01);
  EXPECT_EQ(branchLabel(2), QStringLiteral("شعبه ۲"));
}

class HubPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // Animations jump to their end, so tests need not wait for them.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    cache_ = std::make_unique<CompanionIdentityCache>(preferences_);
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1000, 800);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
    // The tour runner is reached through a global instance, so the page picks up this one, which
    // runs on the manual clock.
    tour::CoachRunner::useInstance(&runner_);
  }
  void TearDown() override {
    // Requests still in flight (the sections load on their own) finish before the page goes.
    test::waitUntil([] { return Activity::instance().isIdle(); });
    // Polling stops first, so that no new fetch can start while the running one is waited for.
    if (inbox_) {
      // So does the inbox's fetch: it runs on the fixture's client.
      inbox_->stopPolling();
      test::waitUntil([this] { return !inbox_->isLoading(); });
    }
    // The window owns the page and deletes it on the next line, so the raw pointer is cleared
    // beforehand. The inbox goes after the window because the page holds a plain pointer to it.
    page_ = nullptr;
    window_.reset();
    inbox_.reset();
    // The tour's start delays end, and find their hosts gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The runner is a member of this fixture; leaving it installed would give the next test a
    // dangling global. The hook below is global as well and is cleared for the same reason.
    tour::CoachRunner::useInstance(nullptr);
    DioClient::actingForbiddenHook = nullptr;
  }

  RoleSelectionPage* open(const QString& account) {
    signInAs(account);
    RoleSelectionDeps d;
    d.dio = client_.get();
    d.tokens = tokens_.get();
    d.acting = &acting_;
    d.identityCache = cache_.get();
    d.inbox = inbox_.get();
    // Locations are recorded and not followed, so the page stays where it is after a tile is
    // tapped.
    d.goTo = [this](const QString& location) { visited_.append(location); };
    // The window becomes the parent and owner. A test that opens a second page deletes the first
    // one itself.
    page_ = new RoleSelectionPage(d, window_.get());
    page_->resize(window_->size());
    window_->show();
    EXPECT_TRUE(ready());
    return page_;
  }
  // True once loading has ended, and that includes a failed load; a test that needs success has to
  // check the status or the grid.
  bool ready() {
    return test::waitUntil([this] { return page_->viewModel().status() != RoleSelectionViewModel::Status::loading; });
  }
  QStringList toastTexts() const {
    QStringList out;
    // The pointers turn null when a toast is deleted, so the list holds the messages of toasts
    // that still exist.
    for (const QPointer<QWidget>& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }

  test::FakePreferences preferences_;
  test::ManualClock clock_;
  // The order of these members matters: the store uses the preferences, and the runner uses the
  // store and the clock, so each is built after what it refers to.
  tour::CoachStore tourStore_{preferences_};
  tour::CoachRunner runner_{tourStore_, clock_};
  std::unique_ptr<CompanionIdentityCache> cache_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  // Set before open() for a hub with badges and the activity card.
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  // Not an owner. It is valid while the window, or the router in the route table test, keeps the
  // page.
  RoleSelectionPage* page_ = nullptr;
  QStringList visited_;
};

TEST_F(HubPageTest, TilesOpenTheirPanels) {
  open(QStringLiteral("clinic"));
  RoleTileGrid* grid = page_->grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->tiles().size(), 2);
  EXPECT_TRUE(grid->tiles()[0]->isCompact());
  // The tiles count branches from 1, so the second clinic is branch 2.
  EXPECT_EQ(grid->tiles()[1]->choice().branch, 2);
  QTest::mouseClick(grid->tiles()[1]->card()->findChild<Pressable*>(), Qt::LeftButton);
  EXPECT_EQ(visited_, QStringList{"/clinic"});
}

TEST_F(HubPageTest, MenuOffersWhatTheAccountMayCreate) {
  const QString pansion = QStringLiteral("ثبت پانسیون");
  const QString team = QStringLiteral("ادمین\u200cها و نقش\u200cها");
  open(QStringLiteral("clinic"));
  QStringList entries = page_->menuEntries();
  for (const char* create : {"ثبت پانسیون", "ثبت آرایشگاه / شعبه\u200cی جدید", "ثبت مربی / پروفایل جدید", "ثبت کلینیک / پروفایل جدید", "ثبت مدرسه\u200cی جدید"})
    EXPECT_TRUE(entries.contains(QString::fromUtf8(create))) << create;
  EXPECT_TRUE(entries.contains(team));
  EXPECT_EQ(entries.last(), QStringLiteral("خروج از حساب کاربری"));
  EXPECT_TRUE(entries.contains(QStringLiteral("تغییر رمز عبور")));
  // A provider with tiles who has no store or driver panel may ask for them.
  EXPECT_EQ(entries.first(), QStringLiteral("درخواست پنل جدید"));
  for (const char* always : {"بررسی بهروزرسانی", "تماس با پشتیبانی", "اجرا با ویندوز", "دیدن دوباره\u200cی آموزش", "بارگذاری دوباره\u200cی خدمات"})
    EXPECT_TRUE(entries.contains(QString::fromUtf8(always))) << always;

  // Deleting the page also removes it from the window's children, so the window will not delete it
  // a second time.
  delete page_;
  entries = open(QStringLiteral("pansion"))->menuEntries();
  // The boarding entry disappears for this account while the school entry stays, so each create
  // entry is decided separately.
  EXPECT_FALSE(entries.contains(pansion));
  EXPECT_TRUE(entries.contains(QStringLiteral("ثبت مدرسه\u200cی جدید")));

  delete page_;
  entries = open(QStringLiteral("invited"))->menuEntries();
  EXPECT_FALSE(entries.contains(team));
  // Without tiles the new-request card asks instead of the menu.
  EXPECT_FALSE(entries.contains(QStringLiteral("درخواست پنل جدید")));
  EXPECT_NE(page_->findChild<QWidget*>(QStringLiteral("newRequestCard")), nullptr);
  EXPECT_FALSE(entries.contains(QStringLiteral("ثبت کلینیک / پروفایل جدید")));
}

TEST_F(HubPageTest, AnsweringAnInvitationToastsAndReloads) {
  open(QStringLiteral("invited"));
  auto* clinic = page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:clinic:1"));
  ASSERT_NE(clinic, nullptr);
  tap(clinic->findChild<AppButton*>(QStringLiteral("inviteAccept")));
  // The toast is awaited first, then the reload that follows the answer, and then the grid. The
  // staff tile exists only after that reload.
  ASSERT_TRUE(test::waitUntil([this] { return toastTexts().contains(QStringLiteral("دعوت پذیرفته شد.")); }));
  ASSERT_TRUE(ready());
  ASSERT_TRUE(test::waitUntil([this] { return page_->grid() != nullptr; }));
  EXPECT_EQ(page_->grid()->tiles().first()->choice().route, QStringLiteral("/staff"));

  // An answer the server refuses says so, and the invitation stays to be answered again.
  backend::FaultRule refuse;
  refuse.path = QStringLiteral("/api/EndUser/CoachStaffInvite");
  refuse.method = QStringLiteral("PUT");
  // The refusal travels in the body: isSuccess is false, and the text in item1 is what the toast
  // has to show.
  refuse.body = QByteArray(R"({"isSuccess": false, "messages": [{"item1": "این دعوت منقضی شده است."}]})");
  backend().addFault(refuse);
  // Looked up again because the reload after the first answer built the hub anew, so an older
  // pointer to the card could be stale.
  auto* coach = page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:coach:3"));
  ASSERT_NE(coach, nullptr);
  tap(coach->findChild<AppButton*>(QStringLiteral("inviteDecline")));
  ASSERT_TRUE(test::waitUntil([this] { return toastTexts().contains(QStringLiteral("این دعوت منقضی شده است.")); }));
  ASSERT_TRUE(ready());
  // This answer is followed by a reload as well, so the card may be gone for a moment; hence the
  // wait and not a single look.
  EXPECT_TRUE(test::waitUntil([this] { return page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:coach:3")) != nullptr; }));
}

TEST_F(HubPageTest, SignOutAsksThenEndsOnSignIn) {
  open(QStringLiteral("seller"));
  auto* button = page_->findChild<AppButton*>(QStringLiteral("roleSignOut"));
  tap(button);
  // The button opens a question first. The sign-out goes ahead when that layer is answered with
  // true.
  ASSERT_EQ(host_->layerCount(), 1);
  host_->answer(true);
  ASSERT_TRUE(test::waitUntil([this] { return !visited_.isEmpty(); }));
  EXPECT_EQ(visited_, QStringList{"/login"});
  EXPECT_FALSE(test::runTask(tokens_->readSession()).access.has_value());
  // The redraws of the sign-out asked for the provider invitations again, with the session gone.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(200));  // let such a request arrive
  // The log is read in order and entries count from the sign-out request on. An invitation request
  // made earlier, while the hub was loading, is allowed.
  const auto log = backend().requestLog();
  bool signedOut = false;
  for (const auto& entry : log) {
    signedOut = signedOut || entry.path.contains(QStringLiteral("/api/Account/signout"), Qt::CaseInsensitive);
    if (signedOut) {
      EXPECT_FALSE(entry.path.contains(QStringLiteral("ProviderUserInvite"), Qt::CaseInsensitive));
    }
  }
  // Without a sign-out in the log the loop would check nothing and pass, so its presence is
  // asserted.
  EXPECT_TRUE(signedOut);
}

TEST_F(HubPageTest, LoadFailureOffersRetryAndSignOut) {
  backend::FaultRule down;
  down.path = QStringLiteral("/api/EndUser/CurrentUser");
  down.status = 503;
  // The rule answers 503 up to three times, which is enough to bring the page to its failed state.
  down.times = 3;
  backend().addFault(down);
  open(QStringLiteral("seller"));
  EXPECT_EQ(page_->viewModel().status(), RoleSelectionViewModel::Status::failed);
  ASSERT_NE(page_->findChild<QWidget*>(QStringLiteral("roleLoadError")), nullptr);
  // Whatever is left of the fault is removed, so the retry reaches the real reply.
  backend().clearFaults();
  tap(page_->findChild<AppButton*>(QStringLiteral("roleRetry")));
  ASSERT_TRUE(test::waitUntil([this] { return page_->viewModel().status() == RoleSelectionViewModel::Status::ready; }));
  EXPECT_NE(page_->grid(), nullptr);
}

TEST_F(HubPageTest, OpeningAnInboxItemEntersAFittingPanel) {
  const auto item = [](const char* route) { return BrivelInboxNotification(7, QStringLiteral("خبر"), QString(), false, QString::fromLatin1(route)); };
  open(QStringLiteral("clinic"));
  // No tile has the driver panel.
  EXPECT_FALSE(test::runTask(page_->openActivity(item("/trip/5"))));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("این خبر را از پنل مربوط در حساب خود پیگیری کنید.")));
  // Two clinics: the user picks one; dismissing the picker enters nothing.
  QCoro::Task<bool> picking = page_->openActivity(item("/clinicreserve/12"));
  // The coroutine is suspended on the picker, so its task is held in a variable and finished after
  // the layer has been answered.
  ASSERT_TRUE(test::waitUntil([this] { return host_->layerCount() == 1; }));
  host_->dismissTop();
  EXPECT_FALSE(test::runTask(std::move(picking)));
  EXPECT_TRUE(visited_.isEmpty());
  picking = page_->openActivity(item("/clinicreserve/12"));
  ASSERT_TRUE(test::waitUntil([this] { return host_->layerCount() == 1; }));
  // The answer is the index of the chosen tile: 1 is the second clinic, whose profile id 2 is
  // checked below.
  host_->answer(1);
  EXPECT_TRUE(test::runTask(std::move(picking)));
  // The item's route /clinicreserve/12 becomes the panel's own location with the id as a query.
  // The chosen profile is not in the location; it travels through ClinicSession.
  EXPECT_EQ(visited_, QStringList{"/clinic/reserves?open=12"});
  EXPECT_EQ(ClinicSession::instance().profileToOpen(), 2);

  // One store tile: an order item enters it at the order's location, query included.
  delete page_;
  // The fixture's list outlives the page, so the clinic's location is dropped before the seller's
  // is checked.
  visited_.clear();
  open(QStringLiteral("seller"));
  EXPECT_TRUE(test::runTask(page_->openActivity(item("/order/9001"))));
  EXPECT_EQ(visited_, QStringList{"/orders?open=9001"});
}

// A centre owner without any other profile: the centre's own tile, first, opens the centre panel,
// and so does a piece of news about one of its reserves.
TEST_F(HubPageTest, CentreOwnerReachesTheCentre) {
  open(QStringLiteral("companion"));
  ASSERT_NE(page_->grid(), nullptr);
  ASSERT_FALSE(page_->grid()->tiles().isEmpty());
  RoleTile* centre = page_->grid()->tiles().first();
  EXPECT_EQ(centre->choice().title, QStringLiteral("مرکز خدمات پت رضا"));
  EXPECT_EQ(centre->choice().kindLabel, QStringLiteral("مرکز خدمات"));
  EXPECT_FALSE(centre->choice().pending);
  EXPECT_TRUE(centre->choice().imageUrl.has_value());
  // The tile is entered by keyboard here: focus first, then Return, with the same result as a
  // click.
  centre->card()->findChild<Pressable*>()->setFocus();
  QTest::keyClick(centre->card()->findChild<Pressable*>(), Qt::Key_Return);
  EXPECT_EQ(visited_, QStringList{"/companion"});

  visited_.clear();
  const BrivelInboxNotification news(7, QStringLiteral("رزرو جدید"), QString(), false, QStringLiteral("/reserve/5"));
  EXPECT_TRUE(test::runTask(page_->openActivity(news)));
  ASSERT_EQ(visited_.size(), 1);
  // Only the start of the location is fixed, so this holds for whichever companion page the
  // reserve opens on.
  EXPECT_TRUE(visited_.first().startsWith(QLatin1String("/companion"))) << visited_.first().toStdString();
}

// The whole way: the hub on the application's route table, a tile tapped, the panel's shell shown.
TEST_F(HubPageTest, EnteringATileOpensThePanelShell) {
  signInAs(QStringLiteral("multi"));
  RouteTable table = appRouteTable();
  // Declared before the page builder that captures it by reference and filled in later. The
  // builder runs once the router navigates, and by then the pointer is set.
  std::unique_ptr<AppRouter> router;
  for (RouteEntry& entry : table)
    if (auto* route = std::get_if<RouteSpec>(&entry); route && route->pattern == QLatin1String("/profiles"))
      route->page = [this, &router](const NavigationState&) -> QWidget* {
        // The dependencies match those in open() apart from two: there is no inbox, and goTo
        // navigates through the router for real.
        RoleSelectionDeps d;
        d.dio = client_.get();
        d.tokens = tokens_.get();
        d.acting = &acting_;
        d.identityCache = cache_.get();
        d.goTo = [&router](const QString& location) { router->go(location); };
        page_ = new RoleSelectionPage(d);
        return page_;
      };
  router = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_->readSession(); }, acting_, QStringLiteral("/profiles"));
  RouterView view(*router);
  view.resize(1000, 800);
  view.show();
  // The page appears before its data does, so the wait also covers the grid and the end of the
  // navigation.
  ASSERT_TRUE(test::waitUntil([&] { return page_ && page_->grid() && !router->isNavigating(); }));
  RoleTile* clinic = nullptr;
  for (RoleTile* tile : page_->grid()->tiles())
    if (tile->choice().clinicId == 5) clinic = tile;
  ASSERT_NE(clinic, nullptr);
  QTest::mouseClick(clinic->card()->findChild<Pressable*>(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return router->path() == QLatin1String("/clinic") && !router->isNavigating(); }));
  ASSERT_FALSE(router->stack().empty());
  ASSERT_NE(router->stack().back().shell, nullptr);
  EXPECT_EQ(router->stack().back().shell->name, QStringLiteral("clinic"));
  // The shell knows which clinic to show from this session value, as the path /clinic carries no
  // id.
  EXPECT_EQ(ClinicSession::instance().profileToOpen(), 5);
  // The hub page may go when its route is left, and the builder sets page_ again on return.
  // Clearing it here makes the wait below see the new page and not a stale pointer.
  page_ = nullptr;

  // Back on the hub, the last acting tile (the second membership) opens the acting hub under it.
  router->go(QStringLiteral("/profiles"));
  ASSERT_TRUE(test::waitUntil([&] { return page_ && page_->grid() && !router->isNavigating(); }));
  // Returning to the hub has dropped the clinic chosen before, so it cannot leak into the next
  // panel.
  EXPECT_FALSE(ClinicSession::instance().profileToOpen().has_value());
  RoleTile* acting = page_->grid()->tiles().last();
  ASSERT_TRUE(acting->choice().membership.has_value());
  QTest::mouseClick(acting->card()->findChild<Pressable*>(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return router->path() == QLatin1String("/provider-staff") && !router->isNavigating(); }));
  EXPECT_TRUE(acting_.isActing());
  // Entering through a membership switches the client to the store acted for, here 78.
  EXPECT_EQ(client_->storeId(), QStringLiteral("78"));
  page_ = nullptr;
}

TEST(ActivityPanelLabel, WordsFirstThenTheAudience) {
  struct Case {
    const char* route;
    const char* title;
    const char* body;
    const char* label;
  };
  // In the first row the route points to coaching, but the word for clinic in the body decides.
  // The second and fourth rows have no such word, so the route does. When neither fits, the label
  // for other news is used.
  const Case cases[] = {
      {"/coach/reserves", "نوبت", "در کلینیک ثبت شد", "کلینیک"},  // the clinic's words are tested first
      {"/groomerreserve/2", "", "", "آرایشگاه"},
      {"", "پانسیون آرامش", "", "پانسیون"},
      {"/order/5", "سفارش جدید", "", "فروشگاه"},
      {"", "پیام پشتیبانی", "", "سایر خبرها"},
  };
  for (const Case& c : cases) {
    // An empty route in the table is passed as no route at all, not as an empty string.
    const BrivelInboxNotification n(1, QString::fromUtf8(c.title), QString::fromUtf8(c.body), false,
                                    *c.route ? std::optional<QString>(QString::fromLatin1(c.route)) : std::nullopt);
    EXPECT_EQ(activityPanelLabel(n), QString::fromUtf8(c.label)) << c.route << c.title;
  }
}

TEST_F(HubPageTest, ActivitySheetPagesFiltersAndReviews) {
  signInAs(QStringLiteral("invited"));
  // Thirty new items join the one the account already has, which makes 31, one more than the first
  // load returns.
  for (int i = 0; i < 30; ++i) {
    QString error;
    ASSERT_TRUE(backend::addInboxNotification(backend().state(),
                                              QJsonObject{{"account", "invited"}, {"title", QStringLiteral("نوبت %1").arg(i)}, {"url", "/coachreserve/3"}},
                                              &error))
        << error.toStdString();
  }
  int changed = 0;
  RoleActivitySheet sheet(http(), [&] { ++changed; });
  // load(true) starts the list; load(false) adds what follows to it, so the count goes from 30 to
  // 31 and nothing more is left.
  test::runTask(sheet.load(true));
  EXPECT_EQ(sheet.listed().size(), 30);
  EXPECT_TRUE(sheet.hasMore());
  test::runTask(sheet.load(false));
  EXPECT_EQ(sheet.listed().size(), 31);
  EXPECT_FALSE(sheet.hasMore());
  // Thirty coaching items give one label between them: the filter offers panels, not items.
  EXPECT_EQ(sheet.labels(), (QStringList{"مربی", "کلینیک"}));

  sheet.setFilter(QStringLiteral("کلینیک"));
  ASSERT_EQ(sheet.visible().size(), 1);
  // Copied before the review, because a successful review takes the item out of the list.
  const BrivelInboxNotification invite = sheet.visible().first();
  test::runTask(sheet.review(invite));
  // The callback runs once for the review that succeeded; it is how the owner of the sheet learns
  // that the inbox changed.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(sheet.listed().size(), 30);
  EXPECT_TRUE(sheet.visible().isEmpty());  // the filter stays and now shows nothing

  // A failed review keeps the item and says so.
  backend::FaultRule refuse;
  refuse.path = QStringLiteral("/api/EndUser/notifications/*/read");
  refuse.status = 500;
  backend().addFault(refuse);
  // The server answers 500 this time, so the count below stays at 30 and the sheet shows its error
  // text.
  test::runTask(sheet.review(sheet.listed().first()));
  EXPECT_EQ(sheet.listed().size(), 30);
  EXPECT_EQ(sheet.error(), QStringLiteral("ثبت بررسی انجام نشد؛ مورد همچنان در فهرست است."));
}

// Writes straight into the backend's state, so the page sees the item at its next fetch. The
// assertion ends this helper alone, not the test that calls it.
void addInbox(backend::BackendState& state, const char* account, const QString& title, const char* url, const QString& body = {}) {
  QString error;
  ASSERT_TRUE(backend::addInboxNotification(state, QJsonObject{{"account", account}, {"title", title}, {"body", body}, {"url", url}}, &error))
      << error.toStdString();
}

// Every inbox refresh rebuilt every tile: badges popped in again each 45 s and a click that
// straddled the rebuild was lost.
TEST_F(HubPageTest, InboxRefreshesUpdateTheBadgesOnTheTilesThereAre) {
  addInbox(backend().state(), "seller", QStringLiteral("سفارش تازه"), "/order/9001");
  // Has to exist before open(), which copies the pointer into the page's dependencies.
  inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
  open(QStringLiteral("seller"));
  ASSERT_NE(page_->grid(), nullptr);
  ASSERT_TRUE(test::waitUntil([this] { return !page_->grid()->tiles().isEmpty() && page_->grid()->tiles().first()->inboxBadge(); }));
  // These pointers turn null when their widget is deleted, which is how a rebuilt tile or badge is
  // noticed.
  const QPointer<RoleTile> tile = page_->grid()->tiles().first();
  const QPointer<QWidget> badge = tile->inboxBadge();
  // Three refreshes without news must leave both widgets alone.
  for (int i = 0; i < 3; ++i) test::runTask(inbox_->refresh());
  // The count is the first word of the tooltip. A word that is not a number would read as 0.
  const auto countOf = [](const QWidget* w) { return w->toolTip().section(QLatin1Char(' '), 0, 0).toInt(); };
  // Taken from the page and not written as a number, because the account's own data may already
  // count towards it. The new order has to add exactly 1.
  const int before = countOf(badge);
  // Counted under the status the seeded order shows ("در انتظار").
  addInbox(backend().state(), "seller", QStringLiteral("سفارش جدید ثبت شد"), "/order/9002", QStringLiteral("سفارش شماره ۹۰۰۲ در انتظار تأیید شماست."));
  test::runTask(inbox_->refresh());
  // Stops the test here, as the lines below use the tile.
  ASSERT_FALSE(tile.isNull()) << "the tile was built again";
  EXPECT_EQ(tile->inboxBadge(), badge.data()) << "the badge was built again";
  EXPECT_EQ(page_->grid()->tiles().first(), tile.data());
  EXPECT_EQ(countOf(badge), before + 1) << badge->toolTip().toStdString();

  // Nothing unread: the badge goes, the tile stays.
  test::runTask(inbox_->markAllRead());
  test::runTask(inbox_->refresh());
  // Widgets given to deleteLater exist until this event is delivered. Sending it now makes the
  // check that the badge is gone meaningful.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(tile.isNull());
  EXPECT_EQ(tile->inboxBadge(), nullptr);
  EXPECT_TRUE(badge.isNull());
}

// A return to the foreground reloaded the hub and deleted the activity card under its open
// sheet, so "مشاهده در پنل" then did nothing.
TEST_F(HubPageTest, AReloadUnderTheOpenActivitySheetStillOpensWhatItHandsBack) {
  addInbox(backend().state(), "seller", QStringLiteral("سفارش تازه"), "/order/9001");
  inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
  open(QStringLiteral("seller"));
  QPointer<RoleActivityCard> card = page_->findChild<RoleActivityCard*>();
  ASSERT_NE(card, nullptr);
  // open() stays suspended while its sheet is up, so the task is kept and finished at the end.
  QCoro::Task<void> opening = card->open();
  ASSERT_TRUE(test::waitUntil([this] { return host_->layerCount() == 1; }));
  // Reloads the hub under the open sheet, which deletes the card whose coroutine is still waiting.
  page_->viewModel().retry();
  ASSERT_TRUE(ready());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Makes sure that the situation under test really arose; with the card still alive the rest
  // would prove nothing.
  EXPECT_TRUE(card.isNull()) << "the reload is expected to build the hub again";
  const BrivelInboxNotification order(7, QStringLiteral("سفارش تازه"), QString(), false, QStringLiteral("/order/9001"));
  // The sheet hands back the item to show. The coroutine resumes after its card is gone and still
  // has to reach the page, which opens the order.
  host_->answer(QVariant::fromValue(order));
  test::runTask(std::move(opening));
  EXPECT_EQ(visited_, QStringList{"/orders?open=9001"});
}

// The review's answer called back into the sheet after it was closed and deleted (ASan).
TEST_F(HubPageTest, ClosingTheActivitySheetWhileAReviewIsOnTheWayIsSafe) {
  signInAs(QStringLiteral("invited"));
  addInbox(backend().state(), "invited", QStringLiteral("نوبت تازه"), "/coachreserve/3");
  int changed = 0;
  // Created with new so that the test decides when it dies, in the middle of the review. The
  // counter is a local that outlives the sheet, so the callback may still write to it.
  auto* sheet = new RoleActivitySheet(http(), [&] { ++changed; });
  test::runTask(sheet->load(true));
  ASSERT_FALSE(sheet->listed().isEmpty());
  backend::FaultRule slow;
  slow.path = QStringLiteral("/api/EndUser/notifications/*/read");
  // The delay keeps the answer outstanding long enough for the sheet to be deleted before it
  // arrives.
  slow.delayMs = 200;
  backend().addFault(slow);
  QCoro::Task<void> review = sheet->review(sheet->listed().first());
  // The review has sent its request and is suspended. When it resumes it must not use the sheet's
  // members, yet it still has to run the callback, as the count of 1 shows.
  delete sheet;
  test::runTask(std::move(review));
  EXPECT_EQ(changed, 1) << "the inbox still hears of the review";
}

}  // namespace
}  // namespace brivel
