/*
 * Turns raw JSON rows of the centre's lists into CompanionPanelItem records. toItem reads the id
 * and hands the row to its module's builder; comments on reserves have another shape and go
 * through toReserveCommentItem. The builders look through alternative keys in order of preference
 * and put a fixed text where a shown field would stay blank, while the status functions turn
 * codes, words or flags into a label with its kind. dailyReserveActivity and sortNewestFirst work
 * on whole lists instead: the first counts raw rows by day, the second orders finished items by
 * the date and id the builders set.
 */
#include "app/features/companion/domain/companion_panel_items.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/core/utils/bidi.h"

namespace brivel::companion_items {
namespace {

using namespace companion_json;
using Kind = CompanionStatusKind;

// A missing or non-object value gives an empty object, so look-ups can be chained without tests
// and end in their fallback.
QJsonObject child(const QJsonObject& row, const char* key) { return asMap(row.value(QLatin1StringView(key))); }


// Holds oversized numbers at the limits of int instead of letting them wrap; a missing or
// unreadable value gives 0.
int itemInt(const QJsonValue& value) { return int(std::clamp<qint64>(asInt(value), INT_MIN, INT_MAX)); }

// Keeps ratings within the 0 to 5 that CompanionCommentRate states: 9 becomes 5 and -2 becomes 0.
int clampRate(qint64 rate) { return int(std::clamp<qint64>(rate, 0, 5)); }

// An empty path stops here, so an item without a picture holds no address instead of one built
// from nothing.
std::optional<QString> fileAddress(const QString& path) { return path.isEmpty() ? std::nullopt : DioClient::fileUrl(path); }

// Unreadable text becomes an empty optional, so a date stored in an item is valid whenever it is
// there.
std::optional<QDateTime> itemDate(const QString& text) {
  const QDateTime parsed = dateTime(text);
  return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

// Empty parts are dropped before joining, so a row with only one of two texts shows it without a
// stray separator.
QString joinFilled(const QStringList& parts) {
  QStringList filled;
  for (const QString& part : parts)
    if (!part.isEmpty()) filled.append(part);
  return filled.join(QStringLiteral(" · "));
}

// Looks only inside the nested "picture" object; bookerPicturePath accepts more keys and a flat
// address as well.
QString picturePath(const QJsonObject& owner) { return text(child(owner, "picture"), {"url", "path"}); }

// The text under `key` of `map` (empty when missing).
QString textAt(const QJsonObject& map, const char* key) { return jsonText(map.value(QLatin1StringView(key))); }

// The first non-empty of `reads`, each run only while none before it gave a text; `fallback`
// when none does.
template <typename... Reads>
QString firstFilled(const QString& fallback, Reads&&... reads) {
  // The comma fold below evaluates strictly from left to right, so the order in which a caller
  // passes its reads is their priority.
  QString found;
  ((found.isEmpty() ? void(found = reads()) : void()), ...);
  return found.isEmpty() ? fallback : found;
}

// The top-level keys a reserve row is read by.
namespace reserve_field {
// Each enumerator is the position of its key in kReserveKeys and of its value in the array that
// reserveItem fills. A new field must go to the same place in both lists: a key forgotten in the
// table still compiles, but shifts the later ones and leaves the last entry empty.
enum : std::size_t {
  resolvedBookerPicture,
  resolvedReservePicture,
  amount,
  assistance,
  booker,
  companionAssistance,
  companionAssistancePackages,
  companionAssistanceTime,
  companionAssistanceTypeId,
  companionAssistanceUser,
  createDate,
  date,
  doDate,
  isCancel,
  isReserved,
  mobile,
  // Stands for the key "operator", a reserved word in C++. Its place follows the key's text,
  // before "operatorState".
  operatorUser,
  operatorState,
  operatorStateId,
  pet,
  price,
  reserveDate,
  state,
  stateId,
  totalPrice,
  user,
  userPet,
  userPets,
  // Must stay last, as it gives the arrays their size. The presence mask in reserveItem has 64
  // bits, which bounds the number of fields.
  count
};
}  // namespace reserve_field

// In the order an object walks its keys.
constexpr std::array<QLatin1StringView, reserve_field::count> kReserveKeys{
    QLatin1StringView("_resolvedBookerPictureUrl"),
    QLatin1StringView("_resolvedReservePictureUrl"),
    QLatin1StringView("amount"),
    QLatin1StringView("assistance"),
    QLatin1StringView("booker"),
    QLatin1StringView("companionAssistance"),
    QLatin1StringView("companionAssistancePackages"),
    QLatin1StringView("companionAssistanceTime"),
    QLatin1StringView("companionAssistanceTypeId"),
    QLatin1StringView("companionAssistanceUser"),
    QLatin1StringView("createDate"),
    QLatin1StringView("date"),
    QLatin1StringView("doDate"),
    QLatin1StringView("isCancel"),
    QLatin1StringView("isReserved"),
    QLatin1StringView("mobile"),
    QLatin1StringView("operator"),
    QLatin1StringView("operatorState"),
    QLatin1StringView("operatorStateId"),
    QLatin1StringView("pet"),
    QLatin1StringView("price"),
    QLatin1StringView("reserveDate"),
    QLatin1StringView("state"),
    QLatin1StringView("stateId"),
    QLatin1StringView("totalPrice"),
    QLatin1StringView("user"),
    QLatin1StringView("userPet"),
    QLatin1StringView("userPets"),
};

// Shared by reserveItem and reserveStatus, so both show one label in the same way. A label
// codeStatus does not know is shown as registered and pending.
StatusText reserveStatusOfLabel(const QString& label) {
  if (const auto known = codeStatus(label)) return {known->title, known->kind};
  return {QStringLiteral("ثبت شده"), Kind::pending};
}

// The first element of a non-empty list, as an object.
QJsonObject firstObjectOf(const QJsonValue& list) {
  return list.isArray() && !list.toArray().isEmpty() ? asMap(list.toArray().first()) : QJsonObject();
}

// A reserve row is the dashboard's long list: its keys are read in one pass, every nested object
// is taken out once and each nested key looked up at most once (a look-up is a search).
CompanionPanelItem reserveItem(const QJsonObject& row, int id) {
  namespace f = reserve_field;
  std::array<QJsonValue, f::count> v;
  // The returned mask has one bit per field, at the field's position; it is used further down to
  // tell an absent booker from one without a picture.
  const quint64 present = jsonReadFields(row, kReserveKeys, v);
  const auto textOf = [&v](std::size_t field) { return jsonText(v[field]); };

  CompanionPanelItem item;
  item.id = id;
  // The three sources are tried until one gives a non-empty object. A pet object with other fields
  // but no name still ends the search, and the title then falls back to the reserve's number.
  QJsonObject pet = firstObjectOf(v[f::userPets]);
  if (pet.isEmpty()) pet = asMap(v[f::userPet]);
  if (pet.isEmpty()) pet = asMap(v[f::pet]);
  const QJsonObject service = asMap(v[f::companionAssistance]);
  const QJsonObject assistance = child(service, "assistance");
  const QJsonObject package = firstObjectOf(v[f::companionAssistancePackages]);
  const QJsonObject booker = asMap(v[f::booker]);
  const QJsonObject user = asMap(v[f::user]);
  // A lambda, so the nested time object is taken out only when the dates asked before it are
  // blank.
  const auto scheduled = [&v] { return textAt(asMap(v[f::companionAssistanceTime]), "date"); };

  item.title = text(pet, {"name"}, QStringLiteral("رزرو شماره ") + QString::number(id));
  // The booker's two names go before the user's. The result may stay empty, which the subtitle and
  // customerName handle differently.
  const QString customer = firstFilled({}, [&] { return textAt(booker, "fullName"); }, [&] { return textAt(booker, "name"); },
                                       [&] { return textAt(user, "fullName"); });
  const QString someone = QStringLiteral("مشتری بریول");
  // Without a name the subtitle shows a date as the server wrote it, and the general customer text
  // only when there is no date either; customerName goes straight to the general text.
  item.subtitle = customer.isEmpty()
                      ? firstFilled(someone, scheduled, [&] { return textOf(f::reserveDate); }, [&] { return textOf(f::date); })
                      : customer;
  // Label and kind are assigned together from one StatusText, so they cannot come from different
  // states.
  std::tie(item.statusLabel, item.statusKind) = reserveStatusOfLabel(
      reserveStatusLabel(ReserveStateFields{v[f::operatorState], v[f::operatorStateId], v[f::state], v[f::stateId], v[f::isCancel], v[f::isReserved]}));
  // The first key that reads as a number wins, 0 included: price 0 with totalPrice 500 gives 0.
  // When none reads, the amount is set to 0, not left empty.
  item.amount = jsonNumber(v[f::price]).value_or(jsonNumber(v[f::totalPrice]).value_or(jsonNumber(v[f::amount]).value_or(0)));
  // The first non-blank text decides even if it cannot be parsed: with an unreadable doDate the
  // item has no date, although a valid reserveDate follows. The creation date counts before the
  // scheduled time.
  item.date = itemDate(firstFilled({}, [&] { return textOf(f::doDate); }, [&] { return textOf(f::reserveDate); },
                                   [&] { return textOf(f::date); }, [&] { return textOf(f::createDate); }, scheduled));
  const QString bookerMobile = textAt(booker, "mobile");
  const QString userMobile = textAt(user, "mobile");
  // The row's own number is read only when neither person has one, so it can serve as the fallback
  // of both choices below.
  const QString rowMobile = bookerMobile.isEmpty() && userMobile.isEmpty() ? textOf(f::mobile) : QString();
  // The detail line prefers the user's number, whereas item.mobile prefers the booker's. When
  // booker and user have different numbers, the two fields therefore differ.
  const QString contact = firstFilled(rowMobile, [&] { return userMobile; }, [&] { return bookerMobile; });
  const QString assistanceName = textAt(assistance, "name");
  const QString serviceOwnName = textAt(service, "name");
  // May stay empty; joinFilled then shows the contact alone.
  const QString offered = firstFilled({}, [&] { return assistanceName; }, [&] { return serviceOwnName; },
                                      [&] { return textAt(asMap(v[f::assistance]), "name"); });
  item.detail = joinFilled({contact, offered});
  item.customerName = customer.isEmpty() ? someone : customer;
  item.mobile = firstFilled(rowMobile, [&] { return bookerMobile; }, [&] { return userMobile; });
  // Unlike the name in the detail line, this one also accepts the assistance's title, ignores the
  // row's own "assistance" object and always ends in a text.
  item.serviceName = firstFilled(QStringLiteral("خدمت کلینیک"), [&] { return assistanceName; }, [&] { return textAt(assistance, "title"); },
                                 [&] { return serviceOwnName; });
  item.packageName = text(package, {"name", "title"});
  const QJsonObject assignee = asMap(v[f::companionAssistanceUser]);
  const QJsonObject assigneeUser = child(assignee, "user");
  // The assigned person's nested user comes first, then the assignment's own name, and the row's
  // operator only when both are blank.
  item.assigneeName = firstFilled(QStringLiteral("تعیین نشده"), [&] { return textAt(assigneeUser, "fullName"); },
                                  [&] { return textAt(assigneeUser, "name"); }, [&] { return textAt(assignee, "fullName"); },
                                  [&] { return textAt(asMap(v[f::operatorUser]), "fullName"); },
                                  [&] { return textAt(asMap(v[f::operatorUser]), "name"); });
  item.modeId = itemInt(v[f::companionAssistanceTypeId]);
  // A missing or non-positive mode on the row gives way to the mode of its service. If that is
  // missing too, the id is 0 and modeLabel answers with its unknown text.
  if (item.modeId < 1) item.modeId = itemInt(service.value(QLatin1StringView("companionAssistanceTypeId")));
  item.modeLabel = modeLabel(item.modeId);

  QString picture = textOf(f::resolvedReservePicture);
  // Tries the assistance, the package and the pet, in that order. The cast is needed because pet
  // is not const like the other two, and the braced list can deduce its type only from elements of
  // one type.
  for (const QJsonObject* owner : {&assistance, &package, static_cast<const QJsonObject*>(&pet)})
    if (picture.isEmpty()) picture = picturePath(*owner);
  item.pictureUrl = fileAddress(picture);
  QString bookerPicture = textOf(f::resolvedBookerPicture);
  // Booker sits at position 4, so the mask is 16. The user's picture is used only for a row
  // without a booker key; a booker who has no picture stays without one instead of being shown
  // with the user's.
  const bool hasBooker = present & (quint64(1) << f::booker);
  if (bookerPicture.isEmpty()) bookerPicture = bookerPicturePath(hasBooker ? booker : user);
  item.bookerPictureUrl = fileAddress(bookerPicture);
  return item;
}

CompanionPanelItem serviceItem(const QJsonObject& row, int id) {
  CompanionPanelItem item;
  item.id = id;
  // The nested assistance name goes before flat names, and the id in the fallback keeps unnamed
  // services apart in the list.
  item.title = nestedText(row, {{"assistance", "name"}, {"assistanceName"}, {"name"}}, QStringLiteral("خدمت شماره ") + QString::number(id));
  item.subtitle = nestedText(row, {{"companionType", "name"}, {"companionTypeName"}, {"description"}}, QStringLiteral("خدمات کلینیک"));
  std::tie(item.statusLabel, item.statusKind) = status(row);
  // number gives 0 when no key reads, so the amount is always set for a service.
  item.amount = number(row, {"price", "basePrice", "amount"});
  return item;
}

CompanionPanelItem packageItem(const QJsonObject& row, int id) {
  CompanionPanelItem item;
  item.id = id;
  item.title = text(row, {"name", "title"}, QStringLiteral("پکیج شماره ") + QString::number(id));
  // Keys are matched letter for letter, so "discription" has to keep this spelling to be found.
  const QString about = text(row, {"discription", "description", "summary", "companionAssistanceName"}, QStringLiteral("پکیج خدماتی"));
  item.subtitle = about + QStringLiteral(" · اندازه: ") + petSizesLabel(petSizesFromJson(row));
  std::tie(item.statusLabel, item.statusKind) = status(row);
  item.amount = number(row, {"price", "amount"});
  // A package without this key gets 0, which the package filters count as no prepayment.
  item.prepayment = number(row, {"prePaymentPrice"});
  // The service's name goes into detail because serviceBoxes takes the title of a filter box from
  // there.
  item.detail = nestedText(row, {{"companionAssistance", "assistance", "name"}, {"companionAssistance", "name"}, {"companionAssistanceName"}},
                           QStringLiteral("خدمت مرتبط مشخص نشده"));
  item.serviceId = itemInt(row.value(QLatin1StringView("companionAssistanceId")));
  // Used when the flat id is missing, unreadable or 0. If the nested one is missing too, the id
  // stays 0 and the package gets no filter box.
  if (item.serviceId == 0) item.serviceId = itemInt(child(row, "companionAssistance").value(QLatin1StringView("id")));
  item.pictureUrl = fileAddress(text(row, {"_resolvedPictureUrl"}));
  // Always set, so a package without the flag counts as inactive instead of unknown.
  item.active = asBool(row.value(QLatin1StringView("active")));
  return item;
}

CompanionPanelItem teamItem(const QJsonObject& row, int id) {
  CompanionPanelItem item;
  item.id = id;
  item.title = nestedText(row, {{"user", "fullName"}, {"user", "name"}, {"fullName"}, {"name"}}, QStringLiteral("عضو تیم"));
  item.subtitle = nestedText(row, {{"user", "mobile"}, {"mobile"}}, QStringLiteral("شماره همراه ثبت نشده"));
  item.detail = expertiseNames(row);
  item.email = nestedText(row, {{"user", "email"}, {"email"}});
  item.pictureUrl = fileAddress(text(row, {"_resolvedUserPictureUrl"}));
  const bool active = asBool(row.value(QLatin1StringView("active")));
  item.active = active;
  const QJsonValue answer = row.value(QLatin1StringView("userAccept"));
  // Three states are kept apart: an absent or null answer leaves accepted empty, meaning still
  // pending, while a sent one becomes true or false. Reading it through asBool at once would turn
  // those who have not answered into decliners.
  if (!answer.isUndefined() && !answer.isNull()) item.accepted = asBool(answer);
  // The invitation's answer outranks the active flag, just as in the team filters: an active
  // member who has not answered is shown as pending.
  if (!item.accepted) {
    item.statusLabel = QStringLiteral("در انتظار پذیرش");
    item.statusKind = Kind::pending;
  } else if (!*item.accepted) {
    item.statusLabel = QStringLiteral("دعوت رد شده");
    item.statusKind = Kind::danger;
  } else {
    item.statusLabel = active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال");
    item.statusKind = active ? Kind::success : Kind::neutral;
  }
  return item;
}

// What both kinds of comment read alike.
void fillCommenter(CompanionPanelItem& item, const QJsonObject& row, const QJsonObject& user) {
  // The name is read from the row's own "user", while mobile and email come from the `user`
  // argument. For a comment on a reserve that argument is the reserve's user.
  item.title = commentAuthor(row);
  std::tie(item.statusLabel, item.statusKind) = commentStatus(row);
  item.date = commentDate(row);
  item.mobile = text(user, {"mobile", "phone"});
  item.commenterEmail = text(user, {"email"});
  item.pictureUrl = fileAddress(text(row, {"_resolvedUserPictureUrl"}));
  item.statusId = itemInt(row.value(QLatin1StringView("statusId")));
}

CompanionPanelItem commentItem(const QJsonObject& row, int id) {
  CompanionPanelItem item;
  item.id = id;
  fillCommenter(item, row, child(row, "user"));
  item.subtitle = text(row, {"comment", "description", "text"}, QStringLiteral("بدون متن"));
  item.detail = QStringLiteral("نظر درباره\u200cی مرکز");
  // asInt keeps the integer part, so 4.7 gives 4 here, whereas toReserveCommentItem rounds the
  // same number to 5.
  item.rating = clampRate(asInt(jsonValue(row, {"rate", "rating", "score"})));
  item.likeCount = itemInt(jsonValue(row, {"likeCount", "likes"}));
  item.dislikeCount = itemInt(jsonValue(row, {"disLikeCount", "dislikeCount", "dislikes"}));
  item.answer = text(row, {"answer", "reply"});
  return item;
}

CompanionPanelItem pansionItem(const QJsonObject& row, int id) {
  CompanionPanelItem item;
  item.id = id;
  item.title = text(row, {"name", "title"}, QStringLiteral("پانسیون شماره ") + QString::number(id));
  item.subtitle = text(row, {"address", "summary", "description"}, QStringLiteral("پانسیون / مرکز"));
  std::tie(item.statusLabel, item.statusKind) = status(row);
  return item;
}

}  // namespace

CompanionPanelItem toItem(CompanionModule module, const QJsonObject& row) {
  // A missing id gives 0, and the builder still runs; fallback titles with a number then show 0.
  const int id = itemInt(row.value(QLatin1StringView("id")));
  switch (module) {
    case CompanionModule::reserves: return reserveItem(row, id);
    case CompanionModule::services: return serviceItem(row, id);
    case CompanionModule::packages: return packageItem(row, id);
    case CompanionModule::team: return teamItem(row, id);
    case CompanionModule::comments: return commentItem(row, id);
    case CompanionModule::pansions: return pansionItem(row, id);
    // Finance rows become ledger rows, not panel items, so asking for one here is a caller's
    // mistake and ends in the StateError below.
    case CompanionModule::finance: break;
  }
  throw StateError(QStringLiteral("Finance handled separately"));
}

CompanionPanelItem toReserveCommentItem(const QJsonObject& row) {
  CompanionPanelItem item;
  item.id = itemInt(row.value(QLatin1StringView("id")));
  const QJsonObject reserve = child(row, "companionReserve");
  // The contact data come from the reserve's user, not from the comment row.
  fillCommenter(item, row, child(reserve, "user"));
  item.subtitle = text(row, {"text", "comment"}, QStringLiteral("بدون متن"));
  item.serviceName = nestedText(reserve, {{"companionAssistance", "assistance", "name"}, {"companionAssistance", "name"}});
  const QString code = text(reserve, {"reserveCode"});
  // isolate keeps the "#" and the code together in a right-to-left line. Without a code an empty
  // part is passed, which joinFilled drops along with an empty service name.
  item.detail = joinFilled({QStringLiteral("نظر درباره\u200cی رزرو"), item.serviceName, code.isEmpty() ? QString() : isolate(QStringLiteral("#") + code)});
  const QJsonValue rate = row.value(QLatin1StringView("rate"));
  // Clamped to -1..6 before rounding because llround has no defined result for numbers beyond its
  // range; clampRate then cuts to 0..5. So 4.5 becomes 5, and 1e300 becomes 6 and then 5. A rate
  // sent as text goes through asInt instead.
  item.rating = clampRate(rate.isDouble() ? qint64(std::llround(std::clamp(rate.toDouble(), -1.0, 6.0))) : asInt(rate));
  item.rates = commentRates(row.value(QLatin1StringView("companionReserveCommentRates")));
  item.likeCount = itemInt(row.value(QLatin1StringView("likeCount")));
  item.dislikeCount = itemInt(row.value(QLatin1StringView("disLikeCount")));
  item.answer = text(row, {"answer"});
  item.isReserveComment = true;
  return item;
}

// Takes the label from a whole row, while reserveItem passes the fields it has already read; both
// end in the same mapping.
StatusText reserveStatus(const QJsonObject& row) { return reserveStatusOfLabel(reserveStatusLabel(row)); }

StatusText status(const QJsonObject& row) {
  const QJsonValue value = jsonValue(row, {"reserveState", "stateName", "statusName", "state", "status", "active", "available"});
  // Only a real JSON boolean is answered here; other values are compared as text below.
  if (value.isBool()) return value.toBool() ? StatusText{QStringLiteral("فعال"), Kind::success} : StatusText{QStringLiteral("غیرفعال"), Kind::neutral};
  // Lower-cased so that the English words below match however the server capitalises them.
  const QString written = jsonText(value).toLower();
  const auto holds = [&](std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char16_t* word) { return written.contains(QString::fromUtf16(word)); });
  };
  // Words match anywhere in the text and the first group that fits wins, so the order counts:
  // "pending confirmation" holds words of two groups and is shown as waiting. The digits must be
  // the whole text, so "12" is not taken for "1".
  if (holds({u"pending", u"انتظار"}) || written == QLatin1String("1")) return {QStringLiteral("در انتظار"), Kind::pending};
  if (holds({u"complete", u"تکمیل", u"انجام شده"}) || written == QLatin1String("4")) return {QStringLiteral("تکمیل شده"), Kind::success};
  // The Persian word for approval is listed with and without the hamza because contains compares
  // the characters as they are.
  if (holds({u"confirm", u"approved", u"progress", u"تایید", u"تأیید", u"در حال"}) || written == QLatin1String("2") || written == QLatin1String("3"))
    return {QStringLiteral("در حال انجام"), Kind::progress};
  if (holds({u"cancel", u"لغو"}) || written == QLatin1String("5")) return {QStringLiteral("لغو شده"), Kind::danger};
  // A missing or unknown state gets the same label as a true flag but the neutral kind, so it does
  // not look like a confirmed success.
  return {QStringLiteral("فعال"), Kind::neutral};
}

StatusText commentStatus(const QJsonObject& row) {
  // A code known to codeStatus wins; otherwise the server's own status name is shown in the
  // neutral kind, and a fixed text when it has none.
  if (const auto known = codeStatus(codeLabelOf(row, QStringLiteral("status")))) return {known->title, known->kind};
  const QString name = text(child(row, "status"), {"name"});
  return {name.isEmpty() ? QStringLiteral("ثبت شده") : name, Kind::neutral};
}

QString commentAuthor(const QJsonObject& row) {
  const QJsonObject user = child(row, "user");
  if (const QString full = text(user, {"fullName"}); !full.isEmpty()) return full;
  // Trimming removes the space left when one of the names is missing; with both missing only the
  // space is left, so the result is empty and the row's own names are tried.
  const QString joined = (text(user, {"firstName"}) + QLatin1Char(' ') + text(user, {"lastName"})).trimmed();
  if (!joined.isEmpty()) return joined;
  return text(row, {"name", "userName"}, QStringLiteral("کاربر بریول"));
}

std::optional<QDateTime> commentDate(const QJsonObject& row) {
  // dateTime refuses slashes, so "2026/12/17" is first turned into "2026-12-17".
  return itemDate(text(row, {"createDate", "createdAt", "date"}).replace(QLatin1Char('/'), QLatin1Char('-')));
}

QList<CompanionCommentRate> commentRates(const QJsonValue& value) {
  QList<CompanionCommentRate> rates;
  if (!value.isArray()) return rates;
  // The array is held in a named const variable so that it outlives the loop, and walking it does
  // not detach a copy. Entries that are not objects are left out.
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& entry : jsonList) {
    if (!entry.isObject()) continue;
    const QJsonObject line = entry.toObject();
    // A line without a question name keeps its rate under a general word; a missing rate counts as
    // 0.
    rates.append({nestedText(line, {{"assistanceQuestionnaire", "name"}}, QStringLiteral("سؤال")), clampRate(asInt(line.value(QLatin1StringView("rate"))))});
  }
  return rates;
}

QString expertiseNames(const QJsonObject& row) {
  const QJsonValue list = row.value(QLatin1StringView("expertises"));
  if (list.isArray()) {
    QStringList names;
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& entry : jsonList)
      if (const QString name = text(asMap(entry), {"name", "title"}); !name.isEmpty()) names.append(name);
    // A list without a single usable name does not end the search: the single expertise fields are
    // tried next.
    if (!names.isEmpty()) return names.join(QStringLiteral("، "));
  }
  return nestedText(row, {{"expertise", "name"}, {"user", "expertise", "name"}, {"roleName"}}, QStringLiteral("تخصص مشخص نشده"));
}

QString bookerPicturePath(const QJsonObject& booker) {
  // A nested picture goes before the flat addresses, which serve only when it has no usable path.
  const QString own = text(child(booker, "picture"), {"url", "path", "filePath"});
  return own.isEmpty() ? text(booker, {"pictureUrl", "imageUrl"}) : own;
}

QString modeLabel(int modeId) {
  switch (modeId) {
    case 37: return QStringLiteral("آنلاین");
    case 38: return QStringLiteral("در مرکز");
    case 39: return QStringLiteral("در محل کاربر");
    // Also answers the 0 that reserveItem stores when no mode was sent.
    default: return QStringLiteral("روش نامشخص");
  }
}

// Counts reserves per day over 30 days, oldest first. `today` should be the Tehran day, since the
// rows are placed by their Tehran day.
QList<double> dailyReserveActivity(const QList<QJsonObject>& rows, QDate today) {
  QList<double> buckets(30, 0.0);
  // 29 days back, because today is one of the 30: today lands in bucket 29, the day before
  // yesterday in 27 and the first day in 0.
  const QDate first = today.addDays(-29);
  for (const QJsonObject& row : rows) {
    const QString written =
        nestedText(row, {{"reserveDate"}, {"date"}, {"createdAt"}, {"createDate"}, {"insertDate"}, {"companionAssistanceTime", "date"}});
    const QDate day = writtenDay(written);
    // Needed because daysTo returns 0 for an invalid date, which would count every undated row on
    // the oldest day.
    if (!day.isValid()) continue;
    const qint64 bucket = first.daysTo(day);
    // Days before the window give a negative index and future days 30 or more; both are left out
    // instead of being added to the edge buckets.
    if (bucket >= 0 && bucket < 30) buckets[bucket] += 1;
  }
  return buckets;
}

void sortNewestFirst(QList<CompanionPanelItem>& items) {
  // Stands in for a missing date, so undated items sink below those with a later date.
  const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
  std::stable_sort(items.begin(), items.end(), [&](const CompanionPanelItem& a, const CompanionPanelItem& b) {
    const QDateTime left = a.date.value_or(epoch);
    const QDateTime right = b.date.value_or(epoch);
    // The ids decide only when both moments are equal, as for two undated items: 9 comes before 4.
    // Items equal in both keep their order, as the sort is stable.
    if (left != right) return left > right;
    return a.id > b.id;
  });
}

}  // namespace brivel::companion_items
