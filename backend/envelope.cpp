/*
 * Builds the JSON wrapper that ok() and failure() both put around their data, so accepted and
 * refused answers have the same four keys.
 */
#include "backend/envelope.h"

namespace brivel::backend {

QJsonObject envelope(bool success, const QJsonValue& data, const QString& message) {
  QJsonArray messages;
  // An empty message leaves "messages" an empty list and makes "message" null, not an empty
  // string.
  if (!message.isEmpty()) messages.append(QJsonObject{{QStringLiteral("item1"), message}, {QStringLiteral("item2"), QString()}});
  return QJsonObject{{QStringLiteral("isSuccess"), success},
                     {QStringLiteral("message"), message.isEmpty() ? QJsonValue() : QJsonValue(message)},
                     {QStringLiteral("messages"), messages},
                     {QStringLiteral("data"), data}};
}

HttpResponse ok(const QJsonValue& data, const QString& message) { return HttpResponse::json(200, envelope(true, data, message)); }

HttpResponse failure(int status, const QString& message, const QJsonValue& data) {
  return HttpResponse::json(status, envelope(false, data, message));
}

}  // namespace brivel::backend
