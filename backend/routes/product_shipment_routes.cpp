// The courier hand-over of the seller's order shares ("/api/Seller/Shipment/"): the shares that
// wait for the seller, the confirmation (8 to 9) and the ready report (leaves the queue, the
// courier is requested: shipment status 2).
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

}  // namespace

void registerProductShipmentRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/Shipment/Awaiting"), awaiting);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Confirm"), confirm);
  routes.api.post(QStringLiteral("/api/Seller/Shipment/Ready"), ready);
}

}  // namespace brivel::backend
