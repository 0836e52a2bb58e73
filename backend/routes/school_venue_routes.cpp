// The training schools themselves: a school created or changed (a new one waits for the admins'
// review), switched on or off (only once approved), deleted (not while a paid enrolment is open),
// and its gallery pictures listed, added and removed. The schools of provider 230 (the `rejected`
// account) are refused every write with the support text, as the real server refuses an account
// whose provider record is not approved.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

#include <cmath>

namespace brivel::backend {
namespace {

// Serves a provider's schools and their gallery from the JSON store. Changes to an existing school
// or its gallery go through ownSchool, which ties the row to the signed-in account's provider and
// answers a foreign row like a missing one. A saved body passes badSchoolBody first and then
// schoolFields, which picks the keys that may be stored. Gallery entries are link rows in their
// own collection, joined to the picture's url when listed and authorised through the school they
// name. The approval flag set to false at creation is what setSchoolActive later tests.
const QString kSchools = QStringLiteral("schools");
const QString kSchoolPictures = QStringLiteral("school_pictures");
const QString kSchoolReserves = QStringLiteral("school_reserves");
const QString kSchoolMissing = QStringLiteral("مدرسه یافت نشد.");
const QString kPictureMissing = QStringLiteral("تصویر یافت نشد.");
const QString kActiveReserve =
    QStringLiteral("این مدرسه رزرو فعال دارد و حذف نمیشود؛ اول ثبتنامهای پرداختشده را تمام یا لغو کنید.");
const QString kNotApproved = QStringLiteral("مدرسه هنوز تأیید نشده و فعال نمیشود.");
const QString kNeedsSupport = QStringLiteral("حساب ارائهدهندهی شما هنوز تأیید نشده است؛ برای ثبت مدرسه با پشتیبانی بریول تماس بگیرید.");
const QString kSaved = QStringLiteral("ثبت شد.");
constexpr qint64 kUnapprovedProvider = 230;

// Ids arrive as numbers or as text, so both are read: 12, "12" and " 12 " all give 12. A missing
// value or text that is no number gives 0, which callers treat as no id.
qint64 venueIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

qint64 venueProvider(RouteContext& ctx) { return venueIdOf(ctx.account().value(QStringLiteral("providerId"))); }

// Empty for a missing school and for another provider's alike, so the caller's answer doesn't tell
// them apart. The provider < 1 test matters because an account and a school that both lack
// providerId would each read as 0 and match.
std::optional<QJsonObject> ownSchool(RouteContext& ctx, qint64 id) {
  const std::optional<QJsonObject> school = ctx.store().byId(kSchools, id);
  const qint64 provider = venueProvider(ctx);
  if (!school || provider < 1 || venueIdOf(school->value(QStringLiteral("providerId"))) != provider) return std::nullopt;
  return school;
}

// The wizard's body as the server checks it: a name, a state and city, an address and a point.
std::optional<QString> badSchoolBody(const QJsonObject& body) {
  const QJsonObject location = body.value(QStringLiteral("location")).toObject();
  // NAN stands for a missing or non-numeric coordinate, so the range check below refuses it. A
  // default of 0 would pass for a real coordinate.
  const double x = location.value(QStringLiteral("x")).toDouble(NAN), y = location.value(QStringLiteral("y")).toDouble(NAN);
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return QStringLiteral("نام مدرسه را وارد کنید.");
  if (venueIdOf(body.value(QStringLiteral("stateId"))) < 1 || venueIdOf(body.value(QStringLiteral("cityId"))) < 1)
    return QStringLiteral("استان و شهر را انتخاب کنید.");
  if (body.value(QStringLiteral("addressValue")).toString().trimmed().isEmpty()) return QStringLiteral("نشانی مدرسه را وارد کنید.");
  // Written as "not within range" because comparisons with NaN are false, so a missing coordinate
  // lands here too. y is the latitude and x the longitude. A point at exactly 0, 0 counts as not
  // chosen, while x = 0 with y = 35 passes.
  if (!(std::abs(y) <= 90 && std::abs(x) <= 180) || (x == 0 && y == 0)) return QStringLiteral("موقعیت مدرسه را روی نقشه مشخص کنید.");
  if (venueIdOf(body.value(QStringLiteral("pictureId"))) < 1) return QStringLiteral("تصویر مدرسه را انتخاب کنید.");
  return std::nullopt;
}

// Builds the stored row from a fixed list of keys, so a body can't set its own providerId,
// approval or rating. An absent optional key reads as undefined, which QJsonObject::insert leaves
// out of the row.
QJsonObject schoolFields(RouteContext& ctx, const QJsonObject& body) {
  QJsonObject out;
  for (const char* key : {"name", "discription", "addressValue", "regulations", "stateId", "cityId", "location", "pictureId"})
    out.insert(QLatin1String(key), body.value(QLatin1String(key)));
  // The same text is kept under both names, so readers of either see one address.
  out.insert(QStringLiteral("address"), body.value(QStringLiteral("addressValue")));
  // Copies the name of the state or city into the row. An id with no matching row gives null
  // instead of failing the save, since badSchoolBody checks only that the id is 1 or more.
  const auto named = [&](const QString& collection, const char* key) {
    const std::optional<QJsonObject> row = ctx.store().byId(collection, venueIdOf(body.value(QLatin1String(key))));
    return row ? QJsonValue(QJsonObject{{QStringLiteral("name"), row->value(QStringLiteral("name"))}}) : QJsonValue(QJsonValue::Null);
  };
  out.insert(QStringLiteral("state"), named(QStringLiteral("states"), "stateId"));
  out.insert(QStringLiteral("city"), named(QStringLiteral("cities"), "cityId"));
  const std::optional<QJsonObject> picture = ctx.store().byId(QStringLiteral("pictures"), venueIdOf(body.value(QStringLiteral("pictureId"))));
  // Unlike state and city, an unknown picture adds no key at all.
  if (picture) out.insert(QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), picture->value(QStringLiteral("id"))}, {QStringLiteral("url"), picture->value(QStringLiteral("url"))}});
  return out;
}

// Shared by create and update. The provider is checked before the body, and the body before
// ownership, so an update with a bad body gets 400 even when the school isn't the caller's.
HttpResponse saveSchool(RouteContext& ctx, bool create) {
  const qint64 provider = venueProvider(ctx);
  if (provider < 1) return failure(403, text::forbidden);
  if (provider == kUnapprovedProvider) return failure(403, kNeedsSupport);
  const QJsonObject body = ctx.body();
  if (const std::optional<QString> bad = badSchoolBody(body)) return failure(400, *bad);
  QJsonObject fields = schoolFields(ctx, body);
  if (create) {
    fields.insert(QStringLiteral("providerId"), provider);
    // Both spellings of each flag start out false. setSchoolActive reads "approve" and later
    // writes "active" and "isActive" together, so the pair must stay equal.
    for (const char* key : {"approve", "approved", "active", "isActive"}) fields.insert(QLatin1String(key), false);
    fields.insert(QStringLiteral("approvalValue"), QString());
    fields.insert(QStringLiteral("rateAvg"), 0);
    fields.insert(QStringLiteral("rateCount"), 0);
    const QJsonObject stored = ctx.store().insert(kSchools, fields);
    return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, kSaved);
  }
  // An update names its school in the body, whereas deleteSchool takes the id from the query.
  const qint64 id = venueIdOf(body.value(QStringLiteral("id")));
  if (!ownSchool(ctx, id)) return failure(404, kSchoolMissing);
  ctx.store().update(kSchools, id, fields);
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kSaved);
}

// The school of an enrolment comes from its course when that has a schoolId, else from venueId.
// The test is for the key's presence: a course with schoolId null gives 0 and doesn't fall back to
// venueId.
qint64 reserveSchool(const QJsonObject& row) {
  const QJsonObject course = row.value(QStringLiteral("schoolCourse")).toObject();
  return venueIdOf(course.contains(QStringLiteral("schoolId")) ? course.value(QStringLiteral("schoolId")) : row.value(QStringLiteral("venueId")));
}

HttpResponse deleteSchool(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  if (venueProvider(ctx) == kUnapprovedProvider) return failure(403, kNeedsSupport);
  if (!ownSchool(ctx, id)) return failure(200, kSchoolMissing);
  // The search must come before the removal. An enrolment blocks it with status 2 or 5 and no
  // isCancel flag; status 2 with isCancel true doesn't, and a missing statusId reads as 0 and
  // doesn't either.
  const bool open = ctx.store().first(kSchoolReserves, [&](const QJsonObject& r) {
    const int status = int(r.value(QStringLiteral("statusId")).toDouble());
    return reserveSchool(r) == id && (status == 2 || status == 5) && !r.value(QStringLiteral("isCancel")).toBool();
  }).has_value();
  if (open) return failure(200, kActiveReserve);
  ctx.store().remove(kSchools, id);
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse setSchoolActive(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const std::optional<QJsonObject> school = ownSchool(ctx, venueIdOf(body.value(QStringLiteral("id"))));
  if (!school) return failure(200, kSchoolMissing);
  // Compares with a JSON true, so a missing flag, 1 or the text "true" counts as not approved. The
  // test stands before the wanted state is read, so it holds for switching off as well.
  if (school->value(QStringLiteral("approve")) != QJsonValue(true)) return failure(200, kNotApproved);
  // A missing or non-boolean value reads as false and switches the school off.
  const bool active = body.value(QStringLiteral("active")).toBool();
  ctx.store().update(kSchools, Store::idOf(*school), QJsonObject{{QStringLiteral("active"), active}, {QStringLiteral("isActive"), active}});
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse listPictures(RouteContext& ctx) {
  // The query spells this key with a capital S, unlike the schoolId of the bodies and rows.
  const qint64 school = ctx.query(QStringLiteral("SchoolId")).toLongLong();
  if (!ownSchool(ctx, school)) return failure(200, kSchoolMissing);
  QList<QJsonObject> rows;
  // Each row is a copy, so the picture added below goes into the answer and not into the store.
  for (QJsonObject row : ctx.store().where(kSchoolPictures, [&](const QJsonObject& p) { return venueIdOf(p.value(QStringLiteral("schoolId"))) == school; })) {
    const std::optional<QJsonObject> picture = ctx.store().byId(QStringLiteral("pictures"), venueIdOf(row.value(QStringLiteral("pictureId"))));
    // A link whose picture is unknown or has no url is still listed, just without the embedded
    // object, so it can still be removed by its id.
    if (picture && picture->contains(QStringLiteral("url")))
      row.insert(QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), picture->value(QStringLiteral("id"))}, {QStringLiteral("url"), picture->value(QStringLiteral("url"))}});
    rows.append(row);
  }
  return ok(pageOf(rows, ctx, 30));
}

HttpResponse addPicture(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 school = venueIdOf(body.value(QStringLiteral("schoolId")));
  const qint64 picture = venueIdOf(body.value(QStringLiteral("pictureId")));
  if (!ownSchool(ctx, school)) return failure(200, kSchoolMissing);
  if (picture < 1) return failure(400, text::badBody);
  // Stores only the link and its label; a label that is missing or not text becomes an empty one.
  const QJsonObject stored = ctx.store().insert(kSchoolPictures, QJsonObject{{QStringLiteral("schoolId"), school},
                                                                             {QStringLiteral("pictureId"), picture},
                                                                             {QStringLiteral("label"), body.value(QStringLiteral("label")).toString()}});
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, kSaved);
}

HttpResponse removePicture(RouteContext& ctx) {
  // This is the id of the link row, as addPicture returned it, not the id of the picture.
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> row = ctx.store().byId(kSchoolPictures, id);
  // The link names its school, and ownership is decided there. A link of another provider's school
  // gets the same answer as an unknown id.
  if (!row || !ownSchool(ctx, venueIdOf(row->value(QStringLiteral("schoolId"))))) return failure(200, kPictureMissing);
  // Only the link goes; the row in "pictures" stays for other uses.
  ctx.store().remove(kSchoolPictures, id);
  return ok(QJsonValue::Null, kSaved);
}

}  // namespace

void registerSchoolVenueRoutes(const Routes& routes) {
  Router& api = routes.api;
  // Create and update share a path and a handler, so the verb alone decides the flag: POST passes
  // true, PUT false.
  api.post(QStringLiteral("/api/Provider/School"), [](RouteContext& ctx) { return saveSchool(ctx, true); });
  api.put(QStringLiteral("/api/Provider/School"), [](RouteContext& ctx) { return saveSchool(ctx, false); });
  api.del(QStringLiteral("/api/Provider/School"), deleteSchool);
  api.put(QStringLiteral("/api/Provider/SchoolActive"), setSchoolActive);
  api.get(QStringLiteral("/api/Provider/SchoolPicture"), listPictures);
  api.post(QStringLiteral("/api/Provider/SchoolPicture"), addPicture);
  api.del(QStringLiteral("/api/Provider/SchoolPicture"), removePicture);
}

}  // namespace brivel::backend
