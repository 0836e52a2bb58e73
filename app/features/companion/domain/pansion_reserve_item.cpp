/*
 * Reads a reserve row into a PansionReserveItem and derives the status shown for it. fromJson
 * first copies the plain fields, then works out the status code, and last picks title and colour
 * from both, so that sequence matters. The predicates used for cancelling and for hiding rows read
 * the same flags, owner decision and code, which keeps them in step with the status.
 */
#include "app/features/companion/domain/pansion_reserve_item.h"

#include "app/core/status/code_status.h"
#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {
namespace {

const QString kRegisteredCode = QStringLiteral("PansionReserveState_Registered");
const QString kPaidCode = QStringLiteral("PansionReserveState_Paid");
const QString kCompleteCode = QStringLiteral("PansionReserveState_Complete");

// The row's own code label wins. Without one, a statusId up to 1 counts as registered, and 2 or
// more gives none, leaving the shown status to the flags.
std::optional<QString> reserveStatusCodeOf(const QJsonObject& row) {
  const QString code = codeLabelOf(row, QStringLiteral("status"));
  if (!code.isEmpty()) return code;
  if (pansion_json::asInt(row.value(QLatin1StringView("statusId"))) <= 1) return kRegisteredCode;
  return std::nullopt;
}

// The first matching rule wins, so the sequence is the rule. Cancellation outranks everything, and
// a pending owner decision outranks payment. Complete is tested before paid because a completed
// reserve may still have isReserved set and would otherwise read as paid. The item's flags,
// ownerDecision and statusCode must be filled before the call.
CodeStatus reserveShownStatus(const PansionReserveItem& item) {
  if (item.isCancel) {
    if (item.ownerDecision == 3) return {CompanionStatusKind::danger, QStringLiteral("ردشده توسط مرکز")};
    if (item.ownerDecision == 4) return {CompanionStatusKind::danger, QStringLiteral("منقضی؛ بی\u200cپاسخ ماند")};
    // Only the title is taken from the shared status table; the kind is fixed to danger here.
    const std::optional<CodeStatus> cancelled = codeStatus(QStringLiteral("OperatorState_Cancelled"));
    return {CompanionStatusKind::danger, cancelled ? cancelled->title : QStringLiteral("لغو شده")};
  }
  if (item.awaitingOwner()) return {CompanionStatusKind::pending, QStringLiteral("منتظر تأیید شما")};
  if (item.statusCode == kCompleteCode) return {CompanionStatusKind::success, QStringLiteral("تکمیل شده")};
  if (item.statusCode == kPaidCode || item.isReserved) return {CompanionStatusKind::progress, QStringLiteral("پرداخت شده")};
  // Codes not handled above take their title from the table; an unlisted code or none falls
  // through to "in service".
  if (item.statusCode)
    if (const std::optional<CodeStatus> known = codeStatus(*item.statusCode)) return *known;
  return {CompanionStatusKind::progress, QStringLiteral("در حال خدمت")};
}

}  // namespace

// Reads the kept row and not isSchool, so raw must stay filled for as long as this is asked.
bool PansionReserveItem::isDaycare() const {
  const QJsonValue day = raw.value(QLatin1StringView("schoolCreateDate"));
  return !pansion_json::isNull(day) && !pansion_json::textForm(day).isEmpty();
}

// Comparing an empty optional with a code is simply false, so an item without a status code is not
// complete.
bool PansionReserveItem::isComplete() const { return statusCode == kCompleteCode; }

bool PansionReserveItem::canCancel() const {
  // A paid reserve with decision 1 cannot be cancelled until the centre answers; decision 2 allows
  // it, while 3 and 4 rule it out.
  return isReserved && !isCancel && !isComplete() && (ownerDecision == 0 || ownerDecision == 2);
}

// With a registered code and no payment, decision 0 hides the row and decision 1 keeps it visible.
// Once such a row is cancelled, awaitingOwner() turns false and it is hidden as well.
bool PansionReserveItem::hiddenFromList() const { return statusCode == kRegisteredCode && !isReserved && !awaitingOwner(); }

PansionReserveItem PansionReserveItem::fromJson(const QJsonObject& row) {
  using namespace pansion_json;
  // "user" and "pet" are read only when "booker" and "userPet" give an empty object; the two
  // sources are not merged.
  QJsonObject booker = asMap(row.value(QLatin1StringView("booker")));
  if (booker.isEmpty()) booker = asMap(row.value(QLatin1StringView("user")));
  QJsonObject pet = asMap(row.value(QLatin1StringView("userPet")));
  if (pet.isEmpty()) pet = asMap(row.value(QLatin1StringView("pet")));
  const QJsonObject centre = asMap(row.value(QLatin1StringView("pansion")));

  PansionReserveItem item;
  item.id = asInt(row.value(QLatin1StringView("id")));
  item.pansionId = asInt(row.value(QLatin1StringView("pansionId")));
  item.pansionName = text(centre, {"name", "title"});
  item.customerName = text(booker, {"fullName", "name", "userName"}, QStringLiteral("مشتری بریول"));
  item.customerMobile = text(booker, {"mobile", "phone"});
  const QJsonValue userPetId = row.value(QLatin1StringView("userPetId"));
  // The id inside the pet object is used only when the row's userPetId is null.
  item.petId = asInt(isNull(userPetId) ? pet.value(QLatin1StringView("id")) : userPetId);
  item.petName = text(pet, {"name", "title"}, QStringLiteral("پت"));
  item.petBreed = text(pet, {"breed", "petBreedName"});
  item.price = number(row, {"price", "totalPrice"});
  item.walletPrice = number(row, {"walletPrice"});
  item.paymentPrice = number(row, {"paymentPrice"});
  item.discount = number(row, {"discount", "rebatePrice"});
  item.isReserved = asBool(row.value(QLatin1StringView("isReserved")));
  item.isCancel = asBool(row.value(QLatin1StringView("isCancel")));
  if (const QJsonValue detail = row.value(QLatin1StringView("cancelDetail")); !isNull(detail)) item.cancelDetail = textForm(detail);
  item.startTime = text(row, {"startTime"});
  item.endTime = text(row, {"endTime"});
  item.fromDate = text(row, {"fromDate"});
  item.toDate = text(row, {"toDate"});
  item.isSchool = asBool(row.value(QLatin1StringView("isSchool")));
  item.reserveCode = text(row, {"reserveCode"});
  item.ownerDecision = int(asInt(row.value(QLatin1StringView("ownerDecision"))));
  item.ownerApprovalDeadline = text(row, {"ownerApprovalDeadline"});
  item.ownerDecisionReason = text(row, {"ownerDecisionReason"});
  item.raw = row;
  // Must follow the assignments above, since reserveShownStatus reads the flags, the decision and
  // this code from the item.
  item.statusCode = reserveStatusCodeOf(row);
  const CodeStatus shown = reserveShownStatus(item);
  item.statusTitle = shown.title;
  item.statusKind = shown.kind;
  return item;
}

}  // namespace brivel
