// The today card: the plan of a schedule as a table of cases, and the card over the stand-in back
// end polling on a manual clock only while the application is in front.
#include "app/features/companion/presentation/widgets/today_schedule_card.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_card.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;

// The end time is the hour of the start plus ":45", so "10:00" ends at "10:45". An empty start
// still yields ":45". Title and customer carry the id, which lets an expected text be traced to
// one item.
DayScheduleItem todayItem(qint64 id, const QString& start, DayScheduleStatus status) {
  DayScheduleItem item;
  item.id = id;
  item.startTime = start;
  item.endTime = start.left(2) + QStringLiteral(":45");
  item.status = status;
  item.title = QStringLiteral("خدمت ") + QString::number(id);
  item.customerName = QStringLiteral("مشتری ") + QString::number(id);
  return item;
}

// The counts are passed apart from the items and nothing makes them agree: a case may claim three
// upcoming reserves and list one. That shows which part of a plan comes from the list and which
// from the summary.
DaySchedule todaySchedule(QList<DayScheduleItem> items, int upcoming, int now, int done, int missed, int cancelled = 0) {
  DaySchedule s;
  s.items = std::move(items);
  s.summary = {{DayScheduleStatus::upcoming, upcoming}, {DayScheduleStatus::now, now}, {DayScheduleStatus::done, done},
               {DayScheduleStatus::missed, missed}, {DayScheduleStatus::cancelled, cancelled}};
  return s;
}

TEST(TodayPlan, TheFirstRuleThatAppliesNamesTheDay) {
  using S = DayScheduleStatus;
  const struct {
    const char* name;
    DaySchedule schedule;
    QString message;
    AdaptiveColor color;
    // The id of the expected next item, empty when nothing is running or still to come. The lists
    // are out of order on purpose: item 5 at 15:00 stands before item 4 at 09:00, and 4 must win.
    std::optional<qint64> next;
    bool nextIsCurrent;
    // Chips follow the summary, not the list, so "no items but counts" still has two. A count of
    // zero gives no chip, and neither do the two cancelled reserves of "all done".
    QStringList chips;
  } cases[] = {
      {"empty day", todaySchedule({}, 0, 0, 0, 0), QStringLiteral("امروز رزروی در برنامهتان نیست."), AppColors::textSecondary, {}, false, {}},
      {"no items but counts", todaySchedule({}, 3, 0, 0, 1), QStringLiteral("امروز رزروی در برنامهتان نیست."), AppColors::textSecondary, {}, false,
       {"upcoming", "missed"}},
      {"one now, two upcoming",
       todaySchedule({todayItem(2, "11:00", S::upcoming), todayItem(1, "10:00", S::now), todayItem(3, "12:00", S::upcoming)}, 2, 1, 0, 0),
       QStringLiteral("الان نوبت «خدمت 1» است."), AppColors::success, 1, true, {"upcoming", "now"}},
      {"3 upcoming, 1 missed", todaySchedule({todayItem(5, "15:00", S::upcoming), todayItem(4, "09:00", S::upcoming)}, 3, 0, 0, 1),
       QStringLiteral("۳ رزرو امروز مانده است."), AppColors::warning, 4, false, {"upcoming", "missed"}},
      {"3 upcoming, none missed", todaySchedule({todayItem(4, "09:00", S::upcoming)}, 3, 0, 0, 0), QStringLiteral("۳ رزرو امروز مانده است."),
       AppColors::brand, 4, false, {"upcoming"}},
      {"all done", todaySchedule({todayItem(6, "08:00", S::done)}, 0, 0, 1, 0, 2), QStringLiteral("همه\u200cی رزروهای امروز انجام شد. خسته نباشید!"),
       AppColors::success, {}, false, {"done"}},
      {"two missed", todaySchedule({todayItem(7, "08:00", S::missed)}, 0, 0, 0, 2), QStringLiteral("۲ رزرو امروز از دست رفته؛ بررسیشان کنید."),
       AppColors::warning, {}, false, {"missed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TodayPlan plan = TodayPlan::of(c.schedule);
    EXPECT_EQ(plan.count, c.schedule.items.size());
    EXPECT_EQ(plan.message, c.message);
    EXPECT_EQ(plan.color, c.color);
    // Comparing optionals of the id covers both a wrong item and a missing one, without reading
    // through an empty next.
    EXPECT_EQ(plan.next ? std::optional<qint64>(plan.next->id) : std::nullopt, c.next);
    EXPECT_EQ(plan.nextIsCurrent(), c.nextIsCurrent);
    QStringList chips;
    for (const TodayPlanChip& chip : plan.chips) chips.append(dayScheduleStatusName(chip.status));
    EXPECT_EQ(chips, c.chips);
  }
  // The indexes point at "one now, two upcoming" and "3 upcoming, 1 missed"; a case inserted
  // before them shifts both.
  const TodayPlan current = TodayPlan::of(cases[2].schedule);
  EXPECT_EQ(current.nextLine(), QStringLiteral("الان · 10:00 – 10:45 · خدمت 1 · مشتری 1"));
  EXPECT_TRUE(TodayPlan::of(cases[3].schedule).nextLine().startsWith(QStringLiteral("بعدی · 09:00")));
  // A reserve without a slot has no time: no empty part between the dots.
  DayScheduleItem untimed = todayItem(8, "", S::now);
  // todayItem() gives ":45" even for an empty start, so the end has to be cleared by hand.
  untimed.endTime.clear();
  EXPECT_EQ(TodayPlan::of(todaySchedule({untimed}, 0, 1, 0, 0)).nextLine(), QStringLiteral("الان · خدمت 8 · مشتری 8"));
}

class TodayScheduleCardTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    signInAs(QStringLiteral("companion"));
  }
  // Both singletons outlive the test. Restoring them here also covers a test that stops at a
  // failed assertion while the application is set inactive.
  void TearDown() override {
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }
  // Counts by path alone, whatever the answer was, so a request answered with an injected 500
  // counts too.
  int scheduleRequests() const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.path == CompanionDayScheduleRepository::kPath;
    return n;
  }
  // Runs the event loop until the condition holds. The limit is real time, not clock_, so waiting
  // here never triggers a poll. With a condition that is always false it becomes a plain pause of
  // limitMs.
  static bool settle(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > limitMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  // Drives the card's poll timer. As a fixture member it outlives the card, which is local to the
  // test body.
  test::ManualClock clock_;
};

// The request count tells the story: 1 after showing, 2 after a poll, still 2 in the background, 3
// on return, 4 after the failed refresh.
TEST_F(TodayScheduleCardTest, ItPollsOnlyInFrontAndLoadsAtOnceOnReturn) {
  QStringList navigated;
  TodayScheduleCardDeps deps;
  deps.client = &http();
  deps.timers = &clock_;
  deps.navigate = [&](const QString& location) { navigated.append(location); };
  TodayScheduleCard card(QStringLiteral("/companion/reserves?kind=today"), deps);
  EXPECT_FALSE(card.isVisible());
  card.show();
  ASSERT_TRUE(settle([&] { return card.schedule().has_value(); }));
  EXPECT_EQ(scheduleRequests(), 1);
  ASSERT_NE(card.card(), nullptr);
  clock_.advance(std::chrono::seconds(TodayScheduleCard::kPollSeconds));
  ASSERT_TRUE(settle([&] { return scheduleRequests() == 2; }));

  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  EXPECT_FALSE(card.isPolling());
  clock_.advance(std::chrono::seconds(3 * TodayScheduleCard::kPollSeconds));
  // Gives a request sent by mistake 100 ms of real time to show up in the log before the count is
  // checked.
  settle([] { return false; }, 100);
  EXPECT_EQ(scheduleRequests(), 2);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  EXPECT_TRUE(card.isPolling());
  // The clock has not moved since the return to the front, so this third request cannot come from
  // the poll timer.
  ASSERT_TRUE(settle([&] { return scheduleRequests() == 3; }));

  // A failed refresh keeps the last plan.
  backend().addFault(backend::FaultRule::jsonBody("GET", CompanionDayScheduleRepository::kPath, 500, QJsonObject{}));
  clock_.advance(std::chrono::seconds(TodayScheduleCard::kPollSeconds));
  ASSERT_TRUE(settle([&] { return scheduleRequests() == 4; }));
  // The log shows that the request arrived, not that the card has handled the reply; the pause
  // leaves time for the 500 to reach it.
  settle([] { return false; }, 100);
  EXPECT_TRUE(card.isVisible());

  // Emitting the signal directly tests the wiring to navigate without a mouse event. Comparing the
  // whole list also proves that one tap navigates once.
  Q_EMIT card.card()->tapped();
  EXPECT_EQ(navigated, QStringList{"/companion/reserves?kind=today"});
}

}  // namespace
}  // namespace brivel
