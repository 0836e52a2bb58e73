// The state behind the driver's dashboard: whether the driver takes trips, the trip in focus (an
// offer, an accepted trip that is due, or the running trip), the server's offers, where the
// driver is, and the polls that keep it fresh while the program is in front: 5 s after a start
// or a return, then every 5 s, backing off to 10, 20 and 30 s after failures, never two at once.
// Every trip action of the dashboard goes through it.
//
// Writes whose answer was lost (no answer, a 5xx) read the trip back before the holder is free
// again, so the server's stage decides what the next press sends; when that read fails too, the
// next press only reads.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/features/driver/data/driver_location_service.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class AppLifecycle;
class Clock;
class DriverRepository;
class DriverReserveBadge;
class Geolocation;
class PositionStream;
class Timer;
class TimerSource;

struct DriverDashboardDeps {
  std::shared_ptr<DriverRepository> repository;  // one over DioClient::instance() when null
  Geolocation* geolocation = nullptr;            // the process's when null
  const Clock* clock = nullptr;                  // the system clock when null
  TimerSource* timers = nullptr;                 // Qt's timers when null
  AppLifecycle* lifecycle = nullptr;             // the process's when null
  DriverReserveBadge* badge = nullptr;           // the process's when null
};

class DriverDashboardViewModel : public QObject {
  Q_OBJECT
 public:
  explicit DriverDashboardViewModel(DriverDashboardDeps deps = {}, QObject* parent = nullptr);
  ~DriverDashboardViewModel() override;

  static inline const QString kOutcomeUnknown =
      QStringLiteral("معلوم نشد درخواست در سرور ثبت شد یا نه؛ ارتباط با سرور برقرار نشد. پیش از تلاش دوباره وضعیت سفر را ببینید.");

  bool isOnline() const { return isOnline_; }
  bool isLoading() const { return isLoading_; }
  bool isBusy() const { return isBusy_; }
  bool isLocating() const { return isLocating_; }
  bool isPolling() const { return isPolling_; }
  bool isForeground() const { return isForeground_; }
  int pollFailures() const { return pollFailures_; }
  const std::optional<QString>& locationError() const { return locationError_; }
  const std::optional<DriverProfile>& profile() const { return profile_; }
  const std::optional<DriverTrip>& currentTrip() const { return currentTrip_; }
  const std::optional<DriverLiveState>& liveState() const { return liveState_; }
  const QList<DriverTrip>& availableTrips() const { return availableTrips_; }
  const std::optional<DriverTrip>& requestedTrip() const { return requestedTrip_; }
  const QList<DriverTrip>& upcomingTrips() const { return upcomingTrips_; }
  int selectedOfferIndex() const { return selectedOfferIndex_; }
  const QSet<qint64>& dismissedTripIds() const { return dismissedTripIds_; }
  // Invalid until the first fix: never a made-up place.
  BrivelMapPoint driverPosition() const;
  bool isTracking() const { return stream_ != nullptr; }
  // The delay before the next poll, or none while no poll is scheduled.
  std::optional<std::chrono::milliseconds> scheduledPoll() const;
  int alertsStarted() const { return alertsStarted_; }

  QList<DriverTrip> incomingOffers() const;
  QString offerKey() const;
  bool hasActiveTrip() const { return currentTrip_ && currentTrip_->isActive(); }
  bool hasIncomingOffer() const { return !hasActiveTrip() && !incomingOffers().isEmpty(); }
  std::optional<DriverTrip> selectedOffer() const;
  std::optional<DriverTrip> lockingUpcomingTrip() const;
  bool isApproved() const;

  QCoro::Task<void> init();
  void toggleOnline(bool online);
  // These four hand their failure to the caller after cleaning up.
  QCoro::Task<void> acceptTrip(DriverTrip trip);
  QCoro::Task<void> nextStage();
  QCoro::Task<void> cancelTrip(QString detail, qint64 reasonId);
  QCoro::Task<void> confirmManualTripPayment(qint64 tripId);
  QCoro::Task<void> rejectTrip(DriverTrip trip);
  QCoro::Task<QList<CodeItem>> loadCancelReasons();
  void dismissCompletedTrip();
  void selectOfferIndex(int index);
  QCoro::Task<bool> locateDriver(bool reportToServer = true, bool silent = false);
  bool openLocationSettings();

 Q_SIGNALS:
  void changed();
  // A new offer arrived; the alert was started (it may skip itself).
  void newTripAlert();

 private:
  enum class Settled { Landed, NotLanded, Unknown };

  void notify() { Q_EMIT changed(); }
  // False when a read failed: the lists and the focus stay as they were.
  QCoro::Task<bool> checkCurrentTrip(bool preserveActiveWhenEmpty = true);
  QCoro::Task<void> poll();
  QCoro::Task<void> pollAndReschedule();
  void startPolling();
  void scheduleNextPoll(std::chrono::milliseconds delay);
  std::chrono::milliseconds nextPollDelay() const;
  void syncLocationTracking();
  void startTracking();
  void stopTracking();
  void onPosition(double latitude, double longitude);
  void onResumed();
  void onSuspended();
  QCoro::Task<void> reloadProfile();
  // After a write with a lost answer: reads the trip back; `landed` tells whether the server
  // holds the write. The trip read (if any) becomes the focus.
  QCoro::Task<Settled> settle(qint64 tripId, std::function<bool(const DriverTrip&)> landed);
  // isBusy around `body`; a press after an unknown outcome only reads. The failure goes on to
  // the caller after the holder is free (and, with `checkAfterFailure`, after a check).
  QCoro::Task<void> runBusy(std::function<QCoro::Task<void>()> body, bool checkAfterFailure);
  // Sends a trip write once; after a lost answer the trip is read back. True when the server
  // held the write (the focus already shows its trip); fails as sent when it did not, and as
  // unknown when the trip could not be read.
  QCoro::Task<bool> sendOnce(qint64 tripId, std::function<QCoro::Task<void>()> send, std::function<bool(const DriverTrip&)> landed);
  // True when a press must only read (an earlier outcome stayed unknown); reads and tells.
  QCoro::Task<bool> readInsteadOfSending();

  std::shared_ptr<DriverRepository> repository_;
  DriverLocationService location_;
  const Clock& clock_;
  TimerSource& timers_;
  AppLifecycle& lifecycle_;
  DriverReserveBadge& badge_;
  Timer* pollTimer_ = nullptr;
  std::chrono::milliseconds pollDelay_{0};

  bool isOnline_ = false;
  bool isLoading_ = true;
  bool isBusy_ = false;
  bool isLocating_ = false;
  bool isPolling_ = false;
  bool isForeground_ = true;
  int pollFailures_ = 0;
  std::optional<QString> locationError_;
  std::optional<DriverProfile> profile_;
  std::optional<DriverTrip> currentTrip_;
  std::optional<DriverLiveState> liveState_;
  QList<DriverTrip> availableTrips_;
  std::optional<DriverTrip> requestedTrip_;
  QList<DriverTrip> upcomingTrips_;
  int selectedOfferIndex_ = 0;
  QSet<qint64> dismissedTripIds_;
  std::optional<DriverCoordinates> driverPosition_;
  QPointer<PositionStream> stream_;
  QDateTime lastLocationReportAt_;
  std::optional<qint64> inDoubtTripId_;
  QString lastOfferKey_;
  int alertsStarted_ = 0;
};

}  // namespace brivel
