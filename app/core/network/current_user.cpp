/*
 * Fetches the signed-in user's record and unpacks the account envelope. A response is first tested
 * for refusal, then reduced to its payload, and the payload must hold a positive user id before
 * the caller sees it. Message texts and the id go through the same value-to-text conversion, so
 * both accept several JSON types.
 */
#include "app/core/network/current_user.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

QJsonObject asMap(const QJsonValue& body) { return body.isObject() ? body.toObject() : QJsonObject(); }

}  // namespace

QString accountTextForm(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // A whole number such as 42.0 gives "42". Others get 17 significant digits, enough to
      // restore the same double, so 0.1 reads "0.10000000000000001".
      if (const auto whole = exactInteger(d)) return QString::number(*whole);
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
      return {};
  }
}

std::optional<QString> accountFirstMessage(const QJsonValue& messages) {
  if (!messages.isArray() || messages.toArray().isEmpty()) return std::nullopt;
  const QJsonValue first = messages.toArray().first();
  if (first.isNull() || first.isUndefined()) return std::nullopt;
  if (first.isObject()) {
    // With an empty "item1" and "item2" of "x" the result is "x"; if neither is a non-empty text,
    // the whole object becomes compact JSON below.
    for (const char* key : {"item1", "item2"}) {
      const QJsonValue item = first.toObject().value(QLatin1String(key));
      if (item.isString() && !item.toString().isEmpty()) return item.toString();
    }
  }
  // An empty text would make a blank message; the caller's fallback says more.
  const QString text = accountTextForm(first);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QJsonObject accountPayload(const QJsonValue& body) {
  if (!body.isObject()) return {};
  const QJsonValue data = body.toObject().value(QLatin1String("data"));
  // A null or list "data" does not count, so the caller then gets the whole body, envelope fields
  // included.
  if (data.isObject()) return data.toObject();
  return body.toObject();
}

QJsonObject accountPayloadOrThrow(const QJsonValue& body, const QString& fallback) {
  // The comparison is by type too: a missing "isSuccess", a 0 or the text "false" is no refusal. A
  // body that is no object also passes and yields an empty payload.
  if (asMap(body).value(QLatin1String("isSuccess")) == QJsonValue(false))
    throw ApiException(accountFirstMessage(asMap(body).value(QLatin1String("messages"))).value_or(fallback));
  return accountPayload(body);
}

QCoro::Task<QJsonObject> fetchCurrentUserRecord(HttpClient& transport) {
  const HttpResponse response = co_await transport.get(kCurrentUserPath);
  const QJsonObject record = accountPayloadOrThrow(response.data, QStringLiteral("دریافت اطلاعات حساب انجام نشد."));
  QJsonValue id = record.value(QLatin1String("userId"));
  // Only a missing or null "userId" falls back to "id"; a 0 or an empty text stays and is refused
  // below.
  if (id.isNull() || id.isUndefined()) id = record.value(QLatin1String("id"));
  bool ok = false;
  // Going through text lets both 42 and "42" pass, while 42.5 fails to parse.
  const qint64 parsed = accountTextForm(id).trimmed().toLongLong(&ok);
  if (!ok || parsed <= 0) throw StateError(QStringLiteral("هویت حساب کاربری دریافت نشد؛ دوباره تلاش کنید."));
  co_return record;
}

}  // namespace brivel
