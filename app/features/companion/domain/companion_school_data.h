// The training schools' records as the back end sends them: enrolment statuses, course types,
// courses with their sessions and videos, the pets a course accepts, look-up options, and the
// tolerant readers every school reply goes through. Every date is read by parseTehranWallClock.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/status/companion_status_kind.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

// --- Readers --------------------------------------------------------------------------------
// A value of the wrong kind reads as an empty object or list, an empty text, 0 or none.
namespace school_json {

// Each reader takes Qt's values and the byte reader's (json_bytes.h) alike.

QJsonObject map(const QJsonValue& value);
JsonBytesObject map(const JsonBytesValue& value);
// A number as it is; a text parsed as a number; 0 otherwise.
double num(const QJsonValue& value);
double num(const JsonBytesValue& value);
// A number truncated toward zero; a text holding an integer; 0 otherwise ("12.5" gives 0).
qint64 integer(const QJsonValue& value);
qint64 integer(const JsonBytesValue& value);
// Trimmed text of a text, number or flag; empty for nothing and for the text "null".
QString text(const QJsonValue& value);
QString text(const JsonBytesValue& value);
// The object elements of a list, in order; others are skipped.
QList<QJsonObject> items(const QJsonValue& value);
// The rows of a list reply: {list: [...]}, {data: {list: [...]}} or {data: [...]}.
QList<QJsonObject> list(const QJsonValue& body);
QList<JsonBytesObject> list(const JsonBytesValue& body);
// The body's "totalCount", else that of its "data" object; 0 when neither reads.
qint64 totalCount(const QJsonValue& body);
// "data" when it is an object, else the whole envelope.
QJsonObject unwrap(const QJsonValue& body);
// num of object[key]; exactly 0 gives none.
std::optional<double> coordinate(const QJsonValue& object, const char* key);
// The first of picture's "url", "path", "filePath" and `fallback` that is not blank, as a file URL.
std::optional<QString> pictureUrl(const QJsonValue& picture, const QJsonValue& fallback = QJsonValue());
std::optional<QString> pictureUrl(const JsonBytesValue& picture, const JsonBytesValue& fallback = JsonBytesValue());
// An optional integer: none when missing or null, else integer.
std::optional<qint64> optionalInteger(const QJsonValue& value);

}  // namespace school_json

// --- Enrolment status --------------------------------------------------------------------------

enum class SchoolReserveStatus { registered, paid, started, complete, cancelled, unknown };

// registered … cancelled, without unknown: the order of the enrolments page's chips.
const QList<SchoolReserveStatus>& schoolReserveStatuses();
int schoolReserveStatusId(SchoolReserveStatus status);
SchoolReserveStatus schoolReserveStatusFromId(std::optional<qint64> id);
// The status code of the server's table; empty for unknown.
QString schoolReserveStatusCode(SchoolReserveStatus status);
QString schoolReserveStatusLabel(SchoolReserveStatus status);
CompanionStatusKind schoolReserveStatusKind(SchoolReserveStatus status);
QString schoolReserveStatusName(SchoolReserveStatus status);  // "SchoolReserveStatus.paid"

// Whether a raw enrolment row counts as paid: paid, started or complete, or cancelled after a
// payment. "statusId" is read from its text: 2.0 is not an id.
bool isSchoolReservePaid(const QJsonObject& row);
bool isSchoolReservePaid(const JsonBytesObject& row);
// The same rule on a row's "statusId", "paymentPrice" and "walletPrice" (undefined when missing).
bool isSchoolReservePaid(const QJsonValue& statusId, const QJsonValue& paymentPrice, const QJsonValue& walletPrice);
bool isSchoolReservePaid(const JsonBytesValue& statusId, const JsonBytesValue& paymentPrice, const JsonBytesValue& walletPrice);

// --- Course type -----------------------------------------------------------------------------

enum class SchoolCourseType { video, inPerson, unknown };

int schoolCourseTypeId(SchoolCourseType type);
SchoolCourseType schoolCourseTypeFromId(qint64 id);
QString schoolCourseTypeLabel(SchoolCourseType type);

// --- Course records --------------------------------------------------------------------------

struct SchoolCoursePet {
  qint64 id = 0;
  QString petName;
  QString breedName;
  QString label() const;
  bool operator==(const SchoolCoursePet&) const = default;
};

struct SchoolOption {
  qint64 id = 0;
  QString name;
  // One look-up entry is one id, whatever its name says today.
  bool operator==(const SchoolOption& other) const { return id == other.id; }
};

struct SchoolSession {
  qint64 id = 0;
  qint64 schoolCourseId = 0;
  QDateTime sessionDate;  // Tehran; `now` of the reader when unreadable
  QString startTime;
  QString endTime;
  QString meetingUrl;
  bool active = true;
};

struct SchoolVideo {
  qint64 id = 0;  // 0 for one not saved yet
  qint64 schoolCourseId = 0;
  QString name;
  qint64 fileId = 0;
  int sortOrder = 0;
  std::optional<qint64> durationSeconds;
  bool active = true;

  // The body of its save, in the server's key order.
  QJsonObject toJson() const;
};

struct CompanionSchoolCourse {
  qint64 id = 0;
  qint64 schoolId = 0;
  QString name;
  SchoolCourseType courseType = SchoolCourseType::unknown;
  qint64 courseTypeId = 0;  // as sent: a type this panel does not offer is written back unchanged
  QString description;
  double price = 0;
  qint64 sessionCount = 0;
  qint64 sessionDurationMinutes = 0;
  qint64 capacity = 0;
  qint64 remainingCapacity = 0;
  bool unlimitedCapacity = false;
  std::optional<qint64> petId;
  std::optional<qint64> petBreedId;
  QString petName;
  QString petBreedName;
  QList<SchoolCoursePet> acceptedPets;
  bool isSingleSession = false;
  std::optional<QDateTime> firstSessionDate;
  std::optional<QDateTime> lastSessionDate;
  double sessionsPerWeek = 0;
  double totalDurationWeeks = 0;
  bool active = false;
  QList<SchoolSession> sessions;  // by date
  QList<SchoolVideo> videos;      // by sort order
  qint64 level = 0;
  std::optional<qint64> prerequisiteCourseId;
  QString prerequisiteCourseName;
  qint64 lateEnrollmentMode = 0;
  std::optional<qint64> fullRefundHoursBeforeStart;
  std::optional<qint64> lateCancelRefundPercent;
  bool certificateEnabled = false;
  double rateAvg = 0;
  qint64 rateCount = 0;
  std::optional<double> enrollPrice;
  std::optional<qint64> remainingSessions;
  std::optional<QString> schoolPictureUrl;
  QString schoolName;
};

// `now` stands for a session date that cannot be read.
CompanionSchoolCourse schoolCourseFromJson(const QJsonObject& row, const QDateTime& now);
SchoolCoursePet schoolCoursePetFromJson(const QJsonObject& row);
// Rows whose id is below 1 or unreadable are left out.
QList<SchoolOption> schoolOptionsFromRows(const QList<QJsonObject>& rows);

}  // namespace brivel
