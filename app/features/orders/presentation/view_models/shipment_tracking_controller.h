// Polls the courier tracking of one order share at the server's pace (10 to 60 s, 15 s before
// the first reply), twice as slow after three failures in a row, paused in the background, and
// stopped for good by a final reply or a refusal. It tells its listeners after every request.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "app/features/orders/data/models/shipment_tracking.h"

namespace brivel {

class AppLifecycle;
class Timer;
class TimerSource;

class ShipmentTrackingController : public QObject {
  Q_OBJECT
 public:
  using Loader = std::function<QCoro::Task<ShipmentTracking>(qint64 productOrderStoreId)>;

  // Null seams: the application's timers and lifecycle.
  ShipmentTrackingController(qint64 productOrderStoreId, Loader loader, TimerSource* timers = nullptr, AppLifecycle* lifecycle = nullptr,
                             QObject* parent = nullptr);
  ~ShipmentTrackingController() override;

  void start();
  QCoro::Task<void> refresh();
  void dispose();

  const std::optional<ShipmentTracking>& tracking() const { return tracking_; }
  const std::optional<QString>& error() const { return error_; }
  int failures() const { return failures_; }
  bool initialLoading() const { return initialLoading_; }
  bool loading() const { return loading_; }
  // The period of the pending timer; none when no timer waits.
  std::optional<std::chrono::seconds> pendingPeriod() const;
  // The period the schedule would take now.
  std::chrono::seconds period() const;

 Q_SIGNALS:
  void changed();

 private:
  void schedule();
  void setForeground(bool foreground);
  bool stopped() const;

  qint64 shareId_;
  Loader loader_;
  TimerSource* timers_;
  AppLifecycle* lifecycle_;
  Timer* timer_ = nullptr;
  std::optional<std::chrono::seconds> pending_;
  std::optional<ShipmentTracking> tracking_;
  std::optional<QString> error_;
  int failures_ = 0;
  bool initialLoading_ = true;
  bool loading_ = false;
  bool foreground_ = true;
  bool started_ = false;
  bool disposed_ = false;
};

}  // namespace brivel
