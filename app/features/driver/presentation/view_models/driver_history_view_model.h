// The driver's past trips with the search and the status filter, both applied to the stored
// trips without a request (driverHistoryFiltered). A failed load keeps the trips shown before.
#pragma once

#include <QObject>
#include <QCoroTask>

#include <memory>
#include <optional>

#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class DriverRepository;

class DriverHistoryViewModel : public QObject {
  Q_OBJECT
 public:
  explicit DriverHistoryViewModel(std::shared_ptr<DriverRepository> repository, QObject* parent = nullptr);

  const std::shared_ptr<DriverRepository>& repository() const { return repository_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return error_; }
  const QList<DriverTrip>& trips() const { return trips_; }
  const QString& searchQuery() const { return query_; }
  int statusFilter() const { return filter_; }
  QList<DriverTrip> filteredTrips() const;
  // The same as positions in trips().
  QList<int> filteredIndexes() const;

  QCoro::Task<void> load();
  void setSearchQuery(const QString& text);
  void setStatusFilter(int filter);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<DriverRepository> repository_;
  bool loading_ = true;
  std::optional<QString> error_;
  QList<DriverTrip> trips_;
  QString query_;
  int filter_ = 0;
  qint64 loads_ = 0;
};

}  // namespace brivel
