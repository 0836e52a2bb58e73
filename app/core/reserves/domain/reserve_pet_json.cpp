#include "app/core/reserves/domain/reserve_pet_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <array>
#include <cmath>
#include <initializer_list>

#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// --- The value readers: a value of the wrong type reads as empty, 0 or false. ---------------

// Written once for Qt's values and the byte reader's (json_bytes.h).
template <class V>
auto petMapRead(const V& value) -> decltype(value.toObject()) { return value.isObject() ? value.toObject() : decltype(value.toObject())(); }

// The value type of an object type.
template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1String("")));

// Texts trimmed, numbers and flags by their text form; null, "null", objects and lists empty
// (an object's text form is no name of anything).
template <class V>
QString petTextRead(const V& value) {
  // Most of the aliases read are absent.
  if (value.isUndefined()) return {};
  QString text;
  switch (value.type()) {
    case QJsonValue::String:
      return jsonText(value);  // trimmed, "null" empty: the same rule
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

template <class V>
qint64 petIntRead(const V& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    return (d > -9.2e18 && d < 9.2e18) ? qint64(d) : 0;
  }
  bool ok = false;
  const qint64 n = petTextRead(value).toLongLong(&ok);
  return ok ? n : 0;
}

template <class V>
bool petFlagRead(const V& value) {
  if (value.isBool()) return value.toBool();
  return petTextRead(value).toLower() == QLatin1String("true");
}

// The first value under `keys` that is present and not null; undefined without one.
template <class O>
ValueOf<O> firstPresent(const O& json, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const ValueOf<O> v = json.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return ValueOf<O>(QJsonValue::Undefined);
}

// The pet fields' keys and aliases, sorted, read in one pass over the pet's object
// (jsonReadFields): a pet is read with some forty look-ups of alias keys, most of them absent.
enum PetField : std::size_t {
  f_age,
  f_birthDate,
  f_birthday,
  f_breedName,
  f_gender,
  f_id,
  f_isMale,
  f_isSterile,
  f_kindName,
  f_microChipCode,
  f_name,
  f_pet,
  f_petAge,
  f_petBirthday,
  f_petBreed,
  f_petBreedName,
  f_petDisease,
  f_petGender,
  f_petIsMale,
  f_petIsSterile,
  f_petKind,
  f_petKindName,
  f_petMedicine,
  f_petMicroChipCode,
  f_petMicrochip,
  f_petName,
  f_petSize,
  f_petSpecificDisease,
  f_petSpecificMedicene,
  f_petTypeName,
  f_petWeight,
  f_size,
  f_specificDisease,
  f_specificMedicene,
  f_specificMedicine,
  f_weight,
  kPetFieldCount
};
constexpr std::array<QLatin1StringView, kPetFieldCount> kPetFields{
    QLatin1StringView("age"),
    QLatin1StringView("birthDate"),
    QLatin1StringView("birthday"),
    QLatin1StringView("breedName"),
    QLatin1StringView("gender"),
    QLatin1StringView("id"),
    QLatin1StringView("isMale"),
    QLatin1StringView("isSterile"),
    QLatin1StringView("kindName"),
    QLatin1StringView("microChipCode"),
    QLatin1StringView("name"),
    QLatin1StringView("pet"),
    QLatin1StringView("petAge"),
    QLatin1StringView("petBirthday"),
    QLatin1StringView("petBreed"),
    QLatin1StringView("petBreedName"),
    QLatin1StringView("petDisease"),
    QLatin1StringView("petGender"),
    QLatin1StringView("petIsMale"),
    QLatin1StringView("petIsSterile"),
    QLatin1StringView("petKind"),
    QLatin1StringView("petKindName"),
    QLatin1StringView("petMedicine"),
    QLatin1StringView("petMicroChipCode"),
    QLatin1StringView("petMicrochip"),
    QLatin1StringView("petName"),
    QLatin1StringView("petSize"),
    QLatin1StringView("petSpecificDisease"),
    QLatin1StringView("petSpecificMedicene"),
    QLatin1StringView("petTypeName"),
    QLatin1StringView("petWeight"),
    QLatin1StringView("size"),
    QLatin1StringView("specificDisease"),
    QLatin1StringView("specificMedicene"),
    QLatin1StringView("specificMedicine"),
    QLatin1StringView("weight")};

template <class V>
using PetFields = std::array<V, kPetFieldCount>;

// The first of `keys` whose text is not empty.
template <class V>
QString pickField(const PetFields<V>& fields, std::initializer_list<PetField> keys) {
  for (const PetField key : keys) {
    QString text = petTextRead(fields[key]);
    if (!text.isEmpty()) return text;
  }
  return {};
}

// The first of `keys` present and not null, as firstPresent reads an object.
template <class V>
V presentField(const PetFields<V>& fields, std::initializer_list<PetField> keys) {
  for (const PetField key : keys)
    if (!fields[key].isUndefined() && !fields[key].isNull()) return fields[key];
  return V(QJsonValue::Undefined);
}

template <class V>
QString sexText(const V& isMale) { return isMale.toBool() ? QStringLiteral("نر") : QStringLiteral("ماده"); }

const QStringList& petPictureKeys() {
  static const QStringList keys{QStringLiteral("petPictureUrl"), QStringLiteral("petImageUrl"), QStringLiteral("pictureUrl"),
                                QStringLiteral("imageUrl")};
  return keys;
}

// The instant alone matters (ages are counted in Tehran): the UTC clock needs no zone look-up,
// which costs a file check per reserve read.
QDateTime nowOr(const QDateTime& now) { return now.isValid() ? now : QDateTime::currentDateTimeUtc(); }

template <class V>
std::optional<QString> usablePicture(const V& v) {
  const QString text = petTextRead(v);
  if (text.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(text);  // none for a scheme the image loaders do not take
}

// reserveImageUrl's order over one picture value (a text, else an object's url/path/filePath)
// and then the further values.
template <class V>
std::optional<QString> imageOfPicture(const V& picture, const decltype(picture.toObject())& fallbackObject, std::initializer_list<V> further) {
  if (picture.isString()) {
    if (auto url = usablePicture(picture)) return url;
  }
  auto object = petMapRead(picture);
  if (object.isEmpty()) object = fallbackObject;
  for (const char* key : {"url", "path", "filePath"}) {
    if (auto url = usablePicture(object.value(QLatin1String(key)))) return url;
  }
  for (const V& v : further) {
    if (auto url = usablePicture(v)) return url;
  }
  return std::nullopt;
}

template <class O>
std::optional<QString> imageUrlOf(const O& json, const QStringList& extraKeys) {
  using V = ValueOf<O>;
  const V picture = json.value(QLatin1String("picture"));
  if (auto url = imageOfPicture<V>(picture, petMapRead(json.value(QLatin1String("bookerPicture"))), {})) return url;
  for (const QString& key : extraKeys) {
    if (auto url = usablePicture(json.value(key))) return url;
  }
  const V pictures = json.value(QLatin1String("userPetPictures"));
  if (pictures.isArray()) {
    for (const auto jsonList = pictures.toArray(); const V& item : jsonList) {
      if (!item.isObject()) continue;
      if (auto url = usablePicture(petMapRead(item.toObject().value(QLatin1String("picture"))).value(QLatin1String("url")))) return url;
    }
  }
  return std::nullopt;
}

template <class O>
QString petNameOf(const O& reserve) {
  const QString name = petTextRead(reserve.value(QLatin1String("petName")));
  if (!name.isEmpty()) return name;
  return petTextRead(petMapRead(reserve.value(QLatin1String("userPet"))).value(QLatin1String("name")));
}

template <class O>
qint64 userPetIdOf(const O& reserve) {
  const ValueOf<O> id = reserve.value(QLatin1String("userPetId"));
  if (!id.isUndefined() && !id.isNull()) return petIntRead(id);
  return petIntRead(petMapRead(reserve.value(QLatin1String("userPet"))).value(QLatin1String("id")));
}

// One pet from its nested user pet (or pet) object, or, without one, from the reserve's own keys.
// `reserve` is null for a list element given as the user pet itself: it has no keys of its own.
template <class O>
std::optional<CompanionReservationPet> petOf(const O& nested, const O* reserve, qint64 id, const QDateTime& now) {
  using V = ValueOf<O>;
  const bool hasNested = !nested.isEmpty();
  const auto own = [reserve](const char* key) { return reserve ? reserve->value(QLatin1String(key)) : V(QJsonValue::Undefined); };

  CompanionReservationPet pet;
  PetFields<V> f;
  f.fill(V(QJsonValue::Undefined));
  if (hasNested) jsonReadFields(nested, kPetFields, f);
  else if (reserve) jsonReadFields(*reserve, kPetFields, f);
  pet.name = hasNested ? pickField(f, {f_name, f_petName}) : pickField(f, {f_petName});
  const V nestedId = hasNested ? f[f_id] : V(QJsonValue::Undefined);
  pet.id = id >= 1 ? id : petIntRead(nestedId.isUndefined() || nestedId.isNull() ? own("userPetId") : nestedId);
  const V isMale = presentField(f, {f_isMale, f_petIsMale});
  pet.sex = isMale.isBool() ? sexText(isMale) : pickField(f, {f_gender, f_petGender});
  if (hasNested) {
    pet.pictureUrl = imageUrlOf(nested, petPictureKeys());
  } else if (reserve) {
    // Only the pet's own picture keys of the reserve, in reserveImageUrl's order.
    V picture = V(QJsonValue::Undefined);
    for (const char* key : {"petPicture", "userPetPicture"}) {
      const V v = own(key);
      if (!v.isUndefined() && !v.isNull()) {
        picture = v;
        break;
      }
    }
    pet.pictureUrl = imageOfPicture<V>(picture, {}, {own("petPictureUrl"), own("petImageUrl")});
  }
  pet.kindName = petTextRead(petMapRead(f[f_pet]).value(QLatin1String("name")));
  if (pet.kindName.isEmpty()) pet.kindName = pickField(f, {f_petKind, f_petKindName, f_petTypeName, f_kindName});
  pet.breedName = petTextRead(petMapRead(f[f_petBreed]).value(QLatin1String("name")));
  if (pet.breedName.isEmpty()) pet.breedName = pickField(f, {f_petBreedName, f_petBreed, f_breedName});
  pet.weight = pickField(f, {f_weight, f_petWeight});
  pet.size = pickField(f, {f_size, f_petSize});
  pet.birthday = pickField(f, {f_birthday, f_petBirthday, f_birthDate});
  pet.microChipCode = pickField(f, {f_microChipCode, f_petMicroChipCode, f_petMicrochip});
  pet.isSterile = petFlagRead(presentField(f, {f_isSterile, f_petIsSterile}));
  pet.specificDisease = pickField(f, {f_specificDisease, f_petSpecificDisease, f_petDisease});
  pet.specificMedicine = pickField(f, {f_specificMedicene, f_specificMedicine, f_petSpecificMedicene, f_petMedicine});
  pet.age = pickField(f, {f_age, f_petAge});
  if (pet.age.isEmpty()) pet.age = reserveAgeText(pet.birthday, now);
  if (pet.name.isEmpty() && pet.id <= 0) return std::nullopt;
  if (pet.name.isEmpty()) pet.name = QStringLiteral("پت");
  return pet;
}

template <class O>
std::optional<CompanionReservationPet> petOfReserve(const O& json, qint64 id, const QDateTime& now) {
  O nested = petMapRead(json.value(QLatin1String("userPet")));
  if (nested.isEmpty()) nested = petMapRead(json.value(QLatin1String("pet")));
  return petOf(nested, &json, id, now);
}

template <class O>
QList<CompanionReservationPet> petsOf(const O& reserve, const QDateTime& now) {
  using V = ValueOf<O>;
  const QDateTime at = nowOr(now);
  QList<CompanionReservationPet> pets;
  const V list = firstPresent(reserve, {"pets", "userPets", "petItems"});
  if (list.isArray()) {
    QSet<qint64> taken;
    for (const auto jsonList = list.toArray(); const V& item : jsonList) {
      if (!item.isObject()) continue;
      const O element = item.toObject();
      const bool isSource = element.value(QLatin1String("userPet")).isObject() || element.contains(QLatin1String("petName"));
      V idValue = element.value(QLatin1String("userPetId"));
      if (idValue.isUndefined() || idValue.isNull()) idValue = petMapRead(element.value(QLatin1String("userPet"))).value(QLatin1String("id"));
      if (idValue.isUndefined() || idValue.isNull()) idValue = element.value(QLatin1String("id"));
      // An element that is not an item holding a pet is the user pet itself.
      std::optional<CompanionReservationPet> pet =
          isSource ? petOfReserve(element, petIntRead(idValue), at) : petOf<O>(element, nullptr, petIntRead(idValue), at);
      if (!pet) continue;
      if (pet->id > 0) {
        if (taken.contains(pet->id)) continue;
        taken.insert(pet->id);
      }
      pets.append(std::move(*pet));
    }
  }
  if (pets.isEmpty()) {
    if (std::optional<CompanionReservationPet> single = petOfReserve(reserve, userPetIdOf(reserve), at)) pets.append(*single);
  }
  return pets;
}

}  // namespace

std::optional<QString> reserveImageUrl(const QJsonObject& json, const QStringList& extraKeys) { return imageUrlOf(json, extraKeys); }
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, const QStringList& extraKeys) { return imageUrlOf(json, extraKeys); }
std::optional<QString> reserveImageUrlOf(std::initializer_list<QJsonValue> values) {
  return imageOfPicture<QJsonValue>(QJsonValue(QJsonValue::Undefined), {}, values);
}
std::optional<QString> reserveImageUrlOf(std::initializer_list<JsonBytesValue> values) {
  return imageOfPicture<JsonBytesValue>(JsonBytesValue(), {}, values);
}

QString reservePetName(const QJsonObject& reserve) { return petNameOf(reserve); }
QString reservePetName(const JsonBytesObject& reserve) { return petNameOf(reserve); }
qint64 reserveUserPetId(const QJsonObject& reserve) { return userPetIdOf(reserve); }
qint64 reserveUserPetId(const JsonBytesObject& reserve) { return userPetIdOf(reserve); }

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
  return petOfReserve(json, id, now);
}

QList<CompanionReservationPet> reservePetsFromJson(const QJsonObject& reserve, const QDateTime& now) { return petsOf(reserve, now); }
QList<CompanionReservationPet> reservePetsFromJson(const JsonBytesObject& reserve, const QDateTime& now) { return petsOf(reserve, now); }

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
