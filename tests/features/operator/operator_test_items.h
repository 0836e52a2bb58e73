// Reserve items built by hand for the desk's pure tests.
#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

#include "app/core/utils/dates.h"
#include "app/features/operator/domain/operator_records.h"

namespace brivel::test {

inline QDateTime tehran(int y, int m, int d, int h, int min = 0, int sec = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, sec), Qt::OffsetFromUTC, kTehranOffsetSeconds);
}

inline OperatorReserveItem datedItem(qint64 id, std::optional<QDateTime> reserveDate = std::nullopt, QString createDate = {}) {
  OperatorReserveItem item;
  item.id = id;
  item.reserveDate = reserveDate;
  item.createDate = std::move(createDate);
  // As the reader leaves it: the text and its reading.
  if (const QDateTime at = parseTehranWallClock(item.createDate); at.isValid()) item.createdAt = at;
  return item;
}

inline QList<qint64> idsOf(const QList<OperatorReserveItem>& items) {
  QList<qint64> ids;
  for (const OperatorReserveItem& i : items) ids.append(i.id);
  return ids;
}

}  // namespace brivel::test
