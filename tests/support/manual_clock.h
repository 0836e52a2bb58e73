// A clock and timer source for tests: time stands still until advance() moves it, and every
// timer that falls due on the way fires in time order, at its own moment.
#pragma once

#include "app/core/platform/clock.h"

#include <QList>
#include <QPointer>

namespace brivel::test {

class ManualTimer;

class ManualClock final : public Clock, public TimerSource {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
  ~ManualClock() override;

  QDateTime now() const override { return start_.addMSecs(elapsedMs_); }
  Timer* createTimer(QObject* parent) override;

  // Moves time on by `by`, firing due timers one at a time (a repeating one as often as it
  // falls due). A timer started or stopped by a timeout handler is honoured on the way.
  void advance(std::chrono::milliseconds by);
  void setNow(const QDateTime& now);

  // Timers that are running now.
  int activeTimers() const;

 private:
  friend class ManualTimer;

  QDateTime start_;
  qint64 elapsedMs_ = 0;
  qint64 nextOrder_ = 0;
  QList<QPointer<ManualTimer>> timers_;
};

class ManualTimer final : public Timer {
  Q_OBJECT
 public:
  ManualTimer(ManualClock& clock, QObject* parent) : Timer(parent), clock_(clock) {}

  void startOnce(std::chrono::milliseconds interval) override { begin(interval, false); }
  void startRepeating(std::chrono::milliseconds interval) override { begin(interval, true); }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }

 private:
  friend class ManualClock;
  void begin(std::chrono::milliseconds interval, bool repeating);

  ManualClock& clock_;
  bool active_ = false;
  bool repeating_ = false;
  qint64 intervalMs_ = 0;
  qint64 dueMs_ = 0;
  qint64 order_ = 0;  // ties fire in the order the timers were started
};

}  // namespace brivel::test
