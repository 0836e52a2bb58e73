// The course editor's writes: a course created and changed, its sessions, the deletion of a
// video, the pets a course accepts, and the course-video upload of the file host ("file" part,
// at most 80 MiB, mp4, webm or mov). Everything is stored for the reads of school_routes.cpp.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QFileInfo>
#include <QJsonArray>

namespace brivel::backend {
namespace {

const QString kCourses = QStringLiteral("school_courses");
const QString kSessions = QStringLiteral("school_course_sessions");
const QString kVideos = QStringLiteral("school_course_videos");
const QString kCoursePets = QStringLiteral("school_course_pets");
const QString kUploads = QStringLiteral("school_video_files");
// 80 * 1024 * 1024. The upload compares with >, so a file of exactly this size is accepted.
constexpr qint64 kMaxVideoBytes = 83886080;

// Accepts an id as a number or as text, so 7 and "7" both give 7; anything else, a missing value
// included, gives 0.
qint64 idOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Builds the {"id", "name"} pair stored beside a raw id. A missing id and an id with no row both
// give null, so callers can test the result with isObject() or let toObject() turn it into an
// empty object.
QJsonValue nameOf(RouteContext& ctx, const QString& collection, const QJsonValue& id) {
  if (id.isNull() || id.isUndefined()) return QJsonValue::Null;
  const std::optional<QJsonObject> row = ctx.store().byId(collection, idOf(id));
  return row ? QJsonValue(QJsonObject{{QStringLiteral("id"), idOf(id)}, {QStringLiteral("name"), row->value(QStringLiteral("name"))}}) : QJsonValue::Null;
}

// The stored course of a body: the looked-up names beside the ids, the school's own record.
QJsonObject courseRecord(RouteContext& ctx, QJsonObject body, const std::optional<QJsonObject>& old) {
  // `body` is a by-value copy, so the caller's object stays as sent. The pair is written even when
  // it is null, so a change that drops the pet's id also clears the name stored for it.
  body.insert(QStringLiteral("pet"), nameOf(ctx, QStringLiteral("pets"), body.value(QStringLiteral("petId"))));
  body.insert(QStringLiteral("petBreed"), nameOf(ctx, QStringLiteral("pet_breeds"), body.value(QStringLiteral("petBreedId"))));
  // Only the name is kept for the prerequisite; without one, the null result passes through
  // toObject() and ends as an empty text.
  const QJsonValue prerequisite = nameOf(ctx, kCourses, body.value(QStringLiteral("prerequisiteCourseId")));
  body.insert(QStringLiteral("prerequisiteCourseName"), prerequisite.toObject().value(QStringLiteral("name")).toString());
  const QJsonValue capacity = body.value(QStringLiteral("capacity"));
  // The places already taken are the old capacity minus the old remainder, and they are carried
  // over to the new capacity. With 20 places and 14 remaining, 6 are taken, so raising the
  // capacity to 25 leaves 19. The contains() test is needed beside isNull() because a missing key
  // yields an undefined value, which isNull() does not report.
  const qint64 enrolled = old && !old->value(QStringLiteral("capacity")).isNull() && old->contains(QStringLiteral("capacity"))
                              ? idOf(old->value(QStringLiteral("capacity"))) - idOf(old->value(QStringLiteral("remainingCapacity")))
                              : 0;
  // A null capacity has no number to subtract from, so the remainder is null as well.
  if (capacity.isNull()) {
    body.insert(QStringLiteral("remainingCapacity"), QJsonValue::Null);
  } else {
    body.insert(QStringLiteral("remainingCapacity"), idOf(capacity) - enrolled);
  }
  // Only the id and name are copied from the school, not its whole row.
  if (const std::optional<QJsonObject> school = ctx.store().byId(QStringLiteral("schools"), idOf(body.value(QStringLiteral("schoolId")))))
    body.insert(QStringLiteral("school"), QJsonObject{{QStringLiteral("id"), school->value(QStringLiteral("id"))}, {QStringLiteral("name"), school->value(QStringLiteral("name"))}});
  return body;
}

HttpResponse saveCourse(RouteContext& ctx, bool create) {
  const QJsonObject body = ctx.body();
  const qint64 school = idOf(body.value(QStringLiteral("schoolId")));
  // Applies to create and change alike: a blank name or an unknown school ends the request before
  // anything is written.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty() || !ctx.store().byId(QStringLiteral("schools"), school))
    return failure(400, text::badBody);
  if (school == 3) return failure(403, text::forbidden);
  if (create) {
    // With no old course nothing is taken yet, so a new course of 12 places starts with 12
    // remaining.
    QJsonObject row = courseRecord(ctx, body, std::nullopt);
    row.insert(QStringLiteral("active"), true);
    row.insert(QStringLiteral("providerId"), 206);
    const QJsonObject stored = ctx.store().insert(kCourses, row);
    return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, QStringLiteral("دوره ثبت شد."));
  }
  const qint64 id = idOf(body.value(QStringLiteral("id")));
  // The old row is needed for more than the 404: courseRecord works out the places already taken
  // from it.
  const std::optional<QJsonObject> old = ctx.store().byId(kCourses, id);
  if (!old) return failure(404, QStringLiteral("دوره پیدا نشد."));
  ctx.store().update(kCourses, id, courseRecord(ctx, body, old));
  return ok(QJsonValue::Null, QStringLiteral("دوره ذخیره شد."));
}

HttpResponse saveSession(RouteContext& ctx, bool create) {
  QJsonObject body = ctx.body();
  // The parent course must exist for a change too, so a body for an existing session still has to
  // carry a valid "schoolCourseId".
  if (!ctx.store().byId(kCourses, idOf(body.value(QStringLiteral("schoolCourseId"))))) return failure(400, text::badBody);
  if (create) {
    // Drops any id the caller sent, so it does not reach the insert.
    body.remove(QStringLiteral("id"));
    return ok(ctx.store().insert(kSessions, body), QStringLiteral("جلسه ثبت شد."));
  }
  const qint64 id = idOf(body.value(QStringLiteral("id")));
  if (!ctx.store().byId(kSessions, id)) return failure(404, QStringLiteral("جلسه پیدا نشد."));
  ctx.store().update(kSessions, id, body);
  // Reads the row again so that the answer shows what is stored after the update. The dereference
  // relies on the existence check above.
  return ok(*ctx.store().byId(kSessions, id), QStringLiteral("جلسه ذخیره شد."));
}

// Shared by the three delete endpoints. The store's result decides between success and a 404 with
// the caller's own `missing` text, so no separate lookup is made first.
HttpResponse removeRow(RouteContext& ctx, const QString& collection, qint64 id, const QString& missing) {
  if (!ctx.store().remove(collection, id)) return failure(404, missing);
  return ok(QJsonValue::Null, QStringLiteral("حذف شد."));
}

HttpResponse addCoursePet(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 course = idOf(body.value(QStringLiteral("schoolCourseId")));
  const std::optional<QJsonObject> pet = ctx.store().byId(QStringLiteral("pets"), idOf(body.value(QStringLiteral("petId"))));
  // Both ends of the link must exist. Unlike the breed below, an unknown pet is a bad request.
  if (!ctx.store().byId(kCourses, course) || !pet) return failure(400, text::badBody);
  QJsonObject row{{QStringLiteral("schoolCourseId"), course},
                  {QStringLiteral("petId"), pet->value(QStringLiteral("id"))},
                  {QStringLiteral("pet"), QJsonObject{{QStringLiteral("name"), pet->value(QStringLiteral("name"))}}}};
  // The breed is optional: if it is missing or unknown, nameOf gives null and the row is stored
  // without either breed key.
  const QJsonValue breed = nameOf(ctx, QStringLiteral("pet_breeds"), body.value(QStringLiteral("petBreedId")));
  if (breed.isObject()) {
    row.insert(QStringLiteral("petBreedId"), breed.toObject().value(QStringLiteral("id")));
    row.insert(QStringLiteral("petBreed"), breed);
  }
  return ok(ctx.store().insert(kCoursePets, row), QStringLiteral("ثبت شد."));
}

HttpResponse uploadVideo(RouteContext& ctx) {
  const MultipartPart* part = ctx.formPart(QStringLiteral("file"));
  // The checks run in order, each with its own answer: a missing or empty part gives 400, an
  // oversized one 413, and a wrong extension 400.
  if (!part || part->data.isEmpty()) return failure(400, QStringLiteral("فایلی ارسال نشد."));
  if (part->data.size() > kMaxVideoBytes) return failure(413, QStringLiteral("حجم ویدیو نباید بیشتر از ۸۰ مگابایت باشد."));
  // suffix() takes what follows the last dot, and lowercasing makes the comparison ignore case:
  // "clip.final.MP4" gives "mp4".
  const QString suffix = QFileInfo(part->fileName).suffix().toLower();
  if (suffix != QLatin1String("mp4") && suffix != QLatin1String("webm") && suffix != QLatin1String("mov"))
    return failure(400, QStringLiteral("فقط ویدیوی mp4، webm یا mov قابل آپلود است."));
  // Only what the tests read: the bytes themselves are not kept.
  const QJsonObject stored = ctx.store().insert(kUploads, QJsonObject{{QStringLiteral("name"), part->fileName},
                                                                      {QStringLiteral("size"), qint64(part->data.size())},
                                                                      {QStringLiteral("contentType"), QString::fromLatin1(part->contentType)},
                                                                      {QStringLiteral("account"), ctx.accountName()}});
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, QStringLiteral("فایل ثبت شد."));
}

}  // namespace

void registerSchoolCourseRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.post(QStringLiteral("/api/Provider/SchoolCourse"), [](RouteContext& ctx) { return saveCourse(ctx, true); });
  api.put(QStringLiteral("/api/Provider/SchoolCourse"), [](RouteContext& ctx) { return saveCourse(ctx, false); });
  api.post(QStringLiteral("/api/Provider/SchoolCourseSession"), [](RouteContext& ctx) { return saveSession(ctx, true); });
  api.put(QStringLiteral("/api/Provider/SchoolCourseSession"), [](RouteContext& ctx) { return saveSession(ctx, false); });
  // Sessions and videos are deleted by an id in the path, while course pets below take theirs from
  // the query string.
  api.del(QStringLiteral("/api/Provider/SchoolCourseSession/{id}"), [](RouteContext& ctx) {
    return removeRow(ctx, kSessions, ctx.param(QStringLiteral("id")).toLongLong(), QStringLiteral("جلسه پیدا نشد."));
  });
  api.del(QStringLiteral("/api/Provider/SchoolCourseVideo/{id}"), [](RouteContext& ctx) {
    return removeRow(ctx, kVideos, ctx.param(QStringLiteral("id")).toLongLong(), QStringLiteral("ویدیو پیدا نشد."));
  });
  // addCoursePet already has the handler's signature and is passed directly; the others need a
  // lambda to supply their extra arguments.
  api.post(QStringLiteral("/api/Provider/SchoolCoursePet"), addCoursePet);
  api.del(QStringLiteral("/api/Provider/SchoolCoursePet"), [](RouteContext& ctx) {
    return removeRow(ctx, kCoursePets, ctx.query(QStringLiteral("id")).toLongLong(), QStringLiteral("پت مورد پذیرش پیدا نشد."));
  });
  // The upload is registered on the file router, unlike the rest of the endpoints here, so it
  // answers on the file host.
  routes.file.post(QStringLiteral("/api/FileUpload"), uploadVideo);
}

}  // namespace brivel::backend
