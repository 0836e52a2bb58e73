#include "app/features/operator/domain/operator_records.h"

#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_key_switch.h"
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

// o.value(key), told at once for an empty object (most rows send no slot, online selection or
// service group object).
template <class O>
ValueOf<O> valueIn(const O& o, QLatin1StringView key) {
  return o.isEmpty() ? ValueOf<O>(QJsonValue::Undefined) : o.value(key);
}

// A value as Qt's, for the code-status readers (small values: a number, a label object).
const QJsonValue& qtValue(const QJsonValue& v) { return v; }
QJsonValue qtValue(const JsonBytesValue& v) { return v.toJsonValue(); }

template <class O>
QString text(const O& o, JsonKeys keys, const QString& fallback = {}) { return jsonText(o, keys, fallback); }
// Whether jsonText can give a value anything: a missing key, a null, an object or a list gives
// nothing, told without the call (most of the alternative keys a row is asked for are missing).
template <class V>
[[gnu::always_inline]] inline bool mayHaveText(const V& v) { return v.isString() || v.isDouble() || v.isBool(); }
// jsonInteger, jsonNumber and jsonBool read nothing but texts, numbers and flags either.
// A number of the reply's bytes is their answer as it stands (a whole number kept whole, any
// number as its double), told without the call.
template <class V>
[[gnu::always_inline]] inline qint64 asInt(const V& v) {
  if constexpr (std::is_same_v<V, JsonBytesValue>)
    if (v.isInteger()) return v.toInteger();
  return mayHaveText(v) ? jsonInteger(v).value_or(0) : 0;
}
template <class V>
[[gnu::always_inline]] inline double asNum(const V& v) {
  if constexpr (std::is_same_v<V, JsonBytesValue>)
    if (v.isDouble()) return v.toDouble();
  return mayHaveText(v) ? jsonNumber(v).value_or(0) : 0;
}
template <class V>
[[gnu::always_inline]] inline bool flag(const V& v) { return mayHaveText(v) && jsonBool(v).value_or(false); }

// "9:05" → "09:05": one or two digits, ":" and two digits at the start (Latin digits only, and
// what follows dropped); anything else stays as sent (trimmed). Read by hand: a regular
// expression cost more than the rest of the row.
QString normalizeTime(const QString& raw) {
  const QString t = raw.trimmed();
  const auto digit = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
  const qsizetype hour = digit(0) ? (digit(1) ? 2 : 1) : 0;
  if (hour == 0 || t.size() <= hour || t[hour] != u':' || !digit(hour + 1) || !digit(hour + 2)) return t;
  if (hour == 2 && t.size() == 5) return t;
  // Written in place: a list writes two of these per row.
  const QChar text[5] = {hour == 1 ? QChar(u'0') : t[0], t[hour - 1], QChar(u':'), t[hour + 1], t[hour + 2]};
  return QString(text, 5);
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

// Whether a value has a text by firstNonEmpty's rule, without making it when it is plain ASCII.
bool hasText(const QJsonValue& v) { return !jsonText(v).isEmpty(); }
bool hasText(const JsonBytesValue& v) {
  if (!mayHaveText(v)) return false;
  if (const std::optional<QLatin1StringView> ascii = jsonAsciiText(v)) return !ascii->isEmpty();
  return !jsonText(v).isEmpty();
}

// The first candidate with a text by firstNonEmpty's rule; undefined when none has one.
template <class V>
V firstWithText(std::initializer_list<V> candidates) {
  for (const V& c : candidates)
    if (hasText(c)) return c;
  return V(QJsonValue::Undefined);
}

// Of one candidate: false when it has no text (the next one is asked); else true, `url` taking
// DioClient::fileUrl of its text (none for a refused address). A plain ASCII text of the reply's
// bytes is made into the address without its own text first.
bool fileUrlOfText(const QJsonValue& v, std::optional<QString>& url) {
  const QString t = jsonText(v);
  if (t.isEmpty()) return false;
  url = DioClient::fileUrl(t);
  return true;
}
bool fileUrlOfText(const JsonBytesValue& v, std::optional<QString>& url) {
  if (!mayHaveText(v)) return false;
  if (const std::optional<QLatin1StringView> ascii = jsonAsciiText(v)) {
    if (ascii->isEmpty()) return false;
    url = DioClient::fileUrl(*ascii);
    return true;
  }
  const QString t = jsonText(v);
  if (t.isEmpty()) return false;
  url = DioClient::fileUrl(t);
  return true;
}

// A candidate of a picture source: a value the row's read took out (not copied).
template <class O>
struct Candidate {
  Candidate(const ValueOf<O>& v) : value(&v) {}  // NOLINT: a read value stands for itself
  const ValueOf<O>* value;
};

// Where a picture's look-up goes: the first text of its object's "url", "path", "filePath" and
// the further texts, as a file-host address; without one, the first id above 0 of its object's
// "id", "pictureId" and the further ids.
template <class O>
OperatorPictureSource pictureSource(const O& pic, std::initializer_list<Candidate<O>> texts, std::initializer_list<Candidate<O>> ids) {
  OperatorPictureSource source;
  bool decided = false;
  static constexpr std::array<QLatin1StringView, 3> kTexts{QLatin1StringView("url"), QLatin1StringView("path"), QLatin1StringView("filePath")};
  static constexpr std::array<QLatin1StringView, 2> kIds{QLatin1StringView("id"), QLatin1StringView("pictureId")};
  // Most sources have no picture object: nothing to look up in it.
  const bool hasPicture = !pic.isEmpty();
  if (hasPicture)
    for (const QLatin1StringView key : kTexts)
      if ((decided = fileUrlOfText(pic.value(key), source.url))) break;
  if (!decided)
    for (const Candidate<O>& c : texts)
      if (fileUrlOfText(*c.value, source.url)) break;
  if (source.url) return source;
  if (hasPicture)
    for (const QLatin1StringView key : kIds)
      if (const qint64 n = asInt(pic.value(key)); n > 0) {
        source.id = n;
        return source;
      }
  for (const Candidate<O>& c : ids)
    if (const qint64 n = asInt(*c.value); n > 0) {
      source.id = n;
      return source;
    }
  return source;
}

// The row's keys the reader asks for, sorted, read in one pass (jsonReadFields): a row was read
// with some 130 look-ups, most of them of keys that are absent.
enum RowKey : std::size_t {
  r_assistanceDetail,
  r_booker,
  r_bookerDetail,
  r_callEndDate,
  r_cancelDetail,
  r_companion,
  r_companionAssistance,
  r_companionAssistancePackage,
  r_companionAssistancePackageOnlineSelection,
  r_companionAssistancePackages,
  r_companionAssistanceTime,
  r_companionAssistanceTimeId,
  r_companionAssistanceTypeId,
  r_companionTime,
  r_companionTimeId,
  r_createDate,
  r_date,
  r_discount,
  r_discription,
  r_doDate,
  r_doneDate,
  r_endTime,
  r_id,
  r_isCancel,
  r_isDone,
  r_isFemale,
  r_isReserved,
  r_operatorDebtPaidDate,
  r_operatorDetail,
  r_operatorFinalPrice,
  r_operatorState,
  r_operatorStateId,
  r_operatorStuffPrice,
  r_operatorUnpaid,
  r_operatorUnpaidAmount,
  r_operatorWagesPrice,
  r_packagePrice,
  r_paymentPrice,
  r_pet,
  r_petPictureId,
  r_petPictureUrl,
  r_prePaymentPrice,
  r_price,
  r_rebatePrice,
  r_reserveCode,
  r_reserveDate,
  r_startTime,
  r_state,
  r_stateId,
  r_time,
  r_totalPrice,
  r_user,
  r_userPet,
  r_userPetId,
  r_userPets,
  r_userResponse,
  r_walletPrice,
  kRowKeyCount
};
constexpr std::array<QLatin1StringView, kRowKeyCount> kRowKeys{
    QLatin1StringView("assistanceDetail"),
    QLatin1StringView("booker"),
    QLatin1StringView("bookerDetail"),
    QLatin1StringView("callEndDate"),
    QLatin1StringView("cancelDetail"),
    QLatin1StringView("companion"),
    QLatin1StringView("companionAssistance"),
    QLatin1StringView("companionAssistancePackage"),
    QLatin1StringView("companionAssistancePackageOnlineSelection"),
    QLatin1StringView("companionAssistancePackages"),
    QLatin1StringView("companionAssistanceTime"),
    QLatin1StringView("companionAssistanceTimeId"),
    QLatin1StringView("companionAssistanceTypeId"),
    QLatin1StringView("companionTime"),
    QLatin1StringView("companionTimeId"),
    QLatin1StringView("createDate"),
    QLatin1StringView("date"),
    QLatin1StringView("discount"),
    QLatin1StringView("discription"),
    QLatin1StringView("doDate"),
    QLatin1StringView("doneDate"),
    QLatin1StringView("endTime"),
    QLatin1StringView("id"),
    QLatin1StringView("isCancel"),
    QLatin1StringView("isDone"),
    QLatin1StringView("isFemale"),
    QLatin1StringView("isReserved"),
    QLatin1StringView("operatorDebtPaidDate"),
    QLatin1StringView("operatorDetail"),
    QLatin1StringView("operatorFinalPrice"),
    QLatin1StringView("operatorState"),
    QLatin1StringView("operatorStateId"),
    QLatin1StringView("operatorStuffPrice"),
    QLatin1StringView("operatorUnpaid"),
    QLatin1StringView("operatorUnpaidAmount"),
    QLatin1StringView("operatorWagesPrice"),
    QLatin1StringView("packagePrice"),
    QLatin1StringView("paymentPrice"),
    QLatin1StringView("pet"),
    QLatin1StringView("petPictureId"),
    QLatin1StringView("petPictureUrl"),
    QLatin1StringView("prePaymentPrice"),
    QLatin1StringView("price"),
    QLatin1StringView("rebatePrice"),
    QLatin1StringView("reserveCode"),
    QLatin1StringView("reserveDate"),
    QLatin1StringView("startTime"),
    QLatin1StringView("state"),
    QLatin1StringView("stateId"),
    QLatin1StringView("time"),
    QLatin1StringView("totalPrice"),
    QLatin1StringView("user"),
    QLatin1StringView("userPet"),
    QLatin1StringView("userPetId"),
    QLatin1StringView("userPets"),
    QLatin1StringView("userResponse"),
    QLatin1StringView("walletPrice")};
static_assert(kRowKeyCount <= 64);

// The pet's keys, the same way.
enum PetKey : std::size_t {
  p_age,
  p_birthday,
  p_breed,
  p_breedName,
  p_disease,
  p_iconId,
  p_id,
  p_imagePath,
  p_imageUrl,
  p_isMale,
  p_isSterile,
  p_kind,
  p_kindName,
  p_medicine,
  p_microChipCode,
  p_microchip,
  p_name,
  p_pet,
  p_petBreed,
  p_petKind,
  p_petName,
  p_picture,
  p_pictureId,
  p_pictureUrl,
  p_specificDisease,
  p_specificMedicene,
  p_weight,
  kPetKeyCount
};
constexpr std::array<QLatin1StringView, kPetKeyCount> kPetKeys{
    QLatin1StringView("age"),           QLatin1StringView("birthday"),        QLatin1StringView("breed"),     QLatin1StringView("breedName"),
    QLatin1StringView("disease"),       QLatin1StringView("iconId"),          QLatin1StringView("id"),        QLatin1StringView("imagePath"),
    QLatin1StringView("imageUrl"),      QLatin1StringView("isMale"),          QLatin1StringView("isSterile"), QLatin1StringView("kind"),
    QLatin1StringView("kindName"),      QLatin1StringView("medicine"),        QLatin1StringView("microChipCode"),
    QLatin1StringView("microchip"),     QLatin1StringView("name"),            QLatin1StringView("pet"),       QLatin1StringView("petBreed"),
    QLatin1StringView("petKind"),       QLatin1StringView("petName"),         QLatin1StringView("picture"),   QLatin1StringView("pictureId"),
    QLatin1StringView("pictureUrl"),    QLatin1StringView("specificDisease"), QLatin1StringView("specificMedicene"),
    QLatin1StringView("weight")};
static_assert(kPetKeyCount <= 64);

// The booker's, the service's, the reserved service's and a package's keys, the same way (each
// small object was asked for a key at a time, some a few times over).
enum UserKey : std::size_t { u_email, u_fullName, u_imageUrl, u_mobile, u_name, u_phone, u_picture, u_pictureId, u_pictureUrl, u_userName, kUserKeyCount };
constexpr std::array<QLatin1StringView, kUserKeyCount> kUserKeys{
    QLatin1StringView("email"), QLatin1StringView("fullName"),  QLatin1StringView("imageUrl"),   QLatin1StringView("mobile"),
    QLatin1StringView("name"),  QLatin1StringView("phone"),     QLatin1StringView("picture"),    QLatin1StringView("pictureId"),
    QLatin1StringView("pictureUrl"), QLatin1StringView("userName")};
enum ServiceKey : std::size_t {
  s_assistanceGroup,
  s_assistanceGroupId,
  s_imageUrl,
  s_name,
  s_picture,
  s_pictureId,
  s_pictureUrl,
  s_title,
  kServiceKeyCount
};
constexpr std::array<QLatin1StringView, kServiceKeyCount> kServiceKeys{
    QLatin1StringView("assistanceGroup"), QLatin1StringView("assistanceGroupId"), QLatin1StringView("imageUrl"), QLatin1StringView("name"),
    QLatin1StringView("picture"),         QLatin1StringView("pictureId"),         QLatin1StringView("pictureUrl"), QLatin1StringView("title")};
enum AssistanceKey : std::size_t { a_assistance, a_companion, a_companionAssistanceTypeId, a_name, a_picture, a_title, kAssistanceKeyCount };
constexpr std::array<QLatin1StringView, kAssistanceKeyCount> kAssistanceKeys{
    QLatin1StringView("assistance"), QLatin1StringView("companion"), QLatin1StringView("companionAssistanceTypeId"),
    QLatin1StringView("name"),       QLatin1StringView("picture"),   QLatin1StringView("title")};
enum PackageKey : std::size_t {
  k_description,
  k_discription,
  k_imageUrl,
  k_name,
  k_picture,
  k_pictureId,
  k_pictureUrl,
  k_price,
  k_title,
  kPackageKeyCount
};
constexpr std::array<QLatin1StringView, kPackageKeyCount> kPackageKeys{
    QLatin1StringView("description"), QLatin1StringView("discription"), QLatin1StringView("imageUrl"),
    QLatin1StringView("name"),        QLatin1StringView("picture"),     QLatin1StringView("pictureId"),
    QLatin1StringView("pictureUrl"),  QLatin1StringView("price"),       QLatin1StringView("title")};

// The lists as switches made at compile time: over the reply's bytes a member is one hash and a
// compare, where a table made per thread was searched by the list's number and then by the key.
constexpr JsonKeySwitch<kRowKeyCount> kRowFields(kRowKeys);
constexpr JsonKeySwitch<kPetKeyCount> kPetFields(kPetKeys);
constexpr JsonKeySwitch<kUserKeyCount> kUserFields(kUserKeys);
constexpr JsonKeySwitch<kServiceKeyCount> kServiceFields(kServiceKeys);
constexpr JsonKeySwitch<kAssistanceKeyCount> kAssistanceFields(kAssistanceKeys);
constexpr JsonKeySwitch<kPackageKeyCount> kPackageFields(kPackageKeys);

// The fields of `keys` read into `fields`, as they were made (each value undefined, or null for
// Qt's, which is made undefined here): read in place, the arrays of a row are not copied.
template <class V, std::size_t N>
void readFieldsInto(const auto& object, const JsonKeySwitch<N>& keys, std::array<V, N>& fields) {
  if constexpr (std::is_same_v<V, JsonBytesValue>) {
    // Most of the small objects (slot, online selection, service group) are empty or absent.
    if (!object.isEmpty()) jsonReadFields(object, keys, fields);
  } else {
    fields.fill(V(QJsonValue::Undefined));
    jsonReadFields(object, std::span<const QLatin1StringView>(keys.keys()), std::span<V>(fields));
  }
}

// jsonText over fields read in one pass: the first of `keys` with a text.
// Inlined: a row asks a dozen of these, most of missing keys, and the call was most of the cost.
template <class V, std::size_t N>
[[gnu::always_inline]] inline QString textIn(const std::array<V, N>& fields, std::initializer_list<std::size_t> keys, const QString& fallback = {}) {
  for (const std::size_t key : keys) {
    if (!mayHaveText(fields[key])) continue;
    QString t = jsonText(fields[key]);
    if (!t.isEmpty()) return t;
  }
  return fallback;
}

// firstMap over fields: the first of `keys` whose value is an object.
template <class O, class V, std::size_t N>
O mapIn(const std::array<V, N>& fields, std::initializer_list<std::size_t> keys) {
  for (const std::size_t key : keys)
    if (fields[key].isObject()) return fields[key].toObject();
  return {};
}

// firstPresent over fields.
template <class V, std::size_t N>
[[gnu::always_inline]] inline V presentIn(const std::array<V, N>& fields, std::initializer_list<std::size_t> keys) {
  for (const std::size_t key : keys)
    if (present(fields[key])) return fields[key];
  return V(QJsonValue::Undefined);
}

// The texts and dates the rows of one answer mostly repeat (a booker's and a pet's names down the
// booker's rows, a centre's service and package names, a day's date), made once for a run of rows
// that send the same bytes and shared by them.
struct ReserveDate {
  std::optional<QDateTime> at;
  QString label;
};
struct CreateDate {
  QString text;
  std::optional<QDateTime> at;
};
struct SharedTexts {
  JsonBytesMemo<QString> petName, breed, kind, age, birthday, bookerName, mobile, email, centre, service, package, packageName, packageSubtitle,
      startTime, endTime;
  JsonBytesMemo<ReserveDate> date;
  JsonBytesMemo<CreateDate> created;
};
SharedTexts& sharedTexts() {
  thread_local SharedTexts texts;
  return texts;
}

template <class Make>
auto shared(JsonBytesMemo<std::invoke_result_t<Make, const JsonBytesValue&>>& memo, const JsonBytesValue& v, Make&& make) {
  return memo.get(v, make);
}
template <class T, class Make>
T shared(JsonBytesMemo<T>&, const QJsonValue& v, Make&& make) {
  return make(v);
}

constexpr auto kText = [](const auto& v) { return jsonText(v); };

// jsonText(object, keys, fallback) through a memo.
template <class O>
QString sharedText(JsonBytesMemo<QString>& memo, const O& o, std::initializer_list<const char*> keys, const QString& fallback = {}) {
  // Most rows send no breed, kind or centre object.
  if (o.isEmpty()) return fallback;
  for (const char* key : keys) {
    const ValueOf<O> v = o.value(QLatin1StringView(key));
    if (!mayHaveText(v)) continue;
    QString t = shared(memo, v, kText);
    if (!t.isEmpty()) return t;
  }
  return fallback;
}

// textIn through a memo.
template <class V, std::size_t N>
[[gnu::always_inline]] inline QString sharedTextIn(JsonBytesMemo<QString>& memo, const std::array<V, N>& fields, std::initializer_list<std::size_t> keys,
                     const QString& fallback = {}) {
  for (const std::size_t key : keys) {
    if (!mayHaveText(fields[key])) continue;
    QString t = shared(memo, fields[key], kText);
    if (!t.isEmpty()) return t;
  }
  return fallback;
}

template <class V>
QString petAgeLabel(const std::array<V, kPetKeyCount>& pet) {
  SharedTexts& texts = sharedTexts();
  const QString age = sharedTextIn(texts.age, pet, {p_age});
  if (!age.isEmpty()) return age;
  return shared(texts.birthday, pet[p_birthday], [](const auto& value) {
    const QString birthday = jsonText(value);
    if (birthday.isEmpty()) return QString();
    const QString jalali = formatJalali(birthday);
    return jalali.isEmpty() ? birthday : jalali;
  });
}

// The reading contexts of one reserve row.
template <class O>
struct Contexts {
  using V = ValueOf<O>;
  O r, p, pet, kind, breed, user, sa, service, centre, time;
  std::array<V, kRowKeyCount> row;
  std::array<V, kPetKeyCount> petField;
  std::array<V, kUserKeyCount> userField;
  std::array<V, kAssistanceKeyCount> saField;
  std::array<V, kServiceKeyCount> serviceField;
  QVarLengthArray<std::array<V, kPackageKeyCount>, 4> packages;
  // The list's first package, else the row's single one.
  std::array<V, kPackageKeyCount> firstPackage;
  // The start time's value (undefined without one): the slot is looked up only without it.
  V start;

  explicit Contexts(const O& json) : r(json) {
    readFieldsInto(json, kRowFields, row);
    for (const auto jsonList = row[r_userPets].toArray(); const V& v : jsonList)
      if (v.isObject()) {
        p = v.toObject();
        break;
      }
    if (p.isEmpty()) p = mapIn<O>(row, {r_userPet, r_pet});
    const O inner = recordMap(valueIn(p, QLatin1StringView("userPet")));
    pet = inner.isEmpty() ? p : inner;
    readFieldsInto(pet, kPetFields, petField);
    kind = mapIn<O>(petField, {p_pet, p_kind});
    breed = mapIn<O>(petField, {p_petBreed, p_breed});
    user = mapIn<O>(row, {r_user, r_booker});
    readFieldsInto(user, kUserFields, userField);
    sa = recordMap(row[r_companionAssistance]);
    readFieldsInto(sa, kAssistanceFields, saField);
    service = recordMap(saField[a_assistance]);
    readFieldsInto(service, kServiceFields, serviceField);
    centre = saField[a_companion].isObject() ? saField[a_companion].toObject() : recordMap(row[r_companion]);
    time = mapIn<O>(row, {r_companionTime, r_companionAssistanceTime});
    start = firstWithText<V>({valueIn(time, QLatin1StringView("startTime")), row[r_startTime], row[r_time]});
    for (const auto jsonList = row[r_companionAssistancePackages].toArray(); const V& v : jsonList)
      if (v.isObject()) readFieldsInto(v.toObject(), kPackageFields, packages.emplace_back());
    if (packages.isEmpty())
      readFieldsInto(recordMap(row[r_companionAssistancePackage]), kPackageFields, firstPackage);
    else
      firstPackage = packages.first();
  }

  qint64 assistanceType() const {
    V v = row[r_companionAssistanceTypeId];
    if (!present(v)) v = saField[a_companionAssistanceTypeId];
    return asInt(v);
  }
};

template <class O, class V>
OperatorPictureSource packagePicture(const std::array<V, kPackageKeyCount>& k) {
  return pictureSource<O>(recordMap(k[k_picture]), {k[k_pictureUrl], k[k_imageUrl]}, {k[k_pictureId]});
}

}  // namespace

namespace {

// The row's look-up sources into `s`; its packages' only with `withPackages`.
template <class O>
void sourcesInto(const Contexts<O>& c, OperatorReserveSources& s, bool withPackages = true) {
  using V = ValueOf<O>;
  const auto& row = c.row;
  const auto& pet = c.petField;
  s.pet = pictureSource<O>(recordMap(pet[p_picture]), {pet[p_pictureUrl], pet[p_imageUrl], pet[p_imagePath], row[r_petPictureUrl]},
                           {pet[p_pictureId], pet[p_iconId], row[r_petPictureId]});
  const auto& user = c.userField;
  s.booker = pictureSource<O>(recordMap(user[u_picture]), {user[u_pictureUrl], user[u_imageUrl]}, {user[u_pictureId]});
  {
    const auto& service = c.serviceField;
    const V& own = service[s_picture];
    s.service = pictureSource<O>(own.isObject() ? own.toObject() : recordMap(c.saField[a_picture]), {service[s_pictureUrl], service[s_imageUrl]},
                                 {service[s_pictureId]});
  }
  if (withPackages) {
    s.packages.clear();
    s.packages.reserve(c.packages.size());
    for (const auto& k : c.packages) s.packages.append(packagePicture<O>(k));
  }
  s.slotId = 0;
  if (c.start.isUndefined()) {
    V slot = presentIn(row, {r_companionTimeId, r_companionAssistanceTimeId});
    if (slot.isUndefined()) slot = valueIn(c.time, QLatin1StringView("id"));
    s.slotId = asInt(slot);
  }
  s.atCustomerPlace = c.assistanceType() == 39;
}

// The hours as shown: "start تا end", the start alone, or empty without a start; of texts
// normalizeTime made.
QString timeLabelOfNormal(const QString& start, const QString& end) {
  if (start.isEmpty()) return {};
  if (end.isEmpty()) return start;
  static constexpr QStringView kTo = u" تا ";
  QString label(start.size() + kTo.size() + end.size(), Qt::Uninitialized);
  QChar* out = label.data();
  out = std::copy(start.cbegin(), start.cend(), out);
  out = std::copy(kTo.begin(), kTo.end(), out);
  std::copy(end.cbegin(), end.cend(), out);
  return label;
}

QString timeLabelOf(const QString& rawStart, const QString& rawEnd) { return timeLabelOfNormal(normalizeTime(rawStart), normalizeTime(rawEnd)); }

void mapBooker(OperatorReserveSources& s, const QJsonObject& row) { s.bookerMap = firstMap(row, {"user", "booker"}); }
void mapBooker(OperatorReserveSources& s, const JsonBytesObject& row) {
  // Only the address loader reads it, and only for a service at the customer's place.
  s.bookerMap = s.atCustomerPlace ? firstMap(row, {"user", "booker"}).toJsonObject() : QJsonObject();
}

template <class O>
OperatorReserveSources sourcesOf(const Contexts<O>& c, const O& row) {
  OperatorReserveSources s;
  sourcesInto(c, s);
  mapBooker(s, row);
  return s;
}

// The desk's state of a row and its status as shown.
struct ItemStatus {
  QString operatorState;
  bool isCancelled = false;
  bool isCompleted = false;
  CompanionStatusKind statusKind = CompanionStatusKind::neutral;
  QString statusTitle;
};

template <class V>
ItemStatus statusOf(const std::array<V, kRowKeyCount>& r) {
  ItemStatus out;
  out.operatorState = codeLabelOf(qtValue(r[r_operatorState]), qtValue(r[r_operatorStateId]));
  if (out.operatorState.isEmpty()) out.operatorState = QStringLiteral("OperatorState_InComplete");
  const QString base = reserveStatusLabel(ReserveStateFields{qtValue(r[r_operatorState]), qtValue(r[r_operatorStateId]), qtValue(r[r_state]),
                                                             qtValue(r[r_stateId]), qtValue(r[r_isCancel]), qtValue(r[r_isReserved])});
  out.isCancelled = base == QLatin1String("OperatorState_Cancelled");
  out.isCompleted = base == QLatin1String("CompanianReserveState_Complete") || flag(r[r_isDone]) || !jsonText(r[r_doneDate]).isEmpty();
  const QString effective = out.isCancelled   ? QStringLiteral("OperatorState_Cancelled")
                            : out.isCompleted ? QStringLiteral("CompanianReserveState_Complete")
                                              : base;
  if (const std::optional<CodeStatus> status = codeStatus(effective)) {
    out.statusKind = status->kind;
    out.statusTitle = status->title;
  }
  return out;
}

// Scalar values of the reply's bytes as one key: each value's kind and bytes (a text as sent, a
// number as read). Equal keys are values statusOf reads alike. A list, an object (a label sent
// as one) or values past the room make no key.
class ScalarsKey {
 public:
  bool add(const JsonBytesValue& v) {
    char tag = 0;
    QByteArrayView bytes;
    qint64 whole = 0;
    double real = 0;
    // The kind told inline (most values are missing). A value with nothing more to tell (missing,
    // a flag, null) is its tag alone: the tag says whether a length follows, so keys stay one-to-one.
    if (v.isUndefined()) return addTag('u');
    if (v.isString()) {
      tag = 's';
      bytes = v.rawText();
    } else if (v.isInteger()) {
      tag = 'i';
      whole = v.toInteger();
      bytes = QByteArrayView(reinterpret_cast<const char*>(&whole), sizeof whole);
    } else if (v.isDouble()) {
      tag = 'r';
      real = v.toDouble();
      bytes = QByteArrayView(reinterpret_cast<const char*>(&real), sizeof real);
    } else if (v.isBool()) {
      return addTag(v.toBool() ? 't' : 'f');
    } else if (v.isNull()) {
      return addTag('n');
    } else {
      return false;
    }
    const auto length = std::uint32_t(bytes.size());
    if (std::size_t(bytes.size()) + 1 + sizeof length > room_.size() - size_) return false;
    room_[size_++] = tag;
    std::memcpy(room_.data() + size_, &length, sizeof length);
    size_ += sizeof length;
    if (length) std::memcpy(room_.data() + size_, bytes.data(), length);
    size_ += length;
    return true;
  }
  bool operator==(const ScalarsKey& other) const { return size_ == other.size_ && std::memcmp(room_.data(), other.room_.data(), size_) == 0; }

 private:
  bool addTag(char tag) {
    if (size_ == room_.size()) return false;
    room_[size_++] = tag;
    return true;
  }

  // Only the first size_ bytes are ever read.
  std::array<char, 256> room_;
  std::size_t size_ = 0;
};

// statusOf, made once for a run of rows that send the same state fields.
ItemStatus sharedStatus(const std::array<QJsonValue, kRowKeyCount>& r) { return statusOf(r); }
ItemStatus sharedStatus(const std::array<JsonBytesValue, kRowKeyCount>& r) {
  struct Last {
    ScalarsKey key;
    ItemStatus status;
    bool held = false;
  };
  thread_local Last last;
  ScalarsKey key;
  for (const RowKey k : {r_operatorState, r_operatorStateId, r_state, r_stateId, r_isCancel, r_isReserved, r_isDone, r_doneDate})
    if (!key.add(r[k])) return statusOf(r);
  if (!last.held || !(key == last.key)) {
    last.status = statusOf(r);
    last.key = key;
    last.held = true;
  }
  return last.status;
}

// The row's packages as shown and their picture sources.
template <class O>
void makePackages(const Contexts<O>& c, QList<ReservePackageInfo>& infos, QList<OperatorPictureSource>& sources) {
  SharedTexts& texts = sharedTexts();
  infos.clear();
  sources.clear();
  if (c.packages.isEmpty()) return;
  infos.reserve(c.packages.size());
  sources.reserve(c.packages.size());
  for (const auto& k : c.packages) {
    OperatorPictureSource& source = sources.emplace_back(packagePicture<O>(k));
    ReservePackageInfo& info = infos.emplace_back();
    info.name = sharedTextIn(texts.packageName, k, {k_name, k_title}, QStringLiteral("پکیج"));
    info.subtitle = sharedTextIn(texts.packageSubtitle, k, {k_discription, k_description});
    info.price = asNum(k[k_price]);
    info.imageUrl = source.url;
  }
}
void packagesInto(const Contexts<QJsonObject>& c, QList<ReservePackageInfo>& infos, QList<OperatorPictureSource>& sources) {
  makePackages(c, infos, sources);
}
// Rows of one centre's service mostly send the same packages: both lists are made once for a run
// of rows whose packages send the same values, and shared. A package with a picture object (or
// too long to keep) makes no key and is read each time.
void packagesInto(const Contexts<JsonBytesObject>& c, QList<ReservePackageInfo>& infos, QList<OperatorPictureSource>& sources) {
  struct Last {
    ScalarsKey key;
    QList<ReservePackageInfo> infos;
    QList<OperatorPictureSource> sources;
    bool held = false;
  };
  thread_local Last last;
  ScalarsKey key;
  for (const auto& k : c.packages)
    for (const JsonBytesValue& v : k)
      if (!key.add(v)) return makePackages(c, infos, sources);
  if (!last.held || !(key == last.key)) {
    makePackages(c, last.infos, last.sources);
    last.key = key;
    last.held = true;
  }
  infos = last.infos;
  sources = last.sources;
}

// The record without its look-ups (applyLookups adds them); `sources` takes the row's look-up
// sources as OperatorReserveSources::of reads them.
template <class O>
void fillItem(const Contexts<O>& c, const O& json, OperatorReserveItem& item, OperatorReserveSources& sources) {
  using V = ValueOf<O>;
  const auto& r = c.row;
  const auto& pet = c.petField;
  SharedTexts& texts = sharedTexts();
  item.id = asInt(r[r_id]);
  item.petName = sharedTextIn(texts.petName, pet, {p_name, p_petName}, QStringLiteral("پت مراجع"));
  // The pet's own texts only when its breed or kind object names none.
  item.petBreed = sharedText(texts.breed, c.breed, {"name", "label", "title"});
  if (item.petBreed.isEmpty()) item.petBreed = sharedTextIn(texts.breed, pet, {p_breed, p_petBreed, p_breedName});
  item.petKind = sharedText(texts.kind, c.kind, {"name", "label", "title"});
  if (item.petKind.isEmpty()) item.petKind = sharedTextIn(texts.kind, pet, {p_kind, p_petKind, p_kindName});
  item.petGender = flag(pet[p_isMale]) ? QStringLiteral("نر") : QStringLiteral("ماده");
  item.petAge = petAgeLabel(pet);
  item.petWeight = textIn(pet, {p_weight});
  item.microChipCode = textIn(pet, {p_microChipCode, p_microchip});
  item.specificDisease = textIn(pet, {p_specificDisease, p_disease});
  item.specificMedicine = textIn(pet, {p_specificMedicene, p_medicine});
  item.isSterile = flag(pet[p_isSterile]);
  {
    V v = pet[p_id];
    if (!present(v)) v = r[r_userPetId];
    if (!present(v)) v = valueIn(c.p, QLatin1StringView("userPetId"));
    if (!present(v)) v = valueIn(c.p, QLatin1StringView("id"));
    if (const qint64 id = asInt(v); id >= 1) item.userPetId = id;
  }
  item.bookerName = sharedTextIn(texts.bookerName, c.userField, {u_fullName, u_name, u_userName}, QStringLiteral("کاربر بریول"));
  item.bookerMobile = sharedTextIn(texts.mobile, c.userField, {u_mobile, u_phone});
  item.bookerEmail = sharedTextIn(texts.email, c.userField, {u_email});
  item.bookerTitle = flag(r[r_isFemale]) ? QStringLiteral("خانم") : QStringLiteral("آقا");
  item.companionName = sharedText(texts.centre, c.centre, {"name", "title"});
  // A service object that is there names the service, or leaves it to the fallback; the reserve's
  // own names only without one.
  item.serviceName = c.service.isEmpty() ? sharedTextIn(texts.service, c.saField, {a_name, a_title}, QStringLiteral("خدمت کلینیک"))
                                         : sharedTextIn(texts.service, c.serviceField, {s_name, s_title}, QStringLiteral("خدمت کلینیک"));
  item.packageName = sharedTextIn(texts.package, c.firstPackage, {k_name, k_title});
  item.mode = operatorReservationModeOf(c.assistanceType());
  item.modeLabel = operatorReservationModeLabel(item.mode);

  {
    ReserveDate date = shared(texts.date, presentIn(r, {r_doDate, r_date, r_reserveDate}), [](const auto& value) {
      const QString text = jsonText(value);
      // Read once for both: operatorDateLabel would read it again.
      ReserveDate out{operatorLocalDateTime(text), QString()};
      out.label = text.trimmed().isEmpty() ? QString() : out.at ? formatJalaliDateTime(*out.at) : text;
      return out;
    });
    item.reserveDate = std::move(date.at);
    item.dateLabel = std::move(date.label);
  }
  {
    // Without a start the slot's hours come with the look-ups.
    // Rows of one slot repeat their hours: each side is made once for a run of the same bytes.
    constexpr auto kTime = [](const auto& value) { return normalizeTime(jsonText(value)); };
    const QString start = shared(texts.startTime, c.start, kTime);
    const QString end = shared(texts.endTime, firstWithText<V>({valueIn(c.time, QLatin1StringView("endTime")), r[r_endTime]}), kTime);
    // The label too, while both sides are the texts made for the row before.
    struct LastLabel {
      QString start, end, label;
    };
    thread_local LastLabel last;
    // A string at the same place and size: the same text (held here, it cannot change).
    const auto same = [](const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); };
    if (!start.isEmpty() && !end.isEmpty() && same(start, last.start) && same(end, last.end)) {
      item.timeLabel = last.label;
    } else {
      item.timeLabel = timeLabelOfNormal(start, end);
      last = {start, end, item.timeLabel};
    }
  }
  {
    CreateDate created = shared(texts.created, r[r_createDate], [](const auto& value) {
      CreateDate out{value.isString() ? value.toString() : jsonText(value), std::nullopt};
      if (const QDateTime at = parseTehranWallClock(out.text); at.isValid()) out.at = at;
      return out;
    });
    item.createDate = std::move(created.text);
    item.createdAt = std::move(created.at);
  }
  {
    ItemStatus status = sharedStatus(r);
    item.operatorState = std::move(status.operatorState);
    item.isCancelled = status.isCancelled;
    item.isCompleted = status.isCompleted;
    item.statusKind = status.statusKind;
    item.statusTitle = std::move(status.statusTitle);
  }
  item.operatorDetail = textIn(r, {r_operatorDetail, r_discription});
  item.bookerDetail = textIn(r, {r_bookerDetail});
  item.assistanceDetail = textIn(r, {r_assistanceDetail});
  item.cancelDetail = textIn(r, {r_cancelDetail});
  item.operatorStuffPrice = asNum(r[r_operatorStuffPrice]);
  item.operatorWagesPrice = asNum(r[r_operatorWagesPrice]);
  item.operatorFinalPrice = asNum(r[r_operatorFinalPrice]);
  item.reserveCode = textIn(r, {r_reserveCode});
  item.onlinePackageName =
      text(recordMap(valueIn(recordMap(r[r_companionAssistancePackageOnlineSelection]), QLatin1StringView("companionAssistancePackageOnline"))), {"name"});
  item.callEndDate = textIn(r, {r_callEndDate});
  {
    V group = c.serviceField[s_assistanceGroupId];
    if (!present(group)) group = valueIn(recordMap(c.serviceField[s_assistanceGroup]), QLatin1StringView("id"));
    item.assistanceGroupId = asInt(group);
  }
  if (const V& v = r[r_userResponse]; v.isBool()) item.userResponse = v.toBool();
  item.operatorUnpaid = jsonExactlyTrue(r[r_operatorUnpaid]);
  item.operatorUnpaidAmount = asNum(r[r_operatorUnpaidAmount]);
  item.operatorDebtPaid = !textIn(r, {r_operatorDebtPaidDate}).isEmpty();
  item.price = asNum(presentIn(r, {r_packagePrice, r_price, r_totalPrice}));
  item.prePaymentPrice = asNum(r[r_prePaymentPrice]);
  item.paymentPrice = asNum(r[r_paymentPrice]);
  item.walletPrice = asNum(r[r_walletPrice]);
  item.discount = asNum(r[r_discount]);
  item.rebatePrice = asNum(r[r_rebatePrice]);

  sourcesInto(c, sources, false);
  mapBooker(sources, json);
  packagesInto(c, item.packages, sources.packages);
  item.petPictureUrl = sources.pet.url;
  item.bookerPictureUrl = sources.booker.url;
  item.servicePictureUrl = sources.service.url;
  item.isCancel = jsonExactlyTrue(r[r_isCancel]);
}

template <class O>
OperatorReserveItem itemOf(const O& json, OperatorReserveSources& sources) {
  const Contexts<O> c(json);
  OperatorReserveItem item;
  fillItem(c, json, item, sources);
  return item;
}

// isServiceReservePaid of the row, over the fields its read took out already.
template <class V>
bool paidIn(const std::array<V, kRowKeyCount>& r) {
  return isServiceReservePaid(ServicePaidFields<V>{r[r_isReserved], r[r_operatorState], r[r_operatorStateId], r[r_paymentPrice], r[r_state],
                                                   r[r_stateId], r[r_walletPrice]});
}

template <class O>
std::optional<OperatorReserveItem> paidItemOf(const O& json, OperatorReserveSources& sources) {
  std::optional<OperatorReserveItem> item;
  const Contexts<O> c(json);
  if (!paidIn(c.row)) return item;
  fillItem(c, json, item.emplace(), sources);
  return item;
}

}  // namespace

OperatorReserveSources OperatorReserveSources::of(const QJsonObject& row) { return sourcesOf(Contexts<QJsonObject>(row), row); }
OperatorReserveSources OperatorReserveSources::of(const JsonBytesObject& row) { return sourcesOf(Contexts<JsonBytesObject>(row), row); }

OperatorReserveItem OperatorReserveItem::read(const QJsonObject& row, OperatorReserveSources& sources) { return itemOf(row, sources); }
OperatorReserveItem OperatorReserveItem::read(const JsonBytesObject& row, OperatorReserveSources& sources) { return itemOf(row, sources); }
std::optional<OperatorReserveItem> OperatorReserveItem::readPaid(const QJsonObject& row, OperatorReserveSources& sources) {
  return paidItemOf(row, sources);
}
std::optional<OperatorReserveItem> OperatorReserveItem::readPaid(const JsonBytesObject& row, OperatorReserveSources& sources) {
  return paidItemOf(row, sources);
}
bool OperatorReserveItem::readPaid(const JsonBytesObject& row, OperatorReserveSources& sources, QList<OperatorReserveItem>& into) {
  const Contexts<JsonBytesObject> c(row);
  if (!paidIn(c.row)) return false;
  fillItem(c, row, into.emplace_back(), sources);
  return true;
}

void OperatorReserveItem::applyLookups(const OperatorReserveLookups& found, const OperatorReserveSources& sources) {
  // A row without a start shows its slot's hours.
  if (timeLabel.isEmpty() && found.slotStart) timeLabel = timeLabelOf(*found.slotStart, found.slotEnd.value_or(QString()));
  addressInfo = found.addressInfo;
  address = found.addressInfo.fullText();
  if (found.addressInfo.hasPoint()) {
    latitude = found.addressInfo.point()->lat();
    longitude = found.addressInfo.point()->lng();
  }
  // A picture the row holds no address of is the looked-up one.
  if (!sources.pet.url) petPictureUrl = found.petPictureUrl;
  if (!sources.booker.url) bookerPictureUrl = found.bookerPictureUrl;
  if (!sources.service.url) servicePictureUrl = found.servicePictureUrl;
  for (qsizetype i = 0; i < packages.size() && i < sources.packages.size(); ++i)
    if (!sources.packages[i].url) packages[i].imageUrl = i < found.packagePictureUrls.size() ? found.packagePictureUrls[i] : std::nullopt;
}

namespace {

template <class O>
OperatorReserveItem rowWithLookups(const O& row, const OperatorReserveLookups& found) {
  OperatorReserveSources sources;
  OperatorReserveItem item = OperatorReserveItem::read(row, sources);
  item.applyLookups(found, sources);
  return item;
}

}  // namespace

OperatorReserveItem OperatorReserveItem::fromRow(const QJsonObject& row, const OperatorReserveLookups& found) { return rowWithLookups(row, found); }
OperatorReserveItem OperatorReserveItem::fromRow(const JsonBytesObject& row, const OperatorReserveLookups& found) { return rowWithLookups(row, found); }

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
