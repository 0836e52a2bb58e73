// The store's delivery methods ("/api/Seller/Delivery") and the types the server offers
// ("/api/Seller/Delivery/types"). Methods are added and deleted, never edited in place.
//
// Every write is sent at most once per outcome: when its answer is lost (or a 5xx leaves it
// unknown) the list is read back, and the write counts as done when the server holds it.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/network/settled_write.h"

namespace brivel {

class HttpClient;

struct DeliveryType {
  qint64 id = 0;
  QString name;
  QString label;

  static DeliveryType fromJson(const QJsonObject& json);
  bool operator==(const DeliveryType&) const = default;
};

struct DeliveryOption {
  qint64 id = 0;
  qint64 deliveryTypeId = 0;
  QString name;
  QString label;
  double basePrice = 0;
  double minPriceForFree = 0;
  qint64 minCountForFree = 0;
  qint64 maxDays = 0;
  std::optional<qint64> stateId;
  std::optional<qint64> cityId;
  bool active = false;
  bool afterRent = false;
  qint64 shippingProvider = 0;
  bool livePricing = false;
  bool allowPrepaid = true;
  bool allowReceiverPay = false;

  static DeliveryOption fromJson(const QJsonObject& json);
  // The request body, keys in the server's order.
  QByteArray toJson() const;
  bool operator==(const DeliveryOption&) const = default;
};

// Post, Tipax, Mahex and AloPeyk: the seller carries the parcel and sets the fare.
bool isPricedDelivery(const QString& label);
// The courier provider a type is sent with: 3 SnappBox, 4 Miare, else 0.
qint64 deliveryProviderFor(const QString& label);

// The fare line of a method's card, and whether it warns; none for a type that is not priced.
struct DeliveryPriceLine {
  QString text;
  bool warning = false;
  bool operator==(const DeliveryPriceLine&) const = default;
};
std::optional<DeliveryPriceLine> deliveryPriceLine(const DeliveryOption& option, const QString& label);

class DeliveryRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/Delivery");
  static inline const QString kTypesPath = QStringLiteral("/api/Seller/Delivery/types");

  explicit DeliveryRepository(HttpClient& client) : client_(client) {}

  // A refusal throws like every other operation.
  QCoro::Task<QList<DeliveryOption>> list();
  QCoro::Task<QList<DeliveryType>> types();
  // POST for a new method (id 0), PUT otherwise; the stored method (or the one sent when the
  // answer names none).
  QCoro::Task<DeliveryOption> save(DeliveryOption option, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> remove(qint64 id, WriteDoubts* doubts = nullptr);

  // The readers, public for the tests and the fuzz target.
  static QList<QJsonObject> items(const QJsonValue& body);
  // ApiFailure with the server's message when "isSuccess" is false.
  static void ensureSuccess(const QJsonValue& body);

 private:
  HttpClient& client_;
};

}  // namespace brivel
