// The seller's product orders as the back end sends them: flat orders, orders that embed one
// share per store, shares that embed the order, and the buyer at varying depths and under
// varying keys. Every reader is tolerant and never fails: a missing or malformed value takes its
// default. The records are values; the order screens hold them as shared_ptr<const ProductOrder>.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVarLengthArray>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/features/orders/data/models/product_order_enums.h"

namespace brivel {

// One line of an order.
struct ProductOrderItem {
  qint64 id = 0;
  std::optional<qint64> productOrderStoreId;  // the share the line belongs to
  bool deleted = false;
  bool edited = false;
  QString name;
  double price = 0;
  qint64 count = 1;
  double totalPrice = 0;
  std::optional<QString> imageUrl;
  std::optional<QString> variety;
  std::optional<QString> code;
  std::optional<QString> brandName;
  std::optional<QString> categoryName;
  std::optional<QString> unitName;

  static ProductOrderItem parseJson(const QJsonObject& line);
  bool operator==(const ProductOrderItem&) const = default;
};

// One store's part of an order; its id is the shipment endpoints' "productOrderStoreId".
struct ProductOrderShare {
  qint64 id = 0;
  qint64 storeId = 0;
  std::optional<QString> storeName;
  std::optional<QString> deliveryTypeName;
  std::optional<QString> deliveryTypeLabel;
  bool isMiare = false;
  bool isExpress = false;
  std::optional<QString> shipmentStatusLabel;
  std::optional<int> shipmentStatusCode;
  std::optional<QString> trackingCode;
  std::optional<QString> failureReason;
  QDateTime slotStartUtc;
  QDateTime slotEndUtc;

  static ProductOrderShare parseJson(const QJsonObject& share);
  bool operator==(const ProductOrderShare&) const = default;
};

struct ProductOrder {
  QString id;
  QString orderCode;
  int state = 19;
  int status = 15;
  double finalPrice = 0;
  double basePrice = 0;
  double discountPrice = 0;
  double deliveryPrice = 0;
  double walletPrice = 0;
  double paymentPrice = 0;
  double price = 0;
  bool isPaid = false;
  std::optional<QString> createDate;
  std::optional<QString> trackingCode;
  std::optional<QString> customerName;
  std::optional<QString> customerMobile;
  std::optional<QString> customerEmail;
  std::optional<QString> customerPictureUrl;
  std::optional<QString> addressText;
  std::optional<QString> cityName;
  std::optional<QString> postalCode;
  BrivelAddressInfo addressInfo;
  std::optional<QString> userDescription;
  std::optional<QString> adminDescription;
  std::optional<QString> cancelRequestDate;
  std::optional<QString> deliveryTypeName;
  std::optional<QString> deliveryTypeLabel;
  std::optional<QString> stateDescription;
  std::optional<bool> userReceived;
  std::optional<QString> userReceivedDate;
  std::optional<QString> userReceiveNote;
  bool userReceivedAuto = false;
  std::optional<QString> autoConfirmDate;
  std::optional<QString> sentDate;
  std::optional<bool> canConfirmDelivery;
  QList<ProductOrderShare> shares;
  QList<ProductOrderItem> items;

  static ProductOrder parseJson(const QJsonObject& root);

  // A Persian sentence for an English note the back end wrote into adminDescription; none for
  // no note or a note in Persian (the seller's own).
  std::optional<QString> systemNote() const;
  bool sellerConfirmExpired() const;
  ProductOrderState displayState() const;
  bool isBeforeShipping() const;
  std::optional<OrderReceipt> receipt() const;
  bool isExpress() const;
  bool isPost() const;
  // Any share goes by the courier service, or the order's own delivery type does.
  bool isMiare() const;
  // The first courier share with an id, else the first share with an id, else the first line's
  // share; none when nothing names one.
  std::optional<qint64> miareShareId() const;
  // The courier share of this store that can be tracked: only for a paid courier order; with a
  // store id its own share, without one the only courier share (or miareShareId for an order
  // without shares).
  std::optional<qint64> miareTrackingShareId(std::optional<qint64> storeId) const;
  std::optional<int> miareShipmentStatus(std::optional<qint64> storeId) const;
  // The sum of the counts of the lines that are not deleted.
  qint64 liveItemCount() const;

  // Only these four change; a none keeps the old value.
  ProductOrder copyWith(std::optional<QString> adminDescription = std::nullopt, std::optional<QString> cancelRequestDate = std::nullopt,
                        std::optional<int> status = std::nullopt, std::optional<QString> trackingCode = std::nullopt) const;
};

using ProductOrderPtr = std::shared_ptr<const ProductOrder>;

// One page of orders.
struct ProductOrderListResponse {
  QList<ProductOrderPtr> orders;
  qint64 totalCount = 0;
  qint64 pageIndex = 1;
  qint64 pageSize = 20;
  // How many orders the page held before any filtering.
  qint64 fetchedCount = 0;
  // The total as the server sent it, before the unpaid orders were taken out.
  qint64 serverTotal = 0;

  static ProductOrderListResponse parseJson(const QJsonObject& json);
};

// A store share that waits for the seller before the courier takes it.
struct AwaitingShipment {
  qint64 productOrderStoreId = 0;
  qint64 step = 1;
  std::optional<qint64> status;
  std::optional<QString> productOrderId;
  std::optional<QString> orderCode;
  QDateTime sellerConfirmDeadlineUtc;
  QDateTime readyDeadlineUtc;
  QDateTime slotStartUtc;
  QDateTime slotEndUtc;
  QDateTime plannedPickupUtc;
  bool isExpress = false;

  static AwaitingShipment parseJson(const QJsonObject& m);
  // The shares of a reply with an id above 0 and status 8 or 9, in the reply's order.
  static QList<AwaitingShipment> parseList(const QJsonValue& body);
  bool awaitsConfirmation() const;
  QDateTime deadline() const;
  bool operator==(const AwaitingShipment&) const = default;
};

// The readers' rules, public for the tests and the fuzz target.
namespace order_json {
// The value under the first key written exactly so (null included), else under the first key of
// the object whose lower-cased form equals one lower-cased; null otherwise.
QJsonValue tolerant(const QJsonObject& map, std::initializer_list<const char*> keys);
// An object read field by field: its keys are read once, and every look-up (exact, or
// tolerant()'s case-insensitive fallback) scans them rather than the object (QJsonObject's own
// look-up costs some hundred instructions a key).
class TolerantObject {
 public:
  explicit TolerantObject(const QJsonObject& map);
  // The value of the member written exactly so; undefined when there is none.
  QJsonValue exact(QLatin1StringView key) const;
  QJsonValue value(std::initializer_list<const char*> keys) const;
  const QJsonObject& object() const { return map_; }
  const QStringList& keys() const { return keys_; }
  bool isEmpty() const { return keys_.isEmpty(); }

 private:
  // The member written exactly so; -1 when there is none.
  qsizetype exactIndex(QLatin1StringView key) const;

  QJsonObject map_;
  // In the object's (sorted) order, each with its length and first letter (exact and case
  // folded) packed, so a scan compares whole keys only when those agree.
  QStringList keys_;
  QVarLengthArray<quint32, 16> exactTags_;
  QVarLengthArray<quint32, 16> foldedTags_;
  // A bit per tag held: most look-ups ask for keys the object does not have.
  quint64 exactBits_ = 0;
  quint64 foldedBits_ = 0;
};
QJsonValue tolerant(const TolerantObject& map, std::initializer_list<const char*> keys);
QString displayText(const QJsonValue& v);
// A cleaned person name: Latin-1-garbled UTF-8 repaired, "null" words and blank runs dropped;
// empty for placeholders.
QString personName(const QJsonValue& v);
// personName of a text value, the text already trimmed.
QString cleanPersonName(QString trimmed);
std::optional<int> shipmentStatusCode(const QJsonValue& v);
std::optional<QString> shipmentStatusLabel(const QJsonValue& v);
}  // namespace order_json

}  // namespace brivel
