/*
 * Reads and writes the teaching side of a school: instructors, skills, attendance, scores,
 * certificates and the schedule. Reads go through `read` and writes through schoolSettledRequest,
 * and both end in `call`, which unwraps the answer and turns failures into messages. The writes
 * reuse this class's own readers to find out whether a lost write was stored. The doubts belong to
 * the caller, who must pass the same object again for a retry to be recognised, and keep both it
 * and this repository alive until the task ends.
 */
#include "app/features/companion/data/school_teaching_repository.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_school_repository.h"

namespace brivel {
namespace {

const QString kTeaching = QStringLiteral("/api/Provider/SchoolTeaching/");

// Joins without a separator, so kTeaching has to keep its trailing slash.
QString teachingPath(const char* name) { return kTeaching + QLatin1StringView(name); }

// Builds the numeric query items in the order given, each number written in decimal.
QueryItems query(std::initializer_list<std::pair<const char*, qint64>> items) {
  QueryItems out;
  for (const auto& [key, value] : items) out.append({QString::fromLatin1(key), QString::number(value)});
  return out;
}

// Counts the scores over all skills: three skills with 2, 0 and 4 scores give 6. saveProgress uses
// this count to see whether its scores arrived.
qint64 historyLength(const SchoolReport& report) {
  qint64 total = 0;
  for (const SchoolSkillRow& skill : report.skills) total += skill.scores.size();
  return total;
}

}  // namespace

// The clock is merely passed on to the school repository that saveSchedule builds for its
// read-back.
SchoolTeachingRepository::SchoolTeachingRepository(HttpClient& client, const Clock* clock) : client_(client), clock_(clock) {}

// The common end of reads and writes. The result is the body's "data" value when the body is an
// object that has one, otherwise the body itself, so a bare array passes through unchanged.
QCoro::Task<QJsonValue> SchoolTeachingRepository::call(std::function<QCoro::Task<HttpResponse>()> request, QString fallback) {
  HttpResponse response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await request();
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) {
    // A 404 is reported as a teaching service that is not ready, not as a missing record. This
    // check must come before the general conversion, which would give it the caller's fallback
    // sentence.
    if (failed->statusCode() == 404) throw StateError(kSchoolTeachingNotReady);
    throw ApiFailure::fromDio(*failed, fallback);
  }
  const QJsonValue body = response.data;
  if (body.isObject()) {
    const QJsonObject object = body.toObject();
    // A refusal can arrive inside a successful HTTP answer. The server's sentence is used if it is
    // readable, else the fallback. An object without the flag is accepted.
    if (object.value(QLatin1StringView("isSuccess")) == QJsonValue(false))
      throw StateError(ApiFailure::readable(ApiFailure::messageFromBody(body)).value_or(fallback));
    // A "data" that is present but null is returned as null; only a missing one falls back to the
    // whole body.
    if (object.contains(QLatin1StringView("data"))) co_return object.value(QLatin1StringView("data"));
  }
  co_return body;
}

QCoro::Task<QJsonValue> SchoolTeachingRepository::read(QString path, QueryItems query, QString fallback) {
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> request = [&client, path, query]() { return client.get(path, query); };
  co_return co_await call(std::move(request), std::move(fallback));
}

// Wraps the request so that `holds` can settle a lost answer, then lets `call` read the outcome
// like any other. It takes no memo, so a write that must remember something from before its first
// try cannot use it.
QCoro::Task<QJsonValue> SchoolTeachingRepository::write(std::function<QCoro::Task<HttpResponse>()> request, std::function<QCoro::Task<bool>()> holds,
                                                        WriteDoubts* doubts, QString key, QString fallback) {
  std::function<QCoro::Task<HttpResponse>()> settled = schoolSettledRequest(std::move(request), std::move(holds), doubts, std::move(key));
  co_return co_await call(std::move(settled), std::move(fallback));
}

QCoro::Task<SchoolDashboard> SchoolTeachingRepository::dashboard(qint64 schoolId) {
  const QueryItems q = query({{"schoolId", schoolId}});
  const QJsonValue payload = co_await read(teachingPath("Dashboard"), q, QStringLiteral("دریافت داشبورد انجام نشد."));
  co_return schoolDashboardFromJson(payload);
}

QCoro::Task<QList<SchoolInstructor>> SchoolTeachingRepository::instructors(qint64 courseId) {
  const QueryItems q = query({{"courseId", courseId}});
  const QJsonValue payload = co_await read(teachingPath("Instructors"), q, QStringLiteral("دریافت مدرس\u200cها انجام نشد."));
  co_return schoolInstructorsFromJson(payload);
}

QCoro::Task<void> SchoolTeachingRepository::addInstructor(qint64 courseId, QString mobile, bool lead, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QJsonObject body{{QStringLiteral("schoolCourseId"), courseId}, {QStringLiteral("mobile"), mobile}, {QStringLiteral("isLead"), lead}};
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body]() { return client.post(teachingPath("Instructors"), QJsonValue(body)); };
  std::function<QCoro::Task<bool>()> holds = [this, courseId, mobile, lead]() -> QCoro::Task<bool> {
    const QList<SchoolInstructor> held = co_await instructors(courseId);
    // The mobile number must match exactly. Adding a lead needs a row marked as lead, while adding
    // an ordinary instructor is satisfied by either kind: if the number is already there as lead,
    // the second case holds.
    for (const SchoolInstructor& one : held)
      if (one.mobile == mobile && (!lead || one.lead)) co_return true;
    co_return false;
  };
  const QString key = QStringLiteral("instructor:%1:%2").arg(courseId).arg(mobile);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("افزودن مدرس انجام نشد."));
}

QCoro::Task<void> SchoolTeachingRepository::removeInstructor(qint64 courseId, qint64 instructorId, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QueryItems q = query({{"courseId", courseId}, {"id", instructorId}});
  std::function<QCoro::Task<HttpResponse>()> request = [&client, q]() { return client.del(teachingPath("Instructors"), {}, q); };
  // Success is the id's absence from the course's list, so an empty list settles the removal as
  // well.
  std::function<QCoro::Task<bool>()> holds = [this, courseId, instructorId]() -> QCoro::Task<bool> {
    const QList<SchoolInstructor> held = co_await instructors(courseId);
    co_return std::none_of(held.begin(), held.end(), [&](const SchoolInstructor& one) { return one.id == instructorId; });
  };
  const QString key = QStringLiteral("instructor-removed:%1").arg(instructorId);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("حذف مدرس انجام نشد."));
}

QCoro::Task<QList<SchoolWaitlistEntry>> SchoolTeachingRepository::waitlist(qint64 courseId) {
  const QueryItems q = query({{"courseId", courseId}});
  const QJsonValue payload = co_await read(teachingPath("Waitlist"), q, QStringLiteral("دریافت لیست انتظار انجام نشد."));
  co_return schoolWaitlistFromJson(payload);
}

QCoro::Task<QList<SchoolSkill>> SchoolTeachingRepository::skills(qint64 courseId) {
  const QueryItems q = query({{"courseId", courseId}});
  const QJsonValue payload = co_await read(teachingPath("Skills"), q, QStringLiteral("دریافت مهارت\u200cها انجام نشد."));
  co_return schoolSkillsFromJson(payload);
}

QCoro::Task<void> SchoolTeachingRepository::saveSkill(qint64 courseId, qint64 skillId, QString name, qint64 sortOrder, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QJsonObject body = schoolSkillBody(courseId, skillId, name, sortOrder);
  const QString trimmed = name.trimmed();
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body]() { return client.post(teachingPath("Skills"), QJsonValue(body)); };
  std::function<QCoro::Task<bool>()> holds = [this, courseId, skillId, trimmed, sortOrder]() -> QCoro::Task<bool> {
    const QList<SchoolSkill> held = co_await skills(courseId);
    for (const SchoolSkill& skill : held) {
      // An existing skill is found by its id and must carry the new name. A new one has no id to
      // look for, so name and sort order together identify it. The name is compared trimmed, hence
      // `trimmed` rather than the raw text.
      if (skillId > 0 ? skill.id == skillId && skill.name == trimmed : skill.name == trimmed && skill.sortOrder == sortOrder) co_return true;
    }
    co_return false;
  };
  // New skills share the same id part, so the name keeps their doubts apart: two skills added to
  // course 7 get different keys. For an existing skill the id suffices and the name is left empty,
  // so a retry with another name still meets the earlier doubt.
  const QString key = QStringLiteral("skill:%1:%2:%3").arg(courseId).arg(skillId).arg(skillId > 0 ? QString() : trimmed);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("ذخیره\u200cی مهارت انجام نشد."));
}

QCoro::Task<void> SchoolTeachingRepository::deleteSkill(qint64 courseId, qint64 skillId, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QueryItems q = query({{"courseId", courseId}, {"id", skillId}});
  std::function<QCoro::Task<HttpResponse>()> request = [&client, q]() { return client.del(teachingPath("Skills"), {}, q); };
  // Reads the list that saveSkill also checks, but looks for the id alone; a remaining skill of
  // the same name does not matter.
  std::function<QCoro::Task<bool>()> holds = [this, courseId, skillId]() -> QCoro::Task<bool> {
    const QList<SchoolSkill> held = co_await skills(courseId);
    co_return std::none_of(held.begin(), held.end(), [&](const SchoolSkill& skill) { return skill.id == skillId; });
  };
  const QString key = QStringLiteral("skill-removed:%1").arg(skillId);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("حذف مهارت انجام نشد."));
}

QCoro::Task<QList<SchoolRate>> SchoolTeachingRepository::rates(qint64 courseId) {
  const QueryItems q = query({{"courseId", courseId}});
  const QJsonValue payload = co_await read(teachingPath("Rates"), q, QStringLiteral("دریافت نظرها انجام نشد."));
  co_return schoolRatesFromJson(payload);
}

QCoro::Task<QList<SchoolRosterEntry>> SchoolTeachingRepository::roster(qint64 sessionId) {
  const QueryItems q = query({{"sessionId", sessionId}});
  const QJsonValue payload =
      co_await read(teachingPath("Roster"), q, QStringLiteral("دریافت لیست حضور و غیاب انجام نشد."));
  co_return schoolRosterFromJson(payload);
}

QCoro::Task<void> SchoolTeachingRepository::saveAttendance(qint64 sessionId, QList<SchoolAttendanceMark> marks, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QJsonObject body = schoolAttendanceBody(sessionId, marks);
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body]() { return client.put(teachingPath("Attendance"), QJsonValue(body)); };
  // Every mark sent must be found on the roster; one missing or differing entry makes the whole
  // save count as not stored. An empty list of marks holds at once.
  std::function<QCoro::Task<bool>()> holds = [this, sessionId, marks]() -> QCoro::Task<bool> {
    const QList<SchoolRosterEntry> held = co_await roster(sessionId);
    for (const SchoolAttendanceMark& mark : marks) {
      const auto found = std::find_if(held.begin(), held.end(), [&](const SchoolRosterEntry& entry) { return entry.reserveId == mark.reserveId; });
      // `present` is optional on the roster, so an entry nobody has marked differs from one marked
      // absent. Comparing with a filled optional keeps a mark of false from matching an unmarked
      // entry.
      if (found == held.end() || found->present != std::optional<bool>(mark.present) || found->note.trimmed() != mark.note.trimmed()) co_return false;
    }
    co_return true;
  };
  const QString key = QStringLiteral("attendance:%1").arg(sessionId);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("ذخیره\u200cی حضور و غیاب انجام نشد."));
}

// Scores are added to a history and carry no id to look for, so the write is settled by counting.
// With 4 scores before and 2 items sent, a report with 6 or more means stored, and one with 4
// means not.
QCoro::Task<void> SchoolTeachingRepository::saveProgress(qint64 reserveId, QList<SchoolScoreItem> items, std::optional<qint64> sessionId, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QString key = QStringLiteral("progress:%1").arg(reserveId);
  // The history length before the first try: a doubt keeps it, so a retry judges the same way.
  qint64 before = 0;
  // Counting afresh on a retry would lose a stored write. If the first try raised 4 to 6, a new
  // count of 6 plus 2 items would expect 8, not find it, and send the scores again. The kept 4
  // still expects 6.
  if (doubts && doubts->contains(key)) {
    before = doubts->memo(key).toLongLong();
  } else {
    const SchoolReport current = co_await report(reserveId);
    before = historyLength(current);
  }
  const QJsonObject body = schoolProgressBody(reserveId, items, sessionId);
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body]() { return client.post(teachingPath("Progress"), QJsonValue(body)); };
  const qint64 expected = before + items.size();
  std::function<QCoro::Task<bool>()> holds = [this, reserveId, expected]() -> QCoro::Task<bool> {
    const SchoolReport held = co_await report(reserveId);
    // At least, not exactly: scores added by someone else in the meantime must not make a stored
    // write look lost.
    co_return historyLength(held) >= expected;
  };
  // Goes round `write` because the earlier count has to travel with the doubt as its memo.
  std::function<QCoro::Task<HttpResponse>()> settled =
      schoolSettledRequest(std::move(request), std::move(holds), doubts, key, QVariant::fromValue(before));
  co_await call(std::move(settled), QStringLiteral("ثبت نمره انجام نشد."));
}

QCoro::Task<SchoolReport> SchoolTeachingRepository::report(qint64 reserveId) {
  const QueryItems q = query({{"reserveId", reserveId}});
  const QJsonValue payload = co_await read(teachingPath("Report"), q, QStringLiteral("دریافت کارنامه انجام نشد."));
  co_return schoolReportFromJson(payload);
}

QCoro::Task<SchoolCertificate> SchoolTeachingRepository::issueCertificate(qint64 reserveId, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QueryItems q = query({{"reserveId", reserveId}});
  std::function<QCoro::Task<HttpResponse>()> request = [&client, q]() { return client.post(teachingPath("Certificate"), {}, q); };
  // Any certificate on the report settles the request, whether or not it carries a code.
  std::function<QCoro::Task<bool>()> holds = [this, reserveId]() -> QCoro::Task<bool> {
    const SchoolReport held = co_await report(reserveId);
    co_return held.certificate.has_value();
  };
  const QString key = QStringLiteral("certificate:%1").arg(reserveId);
  const QJsonValue payload = co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("صدور گواهی انجام نشد."));
  // A write settled by the read-back may bring no code in its answer, and then the text is empty
  // and the report is asked below.
  const QString code = school_json::text(school_json::map(payload).value(QLatin1StringView("code")));
  if (!code.isEmpty()) co_return SchoolCertificate{code};
  // Held without an answer of its own: the report names the certificate.
  const SchoolReport held = co_await report(reserveId);
  // If the report names no certificate either, the caller gets an empty one rather than an
  // exception, so the code has to be checked before it is shown.
  co_return held.certificate.value_or(SchoolCertificate{});
}

QCoro::Task<void> SchoolTeachingRepository::saveSchedule(qint64 courseId, QList<SchoolScheduleEntry> entries, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QJsonObject body = schoolScheduleBody(courseId, entries);
  const Clock* clock = clock_;
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body]() { return client.put(QStringLiteral("/api/Provider/SchoolCourseSession/Schedule"), QJsonValue(body)); };
  // Builds its own school repository inside the closure, since this class has no reader for a
  // course's sessions. It lives in the coroutine's frame and so lasts through the wait.
  std::function<QCoro::Task<bool>()> holds = [&client, clock, courseId, entries]() -> QCoro::Task<bool> {
    CompanionSchoolRepository courses(client, clock);
    const CompanionSchoolCourse course = co_await courses.loadCourse(courseId);
    QSet<QString> held;
    for (const SchoolSession& session : course.sessions) {
      // Each active session becomes one text of day, start and end, with the times cut to five
      // characters: "09:00:00" becomes "09:00". Entries are compared uncut below, so their times
      // must already have that short form. Inactive sessions do not count as held.
      if (session.active)
        held.insert(session.sessionDate.date().toString(Qt::ISODate) + QLatin1Char(' ') + session.startTime.left(5) + QLatin1Char(' ') + session.endTime.left(5));
    }
    // Checks that every entry is held, not that the two lists are equal; the order does not
    // matter, and an empty schedule holds at once.
    for (const SchoolScheduleEntry& entry : entries)
      if (!held.contains(entry.date.toString(Qt::ISODate) + QLatin1Char(' ') + entry.start + QLatin1Char(' ') + entry.end)) co_return false;
    co_return true;
  };
  const QString key = QStringLiteral("schedule:%1").arg(courseId);
  co_await write(std::move(request), std::move(holds), doubts, key, QStringLiteral("ذخیره\u200cی روزهای دوره انجام نشد."));
}

// Turns a caught failure into a sentence for the user. A StateError's message is returned as it
// is, an ApiFailure's only when it is not blank, and the rest gets the general sentence at the
// end.
QString schoolTeachingError(std::exception_ptr error) {
  try {
    // Rethrowing a null exception_ptr is undefined, so a null one skips the throw and falls
    // through to the general sentence.
    if (error) std::rethrow_exception(error);
  } catch (const StateError& refusal) {
    return refusal.message();
  } catch (const ApiFailure& failure) {
    if (!failure.message().trimmed().isEmpty()) return failure.message();
  } catch (...) {
  }
  return QStringLiteral("انجام نشد. دوباره تلاش کنید.");
}

}  // namespace brivel
