// A reserve of a clinic, trainer or groomer as the panels (and the staff desk) read it, with the
// state every list, badge and action rule rests on. The back end never sends the state: it is
// derived from "isCancel", "status" and "ownerDecision" by deriveReserveState.
//
// Dates are Tehran time (parseTehranWallClock). A reserve whose "doDate" is missing or unreadable
// has no date: it is never completable or joinable, never resident, stays out of today's lists
// and sorts last.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/utils/json_bytes.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

enum class RoleReserveState { unpaid, waiting, approved, done, rejected, expired, cancelled };

// The one rule: cancelled reserves are rejected (decision 3), expired (4) or cancelled; else
// status 2 is done and status 0 unpaid; else decision 1 is waiting and anything else approved.
RoleReserveState deriveReserveState(bool isCancel, qint64 status, qint64 ownerDecision);
// The badge text, the same for the three roles.
QString reserveStateLabel(RoleReserveState state);
// The status colour pair (light, dark).
AdaptiveColor reserveStateColor(RoleReserveState state);
// All seven, in declaration order.
QList<RoleReserveState> reserveStates();

// One booked service line.
struct RoleReserveItem {
  std::optional<QString> imageUrl;
  QString serviceName;
  QString packageName;
  double packagePrice = 0;
  qint64 durationMinutes = 0;
  qint64 serviceId = 0;  // "<role>ServiceId"
  qint64 packageId = 0;  // "<role>ServicePackageId"
  // 1 when absent; 3 marks a line that is no longer part of the reserve.
  qint64 status = 1;

  bool isActive() const { return status != 3; }
};

// A trainer's training boarding: the pet stays `stayDays` days at a daily fee.
struct BoardingStay {
  double dailyPrice = 0;
  qint64 stayDays = 0;
};

// The pet-taxi trip booked with a clinic reserve.
struct LinkedTrip {
  double price = 0;
  bool isPaid = false;
  QString tripStatusLabel;
  QString driverStatusLabel;
  QString driverName;

  static LinkedTrip fromJson(const QJsonObject& json);
};

struct RoleReserve {
  const RolePanelDescriptor* descriptor = nullptr;

  qint64 id = 0;
  qint64 ownerId = 0;  // "clinicId" / "coachId" / "groomerId"
  QString reserveCode;
  std::optional<QDateTime> doDate;   // none: the back end sent no readable date
  std::optional<QDateTime> endDate;  // "endDate", else doDate
  qint64 durationMinutes = 0;
  // "mode" (a number or {"id"}); when 0, 39 for a home service; else 0.
  qint64 mode = 0;
  bool isHomeService = false;
  bool pickupRequested = false;  // only with the pickup switch
  QString addressValue;
  QList<RoleReserveItem> items;  // never empty
  QList<CompanionReservationPet> pets;
  QString petName;
  qint64 userPetId = 0;
  QString bookerName;
  QString bookerMobile;
  QString bookerEmail;
  std::optional<QString> bookerPictureUrl;
  QString bookerNote;
  qint64 assigneeUserId = 0;  // 0: unassigned
  QString assigneeName;
  double price = 0;
  double onlineAmount = 0;
  double payAtVenue = 0;
  double paymentPrice = 0;
  std::optional<double> finalAmount;
  double receivedAtVenue = 0;
  QString completeDetail;
  std::optional<QDateTime> completedAt;
  double debtAmount = 0;
  std::optional<QDateTime> debtPaidDate;
  bool commissionCalculated = false;
  double commissionPercent = 0;
  double providerShare = 0;
  double siteShare = 0;
  double finalProviderShare = 0;
  double finalSiteShare = 0;
  double settlementBalance = 0;
  double rebatePrice = 0;
  double walletPrice = 0;
  qint64 status = 0;         // 0 unpaid, 1 paid, 2 done
  qint64 ownerDecision = 0;  // 0 none, 1 waiting, 2 like 0, 3 rejected, 4 expired
  bool isCancel = false;
  QString ownerDecisionReason;
  QString cancelDetail;
  std::optional<QDateTime> ownerApprovalDeadline;
  qint64 rescheduleCount = 0;
  std::optional<QDateTime> originalDoDate;
  bool permitted = false;
  std::optional<QDateTime> paidDate;
  std::optional<QDateTime> createDate;
  std::optional<QDateTime> callEndDate;
  std::optional<BoardingStay> boarding;  // only with training boarding; none: no boarding
  std::optional<LinkedTrip> linkedTrip;  // only with linked trips

  // Throws JsonTypeError when "items" is present but not a list.
  static RoleReserve fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json);
  // The same reserve from the reply's bytes (json_bytes.h).
  static RoleReserve fromJson(const RolePanelDescriptor& descriptor, const JsonBytesObject& json);

  RoleReserveState state() const { return deriveReserveState(isCancel, status, ownerDecision); }
  bool canDecide() const { return state() == RoleReserveState::waiting; }
  bool isOnlineUrgent() const { return canDecide() && mode == kModeOnline; }
  // While waiting with a deadline: the time left, never below zero; else none.
  std::optional<std::chrono::seconds> remaining(const QDateTime& now) const;
  bool canReschedule() const;
  // Approved and its time has come.
  bool canComplete(const QDateTime& now) const;
  // An online reserve, paid (or done), undecided or past decision 2, no finished call, from 30
  // minutes before its time.
  bool canJoinCall(const QDateTime& now) const;
  // A paid boarding whose pet stays now: from drop-off (doDate) until before pick-up (endDate).
  bool isResident(const QDateTime& now) const;
  bool debtOpen() const { return debtAmount > 0 && !debtPaidDate; }
  // The price without the boarding days.
  double basePrice() const;
  QList<RoleReserveItem> activeItems() const;
  // Distinct non-empty service names in first-seen order, "، "-joined.
  QString serviceNames() const;
  // Non-empty package names with repeats, "، "-joined.
  QString packageNames() const;
  // The reserve's mode among the role's; null for an unknown one.
  const RoleMode* roleMode() const { return descriptor ? descriptor->modeOf(int(mode)) : nullptr; }
  // Whether doDate falls on `day` (a Tehran date); false without a date.
  bool isOn(const QDate& day) const;
  // The date as shown: Jalali date and time in Tehran, or "—" without one.
  QString doDateText() const;
};

// The time left to answer: "کمتر از یک دقیقه" under a minute, else "<h> ساعت" and "<m> دقیقه"
// (each only when not 0) joined by " و ", Persian digits.
QString remainingText(std::chrono::seconds left);
// "<m> دقیقه" under an hour, "<h> ساعت" for whole hours, else "<h> ساعت و <m> دقیقه".
QString durationText(qint64 minutes);

}  // namespace brivel
