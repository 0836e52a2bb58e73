/*
 * Sends the inbox requests and turns a refusal inside an answered request into an exception. Each
 * response passes through ensureSuccess() before its content is used or dropped, so callers see a
 * refusal as a throw and not as an empty result.
 */
#include "app/core/notifications/data/notification_inbox_repository.h"

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

const QString kInbox = QStringLiteral("/api/EndUser/notifications");

// A body that is no object becomes an empty one. It therefore passes as not refused, and fetch()
// builds its page from an empty object.
QJsonObject asMap(const QJsonValue& body) { return body.isObject() ? body.toObject() : QJsonObject(); }

// Only an explicit "isSuccess": false is a refusal.
QJsonObject ensureSuccess(const HttpResponse& response) {
  const QJsonObject map = asMap(response.data);
  // A missing flag is undefined and the text "false" is a string; neither equals the boolean, so
  // both pass.
  if (map.value(QLatin1String("isSuccess")) == QJsonValue(false)) throw StateError(ApiFailure::fromResponse(response).message());
  return map;
}

}  // namespace

NotificationInboxRepository::NotificationInboxRepository(HttpClient& client) : client_(client) {}

NotificationInboxRepository::NotificationInboxRepository() : client_(DioClient::instance().httpClient()) {}

QCoro::Task<BrivelInboxPage> NotificationInboxRepository::fetch(int pageSize, int pageIndex, bool unreadOnly) {
  const QueryItems query{{QStringLiteral("pageIndex"), QString::number(pageIndex)},
                         {QStringLiteral("pageSize"), QString::number(pageSize)},
                         {QStringLiteral("unreadOnly"), unreadOnly ? QStringLiteral("true") : QStringLiteral("false")}};
  const HttpResponse response = co_await client_.get(kInbox, query);
  const QJsonObject map = ensureSuccess(response);
  const QJsonObject data = asMap(map.value(QLatin1String("data")));
  // Without a filled "data" object the envelope itself is read as the page, so {"list": [...]} at
  // the top level works too.
  co_return BrivelInboxPage::fromJson(data.isEmpty() ? map : data);
}

QCoro::Task<void> NotificationInboxRepository::markRead(qint64 id) {
  if (id <= 0) co_return;
  const HttpResponse response = co_await client_.post(kInbox + QLatin1Char('/') + QString::number(id) + QStringLiteral("/read"));
  // Called for its throw alone; the returned object is not needed.
  ensureSuccess(response);
}

QCoro::Task<void> NotificationInboxRepository::markAllRead() {
  const HttpResponse response = co_await client_.post(kInbox + QStringLiteral("/read-all"));
  ensureSuccess(response);
}

}  // namespace brivel
