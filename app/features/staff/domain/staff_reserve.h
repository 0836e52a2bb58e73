// One reserve an owner entrusted to the signed-in staff member, as the staff desk reads it: the
// few fields its lists, counters and filters need, and the whole row, which the role's own reserve
// record is built from when the reserve is drawn or opened.
//
// Dates are Tehran time (parseTehranWallClock). A row without a readable "doDate" has no date: it
// is never today's, completable or joinable, sorts after every dated reserve and is counted on no
// day of the chart.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

struct StaffReserve {
  static inline const QString kDefaultBooker = QStringLiteral("مشتری بریول");

  StaffKind kind = StaffKind::clinic;
  qint64 id = 0;
  QString reserveCode;
  QString bookerName;  // never empty: "مشتری بریول" when the row has none
  QString bookerMobile;
  QString petName;
  QString serviceName;
  std::optional<QDateTime> doDate;
  int status = 0;         // 0 unpaid, 1 paid, 2 done
  int ownerDecision = 0;  // 1 waiting for the owner, 3 rejected, 4 expired; 0 and 2 proceed
  bool isCancel = false;  // only the JSON value true
  int mode = 0;           // 37 online
  std::optional<QDateTime> callEndDate;
  std::optional<QDateTime> completedAt;
  QJsonObject raw;

  static StaffReserve fromJson(StaffKind kind, const QJsonObject& row);

  bool proceeds() const { return ownerDecision == 0 || ownerDecision == 2; }
  bool isToday(const QDateTime& now) const;
  bool canChat() const;
  bool canJoinCall(const QDateTime& now) const;
  bool canComplete(const QDateTime& now) const;
};

// Newest "doDate" first, undated ones last; stable.
void sortStaffReserves(QList<StaffReserve>& reserves);

}  // namespace brivel
