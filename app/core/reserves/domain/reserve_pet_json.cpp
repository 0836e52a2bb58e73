#include "app/core/reserves/domain/reserve_pet_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>


#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_key_switch.h"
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

// The pet fields' keys and aliases and a nested pet's picture keys, sorted, read in one pass over
// the pet's object (jsonReadFields): a pet is read with some fifty look-ups of alias keys, most
// of them absent.
enum PetField : std::size_t {
  f_age,
  f_birthDate,
  f_birthday,
  f_bookerPicture,
  f_breedName,
  f_gender,
  f_id,
  f_imageUrl,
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
  f_petImageUrl,
  f_petIsMale,
  f_petIsSterile,
  f_petKind,
  f_petKindName,
  f_petMedicine,
  f_petMicroChipCode,
  f_petMicrochip,
  f_petName,
  f_petPictureUrl,
  f_petSize,
  f_petSpecificDisease,
  f_petSpecificMedicene,
  f_petTypeName,
  f_petWeight,
  f_picture,
  f_pictureUrl,
  f_size,
  f_specificDisease,
  f_specificMedicene,
  f_specificMedicine,
  f_userPetPictures,
  f_weight,
  kPetFieldCount
};
constexpr std::array<QLatin1StringView, kPetFieldCount> kPetFields{
    QLatin1StringView("age"),
    QLatin1StringView("birthDate"),
    QLatin1StringView("birthday"),
    QLatin1StringView("bookerPicture"),
    QLatin1StringView("breedName"),
    QLatin1StringView("gender"),
    QLatin1StringView("id"),
    QLatin1StringView("imageUrl"),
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
    QLatin1StringView("petImageUrl"),
    QLatin1StringView("petIsMale"),
    QLatin1StringView("petIsSterile"),
    QLatin1StringView("petKind"),
    QLatin1StringView("petKindName"),
    QLatin1StringView("petMedicine"),
    QLatin1StringView("petMicroChipCode"),
    QLatin1StringView("petMicrochip"),
    QLatin1StringView("petName"),
    QLatin1StringView("petPictureUrl"),
    QLatin1StringView("petSize"),
    QLatin1StringView("petSpecificDisease"),
    QLatin1StringView("petSpecificMedicene"),
    QLatin1StringView("petTypeName"),
    QLatin1StringView("petWeight"),
    QLatin1StringView("picture"),
    QLatin1StringView("pictureUrl"),
    QLatin1StringView("size"),
    QLatin1StringView("specificDisease"),
    QLatin1StringView("specificMedicene"),
    QLatin1StringView("specificMedicine"),
    QLatin1StringView("userPetPictures"),
    QLatin1StringView("weight")};

constexpr JsonKeySwitch<kPetFieldCount> kPetSwitch(kPetFields);

template <class V>
using PetFields = std::array<V, kPetFieldCount>;
static_assert(kPetFieldCount <= 64);

constexpr quint64 bitsOf(std::initializer_list<PetField> keys) {
  quint64 bits = 0;
  for (const PetField key : keys) bits |= quint64(1) << key;
  return bits;
}
// A nested pet's picture keys: without any of them there is no picture to look for.
constexpr quint64 kPictureFields = bitsOf({f_picture, f_bookerPicture, f_petPictureUrl, f_petImageUrl, f_pictureUrl, f_imageUrl, f_userPetPictures});

// A pet object's fields read in one pass (or none read: all undefined); `present` has bit i for
// field i sent.
template <class V>
struct PetFieldsRead {
  PetFields<V> f;
  quint64 present = 0;
  PetFieldsRead() {
    // A byte reader's value starts undefined; Qt's starts null.
    if constexpr (!std::is_same_v<V, JsonBytesValue>) f.fill(V(QJsonValue::Undefined));
  }
  template <class O>
  explicit PetFieldsRead(const O& object) : PetFieldsRead() {
    present = jsonReadFields(object, kPetSwitch, f);
  }
};

// The first of `Keys` whose text is not empty; `present`: the fields sent (one not sent is empty,
// and most aliases are not sent).
template <class V>
QString firstText(const PetFields<V>& fields, std::initializer_list<PetField> keys) {
  for (const PetField key : keys) {
    QString text = petTextRead(fields[key]);
    if (!text.isEmpty()) return text;
  }
  return {};
}
template <PetField... Keys, class V>
Q_ALWAYS_INLINE QString pickField(const PetFields<V>& fields, quint64 present) {
  constexpr quint64 wanted = ((quint64(1) << Keys) | ...);
  if (!(present & wanted)) return {};
  return firstText(fields, {Keys...});
}

// The first of `keys` present and not null.
template <class V>
V presentField(const PetFields<V>& fields, std::initializer_list<PetField> keys) {
  for (const PetField key : keys)
    if (!fields[key].isUndefined() && !fields[key].isNull()) return fields[key];
  return V(QJsonValue::Undefined);
}

// A pet's name, as petTextRead reads it; from the reply's bytes made once for a run of the same
// bytes (the reserve's pet name and its user pet's are mostly one text, and a booker's rows repeat it).
QString petNameText(const QJsonValue& value) { return petTextRead(value); }
QString petNameText(const JsonBytesValue& value) {
  thread_local JsonBytesMemo<QString> memo;
  return memo.get(value, [](const JsonBytesValue& v) { return petTextRead(v); });
}

template <class V>
QString sexText(const V& isMale) { return isMale.toBool() ? QStringLiteral("نر") : QStringLiteral("ماده"); }


// The instant alone matters (ages are counted in Tehran): the UTC clock needs no zone look-up,
// which costs a file check per reserve read.
QDateTime nowOr(const QDateTime& now) { return now.isValid() ? now : QDateTime::currentDateTimeUtc(); }

// The given time, else the current one taken when an age is first counted: one reserve's pets are
// dated alike, and a reserve without a birthday asks for no clock.
class LazyNow {
 public:
  explicit LazyNow(const QDateTime& given) : given_(given) {}
  const QDateTime& get() {
    if (given_.isValid()) return given_;
    if (!made_) made_ = QDateTime::currentDateTimeUtc();
    return *made_;
  }

 private:
  const QDateTime& given_;
  std::optional<QDateTime> made_;
};

std::optional<QString> usablePicture(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const QString text = petTextRead(v);
  if (text.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(text);  // none for a scheme the image loaders do not take
}

std::optional<QString> usablePicture(const JsonBytesValue& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;  // most picture keys are not sent
  // A stored path is mostly plain ASCII: its address is made from the bytes, trimmed and "null"
  // refused as petTextRead would, without making the path's text first.
  if (const std::optional<QLatin1StringView> text = jsonAsciiText(v)) {
    if (text->isEmpty()) return std::nullopt;
    return DioClient::fileUrl(*text);
  }
  const QString text = petTextRead(v);
  if (text.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(text);
}

// A picture object's "url", "path" and "filePath", in that order: from the reply's bytes in one
// pass over its members.
constexpr std::array<QLatin1StringView, 3> kPictureObjectKeys{QLatin1StringView("url"), QLatin1StringView("path"), QLatin1StringView("filePath")};
constexpr JsonKeySwitch<3> kPictureObjectSwitch(kPictureObjectKeys);
std::array<QJsonValue, 3> pictureObjectFields(const QJsonObject& object) {
  return {object.value(kPictureObjectKeys[0]), object.value(kPictureObjectKeys[1]), object.value(kPictureObjectKeys[2])};
}
std::array<JsonBytesValue, 3> pictureObjectFields(const JsonBytesObject& object) {
  std::array<JsonBytesValue, 3> fields;
  jsonReadFields(object, kPictureObjectSwitch, fields);
  return fields;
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
  if (!object.isEmpty()) {
    for (const V& v : pictureObjectFields(object)) {
      if (auto url = usablePicture(v)) return url;
    }
  }
  for (const V& v : further) {
    if (auto url = usablePicture(v)) return url;
  }
  return std::nullopt;
}

// The user pet pictures' first usable "picture"."url".
template <class V>
std::optional<QString> imageOfPetPictures(const V& pictures) {
  if (pictures.isArray()) {
    for (const auto jsonList = pictures.toArray(); const V& item : jsonList) {
      if (!item.isObject()) continue;
      if (auto url = usablePicture(petMapRead(item.toObject().value(QLatin1String("picture"))).value(QLatin1String("url")))) return url;
    }
  }
  return std::nullopt;
}

// `Keys`: a QStringList, or Latin-1 keys (a reader's literals, looked up without a conversion).
template <class O, class Keys>
std::optional<QString> imageUrlOf(const O& json, const Keys& extraKeys) {
  using V = ValueOf<O>;
  const V picture = json.value(QLatin1String("picture"));
  if (auto url = imageOfPicture<V>(picture, petMapRead(json.value(QLatin1String("bookerPicture"))), {})) return url;
  for (const auto& key : extraKeys) {
    if (auto url = usablePicture(json.value(key))) return url;
  }
  return imageOfPetPictures(json.value(QLatin1String("userPetPictures")));
}

template <class V>
std::optional<QString> imageUrlOfFields(const V& picture, const V& bookerPicture, std::initializer_list<V> further, const V& pictures) {
  if (auto url = imageOfPicture<V>(picture, petMapRead(bookerPicture), {})) return url;
  for (const V& v : further) {
    if (auto url = usablePicture(v)) return url;
  }
  return imageOfPetPictures(pictures);
}

template <class O>
ReservePetValues<ValueOf<O>> petValuesOf(const O& reserve) {
  const auto at = [&reserve](const char* key) { return reserve.value(QLatin1String(key)); };
  return {at("pets"), at("userPets"), at("petItems"), at("userPet"), at("pet"), at("petName"), at("userPetId")};
}

template <class V>
QString petNameOf(const ReservePetValues<V>& reserve) {
  const QString name = petNameText(reserve.petName);
  if (!name.isEmpty()) return name;
  return petNameText(petMapRead(reserve.userPet).value(QLatin1String("name")));
}

template <class V>
qint64 userPetIdOf(const ReservePetValues<V>& reserve) {
  if (!reserve.userPetId.isUndefined() && !reserve.userPetId.isNull()) return petIntRead(reserve.userPetId);
  return petIntRead(petMapRead(reserve.userPet).value(QLatin1String("id")));
}

// One pet into `pet` from the fields of its nested user pet (or pet) object (`hasNested`), or,
// without one, of the reserve's own keys; false when it has neither a name nor an id.
// `reserve` is null for a list element given as the user pet itself: it has no keys of its own.
template <class O>
bool fillPet(CompanionReservationPet& pet, const PetFieldsRead<ValueOf<O>>& read, bool hasNested, const O* reserve, qint64 id, LazyNow& now) {
  using V = ValueOf<O>;
  const auto own = [reserve](const char* key) { return reserve ? reserve->value(QLatin1String(key)) : V(QJsonValue::Undefined); };
  const PetFields<V>& f = read.f;
  const quint64 present = read.present;
  pet.name = hasNested ? petNameText(f[f_name]) : QString();
  if (pet.name.isEmpty()) pet.name = petNameText(f[f_petName]);
  if (id >= 1) {
    pet.id = id;
  } else {
    const V nestedId = hasNested ? f[f_id] : V(QJsonValue::Undefined);
    pet.id = petIntRead(nestedId.isUndefined() || nestedId.isNull() ? own("userPetId") : nestedId);
  }
  const V isMale = presentField(f, {f_isMale, f_petIsMale});
  pet.sex = isMale.isBool() ? sexText(isMale) : pickField<f_gender, f_petGender>(f, present);
  if (hasNested) {
    if (present & kPictureFields)
      pet.pictureUrl = imageUrlOfFields(f[f_picture], f[f_bookerPicture], {f[f_petPictureUrl], f[f_petImageUrl], f[f_pictureUrl], f[f_imageUrl]},
                                        f[f_userPetPictures]);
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
  if (f[f_pet].isObject()) pet.kindName = petTextRead(f[f_pet].toObject().value(QLatin1String("name")));
  if (pet.kindName.isEmpty()) pet.kindName = pickField<f_petKind, f_petKindName, f_petTypeName, f_kindName>(f, present);
  if (f[f_petBreed].isObject()) pet.breedName = petTextRead(f[f_petBreed].toObject().value(QLatin1String("name")));
  if (pet.breedName.isEmpty()) pet.breedName = pickField<f_petBreedName, f_petBreed, f_breedName>(f, present);
  pet.weight = pickField<f_weight, f_petWeight>(f, present);
  pet.size = pickField<f_size, f_petSize>(f, present);
  pet.birthday = pickField<f_birthday, f_petBirthday, f_birthDate>(f, present);
  pet.microChipCode = pickField<f_microChipCode, f_petMicroChipCode, f_petMicrochip>(f, present);
  pet.isSterile = petFlagRead(presentField(f, {f_isSterile, f_petIsSterile}));
  pet.specificDisease = pickField<f_specificDisease, f_petSpecificDisease, f_petDisease>(f, present);
  pet.specificMedicine = pickField<f_specificMedicene, f_specificMedicine, f_petSpecificMedicene, f_petMedicine>(f, present);
  pet.age = pickField<f_age, f_petAge>(f, present);
  // Without a birthday there is no age to count (reserveAgeText gives none).
  if (pet.age.isEmpty() && !pet.birthday.isEmpty()) pet.age = reserveAgeText(pet.birthday, now.get());
  if (pet.name.isEmpty() && pet.id <= 0) return false;
  if (pet.name.isEmpty()) pet.name = QStringLiteral("پت");
  return true;
}

// One pet from its nested user pet (or pet) object, or, without one, from the reserve's own keys.
// `reserve` is null for a list element given as the user pet itself: it has no keys of its own.
template <class O>
std::optional<CompanionReservationPet> petOf(const O& nested, const O* reserve, qint64 id, LazyNow& now) {
  const bool hasNested = !nested.isEmpty();
  const PetFieldsRead<ValueOf<O>> read = hasNested ? PetFieldsRead<ValueOf<O>>(nested) : reserve ? PetFieldsRead<ValueOf<O>>(*reserve) : PetFieldsRead<ValueOf<O>>();
  std::optional<CompanionReservationPet> pet(std::in_place);
  if (!fillPet(*pet, read, hasNested, reserve, id, now)) return std::nullopt;
  return pet;
}

template <class O>
std::optional<CompanionReservationPet> petOfReserve(const O& json, const ValueOf<O>& userPet, const ValueOf<O>& petValue, qint64 id,
                                                    LazyNow& now) {
  O nested = petMapRead(userPet);
  if (nested.isEmpty()) nested = petMapRead(petValue);
  return petOf(nested, &json, id, now);
}

template <class O>
std::optional<CompanionReservationPet> petOfReserve(const O& json, qint64 id, LazyNow& now) {
  return petOfReserve(json, json.value(QLatin1String("userPet")), json.value(QLatin1String("pet")), id, now);
}

// The pets of the reserve's list ("pets", "userPets" or "petItems"), duplicates of one user pet once.
template <class O>
QList<CompanionReservationPet> listedPetsOf(const ReservePetValues<ValueOf<O>>& own, LazyNow& at) {
  using V = ValueOf<O>;
  QList<CompanionReservationPet> pets;
  V list = V(QJsonValue::Undefined);
  for (const V* v : {&own.pets, &own.userPets, &own.petItems}) {
    if (!v->isUndefined() && !v->isNull()) {
      list = *v;
      break;
    }
  }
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
  return pets;
}

// The one pet the reserve's own keys describe, as a list of it (empty without one). `userPet`:
// the fields of the reserve's user pet object when that is its nested pet, read already.
template <class O>
QList<CompanionReservationPet> singlePetOf(const O& reserve, const ReservePetValues<ValueOf<O>>& own, qint64 id,
                                           const PetFieldsRead<ValueOf<O>>* userPet, LazyNow& at) {
  QList<CompanionReservationPet> pets;
  // Made in its place in a list of room for one: no growth steps, no move.
  pets.reserve(1);
  bool made = false;
  if (userPet) {
    made = fillPet(pets.emplaceBack(), *userPet, true, &reserve, id, at);
  } else {
    O nested = petMapRead(own.userPet);
    if (nested.isEmpty()) nested = petMapRead(own.pet);
    const bool hasNested = !nested.isEmpty();
    made = fillPet(pets.emplaceBack(), PetFieldsRead<ValueOf<O>>(hasNested ? nested : reserve), hasNested, &reserve, id, at);
  }
  if (!made) return {};
  return pets;
}

// `ownId`: userPetIdOf(own) when the caller has it already.
template <class O>
QList<CompanionReservationPet> petsOf(const O& reserve, const ReservePetValues<ValueOf<O>>& own, const QDateTime& now,
                                      std::optional<qint64> ownId = std::nullopt) {
  LazyNow at(now);
  QList<CompanionReservationPet> pets = listedPetsOf<O>(own, at);
  if (pets.isEmpty()) pets = singlePetOf(reserve, own, ownId ? *ownId : userPetIdOf(own), nullptr, at);
  return pets;
}

template <class O>
ReservePetsRead petsReadOf(const O& reserve, const ReservePetValues<ValueOf<O>>& own, const QDateTime& now) {
  using V = ValueOf<O>;
  // The user pet object is read once: its "id" and "name" are the reserve's pet id and name when
  // the reserve sends none of its own, and it is the nested pet of the single pet.
  const O userPet = petMapRead(own.userPet);
  const PetFieldsRead<V> userPetFields = userPet.isEmpty() ? PetFieldsRead<V>() : PetFieldsRead<V>(userPet);
  ReservePetsRead read;
  if (!own.userPetId.isUndefined() && !own.userPetId.isNull()) read.userPetId = petIntRead(own.userPetId);
  else read.userPetId = petIntRead(userPetFields.f[f_id]);
  LazyNow at(now);
  read.pets = listedPetsOf<O>(own, at);
  if (read.pets.isEmpty()) read.pets = singlePetOf(reserve, own, read.userPetId, userPet.isEmpty() ? nullptr : &userPetFields, at);
  read.petName = petNameText(own.petName);
  if (read.petName.isEmpty()) read.petName = petNameText(userPetFields.f[f_name]);
  return read;
}

}  // namespace

std::optional<QString> reserveImageUrl(const QJsonObject& json, const QStringList& extraKeys) { return imageUrlOf(json, extraKeys); }
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, const QStringList& extraKeys) { return imageUrlOf(json, extraKeys); }
std::optional<QString> reserveImageUrl(const QJsonObject& json, std::span<const QLatin1StringView> extraKeys) {
  return imageUrlOf(json, extraKeys);
}
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, std::span<const QLatin1StringView> extraKeys) {
  return imageUrlOf(json, extraKeys);
}
std::optional<QString> reserveImageUrlOf(std::initializer_list<QJsonValue> values) {
  return imageOfPicture<QJsonValue>(QJsonValue(QJsonValue::Undefined), {}, values);
}
std::optional<QString> reserveImageUrlOf(std::initializer_list<JsonBytesValue> values) {
  return imageOfPicture<JsonBytesValue>(JsonBytesValue(), {}, values);
}
std::optional<QString> reserveImageUrlOfFields(const QJsonValue& picture, const QJsonValue& bookerPicture,
                                               std::initializer_list<QJsonValue> further, const QJsonValue& userPetPictures) {
  return imageUrlOfFields(picture, bookerPicture, further, userPetPictures);
}
std::optional<QString> reserveImageUrlOfFields(const JsonBytesValue& picture, const JsonBytesValue& bookerPicture,
                                               std::initializer_list<JsonBytesValue> further, const JsonBytesValue& userPetPictures) {
  return imageUrlOfFields(picture, bookerPicture, further, userPetPictures);
}

QString reservePetName(const QJsonObject& reserve) { return petNameOf(petValuesOf(reserve)); }
QString reservePetName(const JsonBytesObject& reserve) { return petNameOf(petValuesOf(reserve)); }
qint64 reserveUserPetId(const QJsonObject& reserve) { return userPetIdOf(petValuesOf(reserve)); }
qint64 reserveUserPetId(const JsonBytesObject& reserve) { return userPetIdOf(petValuesOf(reserve)); }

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
  LazyNow at(now);
  return petOfReserve(json, id, at);
}

QList<CompanionReservationPet> reservePetsFromJson(const QJsonObject& reserve, const QDateTime& now) {
  return petsOf(reserve, petValuesOf(reserve), now);
}
QList<CompanionReservationPet> reservePetsFromJson(const JsonBytesObject& reserve, const QDateTime& now) {
  return petsOf(reserve, petValuesOf(reserve), now);
}
ReservePetsRead reservePetsOfValues(const QJsonObject& reserve, const ReservePetValues<QJsonValue>& values, const QDateTime& now) {
  return petsReadOf(reserve, values, now);
}
ReservePetsRead reservePetsOfValues(const JsonBytesObject& reserve, const ReservePetValues<JsonBytesValue>& values, const QDateTime& now) {
  return petsReadOf(reserve, values, now);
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
