#include "app/features/operator/domain/operator_records.h"

#include <QJsonArray>

#include <algorithm>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// The readers below are written once for Qt's objects and the byte reader's (json_bytes.h).
template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1StringView("")));

template <class V>
bool present(const V& v) { return !v.isUndefined() && !v.isNull(); }

template <class V>
auto recordMap(const V& v) -> decltype(v.toObject()) { return v.isObject() ? v.toObject() : decltype(v.toObject())(); }

// The first of the keys whose value is an object; an empty map when none is.
template <class O>
O firstMap(const O& o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const ValueOf<O> v = o.value(QLatin1String(key));
    if (v.isObject()) return v.toObject();
  }
  return {};
}

// The first key whose value is present (not null), whatever it holds.
template <class O>
ValueOf<O> firstPresent(const O& o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const ValueOf<O> v = o.value(QLatin1String(key));
    if (present(v)) return v;
  }
  return ValueOf<O>(QJsonValue::Undefined);
}

// A value as Qt's, for the code-status readers (small values: a number, a label object).
const QJsonValue& qtValue(const QJsonValue& v) { return v; }
QJsonValue qtValue(const JsonBytesValue& v) { return v.toJsonValue(); }

template <class O>
QString text(const O& o, JsonKeys keys, const QString& fallback = {}) { return jsonText(o, keys, fallback); }
template <class V>
qint64 asInt(const V& v) { return jsonInteger(v).value_or(0); }
template <class V>
double asNum(const V& v) { return jsonNumber(v).value_or(0); }
template <class V>
bool flag(const V& v) { return jsonBool(v).value_or(false); }

template <class O>
QString petAgeLabel(const O& pet) {
  const QString age = text(pet, {"age"});
  if (!age.isEmpty()) return age;
  const QString birthday = jsonText(pet.value(QLatin1StringView("birthday")));
  if (birthday.isEmpty()) return {};
  const QString jalali = formatJalali(birthday);
  return jalali.isEmpty() ? birthday : jalali;
}

// "9:05" → "09:05": one or two digits, ":" and two digits at the start (Latin digits only, and
// what follows dropped); anything else stays as sent (trimmed). Read by hand: a regular
// expression cost more than the rest of the row.
QString normalizeTime(const QString& raw) {
  const QString t = raw.trimmed();
  const auto digit = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
  const qsizetype hour = digit(0) ? (digit(1) ? 2 : 1) : 0;
  if (hour == 0 || t.size() <= hour || t[hour] != u':' || !digit(hour + 1) || !digit(hour + 2)) return t;
  return t.left(hour).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + t.mid(hour + 1, 2);
}

// The first candidate whose trimmed text is non-empty and not "null".
template <class V>
std::optional<QString> firstNonEmpty(std::initializer_list<V> candidates) {
  for (const V& c : candidates) {
    const QString t = jsonText(c);
    if (!t.isEmpty()) return t;
  }
  return std::nullopt;
}

template <class V>
std::optional<qint64> firstPositiveInteger(std::initializer_list<V> candidates) {
  for (const V& c : candidates)
    if (const qint64 n = asInt(c); n > 0) return n;
  return std::nullopt;
}

template <class V>
OperatorPictureSource pictureSource(std::initializer_list<V> texts, std::initializer_list<V> ids) {
  OperatorPictureSource source;
  if (const std::optional<QString> direct = firstNonEmpty(texts)) source.url = DioClient::fileUrl(*direct);
  if (!source.url) source.id = firstPositiveInteger(ids);
  return source;
}

// The reading contexts of one reserve row.
template <class O>
struct Contexts {
  O r, p, pet, kind, breed, user, sa, service, centre, time;
  QList<O> packages;
  O firstPackage;

  explicit Contexts(const O& row) : r(row) {
    for (const auto jsonList = row.value(QLatin1StringView("userPets")).toArray(); const ValueOf<O>& v : jsonList)
      if (v.isObject()) {
        p = v.toObject();
        break;
      }
    if (p.isEmpty()) p = firstMap(row, {"userPet", "pet"});
    const O inner = recordMap(p.value(QLatin1StringView("userPet")));
    pet = inner.isEmpty() ? p : inner;
    kind = firstMap(pet, {"pet", "kind"});
    breed = firstMap(pet, {"petBreed", "breed"});
    user = firstMap(row, {"user", "booker"});
    sa = recordMap(row.value(QLatin1StringView("companionAssistance")));
    service = recordMap(sa.value(QLatin1StringView("assistance")));
    centre = sa.value(QLatin1StringView("companion")).isObject() ? sa.value(QLatin1StringView("companion")).toObject()
                                                               : recordMap(row.value(QLatin1StringView("companion")));
    time = firstMap(row, {"companionTime", "companionAssistanceTime"});
    for (const auto jsonList = row.value(QLatin1StringView("companionAssistancePackages")).toArray(); const ValueOf<O>& v : jsonList)
      if (v.isObject()) packages.append(v.toObject());
    firstPackage = packages.isEmpty() ? recordMap(row.value(QLatin1StringView("companionAssistancePackage"))) : packages.first();
  }

  qint64 assistanceType() const {
    ValueOf<O> v = r.value(QLatin1StringView("companionAssistanceTypeId"));
    if (!present(v)) v = sa.value(QLatin1StringView("companionAssistanceTypeId"));
    return asInt(v);
  }
};

template <class O>
OperatorPictureSource packagePicture(const O& k) {
  const O pic = recordMap(k.value(QLatin1StringView("picture")));
  return pictureSource<ValueOf<O>>({pic.value(QLatin1StringView("url")), pic.value(QLatin1StringView("path")), pic.value(QLatin1StringView("filePath")),
                        k.value(QLatin1StringView("pictureUrl")), k.value(QLatin1StringView("imageUrl"))},
                       {pic.value(QLatin1StringView("id")), pic.value(QLatin1StringView("pictureId")), k.value(QLatin1StringView("pictureId"))});
}

}  // namespace

namespace {

template <class O>
OperatorReserveSources sourcesOf(const Contexts<O>& c) {
  using V = ValueOf<O>;
  const O& row = c.r;
  OperatorReserveSources s;
  {
    const O pic = recordMap(c.pet.value(QLatin1StringView("picture")));
    s.pet = pictureSource<V>({pic.value(QLatin1StringView("url")), pic.value(QLatin1StringView("path")), pic.value(QLatin1StringView("filePath")),
                           c.pet.value(QLatin1StringView("pictureUrl")), c.pet.value(QLatin1StringView("imageUrl")),
                           c.pet.value(QLatin1StringView("imagePath")), row.value(QLatin1StringView("petPictureUrl"))},
                          {pic.value(QLatin1StringView("id")), pic.value(QLatin1StringView("pictureId")), c.pet.value(QLatin1StringView("pictureId")),
                           c.pet.value(QLatin1StringView("iconId")), row.value(QLatin1StringView("petPictureId"))});
  }
  {
    const O pic = recordMap(c.user.value(QLatin1StringView("picture")));
    s.booker = pictureSource<V>({pic.value(QLatin1StringView("url")), pic.value(QLatin1StringView("path")), pic.value(QLatin1StringView("filePath")),
                              c.user.value(QLatin1StringView("pictureUrl")), c.user.value(QLatin1StringView("imageUrl"))},
                             {pic.value(QLatin1StringView("id")), pic.value(QLatin1StringView("pictureId")), c.user.value(QLatin1StringView("pictureId"))});
  }
  {
    const O pic = c.service.value(QLatin1StringView("picture")).isObject() ? c.service.value(QLatin1StringView("picture")).toObject()
                                                                                   : recordMap(c.sa.value(QLatin1StringView("picture")));
    s.service = pictureSource<V>({pic.value(QLatin1StringView("url")), pic.value(QLatin1StringView("path")), pic.value(QLatin1StringView("filePath")),
                               c.service.value(QLatin1StringView("pictureUrl")), c.service.value(QLatin1StringView("imageUrl"))},
                              {pic.value(QLatin1StringView("id")), pic.value(QLatin1StringView("pictureId")),
                               c.service.value(QLatin1StringView("pictureId"))});
  }
  for (const O& k : c.packages) s.packages.append(packagePicture(k));
  if (!firstNonEmpty<V>({c.time.value(QLatin1StringView("startTime")), row.value(QLatin1StringView("startTime")), row.value(QLatin1StringView("time"))}))
  {
    V slot = firstPresent(row, {"companionTimeId", "companionAssistanceTimeId"});
    if (slot.isUndefined()) slot = c.time.value(QLatin1StringView("id"));
    s.slotId = asInt(slot);
  }
  s.atCustomerPlace = c.assistanceType() == 39;
  return s;
}


template <class O>
OperatorReserveItem itemOf(const O& row, const OperatorReserveLookups& found) {
  using V = ValueOf<O>;
  const Contexts<O> c(row);
  const O& r = c.r;
  const O& pet = c.pet;
  OperatorReserveItem item;
  item.id = asInt(r.value(QLatin1StringView("id")));
  item.petName = text(pet, {"name", "petName"}, QStringLiteral("پت مراجع"));
  item.petBreed = text(c.breed, {"name", "label", "title"}, text(pet, {"breed", "petBreed", "breedName"}));
  item.petKind = text(c.kind, {"name", "label", "title"}, text(pet, {"kind", "petKind", "kindName"}));
  item.petGender = flag(pet.value(QLatin1StringView("isMale"))) ? QStringLiteral("نر") : QStringLiteral("ماده");
  item.petAge = petAgeLabel(pet);
  item.petWeight = text(pet, {"weight"});
  item.microChipCode = text(pet, {"microChipCode", "microchip"});
  item.specificDisease = text(pet, {"specificDisease", "disease"});
  item.specificMedicine = text(pet, {"specificMedicene", "medicine"});
  item.isSterile = flag(pet.value(QLatin1StringView("isSterile")));
  {
    V v = pet.value(QLatin1StringView("id"));
    if (!present(v)) v = r.value(QLatin1StringView("userPetId"));
    if (!present(v)) v = c.p.value(QLatin1StringView("userPetId"));
    if (!present(v)) v = c.p.value(QLatin1StringView("id"));
    if (const qint64 id = asInt(v); id >= 1) item.userPetId = id;
  }
  item.bookerName = text(c.user, {"fullName", "name", "userName"}, QStringLiteral("کاربر بریول"));
  item.bookerMobile = text(c.user, {"mobile", "phone"});
  item.bookerEmail = text(c.user, {"email"});
  item.bookerTitle = flag(r.value(QLatin1StringView("isFemale"))) ? QStringLiteral("خانم") : QStringLiteral("آقا");
  item.companionName = text(c.centre, {"name", "title"});
  item.serviceName = text(c.service.isEmpty() ? c.sa : c.service, {"name", "title"}, QStringLiteral("خدمت کلینیک"));
  item.packageName = text(c.firstPackage, {"name", "title"});
  item.mode = companionReservationModeOf(c.assistanceType());
  item.modeLabel = companionReservationModeLabel(item.mode);

  const QString date = jsonText(firstPresent(r, {"doDate", "date", "reserveDate"}));
  // Read once for both: operatorDateLabel would read it again.
  item.reserveDate = operatorLocalDateTime(date);
  item.dateLabel = date.trimmed().isEmpty() ? QString() : item.reserveDate ? formatJalaliDateTime(*item.reserveDate) : date;
  {
    QString start = firstNonEmpty<V>({c.time.value(QLatin1StringView("startTime")), r.value(QLatin1StringView("startTime")), r.value(QLatin1StringView("time"))})
                        .value_or(QString());
    QString end = firstNonEmpty<V>({c.time.value(QLatin1StringView("endTime")), r.value(QLatin1StringView("endTime"))}).value_or(QString());
    if (start.isEmpty() && found.slotStart) {
      start = *found.slotStart;
      end = found.slotEnd.value_or(QString());
    }
    start = normalizeTime(start);
    end = normalizeTime(end);
    item.timeLabel = start.isEmpty() ? QString() : end.isEmpty() ? start : start + QStringLiteral(" تا ") + end;
  }
  {
    const V created = r.value(QLatin1StringView("createDate"));
    item.createDate = created.isString() ? created.toString() : jsonText(created);
    if (const QDateTime at = parseTehranWallClock(item.createDate); at.isValid()) item.createdAt = at;
  }
  item.operatorState = codeLabelOf(qtValue(r.value(QLatin1StringView("operatorState"))), qtValue(r.value(QLatin1StringView("operatorStateId"))));
  if (item.operatorState.isEmpty()) item.operatorState = QStringLiteral("OperatorState_InComplete");
  {
    const QString base = reserveStatusLabel(ReserveStateFields{
        qtValue(r.value(QLatin1StringView("operatorState"))), qtValue(r.value(QLatin1StringView("operatorStateId"))),
        qtValue(r.value(QLatin1StringView("state"))), qtValue(r.value(QLatin1StringView("stateId"))),
        qtValue(r.value(QLatin1StringView("isCancel"))), qtValue(r.value(QLatin1StringView("isReserved")))});
    item.isCancelled = base == QLatin1String("OperatorState_Cancelled");
    item.isCompleted = base == QLatin1String("CompanianReserveState_Complete") || flag(r.value(QLatin1StringView("isDone"))) ||
                       !jsonText(r.value(QLatin1StringView("doneDate"))).isEmpty();
    const QString effective = item.isCancelled   ? QStringLiteral("OperatorState_Cancelled")
                              : item.isCompleted ? QStringLiteral("CompanianReserveState_Complete")
                                                 : base;
    if (const std::optional<CodeStatus> status = codeStatus(effective)) {
      item.statusKind = status->kind;
      item.statusTitle = status->title;
    }
  }
  item.addressInfo = found.addressInfo;
  item.address = found.addressInfo.fullText();
  if (found.addressInfo.hasPoint()) {
    item.latitude = found.addressInfo.point()->lat();
    item.longitude = found.addressInfo.point()->lng();
  }
  item.operatorDetail = text(r, {"operatorDetail", "discription"});
  item.bookerDetail = text(r, {"bookerDetail"});
  item.assistanceDetail = text(r, {"assistanceDetail"});
  item.cancelDetail = text(r, {"cancelDetail"});
  item.operatorStuffPrice = asNum(r.value(QLatin1StringView("operatorStuffPrice")));
  item.operatorWagesPrice = asNum(r.value(QLatin1StringView("operatorWagesPrice")));
  item.operatorFinalPrice = asNum(r.value(QLatin1StringView("operatorFinalPrice")));
  item.reserveCode = text(r, {"reserveCode"});
  item.onlinePackageName =
      text(recordMap(recordMap(r.value(QLatin1StringView("companionAssistancePackageOnlineSelection"))).value(QLatin1StringView("companionAssistancePackageOnline"))),
           {"name"});
  item.callEndDate = text(r, {"callEndDate"});
  {
    V group = c.service.value(QLatin1StringView("assistanceGroupId"));
    if (!present(group)) group = recordMap(c.service.value(QLatin1StringView("assistanceGroup"))).value(QLatin1StringView("id"));
    item.assistanceGroupId = asInt(group);
  }
  if (const V v = r.value(QLatin1StringView("userResponse")); v.isBool()) item.userResponse = v.toBool();
  item.operatorUnpaid = jsonExactlyTrue(r.value(QLatin1StringView("operatorUnpaid")));
  item.operatorUnpaidAmount = asNum(r.value(QLatin1StringView("operatorUnpaidAmount")));
  item.operatorDebtPaid = !text(r, {"operatorDebtPaidDate"}).isEmpty();
  item.price = asNum(firstPresent(r, {"packagePrice", "price", "totalPrice"}));
  item.prePaymentPrice = asNum(r.value(QLatin1StringView("prePaymentPrice")));
  item.paymentPrice = asNum(r.value(QLatin1StringView("paymentPrice")));
  item.walletPrice = asNum(r.value(QLatin1StringView("walletPrice")));
  item.discount = asNum(r.value(QLatin1StringView("discount")));
  item.rebatePrice = asNum(r.value(QLatin1StringView("rebatePrice")));

  const OperatorReserveSources sources = sourcesOf(c);
  item.petPictureUrl = sources.pet.url ? sources.pet.url : found.petPictureUrl;
  item.bookerPictureUrl = sources.booker.url ? sources.booker.url : found.bookerPictureUrl;
  item.servicePictureUrl = sources.service.url ? sources.service.url : found.servicePictureUrl;
  for (int i = 0; i < c.packages.size(); ++i) {
    const O& k = c.packages[i];
    ReservePackageInfo info;
    info.name = text(k, {"name", "title"}, QStringLiteral("پکیج"));
    info.subtitle = text(k, {"discription", "description"});
    info.price = asNum(k.value(QLatin1StringView("price")));
    info.imageUrl = sources.packages[i].url ? sources.packages[i].url
                    : i < found.packagePictureUrls.size() ? found.packagePictureUrls[i]
                                                          : std::nullopt;
    item.packages.append(info);
  }
  item.isCancel = jsonExactlyTrue(r.value(QLatin1StringView("isCancel")));
  return item;
}

}  // namespace

OperatorReserveSources OperatorReserveSources::of(const QJsonObject& row) {
  OperatorReserveSources s = sourcesOf(Contexts<QJsonObject>(row));
  s.bookerMap = firstMap(row, {"user", "booker"});
  return s;
}

OperatorReserveItem OperatorReserveItem::fromRow(const QJsonObject& row, const OperatorReserveLookups& found) { return itemOf(row, found); }
OperatorReserveItem OperatorReserveItem::fromRow(const JsonBytesObject& row, const OperatorReserveLookups& found) { return itemOf(row, found); }

bool OperatorReserveItem::isInAppVideo() const { return onlinePackageName == QStringLiteral("ویدیو کال فوری با مربی"); }

bool OperatorReserveItem::isInAppCall() const {
  return onlinePackageName == QStringLiteral("تماس فوری داخل برنامه با مربی") || isInAppVideo();
}

double OperatorReserveItem::paidAmount() const {
  if (operatorFinalPrice > 0) return (operatorUnpaid ? prePaymentPrice : operatorFinalPrice) + walletPrice;
  return paymentPrice + walletPrice;
}

double OperatorReserveItem::remainingAmount() const {
  const double total = operatorFinalPrice > 0 ? operatorFinalPrice : price;
  return std::max(0.0, total - paidAmount() - discount - rebatePrice);
}

}  // namespace brivel
