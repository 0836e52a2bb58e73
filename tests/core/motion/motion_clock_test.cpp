/*
 * Checks the motion clock together with the animations and tickers it drives, in simulated time.
 * The fixture puts the clock into manual mode, so nothing moves until advance() is called and the
 * expected positions can be worked out exactly. Activity is watched alongside, since a finite
 * animation must report itself busy while it runs and idle once it ends.
 */
#include "app/core/motion/motion_clock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/core/platform/activity.h"
#include "tests/core/motion/motion_test_support.h"

namespace brivel {
namespace {

using MotionClockTest = test::MotionTest;

TEST_F(MotionClockTest, InstantModeEndsAnimationsAtOnceAndRepeatingOnesStandStill) {
  clock().setMode(MotionClock::Mode::Instant);
  QObject owner;
  MotionAnimation once(840, &owner);
  QSignalSpy finished(&once, &QAbstractAnimation::finished);
  once.play();
  EXPECT_EQ(finished.count(), 1);
  EXPECT_DOUBLE_EQ(once.t(), 1.0);
  EXPECT_TRUE(Activity::instance().isIdle());

  MotionAnimation forever(1400, &owner);
  forever.setRepeating(true);
  forever.play();
  // A repeating animation has no end to jump to, so in instant mode it stays at its start instead.
  EXPECT_EQ(forever.state(), QAbstractAnimation::Stopped);
  EXPECT_DOUBLE_EQ(forever.t(), 0.0);
}

TEST_F(MotionClockTest, AFiniteAnimationCountsAsActivityUntilItEnds) {
  QObject owner;
  MotionAnimation once(400, &owner);
  MotionAnimation forever(1400, &owner);
  forever.setRepeating(true);
  once.play();
  forever.play();
  EXPECT_FALSE(Activity::instance().isIdle());
  advance(100);
  // Progress is linear in time: 100 of 400 ms gives 0.25.
  EXPECT_DOUBLE_EQ(once.t(), 0.25);
  advance(300);
  EXPECT_EQ(once.state(), QAbstractAnimation::Stopped);
  EXPECT_TRUE(Activity::instance().isIdle()) << "a repeating animation never keeps tools waiting";
  advance(1700);  // 2100 ms in all: half way through the second round
  EXPECT_NEAR(forever.t(), 0.5, 1e-9) << "repeating restarts at 0";
}

TEST_F(MotionClockTest, SwitchingToInstantFinishesWhatRuns) {
  QObject owner;
  MotionAnimation once(840, &owner);
  once.play();
  advance(100);
  clock().setMode(MotionClock::Mode::Instant);
  EXPECT_EQ(once.state(), QAbstractAnimation::Stopped);
  EXPECT_DOUBLE_EQ(once.t(), 1.0);
  EXPECT_TRUE(Activity::instance().isIdle());
}

TEST_F(MotionClockTest, TickerTicksOncePerIntervalAndItsStopwatchPausesWhileStopped) {
  QObject owner;
  MotionTicker ticker(std::chrono::milliseconds(66), &owner);
  QSignalSpy ticks(&ticker, &MotionTicker::tick);
  ticker.start();
  advance(65);
  EXPECT_EQ(ticks.count(), 0);
  advance(1);
  EXPECT_EQ(ticks.count(), 1);
  advance(200);
  // 266 ms have run by now, which holds four full intervals of 66 ms (264).
  EXPECT_EQ(ticks.count(), 4);
  ticker.stop();
  advance(5000);
  EXPECT_EQ(ticks.count(), 4);
  ticker.start();
  advance(66);
  EXPECT_EQ(ticks.count(), 5);
  // 266 ms before the stop plus 66 after the restart; the 5000 ms in between are not counted.
  EXPECT_EQ(ticker.elapsed(), std::chrono::milliseconds(332));
}

}  // namespace
}  // namespace brivel
