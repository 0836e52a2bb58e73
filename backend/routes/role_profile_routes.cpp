// The clinic, trainer and groomer profile writes beside the whole-record save: creating a
// profile, its accepted pets and its service zones. A provider reaches only its own venues (or
// the acting provider's).
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <algorithm>

namespace brivel::backend {
namespace {

// Names of one role as they appear in paths, collections and keys. They have to agree with the
// names the panel routes use, since both work on the same venue rows.
struct ProfileRoute {
  const char* noun;      // "Clinic"
  const char* kind;      // "clinic"
  const char* venues;    // "clinics"
  const char* ownerKey;  // "clinicId"
};
constexpr ProfileRoute kRoles[] = {{"Clinic", "clinic", "clinics", "clinicId"},
                                   {"Coach", "coach", "coaches", "coachId"},
                                   {"Groomer", "groomer", "groomers", "groomerId"}};

const QString kCreated = QStringLiteral("پروفایل ثبت شد.");
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد.");

// Reads an id from a number or from text; whatever is neither gives 0, which the zone checks below
// treat as absent.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

QString zonesOf(const ProfileRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_zones"); }

// Returns the venue when the caller may change it; otherwise the result is empty and the answer to
// send is in `refusal`.
std::optional<QJsonObject> ownVenue(RouteContext& ctx, const ProfileRoute& r, qint64 id, HttpResponse* refusal) {
  return roleOwnedVenue(ctx, QLatin1String(r.venues), id, refusal);
}

// A new profile of the working provider, waiting for the platform's approval.
HttpResponse createProfile(RouteContext& ctx, const ProfileRoute& r) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) return failure(403, text::forbidden);
  // Without a positive provider id there is nobody to own the profile, and a stored owner of 0
  // would match no caller later.
  if (provider <= 0) return failure(403, text::forbidden);
  QJsonObject record = ctx.body();
  // Only the name is required here; the state that the whole-record save insists on may still be
  // missing.
  if (record.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, text::badBody);
  // The caller cannot choose the id of a new profile, so it cannot collide with an existing
  // venue's.
  record.remove(QStringLiteral("id"));
  // This and the two flags below are written after the body was copied, so values the caller sent
  // under these keys are overwritten.
  record.insert(QStringLiteral("providerId"), provider);
  record.insert(QStringLiteral("approved"), false);
  record.insert(QStringLiteral("isActive"), false);
  // Returns the stored record, not just a message, so the caller learns the new id.
  return ok(ctx.store().insert(QLatin1String(r.venues), record), kCreated);
}

HttpResponse setPets(RouteContext& ctx, const ProfileRoute& r) {
  const QJsonObject body = ctx.body();
  HttpResponse refusal;
  const qint64 id = asId(body.value(QLatin1String(r.ownerKey)));
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  // An empty array is accepted and clears the list; a missing key is refused and leaves it
  // unchanged.
  if (!body.value(QStringLiteral("petIds")).isArray()) return failure(400, text::badBody);
  ctx.store().update(QLatin1String(r.venues), id, QJsonObject{{QStringLiteral("petIds"), body.value(QStringLiteral("petIds"))}});
  return ok(QJsonValue::Null, kSaved);
}

// An id without a row gives an empty name, so a zone pointing at a deleted place is still listed.
QString nameIn(RouteContext& ctx, const char* collection, qint64 id) {
  const std::optional<QJsonObject> row = ctx.store().byId(QLatin1String(collection), id);
  return row ? row->value(QStringLiteral("name")).toString() : QString();
}

// The venue's zones with their state, city and neighbourhood names, in the order stored.
HttpResponse listZones(RouteContext& ctx, const ProfileRoute& r) {
  const qint64 id = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().where(zonesOf(r), [&](const QJsonObject& z) { return asId(z.value(QLatin1String(r.ownerKey))) == id; })) {
    // The names go into a copy and are never stored, so a renamed city shows up in the next
    // listing.
    QJsonObject zone = row;
    zone.insert(QStringLiteral("stateName"), nameIn(ctx, "states", asId(row.value(QStringLiteral("stateId")))));
    zone.insert(QStringLiteral("cityName"), nameIn(ctx, "cities", asId(row.value(QStringLiteral("cityId")))));
    // The name key is added only for a zone that has a neighbourhood, while the state and city
    // names are present on every zone.
    if (const qint64 place = asId(row.value(QStringLiteral("neighborhoodId"))); place > 0)
      zone.insert(QStringLiteral("neighborhoodName"), nameIn(ctx, "neighborhoods", place));
    list.append(zone);
  }
  return ok(list);
}

// The items replace every zone of the venue.
HttpResponse saveZones(RouteContext& ctx, const ProfileRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QLatin1String(r.ownerKey)));
  HttpResponse refusal;
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  if (!body.value(QStringLiteral("items")).isArray()) return failure(400, text::badBody);
  // Collects the zones of all other venues, because the collection is shared and gets rewritten as
  // a whole below.
  QList<QJsonObject> rows = ctx.store().where(zonesOf(r), [&](const QJsonObject& z) { return asId(z.value(QLatin1String(r.ownerKey))) != id; });
  for (const QJsonValue& item : body.value(QStringLiteral("items")).toArray()) {
    const QJsonObject zone = item.toObject();
    // Returns before the store has been touched, so one bad item leaves all saved zones in place.
    // An item that is not an object becomes an empty one and fails here as well.
    if (asId(zone.value(QStringLiteral("cityId"))) <= 0) return failure(400, text::badBody);
    // Only the known keys are copied; names sent back from a listing are dropped.
    QJsonObject row{{QLatin1String(r.ownerKey), id},
                    {QStringLiteral("stateId"), zone.value(QStringLiteral("stateId"))},
                    {QStringLiteral("cityId"), zone.value(QStringLiteral("cityId"))}};
    if (zone.contains(QStringLiteral("neighborhoodId"))) row.insert(QStringLiteral("neighborhoodId"), zone.value(QStringLiteral("neighborhoodId")));
    rows.append(row);
  }
  // From here on nothing can be refused. With A1, B1, A2 stored, saving A3 for venue A leaves B1,
  // A3: kept rows come first, then the new ones in the order sent.
  ctx.store().replace(zonesOf(r), {});
  for (QJsonObject& row : rows) {
    // Rows of other venues lose their ids too, so nothing should hold on to a zone id across a
    // save.
    row.remove(QStringLiteral("id"));
    ctx.store().insert(zonesOf(r), row);
  }
  return ok(QJsonValue::Null, kSaved);
}

}  // namespace

void registerRoleProfileRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const ProfileRoute& role : kRoles) {
    // Captured by value in the handlers; it points into the static array and so outlives the loop.
    const ProfileRoute* r = &role;
    const QString provider = QStringLiteral("/api/Provider/") + QLatin1String(r->noun);
    api.post(provider, [r](RouteContext& ctx) { return createProfile(ctx, *r); });
    api.put(provider + QStringLiteral("/Pets"), [r](RouteContext& ctx) { return setPets(ctx, *r); });
    api.get(provider + QStringLiteral("Schedule/Zones"), [r](RouteContext& ctx) { return listZones(ctx, *r); });
    api.put(provider + QStringLiteral("Schedule/Zones"), [r](RouteContext& ctx) { return saveZones(ctx, *r); });
  }
}

}  // namespace brivel::backend
