// Onboarding requests: the look-ups only the request form needs (the user's mobile, store types,
// neighbourhoods), the general ones through the boarding repository, and the post itself.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "app/features/auth/domain/application_request.h"
#include "app/features/companion/data/companion_pansion_repository.h"

namespace brivel {

class HttpClient;

class ApplicationRequestRepository {
 public:
  // Over DioClient::instance's client and the configured file host.
  ApplicationRequestRepository();
  explicit ApplicationRequestRepository(HttpClient& client, QUrl fileHost = {});

  // States, cities and the picture upload.
  CompanionPansionRepository& pansion() { return pansion_; }

  // The signed-in user's mobile, trimmed; empty on any failure.
  QCoro::Task<QString> currentMobile();
  // Active store types; empty on any failure, also when one id is not a number.
  QCoro::Task<QList<CompanionLookupOption>> loadStoreTypes();
  // Empty at once for a city id below 1, and on any failure.
  QCoro::Task<QList<CompanionLookupOption>> loadNeighborhoods(int cityId);
  // Posts the payload without its null values to the kind's endpoint. Throws ApiFailure unless the
  // reply says "isSuccess" true.
  QCoro::Task<void> submit(RequestKind kind, RequestPayload payload);

 private:
  HttpClient& client_;
  CompanionPansionRepository pansion_;
};

}  // namespace brivel
