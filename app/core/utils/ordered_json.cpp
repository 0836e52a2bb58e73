/*
 * Joins pieces of JSON that are already written: orderedJsonObject and orderedJsonArray copy raw
 * bytes as they stand, so one's result can serve as a field or item of the other.
 */
#include "app/core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brivel {

QByteArray orderedJsonScalar(const QJsonValue& value) {
  // QJsonDocument takes only a list or object at its top, so the value is wrapped in a list and
  // both brackets are cut off.
  const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return list.mid(1, list.size() - 2);
}

OrderedJsonField orderedField(const char* key, const QJsonValue& value) { return {QLatin1String(key), orderedJsonScalar(value)}; }

OrderedJsonField orderedField(const QString& key, const QJsonValue& value) { return {key, orderedJsonScalar(value)}; }

QByteArray orderedJsonObject(const QList<OrderedJsonField>& fields) {
  QByteArray out("{");
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += orderedJsonScalar(fields[i].key) + ':' + fields[i].raw;
  }
  return out + '}';
}

QByteArray orderedJsonArray(const QList<QByteArray>& items) {
  QByteArray out("[");
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out + ']';
}

}  // namespace brivel
