// The pet-taxi driver's endpoints: the online switch (4 h on the back end's clock; an unapproved
// driver is refused), offers, upcoming, current and past trips, the live position of the
// passenger (moving with the clock, refused once the trip has ended), the decision on an offer,
// the stages (a round trip's destination starts its return leg), cash, cancel, codes and the
// position reports, which are logged ("driver_locations").
//
// Trips are seed/driver_trips: "_offeredTo" lists the drivers an open offer is shown to,
// "_rejectedBy" those who declined it, "driverId" the driver who took it. Keys starting with "_"
// never leave the server. A write that would repeat what the trip already shows (a second accept
// by the same driver, a second cash mark) answers success and changes nothing; a stage that the
// trip has passed is refused, so a resent stage never moves a trip twice.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace brivel::backend {
namespace {

// Serves a driver's trips and online switch out of rows in the shared store. A handler takes the
// driver id from the account, loads or filters trips, and asks mine, offeredTo and finished
// whether this driver may see or change them. Nothing is kept in memory between requests: a change
// is written as a small patch and the next request reads the result. Accepting an offer sets
// driverId, which opens the stage, cash, cancel and live handlers to that driver. Two functions
// near the end create and alter trips directly in BackendState, without an account.
const QString kTrips = QStringLiteral("driver_trips");
const QString kOnline = QStringLiteral("driver_online");
const QString kLocations = QStringLiteral("driver_locations");
const QString kNoDriver = QStringLiteral("حساب راننده پیدا نشد.");
const QString kNoTrip = QStringLiteral("سفر پیدا نشد.");
// 14,400,000 ms, which still fits an int, so the product does not overflow before it is widened to
// qint64.
constexpr qint64 kOnlineWindowMs = 4 * 3600 * 1000;

// Ids may be stored as JSON numbers or as text, so 12 and " 12 " both give 12. Missing, null or
// non-numeric values give 0, which the callers treat as no id.
qint64 idOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Empty both when the account carries no driver id and when the id has no row in "drivers"; the
// online handlers answer 403 for either.
std::optional<QJsonObject> driverOf(RouteContext& ctx) {
  const qint64 id = idOf(ctx.account().value(QStringLiteral("driverId")));
  if (id <= 0) return std::nullopt;
  return ctx.store().byId(QStringLiteral("drivers"), id);
}

// Reads the id without looking up the driver's record. An account with no driver gives 0, which
// mine rejects.
qint64 driverIdOf(RouteContext& ctx) { return idOf(ctx.account().value(QStringLiteral("driverId"))); }

// Writes the time at a fixed offset of 12600 s (+03:30) with no zone in the text: 0 ms becomes
// 1970-01-01T03:30:00. startOf reads trip times back with the same offset, so the two must change
// together.
QString wallClock(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 12600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Any one of the three marks ends a trip. Upcoming, current and open offers leave such trips out,
// history lists them, and the stages refuse them.
bool finished(const QJsonObject& t) {
  return t.value(QStringLiteral("isDone")).toBool() || t.value(QStringLiteral("isCancel")).toBool() || idOf(t.value(QStringLiteral("progressStageId"))) == 4;
}

bool listed(const QJsonArray& ids, qint64 id) {
  for (const QJsonValue& v : ids)
    if (idOf(v) == id) return true;
  return false;
}

// The check on driver > 0 matters: a trip nobody has taken reads as driver 0, and would otherwise
// match an account that has no driver id.
bool mine(const QJsonObject& t, qint64 driver) { return idOf(t.value(QStringLiteral("driverId"))) == driver && driver > 0; }

// A trip is open only while driverId is null or absent. Once a driver accepts, this turns false
// for everyone, the accepting driver included, so callers that also serve the owner must ask mine
// as well.
bool offeredTo(const QJsonObject& t, qint64 driver) {
  return t.value(QStringLiteral("driverId")).isNull() || !t.contains(QStringLiteral("driverId"))
             ? listed(t.value(QStringLiteral("_offeredTo")).toArray(), driver) && !listed(t.value(QStringLiteral("_rejectedBy")).toArray(), driver) &&
                   !finished(t)
             : false;
}

// Works on its own copy, so the caller's row keeps its "_" keys. keys() returns a separate list,
// which is why removing entries does not disturb the loop.
QJsonObject shown(QJsonObject t) {
  for (const QString& key : t.keys())
    if (key.startsWith(QLatin1Char('_'))) t.remove(key);
  return t;
}

QDateTime startOf(const QJsonObject& t) {
  const QString text = t.value(QStringLiteral("tripStartDateTime")).toString();
  QDateTime at = QDateTime::fromString(text, Qt::ISODate);
  // Unreadable dates and years before 1900 count as no start time. upcoming then skips the trip,
  // while current treats it as due now.
  if (!at.isValid() || at.date().year() < 1900) return {};
  // Keeps the clock digits and only changes the zone they are read in: 10:00 becomes 10:00+03:30,
  // which is 06:30 UTC. Without it the text would be taken in the server's local zone.
  at.setOffsetFromUtc(12600);
  return at;
}

// Every trip list passes through here, so shown strips the "_" keys in one place. totalCount is
// the length of the list being sent.
HttpResponse listOf(const QList<QJsonObject>& rows) {
  QJsonArray list;
  for (const QJsonObject& r : rows) list.append(shown(r));
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), int(list.size())}});
}

HttpResponse onlineAnswer(RouteContext& ctx, qint64 driver) {
  const std::optional<QJsonObject> row = ctx.store().first(kOnline, [&](const QJsonObject& r) { return idOf(r.value(QStringLiteral("driverId"))) == driver; });
  const QJsonValue expires = row ? row->value(QStringLiteral("expiresMs")) : QJsonValue();
  // Expiry is worked out on reading, so no timer has to switch a driver off. The stored flag may
  // still say online after the window has passed; the answer is then false, also at the exact
  // millisecond of expiry.
  const bool online = row && row->value(QStringLiteral("online")).toBool() && expires.isDouble() && qint64(expires.toDouble()) > ctx.nowMs();
  QJsonObject data{{QStringLiteral("online"), online}};
  // A UTC time written without its zone, as the real server writes this one.
  data.insert(QStringLiteral("expiresAtUtc"), online ? QJsonValue(QDateTime::fromMSecsSinceEpoch(qint64(expires.toDouble()), Qt::UTC)
                                                                         .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                                     : QJsonValue());
  return ok(data);
}

HttpResponse getOnline(RouteContext& ctx) {
  if (!driverOf(ctx)) return failure(403, kNoDriver);
  return onlineAnswer(ctx, driverIdOf(ctx));
}

// Going online always writes a fresh expiry, so sending it again while online extends the window
// to four hours from now. Going offline clears the expiry.
HttpResponse putOnline(RouteContext& ctx) {
  const std::optional<QJsonObject> driver = driverOf(ctx);
  if (!driver) return failure(403, kNoDriver);
  const bool online = ctx.body().value(QStringLiteral("online")).toBool();
  // Only going online needs approval; an unapproved driver can still switch off. A record without
  // the "approved" key counts as approved, because toBool defaults to true here.
  if (online && !driver->value(QStringLiteral("approved")).toBool(true))
    return failure(200, QStringLiteral("حساب راننده هنوز تأیید نشده است."));
  const qint64 id = driverIdOf(ctx);
  const QJsonObject patch{{QStringLiteral("driverId"), id}, {QStringLiteral("online"), online},
                          {QStringLiteral("expiresMs"), online ? QJsonValue(double(ctx.nowMs() + kOnlineWindowMs)) : QJsonValue()}};
  // Keeps one row per driver: the existing row is updated, and a new one is inserted only the
  // first time. onlineAnswer reads the first match, so a second row for the same driver could go
  // unseen.
  if (const auto row = ctx.store().first(kOnline, [&](const QJsonObject& r) { return idOf(r.value(QStringLiteral("driverId"))) == id; }))
    ctx.store().update(kOnline, Store::idOf(*row), patch);
  else
    ctx.store().insert(kOnline, patch);
  return onlineAnswer(ctx, id);
}

HttpResponse available(RouteContext& ctx) {
  const qint64 d = driverIdOf(ctx);
  return listOf(ctx.store().where(kTrips, [&](const QJsonObject& t) { return offeredTo(t, d); }));
}

// Needs a readable start time, so a trip without one appears under current instead. A trip
// starting within the hour can be in both answers.
HttpResponse upcoming(RouteContext& ctx) {
  const qint64 d = driverIdOf(ctx);
  return listOf(ctx.store().where(kTrips, [&](const QJsonObject& t) { return mine(t, d) && !finished(t) && startOf(t).isValid(); }));
}

HttpResponse current(RouteContext& ctx) {
  const qint64 d = driverIdOf(ctx);
  const QDateTime soon = QDateTime::fromMSecsSinceEpoch(ctx.nowMs() + 3600 * 1000);
  const auto row = ctx.store().first(kTrips, [&](const QJsonObject& t) {
    if (!mine(t, d) || finished(t)) return false;
    const QDateTime start = startOf(t);
    // A trip is current if it has no start time, starts within the hour, or has already reached
    // stage 2. At 10:00 a trip for 11:00 qualifies and one for 11:01 does not, unless it is under
    // way. The comparison is between instants, so the differing zones of start and soon do not
    // matter.
    return !start.isValid() || start <= soon || idOf(t.value(QStringLiteral("progressStageId"))) >= 2;
  });
  return ok(row ? QJsonValue(shown(*row)) : QJsonValue());
}

HttpResponse history(RouteContext& ctx) {
  const qint64 d = driverIdOf(ctx);
  QList<QJsonObject> rows = ctx.store().where(kTrips, [&](const QJsonObject& t) { return mine(t, d) && finished(t); });
  const int size = ctx.queryInt(QStringLiteral("PageSize"), 20);
  // Cuts only after filtering, so PageSize counts this driver's finished trips; 25 of them with
  // the default size give the first 20 in store order.
  if (rows.size() > size) rows = rows.mid(0, size);
  return listOf(rows);
}

// A trip that does not exist and one this driver may not see give the same empty result, hence the
// same 404. An offer drops out of sight once the driver declines it or another driver takes it.
std::optional<QJsonObject> visibleTrip(RouteContext& ctx, qint64 id) {
  const std::optional<QJsonObject> t = ctx.store().byId(kTrips, id);
  const qint64 d = driverIdOf(ctx);
  if (!t || (!mine(*t, d) && !offeredTo(*t, d))) return std::nullopt;
  return t;
}

HttpResponse detail(RouteContext& ctx) {
  const auto t = visibleTrip(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  return t ? ok(shown(*t)) : failure(404, kNoTrip);
}

HttpResponse live(RouteContext& ctx) {
  const std::optional<QJsonObject> t = ctx.store().byId(kTrips, ctx.param(QStringLiteral("id")).toLongLong());
  if (!t || !mine(*t, driverIdOf(ctx))) return failure(404, kNoTrip);
  if (finished(*t)) return failure(200, QStringLiteral("سفر پایان یافته و رهگیری زنده آن در دسترس نیست."));
  // The passenger walks a small circle, a turn every ten minutes of the back end's clock.
  const QJsonObject origin = t->value(QStringLiteral("origin")).toObject();
  // Turns the position within the current ten minutes into an angle in radians. At 150,000 ms that
  // is a quarter turn, pi/2, so the latitude is 0.002 above the origin and the longitude is
  // practically the origin's own.
  const double turn = double(ctx.nowMs() % 600000) / 600000.0 * 2 * M_PI;
  const double lat = origin.value(QStringLiteral("y")).toDouble(35.70) + 0.002 * std::sin(turn);
  const double lng = origin.value(QStringLiteral("x")).toDouble(51.40) + 0.002 * std::cos(turn);
  return ok(QJsonObject{{QStringLiteral("counterpartLocation"), QJsonObject{{QStringLiteral("x"), lng}, {QStringLiteral("y"), lat}}},
                        {QStringLiteral("counterpartLocationUpdatedAt"), wallClock(ctx.nowMs() - 3000)}});
}

// Takes the driver's answer to an offer: 80 accepts, 81 declines, and other values get a 400
// without touching the trip.
HttpResponse decide(RouteContext& ctx) {
  const qint64 id = idOf(ctx.body().value(QStringLiteral("id")));
  const qint64 status = idOf(ctx.body().value(QStringLiteral("driverStatusId")));
  const qint64 d = driverIdOf(ctx);
  const std::optional<QJsonObject> t = ctx.store().byId(kTrips, id);
  if (!t) return failure(404, kNoTrip);
  if (status == 80) {
    // Must come before the offeredTo check. After an accept driverId is set and offeredTo is
    // false, so a resent accept would otherwise be told the trip is gone.
    if (mine(*t, d)) return ok(QJsonValue(), QStringLiteral("سفر پذیرفته شد."));
    if (!offeredTo(*t, d)) return failure(200, QStringLiteral("این سفر دیگر در دسترس نیست."));
    ctx.store().update(kTrips, id, QJsonObject{{QStringLiteral("driverId"), d}, {QStringLiteral("tripStatusId"), 76}, {QStringLiteral("driverStatusId"), 80},
                                               {QStringLiteral("acceptDate"), wallClock(ctx.nowMs())}});
    return ok(QJsonValue(), QStringLiteral("سفر پذیرفته شد."));
  }
  if (status == 81) {
    if (mine(*t, d)) return failure(200, QStringLiteral("سفر پذیرفته‌شده را نمی‌توان رد کرد."));
    // The whole array is read, extended and written back, because the patch replaces the stored
    // value. The listed check keeps a repeated decline from adding the driver twice.
    QJsonArray rejected = t->value(QStringLiteral("_rejectedBy")).toArray();
    if (!listed(rejected, d)) rejected.append(d);
    ctx.store().update(kTrips, id, QJsonObject{{QStringLiteral("_rejectedBy"), rejected}});
    return ok();
  }
  return failure(400, QStringLiteral("وضعیت راننده معتبر نیست."));
}

// A stage is taken only from the stage before it.
RouteHandler stage(int from) {
  return [from](RouteContext& ctx) {
    const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
    const std::optional<QJsonObject> t = ctx.store().byId(kTrips, id);
    if (!t || !mine(*t, driverIdOf(ctx))) return failure(404, kNoTrip);
    if (finished(*t)) return failure(200, QStringLiteral("این سفر پایان یافته است."));
    // A trip with no stage yet, or stage 0, counts as stage 1, so the first step works on a
    // freshly accepted trip.
    const qint64 now = std::max<qint64>(1, idOf(t->value(QStringLiteral("progressStageId"))));
    if (from == 1 ? now > 1 : now != from) return failure(200, QStringLiteral("مرحله سفر پیش از این تغییر کرده است."));
    QJsonObject patch{{QStringLiteral("progressUpdateDate"), wallClock(ctx.nowMs())}};
    // The isReturnLeg flag is what ends the cycle: the first arrival resets the stage to 1 and
    // sets it, and the second arrival finds it set and finishes the trip.
    if (from == 3 && t->value(QStringLiteral("roundTrip")).toBool() && !t->value(QStringLiteral("isReturnLeg")).toBool()) {
      patch.insert(QStringLiteral("progressStageId"), 1);
      patch.insert(QStringLiteral("isReturnLeg"), true);
    } else if (from == 3) {
      patch.insert(QStringLiteral("progressStageId"), 4);
      patch.insert(QStringLiteral("isDone"), true);
      patch.insert(QStringLiteral("tripStatusId"), 78);
      patch.insert(QStringLiteral("doneDate"), wallClock(ctx.nowMs()));
    } else {
      // Reached only for from 1 and 2: stage 1 becomes 2 with arrivedOriginDate, and stage 2
      // becomes 3 with pickedUpDate.
      patch.insert(QStringLiteral("progressStageId"), from + 1);
      patch.insert(from == 1 ? QStringLiteral("arrivedOriginDate") : QStringLiteral("pickedUpDate"), wallClock(ctx.nowMs()));
    }
    ctx.store().update(kTrips, id, patch);
    return ok();
  };
}

HttpResponse cash(RouteContext& ctx) {
  const qint64 id = idOf(ctx.body().value(QStringLiteral("id")));
  const std::optional<QJsonObject> t = ctx.store().byId(kTrips, id);
  if (!t || !mine(*t, driverIdOf(ctx))) return failure(404, kNoTrip);
  // Writing only when unpaid keeps the first manualPayDate when the request is repeated.
  if (!t->value(QStringLiteral("isPaid")).toBool())
    ctx.store().update(kTrips, id, QJsonObject{{QStringLiteral("isPaid"), true}, {QStringLiteral("manualPayDate"), wallClock(ctx.nowMs())}});
  return ok();
}

HttpResponse cancel(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = idOf(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> t = ctx.store().byId(kTrips, id);
  if (!t || !mine(*t, driverIdOf(ctx))) return failure(404, kNoTrip);
  // Checked before finished, which is also true for a cancelled trip; in the other order a resent
  // cancel would be refused instead of answered with success.
  if (t->value(QStringLiteral("isCancel")).toBool()) return ok();
  // Cancelling is possible in stages 1 and 2. The pickup step moves the trip to 3, and from there
  // it is refused.
  if (finished(*t) || idOf(t->value(QStringLiteral("progressStageId"))) > 2) return failure(200, QStringLiteral("این سفر دیگر لغو نمی‌شود."));
  QJsonObject patch{{QStringLiteral("isCancel"), true}, {QStringLiteral("cancelInitiatorId"), 1}, {QStringLiteral("tripStatusId"), 77},
                    {QStringLiteral("cancelReasonCodeId"), body.value(QStringLiteral("cancelReasonCodeId"))}, {QStringLiteral("cancelDate"), wallClock(ctx.nowMs())}};
  if (body.contains(QStringLiteral("cancelDetail"))) patch.insert(QStringLiteral("cancelDetail"), body.value(QStringLiteral("cancelDetail")));
  ctx.store().update(kTrips, id, patch);
  return ok();
}

HttpResponse codes(RouteContext& ctx) {
  const QString group = ctx.query(QStringLiteral("codeGroupLabel")).trimmed();
  QJsonArray list;
  // Labels are compared without regard to case, and the rows go out as a bare array rather than in
  // the list and totalCount form of the trip lists.
  for (const QJsonObject& row : ctx.store().where(QStringLiteral("codes"), [&](const QJsonObject& r) {
         return r.value(QStringLiteral("codeGroupLabel")).toString().compare(group, Qt::CaseInsensitive) == 0;
       }))
    list.append(row);
  return ok(list);
}

HttpResponse reportLocation(RouteContext& ctx) {
  const QJsonObject location = ctx.body().value(QStringLiteral("location")).toObject();
  // Both coordinates must be JSON numbers; a number sent as text is refused. Each accepted report
  // adds a row, so earlier positions stay in the log.
  if (!location.value(QStringLiteral("x")).isDouble() || !location.value(QStringLiteral("y")).isDouble())
    return failure(400, QStringLiteral("مختصات معتبر نیست."));
  ctx.store().insert(kLocations, QJsonObject{{QStringLiteral("account"), ctx.accountName()},
                                             {QStringLiteral("x"), location.value(QStringLiteral("x"))},
                                             {QStringLiteral("y"), location.value(QStringLiteral("y"))},
                                             {QStringLiteral("atMs"), double(ctx.nowMs())}});
  return ok();
}

}  // namespace

// Stores a new trip offered to one driver, using a built-in sample when the request has no trip.
// On failure it writes through error without a null check, so callers must pass a valid pointer.
// The returned row still has its "_" keys.
std::optional<QJsonObject> addDriverOffer(BackendState& state, const QJsonObject& request, QString* error) {
  const qint64 driver = idOf(request.value(QStringLiteral("driverId")));
  if (driver <= 0) {
    *error = QStringLiteral("driverId is required");
    return std::nullopt;
  }
  QJsonObject trip = request.value(QStringLiteral("trip")).toObject();
  if (trip.isEmpty())
    trip = QJsonObject{{QStringLiteral("tripStatusId"), 75},
                       {QStringLiteral("origin"), QJsonObject{{QStringLiteral("x"), 51.4201}, {QStringLiteral("y"), 35.7321}}},
                       {QStringLiteral("destination"), QJsonObject{{QStringLiteral("x"), 51.4402}, {QStringLiteral("y"), 35.7702}}},
                       {QStringLiteral("fromAddress"), QStringLiteral("تهران، میدان ونک")},
                       {QStringLiteral("toAddress"), QStringLiteral("تهران، کلینیک دامپزشکی آرامش")},
                       {QStringLiteral("price"), 135000},
                       {QStringLiteral("createDate"), wallClock(state.nowMs())},
                       {QStringLiteral("user"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("نیلوفر کاظمی")}}}};
  trip.remove(QStringLiteral("id"));
  // Replaces any list sent with the trip. A sent trip that already has a non-null driverId will
  // not show as an offer, since offeredTo needs that key null or absent.
  trip.insert(QStringLiteral("_offeredTo"), QJsonArray{driver});
  return state.store.insert(kTrips, trip);
}

// Sets trip fields directly, without the stage order or ownership checks of the handlers. Only the
// keys named in the loop are copied, and others are ignored. An explicit null is copied too, so a
// null driverId makes an unfinished trip open again to the drivers in "_offeredTo" who have not
// declined.
std::optional<QJsonObject> advanceDriverTrip(BackendState& state, const QJsonObject& request, QString* error) {
  const qint64 id = idOf(request.value(QStringLiteral("id")));
  const std::optional<QJsonObject> t = state.store.byId(kTrips, id);
  if (!t) {
    *error = QStringLiteral("no such trip");
    return std::nullopt;
  }
  QJsonObject patch;
  for (const char* key : {"progressStageId", "isReturnLeg", "isDone", "isCancel", "tripStatusId", "driverId", "tripStartDateTime", "cancelInitiatorId", "isPaid"})
    if (request.contains(QLatin1String(key))) patch.insert(QLatin1String(key), request.value(QLatin1String(key)));
  state.store.update(kTrips, id, patch);
  return state.store.byId(kTrips, id);
}

void registerDriverRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Driver/OnlineStatus"), getOnline);
  routes.api.put(QStringLiteral("/api/Driver/OnlineStatus"), putOnline);
  routes.api.get(QStringLiteral("/api/Driver/TripAvailable"), available);
  routes.api.get(QStringLiteral("/api/Driver/TripUpcoming"), upcoming);
  routes.api.get(QStringLiteral("/api/Driver/TripCurrent"), current);
  routes.api.get(QStringLiteral("/api/Driver/Trip"), history);
  routes.api.get(QStringLiteral("/api/Driver/Trip/{id}"), detail);
  routes.api.get(QStringLiteral("/api/Driver/TripLive/{id}"), live);
  routes.api.put(QStringLiteral("/api/Driver/UpdateTripDriverStatus"), decide);
  // The number is the stage the trip must be in before the call, not the one it reaches.
  routes.api.put(QStringLiteral("/api/Driver/TripArrivedOrigin/{id}"), stage(1));
  routes.api.put(QStringLiteral("/api/Driver/TripPetPickedUp/{id}"), stage(2));
  routes.api.put(QStringLiteral("/api/Driver/TripArrivedDestination/{id}"), stage(3));
  routes.api.put(QStringLiteral("/api/Driver/ManualTripPayment"), cash);
  routes.api.put(QStringLiteral("/api/Driver/TripDriverCancel"), cancel);
  routes.api.get(QStringLiteral("/api/Driver/Code"), codes);
  routes.api.post(QStringLiteral("/api/EndUser/UserCurrentLocation"), reportLocation);
}

}  // namespace brivel::backend
