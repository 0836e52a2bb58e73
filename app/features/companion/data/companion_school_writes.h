// The training schools' own writes: a school saved, switched on or off and deleted, its picture
// uploaded, its gallery pictures added and removed. Each is sent at most once: a lost answer or a
// 5xx is settled by reading back what the server holds (settledWrite), and a write whose read-back
// failed too is read again before its next send. Failures follow CompanionSchoolRepository::send
// (a refusal StateError, a failed request ApiFailure, 403 with the school-account text).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"

namespace brivel {

class CompanionPansionRepository;
class CompanionSchoolRepository;
class HttpClient;

struct SchoolDraft {
  int id = 0;
  QString name;
  QString description;
  QString address;
  QString rules;
  int stateId = 0;
  int cityId = 0;
  double latitude = 0;
  double longitude = 0;
  std::optional<int> pictureId;

  bool operator==(const SchoolDraft&) const = default;
  // Latitude -90..90, longitude -180..180, not both 0.
  bool pointValid() const;
  // In the server's key order; "id" only for a saved school.
  QJsonObject body() const;
};

inline const QString kSchoolPointText = QStringLiteral("موقعیت مدرسه را روی نقشه مشخص کنید.");

class SchoolWrites {
 public:
  // `schools` serves the read-backs; the upload goes through the boarding repository's
  // three-host routine (`uploads`).
  SchoolWrites(std::shared_ptr<CompanionSchoolRepository> schools, std::shared_ptr<CompanionPansionRepository> uploads, HttpClient& client);

  // StateError kSchoolPointText before any request for a point out of range. A new school whose
  // answer was lost counts as saved when the account's list holds a school of that trimmed name
  // that was not there before the POST; an edit when the school reads back with the name sent.
  QCoro::Task<void> saveSchool(SchoolDraft draft);
  QCoro::Task<int> uploadSchoolPicture(QByteArray bytes, QString fileName);
  QCoro::Task<void> setSchoolActive(int id, bool active);
  QCoro::Task<void> deleteSchool(int id);
  QCoro::Task<void> addSchoolPicture(int schoolId, int pictureId);
  QCoro::Task<void> deleteSchoolPicture(int id, int schoolId);

 private:
  QCoro::Task<QSet<int>> schoolsNamed(QString name);

  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<CompanionPansionRepository> uploads_;
  HttpClient& client_;
  WriteDoubts doubts_;
};

}  // namespace brivel
