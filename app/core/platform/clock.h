// The time the application reads and the timers it waits on, behind seams: polls, debounces and
// relative times take these, so tests move time themselves instead of sleeping
// (tests/support/manual_clock.h).
#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>

namespace brivel {

class Clock {
 public:
  virtual ~Clock() = default;

  // The machine's clock.
  static Clock& system();

  // Now, in local time.
  virtual QDateTime now() const = 0;
};

// One timer of a TimerSource. Starting a running timer starts it over.
class Timer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // One timeout after `interval`.
  virtual void startOnce(std::chrono::milliseconds interval) = 0;
  // A timeout every `interval` until stopped.
  virtual void startRepeating(std::chrono::milliseconds interval) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

 Q_SIGNALS:
  void timeout();
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;

  // Qt's timers on the calling thread's event loop.
  static TimerSource& system();

  // A stopped timer; `parent` owns it (it dies with its parent, and a dead timer never fires).
  virtual Timer* createTimer(QObject* parent) = 0;
};

}  // namespace brivel
