// The course editor's pure pieces: the course draft and the bodies of the course, session and
// video writes in the server's key order, the editor's number reader, the session times and the
// overlap rule, the video file checks.
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/features/companion/domain/companion_school_data.h"

namespace brivel {

// What the editor hands to the course save. `courseTypeId` is the wire id: a course of a type the
// editor does not offer keeps it until the user picks one.
struct SchoolCourseDraft {
  qint64 id = 0;
  qint64 schoolId = 0;
  qint64 level = 0;
  std::optional<qint64> prerequisiteCourseId;
  qint64 lateEnrollmentMode = 0;
  std::optional<qint64> fullRefundHoursBeforeStart;
  std::optional<qint64> lateCancelRefundPercent;
  bool certificateEnabled = false;
  bool active = true;
  QString name;
  QString description;
  qint64 courseTypeId = 3;
  qint64 price = 0;
  qint64 sessionCount = 1;
  qint64 sessionDurationMinutes = 60;
  std::optional<qint64> capacity;  // none: unlimited
  std::optional<qint64> petId;
  std::optional<qint64> petBreedId;

  // In the server's order; "active" and the trailing "id" only for a saved course; none as null.
  QJsonObject body() const;
};

// The text's digits (Persian and Arabic ones too) as an integer of 1 or more, else none.
std::optional<qint64> schoolPositive(const QString& text);
// The same, 0 allowed; none without digits.
std::optional<qint64> schoolWhole(const QString& text);

// A session's save body in the server's order; the day at 00:00 without a zone, milliseconds.
QJsonObject schoolSessionBody(const SchoolSession& session);

// "HH:mm" read as minutes after midnight; none when it does not split into two integers.
std::optional<int> schoolTimeMinutes(const QString& text);
// Minutes after midnight as "HH:mm", wrapped into one day.
QString schoolTimeText(int minutes);
// The overlap message of start..end on `day` against the active sessions of that day, or none.
// Ranges that only touch do not overlap; unreadable times never block.
std::optional<QString> sessionOverlapError(const QDate& day, const QString& start, const QString& end, const QList<SchoolSession>& sessions);

// The sheet's checks of one step, first failing wins; `today` and `nowMinutes` are Tehran time.
struct SessionSheetInput {
  std::optional<SchoolSession> original;
  QDate day;
  int start = 18 * 60;
  int end = 19 * 60;
  QList<SchoolSession> others;
  int cap = 1;
  QDate today;
  int nowMinutes = 0;
};
std::optional<QString> sessionSheetProblem(int step, const SessionSheetInput& input);

// Video files: the limit, the accepted names and the part's content type.
inline constexpr qint64 kSchoolVideoMaxBytes = 83886080;
inline const QString kSchoolVideoTooLarge = QStringLiteral("حجم ویدیو نباید بیشتر از ۸۰ مگابایت باشد.");
inline const QString kSchoolVideoWrongType = QStringLiteral("فقط ویدیوی mp4، webm یا mov قابل آپلود است.");
inline const QString kSchoolVideoFailed = QStringLiteral("آپلود ویدیو انجام نشد.");
inline const QString kSchoolVideoNoId = QStringLiteral("شناسه\u200cی فایل از سرور دریافت نشد.");
bool schoolVideoNameAccepted(const QString& fileName);
// The stored file's id of an upload's answer: StateError for a refusal (the server's readable
// text, else kSchoolVideoFailed) and for an answer without an id of 1 or more.
qint64 schoolUploadedFileId(const QJsonValue& body);
QString schoolVideoContentType(const QString& fileName);
// The name a picked file proposes: up to its first ".".
QString schoolVideoNameOf(const QString& fileName);
// Minutes shown for a stored length: seconds / 60 rounded, halves up; empty for none.
QString schoolVideoMinutesText(std::optional<qint64> seconds);
// "m:ss دقیقه", or "مدت ثبت نشده".
QString schoolVideoLengthText(std::optional<qint64> seconds);

// The editor's fields as its checks read them.
struct CourseEditorFields {
  QString name;
  QString price;
  bool unlimited = false;
  QString capacity;
  QString sessionCount;
  QString sessionMinutes;
  QString refundHours;
  QString refundPercent;
  bool video = false;
  // The loaded course, when there is one.
  std::optional<CompanionSchoolCourse> course;
};
// The message that blocks leaving `step` forward, or none.
std::optional<QString> courseEditorProblem(int step, const CourseEditorFields& fields);

}  // namespace brivel
