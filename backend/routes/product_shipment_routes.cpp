// The courier hand-over of the seller's order shares ("/api/Seller/Shipment/"): the shares that
// wait for the seller, the confirmation (8 to 9) and the ready report (leaves the queue, the
// courier is requested: shipment status 2).
//
// The courier tracking of a share ("/api/Seller/Shipment/Tracking"): a "moving" seed share goes
// from courier requested (2) through the courier on his way (3, his point moving towards the
// store, stale for one minute of it) to picked up (4) and delivered (5), a minute or more a step
// on the back-end clock from its first read; "fixed" shares stay in their status; "garbled" answers
// a body that is no JSON.
//
// The store's delivery methods ("/api/Seller/Delivery": list, add, edit, delete by "?id=") and
// the types on offer ("/types"), each method answered with its type object.
//
// A seed row names its deadlines in minutes from the first time it is read ("confirmInMinutes",
// "readyInMinutes"), so the queue counts down on the back end's clock from then on.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// Seller queue rows live here. Their `status` runs 8, 9, 2, and `shipmentStatus` is a separate
// field that is set only when the share leaves the queue.
const QString kShipments = QStringLiteral("miare_shipments");

// Takes an id as a JSON number or as numeric text. A missing, null or unreadable value gives 0,
// which is why callers test for `< 1` to find an account without a store.
qint64 idValue(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

qint64 sellerStore(RouteContext& ctx) { return idValue(ctx.account().value(QStringLiteral("storeId"))); }

// A refusal travels with HTTP status 200, so the client has to read the envelope and not the
// status code to learn that the request failed.
HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// `Qt::ISODate` writes whole seconds, so the milliseconds of the back-end clock are dropped from
// every instant sent out.
QString utcText(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

// Fixes the row's relative deadlines to instants on first sight.
QJsonObject settled(RouteContext& ctx, QJsonObject row) {
  bool changed = false;
  // Each pair names a relative key in minutes and the absolute key it turns into. A new kind of
  // deadline needs a pair here, and its absolute key in `shipmentJson` if the client is to see it.
  for (const auto& [relative, absolute] : {std::pair{"confirmInMinutes", "sellerConfirmDeadlineUtc"}, std::pair{"readyInMinutes", "readyDeadlineUtc"},
                                           std::pair{"pickupInMinutes", "plannedPickupUtc"}, std::pair{"slotInMinutes", "slotStartUtc"}}) {
    const QJsonValue minutes = row.value(QLatin1String(relative));
    if (!minutes.isDouble()) continue;
    // Fractions of a minute count: 1.5 becomes 90000 ms after now. An absolute value already under
    // that key is overwritten.
    row.insert(QLatin1String(absolute), utcText(ctx.nowMs() + qint64(minutes.toDouble() * 60000)));
    // A slot is two hours long: with `slotInMinutes` 30 it starts 30 minutes from now and ends 150
    // minutes from now.
    if (QLatin1String(absolute) == QLatin1String("slotStartUtc")) row.insert(QStringLiteral("slotEndUtc"), utcText(ctx.nowMs() + qint64((minutes.toDouble() + 120) * 60000)));
    row.remove(QLatin1String(relative));
    changed = true;
  }
  // A row that held no relative key goes back as it came, without a write.
  if (changed) ctx.store().update(kShipments, Store::idOf(row), row);
  return row;
}

// Reading the queue can write to the store, because each matching row passes through `settled`.
// Awaiting, Confirm and Ready all read through here, so they work on the same absolute deadlines.
QList<QJsonObject> storeShipments(RouteContext& ctx) {
  const qint64 store = sellerStore(ctx);
  QList<QJsonObject> rows;
  for (const QJsonObject& row : ctx.store().all(kShipments))
    if (idValue(row.value(QStringLiteral("storeId"))) == store) rows << settled(ctx, row);
  return rows;
}

// Copies only the listed keys, so fields such as `storeId` and `shipmentStatus` stay on the back
// end. The row's id goes out as `productOrderStoreId`, the name under which Confirm and Ready
// expect it back. A listed key the row lacks is left out, not sent as null.
QJsonObject shipmentJson(const QJsonObject& row) {
  QJsonObject out{{QStringLiteral("productOrderStoreId"), Store::idOf(row)}, {QStringLiteral("status"), row.value(QStringLiteral("status"))}};
  for (const char* key : {"productOrderId", "orderCode", "sellerConfirmDeadlineUtc", "readyDeadlineUtc", "plannedPickupUtc", "slotStartUtc", "slotEndUtc",
                          "isExpress", "step"})
    if (row.contains(QLatin1String(key))) out.insert(QLatin1String(key), row.value(QLatin1String(key)));
  return out;
}

HttpResponse awaiting(RouteContext& ctx) {
  if (sellerStore(ctx) < 1) return refused(QStringLiteral("فروشگاهی برای این حساب ثبت نشده است."));
  QJsonArray list;
  for (const QJsonObject& row : storeShipments(ctx)) {
    const qint64 status = idValue(row.value(QStringLiteral("status")));
    // 8 waits for the seller's confirmation and 9 is being prepared. Any other status, such as the
    // 2 set by Ready, drops the share from the list.
    if (status == 8 || status == 9) list.append(shipmentJson(row));
  }
  return ok(list);
}

// Moves the share from `from` to `to` on the seller's own store, or refuses.
HttpResponse advance(RouteContext& ctx, qint64 from, qint64 to, const QString& wrongStep, const QString& done) {
  const qint64 id = idValue(ctx.body().value(QStringLiteral("productOrderStoreId")));
  // The search covers only the account's own store, so the id of another store's share ends in the
  // same "not found" answer as an unknown one.
  for (QJsonObject row : storeShipments(ctx)) {
    if (Store::idOf(row) != id) continue;
    // This check keeps the order of the steps. A second Confirm finds 9 where it expects 8 and is
    // refused without changing the row.
    if (idValue(row.value(QStringLiteral("status"))) != from) return refused(wrongStep);
    row.insert(QStringLiteral("status"), to);
    // A ready deadline that came with the seed is kept. Without one, the seller gets 20 minutes
    // from the confirmation.
    if (to == 9 && !row.contains(QStringLiteral("readyDeadlineUtc"))) row.insert(QStringLiteral("readyDeadlineUtc"), utcText(ctx.nowMs() + 20 * 60000));
    if (to == 2) row.insert(QStringLiteral("shipmentStatus"), 2);
    // `row` is a copy, so the new status and deadline reach the store only through this call.
    ctx.store().update(kShipments, id, row);
    // The success text sits in a `messages` list under `item1`, the shape in which the tracking
    // refusal is sent too.
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true},
                                               {QStringLiteral("data"), QJsonValue::Null},
                                               {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), done}}}}});
  }
  return refused(QStringLiteral("سهم سفارش پیدا نشد."));
}

HttpResponse confirm(RouteContext& ctx) {
  return advance(ctx, 8, 9, QStringLiteral("این سفارش در انتظار تأیید نیست."), QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد."));
}

// Takes a share from 9 to 2, which also sets `shipmentStatus` to 2. A share still at 8 is refused,
// so Confirm has to come first.
HttpResponse ready(RouteContext& ctx) {
  return advance(ctx, 9, 2, QStringLiteral("سفارش در وضعیت «در حال آماده\u200cسازی» نیست."), QStringLiteral("پیک میاره درخواست شد."));
}

// Tracking rows are kept apart from the queue rows. Confirm and Ready do not touch them, so a
// share's tracking runs by its own row, whatever its place in the queue.
const QString kTracking = QStringLiteral("miare_tracking");

QString trackingHeadline(int status) {
  switch (status) {
    case 2: return QStringLiteral("در انتظار تعیین پیک");
    case 3: return QStringLiteral("پیک در راه فروشگاه است");
    case 4: return QStringLiteral("پیک بسته را تحویل گرفت و در راه مشتری است");
    case 5: return QStringLiteral("ردیابی پایان یافت؛ سفارش تحویل مشتری شد");
    case 6: return QStringLiteral("ارسال ناموفق بود؛ بسته به فروشگاه برمی‌گردد");
    case 7: return QStringLiteral("ارسال لغو شد");
    default: return QStringLiteral("در حال بررسی");
  }
}

// Answers the state of one share at this moment. For a "moving" share the status is worked out
// from the time since `startMs` on each read and is not written back.
HttpResponse tracking(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("productOrderStoreId")).trimmed().toLongLong();
  std::optional<QJsonObject> row = ctx.store().byId(kTracking, id);
  // A missing row and a row of another store get the same answer, so the caller cannot tell which
  // of the two it was.
  if (!row || idValue(row->value(QStringLiteral("storeId"))) != sellerStore(ctx))
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), false},
                                               {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), QStringLiteral("دسترسی به ردیابی این سفارش ندارید.")}}}}});
  const QString kind = row->value(QStringLiteral("kind")).toString();
  // This comes after the ownership check but before the clock is started, so a "garbled" row never
  // gets a `startMs`.
  if (kind == QLatin1String("garbled")) return HttpResponse::bytes(200, QByteArrayLiteral("<html>gateway</html>"), "text/html");
  // The first read starts the clock and saves it. Later reads measure from the same instant, so
  // polling more or less often does not change the pace.
  if (!row->contains(QStringLiteral("startMs"))) {
    row->insert(QStringLiteral("startMs"), double(ctx.nowMs()));
    ctx.store().update(kTracking, id, *row);
  }
  // Kept as a fraction, since the courier's point moves within a minute: 90000 ms after the start
  // gives 1.5.
  const double minutes = (ctx.nowMs() - qint64(row->value(QStringLiteral("startMs")).toDouble())) / 60000.0;
  int status = row->value(QStringLiteral("status")).toInt(2);
  // Below 1 minute gives 2, from 1 to below 5 gives 3, from 5 to below 6 gives 4, and from 6 on 5.
  // At 5.5 minutes the share is picked up; after 6 it stays delivered.
  if (kind == QLatin1String("moving")) status = minutes < 1 ? 2 : minutes < 5 ? 3 : minutes < 6 ? 4 : 5;
  // One fixed point serves both as the store in the answer and as the end of the courier's path
  // below, so the two meet on the map.
  const double storeLat = 35.7219, storeLng = 51.4106;
  // `isFinal` covers delivered (5) as well as failed (6) and cancelled (7), while `isLive` is true
  // only in status 3, the one status that also carries a `courier` object.
  QJsonObject data{{QStringLiteral("productOrderStoreId"), id},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("pollSeconds"), 15},
                   {QStringLiteral("headline"), trackingHeadline(status)},
                   {QStringLiteral("isExpress"), row->value(QStringLiteral("isExpress")).toBool()},
                   {QStringLiteral("isFinal"), status >= 5},
                   {QStringLiteral("isLive"), status == 3},
                   {QStringLiteral("store"), QJsonObject{{QStringLiteral("latitude"), storeLat}, {QStringLiteral("longitude"), storeLng}}},
                   {QStringLiteral("plannedPickupUtc"), utcText(qint64(row->value(QStringLiteral("startMs")).toDouble()) + 4 * 60000)},
                   {QStringLiteral("lastUpdateUtc"), utcText(ctx.nowMs())}};
  QJsonArray steps;
  const char* keys[] = {"requested", "assigned", "pickedUp", "delivered"};
  // Runs parallel to `keys`: the same index names one step in both, so a step has to be added or
  // moved in both arrays.
  const char* titles[] = {"درخواست پیک", "پیک تعیین شد", "تحویل به پیک", "تحویل به مشتری"};
  // A failed or cancelled share ends after the courier was named, on a step of its own.
  const int shown = status >= 6 ? 2 : 4;
  // Step `i` belongs to status `i + 2`: it is current at that status and done from the next one
  // on. Status 3 gives "requested" done and "assigned" current. The last step has no following
  // status in the normal course, so the extra condition marks it done at 5.
  for (int i = 0; i < shown; ++i)
    steps.append(QJsonObject{{QStringLiteral("key"), QLatin1String(keys[i])}, {QStringLiteral("title"), QString::fromUtf8(titles[i])},
                             {QStringLiteral("done"), status >= i + 3 || (status >= 5 && i == 3)}, {QStringLiteral("current"), status == i + 2}});
  // The closing step is done and not current, so a share that ended this way shows no step in
  // progress.
  if (status >= 6)
    steps.append(QJsonObject{{QStringLiteral("key"), status == 6 ? QStringLiteral("failed") : QStringLiteral("cancelled")},
                             {QStringLiteral("title"), status == 6 ? QStringLiteral("ارسال ناموفق") : QStringLiteral("لغو ارسال")},
                             {QStringLiteral("done"), true}, {QStringLiteral("current"), false}});
  data.insert(QStringLiteral("steps"), steps);
  // A "fixed" share in status 3 gets a courier too. Its minutes run on past this step, so `part`
  // is clamped and the courier stops at the store instead of passing it.
  if (status == 3) {
    // From 2 km north-west towards the store over the four minutes of this step.
    const double part = std::clamp((minutes - 1) / 4.0, 0.0, 1.0);
    // At 3 minutes `part` is 0.5, half of the 0.012 degree offset is left, and the point is
    // 35.7279, 51.4046 with a distance of 0.85 km.
    const double lat = storeLat + 0.012 * (1 - part), lng = storeLng - 0.012 * (1 - part);
    // During the fourth minute the position is marked stale with an age of 140 seconds, although
    // the coordinates sent keep moving.
    data.insert(QStringLiteral("courier"), QJsonObject{{QStringLiteral("name"), QStringLiteral("رضا پیک‌زاده")},
                                                       {QStringLiteral("phone"), QStringLiteral("0912 300 4050")},
                                                       {QStringLiteral("canCall"), true},
                                                       {QStringLiteral("hasLocation"), true},
                                                       {QStringLiteral("latitude"), lat},
                                                       {QStringLiteral("longitude"), lng},
                                                       {QStringLiteral("locationStale"), minutes >= 3 && minutes < 4},
                                                       {QStringLiteral("locationAgeSeconds"), minutes >= 3 && minutes < 4 ? 140 : 12},
                                                       {QStringLiteral("distanceKm"), 1.7 * (1 - part)}});
  }
  return ok(data);
}

const QString kMethods = QStringLiteral("delivery_methods");
const QString kTypes = QStringLiteral("delivery_types");

// Works on a copy, so the type object is added to the answer only and the stored method keeps just
// its `deliveryTypeId`. A type that no longer exists is answered as null.
QJsonObject methodJson(RouteContext& ctx, QJsonObject row) {
  const std::optional<QJsonObject> type = ctx.store().byId(kTypes, idValue(row.value(QStringLiteral("deliveryTypeId"))));
  row.insert(QStringLiteral("deliveryType"), type ? QJsonValue(*type) : QJsonValue::Null);
  row.remove(QStringLiteral("storeId"));
  return row;
}

HttpResponse deliveryList(RouteContext& ctx) {
  const qint64 store = sellerStore(ctx);
  if (store < 1) return refused(QStringLiteral("فروشگاهی برای این حساب ثبت نشده است."));
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().all(kMethods))
    if (idValue(row.value(QStringLiteral("storeId"))) == store) list.append(methodJson(ctx, row));
  // There is no paging, so `totalCount` is the length of the list sent.
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), list.size()}});
}

HttpResponse deliveryTypes(RouteContext& ctx) {
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().all(kTypes)) list.append(row);
  return ok(list);
}

// The fields a method keeps, from a request body.
QJsonObject methodFields(const QJsonObject& body) {
  QJsonObject row;
  // `id` and `storeId` are not in this list, so a request body cannot move a method to another
  // store or change its id. Keys the body lacks stay absent, which lets an edit send only what
  // changes.
  for (const char* key : {"deliveryTypeId", "basePrice", "minPriceForFree", "minCountForFree", "maxDays", "stateId", "cityId", "active", "afterRent",
                          "shippingProvider", "livePricing", "allowPrepaid", "allowReceiverPay"})
    if (body.contains(QLatin1String(key))) row.insert(QLatin1String(key), body.value(QLatin1String(key)));
  return row;
}

HttpResponse deliveryAdd(RouteContext& ctx) {
  const qint64 store = sellerStore(ctx);
  if (store < 1) return refused(QStringLiteral("فروشگاهی برای این حساب ثبت نشده است."));
  QJsonObject row = methodFields(ctx.body());
  const qint64 type = idValue(row.value(QStringLiteral("deliveryTypeId")));
  // A body without a type gives id 0 and is refused here unless a type with that id exists.
  if (!ctx.store().byId(kTypes, type)) return refused(QStringLiteral("نوع روش ارسال را انتخاب کنید."));
  // Adding refuses a second method of the same type for this store; other stores may have it.
  for (const QJsonObject& other : ctx.store().all(kMethods))
    if (idValue(other.value(QStringLiteral("storeId"))) == store && idValue(other.value(QStringLiteral("deliveryTypeId"))) == type)
      return refused(QStringLiteral("این نوع ارسال قبلاً اضافه شده است."));
  // The owner is taken from the signed-in account, after the body's fields have been filtered.
  row.insert(QStringLiteral("storeId"), store);
  const QJsonObject stored = ctx.store().insert(kMethods, row);
  return ok(methodJson(ctx, stored), QStringLiteral("روش ارسال ثبت شد."));
}

// Edit and delete both go through this check. It gives nothing for a missing method and for one of
// another store alike.
std::optional<QJsonObject> ownMethod(RouteContext& ctx, qint64 id) {
  const std::optional<QJsonObject> row = ctx.store().byId(kMethods, id);
  if (!row || idValue(row->value(QStringLiteral("storeId"))) != sellerStore(ctx)) return std::nullopt;
  return row;
}

HttpResponse deliveryEdit(RouteContext& ctx) {
  const qint64 id = idValue(ctx.body().value(QStringLiteral("id")));
  std::optional<QJsonObject> row = ownMethod(ctx, id);
  if (!row) return refused(QStringLiteral("روش ارسال پیدا نشد."));
  const QJsonObject fields = methodFields(ctx.body());
  // Only the keys sent are overwritten; a body with just `active` leaves the prices and the rest
  // as they were.
  for (auto it = fields.begin(); it != fields.end(); ++it) row->insert(it.key(), it.value());
  ctx.store().update(kMethods, id, *row);
  return ok(methodJson(ctx, *row), QStringLiteral("روش ارسال ذخیره شد."));
}

// The id comes from the query here, while an edit reads it from the body.
HttpResponse deliveryDelete(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  if (!ownMethod(ctx, id)) return refused(QStringLiteral("روش ارسال پیدا نشد."));
  ctx.store().remove(kMethods, id);
  return ok(QJsonValue::Null, QStringLiteral("روش ارسال حذف شد."));
}

}  // namespace

// List, add, edit and delete share one path and differ only in the HTTP verb.
void registerProductShipmentRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/Shipment/Awaiting"), awaiting);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Confirm"), confirm);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Ready"), ready);
  routes.api.get(QStringLiteral("/api/Seller/Shipment/Tracking"), tracking);
  routes.api.get(QStringLiteral("/api/Seller/Delivery"), deliveryList);
  routes.api.get(QStringLiteral("/api/Seller/Delivery/types"), deliveryTypes);
  routes.api.post(QStringLiteral("/api/Seller/Delivery"), deliveryAdd);
  routes.api.put(QStringLiteral("/api/Seller/Delivery"), deliveryEdit);
  routes.api.del(QStringLiteral("/api/Seller/Delivery"), deliveryDelete);
}

}  // namespace brivel::backend
