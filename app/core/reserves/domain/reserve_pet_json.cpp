#include "app/core/reserves/domain/reserve_pet_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <initializer_list>

#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"

namespace brivel {
namespace {

// --- The value readers: a value of the wrong type reads as empty, 0 or false. ---------------

QJsonObject petMapRead(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// Texts trimmed, numbers and flags by their text form; null, "null", objects and lists empty
// (an object's text form is no name of anything).
QString petTextRead(const QJsonValue& value) {
  QString text;
  switch (value.type()) {
    case QJsonValue::String:
      text = value.toString().trimmed();
      break;
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // The range first: a number beyond 64 bits has no whole-number conversion.
      text = (std::abs(d) < 1e15 && d == double(qint64(d))) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
      break;
    }
    case QJsonValue::Bool:
      text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    default:
      break;
  }
  return text == QLatin1String("null") ? QString() : text;
}

qint64 petIntRead(const QJsonValue& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    return (d > -9.2e18 && d < 9.2e18) ? qint64(d) : 0;
  }
  bool ok = false;
  const qint64 n = petTextRead(value).toLongLong(&ok);
  return ok ? n : 0;
}

bool petFlagRead(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  return petTextRead(value).toLower() == QLatin1String("true");
}

// The first value under `keys` that is present and not null; undefined without one.
QJsonValue firstPresent(const QJsonObject& json, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

QString pick(const QJsonObject& source, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    QString text = petTextRead(source.value(QLatin1String(key)));
    if (!text.isEmpty()) return text;
  }
  return {};
}

QString sexText(const QJsonValue& isMale) { return isMale.toBool() ? QStringLiteral("نر") : QStringLiteral("ماده"); }

const QStringList& petPictureKeys() {
  static const QStringList keys{QStringLiteral("petPictureUrl"), QStringLiteral("petImageUrl"), QStringLiteral("pictureUrl"),
                                QStringLiteral("imageUrl")};
  return keys;
}

// The instant alone matters (ages are counted in Tehran): the UTC clock needs no zone look-up,
// which costs a file check per reserve read.
QDateTime nowOr(const QDateTime& now) { return now.isValid() ? now : QDateTime::currentDateTimeUtc(); }

}  // namespace

std::optional<QString> reserveImageUrl(const QJsonObject& json, const QStringList& extraKeys) {
  auto usable = [](const QJsonValue& v) -> std::optional<QString> {
    const QString text = petTextRead(v);
    if (text.isEmpty()) return std::nullopt;
    return DioClient::fileUrl(text);  // none for a scheme the image loaders do not take
  };
  const QJsonValue picture = json.value(QLatin1String("picture"));
  if (picture.isString()) {
    if (auto url = usable(picture)) return url;
  }
  QJsonObject object = petMapRead(picture);
  if (object.isEmpty()) object = petMapRead(json.value(QLatin1String("bookerPicture")));
  for (const char* key : {"url", "path", "filePath"}) {
    if (auto url = usable(object.value(QLatin1String(key)))) return url;
  }
  for (const QString& key : extraKeys) {
    if (auto url = usable(json.value(key))) return url;
  }
  const QJsonValue pictures = json.value(QLatin1String("userPetPictures"));
  if (pictures.isArray()) {
    for (const QJsonArray jsonList = pictures.toArray(); const QJsonValue& item : jsonList) {
      if (!item.isObject()) continue;
      if (auto url = usable(petMapRead(item.toObject().value(QLatin1String("picture"))).value(QLatin1String("url")))) return url;
    }
  }
  return std::nullopt;
}

QString reservePetName(const QJsonObject& reserve) {
  const QString name = petTextRead(reserve.value(QLatin1String("petName")));
  if (!name.isEmpty()) return name;
  return petTextRead(petMapRead(reserve.value(QLatin1String("userPet"))).value(QLatin1String("name")));
}

qint64 reserveUserPetId(const QJsonObject& reserve) {
  const QJsonValue id = reserve.value(QLatin1String("userPetId"));
  if (!id.isUndefined() && !id.isNull()) return petIntRead(id);
  return petIntRead(petMapRead(reserve.value(QLatin1String("userPet"))).value(QLatin1String("id")));
}

QString reserveAgeText(const QString& birthday, const QDateTime& now) {
  const QString text = birthday.trimmed();
  const QDate born = parseTehranWallClock(text).date();
  if (!born.isValid() || born.year() < 1990) return {};
  const QDate today = nowOr(now).toOffsetFromUtc(kTehranOffsetSeconds).date();
  int months = (today.year() - born.year()) * 12 + today.month() - born.month();
  if (today.day() < born.day()) --months;
  if (months < 0) return {};
  if (months == 0) return QStringLiteral("کمتر از یک ماه");
  QStringList parts;
  if (months / 12 > 0) parts << QString::number(months / 12) + QStringLiteral(" سال");
  if (months % 12 > 0) parts << QString::number(months % 12) + QStringLiteral(" ماه");
  return parts.join(QStringLiteral(" و "));
}

std::optional<CompanionReservationPet> reservePetFromJson(const QJsonObject& json, qint64 id, const QDateTime& now) {
  QJsonObject nested = petMapRead(json.value(QLatin1String("userPet")));
  if (nested.isEmpty()) nested = petMapRead(json.value(QLatin1String("pet")));
  const bool hasNested = !nested.isEmpty();
  const QJsonObject& source = hasNested ? nested : json;

  CompanionReservationPet pet;
  pet.name = hasNested ? pick(nested, {"name", "petName"}) : pick(json, {"petName"});
  pet.id = id >= 1 ? id
                   : petIntRead(nested.value(QLatin1String("id")).isUndefined() || nested.value(QLatin1String("id")).isNull()
                                    ? json.value(QLatin1String("userPetId"))
                                    : nested.value(QLatin1String("id")));
  const QJsonValue isMale = firstPresent(source, {"isMale", "petIsMale"});
  pet.sex = isMale.isBool() ? sexText(isMale) : pick(source, {"gender", "petGender"});
  if (hasNested) {
    pet.pictureUrl = reserveImageUrl(nested, petPictureKeys());
  } else {
    QJsonObject pictures;
    pictures.insert(QStringLiteral("picture"), firstPresent(json, {"petPicture", "userPetPicture"}));
    pictures.insert(QStringLiteral("petPictureUrl"), json.value(QLatin1String("petPictureUrl")));
    pictures.insert(QStringLiteral("petImageUrl"), json.value(QLatin1String("petImageUrl")));
    pet.pictureUrl = reserveImageUrl(pictures, petPictureKeys());
  }
  pet.kindName = petTextRead(petMapRead(source.value(QLatin1String("pet"))).value(QLatin1String("name")));
  if (pet.kindName.isEmpty()) pet.kindName = pick(source, {"petKind", "petKindName", "petTypeName", "kindName"});
  pet.breedName = petTextRead(petMapRead(source.value(QLatin1String("petBreed"))).value(QLatin1String("name")));
  if (pet.breedName.isEmpty()) pet.breedName = pick(source, {"petBreedName", "petBreed", "breedName"});
  pet.weight = pick(source, {"weight", "petWeight"});
  pet.size = pick(source, {"size", "petSize"});
  pet.birthday = pick(source, {"birthday", "petBirthday", "birthDate"});
  pet.microChipCode = pick(source, {"microChipCode", "petMicroChipCode", "petMicrochip"});
  pet.isSterile = petFlagRead(firstPresent(source, {"isSterile", "petIsSterile"}));
  pet.specificDisease = pick(source, {"specificDisease", "petSpecificDisease", "petDisease"});
  pet.specificMedicine = pick(source, {"specificMedicene", "specificMedicine", "petSpecificMedicene", "petMedicine"});
  pet.age = pick(source, {"age", "petAge"});
  if (pet.age.isEmpty()) pet.age = reserveAgeText(pet.birthday, now);
  if (pet.name.isEmpty() && pet.id <= 0) return std::nullopt;
  if (pet.name.isEmpty()) pet.name = QStringLiteral("پت");
  return pet;
}

QList<CompanionReservationPet> reservePetsFromJson(const QJsonObject& reserve, const QDateTime& now) {
  const QDateTime at = nowOr(now);
  QList<CompanionReservationPet> pets;
  const QJsonValue list = firstPresent(reserve, {"pets", "userPets", "petItems"});
  if (list.isArray()) {
    QSet<qint64> taken;
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& item : jsonList) {
      if (!item.isObject()) continue;
      const QJsonObject element = item.toObject();
      const bool isSource = element.value(QLatin1String("userPet")).isObject() || element.contains(QLatin1String("petName"));
      const QJsonObject source = isSource ? element : QJsonObject{{QStringLiteral("userPet"), element}};
      QJsonValue idValue = element.value(QLatin1String("userPetId"));
      if (idValue.isUndefined() || idValue.isNull()) idValue = petMapRead(element.value(QLatin1String("userPet"))).value(QLatin1String("id"));
      if (idValue.isUndefined() || idValue.isNull()) idValue = element.value(QLatin1String("id"));
      std::optional<CompanionReservationPet> pet = reservePetFromJson(source, petIntRead(idValue), at);
      if (!pet) continue;
      if (pet->id > 0) {
        if (taken.contains(pet->id)) continue;
        taken.insert(pet->id);
      }
      pets.append(std::move(*pet));
    }
  }
  if (pets.isEmpty()) {
    if (std::optional<CompanionReservationPet> single = reservePetFromJson(reserve, reserveUserPetId(reserve), at)) pets.append(*single);
  }
  return pets;
}

CompanionReservationPet reservePetFromUserPet(const QJsonObject& userPet, const QString& breedName,
                                              const QString& secondBreedName, qint64 id, const QDateTime& now) {
  CompanionReservationPet pet;
  const qint64 own = petIntRead(userPet.value(QLatin1String("id")));
  pet.id = own > 0 ? own : id;
  pet.name = petTextRead(userPet.value(QLatin1String("name")));
  if (pet.name.isEmpty()) pet.name = QStringLiteral("پت");
  pet.pictureUrl = reserveImageUrl(userPet, {QStringLiteral("pictureUrl"), QStringLiteral("imageUrl"), QStringLiteral("petPictureUrl")});
  pet.kindName = petTextRead(petMapRead(userPet.value(QLatin1String("pet"))).value(QLatin1String("name")));
  pet.breedName = breedName.trimmed();
  if (petFlagRead(userPet.value(QLatin1String("isMixBreed"))) && !secondBreedName.trimmed().isEmpty()) {
    pet.breedName = pet.breedName.isEmpty() ? secondBreedName.trimmed() : pet.breedName + QStringLiteral(" و ") + secondBreedName.trimmed();
  }
  const QJsonValue isMale = userPet.value(QLatin1String("isMale"));
  pet.sex = isMale.isBool() ? sexText(isMale) : QString();
  pet.weight = petTextRead(userPet.value(QLatin1String("weight")));
  pet.size = petTextRead(userPet.value(QLatin1String("size")));
  pet.microChipCode = petTextRead(userPet.value(QLatin1String("microChipCode")));
  pet.specificDisease = petTextRead(userPet.value(QLatin1String("specificDisease")));
  pet.specificMedicine = petTextRead(userPet.value(QLatin1String("specificMedicene")));
  pet.isSterile = petFlagRead(userPet.value(QLatin1String("isSterile")));
  pet.birthday = petTextRead(userPet.value(QLatin1String("birthday")));
  pet.age = reserveAgeText(pet.birthday, now);
  return pet;
}

}  // namespace brivel
