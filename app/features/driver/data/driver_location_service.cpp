/*
 * Turns the platform's geolocation into a pair of coordinates or one DriverLocationException with
 * a sentence for the driver, and plays the alert for a new trip. currentPosition() checks the
 * service, then the permission, then asks for the position, and the first step that fails ends it.
 * The alert stands apart: startNewTripAlert() compares the clock with one process-wide time and
 * hands over to an AlertSequence, which moves on by timer and deletes itself; playNewTripAlert()
 * starts it the same way and waits for its signal.
 */
#include "app/features/driver/data/driver_location_service.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/core/platform/alert_feedback.h"
#include "app/core/platform/clock.h"

namespace brivel {

using namespace std::chrono_literals;

DriverLocationService::DriverLocationService(Geolocation* geolocation) : geolocation_(geolocation ? *geolocation : Geolocation::instance()) {}

DriverLocationException DriverLocationService::exceptionFor(GeolocationError::Kind kind) {
  switch (kind) {
    case GeolocationError::Kind::ServiceOff:
      return {QStringLiteral("موقعیت مکانی (GPS) دستگاه خاموش است. اول آن را روشن کنید."), false};
    case GeolocationError::Kind::AccessDenied:
      return {QStringLiteral("دسترسی موقعیت برای برنامه مسدود شده است. آن را از تنظیمات دستگاه فعال کنید."), true};
    case GeolocationError::Kind::Timeout:
      return {QStringLiteral("دریافت موقعیت طول کشید. در فضای باز یا کنار پنجره دوباره تلاش کنید."), false};
    // Shares the default sentence after the switch. Without a default label, a compiler that
    // checks enum switches can point out a new kind.
    case GeolocationError::Kind::Failed: break;
  }
  return {kDefault, false};
}

QCoro::Task<DriverCoordinates> DriverLocationService::currentPosition() {
  // A local reference, so nothing after a wait reads a member of the service.
  Geolocation& geolocation = geolocation_;
  if (!geolocation.isServiceEnabled()) throw exceptionFor(GeolocationError::Kind::ServiceOff);
  GeolocationPermission permission = geolocation.permission();
  // Only a plain refusal is asked about again; a permanent one goes straight to its own exception
  // below.
  if (permission == GeolocationPermission::Denied) permission = co_await geolocation.requestPermission();
  if (permission == GeolocationPermission::Denied)
    throw DriverLocationException(
        QStringLiteral("اجازه\u200cی دسترسی به موقعیت مکانی داده نشد. از تنظیمات دستگاه این دسترسی را برای بریول روشن کنید."), false);
  if (permission == GeolocationPermission::DeniedForever) throw exceptionFor(GeolocationError::Kind::AccessDenied);
  std::optional<GeoPosition> position;
  std::optional<DriverLocationException> failure;
  try {
    position = co_await geolocation.currentPosition(18s);
  } catch (const GeolocationError& error) {
    failure = exceptionFor(error.kind());
  } catch (...) {
    failure = DriverLocationException(errorText(std::current_exception(), kDefault), false);
  }
  if (failure) throw *failure;
  // The position is set here, since both handlers above fill `failure`.
  co_return DriverCoordinates{position->latitude, position->longitude};
}

PositionStream* DriverLocationService::positionStream(QObject* owner) { return geolocation_.startUpdates(owner, 12.0); }

void DriverLocationService::stopStream(PositionStream* stream) {
  if (stream) geolocation_.stopUpdates(stream);
}

bool DriverLocationService::openLocationSettings() { return geolocation_.openSettings(); }

namespace {

QDateTime& lastAlert() {
  // Starting at 1970 makes the first alert of the process pass the time check.
  static QDateTime last = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  return last;
}

// The alert's steps on the given timers; it deletes itself when done. Owned by the application
// meanwhile, so a sequence whose time never comes (a test that stops the clock) is not lost.
class AlertSequence final : public QObject {
  Q_OBJECT
 public:
  explicit AlertSequence(TimerSource& timers) : QObject(QCoreApplication::instance()), timer_(timers.createTimer(this)) {
    connect(timer_, &Timer::timeout, this, &AlertSequence::step);
  }
  void start() {
    AlertFeedback::instance().playAlertSound();
    AlertFeedback::instance().heavyImpact();
    timer_->startOnce(300ms);
  }

 Q_SIGNALS:
  void done();

 private:
  void step() {
    // The first timeout makes step_ 1, vibrates and starts the timer again; the second plays the
    // sound and ends the sequence.
    if (++step_ == 1) {
      AlertFeedback::instance().vibrate();
      timer_->startOnce(300ms);
      return;
    }
    AlertFeedback::instance().playAlertSound();
    Q_EMIT done();
    // Deleted later, not at once, because this still runs inside the timer's signal.
    deleteLater();
  }

  Timer* timer_;
  int step_ = 0;
};

}  // namespace

AlertSequenceHandle DriverSoundHelper::startNewTripAlert(const Clock& clock, TimerSource& timers) {
  const QDateTime now = clock.now();
  // _lastPlayed is set before the steps start: a second call meanwhile is skipped.
  if (lastAlert().secsTo(now) <= 2) return nullptr;
  lastAlert() = now;
  auto* sequence = new AlertSequence(timers);
  sequence->start();
  return sequence;
}

QCoro::Task<void> DriverSoundHelper::playNewTripAlert(const Clock& clock, TimerSource& timers) {
  QPointer<QObject> sequence = startNewTripAlert(clock, timers);
  // The cast holds because a handle that is not null comes from `new AlertSequence` above.
  if (sequence) co_await qCoro(static_cast<AlertSequence*>(sequence.data()), &AlertSequence::done);
}

void DriverSoundHelper::resetForTest() { lastAlert() = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }

}  // namespace brivel

#include "driver_location_service.moc"
