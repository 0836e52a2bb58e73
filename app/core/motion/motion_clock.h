// The one clock behind every animation of the application. Live: Qt's animation timer. Instant:
// every animation jumps to its end and repeating ones stand still (snapshots, most tests).
// Manual: time moves only through advance() (tests that look at a frame in between).
// The clock also carries the desktop's request to leave animations out; only the components
// that are meant to honour it ask (the word rotation, the animated backdrop).
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <chrono>
#include <optional>

#include "app/core/platform/activity.h"

namespace brivel {

class PlatformAppearance;
class MotionAnimation;
class MotionTicker;

class MotionClock : public QObject {
  Q_OBJECT
 public:
  enum class Mode { Live, Instant, Manual };

  // The process's clock, live, over the desktop's appearance.
  static MotionClock& instance();

  explicit MotionClock(PlatformAppearance* platform, QObject* parent = nullptr);

  Mode mode() const { return mode_; }
  void setMode(Mode mode);

  // Where the request to leave animations out comes from (tests give a fake); null: never.
  void setPlatform(PlatformAppearance* platform);
  bool reduceMotion() const;

  // Manual mode: moves every running animation and ticker on by `step`.
  void advance(std::chrono::milliseconds step);

 Q_SIGNALS:
  void modeChanged();
  void reduceMotionChanged();

 private:
  friend class MotionAnimation;
  friend class MotionTicker;

  QPointer<PlatformAppearance> platform_;
  QMetaObject::Connection platformConnection_;
  Mode mode_ = Mode::Live;
  QList<QPointer<MotionAnimation>> animations_;
  QList<QPointer<MotionTicker>> tickers_;
};

// A value animation on the motion clock. Components run it linearly from 0 to 1 and apply their
// curves themselves. While a finite one runs it counts as activity, so tools wait for it.
class MotionAnimation : public QVariantAnimation {
  Q_OBJECT
 public:
  explicit MotionAnimation(int durationMs, QObject* parent, MotionClock& clock = MotionClock::instance());
  ~MotionAnimation() override;

  // Runs forever (restarting at 0) instead of once.
  void setRepeating(bool repeating);
  bool isRepeating() const { return loopCount() < 0; }

  // Starts from 0, also when already running.
  void play();
  // The linear value in [0, 1].
  qreal t() const { return currentValue().toReal(); }

 protected:
  void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

 private:
  friend class MotionClock;
  void adoptMode(MotionClock::Mode mode);

  MotionClock& clock_;
  std::optional<Activity::Scope> activity_;
};

// A periodic tick on the motion clock with a stopwatch that runs only while the ticker runs,
// so a paused ticker resumes where it stopped. Ticks never count as activity. In instant mode
// nothing ticks.
class MotionTicker : public QObject {
  Q_OBJECT
 public:
  MotionTicker(std::chrono::milliseconds interval, QObject* parent, MotionClock& clock = MotionClock::instance());
  ~MotionTicker() override;

  void start();
  void stop();
  bool isRunning() const { return running_; }
  std::chrono::microseconds elapsed() const;

 Q_SIGNALS:
  void tick();

 private:
  friend class MotionClock;
  void adoptMode(MotionClock::Mode mode);
  void advance(std::chrono::milliseconds step);
  void suspend();

  MotionClock& clock_;
  std::chrono::milliseconds interval_;
  QTimer timer_;
  QElapsedTimer sinceResume_;
  bool live_ = false;
  bool running_ = false;
  std::chrono::microseconds banked_{0};
  std::chrono::milliseconds sinceTick_{0};
};

}  // namespace brivel
