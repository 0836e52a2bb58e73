// The desk on screen against the stand-in: the shell at 900 and 899 px with its items, titles,
// badge and switch controls, the countdown on the manual clock, the map's unknown places, the
// offer and detail sheets, and the dashboard's switch, accept and reject under the network's
// faults telling what the server holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/map/presentation/brivel_map_controller.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/core/router/router_view.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/provider_back_scope.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/motion_clock.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/pages/driver_dashboard_page.h"
#include "app/features/driver/presentation/pages/driver_shell.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "app/features/driver/presentation/widgets/driver_map_widget.h"
#include "app/features/driver/presentation/widgets/driver_offer_sheet.h"
#include "app/features/driver/presentation/widgets/driver_online_controls.h"
#include "app/features/driver/presentation/widgets/driver_trip_detail_sheet.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"
#include "tests/core/utils/qt_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// Reads and writes share this path, so the counts below tell them apart by method: GET for the
// status read, PUT for the switch.
const QString kOnlinePath = QStringLiteral("/api/Driver/OnlineStatus");

// Collects matches from the whole subtree. Comparing the result with a one-entry list therefore
// checks both the wording and that exactly one such text exists.
QStringList texts(const QWidget* root, const QString& name) {
  QStringList out;
  for (const AppText* text : root->findChildren<AppText*>(name)) out << text->text();
  return out;
}

// Gives an empty string when the window has no overlay host or the host has no toast, so the fault
// tests read empty as "nothing was said". Several texts are joined with a blank: "a" and "b" read
// "a b".
QString toastText(QWidget* window) {
  OverlayHost* host = OverlayHost::of(window);
  QWidget* toast = host ? host->toastWidget() : nullptr;
  if (!toast) return {};
  QStringList parts;
  for (const AppText* text : toast->findChildren<AppText*>()) parts << text->text();
  return parts.join(QLatin1Char(' '));
}

// The desk inside a router of the test's own, over the stand-in, with holders of its own.
class DriverDeskTest : public test::DriverFixture {
 protected:
  // The base runs first because the lines after it already need backend(). Motion is instant so
  // that no check has to wait for an animation.
  void SetUp() override {
    DriverFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    // The desk's clock starts at the server's time. Expiry times come from the server and are
    // compared with this clock, so a gap between the two would shift each countdown.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    lifecycle_.setState(Qt::ApplicationActive);
    // The global instance now points at a member of this fixture, which is why TearDown must clear
    // it before the fixture goes.
    AlertFeedback::setInstance(&alerts_);
  }
  // The order matters. The layout makes view_ a child of window_, so the view has to go first or
  // it would be deleted twice; the router goes last of the three because the view refers to it.
  // The fault tests call this by hand between rounds, and resetting an empty pointer does nothing.
  void TearDown() override {
    view_.reset();
    window_.reset();
    router_.reset();
    AlertFeedback::setInstance(nullptr);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
    // The counter is shared by the whole process, so a request left running here would be counted
    // in the next test's settle().
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; })) << "requests still running";
    DriverFixture::TearDown();
  }

  // Builds the desk from the holders up to the window, then navigates to /driver and waits until
  // its first requests are done. The width picks the layout: 900 gives the wide one, 899 and below
  // the narrow one. Callers that prepare server data must do so before this call.
  void start(const QString& account, int width) {
    signInAs(account);
    online_ = std::make_unique<DriverOnlineState>([this] { return repository(&clock_); }, *tokens_);
    badge_ = std::make_unique<DriverReserveBadge>(*tokens_);
    // One manual clock serves as both time source and timer source, so shown times and ticks move
    // together and just when a test advances them.
    const DriverShellDeps shell{.online = online_.get(), .badge = badge_.get(), .clock = &clock_, .timers = &clock_, .lifecycle = &lifecycle_};
    DriverDashboardPageDeps page;
    page.viewModel = DriverDashboardDeps{.repository = repository(&clock_), .geolocation = &geolocation_, .clock = &clock_,
                                         .timers = &clock_, .lifecycle = &lifecycle_, .badge = badge_.get()};
    // The page gets the same online state and badge as the shell. A switch made in the top bar is
    // thus the one the page sees, with no second copy to keep in step.
    page.online = online_.get();
    ShellSpec spec = shellRoute(QStringLiteral("driver"), driverShell(shell), &driverPageTitle, QStringLiteral("driver.shell"),
                                {pageRoute(QStringLiteral("/driver"), [page](const NavigationState&, QWidget* parent) -> QWidget* {
                                  return new DriverDashboardPage(page, parent);
                                })});
    // The other four pages sit in a second branch as placeholders, enough for the titles, sidebar
    // and back checks without the requests of real pages.
    spec.branches.push_back({placeholderRoute(QStringLiteral("/driver/wallet"), QStringLiteral("DriverWalletPage")),
                             placeholderRoute(QStringLiteral("/driver/history"), QStringLiteral("DriverHistoryPage")),
                             placeholderRoute(QStringLiteral("/driver/profile"), QStringLiteral("DriverProfilePage")),
                             placeholderRoute(QStringLiteral("/driver/upcoming"), QStringLiteral("DriverUpcomingTripsPage"))});
    spec.stateful = true;
    RouteTable table;
    table.push_back(std::move(spec));
    table.push_back(placeholderRoute(QStringLiteral("/profiles"), QStringLiteral("ProfilesPage")));
    // The session is read through a callback at the time the router asks, so it follows tokens_
    // instead of a value taken here.
    router_ = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_->readSession(); }, acting_, QStringLiteral("/driver"));
    // Made anew on each start, so a fault round begins with a window that holds no toast or sheet
    // from the round before.
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    new WindowOverlayHost(window_.get());
    view_ = std::make_unique<RouterView>(*router_, window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_.get());
    window_->resize(width, 800);
    window_->show();
    go(QStringLiteral("/driver"));
    settle();
  }
  // Waits for the router to finish and then runs pending events, so callers can look for the new
  // page's widgets at once. A failed ASSERT leaves just this helper; the test itself goes on.
  void go(const QString& location) {
    router_->go(location);
    ASSERT_TRUE(waitUntil([&] { return !router_->isNavigating(); }));
    QCoreApplication::processEvents();
  }
  // Waits until the desk stops sending requests. Nearly all checks on counts, toasts and state
  // rest on this, since an answer can itself start a further request.
  void settle() {
    int quiet = 0;
    // A drain, not a timing check: a loaded machine answers the desk's polls slowly.
    ASSERT_TRUE(waitUntil([&] {
      // One idle reading proves little, as a follow-up request may start right after an answer.
      // Six in a row are needed, and any request seen sets the count back: five idle readings and
      // then a busy one start again from 0.
      quiet = HttpClient::requestsInFlight() == 0 ? quiet + 1 : 0;
      return quiet >= 6;
    }, std::chrono::seconds(30))) << "a request never finished";
  }
  // The server's clock moves before the desk's. Advancing clock_ can fire timers that send
  // requests, and those must meet a server that is already at the new time. Both move by the same
  // amount and so stay in step.
  void pass(std::chrono::milliseconds by) {
    backend().advanceClock(by);
    clock_.advance(by);
    settle();
  }
  // Looked up on each call, because navigation can change the current shell; null when the route
  // shown has no DriverShell.
  DriverShell* shell() const { return qobject_cast<DriverShell*>(view_->currentShell()); }
  // The null check covers the time after TearDown, when there is no window to search.
  DriverDashboardPage* page() const { return window_ ? window_->findChild<DriverDashboardPage*>() : nullptr; }
  // Returns the first match by type and name, or null. A state change may rebuild the controls, so
  // the tests look them up again afterwards instead of keeping the pointer.
  template <typename T>
  T* find(const QString& name) const {
    return window_->findChild<T*>(name);
  }
  // Asks the server through a repository of its own, not online_, so the answer can be held
  // against what the screen says. It adds a GET to the request log, which leaves the PUT counts
  // alone.
  bool serverOnline() { return runTask(repository()->loadOnlineStatus()).online; }

  // Members are destroyed in reverse order. The clock, lifecycle and fakes come first here so that
  // they outlive the holders and widgets that were given pointers to them.
  test::ManualClock clock_;
  AppLifecycle lifecycle_;
  test::RecordingAlerts alerts_;
  test::FakeGeolocation geolocation_;
  ProviderActing acting_;
  std::unique_ptr<DriverOnlineState> online_;
  std::unique_ptr<DriverReserveBadge> badge_;
  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RouterView> view_;
};

// One window goes through the whole story, so the steps build on each other: the driver switched
// online in the wide layout must still read online once the window is narrow.
TEST_F(DriverDeskTest, WideFrom900WithItsSidebarNarrowerTheBottomBarAndPowerButton) {
  start(QStringLiteral("driver"), 900);
  DriverShell* s = shell();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isWide());
  ASSERT_NE(find<QWidget>(QStringLiteral("driverSidebar")), nullptr);
  EXPECT_EQ(find<QWidget>(QStringLiteral("driverBottomNavigation")), nullptr);
  auto* toggle = find<DriverOnlineToggle>(QStringLiteral("driverOnlineToggle"));
  ASSERT_NE(toggle, nullptr);
  // Offline until the server answers, and it says offline: one read, no write.
  EXPECT_GE(arrivals("GET", kOnlinePath), 1);
  EXPECT_EQ(arrivals("PUT", kOnlinePath), 0);
  EXPECT_FALSE(toggle->isOnline());
  EXPECT_NE(find<QWidget>(QStringLiteral("driverOfflineCard")), nullptr);
  // The chip switches it on by keyboard: one write, and the countdown starts.
  toggle->setFocus();
  QTest::keyClick(toggle, Qt::Key_Space);
  settle();
  EXPECT_TRUE(online_->isOnline());
  EXPECT_EQ(arrivals("PUT", kOnlinePath), 1);
  EXPECT_TRUE(find<DriverOnlineToggle>(QStringLiteral("driverOnlineToggle"))->isOnline());
  // The time in front varies with the server's expiry, so just the fixed ending is compared.
  EXPECT_TRUE(s->countdown()->text().endsWith(QStringLiteral(" تا آفلاین‌شدن"))) << s->countdown()->text().toStdString();
  ASSERT_NE(find<QWidget>(QStringLiteral("driverMapControls")), nullptr) << "the desk shows the map controls, not a title";

  // Items light on an exact match; the page titles follow the table.
  go(QStringLiteral("/driver/upcoming?tab=2"));
  // The query takes no part in the match: "?tab=2" still lights /driver/upcoming. The desk's own
  // route /driver is a prefix of that path and has to stay unlit.
  QStringList active;
  for (QWidget* item : window_->findChildren<QWidget*>(QStringLiteral("driverSidebarItem")))
    if (item->property("active").toBool()) active << item->property("route").toString();
  EXPECT_EQ(active, QStringList{QStringLiteral("/driver/upcoming")});
  EXPECT_EQ(texts(window_.get(), QStringLiteral("driverTopTitle")), QStringList{QStringLiteral("رزروها")});

  // The badge counts reserve and service offers; from 100 on it reads ۹۹+.
  QList<DriverTrip> many;
  // A set pansionReserveId makes each of the 120 trips count as a reserve. 120 is above 99, so the
  // label must be the capped one and not the figure.
  for (int i = 0; i < 120; ++i) many.append(DriverTrip{.id = i + 1, .pansionReserveId = 9});
  badge_->setFrom(many);
  QCoreApplication::processEvents();
  NavBadge* badge = find<NavBadge>(QStringLiteral("driverNavBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(NavBadge::text(badge_->count()), QStringLiteral("۹۹+"));
  // With nothing to count the badge widget is gone altogether instead of showing a zero.
  badge_->setFrom({});
  QCoreApplication::processEvents();
  EXPECT_EQ(find<NavBadge>(QStringLiteral("driverNavBadge")), nullptr);

  // One pixel less crosses the limit. The shell is the same object as before and changes its
  // layout in place.
  window_->resize(899, 800);
  QCoreApplication::processEvents();
  EXPECT_FALSE(s->isWide());
  QCoreApplication::processEvents();
  EXPECT_NE(find<QWidget>(QStringLiteral("driverBottomNavigation")), nullptr);
  EXPECT_NE(find<DriverPowerButton>(QStringLiteral("driverPowerButton")), nullptr);
  EXPECT_EQ(find<DriverOnlineToggle>(QStringLiteral("driverOnlineToggle")), nullptr);
  // The caption says online although the switch was made with the wide layout's chip: the state
  // lives in online_, not in the control that was replaced.
  EXPECT_EQ(texts(window_.get(), QStringLiteral("driverOnlineCaption")), QStringList{QStringLiteral("آنلاین")});

  // Back: from another page to the desk, from the desk to the panel selection.
  go(QStringLiteral("/driver/wallet"));
  s->backScope()->back();
  ASSERT_TRUE(waitUntil([&] { return !router_->isNavigating() && router_->path() == QStringLiteral("/driver"); }));
  // Fetches the shell again instead of using s, since a navigation lies in between.
  shell()->backScope()->back();
  ASSERT_TRUE(waitUntil([&] { return !router_->isNavigating() && router_->path() == QStringLiteral("/profiles"); }));
}

TEST_F(DriverDeskTest, ThePowerButtonUnderFaultsShowsWhatTheServerHolds) {
  for (test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // gtest has already run SetUp, so each round first takes that desk down, resets the server and
    // builds a new one. The last round is cleaned up by gtest's own TearDown.
    TearDown();
    ASSERT_TRUE(backend().reset());
    SetUp();
    start(QStringLiteral("driver"), 420);
    auto* power = find<DriverPowerButton>(QStringLiteral("driverPowerButton"));
    ASSERT_NE(power, nullptr);
    // Clears what the start sent and sets the fault just before the tap, so the fault meets the
    // tap's write and the counts below hold nothing else.
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, "PUT", kOnlinePath);
    QTest::mouseClick(power, Qt::LeftButton);
    // No events are drained between the taps, so the first write is still on its way. If the
    // second one got through, the count below would be one too high.
    QTest::mouseClick(power, Qt::LeftButton);  // a second tap while the first runs sends nothing
    settle();
    // Read after the fault has run its course. This is the yardstick: the state and the button
    // must agree with it, whatever the reply to the write looked like.
    const bool stored = serverOnline();
    EXPECT_EQ(online_->isOnline(), stored);
    power = find<DriverPowerButton>(QStringLiteral("driverPowerButton"));
    EXPECT_EQ(power->isOnline(), online_->isOnline());
    // One tap means one PUT, except under Renewal, where the same write reaches the server twice
    // and ends up stored.
    EXPECT_EQ(arrivals("PUT", kOnlinePath), fault == test::WriteFault::Renewal ? 2 : 1);
    const QString toast = toastText(window_.get());
    switch (fault) {
      // In these two cases the server holds the change in the end, so the driver sees the switch
      // on and no error, even where the reply was lost.
      case test::WriteFault::StoredThenLost:
      case test::WriteFault::Renewal:
        EXPECT_TRUE(stored);
        EXPECT_EQ(toast, QString());
        break;
      case test::WriteFault::ActingForbidden:
        EXPECT_FALSE(stored);
        EXPECT_EQ(toast, QStringLiteral("دسترسی شما به این پنل قطع شده است."));
        break;
      // The other faults leave the server offline. The wording is left open here; the driver just
      // has to be told something.
      default:
        EXPECT_FALSE(stored);
        EXPECT_FALSE(toast.isEmpty());
    }
  }
}

// Runs accept and reject through each fault on a fresh server. Afterwards the server's own data
// says whether the write took hold, and the screen is compared with that.
TEST_F(DriverDeskTest, OffersOpenTheSheetOnceAndAcceptAndRejectUnderFaults) {
  const QString path = QStringLiteral("/api/Driver/UpdateTripDriverStatus");
  for (bool accept : {true, false}) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(accept ? "accept " : "reject ") + std::to_string(int(fault)));
      TearDown();
      ASSERT_TRUE(backend().reset());
      SetUp();
      moveTrip({{"id", 7007}, {"driverId", 999}});  // no running trip: the offers are in front
      signInAs(QStringLiteral("driver"));
      // Puts the driver online on the server before the desk starts, so the desk learns it from
      // its first read and no PUT to the switch is needed from the screen.
      ASSERT_TRUE(runTask(repository()->setOnline(true)).online);
      start(QStringLiteral("driver"), 1280);
      ASSERT_TRUE(waitUntil([&] { return online_->isOnline(); }));
      // Moves both clocks so that work timed within these five seconds runs, and waits for its
      // requests to finish.
      pass(5s);
      ASSERT_NE(page(), nullptr);
      ASSERT_TRUE(waitUntil([&] { return page()->offerSheet() != nullptr; })) << "no offer sheet";
      QCoreApplication::processEvents();
      NewTripOfferSheet* sheet = page()->offerSheet();
      ASSERT_EQ(sheet->cards().size(), 3);
      EXPECT_EQ(window_->findChildren<NewTripOfferSheet*>().size(), 1) << "one sheet, however often the state changed";
      // Kept by value: the card may be gone once the offer has been answered.
      const qint64 id = sheet->cards().first()->tripId();
      backend().clearRequestLog();
      test::addWriteFault(backend(), fault, "PUT", path);
      if (accept) {
        test::tap(sheet->cards().first()->acceptButton());
      } else {
        // Rejecting takes a second step. The tap opens a confirmation, and the write follows when
        // that is accepted, so the dialog has to be awaited first.
        test::tap(sheet->cards().first()->rejectButton());
        ASSERT_TRUE(waitUntil([&] { return window_->findChild<AppConfirmDialog*>() != nullptr; }));
        test::tap(window_->findChild<AppConfirmDialog*>()->findChild<AppButton*>(QStringLiteral("confirmAccept")));
      }
      settle();
      EXPECT_EQ(arrivals("PUT", path), fault == test::WriteFault::Renewal ? 2 : 1);
      bool stored = false;
      if (accept) {
        // An accepted trip carries the signed-in driver's id, 401 in the test data, so the stored
        // row itself is the proof.
        stored = backend().store().byId("driver_trips", id)->value("driverId").toInt() == 401;
      } else {
        // A rejection is judged by what the server still offers: it has taken hold once the trip
        // is missing from the available list.
        const QList<DriverTrip> still = runTask(repository()->loadAvailableTrips());
        stored = std::none_of(still.begin(), still.end(), [&](const DriverTrip& t) { return t.id == id; });
      }
      // Of all the faults just these two end with the write in the server's hands; the rest must
      // leave the trip as it was.
      EXPECT_EQ(stored, fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal);
      const QList<DriverTrip> offers = page()->viewModel()->incomingOffers();
      const bool offered = std::any_of(offers.begin(), offers.end(), [&](const DriverTrip& t) { return t.id == id; });
      if (stored) { EXPECT_FALSE(offered) << "the server holds it: no offer any more"; }
      const QString toast = toastText(window_.get());
      if (accept && stored) {
        EXPECT_EQ(toast, QStringLiteral("سفر پذیرفته شد؛ به سمت مبدأ حرکت کنید."));
        // The accepted offer has to become the current trip as well, not merely leave the list of
        // offers.
        EXPECT_EQ(page()->viewModel()->currentTrip()->id, id);
      }
      if (accept && !stored) {
        EXPECT_TRUE(offered) << "still an offer on the server and on screen";
        EXPECT_NE(toast, QString());
        if (fault == test::WriteFault::ActingForbidden) { EXPECT_EQ(toast, QStringLiteral("دسترسی شما به این پنل قطع شده است.")); }
      }
    }
  }
}

TEST_F(DriverDeskTest, AnUnapprovedDriverSeesThePendingViewOfflineAndNoBadge) {
  start(QStringLiteral("multi"), 1280);
  // The page may not be built yet, so its presence is checked before its view model is asked.
  ASSERT_TRUE(waitUntil([&] { return page() && !page()->viewModel()->isLoading(); }));
  settle();
  EXPECT_FALSE(online_->isOnline());
  EXPECT_EQ(badge_->count(), 0);
  QWidget* pending = find<QWidget>(QStringLiteral("driverPendingView"));
  ASSERT_NE(pending, nullptr);
  EXPECT_TRUE(pending->isVisible());
  // Comparing the message with its trimmed self shows that it has no blanks at either end. An
  // empty message would pass that too, hence the next check.
  EXPECT_EQ(pending->property("message").toString().trimmed(), pending->property("message").toString());
  EXPECT_FALSE(pending->property("message").toString().isEmpty());
}

// Uses the desk's fixture but leaves out start(). With no shell or page running, each status read
// in the log comes from the countdown under test.
class DriverOnlineCountdownTest : public DriverDeskTest {};

TEST_F(DriverOnlineCountdownTest, TicksEverySecondAndRefreshesOncePerPassedExpiry) {
  signInAs(QStringLiteral("driver"));
  DriverOnlineState state([this] { return repository(&clock_); }, *tokens_);
  ASSERT_EQ(runTask(state.request(true)), std::nullopt);
  // Lines the clocks up again after the request, so that the time left is measured from the
  // server's present.
  clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
  // Declared after state, so the bar and the countdown it owns are destroyed before the state they
  // refer to.
  QWidget bar;
  bar.setObjectName(QStringLiteral("driverTopBar"));
  auto* countdown = new DriverOnlineCountdown(state, clock_, clock_, &bar);
  const qint64 left = clock_.now().toUTC().secsTo(state.expiresAt());
  EXPECT_NEAR(double(left), 4 * 3600.0, 2);
  // Leaves exactly 899 seconds, just under a quarter of an hour. With 14400 s left this advances
  // 13501 s, and the text must read 0:14:59 with the warning on.
  clock_.advance(std::chrono::seconds(left - (14 * 60 + 59)));
  EXPECT_EQ(countdown->text(), QStringLiteral("۰:۱۴:۵۹ تا آفلاین‌شدن"));
  EXPECT_TRUE(countdown->warns());
  // The server still says online after the expiry (its own clock has not moved): one refresh
  // for that expiry, however many seconds tick by.
  backend().clearRequestLog();
  // Twenty minutes are 1200 s, so the expiry 899 s away is passed by 301 s. The desk's clock moves
  // alone here, without pass().
  clock_.advance(std::chrono::minutes(20));
  settle();
  // Five more ticks after the refresh has been answered with the same expiry; they must not start
  // a second one.
  clock_.advance(std::chrono::seconds(5));
  settle();
  EXPECT_EQ(countdown->refreshesStarted(), 1);
  EXPECT_EQ(arrivals("GET", kOnlinePath), 1);
  EXPECT_TRUE(countdown->text().isEmpty()) << "an expiry in the past shows nothing";
}

// Needs no server. It just switches the process-wide motion clock and puts it back to live for the
// tests that follow.
class DriverMapWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { MotionClock::instance().setMode(MotionClock::Mode::Instant); }
  void TearDown() override { MotionClock::instance().setMode(MotionClock::Mode::Live); }
};

// The map drew, measured and navigated to a made-up place for an unknown point and before the
// first fix.
TEST_F(DriverMapWidgetTest, AnUnknownPlaceGetsNoPinNoDistanceAndNoNavigation) {
  // The destination is known while the origin is left unset, and params carries no driver position
  // either.
  DriverTrip trip;
  trip.id = 7003;
  trip.destinationLat = 35.72;
  trip.destinationLng = 51.43;
  DriverMapParams params;
  params.trip = trip;
  DriverMapWidget map(params);
  map.resize(600, 400);
  EXPECT_EQ(map.mapView()->params().markers.size(), 1) << "only the destination: no car before the first fix, no origin pin";
  EXPECT_TRUE(map.mapView()->params().routePoints.isEmpty());
  EXPECT_EQ(map.findChild<AppText*>(QStringLiteral("driverMapTripDistance"))->text(), QStringLiteral("فاصله —"));
  // The map is not shown in this test, so isVisible() would be false in any case.
  // isVisibleTo(&map) asks whether the text would show along with the map.
  EXPECT_FALSE(map.findChild<AppText*>(QStringLiteral("driverMapOriginDistance"))->isVisibleTo(&map));
  EXPECT_FALSE(map.findChild<AppButton*>(QStringLiteral("driverMapNavigate"))->isEnabled());

  params.driver = BrivelMapPoint(35.70, 51.39);
  trip.originLat = 35.71;
  trip.originLng = 51.40;
  // params holds its own copy of the trip, so the origin set above reaches the map just through
  // this new assignment.
  params.trip = trip;
  map.setParams(params);
  // Car, origin and destination now each have a pin, and the route runs between the two known ends
  // of the trip.
  EXPECT_EQ(map.mapView()->params().markers.size(), 3);
  EXPECT_EQ(map.mapView()->params().routePoints.size(), 2);
  EXPECT_TRUE(map.findChild<AppText*>(QStringLiteral("driverMapOriginDistance"))->isVisibleTo(&map));
  EXPECT_TRUE(map.findChild<AppButton*>(QStringLiteral("driverMapNavigate"))->isEnabled());
}

TEST_F(DriverMapWidgetTest, TheCameraMovesOnlyOnANewTripOrStageOrARealMove) {
  // The controller's messages land in this list instead of a web page, so the test sees each
  // camera request and has to answer it itself.
  QList<QJsonObject> sent;
  BrivelMapController controller([&](const QJsonObject& message) { sent << message; }, BrivelMapCamera{}, nullptr);
  DriverMapActions actions;
  DriverMapParams params;
  params.driver = BrivelMapPoint(35.70, 51.39);
  params.actions = &actions;
  // Declared after the controller and the actions, so the map is destroyed before the objects it
  // points to.
  DriverMapWidget map(params);
  map.attachController(&controller);
  const auto types = [&] {
    QStringList out;
    for (const QJsonObject& m : sent) out << m.value("type").toString();
    return out;
  };
  params.driver = BrivelMapPoint(35.7001, 51.39);
  map.setParams(params);
  EXPECT_TRUE(sent.isEmpty()) << "0.0001 degree leaves the camera";
  // This point lies 0.0003 degree from the last one and 0.0004 from the first. By either measure
  // it is further than the 0.0001 that left the camera still.
  params.driver = BrivelMapPoint(35.7004, 51.39);
  map.setParams(params);
  EXPECT_EQ(types(), QStringList{QStringLiteral("camera")});

  // Plays the map's part by answering each request under its own id. The list is then emptied so
  // that the next check sees new messages alone.
  for (const QJsonObject& m : sent) controller.handle(QJsonObject{{"type", "moveDone"}, {"id", m.value("id")}});
  sent.clear();
  DriverTrip trip;
  trip.id = 7001;
  trip.originLat = 35.71;
  trip.originLng = 51.40;
  trip.destinationLat = 35.75;
  trip.destinationLng = 51.43;
  params.trip = trip;
  params.fitBottomPadding = 424;
  map.setParams(params);
  QCoreApplication::processEvents();  // the fit follows after the frame
  // An ASSERT, because the lines below read the first message and there must be one. The padding
  // of 424 has to arrive unchanged as the bottom padding.
  ASSERT_EQ(types(), QStringList{QStringLiteral("fitBounds")});
  EXPECT_EQ(sent.first().value("padding").toObject().value("bottom").toDouble(), 424);
  EXPECT_EQ(sent.first().value("maxZoom").toDouble(), 16);
  QCoreApplication::processEvents();
  EXPECT_TRUE(actions.hasTrip()) << "the top bar's fit button appears";

  for (const QJsonObject& m : sent) controller.handle(QJsonObject{{"type", "moveDone"}, {"id", m.value("id")}});
  sent.clear();
  // About a tenth of a degree, far more than the move that shifted the camera when there was no
  // trip.
  params.driver = BrivelMapPoint(35.80, 51.50);  // a move with a trip leaves the camera
  map.setParams(params);
  QCoreApplication::processEvents();
  EXPECT_TRUE(sent.isEmpty());
  actions.fitTrip();
  EXPECT_EQ(types(), QStringList{QStringLiteral("fitBounds")});
  // The map answers, so no camera request is left waiting.
  for (const QJsonObject& m : sent) controller.handle(QJsonObject{{"type", "moveDone"}, {"id", m.value("id")}});
  // A few turns of the event loop let work resumed by the last answer finish while the map and
  // controller still exist.
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
}

class NewTripOfferSheetTest : public test::OverlayWindowTest {
 public:
  NewTripOfferSheetTest() : OverlayWindowTest({720, 1000}) {}
};

// An offer with a price, one pet and both ends of the trip known. The sheet tests rely on these
// figures, for instance in the fare text and the pet count of one.
DriverTrip offer(qint64 id) {
  DriverTrip trip;
  trip.id = id;
  trip.price = 185000;
  trip.pets = {DriverPetItem::placeholder()};
  trip.originLat = 35.71;
  trip.originLng = 51.40;
  trip.destinationLat = 35.75;
  trip.destinationLng = 51.43;
  return trip;
}

TEST_F(NewTripOfferSheetTest, OneOfferStandsAloneAndThreeCountAndPage) {
  QList<double> heights;
  QList<int> selected;
  // Both sheets report into the same two lists. heights is cleared between them; selected needs no
  // clearing, as the later check for exactly {1} would also catch a stray report from the first
  // sheet.
  DriverOfferSheetCallbacks callbacks{.onSelect = [&](int i) { selected << i; }, .onHeightChanged = [&](double h) { heights << h; }};
  auto* one = new NewTripOfferSheet({.offers = {offer(1)}}, nullptr, callbacks, nullptr, window_.get());
  one->resize(620, 600);
  one->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(one->findChild<QWidget*>(QStringLiteral("offerCounter"))->isVisibleTo(one));
  EXPECT_EQ(heights, QList<double>{460 + 40});
  EXPECT_EQ(texts(one, QStringLiteral("offerPets")), QStringList{QStringLiteral("۱ پت · صاحب پت همراه است")});
  // The fare counts up to its figure: its text is the figure, shown at the end of the count.
  auto* fare = one->findChild<AnimatedNumberText*>(QStringLiteral("offerPrice"));
  ASSERT_NE(fare, nullptr);
  EXPECT_EQ(fare->text(), QStringLiteral("۱۸۵٬۰۰۰ تومان"));
  EXPECT_EQ(fare->shownText(), QStringLiteral("۱۸۵٬۰۰۰ تومان")) << "instant motion ends the count at once";
  // Deleted by hand although the window is its parent, so that it is gone before the second sheet
  // opens with the same callbacks.
  delete one;

  heights.clear();
  // Index 5 is past the end of three offers, so the sheet settles on the last one: page 2 counted
  // from zero, shown as 3 of 3.
  auto* three = new NewTripOfferSheet({.offers = {offer(1), offer(2), offer(3)}, .selectedIndex = 5}, nullptr, callbacks, nullptr, window_.get());
  three->resize(620, 600);
  three->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(three->currentPage(), 2);
  EXPECT_EQ(texts(three, QStringLiteral("offerCounterPosition")), QStringList{QStringLiteral("سفر ۳ از ۳")});
  EXPECT_EQ(texts(three, QStringLiteral("offerCounterChip")), QStringList{QStringLiteral("۳ سفر در انتظار پذیرش")});
  three->toggle();
  EXPECT_EQ(heights.last(), 870);
  // Far more than the window's height of 1000, so the drag runs into the lower limit and the sheet
  // rests at 0.3 instead of vanishing.
  three->dragBy(5000);
  three->endDrag();
  EXPECT_EQ(three->fraction(), 0.3);
  QTest::keyClick(three, Qt::Key_Right);
  // The key goes from page 2 to page 1 and reports once. The list holding nothing else also shows
  // that settling index 5 on page 2 was not reported as a choice.
  EXPECT_EQ(selected, QList<int>{1});
  // The dashboard answers with the same index: nothing moves again.
  three->setState({.offers = {offer(1), offer(2), offer(3)}, .selectedIndex = 1});
  EXPECT_EQ(selected, QList<int>{1});
  EXPECT_EQ(three->currentPage(), 1);

  // The chosen page's frame is full size, the others' at 0.95 about their centre, after 200 ms.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  three->setState({.offers = {offer(1), offer(2), offer(3)}, .selectedIndex = 0});
  // 250 ms is past the 200 ms the frames take, so the end state is read and not a step on the way.
  MotionClock::instance().advance(std::chrono::milliseconds(250));
  QCoreApplication::processEvents();
  // Finds the card of one trip by its id and returns its style sheet, or an empty string when no
  // card fits.
  const auto frame = [&](qint64 id) {
    for (QWidget* card : three->findChildren<QWidget*>(QStringLiteral("offerCard")))
      if (card->property("selected").isValid() && card->styleSheet().contains(QLatin1String("margin"))) {
        auto* offerCard = qobject_cast<DriverOfferCard*>(card);
        if (offerCard && offerCard->tripId() == id) return card->styleSheet();
      }
    return QString();
  };
  EXPECT_TRUE(frame(1).contains(QLatin1String("margin: 0px 0px"))) << qPrintable(frame(1));
  const QString other = frame(2);
  EXPECT_FALSE(other.contains(QLatin1String("margin: 0px 0px"))) << qPrintable(other);
  // An empty string has no zero margin either and would pass the check above, so this makes sure
  // that the second card was found.
  EXPECT_FALSE(other.isEmpty());
  // Nothing advances the manual clock from here on, so motion started later would stand still if
  // the mode stayed.
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
}

class DriverTripDetailSheetTest : public test::OverlayWindowTest {};

TEST_F(DriverTripDetailSheetTest, WithoutActionsNoButtonsWithBothTheKindsLabels) {
  // Cancelled and with a user comment, so both of those sections appear; the vehicle type name is
  // emptied to see its row left out.
  DriverTrip trip = offer(12);
  trip.statusKind = TripStatusKind::canceled;
  trip.cancelInitiatorId = 3;
  trip.userComment = QStringLiteral("خوب بود");
  trip.vehicleTypeName = QString();
  // No accept or reject callback is passed, and that alone makes the sheet a read-only one without
  // buttons.
  DriverTripDetailSheet readOnly(trip, nullptr);
  EXPECT_EQ(readOnly.acceptButton(), nullptr);
  EXPECT_EQ(readOnly.rejectButton(), nullptr);
  const QStringList sections = readOnly.findChild<DriverTripDetailsBody*>()->sectionTitles();
  // The order counts as well as the titles, and the figure in the pets title comes from the
  // offer's single pet.
  EXPECT_EQ(sections, (QStringList{QStringLiteral("مبلغ سفر"), QStringLiteral("مسیر"), QStringLiteral("مسافر"), QStringLiteral("پت‌ها (۱)"),
                                   QStringLiteral("نظر کاربر"), QStringLiteral("لغو سفر")}));
  QStringList labels;
  for (QWidget* row : readOnly.findChildren<QWidget*>(QStringLiteral("driverDetailRow"))) labels << row->property("label").toString();
  // A value that is missing takes its row with it instead of leaving a label with nothing beside
  // it. The microchip row, in contrast, is expected even for the placeholder pet.
  EXPECT_FALSE(labels.contains(QStringLiteral("نوع خودرو")));
  EXPECT_FALSE(labels.contains(QStringLiteral("امتیاز")));
  EXPECT_TRUE(labels.contains(QStringLiteral("کد میکروچیپ")));

  DriverTrip reserve = offer(13);
  // This id turns the offer into a reserve, and the button labels must then speak of a reservation
  // and not of a trip.
  reserve.pansionReserveId = 5;
  bool accepted = false;
  auto* sheet = new DriverTripDetailSheet(reserve, nullptr, [&]() -> QCoro::Task<void> {
    accepted = true;
    co_return;
  }, []() -> QCoro::Task<void> { co_return; });
  ASSERT_NE(sheet->acceptButton(), nullptr);
  EXPECT_EQ(sheet->acceptButton()->label(), QStringLiteral("قبول رزرو"));
  EXPECT_EQ(sheet->rejectButton()->label(), QStringLiteral("رد رزرو"));
  // The returned value is kept in a variable so that it lives until the end of the test, while the
  // sheet is open and closes.
  auto shown = host_->showSheet(sheet);
  test::tap(sheet->acceptButton());
  EXPECT_TRUE(accepted);
  // Accepting has to close the sheet as well: no layer may be left on the host once the callback
  // has finished.
  EXPECT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
}

}  // namespace
}  // namespace brivel
