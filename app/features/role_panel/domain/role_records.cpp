#include "app/features/role_panel/domain/role_records.h"

#include <algorithm>

#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_json.h"

namespace brivel {
namespace {

using namespace role_json;

// Missing dates sort after every date, whichever way the dated ones go.
template <typename Later>
bool dateOrder(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b, Later later) {
  if (!a || !b) return a.has_value() && !b.has_value();
  return later(*a, *b);
}

std::optional<QDateTime> deadlineOrDate(const RoleReserve& r) { return r.ownerApprovalDeadline ? r.ownerApprovalDeadline : r.doDate; }
std::optional<QDateTime> paidOrDate(const RoleReserve& r) { return r.paidDate ? r.paidDate : r.doDate; }

}  // namespace

RoleStaff RoleStaff::fromJson(const QJsonObject& json) {
  RoleStaff s;
  s.id = integer(at(json, "id"));
  s.userId = integer(at(json, "userId"));
  s.fullName = (jsonText(at(json, "firstName")) + QLatin1Char(' ') + jsonText(at(json, "lastName"))).trimmed();
  s.mobile = jsonText(at(json, "mobile"));
  s.active = jsonFlag(at(json, "active"));
  if (const QJsonValue accept = at(json, "userAccept"); given(accept)) s.userAccept = jsonFlag(accept);
  s.inviteDate = date(at(json, "inviteDate"));
  const QJsonArray expertises = strictArray(json, QStringLiteral("expertises")).value_or(QJsonArray());
  for (const QJsonValue& element : expertises) {
    if (!element.isObject()) continue;
    if (const std::optional<qint64> id = jsonPositiveId(at(element.toObject(), "id"))) s.expertiseIds.append(*id);
  }
  if (expertises.isEmpty()) {
    if (const std::optional<qint64> only = jsonPositiveId(at(json, "expertiseId"))) s.expertiseIds = {*only};
  }
  s.expertiseName = jsonText(at(json, "expertiseName"));
  s.pictureUrl = reserveImageUrl(json, {QStringLiteral("pictureUrl"), QStringLiteral("imageUrl"), QStringLiteral("userPictureUrl")});
  return s;
}

RoleMessage RoleMessage::fromJson(const RolePanelDescriptor& d, const QJsonObject& json, const QDateTime& receivedAt) {
  RoleMessage m;
  m.id = integer(at(json, "id"));
  m.senderUserId = integer(at(json, "senderUserId"));
  if (!d.messageTypeKey.isEmpty()) {
    const QJsonValue type = at(json, d.messageTypeKey);
    m.typeId = given(type) ? integer(type) : integer(at(at(json, d.messageTypeObjectKey).toObject(), "id"));
  }
  m.content = jsonText(at(json, "content"));
  m.createDate = date(at(json, "createDate")).value_or(receivedAt);
  m.replyText = jsonText(at(at(json, "replyToMessage").toObject(), "content"));
  for (const QJsonObject& attachment : objects(json, QStringLiteral("attachments"))) {
    const std::optional<QString> full = picture(at(attachment, "url"));
    const std::optional<QString> thumbnail = picture(at(attachment, "thumbnailUrl"));
    // An attachment counts when either picture is readable; the full one is shown when it is.
    if (const std::optional<QString> shown = full ? full : thumbnail) m.attachmentUrls.append(*shown);
  }
  return m;
}

RoleReview RoleReview::fromJson(const QJsonObject& json) {
  RoleReview r;
  r.id = integer(at(json, "id"));
  r.rate = integer(at(json, "rate"));
  r.text = jsonText(at(json, "text"));
  r.userName = jsonText(at(json, "userName"));
  r.answer = jsonText(at(json, "answer"));
  r.createDate = date(at(json, "createDate"));
  r.statusId = integer(at(json, "statusId"));
  return r;
}

RoleSettlement RoleSettlement::fromJson(const QJsonObject& json) {
  RoleSettlement s;
  s.id = integer(at(json, "id"));
  s.createDate = date(at(json, "createDate"));
  s.paidPrice = jsonAmount(at(json, "paidPrice"));
  s.trackingCode = jsonText(at(json, "trackingCode"));
  s.itemCount = integer(at(json, "itemCount"));
  const QString card = jsonText(at(at(json, "userBankCard").toObject(), "cardNumber"));
  if (card.size() >= 4) s.cardLast4 = card.right(4);
  return s;
}

RoleSettlementItem RoleSettlementItem::fromJson(const QJsonObject& json) {
  RoleSettlementItem item;
  item.code = jsonText(at(json, "code"));
  item.bookerFullName = jsonText(at(json, "bookerFullName"));
  item.paymentPrice = jsonAmount(at(json, "paymentPrice"));
  item.siteShare = jsonAmount(at(json, "siteShare"));
  item.providerShare = jsonAmount(at(json, "providerShare"));
  return item;
}

QList<WizardPerson> wizardPeople(const QJsonObject& currentUser, const QList<RoleStaff>& staff, const QString& ownerLabel) {
  QList<WizardPerson> out;
  const qint64 ownerId = integer(jsonValue(currentUser, {"id", "userId"}));
  if (ownerId > 0) {
    WizardPerson owner;
    owner.id = ownerId;
    owner.name = (jsonText(at(currentUser, "firstName")) + QLatin1Char(' ') + jsonText(at(currentUser, "lastName"))).trimmed();
    owner.roleLabel = ownerLabel;
    owner.mobile = jsonText(at(currentUser, "mobile"));
    const QJsonValue photo = at(currentUser, "picture");
    if (photo.isObject()) owner.pictureUrl = picture(at(photo.toObject(), "url"));
    out.append(owner);
  }
  for (const RoleStaff& member : staff) {
    if (member.userAccept != true || !member.active || member.userId == ownerId) continue;
    out.append(WizardPerson{member.userId, member.fullName, QStringLiteral("پرسنل"), member.mobile, std::nullopt});
  }
  return out;
}

QList<RoleReserve> RoleDashboardData::urgent() const {
  QList<RoleReserve> out;
  for (const RoleReserve& r : reserves)
    if (r.canDecide()) out.append(r);
  const bool onlineFirst = descriptor && descriptor->urgentOnlineFirst;
  std::stable_sort(out.begin(), out.end(), [onlineFirst](const RoleReserve& a, const RoleReserve& b) {
    if (onlineFirst && a.isOnlineUrgent() != b.isOnlineUrgent()) return a.isOnlineUrgent();
    return dateOrder(deadlineOrDate(a), deadlineOrDate(b), [](const QDateTime& x, const QDateTime& y) { return x < y; });
  });
  return out;
}

QList<RoleReserve> RoleDashboardData::latest() const {
  QList<RoleReserve> out;
  for (const RoleReserve& r : reserves)
    if (!r.canDecide()) out.append(r);
  std::stable_sort(out.begin(), out.end(), [](const RoleReserve& a, const RoleReserve& b) {
    return dateOrder(paidOrDate(a), paidOrDate(b), [](const QDateTime& x, const QDateTime& y) { return x > y; });
  });
  return out;
}

}  // namespace brivel
