// The training schools' requests: enrolments, their start, courses, videos, the pets a course
// accepts, look-ups, one school and settlements. One per page or action, no cache.
//
// Failures stay apart by path: a write (`send`) throws StateError for a refusal and ApiFailure for
// a failed request (403 with the school-account text); a paged read (`allPages`) throws ApiFailure
// for a refusal and the client's failure for a failed page; the other reads let the client's
// failure through. schoolErrorText turns any of them into one Persian sentence.
#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"

#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/companion_school_settlement.h"

namespace brivel {

class Clock;
class HttpClient;

// One gallery picture: the entry's id (deletes it), the picture's id and its full address (empty
// when the server gave none).
struct SchoolPictureItem {
  int id = 0;
  int pictureId = 0;
  QString url;
};
SchoolPictureItem schoolPictureFromJson(const QJsonObject& row);

// One call of loadReserves: the paid enrolments newest first, the registered unpaid ones it passed
// over, the last server page read and the server's count of matching rows.
struct SchoolReservesResult {
  int hiddenUnpaid = 0;
  QList<CompanionSchoolReserve> items;
  int lastPage = 1;
  qint64 total = 0;
};

inline const QString kSchoolAccountText = QStringLiteral(
    "امکان ثبت یا تغییر مدرسه برای حساب شما فعال نیست. اگر حساب ارائه\u200cدهنده یا نمایندگی شما در حال بررسی است بعد از تأیید دوباره امتحان کنید؛ در "
    "غیر این صورت با پشتیبانی بریول تماس بگیرید.");
// Told when a write's answer was lost and the read-back failed too; the next press reads first.
inline const QString kSchoolOutcomeUnknown =
    QStringLiteral("معلوم نیست درخواست در سرور ثبت شد یا نه. وضعیت را از سرور بررسی کنید؛ تلاش بعدی پیش از ارسال، آن را بررسی می\u200cکند.");

class CompanionSchoolRepository {
 public:
  // `client` (normally DioClient's) must outlive the repository; `clock` (the system's when null)
  // stands for a session date that cannot be read.
  explicit CompanionSchoolRepository(HttpClient& client, const Clock* clock = nullptr);

  // --- Enrolments ---
  // One page of paid enrolments: server pages from `page` on until `pageSize` are collected, the
  // server runs out, or ten pages were read. A refusal throws ApiFailure with the server's text.
  QCoro::Task<SchoolReservesResult> loadReserves(std::optional<qint64> schoolId = std::nullopt, std::optional<qint64> courseId = std::nullopt,
                                               std::optional<int> statusId = std::nullopt, int page = 1, int pageSize = 30);
  // GET "/api/Provider/SchoolReserve/<id>"; none when the envelope refuses, the reply has no id,
  // or anything fails. Never throws.
  QCoro::Task<std::optional<CompanionSchoolReserve>> loadReserve(qint64 id);
  // PUT ".../<id>/Start", sent at most once: when its answer is lost the enrolment is read back,
  // and a start the server holds counts as done; when the read fails too, StateError
  // kSchoolOutcomeUnknown, and the next call for that id reads before it sends.
  QCoro::Task<void> startReserve(qint64 id);
  // Every paid enrolment of every school of the account, in the order received.
  QCoro::Task<QList<CompanionSchoolReserve>> loadAllPaidReserves();

  // --- Courses ---
  // Every course of the school; the public list when the provider's is refused with 403 or 404.
  QCoro::Task<QList<CompanionSchoolCourse>> loadCourses(qint64 schoolId);
  bool publicCoursesOnly() const { return publicCoursesOnly_; }
  // StateError "دوره پیدا نشد." for an empty answer; request failures pass through.
  QCoro::Task<CompanionSchoolCourse> loadCourse(qint64 id);
  // PUT ".../SchoolCourse/active/<id>/<true|false>" through send, sent once: a lost answer is
  // settled by reading the course back.
  QCoro::Task<void> setCourseActive(qint64 courseId, bool active);
  // POST for a new video, PUT for a saved one, through send.
  QCoro::Task<void> saveVideo(SchoolVideo video);
  QCoro::Task<QList<SchoolCoursePet>> loadCoursePets(qint64 courseId);
  QCoro::Task<QList<SchoolOption>> breeds(qint64 petId);
  QCoro::Task<QList<SchoolOption>> cities(qint64 stateId);
  QCoro::Task<QList<SchoolOption>> states();

  // --- School and settlements ---
  // One training school as its panel's chrome shows it: GET "/api/Provider/School/<id>". A school
  // the direct read refuses (403, 404) is looked up in the account's school list. StateError
  // "مدرسه پیدا نشد." for an empty answer; the read's failure when the list does not hold the
  // school either.
  QCoro::Task<CompanionSchool> loadSchool(int id);
  // The account's schools (its "School" panels) in the order received, counts 0.
  QCoro::Task<QList<CompanionSchool>> loadSchoolList();
  // The same with each school's active courses and its enrolment total, all read at once; a
  // count whose read fails is 0.
  QCoro::Task<QList<CompanionSchool>> loadSchools();
  // The first 200 gallery pictures; a refusal throws ApiFailure.
  QCoro::Task<QList<SchoolPictureItem>> loadSchoolPictures(int schoolId);
  // Every settlement of `path` with `query`, through allPages.
  QCoro::Task<QList<SchoolSettlement>> loadSettlements(QString path = QStringLiteral("/api/Provider/SchoolSettlement"), QueryItems query = {});

  // --- Transport (public for tests) ---
  // The request's answer as its data object (or the envelope); see the header comment.
  QCoro::Task<QJsonObject> send(std::function<QCoro::Task<HttpResponse>()> request, QString fallback);
  // Up to 50 pages of 100 rows, until an empty page, the total, or without one a short page.
  QCoro::Task<QList<QJsonObject>> allPages(QString path, QueryItems query = {});

 private:
  QCoro::Task<QList<SchoolOption>> options(QString path, QueryItems query);
  QCoro::Task<CompanionSchool> withCounts(QJsonObject row);

  HttpClient& client_;
  const Clock* clock_;
  bool publicCoursesOnly_ = false;
  // Enrolments whose start may or may not be stored: read before sending again.
  QSet<qint64> startInDoubt_;
  WriteDoubts courseDoubts_;
};

// A request for send() that is sent once through settledWrite: a write the read-back (`holds`)
// finds stored answers like a stored one; a doubt under `key` in `doubts` is read before sending.
std::function<QCoro::Task<HttpResponse>()> schoolSettledRequest(std::function<QCoro::Task<HttpResponse>()> request, std::function<QCoro::Task<bool>()> holds,
                                                                WriteDoubts* doubts, QString key, QVariant memo = {});

// A school record as the back end sends it.
CompanionSchool companionSchoolFromJson(const QJsonObject& row);

// One Persian sentence for any failure of the school requests; `fallback` (else "انجام نشد.")
// when nothing readable is known. Server texts pass only when readable.
QString schoolErrorText(std::exception_ptr error, const QString& fallback = QStringLiteral("انجام نشد."));

}  // namespace brivel
