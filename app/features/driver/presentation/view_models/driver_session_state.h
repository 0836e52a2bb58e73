// The driver panel's two process-wide holders: whether the driver takes trips (the server's flag
// and its expiry, and the one switch request), and the number of reserve and service offers that
// wait. Both belong to the account that filled them: a read after a sign-out or another sign-in
// finds them reset (offline, no expiry, badge 0), and an answer that arrives for an earlier
// account, or for a refresh overtaken by a later switch, is dropped.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class DriverRepository;
class TokenStorage;
struct DriverOnlineStatus;

class DriverOnlineState : public QObject {
  Q_OBJECT
 public:
  using RepositoryMaker = std::function<std::shared_ptr<DriverRepository>()>;

  // The process's holder, over DioClient::instance() and TokenStorage::instance().
  static DriverOnlineState& instance();

  DriverOnlineState(RepositoryMaker repository, const TokenStorage& tokens, QObject* parent = nullptr);
  ~DriverOnlineState() override;

  // Offline until the server says otherwise.
  bool isOnline() const;
  // The server's end of the online period (UTC); invalid while offline or unknown.
  QDateTime expiresAt() const;
  bool busy() const { return busy_; }

  // Reads the server's flag; a failure changes nothing.
  QCoro::Task<void> refresh();
  // Switches; none on success (or when dropped because a switch runs), else the text to show.
  // After a lost answer the server's flag is read before anything is said, and a switch whose
  // outcome stayed unknown reads before it sends again.
  QCoro::Task<std::optional<QString>> request(bool online);

  static inline const QString kUnknownOutcome =
      QStringLiteral("معلوم نشد وضعیت آنلاین تغییر کرد یا نه؛ ارتباط با سرور برقرار نشد. دوباره امتحان کنید.");

 Q_SIGNALS:
  void changed();

 private:
  void resetIfAccountChanged() const;
  void store(const DriverOnlineStatus& status);
  void setBusy(bool busy);

  RepositoryMaker makeRepository_;
  const TokenStorage& tokens_;
  mutable qint64 generation_;
  mutable bool online_ = false;
  mutable QDateTime expiresAt_;
  bool busy_ = false;
  bool doubt_ = false;   // the last switch's outcome is unknown
  qint64 switches_ = 0;  // switches started; a refresh older than one is dropped
};

class DriverReserveBadge : public QObject {
  Q_OBJECT
 public:
  static DriverReserveBadge& instance();

  explicit DriverReserveBadge(const TokenStorage& tokens, QObject* parent = nullptr);

  int count() const;
  // Counts the distinct ids of the trips that are not instant; stores and returns it.
  int setFrom(const QList<DriverTrip>& trips);

 Q_SIGNALS:
  void countChanged(int count);

 private:
  const TokenStorage& tokens_;
  mutable qint64 generation_;
  mutable int count_ = 0;
};

}  // namespace brivel
