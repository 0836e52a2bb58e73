#include "app/features/provider_team/data/provider_team_repository.h"

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/router/app_router.h"

namespace brivel {

namespace {

const QString kMembershipsFailed = QStringLiteral("دریافت عضویتها انجام نشد.");

[[noreturn]] void raiseMembershipFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, kMembershipsFailed);
  }
}

// The rows of a reply: the list itself, or under "data", "list" or "items" at any depth.
QJsonArray rowsOf(QJsonValue node) {
  for (int level = 0; level < 4 && node.isObject(); ++level) {
    const QJsonObject o = node.toObject();
    for (const char* key : {"list", "items"})
      if (o.value(QLatin1String(key)).isArray()) return o.value(QLatin1String(key)).toArray();
    node = o.value(QStringLiteral("data"));
  }
  return node.isArray() ? node.toArray() : QJsonArray();
}

bool sameMembership(const std::optional<ProviderMembership>& a, const std::optional<ProviderMembership>& b) {
  if (!a || !b) return !a && !b;
  return a->providerId() == b->providerId() && a->providerUserId() == b->providerUserId();
}

bool refreshRunning = false;

}  // namespace

QCoro::Task<QList<ProviderMembership>> ProviderTeamRepository::memberships() {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await client_.get(QStringLiteral("/api/EndUser/ProviderMembership"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseMembershipFailure(failure);
  if (response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false))
    throw ApiFailure::fromResponse(response, kMembershipsFailed);
  QList<ProviderMembership> out;
  for (const QJsonValue& row : rowsOf(response.data))
    if (row.isObject()) out.append(ProviderMembership::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> refreshActingMembership(HttpClient& client, ProviderActing& acting, std::function<void(const QString&)> goTo) {
  if (!acting.isActing() || refreshRunning) co_return;
  refreshRunning = true;
  const std::optional<ProviderMembership> before = acting.membership();
  try {
    ProviderTeamRepository repository(client);
    const QList<ProviderMembership> fresh = co_await repository.memberships();
    if (sameMembership(before, acting.membership())) {
      std::optional<ProviderMembership> match;
      for (const ProviderMembership& m : fresh)
        if (m.providerId() == before->providerId()) {
          match = m;
          break;
        }
      if (match) {
        acting.enter(match);
      } else {
        acting.exit();
        if (goTo) goTo(QStringLiteral("/profiles"));
      }
    }
  } catch (...) {
    // A failed refresh keeps the membership as it was; the next refusal tries again.
  }
  refreshRunning = false;
}

QCoro::Task<void> refreshActingMembership() {
  return refreshActingMembership(DioClient::instance().httpClient(), ProviderActing::instance(),
                                 [](const QString& location) { AppRouter::router().go(location); });
}

}  // namespace brivel
