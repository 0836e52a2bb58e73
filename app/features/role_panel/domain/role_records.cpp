/*
 * Reads the JSON rows of team members, chat messages, reviews and settlements into plain records,
 * then arranges people for a service wizard and reserves for the dashboard. The readers keep no
 * state: one call builds one record from one object through the role_json helpers. The dashboard's
 * two lists split the same reserves by canDecide(), so a reserve is in exactly one of them. Both
 * first build small sort keys, order those, and only then copy the reserves out by index.
 */
#include "app/features/role_panel/domain/role_records.h"

#include <algorithm>

#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_json.h"

namespace brivel {
namespace {

using namespace role_json;

// The urgent list's date: the deadline for deciding, or the visit's own date when no deadline was
// sent.
std::optional<QDateTime> deadlineOrDate(const RoleReserve& r) { return r.ownerApprovalDeadline ? r.ownerApprovalDeadline : r.doDate; }
std::optional<QDateTime> paidOrDate(const RoleReserve& r) { return r.paidDate ? r.paidDate : r.doDate; }

}  // namespace

RoleStaff RoleStaff::fromJson(const QJsonObject& json) {
  RoleStaff s;
  s.id = integer(at(json, "id"));
  s.userId = integer(at(json, "userId"));
  // The trim removes the joining space when either name is empty, and leaves an empty text when
  // both are.
  s.fullName = (jsonText(at(json, "firstName")) + QLatin1Char(' ') + jsonText(at(json, "lastName"))).trimmed();
  s.mobile = jsonText(at(json, "mobile"));
  s.active = jsonFlag(at(json, "active"));
  // Left unset when no answer was given, so an open invitation stays distinct from a refused one.
  if (const QJsonValue accept = at(json, "userAccept"); given(accept)) s.userAccept = jsonFlag(accept);
  s.inviteDate = date(at(json, "inviteDate"));
  const QJsonArray expertises = strictArray(json, QStringLiteral("expertises")).value_or(QJsonArray());
  for (const QJsonValue& element : expertises) {
    if (!element.isObject()) continue;
    if (const std::optional<qint64> id = jsonPositiveId(at(element.toObject(), "id"))) s.expertiseIds.append(*id);
  }
  // The test is on the list as sent, not on the ids kept from it: a list whose entries have no
  // usable id leaves expertiseIds empty even if "expertiseId" is 5.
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
    // The flat key wins. When the type object is missing, toObject() gives an empty object, so the
    // look-up of its "id" finds nothing instead of failing.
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
  // right(4) returns a shorter text whole, so without the length check "123" would be shown as if
  // it were a card's last four digits.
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
  // Without a usable owner id the list starts directly with the staff.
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
    // userAccept is optional, and an unset one also differs from true, so only an explicit yes
    // passes. The id test keeps an owner who is also on the team from being listed twice.
    if (member.userAccept != true || !member.active || member.userId == ownerId) continue;
    // Values are matched to WizardPerson's fields by position, so reordering those fields changes
    // what is filled here.
    out.append(WizardPerson{member.userId, member.fullName, QStringLiteral("پرسنل"), member.mobile, std::nullopt});
  }
  return out;
}

namespace {

// A reserve's place in a sorted list, found once: the sort moves these, not the reserves.
struct SortKey {
  bool first = false;  // put before the rest
  bool dated = false;
  qint64 at = 0;  // milliseconds since the epoch
  qsizetype index = 0;
};

// An undated key gets 0 as its time; the comparison looks at `dated` before the time, so that 0 is
// not taken for 1970.
SortKey sortKey(const std::optional<QDateTime>& date, bool first, qsizetype index) {
  return {first, date.has_value(), date ? date->toMSecsSinceEpoch() : 0, index};
}

// Those first, then dated ones by `later` (earliest or latest first), then those without a date
// (after every date, whichever way the dated ones go); the list's order otherwise.
template <typename Later>
QList<RoleReserve> sortedBy(const QList<RoleReserve>& reserves, QList<SortKey> keys, Later later) {
  std::stable_sort(keys.begin(), keys.end(), [later](const SortKey& a, const SortKey& b) {
    if (a.first != b.first) return a.first;
    // With at least one side undated, only a dated key goes before an undated one. Two undated
    // keys compare as equal, which keeps the ordering valid for the sort and leaves them in list
    // order.
    if (!a.dated || !b.dated) return a.dated && !b.dated;
    return later(a.at, b.at);
  });
  QList<RoleReserve> out;
  out.reserve(keys.size());
  for (const SortKey& key : keys) out.append(reserves[key.index]);
  return out;
}

}  // namespace

QList<RoleReserve> RoleDashboardData::urgent() const {
  // A snapshot without a descriptor is sorted by date alone.
  const bool onlineFirst = descriptor && descriptor->urgentOnlineFirst;
  QList<SortKey> keys;
  for (qsizetype i = 0; i < reserves.size(); ++i) {
    const RoleReserve& r = reserves[i];
    if (r.canDecide()) keys.append(sortKey(deadlineOrDate(r), onlineFirst && r.isOnlineUrgent(), i));
  }
  // With the role's switch on, an urgent online reserve due at 12:00 comes before any other kind
  // due at 10:00; with it off, 10:00 comes first.
  return sortedBy(reserves, std::move(keys), [](qint64 x, qint64 y) { return x < y; });
}

QList<RoleReserve> RoleDashboardData::latest() const {
  QList<SortKey> keys;
  for (qsizetype i = 0; i < reserves.size(); ++i) {
    const RoleReserve& r = reserves[i];
    if (!r.canDecide()) keys.append(sortKey(paidOrDate(r), false, i));
  }
  // The dates run the other way here, yet undated reserves still end up last, because sortedBy
  // settles them before it calls this comparison.
  return sortedBy(reserves, std::move(keys), [](qint64 x, qint64 y) { return x > y; });
}

}  // namespace brivel
