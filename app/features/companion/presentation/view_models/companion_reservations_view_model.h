// The reservations page's state: the loaded list, the search text, the one reserve being worked
// on and the last error, ready to show. Every change to a reserve is one guarded operation
// followed by a reload, a failed one too (its answer may have been lost after the server stored
// it); it reports only after a load that began after its write ended, so the list shows what the
// server holds when the caller's toast does.
//
// Loads fold: a load asked for while one runs becomes the one follow-up load (the latest query
// wins), run when the current one ends; every caller waits for the follow-up too.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/platform/shared_task.h"
#include "app/features/companion/data/companion_reservations_repository.h"

namespace brivel {

class CompanionReservationsViewModel : public QObject {
  Q_OBJECT
 public:
  explicit CompanionReservationsViewModel(std::shared_ptr<CompanionReservationsRepository> repository, QObject* parent = nullptr);

  const std::optional<CompanionReservationsResult>& result() const { return result_; }
  bool loading() const { return loading_; }
  std::optional<qint64> busyId() const { return busyId_; }
  const std::optional<QString>& error() const { return error_; }
  const QString& query() const { return query_; }
  // List requests sent so far (one per load that ran).
  int loadsRun() const { return loadsRun_; }

  // `query` given (even empty) replaces the stored one.
  QCoro::Task<void> load(std::optional<QString> query = std::nullopt);
  QCoro::Task<bool> cancel(qint64 id, QString reason);
  QCoro::Task<bool> submitResult(qint64 id, CompanionReservationResultDraft draft);
  QCoro::Task<bool> assign(qint64 id, qint64 assigneeId);
  QCoro::Task<bool> markDebtPaid(qint64 id);
  QCoro::Task<std::optional<CompanionRescheduleResult>> reschedule(qint64 id, qint64 companionTimeId, QString date, QString reason);
  // Failures reach the caller.
  QCoro::Task<QList<CompanionRescheduleSlot>> rescheduleSlots(qint64 id, QString date);
  // Never raise: on failure `error` is set and an empty list or none is given.
  QCoro::Task<QList<CompanionReservationAssignee>> assignees(qint64 id);
  // The same, telling a failure (none, with `error` set) from an empty list, for the assignee
  // sheet: a list that failed to load is no advice to add members.
  QCoro::Task<std::optional<QList<CompanionReservationAssignee>>> assigneeList(qint64 id);
  QCoro::Task<std::optional<CompanionReservation>> detail(qint64 id, std::optional<CompanionReservation> fromList = std::nullopt);

  CompanionReservationsRepository& repository() { return *repository_; }

 Q_SIGNALS:
  void changed();

 private:
  using Action = std::function<QCoro::Task<void>()>;
  QCoro::Task<bool> operation(qint64 id, Action action, QString fallback);
  QCoro::Task<void> runLoads();
  void setError(std::exception_ptr failure, const QString& fallback);

  std::shared_ptr<CompanionReservationsRepository> repository_;
  std::optional<CompanionReservationsResult> result_;
  bool loading_ = false;
  std::optional<qint64> busyId_;
  std::optional<QString> error_;
  QString query_;
  bool followUp_ = false;
  int loadsRun_ = 0;
  std::shared_ptr<SharedTask<void>> loads_;
};

}  // namespace brivel
