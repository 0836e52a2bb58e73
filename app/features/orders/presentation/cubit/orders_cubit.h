// The state of the seller's order list and the one way the order screens change orders. It
// loads the chosen tab, receipt chip and search text in pages of 10, counts the orders the
// customers reported not received, refreshes quietly on order notifications, and runs every
// order write, answering none or the Persian sentence to show (it never throws). After a write
// it puts the changed order into the list without reloading.
//
// Only the newest load publishes: a late answer for an older tab is dropped.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "app/core/network/settled_write.h"
#include "app/features/orders/data/models/product_order.h"

namespace brivel {

class ProductOrderRepository;
struct OrderListQuery;

struct OrdersState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  std::optional<ProductOrderState> currentFilter;
  // Loaded: compared by identity, so a fresh load always counts as new.
  QList<ProductOrderPtr> orders;
  qint64 totalCount = 0;
  bool hasMore = false;
  // Error.
  QString message;

  bool operator==(const OrdersState&) const = default;
};

class OrdersCubit : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 10;

  explicit OrdersCubit(std::shared_ptr<ProductOrderRepository> repository, QObject* parent = nullptr);

  // No filter selects every state. With keepReceipt the stored receipt stays; otherwise
  // `receipt` replaces it. A query replaces the stored one.
  QCoro::Task<void> loadOrders(std::optional<ProductOrderState> filter = std::nullopt, std::optional<QString> query = std::nullopt,
                               bool keepReceipt = true, std::optional<OrderReceipt> receipt = std::nullopt);
  // The next page after the loaded ones, its orders appended once each.
  QCoro::Task<void> loadMore();
  // Reloads the loaded pages while the list shows; publishes only when nothing newer started.
  QCoro::Task<void> refreshQuietly();
  // Null on any failure.
  QCoro::Task<ProductOrderPtr> getOrderDetails(QString idOrCode);

  QCoro::Task<std::optional<QString>> saveDescription(ProductOrderPtr order, QString text);
  QCoro::Task<std::optional<QString>> saveTracking(ProductOrderPtr order, QString code);
  QCoro::Task<std::optional<QString>> adjustItem(ProductOrderPtr order, ProductOrderItem item, qint64 newCount, QString reason);
  QCoro::Task<std::optional<QString>> requestCancellation(ProductOrderPtr order, QString reason);
  QCoro::Task<std::optional<QString>> cancelOrder(ProductOrderPtr order, QString reason);
  QCoro::Task<std::optional<QString>> updateStatus(ProductOrderPtr order, int statusId);
  QCoro::Task<std::optional<QString>> confirmShipment(qint64 productOrderStoreId);
  // (error, message).
  QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> readyShipment(qint64 productOrderStoreId);
  // Failures reach the caller.
  QCoro::Task<QList<AwaitingShipment>> awaitingShipments();

  const OrdersState& state() const { return state_; }
  std::optional<ProductOrderState> filter() const { return filter_; }
  std::optional<OrderReceipt> receipt() const { return receipt_; }
  const QString& query() const { return query_; }
  int page() const { return page_; }
  qint64 notReceivedCount() const { return notReceivedCount_; }
  bool loadingMore() const { return loadingMore_; }

 Q_SIGNALS:
  void changed();

 private:
  void publish(OrdersState state);
  void replaceOrder(const ProductOrder& order);
  OrderListQuery storedQuery() const;

  std::shared_ptr<ProductOrderRepository> repository_;
  // Writes whose outcome stayed unknown: their next try reads back first.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  std::optional<ProductOrderState> filter_;
  std::optional<OrderReceipt> receipt_;
  QString query_;
  int page_ = 1;
  qint64 notReceivedCount_ = 0;
  bool loadingMore_ = false;
  // Every load and next page bumps it; an answer of an older one publishes nothing.
  quint64 generation_ = 0;
  OrdersState state_;
};

}  // namespace brivel
