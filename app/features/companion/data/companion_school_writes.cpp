/*
 * Builds each school write from a function that sends the request, a `holds` coroutine that reads
 * the server back to see whether the change is there, and a text key naming the change.
 * schoolSettledRequest ties these together and the repository's send runs the result. The writes
 * share doubts_, where a key's prefix ("edit/", "delete/") keeps different changes to one id
 * apart. The picture upload takes another way, through the boarding repository. The object must
 * outlive its pending writes, because they hold a pointer to doubts_.
 */
#include "app/features/companion/data/companion_school_writes.h"

#include <QJsonValue>
#include <QVariant>

#include <cmath>

#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"

namespace brivel {
namespace {

const QString kSchoolPath = QStringLiteral("/api/Provider/School");
const QString kPicturePath = QStringLiteral("/api/Provider/SchoolPicture");

}  // namespace

// NaN is tested first because the range comparisons are false for it and would let it through. The
// pair (0, 0) is what an untouched draft holds and counts as no point, while latitude 0 with
// longitude 30 is accepted.
bool SchoolDraft::pointValid() const {
  if (std::isnan(latitude) || std::isnan(longitude)) return false;
  if (latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) return false;
  return !(latitude == 0 && longitude == 0);
}

QJsonObject SchoolDraft::body() const {
  // QJsonObject sorts its keys; the server reads them by name.
  QJsonObject body;
  if (id > 0) body.insert(QStringLiteral("id"), id);
  body.insert(QStringLiteral("name"), name.trimmed());
  body.insert(QStringLiteral("discription"), description.trimmed());
  body.insert(QStringLiteral("addressValue"), address.trimmed());
  body.insert(QStringLiteral("regulations"), rules.trimmed());
  body.insert(QStringLiteral("stateId"), stateId);
  body.insert(QStringLiteral("cityId"), cityId);
  // x is the longitude and y the latitude: latitude 35.5 and longitude 51.25 give {"x": 51.25,
  // "y": 35.5}.
  body.insert(QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), longitude}, {QStringLiteral("y"), latitude}});
  body.insert(QStringLiteral("pictureId"), pictureId ? QJsonValue(*pictureId) : QJsonValue(QJsonValue::Null));
  return body;
}

SchoolWrites::SchoolWrites(std::shared_ptr<CompanionSchoolRepository> schools, std::shared_ptr<CompanionPansionRepository> uploads, HttpClient& client)
    : schools_(std::move(schools)), uploads_(std::move(uploads)), client_(client) {}

// Only the listed name is trimmed here, so the caller must pass `name` already trimmed; a padded
// one would match nothing.
QCoro::Task<QSet<int>> SchoolWrites::schoolsNamed(QString name) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const QList<CompanionSchool> list = co_await schools->loadSchoolList();
  QSet<int> ids;
  for (const CompanionSchool& school : list)
    if (school.name.trimmed() == name) ids.insert(school.id);
  co_return ids;
}

QCoro::Task<void> SchoolWrites::saveSchool(SchoolDraft draft) {
  if (!draft.pointValid()) throw StateError(kSchoolPointText);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  const QJsonValue body(draft.body());
  const QString name = draft.name.trimmed();
  if (draft.id < 1) {
    const QString key = QStringLiteral("create/") + name;
    // Which schools of that name exist before the POST: a read-back finds only a new one. A doubt
    // keeps the ids of its own first send.
    QSet<int> before;
    // Example: school 4 has the name, the POST's answer is lost and the server has stored school
    // 9. A fresh snapshot would be {4, 9} and hide the new school; the remembered {4} leaves 9 as
    // the difference, so the retry finds it.
    if (doubts_.contains(key)) {
      for (const QVariant& id : doubts_.memo(key).toList()) before.insert(id.toInt());
    } else {
      before = co_await schoolsNamed(name);
    }
    QVariantList memo;
    for (const int id : before) memo.append(id);
    // Captures live in the closure, not in the coroutine's frame, so the function object has to
    // stay alive until the read it started has finished.
    std::function<QCoro::Task<bool>()> holds = [this, name, before]() -> QCoro::Task<bool> {
      const QSet<int> now = co_await schoolsNamed(name);
      co_return !(now - before).isEmpty();
    };
    // A function rather than a started request, because an open doubt is read before anything goes
    // out.
    std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.post(kSchoolPath, body); };
    std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, key, memo);
  co_await schools->send(std::move(request), QStringLiteral("ثبت مدرسه انجام نشد."));
    co_return;
  }
  // An edit holds when the school reads back with every field it sent.
  const int id = draft.id;
  std::function<QCoro::Task<bool>()> holds = [schools, draft]() -> QCoro::Task<bool> {
    const CompanionSchool held = co_await schools->loadSchool(draft.id);
    // The draft's texts are trimmed as in body(), since the server was sent the trimmed form and a
    // padded name would not equal it.
    co_return held.name == draft.name.trimmed() && held.address == draft.address.trimmed() && held.description == draft.description.trimmed() &&
        held.regulations == draft.rules.trimmed() && held.stateId == draft.stateId && held.cityId == draft.cityId && held.pictureId == draft.pictureId;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kSchoolPath, body); };
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("edit/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("ذخیره\u200cی مدرسه انجام نشد."));
}

QCoro::Task<int> SchoolWrites::uploadSchoolPicture(QByteArray bytes, QString fileName) {
  std::shared_ptr<CompanionPansionRepository> uploads = uploads_;
  // No read-back and no key in doubts_ here: the boarding routine does the whole upload and its
  // result is returned unchanged.
  co_return co_await uploads->uploadPansionPicture(std::move(bytes), std::move(fileName),
                                                   CompanionPansionRepository::UploadTexts{QStringLiteral("آپلود تصویر ناموفق بود."), QString()});
}

QCoro::Task<void> SchoolWrites::setSchoolActive(int id, bool active) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  const QJsonValue body(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}});
  // A school missing from the list counts as not changed. The key leaves out the target state, so
  // after a doubtful switch-on of school 7 a switch-off meets the same doubt, and this read tests
  // for the newly asked state.
  std::function<QCoro::Task<bool>()> holds = [schools, id, active]() -> QCoro::Task<bool> {
    const QList<CompanionSchool> list = co_await schools->loadSchoolList();
    for (const CompanionSchool& school : list)
      if (school.id == id) co_return school.active == active;
    co_return false;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(QStringLiteral("/api/Provider/SchoolActive"), body); };
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("active/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("تغییر وضعیت مدرسه انجام نشد."));
}

QCoro::Task<void> SchoolWrites::deleteSchool(int id) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  // Here absence is the success: the write holds once the id is gone from the list, an empty list
  // included. A failed list read throws instead of returning true, so it cannot pass for a
  // deletion.
  std::function<QCoro::Task<bool>()> holds = [schools, id]() -> QCoro::Task<bool> {
    const QList<CompanionSchool> list = co_await schools->loadSchoolList();
    for (const CompanionSchool& school : list)
      if (school.id == id) co_return false;
    co_return true;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, id]() {
    return client.del(kSchoolPath, RequestBody(), QueryItems{{QStringLiteral("id"), QString::number(id)}});
  };
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("delete/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("حذف مدرسه انجام نشد."));
}

QCoro::Task<void> SchoolWrites::addSchoolPicture(int schoolId, int pictureId) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  QJsonObject fields;
  // A new gallery entry goes out with id 0. The read-back looks for the picture's id instead, as
  // the entry's own is not known yet.
  fields.insert(QStringLiteral("id"), 0);
  fields.insert(QStringLiteral("schoolId"), schoolId);
  fields.insert(QStringLiteral("pictureId"), pictureId);
  fields.insert(QStringLiteral("label"), QString());
  const QJsonValue body(fields);
  std::function<QCoro::Task<bool>()> holds = [schools, schoolId, pictureId]() -> QCoro::Task<bool> {
    const QList<SchoolPictureItem> pictures = co_await schools->loadSchoolPictures(schoolId);
    for (const SchoolPictureItem& picture : pictures)
      if (picture.pictureId == pictureId) co_return true;
    co_return false;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.post(kPicturePath, body); };
  // Both ids are in the key, so one picture added to two schools gives two separate doubts, such
  // as "picture/7/12" and "picture/8/12".
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("picture/%1/%2").arg(schoolId).arg(pictureId));
  co_await schools->send(std::move(request), QStringLiteral("افزودن تصویر به گالری انجام نشد."));
}

// `id` is the gallery entry's, not the picture's. The DELETE names the entry alone; `schoolId`
// tells the read-back which gallery to load.
QCoro::Task<void> SchoolWrites::deleteSchoolPicture(int id, int schoolId) {
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  HttpClient& client = client_;
  std::function<QCoro::Task<bool>()> holds = [schools, schoolId, id]() -> QCoro::Task<bool> {
    const QList<SchoolPictureItem> pictures = co_await schools->loadSchoolPictures(schoolId);
    for (const SchoolPictureItem& picture : pictures)
      if (picture.id == id) co_return false;
    co_return true;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, id]() {
    return client.del(kPicturePath, RequestBody(), QueryItems{{QStringLiteral("id"), QString::number(id)}});
  };
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(send), std::move(holds), &doubts_, QStringLiteral("unpicture/%1").arg(id));
  co_await schools->send(std::move(request), QStringLiteral("حذف تصویر انجام نشد."));
}

}  // namespace brivel
