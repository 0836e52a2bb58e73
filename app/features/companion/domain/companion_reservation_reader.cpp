/*
 * Turns one reserve object from the server into a CompanionReservation in two passes over the same
 * JSON. CompanionReservationSources::of collects picture addresses or ids, the slot id and the
 * times; the caller looks up what is missing, and readCompanionReservation repeats the collection
 * and fills the gaps from those finds. Package pictures are matched by position, so both passes
 * need the same object and the same filtering. The small helpers at the top turn a missing or
 * mistyped value into an empty one, which lets nested reads chain without checks. No state is kept
 * between calls.
 */
#include "app/features/companion/domain/companion_reservation_reader.h"

#include <QJsonArray>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// An operator state with this code cancels the reserve even when the isCancel flag is absent or
// false.
const QString kCancelledCode = QStringLiteral("OperatorState_Cancelled");

// A missing key or a value of another type gives an empty object, so a chain such as
// companionAssistance, assistance, picture can be read without a check at each level.
QJsonObject reserveObjectAt(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1StringView(key));
  return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonValue reserveValueAt(const QJsonObject& object, const char* key) { return object.value(QLatin1StringView(key)); }

// Qt answers Undefined for an absent key and Null for one sent as null; the fallbacks below treat
// both as not given. An empty text, 0 or false still counts as given.
bool reserveIsNone(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

// The objects among the list's elements; nothing for anything but a list.
QList<QJsonObject> reserveObjectsAt(const QJsonObject& object, const char* key) {
  QList<QJsonObject> out;
  const QJsonValue value = object.value(QLatin1StringView(key));
  if (!value.isArray()) return out;
  // An element that is not an object is dropped and those after it move up: [A, null, B] gives A
  // at 0 and B at 1. Packages are paired with their pictures by position, so both sides must be
  // listed by this function.
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& element : jsonList)
    if (element.isObject()) out.append(element.toObject());
  return out;
}

// The raw text as sent: dates are kept untouched for the page to parse.
QString reserveRawText(const QJsonValue& value) {
  // A string is returned as it stands, without going through jsonText, so the page parses exactly
  // what was sent.
  if (value.isString()) return value.toString();
  if (reserveIsNone(value)) return {};
  return jsonText(value);
}

// An empty code becomes none, so an absent state has a single form and compares unequal to any
// code.
std::optional<QString> reserveCodeOf(const QJsonObject& json, const char* field) {
  const QString code = codeLabelOf(json, QString::fromLatin1(field));
  if (code.isEmpty()) return std::nullopt;
  return code;
}

// A booker's date as a Jalali date: the part before "T", unless empty or the year-1 placeholder.
QString bookerDateText(const QJsonValue& value) {
  QString text = jsonText(value);
  const qsizetype t = text.indexOf(QLatin1Char('T'));
  if (t >= 0) text.truncate(t);
  // The empty result makes readCompanionBookerInfo leave the row out. "1990-05-02T00:00:00" is cut
  // to "1990-05-02" and converted; "0001-01-01T00:00:00" is cut to "0001-01-01" and gives nothing.
  if (text.isEmpty() || text.startsWith(QLatin1String("0001"))) return {};
  return formatJalali(text);
}

// The second key is read just when the first is absent or null; an empty text under the first key
// is returned as it is.
QJsonValue firstPresent(const QJsonObject& object, const char* key, const char* fallbackKey) {
  const QJsonValue value = reserveValueAt(object, key);
  return reserveIsNone(value) ? reserveValueAt(object, fallbackKey) : value;
}

// "isMale": true (1, "true") is male, false (0, "false") female, anything else unknown.
QString reservePetSex(const QJsonValue& value) {
  if (jsonFlag(value)) return QStringLiteral("نر");
  // jsonFlag is also false for a missing value, so female needs a sign of its own: a false, a
  // number 0 or the text "false" in whatever case. A null or absent isMale fails all three and
  // leaves the sex empty.
  const bool isFalse = (value.isBool() && !value.toBool()) || (value.isDouble() && value.toDouble() == 0) ||
                       (value.isString() && value.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
  return isFalse ? QStringLiteral("ماده") : QString();
}

// The slot id the reserve names: the first present of its two slot keys and the slot's own id.
QJsonValue reserveSlotValue(const QJsonObject& reserve, const QJsonObject& slot) {
  // The first value present wins, whatever it holds: a companionTimeId of 0 ends the search and
  // the slot's own id is not tried.
  for (const QJsonValue& value : {reserveValueAt(reserve, "companionTimeId"), reserveValueAt(reserve, "companionAssistanceTimeId"),
                                  reserveValueAt(slot, "id")})
    if (!reserveIsNone(value)) return value;
  return QJsonValue(QJsonValue::Undefined);
}

// A companionTime that is present but not an object gives an empty slot; companionAssistanceTime
// is consulted just when companionTime is absent or null.
QJsonObject reserveSlotObject(const QJsonObject& reserve) {
  const QJsonValue time = reserveValueAt(reserve, "companionTime");
  if (!reserveIsNone(time)) return time.isObject() ? time.toObject() : QJsonObject();
  return reserveObjectAt(reserve, "companionAssistanceTime");
}

// The nested picture comes before the package's own keys, among the addresses and again among the
// ids.
CompanionPictureSource packagePictureSource(const QJsonObject& package) {
  const QJsonObject picture = reserveObjectAt(package, "picture");
  return CompanionPictureSource::of({picture.value(QLatin1String("url")), picture.value(QLatin1String("path")), picture.value(QLatin1String("filePath")),
                                     package.value(QLatin1String("pictureUrl")), package.value(QLatin1String("imageUrl"))},
                                    {picture.value(QLatin1String("id")), picture.value(QLatin1String("pictureId")), package.value(QLatin1String("pictureId"))});
}

// An address carried by the object itself wins over the looked-up one.
std::optional<QString> foundOr(const CompanionPictureSource& source, const std::optional<QString>& found) { return source.url ? source.url : found; }

}  // namespace

CompanionPictureSource CompanionPictureSource::of(std::initializer_list<QJsonValue> texts, std::initializer_list<QJsonValue> ids) {
  CompanionPictureSource source;
  if (const std::optional<QString> text = jsonFirstText(texts)) source.url = DioClient::fileUrl(*text);
  // The id is kept just when no address came out, so a source holds at most one of the two and a
  // set id means that a look-up is needed.
  if (!source.url) source.id = jsonFirstPositiveId(ids);
  return source;
}

// Callers turn a missing or unreadable type id into 0, which lands on unknown like every other
// unlisted id.
CompanionReservationMode companionReservationModeOf(qint64 typeId) {
  switch (typeId) {
    case 37:
      return CompanionReservationMode::online;
    case 38:
      return CompanionReservationMode::center;
    case 39:
      return CompanionReservationMode::home;
    default:
      return CompanionReservationMode::unknown;
  }
}

QJsonObject companionUnwrap(const QJsonValue& body) {
  const QJsonObject object = body.isObject() ? body.toObject() : QJsonObject();
  const QJsonObject data = reserveObjectAt(object, "data");
  // An empty "data" object is treated like none, so {"data": {}, "id": 5} gives the whole body
  // with its id. A body that is not an object gives an empty object.
  return data.isEmpty() ? object : data;
}

// Reads nothing but the object, so the run before the look-ups and the one inside
// readCompanionReservation agree.
CompanionReservationSources CompanionReservationSources::of(const QJsonObject& reserve) {
  CompanionReservationSources s;
  const QJsonObject service = reserveObjectAt(reserve, "companionAssistance");
  const QJsonObject assistance = reserveObjectAt(service, "assistance");
  const QJsonObject booker = reserveObjectAt(reserve, "booker");
  const QJsonObject slot = reserveSlotObject(reserve);
  const QList<QJsonObject> packages = reserveObjectsAt(reserve, "companionAssistancePackages");
  s.pets = reserveObjectsAt(reserve, "userPets");

  // d is the assistance's picture, f the first package's, g the first pet's and e the booker's.
  const QJsonObject d = reserveObjectAt(assistance, "picture");
  // first() must not be called on an empty list; with an empty object in its place the candidates
  // below are simply absent.
  const QJsonObject firstPackage = packages.isEmpty() ? QJsonObject() : packages.first();
  const QJsonObject firstPet = s.pets.isEmpty() ? QJsonObject() : s.pets.first();
  const QJsonObject f = reserveObjectAt(firstPackage, "picture");
  const QJsonObject g = reserveObjectAt(firstPet, "picture");
  const QJsonObject e = reserveObjectAt(booker, "picture");
  const auto v = [](const QJsonObject& o, const char* key) { return o.value(QLatin1StringView(key)); };

  // The cover prefers the assistance, then the first package, then the first pet. All addresses
  // are tried before any id, so if the assistance has just a picture id of 12 and the first pet
  // has a url, the pet's address is taken and 12 is not looked up.
  s.cover = CompanionPictureSource::of({v(d, "url"), v(d, "path"), v(d, "filePath"), v(assistance, "pictureUrl"), v(assistance, "imageUrl"), v(f, "url"),
                                        v(f, "path"), v(f, "filePath"), v(firstPackage, "pictureUrl"), v(g, "url")},
                                       {v(d, "id"), v(d, "pictureId"), v(assistance, "pictureId"), v(service, "pictureId"), v(f, "id"), v(f, "pictureId"),
                                        v(firstPackage, "pictureId"), v(g, "id"), v(g, "pictureId"), v(firstPet, "pictureId")});
  s.booker = CompanionPictureSource::of({v(e, "url"), v(e, "path"), v(e, "filePath"), v(booker, "pictureUrl"), v(booker, "imageUrl")},
                                        {v(e, "id"), v(e, "pictureId"), v(booker, "pictureId")});
  // The assistance's candidates from the cover without those of packages and pets, so this picture
  // stays empty rather than showing one of theirs.
  s.service = CompanionPictureSource::of({v(d, "url"), v(d, "path"), v(d, "filePath"), v(assistance, "pictureUrl"), v(assistance, "imageUrl")},
                                         {v(d, "id"), v(d, "pictureId"), v(assistance, "pictureId"), v(service, "pictureId")});
  for (const QJsonObject& package : packages) s.packages.append(packagePictureSource(package));

  s.bookerObject = booker;
  s.atHome = companionReservationModeOf(jsonInteger(v(reserve, "companionAssistanceTypeId")).value_or(0)) == CompanionReservationMode::home;
  // Start and end fall back separately, each from the slot to the reserve. With an empty slot and
  // a reserveTime of "10:00", the start is "10:00" even if the reserve has a startTime too.
  s.startTime = jsonText(slot, {"startTime"});
  if (s.startTime.isEmpty()) s.startTime = jsonText(reserve, {"reserveTime", "startTime"});
  s.endTime = jsonText(slot, {"endTime"});
  if (s.endTime.isEmpty()) s.endTime = jsonText(reserve, {"endTime"});
  // 0 stands for no slot; readCompanionReservation turns it into an empty timeId.
  s.slotId = jsonInteger(reserveSlotValue(reserve, slot)).value_or(0);
  return s;
}

CompanionReservation readCompanionReservation(const QJsonObject& reserve, const CompanionReservationLookups& found) {
  const CompanionReservationSources sources = CompanionReservationSources::of(reserve);
  const QJsonObject service = reserveObjectAt(reserve, "companionAssistance");
  const QJsonObject assistance = reserveObjectAt(service, "assistance");
  const QJsonObject booker = sources.bookerObject;
  const QJsonObject assignee = reserveObjectAt(reserveObjectAt(reserve, "companionAssistanceUser"), "user");
  const QJsonObject group = reserveObjectAt(assistance, "assistanceGroup");

  CompanionReservation r;
  r.stateCode = reserveCodeOf(reserve, "state");
  r.operatorStateCode = reserveCodeOf(reserve, "operatorState");
  r.isReserved = jsonFlag(reserveValueAt(reserve, "isReserved"));
  // Comparing an absent code with the constant gives false, so a reserve without an operator state
  // depends on the flag alone.
  r.isCancel = jsonFlag(reserveValueAt(reserve, "isCancel")) || r.operatorStateCode == kCancelledCode;
  r.packagePrice = jsonAmount(reserveValueAt(reserve, "packagePrice"));
  r.prePaymentPrice = jsonAmount(reserveValueAt(reserve, "prePaymentPrice"));
  r.paymentPrice = jsonAmount(reserveValueAt(reserve, "paymentPrice"));
  r.walletPrice = jsonAmount(reserveValueAt(reserve, "walletPrice"));
  // The payment is derived from the fields read just above, so it has to follow them; moved
  // higher, it would be computed from their defaults.
  r.payment = CompanionReservation::paymentOf(r.isCancel, r.stateCode, r.isReserved, r.packagePrice, r.paymentPrice, r.walletPrice);

  r.coverPictureUrl = foundOr(sources.cover, found.coverPictureUrl);
  r.bookerPictureUrl = foundOr(sources.booker, found.bookerPictureUrl);
  r.servicePictureUrl = foundOr(sources.service, found.servicePictureUrl);

  // The same key and the same filter as in CompanionReservationSources::of, which keeps index i on
  // one package in both lists.
  const QList<QJsonObject> packages = reserveObjectsAt(reserve, "companionAssistancePackages");
  for (qsizetype i = 0; i < packages.size(); ++i) {
    const QJsonObject& k = packages.at(i);
    ReservePackageInfo info;
    info.name = jsonText(k, {"name", "title"}, QStringLiteral("پکیج خدمت"));
    info.subtitle = jsonText(k, {"discription", "description"});
    info.price = jsonAmount(reserveValueAt(k, "price"));
    // value(i) past the end gives an empty entry, so found.packagePictureUrls may be shorter than
    // the packages; those left over have no picture.
    info.imageUrl = foundOr(sources.packages.value(i), found.packagePictureUrls.value(i));
    r.packages.append(info);
    r.packageNames.append(jsonText(k, {"name"}, QStringLiteral("پکیج خدمت")));
  }
  r.address = found.address;
  r.startTime = sources.startTime;
  r.endTime = sources.endTime;
  // The looked-up pair replaces both times, but just when the object carried no start. An end time
  // that came without a start is overwritten too, so the two come from one slot.
  if (r.startTime.isEmpty() && found.slot) {
    r.startTime = found.slot->first;
    r.endTime = found.slot->second;
  }
  if (found.pets) {
    r.pets = *found.pets;
  } else {
    for (const QJsonObject& pet : sources.pets) r.pets.append(readCompanionReservationPet(pet));
  }

  r.id = jsonInteger(reserveValueAt(reserve, "id")).value_or(0);
  // Without a reserve code the id is shown as text, so a reserve with id 512 still has something
  // to be called by.
  r.reserveCode = jsonText(reserve, {"reserveCode"}, reserveRawText(reserveValueAt(reserve, "id")));
  r.serviceName = jsonText(assistance, {"name"}, QStringLiteral("خدمت کلینیک"));
  r.bookerName = jsonText(booker, {"fullName", "name"}, QStringLiteral("کاربر بریول"));
  r.bookerMobile = jsonText(booker, {"mobile", "phone"});
  r.bookerEmail = jsonText(booker, {"email"});
  // The id comes from the reserve and the name from the nested user, so either can be present
  // without the other; a missing name gets the "not assigned" wording even if the id is set.
  r.assigneeId = jsonPositiveId(reserveValueAt(reserve, "companionAssistanceUserId"));
  r.assigneeName = jsonText(assignee, {"fullName", "name"}, QStringLiteral("تعیین نشده"));
  r.doDate = reserveRawText(reserveValueAt(reserve, "doDate"));
  r.doneDate = reserveRawText(reserveValueAt(reserve, "doneDate"));
  r.mode = companionReservationModeOf(jsonInteger(reserveValueAt(reserve, "companionAssistanceTypeId")).value_or(0));
  r.stateName = jsonNestedText(reserve, {{"state", "name"}, {"state", "label"}});
  r.operatorStateName = jsonNestedText(reserve, {{"operatorState", "name"}, {"operatorState", "label"}});
  r.timeId = sources.slotId > 0 ? std::optional<qint64>(sources.slotId) : std::nullopt;
  r.bookerDetail = jsonText(reserve, {"bookerDetail"});
  r.assistanceDetail = jsonText(reserve, {"assistanceDetail"});
  r.operatorDetail = jsonText(reserve, {"operatorDetail"});
  r.cancelDetail = jsonText(reserve, {"cancelDetail"});
  r.callStartDate = jsonText(reserve, {"callStartDate"});
  // canJoinCall takes an empty end date as a call that has not ended, so a missing value must stay
  // empty and get no fallback text.
  r.callEndDate = jsonText(reserve, {"callEndDate"});
  r.operatorUnpaidDate = jsonText(reserve, {"operatorUnpaidDate"});
  // An empty date keeps hasOpenDebt true for an unpaid reserve, so this field must not get a
  // fallback text either.
  r.operatorDebtPaidDate = jsonText(reserve, {"operatorDebtPaidDate"});
  r.bookerInfo = readCompanionBookerInfo(booker);
  r.discount = jsonAmount(reserveValueAt(reserve, "discount"));
  r.rebatePrice = jsonAmount(reserveValueAt(reserve, "rebatePrice"));
  r.operatorStuffPrice = jsonAmount(reserveValueAt(reserve, "operatorStuffPrice"));
  r.operatorWagesPrice = jsonAmount(reserveValueAt(reserve, "operatorWagesPrice"));
  r.operatorFinalPrice = jsonAmount(reserveValueAt(reserve, "operatorFinalPrice"));
  r.operatorUnpaidAmount = jsonAmount(reserveValueAt(reserve, "operatorUnpaidAmount"));
  r.totalPrice = jsonAmount(reserveValueAt(reserve, "totalPrice"));
  // isInAppCall and isInAppVideo compare this name with fixed texts for equality, so altering it
  // here would switch the call features off.
  r.onlinePackageName = jsonNestedText(reserve, {{"companionAssistancePackageOnlineSelection", "companionAssistancePackageOnline", "name"}});
  const QJsonValue groupId = reserveValueAt(assistance, "assistanceGroupId");
  // The assistance's own group id comes first and the nested group's id is the substitute; 0 means
  // that neither was readable.
  r.assistanceGroupId = jsonInteger(reserveIsNone(groupId) ? reserveValueAt(group, "id") : groupId).value_or(0);
  r.assistanceGroupName = jsonText(group, {"name"});
  // Three answers are kept apart: true, false and none. A value that is not a boolean leaves none,
  // so a customer who has not answered is not taken as having refused.
  if (const QJsonValue response = reserveValueAt(reserve, "userResponse"); response.isBool()) r.userResponse = response.toBool();
  // Stricter than the jsonFlag used for isReserved, as this flag opens a debt in hasOpenDebt.
  r.operatorUnpaid = jsonExactlyTrue(reserveValueAt(reserve, "operatorUnpaid"));
  r.operatorDebtPaidByWallet = jsonExactlyTrue(reserveValueAt(reserve, "operatorDebtPaidByWallet"));
  // A reserve without a trip passes an empty object here and ends with no petTrip.
  r.petTrip = readCompanionPetTrip(reserveObjectAt(reserve, "petVolanTrip"));
  return r;
}

// Follows the order of packagePictureSource, with the pet's iconId as the last resort among the
// ids.
CompanionPictureSource companionReservationPetPicture(const QJsonObject& pet) {
  const QJsonObject m = reserveObjectAt(pet, "picture");
  return CompanionPictureSource::of({m.value(QLatin1String("url")), m.value(QLatin1String("path")), m.value(QLatin1String("filePath")),
                                     pet.value(QLatin1String("pictureUrl")), pet.value(QLatin1String("imageUrl"))},
                                    {m.value(QLatin1String("id")), m.value(QLatin1String("pictureId")), pet.value(QLatin1String("pictureId")),
                                     pet.value(QLatin1String("iconId"))});
}

CompanionReservationPet readCompanionReservationPet(const QJsonObject& pet, const std::optional<QString>& lookedUpPicture) {
  CompanionReservationPet p;
  p.pictureUrl = foundOr(companionReservationPetPicture(pet), lookedUpPicture);
  p.id = jsonInteger(reserveValueAt(pet, "id")).value_or(0);
  p.name = jsonText(pet, {"name"}, QStringLiteral("پت"));
  // Inside an entry, "pet" is a nested object that names the kind of animal, while the entry's own
  // name is the pet's.
  p.kindName = jsonText(reserveObjectAt(pet, "pet"), {"name", "label"});
  p.breedName = jsonText(reserveObjectAt(pet, "petBreed"), {"name", "label"});
  p.sex = reservePetSex(reserveValueAt(pet, "isMale"));
  p.weight = jsonText(pet, {"weight"});
  p.size = jsonText(pet, {"size"});
  p.microChipCode = jsonText(pet, {"microChipCode"});
  p.specificDisease = jsonText(pet, {"specificDisease"});
  // The key is read in exactly this spelling; another spelling would read a different key and
  // leave the field empty.
  p.specificMedicine = jsonText(pet, {"specificMedicene"});
  p.birthday = reserveRawText(reserveValueAt(pet, "birthday"));
  p.isSterile = jsonFlag(reserveValueAt(pet, "isSterile"));
  return p;
}

std::optional<CompanionPetTrip> readCompanionPetTrip(const QJsonObject& trip) {
  if (trip.isEmpty()) return std::nullopt;
  CompanionPetTrip t;
  const double paid = jsonAmount(reserveValueAt(trip, "paymentPrice"));
  // The amount paid replaces the list price once it is above 0: 60000 paid on a price of 80000
  // gives 60000, while 0 paid gives 80000.
  t.price = paid > 0 ? paid : jsonAmount(reserveValueAt(trip, "price"));
  t.isPaid = jsonFlag(reserveValueAt(trip, "isPaid"));
  t.statusLabel = jsonText(trip, {"tripStatusLabel"});
  t.driverName = jsonText(trip, {"driverName"});
  return t;
}

CompanionBookerInfo readCompanionBookerInfo(const QJsonObject& booker) {
  const QJsonValue isMale = reserveValueAt(booker, "isMale");
  // Just a real boolean decides here; with anything else, even 1 or "true", the wording comes from
  // the gender object.
  const QString sex = isMale.isBool() ? (isMale.toBool() ? QStringLiteral("مرد") : QStringLiteral("زن"))
                                      : jsonText(reserveObjectAt(booker, "gender"), {"name", "label"});
  const CompanionBookerInfo rows{
      {QStringLiteral("جنسیت"), sex},
      {QStringLiteral("تاریخ تولد"), bookerDateText(firstPresent(booker, "birthday", "birthDate"))},
      {QStringLiteral("استان"), jsonText(reserveObjectAt(booker, "state"), {"name"})},
      {QStringLiteral("شهر"), jsonText(reserveObjectAt(booker, "city"), {"name"})},
      {QStringLiteral("تلفن"), jsonText(booker, {"tel", "telephone"})},
      {QStringLiteral("تاریخ عضویت"), bookerDateText(firstPresent(booker, "createDate", "registerDate"))},
  };
  CompanionBookerInfo shown;
  // Rows without a value are dropped and the rest keep their order, so the result can be empty and
  // a row's position does not identify it.
  for (const auto& row : rows)
    if (!row.second.trimmed().isEmpty()) shown.append(row);
  return shown;
}

}  // namespace brivel
