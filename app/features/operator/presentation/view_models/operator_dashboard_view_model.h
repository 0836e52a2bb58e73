// The state behind the operator's dashboard and reserves pages: the centre's identity, the
// reserves with their counts, the filters and the search text, and the reserve operations the
// desk's sheets use. One per page; it notifies `changed` after every change.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "app/features/operator/data/operator_repository.h"

namespace brivel {

class Clock;

class OperatorDashboardViewModel : public QObject {
  Q_OBJECT
 public:
  // Status filter values.
  static constexpr int kAll = 0;
  static constexpr int kOpen = 1;
  static constexpr int kOpenWithReport = 2;
  static constexpr int kCompleted = 3;
  // Time filter values.
  static constexpr int kByDate = 1;
  static constexpr int kToday = 2;
  static constexpr int kThisWeek = 3;

  // "Today" is the Tehran calendar day of `clock`, which must outlive the view model.
  OperatorDashboardViewModel(std::shared_ptr<OperatorRepository> repository, const Clock& clock, QObject* parent = nullptr);

  const std::shared_ptr<OperatorRepository>& repository() const { return repository_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<CompanionIdentity>& identity() const { return identity_; }
  const OperatorDashboardStats& stats() const { return stats_; }
  const QList<OperatorReserveItem>& items() const { return items_; }
  int filter() const { return filter_; }
  int modeFilter() const { return modeFilter_; }
  int dateFilter() const { return dateFilter_; }
  const QString& searchQuery() const { return searchQuery_; }
  // Moves on each load that applied its answer: what a page shows changed.
  int dataVersion() const { return dataVersion_; }

  // Reads the identity, then the reserves. Only the newest load applies its answer and ends
  // `loading`; a failure keeps the data and sets `error`.
  QCoro::Task<void> load();

  // Notify only on a new value.
  void setFilter(int value);
  void setModeFilter(int value);
  void setDateFilter(int value);
  // Always notifies.
  void setSearchQuery(const QString& text);

  // The items that pass every filter and the search, computed on each call.
  QList<OperatorReserveItem> filteredItems() const;
  // The open reserve with the earliest reserve time (undated last), past ones included.
  std::optional<OperatorReserveItem> nearestUrgentReserve() const;

  QCoro::Task<std::optional<OperatorReserveItem>> loadReserveDetail(qint64 id);
  // Files the result report, then reloads; a failure passes on unchanged, without a reload.
  QCoro::Task<void> updateReserve(QString detail, qint64 stateId, qint64 reserveId, bool unpaid, double amount);
  // The failure passes on; no notification.
  QCoro::Task<void> addPetRecord(qint64 userPetId, QString title, QString description);
  QCoro::Task<QList<OperatorPetRecord>> loadPetRecords(qint64 userPetId);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<OperatorRepository> repository_;
  const Clock& clock_;
  int generation_ = 0;
  int dataVersion_ = 0;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<CompanionIdentity> identity_;
  OperatorDashboardStats stats_;
  QList<OperatorReserveItem> items_;
  int filter_ = kAll;
  int modeFilter_ = 0;
  int dateFilter_ = 0;
  QString searchQuery_;
};

// The filters and search of the view model over `items`, with today's Tehran date `today`.
QList<OperatorReserveItem> filterOperatorReserves(const QList<OperatorReserveItem>& items, int filter, int modeFilter, int dateFilter,
                                                  const QString& search, const QDate& today);

}  // namespace brivel
