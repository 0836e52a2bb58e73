/*
 * Turns a courier tracking reply into plain structs, giving none or a default for missing or
 * mistyped values instead of failing. The small readers at the top accept a number sent either as
 * a number or as text. ShipmentTracking::fromJson drives the rest: it settles the status first,
 * derives the final and live flags, then reads the steps, the courier and the store. That order
 * matters, because later fields depend on earlier ones.
 */
#include "app/features/orders/data/models/shipment_tracking.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

#include "app/core/utils/dates.h"

namespace brivel {

// Named, so the unity build keeps them apart from the order readers' helpers.
namespace tracking_read {
namespace {

// Cuts a fraction toward zero (2.9 gives 2). The 9e15 bound keeps the cast to qint64 defined and
// stays below 2^53, up to which a double holds integers exactly. Text must be a whole number: " 15
// " gives 15, "15.5" gives none.
std::optional<qint64> optionalInteger(const QJsonValue& v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > 9e15) return std::nullopt;
    return qint64(std::trunc(d));
  }
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  bool ok = false;
  const qint64 n = (v.isString() ? v.toString() : QString()).trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

std::optional<double> real(const QJsonValue& v) {
  if (v.isDouble()) return std::isfinite(v.toDouble()) ? std::optional(v.toDouble()) : std::nullopt;
  if (!v.isString()) return std::nullopt;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  // Text such as "nan" can parse successfully, so finiteness is checked as well as ok.
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<QString> nullableText(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

QString textOf(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }
bool isTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

}  // namespace
}  // namespace tracking_read

namespace tr = tracking_read;

// Filled by position: reordering the struct's two strings or two flags would still compile and
// swap their values silently.
TrackingStep TrackingStep::fromJson(const QJsonObject& json) {
  return TrackingStep{tr::textOf(json.value(QLatin1String("key"))), tr::textOf(json.value(QLatin1String("title"))), tr::isTrue(json.value(QLatin1String("done"))),
                      tr::isTrue(json.value(QLatin1String("current"))), parseUtc(json.value(QLatin1String("atUtc")))};
}

TrackingCourier TrackingCourier::fromJson(const QJsonObject& json) {
  TrackingCourier c;
  c.name = tr::nullableText(json.value(QLatin1String("name")));
  c.phone = tr::nullableText(json.value(QLatin1String("phone")));
  // Needs the phone read above: a blank one counts as missing, so no call is offered without a
  // number.
  c.canCall = tr::isTrue(json.value(QLatin1String("canCall"))) && c.phone.has_value();
  c.locationStale = tr::isTrue(json.value(QLatin1String("locationStale")));
  // The coordinates sit in the courier object itself and count only when the flag is true.
  if (tr::isTrue(json.value(QLatin1String("hasLocation")))) c.location = ShipmentTracking::pointOf(json);
  c.locationAgeSeconds = tr::optionalInteger(json.value(QLatin1String("locationAgeSeconds")));
  c.distanceKm = tr::real(json.value(QLatin1String("distanceKm")));
  return c;
}

std::optional<BrivelMapPoint> ShipmentTracking::pointOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const std::optional<double> lat = tr::real(value.toObject().value(QLatin1String("latitude")));
  const std::optional<double> lng = tr::real(value.toObject().value(QLatin1String("longitude")));
  if (!lat || !lng) return std::nullopt;
  const BrivelMapPoint point(*lat, *lng);
  if (!point.isValid()) return std::nullopt;
  return point;
}

ShipmentTracking ShipmentTracking::fromJson(const QJsonObject& json) {
  ShipmentTracking t;
  t.status = int(std::clamp<qint64>(tr::optionalInteger(json.value(QLatin1String("status"))).value_or(0), INT_MIN, INT_MAX));
  // Missing gives 15, 0 gives 10, 300 gives 60; the clamp runs in 64 bits, before the narrowing to
  // int.
  t.pollSeconds = int(std::clamp<qint64>(tr::optionalInteger(json.value(QLatin1String("pollSeconds"))).value_or(kDefaultPollSeconds), 10, 60));
  t.headline = tr::textOf(json.value(QLatin1String("headline")));
  t.isExpress = tr::isTrue(json.value(QLatin1String("isExpress")));
  // These statuses end the tracking even without the flag; the live flag and the courier below
  // rely on this result.
  t.isFinal = tr::isTrue(json.value(QLatin1String("isFinal"))) || t.status == 5 || t.status == 6 || t.status == 7;
  t.isLive = tr::isTrue(json.value(QLatin1String("isLive"))) && !t.isFinal;
  for (const QJsonValue& step : json.value(QLatin1String("steps")).toArray())
    if (step.isObject()) t.steps << TrackingStep::fromJson(step.toObject());
  const QJsonValue courier = json.value(QLatin1String("courier"));
  if (t.status == 3 && !t.isFinal && courier.isObject()) t.courier = TrackingCourier::fromJson(courier.toObject());
  t.store = pointOf(json.value(QLatin1String("store")));
  t.plannedPickupUtc = parseUtc(json.value(QLatin1String("plannedPickupUtc")));
  t.lastUpdateUtc = parseUtc(json.value(QLatin1String("lastUpdateUtc")));
  return t;
}

}  // namespace brivel
