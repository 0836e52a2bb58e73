// The seller's closed days: dates as the back end exchanges them ("yyyy-MM-dd"), the changeable
// window from Tehran's today, and the reader of the closed set.
#pragma once

#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brivel {

// At most this many dates go in one request.
inline constexpr int kClosedDatesChunk = 31;
// The last changeable day is this many days after today.
inline constexpr int kClosedDatesWindowDays = 90;

QString closedDateKey(QDate date);

// The closed dates of a GET's body: its "data" (else "Data") list, each element's text cut to its
// first 10 characters, so a date-time names its day; anything else gives none.
QSet<QString> readClosedDates(const QJsonValue& body);

// `dates` in requests of at most kClosedDatesChunk, in the order given.
QList<QStringList> closedDateChunks(const QStringList& dates);

}  // namespace brivel
