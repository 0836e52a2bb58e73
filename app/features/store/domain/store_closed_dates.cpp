/*
 * Formats dates as the day keys used in requests, reads a reply's closed days into a set of such
 * keys, and splits long date lists into request-sized pieces.
 */
#include "app/features/store/domain/store_closed_dates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brivel {

QString closedDateKey(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QSet<QString> readClosedDates(const QJsonValue& body) {
  if (!body.isObject()) return {};
  const QJsonObject map = body.toObject();
  const QJsonValue data = map.contains(QLatin1StringView("data")) ? map.value(QLatin1StringView("data")) : map.value(QLatin1StringView("Data"));
  QSet<QString> dates;
  for (const QJsonValue& element : data.toArray()) {
    QString text;
    if (element.isString()) text = element.toString();
    else if (element.isDouble()) text = QString::number(element.toDouble());
    else if (element.isBool()) text = element.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (element.isNull()) text = QStringLiteral("null");
    else if (element.isObject()) text = QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
    else if (element.isArray()) text = QString::fromUtf8(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
    // The set folds two times on one day into one entry. Elements that are not strings are kept as
    // their text instead of being rejected.
    dates.insert(text.left(10));
  }
  return dates;
}

QList<QStringList> closedDateChunks(const QStringList& dates) {
  QList<QStringList> chunks;
  // 32 dates give pieces of 31 and 1, as mid stops at the list's end. An empty list gives no
  // piece, so no piece is empty.
  for (qsizetype at = 0; at < dates.size(); at += kClosedDatesChunk) chunks.append(dates.mid(at, kClosedDatesChunk));
  return chunks;
}

}  // namespace brivel
