// The centre's dashboard and settings pages, offscreen, over the stand-in back end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include "app/core/motion/animated_counter.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/activity.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/pages/companion_dashboard_page.h"
#include "app/features/companion/presentation/pages/companion_settings_page.h"
#include "app/features/companion/presentation/view_models/companion_dashboard_view_model.h"
#include "app/features/consultation/presentation/view_models/consultation_online_switch_model.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Runs pending events in slices of up to 20 ms until the condition holds, and returns false once
// limitMs has passed. The condition is asked before the clock, so one that already holds returns
// true without handling a single event. There is no QEventLoop underneath, so deferred deletes are
// not delivered here; tests that need them send them by hand.
bool settleUntil(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class CompanionPagesTest : public test::DioClientFixture {
 protected:
  // Prepares the shared state before a test builds a page. The base fixture goes first, because
  // signing in and the back end's time below rest on what it sets up. A page built earlier would
  // run with live motion and the wrong tour runner.
  void SetUp() override {
    DioClientFixture::SetUp();
    // With instant motion an animated value reaches its target at once, so tests can compare end
    // values without waiting for frames.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("companion"));
    // Starts the manual clock at the back end's own time, so the pages and the seeded data agree
    // on what today is. No test here moves this clock afterwards.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    // Tours run on a clock of their own, so none shows up in the middle of a test by itself.
    tour::CoachRunner::useInstance(&tourRunner_);
  }
  void TearDown() override {
    // The runner resumes from queued calls once a host is gone.
    tourClock_.advance(std::chrono::seconds(3));
    // Several passes, because an event handled in one pass may queue another. They run while
    // tourRunner_ is still the installed instance, so late calls find the runner they belong to.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    tour::CoachRunner::useInstance(nullptr);
    // The motion clock is one instance for the whole process, so a mode left at Instant would
    // carry over into tests outside this fixture.
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // The titles of the tour that starts once its delay passed, stepping through it to the end.
  QStringList tourTitles() {
    // Moves the tour clock by up to 1000 ms in 20 steps of 50 ms and stops as soon as an overlay
    // is there. Events run between the steps so that work queued by a tick takes effect. Without a
    // tour the loop runs out and the result is an empty list, which is how a test shows that
    // nothing started.
    for (int waited = 0; waited < 1000 && !tourRunner_.activeOverlay(); waited += 50) {
      tourClock_.advance(std::chrono::milliseconds(50));
      QCoreApplication::processEvents();
    }
    QStringList titles;
    // Collects at most eight titles, so an overlay that never reaches its end cannot hang the
    // test. The break leaves on the last step before next() is called again: with five steps the
    // titles come from index 0 to 4 and next() runs four times.
    for (tour::CoachOverlay* overlay = tourRunner_.activeOverlay(); overlay && titles.size() < 8; overlay->next()) {
      titles << overlay->findChild<QLabel*>(QStringLiteral("coachTitle"))->text();
      if (overlay->index() + 1 >= overlay->stepCount()) break;
    }
    return titles;
  }

  // A new repository on every call, over the same client, preferences and clock. Two pages in one
  // test therefore share the back end's state but not a repository object.
  std::shared_ptr<CompanionRepository> repository() {
    return std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }
  // The online switch and the queue banner over this test's client and clock.
  CompanionDashboardConsultation consultation() {
    // The first member is a factory, so a repository is made when the page asks for one. It
    // captures the fixture and uses its client and clock, so a page holding it must be gone before
    // the fixture is. The same manual clock fills both clock places.
    return {[this] { return std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{}, clock_); }, &clock_, &clock_};
  }
  // The switch's, the banner's and the sessions' reads end before the page and the client go.
  static void quiet(CompanionDashboardPage& page) {
    // A part the page does not have counts as settled, so this works on both tabs and without the
    // switch. The switch and the banner report their running reads as a number; for the sessions a
    // spinner still among the children stands for a read in progress.
    EXPECT_TRUE(settleUntil([&] {
      const auto* sessions = page.findChild<QWidget*>(QStringLiteral("companionDashboardSessions"));
      return (!page.onlineSwitch() || page.onlineSwitch()->model().inFlight() == 0) && (!page.queueBanner() || page.queueBanner()->inFlight() == 0) &&
             (!sessions || !sessions->findChild<AppSpinner*>());
    }));
  }
  // Counts the logged requests with this method and path, ignoring the case of the path. The log
  // runs from the start of the test or the last clearRequestLog(), so a test that looks at one
  // step either clears it first or compares with an earlier count.
  int requests(const QString& path, const QByteArray& method = "GET") const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  void fail(const QString& path, int status, int times) {
    be::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.status = status;
    rule.times = times;
    backend().addFault(rule);
  }

  test::FakePreferences preferences_;
  test::ManualClock clock_;
  // The locations the pages asked to open, in order. The navigation callbacks append here instead
  // of opening anything, so the last entry is the latest tap's target.
  QStringList visited_;
  // The order of these four members matters: the store is built from the preferences, and the
  // runner from the store and the clock. Members are built in declaration order and destroyed in
  // reverse, so the runner has to stay last.
  test::FakePreferences tourPreferences_;
  test::ManualClock tourClock_;
  tour::CoachStore tourStore_{tourPreferences_};
  tour::CoachRunner tourRunner_{tourStore_, tourClock_};
};

// Looks through descendants at any depth and gives null when the name is missing or belongs to
// another type. Tests use that null to say that a part is not on the page.
template <typename W>
W* child(QWidget* root, const QString& name) {
  return root->findChild<W*>(name);
}

// Sends a real mouse click to the middle of the widget. A failed ASSERT leaves only this helper,
// not the test that called it, so the caller goes on to its next line.
void tapPressable(Pressable* press) {
  ASSERT_NE(press, nullptr);
  QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
}

// --- Dashboard ---

TEST_F(CompanionPagesTest, DashboardShowsTheCentreAndEveryElementLeadsToItsPage) {
  CompanionDashboardPage page(repository(), [this](const QString& location) { visited_.append(location); }, consultation());
  page.resize(1280, 720);
  page.show();
  ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("companionDashboardContent")) != nullptr; }));
  EXPECT_EQ(child<AppText>(&page, QStringLiteral("companionDashboardName"))->text(), QStringLiteral("مرکز خدمات پت رضا"));
  auto* income = child<AnimatedCounter>(&page, QStringLiteral("companionDashboardIncome"));
  ASSERT_NE(income, nullptr);
  // value() is the number the counter is heading for and current() the one it shows at the moment;
  // both are checked, so a counter that stopped halfway would fail.
  EXPECT_EQ(income->value(), 540000);
  EXPECT_EQ(income->current(), 540000);  // motion runs instantly here
  EXPECT_EQ(companionDashboardMoney(income->value()) + QStringLiteral(" تومان"), QStringLiteral("۵۴۰٬۰۰۰ تومان"));
  EXPECT_EQ(child<AppLineChart>(&page, QStringLiteral("companionDashboardChart"))->values().size(), 30);
  // Eight of the paid reserves, the newest first, each opening the reserves page.
  const QList<ReservationCard*> cards = page.findChildren<ReservationCard*>();
  ASSERT_EQ(cards.size(), CompanionDashboardViewModel::kShownReserves);
  EXPECT_EQ(cards.first()->objectName(), QStringLiteral("companionDashboardReserve_3108"));

  // The first string completes the tile's object name, the second is the route it must open. The
  // pending and the reserves tile lead to the same page.
  for (const auto& [tile, route] : std::initializer_list<std::pair<const char*, const char*>>{
           {"pending", "/companion/reserves"}, {"reserves", "/companion/reserves"}, {"services", "/companion/services"}, {"comments", "/companion/comments"}}) {
    tapPressable(child<Pressable>(&page, QStringLiteral("companionDashboardStat_") + QLatin1String(tile)));
    // value() with an index out of range gives an empty string, so a tap that navigated nowhere
    // fails the comparison instead of reading past the end of an empty list.
    EXPECT_EQ(visited_.value(visited_.size() - 1), QLatin1String(route)) << tile;
  }
  // Emits the card's signal directly, which checks the link from the card to the navigation
  // without depending on where the card sits on the page.
  Q_EMIT child<AppCard>(&page, QStringLiteral("companionDashboardIncomeCard"))->tapped();
  EXPECT_EQ(visited_.last(), QStringLiteral("/companion/finance"));
  // Today's card has a load of its own and can appear after the rest of the content, so it needs a
  // second wait.
  ASSERT_TRUE(settleUntil([&] { return child<AppCard>(&page, QStringLiteral("todayCard")) != nullptr; }));
  Q_EMIT child<AppCard>(&page, QStringLiteral("todayCard"))->tapped();
  EXPECT_EQ(visited_.last(), QStringLiteral("/companion/reserves?kind=today"));

  // A chip with no reserve: the empty state, the counters unchanged.
  auto* registered = child<AppChoiceChip>(&page, QStringLiteral("companionDashboardChip_1"));
  ASSERT_NE(registered, nullptr);
  Q_EMIT registered->tapped();
  // The number that ends a chip's object name is the reserve status it filters by: tapping chip 1
  // makes statusFilter() 1, tapping chip 5 leaves the reserves of status 5.
  EXPECT_EQ(page.viewModel().statusFilter(), 1);
  EXPECT_NE(child<AppEmptyState>(&page, QStringLiteral("companionDashboardNoReserves")), nullptr);
  auto* cancelled = child<AppChoiceChip>(&page, QStringLiteral("companionDashboardChip_5"));
  Q_EMIT cancelled->tapped();
  EXPECT_EQ(page.viewModel().filteredReserves().size(), 1);  // the cancelled paid one
  EXPECT_LE(page.viewModel().data()->reserves.size(), 100);

  page.setTab(1);
  // Widgets replaced on a change of tab go through deferred deletion and can still be found by
  // name until it is delivered. Sending those events now makes the null check below see only what
  // the new tab holds.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(child<AppChoiceChip>(&page, QStringLiteral("companionDashboardChip_5")), nullptr);
  quiet(page);
}

// Every source failing (the current user refused) showed zeros and a placeholder without error.
TEST_F(CompanionPagesTest, DashboardWhoseEverySourceFailsShowsTheErrorThenKeepsOldData) {
  fail(QStringLiteral("/api/EndUser/CurrentUser"), 500, 20);
  fail(QStringLiteral("/api/Companion/FinanceCompanion"), 503, 5);
  CompanionDashboardPage page(repository(), [](const QString&) {}, consultation());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return child<AppEmptyState>(&page, QStringLiteral("companionDashboardError")) != nullptr; }));
  EXPECT_EQ(page.onlineSwitch(), nullptr) << "the error view stands alone";
  EXPECT_EQ(child<AppEmptyState>(&page, QStringLiteral("companionDashboardError"))->title(), QStringLiteral("دریافت اطلاعات پنل کلینیک ناموفق بود."));

  // The faults go before the retry, so the same page that showed the error must recover through
  // its own button.
  backend().clearFaults();
  auto* retry = child<AppButton>(&page, QStringLiteral("companionDashboardRetry"));
  ASSERT_NE(retry, nullptr);
  Q_EMIT retry->pressed();
  ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("companionDashboardContent")) != nullptr; }));

  // A failed reload keeps the data on screen.
  fail(QStringLiteral("/api/EndUser/CurrentUser"), 500, 20);
  fail(QStringLiteral("/api/Companion/*"), 503, 20);
  // A fresh view model under the same faults is the counterpart to the page's: it has nothing to
  // fall back on, so it ends with an error and no data. The page's model loads next and must end
  // with the error and its earlier data together.
  auto viewModel = std::make_shared<CompanionDashboardViewModel>(repository());
  runTask(viewModel->load());
  EXPECT_FALSE(viewModel->data());
  EXPECT_TRUE(viewModel->error());
  runTask(page.viewModel().load());
  EXPECT_TRUE(page.viewModel().data());
  EXPECT_TRUE(page.viewModel().error());
  EXPECT_NE(child<QWidget>(&page, QStringLiteral("companionDashboardContent")), nullptr);
  quiet(page);
}

// Under the identity: the online switch, then the queue banner leading into the queue. A reload
// of the page keeps both as they are (no second status read, the same widgets).
TEST_F(CompanionPagesTest, DashboardHoldsTheOnlineSwitchAndTheQueueBannerAcrossReloads) {
  CompanionDashboardPage page(repository(), [this](const QString& location) { visited_.append(location); }, consultation());
  page.resize(400, 800);
  page.show();
  ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("companionDashboardContent")) != nullptr; }));
  // These pointers are kept to compare identities after the reload. Equal pointers mean the
  // widgets were carried over, not built again with the same look.
  ConsultationOnlineSwitch* onlineSwitch = page.onlineSwitch();
  ConsultationQueueBanner* banner = page.queueBanner();
  ASSERT_NE(onlineSwitch, nullptr);
  ASSERT_NE(banner, nullptr);
  // The switch has no control before its status is read, and the banner stays hidden before it
  // knows the queue. Both reads run apart from the page's content, hence the separate wait.
  ASSERT_TRUE(settleUntil([&] { return onlineSwitch->control() != nullptr && banner->form() != ConsultationQueueBanner::Form::hidden; }));
  EXPECT_EQ(banner->form(), ConsultationQueueBanner::Form::urgent);  // the seed's centre has paid sessions waiting
  QWidget* content = child<QWidget>(&page, QStringLiteral("companionDashboardContent"));
  // Maps a widget's top edge into the content's coordinates, so widgets with different parents can
  // be compared. The checks below then fix the order from top to bottom: identity, switch, banner,
  // income card.
  const auto top = [content](QWidget* w) { return w->mapTo(content, QPoint(0, 0)).y(); };
  EXPECT_LT(top(child<QWidget>(&page, QStringLiteral("companionDashboardIdentity"))), top(onlineSwitch));
  EXPECT_LT(top(onlineSwitch), top(banner));
  EXPECT_LT(top(banner), top(child<QWidget>(&page, QStringLiteral("companionDashboardIncomeCard"))));
  ASSERT_NE(banner->openButton(), nullptr);
  Q_EMIT banner->openButton()->pressed();
  EXPECT_EQ(visited_.value(visited_.size() - 1), QStringLiteral("/companion/reserves?kind=consultation"));

  // Taken before the reload, so the comparison at the end shows that the reload itself sent no
  // second status read.
  const int reads = requests(QStringLiteral("/api/Provider/ConsultationOnline"));
  EXPECT_EQ(reads, 1);
  const quint64 before = page.viewModel().dataVersion();
  runTask(page.viewModel().load());
  // The version changes when a load's data is taken over. Without this wait the identity checks
  // could run before the reload had any effect and would prove nothing.
  ASSERT_TRUE(settleUntil([&] { return page.viewModel().dataVersion() != before; }));
  // Delivers pending deletions before the pointers are compared, so a switch or banner the reload
  // had thrown away would really be gone by now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.onlineSwitch(), onlineSwitch);
  EXPECT_EQ(page.queueBanner(), banner);
  EXPECT_TRUE(onlineSwitch->isVisibleTo(&page));
  EXPECT_EQ(requests(QStringLiteral("/api/Provider/ConsultationOnline")), reads);
  quiet(page);
}

// The online tab: the first eight sessions, each leading to the consultation queue; read once while
// the tab stays open (a reload of the page too), again after going away and back.
TEST_F(CompanionPagesTest, DashboardOnlineTabReadsTheSessionsOnceWhileItIsOpen) {
  CompanionDashboardPage page(repository(), [this](const QString& location) { visited_.append(location); }, consultation());
  page.resize(400, 800);
  page.show();
  ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("companionDashboardContent")) != nullptr; }));
  // Lets the banner's read finish before the count is taken. One still under way could reach the
  // log later and be mistaken for the tab's own.
  ASSERT_TRUE(settleUntil([&] { return page.queueBanner()->inFlight() == 0; }));
  const QString sessionsPath = QStringLiteral("/api/Provider/ConsultationSession");
  const int before = requests(sessionsPath);
  // The underscore at the end of the prefix matters: it matches the rows but not their container,
  // which is named companionDashboardSessions.
  const QRegularExpression rowName(QStringLiteral("^companionDashboardSession_"));
  page.setTab(1);
  ASSERT_TRUE(settleUntil([&] { return !page.findChildren<AppCard*>(rowName).isEmpty(); }));
  const QList<AppCard*> rows = page.findChildren<AppCard*>(rowName);
  EXPECT_EQ(rows.size(), 8);  // of the centre's thirteen
  Q_EMIT rows.first()->tapped();
  EXPECT_EQ(visited_.value(visited_.size() - 1), QStringLiteral("/companion/reserves?kind=consultation"));
  EXPECT_EQ(requests(sessionsPath), before + 1);

  const quint64 version = page.viewModel().dataVersion();
  runTask(page.viewModel().load());
  ASSERT_TRUE(settleUntil([&] { return page.viewModel().dataVersion() != version; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.findChildren<AppCard*>(rowName).size(), 8);
  // The count has not moved since the tab was opened, although the page has loaded again: the rows
  // were kept, not read anew.
  EXPECT_EQ(requests(sessionsPath), before + 1);

  // Refuses just the next read of the sessions. Leaving the tab and coming back must send that
  // read, and its failure must show as a message in place of the rows. The count then stands at
  // two above the start, which also shows that a 500 is not repeated: a repeat would have made it
  // three.
  be::FaultRule refused;
  refused.method = QStringLiteral("GET");
  refused.path = sessionsPath;
  refused.status = 500;
  refused.times = 1;
  backend().addFault(refused);
  page.setTab(0);
  page.setTab(1);
  ASSERT_TRUE(settleUntil([&] { return child<AppEmptyState>(&page, QStringLiteral("companionDashboardNoSessions")) != nullptr; }));
  EXPECT_EQ(child<AppEmptyState>(&page, QStringLiteral("companionDashboardNoSessions"))->title(), QStringLiteral("دریافت مشاوره\u200cها انجام نشد"));
  EXPECT_EQ(requests(sessionsPath), before + 2);
  quiet(page);
}

// A QCoro task starts running when it is called, so the first load is already under way when the
// second begins. Waiting for the second one first shows that it ends properly by itself; the
// single request in the log shows that it sent nothing of its own.
TEST_F(CompanionPagesTest, DashboardLoadsOnceAtATime) {
  CompanionDashboardViewModel viewModel(repository());
  auto first = viewModel.load();
  auto second = viewModel.load();  // a pull while the first load runs
  runTask(std::move(second));
  runTask(std::move(first));
  EXPECT_EQ(requests(QStringLiteral("/api/Companion/CompanionReserve")), 1);
  EXPECT_TRUE(viewModel.data());
  EXPECT_FALSE(viewModel.loading());
}

TEST(CompanionDashboardFormat, NumbersMoneyAndDates) {
  // The amount is rounded to a whole number, grouped by thousands and written in Persian digits:
  // 1234567.5 becomes 1,234,568.
  EXPECT_EQ(companionDashboardMoney(1234567.5), QStringLiteral("۱٬۲۳۴٬۵۶۸"));
  // Rounding half up would turn -12.5 into -12, so the ending 13 tells the two apart. Comparing
  // only the end leaves open how the minus sign is written.
  EXPECT_TRUE(companionDashboardMoney(-12.5).endsWith(QStringLiteral("۱۳")));  // half away from zero
  EXPECT_EQ(companionDashboardNumber(320), QStringLiteral("۳۲۰"));
  EXPECT_TRUE(companionDashboardDateTime(std::nullopt).isEmpty());
  // As the readers give them: Tehran's wall clock.
  const QDateTime midnight(QDate(2026, 12, 17), QTime(0, 0), Qt::OffsetFromUTC, kTehranOffsetSeconds);
  const QDateTime morning(QDate(2026, 12, 17), QTime(9, 30), Qt::OffsetFromUTC, kTehranOffsetSeconds);
  // A time of exactly midnight is taken as a date without a time, so only the Jalali date appears.
  // At 09:30 the same date comes first and the time follows it, which the two checks below express
  // as different but with the same start.
  EXPECT_EQ(companionDashboardDateTime(midnight), formatJalali(QStringLiteral("2026-12-17")));
  EXPECT_NE(companionDashboardDateTime(morning), companionDashboardDateTime(midnight));
  EXPECT_TRUE(companionDashboardDateTime(morning).startsWith(companionDashboardDateTime(midnight)));
}

// --- Settings ---

CompanionSettingsPageSeams quietSeams(std::optional<AppCroppedImage> picture = std::nullopt, QStringList* visited = nullptr) {
  // Replaces the page's pickers and its navigation with answers given at once, so a test needs no
  // dialog. Without an argument the picture picker yields no picture and locations are dropped. A
  // list passed as visited is kept as a plain pointer and has to outlive the page.
  CompanionSettingsPageSeams seams;
  // The lambda is a coroutine that reads its own capture. That holds here because it never
  // suspends: the picture is read during the call, while the lambda is certainly alive. With a
  // wait before the co_return, the lambda would have to live until the coroutine ended.
  seams.pickPicture = [picture](QWidget*, AppImageCropPreset, QString) -> QCoro::Task<std::optional<AppCroppedImage>> { co_return picture; };
  // The same address on every call, whatever the page passes in, so a test can look for exactly
  // this text in what the server stored.
  seams.pickAddress = [](QWidget*, QString, std::optional<double>, std::optional<double>) -> QCoro::Task<std::optional<BrivelAddressPickResult>> {
    co_return BrivelAddressPickResult{QStringLiteral("تهران، میدان ونک"), 35.7575, 51.41};
  };
  seams.navigate = [visited](const QString& location) {
    if (visited) visited->append(location);
  };
  return seams;
}

// A reload refilled the form, dropping unsaved edits and an uploaded, unsaved picture.
TEST_F(CompanionPagesTest, DashboardAndSettingsExplainTheirPartsOnceInATour) {
  // Set before the first page, so the three pages of this test run for the same user and the last
  // one can meet a tour already seen.
  tourStore_.setUser(QStringLiteral("1005"));
  {
    // The page has a block of its own, so it is destroyed together with its tour before the
    // settings page offers another; the runner has one active overlay at a time.
    CompanionDashboardPage page(repository(), [this](const QString& location) { visited_.append(location); }, consultation());
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("companionDashboardContent")) != nullptr; }));
    // The first expected step points at the online switch, so the tour may start only after the
    // switch has its control.
    ASSERT_TRUE(settleUntil([&] { return page.onlineSwitch()->control() != nullptr; }));
    EXPECT_EQ(tour::CoachHost::tourOf(child<QWidget>(&page, QStringLiteral("companionDashboardContent"))), QStringLiteral("companion.dashboard"));
    // Every part of the page carries its step, today's card once its day loaded.
    ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&page, QStringLiteral("todayCard")) != nullptr; }));
    // The titles are compared as a whole list, so a missing step, an extra one or a different
    // order fails. Five steps stay under the limit of eight in tourTitles(), so nothing is cut
    // off.
    EXPECT_EQ(tourTitles(), (QStringList{QStringLiteral("کلید مشاوره آنلاین"), QStringLiteral("برنامه\u200cی امروز"), QStringLiteral("درآمد مرکز"), QStringLiteral("آمار مرکز"),
                                         QStringLiteral("رزروهای حضوری و آنلاین")}));
    EXPECT_TRUE(tourStore_.seen(QStringLiteral("companion.dashboard")));
    quiet(page);
  }
  {
    CompanionSettingsPage page(repository(), quietSeams());
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
    EXPECT_EQ(tourTitles(), (QStringList{QStringLiteral("وضعیت تأیید مرکز"), QStringLiteral("تصاویر مرکز"), QStringLiteral("اطلاعات عمومی"),
                                         QStringLiteral("آدرس و موقعیت"), QStringLiteral("ثبت تغییرات")}));
  }
  // Seen once, never again.
  CompanionDashboardPage again(repository(), [](const QString&) {}, consultation());
  again.resize(1280, 720);
  again.show();
  ASSERT_TRUE(settleUntil([&] { return child<QWidget>(&again, QStringLiteral("companionDashboardContent")) != nullptr; }));
  // Here tourTitles() lets its whole simulated second pass without an overlay, so the empty list
  // means that no tour came, not that the test looked too early.
  EXPECT_TRUE(tourTitles().isEmpty());
  quiet(again);
}

// Walks one edited form through an upload, two racing loads and a save. The name is edited and
// must survive; the summary is untouched and must follow the server; the uploaded cover must stay
// until the save has used it.
TEST_F(CompanionPagesTest, SettingsReloadKeepsEditsAndUploadedPicturesAndOnlyTheNewestLoadApplies) {
  // The opening bytes are enough for the page to take this as a JPEG. The rest is filler and not a
  // picture, so nothing in this test may depend on decoding it.
  const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(64, 'x');
  CompanionSettingsPage page(repository(), quietSeams(AppCroppedImage{jpeg, QStringLiteral("cover.jpg")}));
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  auto* name = child<AppTextField>(&page, QStringLiteral("companionSettingsName"));
  ASSERT_NE(name, nullptr);
  // Empties the field first so that the loaded name does not stay in front of the typed one. The
  // typing goes to the QLineEdit inside, the way a user's edit reaches the form and marks it
  // dirty.
  name->setText(QString());
  test::typeText(name->findChild<QLineEdit*>(), QStringLiteral("نام تازه"));
  EXPECT_TRUE(page.form()[CompanionSettingsText::name].dirty());
  runTask(page.pickImage(CompanionMediaKind::cover));
  ASSERT_TRUE(page.uploadedPictureIds().contains(CompanionMediaKind::cover));

  // The server changes meanwhile; the first of two racing loads answers last.
  backend().store().update(QStringLiteral("companions"), 301, QJsonObject{{"name", "نام سرور"}, {"summary", "خلاصه سرور"}});
  // A canned answer with outdated texts, 600 ms late. The older load receives it while the newer
  // one reads the changed store, so the outdated texts arrive last and would win if the page
  // simply took whatever came in.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = QStringLiteral("/api/Companion/Companion/301");
  slow.delayMs = 600;
  slow.status = 200;
  slow.body = QJsonDocument(QJsonObject{{"data", QJsonObject{{"id", 301}, {"name", "کهنه"}, {"summary", "کهنه"}}}}).toJson();
  backend().addFault(slow);
  auto older = page.load();
  auto newer = page.load();
  // Both loads are already running at this point. The older one is awaited as well, because the
  // checks below mean something only after its late answer has come in.
  runTask(std::move(newer));
  runTask(std::move(older));
  EXPECT_EQ(name->text(), QStringLiteral("نام تازه"));
  // This field was never edited, so it shows which load was applied: the newer one brings the
  // store's summary, the older one would have brought the outdated text.
  EXPECT_EQ(child<AppTextField>(&page, QStringLiteral("companionSettingsSummary"))->text(), QStringLiteral("خلاصه سرور"));
  EXPECT_TRUE(page.uploadedPictureIds().contains(CompanionMediaKind::cover));

  runTask(page.pickAddress());
  runTask(page.save());
  // No log was cleared in this test, so the count covers it from the start: neither the upload nor
  // the two loads sent a PUT.
  ASSERT_EQ(requests(QStringLiteral("/api/Companion/Companion"), "PUT"), 1);
  const auto stored = backend().store().byId(QStringLiteral("companions"), 301).value();
  EXPECT_EQ(stored.value("name").toString(), QStringLiteral("نام تازه"));
  EXPECT_EQ(stored.value("addressValue").toString(), QStringLiteral("تهران، میدان ونک"));
  // The fallback of -1 keeps two missing values from matching: a missing id in the store reads as
  // 0 through toInt(), a missing one on the page as -1.
  EXPECT_EQ(stored.value("backgroundPictureId").toInt(), page.data()->backgroundPictureId.value_or(-1));
  // Saving takes the approval back, because the changed profile has to be looked at again. The
  // server and the page must agree on it.
  EXPECT_FALSE(stored.value("approved").toBool());
  EXPECT_FALSE(page.data()->approved);
  // What was typed and uploaded is now the stored state, so nothing may count as unsaved any more.
  EXPECT_FALSE(page.form().dirty());
  EXPECT_TRUE(page.uploadedPictureIds().isEmpty());
}

// The texts a widget shows, its children's included.
QStringList shownTexts(QWidget* root) {
  QStringList out;
  // A missing widget gives an empty list, so the check for a text fails in the ordinary way
  // instead of following a null pointer.
  if (!root) return out;
  // findChildren looks at descendants only, so a root that is itself a text adds nothing. The
  // texts come first and the badges after them, whatever their order on the page, and hidden ones
  // are included.
  for (AppText* text : root->findChildren<AppText*>()) out.append(text->text());
  for (StatusBadge* badge : root->findChildren<StatusBadge*>()) out.append(badge->label());
  return out;
}

// The demo centre had neither picture, so its settings page showed two empty slots.
TEST_F(CompanionPagesTest, TheSeededCentreShowsItsProfilePictureAndItsCoverKnownByIdAlone) {
  CompanionSettingsPage page(repository(), quietSeams());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  ASSERT_TRUE(page.data()->pictureUrl.has_value());
  ASSERT_TRUE(page.data()->backgroundPictureUrl.has_value());
  EXPECT_EQ(requests(QStringLiteral("/api/Common/Picture/8108")), 1);  // the cover came as an id only
  for (const QString& url : {*page.data()->pictureUrl, *page.data()->backgroundPictureUrl}) {
    // Only the path of the address is used and asked of the test's own file host, so the check
    // does not depend on the host name in it.
    const test::HttpResult picture = send("GET", file(QUrl(url).path()));
    EXPECT_EQ(picture.status, 200) << url.toStdString();
    // Bytes that are not a readable image give a null QImage, whose width is 0. A status of 200
    // alone would not show that.
    EXPECT_TRUE(QImage::fromData(picture.body).width() > 0) << url.toStdString();
  }
}

// A picture's load counted as activity until its reply was deleted. A load that ended while no
// event loop ran left that deletion for a return to that level, which a wait in a loop of its own
// (a test's, a dialog's) never makes: a page with the centre's pictures never went idle.
TEST_F(CompanionPagesTest, ThePageWithTheCentresPicturesGoesIdleInALoopOfItsOwn) {
  CompanionSettingsPage page(repository(), quietSeams());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  const QList<SettingsMediaPicker*> pickers = page.findChildren<SettingsMediaPicker*>();
  ASSERT_EQ(pickers.size(), 2);
  // One spy for each picker, matched by index in the check below. A QSignalSpy cannot be copied,
  // hence the pointers.
  std::vector<std::unique_ptr<QSignalSpy>> settled;
  for (SettingsMediaPicker* picker : pickers) settled.push_back(std::make_unique<QSignalSpy>(picker, &SettingsMediaPicker::previewSettled));
  // Both loads end while no loop of our own runs, one pass of the events at a time, as a tool's
  // or a test's step does; the wait after it runs its own loop.
  QElapsedTimer clock;
  clock.start();
  // Wakes the wait below now and then, so the limit holds even when no event comes.
  QTimer tick;
  tick.start(50);
  // A picture may have settled before the spies were made: its picker says it is no longer reading.
  const auto allSettled = [&] {
    for (size_t i = 0; i < settled.size(); ++i)
      if (settled[i]->isEmpty() && pickers[qsizetype(i)]->previewPending()) return false;
    return true;
  };
  while (!allSettled() && clock.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Tells the two ways out of the loop apart: the pictures settled, or the time ran out.
  ASSERT_LT(clock.elapsed(), 8000);
  EXPECT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }, std::chrono::seconds(2)));
}

// The pictures went side by side on the row's width, so a 1024 px page still stacked them.
TEST_F(CompanionPagesTest, SettingsPicturesSitSideBySideFromAPageOf1024) {
  CompanionSettingsPage page(repository(), quietSeams());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  // Gives the page a width, lets the layout settle over a few passes and compares the top edges of
  // both pictures. Equal tops mean one row, different tops mean stacked. The last call, at 1280,
  // also shows that the page returns to one row after it had stacked them.
  const auto sideBySide = [&](int width) {
    page.resize(width, 800);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    auto* cover = child<QWidget>(&page, QStringLiteral("companionSettingsCover"));
    auto* profile = child<QWidget>(&page, QStringLiteral("companionSettingsProfilePicture"));
    return cover->mapTo(&page, QPoint()).y() == profile->mapTo(&page, QPoint()).y();
  };
  EXPECT_TRUE(sideBySide(1024));
  EXPECT_FALSE(sideBySide(1023));
  EXPECT_TRUE(sideBySide(1280));
}

// The header and the status rows were built once: after a save the header still said approved,
// and no reload showed a changed approval, note, active or shown-on-site flag or referral code.
TEST_F(CompanionPagesTest, SettingsHeaderAndStatusFollowEveryLoadAndSave) {
  CompanionSettingsPage page(repository(), quietSeams());
  page.resize(1100, 800);
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  // The same header pointer is used to the end of the test, so its badge, notice and button have
  // to change in place.
  auto* header = child<SettingsHeader>(&page, QStringLiteral("companionSettingsHeader"));
  ASSERT_NE(header, nullptr);
  ASSERT_TRUE(page.data()->approved);
  EXPECT_EQ(header->badge()->label(), QStringLiteral("تأیید شده"));
  ASSERT_NE(header->refreshButton(), nullptr);
  EXPECT_TRUE(header->refreshButton()->isVisibleTo(&page));

  // Nothing was edited here, yet the save goes out and the centre waits for approval again, which
  // makes the refresh button disappear.
  runTask(page.save());
  ASSERT_FALSE(page.data()->approved);
  EXPECT_EQ(header->badge()->label(), QStringLiteral("در انتظار بررسی"));
  EXPECT_FALSE(header->refreshButton()->isVisibleTo(&page));

  // Support answers with a note and changes what only it sets.
  backend().store().update(QStringLiteral("companions"), 301,
                           QJsonObject{{"approved", false}, {"approvalValue", "تصویر کاور واضح نیست."}, {"active", false}, {"showToSite", false},
                                       {"referralCode", "REF-301"}});
  runTask(page.load());
  ASSERT_NE(header->notice(), nullptr);
  // The note may be in any label of the notice, so the texts are joined and searched as one. The
  // row checks below look for a complete entry of the list instead.
  EXPECT_TRUE(shownTexts(header->notice()).join(QLatin1Char(' ')).contains(QStringLiteral("تصویر کاور واضح نیست.")));
  EXPECT_TRUE(shownTexts(child<QWidget>(&page, QStringLiteral("companionSettingsActive"))).contains(QStringLiteral("غیرفعال")));
  EXPECT_TRUE(shownTexts(child<QWidget>(&page, QStringLiteral("companionSettingsShowToSite"))).contains(QStringLiteral("پنهان")));
  EXPECT_TRUE(shownTexts(child<QWidget>(&page, QStringLiteral("companionSettingsReferral"))).contains(QStringLiteral("REF-301")));

  // Approved again: the badge, the refresh button and the rows follow; the note goes.
  backend().store().update(QStringLiteral("companions"), 301, QJsonObject{{"approved", true}, {"active", true}, {"referralCode", "  "}});
  runTask(page.load());
  EXPECT_EQ(header->badge()->label(), QStringLiteral("تأیید شده"));
  EXPECT_EQ(header->notice(), nullptr);
  EXPECT_TRUE(header->refreshButton()->isVisibleTo(&page));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A whole entry has to match. That matters because the Persian word for active is also the end
  // of the word for inactive, so a search within the text would pass for both.
  EXPECT_TRUE(shownTexts(child<QWidget>(&page, QStringLiteral("companionSettingsActive"))).contains(QStringLiteral("فعال")));
  // The referral code was set to two spaces. A blank code counts as none, so its row is gone; the
  // deletions delivered above make sure the old row cannot be found.
  EXPECT_EQ(child<QWidget>(&page, QStringLiteral("companionSettingsReferral")), nullptr);
}

// A save whose answer was lost was reported as failed although the server had stored it.
TEST_F(CompanionPagesTest, SettingsSaveUnderEachWriteFaultArrivesOnceAndTellsWhatTheServerHolds) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  window.resize(1100, 800);
  test::RecordingOverlayHost host(&window);
  // The window owns the page as its parent, so nothing deletes it by hand. Error dialogs and
  // toasts end up in the recording host, where the rounds below can read them.
  auto* page = new CompanionSettingsPage(repository(), quietSeams(), &window);
  page->resize(1100, 800);
  window.show();
  ASSERT_TRUE(settleUntil([&] { return page->data().has_value(); }));
  auto* name = child<AppTextField>(page, QStringLiteral("companionSettingsName"));
  const QString path = QStringLiteral("/api/Companion/Companion");
  using test::WriteFault;
  struct Case {
    WriteFault fault;
    // Whether the server holds the typed name in the end. It decides what the user must be told:
    // for StoredThenLost the answer never arrives, yet the save counts as a success.
    bool stored;
    QString told;  // in the error dialog when not stored
  };
  const Case cases[] = {
      {WriteFault::NoAnswer, false, QString()},
      {WriteFault::StoredThenLost, true, QString()},
      {WriteFault::BadGateway, false, QString()},
      {WriteFault::Renewal, true, QString()},
      {WriteFault::ActingForbidden, false, QStringLiteral("دسترسی شما به این پنل قطع شده است.")},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fault));
    // Every round types a different name, so a name stored in an earlier round cannot pass for
    // this one's. After round 2 stored number 2, a failed round 3 still finds 2 and not 3.
    const QString typed = QStringLiteral("مرکز شماره ") + QString::number(++round);
    name->setText(QString());
    test::typeText(name->findChild<QLineEdit*>(), typed);
    backend().clearRequestLog();
    host.toasts.clear();
    test::addWriteFault(backend(), c.fault, QStringLiteral("PUT"), path);
    bool done = false;
    // The save is started without waiting for it, because it does not end while its error dialog
    // is open. The lambda takes its pointers as parameters, which are copied into the coroutine;
    // captures would be gone with the temporary lambda while the save was still running.
    [](CompanionSettingsPage* p, bool* flag) -> QCoro::Task<void> {
      co_await p->save();
      *flag = true;
    }(page, &done);
    // The round goes on when the save has ended or a dialog is waiting for an answer, whichever
    // comes first.
    ASSERT_TRUE(settleUntil([&] { return done || host.topContent() != nullptr; }));
    // One PUT; after a 401 the client's one repeat with the renewed token.
    EXPECT_EQ(requests(path, "PUT"), c.fault == WriteFault::Renewal ? 2 : 1);
    const QString storedName = backend().store().byId(QStringLiteral("companions"), 301)->value("name").toString();
    EXPECT_EQ(storedName == typed, c.stored);
    if (c.stored) {
      EXPECT_TRUE(done);
      EXPECT_EQ(host.topContent(), nullptr);
      ASSERT_FALSE(host.toasts.isEmpty());
      EXPECT_EQ(qobject_cast<AppToast*>(host.toasts.last().data())->message(), QStringLiteral("تنظیمات ذخیره شد و برای بازبینی مجدد ارسال شد."));
      EXPECT_FALSE(page->form().dirty());
      EXPECT_EQ(child<SettingsHeader>(page, QStringLiteral("companionSettingsHeader"))->badge()->label(), QStringLiteral("در انتظار بررسی"));
    } else {
      auto* dialog = qobject_cast<ApiErrorDialog*>(host.topContent());
      ASSERT_NE(dialog, nullptr);
      EXPECT_FALSE(dialog->report().contains(CompanionRepository::kOutcomeUnknown));  // the read-back said: not stored
      if (!c.told.isEmpty()) EXPECT_TRUE(dialog->report().contains(c.told)) << dialog->report().toStdString();
      // Closing the dialog lets the save finish. The wait after it is needed because the coroutine
      // still writes to done, which lives only for this round.
      host.dismissTop();
      ASSERT_TRUE(settleUntil([&] { return done; }));
      // After a failed save the typed name is still in the field and still counts as unsaved, so
      // the user can simply save again.
      EXPECT_EQ(name->text(), typed);
      EXPECT_TRUE(page->form()[CompanionSettingsText::name].dirty());
    }
    // Removes what is left of the round's fault, so that the next round meets only its own.
    backend().clearFaults();
  }
}

// One page goes through three failing saves in a row, so the edit has to survive not just one
// failure but the ones after it too. The single PUT in each round shows that a failed write is not
// repeated.
TEST_F(CompanionPagesTest, SettingsSaveFailuresKeepTheFormAndSendOnce) {
  CompanionSettingsPage page(repository(), quietSeams());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  auto* phone = child<AppTextField>(&page, QStringLiteral("companionSettingsPhone"));
  phone->setText(QString());
  // Typed with Persian digits; the field turns them into Latin ones and keeps the spaces, which is
  // why the rounds below expect "021 8800 9999".
  test::typeText(phone->findChild<QLineEdit*>(), QStringLiteral("۰۲۱ ۸۸۰۰ ۹۹۹۹"));
  struct Case {
    const char* name;
    std::function<void(be::FaultRule&)> rule;
  };
  const Case cases[] = {
      {"no answer", [](be::FaultRule& r) { r.drop = true; }},
      {"503", [](be::FaultRule& r) { r.status = 503; }},
      {"403", [](be::FaultRule& r) { r.status = 403; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().clearRequestLog();
    be::FaultRule rule;
    rule.method = QStringLiteral("PUT");
    rule.path = QStringLiteral("/api/Companion/Companion");
    c.rule(rule);
    backend().addFault(rule);
    runTask(page.save());
    EXPECT_EQ(requests(QStringLiteral("/api/Companion/Companion"), "PUT"), 1);
    EXPECT_FALSE(page.isSaving());
    EXPECT_EQ(phone->text(), QStringLiteral("021 8800 9999"));
    EXPECT_TRUE(page.form()[CompanionSettingsText::phone].dirty());
    backend().clearFaults();
  }
  // A form check stops the save before anything is sent.
  backend().clearRequestLog();
  // Typing after setText makes this a user's edit. The field then holds 1234, which does not pass
  // as a phone number, so save() stops before the request.
  phone->setText(QStringLiteral("123"));
  test::typeText(phone->findChild<QLineEdit*>(), QStringLiteral("4"));
  runTask(page.save());
  EXPECT_EQ(requests(QStringLiteral("/api/Companion/Companion"), "PUT"), 0);
}

// Uploads the same cover under several faults on one page. An upload that fails must leave no
// picture id behind, no running upload and the typed name as it was.
TEST_F(CompanionPagesTest, SettingsUploadFailuresLeaveThePictureUnchangedAndTheFormAsTyped) {
  const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(64, 'x');
  CompanionSettingsPage page(repository(), quietSeams(AppCroppedImage{jpeg, QStringLiteral("cover.jpg")}));
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  auto* name = child<AppTextField>(&page, QStringLiteral("companionSettingsName"));
  name->setText(QString());
  test::typeText(name->findChild<QLineEdit*>(), QStringLiteral("نام من"));
  struct Case {
    const char* name;
    std::function<void(be::FaultRule&)> rule;
    // How many requests the fault may answer. The dropped upload has room for three, so any
    // further attempt would fail too, and the single post shows that none was made.
    int times;
    bool uploaded;
    int posts;  // uploads sent, the one repeat after a 401 included
  };
  // The successful case has to stay last. Its picture id remains on the page, so a failing case
  // after it would find a cover among the uploaded pictures.
  const Case cases[] = {
      // The body went out unanswered: another host would store the picture a second time.
      {"no answer from the first host", [](be::FaultRule& r) { r.drop = true; }, 3, false, 1},
      {"503 from the file host", [](be::FaultRule& r) { r.status = 503; r.origin = be::Origin::File; }, 1, false, 1},
      {"403 from the file host", [](be::FaultRule& r) { r.status = 403; r.origin = be::Origin::File; }, 1, false, 1},
      {"401, then renewed", [](be::FaultRule& r) { r.status = 401; r.origin = be::Origin::File; }, 1, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().clearRequestLog();
    be::FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = QStringLiteral("/api/PictureUpload");
    rule.times = c.times;
    // The case's own changes come after the common fields, so a case sets only what makes it
    // special: a dropped answer, or a status and the host it comes from.
    c.rule(rule);
    backend().addFault(rule);
    runTask(page.pickImage(CompanionMediaKind::cover));
    EXPECT_EQ(page.uploadedPictureIds().contains(CompanionMediaKind::cover), c.uploaded);
    EXPECT_FALSE(page.uploading());
    EXPECT_EQ(requests(QStringLiteral("/api/PictureUpload"), "POST"), c.posts);
    EXPECT_EQ(name->text(), QStringLiteral("نام من"));
    backend().clearFaults();
  }
}

// A save while a picture is on its way would miss the new picture's id, so it must send nothing
// and leave the upload alone. The same save afterwards goes through.
TEST_F(CompanionPagesTest, SettingsSaveDuringAnUploadSendsNothing) {
  const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(64, 'x');
  CompanionSettingsPage page(repository(), quietSeams(AppCroppedImage{jpeg, QStringLiteral("cover.jpg")}));
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  be::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/PictureUpload");
  slow.delayMs = 400;
  backend().addFault(slow);
  // The task is kept and not awaited, so the upload, delayed by 400 ms, is still running when the
  // save is tried.
  auto upload = page.pickImage(CompanionMediaKind::cover);
  // Waits for the page to report the upload. Saving before that would test an ordinary save.
  ASSERT_TRUE(settleUntil([&] { return static_cast<bool>(page.uploading()); }));
  runTask(page.save());
  EXPECT_EQ(requests(QStringLiteral("/api/Companion/Companion"), "PUT"), 0);
  runTask(std::move(upload));
  ASSERT_TRUE(page.uploadedPictureIds().contains(CompanionMediaKind::cover));
  // Once the upload is in, the save goes out with the new cover.
  runTask(page.save());
  EXPECT_EQ(requests(QStringLiteral("/api/Companion/Companion"), "PUT"), 1);
}

// The picture's content is checked on the page's side: these bytes are no accepted picture, so the
// empty request log shows that the refusal came before any upload.
TEST_F(CompanionPagesTest, SettingsRefusesAPictureBeforeUploadingIt) {
  CompanionSettingsPage page(repository(), quietSeams(AppCroppedImage{QByteArray("GIF89a"), QStringLiteral("x.gif")}));
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.data().has_value(); }));
  runTask(page.pickImage(CompanionMediaKind::profile));
  EXPECT_EQ(requests(QStringLiteral("/api/PictureUpload"), "POST"), 0);
  EXPECT_TRUE(page.uploadedPictureIds().isEmpty());
}

// The user's request succeeds with status 200 but names no centre, so there is nothing to load.
// The page must treat that like a failed load: the error view appears and data() stays empty.
TEST_F(CompanionPagesTest, SettingsWithoutACentreShowsTheErrorView) {
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), 200,
                                             QJsonObject{{"data", QJsonObject{{"id", 1005}}}}, 5));
  CompanionSettingsPage page(repository(), quietSeams());
  page.show();
  ASSERT_TRUE(settleUntil([&] { return page.findChild<QWidget*>(QStringLiteral("companionSettingsError")) != nullptr; }));
  EXPECT_FALSE(page.data());
}

}  // namespace
}  // namespace brivel
