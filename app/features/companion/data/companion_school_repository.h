// The training school requests other areas use; the school panel adds its own.
#pragma once

#include <QCoroTask>

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "app/core/network/http/http_types.h"

#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/companion_school_settlement.h"

namespace brivel {

class HttpClient;

class CompanionSchoolRepository {
 public:
  // `client` (normally DioClient's) must outlive the repository.
  explicit CompanionSchoolRepository(HttpClient& client);

  // GET "/api/Provider/SchoolReserve/<id>"; none when the envelope refuses, the reply has no id,
  // or anything fails. Never throws.
  QCoro::Task<std::optional<CompanionSchoolReserve>> loadReserve(qint64 id);

  // One training school as its panel's chrome shows it: GET "/api/Provider/School/<id>". A school
  // the direct read refuses (403, 404) is looked up in the account's school list. StateError
  // "مدرسه پیدا نشد." for an empty answer; the read's failure when the list does not hold the
  // school either.
  QCoro::Task<CompanionSchool> loadSchool(int id);

  // Every settlement of `path` with `query`, 100 a page (at most 50 pages), until an empty page,
  // the total ("totalCount" of the body or of its "data"), or without a total a short page.
  // ApiFailure for a refused page; the client's failure for a failed one.
  QCoro::Task<QList<SchoolSettlement>> loadSettlements(QString path = QStringLiteral("/api/Provider/SchoolSettlement"), QueryItems query = {});

 private:
  HttpClient& client_;
};

// A school record as the back end sends it.
CompanionSchool companionSchoolFromJson(const QJsonObject& row);

}  // namespace brivel
