/*
 * Turns the course editor's changes into requests whose effect can be checked afterwards. Each
 * record write pairs a `send` closure with a `holds` closure that reads the server back, and
 * schoolSettledRequest joins them under a key in `doubts_`, the state the writes share. Creating a
 * course, a session or an accepted pet first notes the ids already there, since a new row has no
 * id to look for; a new video is recognised by its file id instead. The resulting request then
 * goes through the school repository's `send` with a fallback sentence. The video upload stands
 * apart: it posts to the file host, and a lost answer there is reported as a failure.
 */
#include "app/features/companion/data/school_course_writes.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <variant>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/http/multipart_form.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_school_repository.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;

const QString kCoursePath = QStringLiteral("/api/Provider/SchoolCourse");
const QString kSessionPath = QStringLiteral("/api/Provider/SchoolCourseSession");
const QString kVideoPath = QStringLiteral("/api/Provider/SchoolCourseVideo");
const QString kPetPath = QStringLiteral("/api/Provider/SchoolCoursePet");

using Request = std::function<QCoro::Task<HttpResponse>()>;
using Holds = std::function<QCoro::Task<bool>()>;

// Packs ids into the QVariant form a doubt can carry. A QSet has no fixed order, so the list's
// order means nothing; idsOf makes a set of it again.
QVariantList memoOf(const QSet<qint64>& ids) {
  QVariantList memo;
  for (const qint64 id : ids) memo.append(id);
  return memo;
}

// The reverse of memoOf. A memo that holds no list gives an empty set, and then every row found
// later counts as new.
QSet<qint64> idsOf(const QVariant& memo) {
  QSet<qint64> ids;
  for (const QVariant& id : memo.toList()) ids.insert(id.toLongLong());
  return ids;
}

QSet<qint64> sessionIds(const CompanionSchoolCourse& course) {
  QSet<qint64> ids;
  for (const SchoolSession& s : course.sessions) ids.insert(s.id);
  return ids;
}

// Compares what a session says, not which row it is: ids are left out so that a new session, which
// has no id yet, can match the row the server made of it. Only the day of sessionDate counts, and
// spaces around the meeting address are ignored.
bool sameSession(const SchoolSession& a, const SchoolSession& b) {
  return a.sessionDate.date() == b.sessionDate.date() && a.startTime == b.startTime && a.endTime == b.endTime && a.active == b.active &&
      a.meetingUrl.trimmed() == b.meetingUrl.trimmed();
}

// Strips every trailing slash, not just one, so a host ending in "/" or "//" still gets a single
// slash before "api".
QString uploadAddress(const QUrl& host) {
  QString base = host.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/api/FileUpload");
}

}  // namespace

// The client is held by reference and must outlive this object and the requests it has started.
// The repository is shared, and the methods that use it copy the pointer into their own frame so
// that it stays alive while they wait.
SchoolCourseWrites::SchoolCourseWrites(std::shared_ptr<CompanionSchoolRepository> schools, HttpClient& client, QUrl fileHost)
    : schools_(std::move(schools)), client_(client), fileHost_(std::move(fileHost)) {}

// `name` must come already trimmed, because only the server's names are trimmed here. The
// comparison is exact, so a difference in case makes another name. Several courses may share one
// name, hence a set.
QCoro::Task<QSet<qint64>> SchoolCourseWrites::coursesNamed(qint64 schoolId, QString name) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const QList<CompanionSchoolCourse> courses = co_await schools->loadCourses(schoolId);
  QSet<qint64> ids;
  for (const CompanionSchoolCourse& c : courses)
    if (c.name.trimmed() == name) ids.insert(c.id);
  co_return ids;
}

// An id above 0 updates that course and returns the same id; otherwise the course is created and
// its id has to be found out. The closures keep pointers to this object or its `doubts_`, so it
// must live until the task ends.
QCoro::Task<qint64> SchoolCourseWrites::saveCourse(SchoolCourseDraft draft) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  const QJsonValue body(draft.body());
  const QString name = draft.name.trimmed();
  if (draft.id > 0) {
    const SchoolCourseDraft sent = draft;
    // Settles an update by comparing the stored course with the draft field by field. One
    // differing field means the update did not arrive, so a field added to the draft's body
    // belongs here too.
    Holds holds = [schools, sent]() -> QCoro::Task<bool> {
      const CompanionSchoolCourse held = co_await schools->loadCourse(sent.id);
      // Capacity is judged in two steps: a draft with capacity 12 needs a limited course holding
      // 12, while a draft without one needs only the unlimited flag, whatever number the server
      // keeps beside it. A held price that yields no integer matches no draft.
      co_return held.name == sent.name.trimmed() && held.description == sent.description.trimmed() && held.courseTypeId == sent.courseTypeId &&
          truncatedInteger(held.price) == std::optional<qint64>(sent.price) && held.sessionCount == sent.sessionCount && held.sessionDurationMinutes == sent.sessionDurationMinutes &&
          held.unlimitedCapacity == !sent.capacity.has_value() && (!sent.capacity || held.capacity == *sent.capacity) && held.level == sent.level &&
          held.lateEnrollmentMode == sent.lateEnrollmentMode && held.certificateEnabled == sent.certificateEnabled &&
          held.prerequisiteCourseId == sent.prerequisiteCourseId && held.fullRefundHoursBeforeStart == sent.fullRefundHoursBeforeStart &&
          held.lateCancelRefundPercent == sent.lateCancelRefundPercent;
    };
    Request send = [&client, body]() { return client.put(kCoursePath, body); };
    // The id in the key keeps doubts apart: an unsettled update of course 42 leaves course 43 free
    // to be sent at once.
    Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("course/%1").arg(draft.id));
    co_await schools->send(std::move(request), QStringLiteral("ذخیره\u200cی دوره انجام نشد."));
    co_return draft.id;
  }
  // The school's courses of that name before the POST: the read-back finds only a new one. A
  // doubt keeps the ids of its first send.
  const qint64 schoolId = draft.schoolId;
  // The name is appended after arg() has run, so a "%1" typed into it stays plain text. It comes
  // last, so slashes in it cannot shift the parts before it.
  const QString key = QStringLiteral("course/new/%1/").arg(schoolId) + name;
  QSet<qint64> before;
  // A fresh read on a retry would hide the very course being looked for. Say the first try saw {3,
  // 5} and its lost POST stored 9: reading again gives {3, 5, 9}, nothing would look new, and the
  // course would be created twice. With the kept {3, 5}, 9 stands out.
  if (doubts_.contains(key))
    before = idsOf(doubts_.memo(key));
  else
    before = co_await coursesNamed(schoolId, name);
  // Reads the names again and subtracts the earlier ids, so an older course of the same name is
  // not mistaken for this one.
  Holds holds = [this, schoolId, name, before]() -> QCoro::Task<bool> {
    const QSet<qint64> now = co_await coursesNamed(schoolId, name);
    co_return !(now - before).isEmpty();
  };
  Request send = [&client, body]() { return client.post(kCoursePath, body); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, key, memoOf(before));
  const QJsonObject answer = co_await schools->send(std::move(request), QStringLiteral("ثبت دوره انجام نشد."));
  // An answer without a positive id is not a failure here; it leads on to the search by name
  // below.
  const qint64 id = school_json::integer(answer.value(QLatin1StringView("id")));
  if (id > 0) co_return id;
  // Stored, but without a readable id (or settled by the read-back): the new course of that name.
  const QSet<qint64> now = co_await coursesNamed(schoolId, name);
  const QSet<qint64> added = now - before;
  // The write was reported as done, yet no new course shows. The doubt is put back with the first
  // ids, so that the next save under this name starts from the same comparison, and the caller is
  // told the outcome is unknown.
  if (added.isEmpty()) {
    doubts_.insert(key, memoOf(before));
    throw StateError(kSchoolOutcomeUnknown);
  }
  // When several new courses share the name, the largest id is taken as the newest: from {9, 11}
  // the result is 11.
  qint64 newest = 0;
  for (const qint64 a : added) newest = std::max(newest, a);
  co_return newest;
}

QCoro::Task<void> SchoolCourseWrites::saveSession(SchoolSession session) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  const QJsonValue body(schoolSessionBody(session));
  const qint64 courseId = session.schoolCourseId;
  const QString fallback = QStringLiteral("ذخیره\u200cی جلسه انجام نشد.");
  if (session.id > 0) {
    // An update is settled by the row with the session's own id. If the course no longer lists
    // that id, the update does not count as stored.
    Holds holds = [schools, session]() -> QCoro::Task<bool> {
      const CompanionSchoolCourse course = co_await schools->loadCourse(session.schoolCourseId);
      for (const SchoolSession& s : course.sessions)
        if (s.id == session.id) co_return sameSession(s, session);
      co_return false;
    };
    Request send = [&client, body]() { return client.put(kSessionPath, body); };
    Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("session/%1").arg(session.id));
    co_await schools->send(std::move(request), fallback);
    co_return;
  }
  // A new session has no id, so course, day and start time name it. Changing only the end time or
  // the meeting address before a retry therefore meets the same doubt.
  const QString key = QStringLiteral("session/new/%1/%2/%3").arg(courseId).arg(session.sessionDate.date().toString(Qt::ISODate), session.startTime);
  QSet<qint64> before;
  if (doubts_.contains(key)) {
    before = idsOf(doubts_.memo(key));
  } else {
    const CompanionSchoolCourse course = co_await schools->loadCourse(courseId);
    before = sessionIds(course);
  }
  // Both tests are needed: the id must be new, so that an identical older session is not taken for
  // this one, and the content must match, so that another session added meanwhile is not either.
  Holds holds = [schools, session, before]() -> QCoro::Task<bool> {
    const CompanionSchoolCourse course = co_await schools->loadCourse(session.schoolCourseId);
    for (const SchoolSession& s : course.sessions)
      if (!before.contains(s.id) && sameSession(s, session)) co_return true;
    co_return false;
  };
  Request send = [&client, body]() { return client.post(kSessionPath, body); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, key, memoOf(before));
  co_await schools->send(std::move(request), fallback);
}

// Absence is the proof of success here. If loading the course fails, the exception leaves the
// closure, so an unreadable course is not mistaken for a deleted session.
QCoro::Task<void> SchoolCourseWrites::deleteSession(qint64 courseId, qint64 id) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  Holds holds = [schools, courseId, id]() -> QCoro::Task<bool> {
    const CompanionSchoolCourse course = co_await schools->loadCourse(courseId);
    co_return !sessionIds(course).contains(id);
  };
  const QString path = kSessionPath + QLatin1Char('/') + QString::number(id);
  Request send = [&client, path]() { return client.del(path); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("session/delete/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("حذف جلسه انجام نشد."));
}

QCoro::Task<void> SchoolCourseWrites::saveVideo(SchoolVideo video) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  const QJsonValue body(video.toJson());
  // Chooses three things below: POST or PUT, what the read-back looks for, and the form of the
  // key.
  const bool fresh = video.id < 1;
  // One record per uploaded file: a new video is held once the course lists its file.
  Holds holds = [schools, video, fresh]() -> QCoro::Task<bool> {
    const CompanionSchoolCourse course = co_await schools->loadCourse(video.schoolCourseId);
    for (const SchoolVideo& v : course.videos) {
      if (fresh && v.fileId == video.fileId) co_return true;
      // For an existing video the first row with its id decides, and all the editable fields must
      // match. A new one needs just its file id, as the branch above shows.
      if (!fresh && v.id == video.id)
        co_return v.name == video.name.trimmed() && v.fileId == video.fileId && v.sortOrder == video.sortOrder && v.durationSeconds == video.durationSeconds &&
            v.active == video.active;
    }
    co_return false;
  };
  Request send = [&client, body, fresh]() { return fresh ? client.post(kVideoPath, body) : client.put(kVideoPath, body); };
  // File ids and video ids are separate number ranges, so the keys differ in form: file 31 gives
  // "video/file/31" and video 31 gives "video/31", and neither doubt can answer for the other.
  const QString key = fresh ? QStringLiteral("video/file/%1").arg(video.fileId) : QStringLiteral("video/%1").arg(video.id);
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, key);
  co_await schools->send(std::move(request), QStringLiteral("ذخیره\u200cی ویدیو انجام نشد."));
}

QCoro::Task<void> SchoolCourseWrites::deleteVideo(qint64 courseId, qint64 id) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  Holds holds = [schools, courseId, id]() -> QCoro::Task<bool> {
    const CompanionSchoolCourse course = co_await schools->loadCourse(courseId);
    for (const SchoolVideo& v : course.videos)
      if (v.id == id) co_return false;
    co_return true;
  };
  const QString path = kVideoPath + QLatin1Char('/') + QString::number(id);
  Request send = [&client, path]() { return client.del(path); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("video/delete/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("حذف ویدیو انجام نشد."));
}

// Reads the accepted pets before sending, unless a doubt still holds the ids from the first try. A
// row id outside that set then shows that the addition was stored.
QCoro::Task<void> SchoolCourseWrites::addCoursePet(qint64 courseId, qint64 petId, std::optional<qint64> petBreedId) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  QJsonObject fields;
  fields.insert(QStringLiteral("schoolCourseId"), courseId);
  fields.insert(QStringLiteral("petId"), petId);
  // Without a breed the field is still sent, as an explicit null. The key below writes 0 for the
  // same case.
  fields.insert(QStringLiteral("petBreedId"), petBreedId ? QJsonValue(*petBreedId) : QJsonValue(QJsonValue::Null));
  const QJsonValue body(fields);
  const QString key = QStringLiteral("pet/new/%1/%2/%3").arg(courseId).arg(petId).arg(petBreedId.value_or(0));
  QSet<qint64> before;
  if (doubts_.contains(key)) {
    before = idsOf(doubts_.memo(key));
  } else {
    const QList<SchoolCoursePet> pets = co_await schools->loadCoursePets(courseId);
    for (const SchoolCoursePet& p : pets) before.insert(p.id);
  }
  Holds holds = [schools, courseId, before]() -> QCoro::Task<bool> {
    const QList<SchoolCoursePet> pets = co_await schools->loadCoursePets(courseId);
    for (const SchoolCoursePet& p : pets)
      if (!before.contains(p.id)) co_return true;
    co_return false;
  };
  Request send = [&client, body]() { return client.post(kPetPath, body); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, key, memoOf(before));
  co_await schools->send(std::move(request), QStringLiteral("افزودن پت مورد پذیرش انجام نشد."));
}

QCoro::Task<void> SchoolCourseWrites::deleteCoursePet(qint64 courseId, qint64 id) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  Holds holds = [schools, courseId, id]() -> QCoro::Task<bool> {
    const QList<SchoolCoursePet> pets = co_await schools->loadCoursePets(courseId);
    for (const SchoolCoursePet& p : pets)
      if (p.id == id) co_return false;
    co_return true;
  };
  // The id travels as a query item here, unlike the session and video deletions, which put it in
  // the path.
  Request send = [&client, id]() { return client.del(kPetPath, RequestBody(), QueryItems{{QStringLiteral("id"), QString::number(id)}}); };
  Request request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("pet/delete/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("حذف پت مورد پذیرش انجام نشد."));
}

QCoro::Task<QList<SchoolOption>> SchoolCourseWrites::pets() {
  QueryItems query{{QStringLiteral("PageSize"), QStringLiteral("100")}};
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Pet"), std::move(query));
  // Only a literal false is a refusal. A body without the field yields an undefined value, which
  // does not equal false, and passes.
  if (school_json::map(response.data).value(QLatin1StringView("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
  co_return schoolOptionsFromRows(school_json::list(response.data));
}

QCoro::Task<SchoolCourseReserves> SchoolCourseWrites::loadCourseReserves(qint64 courseId) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  QueryItems query{{QStringLiteral("SchoolCourseId"), QString::number(courseId)}};
  const QList<QJsonObject> rows = co_await schools->allPages(QStringLiteral("/api/Provider/SchoolReserve"), std::move(query));
  SchoolCourseReserves result;
  for (const QJsonObject& row : rows) {
    SchoolReserveRow read = SchoolReserveRow::read(row);
    // A paid row is moved into the list in the server's order; an unpaid one is counted only while
    // registered, and other unpaid rows leave no trace. Five rows with three paid, one registered
    // and one of another status give three items and hiddenUnpaid 1.
    if (read.paid)
      result.items.append(std::move(*read.paid));
    else if (read.status == SchoolReserveStatus::registered)
      ++result.hiddenUnpaid;
  }
  co_return result;
}

QCoro::Task<qint64> SchoolCourseWrites::uploadVideo(QString path, std::function<void(double)> progress, std::shared_ptr<CancelToken> cancel) {
  const QFileInfo info(path);
  // A file of exactly the limit passes. A missing file has size 0 and passes too; it is caught
  // when opening fails below.
  if (info.size() > kSchoolVideoMaxBytes) throw StateError(kSchoolVideoTooLarge);
  // The file's own name: a local folder never goes out.
  const QString fileName = info.fileName();
  if (!schoolVideoNameAccepted(fileName)) throw StateError(kSchoolVideoWrongType);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("فایل ویدیو خوانده نشد."));
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = uploadAddress(fileHost_.isEmpty() ? AppConfig::fileBaseUrl() : fileHost_);
  options.headers.set(QStringLiteral("Accept-Language"), QStringLiteral("fa"));
  // The whole file is read into memory, which is why it can be closed before the request starts.
  options.body = MultipartForm().addFile(QStringLiteral("file"), fileName, file.readAll(), schoolVideoContentType(fileName));
  file.close();
  options.connectTimeout = 30s;
  options.sendTimeout = 600s;
  options.receiveTimeout = 120s;
  options.cancelToken = std::move(cancel);
  if (progress) {
    // Qt gives the bytes written so far as the total of a body it cannot rewind; the body is the
    // file and a few hundred bytes of part headers, so the file's size stands for the whole.
    const qint64 body = std::get<MultipartForm>(options.body).size();
    options.onSendProgress = [progress, body](qint64 sent, qint64 total) {
      const qint64 whole = std::max(total, body);
      // Guards the division when no size is known and caps the result at 1. With a body of 1000,
      // 250 sent with a total of 250 reports 0.25 rather than 1; 1020 sent with a total of 0 would
      // be 1.02 and is reported as 1.
      if (whole > 0) progress(std::min(1.0, double(sent) / double(whole)));
    };
  }
  HttpClient& client = client_;
  std::shared_ptr<HttpError> failed;
  HttpResponse response;
  try {
    response = co_await client.fetch(std::move(options));
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) {
    // A cancellation goes on as the HttpError it was, so the caller can tell it from a failed
    // upload; other HTTP errors become an ApiFailure with the upload's own sentence.
    if (failed->type() == HttpErrorType::Cancel) failed->raise();
    throw ApiFailure::fromDio(*failed, kSchoolVideoFailed);
  }
  const qint64 id = schoolUploadedFileId(response.data);
  co_return id;
}

}  // namespace brivel
