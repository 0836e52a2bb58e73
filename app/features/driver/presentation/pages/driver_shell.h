// The frame of every driver page: from 900 px a 220 px sidebar beside the top bar over the page,
// narrower the top bar over the page and the bottom navigation with the floating power button.
// It reads the online flag from the server when it is made and on every return to the
// foreground; the switch controls, the countdown and the badge follow the process's holders.
#pragma once

#include <QPointer>

#include <functional>

#include "app/core/router/route_shell.h"
#include "app/core/router/route_table.h"

namespace brivel {

class AppLifecycle;
class Clock;
class DriverOnlineCountdown;
class DriverOnlineState;
class DriverReserveBadge;
class ProviderBackScope;
class TimerSource;

struct DriverShellDeps {
  DriverOnlineState* online = nullptr;  // the process's when null
  DriverReserveBadge* badge = nullptr;  // the process's when null
  const Clock* clock = nullptr;         // the system clock when null
  TimerSource* timers = nullptr;        // Qt's timers when null
  AppLifecycle* lifecycle = nullptr;    // the process's when null
};

// The top bar's page titles; empty for a location without one.
QString driverPageTitle(const QString& location);

class DriverShell : public RouteShell {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 900;

  DriverShell(const ShellContext& context, DriverShellDeps deps = {}, QWidget* parent = nullptr);
  ~DriverShell() override;

  void showLocation(const QString& location, const QString& title) override;

  const QString& location() const { return location_; }
  bool isWide() const { return wide_; }
  ProviderBackScope* backScope() const { return backScope_; }
  DriverOnlineState& onlineState() const { return online_; }
  DriverOnlineCountdown* countdown() const { return countdown_; }
  // A chosen entry; nothing when it is where the user is.
  void navigateTo(const QString& route);
  // What every switch control calls.
  void requestOnline(bool online);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void syncOnline();
  void syncBadge();
  void syncMapControls();
  void placePowerButton();

  DriverOnlineState& online_;
  DriverReserveBadge& badge_;
  const Clock& clock_;
  TimerSource& timers_;
  AppLifecycle& lifecycle_;
  QString location_;
  bool built_ = false;
  bool wide_ = false;
  QWidget* navigator_;
  ProviderBackScope* backScope_;
  QWidget* frame_;
  QWidget* layout_ = nullptr;  // the current layout, made anew on every change of width class
  QWidget* mapControls_ = nullptr;
  QPointer<QObject> mapActionsWatch_;
  QWidget* powerButton_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  DriverOnlineCountdown* countdown_ = nullptr;
};

ShellFactory driverShell(DriverShellDeps deps = {});

}  // namespace brivel
