/*
 * Time is a start date plus elapsed milliseconds, and timers store their due moment on that
 * elapsed scale. Only advance() moves it and fires them.
 */
#include "tests/support/manual_clock.h"

#include <algorithm>

namespace brivel::test {

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

ManualClock::~ManualClock() {
  // Timers that outlive the clock must not reach back into it.
  for (const auto& timer : timers_)
    if (timer) timer->stop();
}

Timer* ManualClock::createTimer(QObject* parent) {
  auto* timer = new ManualTimer(*this, parent);
  timers_.append(timer);
  return timer;
}

void ManualTimer::begin(std::chrono::milliseconds interval, bool repeating) {
  active_ = true;
  repeating_ = repeating;
  // A repeating interval of 0 would stay due at the same moment and keep advance() looping
  // forever.
  intervalMs_ = std::max<qint64>(interval.count(), repeating ? 1 : 0);
  dueMs_ = clock_.elapsedMs_ + intervalMs_;
  order_ = ++clock_.nextOrder_;
}

void ManualClock::advance(std::chrono::milliseconds by) {
  const qint64 target = elapsedMs_ + std::max<qint64>(by.count(), 0);
  for (;;) {
    // Handlers may delete, start or stop timers, so each round drops the deleted ones and searches
    // afresh.
    timers_.removeIf([](const QPointer<ManualTimer>& timer) { return timer.isNull(); });
    ManualTimer* next = nullptr;
    for (const auto& timer : timers_) {
      if (!timer->active_ || timer->dueMs_ > target) continue;
      if (!next || timer->dueMs_ < next->dueMs_ || (timer->dueMs_ == next->dueMs_ && timer->order_ < next->order_))
        next = timer;
    }
    if (!next) break;
    // With a 10 ms repeating timer, advance(25) fires at 10 and 20, with now() showing those
    // moments, and ends at 25.
    elapsedMs_ = next->dueMs_;
    // The timer's state is settled before the signal, so a handler can restart, stop or delete it.
    if (next->repeating_) {
      next->dueMs_ += next->intervalMs_;
      next->order_ = ++nextOrder_;
    } else {
      next->active_ = false;
    }
    Q_EMIT next->timeout();
  }
  elapsedMs_ = target;
}

void ManualClock::setNow(const QDateTime& now) {
  // Shifts the start instead of the elapsed time, so no timer fires or changes its remaining wait.
  start_ = now.addMSecs(-elapsedMs_);
}

int ManualClock::activeTimers() const {
  return int(std::count_if(timers_.begin(), timers_.end(), [](const QPointer<ManualTimer>& t) { return t && t->active_; }));
}

}  // namespace brivel::test
