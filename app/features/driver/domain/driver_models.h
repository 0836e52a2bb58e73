// The driver panel's records: a pet-taxi trip as the screens need it, the small records that
// travel with it, the live-tracking answer, the driver's profile and a server code. Values only;
// every test on a trip's state is one of its derived properties, taken at an explicit now.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

enum class TripStatusKind { requested, accepted, canceled, completed };
enum class TripProgressStage { none = 0, enRouteOrigin = 1, arrivedOrigin = 2, petPickedUp = 3, arrivedDestination = 4 };
enum class DriverTripKind { instant, reserve, service };

QString tripStatusLabel(TripStatusKind kind);
QString tripProgressStageLabel(TripProgressStage stage);
// 1..4 name their stages; every other id is `none`.
TripProgressStage tripProgressStageOf(qint64 id);
QString driverTripKindNoun(DriverTripKind kind);
QString driverTripKindAcceptLabel(DriverTripKind kind);
QString driverTripKindDeclineLabel(DriverTripKind kind);

struct DriverTripInfo {
  QString label;
  QString value;
  friend bool operator==(const DriverTripInfo&, const DriverTripInfo&) = default;
};

struct DriverPetItem {
  qint64 id = 0;
  QString name;
  QString breed;
  QString kind;
  QString sexLabel;
  std::optional<QString> pictureUrl;
  QString ageLabel;
  QString weight;
  QString microchip;
  QString disease;
  QString medicine;
  bool isSterile = false;

  // What a trip without pets shows.
  static DriverPetItem placeholder();
};

inline constexpr double kNoCoordinate = std::numeric_limits<double>::quiet_NaN();

struct DriverTrip {
  qint64 id = 0;
  qint64 tripStatusId = 0;
  qint64 driverStatusId = 0;
  TripStatusKind statusKind = TripStatusKind::requested;
  TripProgressStage progressStage = TripProgressStage::none;
  qint64 progressStageId = 0;
  bool isReturnLeg = false;
  bool roundTrip = false;
  // Not a number when the server gave none that reads: the point is then invalid, never a guess.
  double originLat = kNoCoordinate;
  double originLng = kNoCoordinate;
  double destinationLat = kNoCoordinate;
  double destinationLng = kNoCoordinate;
  QString originAddress;
  QString destinationAddress;
  double price = 0;
  QString passengerName;
  QString passengerMobile;
  std::optional<QString> passengerPictureUrl;
  QList<DriverPetItem> pets;
  QStringList optionNames;
  QStringList stops;
  std::optional<double> distanceKm;
  bool ownerRidesAlong = true;
  QString note;
  std::optional<QString> scheduledDepartureAt;
  std::optional<QString> scheduledDateLabel;
  std::optional<QString> scheduledTimeLabel;
  std::optional<qint64> scheduledLeadMinutes;
  QString dateLabel;
  QString paymentTitle;
  bool isPaid = false;
  std::optional<qint64> driverId;
  std::optional<qint64> cancelInitiatorId;
  std::optional<qint64> cancelReasonCodeId;
  std::optional<QString> cancelReason;
  std::optional<QString> cancelDetail;
  QDateTime eventAt;  // invalid: none
  QStringList optionDetails;
  QList<DriverTripInfo> optionItems;
  QList<DriverTripInfo> moneyRows;
  // The driver's and the platform's parts of `price` when the server names them.
  std::optional<double> driverShare;
  std::optional<double> platformShare;
  QList<DriverTripInfo> timelineRows;
  std::optional<qint64> companionReserveId;
  std::optional<qint64> pansionReserveId;
  std::optional<qint64> schoolReserveId;
  std::optional<qint64> petVolanServiceScheduleId;
  QDateTime tripStartAt;  // invalid: none
  bool isScheduled = false;
  bool isServiceOccurrence = false;
  bool fromWallet = false;
  QString vehicleTypeName;
  double userRate = 0;
  QString userComment;
  QList<DriverTripInfo> serviceSchedules;
  qint64 stopMinutes = 0;

  BrivelMapPoint origin() const { return BrivelMapPoint(originLat, originLng); }
  BrivelMapPoint destination() const { return BrivelMapPoint(destinationLat, destinationLng); }

  DriverTripKind kind() const;
  bool isActive() const;
  bool isRequested() const { return statusKind == TripStatusKind::requested; }
  // Completed, at the destination's stage or cancelled.
  bool isFinished() const;
  // Completed or at the destination's stage: a finished trip that stays in focus until dismissed.
  bool isCompleted() const;
  bool isInBusyWindow(const QDateTime& now) const;
  bool isImminent(const QDateTime& now) const { return !tripStartAt.isValid() || isInBusyWindow(now); }
  bool canDriverCancel() const;
  bool cancelNeedsSupport() const { return kind() != DriverTripKind::instant; }
  std::optional<QString> sourceLabel() const;
  QString stopMinutesLabel() const;
  QString startWeekdayLabel() const;

  // The fields a caller may change; a field left unset keeps its value.
  struct Changes {
    std::optional<qint64> companionReserveId;
    std::optional<bool> isPaid;
    std::optional<bool> isReturnLeg;
    std::optional<bool> isScheduled;
    std::optional<bool> isServiceOccurrence;
    std::optional<QStringList> optionDetails;
    std::optional<QList<DriverTripInfo>> optionItems;
    std::optional<qint64> pansionReserveId;
    std::optional<QString> passengerMobile;
    std::optional<QString> passengerName;
    std::optional<QString> paymentTitle;
    std::optional<qint64> petVolanServiceScheduleId;
    std::optional<QList<DriverPetItem>> pets;
    std::optional<TripProgressStage> progressStage;
    std::optional<qint64> progressStageId;
    std::optional<QString> scheduledDateLabel;
    std::optional<QString> scheduledDepartureAt;
    std::optional<QString> scheduledTimeLabel;
    std::optional<qint64> schoolReserveId;
    std::optional<QList<DriverTripInfo>> serviceSchedules;
    std::optional<TripStatusKind> statusKind;
    std::optional<QDateTime> tripStartAt;
  };
  DriverTrip copyWith(const Changes& changes) const;
};

// What a finished trip earned the driver: its driver share when the server gave one, else the
// whole fare. The wallet, "today's income" and the total all take it from here.
double driverIncomeOf(const DriverTrip& trip);

struct DriverLiveState {
  std::optional<double> counterpartLat;
  std::optional<double> counterpartLng;
  std::optional<QString> counterpartLocationUpdatedAt;

  bool hasCounterpartLocation() const;
  bool isCounterpartLocationStale(const QDateTime& now) const;
};

// Live tracking of the trip is not available any more.
class DriverTripLiveUnavailable : public std::exception {
 public:
  explicit DriverTripLiveUnavailable(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

struct DriverProfile {
  qint64 id = 0;
  QString name;
  QString phone;
  QString vehicle;
  QString plate;
  QString color;
  double rate = 5;
  std::optional<QString> pictureUrl;
  bool approved = true;
  qint64 todayTrips = 0;
  double todayIncome = 0;
  std::optional<qint64> cityId;
  std::optional<qint64> neighborhoodId;
  std::optional<qint64> certificatePictureId;
  std::optional<qint64> vehicleCardPictureId;
  std::optional<qint64> profilePictureId;
  bool active = true;
  std::optional<QString> adminDetail;
  QString cityName;
  QString neighborhoodName;
  QString ownerDetail;
  QString statusName;
  std::optional<QString> certificatePictureUrl;
  std::optional<QString> vehicleCardPictureUrl;
  qint64 totalTrips = 0;
  qint64 completedTrips = 0;
  qint64 canceledTrips = 0;
  double totalIncome = 0;
  QJsonObject raw;

  // The profile a loose read gives when nothing could be read.
  static DriverProfile fallback();

  struct Changes {
    QString name;
    QString phone;
    QString vehicle;
    QString plate;
    std::optional<qint64> certificatePictureId;
    std::optional<qint64> profilePictureId;
    std::optional<qint64> vehicleCardPictureId;
  };
  DriverProfile copyWith(const Changes& changes) const;
};

struct CodeItem {
  qint64 id = 0;
  QString name;
  QString label;
  qint64 priority = 0;
  bool active = true;

  static CodeItem fromJson(const QJsonObject& json);
};

}  // namespace brivel
