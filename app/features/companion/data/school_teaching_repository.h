// The teaching tools' requests: a school's dashboard, a course's instructors, waitlist, skills
// and ratings, a session's roster and attendance, an enrolment's scores, report card and
// certificate, a course's schedule. One per sheet, card or action, held by shared_ptr in every
// coroutine frame that uses it; nothing cached.
//
// Every request goes through call(): a refusal ("isSuccess" false) is a StateError with the
// server's readable text or the fallback, a 404 the not-ready text (the server has no teaching
// endpoints yet), any other failure an ApiFailure. Writes are sent once: an unknown outcome is
// settled by reading back what the server holds, and a doubt left in `doubts` (the caller's, so
// it outlives a repository made per action) reads before the next send.
#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QString>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/features/companion/domain/school_teaching_data.h"

namespace brivel {

class Clock;
class HttpClient;

inline const QString kSchoolTeachingNotReady = QStringLiteral("این بخش هنوز روی سرور فعال نشده است؛ بعد از به\u200cروزرسانی سرور کار می\u200cکند.");

class SchoolTeachingRepository {
 public:
  // `client` (normally DioClient's) must outlive the repository; `clock` (the system's when null)
  // dates the course a schedule read-back reads.
  explicit SchoolTeachingRepository(HttpClient& client, const Clock* clock = nullptr);

  QCoro::Task<SchoolDashboard> dashboard(qint64 schoolId);
  QCoro::Task<QList<SchoolInstructor>> instructors(qint64 courseId);
  // The lead flag held counts only when it is the one asked for.
  QCoro::Task<void> addInstructor(qint64 courseId, QString mobile, bool lead, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> removeInstructor(qint64 courseId, qint64 instructorId, WriteDoubts* doubts = nullptr);
  QCoro::Task<QList<SchoolWaitlistEntry>> waitlist(qint64 courseId);
  QCoro::Task<QList<SchoolSkill>> skills(qint64 courseId);
  // A new skill (id 0) counts as held when the course lists a skill of that name and order.
  QCoro::Task<void> saveSkill(qint64 courseId, qint64 skillId, QString name, qint64 sortOrder, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> deleteSkill(qint64 courseId, qint64 skillId, WriteDoubts* doubts = nullptr);
  QCoro::Task<QList<SchoolRate>> rates(qint64 courseId);
  QCoro::Task<QList<SchoolRosterEntry>> roster(qint64 sessionId);
  // Held when the roster carries every mark and note sent.
  QCoro::Task<void> saveAttendance(qint64 sessionId, QList<SchoolAttendanceMark> marks, WriteDoubts* doubts = nullptr);
  // Appends to each skill's history, so it is settled by the report's history length read before
  // the send: held when it grew by the items sent.
  QCoro::Task<void> saveProgress(qint64 reserveId, QList<SchoolScoreItem> items, std::optional<qint64> sessionId, WriteDoubts* doubts = nullptr);
  QCoro::Task<SchoolReport> report(qint64 reserveId);
  // A certificate the report already shows is given without a POST; a POST whose answer was lost
  // is settled by reading the report.
  QCoro::Task<SchoolCertificate> issueCertificate(qint64 reserveId, WriteDoubts* doubts = nullptr);
  // Held when the course's active sessions include every entry.
  QCoro::Task<void> saveSchedule(qint64 courseId, QList<SchoolScheduleEntry> entries, WriteDoubts* doubts = nullptr);

  // The payload of one request: "data" of an object that has it, else the whole body.
  QCoro::Task<QJsonValue> call(std::function<QCoro::Task<HttpResponse>()> request, QString fallback);

 private:
  QCoro::Task<QJsonValue> read(QString path, QueryItems query, QString fallback);
  QCoro::Task<QJsonValue> write(std::function<QCoro::Task<HttpResponse>()> request, std::function<QCoro::Task<bool>()> holds, WriteDoubts* doubts,
                                QString key, QString fallback);

  HttpClient& client_;
  const Clock* clock_;
};

// One Persian sentence for a failure of these requests.
QString schoolTeachingError(std::exception_ptr error);

}  // namespace brivel
