// The teaching tools' records (dashboard, instructors, waitlist, skills, ratings, a session's
// roster, an enrolment's report card) read from the server's replies, the bodies of their writes,
// and the schedule sheet's and progress sheet's pure rules.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "app/features/companion/domain/companion_school_data.h"

namespace brivel {

struct SchoolDashboardCourse {
  QString courseName;
  std::optional<qint64> capacity;  // none: no upper limit
  qint64 enrolled = 0;
  std::optional<double> fillPercent;
  qint64 waiting = 0;
};

struct SchoolDashboard {
  qint64 activeEnrollments = 0;
  qint64 waitingCount = 0;
  double providerShare = 0;
  std::optional<double> attendancePercent;
  double rateAvg = 0;
  qint64 rateCount = 0;
  QList<SchoolDashboardCourse> courses;
};

struct SchoolInstructor {
  qint64 id = 0;
  QString fullName;
  QString mobile;
  bool lead = false;
};

struct SchoolWaitlistEntry {
  QString petName;
  qint64 position = 0;
  std::optional<QDateTime> joinedAt;  // Tehran wall clock
  bool notified = false;
};

struct SchoolSkill {
  qint64 id = 0;
  QString name;
  qint64 sortOrder = 0;
};

struct SchoolRate {
  qint64 rate = 0;
  QString comment;
  QString answer;
  QString author;
};

struct SchoolRosterEntry {
  qint64 reserveId = 0;
  QString petName;
  QString ownerFullName;
  std::optional<bool> present;  // only a JSON boolean marks
  QString note;
};

struct SchoolAttendanceRow {
  std::optional<QDateTime> date;
  QString note;
  std::optional<bool> present;
  QString start;
};

struct SchoolSkillRow {
  std::optional<qint64> latest;
  QString name;
  QList<qint64> scores;
};

struct SchoolCertificate {
  QString code;
};

struct SchoolReport {
  qint64 statusId = 0;
  qint64 sessionCount = 0;
  qint64 attended = 0;
  qint64 absent = 0;
  std::optional<double> attendancePercent;
  QList<SchoolAttendanceRow> attendance;
  QList<SchoolSkillRow> skills;
  std::optional<SchoolCertificate> certificate;
};

// --- Readers: never fail; a wrongly typed value reads as its default ---
SchoolDashboard schoolDashboardFromJson(const QJsonValue& payload);
QList<SchoolInstructor> schoolInstructorsFromJson(const QJsonValue& payload);
// Sorted by position.
QList<SchoolWaitlistEntry> schoolWaitlistFromJson(const QJsonValue& payload);
// Sorted by sort order.
QList<SchoolSkill> schoolSkillsFromJson(const QJsonValue& payload);
QList<SchoolRate> schoolRatesFromJson(const QJsonValue& payload);
QList<SchoolRosterEntry> schoolRosterFromJson(const QJsonValue& payload);
SchoolReport schoolReportFromJson(const QJsonValue& payload);
// A JSON boolean as it is; none for anything else (1 and "true" included).
std::optional<bool> schoolMark(const QJsonValue& value);

// --- Bodies ---
struct SchoolScoreItem {
  QString note;
  qint64 score = 0;
  qint64 skillId = 0;
};
struct SchoolAttendanceMark {
  QString note;
  bool present = false;
  qint64 reserveId = 0;
};
struct SchoolScheduleEntry {
  QDate date;
  QString start;
  QString end;
};

QJsonObject schoolAttendanceBody(qint64 sessionId, const QList<SchoolAttendanceMark>& marks);
QJsonObject schoolProgressBody(qint64 reserveId, const QList<SchoolScoreItem>& items, std::optional<qint64> sessionId);
QJsonObject schoolScheduleBody(qint64 courseId, const QList<SchoolScheduleEntry>& entries);
QJsonObject schoolSkillBody(qint64 courseId, qint64 skillId, const QString& name, qint64 sortOrder);

// --- The attendance sheet ---
// The marks a save sends: the roster's marked entries in roster order with their notes.
QList<SchoolAttendanceMark> schoolAttendanceMarks(const QList<SchoolRosterEntry>& roster, const QHash<qint64, std::optional<bool>>& presence,
                                                  const QHash<qint64, QString>& notes);

// --- The progress sheet: scores per pet, each pet's in the order they were first given ---
class SchoolScoreBook {
 public:
  // Star `score` (1-5) of `skillId` for enrolment `reserveId`; a later tap only changes the value.
  void set(qint64 reserveId, qint64 skillId, int score);
  int score(qint64 reserveId, qint64 skillId) const;
  QList<SchoolScoreItem> items(qint64 reserveId) const;

 private:
  QHash<qint64, QList<std::pair<qint64, int>>> scores_;
};

// --- The schedule sheet ---
struct SchoolClockTime {
  int hour = 0;
  int minute = 0;
  bool operator==(const SchoolClockTime&) const = default;
  // Minutes from midnight; hours beyond 23 read as they stand.
  int minutes() const { return hour * 60 + minute; }
};
// "hh:mm" or "hh:mm:ss"; `fallback` with fewer than two parts or parts that are not integers.
SchoolClockTime schoolTimeOf(const QString& text, SchoolClockTime fallback);
// Wraps past midnight: 23:30 plus 60 is 00:30.
SchoolClockTime schoolTimePlus(SchoolClockTime time, int minutes);
// Two digits each, joined by ":".
QString schoolTimeText(SchoolClockTime time);

struct SchoolScheduleDay {
  QDate date;
  SchoolClockTime start;
  SchoolClockTime end;
  bool operator==(const SchoolScheduleDay&) const = default;
};

struct SchoolScheduleOpening {
  int locked = 0;  // active sessions already held
  int need = 0;    // days left to choose
  QList<SchoolScheduleDay> days;
};
// The course's active sessions split at `now` (Tehran): held ones counted, the rest laid out as
// days (start 10:00 and end start plus the session length where their texts do not read).
SchoolScheduleOpening schoolScheduleOpening(const CompanionSchoolCourse& course, const QDateTime& now);
// The day a newly picked date gets: the last day's start (10:00 with none), its end the start
// plus the session length (which may wrap, and then the day shows kSchoolEndBeforeStart).
SchoolScheduleDay schoolNewScheduleDay(const QList<SchoolScheduleDay>& days, QDate date, int sessionMinutes);
inline const QString kSchoolEndBeforeStart = QStringLiteral("ساعت پایان باید بعد از ساعت شروع باشد.");
// Whether the day's end is not after its start.
bool schoolDayProblem(const SchoolScheduleDay& day);
// Saving is allowed with exactly `need` days, each ending after it starts.
bool schoolScheduleSavable(const QList<SchoolScheduleDay>& days, int need);
QList<SchoolScheduleEntry> schoolScheduleEntries(const QList<SchoolScheduleDay>& days);
// "<chosen> از <need> روز انتخاب شده", with "<locked> جلسه برگزار شده + " before it when any.
QString schoolScheduleCounter(int locked, int chosen, int need);

// The add-instructor rule: the mobile normalised, kept only when it reads 09 and nine digits.
std::optional<QString> schoolInstructorMobile(const QString& typed);

}  // namespace brivel
