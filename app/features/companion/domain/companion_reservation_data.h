// A service centre's reservation and the records around it: its pets, packages, pet-taxi trip,
// the team members who may take it, the slots it may move to, and what the result and reschedule
// sheets hand back. Values: built once by the reader, shared freely, never changed. The rules
// (payment, status, whether it may still be managed or moved, calls, debt, amounts) are getters
// computed from the fields on every call.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/reserves/domain/companion_reservation_mode.h"
#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/status/code_status.h"

namespace brivel {

enum class CompanionReservationPayment { paid, prepaid, unpaid, canceled };

struct CompanionPetTrip {
  double price = 0;
  bool isPaid = false;
  QString statusLabel;
  QString driverName;

  // "پتولان: …", the driver and the payment, joined by " · ".
  QString summary() const;
  bool operator==(const CompanionPetTrip&) const = default;
};

// Persian label to value, in the order shown.
using CompanionBookerInfo = QList<QPair<QString, QString>>;

struct CompanionReservation {
  static inline const QString kInAppCallPackage = QStringLiteral("تماس فوری داخل برنامه با مربی");
  static inline const QString kInAppVideoPackage = QStringLiteral("ویدیو کال فوری با مربی");

  qint64 id = 0;
  QString reserveCode;
  QString serviceName;
  std::optional<QString> coverPictureUrl;
  std::optional<QString> bookerPictureUrl;
  std::optional<QString> servicePictureUrl;
  QList<ReservePackageInfo> packages;
  BrivelAddressInfo address;
  QStringList packageNames;
  QList<CompanionReservationPet> pets;
  QString bookerName;
  QString bookerMobile;
  QString bookerEmail;
  std::optional<qint64> assigneeId;
  QString assigneeName;
  QString doDate;  // as sent
  QString doneDate;
  CompanionReservationMode mode = CompanionReservationMode::unknown;
  CompanionReservationPayment payment = CompanionReservationPayment::unpaid;
  QString stateName;
  QString operatorStateName;
  std::optional<QString> stateCode;
  std::optional<QString> operatorStateCode;
  bool isReserved = false;
  bool isCancel = false;
  std::optional<qint64> timeId;
  QString startTime;
  QString endTime;
  QString bookerDetail;
  CompanionBookerInfo bookerInfo;
  QString assistanceDetail;
  QString operatorDetail;
  QString cancelDetail;
  double packagePrice = 0;
  double prePaymentPrice = 0;
  double paymentPrice = 0;
  double walletPrice = 0;
  double discount = 0;
  double rebatePrice = 0;
  double operatorStuffPrice = 0;
  double operatorWagesPrice = 0;
  double operatorFinalPrice = 0;
  QString onlinePackageName;
  QString callStartDate;
  QString callEndDate;
  qint64 assistanceGroupId = 0;
  QString assistanceGroupName;
  std::optional<bool> userResponse;
  bool operatorUnpaid = false;
  double operatorUnpaidAmount = 0;
  QString operatorUnpaidDate;
  QString operatorDebtPaidDate;
  bool operatorDebtPaidByWallet = false;
  std::optional<CompanionPetTrip> petTrip;
  double totalPrice = 0;

  bool isCanceled() const;
  bool isCompleted() const;
  // One of five code names: cancelled, complete, paid, prepaid or registered.
  QString statusLabel() const;
  // codeStatus of statusLabel; always found.
  CodeStatus status() const;
  bool canManage() const { return isReserved && !isCompleted() && !isCanceled(); }
  bool canReschedule() const;
  bool isInAppVideo() const { return onlinePackageName == kInAppVideoPackage; }
  bool isInAppCall() const { return onlinePackageName == kInAppCallPackage || isInAppVideo(); }
  bool canJoinCall() const { return isInAppCall() && callEndDate.isEmpty() && !isCanceled(); }
  bool hasOpenDebt() const { return operatorUnpaid && operatorDebtPaidDate.isEmpty() && !isCanceled(); }
  double paidAmount() const;
  // What the customer paid before the result is recorded: online and from the wallet, else the
  // recorded prepayment (a reserve paid online often carries no prepayment figure of its own).
  double prepaidAmount() const;
  // Never below 0.
  double remainingAmount() const;

  // The payment state by the reserve's state codes, cancel flag and amounts.
  static CompanionReservationPayment paymentOf(bool cancelled, const std::optional<QString>& stateCode, bool isReserved,
                                               double packagePrice, double paymentPrice, double walletPrice);
};

struct CompanionReservationsResult {
  QList<CompanionReservation> items;
};

struct CompanionReservationAssignee {
  qint64 id = 0;
  QString name;
  QString expertise;
  std::optional<QString> pictureUrl;
  bool isAssigned = false;
};

struct CompanionRescheduleSlot {
  qint64 companionTimeId = 0;
  QString startTime;
  QString endTime;
  int remainingCapacity = 0;
  bool selectable = false;
  bool isCurrent = false;
  QString reason;
};

struct CompanionRescheduleDraft {
  QString date;  // "yyyy-MM-dd"
  qint64 companionTimeId = 0;
  QString reason;
};

struct CompanionRescheduleResult {
  QString message;
  bool tripMoved = false;
  bool userNotified = false;
};

struct CompanionReservationResultDraft {
  int operatorStateId = 0;
  qint64 operatorStuffPrice = 0;
  double operatorWagesPrice = 0;
  QString operatorDetail;
  bool operatorUnpaid = false;

  // Only a completed service with a positive amount can be left unpaid.
  bool canBeUnpaid() const;
};

}  // namespace brivel
