// The services of the clinic, trainer and groomer panels as their wizards write them: a service's
// add, change, switch and delete, the people assigned to it, and its packages (add, change,
// switch, delete). Packages live inside their service's row, as the list read answers them. A
// provider reaches only the services of its own venues (or the acting provider's); another's
// service or package is 404.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// One row per panel role, from which paths, collection names and JSON keys are built, so the
// handlers below serve all three roles without branching. The plural stands as its own field
// because adding an "s" to the kind would fail for "coach", whose venues are "coaches".
struct ServiceRoute {
  const char* noun;    // "Clinic"
  const char* kind;    // "clinic"
  const char* venues;  // "clinics"
};
constexpr ServiceRoute kServiceRoutes[] = {{"Clinic", "clinic", "clinics"}, {"Coach", "coach", "coaches"}, {"Groomer", "groomer", "groomers"}};

const QString kServiceMissing = QStringLiteral("خدمت پیدا نشد.");
const QString kPackageMissing = QStringLiteral("بسته پیدا نشد.");
const QString kVenueMissing = QStringLiteral("پروفایل پیدا نشد.");
const QString kServiceSaved = QStringLiteral("خدمت ثبت شد و برای بررسی ارسال شد.");
const QString kPackageSaved = QStringLiteral("بسته ذخیره شد.");

// Reads an id sent as a JSON number or as text: 12 and " 12 " both give 12. A missing value, null,
// a boolean or non-numeric text gives 0, which the callers below treat like any id to look up or
// reject with a lower bound.
qint64 serviceRouteId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// For the clinic row these three helpers give "clinic_services", "clinicId" and "clinicServiceId".
// The last two are also the keys read from request bodies, so changing a kind changes both the
// stored data and the request format.
QString servicesTable(const ServiceRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_services"); }
QString ownerKey(const ServiceRoute& r) { return QLatin1String(r.kind) + QStringLiteral("Id"); }
QString serviceKey(const ServiceRoute& r) { return QLatin1String(r.kind) + QStringLiteral("ServiceId"); }

// Whether the caller owns (or acts for) venue `id`; the refusal otherwise.
bool ownsVenue(RouteContext& ctx, const ServiceRoute& r, qint64 id, HttpResponse* refusal) {
  bool refused = false;
  // The flag tells a refused acting header (403) apart from the other failures, which share the
  // 404 below.
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return false;
  }
  const std::optional<QJsonObject> venue = ctx.store().byId(QLatin1String(r.venues), id);
  // An absent venue and another provider's venue get the same answer. The provider <= 0 test
  // matters because a venue without "providerId" reads as 0 and would otherwise match a request
  // that has no provider.
  if (!venue || provider <= 0 || serviceRouteId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kVenueMissing);
    return false;
  }
  return true;
}

// A service row names its venue by "venueId", older rows by the role's key.
qint64 venueOf(const ServiceRoute& r, const QJsonObject& service) {
  // The choice depends on the key being present, not on its value: a row with "venueId" set to
  // null gives 0 and does not fall back to the role's key.
  return serviceRouteId(service.contains(QStringLiteral("venueId")) ? service.value(QStringLiteral("venueId")) : service.value(ownerKey(r)));
}

// Loads a service and proves ownership through its venue. The handlers that change or delete an
// existing service call this before they write, and return `refusal` as it stands when the result
// is empty.
std::optional<QJsonObject> ownService(RouteContext& ctx, const ServiceRoute& r, qint64 id, HttpResponse* refusal) {
  const std::optional<QJsonObject> service = ctx.store().byId(servicesTable(r), id);
  if (!service) {
    *refusal = failure(404, kServiceMissing);
    return std::nullopt;
  }
  if (!ownsVenue(ctx, r, venueOf(r, *service), refusal)) {
    // ownsVenue words its 404 for a profile, but the caller asked for a service, so the text is
    // swapped. A 403 passes through unchanged.
    if (refusal->status == 404) *refusal = failure(404, kServiceMissing);
    return std::nullopt;
  }
  return service;
}

// The service holding package `id`, with the package's index in it.
std::optional<std::pair<QJsonObject, qsizetype>> ownPackage(RouteContext& ctx, const ServiceRoute& r, qint64 id, HttpResponse* refusal) {
  // A package request carries only the package's id, so the services of the role are scanned until
  // one holds it. This relies on package ids being distinct across the whole collection, not just
  // within one service; nextPackageId numbers them that way.
  for (const QJsonObject& service : ctx.store().all(servicesTable(r))) {
    const QJsonArray packages = service.value(QStringLiteral("packages")).toArray();
    for (qsizetype i = 0; i < packages.size(); ++i)
      if (serviceRouteId(packages.at(i).toObject().value(QStringLiteral("id"))) == id) {
        // Ownership is checked only after the match, on the service that holds the package. For
        // another provider's package the refusal therefore carries the service's text, while an id
        // found nowhere gets the package's text below.
        if (!ownService(ctx, r, Store::idOf(service), refusal)) return std::nullopt;
        // The index refers to the packages array of this copy of the service, so callers must edit
        // the array taken from the same pair and not one read again later.
        return std::pair(service, i);
      }
  }
  *refusal = failure(404, kPackageMissing);
  return std::nullopt;
}

qint64 nextPackageId(RouteContext& ctx, const ServiceRoute& r) {
  // The maximum runs over the services of every provider in this role, since ownPackage searches
  // by id alone. With packages 3 and 7 in one service and 5 in another the next id is 8; with no
  // packages at all it is 1.
  qint64 top = 0;
  for (const QJsonObject& service : ctx.store().all(servicesTable(r)))
    for (const QJsonValue& p : service.value(QStringLiteral("packages")).toArray()) top = std::max(top, serviceRouteId(p.toObject().value(QStringLiteral("id"))));
  return top + 1;
}

// Handles both add (POST) and change (PUT). The two share validation and the field set, and part
// ways only at `create`.
HttpResponse saveService(RouteContext& ctx, const ServiceRoute& r) {
  const QJsonObject body = ctx.body();
  const bool create = ctx.request().method == "POST";
  const qint64 venueId = serviceRouteId(body.value(ownerKey(r)));
  HttpResponse refusal;
  // This checks the venue the service is to be placed under. A change also passes through
  // ownService further down, which checks the venue the stored service belongs to now; both are
  // needed, as the body may name a different venue.
  if (!ownsVenue(ctx, r, venueId, &refusal)) return refusal;
  const qint64 assistanceId = serviceRouteId(body.value(QStringLiteral("assistanceId")));
  // A missing assistance id reads as 0 and fails here. The duration must be a JSON number, so "30"
  // as text is refused although ids may be sent as text.
  if (assistanceId < 1 || !body.value(QStringLiteral("durationMinutes")).isDouble()) return failure(400, text::badBody);
  const std::optional<QJsonObject> assistance = ctx.store().byId(QStringLiteral("assistances"), assistanceId);
  // The venue is written under both keys, so venueOf and readers of the role's own key see the
  // same value. The assistance's name is copied into the row, and is empty when the id has no
  // catalogue row.
  QJsonObject fields{{QStringLiteral("venueId"), venueId},
                     {ownerKey(r), venueId},
                     {QStringLiteral("assistanceId"), assistanceId},
                     {QStringLiteral("assistanceName"), assistance ? assistance->value(QStringLiteral("name")) : QJsonValue(QString())},
                     {QStringLiteral("durationMinutes"), body.value(QStringLiteral("durationMinutes"))},
                     {QStringLiteral("description"), body.value(QStringLiteral("description")).toString()},
                     // A saved service goes back to the platform's review.
                     {QStringLiteral("approved"), false}};
  if (assistance && assistance->contains(QStringLiteral("picture"))) fields.insert(QStringLiteral("assistancePicture"), assistance->value(QStringLiteral("picture")));
  if (create) {
    // These start values are set on add only. A change leaves them out of `fields`, because the
    // switch, the people and the packages have their own endpoints.
    fields.insert(QStringLiteral("active"), true);
    fields.insert(QStringLiteral("packages"), QJsonArray());
    fields.insert(QStringLiteral("userIds"), QJsonArray());
    const QJsonObject stored = ctx.store().insert(servicesTable(r), fields);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(stored)}}, kServiceSaved);
  }
  const qint64 id = serviceRouteId(body.value(QStringLiteral("id")));
  if (!ownService(ctx, r, id, &refusal)) return refusal;
  ctx.store().update(servicesTable(r), id, fields);
  return ok(QJsonValue::Null, kServiceSaved);
}

HttpResponse setServiceActive(RouteContext& ctx, const ServiceRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = serviceRouteId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  if (!ownService(ctx, r, id, &refusal)) return refusal;
  // Checked explicitly because toBool() would turn a missing or mistyped value into false and
  // switch the service off.
  if (!body.value(QStringLiteral("active")).isBool()) return failure(400, text::badBody);
  ctx.store().update(servicesTable(r), id, QJsonObject{{QStringLiteral("active"), body.value(QStringLiteral("active"))}});
  return ok(QJsonValue::Null);
}

HttpResponse deleteService(RouteContext& ctx, const ServiceRoute& r) {
  // The id comes from the query string here, not from a body. The packages are part of the
  // service's row and go with it.
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  HttpResponse refusal;
  if (!ownService(ctx, r, id, &refusal)) return refusal;
  ctx.store().remove(servicesTable(r), id);
  return ok(QJsonValue::Null);
}

HttpResponse setServiceUsers(RouteContext& ctx, const ServiceRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = serviceRouteId(body.value(serviceKey(r)));
  HttpResponse refusal;
  if (!ownService(ctx, r, id, &refusal)) return refusal;
  // The array sent becomes the whole list of people, not an addition to it, so an empty array
  // clears the assignment.
  if (!body.value(QStringLiteral("userIds")).isArray()) return failure(400, text::badBody);
  ctx.store().update(servicesTable(r), id, QJsonObject{{QStringLiteral("userIds"), body.value(QStringLiteral("userIds"))}});
  return ok(QJsonValue::Null);
}

// The package as the list read gives it back; its switch stays with the stored one.
QJsonObject packageRow(const QJsonObject& body, qint64 id, const QJsonValue& active) {
  // The id and the switch come from the parameters, so a body cannot set either. Only the keys
  // listed below are copied, spelled exactly as the requests send them, "discription" included. A
  // key absent from the body is absent from the row, and since savePackage replaces the whole row,
  // a change must send every field it wants kept.
  QJsonObject row{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}};
  for (const char* key : {"name", "price", "prePaymentPrice", "petSizes", "petSize", "discription", "pictureId", "types"})
    if (body.contains(QLatin1String(key))) row.insert(QLatin1String(key), body.value(QLatin1String(key)));
  return row;
}

HttpResponse savePackage(RouteContext& ctx, const ServiceRoute& r) {
  const QJsonObject body = ctx.body();
  HttpResponse refusal;
  // Unlike the service handlers, this validates the body before looking up ownership, so a
  // malformed request gets 400 whichever service it names.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty() || !body.value(QStringLiteral("price")).isDouble() ||
      !body.value(QStringLiteral("prePaymentPrice")).isDouble())
    return failure(400, text::badBody);
  // An add names the parent service by the role's service key; a change names only the package,
  // and its service is found by ownPackage.
  if (ctx.request().method == "POST") {
    const qint64 serviceId = serviceRouteId(body.value(serviceKey(r)));
    const std::optional<QJsonObject> service = ownService(ctx, r, serviceId, &refusal);
    if (!service) return refusal;
    const qint64 id = nextPackageId(ctx, r);
    QJsonArray packages = service->value(QStringLiteral("packages")).toArray();
    packages.append(packageRow(body, id, true));
    // QJsonArray has value semantics: appending altered only the local copy, so the full array has
    // to be written back.
    ctx.store().update(servicesTable(r), serviceId, QJsonObject{{QStringLiteral("packages"), packages}});
    return ok(QJsonObject{{QStringLiteral("id"), id}}, kPackageSaved);
  }
  const qint64 id = serviceRouteId(body.value(QStringLiteral("id")));
  const auto found = ownPackage(ctx, r, id, &refusal);
  if (!found) return refusal;
  QJsonArray packages = found->first.value(QStringLiteral("packages")).toArray();
  const QJsonValue active = packages.at(found->second).toObject().value(QStringLiteral("active"));
  // Replacing at the found index keeps the package's place in the list. A stored row without a
  // boolean switch counts as active.
  packages.replace(found->second, packageRow(body, id, active.isBool() ? active : QJsonValue(true)));
  ctx.store().update(servicesTable(r), Store::idOf(found->first), QJsonObject{{QStringLiteral("packages"), packages}});
  return ok(QJsonValue::Null, kPackageSaved);
}

// Serves two endpoints: a value in `active` sets the switch, and nullopt deletes the package.
HttpResponse changePackage(RouteContext& ctx, const ServiceRoute& r, qint64 id, std::optional<bool> active) {
  HttpResponse refusal;
  const auto found = ownPackage(ctx, r, id, &refusal);
  if (!found) return refusal;
  QJsonArray packages = found->first.value(QStringLiteral("packages")).toArray();
  // This tests whether a value is present, not what it is, so switching off (false) takes this
  // branch and does not delete.
  if (active) {
    QJsonObject package = packages.at(found->second).toObject();
    package.insert(QStringLiteral("active"), *active);
    packages.replace(found->second, package);
  } else {
    packages.removeAt(found->second);
  }
  ctx.store().update(servicesTable(r), Store::idOf(found->first), QJsonObject{{QStringLiteral("packages"), packages}});
  return ok(QJsonValue::Null);
}

}  // namespace

void registerRoleServiceRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const ServiceRoute& route : kServiceRoutes) {
    // The handlers outlive this loop, so they capture a pointer into kServiceRoutes, which has
    // static storage.
    const ServiceRoute* r = &route;
    const QString base = QStringLiteral("/api/Provider/") + QLatin1String(r->noun) + QStringLiteral("Service");
    // The list read ("GET <base>") is the reserve kit's, registered with the reserve routes.
    api.post(base, [r](RouteContext& ctx) { return saveService(ctx, *r); });
    api.put(base, [r](RouteContext& ctx) { return saveService(ctx, *r); });
    api.del(base, [r](RouteContext& ctx) { return deleteService(ctx, *r); });
    api.put(base + QStringLiteral("/Active"), [r](RouteContext& ctx) { return setServiceActive(ctx, *r); });
    api.put(base + QStringLiteral("/Users"), [r](RouteContext& ctx) { return setServiceUsers(ctx, *r); });
    api.post(base + QStringLiteral("/Package"), [r](RouteContext& ctx) { return savePackage(ctx, *r); });
    api.put(base + QStringLiteral("/Package"), [r](RouteContext& ctx) { return savePackage(ctx, *r); });
    api.del(base + QStringLiteral("/Package"),
            [r](RouteContext& ctx) { return changePackage(ctx, *r, ctx.query(QStringLiteral("id")).toLongLong(), std::nullopt); });
    api.put(base + QStringLiteral("/Package/Active"), [r](RouteContext& ctx) {
      const QJsonObject body = ctx.body();
      // The check belongs here because changePackage receives a plain bool and could no longer
      // tell a missing value from false.
      if (!body.value(QStringLiteral("active")).isBool()) return failure(400, text::badBody);
      return changePackage(ctx, *r, serviceRouteId(body.value(QStringLiteral("id"))), body.value(QStringLiteral("active")).toBool());
    });
  }
}

}  // namespace brivel::backend
