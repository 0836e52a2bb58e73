#include "app/features/provider_team/data/provider_team_repository.h"

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

const QString kMembershipsFailed = QStringLiteral("دریافت عضویتها انجام نشد.");

const QString kInvitesFailed = QStringLiteral("دریافت دعوتها انجام نشد.");
const QString kAnswerFailed = QStringLiteral("پاسخ به دعوت انجام نشد.");
const QString kInvitePath = QStringLiteral("/api/EndUser/ProviderUserInvite");

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseTeamFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, fallback);
  }
}

bool refused(const HttpResponse& response) {
  return response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false);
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
  return a->providerId() == b->providerId();
}

bool refreshRunning = false;

}  // namespace

ProviderInvite ProviderInvite::fromJson(const QJsonObject& row) {
  ProviderInvite invite;
  invite.id = int(jsonInteger(row, {"id", "providerUserId"}).value_or(0));
  invite.providerName = jsonText(row, {"providerName"}, QStringLiteral("یک ارائهدهنده"));
  invite.roleName = jsonText(row, {"roleName", "providerUserRoleName"});
  return invite;
}

QCoro::Task<QJsonArray> ProviderTeamRepository::rows(QString path, QString fallback) {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await client_.get(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseTeamFailure(failure, fallback);
  if (refused(response)) throw ApiFailure::fromResponse(response, fallback);
  co_return rowsOf(response.data);
}

QCoro::Task<QList<ProviderMembership>> ProviderTeamRepository::memberships() {
  QList<ProviderMembership> out;
  const QJsonArray list = co_await rows(QStringLiteral("/api/EndUser/ProviderMembership"), kMembershipsFailed);
  for (const QJsonValue& row : list)
    if (row.isObject()) out.append(ProviderMembership::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<QList<ProviderInvite>> ProviderTeamRepository::invites() {
  QList<ProviderInvite> out;
  const QJsonArray list = co_await rows(kInvitePath, kInvitesFailed);
  for (const QJsonValue& row : list)
    if (row.isObject()) out.append(ProviderInvite::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> ProviderTeamRepository::answerInvite(int id, bool accept) {
  const QueryItems query{{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("accept"), accept ? QStringLiteral("true") : QStringLiteral("false")}};
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await client_.put(kInvitePath, {}, query);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseTeamFailure(failure, kAnswerFailed);
  if (refused(response)) throw ApiFailure::fromResponse(response, kAnswerFailed);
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

}  // namespace brivel
