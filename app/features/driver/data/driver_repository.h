// The driver panel's one client of the back end: the online switch, trip offers, upcoming,
// current and past trips, the stages of a running trip, cash, cancel, the position report, codes
// and the driver's profile with its pictures. Every page and state holder builds its own instance
// over DioClient's transport and keeps it in a shared_ptr that each awaiting coroutine copies.
// The picture look-ups (one per id, failures remembered) and the status ids live as long as it.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

#include "app/core/platform/shared_task.h"
#include "app/features/driver/domain/driver_models.h"
#include "app/features/driver/domain/driver_trip_reader.h"

namespace brivel {

class Clock;
class HttpClient;
class WriteDoubts;

struct DriverOnlineStatus {
  QDateTime expiresAt;  // UTC; invalid when none
  bool online = false;
};

// A position that must not be sent.
class DriverLocationReportException : public std::exception {
 public:
  const char* what() const noexcept override { return "DriverLocationReportException"; }
  static QString message() { return QStringLiteral("مختصات فعلی معتبر نیست."); }
};

struct DriverRepositoryDeps {
  const Clock* clock = nullptr;  // the system clock when null; "today" of the profile's figures
  QUrl fileHost;                 // the configured file host when empty
};

class DriverRepository {
 public:
  explicit DriverRepository(HttpClient& transport, DriverRepositoryDeps deps = {});
  ~DriverRepository();
  DriverRepository(const DriverRepository&) = delete;
  DriverRepository& operator=(const DriverRepository&) = delete;

  // Over DioClient::instance().
  static std::shared_ptr<DriverRepository> create();

  QCoro::Task<QList<CodeItem>> loadCodes(QString group);
  QCoro::Task<QList<CodeItem>> loadDriverCancelReasons();

  QCoro::Task<DriverOnlineStatus> loadOnlineStatus();
  QCoro::Task<DriverOnlineStatus> setOnline(bool online);

  // Never fail: a failed read gives no trips (or none).
  QCoro::Task<QList<DriverTrip>> loadAvailableTrips();
  QCoro::Task<QList<DriverTrip>> loadUpcomingTrips();
  QCoro::Task<std::optional<DriverTrip>> loadCurrentTrip();
  QCoro::Task<std::optional<DriverTrip>> loadTripDetail(qint64 id);
  // The same reads failing as the transport or the reading failed, for the dashboard's poll,
  // which must tell an outage from an empty answer.
  QCoro::Task<QList<DriverTrip>> fetchAvailableTrips();
  QCoro::Task<QList<DriverTrip>> fetchUpcomingTrips();
  QCoro::Task<std::optional<DriverTrip>> fetchCurrentTrip();

  QCoro::Task<QList<DriverTrip>> loadTripHistory(int pageSize);
  // Throws DriverTripLiveUnavailable when the server refuses; transport failures pass as they are.
  QCoro::Task<std::optional<DriverLiveState>> loadTripLive(qint64 id);

  QCoro::Task<void> updateDriverStatus(qint64 tripId, bool accept);
  QCoro::Task<void> arrivedOrigin(qint64 id);
  QCoro::Task<void> petPickedUp(qint64 id);
  QCoro::Task<void> arrivedDestination(qint64 id);
  QCoro::Task<void> advanceStage(DriverTrip trip);
  QCoro::Task<void> manualTripPayment(qint64 id);
  QCoro::Task<void> cancelTripByDriver(qint64 tripId, QString detail, qint64 reasonId);
  QCoro::Task<void> reportCurrentLocation(double lat, double lng);

  QCoro::Task<DriverProfile> loadDriverProfileStrict(bool requireDriver = true);
  // Never fails: the fallback profile when nothing could be read.
  QCoro::Task<DriverProfile> loadDriverProfile();
  // Settled by a read-back: after a lost answer the record decides; with `doubts`, a second try
  // reads before it sends.
  QCoro::Task<void> updateDriverProfile(DriverProfile profile, WriteDoubts* doubts = nullptr);
  QCoro::Task<qint64> uploadDriverPicture(QByteArray bytes, QString fileName);

  // The picture's address, or none; one look-up per id for the life of the instance.
  QCoro::Task<std::optional<QString>> pictureUrlById(qint64 id);
  // A read trip with its pictures looked up.
  QCoro::Task<DriverTrip> resolvePictures(DriverTripDraft draft);
  // A trip list reply read: every trip at once, in the server's order. `body` is the reply as the
  // client decoded it (undefined when the client left it to the bytes) and `bytes` the reply as
  // sent: an object's rows are read from its bytes (from `body` when there are none), a long
  // list's off the UI thread.
  QCoro::Task<QList<DriverTrip>> readTripList(QJsonValue body, QByteArray bytes = {});

  qint64 acceptedStatusId() const { return acceptedStatusId_; }
  qint64 rejectedStatusId() const { return rejectedStatusId_; }

  // The profile's day figures and totals over the trips of its history.
  static void addStatistics(DriverProfile& profile, const QList<DriverTrip>& history, const QDate& today);

 private:
  QCoro::Task<void> ensureStatusCodes();
  QCoro::Task<void> putStage(QString path, QString fallback);
  QCoro::Task<DriverProfile> readProfile(QJsonObject driver, QJsonObject user);

  HttpClient& transport_;
  const Clock& clock_;
  QUrl fileHost_;
  QHash<qint64, std::shared_ptr<SharedTask<std::optional<QString>>>> pictureUrlCache_;
  qint64 acceptedStatusId_ = 80;
  qint64 rejectedStatusId_ = 81;
};

}  // namespace brivel
