/*
 * Turns the server's JSON replies into plain records, and turns what the sheets collect back into
 * request bodies. The readers share a few small helpers that keep "no value" apart from zero or
 * false, and they fill the records by position, so the field order in the header matters. For a
 * save, the attendance marks or the score book's items are collected first and then handed to the
 * matching body builder. The schedule runs from the course's sessions to editable days, through
 * the checks, to text entries and their body. Apart from the score book, nothing here holds state
 * between calls.
 */
#include "app/features/companion/domain/school_teaching_data.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"

namespace brivel {
namespace {

using school_json::integer;
using school_json::items;
using school_json::map;
using school_json::num;
using school_json::text;

// A missing key and a JSON null both give none, so a percentage that was never worked out stays
// distinct from a real 0. Other values go through the ordinary number reader.
std::optional<double> optionalNumber(const QJsonObject& row, const char* key) {
  const QJsonValue value = row.value(QLatin1StringView(key));
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  return num(value);
}

// Text that does not parse becomes none, so callers never receive an invalid QDateTime inside a
// filled optional.
std::optional<QDateTime> dateOf(const QJsonValue& value) {
  const QDateTime parsed = parseTehranWallClock(text(value));
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

// Filled by position as date, note, present, start. Note and start are both strings, so swapping
// them would still compile.
SchoolAttendanceRow attendanceRowFromJson(const QJsonObject& row) {
  return {dateOf(row.value(QLatin1StringView("sessionDate"))), text(row.value(QLatin1StringView("note"))), schoolMark(row.value(QLatin1StringView("present"))),
          text(row.value(QLatin1StringView("startTime")))};
}

// The latest score is read from its own key, not taken from the history, so it can be present
// while the history is empty. The history keeps the server's order.
SchoolSkillRow skillRowFromJson(const QJsonObject& row) {
  SchoolSkillRow skill;
  skill.latest = school_json::optionalInteger(row.value(QLatin1StringView("latestScore")));
  skill.name = text(row.value(QLatin1StringView("skillName")));
  for (const QJsonObject& entry : items(row.value(QLatin1StringView("history")))) skill.scores.append(integer(entry.value(QLatin1StringView("score"))));
  return skill;
}

// A note of only spaces leaves the key out altogether instead of sending an empty string. Both the
// attendance and the progress items rely on this.
void insertTrimmedNote(QJsonObject& object, const QString& note) {
  const QString trimmed = note.trimmed();
  if (!trimmed.isEmpty()) object.insert(QStringLiteral("note"), trimmed);
}

}  // namespace

std::optional<bool> schoolMark(const QJsonValue& value) {
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

SchoolDashboard schoolDashboardFromJson(const QJsonValue& payload) {
  const QJsonObject row = map(payload);
  SchoolDashboard dashboard;
  dashboard.activeEnrollments = integer(row.value(QLatin1StringView("activeEnrollments")));
  dashboard.waitingCount = integer(row.value(QLatin1StringView("waitingCount")));
  dashboard.providerShare = num(row.value(QLatin1StringView("providerShare")));
  dashboard.attendancePercent = optionalNumber(row, "attendancePercent");
  dashboard.rateAvg = num(row.value(QLatin1StringView("rateAvg")));
  dashboard.rateCount = integer(row.value(QLatin1StringView("rateCount")));
  for (const QJsonObject& course : items(row.value(QLatin1StringView("courses")))) {
    // Capacity and fill percent stay none when the server sends null, while the enrolled and
    // waiting counts are plain numbers.
    dashboard.courses.append({text(course.value(QLatin1StringView("courseName"))), school_json::optionalInteger(course.value(QLatin1StringView("capacity"))),
                              integer(course.value(QLatin1StringView("enrolled"))), optionalNumber(course, "fillPercent"),
                              integer(course.value(QLatin1StringView("waiting")))});
  }
  return dashboard;
}

QList<SchoolInstructor> schoolInstructorsFromJson(const QJsonValue& payload) {
  QList<SchoolInstructor> out;
  for (const QJsonObject& row : items(payload)) {
    // Only a JSON true makes a lead; 1 or "true" compares unequal and reads as false.
    out.append({integer(row.value(QLatin1StringView("id"))), text(row.value(QLatin1StringView("fullName"))), text(row.value(QLatin1StringView("mobile"))),
                row.value(QLatin1StringView("isLead")) == QJsonValue(true)});
  }
  return out;
}

QList<SchoolWaitlistEntry> schoolWaitlistFromJson(const QJsonValue& payload) {
  QList<SchoolWaitlistEntry> out;
  for (const QJsonObject& row : items(payload)) {
    // The flag rests on the key holding something other than null. The date itself is not parsed,
    // so even an unreadable one counts as notified.
    const QJsonValue notified = row.value(QLatin1StringView("notifiedDate"));
    out.append({text(row.value(QLatin1StringView("petName"))), integer(row.value(QLatin1StringView("position"))), dateOf(row.value(QLatin1StringView("createDate"))),
                !notified.isUndefined() && !notified.isNull()});
  }
  // The stable sort leaves entries with equal positions in the order the server sent them.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  return out;
}

QList<SchoolSkill> schoolSkillsFromJson(const QJsonValue& payload) {
  QList<SchoolSkill> out;
  for (const QJsonObject& row : items(payload))
    out.append({integer(row.value(QLatin1StringView("id"))), text(row.value(QLatin1StringView("name"))), integer(row.value(QLatin1StringView("sortOrder")))});
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  return out;
}

QList<SchoolRate> schoolRatesFromJson(const QJsonValue& payload) {
  QList<SchoolRate> out;
  for (const QJsonObject& row : items(payload)) {
    out.append({integer(row.value(QLatin1StringView("rate"))), text(row.value(QLatin1StringView("text"))), text(row.value(QLatin1StringView("answer"))),
                text(row.value(QLatin1StringView("userFullName")))});
  }
  return out;
}

QList<SchoolRosterEntry> schoolRosterFromJson(const QJsonValue& payload) {
  QList<SchoolRosterEntry> out;
  for (const QJsonObject& row : items(payload)) {
    out.append({integer(row.value(QLatin1StringView("schoolReserveId"))), text(row.value(QLatin1StringView("petName"))),
                text(row.value(QLatin1StringView("ownerFullName"))), schoolMark(row.value(QLatin1StringView("present"))), text(row.value(QLatin1StringView("note")))});
  }
  return out;
}

SchoolReport schoolReportFromJson(const QJsonValue& payload) {
  const QJsonObject row = map(payload);
  SchoolReport report;
  report.statusId = integer(row.value(QLatin1StringView("statusId")));
  // The attended and absent totals come from the server as they are and are not recounted from the
  // attendance rows below, so the two can differ.
  report.sessionCount = integer(row.value(QLatin1StringView("sessionCount")));
  report.attended = integer(row.value(QLatin1StringView("attendedCount")));
  report.absent = integer(row.value(QLatin1StringView("absentCount")));
  report.attendancePercent = optionalNumber(row, "attendancePercent");
  for (const QJsonObject& entry : items(row.value(QLatin1StringView("attendance")))) report.attendance.append(attendanceRowFromJson(entry));
  for (const QJsonObject& entry : items(row.value(QLatin1StringView("skills")))) report.skills.append(skillRowFromJson(entry));
  const QJsonValue certificate = row.value(QLatin1StringView("certificate"));
  // An object is enough for a certificate to exist, even when its code is missing; null or any
  // other type leaves it none.
  if (certificate.isObject()) report.certificate = SchoolCertificate{text(certificate.toObject().value(QLatin1StringView("code")))};
  return report;
}

QJsonObject schoolAttendanceBody(qint64 sessionId, const QList<SchoolAttendanceMark>& marks) {
  QJsonArray list;
  for (const SchoolAttendanceMark& mark : marks) {
    QJsonObject item{{QStringLiteral("schoolReserveId"), mark.reserveId}, {QStringLiteral("present"), mark.present}};
    insertTrimmedNote(item, mark.note);
    list.append(item);
  }
  return {{QStringLiteral("schoolCourseSessionId"), sessionId}, {QStringLiteral("items"), list}};
}

QJsonObject schoolProgressBody(qint64 reserveId, const QList<SchoolScoreItem>& items, std::optional<qint64> sessionId) {
  QJsonArray list;
  for (const SchoolScoreItem& score : items) {
    QJsonObject item{{QStringLiteral("schoolCourseSkillId"), score.skillId}, {QStringLiteral("score"), score.score}};
    insertTrimmedNote(item, score.note);
    list.append(item);
  }
  QJsonObject body{{QStringLiteral("schoolReserveId"), reserveId}, {QStringLiteral("items"), list}};
  // Without a session the key is left out of the body, not sent as null.
  if (sessionId) body.insert(QStringLiteral("schoolCourseSessionId"), *sessionId);
  return body;
}

QJsonObject schoolScheduleBody(qint64 courseId, const QList<SchoolScheduleEntry>& entries) {
  QJsonArray sessions;
  for (const SchoolScheduleEntry& entry : entries) {
    // Built from the numbers with zero padding, so month 3 and day 7 become "03" and "07", in
    // Latin digits whatever the locale.
    const QString day = QStringLiteral("%1-%2-%3")
                            .arg(entry.date.year(), 4, 10, QLatin1Char('0'))
                            .arg(entry.date.month(), 2, 10, QLatin1Char('0'))
                            .arg(entry.date.day(), 2, 10, QLatin1Char('0'));
    sessions.append(QJsonObject{{QStringLiteral("sessionDate"), day}, {QStringLiteral("startTime"), entry.start}, {QStringLiteral("endTime"), entry.end}});
  }
  return {{QStringLiteral("schoolCourseId"), courseId}, {QStringLiteral("sessions"), sessions}};
}

// Only the name is changed, by trimming. A blank name still goes out as an empty string, so
// refusing it is up to the caller.
QJsonObject schoolSkillBody(qint64 courseId, qint64 skillId, const QString& name, qint64 sortOrder) {
  return {{QStringLiteral("id"), skillId}, {QStringLiteral("schoolCourseId"), courseId}, {QStringLiteral("name"), name.trimmed()}, {QStringLiteral("sortOrder"), sortOrder}};
}

QList<SchoolAttendanceMark> schoolAttendanceMarks(const QList<SchoolRosterEntry>& roster, const QHash<qint64, std::optional<bool>>& presence,
                                                  const QHash<qint64, QString>& notes) {
  QList<SchoolAttendanceMark> marks;
  for (const SchoolRosterEntry& entry : roster) {
    // An enrolment absent from `presence` reads as none and is skipped, just like one stored
    // without a mark. The roster entry's own `present` is not looked at, so marks saved earlier
    // are sent again only if the caller has put them into `presence`.
    const std::optional<bool> mark = presence.value(entry.reserveId);
    if (mark) marks.append({notes.value(entry.reserveId), *mark, entry.reserveId});
  }
  return marks;
}

// Replacing the value in place keeps the skill's position, so giving skills 5, 8 and then 5 again
// still lists 5 first. The range of `score` is not checked here.
void SchoolScoreBook::set(qint64 reserveId, qint64 skillId, int score) {
  QList<std::pair<qint64, int>>& pet = scores_[reserveId];
  for (auto& given : pet) {
    if (given.first == skillId) {
      given.second = score;
      return;
    }
  }
  pet.append({skillId, score});
}

// 0 means no star has been given. Reading through value() does not create an entry for an unknown
// enrolment, unlike the [] in set().
int SchoolScoreBook::score(qint64 reserveId, qint64 skillId) const {
  for (const auto& given : scores_.value(reserveId))
    if (given.first == skillId) return given.second;
  return 0;
}

// The notes are left empty, so schoolProgressBody sends these items without a note key unless the
// caller fills one in.
QList<SchoolScoreItem> SchoolScoreBook::items(qint64 reserveId) const {
  QList<SchoolScoreItem> out;
  for (const auto& given : scores_.value(reserveId)) out.append({QString(), given.second, given.first});
  return out;
}

// Only the first two parts count, so "18:30:00" gives 18:30. The numbers are not range checked:
// "25:10" is returned as hour 25, not as the fallback.
SchoolClockTime schoolTimeOf(const QString& text, SchoolClockTime fallback) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() < 2) return fallback;
  bool hourOk = false;
  bool minuteOk = false;
  const int hour = parts.at(0).trimmed().toInt(&hourOk);
  const int minute = parts.at(1).trimmed().toInt(&minuteOk);
  if (!hourOk || !minuteOk) return fallback;
  return {hour, minute};
}

SchoolClockTime schoolTimePlus(SchoolClockTime time, int minutes) {
  // The remainder keeps the sign in C++, so going back needs the correction below: 00:10 minus 30
  // is -20, which becomes 1420, or 23:40.
  int total = (time.minutes() + minutes) % 1440;
  if (total < 0) total += 1440;
  return {total / 60, total % 60};
}

QString schoolTimeText(SchoolClockTime time) {
  return QStringLiteral("%1:%2").arg(time.hour, 2, 10, QLatin1Char('0')).arg(time.minute, 2, 10, QLatin1Char('0'));
}

SchoolScheduleOpening schoolScheduleOpening(const CompanionSchoolCourse& course, const QDateTime& now) {
  SchoolScheduleOpening opening;
  const int length = int(course.sessionDurationMinutes);
  for (const SchoolSession& session : course.sessions) {
    if (!session.active) continue;
    const QDate day = session.sessionDate.date();
    // An unreadable start counts as midnight when deciding whether the session was held, so such a
    // session today is already locked. The 10:00 default further down is only for the days still
    // shown.
    const SchoolClockTime startsAt = schoolTimeOf(session.startTime, {0, 0});
    // The session's date and start are placed at the Tehran offset, so the comparison with `now`
    // is between instants. A session starting exactly at `now` is not locked yet.
    const QDateTime begins(day, QTime(0, 0).addSecs(qint64(startsAt.minutes()) * 60), QTimeZone(kTehranOffsetSeconds));
    if (begins < now) {
      ++opening.locked;
      continue;
    }
    const SchoolClockTime start = schoolTimeOf(session.startTime, {10, 0});
    opening.days.append({day, start, schoolTimeOf(session.endTime, schoolTimePlus(start, length))});
  }
  // With 8 planned sessions and 3 held, 5 are needed. More held than planned gives 0, not a
  // negative number. The laid-out days may be more or fewer than this, and then
  // schoolScheduleSavable refuses until they match.
  opening.need = int(std::clamp<qint64>(course.sessionCount - opening.locked, 0, 999));
  return opening;
}

// The start is copied from the last element of the list, which is the latest date only if the
// caller keeps the days sorted.
SchoolScheduleDay schoolNewScheduleDay(const QList<SchoolScheduleDay>& days, QDate date, int sessionMinutes) {
  const SchoolClockTime start = days.isEmpty() ? SchoolClockTime{10, 0} : days.last().start;
  return {date, start, schoolTimePlus(start, sessionMinutes)};
}

// Both times are taken within one day and an equal start and end is a problem too. A day from
// 23:30 to 00:30 compares 30 with 1410 and is therefore refused.
bool schoolDayProblem(const SchoolScheduleDay& day) { return day.end.minutes() <= day.start.minutes(); }

// An empty list is savable when `need` is 0, since no day can then have a problem.
bool schoolScheduleSavable(const QList<SchoolScheduleDay>& days, int need) {
  return days.size() == need && std::none_of(days.begin(), days.end(), schoolDayProblem);
}

// Keeps the order of the days and writes the times padded, such as "09:05", ready for
// schoolScheduleBody.
QList<SchoolScheduleEntry> schoolScheduleEntries(const QList<SchoolScheduleDay>& days) {
  QList<SchoolScheduleEntry> out;
  for (const SchoolScheduleDay& day : days) out.append({day.date, schoolTimeText(day.start), schoolTimeText(day.end)});
  return out;
}

// The held sessions are only put in front; they are not added to `chosen` or `need`.
QString schoolScheduleCounter(int locked, int chosen, int need) {
  const QString counted = formatAmountFa(chosen) + QStringLiteral(" از ") + formatAmountFa(need) + QStringLiteral(" روز انتخاب شده");
  if (locked < 1) return counted;
  return formatAmountFa(locked) + QStringLiteral(" جلسه برگزار شده + ") + counted;
}

// The pattern is tested on the normalised number, and that form is returned, so callers should
// send the result and not what was typed.
std::optional<QString> schoolInstructorMobile(const QString& typed) {
  static const QRegularExpression kMobile(QStringLiteral("^09\\d{9}$"));
  const QString mobile = normalizeMobile(typed);
  if (!kMobile.match(mobile).hasMatch()) return std::nullopt;
  return mobile;
}

}  // namespace brivel
