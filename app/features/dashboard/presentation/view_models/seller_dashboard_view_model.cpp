/*
 * Runs a single repository read per accepted load and emits changed() twice, once as loading
 * begins and once with either new data or the error text.
 */
#include "app/features/dashboard/presentation/view_models/seller_dashboard_view_model.h"

#include <QPointer>

namespace brivel {

SellerDashboardViewModel::SellerDashboardViewModel(std::shared_ptr<SellerDashboardRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

QCoro::Task<void> SellerDashboardViewModel::load() {
  if (loading_) co_return;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  // The model may be deleted during the await; this guard and the local repository copy let the
  // coroutine resume without touching it.
  QPointer<SellerDashboardViewModel> self(this);
  const std::shared_ptr<SellerDashboardRepository> repository = repository_;
  std::optional<SellerDashboardData> loaded;
  try {
    loaded = co_await repository->load();
  } catch (...) {
  }
  if (!self) co_return;
  if (loaded)
    data_ = std::move(loaded);
  else
    error_ = kFailed;
  loading_ = false;
  Q_EMIT changed();
}

}  // namespace brivel
