/*
 * Loads a driver's past trips and derives the filtered views from them on request, so changing the
 * search or the filter only signals changed() and the listener reads the results again.
 */
#include "app/features/driver/presentation/view_models/driver_history_view_model.h"

#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"

namespace brivel {

DriverHistoryViewModel::DriverHistoryViewModel(std::shared_ptr<DriverRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

QList<DriverTrip> DriverHistoryViewModel::filteredTrips() const { return driverHistoryFiltered(trips_, filter_, query_); }

QList<int> DriverHistoryViewModel::filteredIndexes() const { return driverHistoryMatches(trips_, filter_, query_); }

QCoro::Task<void> DriverHistoryViewModel::load() {
  QPointer self(this);
  auto repository = repository_;
  // Numbers the loads so that only the newest one applies. If a second load starts while the first
  // waits, the counter is 2, the first one's answer is dropped, and loading_ stays true until the
  // second ends.
  const qint64 generation = ++loads_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  std::optional<QList<DriverTrip>> read;
  std::exception_ptr failure;
  try {
    read = co_await repository->loadTripHistory(50);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || generation != self->loads_) co_return;
  if (read)
    self->trips_ = std::move(*read);
  else
    self->error_ = brivel::errorText(failure, QStringLiteral("دریافت تاریخچه سفرها ناموفق بود."));
  self->loading_ = false;
  Q_EMIT self->changed();
}

void DriverHistoryViewModel::setSearchQuery(const QString& text) {
  query_ = text;
  Q_EMIT changed();
}

void DriverHistoryViewModel::setStatusFilter(int filter) {
  // Choosing the same filter again signals nothing.
  if (filter == filter_) return;
  filter_ = filter;
  Q_EMIT changed();
}

}  // namespace brivel
