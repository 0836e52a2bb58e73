// The school readers on any answer: every row read as an enrolment (with the paid rule and the
// derived actions), a course with its sessions and videos, a course pet, a look-up option and a
// settlement, a school record with its list search, a gallery picture; the list, total and
// envelope readers of the repository; the course editor's session bodies, overlap rule and video
// lengths, and the course-video upload's answer; the teaching readers (dashboard, instructors,
// waitlist, skills, ratings, roster, report card); the enrolment readers over the bytes read as
// over Qt's values.
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/companion_school_settlement.h"
#include "app/features/companion/domain/school_course_rules.h"
#include "app/features/companion/domain/school_teaching_data.h"
#include "app/core/utils/json_bytes.h"
#include "app/core/utils/state_error.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/school_reserve_print.h"

using namespace brivel;

namespace {

// The teaching readers never fail; their lists keep their promised orders and marks.
void readTeachingAnswer(const QJsonValue& body) {
  const SchoolDashboard dashboard = schoolDashboardFromJson(body);
  if (dashboard.attendancePercent && !body.toObject().contains(QStringLiteral("attendancePercent"))) std::abort();
  (void)schoolInstructorsFromJson(body);
  const QList<SchoolWaitlistEntry> queue = schoolWaitlistFromJson(body);
  for (int i = 1; i < queue.size(); ++i)
    if (queue[i].position < queue[i - 1].position) std::abort();
  for (const SchoolWaitlistEntry& entry : queue)
    if (entry.joinedAt && !entry.joinedAt->isValid()) std::abort();
  const QList<SchoolSkill> skills = schoolSkillsFromJson(body);
  for (int i = 1; i < skills.size(); ++i)
    if (skills[i].sortOrder < skills[i - 1].sortOrder) std::abort();
  (void)schoolRatesFromJson(body);
  const QList<SchoolRosterEntry> roster = schoolRosterFromJson(body);
  QHash<qint64, std::optional<bool>> presence;
  for (const SchoolRosterEntry& entry : roster) presence.insert(entry.reserveId, entry.present);
  const QJsonObject attendance = schoolAttendanceBody(1, schoolAttendanceMarks(roster, presence, {}));
  for (const QJsonValue& item : attendance.value(QStringLiteral("items")).toArray())
    if (!item.toObject().value(QStringLiteral("present")).isBool()) std::abort();
  const SchoolReport report = schoolReportFromJson(body);
  for (const SchoolAttendanceRow& row : report.attendance)
    if (row.date && !row.date->isValid()) std::abort();
}

void readSchoolAnswer(const QJsonValue& body) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::OffsetFromUTC, 12600);
  const QList<QJsonObject> rows = school_json::list(body);
  (void)school_json::totalCount(body);
  (void)school_json::unwrap(body);
  for (const QJsonObject& row : rows) {
    const CompanionSchoolReserve reserve = CompanionSchoolReserve::read(row);
    // The actions agree with the record: a cancelled or unpaid enrolment offers neither.
    if (reserve.canStart() && (reserve.isCancel || reserve.status != SchoolReserveStatus::paid)) std::abort();
    if (reserve.canComplete(now) && reserve.isCancel) std::abort();
    if (reserve.bookerName.isEmpty()) std::abort();
    if (reserve.pet && reserve.pet->name.isEmpty()) std::abort();
    if (schoolReserveStatusLabel(reserve.status).isEmpty()) std::abort();
    (void)isSchoolReservePaid(row);
    const CompanionSchoolCourse course = schoolCourseFromJson(row, now);
    for (int i = 1; i < course.sessions.size(); ++i)
      if (course.sessions[i].sessionDate < course.sessions[i - 1].sessionDate) std::abort();
    for (int i = 1; i < course.videos.size(); ++i)
      if (course.videos[i].sortOrder < course.videos[i - 1].sortOrder) std::abort();
    // Every session's save body is a day at midnight; the overlap rule reads any times.
    for (const SchoolSession& s : course.sessions) {
      if (!schoolSessionBody(s).value(QStringLiteral("sessionDate")).toString().endsWith(QStringLiteral("T00:00:00.000"))) std::abort();
      (void)sessionOverlapError(s.sessionDate.date(), s.startTime, s.endTime, course.sessions);
    }
    for (const SchoolVideo& v : course.videos) (void)schoolVideoLengthText(v.durationSeconds);
    (void)schoolCoursePetFromJson(row).label();
    const CompanionSchool school = companionSchoolFromJson(row);
    if (school.pictureId && *school.pictureId < 1) std::abort();
    if ((school.latitude && *school.latitude == 0) || (school.longitude && *school.longitude == 0)) std::abort();
    if (school.approve && (school.rejected() || school.underReview())) std::abort();
    if (school.location().startsWith(QStringLiteral("، "))) std::abort();
    // A school always passes "all" and a blank search.
    if (visibleSchools({school}, SchoolFilter::all, QStringLiteral("  ")).size() != 1) std::abort();
    (void)schoolMatchesSearch(school, school.name);
    (void)schoolPictureFromJson(row);
    const SchoolSettlement settlement = SchoolSettlement::fromJson(row);
    if (!settlement.cardLastFour.isEmpty() && settlement.cardLastFour.size() != 4) std::abort();
  }
  // An upload's answer gives an id of 1 or more or a refusal with a text.
  try {
    if (schoolUploadedFileId(body) < 1) std::abort();
  } catch (const StateError& refused) {
    if (refused.message().isEmpty()) std::abort();
  }
  for (const SchoolOption& option : schoolOptionsFromRows(rows))
    if (option.id < 1) std::abort();
  readTeachingAnswer(body);
}

}  // namespace

// The enrolment readers over the bytes read every row as over Qt's values, one row after another
// as a list is read.
void readEnrolmentsAlike(const QJsonArray& values, const QByteArray& bytes) {
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse("[" + bytes + "]");
  if (!own) std::abort();
  const auto same = [](const QJsonObject& theirs, const JsonBytesObject& mine) {
    if (test::printed(CompanionSchoolReserve::read(theirs)) != test::printed(CompanionSchoolReserve::read(mine))) std::abort();
    if (test::printed(SchoolReserveRow::read(theirs)) != test::printed(SchoolReserveRow::read(mine))) std::abort();
    if (isSchoolReservePaid(theirs) != isSchoolReservePaid(mine)) std::abort();
  };
  auto at = own->array().begin();
  for (const QJsonValue& value : values) {
    const JsonBytesValue mine = *at;
    ++at;
    if (value.isObject()) same(value.toObject(), mine.toObject());
    const QList<QJsonObject> theirRows = school_json::list(value);
    const QList<JsonBytesObject> myRows = school_json::list(mine);
    if (theirRows.size() != myRows.size()) std::abort();
    for (qsizetype i = 0; i < myRows.size(); ++i) same(theirRows[i], myRows[i]);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readSchoolAnswer(value);
  readEnrolmentsAlike(*values, bytes);
  return 0;
}
