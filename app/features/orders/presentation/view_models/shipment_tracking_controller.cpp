/*
 * Runs a loop in which one coroutine both fetches and sets the next one-shot timer. start() reads
 * the application state and makes the first request if the application is active; each finished
 * refresh() stores its outcome, emits changed() and calls schedule(), whose timer calls refresh()
 * again. loading_ keeps requests from overlapping, while foreground_ and stopped() gate both the
 * request and the timer, so a refusal or a final reply ends the loop by leaving no timer behind.
 */
#include "app/features/orders/presentation/view_models/shipment_tracking_controller.h"

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"

namespace brivel {

ShipmentTrackingController::ShipmentTrackingController(qint64 productOrderStoreId, Loader loader, TimerSource* timers, AppLifecycle* lifecycle,
                                                       QObject* parent)
    : QObject(parent),
      shareId_(productOrderStoreId),
      loader_(std::move(loader)),
      timers_(timers ? timers : &TimerSource::system()),
      lifecycle_(lifecycle ? lifecycle : &AppLifecycle::instance()) {
  timer_ = timers_->createTimer(this);
  connect(timer_, &Timer::timeout, this, [this] {
    pending_.reset();
    refresh();
  });
}

ShipmentTrackingController::~ShipmentTrackingController() { dispose(); }

bool ShipmentTrackingController::stopped() const { return disposed_ || error_ || (tracking_ && tracking_->isFinal); }

void ShipmentTrackingController::start() {
  if (started_ || disposed_) return;
  started_ = true;
  const Qt::ApplicationState state = lifecycle_->state();
  foreground_ = state == Qt::ApplicationActive;
  connect(lifecycle_, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState s) { setForeground(s == Qt::ApplicationActive); });
  if (foreground_) refresh();
}

void ShipmentTrackingController::setForeground(bool foreground) {
  if (disposed_) return;
  foreground_ = foreground;
  if (!foreground_) {
    // A request in flight finishes without setting a timer.
    timer_->stop();
    pending_.reset();
    return;
  }
  // With a request still out this returns at once, and that request's own schedule() sets the
  // timer when it ends.
  refresh();
}

std::chrono::seconds ShipmentTrackingController::period() const {
  const int base = tracking_ ? tracking_->pollSeconds : ShipmentTracking::kDefaultPollSeconds;
  // With three or more failures the base is doubled and held within 10 to 60 s: 15 gives 30, 40
  // gives 80 and so 60. With fewer the base is used as it stands.
  const int seconds = failures_ >= 3 ? std::clamp(base * 2, 10, 60) : base;
  return std::chrono::seconds(seconds);
}

std::optional<std::chrono::seconds> ShipmentTrackingController::pendingPeriod() const { return timer_->isActive() ? pending_ : std::nullopt; }

void ShipmentTrackingController::schedule() {
  timer_->stop();
  pending_.reset();
  if (!foreground_ || stopped()) return;
  pending_ = period();
  timer_->startOnce(*pending_);
}

QCoro::Task<void> ShipmentTrackingController::refresh() {
  if (loading_ || !foreground_ || stopped()) co_return;
  timer_->stop();
  pending_.reset();
  loading_ = true;
  QPointer<ShipmentTrackingController> self(this);
  // The local copy keeps the callable alive if the controller is deleted during the wait.
  const Loader loader = loader_;
  std::optional<ShipmentTracking> reply;
  std::optional<QString> refusal;
  bool failed = false;
  try {
    reply = co_await loader(shareId_);
  } catch (const ApiException& e) {
    refusal = e.message();
  } catch (...) {
    failed = true;
  }
  // Checked before any member is touched, since the controller may be gone by now.
  if (!self) co_return;
  loading_ = false;
  if (disposed_) co_return;
  if (reply) {
    tracking_ = reply;
    failures_ = 0;
  } else if (refusal) {
    error_ = refusal;
    tracking_.reset();
  } else if (failed) {
    // tracking_ keeps the last good reply here, unlike after a refusal, and the next reply sets
    // the count back to zero.
    ++failures_;
  }
  initialLoading_ = false;
  Q_EMIT changed();
  schedule();
}

void ShipmentTrackingController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (timer_) timer_->stop();
  pending_.reset();
  if (started_) disconnect(lifecycle_, nullptr, this, nullptr);
  tracking_.reset();
}

}  // namespace brivel
