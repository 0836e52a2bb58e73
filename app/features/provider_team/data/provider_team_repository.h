// The user's memberships in other providers' teams, and keeping the acting membership fresh
// when the server starts refusing requests made under it.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QJsonArray>
#include <QString>

#include <functional>

#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

class HttpClient;

// An invitation the signed-in user received to become an admin of another provider.
struct ProviderInvite {
  int id = 0;
  QString providerName;
  QString roleName;

  static ProviderInvite fromJson(const QJsonObject& row);
};

class ProviderTeamRepository {
 public:
  // `client` must outlive the repository.
  explicit ProviderTeamRepository(HttpClient& client) : client_(client) {}

  // GET "/api/EndUser/ProviderMembership". A refused envelope or failed request throws
  // ApiFailure ("دریافت عضویتها انجام نشد." when the server gave no readable text).
  QCoro::Task<QList<ProviderMembership>> memberships();
  // GET "/api/EndUser/ProviderUserInvite" ("دریافت دعوتها انجام نشد." as the fallback text).
  QCoro::Task<QList<ProviderInvite>> invites();
  // PUT "/api/EndUser/ProviderUserInvite?id=&accept=" ("پاسخ به دعوت انجام نشد.").
  QCoro::Task<void> answerInvite(int id, bool accept);

 private:
  QCoro::Task<QJsonArray> rows(QString path, QString fallback);

  HttpClient& client_;
};

// Re-reads the memberships and re-enters the acting one with fresh data; when it is gone, acting
// ends and `goTo("/profiles")` runs. One run at a time; does nothing when not acting, or when the
// acting membership changed while the list loaded. Never fails.
QCoro::Task<void> refreshActingMembership(HttpClient& client, ProviderActing& acting, std::function<void(const QString&)> goTo);

}  // namespace brivel
