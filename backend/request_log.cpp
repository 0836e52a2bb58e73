/*
 * Reads a logged request back for tests: single query values, the body as JSON, or the whole entry
 * as one JSON object. Each call works from the stored fields and changes nothing.
 */
#include "backend/request_log.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brivel::backend {

QString LoggedRequest::queryValue(const QString& key) const {
  for (const auto& [k, v] : query) {
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return {};
}

QJsonValue LoggedRequest::json() const {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  // A failed parse leaves a document that is neither object nor array, so it ends here, as an
  // empty body does.
  return QJsonValue(QJsonValue::Undefined);
}

QJsonObject LoggedRequest::toJson() const {
  QJsonObject queryJson;
  for (const auto& [k, v] : query) {
    // The first value of a repeated key stays: "a=1&a=2" gives "1". Keys differing in letter case
    // remain separate entries here, unlike in queryValue.
    if (!queryJson.contains(k)) queryJson.insert(k, v);
  }
  QJsonObject headersJson;
  // insert replaces, so of headers with the same spelling the last one stays.
  for (const auto& [name, value] : headers) headersJson.insert(QString::fromLatin1(name), QString::fromUtf8(value));
  QJsonObject o{{QStringLiteral("seq"), seq},
                {QStringLiteral("origin"), originName(origin)},
                {QStringLiteral("method"), QString::fromLatin1(method)},
                {QStringLiteral("path"), path},
                {QStringLiteral("query"), queryJson},
                {QStringLiteral("headers"), headersJson},
                {QStringLiteral("at"), atMs},
                {QStringLiteral("status"), status},
                {QStringLiteral("dropped"), dropped},
                {QStringLiteral("faultId"), faultId}};
  // Text bodies as text; anything else (a picture in a form) as base64.
  const QString text = QString::fromUtf8(body);
  // Invalid UTF-8 decodes to replacement characters, which encode to other bytes: a single 0xFF
  // comes back as three. Only a body that survives the round trip is stored as text.
  if (text.toUtf8() == body) {
    o.insert(QStringLiteral("body"), text);
  } else {
    o.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(body.toBase64()));
  }
  return o;
}

}  // namespace brivel::backend
