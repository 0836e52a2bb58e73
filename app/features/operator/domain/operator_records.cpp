#include "app/features/operator/domain/operator_records.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

QJsonObject recordMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// The first of the keys whose value is an object; an empty map when none is.
QJsonObject firstMap(const QJsonObject& o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isObject()) return v.toObject();
  }
  return {};
}

// The first key whose value is present (not null), whatever it holds.
QJsonValue firstPresent(const QJsonObject& o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (present(v)) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

QString text(const QJsonObject& o, JsonKeys keys, const QString& fallback = {}) { return jsonText(o, keys, fallback); }
qint64 asInt(const QJsonValue& v) { return jsonInteger(v).value_or(0); }
double asNum(const QJsonValue& v) { return jsonNumber(v).value_or(0); }
bool flag(const QJsonValue& v) { return jsonBool(v).value_or(false); }

QString petAgeLabel(const QJsonObject& pet) {
  const QString age = text(pet, {"age"});
  if (!age.isEmpty()) return age;
  const QString birthday = jsonText(pet.value(QStringLiteral("birthday")));
  if (birthday.isEmpty()) return {};
  const QString jalali = formatJalali(birthday);
  return jalali.isEmpty() ? birthday : jalali;
}

// "9:05" → "09:05"; anything else stays as sent (trimmed).
QString normalizeTime(const QString& raw) {
  static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):(\d{2}))"));
  const QString t = raw.trimmed();
  const QRegularExpressionMatch m = clock.match(t);
  if (!m.hasMatch()) return t;
  return m.captured(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + m.captured(2);
}

// The first candidate whose trimmed text is non-empty and not "null".
std::optional<QString> firstNonEmpty(std::initializer_list<QJsonValue> candidates) {
  for (const QJsonValue& c : candidates) {
    const QString t = jsonText(c);
    if (!t.isEmpty()) return t;
  }
  return std::nullopt;
}

std::optional<qint64> firstPositiveInteger(std::initializer_list<QJsonValue> candidates) {
  for (const QJsonValue& c : candidates)
    if (const qint64 n = asInt(c); n > 0) return n;
  return std::nullopt;
}

OperatorPictureSource pictureSource(std::initializer_list<QJsonValue> texts, std::initializer_list<QJsonValue> ids) {
  OperatorPictureSource source;
  if (const std::optional<QString> direct = firstNonEmpty(texts)) source.url = DioClient::fileUrl(*direct);
  if (!source.url) source.id = firstPositiveInteger(ids);
  return source;
}

// The reading contexts of one reserve row.
struct Contexts {
  QJsonObject r, p, pet, kind, breed, user, sa, service, centre, time;
  QList<QJsonObject> packages;
  QJsonObject firstPackage;

  explicit Contexts(const QJsonObject& row) : r(row) {
    for (const QJsonArray jsonList = row.value(QStringLiteral("userPets")).toArray(); const QJsonValue& v : jsonList)
      if (v.isObject()) {
        p = v.toObject();
        break;
      }
    if (p.isEmpty()) p = firstMap(row, {"userPet", "pet"});
    const QJsonObject inner = recordMap(p.value(QStringLiteral("userPet")));
    pet = inner.isEmpty() ? p : inner;
    kind = firstMap(pet, {"pet", "kind"});
    breed = firstMap(pet, {"petBreed", "breed"});
    user = firstMap(row, {"user", "booker"});
    sa = recordMap(row.value(QStringLiteral("companionAssistance")));
    service = recordMap(sa.value(QStringLiteral("assistance")));
    centre = sa.value(QStringLiteral("companion")).isObject() ? sa.value(QStringLiteral("companion")).toObject()
                                                               : recordMap(row.value(QStringLiteral("companion")));
    time = firstMap(row, {"companionTime", "companionAssistanceTime"});
    for (const QJsonArray jsonList = row.value(QStringLiteral("companionAssistancePackages")).toArray(); const QJsonValue& v : jsonList)
      if (v.isObject()) packages.append(v.toObject());
    firstPackage = packages.isEmpty() ? recordMap(row.value(QStringLiteral("companionAssistancePackage"))) : packages.first();
  }

  qint64 assistanceType() const {
    QJsonValue v = r.value(QStringLiteral("companionAssistanceTypeId"));
    if (!present(v)) v = sa.value(QStringLiteral("companionAssistanceTypeId"));
    return asInt(v);
  }
};

OperatorPictureSource packagePicture(const QJsonObject& k) {
  const QJsonObject pic = recordMap(k.value(QStringLiteral("picture")));
  return pictureSource({pic.value(QStringLiteral("url")), pic.value(QStringLiteral("path")), pic.value(QStringLiteral("filePath")),
                        k.value(QStringLiteral("pictureUrl")), k.value(QStringLiteral("imageUrl"))},
                       {pic.value(QStringLiteral("id")), pic.value(QStringLiteral("pictureId")), k.value(QStringLiteral("pictureId"))});
}

}  // namespace

OperatorReserveSources OperatorReserveSources::of(const QJsonObject& row) {
  const Contexts c(row);
  OperatorReserveSources s;
  {
    const QJsonObject pic = recordMap(c.pet.value(QStringLiteral("picture")));
    s.pet = pictureSource({pic.value(QStringLiteral("url")), pic.value(QStringLiteral("path")), pic.value(QStringLiteral("filePath")),
                           c.pet.value(QStringLiteral("pictureUrl")), c.pet.value(QStringLiteral("imageUrl")),
                           c.pet.value(QStringLiteral("imagePath")), row.value(QStringLiteral("petPictureUrl"))},
                          {pic.value(QStringLiteral("id")), pic.value(QStringLiteral("pictureId")), c.pet.value(QStringLiteral("pictureId")),
                           c.pet.value(QStringLiteral("iconId")), row.value(QStringLiteral("petPictureId"))});
  }
  {
    const QJsonObject pic = recordMap(c.user.value(QStringLiteral("picture")));
    s.booker = pictureSource({pic.value(QStringLiteral("url")), pic.value(QStringLiteral("path")), pic.value(QStringLiteral("filePath")),
                              c.user.value(QStringLiteral("pictureUrl")), c.user.value(QStringLiteral("imageUrl"))},
                             {pic.value(QStringLiteral("id")), pic.value(QStringLiteral("pictureId")), c.user.value(QStringLiteral("pictureId"))});
  }
  {
    const QJsonObject pic = c.service.value(QStringLiteral("picture")).isObject() ? c.service.value(QStringLiteral("picture")).toObject()
                                                                                   : recordMap(c.sa.value(QStringLiteral("picture")));
    s.service = pictureSource({pic.value(QStringLiteral("url")), pic.value(QStringLiteral("path")), pic.value(QStringLiteral("filePath")),
                               c.service.value(QStringLiteral("pictureUrl")), c.service.value(QStringLiteral("imageUrl"))},
                              {pic.value(QStringLiteral("id")), pic.value(QStringLiteral("pictureId")),
                               c.service.value(QStringLiteral("pictureId"))});
  }
  for (const QJsonObject& k : c.packages) s.packages.append(packagePicture(k));
  if (!firstNonEmpty({c.time.value(QStringLiteral("startTime")), row.value(QStringLiteral("startTime")), row.value(QStringLiteral("time"))}))
  {
    QJsonValue slot = firstPresent(row, {"companionTimeId", "companionAssistanceTimeId"});
    if (slot.isUndefined()) slot = c.time.value(QStringLiteral("id"));
    s.slotId = asInt(slot);
  }
  s.atCustomerPlace = c.assistanceType() == 39;
  s.bookerMap = c.user;
  return s;
}

OperatorReserveItem OperatorReserveItem::fromRow(const QJsonObject& row, const OperatorReserveLookups& found) {
  const Contexts c(row);
  const QJsonObject& r = c.r;
  const QJsonObject& pet = c.pet;
  OperatorReserveItem item;
  item.id = asInt(r.value(QStringLiteral("id")));
  item.petName = text(pet, {"name", "petName"}, QStringLiteral("پت مراجع"));
  item.petBreed = text(c.breed, {"name", "label", "title"}, text(pet, {"breed", "petBreed", "breedName"}));
  item.petKind = text(c.kind, {"name", "label", "title"}, text(pet, {"kind", "petKind", "kindName"}));
  item.petGender = flag(pet.value(QStringLiteral("isMale"))) ? QStringLiteral("نر") : QStringLiteral("ماده");
  item.petAge = petAgeLabel(pet);
  item.petWeight = text(pet, {"weight"});
  item.microChipCode = text(pet, {"microChipCode", "microchip"});
  item.specificDisease = text(pet, {"specificDisease", "disease"});
  item.specificMedicine = text(pet, {"specificMedicene", "medicine"});
  item.isSterile = flag(pet.value(QStringLiteral("isSterile")));
  {
    QJsonValue v = pet.value(QStringLiteral("id"));
    if (!present(v)) v = r.value(QStringLiteral("userPetId"));
    if (!present(v)) v = c.p.value(QStringLiteral("userPetId"));
    if (!present(v)) v = c.p.value(QStringLiteral("id"));
    if (const qint64 id = asInt(v); id >= 1) item.userPetId = id;
  }
  item.bookerName = text(c.user, {"fullName", "name", "userName"}, QStringLiteral("کاربر بریول"));
  item.bookerMobile = text(c.user, {"mobile", "phone"});
  item.bookerEmail = text(c.user, {"email"});
  item.bookerTitle = flag(r.value(QStringLiteral("isFemale"))) ? QStringLiteral("خانم") : QStringLiteral("آقا");
  item.companionName = text(c.centre, {"name", "title"});
  item.serviceName = text(c.service.isEmpty() ? c.sa : c.service, {"name", "title"}, QStringLiteral("خدمت کلینیک"));
  item.packageName = text(c.firstPackage, {"name", "title"});
  item.mode = companionReservationModeOf(c.assistanceType());
  item.modeLabel = companionReservationModeLabel(item.mode);

  const QString date = jsonText(firstPresent(r, {"doDate", "date", "reserveDate"}));
  item.dateLabel = operatorDateLabel(date);
  item.reserveDate = operatorLocalDateTime(date);
  {
    QString start = firstNonEmpty({c.time.value(QStringLiteral("startTime")), r.value(QStringLiteral("startTime")), r.value(QStringLiteral("time"))})
                        .value_or(QString());
    QString end = firstNonEmpty({c.time.value(QStringLiteral("endTime")), r.value(QStringLiteral("endTime"))}).value_or(QString());
    if (start.isEmpty() && found.slotStart) {
      start = *found.slotStart;
      end = found.slotEnd.value_or(QString());
    }
    start = normalizeTime(start);
    end = normalizeTime(end);
    item.timeLabel = start.isEmpty() ? QString() : end.isEmpty() ? start : start + QStringLiteral(" تا ") + end;
  }
  {
    const QJsonValue created = r.value(QStringLiteral("createDate"));
    item.createDate = created.isString() ? created.toString() : jsonText(created);
    if (const QDateTime at = parseTehranWallClock(item.createDate); at.isValid()) item.createdAt = at;
  }
  item.operatorState = codeLabelOf(r, QStringLiteral("operatorState"));
  if (item.operatorState.isEmpty()) item.operatorState = QStringLiteral("OperatorState_InComplete");
  {
    const QString base = reserveStatusLabel(r);
    item.isCancelled = base == QLatin1String("OperatorState_Cancelled");
    item.isCompleted = base == QLatin1String("CompanianReserveState_Complete") || flag(r.value(QStringLiteral("isDone"))) ||
                       !jsonText(r.value(QStringLiteral("doneDate"))).isEmpty();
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
  item.operatorStuffPrice = asNum(r.value(QStringLiteral("operatorStuffPrice")));
  item.operatorWagesPrice = asNum(r.value(QStringLiteral("operatorWagesPrice")));
  item.operatorFinalPrice = asNum(r.value(QStringLiteral("operatorFinalPrice")));
  item.reserveCode = text(r, {"reserveCode"});
  item.onlinePackageName =
      text(recordMap(recordMap(r.value(QStringLiteral("companionAssistancePackageOnlineSelection"))).value(QStringLiteral("companionAssistancePackageOnline"))),
           {"name"});
  item.callEndDate = text(r, {"callEndDate"});
  {
    QJsonValue group = c.service.value(QStringLiteral("assistanceGroupId"));
    if (!present(group)) group = recordMap(c.service.value(QStringLiteral("assistanceGroup"))).value(QStringLiteral("id"));
    item.assistanceGroupId = asInt(group);
  }
  if (const QJsonValue v = r.value(QStringLiteral("userResponse")); v.isBool()) item.userResponse = v.toBool();
  item.operatorUnpaid = r.value(QStringLiteral("operatorUnpaid")) == QJsonValue(true);
  item.operatorUnpaidAmount = asNum(r.value(QStringLiteral("operatorUnpaidAmount")));
  item.operatorDebtPaid = !text(r, {"operatorDebtPaidDate"}).isEmpty();
  item.price = asNum(firstPresent(r, {"packagePrice", "price", "totalPrice"}));
  item.prePaymentPrice = asNum(r.value(QStringLiteral("prePaymentPrice")));
  item.paymentPrice = asNum(r.value(QStringLiteral("paymentPrice")));
  item.walletPrice = asNum(r.value(QStringLiteral("walletPrice")));
  item.discount = asNum(r.value(QStringLiteral("discount")));
  item.rebatePrice = asNum(r.value(QStringLiteral("rebatePrice")));

  const OperatorReserveSources sources = OperatorReserveSources::of(row);
  item.petPictureUrl = sources.pet.url ? sources.pet.url : found.petPictureUrl;
  item.bookerPictureUrl = sources.booker.url ? sources.booker.url : found.bookerPictureUrl;
  item.servicePictureUrl = sources.service.url ? sources.service.url : found.servicePictureUrl;
  for (int i = 0; i < c.packages.size(); ++i) {
    const QJsonObject& k = c.packages[i];
    ReservePackageInfo info;
    info.name = text(k, {"name", "title"}, QStringLiteral("پکیج"));
    info.subtitle = text(k, {"discription", "description"});
    info.price = asNum(k.value(QStringLiteral("price")));
    info.imageUrl = sources.packages[i].url ? sources.packages[i].url
                    : i < found.packagePictureUrls.size() ? found.packagePictureUrls[i]
                                                          : std::nullopt;
    item.packages.append(info);
  }
  item.isCancel = r.value(QStringLiteral("isCancel")) == QJsonValue(true);
  return item;
}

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
