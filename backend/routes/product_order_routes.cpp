// The seller's product orders ("/api/Seller/ProductOrder": the paged list with "Q", the state
// keys and "userDelivery"; one order by id or code) and the six order writes.
//
// Each seed row keeps an order exactly in the shape the real server sends it (flat, with the
// stores embedded, the buyer nested anywhere, keys in other letter cases) under "order", with
// the stores it belongs to beside it. Reads and writes find their fields without regard to
// letter case, and writes change the fields the order already has, so every shape stays its own.
// "userDelivery": 1 awaiting the customer's confirmation, 2 received, 3 not received.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace brivel::backend {
namespace {

// Rows hold "storeIds" and "order" beside their own id; the helpers below take either the row or
// the inner order, so mind which one is passed.
const QString kOrders = QStringLiteral("product_orders");
// Has to agree with the cancelled label's number in codeId and with the default label in
// statusLabel.
constexpr int kCancelledState = 21;

// Takes ids sent as numbers or as text: 12 and " 12 " both give 12. Anything else, such as "12a"
// or null, gives 0, which callers treat as no id.
qint64 orderRouteId(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

// Gives 0 for an account without a store, which ownedBy and the writes turn away.
qint64 sellerStore(RouteContext& ctx) { return orderRouteId(ctx.account().value(QStringLiteral("storeId"))); }

// A refusal by the order's rules still travels as HTTP 200, so the status alone does not tell it
// from a success; orderWrite reads the envelope's flag for that reason.
HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// The key of `object` that is `key` in any letter case; `key` itself when there is none.
QString keyOf(const QJsonObject& object, const QString& key) {
  // The exact key wins over a variant in other letter case, and the scan is skipped when it
  // exists.
  if (object.contains(key)) return key;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.key();
  return key;
}

// Gives an undefined value when no spelling of the key is there.
QJsonValue field(const QJsonObject& object, const QString& key) { return object.value(keyOf(object, key)); }

// Lets ids and codes compare as text whichever way the order stores them: 9100 and "9100" both
// give "9100". Null, booleans and objects give an empty text, which callers read as "not set".
QString textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString().trimmed();
  if (v.isDouble()) return QString::number(static_cast<qint64>(v.toDouble()));
  return {};
}

// 0 stands for an unknown label and sends codeOf on to the numeric keys. The labels must match
// exactly, letter case included.
int codeId(const QString& label) {
  static const QHash<QString, int> ids{{QStringLiteral("ProductOrderStatus_Insert"), 15},  {QStringLiteral("ProductOrderStatus_Proccess"), 16},
                                       {QStringLiteral("ProductOrderStatus_Send"), 17},    {QStringLiteral("ProductOrderStatus_Delivered"), 18},
                                       {QStringLiteral("ProductOrderState_Canceled"), 21}};
  return ids.value(label, 0);
}

// The reverse of codeId for setCode. Every number outside 15 to 18 gives the cancelled label, so a
// further state needs its own case here.
QString statusLabel(int id) {
  switch (id) {
    case 15: return QStringLiteral("ProductOrderStatus_Insert");
    case 16: return QStringLiteral("ProductOrderStatus_Proccess");
    case 17: return QStringLiteral("ProductOrderStatus_Send");
    case 18: return QStringLiteral("ProductOrderStatus_Delivered");
    default: return QStringLiteral("ProductOrderState_Canceled");
  }
}

// The order's status (15 to 18) or state, as the client reads them: the label object first.
int codeOf(const QJsonObject& order, const char* labelled, std::initializer_list<const char*> numeric, int fallback) {
  // A label object with an unknown or absent label does not decide anything; the numeric keys get
  // their turn.
  const QJsonValue label = order.value(QLatin1String(labelled));
  if (label.isObject()) {
    const int id = codeId(label.toObject().value(QStringLiteral("label")).toString().trimmed());
    if (id > 0) return id;
  }
  // The first key that is neither absent nor null decides, even when it cannot be read as a
  // number. A null "productOrderStatusId" with "status" "17" gives 17, but "abc" in the first
  // gives the fallback without a look at "status".
  for (const char* key : numeric) {
    const QJsonValue v = order.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) continue;
    bool ok = false;
    const int n = v.isDouble() ? int(v.toDouble()) : v.toString().trimmed().toInt(&ok);
    return v.isDouble() || ok ? n : fallback;
  }
  return fallback;
}

// An order that names no status counts as newly inserted.
int statusOf(const QJsonObject& order) { return codeOf(order, "productOrderStatus", {"productOrderStatusId", "statusId", "status"}, 15); }
// The fallback 19 merely has to differ from the cancelled state, so an order without any state
// counts as live.
bool cancelled(const QJsonObject& order) {
  return codeOf(order, "productOrderState", {"productOrderStateId", "stateId", "state"}, 19) == kCancelledState;
}

// An array under "productOrderStores" is used even when empty; "stores" is tried only when the
// first is no array. With neither, the result is empty.
QJsonArray sharesOf(const QJsonObject& order) {
  const QJsonValue v = field(order, QStringLiteral("productOrderStores"));
  return v.isArray() ? v.toArray() : field(order, QStringLiteral("stores")).toArray();
}

// Keeps "not said" apart from false, which receiptOf needs to fall through to its next rule.
std::optional<bool> flagOf(const QJsonValue& v) {
  if (v.isBool()) return v.toBool();
  if (v.isString() && v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (v.isString() && v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

// 1 awaiting, 2 received, 3 not received, 0 none: the rule the panel shows.
int receiptOf(const QJsonObject& order) {
  // A cancelled order gets status 0, so neither status rule below applies to it; the two flags are
  // still read.
  const int status = cancelled(order) ? 0 : statusOf(order);
  if (status == 18) return 2;
  // The customer's own answer outranks canConfirmDelivery, and both outrank the guess from status
  // 17. A sent order with neither flag gives 1, and with canConfirmDelivery false it gives 0.
  if (const auto received = flagOf(field(order, QStringLiteral("userReceived")))) return *received ? 2 : 3;
  if (const auto can = flagOf(field(order, QStringLiteral("canConfirmDelivery")))) return *can ? 1 : 0;
  return status == 17 ? 1 : 0;
}

// Keeps punctuation, so a search for "br-9100" still finds the code "BR-9100". The search words
// and the order's texts must both be folded this way.
QString folded(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  return text.toLower();
}

// Every text of the order outside its lines: the code, the buyer wherever it sits, the receiver.
void searchTexts(const QJsonValue& node, QStringList& into, int depth) {
  // Bounds the recursion: the order itself is depth 0, and values nested more than eight levels
  // down are not searched.
  if (depth > 8) return;
  // Only text is collected, so a code or phone held as a number is not found by the search.
  if (node.isString()) into << node.toString();
  if (node.isArray())
    for (const QJsonValue& v : node.toArray()) searchTexts(v, into, depth + 1);
  if (node.isObject()) {
    const QJsonObject object = node.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      const QString key = it.key().toLower();
      // Skips the whole subtree of a key with "item" in its name, which keeps product names out,
      // and the seller's private note, so that a word in it does not bring up the order.
      if (key.contains(QLatin1String("item")) || key == QLatin1String("admindescription")) continue;
      searchTexts(it.value(), into, depth + 1);
    }
  }
}

// The check for a positive store keeps an account without one from owning a row that lists store
// 0. The listed ids have to be numbers, as the comparison is with a JSON number.
bool ownedBy(const QJsonObject& row, qint64 store) {
  return store > 0 && row.value(QStringLiteral("storeIds")).toArray().contains(QJsonValue(store));
}

// A seed order may name its day as days before the back end's today ("createdDaysAgo"): it is
// dated on first sight, a minute before the back end's time of day (never before that day's
// Tehran midnight), so an order that arrives later is newer; it keeps that date.
QJsonObject dated(RouteContext& ctx, QJsonObject row) {
  QJsonObject order = row.value(QStringLiteral("order")).toObject();
  const QJsonValue days = order.value(QStringLiteral("createdDaysAgo"));
  // Without the key nothing changes; as the key is removed below, calling this again on a dated
  // order does nothing.
  if (days.isUndefined()) return row;
  constexpr qint64 kTehranOffsetMs = 12600 * 1000LL, kDayMs = 86400 * 1000LL;
  const qint64 now = ctx.nowMs();
  // Adding the offset of 3.5 hours before the remainder makes the day turn at Tehran's midnight
  // rather than at UTC's.
  const qint64 sinceMidnight = (now + kTehranOffsetMs) % kDayMs;
  // At 00:00:20 in Tehran 20 seconds are taken off instead of 60, so the date stays on the
  // intended day. From one minute past midnight on it is the full minute. The whole days come off
  // after that.
  const qint64 at = now - std::min<qint64>(60 * 1000, sinceMidnight) - qint64(days.toDouble()) * kDayMs;
  order.remove(QStringLiteral("createdDaysAgo"));
  order.insert(QStringLiteral("createDate"), QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate));
  row.insert(QStringLiteral("order"), order);
  // Saved at once; otherwise the next read would compute a later date from a later "now". The row
  // handed back carries the same order as the stored one.
  ctx.store().update(kOrders, Store::idOf(row), QJsonObject{{QStringLiteral("order"), order}});
  return row;
}

// The base for the list: the seller's own rows, dated and newest first.
QList<QJsonObject> storeOrders(RouteContext& ctx) {
  const qint64 store = sellerStore(ctx);
  QList<QJsonObject> rows = ctx.store().where(kOrders, [&](const QJsonObject& row) { return ownedBy(row, store); });
  // Must come before the sort, which reads createDate; an order still waiting for its date would
  // sort as undated.
  for (QJsonObject& row : rows) row = dated(ctx, row);
  // The dates are compared as text, which gives the right order as long as they share one ISO form
  // and time zone. An order with neither date gives an empty text and goes last.
  const auto created = [](const QJsonObject& row) {
    const QJsonObject order = row.value(QStringLiteral("order")).toObject();
    const QString date = textOf(order.value(QStringLiteral("createDate")));
    return date.isEmpty() ? textOf(order.value(QStringLiteral("createdAt"))) : date;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject& a, const QJsonObject& b) { return created(a) > created(b); });
  return rows;
}

// The filters given all have to hold, and paging comes last, so pages are cut from the filtered
// list.
HttpResponse listOrders(RouteContext& ctx) {
  const QStringList words = folded(ctx.query(QStringLiteral("Q"))).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const bool byState = ctx.hasQuery(QStringLiteral("ProductOrderStateEnum"));
  const int state = ctx.queryInt(QStringLiteral("ProductOrderStateEnum"), 0);
  const bool byStatus = ctx.hasQuery(QStringLiteral("ProductOrderStatusEnum"));
  const int status = ctx.queryInt(QStringLiteral("ProductOrderStatusEnum"), 0);
  const bool byReceipt = ctx.hasQuery(QStringLiteral("userDelivery"));
  const int receipt = ctx.queryInt(QStringLiteral("userDelivery"), 0);
  QList<QJsonObject> list;
  for (const QJsonObject& row : storeOrders(ctx)) {
    const QJsonObject order = row.value(QStringLiteral("order")).toObject();
    // Splits the orders in two: 21 asks for the cancelled ones, and any other value for those not
    // cancelled.
    if (byState && (state == kCancelledState) != cancelled(order)) continue;
    // A cancelled order keeps its old status number, so it has to be ruled out here or it would
    // show up under that status.
    if (byStatus && (cancelled(order) || statusOf(order) != status)) continue;
    if (byReceipt && receiptOf(order) != receipt) continue;
    if (!words.isEmpty()) {
      QStringList texts;
      searchTexts(order, texts, 0);
      // Joined with spaces, so a search word cannot match across the end of one text and the start
      // of the next.
      const QString haystack = folded(texts.join(QLatin1Char(' ')));
      // Every word must occur, but in any text and order: a buyer's name and part of an order code
      // together find the order.
      if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); })) continue;
    }
    list.append(order);
  }
  return ok(pageOf(list, ctx, 20));
}

// An order of another store is reported just like one that does not exist. Dating happens here
// too, so a write works on an order that already has its createDate.
std::optional<QJsonObject> findOrder(RouteContext& ctx, const QString& idOrCode) {
  const QString wanted = idOrCode.trimmed();
  if (wanted.isEmpty()) return std::nullopt;
  const qint64 store = sellerStore(ctx);
  const std::optional<QJsonObject> row = ctx.store().first(kOrders, [&](const QJsonObject& row) {
    const QJsonObject order = row.value(QStringLiteral("order")).toObject();
    // Whole-value comparison, with letter case: "br-9100" does not find "BR-9100" here, unlike in
    // the list's search.
    return ownedBy(row, store) && (textOf(order.value(QStringLiteral("id"))) == wanted || textOf(order.value(QStringLiteral("orderCode"))) == wanted);
  });
  if (!row) return row;
  return dated(ctx, *row);
}

HttpResponse oneOrder(RouteContext& ctx) {
  const std::optional<QJsonObject> row = findOrder(ctx, ctx.param(QStringLiteral("id")));
  if (!row) return refused(QStringLiteral("سفارش پیدا نشد."));
  return ok(QJsonObject{{QStringLiteral("item"), row->value(QStringLiteral("order"))}});
}

// Used for the moments a write records; UTC with milliseconds, where createDate is written in
// whole seconds.
QString nowText(RouteContext& ctx) { return QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs); }

void storeOrder(RouteContext& ctx, const QJsonObject& row, const QJsonObject& order) {
  ctx.store().update(kOrders, Store::idOf(row), QJsonObject{{QStringLiteral("order"), order}});
}

// A member acting for a provider changes orders only with the orders section's Manage key (the
// shared gate lets "View" through, and it does not see the write paths as order paths).
std::optional<HttpResponse> actingWriteRefusal(RouteContext& ctx) {
  // Without the header the seller acts for their own account, and no further permission is asked
  // for.
  const QByteArray header = ctx.request().header("X-Provider-Id").trimmed();
  if (header.isEmpty()) return std::nullopt;
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray()) {
    const QJsonObject membership = m.toObject();
    // The first membership for the named provider decides; later ones for the same provider are
    // not looked at.
    if (orderRouteId(membership.value(QStringLiteral("providerId"))) != header.toLongLong()) continue;
    if (membership.value(QStringLiteral("permissions")).toArray().contains(QJsonValue(QStringLiteral("Store.Order.Manage")))) return std::nullopt;
    return failure(403, text::forbidden);
  }
  return std::nullopt;
}

// The order a write names, or the answer that refuses it.
std::optional<QJsonObject> writableOrder(RouteContext& ctx, const QJsonValue& id, HttpResponse* refusal) {
  // The account and its permission are checked before the lookup, so a refused member does not
  // learn whether the order exists. `refusal` must not be null: it is filled whenever the result
  // is empty.
  if (sellerStore(ctx) < 1) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  // This local hides the function refused() up to the end of the if statement; the call further
  // down is the function again.
  if (std::optional<HttpResponse> refused = actingWriteRefusal(ctx)) {
    *refusal = *refused;
    return std::nullopt;
  }
  std::optional<QJsonObject> row = findOrder(ctx, textOf(id));
  if (!row) *refusal = refused(QStringLiteral("سفارش پیدا نشد."));
  return row;
}

// Runs `change` on the order the body's `idKey` names; stores it when the answer is a success.
HttpResponse orderWrite(RouteContext& ctx, const char* idKey, const std::function<HttpResponse(QJsonObject& order, const QJsonObject& body)>& change) {
  const QJsonObject body = ctx.body();
  HttpResponse refusal;
  const std::optional<QJsonObject> row = writableOrder(ctx, body.value(QLatin1String(idKey)), &refusal);
  if (!row) return refusal;
  QJsonObject order = row->value(QStringLiteral("order")).toObject();
  // `order` is a copy, so a change may edit it and still refuse: nothing reaches the store unless
  // the answer is a success.
  HttpResponse answer = change(order, body);
  // Both tests are needed, as refused() answers with status 200 too.
  if (answer.status == 200 && QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("isSuccess")).toBool()) storeOrder(ctx, *row, order);
  return answer;
}

// codeOf reads the label object before the numbers, so an existing one has to be updated as well,
// or the order would go on showing its old code. An order without a label object does not gain
// one.
void setCode(QJsonObject& order, const char* labelled, const char* idKey, int id) {
  order.insert(QLatin1String(idKey), id);
  const QString key = QLatin1String(labelled);
  if (order.value(key).isObject()) {
    QJsonObject label = order.value(key).toObject();
    label.insert(QStringLiteral("label"), statusLabel(id));
    order.insert(key, label);
  }
}

// One share sent by post is enough to make the whole order count as post.
bool isPost(const QJsonObject& order) {
  if (order.value(QStringLiteral("deliveryType")).toObject().value(QStringLiteral("label")).toString() == QLatin1String("DeliveryType_Post")) return true;
  for (const QJsonValue& s : sharesOf(order))
    if (s.toObject().value(QStringLiteral("delivery")).toObject().value(QStringLiteral("deliveryType")).toObject().value(QStringLiteral("label")).toString() ==
        QLatin1String("DeliveryType_Post"))
      return true;
  return false;
}

// Moves one step at a time, 15 to 16 and 16 to 17. Delivered (18) cannot be set here, nor can a
// step be taken back or skipped.
HttpResponse changeStatus(RouteContext& ctx) {
  return orderWrite(ctx, "id", [&ctx](QJsonObject& order, const QJsonObject& body) {
    const int next = int(orderRouteId(body.value(QStringLiteral("productOrderStatusId"))));
    const int current = statusOf(order);
    if (cancelled(order)) return refused(QStringLiteral("این سفارش لغو شده است."));
    if (!((current == 15 && next == 16) || (current == 16 && next == 17))) return refused(QStringLiteral("این تغییر مرحله برای سفارش مجاز نیست."));
    // Checked on the step to sent alone; the code must have been stored through trackingCode
    // before, as this request's own body is not searched for one.
    if (next == 17 && isPost(order) && textOf(order.value(QStringLiteral("trackingCode"))).isEmpty())
      return refused(QStringLiteral("برای ارسال پستی ابتدا کد رهگیری را ثبت کنید."));
    setCode(order, "productOrderStatus", "productOrderStatusId", next);
    if (next == 17) order.insert(QStringLiteral("sentDate"), nowText(ctx));
    return ok(QJsonValue::Null, QStringLiteral("مرحله سفارش تغییر کرد."));
  });
}

// An empty or absent text is accepted and clears the note. No status or state stands in the way.
HttpResponse changeDescription(RouteContext& ctx) {
  return orderWrite(ctx, "id", [&ctx](QJsonObject& order, const QJsonObject& body) {
    order.insert(QStringLiteral("adminDescription"), body.value(QStringLiteral("adminDescription")).toString().trimmed());
    return ok(QJsonValue::Null, QStringLiteral("یادداشت ذخیره شد."));
  });
}

HttpResponse trackingCode(RouteContext& ctx) {
  return orderWrite(ctx, "id", [&ctx](QJsonObject& order, const QJsonObject& body) {
    const QString code = body.value(QStringLiteral("trackingCode")).toString().trimmed();
    if (code.isEmpty()) return refused(QStringLiteral("کد رهگیری را وارد کنید."));
    // Up to status 17 a code can be set or replaced, so a wrong one can still be corrected after
    // sending.
    if (cancelled(order) || statusOf(order) == 18) return refused(QStringLiteral("کد رهگیری این سفارش دیگر تغییر نمی‌کند."));
    order.insert(QStringLiteral("trackingCode"), code);
    return ok(QJsonValue::Null, QStringLiteral("کد رهگیری ذخیره شد."));
  });
}

// Runs `change` on every line list of the order (its own and each store's); true when one took.
bool eachLineList(QJsonObject& order, const std::function<bool(QJsonArray&)>& change) {
  bool changed = false;
  // keyOf gives back the asked-for name when the order has no such key; the array test then skips
  // it.
  for (const QString& key : {keyOf(order, QStringLiteral("items")), keyOf(order, QStringLiteral("productOrderItems"))}) {
    if (!order.value(key).isArray()) continue;
    QJsonArray lines = order.value(key).toArray();
    // The lists are copies, so a changed one has to be written back. The loop goes on after a hit,
    // so a line held both by the order and by a store's share changes in both places.
    if (change(lines)) {
      order.insert(key, lines);
      changed = true;
    }
  }
  // The key is kept as the order spells it, so writing back does not add a second list under
  // another name.
  const QString storesKey = order.contains(keyOf(order, QStringLiteral("productOrderStores"))) ? keyOf(order, QStringLiteral("productOrderStores"))
                                                                                              : keyOf(order, QStringLiteral("stores"));
  QJsonArray stores = order.value(storesKey).toArray();
  for (qsizetype i = 0; i < stores.size(); ++i) {
    QJsonObject share = stores[i].toObject();
    QJsonArray lines = share.value(QStringLiteral("productOrderItems")).toArray();
    if (change(lines)) {
      share.insert(QStringLiteral("productOrderItems"), lines);
      stores[i] = share;
      changed = true;
    }
  }
  // Written back only when the key was there, so an order without stores does not gain an empty
  // list.
  if (changed && order.contains(storesKey)) order.insert(storesKey, stores);
  return changed;
}

// The body names a line and not its order, so orderWrite cannot be used: the store and permission
// checks are repeated here, and the seller's orders are searched until one holds the line.
HttpResponse adjustItem(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 itemId = orderRouteId(body.value(QStringLiteral("productOrderItemId")));
  const qint64 newCount = orderRouteId(body.value(QStringLiteral("newCount")));
  const QString reason = body.value(QStringLiteral("reason")).toString().trimmed();
  const qint64 store = sellerStore(ctx);
  if (store < 1) return failure(403, text::forbidden);
  if (std::optional<HttpResponse> refusal = actingWriteRefusal(ctx)) return *refusal;
  if (reason.isEmpty()) return refused(QStringLiteral("علت اصلاح را بنویسید."));
  for (const QJsonObject& row : ctx.store().where(kOrders, [&](const QJsonObject& r) { return ownedBy(r, store); })) {
    QJsonObject order = row.value(QStringLiteral("order")).toObject();
    QString problem;
    double lowered = 0;
    const bool found = eachLineList(order, [&](QJsonArray& lines) {
      for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines[i].toObject();
        if (orderRouteId(line.value(QStringLiteral("id"))) != itemId) continue;
        // A line without a count stands for one piece, so the only lower count it can take is 0.
        const qint64 count = line.contains(QStringLiteral("count")) ? orderRouteId(line.value(QStringLiteral("count"))) : 1;
        // A line can only go down: with a count of 3, the values 0, 1 and 2 pass. A deleted line
        // takes no further change.
        if (line.value(QStringLiteral("deleted")).toBool() || newCount < 0 || newCount >= count) {
          problem = QStringLiteral("تعداد جدید باید کمتر از تعداد فعلی باشد.");
          return false;
        }
        const double price = line.value(QStringLiteral("price")).toDouble();
        // Assigned and not added up: the same line may be met again in a store's share, and the
        // order's price must drop once. At 450000 a piece, going from 3 to 1 lowers it by 900000
        // and leaves a line total of 450000.
        lowered = price * double(count - newCount);
        line.insert(QStringLiteral("count"), newCount);
        line.insert(QStringLiteral("totalPrice"), price * double(newCount));
        line.insert(QStringLiteral("edited"), true);
        // The line stays in the list, marked as deleted, instead of being removed.
        if (newCount == 0) line.insert(QStringLiteral("deleted"), true);
        lines[i] = line;
        return true;
      }
      return false;
    });
    // Has to come before the test of `found`: a rejected line reports no change, and the search
    // would otherwise run on and end in "not found".
    if (!problem.isEmpty()) return refused(problem);
    if (!found) continue;
    // By now the copy is already edited; returning here leaves the stored order as it was.
    // Adjusting is possible in status 15 and 16.
    if (cancelled(order) || statusOf(order) > 16) return refused(QStringLiteral("اقلام سفارش ارسال\u200cشده اصلاح نمی\u200cشود."));
    // Touches the order's total only when it is a number, and never takes it below zero; basePrice
    // and discountPrice keep their values.
    if (order.value(QStringLiteral("price")).isDouble())
      order.insert(QStringLiteral("price"), std::max(0.0, order.value(QStringLiteral("price")).toDouble() - lowered));
    storeOrder(ctx, row, order);
    return ok(QJsonValue::Null, QStringLiteral("قلم سفارش اصلاح شد."));
  }
  return refused(QStringLiteral("قلم سفارش پیدا نشد."));
}

// Records the moment of the request and leaves status and state alone, so the order goes on as a
// live one.
HttpResponse cancelRequest(RouteContext& ctx) {
  return orderWrite(ctx, "id", [&ctx](QJsonObject& order, const QJsonObject& body) {
    if (body.value(QStringLiteral("userDescription")).toString().trimmed().isEmpty()) return refused(QStringLiteral("علت لغو را بنویسید."));
    if (cancelled(order) || statusOf(order) > 16) return refused(QStringLiteral("این سفارش دیگر لغو نمی\u200cشود."));
    // Either key counts as a request already made, so a second one cannot overwrite the first
    // date.
    if (!textOf(order.value(QStringLiteral("cancelRequestDate"))).isEmpty() || !textOf(order.value(QStringLiteral("hasCancelRequestDate"))).isEmpty())
      return refused(QStringLiteral("درخواست لغو این سفارش پیش\u200cتر ثبت شده است."));
    order.insert(QStringLiteral("cancelRequestDate"), nowText(ctx));
    return ok(QJsonValue::Null, QStringLiteral("درخواست لغو ثبت شد."));
  });
}

// The body names the order under "orderId" here, not "id" as in the other writes that use
// orderWrite.
HttpResponse cancelOrder(RouteContext& ctx) {
  return orderWrite(ctx, "orderId", [&ctx](QJsonObject& order, const QJsonObject& body) {
    const QString reason = body.value(QStringLiteral("reason")).toString().trimmed();
    if (reason.isEmpty()) return refused(QStringLiteral("علت لغو را بنویسید."));
    // An order with two or more shares also concerns other stores, so one seller may not cancel
    // it; cancelRequest has no such limit.
    if (sharesOf(order).size() > 1) return refused(QStringLiteral("سفارش چند فروشگاهی را فقط بریول لغو می\u200cکند؛ درخواست لغو بدهید."));
    if (cancelled(order) || statusOf(order) > 16) return refused(QStringLiteral("این سفارش دیگر لغو نمی\u200cشود."));
    // Changes the state alone; the status number stays where it was, which is why readers test
    // cancelled() besides statusOf().
    setCode(order, "productOrderState", "productOrderStateId", kCancelledState);
    order.insert(QStringLiteral("stateDescription"), reason);
    return ok(QJsonValue::Null, QStringLiteral("سفارش لغو شد."));
  });
}

}  // namespace

// Places a paid, newly inserted order for the account's store and returns it. `error` may be null.
// Without an account name in the request, "seller" is used.
std::optional<QJsonObject> addProductOrder(BackendState& state, const QJsonObject& request, QString* error) {
  const std::optional<QJsonObject> account = state.account(request.value(QStringLiteral("account")).toString(QStringLiteral("seller")));
  const qint64 store = account ? orderRouteId(account->value(QStringLiteral("storeId"))) : 0;
  if (store < 1) {
    if (error) *error = QStringLiteral("\"account\" must name a seed account with a store");
    return std::nullopt;
  }
  qint64 next = 9100;
  // One above the highest row id, and at least 9100: with 9104 as the highest, the order becomes
  // 9105 with the code "BR-9105" and the line id 91050.
  for (const QJsonObject& row : state.store.all(kOrders)) next = std::max(next, Store::idOf(row) + 1);
  const QString now = QDateTime::fromMSecsSinceEpoch(state.nowMs(), Qt::UTC).toString(Qt::ISODate);
  QJsonObject order{{QStringLiteral("id"), QString::number(next)},
                    {QStringLiteral("orderCode"), QStringLiteral("BR-%1").arg(next)},
                    {QStringLiteral("productOrderStatusId"), 15},
                    {QStringLiteral("productOrderStateId"), 19},
                    {QStringLiteral("isPaid"), true},
                    {QStringLiteral("basePrice"), 450000},
                    {QStringLiteral("discountPrice"), 0},
                    {QStringLiteral("price"), 450000},
                    {QStringLiteral("createDate"), now},
                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("نگار صدری")},
                                                         {QStringLiteral("mobile"), QStringLiteral("09121110000")}}},
                    {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id"), next * 10},
                                                                     {QStringLiteral("productName"), QStringLiteral("غذای خشک گربه بالغ ۲ کیلویی")},
                                                                     {QStringLiteral("price"), 450000},
                                                                     {QStringLiteral("count"), 1}}}}};
  const QJsonObject fields = request.value(QStringLiteral("order")).toObject();
  // Replaces whole top-level fields without merging: given "items" or "user" take the place of the
  // default ones entirely. An "id" given here changes the order's id but not the row's.
  for (auto it = fields.begin(); it != fields.end(); ++it) order.insert(it.key(), it.value());
  const QJsonObject row = state.store.insert(kOrders, QJsonObject{{QStringLiteral("id"), next},
                                                                  {QStringLiteral("storeIds"), QJsonArray{store}},
                                                                  {QStringLiteral("order"), order}});
  // The notification is sent unless the request says false.
  if (request.value(QStringLiteral("notify")).toBool(true)) {
    // Read after the request's fields were applied, so the link carries the id by which oneOrder
    // finds the order.
    const QString id = order.value(QStringLiteral("id")).toString();
    addInboxNotification(state,
                         QJsonObject{{QStringLiteral("account"), account->value(QStringLiteral("name"))},
                                     {QStringLiteral("title"), QStringLiteral("سفارش جدید ثبت شد")},
                                     {QStringLiteral("body"), QStringLiteral("سفارش شماره %1 در انتظار تأیید شماست.").arg(id)},
                                     {QStringLiteral("url"), QStringLiteral("/order/") + id},
                                     {QStringLiteral("type"), QStringLiteral("NewOrder")}},
                         nullptr);
  }
  return row.value(QStringLiteral("order")).toObject();
}

void registerProductOrderRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/ProductOrder"), listOrders);
  // The {id} part may also be an order code, as findOrder tries both.
  routes.api.get(QStringLiteral("/api/Seller/ProductOrder/{id}"), oneOrder);
  routes.api.put(QStringLiteral("/api/Seller/ProductOrderChangeStatus"), changeStatus);
  routes.api.put(QStringLiteral("/api/Seller/ProductOrderChangeDescriptions"), changeDescription);
  routes.api.put(QStringLiteral("/api/Seller/ProductOrderTrackingCode"), trackingCode);
  routes.api.put(QStringLiteral("/api/Seller/ProductOrderItemAdjust"), adjustItem);
  routes.api.post(QStringLiteral("/api/Seller/ProductOrderCancelRequest"), cancelRequest);
  routes.api.post(QStringLiteral("/api/Seller/ProductOrderCancel"), cancelOrder);
}

}  // namespace brivel::backend
