// The state behind the driver's upcoming trips: the reserve and service trips waiting for the
// driver and the accepted ones, reloaded every 20 s and after each decision, stage or cancel.
// Only the newest reload applies (one started before an accept must not list the trip as
// pending again), and the trip whose stage is being sent stays locked until the reload after it
// has ended. The busy ids live here, not in a card, since a card may be rebuilt mid-write.
//
// Every write is sent once; after a lost answer the trip is read back and the server decides.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/driver/data/driver_location_service.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class Clock;
class DriverRepository;
class DriverReserveBadge;
class Geolocation;
class Timer;
class TimerSource;

struct DriverUpcomingDeps {
  std::shared_ptr<DriverRepository> repository;  // one over DioClient::instance() when null
  Geolocation* geolocation = nullptr;            // the process's when null
  const Clock* clock = nullptr;                  // the system clock when null
  TimerSource* timers = nullptr;                 // Qt's timers when null
  DriverReserveBadge* badge = nullptr;           // the process's when null
};

class DriverUpcomingViewModel : public QObject {
  Q_OBJECT
 public:
  explicit DriverUpcomingViewModel(DriverUpcomingDeps deps = {}, QObject* parent = nullptr);
  ~DriverUpcomingViewModel() override;

  static inline const QString kOutcomeUnknown =
      QStringLiteral("معلوم نشد درخواست در سرور ثبت شد یا نه؛ ارتباط با سرور برقرار نشد. پیش از تلاش دوباره وضعیت سفر را ببینید.");

  const std::shared_ptr<DriverRepository>& repository() const { return repository_; }
  const Clock& clock() const { return clock_; }
  bool isLoading() const { return loading_; }
  const QList<DriverTrip>& pending() const { return lists_.pending; }
  const QList<DriverTrip>& accepted() const { return lists_.accepted; }
  DriverTripKind selectedKind() const { return kind_; }
  void selectKind(DriverTripKind kind);
  int count(DriverTripKind kind) const;
  QList<DriverTrip> pendingInTab() const;
  QList<DriverTrip> acceptedInTab() const;
  const std::optional<DriverCoordinates>& position() const { return position_; }
  std::optional<qint64> advancingId() const { return advancingId_; }
  bool isDeciding(qint64 tripId) const { return deciding_.contains(tripId); }
  bool isImminent(const DriverTrip& trip) const;

  // The first load, the position and the 20 s reloads.
  void start();
  QCoro::Task<void> load();
  QCoro::Task<void> locate();
  // These fail as the server refused; each ends with a reload.
  QCoro::Task<void> decide(DriverTrip trip, bool accept);
  QCoro::Task<void> advance(DriverTrip trip);
  QCoro::Task<void> cancel(DriverTrip trip, QString detail, qint64 reasonId);

 Q_SIGNALS:
  void changed();

 private:
  // Sends once; after a lost answer `holds` reads whether the server has it: done when it does,
  // the send's failure when it does not, unknown when the read fails too (none).
  static QCoro::Task<void> sendOnce(std::function<QCoro::Task<void>()> send, std::function<QCoro::Task<std::optional<bool>>()> holds);

  std::shared_ptr<DriverRepository> repository_;
  DriverLocationService location_;
  const Clock& clock_;
  TimerSource& timers_;
  DriverReserveBadge& badge_;
  Timer* refresh_ = nullptr;
  DriverUpcomingLists lists_;
  DriverTripKind kind_ = DriverTripKind::reserve;
  bool loading_ = true;
  qint64 loads_ = 0;  // loads started; only the newest applies
  std::optional<DriverCoordinates> position_;
  std::optional<qint64> advancingId_;
  QSet<qint64> deciding_;
};

}  // namespace brivel
