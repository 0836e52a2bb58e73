/*
 * Reads and writes the store's delivery methods over HTTP, turning loosely typed JSON into plain
 * structs and back. A read checks the body for a refusal first, then finds the rows in it, then
 * maps each row to a struct. A write hands settledWrite two functions, one that sends the request
 * and one that reads the list again to see whether the server already holds the result. No answer
 * from settledWrite therefore means the list settled the matter, while an answer is still checked
 * for a refusal.
 */
#include "app/features/delivery/data/delivery_repository.h"

#include <QJsonArray>

#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/ordered_json.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

// Fractions are cut toward zero (3.9 gives 3), and 9e15 stays just below 2^53, up to which a
// double holds each integer exactly. Strings must be whole numbers: "12" gives 12, but "12.5"
// gives 0. Whatever cannot be read is 0, which callers treat as absent.
qint64 asInteger(const QJsonValue& v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    return std::isfinite(d) && std::fabs(d) < 9e15 ? qint64(std::trunc(d)) : 0;
  }
  if (v.isNull() || v.isUndefined()) return 0;
  return (v.isString() ? v.toString() : QString()).trimmed().toLongLong();
}

double asNumber(const QJsonValue& v) {
  if (v.isDouble()) return std::isfinite(v.toDouble()) ? v.toDouble() : 0;
  if (v.isNull() || v.isUndefined() || !v.isString()) return 0;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  // Qt also parses "inf" and "nan" successfully, so the finite check is needed besides ok.
  return ok && std::isfinite(d) ? d : 0;
}

// Zero, negative and unreadable ids all become "no id", which idValue() later writes as null.
std::optional<qint64> nullableId(const QJsonValue& v) {
  const qint64 n = asInteger(v);
  if (n < 1) return std::nullopt;
  return n;
}

QString text(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble());
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

// An absent id is sent as an explicit null; the key is not dropped.
QJsonValue idValue(const std::optional<qint64>& id) { return id ? QJsonValue(double(*id)) : QJsonValue(QJsonValue::Null); }

}  // namespace

DeliveryType DeliveryType::fromJson(const QJsonObject& json) {
  return DeliveryType{asInteger(json.value(QLatin1String("id"))), text(json.value(QLatin1String("name"))), text(json.value(QLatin1String("label")))};
}

DeliveryOption DeliveryOption::fromJson(const QJsonObject& json) {
  DeliveryOption o;
  o.id = asInteger(json.value(QLatin1String("id")));
  o.deliveryTypeId = asInteger(json.value(QLatin1String("deliveryTypeId")));
  // Name and label sit in the nested type object. When it is missing, toObject() gives an empty
  // object and both stay empty; the page then looks them up by deliveryTypeId.
  const QJsonObject type = json.value(QLatin1String("deliveryType")).toObject();
  o.name = text(type.value(QLatin1String("name")));
  o.label = text(type.value(QLatin1String("label")));
  o.basePrice = asNumber(json.value(QLatin1String("basePrice")));
  o.minPriceForFree = asNumber(json.value(QLatin1String("minPriceForFree")));
  o.minCountForFree = asInteger(json.value(QLatin1String("minCountForFree")));
  o.maxDays = asInteger(json.value(QLatin1String("maxDays")));
  o.stateId = nullableId(json.value(QLatin1String("stateId")));
  o.cityId = nullableId(json.value(QLatin1String("cityId")));
  // Only a JSON true counts: 1, "true" or a missing key all read as false.
  o.active = json.value(QLatin1String("active")) == QJsonValue(true);
  o.afterRent = json.value(QLatin1String("afterRent")) == QJsonValue(true);
  o.shippingProvider = asInteger(json.value(QLatin1String("shippingProvider")));
  o.livePricing = json.value(QLatin1String("livePricing")) == QJsonValue(true);
  // The test is reversed here: only an explicit false turns prepaid off, so a missing key gives
  // true, like the struct's default.
  o.allowPrepaid = json.value(QLatin1String("allowPrepaid")) != QJsonValue(false);
  o.allowReceiverPay = json.value(QLatin1String("allowReceiverPay")) == QJsonValue(true);
  return o;
}

QByteArray DeliveryOption::toJson() const {
  QList<OrderedJsonField> fields;
  // A new method has id 0 and is sent without the key.
  if (id > 0) fields << orderedField("id", double(id));
  // With afterRent set the fare goes out as 0 whatever basePrice holds, so 60000 is sent as 0. The
  // read-back in save() applies the same rule and must change together with this one. Likewise
  // livePricing is sent as true only beside a non-zero provider.
  fields << orderedField("deliveryTypeId", double(deliveryTypeId)) << orderedField("basePrice", afterRent ? 0.0 : basePrice)
         << orderedField("minPriceForFree", minPriceForFree) << orderedField("minCountForFree", double(minCountForFree))
         << orderedField("maxDays", double(maxDays)) << orderedField("stateId", idValue(stateId)) << orderedField("cityId", idValue(cityId))
         << orderedField("active", active) << orderedField("afterRent", afterRent) << orderedField("shippingProvider", double(shippingProvider))
         << orderedField("livePricing", shippingProvider != 0 && livePricing) << orderedField("allowPrepaid", allowPrepaid)
         << orderedField("allowReceiverPay", allowReceiverPay);
  return orderedJsonObject(fields);
}

bool isPricedDelivery(const QString& label) {
  return label == QLatin1String("DeliveryType_Post") || label == QLatin1String("DeliveryType_Tipax") || label == QLatin1String("DeliveryType_Mahex") ||
         label == QLatin1String("DeliveryType_AloPeyk");
}

qint64 deliveryProviderFor(const QString& label) {
  if (label == QLatin1String("DeliveryType_SnappBox")) return 3;
  if (label == QLatin1String("DeliveryType_Miare")) return 4;
  return 0;
}

std::optional<DeliveryPriceLine> deliveryPriceLine(const DeliveryOption& option, const QString& label) {
  if (!isPricedDelivery(label)) return std::nullopt;
  // This comes before the fare check, because a method paid by the receiver normally has a fare of
  // 0 and would otherwise get the warning below.
  if (option.afterRent) return DeliveryPriceLine{QStringLiteral("پس‌کرایه (پرداخت با گیرنده)"), false};
  if (option.basePrice > 0) return DeliveryPriceLine{QStringLiteral("کرایه ثابت: ") + formatAmount(option.basePrice) + QStringLiteral(" تومان"), false};
  return DeliveryPriceLine{QStringLiteral("کرایه ثبت نشده؛ حذف و دوباره اضافه کنید."), true};
}

// Accepts the rows under "list", under "data.list" or directly as the "data" array. Anything else
// gives an empty list, and rows that are not objects are dropped.
QList<QJsonObject> DeliveryRepository::items(const QJsonValue& body) {
  if (!body.isObject()) return {};
  const QJsonObject map = body.toObject();
  QJsonValue rows = map.value(QLatin1String("list"));
  // Only an absent "list" falls through to "data"; a null one counts as present and gives no rows.
  if (rows.isUndefined()) {
    const QJsonValue data = map.value(QLatin1String("data"));
    rows = data.isObject() ? data.toObject().value(QLatin1String("list")) : data;
  }
  QList<QJsonObject> out;
  for (const QJsonValue& row : rows.toArray())
    if (row.isObject()) out << row.toObject();
  return out;
}

// Only an explicit false is a refusal. A body without the flag, or one that is no object, passes.
void DeliveryRepository::ensureSuccess(const QJsonValue& body) {
  if (!body.isObject() || body.toObject().value(QLatin1String("isSuccess")) != QJsonValue(false)) return;
  throw ApiFailure(ApiFailure::messageFromBody(body).value_or(QStringLiteral("عملیات ناموفق بود")));
}

QCoro::Task<QList<DeliveryOption>> DeliveryRepository::list() {
  HttpClient& client = client_;
  // Asks for one page of 100 rows and follows no further page, so the read-backs of save() and
  // remove() see the same rows.
  const QueryItems query{{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QStringLiteral("100")},
                         {QStringLiteral("SortBy"), QStringLiteral("1")}};
  const HttpResponse response = co_await client.get(kPath, query);
  // A refusal is no empty list: the page says the server refused.
  ensureSuccess(response.data);
  QList<DeliveryOption> options;
  for (const QJsonObject& row : items(response.data)) options << DeliveryOption::fromJson(row);
  co_return options;
}

QCoro::Task<QList<DeliveryType>> DeliveryRepository::types() {
  HttpClient& client = client_;
  const HttpResponse response = co_await client.get(kTypesPath);
  ensureSuccess(response.data);
  QList<DeliveryType> out;
  for (const QJsonObject& row : items(response.data)) {
    const DeliveryType t = DeliveryType::fromJson(row);
    // Zero means "nothing selected" in DeliveryForm, so a type without a positive id could not be
    // chosen there.
    if (t.id > 0) out << t;
  }
  co_return out;
}

QCoro::Task<DeliveryOption> DeliveryRepository::save(DeliveryOption option, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QByteArray body = option.toJson();
  const QString method = option.id > 0 ? QStringLiteral("PUT") : QStringLiteral("POST");
  // Method and body are fixed before sending and captured by value. This is no coroutine itself:
  // it moves the options into fetch and returns that task, so nothing depends on the lambda
  // staying alive.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, method, body]() {
    HttpRequestOptions options;
    options.method = method;
    options.path = kPath;
    options.body = RawBody{body, QStringLiteral("application/json")};
    return client.fetch(std::move(options));
  };
  // Held: a new method of that type is listed; an edited one is listed as sent.
  std::optional<DeliveryOption> found;
  // Writes to found by reference, which works because save() stays suspended, with its locals
  // alive, while settledWrite runs this. It also captures this, so callers must keep the
  // repository alive until the task ends.
  std::function<QCoro::Task<bool>()> holds = [this, option, &found]() -> QCoro::Task<bool> {
    const QList<DeliveryOption> listed = co_await list();
    for (const DeliveryOption& o : listed) {
      // A new method has no id to look for, so its type alone identifies it; this rests on one
      // method per type, which DeliveryForm guards with used_. An edit must match on id, fare and
      // afterRent.
      const bool same = option.id > 0 ? o.id == option.id && o.basePrice == (option.afterRent ? 0 : option.basePrice) && o.afterRent == option.afterRent
                                      : o.deliveryTypeId == option.deliveryTypeId;
      if (same) {
        found = o;
        co_return true;
      }
    }
    co_return false;
  };
  // Editing method 3 gives "delivery:3" and adding one of type 3 gives "delivery:type3", so the
  // two id ranges cannot collide.
  const QString key = QStringLiteral("delivery:") + (option.id > 0 ? QString::number(option.id) : QStringLiteral("type") + QString::number(option.deliveryTypeId));
  SettledWriteDoubt doubt{doubts, key, {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // No response means the outcome was settled without one: return the row the list showed, or else
  // what was sent.
  if (!response) co_return found.value_or(option);
  ensureSuccess(response->data);
  const QJsonValue data = response->data.toObject().value(QLatin1String("data"));
  // Only a new method takes the server's row, since that carries the id it was given.
  if (option.id == 0 && data.isObject()) co_return DeliveryOption::fromJson(data.toObject());
  co_return option;
}

QCoro::Task<void> DeliveryRepository::remove(qint64 id, WriteDoubts* doubts) {
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> send = [&client, id]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("DELETE");
    options.path = kPath;
    options.query = {{QStringLiteral("id"), QString::number(id)}};
    return client.fetch(std::move(options));
  };
  std::function<QCoro::Task<bool>()> holds = [this, id]() -> QCoro::Task<bool> {
    const QList<DeliveryOption> listed = co_await list();
    // An empty list also counts as deleted. That is sound only because list() throws on a refusal
    // and does not return it as an empty list.
    co_return std::none_of(listed.begin(), listed.end(), [id](const DeliveryOption& o) { return o.id == id; });
  };
  SettledWriteDoubt doubt{doubts, QStringLiteral("delivery-delete:") + QString::number(id), {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  if (response) ensureSuccess(response->data);
}

}  // namespace brivel
