// The training school requests other areas use; the school panel adds its own.
#pragma once

#include <QCoroTask>

#include <optional>

#include "app/features/companion/domain/companion_school_reserve.h"

namespace brivel {

class HttpClient;

class CompanionSchoolRepository {
 public:
  // `client` (normally DioClient's) must outlive the repository.
  explicit CompanionSchoolRepository(HttpClient& client);

  // GET "/api/Provider/SchoolReserve/<id>"; none when the envelope refuses, the reply has no id,
  // or anything fails. Never throws.
  QCoro::Task<std::optional<CompanionSchoolReserve>> loadReserve(qint64 id);

 private:
  HttpClient& client_;
};

}  // namespace brivel
