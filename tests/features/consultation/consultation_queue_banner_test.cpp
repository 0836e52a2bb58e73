// The queue banner against the stand-in back end with the queue answered by hand: its forms and
// texts, the channel pills, the tiles and their clocks on the manual clock, the 20-tick reload,
// no rebuild while idle, nothing in the background, the host's open action, and newest-wins loads.
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/widgets/app_button.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
namespace be = brivel::backend;
using Banner = ConsultationQueueBanner;

const QString kSessions = QStringLiteral("/api/Provider/ConsultationSession");

// Drives the banner from one manual clock, handed to the repository and twice to the banner, so
// time moves just when a test advances it. The back end is reached over the fixture's HTTP client,
// which is why tests wait for loads to end before they look at the banner.
class QueueBannerTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The lifecycle is a process-wide singleton, and a state left behind by another test would
    // stop the banner's ticks.
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    signInAs(QStringLiteral("companion"));
  }
  void TearDown() override {
    // The banner goes first: it reacts to lifecycle changes, so setting the state to active while
    // it still lived could start another load during teardown.
    banner_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
  }

  // Writes the manual clock's time plus an offset as ISO text. The server times in a row come from
  // the same clock as the banner's ticks, so a row with 900s left starts at exactly 15:00.
  QString at(std::chrono::seconds fromNow) const { return clock_.now().addSecs(fromNow.count()).toString(Qt::ISODate); }
  // Without left the row has no expireDate at all, as for a paid session that hasn't started.
  // serverNow is always set; a test that needs it absent removes it afterwards.
  QJsonObject row(qint64 id, int channel, int status, bool canStart, bool canEnter, std::optional<std::chrono::seconds> left = std::nullopt) const {
    QJsonObject r{{"purchaseId", id},          {"channelId", channel}, {"durationMinutes", 30}, {"status", status},
                  {"customerName", QStringLiteral("مشتری ") + QString::number(id)}, {"canStart", canStart}, {"canEnter", canEnter},
                  {"serverNow", at(0s)}};
    if (left) r.insert("expireDate", at(*left));
    return r;
  }
  // Queues one canned answer for the session list. The tests rely on answers being used in the
  // order they were added, one request each; a later read that finds none queued gets the back
  // end's own data.
  void answer(const QList<QJsonObject>& rows, int delayMs = 0) {
    QJsonArray list;
    for (const QJsonObject& r : rows) list.append(r);
    be::FaultRule rule = be::FaultRule::jsonBody("GET", kSessions, 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}}}});
    rule.delayMs = delayMs;
    backend().addFault(rule);
  }
  // Building the banner already starts its first load, so the answer must be queued before this
  // call. A banner from an earlier call is destroyed when the new one is assigned, which lets a
  // loop reopen it for each case.
  void open(std::function<void()> onOpen = {}) {
    auto repo = std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{}, clock_);
    banner_ = std::make_unique<Banner>(std::move(onOpen), repo, clock_, clock_);
    banner_->resize(400, 600);
    settle();
  }
  // ASSERT in a helper leaves the helper alone, not the test, so after a timeout the caller's own
  // checks still run.
  void settle() { ASSERT_TRUE(test::waitUntil([&] { return banner_->inFlight() == 0; })); }
  // Steps one second at a time and waits after each step, so a reload started by a tick has
  // finished before the next tick comes. A single big jump would not exercise the ticks one by
  // one.
  void pass(std::chrono::seconds by) {
    for (int i = 0; i < by.count(); ++i) {
      clock_.advance(1s);
      settle();
    }
  }
  int reads() const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == "GET" && e.path == kSessions) ++n;
    return n;
  }

  test::ManualClock clock_{QDateTime(QDate(2031, 1, 1), QTime(10, 0))};
  std::unique_ptr<Banner> banner_;
};

TEST_F(QueueBannerTest, FormsFollowWhatWaitsAndWhatRuns) {
  constexpr int paid = 2, active = 3;
  struct Case {
    const char* name;
    QList<QJsonObject> rows;
    Banner::Form form;
    QStringList texts;  // shown in this order, among others
    int enterButtons;
  };
  // Waiting counts the rows with canStart, not the paid ones, so the first case stays idle. In the
  // third, rows 1 to 3 wait: two on channel 3 and one on channel 1 give the pills "video 2" and
  // "chat 1", while row 4 is the running tile with the one enter button. In the last, three of
  // five sessions get a tile and the rest become "+ 2"; row 2 can't be entered, which leaves 2
  // buttons.
  const Case cases[] = {
      {"paid but not startable", {row(1, 1, paid, false, false)}, Banner::Form::idle,
       {QStringLiteral("مشاوره آنلاین"), QStringLiteral("الان کسی در صف شروع نیست")}, 0},
      {"nothing at all", {}, Banner::Form::idle, {QStringLiteral("الان کسی در صف شروع نیست")}, 0},
      {"waiting and running",
       {row(1, 3, paid, true, false), row(2, 1, paid, true, false), row(3, 3, paid, true, false), row(4, 2, active, false, true, 600s)},
       Banner::Form::urgent,
       {QStringLiteral("مشاوره آنلاین فوری"), QStringLiteral("۳ نفر در صف"), QStringLiteral("تماس تصویری ۲"), QStringLiteral("چت ۱"),
        QStringLiteral("مشتری 4"), QStringLiteral("مشاهده صف و شروع جلسه")},
       1},
      {"five running, one without entry",
       {row(1, 1, active, false, true, 900s), row(2, 2, active, false, false, 900s), row(3, 3, active, false, true, 900s),
        row(4, 4, active, false, true, 900s), row(5, 1, active, false, true, 900s)},
       Banner::Form::running,
       {QStringLiteral("مشاوره آنلاین در جریان"), QStringLiteral("۵ جلسه فعال"), QStringLiteral("جلسه\u200cهای جاری و زمان باقی\u200cمانده\u200cشان."),
        QStringLiteral("مشتری 1"), QStringLiteral("مشتری 2"), QStringLiteral("مشتری 3"), QStringLiteral("+ ۲ جلسه\u200cی دیگر"),
        QStringLiteral("مشاهده جلسه\u200cها")},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.rows);
    open();
    EXPECT_EQ(banner_->form(), c.form);
    const QStringList shown = banner_->shownTexts();
    // Moves past each text found, so the expected texts must appear in order with others allowed
    // between them. A missing text leaves the position alone, and the texts after it are still
    // checked.
    qsizetype from = 0;
    for (const QString& t : c.texts) {
      const qsizetype i = shown.indexOf(t, from);
      EXPECT_GE(i, 0) << t.toStdString() << " in " << shown.join(" | ").toStdString();
      if (i >= 0) from = i + 1;
    }
    // Customer 4 is a legitimate tile in the urgent case, so the limit of three tiles is checked
    // for the running form alone.
    EXPECT_FALSE(shown.contains(QStringLiteral("مشتری 4")) && c.form == Banner::Form::running) << "a fourth tile";
    EXPECT_EQ(banner_->enterButtons().size(), c.enterButtons);
    EXPECT_EQ(banner_->pulsing(), c.form == Banner::Form::urgent);
  }
}

// While customers wait the dot fades up over 1100 ms and back down over the next 1100 ms.
TEST_F(QueueBannerTest, TheDotPulsesUpAndDownAtElevenHundredMillisecondsEachWay) {
  // Set before the banner opens, so that its pulse begins at frame 0 of the manual clock.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  answer({row(1, 1, 2, true, false)});
  open();
  ASSERT_TRUE(banner_->pulsing());
  // The opacity runs between 0.35 and 1.0, so halfway each way is (0.35 + 1.0) / 2 = 0.675. The
  // frame at 2750 ms is in the second cycle and shows that the pulse repeats.
  const struct {
    int atMs;
    double opacity;
  } frames[] = {{0, 0.35}, {550, 0.675}, {1100, 1.0}, {1650, 0.675}, {2200, 0.35}, {2750, 0.675}};
  int now = 0;
  for (const auto& f : frames) {
    MotionClock::instance().advance(std::chrono::milliseconds(f.atMs - now));
    now = f.atMs;
    EXPECT_NEAR(banner_->dotOpacity(), f.opacity, 0.02) << f.atMs << " ms";
  }
}

TEST_F(QueueBannerTest, TileClocksTurnRedUnderFiveMinutesAndMoveWithoutARebuild) {
  constexpr int active = 3;
  // This session has an expiry 600 seconds ahead but no server time to measure it from, so its
  // tile shows dashes and isn't red.
  QJsonObject noServerClock = row(3, 1, active, false, false, 600s);
  noServerClock.remove("serverNow");
  answer({row(1, 1, active, false, true, 4min + 59s), row(2, 2, active, false, true, 5min), noServerClock});
  open();
  using Clocks = QList<std::pair<QString, bool>>;
  // The red limit is strict: 4:59 is red and exactly 5:00 is not. One second later the second tile
  // reaches 04:59 and turns red, without a new build.
  EXPECT_EQ(banner_->tileClocks(), (Clocks{{"04:59", true}, {"05:00", false}, {"--:--", false}}));
  const int builds = banner_->builds();
  pass(1s);
  EXPECT_EQ(banner_->tileClocks(), (Clocks{{"04:58", true}, {"04:59", true}, {"--:--", false}}));
  EXPECT_EQ(banner_->builds(), builds) << "a tick rebuilt the tiles";
  // Minutes aren't carried into hours: 75 minutes read 75:00.
  EXPECT_EQ(Banner::clockText(75min), QStringLiteral("75:00"));
  EXPECT_EQ(Banner::fa(12345), QStringLiteral("۱۲٬۳۴۵"));
}

TEST_F(QueueBannerTest, IdleTicksBuildNothingAndTheTwentiethReloads) {
  answer({});
  open();
  ASSERT_EQ(banner_->form(), Banner::Form::idle);
  const int builds = banner_->builds();
  // Opening made the first read, so nineteen ticks leave the count at 1 and the twentieth makes it
  // 2. Builds are compared before that reload, because a reload may build again.
  pass(19s);
  EXPECT_EQ(banner_->builds(), builds);
  EXPECT_EQ(reads(), 1);
  pass(1s);
  EXPECT_EQ(reads(), 2);
}

TEST_F(QueueBannerTest, TheBackgroundStopsEverythingAndAResumeLoadsAtOnce) {
  constexpr int active = 3;
  answer({row(1, 1, active, false, true, 900s)});
  open();
  const int builds = banner_->builds();
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  // Sixty seconds would be three periodic reloads in the foreground. The read count stays at 1 and
  // the tick count at 0, so background time isn't caught up later.
  pass(60s);
  EXPECT_EQ(reads(), 1);
  EXPECT_EQ(banner_->tickCount(), 0);
  // 900 seconds minus the 60 that passed would read 14:00 if the tile had been redrawn.
  EXPECT_EQ(banner_->tileClocks().value(0).first, QStringLiteral("15:00")) << "a background tick redrew";
  EXPECT_EQ(banner_->builds(), builds);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  settle();
  EXPECT_EQ(reads(), 2);
  // The tick count goes on: the next periodic load is 20 foreground ticks after the first.
  pass(19s);
  EXPECT_EQ(reads(), 2);
  pass(1s);
  EXPECT_EQ(reads(), 3);
}

TEST_F(QueueBannerTest, TheHostsOpenActionReplacesNavigation) {
  constexpr int paid = 2;
  int opened = 0;
  answer({row(1, 1, paid, true, false)});
  open([&] { ++opened; });
  ASSERT_NE(banner_->openButton(), nullptr);
  banner_->openButton()->pressed();
  EXPECT_EQ(opened, 1);
}

TEST_F(QueueBannerTest, HiddenUntilALoadSucceedsAndAFailedReloadKeepsTheLastSessions) {
  constexpr int paid = 2;
  backend().addFault(be::FaultRule::jsonBody("GET", kSessions, 500, QJsonObject{{"isSuccess", false}}));
  open();
  EXPECT_EQ(banner_->form(), Banner::Form::hidden);
  EXPECT_FALSE(banner_->isVisibleTo(nullptr));
  answer({row(1, 1, paid, true, false)});
  banner_->load();
  settle();
  EXPECT_EQ(banner_->form(), Banner::Form::urgent);
  // With sessions already on screen a failed reload leaves the urgent form in place, whereas the
  // failed first load above left the banner hidden.
  backend().addFault(be::FaultRule::jsonBody("GET", kSessions, 500, QJsonObject{{"isSuccess", false}}));
  banner_->load();
  settle();
  EXPECT_EQ(banner_->form(), Banner::Form::urgent);
}

TEST_F(QueueBannerTest, ALateOlderLoadNeverReplacesANewerOne) {
  constexpr int paid = 2;
  answer({row(1, 1, paid, true, false)}, 400);  // the first load, slow: one waiting
  answer({});                                    // the resume's load, quick: nothing
  // Built by hand because open() waits for the first load to finish, and here the second has to
  // start while the first is still under way.
  auto repo = std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{}, clock_);
  banner_ = std::make_unique<Banner>(std::function<void()>{}, repo, clock_, clock_);
  // Going inactive and back is what starts the second load.
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  // Waits for both loads, the 400 ms one included, so the late answer has arrived before the
  // checks. Had it won, the banner would be urgent and pulsing.
  settle();
  EXPECT_EQ(reads(), 2);
  EXPECT_EQ(banner_->form(), Banner::Form::idle);
  EXPECT_FALSE(banner_->pulsing());
}

}  // namespace
}  // namespace brivel
