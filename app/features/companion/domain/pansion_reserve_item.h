// A boarding reserve: a stay (nights, "fromDate" to "toDate") or a day-care visit (a day in
// "schoolCreateDate", hours in "startTime" to "endTime") at one of the centre's boarding centres,
// with the status the panel shows for it. The reserve completion reads its ids and amounts.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "app/core/status/companion_status_kind.h"

namespace brivel {

struct PansionReserveItem {
  qint64 id = 0;
  qint64 pansionId = 0;
  QString pansionName;
  QString customerName;
  QString customerMobile;
  qint64 petId = 0;
  QString petName;
  QString petBreed;
  double price = 0;  // "price", else "totalPrice"
  double walletPrice = 0;
  double paymentPrice = 0;
  double discount = 0;  // "discount", else "rebatePrice"
  bool isReserved = false;
  bool isCancel = false;
  std::optional<QString> cancelDetail;  // untrimmed
  QString startTime;
  QString endTime;
  QString fromDate;
  QString toDate;
  std::optional<QString> statusCode;  // the derived code name; none for an unknown status id
  QString statusTitle;
  CompanionStatusKind statusKind = CompanionStatusKind::progress;
  bool isSchool = false;
  QString reserveCode;
  // 1 waits for the centre; 3 rejected by it; 4 expired unanswered; 0 and 2 nothing pending.
  int ownerDecision = 0;
  QString ownerApprovalDeadline;
  QString ownerDecisionReason;
  QJsonObject raw;

  bool awaitingOwner() const { return ownerDecision == 1 && !isCancel; }
  bool isDaycare() const;
  bool isComplete() const;
  // Paid, live, not completed and nothing pending or decided by the centre.
  bool canCancel() const;

  // Every field of a row, the status derived; amounts as numbers or numeric texts.
  static PansionReserveItem fromJson(const QJsonObject& row);
  // An unpaid booking nobody has to decide on: the list leaves it out.
  bool hiddenFromList() const;
};

}  // namespace brivel
