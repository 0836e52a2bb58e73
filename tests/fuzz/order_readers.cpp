// The order readers on any JSON: one order in every shape the back end sends (flat, with the
// stores embedded, the buyer at any depth), the list envelope with its paid-page rule, one-order
// answers, refusals, awaiting shipments and the name repair. They never fail, and what they keep
// obeys its rules: a page holds only paid orders and a total within the server's, a one-order
// answer has an id, a cleaned name is trimmed and free of placeholders.
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/features/delivery/data/delivery_repository.h"
#include "app/features/orders/data/models/product_order.h"
#include "app/features/orders/data/product_order_repository.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void checkName(const QString& name) {
  if (name != name.trimmed() || name.contains(QChar(0xFFFD)) || name == QLatin1String("-")) std::abort();
  if (name.contains(QLatin1String("  "))) std::abort();
}

void checkOrder(const ProductOrder& o) {
  if (o.customerName) {
    if (o.customerName->isEmpty()) std::abort();
    checkName(*o.customerName);
  }
  if (o.orderCode.isEmpty() && !o.id.isEmpty()) std::abort();
  for (const ProductOrderItem& item : o.items)
    if (item.name.isEmpty()) std::abort();
  (void)o.displayState();
  (void)o.receipt();
  (void)o.systemNote();
  (void)o.isPost();
  (void)o.isMiare();
}

void readOne(const QJsonValue& body) {
  if (body.isObject()) checkOrder(ProductOrder::parseJson(body.toObject()));
  const ProductOrderListResponse page = ProductOrderRepository::paidPage(body);
  for (const ProductOrderPtr& o : page.orders) {
    if (!o->isPaid) std::abort();
    checkOrder(*o);
  }
  if (page.totalCount < 0 || (page.serverTotal >= 0 && page.totalCount > page.serverTotal)) std::abort();
  if (page.fetchedCount < page.orders.size()) std::abort();
  if (const std::optional<ProductOrder> one = ProductOrderRepository::orderOf(body)) {
    if (one->id.isEmpty()) std::abort();
    checkOrder(*one);
  }
  try {
    ProductOrderRepository::throwIfFailed(body);
  } catch (const ApiException& e) {
    (void)e.message();
  }
  for (const AwaitingShipment& a : AwaitingShipment::parseList(body)) {
    if (a.productOrderStoreId <= 0 || !a.status || (*a.status != 8 && *a.status != 9)) std::abort();
    (void)a.deadline();
  }
  // The courier tracking: poll period in range, a courier only while live-able, points valid.
  if (body.isObject()) {
    const ShipmentTracking t = ShipmentTracking::fromJson(body.toObject());
    if (t.pollSeconds < 10 || t.pollSeconds > 60 || (t.isLive && t.isFinal) || (t.courier && (t.status != 3 || t.isFinal))) std::abort();
    if (t.store && !t.store->isValid()) std::abort();
    if (t.courier && t.courier->location && !t.courier->location->isValid()) std::abort();
  }
  try {
    (void)ProductOrderRepository::trackingOf(body);
  } catch (const ApiException& e) {
    (void)e.message();
  }
  // The delivery methods: every row read, its body written, no fare for receiver-pays.
  for (const QJsonObject& row : DeliveryRepository::items(body)) {
    const DeliveryOption o = DeliveryOption::fromJson(row);
    const QJsonObject written = QJsonDocument::fromJson(o.toJson()).object();
    if (o.afterRent && written.value(QLatin1String("basePrice")).toDouble() != 0) std::abort();
    if (o.id <= 0 && written.contains(QLatin1String("id"))) std::abort();
    (void)deliveryPriceLine(o, o.label);
    (void)DeliveryType::fromJson(row);
  }
  try {
    DeliveryRepository::ensureSuccess(body);
  } catch (const ApiFailure& e) {
    (void)e.message();
  }
  checkName(order_json::personName(body));
  (void)order_json::shipmentStatusCode(body);
  (void)order_json::shipmentStatusLabel(body);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::bytesOf(data, size));
  if (!values) return 0;
  for (const QJsonValue& value : *values) readOne(value);
  // The name repair on raw text: bytes that are no UTF-8 stay as they were.
  checkName(order_json::personName(QJsonValue(QString::fromLatin1(fuzz::bytesOf(data, size)))));
  return 0;
}
