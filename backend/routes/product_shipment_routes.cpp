// The courier hand-over of the seller's order shares ("/api/Seller/Shipment/"): the shares that
// wait for the seller, the confirmation (8 to 9) and the ready report (leaves the queue, the
// courier is requested: shipment status 2).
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

namespace brivel::backend {
namespace {

const QString kShipments = QStringLiteral("miare_shipments");

qint64 idValue(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

qint64 sellerStore(RouteContext& ctx) { return idValue(ctx.account().value(QStringLiteral("storeId"))); }

HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

QString utcText(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

// Fixes the row's relative deadlines to instants on first sight.
QJsonObject settled(RouteContext& ctx, QJsonObject row) {
  bool changed = false;
  for (const auto& [relative, absolute] : {std::pair{"confirmInMinutes", "sellerConfirmDeadlineUtc"}, std::pair{"readyInMinutes", "readyDeadlineUtc"},
                                           std::pair{"pickupInMinutes", "plannedPickupUtc"}, std::pair{"slotInMinutes", "slotStartUtc"}}) {
    const QJsonValue minutes = row.value(QLatin1String(relative));
    if (!minutes.isDouble()) continue;
    row.insert(QLatin1String(absolute), utcText(ctx.nowMs() + qint64(minutes.toDouble() * 60000)));
    if (QLatin1String(absolute) == QLatin1String("slotStartUtc")) row.insert(QStringLiteral("slotEndUtc"), utcText(ctx.nowMs() + qint64((minutes.toDouble() + 120) * 60000)));
    row.remove(QLatin1String(relative));
    changed = true;
  }
  if (changed) ctx.store().update(kShipments, Store::idOf(row), row);
  return row;
}

QList<QJsonObject> storeShipments(RouteContext& ctx) {
  const qint64 store = sellerStore(ctx);
  QList<QJsonObject> rows;
  for (const QJsonObject& row : ctx.store().all(kShipments))
    if (idValue(row.value(QStringLiteral("storeId"))) == store) rows << settled(ctx, row);
  return rows;
}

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
    if (status == 8 || status == 9) list.append(shipmentJson(row));
  }
  return ok(list);
}

// Moves the share from `from` to `to` on the seller's own store, or refuses.
HttpResponse advance(RouteContext& ctx, qint64 from, qint64 to, const QString& wrongStep, const QString& done) {
  const qint64 id = idValue(ctx.body().value(QStringLiteral("productOrderStoreId")));
  for (QJsonObject row : storeShipments(ctx)) {
    if (Store::idOf(row) != id) continue;
    if (idValue(row.value(QStringLiteral("status"))) != from) return refused(wrongStep);
    row.insert(QStringLiteral("status"), to);
    if (to == 9 && !row.contains(QStringLiteral("readyDeadlineUtc"))) row.insert(QStringLiteral("readyDeadlineUtc"), utcText(ctx.nowMs() + 20 * 60000));
    if (to == 2) row.insert(QStringLiteral("shipmentStatus"), 2);
    ctx.store().update(kShipments, id, row);
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true},
                                               {QStringLiteral("data"), QJsonValue::Null},
                                               {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), done}}}}});
  }
  return refused(QStringLiteral("سهم سفارش پیدا نشد."));
}

HttpResponse confirm(RouteContext& ctx) {
  return advance(ctx, 8, 9, QStringLiteral("این سفارش در انتظار تأیید نیست."), QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد."));
}

HttpResponse ready(RouteContext& ctx) {
  return advance(ctx, 9, 2, QStringLiteral("سفارش در وضعیت «در حال آماده\u200cسازی» نیست."), QStringLiteral("پیک میاره درخواست شد."));
}

const QString kMethods = QStringLiteral("delivery_methods");
const QString kTypes = QStringLiteral("delivery_types");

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
  if (!ctx.store().byId(kTypes, type)) return refused(QStringLiteral("نوع روش ارسال را انتخاب کنید."));
  for (const QJsonObject& other : ctx.store().all(kMethods))
    if (idValue(other.value(QStringLiteral("storeId"))) == store && idValue(other.value(QStringLiteral("deliveryTypeId"))) == type)
      return refused(QStringLiteral("این نوع ارسال قبلاً اضافه شده است."));
  row.insert(QStringLiteral("storeId"), store);
  const QJsonObject stored = ctx.store().insert(kMethods, row);
  return ok(methodJson(ctx, stored), QStringLiteral("روش ارسال ثبت شد."));
}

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
  for (auto it = fields.begin(); it != fields.end(); ++it) row->insert(it.key(), it.value());
  ctx.store().update(kMethods, id, *row);
  return ok(methodJson(ctx, *row), QStringLiteral("روش ارسال ذخیره شد."));
}

HttpResponse deliveryDelete(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  if (!ownMethod(ctx, id)) return refused(QStringLiteral("روش ارسال پیدا نشد."));
  ctx.store().remove(kMethods, id);
  return ok(QJsonValue::Null, QStringLiteral("روش ارسال حذف شد."));
}

}  // namespace

void registerProductShipmentRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/Shipment/Awaiting"), awaiting);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Confirm"), confirm);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Ready"), ready);
  routes.api.get(QStringLiteral("/api/Seller/Delivery"), deliveryList);
  routes.api.get(QStringLiteral("/api/Seller/Delivery/types"), deliveryTypes);
  routes.api.post(QStringLiteral("/api/Seller/Delivery"), deliveryAdd);
  routes.api.put(QStringLiteral("/api/Seller/Delivery"), deliveryEdit);
  routes.api.del(QStringLiteral("/api/Seller/Delivery"), deliveryDelete);
}

}  // namespace brivel::backend
