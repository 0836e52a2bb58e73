// The user's memberships in other providers' teams, and keeping the acting membership fresh
// when the server starts refusing requests made under it.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

class HttpClient;

class ProviderTeamRepository {
 public:
  // `client` must outlive the repository.
  explicit ProviderTeamRepository(HttpClient& client) : client_(client) {}

  // GET "/api/EndUser/ProviderMembership". A refused envelope or failed request throws
  // ApiFailure ("دریافت عضویتها انجام نشد." when the server gave no readable text).
  QCoro::Task<QList<ProviderMembership>> memberships();

 private:
  HttpClient& client_;
};

// Re-reads the memberships and re-enters the acting one with fresh data; when it is gone, acting
// ends and `goTo("/profiles")` runs. One run at a time; does nothing when not acting, or when the
// acting membership changed while the list loaded. Never fails.
QCoro::Task<void> refreshActingMembership(HttpClient& client, ProviderActing& acting, std::function<void(const QString&)> goTo);
// Over DioClient, ProviderActing and the router of the process: the client's forbidden hook.
QCoro::Task<void> refreshActingMembership();

}  // namespace brivel
