// The school's teaching tools: the dashboard, a course's instructors, waitlist, skills and
// ratings, a session's roster and attendance, scores appended to each skill's history, report
// cards and certificates, and the schedule that replaces a course's future sessions. Writes are
// stored for later reads.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>

namespace brivel::backend {
namespace {

// Instructors, waitlist, skills, rates and sessions belong to a course through "schoolCourseId".
// Attendance is keyed by session and enrolment, progress by enrolment and skill, certificates by
// enrolment. Courses, sessions and enrolments are the same collections the school routes read, so
// what is written here shows up there: a new schedule, for example, changes the sessions in the
// course view.
const QString kInstructors = QStringLiteral("school_teaching_instructors");
const QString kWaitlist = QStringLiteral("school_teaching_waitlist");
const QString kSkills = QStringLiteral("school_teaching_skills");
const QString kRates = QStringLiteral("school_teaching_rates");
const QString kAttendance = QStringLiteral("school_teaching_attendance");
const QString kProgress = QStringLiteral("school_teaching_progress");
const QString kCertificates = QStringLiteral("school_teaching_certificates");
const QString kDashboards = QStringLiteral("school_teaching_dashboards");
const QString kCourses = QStringLiteral("school_courses");
const QString kSessions = QStringLiteral("school_course_sessions");
const QString kReserves = QStringLiteral("school_reserves");

// Follows the same rule as the helper of that name in the school routes, with 0 for anything that
// is no number. Each file has its own copy, so a change to one has to be repeated in the other.
qint64 idOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }
qint64 queryId(RouteContext& ctx, const char* key) { return ctx.query(QString::fromLatin1(key)).toLongLong(); }

// The result is a list of its own, which lets callers update or remove rows of the collection
// while they walk through it.
QList<QJsonObject> ofCourse(RouteContext& ctx, const QString& collection, qint64 course) {
  return ctx.store().where(collection, [course](const QJsonObject& row) { return idOf(row.value(QStringLiteral("schoolCourseId"))) == course; });
}

QJsonArray array(const QList<QJsonObject>& rows) {
  QJsonArray out;
  for (const QJsonObject& row : rows) out.append(row);
  return out;
}

// Enrolments come in two shapes, and the flat "schoolCourseId" wins when the key is present. Rows
// made by addPaidSchoolReserve have just the nested "schoolCourse", so without the second line
// they would belong to course 0 and be missing from the roster.
qint64 reserveCourse(const QJsonObject& reserve) {
  if (reserve.contains(QStringLiteral("schoolCourseId"))) return idOf(reserve.value(QStringLiteral("schoolCourseId")));
  return idOf(reserve.value(QStringLiteral("schoolCourse")).toObject().value(QStringLiteral("id")));
}

// Wider than the test in startReserve, which takes 2 alone: starting a course moves the enrolment
// from 2 to 5, and issueCertificate asks for 3, the completed state. Leaving out 5 would drop a
// pet from the roster as soon as its course starts.
bool paid(const QJsonObject& reserve) {
  const qint64 status = idOf(reserve.value(QStringLiteral("statusId")));
  return status == 2 || status == 3 || status == 5;
}

// An empty result means that nobody has marked this pair yet, which is different from a mark with
// "present" false. Roster and report both depend on that difference.
std::optional<QJsonObject> attendanceOf(RouteContext& ctx, qint64 session, qint64 reserve) {
  return ctx.store().first(kAttendance, [&](const QJsonObject& row) {
    return idOf(row.value(QStringLiteral("schoolCourseSessionId"))) == session && idOf(row.value(QStringLiteral("schoolReserveId"))) == reserve;
  });
}

HttpResponse instructors(RouteContext& ctx) { return ok(array(ofCourse(ctx, kInstructors, queryId(ctx, "courseId")))); }

// An instructor has to be an existing account, found by the mobile number. The name is taken from
// that account and not from the request, and it is copied, so a later change of the account's name
// does not reach the course.
HttpResponse addInstructor(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 course = idOf(body.value(QStringLiteral("schoolCourseId")));
  if (!ctx.store().byId(kCourses, course)) return failure(400, text::badBody);
  const QString mobile = body.value(QStringLiteral("mobile")).toString();
  const std::optional<QJsonObject> account =
      ctx.store().first(QStringLiteral("accounts"), [&](const QJsonObject& row) { return row.value(QStringLiteral("mobile")).toString() == mobile; });
  if (!account) return failure(400, QStringLiteral("کاربری با این شماره در بریول ثبت‌نام نکرده است."));
  const bool lead = body.value(QStringLiteral("isLead")) == QJsonValue(true);
  for (const QJsonObject& row : ofCourse(ctx, kInstructors, course)) {
    if (row.value(QStringLiteral("mobile")).toString() == mobile) return failure(400, QStringLiteral("این مدرس قبلاً به دوره اضافه شده است."));
    // A new lead makes the old one an assistant.
    if (lead && row.value(QStringLiteral("isLead")).toBool()) ctx.store().update(kInstructors, idOf(row.value(QStringLiteral("id"))), {{QStringLiteral("isLead"), false}});
  }
  // Trimming covers an account with one of the two names, where the joined text would keep a stray
  // blank at one end. If both are missing the result is empty, and the account's single "name" is
  // used instead.
  const QString fullName = (account->value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') + account->value(QStringLiteral("lastName")).toString()).trimmed();
  const QJsonObject stored = ctx.store().insert(kInstructors, {{QStringLiteral("schoolCourseId"), course},
                                                               {QStringLiteral("fullName"), fullName.isEmpty() ? account->value(QStringLiteral("name")).toString() : fullName},
                                                               {QStringLiteral("mobile"), mobile},
                                                               {QStringLiteral("isLead"), lead}});
  return ok(stored, QStringLiteral("مدرس اضافه شد."));
}

// Shared by instructors and skills. The row must belong to the course named in the query, so an id
// from another course gets the 404 and is not removed.
HttpResponse removeOfCourse(RouteContext& ctx, const QString& collection, const QString& missing) {
  const qint64 id = queryId(ctx, "id");
  const std::optional<QJsonObject> row = ctx.store().byId(collection, id);
  if (!row || idOf(row->value(QStringLiteral("schoolCourseId"))) != queryId(ctx, "courseId")) return failure(404, missing);
  // Just this row is removed. For a skill, the scores already given stay in the progress
  // collection, but the report goes by the course's skills and so no longer shows them.
  ctx.store().remove(collection, id);
  return ok(QJsonValue::Null, QStringLiteral("حذف شد."));
}

HttpResponse saveSkill(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 course = idOf(body.value(QStringLiteral("schoolCourseId")));
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (!ctx.store().byId(kCourses, course) || name.isEmpty()) return failure(400, text::badBody);
  // A missing "sortOrder" becomes 0, which puts the skill ahead of those numbered from 1 in the
  // report.
  const QJsonObject row{{QStringLiteral("schoolCourseId"), course}, {QStringLiteral("name"), name}, {QStringLiteral("sortOrder"), idOf(body.value(QStringLiteral("sortOrder")))}};
  const qint64 id = idOf(body.value(QStringLiteral("id")));
  // The id decides between the two writes: absent, unreadable or 0 creates a skill, 1 or more
  // changes an existing one.
  if (id < 1) return ok(ctx.store().insert(kSkills, row), QStringLiteral("مهارت ثبت شد."));
  if (!ctx.store().byId(kSkills, id)) return failure(404, QStringLiteral("مهارت پیدا نشد."));
  ctx.store().update(kSkills, id, row);
  return ok(QJsonValue::Null, QStringLiteral("مهارت ذخیره شد."));
}

HttpResponse roster(RouteContext& ctx) {
  const qint64 sessionId = queryId(ctx, "sessionId");
  const std::optional<QJsonObject> session = ctx.store().byId(kSessions, sessionId);
  if (!session) return failure(404, QStringLiteral("جلسه پیدا نشد."));
  const qint64 course = idOf(session->value(QStringLiteral("schoolCourseId")));
  QJsonArray rows;
  // Begins from the enrolments and not from the marks, so a pet that has not been marked yet is
  // listed too.
  for (const QJsonObject& reserve : ctx.store().where(kReserves, [course](const QJsonObject& r) { return reserveCourse(r) == course && paid(r); })) {
    const qint64 id = idOf(reserve.value(QStringLiteral("id")));
    // "present" has three states: null until the session is marked, then true or false. A client
    // that reads null as false would show unmarked pets as absent. Without a "userPet" name in the
    // enrolment, "petName" is left out of the row, because Qt drops a key whose value is
    // undefined.
    QJsonObject row{{QStringLiteral("schoolReserveId"), id},
                    {QStringLiteral("petName"), reserve.value(QStringLiteral("userPet")).toObject().value(QStringLiteral("name"))},
                    {QStringLiteral("ownerFullName"), reserve.value(QStringLiteral("booker")).toObject().value(QStringLiteral("fullName"))},
                    {QStringLiteral("present"), QJsonValue::Null},
                    {QStringLiteral("note"), QString()}};
    if (const std::optional<QJsonObject> mark = attendanceOf(ctx, sessionId, id)) {
      row.insert(QStringLiteral("present"), mark->value(QStringLiteral("present")));
      row.insert(QStringLiteral("note"), mark->value(QStringLiteral("note")).toString());
    }
    rows.append(row);
  }
  return ok(rows);
}

HttpResponse saveAttendance(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 sessionId = idOf(body.value(QStringLiteral("schoolCourseSessionId")));
  // Session and list are checked before the loop, so a request refused here has written nothing.
  if (!ctx.store().byId(kSessions, sessionId) || !body.value(QStringLiteral("items")).isArray()) return failure(400, text::badBody);
  for (const QJsonValue& value : body.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = value.toObject();
    const qint64 reserve = idOf(item.value(QStringLiteral("schoolReserveId")));
    // An item without "present" is stored as false, that is, as absent. To leave a pet unmarked,
    // the caller has to leave it out of the list; enrolments not named keep the mark they have.
    const QJsonObject row{{QStringLiteral("schoolCourseSessionId"), sessionId},
                          {QStringLiteral("schoolReserveId"), reserve},
                          {QStringLiteral("present"), item.value(QStringLiteral("present")).toBool()},
                          {QStringLiteral("note"), item.value(QStringLiteral("note")).toString()}};
    // Keeps one mark for each pair of session and enrolment, so sending the same list twice
    // changes nothing further. The lookup runs anew for each item, so an enrolment listed twice in
    // one request ends up with the later value.
    if (const std::optional<QJsonObject> old = attendanceOf(ctx, sessionId, reserve)) {
      ctx.store().update(kAttendance, idOf(old->value(QStringLiteral("id"))), row);
    } else {
      ctx.store().insert(kAttendance, row);
    }
  }
  return ok(QJsonValue::Null, QStringLiteral("حضور و غیاب ذخیره شد."));
}

HttpResponse saveProgress(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 reserve = idOf(body.value(QStringLiteral("schoolReserveId")));
  if (!ctx.store().byId(kReserves, reserve) || !body.value(QStringLiteral("items")).isArray()) return failure(400, text::badBody);
  for (const QJsonValue& value : body.value(QStringLiteral("items")).toArray()) {
    // The item is stored with the fields it was sent with, and the report later reads
    // "schoolCourseSkillId" and "score" from it. The enrolment id is set afterwards, so the one
    // checked above replaces any id within the item.
    QJsonObject row = value.toObject();
    row.insert(QStringLiteral("schoolReserveId"), reserve);
    if (body.contains(QStringLiteral("schoolCourseSessionId"))) row.insert(QStringLiteral("schoolCourseSessionId"), body.value(QStringLiteral("schoolCourseSessionId")));
    // Scores are added and not replaced, because the report shows them as a history. Sending the
    // same request again therefore adds a second entry.
    ctx.store().insert(kProgress, row);
  }
  return ok(QJsonValue::Null, QStringLiteral("نمره ثبت شد."));
}

std::optional<QJsonObject> certificateOf(RouteContext& ctx, qint64 reserve) {
  return ctx.store().first(kCertificates, [reserve](const QJsonObject& row) { return idOf(row.value(QStringLiteral("schoolReserveId"))) == reserve; });
}

HttpResponse report(RouteContext& ctx) {
  const qint64 reserveId = queryId(ctx, "reserveId");
  const std::optional<QJsonObject> reserve = ctx.store().byId(kReserves, reserveId);
  if (!reserve) return failure(404, QStringLiteral("ثبت‌نام پیدا نشد."));
  const qint64 course = reserveCourse(*reserve);
  const std::optional<QJsonObject> courseRow = ctx.store().byId(kCourses, course);
  QJsonArray attendance;
  qint64 attended = 0;
  qint64 absent = 0;
  // Goes through the sessions that exist now, so a mark whose session is gone does not count. A
  // session without a mark is neither attended nor absent: out of ten sessions with three marked
  // present and one absent, the counts are 3 and 1.
  for (const QJsonObject& session : ofCourse(ctx, kSessions, course)) {
    const std::optional<QJsonObject> mark = attendanceOf(ctx, idOf(session.value(QStringLiteral("id"))), reserveId);
    if (!mark) continue;
    const bool present = mark->value(QStringLiteral("present")).toBool();
    (present ? attended : absent) += 1;
    attendance.append(QJsonObject{{QStringLiteral("sessionDate"), session.value(QStringLiteral("sessionDate"))},
                                  {QStringLiteral("startTime"), session.value(QStringLiteral("startTime"))},
                                  {QStringLiteral("present"), present},
                                  {QStringLiteral("note"), mark->value(QStringLiteral("note"))}});
  }
  QJsonArray skills;
  QList<QJsonObject> courseSkills = ofCourse(ctx, kSkills, course);
  // Skills with the same "sortOrder" keep the order in which the store gave them.
  std::stable_sort(courseSkills.begin(), courseSkills.end(),
                   [](const QJsonObject& a, const QJsonObject& b) { return idOf(a.value(QStringLiteral("sortOrder"))) < idOf(b.value(QStringLiteral("sortOrder"))); });
  for (const QJsonObject& skill : courseSkills) {
    const qint64 skillId = idOf(skill.value(QStringLiteral("id")));
    QJsonArray history;
    // The history keeps the store's order, and its last entry is taken as the latest score, so
    // this relies on rows coming back in the order they were added. Scores of 2, 4 and 3 give 3 as
    // the latest, not the highest.
    for (const QJsonObject& row : ctx.store().where(kProgress, [&](const QJsonObject& r) {
           return idOf(r.value(QStringLiteral("schoolReserveId"))) == reserveId && idOf(r.value(QStringLiteral("schoolCourseSkillId"))) == skillId;
         }))
      history.append(QJsonObject{{QStringLiteral("score"), row.value(QStringLiteral("score"))}});
    skills.append(QJsonObject{{QStringLiteral("skillName"), skill.value(QStringLiteral("name"))},
                              {QStringLiteral("latestScore"), history.isEmpty() ? QJsonValue::Null : history.last().toObject().value(QStringLiteral("score"))},
                              {QStringLiteral("history"), history}});
  }
  // "sessionCount" is the number written in the course row, or 0 if the course is gone, and need
  // not equal the marks counted above. The percentage is over marked sessions: 3 attended and 1
  // absent give 75. With no marks it is null, which avoids dividing by zero and does not pass for
  // 0 percent.
  QJsonObject out{{QStringLiteral("statusId"), reserve->value(QStringLiteral("statusId"))},
                  {QStringLiteral("sessionCount"), courseRow ? courseRow->value(QStringLiteral("sessionCount")) : QJsonValue(0)},
                  {QStringLiteral("attendedCount"), attended},
                  {QStringLiteral("absentCount"), absent},
                  {QStringLiteral("attendancePercent"), attended + absent > 0 ? QJsonValue(100.0 * double(attended) / double(attended + absent)) : QJsonValue::Null},
                  {QStringLiteral("attendance"), attendance},
                  {QStringLiteral("skills"), skills},
                  {QStringLiteral("certificate"), QJsonValue::Null}};
  if (const std::optional<QJsonObject> certificate = certificateOf(ctx, reserveId))
    out.insert(QStringLiteral("certificate"), QJsonObject{{QStringLiteral("code"), certificate->value(QStringLiteral("code"))}});
  return ok(out);
}

HttpResponse issueCertificate(RouteContext& ctx) {
  const qint64 reserveId = queryId(ctx, "reserveId");
  const std::optional<QJsonObject> reserve = ctx.store().byId(kReserves, reserveId);
  if (!reserve) return failure(404, QStringLiteral("ثبت‌نام پیدا نشد."));
  // Enrolments that are paid (2) or started (5) are refused. The test comes before the lookup of
  // an issued certificate, so that one too is handed out again just while the status is 3.
  if (idOf(reserve->value(QStringLiteral("statusId"))) != 3) return failure(400, QStringLiteral("گواهی فقط برای ثبت‌نام تکمیل‌شده صادر می‌شود."));
  // One certificate per enrolment: asking again gives the one issued.
  if (const std::optional<QJsonObject> held = certificateOf(ctx, reserveId)) return ok(QJsonObject{{QStringLiteral("code"), held->value(QStringLiteral("code"))}});
  // Derived from the enrolment's id, so enrolment 57 gets "CRT-57". With one certificate for each
  // enrolment, two enrolments cannot share a code.
  const QString code = QStringLiteral("CRT-%1").arg(reserveId);
  ctx.store().insert(kCertificates, {{QStringLiteral("schoolReserveId"), reserveId}, {QStringLiteral("code"), code}});
  return ok(QJsonObject{{QStringLiteral("code"), code}}, QStringLiteral("گواهی صادر شد."));
}

HttpResponse saveSchedule(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 course = idOf(body.value(QStringLiteral("schoolCourseId")));
  // Checked before anything is removed, so a malformed request leaves the old schedule in place.
  // An empty list is valid and clears the removable sessions without adding new ones.
  if (!ctx.store().byId(kCourses, course) || !body.value(QStringLiteral("sessions")).isArray()) return failure(400, text::badBody);
  // Future sessions without attendance go; held ones stay.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), QTimeZone(12600));
  for (const QJsonObject& session : ofCourse(ctx, kSessions, course)) {
    const qint64 id = idOf(session.value(QStringLiteral("id")));
    const QString date = session.value(QStringLiteral("sessionDate")).toString();
    // The stored date has a time part, as in "2025-03-04T00:00:00", and the first ten characters
    // are the day. "@today" is resolved at the same 3:30 offset as in the course view, so both
    // agree on which day it is.
    const QDate day = date == QLatin1String("@today") ? now.date() : QDate::fromString(date.left(10), Qt::ISODate);
    // Five characters are enough for "09:30" and also cut "09:30:00" down to it. A start that
    // cannot be read counts as midnight, so such a session of today has already begun and is kept.
    const QTime start = QTime::fromString(session.value(QStringLiteral("startTime")).toString().left(5), QStringLiteral("HH:mm"));
    const QDateTime begins(day, start.isValid() ? start : QTime(0, 0), QTimeZone(12600));
    const bool marked = !ctx.store().where(kAttendance, [id](const QJsonObject& r) { return idOf(r.value(QStringLiteral("schoolCourseSessionId"))) == id; }).isEmpty();
    // What has begun stays, marked or not. At 14:00 a session of 09:30 today is kept, while one of
    // 16:00 goes on to the next test. A session whose date cannot be read is not taken as begun
    // and is removed unless it is marked.
    if (begins.isValid() && begins < now) continue;
    // Attendance can be entered ahead of time, and its rows refer to the session by id. Removing
    // the session would cut them off, and the report would stop counting them.
    if (marked) continue;
    ctx.store().remove(kSessions, id);
  }
  // The new sessions are added after the clean-up; added before it, the future ones would be found
  // by the loop above and removed again.
  for (const QJsonValue& value : body.value(QStringLiteral("sessions")).toArray()) {
    const QJsonObject item = value.toObject();
    // Expects a bare day such as "2025-03-04" and adds the midnight part, which gives the form the
    // loop above cuts back to ten characters. The actual hour is in "startTime".
    ctx.store().insert(kSessions, {{QStringLiteral("schoolCourseId"), course},
                                   {QStringLiteral("sessionDate"), item.value(QStringLiteral("sessionDate")).toString() + QStringLiteral("T00:00:00")},
                                   {QStringLiteral("startTime"), item.value(QStringLiteral("startTime"))},
                                   {QStringLiteral("endTime"), item.value(QStringLiteral("endTime"))},
                                   {QStringLiteral("meetingUrl"), QJsonValue::Null},
                                   {QStringLiteral("active"), true}});
  }
  return ok(QJsonValue::Null, QStringLiteral("روزهای دوره ذخیره شد."));
}

// An unknown course gives an empty list and not a 404, since the course itself is not looked up.
HttpResponse listOfCourse(RouteContext& ctx, const QString& collection) { return ok(array(ofCourse(ctx, collection, queryId(ctx, "courseId")))); }

}  // namespace

void registerSchoolTeachingRoutes(const Routes& routes) {
  Router& api = routes.api;
  const QString base = QStringLiteral("/api/Provider/SchoolTeaching/");
  api.get(base + QStringLiteral("Dashboard"), [](RouteContext& ctx) {
    // Dashboard rows use the school's id as their own, so the lookup is direct. The id is then
    // taken out of a copy, which leaves the stored row able to be found the next time.
    const std::optional<QJsonObject> row = ctx.store().byId(kDashboards, queryId(ctx, "schoolId"));
    if (!row) return failure(404, QStringLiteral("مدرسه پیدا نشد."));
    QJsonObject dashboard = *row;
    dashboard.remove(QStringLiteral("id"));
    return ok(dashboard);
  });
  api.get(base + QStringLiteral("Instructors"), instructors);
  api.post(base + QStringLiteral("Instructors"), addInstructor);
  // Removal takes "id" and "courseId" from the query string, on the same path that lists and adds
  // instructors; the verb alone tells the three apart.
  api.del(base + QStringLiteral("Instructors"), [](RouteContext& ctx) { return removeOfCourse(ctx, kInstructors, QStringLiteral("مدرس پیدا نشد.")); });
  api.get(base + QStringLiteral("Waitlist"), [](RouteContext& ctx) { return listOfCourse(ctx, kWaitlist); });
  api.get(base + QStringLiteral("Skills"), [](RouteContext& ctx) { return listOfCourse(ctx, kSkills); });
  api.post(base + QStringLiteral("Skills"), saveSkill);
  api.del(base + QStringLiteral("Skills"), [](RouteContext& ctx) { return removeOfCourse(ctx, kSkills, QStringLiteral("مهارت پیدا نشد.")); });
  api.get(base + QStringLiteral("Rates"), [](RouteContext& ctx) { return listOfCourse(ctx, kRates); });
  api.get(base + QStringLiteral("Roster"), roster);
  api.put(base + QStringLiteral("Attendance"), saveAttendance);
  api.post(base + QStringLiteral("Progress"), saveProgress);
  api.get(base + QStringLiteral("Report"), report);
  api.post(base + QStringLiteral("Certificate"), issueCertificate);
  // Registered under the course session path and not under `base`, so a change to the common
  // prefix does not move it.
  api.put(QStringLiteral("/api/Provider/SchoolCourseSession/Schedule"), saveSchedule);
}

}  // namespace brivel::backend
