// The clinic, trainer and groomer profile page's writes: the gallery (up to 30 pictures), the
// visibility switch and deleting a profile. A provider reaches only its own venues (or the acting
// provider's).
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {
namespace {

// Serves the gallery, visibility and delete requests for three kinds of provider venue through one
// set of handlers, with a table row supplying the collection names, the owner key and the path
// segment. Registration binds each handler to its row, so the same code runs against different
// collections. Before a handler lists or writes anything, it passes the venue id through the
// ownership check, which yields either the venue or a ready refusal to return. Gallery rows sit in
// one collection per role and point to their venue through the owner key.
struct GalleryRoute {
  const char* noun;      // "Clinic"
  const char* kind;      // "clinic"
  const char* venues;    // "clinics"
  const char* ownerKey;  // "clinicId"
};
constexpr GalleryRoute kRoles[] = {{"Clinic", "clinic", "clinics", "clinicId"},
                                   {"Coach", "coach", "coaches", "coachId"},
                                   {"Groomer", "groomer", "groomers", "groomerId"}};
constexpr int kGalleryLimit = 30;

const QString kProfileNotFound = QStringLiteral("پروفایل پیدا نشد.");
const QString kPictureNotFound = QStringLiteral("تصویر پیدا نشد.");
const QString kGalleryFull = QStringLiteral("گالری حداکثر ۳۰ تصویر دارد.");
const QString kNotApproved = QStringLiteral("پیش از تأیید مدیر نمی‌توان پروفایل را فعال کرد.");
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد.");
const QString kDeleted = QStringLiteral("حذف شد.");

// Ids may arrive as JSON numbers or as text, so 12 and " 12 " both give 12. A missing value or
// text that is not a number gives 0.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The kind "clinic" gives the collection "clinic_pictures", so equal venue ids in different roles
// never share a gallery.
QString picturesOf(const GalleryRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_pictures"); }

std::optional<QJsonObject> ownVenue(RouteContext& ctx, const GalleryRoute& r, qint64 id, HttpResponse* refusal) {
  return roleOwnedVenue(ctx, QLatin1String(r.venues), id, refusal);
}

QList<QJsonObject> galleryOf(RouteContext& ctx, const GalleryRoute& r, qint64 venueId) {
  return ctx.store().where(picturesOf(r), [&](const QJsonObject& row) { return asId(row.value(QLatin1String(r.ownerKey))) == venueId; });
}

HttpResponse listPictures(RouteContext& ctx, const GalleryRoute& r) {
  const qint64 id = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  QJsonArray list;
  for (const QJsonObject& row : galleryOf(ctx, r, id)) list.append(row);
  return ok(list);
}

HttpResponse addPicture(RouteContext& ctx, const GalleryRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QLatin1String(r.ownerKey)));
  HttpResponse refusal;
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  const qint64 pictureId = asId(body.value(QStringLiteral("pictureId")));
  const std::optional<QJsonObject> picture = ctx.store().byId(QStringLiteral("pictures"), pictureId);
  if (!picture) return failure(400, text::badBody);
  // Counted before the insert: with 29 rows the new one becomes the 30th, and with 30 the request
  // is refused.
  if (galleryOf(ctx, r, id).size() >= kGalleryLimit) return failure(400, kGalleryFull);
  // The row carries its own copy of the picture's url, so listing the gallery needs no lookup in
  // "pictures".
  const QJsonObject row = ctx.store().insert(
      picturesOf(r), QJsonObject{{QLatin1String(r.ownerKey), id},
                                 {QStringLiteral("pictureId"), pictureId},
                                 {QStringLiteral("label"), body.value(QStringLiteral("label")).toString()},
                                 {QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), pictureId}, {QStringLiteral("url"), picture->value(QStringLiteral("url"))}}}});
  return ok(row, kSaved);
}

HttpResponse deletePicture(RouteContext& ctx, const GalleryRoute& r) {
  const qint64 rowId = ctx.query(QStringLiteral("id")).toLongLong();
  // The request names only the gallery row, so the row is loaded first to learn which venue's
  // ownership must be checked.
  const std::optional<QJsonObject> row = ctx.store().byId(picturesOf(r), rowId);
  if (!row) return failure(404, kPictureNotFound);
  HttpResponse refusal;
  if (!ownVenue(ctx, r, asId(row->value(QLatin1String(r.ownerKey))), &refusal)) return refusal;
  ctx.store().remove(picturesOf(r), rowId);
  return ok(QJsonValue::Null, kDeleted);
}

HttpResponse setActive(RouteContext& ctx, const GalleryRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  const std::optional<QJsonObject> venue = ownVenue(ctx, r, id, &refusal);
  if (!venue) return refusal;
  // toBool() would turn a missing or non-boolean value into false and silently hide the profile,
  // so the type is checked first.
  if (!body.value(QStringLiteral("active")).isBool()) return failure(400, text::badBody);
  const bool active = body.value(QStringLiteral("active")).toBool();
  // Approval matters only when switching on; an unapproved profile can still be switched off.
  if (active && !venue->value(QStringLiteral("approved")).toBool()) return failure(400, kNotApproved);
  // Both keys hold the same flag and must be written together, or their readers would disagree.
  ctx.store().update(QLatin1String(r.venues), id, QJsonObject{{QStringLiteral("active"), active}, {QStringLiteral("isActive"), active}});
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse deleteProfile(RouteContext& ctx, const GalleryRoute& r) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  HttpResponse refusal;
  if (!ownVenue(ctx, r, id, &refusal)) return refusal;
  ctx.store().remove(QLatin1String(r.venues), id);
  return ok(QJsonValue::Null, kDeleted);
}

}  // namespace

// On failure this fills *refusal and returns nullopt, so refusal must not be null; on success it
// is left untouched.
std::optional<QJsonObject> roleOwnedVenue(RouteContext& ctx, const QString& venues, qint64 id, HttpResponse* refusal) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  const std::optional<QJsonObject> venue = ctx.store().byId(venues, id);
  // A venue owned by someone else gets the same 404 as an absent one, so the reply does not reveal
  // that the id exists.
  if (!venue || provider <= 0 || asId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kProfileNotFound);
    return std::nullopt;
  }
  return venue;
}

void registerRoleGalleryRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const GalleryRoute& role : kRoles) {
    // The handlers keep this pointer after the loop ends, which works because kRoles has static
    // storage.
    const GalleryRoute* r = &role;
    const QString provider = QStringLiteral("/api/Provider/") + QLatin1String(r->noun);
    api.get(provider + QStringLiteral("Picture"), [r](RouteContext& ctx) { return listPictures(ctx, *r); });
    api.post(provider + QStringLiteral("Picture"), [r](RouteContext& ctx) { return addPicture(ctx, *r); });
    api.del(provider + QStringLiteral("Picture"), [r](RouteContext& ctx) { return deletePicture(ctx, *r); });
    api.put(provider + QStringLiteral("/Active"), [r](RouteContext& ctx) { return setActive(ctx, *r); });
    api.del(provider, [r](RouteContext& ctx) { return deleteProfile(ctx, *r); });
  }
}

}  // namespace brivel::backend
