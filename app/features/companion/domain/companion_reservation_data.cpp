/*
 * Derives what a reservation shows from its raw codes, flags and amounts: payment stage, status
 * code, whether it can be rescheduled, and the paid and remaining sums. Cancellation outranks
 * completion, and completion outranks the payment stage. The amount methods build on each other,
 * with remainingAmount starting from paidAmount.
 */
#include "app/features/companion/domain/companion_reservation_data.h"

namespace brivel {
namespace {

const QString kCancelled = QStringLiteral("OperatorState_Cancelled");
const QString kOperatorComplete = QStringLiteral("OperatorState_Complete");
const QString kRegistered = QStringLiteral("CompanianReserveState_Registered");
const QString kPrePaid = QStringLiteral("CompanianReserveState_PrePaid");
const QString kPaid = QStringLiteral("CompanianReserveState_Paid");
const QString kComplete = QStringLiteral("CompanianReserveState_Complete");

}  // namespace

QString CompanionPetTrip::summary() const {
  const QString status = statusLabel.isEmpty() ? QStringLiteral("ثبت\u200cشده") : statusLabel;
  const QString driver = driverName.isEmpty() ? QStringLiteral("در انتظار راننده") : driverName;
  return QStringLiteral("پتولان: ") + status + QStringLiteral(" · ") + QStringLiteral("راننده: ") + driver + QStringLiteral(" · ") +
         (isPaid ? QStringLiteral("پرداخت\u200cشده") : QStringLiteral("پرداخت\u200cنشده"));
}

CompanionReservationPayment CompanionReservation::paymentOf(bool cancelled, const std::optional<QString>& stateCode, bool isReserved,
                                                            double packagePrice, double paymentPrice, double walletPrice) {
  if (cancelled) return CompanionReservationPayment::canceled;
  // State codes come before amounts, and an absent code matches none of them. isReserved also
  // outranks the registered code, so a reserved row is at least prepaid.
  if (stateCode == kPaid || stateCode == kComplete) return CompanionReservationPayment::paid;
  if (stateCode == kPrePaid || isReserved) return CompanionReservationPayment::prepaid;
  if (stateCode == kRegistered) return CompanionReservationPayment::unpaid;
  const double paid = paymentPrice + walletPrice;
  // The packagePrice test keeps a price of 0 with nothing paid from counting as paid, since 0 >=
  // 0. For a price of 500, 300 plus 200 from the wallet is paid, while 300 alone is prepaid.
  if (packagePrice > 0 && paid >= packagePrice) return CompanionReservationPayment::paid;
  if (paid > 0) return CompanionReservationPayment::prepaid;
  return CompanionReservationPayment::unpaid;
}

bool CompanionReservation::isCanceled() const { return isCancel || operatorStateCode == kCancelled; }

bool CompanionReservation::isCompleted() const { return operatorStateCode == kOperatorComplete || stateCode == kComplete; }

QString CompanionReservation::statusLabel() const {
  // Returns a code, not display text; status() looks it up and falls back to a default CodeStatus
  // when the lookup finds nothing.
  if (isCanceled()) return kCancelled;
  if (isCompleted()) return kComplete;
  switch (payment) {
    case CompanionReservationPayment::paid:
      return kPaid;
    case CompanionReservationPayment::prepaid:
      return kPrePaid;
    case CompanionReservationPayment::unpaid:
    case CompanionReservationPayment::canceled:
      break;
  }
  return kRegistered;
}

CodeStatus CompanionReservation::status() const { return codeStatus(statusLabel()).value_or(CodeStatus{}); }

bool CompanionReservation::canReschedule() const {
  if (!canManage() || !doneDate.isEmpty()) return false;
  // Online reservations are told apart by a word in the package name, so renaming packages changes
  // which of them can be moved.
  if (mode == CompanionReservationMode::online) return !onlinePackageName.contains(QStringLiteral("فوری"));
  return true;
}

double CompanionReservation::paidAmount() const {
  // Once a final price exists, paymentPrice is no longer used. With a final price of 800 still
  // unpaid, a prepayment of 200 and 50 from the wallet, the result is 250.
  if (operatorFinalPrice > 0) return (operatorUnpaid ? prePaymentPrice : operatorFinalPrice) + walletPrice;
  return paymentPrice + walletPrice;
}

double CompanionReservation::prepaidAmount() const {
  const double paid = paymentPrice + walletPrice;
  return paid > 0 ? paid : prePaymentPrice;
}

double CompanionReservation::remainingAmount() const {
  const double base = operatorFinalPrice > 0 ? operatorFinalPrice : packagePrice;
  // Continuing that example, a discount of 100 and no rebate leave 800 - 250 - 100 = 450. A
  // negative rest is reported as 0.
  const double rest = base - paidAmount() - discount - rebatePrice;
  return rest > 0 ? rest : 0;
}

bool CompanionReservationResultDraft::canBeUnpaid() const {
  // Converting the first price before adding makes the sum a double. Both conditions are required:
  // the complete operator state and a total above 0.
  return operatorStateId == codeIdOf(kOperatorComplete) && double(operatorStuffPrice) + operatorWagesPrice > 0;
}

}  // namespace brivel
