/*
 * Builds the seller's order requests, sends them through the HTTP client and turns the replies
 * into models. List and order reads pass through static parsers that drop unpaid orders or reject
 * an answer without an order. Each order write prepares a body, a test of whether an order read
 * back already holds the change, and a doubt key; write() then joins sending and reading back in
 * settledWrite. Courier actions follow the same pattern but read the awaiting list instead. The
 * repository must outlive its running writes, since their read-back uses it.
 */
#include "app/features/orders/data/product_order_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

QJsonObject orderReplyMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// A message may arrive as text or as a number (12 becomes "12"). Any other kind gives an empty
// string, which the callers replace with a default sentence.
QString messageText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble());
  return {};
}

}  // namespace

QueryItems ProductOrderRepository::ordersQuery(int pageIndex, int pageSize, const OrderListQuery& query) {
  QueryItems items{{QStringLiteral("PageIndex"), QString::number(pageIndex)}, {QStringLiteral("PageSize"), QString::number(pageSize)}};
  const QString q = query.query.value_or(QString()).trimmed();
  // Blank text is left out of the request altogether, so it never reaches the server as an empty
  // search.
  if (!q.isEmpty()) items.append({QStringLiteral("Q"), q});
  // Cancelled is a value of the order's state, not of its status, so it travels under its own key:
  // it sends ProductOrderStateEnum=21, while the other states send ProductOrderStatusEnum. The two
  // keys are never sent together.
  if (query.state == ProductOrderState::cancelled)
    items.append({QStringLiteral("ProductOrderStateEnum"), QString::number(productOrderStateValue(ProductOrderState::cancelled))});
  else if (query.state)
    items.append({QStringLiteral("ProductOrderStatusEnum"), QString::number(productOrderStateValue(*query.state))});
  if (query.receipt) items.append({QStringLiteral("userDelivery"), QString::number(orderReceiptUserDelivery(*query.receipt))});
  return items;
}

ProductOrderListResponse ProductOrderRepository::paidPage(const QJsonValue& body) {
  ProductOrderListResponse page = ProductOrderListResponse::parseJson(orderReplyMap(body));
  const qint64 parsed = page.orders.size();
  const qint64 serverTotal = page.totalCount;
  page.orders.erase(std::remove_if(page.orders.begin(), page.orders.end(), [](const ProductOrderPtr& o) { return !o->isPaid; }),
                    page.orders.end());
  // Only this page's unpaid orders can be subtracted: a total of 120 with 50 parsed and 47 kept
  // gives 117. The lower bound stops 2 + 1 - 5 from giving -2, and the max keeps the upper bound
  // from falling below the lower one, which std::clamp requires.
  page.totalCount = std::clamp<qint64>(serverTotal + page.orders.size() - parsed, 0, std::max<qint64>(serverTotal, 0));
  // The count before filtering, so a caller can still tell a full server page from a short one
  // after unpaid orders are removed.
  page.fetchedCount = parsed;
  return page;
}

std::optional<ProductOrder> ProductOrderRepository::orderOf(const QJsonValue& body) {
  const QJsonObject map = orderReplyMap(body);
  // A refusal is no order: read as one, its defaults would replace the order shown.
  if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) return std::nullopt;
  // The order may sit in data.item, in data, or at the top level; an empty level falls back to the
  // one around it.
  QJsonObject data = orderReplyMap(map.value(QLatin1StringView("data")));
  if (data.isEmpty()) data = map;
  const QJsonObject item = orderReplyMap(data.value(QLatin1StringView("item")));
  ProductOrder order = ProductOrder::parseJson(item.isEmpty() ? data : item);
  if (order.id.isEmpty()) return std::nullopt;
  return order;
}

void ProductOrderRepository::throwIfFailed(const QJsonValue& body) {
  const QJsonObject m = orderReplyMap(body);
  // Only an explicit false is a refusal; a reply without the flag, or one that is not an object,
  // passes.
  if (m.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) return;
  QJsonValue list = m.value(QLatin1StringView("messages"));
  // "errors" is tried only when "messages" is missing or null; an empty "messages" array does not
  // lead to it.
  if (list.isUndefined() || list.isNull()) list = m.value(QLatin1StringView("errors"));
  QString text = messageText(m.value(QLatin1StringView("message")));
  if (list.isArray() && !list.toArray().isEmpty() && list.toArray().first().isObject()) {
    const QJsonObject first = list.toArray().first().toObject();
    QJsonValue v = first.value(QLatin1StringView("item1"));
    if (v.isUndefined() || v.isNull()) v = first.value(QLatin1StringView("message"));
    // A first entry that is an object replaces the plain "message" text read above.
    text = messageText(v);
  }
  throw ApiException(text.isEmpty() ? kFailed : text);
}

std::optional<QString> ProductOrderRepository::orderPath(const QString& idOrCode) {
  const QString id = idOrCode.trimmed();
  // A notification link names the order: no part of it may step to another endpoint.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return std::nullopt;
  // A slash inside the id is encoded, so "a/b" becomes a%2Fb and stays one segment. Dots are not
  // encoded, which is why the dot segments have to be refused beforehand.
  return kOrdersPath + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<ProductOrderListResponse> ProductOrderRepository::getOrders(int pageIndex, int pageSize, OrderListQuery query) {
  HttpClient& client = client_;
  const QueryItems items = ordersQuery(pageIndex, pageSize, query);
  const HttpResponse response = co_await client.get(kOrdersPath, items);
  co_return paidPage(response.data);
}

// A refusal comes back as none, not as an exception; exceptions of the request itself are not
// caught here.
QCoro::Task<std::optional<ProductOrder>> ProductOrderRepository::getOrder(QString idOrCode) {
  HttpClient& client = client_;
  const std::optional<QString> path = orderPath(idOrCode);
  if (!path) co_return std::nullopt;
  const HttpResponse response = co_await client.get(*path);
  co_return orderOf(response.data);
}

// The shared path of the order writes. Strings and the body are taken by value, because the
// coroutine goes on after its caller's temporaries are gone.
QCoro::Task<void> ProductOrderRepository::write(QString method, QString path, QByteArray body, QString orderId,
                                                std::function<bool(const ProductOrder&)> held, QString doubtKey, WriteDoubts* doubts) {
  HttpClient& client = client_;
  // Builds new options on each call, since they are moved into fetch. The request parts are
  // captured as copies, so the function can run more than once.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, method, path, body]() {
    HttpRequestOptions options;
    options.method = method;
    options.path = path;
    options.body = RawBody{body, QStringLiteral("application/json")};
    return client.fetch(std::move(options));
  };
  // Asks the server whether the change is already there. The captures live in the closure, not in
  // the coroutine's frame, so the function object handed to settledWrite has to outlive the task
  // it returns.
  std::function<QCoro::Task<bool>()> holds = [this, orderId, held]() -> QCoro::Task<bool> {
    const std::optional<ProductOrder> order = co_await getOrder(orderId);
    // Without an order nothing is known: returning false would claim that the write did not land.
    if (!order) throw StateError(kWriteOutcomeUnknown);
    co_return held(*order);
  };
  SettledWriteDoubt doubt{doubts, doubtKey, {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // Without a response the outcome was settled by reading back and there is no body to check. A
  // response that did arrive can still carry a refusal in its body.
  if (response) throwIfFailed(response->data);
}

QCoro::Task<void> ProductOrderRepository::changeOrderStatus(QString id, int statusId, WriteDoubts* doubts) {
  const QByteArray body = orderedJsonObject({orderedField("id", id), orderedField("productOrderStatusId", statusId)});
  // Compares the raw status, not displayState(), because the status is what the request sets.
  std::function<bool(const ProductOrder&)> held = [statusId](const ProductOrder& o) { return o.status == statusId; };
  const QString key = QStringLiteral("status:") + id;
  co_await write(QStringLiteral("PUT"), kStatusPath, body, id, std::move(held), key, doubts);
}

// The description comes first and the id second, the reverse of saveTrackingCode; both are
// QString, so swapped arguments would compile.
QCoro::Task<void> ProductOrderRepository::saveSellerDescription(QString description, QString id, WriteDoubts* doubts) {
  const QString text = description.trimmed();
  const QByteArray body = orderedJsonObject({orderedField("id", id), orderedField("adminDescription", text)});
  // Compares with the trimmed text that was sent. A missing note reads as empty, so clearing it is
  // confirmed whether the server returns null or an empty text.
  std::function<bool(const ProductOrder&)> held = [text](const ProductOrder& o) { return o.adminDescription.value_or(QString()) == text; };
  const QString key = QStringLiteral("note:") + id;
  co_await write(QStringLiteral("PUT"), kDescriptionPath, body, id, std::move(held), key, doubts);
}

QCoro::Task<void> ProductOrderRepository::saveTrackingCode(QString id, QString code, WriteDoubts* doubts) {
  const QString text = code.trimmed();
  const QByteArray body = orderedJsonObject({orderedField("id", id), orderedField("trackingCode", text)});
  std::function<bool(const ProductOrder&)> held = [text](const ProductOrder& o) { return o.trackingCode.value_or(QString()) == text; };
  const QString key = QStringLiteral("tracking:") + id;
  co_await write(QStringLiteral("PUT"), kTrackingPath, body, id, std::move(held), key, doubts);
}

QCoro::Task<void> ProductOrderRepository::adjustItem(qint64 newCount, qint64 itemId, QString reason, QString orderId, WriteDoubts* doubts) {
  const QByteArray body = orderedJsonObject(
      {orderedField("productOrderItemId", itemId), orderedField("newCount", newCount), orderedField("reason", reason.trimmed())});
  // A count of 0 removes the line, so it holds when the line is gone or marked deleted. Any other
  // count needs a live line: for 3, a line with count 3 passes, while a deleted or missing one
  // does not.
  std::function<bool(const ProductOrder&)> held = [itemId, newCount](const ProductOrder& o) {
    const auto line = std::find_if(o.items.begin(), o.items.end(), [&](const ProductOrderItem& i) { return i.id == itemId; });
    if (line == o.items.end()) return newCount == 0;
    return newCount == 0 ? line->deleted : (!line->deleted && line->count == newCount);
  };
  // Keyed by the line, not the order, so doubts about two lines of one order stay apart.
  const QString key = QStringLiteral("adjust:") + QString::number(itemId);
  co_await write(QStringLiteral("PUT"), kAdjustPath, body, orderId, std::move(held), key, doubts);
}

QCoro::Task<void> ProductOrderRepository::requestCancellation(QString id, QString reason, WriteDoubts* doubts) {
  const QByteArray body = orderedJsonObject({orderedField("id", id), orderedField("userDescription", reason.trimmed())});
  // A recorded request date is enough; the reason is not compared.
  std::function<bool(const ProductOrder&)> held = [](const ProductOrder& o) { return o.cancelRequestDate.has_value(); };
  const QString key = QStringLiteral("cancelRequest:") + id;
  co_await write(QStringLiteral("POST"), kCancelRequestPath, body, id, std::move(held), key, doubts);
}

QCoro::Task<void> ProductOrderRepository::cancelOrder(QString id, QString reason, WriteDoubts* doubts) {
  // This endpoint names the id "orderId", where the cancel request uses "id".
  const QByteArray body = orderedJsonObject({orderedField("orderId", id), orderedField("reason", reason.trimmed())});
  std::function<bool(const ProductOrder&)> held = [](const ProductOrder& o) { return o.displayState() == ProductOrderState::cancelled; };
  const QString key = QStringLiteral("cancel:") + id;
  co_await write(QStringLiteral("POST"), kCancelPath, body, id, std::move(held), key, doubts);
}

QCoro::Task<QList<AwaitingShipment>> ProductOrderRepository::getAwaitingShipments() {
  HttpClient& client = client_;
  const HttpResponse response = co_await client.get(kAwaitingPath);
  // A refusal must throw here: read as an empty list, it would make shipmentAction take the share
  // as moved on and report success.
  throwIfFailed(response.data);
  co_return AwaitingShipment::parseList(response.data);
}

ShipmentTracking ProductOrderRepository::trackingOf(const QJsonValue& body) {
  const QJsonObject map = body.toObject();
  // Stricter than throwIfFailed: without an explicit true the reply counts as a refusal.
  if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(true)) {
    const QJsonObject data = map.value(QLatin1StringView("data")).toObject();
    if (data.isEmpty()) throw ApiException(QStringLiteral("اطلاعات ردیابی یافت نشد."));
    return ShipmentTracking::fromJson(data);
  }
  QString text;
  const QJsonArray messages = map.value(QLatin1StringView("messages")).toArray();
  if (!messages.isEmpty()) text = messageText(messages.first().toObject().value(QLatin1StringView("item1"))).trimmed();
  throw ApiException(text.isEmpty() ? QStringLiteral("ردیابی در دسترس نیست.") : text);
}

QCoro::Task<ShipmentTracking> ProductOrderRepository::getShipmentTracking(qint64 productOrderStoreId) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.path = kTrackingShipmentPath;
  options.query = {{QStringLiteral("productOrderStoreId"), QString::number(productOrderStoreId)}};
  options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  const HttpResponse response = co_await client.fetch(std::move(options));
  co_return trackingOf(response.data);
}

// `kind` is the last path segment and the start of the doubt key, so its spelling matters. "Ready"
// also picks the step and the default sentence; other text is treated as a confirmation.
QCoro::Task<QString> ProductOrderRepository::shipmentAction(QString kind, qint64 productOrderStoreId, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QByteArray body = orderedJsonObject({orderedField("productOrderStoreId", productOrderStoreId)});
  const QString path = kShipmentPath + kind;
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path, body]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = path;
    options.body = RawBody{body, QStringLiteral("application/json")};
    return client.fetch(std::move(options));
  };
  // A share that has left the step the action answers (confirmation 8, ready report 9) was moved
  // on by it: the queue lists only shares still waiting.
  const qint64 step = kind == QLatin1String("Ready") ? 9 : 8;
  // For a confirmation (step 8), a listed share that still awaits it gives 8 != 8, so not done;
  // one listed past it gives 9 != 8, so done.
  std::function<QCoro::Task<bool>()> holds = [this, productOrderStoreId, step]() -> QCoro::Task<bool> {
    const QList<AwaitingShipment> waiting = co_await getAwaitingShipments();
    for (const AwaitingShipment& s : waiting)
      if (s.productOrderStoreId == productOrderStoreId) co_return (s.awaitsConfirmation() ? 8 : 9) != step;
    // A share absent from the list is no longer waiting, which counts as done.
    co_return true;
  };
  SettledWriteDoubt doubt{doubts, kind + QLatin1Char(':') + QString::number(productOrderStoreId), {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // With an answer, a refusal throws and the server's first message is preferred. After a
  // read-back there is no message, so the default sentence below is returned.
  if (response) {
    throwIfFailed(response->data);
    const QJsonValue messages = orderReplyMap(response->data).value(QLatin1StringView("messages"));
    if (messages.isArray() && !messages.toArray().isEmpty() && messages.toArray().first().isObject()) {
      const QJsonObject first = messages.toArray().first().toObject();
      QJsonValue v = first.value(QLatin1StringView("item1"));
      if (v.isUndefined() || v.isNull()) v = first.value(QLatin1StringView("message"));
      const QString text = messageText(v).trimmed();
      if (!text.isEmpty()) co_return text;
    }
  }
  co_return kind == QLatin1String("Ready") ? QStringLiteral("پیک میاره درخواست شد.") : QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد.");
}

// Drops the action's message; finishing without an exception is the sign of success.
QCoro::Task<void> ProductOrderRepository::confirmShipment(qint64 productOrderStoreId, WriteDoubts* doubts) {
  const QString kind = QStringLiteral("Confirm");
  co_await shipmentAction(kind, productOrderStoreId, doubts);
}

QCoro::Task<QString> ProductOrderRepository::readyShipment(qint64 productOrderStoreId, WriteDoubts* doubts) {
  const QString kind = QStringLiteral("Ready");
  const QString message = co_await shipmentAction(kind, productOrderStoreId, doubts);
  co_return message;
}

// The repository lives in this coroutine's frame and so lasts across the await; the caller must
// keep the client alive until the task ends.
QCoro::Task<int> pendingOrderCount(HttpClient& client) {
  ProductOrderRepository repository(client);
  OrderListQuery pending;
  pending.state = ProductOrderState::pending;
  const ProductOrderListResponse page = co_await repository.getOrders(1, 50, pending);
  // The request filters by status, while displayState() decides what is shown, so the orders are
  // tested again here. Only one page of 50 is asked for, so the count does not grow past it.
  co_return int(std::count_if(page.orders.begin(), page.orders.end(),
                              [](const ProductOrderPtr& o) { return o->displayState() == ProductOrderState::pending; }));
}

}  // namespace brivel
