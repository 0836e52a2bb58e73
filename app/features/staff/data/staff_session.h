// The staff desk's process-wide state: the workplaces of the signed-in staff member and every
// reserve entrusted to the member in them, loaded once by the shell and shared by every page. The
// panel selection resets it on every visit, on sign-out and whenever a panel is entered.
//
// An answer applies only while its load is current: the generation (moved by every load start
// and every reset) and the signed-in account (TokenStorage::accountGeneration) are what they were
// when it started.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/staff/domain/staff_reserve.h"
#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

class Clock;
class HttpClient;
class StaffRepository;
class TokenStorage;

// What the session talks through; null members are the application's own.
struct StaffSessionServices {
  HttpClient* client = nullptr;
  TokenStorage* tokens = nullptr;
  const Clock* clock = nullptr;
};

class StaffSession : public QObject {
  Q_OBJECT
 public:
  static StaffSession& instance();
  explicit StaffSession(StaffSessionServices services = {}, QObject* parent = nullptr);
  ~StaffSession() override;

  // Made on first use, dropped by reset.
  const std::shared_ptr<StaffRepository>& repository();
  HttpClient& client() const;
  const Clock& clock() const;

  const QList<StaffWorkplace>& workplaces() const { return workplaces_; }
  // Every role's reserves, newest first.
  const QList<StaffReserve>& reserves() const { return reserves_; }
  bool loaded() const { return loaded_; }
  bool isLoading() const { return loading_; }
  // The last failed load's text; empty when none.
  const QString& error() const { return error_; }
  // A role whose reserves could not be read while others arrived; empty when none.
  const QString& warning() const { return warning_; }
  quint64 generation() const { return generation_; }
  // Moves only on reset (a panel choice, a sign-out): what was kept for the old desk is stale.
  quint64 resets() const { return resets_; }

  // The roles with a workplace, in clinic, coach, groomer order.
  QList<StaffKind> kinds() const;
  // A role that takes online reserves (clinic or coach).
  bool hasOnline() const;
  // Reserves completable now.
  int readyCount() const;
  // The workplace names joined with "، ".
  QString centersLabel() const;
  // The reserves of one role (all with none), in order.
  QList<StaffReserve> of(std::optional<StaffKind> kind) const;

  // Reads the workplaces, then every role's reserves at once. Does nothing while a load runs, or
  // after a good load unless `force`. Never fails: a failure ends in error() or warning().
  QCoro::Task<void> load(bool force = false);
  QCoro::Task<void> refresh() { return load(true); }
  // Forgets everything, moves the generation on and notifies; a load in flight is dropped.
  void reset();

 Q_SIGNALS:
  void changed();

 private:
  qint64 account() const;

  StaffSessionServices services_;
  std::shared_ptr<StaffRepository> repository_;
  QList<StaffWorkplace> workplaces_;
  QList<StaffReserve> reserves_;
  QString error_;
  QString warning_;
  bool loaded_ = false;
  bool loading_ = false;
  quint64 generation_ = 0;
  quint64 resets_ = 0;
};

}  // namespace brivel
