// The service centre's services as its wizard writes them: one service by id and its save, the
// catalogue ("/api/Assistance") and its groups ("/api/AssistanceGroup"), package writes, package
// pictures and their links, and the centre's week ("/api/Provider/WeekDay", its times and their
// save). Every write belongs to the signed-in account's centre; another centre's row is 404.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

// Lets a centre maintain its services, packages, package pictures and weekly times, and serves the
// shared catalogue lists beside them. Ownership is followed up a chain: a picture link leads to
// its package, the package to its service, and the service to the companionId that must match the
// account's. A service therefore has to be saved before its packages, and a package before its
// pictures. Creating and changing a service or package share one handler, which tells them apart
// by the request method. Lists go out through pageOf.
const QString kServices = QStringLiteral("companion_services");
const QString kPackages = QStringLiteral("companion_packages");
const QString kPackagePictures = QStringLiteral("companion_package_pictures");
const QString kTimes = QStringLiteral("companion_times");
const QString kServiceMissing = QStringLiteral("خدمت پیدا نشد.");
const QString kPackageMissing = QStringLiteral("پکیج پیدا نشد.");
const QString kSaved = QStringLiteral("ذخیره شد و برای بررسی ارسال شد.");

// Reads 7 and " 7 " alike as 7, and a missing, null or unreadable value as 0. The checks below
// rely on 0 meaning no id.
qint64 serviceRouteId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Gives 0 for an account without a centre, so callers must test for less than 1 before comparing
// it with a row.
qint64 serviceRouteCentre(RouteContext& ctx) { return serviceRouteId(ctx.account().value(QStringLiteral("companionId"))); }

// The base of the ownership checks. Without the centre < 1 test, an account with no centre would
// own a service row lacking companionId, as both read as 0. Unknown and foreign services both come
// back as none.
std::optional<QJsonObject> ownService(RouteContext& ctx, qint64 id) {
  const auto row = ctx.store().byId(kServices, id);
  const qint64 centre = serviceRouteCentre(ctx);
  if (!row || centre < 1 || serviceRouteId(row->value(QStringLiteral("companionId"))) != centre) return std::nullopt;
  return row;
}

// Judges a package by the service it belongs to, not by a centre on the package row itself. A
// package whose service is gone therefore counts as not owned.
std::optional<QJsonObject> ownPackage(RouteContext& ctx, qint64 id) {
  const auto row = ctx.store().byId(kPackages, id);
  if (!row || !ownService(ctx, serviceRouteId(row->value(QStringLiteral("companionAssistanceId"))))) return std::nullopt;
  return row;
}

HttpResponse serviceById(RouteContext& ctx) {
  const auto row = ownService(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kServiceMissing);
  return ok(*row);
}

// The catalogue row and type the list shows with a saved service.
QJsonObject serviceRowFrom(RouteContext& ctx, const QJsonObject& body, QJsonObject row) {
  // These four are taken from the body even when it lacks them: inserting an undefined value into
  // a QJsonObject removes the key, so an omitted field drops out of the row built here.
  // savePackage differs by copying just the keys that are present.
  for (const char* key : {"assistanceId", "companionTypeId", "active", "isSinglePackage"}) row.insert(QLatin1String(key), body.value(QLatin1String(key)));
  const auto assistance = ctx.store().byId(QStringLiteral("assistances"), serviceRouteId(body.value(QStringLiteral("assistanceId"))));
  if (assistance) {
    // The service carries its own copy of the catalogue row. Removing providerRole touches that
    // copy, and later catalogue changes do not reach services already saved.
    QJsonObject shown = *assistance;
    shown.remove(QStringLiteral("providerRole"));
    row.insert(QStringLiteral("assistance"), shown);
  }
  const qint64 typeId = serviceRouteId(body.value(QStringLiteral("companionTypeId")));
  for (const QJsonObject& type : ctx.store().all(QStringLiteral("companion_types"))) {
    const QJsonObject inner = type.value(QStringLiteral("type")).toObject();
    // A type row holds its id as typeId or inside the nested type object, so {"typeId": 3} and
    // {"type": {"id": 3}} both match 3. When typeId is present it decides alone.
    const qint64 id = type.contains(QStringLiteral("typeId")) ? serviceRouteId(type.value(QStringLiteral("typeId"))) : serviceRouteId(inner.value(QStringLiteral("id")));
    if (id == typeId) {
      // Stores the nested type object rather than the whole row, and the first matching row wins.
      row.insert(QStringLiteral("companionType"), inner);
      break;
    }
  }
  // A saved service goes back to the platform's review.
  row.insert(QStringLiteral("approved"), false);
  return row;
}

// Both branches build the row with serviceRowFrom, so a new and a changed service alike end up
// with approved set to false.
HttpResponse saveService(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 centre = serviceRouteCentre(ctx);
  // The body has to name the account's own centre. This is a 403, while a service id of another
  // centre further down is a 404.
  if (centre < 1 || serviceRouteId(body.value(QStringLiteral("companionId"))) != centre) return failure(403, text::forbidden);
  if (serviceRouteId(body.value(QStringLiteral("assistanceId"))) < 1 || serviceRouteId(body.value(QStringLiteral("companionTypeId"))) < 1)
    return failure(400, QStringLiteral("خدمت و نوع ارائهدهنده الزامی است."));
  const bool create = ctx.request().method == "POST";
  if (create) {
    // A new row starts with the centre taken from the account; the rest comes from serviceRowFrom.
    // An id in the body is not used when creating.
    QJsonObject row = serviceRowFrom(ctx, body, QJsonObject{{QStringLiteral("companionId"), centre}});
    row = ctx.store().insert(kServices, row);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(row)}}, kSaved);
  }
  const qint64 id = serviceRouteId(body.value(QStringLiteral("id")));
  // The stored row is the starting point for the update, so fields that serviceRowFrom does not
  // set, companionId among them, keep their values.
  const auto stored = ownService(ctx, id);
  if (!stored) return failure(404, kServiceMissing);
  ctx.store().update(kServices, id, serviceRowFrom(ctx, body, *stored));
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kSaved);
}

// A change passes two ownership checks: the service named in the body here, and the stored package
// further down. A package can thus move between services when both belong to the centre.
HttpResponse savePackage(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 serviceId = serviceRouteId(body.value(QStringLiteral("companionAssistanceId")));
  if (!ownService(ctx, serviceId)) return failure(404, kServiceMissing);
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام پکیج الزامی است."));
  QJsonObject row;
  // The list decides which body fields reach the store; others are dropped. The same spelling
  // serves as body key and row key, so a renamed entry would no longer match rows already stored.
  for (const char* key : {"name", "petSizes", "petSize", "price", "prePaymentPrice", "pictureId", "active", "companionAssistanceId", "discription", "types"})
    if (body.contains(QLatin1String(key))) row.insert(QLatin1String(key), body.value(QLatin1String(key)));
  // The row given to the store has a types array in either case, an empty one when the body sends
  // none.
  if (!body.contains(QStringLiteral("types"))) row.insert(QStringLiteral("types"), QJsonArray());
  const auto picture = ctx.store().byId(QStringLiteral("reserve_pictures"), serviceRouteId(body.value(QStringLiteral("pictureId"))));
  const auto uploaded = ctx.store().byId(QStringLiteral("pictures"), serviceRouteId(body.value(QStringLiteral("pictureId"))));
  // The pictureId may point into either collection; when both have it, the reserve_pictures row is
  // used.
  const auto cover = picture ? picture : uploaded;
  // Just the id and url are copied into the package. When no picture is found the key is written
  // as an explicit null.
  row.insert(QStringLiteral("picture"), cover ? QJsonValue(QJsonObject{{QStringLiteral("id"), cover->value(QStringLiteral("id"))},
                                                                       {QStringLiteral("url"), cover->value(QStringLiteral("url"))}})
                                              : QJsonValue(QJsonValue::Null));
  if (ctx.request().method == "POST") {
    row = ctx.store().insert(kPackages, row);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(row)}}, kSaved);
  }
  const qint64 id = serviceRouteId(body.value(QStringLiteral("id")));
  // Owning the service named in the body says nothing about the package id beside it, so the
  // package is checked separately before it is overwritten.
  if (!ownPackage(ctx, id)) return failure(404, kPackageMissing);
  ctx.store().update(kPackages, id, row);
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kSaved);
}

// Unlike the writes, a package that is unknown or belongs to another centre gives an empty page
// here, not a 404.
HttpResponse packagePictures(RouteContext& ctx) {
  const qint64 packageId = ctx.query(QStringLiteral("CompanionAssistancePackageId")).toLongLong();
  if (!ownPackage(ctx, packageId)) return ok(pageOf({}, ctx, 20));
  const auto rows = ctx.store().where(kPackagePictures, [&](const QJsonObject& r) {
    return serviceRouteId(r.value(QStringLiteral("companionAssistancePackageId"))) == packageId;
  });
  return ok(pageOf(rows, ctx, 20));
}

// The link row keeps a copy of the picture's url, so packagePictures can answer from the link rows
// without looking pictures up.
HttpResponse linkPackagePicture(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 packageId = serviceRouteId(body.value(QStringLiteral("companionAssistancePackageId")));
  if (!ownPackage(ctx, packageId)) return failure(404, kPackageMissing);
  const qint64 pictureId = serviceRouteId(body.value(QStringLiteral("pictureId")));
  auto picture = ctx.store().byId(QStringLiteral("pictures"), pictureId);
  // The reserve_pictures collection is the second choice, read when pictures has no such id.
  if (!picture) picture = ctx.store().byId(QStringLiteral("reserve_pictures"), pictureId);
  if (!picture) return failure(400, QStringLiteral("تصویر پیدا نشد."));
  const QJsonObject row = ctx.store().insert(
      kPackagePictures, QJsonObject{{QStringLiteral("companionAssistancePackageId"), packageId},
                                    {QStringLiteral("pictureId"), pictureId},
                                    {QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), pictureId}, {QStringLiteral("url"), picture->value(QStringLiteral("url"))}}}});
  return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(row)}}, kSaved);
}

// The id is that of the link row, not of the picture. Ownership is traced from the link to its
// package before removal, and the picture's own row stays.
HttpResponse unlinkPackagePicture(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  const auto row = ctx.store().byId(kPackagePictures, id);
  if (!row || !ownPackage(ctx, serviceRouteId(row->value(QStringLiteral("companionAssistancePackageId"))))) return failure(404, kPackageMissing);
  ctx.store().remove(kPackagePictures, id);
  return ok(QJsonValue::Null, QStringLiteral("حذف انجام شد."));
}

HttpResponse centreTimes(RouteContext& ctx) {
  const qint64 centre = serviceRouteCentre(ctx);
  // The centre has to be named in the query and match the account's; a missing CompanionId reads
  // as 0 and is refused.
  if (centre < 1 || ctx.query(QStringLiteral("CompanionId")).toLongLong() != centre) return failure(403, text::forbidden);
  return ok(pageOf(ctx.store().where(kTimes, [&](const QJsonObject& r) { return serviceRouteId(r.value(QStringLiteral("companionId"))) == centre; }), ctx, 20));
}

// The whole week at once; a day is stored by its week day, so sending it again changes nothing.
HttpResponse saveTimes(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 centre = serviceRouteCentre(ctx);
  if (centre < 1 || serviceRouteId(body.value(QStringLiteral("companionId"))) != centre) return failure(403, text::forbidden);
  const QJsonArray days = body.value(QStringLiteral("companionTimeUpdateList")).toArray();
  // A missing list, or a value that is no array, also reads as empty and ends here before anything
  // is written.
  if (days.isEmpty()) return failure(400, QStringLiteral("برنامهٔ هفته خالی است."));
  // Days are saved one after another, and days left out of the list keep their stored rows.
  for (const QJsonValue& dayValue : days) {
    const QJsonObject day = dayValue.toObject();
    const qint64 weekDayId = serviceRouteId(day.value(QStringLiteral("weekDay")).toObject().value(QStringLiteral("id")));
    // A day has a single stored row with one start and one end, so the first entry of
    // companionTimes is the one used.
    const QJsonObject time = day.value(QStringLiteral("companionTimes")).toArray().first().toObject();
    const QJsonObject stored{{QStringLiteral("companionId"), centre},
                             {QStringLiteral("weekDayId"), weekDayId},
                             {QStringLiteral("startTime"), time.value(QStringLiteral("startTime"))},
                             {QStringLiteral("endTime"), time.value(QStringLiteral("endTime"))},
                             {QStringLiteral("active"), time.value(QStringLiteral("active"))}};
    // The lookup runs anew for each day, after the previous day's write. If a list names the same
    // week day twice, the second entry updates the row the first one left, and its times stand.
    const auto existing = ctx.store().first(kTimes, [&](const QJsonObject& r) {
      return serviceRouteId(r.value(QStringLiteral("companionId"))) == centre && serviceRouteId(r.value(QStringLiteral("weekDayId"))) == weekDayId;
    });
    if (existing) ctx.store().update(kTimes, Store::idOf(*existing), stored);
    else ctx.store().insert(kTimes, stored);
  }
  return ok(QJsonValue::Null, QStringLiteral("برنامهٔ هفته ذخیره شد."));
}

// A row names its role by "providerRole", or by a "providerRoles" list of names or {"name"|"enum"}
// objects; a grooming row without names serves the groomer.
bool catalogueRowServes(const QJsonObject& row, const QString& role) {
  const QJsonValue named = row.value(QStringLiteral("providerRole"));
  // A text providerRole settles the matter by itself: when it differs from the wanted role,
  // providerRoles and isGrooming are not looked at.
  if (named.isString()) return named.toString().compare(role, Qt::CaseInsensitive) == 0;
  const QJsonArray roles = row.value(QStringLiteral("providerRoles")).toArray();
  for (const QJsonValue& entry : roles) {
    const QJsonObject object = entry.toObject();
    // The presence of "name" decides, not its content: {"name": "Trainer", "enum": "Groomer"} is
    // compared as Trainer.
    const QString name = entry.isString() ? entry.toString() : object.value(object.contains(QStringLiteral("name")) ? QStringLiteral("name") : QStringLiteral("enum")).toString();
    if (name.compare(role, Qt::CaseInsensitive) == 0) return true;
  }
  // The grooming fallback needs an empty roles list. A row with isGrooming true and providerRoles
  // ["Trainer"] does not serve Groomer, while the same row without roles does.
  return roles.isEmpty() && row.value(QStringLiteral("isGrooming")).toBool() && role.compare(QLatin1String("Groomer"), Qt::CaseInsensitive) == 0;
}

// Without a providerRole in the query the whole catalogue is listed. Rows go out as stored, with
// the providerRole that serviceRowFrom strips from its copies.
HttpResponse catalogue(RouteContext& ctx) {
  const QString role = ctx.query(QStringLiteral("providerRole"));
  const auto rows = ctx.store().where(QStringLiteral("assistances"), [&](const QJsonObject& r) {
    return role.isEmpty() || catalogueRowServes(r, role);
  });
  return ok(pageOf(rows, ctx, 20));
}

}  // namespace

// POST and PUT share saveService and savePackage, which treat a method other than POST as a
// change. Binding either to a further method would make it an update.
void registerCompanionServiceRoutes(const Routes& routes) {
  Router& api = routes.api;
  // The placeholder name must stay "id", because serviceById reads the parameter by that name.
  api.get(QStringLiteral("/api/Companion/CompanionAssistance/{id}"), serviceById);
  api.post(QStringLiteral("/api/Companion/CompanionAssistance"), saveService);
  api.put(QStringLiteral("/api/Companion/CompanionAssistance"), saveService);
  api.post(QStringLiteral("/api/Companion/CompanionAssistancePackage"), savePackage);
  api.put(QStringLiteral("/api/Companion/CompanionAssistancePackage"), savePackage);
  api.get(QStringLiteral("/api/Companion/CompanionAssistancePackagePicture"), packagePictures);
  api.post(QStringLiteral("/api/Companion/CompanionAssistancePackagePicture"), linkPackagePicture);
  api.del(QStringLiteral("/api/Companion/CompanionAssistancePackagePicture"), unlinkPackagePicture);
  api.get(QStringLiteral("/api/Assistance"), catalogue);
  // Groups and week days are shared lists, returned without a centre check or filter.
  api.get(QStringLiteral("/api/AssistanceGroup"), [](RouteContext& ctx) { return ok(pageOf(ctx.store().all(QStringLiteral("assistance_groups")), ctx, 20)); });
  api.get(QStringLiteral("/api/Provider/WeekDay"), [](RouteContext& ctx) { return ok(pageOf(ctx.store().all(QStringLiteral("week_days")), ctx, 20)); });
  // Reading and saving the week use different paths: this one lacks the /Companion segment that
  // the save has.
  api.get(QStringLiteral("/api/CompanionTime"), centreTimes);
  api.post(QStringLiteral("/api/Companion/CompanionTime"), saveTimes);
}

}  // namespace brivel::backend
