/*
 * Gives animations and tickers one switch for how time passes: live, by explicit advance() steps,
 * or skipped at once to the end. Each of them registers with its clock when built and leaves in
 * its destructor, so the clock must outlive them. setMode() passes a new mode on to those
 * registered, and advance() moves paused animations and running tickers by hand. The platform's
 * reduced-motion flag is reported alongside and does not change the mode.
 */
#include "app/core/motion/motion_clock.h"

#include "app/core/platform/platform_appearance.h"

namespace brivel {

// MotionClock

MotionClock& MotionClock::instance() {
  static MotionClock clock(&PlatformAppearance::instance());
  return clock;
}

MotionClock::MotionClock(PlatformAppearance* platform, QObject* parent) : QObject(parent) { setPlatform(platform); }

void MotionClock::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Copies: an animation that finishes here may start or delete others.
  const auto animations = animations_;
  for (const auto& animation : animations) {
    if (animation) animation->adoptMode(mode);
  }
  const auto tickers = tickers_;
  for (const auto& ticker : tickers) {
    if (ticker) ticker->adoptMode(mode);
  }
  Q_EMIT modeChanged();
}

void MotionClock::setPlatform(PlatformAppearance* platform) {
  // Taken before the switch, so the signal goes out only if the effective value differs. The old
  // connection is dropped so that a former platform no longer reports here.
  const bool before = reduceMotion();
  QObject::disconnect(platformConnection_);
  platform_ = platform;
  if (platform != nullptr) {
    platformConnection_ = connect(platform, &PlatformAppearance::animationsDisabledChanged, this,
                                  &MotionClock::reduceMotionChanged);
  }
  if (reduceMotion() != before) Q_EMIT reduceMotionChanged();
}

bool MotionClock::reduceMotion() const { return platform_ && platform_->animationsDisabled(); }

void MotionClock::advance(std::chrono::milliseconds step) {
  if (mode_ != Mode::Manual || step.count() <= 0) return;
  const auto animations = animations_;
  for (const auto& animation : animations) {
    // Paused is the state in which play() leaves an animation in Manual mode. Reaching the end
    // through setCurrentTime() stops it and emits finished, as a live run would.
    if (animation && animation->state() == QAbstractAnimation::Paused) {
      animation->setCurrentTime(animation->currentTime() + int(step.count()));
    }
  }
  const auto tickers = tickers_;
  for (const auto& ticker : tickers) {
    if (ticker) ticker->advance(step);
  }
}

// MotionAnimation

MotionAnimation::MotionAnimation(int durationMs, QObject* parent, MotionClock& clock)
    : QVariantAnimation(parent), clock_(clock) {
  setStartValue(0.0);
  setEndValue(1.0);
  setDuration(durationMs);
  clock_.animations_.append(this);
}

MotionAnimation::~MotionAnimation() {
  // QObject clears its QPointers only later in its own destructor, so the entry for this object
  // still compares equal here.
  clock_.animations_.removeIf([this](const QPointer<MotionAnimation>& a) { return a.isNull() || a == this; });
}

void MotionAnimation::setRepeating(bool repeating) { setLoopCount(repeating ? -1 : 1); }

void MotionAnimation::play() {
  // Stopping first makes a run that is already under way begin again from zero.
  stop();
  switch (clock_.mode()) {
    case MotionClock::Mode::Live:
      start();
      break;
    case MotionClock::Mode::Manual:
      start();
      pause();
      break;
    case MotionClock::Mode::Instant:
      if (isRepeating()) {
        // A repeating animation has no end to jump to, so it rests at its first value without
        // starting.
        setCurrentTime(0);
      } else {
        // It has to be started before the jump: finished is emitted on leaving a started state,
        // here before play() returns.
        start();
        setCurrentTime(totalDuration());
      }
      break;
  }
}

void MotionAnimation::adoptMode(MotionClock::Mode mode) {
  if (state() == QAbstractAnimation::Stopped) return;
  switch (mode) {
    case MotionClock::Mode::Live:
      if (state() == QAbstractAnimation::Paused) resume();
      break;
    case MotionClock::Mode::Manual:
      if (state() == QAbstractAnimation::Running) pause();
      break;
    case MotionClock::Mode::Instant:
      if (isRepeating()) {
        stop();
        setCurrentTime(0);
      } else {
        setCurrentTime(totalDuration());
      }
      break;
  }
}

void MotionAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) {
  // A run that does not repeat holds activity_ from start to stop; pausing and resuming in between
  // keep the same one.
  if (oldState == QAbstractAnimation::Stopped && newState != QAbstractAnimation::Stopped && !isRepeating()) {
    activity_.emplace();
  } else if (newState == QAbstractAnimation::Stopped) {
    activity_.reset();
  }
  QVariantAnimation::updateState(newState, oldState);
}

// MotionTicker

MotionTicker::MotionTicker(std::chrono::milliseconds interval, QObject* parent, MotionClock& clock)
    : QObject(parent), clock_(clock), interval_(interval) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &MotionTicker::tick);
  clock_.tickers_.append(this);
}

MotionTicker::~MotionTicker() {
  clock_.tickers_.removeIf([this](const QPointer<MotionTicker>& t) { return t.isNull() || t == this; });
}

void MotionTicker::start() {
  if (running_) return;
  running_ = true;
  // Drops the part of an interval left from an earlier run, while banked_ stays, so elapsed()
  // continues across a stop.
  sinceTick_ = std::chrono::milliseconds(0);
  adoptMode(clock_.mode());
}

void MotionTicker::stop() {
  suspend();
  running_ = false;
}

std::chrono::microseconds MotionTicker::elapsed() const {
  // Time from finished live stretches and manual steps, plus the live stretch now running, if
  // there is one.
  auto total = banked_;
  if (live_) total += std::chrono::microseconds(sinceResume_.nsecsElapsed() / 1000);
  return total;
}

void MotionTicker::suspend() {
  if (!live_) return;
  banked_ += std::chrono::microseconds(sinceResume_.nsecsElapsed() / 1000);
  timer_.stop();
  live_ = false;
}

void MotionTicker::adoptMode(MotionClock::Mode mode) {
  if (!running_) return;
  // Banks the current live stretch before the mode decides whether another begins. Outside Live
  // mode the timer stays off and elapsed() stands still until a manual step.
  suspend();
  if (mode == MotionClock::Mode::Live) {
    sinceResume_.start();
    timer_.start();
    live_ = true;
  }
}

void MotionTicker::advance(std::chrono::milliseconds step) {
  if (!running_ || live_) return;
  banked_ += step;
  sinceTick_ += step;
  QPointer<MotionTicker> self(this);
  // A slot on tick() may stop or delete this ticker, so both are checked before each round, the
  // pointer first. With an interval of 66 ms a step of 150 ms ticks twice and carries 18 ms over
  // to the next step.
  while (self && running_ && sinceTick_ >= interval_) {
    sinceTick_ -= interval_;
    Q_EMIT tick();
  }
}

}  // namespace brivel
