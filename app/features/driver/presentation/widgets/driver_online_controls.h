// The controls of the driver's online switch and what they show: the wide layout's chip with its
// switch, the narrow layout's round power button, and the countdown to the server's expiry. All
// follow DriverOnlineState; only setDriverOnline changes it.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace brivel {

class AppSwitch;
class AppText;
class Clock;
class DriverOnlineState;
class Timer;
class TimerSource;

// The one entry point of every switch control: a refusal or failure is one error toast while
// `context` is still shown; success shows nothing (the views follow the holder).
QCoro::Task<void> setDriverOnline(QWidget* context, bool online, DriverOnlineState& state);

class DriverOnlineToggle : public QWidget {
  Q_OBJECT
 public:
  DriverOnlineToggle(bool online, std::function<void(bool)> onChange, QWidget* parent = nullptr);
  void setOnline(bool online);
  bool isOnline() const { return online_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool online_;
  std::function<void(bool)> onChange_;
  AppText* label_;
  AppSwitch* switch_;
};

class DriverPowerButton : public QWidget {
  Q_OBJECT
 public:
  DriverPowerButton(bool online, std::function<void()> onTap, QWidget* parent = nullptr);
  void setOnline(bool online);
  bool isOnline() const { return online_; }
  bool isPulsing() const;
  QSize sizeHint() const override { return {88, 88}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refreshAccessibility();
  bool online_;
  bool pressed_ = false;
  std::function<void()> onTap_;
  QVariantAnimation* pulse_;
};

// "۱:۰۵:۰۹ تا آفلاین‌شدن": ticks every second on `timers`; once an expiry has passed it starts
// one refresh for that expiry (the server decides the flag).
class DriverOnlineCountdown : public QWidget {
  Q_OBJECT
 public:
  DriverOnlineCountdown(DriverOnlineState& state, const Clock& clock, TimerSource& timers, QWidget* parent = nullptr);

  // The text shown, empty while hidden.
  QString text() const;
  bool warns() const { return warns_; }
  int refreshesStarted() const { return refreshes_; }
  // One tick, as the timer gives it.
  void tick();

 private:
  void render();

  DriverOnlineState& state_;
  const Clock& clock_;
  Timer* timer_;
  AppText* label_;
  QDateTime lastRefreshedExpiry_;
  bool warns_ = false;
  int refreshes_ = 0;
};

}  // namespace brivel
