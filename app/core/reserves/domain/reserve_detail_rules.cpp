/*
 * Decides what the reserve detail views say about a service, a call and a pet, working from the
 * arguments alone. For pets, mergeReservePet lays a fetched record over the one the reserve
 * arrived with and uses reservePetIsSparse to judge whether the fetched record says enough to
 * settle the sterilised flag. breedNamesFromReply turns a server reply into a lookup table and
 * keeps a refusal apart from an empty list. The functions share no state and can be called in any
 * order.
 */
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace brivel {
namespace {

QDateTime callTimeOf(const QString& text) { return parseTehranWallClock(text); }

QString filledOr(const QString& fetched, const QString& given) { return fetched.isEmpty() ? given : fetched; }

}  // namespace

bool isMedicalService(qint64 typeId, const QString& serviceName, const QString& groupName) {
  if (typeId == 1) return true;
  if (typeId >= 2) return false;
  // The space stops a fragment from matching across the seam between the end of the group name and
  // the start of the service name.
  const QString text = groupName + QLatin1Char(' ') + serviceName;
  static const QStringList fragments{QStringLiteral("دامپزش"), QStringLiteral("کلینیک"), QStringLiteral("درمان"),
                                     QStringLiteral("ویزیت"),  QStringLiteral("واکسن"),  QStringLiteral("واکسین"),
                                     QStringLiteral("جراحی")};
  for (const QString& f : fragments) {
    if (text.contains(f)) return true;
  }
  return false;
}

QString reserveCallStatus(bool cancelled, const QString& callEnd, const QString& callStart) {
  if (cancelled) return QStringLiteral("رزرو لغو شده است");
  const QDateTime end = callTimeOf(callEnd);
  // An end that does not parse counts as no end. The start is only tested for being blank here,
  // not parsed, so any other start text reads as a call in progress.
  if (!end.isValid()) return callStart.trimmed().isEmpty() ? QStringLiteral("هنوز شروع نشده") : QStringLiteral("در جریان");
  const QDateTime start = callTimeOf(callStart);
  if (!start.isValid()) return QStringLiteral("تماس پایان یافت");
  // Integer division drops the seconds: 150 seconds give 2 minutes, while 59 seconds give 0 and
  // fall through to the last text, as does an end earlier than the start.
  const qint64 minutes = start.secsTo(end) / 60;
  if (minutes > 0) return QStringLiteral("تماس پایان یافت · ") + QString::number(minutes) + QStringLiteral(" دقیقه");
  return QStringLiteral("تماس پایان یافت · کمتر از یک دقیقه");
}

bool reservePetIsSparse(const std::optional<CompanionReservationPet>& pet) {
  if (!pet) return true;
  return pet->kindName.isEmpty() && pet->breedName.isEmpty() && pet->weight.isEmpty() && pet->birthday.isEmpty() &&
         pet->age.isEmpty() && pet->specificDisease.isEmpty() && pet->specificMedicine.isEmpty() && pet->microChipCode.isEmpty();
}

std::optional<CompanionReservationPet> mergeReservePet(const std::optional<CompanionReservationPet>& given,
                                                       const std::optional<CompanionReservationPet>& fetched) {
  if (!fetched) return given;
  if (!given) return fetched;
  CompanionReservationPet pet = *given;
  if (pet.id <= 0) pet.id = fetched->id;
  // The bare word "پت" counts as no name, so it cannot replace the name the reserve came with.
  if (!fetched->name.isEmpty() && fetched->name != QStringLiteral("پت")) pet.name = fetched->name;
  if (fetched->pictureUrl && !fetched->pictureUrl->isEmpty()) pet.pictureUrl = fetched->pictureUrl;
  pet.kindName = filledOr(fetched->kindName, given->kindName);
  pet.breedName = filledOr(fetched->breedName, given->breedName);
  pet.sex = filledOr(fetched->sex, given->sex);
  pet.weight = filledOr(fetched->weight, given->weight);
  pet.size = filledOr(fetched->size, given->size);
  pet.birthday = filledOr(fetched->birthday, given->birthday);
  pet.microChipCode = filledOr(fetched->microChipCode, given->microChipCode);
  pet.specificDisease = filledOr(fetched->specificDisease, given->specificDisease);
  pet.specificMedicine = filledOr(fetched->specificMedicine, given->specificMedicine);
  pet.age = filledOr(fetched->age, given->age);
  // A bool cannot show that it is unknown, so the fetched flag counts only when the fetched record
  // holds at least one fact that reservePetIsSparse tests. A fetched pet with just a name and sex
  // leaves the given flag in place.
  pet.isSterile = reservePetIsSparse(fetched) ? given->isSterile : fetched->isSterile;
  return pet;
}

std::optional<QHash<qint64, QString>> breedNamesFromReply(const QJsonObject& reply) {
  // Only a literal false refuses; a reply without "isSuccess" is read as usual.
  if (reply.value(QLatin1String("isSuccess")) == QJsonValue(false)) return std::nullopt;
  QJsonValue list = reply.value(QLatin1String("list"));
  if (list.isUndefined() || list.isNull()) {
    const QJsonValue data = reply.value(QLatin1String("data"));
    list = data.isObject() ? data.toObject().value(QLatin1String("list")) : data;
  }
  QHash<qint64, QString> names;
  if (!list.isArray()) return names;  // a kind without breeds: known to be empty
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& item : jsonList) {
    const QJsonObject breed = item.toObject();
    const QJsonValue id = breed.value(QLatin1String("id"));
    // An id sent as text, such as "12", gives no key and its breed is skipped.
    const std::optional<qint64> key = id.isDouble() ? truncatedInteger(id.toDouble()) : std::nullopt;
    if (!key) continue;
    // A repeated id keeps the last name, and a breed without a name stays in the table with an
    // empty one.
    names.insert(*key, breed.value(QLatin1String("name")).toVariant().toString().trimmed());
  }
  return names;
}

}  // namespace brivel
