// The home dashboard's one read: the finance summary, the first page of orders, the pending
// orders and the product count, sent at once; any three may fail and the page still shows what
// came. Only when all four fail does the load fail, with the first failure.
#pragma once

#include <QCoroTask>

#include <memory>

#include "app/features/dashboard/domain/seller_dashboard_data.h"

namespace brivel {

class Clock;
class FinanceRepository;
class ProductOrderRepository;
class ProductRepository;

class SellerDashboardRepository {
 public:
  static constexpr int kOrdersPageSize = 100;

  // Null clock: the system's. The repositories are shared with every running load.
  SellerDashboardRepository(std::shared_ptr<FinanceRepository> finance, std::shared_ptr<ProductOrderRepository> orders,
                            std::shared_ptr<ProductRepository> products, const Clock* clock = nullptr);

  QCoro::Task<SellerDashboardData> load();

 private:
  std::shared_ptr<FinanceRepository> finance_;
  std::shared_ptr<ProductOrderRepository> orders_;
  std::shared_ptr<ProductRepository> products_;
  const Clock* clock_;
};

}  // namespace brivel
