// The training schools' enrolments (school reserves) with the start of an in-person course,
// settlements, courses with their videos and accepted pets, and the public course list.
//
// Enrolments are "school_reserves" rows of the provider ("providerId"); a course's school is the
// row's "schoolCourse"."schoolId" (older rows: "venueId"). An account acting for a provider needs
// "School.Reserve.Manage" to start a course; "View" reads only.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// Rows in these collections point at each other through id fields: videos and course pets carry
// "schoolCourseId", courses carry "schoolId", reserves and settlements carry "providerId". The
// teaching routes spell out the names of the reserves and the courses again, so a rename has to be
// made in both places.
const QString kReserves = QStringLiteral("school_reserves");
const QString kCourses = QStringLiteral("school_courses");
const QString kVideos = QStringLiteral("school_course_videos");
const QString kCoursePets = QStringLiteral("school_course_pets");
const QString kSettlements = QStringLiteral("school_settlements");

// Ids come as JSON numbers or as strings, and both forms are accepted: 12, "12" and " 12 " give
// 12. A missing value, null or a string such as "12a" gives 0, so in the comparisons below 0 means
// that there is no usable id.
qint64 idOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The provider the request works for; 0 and `refused` when the acting header names one the
// account is no member of, or one it may only view while `manage` is asked.
qint64 schoolProvider(RouteContext& ctx, bool manage, bool* refused) {
  *refused = false;
  // Without the header the account works for its own "providerId" and `manage` plays no part; the
  // permission is looked up just for an account acting through a membership. A header that is no
  // number parses to 0 and then has to match a membership like any other id.
  const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed();
  if (acting.isEmpty()) return idOf(ctx.account().value(QStringLiteral("providerId")));
  const qint64 id = acting.toLongLong();
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray()) {
    const QJsonObject membership = m.toObject();
    if (idOf(membership.value(QStringLiteral("providerId"))) != id) continue;
    // Leaving the loop here ends in the refusal below, the same as finding no membership. Callers
    // have to test `refused` rather than the result, because 0 is also what an account without a
    // "providerId" of its own gets.
    if (manage && !membership.value(QStringLiteral("permissions")).toArray().contains(QStringLiteral("School.Reserve.Manage"))) break;
    return id;
  }
  *refused = true;
  return 0;
}

// The test is for the key and not for a usable value: a nested "schoolId" that is null still wins
// and yields 0, and "venueId" is read just when the key is absent.
qint64 schoolOf(const QJsonObject& row) {
  const QJsonObject course = row.value(QStringLiteral("schoolCourse")).toObject();
  if (course.contains(QStringLiteral("schoolId"))) return idOf(course.value(QStringLiteral("schoolId")));
  return idOf(row.value(QStringLiteral("venueId")));
}

// Brings the dates to one form, UTC to the second, so that comparing the strings compares the
// moments: "2025-03-04T10:00:00+03:30" becomes "2025-03-04T06:30:00Z". An unreadable date becomes
// an empty string, which sorts below the others and so lands at the end of a newest-first list.
QString dateKey(const QJsonObject& row) {
  const QDateTime at = QDateTime::fromString(row.value(QStringLiteral("createDate")).toString(), Qt::ISODateWithMs);
  return at.isValid() ? at.toUTC().toString(Qt::ISODate) : QString();
}

// Newest first, as the real list answers.
QList<QJsonObject> newestFirst(QList<QJsonObject> rows) {
  // The key drops fractions of a second, so two rows created within the same second tie on it; the
  // higher id then goes first. Without this second test their order would depend on the order in
  // the store.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
    const QString da = dateKey(a), db = dateKey(b);
    if (da != db) return da > db;
    return idOf(a.value(QStringLiteral("id"))) > idOf(b.value(QStringLiteral("id")));
  });
  return rows;
}

HttpResponse listReserves(RouteContext& ctx) {
  bool refused = false;
  const qint64 provider = schoolProvider(ctx, false, &refused);
  if (refused) return failure(403, text::forbidden);
  const QString school = ctx.query(QStringLiteral("SchoolId"));
  const QString course = ctx.query(QStringLiteral("SchoolCourseId"));
  const QString status = ctx.query(QStringLiteral("StatusId"));
  // The provider test applies to every row, while an empty filter is skipped. The filters add up:
  // course 31 together with status 2 leaves the rows that match both.
  const QList<QJsonObject> rows = ctx.store().where(kReserves, [&](const QJsonObject& r) {
    if (idOf(r.value(QStringLiteral("providerId"))) != provider) return false;
    if (!school.isEmpty() && schoolOf(r) != school.toLongLong()) return false;
    if (!course.isEmpty() && idOf(r.value(QStringLiteral("schoolCourse")).toObject().value(QStringLiteral("id"))) != course.toLongLong()) return false;
    if (!status.isEmpty() && qint64(r.value(QStringLiteral("statusId")).toDouble()) != status.toLongLong()) return false;
    return true;
  });
  // Sorting comes before paging, so that a page is cut from the ordered whole and not merely
  // ordered within itself.
  return ok(pageOf(newestFirst(rows), ctx, 30));
}

// The status is both the precondition and the result: an enrolment must be at 2 and is moved to 5.
// A repeated call therefore finds 5, fails the paid test and gets the 400.
HttpResponse startReserve(RouteContext& ctx) {
  bool refused = false;
  const qint64 provider = schoolProvider(ctx, true, &refused);
  if (refused) return failure(403, text::forbidden);
  const std::optional<QJsonObject> row = ctx.store().byId(kReserves, ctx.param(QStringLiteral("id")).toLongLong());
  // An unknown id and an enrolment of another provider get the same 404, so the answer does not
  // tell the two apart.
  if (!row || idOf(row->value(QStringLiteral("providerId"))) != provider) return failure(404, QStringLiteral("ثبتنام پیدا نشد."));
  // Course type 3 is the in-person one. A row without "isCancel" counts as not cancelled, which is
  // what the rows built by addPaidSchoolReserve rely on.
  const bool inPerson = idOf(row->value(QStringLiteral("schoolCourse")).toObject().value(QStringLiteral("courseTypeId"))) == 3;
  const bool paid = row->value(QStringLiteral("statusId")).toDouble() == 2 && !row->value(QStringLiteral("isCancel")).toBool();
  if (!inPerson || !paid) return failure(400, QStringLiteral("شروع دوره فقط برای ثبتنام پرداختشدهی دورهی حضوری ثبت میشود."));
  ctx.store().update(kReserves, Store::idOf(*row), QJsonObject{{QStringLiteral("statusId"), 5}});
  return ok(QJsonValue::Null, QStringLiteral("شروع دوره ثبت شد."));
}

HttpResponse listSettlements(RouteContext& ctx) {
  bool refused = false;
  const qint64 provider = schoolProvider(ctx, false, &refused);
  if (refused) return failure(403, text::forbidden);
  return ok(pageOf(ctx.store().where(kSettlements, [&](const QJsonObject& s) { return idOf(s.value(QStringLiteral("providerId"))) == provider; }),
                   ctx, 30));
}

// A course with its videos.
QJsonObject courseView(RouteContext& ctx, QJsonObject course) {
  // `course` is a copy, so the lists added and the field removed below shape the answer alone and
  // leave the stored row as it is.
  const qint64 id = idOf(course.value(QStringLiteral("id")));
  QJsonArray videos;
  for (const QJsonObject& v : ctx.store().where(kVideos, [&](const QJsonObject& v) { return idOf(v.value(QStringLiteral("schoolCourseId"))) == id; }))
    videos.append(v);
  course.insert(QStringLiteral("schoolCourseVideos"), videos);
  // Sessions and accepted pets of the editor's writes join those a seeded row carries.
  QJsonArray sessions = course.value(QStringLiteral("schoolCourseSessions")).toArray();
  // A seeded "@today" is the back end's own day, so a course always has a session today.
  const QString today = QDateTime::fromMSecsSinceEpoch(ctx.state().nowMs(), Qt::UTC).toOffsetFromUtc(12600).date().toString(Qt::ISODate);
  // Each session is copied as well, since "@today" is replaced in the answer and has to stay in
  // the store, where it resolves to a new date the next day. The day is taken at an offset of
  // 12600 seconds, or 3:30 hours: at 21:00 UTC on 4 March it is already 5 March here.
  for (QJsonObject s : ctx.store().where(QStringLiteral("school_course_sessions"), [&](const QJsonObject& s) { return idOf(s.value(QStringLiteral("schoolCourseId"))) == id; })) {
    if (s.value(QStringLiteral("sessionDate")).toString() == QLatin1String("@today")) s.insert(QStringLiteral("sessionDate"), today + QStringLiteral("T00:00:00"));
    sessions.append(s);
  }
  // With no session from either source the key is left as it was, whereas "schoolCourseVideos" is
  // set even when it is empty.
  if (!sessions.isEmpty()) course.insert(QStringLiteral("schoolCourseSessions"), sessions);
  QJsonArray pets;
  for (const QJsonObject& p : ctx.store().where(kCoursePets, [&](const QJsonObject& p) { return idOf(p.value(QStringLiteral("schoolCourseId"))) == id; }))
    pets.append(p);
  course.insert(QStringLiteral("acceptedPets"), pets);
  // The public list is built from this view too, so the provider's id is taken out for both kinds
  // of caller.
  course.remove(QStringLiteral("providerId"));
  return course;
}

HttpResponse listCourses(RouteContext& ctx, bool provider) {
  // A missing or unreadable "SchoolId" becomes 0. A school without courses gets an empty list, not
  // an error.
  const qint64 school = ctx.query(QStringLiteral("SchoolId")).toLongLong();
  // School 3 is one whose provider endpoints refuse the account: only the public list answers.
  if (provider && school == 3) return failure(403, text::forbidden);
  QList<QJsonObject> rows;
  // The view is built for every course of the school before paging, and each one searches the
  // videos, sessions and pets again, so the cost grows with the whole list and not with the page
  // asked for.
  for (const QJsonObject& c : ctx.store().where(kCourses, [&](const QJsonObject& c) { return idOf(c.value(QStringLiteral("schoolId"))) == school; }))
    rows.append(courseView(ctx, c));
  return ok(pageOf(rows, ctx, 30));
}

HttpResponse saveVideo(RouteContext& ctx, bool create) {
  const QJsonObject body = ctx.body();
  // Both creating and changing need a name that is more than blanks and an existing course in the
  // body. This test runs first, so a change that lacks the name gets the 400 even if its video
  // does not exist.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty() || !ctx.store().byId(kCourses, idOf(body.value(QStringLiteral("schoolCourseId")))))
    return failure(400, text::badBody);
  if (create) return ok(ctx.store().insert(kVideos, body));
  if (!ctx.store().byId(kVideos, idOf(body.value(QStringLiteral("id"))))) return failure(404, QStringLiteral("ویدیو پیدا نشد."));
  ctx.store().update(kVideos, idOf(body.value(QStringLiteral("id"))), body);
  // The row is read back so that the answer shows what the store now holds and not just what was
  // sent. Dereferencing the result relies on the existence check made before the update.
  return ok(*ctx.store().byId(kVideos, idOf(body.value(QStringLiteral("id")))));
}

}  // namespace

void registerSchoolRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Provider/SchoolReserve"), listReserves);
  api.put(QStringLiteral("/api/Provider/SchoolReserve/{id}/Start"), startReserve);
  api.get(QStringLiteral("/api/Provider/SchoolSettlement"), listSettlements);
  api.get(QStringLiteral("/api/Provider/SchoolCourse"), [](RouteContext& ctx) { return listCourses(ctx, true); });
  api.get(QStringLiteral("/api/SchoolCourse"), [](RouteContext& ctx) { return listCourses(ctx, false); });
  api.get(QStringLiteral("/api/Provider/SchoolCourse/{id}"), [](RouteContext& ctx) {
    const std::optional<QJsonObject> course = ctx.store().byId(kCourses, ctx.param(QStringLiteral("id")).toLongLong());
    return course ? ok(courseView(ctx, *course)) : failure(404, QStringLiteral("دوره پیدا نشد."));
  });
  api.put(QStringLiteral("/api/Provider/SchoolCourse/active/{id}/{active}"), [](RouteContext& ctx) {
    const std::optional<QJsonObject> course = ctx.store().byId(kCourses, ctx.param(QStringLiteral("id")).toLongLong());
    // The code passed here is 200, where the route above passes 404 for the same case, so a caller
    // has to look at the body to notice the failure.
    if (!course) return failure(200, QStringLiteral("دوره پیدا نشد."));
    // Just the exact text "true" switches the course on; "True" or "1" in the path switches it
    // off.
    ctx.store().update(kCourses, Store::idOf(*course), QJsonObject{{QStringLiteral("active"), ctx.param(QStringLiteral("active")) == QLatin1String("true")}});
    return ok(QJsonValue::Null, QStringLiteral("ثبت شد."));
  });
  api.post(QStringLiteral("/api/Provider/SchoolCourseVideo"), [](RouteContext& ctx) { return saveVideo(ctx, true); });
  api.put(QStringLiteral("/api/Provider/SchoolCourseVideo"), [](RouteContext& ctx) { return saveVideo(ctx, false); });
  api.get(QStringLiteral("/api/Provider/SchoolCoursePet"), [](RouteContext& ctx) {
    const qint64 course = ctx.query(QStringLiteral("SchoolCourseId")).toLongLong();
    return ok(pageOf(ctx.store().where(kCoursePets, [&](const QJsonObject& p) { return idOf(p.value(QStringLiteral("schoolCourseId"))) == course; }), ctx, 30));
  });
}

std::optional<QJsonObject> addPaidSchoolReserve(BackendState& state, const QJsonObject& request, QString* error) {
  // Course 31 is taken when "courseId" is absent or is no whole number, for instance a string. A
  // whole number that names no course ends in the error below, with nothing stored.
  const qint64 course = request.value(QStringLiteral("courseId")).toInteger(31);
  const std::optional<QJsonObject> found = state.store.byId(kCourses, course);
  if (!found) {
    if (error) *error = QStringLiteral("\"courseId\" must name a seeded course");
    return std::nullopt;
  }
  // The time comes from the back end's own clock, the same one courseView uses for "@today", so
  // the new row's date and the course's sessions agree on what day it is.
  const QString now = QDateTime::fromMSecsSinceEpoch(state.nowMs(), Qt::UTC).toString(Qt::ISODate);
  // The course's school, name, type and price are copied in, so a later change to the course does
  // not reach this row. The provider is fixed at 206, hence listReserves shows the row to that
  // provider alone. Status 2 lets startReserve accept it, provided the course is of type 3.
  QJsonObject row{{QStringLiteral("venueId"), found->value(QStringLiteral("schoolId"))},
                  {QStringLiteral("providerId"), 206},
                  {QStringLiteral("reserveCode"), request.value(QStringLiteral("reserveCode")).toString(QStringLiteral("SC-NEW"))},
                  {QStringLiteral("statusId"), 2},
                  {QStringLiteral("createDate"), now},
                  {QStringLiteral("schoolCourse"), QJsonObject{{QStringLiteral("id"), course},
                                                               {QStringLiteral("schoolId"), found->value(QStringLiteral("schoolId"))},
                                                               {QStringLiteral("name"), found->value(QStringLiteral("name"))},
                                                               {QStringLiteral("courseTypeId"), found->value(QStringLiteral("courseTypeId"))}}},
                  {QStringLiteral("booker"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("مشتری تازه")}, {QStringLiteral("mobile"), QStringLiteral("09121110000")}}},
                  {QStringLiteral("price"), found->value(QStringLiteral("price"))},
                  {QStringLiteral("paymentPrice"), found->value(QStringLiteral("price"))},
                  {QStringLiteral("walletPrice"), 0},
                  {QStringLiteral("isReserved"), true},
                  {QStringLiteral("basePrice"), found->value(QStringLiteral("price"))},
                  {QStringLiteral("onlineAmount"), found->value(QStringLiteral("price"))},
                  {QStringLiteral("items"), QJsonArray()}};
  QJsonObject stored = state.store.insert(kReserves, row);
  // The notification is sent unless "notify" is exactly false. The reserve is already stored by
  // then, and an error from the notification is dropped, so it cannot turn a stored enrolment into
  // a failed call.
  if (request.value(QStringLiteral("notify")).toBool(true)) {
    QString ignored;
    addInboxNotification(state,
                         QJsonObject{{QStringLiteral("account"), QStringLiteral("school")},
                                     {QStringLiteral("title"), QStringLiteral("ثبتنام تازه")},
                                     {QStringLiteral("body"), QStringLiteral("یک رزرو تازه برای دورهی شما پرداخت شد.")},
                                     {QStringLiteral("type"), QStringLiteral("reserve")}},
                         &ignored);
  }
  return stored;
}

}  // namespace brivel::backend
