// The seller's client of the order endpoints under "/api/Seller/": the order list and one order,
// the six order writes, and the courier hand-over's reads and actions. It keeps no state; any
// number may exist.
//
// Every order write is sent at most once per outcome: when its answer is lost (or a 5xx leaves
// it unknown) the order is read back, and the write counts as done when the server holds it.
// With `doubts`, a write whose read-back failed too is read again before it is sent again.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/features/orders/data/models/product_order.h"
#include "app/features/orders/data/models/shipment_tracking.h"

namespace brivel {

class HttpClient;

struct OrderListQuery {
  std::optional<QString> query;
  std::optional<ProductOrderState> state;
  std::optional<OrderReceipt> receipt;
};

class ProductOrderRepository {
 public:
  static inline const QString kOrdersPath = QStringLiteral("/api/Seller/ProductOrder");
  static inline const QString kStatusPath = QStringLiteral("/api/Seller/ProductOrderChangeStatus");
  static inline const QString kDescriptionPath = QStringLiteral("/api/Seller/ProductOrderChangeDescriptions");
  static inline const QString kTrackingPath = QStringLiteral("/api/Seller/ProductOrderTrackingCode");
  static inline const QString kAdjustPath = QStringLiteral("/api/Seller/ProductOrderItemAdjust");
  static inline const QString kCancelRequestPath = QStringLiteral("/api/Seller/ProductOrderCancelRequest");
  static inline const QString kCancelPath = QStringLiteral("/api/Seller/ProductOrderCancel");
  static inline const QString kAwaitingPath = QStringLiteral("/api/Seller/Shipment/Awaiting");
  static inline const QString kShipmentPath = QStringLiteral("/api/Seller/Shipment/");
  static inline const QString kTrackingShipmentPath = QStringLiteral("/api/Seller/Shipment/Tracking");
  static inline const QString kFailed = QStringLiteral("عملیات ناموفق بود.");
  // The refusal of a ready report for a share no longer in preparation (already reported).
  static inline const QString kNotPreparing = QStringLiteral("در حال آماده\u200cسازی» نیست");

  explicit ProductOrderRepository(HttpClient& client) : client_(client) {}

  // The paid orders of one page; the unpaid ones of this page are taken out of the total.
  QCoro::Task<ProductOrderListResponse> getOrders(int pageIndex, int pageSize, OrderListQuery query = {});
  // One order by id or code; none for a refusal, an answer without an order id, or an id that
  // cannot name one order.
  QCoro::Task<std::optional<ProductOrder>> getOrder(QString idOrCode);

  QCoro::Task<void> changeOrderStatus(QString id, int statusId, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> saveSellerDescription(QString description, QString id, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> saveTrackingCode(QString id, QString code, WriteDoubts* doubts = nullptr);
  // `orderId` is the line's order, read back when the answer is lost.
  QCoro::Task<void> adjustItem(qint64 newCount, qint64 itemId, QString reason, QString orderId, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> requestCancellation(QString id, QString reason, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> cancelOrder(QString id, QString reason, WriteDoubts* doubts = nullptr);

  QCoro::Task<QList<AwaitingShipment>> getAwaitingShipments();
  // The courier tracking of one share; ApiException with the server's text for a refusal.
  QCoro::Task<ShipmentTracking> getShipmentTracking(qint64 productOrderStoreId);
  static ShipmentTracking trackingOf(const QJsonValue& body);
  // The courier actions are settled like the order writes: after a lost answer the awaiting
  // list is read, and a share that has left the action's step counts as done.
  QCoro::Task<void> confirmShipment(qint64 productOrderStoreId, WriteDoubts* doubts = nullptr);
  // The action's message, or the default sentence.
  QCoro::Task<QString> readyShipment(qint64 productOrderStoreId, WriteDoubts* doubts = nullptr);

  // The readers and the request parts, public for the tests and the fuzz target.
  static QueryItems ordersQuery(int pageIndex, int pageSize, const OrderListQuery& query);
  // The page with only its paid orders, the total lowered by the unpaid ones (never below 0).
  static ProductOrderListResponse paidPage(const QJsonValue& body);
  // The order of a one-order answer; none for a refusal or an order without id.
  static std::optional<ProductOrder> orderOf(const QJsonValue& body);
  // ApiException with the server's first message when "isSuccess" is false.
  static void throwIfFailed(const QJsonValue& body);
  // The id as one path segment: percent-encoded; none when blank or a dot segment.
  static std::optional<QString> orderPath(const QString& idOrCode);

 private:
  QCoro::Task<void> write(QString method, QString path, QByteArray body, QString orderId, std::function<bool(const ProductOrder&)> held,
                          QString doubtKey, WriteDoubts* doubts);
  QCoro::Task<QString> shipmentAction(QString kind, qint64 productOrderStoreId, WriteDoubts* doubts);

  HttpClient& client_;
};

// The shell badge's count: the paid orders of page 1 (50) of the pending state that show as
// pending. Failures reach the caller.
QCoro::Task<int> pendingOrderCount(HttpClient& client);

}  // namespace brivel
