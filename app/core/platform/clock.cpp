/*
 * Backs the clock and timer seams with the machine's local time and QTimer.
 */
#include "app/core/platform/clock.h"

#include <QTimer>

namespace brivel {
namespace {

class SystemClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class QtTimer final : public Timer {
 public:
  // As a child of this object, timer_ follows it when it is moved to another thread.
  explicit QtTimer(QObject* parent) : Timer(parent), timer_(this) {
    connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
  }

  void startOnce(std::chrono::milliseconds interval) override {
    // Set on each start, because the last one may have used the other mode: startRepeating(500
    // ms), then startOnce(200 ms), gives one timeout after 200 ms and no more.
    timer_.setSingleShot(true);
    timer_.start(interval);
  }
  void startRepeating(std::chrono::milliseconds interval) override {
    timer_.setSingleShot(false);
    timer_.start(interval);
  }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class SystemTimerSource final : public TimerSource {
 public:
  Timer* createTimer(QObject* parent) override { return new QtTimer(parent); }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

TimerSource& TimerSource::system() {
  static SystemTimerSource source;
  return source;
}

}  // namespace brivel
