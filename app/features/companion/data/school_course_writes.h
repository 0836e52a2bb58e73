// The course editor's writes: a course created or updated, its sessions and videos saved and
// deleted, the pets it accepts added and removed, and the video file uploaded to the file host.
// Each record write is sent at most once: a lost answer or a 5xx is settled by reading back what
// the server holds (settledWrite), and a write whose read-back failed too is read again before
// its next send. Failures follow CompanionSchoolRepository::send.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/core/network/settled_write.h"
#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/school_course_rules.h"

namespace brivel {

class CancelToken;
class CompanionSchoolRepository;
class HttpClient;

// A course's paid enrolments in the order sent, and the registered ones left out.
struct SchoolCourseReserves {
  int hiddenUnpaid = 0;
  QList<CompanionSchoolReserve> items;
};

class SchoolCourseWrites {
 public:
  // `fileHost` is the upload's host (the configured file host when empty).
  SchoolCourseWrites(std::shared_ptr<CompanionSchoolRepository> schools, HttpClient& client, QUrl fileHost = {});

  // The course id. A creation whose answer was lost, or came without a readable id, is the
  // school's course of that trimmed name that was not there before the POST; it is sent again
  // only when the read-back shows none.
  QCoro::Task<qint64> saveCourse(SchoolCourseDraft draft);
  QCoro::Task<void> saveSession(SchoolSession session);
  QCoro::Task<void> deleteSession(qint64 courseId, qint64 id);
  // A new video counts as saved when the course holds a video of its file id.
  QCoro::Task<void> saveVideo(SchoolVideo video);
  QCoro::Task<void> deleteVideo(qint64 courseId, qint64 id);
  QCoro::Task<void> addCoursePet(qint64 courseId, qint64 petId, std::optional<qint64> petBreedId);
  QCoro::Task<void> deleteCoursePet(qint64 courseId, qint64 id);

  // The species for the pickers.
  QCoro::Task<QList<SchoolOption>> pets();
  // Every page of the course's enrolments: the paid ones, and the count of registered ones.
  QCoro::Task<SchoolCourseReserves> loadCourseReserves(qint64 courseId);

  // The stored file's id. StateError for a file above 80 MiB or of another type before anything
  // is read or sent; one POST of part "file" through the main client (a 401 renews once);
  // `progress` follows the bytes sent (0..1); `cancel` aborts it (HttpError of type Cancel).
  QCoro::Task<qint64> uploadVideo(QString path, std::function<void(double)> progress = {}, std::shared_ptr<CancelToken> cancel = {});

 private:
  QCoro::Task<QSet<qint64>> coursesNamed(qint64 schoolId, QString name);

  std::shared_ptr<CompanionSchoolRepository> schools_;
  HttpClient& client_;
  QUrl fileHost_;
  WriteDoubts doubts_;
};

}  // namespace brivel
