/*
 * Gathers the seller's dashboard from four requests that run side by side: store finance, the
 * first page of orders, the first page of pending orders and the product count. Each answer fills
 * its own part, and a failed request leaves that part unset. The load fails as a whole only when
 * no part arrived.
 */
#include "app/features/dashboard/data/seller_dashboard_repository.h"

#include <exception>

#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/features/finance/data/finance_repository.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

SellerDashboardRepository::SellerDashboardRepository(std::shared_ptr<FinanceRepository> finance, std::shared_ptr<ProductOrderRepository> orders,
                                                     std::shared_ptr<ProductRepository> products, const Clock* clock)
    : finance_(std::move(finance)), orders_(std::move(orders)), products_(std::move(products)), clock_(clock ? clock : &Clock::system()) {}

QCoro::Task<SellerDashboardData> SellerDashboardRepository::load() {
  // Held here too, so a load outlives a repository dropped while it runs.
  const std::shared_ptr<FinanceRepository> finance = finance_;
  const std::shared_ptr<ProductOrderRepository> orders = orders_;
  const std::shared_ptr<ProductRepository> products = products_;
  // Copying the pointer does not keep the clock alive; it must outlast the load.
  const Clock* clock = clock_;

  OrderListQuery pendingQuery;
  pendingQuery.state = ProductOrderState::pending;
  // The tasks start at once; they are awaited in order.
  QCoro::Task<FinanceStore> financeTask = finance->getFinanceStore();
  QCoro::Task<ProductOrderListResponse> ordersTask = orders->getOrders(1, kOrdersPageSize);
  QCoro::Task<ProductOrderListResponse> pendingTask = orders->getOrders(1, kOrdersPageSize, pendingQuery);
  // One product per page is enough, since only totalCount is used.
  QCoro::Task<ProductListResponse> productsTask = products->getProducts(1, 1);

  SellerDashboardParts parts;
  std::exception_ptr first;
  const auto remember = [&first] {
    // Called inside a catch block. Keeps the first failure in the order of awaiting, which need
    // not be the earliest in time.
    if (!first) first = std::current_exception();
  };
  try {
    parts.finance = co_await financeTask;
  } catch (...) {
    remember();
  }
  try {
    parts.orders = (co_await ordersTask).orders;
  } catch (...) {
    remember();
  }
  try {
    parts.pending = (co_await pendingTask).orders;
  } catch (...) {
    remember();
  }
  try {
    parts.productCount = (co_await productsTask).totalCount;
  } catch (...) {
    remember();
  }
  if (!parts.finance && !parts.orders && !parts.pending && !parts.productCount) std::rethrow_exception(first);
  // The date is read after the waits, so a load that crosses midnight in Tehran counts as the new
  // day.
  co_return assembleSellerDashboard(parts, tehranToday(*clock));
}

}  // namespace brivel
