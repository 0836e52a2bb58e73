// Inside the role records only: the named readers of app/core/utils with the records' defaults
// (0, none) and the file host's address for a picture path. The rules themselves live in
// json_read.h and dates.h.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <type_traits>

#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel::role_json {

inline QJsonValue at(const QJsonObject& object, const QString& key) { return object.value(key); }
inline QJsonValue at(const QJsonObject& object, const char* key) { return object.value(QLatin1StringView(key)); }

inline JsonBytesValue at(const JsonBytesObject& object, const QString& key) { return object.value(key); }
inline JsonBytesValue at(const JsonBytesObject& object, const char* key) { return object.value(QLatin1StringView(key)); }

template <class V>
qint64 integer(const V& value) {
  // A whole number as sent is jsonInteger's answer as it stands (most ids and counts).
  if constexpr (std::is_same_v<V, JsonBytesValue>)
    if (value.isInteger()) return value.toInteger();
  return value.isUndefined() ? 0 : jsonInteger(value).value_or(0);
}
template <class V>
std::optional<QDateTime> date(const V& value) {
  QDateTime at = parseTehranWallClock(value);
  if (!at.isValid()) return std::nullopt;
  return at;
}
inline std::optional<QString> picture(const QJsonValue& value) {
  const std::optional<QString> path = jsonPicturePath(value);
  if (!path) return std::nullopt;
  return DioClient::fileUrl(*path);
}
// Present and not null.
template <class V>
bool given(const V& value) { return !value.isNull() && !value.isUndefined(); }
// jsonText, with no call for a value not sent (most optional texts are not) and a plain ASCII
// text made from its bytes without UTF-8 decoding.
inline QString sentText(const JsonBytesValue& value) {
  if (!given(value)) return {};
  if (const std::optional<QLatin1StringView> ascii = jsonAsciiText(value)) return ascii->isEmpty() ? QString() : QString(*ascii);
  return jsonText(value);
}
inline QString sentText(const QJsonValue& value) { return jsonText(value); }
// The map elements of a list key; a value that is present but not a list fails the record, as the
// back end's contract says.
QList<QJsonObject> objects(const QJsonObject& object, const QString& key);

}  // namespace brivel::role_json
