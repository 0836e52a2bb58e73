/*
 * Carries an editable record between the server's JSON and the editor. A draft starts from fresh()
 * or entityDraft(), takes edits through copyWith(), which leaves the source draft untouched, and
 * becomes a save body in entityBody(). The module chosen at the start decides which fields are
 * read and which body is built, and copies keep it. teamSaveRefusal() then looks at the reply of a
 * team save. None of these functions keeps state between calls.
 */
#include "app/features/companion/domain/companion_entity_draft.h"

#include <QJsonArray>

#include <climits>

#include "app/core/network/dio_client.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_panel_items.h"

namespace brivel {
namespace {

using namespace companion_json;
namespace cs = companion_services;

int draftInt(const QJsonValue& value) {
  const qint64 n = asInt(value);
  // Clamps before narrowing, so an oversized id such as 3000000000 becomes INT_MAX (2147483647)
  // instead of wrapping to a negative number that would pass for a new record.
  return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
}

// QJsonObject::value() gives undefined for a missing key, so a missing key and an explicit null
// both count as absent here.
bool draftPresent(const QJsonValue& value) { return !value.isUndefined() && !value.isNull(); }

// An empty optional becomes an explicit JSON null, which keeps the key in the body.
QJsonValue draftNullable(const std::optional<int>& value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); }

QByteArray draftIdList(const QList<int>& ids) {
  QList<QByteArray> items;
  for (const int id : ids) items.append(QByteArray::number(id));
  return cs::orderedJsonArray(items);
}

}  // namespace

CompanionEntityDraft CompanionEntityDraft::fresh(CompanionModule module) {
  CompanionEntityDraft draft;
  draft.module = module;
  return draft;
}

CompanionEntityDraft CompanionEntityDraft::copyWith(const CompanionDraftChanges& c) const {
  CompanionEntityDraft d = *this;
  if (c.active) d.active = *c.active;
  if (c.address) d.address = *c.address;
  if (c.assistanceId) d.assistanceId = *c.assistanceId;
  if (c.cityId) d.cityId = *c.cityId;
  if (c.closeHour) d.closeHour = *c.closeHour;
  if (c.companionAssistanceId) d.companionAssistanceId = *c.companionAssistanceId;
  if (c.companionTypeId) d.companionTypeId = *c.companionTypeId;
  if (c.description) d.description = *c.description;
  if (c.expertiseIds) d.expertiseIds = *c.expertiseIds;
  if (c.isSchool) d.isSchool = *c.isSchool;
  if (c.isSinglePackage) d.isSinglePackage = *c.isSinglePackage;
  if (c.name) d.name = *c.name;
  if (c.openHour) d.openHour = *c.openHour;
  if (c.packageTypes) d.packageTypes = *c.packageTypes;
  if (c.petSize) d.petSize = *c.petSize;
  if (c.phone) d.phone = *c.phone;
  // This change is a doubly optional value: the outer level says whether to touch the picture, the
  // inner one may be empty. An engaged outer holding an empty inner therefore removes the picture,
  // while an empty outer keeps it.
  if (c.pictureId) d.pictureId = *c.pictureId;
  if (c.prePaymentPrice) d.prePaymentPrice = *c.prePaymentPrice;
  if (c.price) d.price = *c.price;
  if (c.regulations) d.regulations = *c.regulations;
  if (c.schoolPrice) d.schoolPrice = *c.schoolPrice;
  if (c.showToSite) d.showToSite = *c.showToSite;
  if (c.stateId) d.stateId = *c.stateId;
  return d;
}

namespace companion_drafts {

QList<int> intList(const QJsonValue& value) {
  QList<int> out;
  if (!value.isArray()) return out;
  // The array is named in the loop's initialiser so that it outlives the iteration over its
  // elements.
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& element : jsonList)
    if (const std::optional<int> id = asNullableInt(element)) out.append(*id);
  return out;
}

// Several fields accept alternative keys because rows of different kinds spell them differently.
// Absent ids come out through draftInt, while flags whose default is true are tested for presence
// first.
CompanionEntityDraft entityDraft(CompanionModule module, const QJsonObject& row) {
  CompanionEntityDraft d = CompanionEntityDraft::fresh(module);
  d.id = draftInt(row.value(QLatin1StringView("id")));
  d.name = text(row, {"name", "title"});
  d.description = text(row, {"discription", "description", "summary"});
  d.phone = nestedText(row, {{"phone"}, {"user", "mobile"}, {"user", "phone"}});
  d.address = text(row, {"addressValue", "address"});
  const QJsonValue active = row.value(QLatin1StringView("active"));
  // Absence has to mean true here: reading a missing flag directly as a bool would risk switching
  // the record off at the next save.
  d.active = draftPresent(active) ? asBool(active) : true;
  const QJsonValue accept = row.value(QLatin1StringView("userAccept"));
  // Left empty when absent, so "no answer yet" stays distinct from a refusal (false); entityBody
  // sends that state as null.
  if (draftPresent(accept)) d.userAccept = asBool(accept);
  d.isSinglePackage = asBool(row.value(QLatin1StringView("isSinglePackage")));
  d.isSchool = asBool(row.value(QLatin1StringView("isSchool")));
  const QJsonValue site = row.value(QLatin1StringView("showToSite"));
  d.showToSite = draftPresent(site) ? asBool(site) : true;
  d.assistanceId = draftInt(row.value(QLatin1StringView("assistanceId")));
  d.companionAssistanceId = draftInt(row.value(QLatin1StringView("companionAssistanceId")));
  d.companionTypeId = draftInt(row.value(QLatin1StringView("companionTypeId")));
  d.stateId = draftInt(row.value(QLatin1StringView("stateId")));
  d.cityId = draftInt(row.value(QLatin1StringView("cityId")));
  d.expertiseIds = intList(row.value(QLatin1StringView("expertiseIds")));
  // A row without a usable list may still carry a single expertiseId, which becomes a list of one.
  // The single id is ignored as soon as the list has an element.
  if (d.expertiseIds.isEmpty())
    if (const std::optional<int> one = asNullableInt(row.value(QLatin1StringView("expertiseId")))) d.expertiseIds = {*one};
  const QJsonValue user = row.value(QLatin1StringView("userId"));
  // The nested user's id is consulted only when userId is missing or null; a userId of 0 is
  // present and is kept.
  d.userId = draftPresent(user) ? draftInt(user) : draftInt(asMap(row.value(QLatin1StringView("user"))).value(QLatin1StringView("id")));
  d.pictureId = asNullableInt(row.value(QLatin1StringView("pictureId")));
  const QString resolved = row.value(companion_items::kResolvedPicture).toString().trimmed();
  // The literal text "null" is treated like an empty path, otherwise it would be turned into a
  // picture address.
  if (!resolved.isEmpty() && resolved != QLatin1String("null")) d.pictureUrl = DioClient::fileUrl(resolved);
  d.price = number(row, {"price", "pansionPrice"});
  d.prePaymentPrice = number(row, {"prePaymentPrice"});
  d.schoolPrice = number(row, {"schoolPrice"});
  d.regulations = text(row, {"regulations"});
  d.openHour = text(row, {"openHour"});
  d.closeHour = text(row, {"closeHour"});
  // For the other modules petSize and packageTypes keep their empty defaults, even if the row has
  // such keys.
  if (module == CompanionModule::packages) {
    d.petSize = petSizesFromJson(row);
    d.packageTypes = cs::packageTypes(row.value(QLatin1StringView("types")));
  }
  return d;
}

// Fields are written through the ordered helpers because QJsonObject sorts its keys and would lose
// the order of the lists below. Text is trimmed here rather than in the draft, so the draft keeps
// what was typed.
QByteArray entityBody(const CompanionEntityDraft& d, int companionId, std::optional<int> foundUserId) {
  using cs::orderedField;
  switch (d.module) {
    case CompanionModule::services:
      // Approval is sent as false whatever the row held, since the draft does not carry it;
      // boarding centres do the same with "approve".
      return cs::orderedJsonObject({orderedField("id", d.id), orderedField("companionId", companionId), orderedField("assistanceId", d.assistanceId),
                                    orderedField("isSinglePackage", d.isSinglePackage), orderedField("approved", false), orderedField("active", d.active),
                                    orderedField("companionTypeId", d.companionTypeId)});
    case CompanionModule::packages: {
      // petSizesBody derives both size keys from the one petSize text, so the two are always built
      // from the same source.
      const QJsonObject sizes = petSizesBody(d.petSize);
      QList<cs::OrderedJsonField> fields{orderedField("id", d.id),
                                         orderedField("petSizes", sizes.value(QLatin1String("petSizes"))),
                                         orderedField("petSize", sizes.value(QLatin1String("petSize"))),
                                         orderedField("name", d.name.trimmed()),
                                         orderedField("price", cs::amountJson(d.price)),
                                         orderedField("prePaymentPrice", cs::amountJson(d.prePaymentPrice)),
                                         orderedField("pictureId", draftNullable(d.pictureId)),
                                         orderedField("active", d.active),
                                         orderedField("companionAssistanceId", d.companionAssistanceId),
                                         orderedField("discription", d.description.trimmed())};
      // Without mode prices the "types" key is left out altogether rather than sent as an empty
      // array.
      if (!d.packageTypes.isEmpty()) fields.append({QStringLiteral("types"), cs::packageTypesJson(d.packageTypes)});
      return cs::orderedJsonObject(fields);
    }
    case CompanionModule::pansions:
      return cs::orderedJsonObject(
          {orderedField("id", d.id), orderedField("name", d.name.trimmed()), orderedField("isSchool", d.isSchool), orderedField("companionId", companionId),
           orderedField("active", d.active), orderedField("showToSite", d.showToSite), orderedField("approve", false), orderedField("stateId", d.stateId),
           orderedField("cityId", d.cityId), orderedField("discription", d.description.trimmed()), orderedField("addressValue", d.address.trimmed()),
           orderedField("pictureId", draftNullable(d.pictureId)), orderedField("pansionPrice", cs::amountJson(d.price)),
           orderedField("schoolPrice", cs::amountJson(d.schoolPrice)), orderedField("regulations", d.regulations.trimmed()),
           orderedField("openHour", d.openHour.trimmed()), orderedField("closeHour", d.closeHour.trimmed())});
    case CompanionModule::team: {
      // An id below 1 marks a member not yet saved. Such an invitation goes out with userAccept
      // null and active false, whatever the draft says; an existing member, say id 7, keeps its
      // own answer and active flag.
      const bool invitation = d.id < 1;
      const QJsonValue accept = invitation || !d.userAccept ? QJsonValue(QJsonValue::Null) : QJsonValue(*d.userAccept);
      // foundUserId wins over the draft's userId whenever it is engaged, even if it holds 0; the
      // draft's value serves only when no look-up result was passed. The phone is normalised here,
      // so the draft may hold it as typed.
      return cs::orderedJsonObject({orderedField("id", d.id), orderedField("userAccept", accept), orderedField("companionId", companionId),
                                    orderedField("phone", normalizeMobile(d.phone)), orderedField("userId", foundUserId.value_or(d.userId)),
                                    orderedField("active", invitation ? false : d.active), {QStringLiteral("expertiseIds"), draftIdList(d.expertiseIds)}});
    }
    // These modules have no save body, so they leave the switch and reach the throw.
    case CompanionModule::reserves:
    case CompanionModule::comments:
    case CompanionModule::finance:
      break;
  }
  throw StateError(QStringLiteral("ویرایش این بخش پشتیبانی نمی\u200cشود."));
}

std::optional<QString> teamSaveRefusal(const QJsonValue& reply) {
  const QJsonObject body = asMap(reply);
  const QJsonValue success = body.value(QLatin1StringView("isSuccess"));
  // Only a real boolean false counts as a refusal; a missing flag, or one sent as text, yields no
  // sentence.
  if (!success.isBool() || success.toBool()) return std::nullopt;
  const QJsonArray messages = body.value(QLatin1StringView("messages")).toArray();
  // Only the first message's "item1" is examined. The English fragments below identify a
  // database-level failure, which is replaced by a readable sentence; any other text returns none.
  const QString first = messages.isEmpty() ? QString() : asMap(messages.first()).value(QLatin1StringView("item1")).toString();
  if (first.contains(QLatin1String("saving the entity changes")) || first.contains(QLatin1String("inner exception")))
    return QStringLiteral("ثبت دعوت عضو تیم انجام نشد؛ کمی بعد دوباره تلاش کنید یا با پشتیبانی تماس بگیرید.");
  return std::nullopt;
}

}  // namespace companion_drafts
}  // namespace brivel
