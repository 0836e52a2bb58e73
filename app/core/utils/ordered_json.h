// Request bodies whose key order the server documents: QJsonObject always writes its keys sorted,
// so these write an object field by field in the order given.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace brivel {

struct OrderedJsonField {
  QString key;
  QByteArray raw;  // already written JSON
};

// One value written on its own, as it would appear inside a document.
QByteArray orderedJsonScalar(const QJsonValue& value);
OrderedJsonField orderedField(const char* key, const QJsonValue& value);
OrderedJsonField orderedField(const QString& key, const QJsonValue& value);
QByteArray orderedJsonObject(const QList<OrderedJsonField>& fields);
QByteArray orderedJsonArray(const QList<QByteArray>& items);

}  // namespace brivel
