/*
 * Checks how CompanionCapabilities keeps the answer of a trainer check that the caller passes in
 * as a coroutine. PendingAnswer holds such a check open until answer() is called, so a test can
 * act while a load is in flight; checks that end at once are lambdas that return or throw. runTask
 * drives a task to its end, and QSignalSpy counts the changed() signals.
 */
#include "app/features/companion/data/companion_capabilities.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QSignalSpy>

#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;

// A trainer check that answers when told to.
class PendingAnswer : public QObject {
  Q_OBJECT
 public:
  QCoro::Task<bool> wait() {
    // Counted before the wait, so a test can see that the check was asked without answering it.
    ++started;
    co_await qCoro(this, &PendingAnswer::answered);
    co_return value;
  }
  void answer(bool v) {
    // The waiting coroutine reads value after it resumes, so it must be set before the signal goes
    // out.
    value = v;
    Q_EMIT answered();
  }
  int started = 0;
  bool value = false;

 Q_SIGNALS:
  void answered();
};

TEST(CompanionCapabilities, LoadsOnceAndSharesTheLoadInFlight) {
  CompanionCapabilities caps;
  PendingAnswer pending;
  QSignalSpy changed(&caps, &CompanionCapabilities::changed);
  auto first = caps.ensureLoaded([&] { return pending.wait(); });
  auto second = caps.ensureLoaded([&] { return pending.wait(); });
  EXPECT_EQ(pending.started, 1);
  pending.answer(true);
  EXPECT_TRUE(runTask(std::move(first)));
  EXPECT_TRUE(runTask(std::move(second)));
  EXPECT_TRUE(caps.loaded());
  EXPECT_EQ(changed.count(), 1);
  // A check that throws gives false, so the true here can only be the stored answer.
  EXPECT_TRUE(runTask(caps.ensureLoaded([]() -> QCoro::Task<bool> { throw std::runtime_error("not asked again"); })));
}

TEST(CompanionCapabilities, FailedLoadGivesFalseAndStoresNothing) {
  CompanionCapabilities caps;
  EXPECT_FALSE(runTask(caps.ensureLoaded([]() -> QCoro::Task<bool> { throw std::runtime_error("offline"); })));
  EXPECT_FALSE(caps.loaded());
  EXPECT_FALSE(caps.hasPendingLoad());
}

TEST(CompanionCapabilities, ResetNotifiesOnlyWhenTheCentreWasATrainer) {
  CompanionCapabilities caps;
  QSignalSpy changed(&caps, &CompanionCapabilities::changed);
  caps.reset();
  EXPECT_EQ(changed.count(), 0);
  runTask(caps.ensureLoaded([]() -> QCoro::Task<bool> { co_return true; }));
  changed.clear();
  caps.reset();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(caps.isTrainer());
  EXPECT_FALSE(caps.loaded());
}

// Pins the fault where a trainer check started before a reset set the flag for the next centre.
TEST(CompanionCapabilities, AnswerFromBeforeAResetIsNotStored) {
  CompanionCapabilities caps;
  PendingAnswer old;
  auto stale = caps.ensureLoaded([&] { return old.wait(); });
  caps.reset();
  EXPECT_FALSE(caps.hasPendingLoad());
  PendingAnswer fresh;
  auto next = caps.ensureLoaded([&] { return fresh.wait(); });
  EXPECT_EQ(fresh.started, 1);
  // The two answers differ on purpose: a stored true could only have come from the old check.
  old.answer(true);
  runTask(std::move(stale));
  EXPECT_FALSE(caps.isTrainer());
  EXPECT_FALSE(caps.loaded());
  EXPECT_TRUE(caps.hasPendingLoad());
  fresh.answer(false);
  EXPECT_FALSE(runTask(std::move(next)));
  EXPECT_TRUE(caps.loaded());
  EXPECT_FALSE(caps.isTrainer());
}

}  // namespace
}  // namespace brivel

#include "companion_capabilities_test.moc"
