/*
 * Turns the trip JSON a driver's screens show into trip drafts, and offers the small lenient
 * readers that work rests on. A response body goes through the list reader first, which finds the
 * array of rows, and then each row goes through one template reader that fills the trip field by
 * field, falling back from key to key. That template serves Qt's JSON types and the byte reader's
 * alike, with byte trips wrapped in a filter of the keys they carry. Dates and amount texts are
 * cached while reading, as several fields show the same ones. Later fields lean on earlier ones
 * (status on the stage, payment title on the paid flags, timeline on the departure), so the order
 * of the steps matters.
 */
#include "app/features/driver/domain/driver_trip_reader.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel::driver_json {
namespace {

// The helpers below are written once for Qt's values and the byte reader's (json_bytes.h).
template <class V>
using ObjectOf = decltype(std::declval<const V&>().toObject());
// What a lookup in O gives back. Taking it from value() lets O also be a wrapper such as SentKeys,
// whose values are still the byte reader's.
template <class O>
using ValueOf = decltype(std::declval<const O&>().value(QLatin1StringView("")));

// JSON null and a missing key count alike as not given, which is how the fallbacks below move on
// from either.
template <class V>
bool given(const V& value) {
  return !value.isNull() && !value.isUndefined();
}

// Anything that is not an object becomes an empty one, so lookups can be chained without checks.
// Callers test isEmpty() to fall back, so a sent "{}" is treated like a missing object.
template <class V>
ObjectOf<V> mapOf(const V& value) {
  return value.isObject() ? value.toObject() : ObjectOf<V>();
}

template <class V>
std::optional<qint64> nullableIntOf(const V& value) {
  if (!given(value)) return std::nullopt;
  return jsonInteger(value);
}

// Infinity has to stop here: the trip's coordinates are later tested with isnan alone, which would
// let it through as a real position.
template <class V>
std::optional<double> nullableDoubleOf(const V& value) {
  if (!given(value)) return std::nullopt;
  const std::optional<double> n = jsonNumber(value);
  if (n && !std::isfinite(*n)) return std::nullopt;
  return n;
}

// Keys are tried in order of preference, and one whose text is empty passes the search on.
// firstPresentOf differs: it stops at the first value that is not null, even an empty text.
template <class O>
QString textOfKeys(const O& map, std::initializer_list<const char*> keys, const QString& fallback) {
  for (const char* key : keys) {
    QString t = jsonText(map.value(QLatin1StringView(key)));
    if (!t.isEmpty()) return t;
  }
  return fallback;
}

template <class O>
ValueOf<O> firstPresentOf(const O& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const ValueOf<O> v = map.value(QLatin1StringView(key));
    if (given(v)) return v;
  }
  // Undefined is asked for by name because a default QJsonValue is null, and callers tell "nothing
  // found" by isUndefined().
  return ValueOf<O>(QJsonValue::Undefined);
}

// A trimmed date text as shown, `at` being what it reads as.
QString shownDate(const QString& text, const QDateTime& at) {
  if (at.isValid()) return formatJalaliDateTime(at);
  // A placeholder year is a date all the same, and shows nothing. Digits only are read by hand:
  // the format reader cost more than the rest of the trip.
  const QString head = text.left(10);
  // Reads `count` ASCII digits of head, or gives -1 at the first other character. It does not
  // check the length, so the size test below must come before any call.
  const auto digits = [&head](qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      if (head[i] < u'0' || head[i] > u'9') return -1;
      n = n * 10 + (head[i].unicode() - u'0');
    }
    return n;
  };
  if (head.size() == 10 && head[4] == u'-' && head[7] == u'-') {
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    // Once all three parts are digits the answer is final. "0001-01-01T00:00:00" gives 1, 1, 1, a
    // real calendar day, so nothing is shown; "2024-13-01" gives month 13, no such day, so the
    // text itself is shown.
    if (year >= 0 && month >= 0 && day >= 0) return QDate(year, month, day).isValid() ? QString() : text;
  }
  // Reached when the head is not three runs of ASCII digits in the expected places; text that is
  // no date at all is then shown as it came.
  if (QDateTime::fromString(head, QStringLiteral("yyyy-MM-dd")).isValid()) return {};
  return text;
}

}  // namespace

QJsonObject asMap(const QJsonValue& value) { return mapOf(value); }

// 0 stands for missing and unreadable alike; use asNullableInt where the two must be told from a
// real 0.
qint64 asInt(const QJsonValue& value) { return jsonInteger(value).value_or(0); }

std::optional<qint64> asNullableInt(const QJsonValue& value) { return nullableIntOf(value); }

double asNum(const QJsonValue& value) { return jsonNumber(value).value_or(0); }

std::optional<double> asNullableDouble(const QJsonValue& value) { return nullableDoubleOf(value); }

bool asBool(const QJsonValue& value) { return jsonBool(value).value_or(false); }

// jsonText gives no text for "null" already.
QString textOf(const QJsonValue& value) { return jsonText(value); }

QString text(const QJsonObject& map, std::initializer_list<const char*> keys, const QString& fallback) { return textOfKeys(map, keys, fallback); }

// The values are all looked up by the caller before the call; only turning them into text stops at
// the first hit.
std::optional<QString> firstNonEmpty(std::initializer_list<QJsonValue> values) {
  for (const QJsonValue& v : values) {
    const QString t = textOf(v);
    if (!t.isEmpty()) return t;
  }
  return std::nullopt;
}

QJsonValue firstPresent(const QJsonObject& map, std::initializer_list<const char*> keys) { return firstPresentOf(map, keys); }

// Gives back the text and not the parsed time, so the caller can format it in its own way.
// Placeholder dates give none.
std::optional<QString> realDate(const QJsonValue& value) {
  const QString t = textOf(value);
  if (t.isEmpty() || !parseTehranWallClock(t).isValid()) return std::nullopt;
  return t;
}

// Trimming comes first because shownDate looks at fixed positions in the first ten characters,
// which a leading space would shift.
QString formatPersianDate(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  return shownDate(trimmed, parseTehranWallClock(trimmed));
}

QString money(double amount) { return formatGroupedNumber(amount) + QStringLiteral(" تومان"); }

// Only a JSON false counts. Qt compares the type as well as the value, so a missing key, null, 0
// or the text "false" is not a refusal.
bool isRefusal(const QJsonValue& body) { return body.isObject() && body.toObject().value(QLatin1StringView("isSuccess")) == QJsonValue(false); }

}  // namespace brivel::driver_json

namespace brivel {
namespace {

using namespace driver_json;

// Off unless asked for ("brivel.driver.debug=true"): one line per trip read.
Q_LOGGING_CATEGORY(lcDriverTrips, "brivel.driver", QtInfoMsg)

// The reader below is written once for Qt's objects and the byte reader's (json_bytes.h): the
// two give the same trip (the reader tests and the fuzz target compare them).
template <class O>
ValueOf<O> at(const O& map, const char* key) {
  return map.value(QLatin1StringView(key));
}

// These three flatten missing and unreadable values to 0 or false; the trip uses the nullable
// readers for fields where absence carries meaning.
template <class V>
qint64 intOf(const V& value) {
  return jsonInteger(value).value_or(0);
}
template <class V>
double numOf(const V& value) {
  return jsonNumber(value).value_or(0);
}
template <class V>
bool boolOf(const V& value) {
  return jsonBool(value).value_or(false);
}

// A date text as parseTehranWallClock reads the value's text.
QDateTime wallClockOf(const QJsonValue& value) { return parseTehranWallClock(jsonText(value)); }
QDateTime wallClockOf(const JsonBytesValue& value) {
  // A text is read in place; anything else through its text, as above.
  return value.isString() ? parseTehranWallClock(value) : parseTehranWallClock(jsonText(value));
}

// codeLabelOf is called with Qt values, so byte values are converted here and Qt's pass through
// unchanged.
QJsonValue qtValue(const QJsonValue& value) { return value; }
QJsonValue qtValue(const JsonBytesValue& value) { return value.toJsonValue(); }

// The trimmed text when it is a date of 1900 or later.
template <class V>
std::optional<QString> realDateOf(const V& value) {
  // The date is checked before the text is made, so a byte value that is a string costs no text
  // when it is not a real date.
  if (!wallClockOf(value).isValid()) return std::nullopt;
  return jsonText(value);
}

template <class V>
std::optional<QString> firstNonEmptyOf(std::initializer_list<V> values) {
  for (const V& v : values) {
    QString t = jsonText(v);
    if (!t.isEmpty()) return t;
  }
  return std::nullopt;
}

template <class V>
using ArrayOf = decltype(std::declval<const V&>().toArray());

template <class V>
ArrayOf<V> arrayOf(const V& value) {
  return value.isArray() ? value.toArray() : ArrayOf<V>();
}

// The date keys a trip is read by.
enum class DateKey {
  scheduledDepartureAt, tripStartDateTime, createDate, doDate, acceptDate, arrivedOriginDate, pickedUpDate,
  arrivedDestinationDate, doneDate, cancelDate, manualPayDate, progressUpdateDate, date, completeDate, completedDate,
  finishDate, endDate, count
};
// Indexed by DateKey, so the two lists must keep the same order. A key added to the enum but not
// here would leave a null pointer at the end, since the array's size comes from `count`.
constexpr std::array<const char*, std::size_t(DateKey::count)> kDateKeys = {
    "scheduledDepartureAt", "tripStartDateTime", "createDate", "doDate", "acceptDate", "arrivedOriginDate", "pickedUpDate",
    "arrivedDestinationDate", "doneDate", "cancelDate", "manualPayDate", "progressUpdateDate", "date", "completeDate", "completedDate",
    "finishDate", "endDate"};

// The dates of one trip: each key's text read and shown once, though several rows show it.
template <class O>
class TripDates {
 public:
  explicit TripDates(const O& map) : map_(map) {}

  struct Date {
    // Kept apart from the text, because a missing key leaves the text empty and would otherwise be
    // looked up again at each call.
    bool read = false;
    QString text;  // trimmed; empty for none
    QDateTime at;  // what the text reads as
    std::optional<QString> shown;
  };

  // Reads the key at its first use and keeps the result. The reference points into a fixed array,
  // so it stays good while other keys are read. With no text, `at` keeps its default, which is an
  // invalid time.
  const Date& of(DateKey key) {
    Date& d = dates_[std::size_t(key)];
    if (!d.read) {
      d.read = true;
      const ValueOf<O> value = at(map_, kDateKeys[std::size_t(key)]);
      d.text = jsonText(value);
      if (!d.text.isEmpty()) d.at = wallClockOf(value);
    }
    return d;
  }
  const QDateTime& when(DateKey key) { return of(key).at; }
  // As formatPersianDate shows the key's text.
  const QString& shown(DateKey key) {
    // Called for its effect: it fills the entry that the next lines take the text and time from.
    of(key);
    Date& d = dates_[std::size_t(key)];
    // The optional tells "not formatted yet" from "formatted to nothing", so a placeholder date is
    // worked out once too.
    if (!d.shown) d.shown = d.text.isEmpty() ? QString() : shownDate(d.text, d.at);
    return *d.shown;
  }

 private:
  // A reference, not a copy: the map has to outlive this object, as readTrip's own parameter does.
  const O& map_;
  std::array<Date, std::size_t(DateKey::count)> dates_;
};

// Looks in the nested point first and then among the trip's flat keys. {"x": null, "lng": 51.4}
// gives 51.4, since null is passed over. A value that is present but unreadable ends the search
// and gives kNoCoordinate, without trying the flat keys.
template <class Nested, class O>
double coordinate(const Nested& nested, std::initializer_list<const char*> nestedKeys, const O& top, std::initializer_list<const char*> topKeys) {
  ValueOf<O> found = firstPresentOf(nested, nestedKeys);
  if (found.isUndefined()) found = firstPresentOf(top, topKeys);
  const std::optional<double> n = found.isUndefined() ? std::nullopt : nullableDoubleOf(found);
  return n ? *n : kNoCoordinate;
}

std::optional<QString> noneWhenEmpty(const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); }

// Splits a shown date at the first " | " into its date and time parts. "a | b" gives "a" and "b",
// the 3 being the separator's length; a label without it is all first part, and an empty half
// becomes none.
std::pair<std::optional<QString>, std::optional<QString>> labelParts(const std::optional<QString>& label) {
  if (!label) return {};
  const qsizetype cut = label->indexOf(QStringLiteral(" | "));
  if (cut < 0) return {noneWhenEmpty(*label), std::nullopt};
  return {noneWhenEmpty(label->left(cut)), noneWhenEmpty(label->mid(cut + 3))};
}

std::optional<QString> pictureUrl(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  return DioClient::fileUrl(*path);
}

struct PetDraft {
  DriverPetItem pet;
  // Set only when the pet has no picture address; 0 means there is no picture left to look up by
  // id.
  qint64 pictureId = 0;
};

// Takes either a row that wraps its pet under "userPet" or a row that is the pet itself. Most
// fields are read from `pet`, whichever of the two that is.
template <class O>
PetDraft readPet(const O& element) {
  using V = ValueOf<O>;
  const O nested = mapOf(at(element, "userPet"));
  const O pet = nested.isEmpty() ? element : nested;
  PetDraft d;
  DriverPetItem& p = d.pet;
  // The wrapping row's userPetId wins over the pet's own id. Once it is given it is used as read,
  // so an unreadable one gives 0 and not the pet's id.
  const V userPetId = at(element, "userPetId");
  p.id = given(userPetId) ? intOf(userPetId) : intOf(at(pet, "id"));
  p.name = textOfKeys(pet, {"name", "petName"}, QStringLiteral("پت همراه"));
  O breed = mapOf(at(pet, "petBreed"));
  if (breed.isEmpty()) breed = mapOf(at(pet, "breed"));
  p.breed = textOfKeys(breed, {"name", "label"}, {});
  // The breed may come as an object with a name or as plain text under the same keys, so the
  // object is tried first and the text after it. The kind below works the same way.
  if (p.breed.isEmpty()) p.breed = textOfKeys(pet, {"breed", "petBreed"}, {});
  O kind = mapOf(at(pet, "pet"));
  if (kind.isEmpty()) kind = mapOf(at(pet, "kind"));
  p.kind = textOfKeys(kind, {"name", "label"}, {});
  if (p.kind.isEmpty()) p.kind = textOfKeys(pet, {"kind", "petKind"}, {});
  p.sexLabel = boolOf(at(pet, "isMale")) ? QStringLiteral("نر") : QStringLiteral("ماده");
  p.isSterile = boolOf(at(pet, "isSterile"));
  p.ageLabel = textOfKeys(pet, {"age"}, {});
  // Without an age the birthday stands in, as a Jalali date when it can be formatted and as the
  // sent text when it cannot.
  if (p.ageLabel.isEmpty()) {
    const QString birthday = jsonText(at(pet, "birthday"));
    if (!birthday.isEmpty()) {
      const QString jalali = formatJalali(birthday);
      p.ageLabel = jalali.isEmpty() ? birthday : jalali;
    }
  }
  p.weight = textOfKeys(pet, {"weight"}, {});
  p.microchip = textOfKeys(pet, {"microChipCode", "microchip"}, {});
  p.disease = textOfKeys(pet, {"specificDisease", "disease"}, {});
  p.medicine = textOfKeys(pet, {"specificMedicene", "specificMedicine", "medicine"}, {});
  // The gallery's first picture that is an object (a gallery that is no list has none).
  const V galleryValue = at(pet, "userPetPictures");
  // Stays empty when the gallery has no object, and the lookups in it below then find nothing.
  O first;
  for (const V& g : arrayOf(galleryValue))
    if (g.isObject()) {
      first = g.toObject();
      break;
    }
  O picture = mapOf(at(pet, "picture"));
  if (picture.isEmpty()) picture = mapOf(at(first, "picture"));
  p.pictureUrl = pictureUrl(firstNonEmptyOf<V>({at(picture, "url"), at(pet, "pictureUrl")}));
  if (!p.pictureUrl) {
    // An id is sought only when no address was found: the chosen picture's own, then the pet's,
    // then that of the gallery's first row.
    V id = firstPresentOf(picture, {"id"});
    if (id.isUndefined()) id = firstPresentOf(pet, {"pictureId"});
    if (id.isUndefined()) id = firstPresentOf(first, {"pictureId"});
    d.pictureId = intOf(id);
  }
  return d;
}

// The first non-empty list under one of `keys` (elements of any kind count).
template <class O>
ArrayOf<ValueOf<O>> firstNonEmptyList(const O& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const ArrayOf<ValueOf<O>> list = arrayOf(at(map, key));
    if (!list.isEmpty()) return list;
  }
  return {};
}

// Unlike firstPresentOf, a key whose value does not read as a number passes the search on. A sent
// 0 is an amount and ends it.
template <class O>
std::optional<double> firstAmountOf(const O& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (const std::optional<double> amount = jsonNumber(at(map, key))) return amount;
  return std::nullopt;
}

// One amount's text, made once for a run of rows that name the same amount.
class MoneyTexts {
 public:
  // The returned reference holds only until the next call, which may erase or move the held texts,
  // so callers copy it at once.
  const QString& of(double amount) {
    // The sign is compared too, because 0.0 == -0.0 is true while their texts may differ.
    for (const auto& [held, text] : held_)
      if (held == amount && std::signbit(held) == std::signbit(amount)) return text;
    // When full, the oldest amount makes room. The list stays short enough for a plain search from
    // the front.
    if (held_.size() == kHeld) held_.erase(held_.begin());
    return held_.emplace_back(amount, money(amount)).second;
  }

 private:
  static constexpr std::size_t kHeld = 8;
  std::vector<std::pair<double, QString>> held_;
};

// The table's order is the order of the rows and also the preference between keys that share a
// label. With driverPrice 80000 and driverShare 75000 there is one driver row, of 80000.
template <class O>
QList<DriverTripInfo> moneyRowsOf(const O& map, MoneyTexts& texts) {
  static const std::pair<const char*, const char*> kRows[] = {
      {"basePrice", "مبلغ پایه سفر"}, {"optionsPrice", "خدمات جانبی"}, {"discountPrice", "تخفیف"},     {"discount", "تخفیف"},
      {"rebatePrice", "کد تخفیف"},    {"walletPrice", "پرداخت از کیف پول"}, {"paymentPrice", "پرداخت آنلاین"},
      {"driverPrice", "سهم راننده"},  {"driverShare", "سهم راننده"},  {"sitePrice", "سهم بریول"},     {"siteShare", "سهم بریول"},
      {"commissionPrice", "کمیسیون بریول"}};
  QList<DriverTripInfo> rows;
  std::array<const char*, std::size(kRows)> used{};
  std::size_t usedCount = 0;
  for (const auto& [key, label] : kRows) {
    const ValueOf<O> v = at(map, key);
    // Null and missing amounts make no row and leave the label free for the next key that carries
    // it.
    if (!given(v)) continue;
    // One row per label: the first key that names it.
    const auto same = [label = label](const char* other) { return std::strcmp(other, label) == 0; };
    // Labels are compared by their characters, since two equal literals need not have the same
    // address.
    if (std::any_of(used.begin(), used.begin() + usedCount, same)) continue;
    used[usedCount++] = label;
    const double amount = numOf(v);
    const QLatin1StringView k(key);
    // A zero online or wallet payment is left out, while a zero in the other rows, such as the
    // discount, is shown.
    if (amount == 0 && (k == QLatin1StringView("paymentPrice") || k == QLatin1StringView("walletPrice"))) continue;
    rows.append({QString::fromUtf8(label), texts.of(amount)});
  }
  return rows;
}

// The departure label comes first and the events follow in the table's order, whatever their times
// are. The label is passed in ready made, so the trip's departure must be settled before this is
// called.
template <class O>
QList<DriverTripInfo> timelineRowsOf(TripDates<O>& dates, const std::optional<QString>& departureLabel) {
  QList<DriverTripInfo> rows;
  if (departureLabel && !departureLabel->isEmpty()) rows.append({QStringLiteral("حرکت برنامه\u200cریزی\u200cشده"), *departureLabel});
  static const std::pair<DateKey, const char*> kEvents[] = {
      {DateKey::createDate, "ثبت درخواست"},          {DateKey::doDate, "زمان سفر"},           {DateKey::acceptDate, "پذیرش راننده"},
      {DateKey::arrivedOriginDate, "رسیدن به مبدأ"}, {DateKey::pickedUpDate, "تحویل گرفتن پت"}, {DateKey::arrivedDestinationDate, "رسیدن به مقصد"},
      {DateKey::doneDate, "پایان سفر"},              {DateKey::cancelDate, "زمان لغو"},        {DateKey::manualPayDate, "ثبت دستی پرداخت"},
      {DateKey::progressUpdateDate, "آخرین تغییر مرحله"}};
  for (const auto& [key, label] : kEvents) {
    const QString& shown = dates.shown(key);
    // Empty for a missing key and for a placeholder date, so neither makes a row.
    if (shown.isEmpty()) continue;
    rows.append({QString::fromUtf8(label), shown});
  }
  return rows;
}

template <class O>
QList<DriverTripInfo> serviceRowsOf(const O& service) {
  using V = ValueOf<O>;
  QList<DriverTripInfo> rows;
  if (service.isEmpty()) return rows;
  const V active = at(service, "active");
  // Tested as a real JSON false: a missing or null "active" must not show the plan as cancelled.
  if (active.isBool() && !active.toBool()) rows.append({QStringLiteral("وضعیت برنامه"), QStringLiteral("توسط کاربر لغو شده")});
  if (const auto start = realDateOf(at(service, "startDate"))) rows.append({QStringLiteral("شروع برنامه"), formatJalali(*start)});
  const std::optional<qint64> weeks = nullableIntOf(at(service, "totalWeeks"));
  // This row is added for any non-empty service; without a number of weeks the plan is shown as
  // running until the user cancels it.
  rows.append({QStringLiteral("مدت برنامه"), weeks ? QString::number(*weeks) + QStringLiteral(" هفته") : QStringLiteral("تا لغو کاربر")});
  if (const auto end = realDateOf(at(service, "endDate"))) rows.append({QStringLiteral("پایان برنامه"), formatJalali(*end)});
  for (const V& s : arrayOf(at(service, "schedules"))) {
    if (!s.isObject()) continue;
    const O row = s.toObject();
    QString value = QStringLiteral("رفت ") + jsonText(at(row, "time"));
    const QString back = jsonText(at(row, "returnTime"));
    // The return time is added only when there is one, so a one-way day shows just its outward
    // time.
    if (!back.isEmpty()) value += QStringLiteral(" · برگشت ") + back;
    rows.append({persianWeekdayName(int(intOf(at(row, "weekDayNumber"))), jsonText(at(row, "weekDayName"))), value});
  }
  return rows;
}

// Reads isPaid, fromWallet, isServiceOccurrence and the schedule id from the trip, so all four
// must be set before the call. fromWallet changes nothing while isPaid is false.
QString paymentTitleOf(const DriverTrip& t) {
  if (t.isPaid && t.fromWallet) return QStringLiteral("پرداخت از کیف پول");
  if (t.isPaid) return QStringLiteral("پرداخت آنلاین");
  if (t.isServiceOccurrence || t.petVolanServiceScheduleId) return QStringLiteral("پرداخت توسط کاربر پس از پذیرش");
  return QStringLiteral("نقدی / تسویه");
}

// A trip of the byte reader that answers at once for most keys the reader asks for and the server
// did not send (most of them): a bit per key length and first byte of the keys sent. Keys sent
// with escapes are known only by their text, so a trip with one is searched for every key.
class SentKeys {
 public:
  explicit SentKeys(const JsonBytesObject& map) : map_(map) {
    map.forEach([this](const JsonBytesValue& key, const JsonBytesValue&) {
      const QByteArrayView raw = key.rawText();
      // An escaped key has another raw length and first byte than its plain text, so marking it
      // would make the key look unsent. An empty key has no first byte to take. Either one turns
      // the filter off for the whole trip.
      if (raw.isEmpty() || raw.contains('\\'))
        searchAll_ = true;
      else
        mark(bucketOf(raw.size(), raw.front()));
    });
  }

  JsonBytesValue value(QLatin1StringView key) const {
    // An unmarked bucket proves the key was not sent; a marked one proves nothing, as keys can
    // share a bucket, so the map is still searched. The empty value returned here has to read as
    // undefined, because contains() and the fallbacks depend on it.
    if (!searchAll_ && (key.isEmpty() || !marked(bucketOf(key.size(), key.front().toLatin1())))) return {};
    return map_.value(key);
  }
  bool contains(QLatin1StringView key) const { return !value(key).isUndefined(); }

 private:
  // Five bits of length and five of the first byte make a number below 1024. "id" has length 2 and
  // 'i' is 105, so 2 * 32 + 9 = 73, which is bit 9 of word 1. Marking and asking must both use
  // this function, or sent keys would be missed.
  static std::size_t bucketOf(qsizetype length, char first) { return (std::size_t(length & 31) << 5) | (static_cast<unsigned char>(first) & 31u); }
  void mark(std::size_t bucket) { bits_[bucket / 64] |= quint64(1) << (bucket % 64); }
  bool marked(std::size_t bucket) const { return (bits_[bucket / 64] >> (bucket % 64)) & 1; }

  JsonBytesObject map_;
  // 16 words of 64 bits, one bit for each of the 1024 buckets.
  std::array<quint64, 16> bits_{};
  bool searchAll_ = false;
};

// Nested objects take their type from the values and not from O, because SentKeys wraps only the
// trip's top level. moneyTexts belongs to the caller, so a list of trips can share it.
template <class O>
DriverTripDraft readTrip(const O& map, MoneyTexts& moneyTexts) {
  using V = ValueOf<O>;
  using Obj = ObjectOf<V>;
  DriverTripDraft draft;
  DriverTrip& t = draft.trip;
  t.id = intOf(at(map, "id"));
  // The logging macro skips the whole stream while the category is off, so these texts are built
  // only when debugging is on.
  qCDebug(lcDriverTrips).noquote() << QStringLiteral("سفر ") + QString::number(t.id) + QStringLiteral(": stopMinutes=") + jsonText(at(map, "stopMinutes")) +
                                          QStringLiteral(" (کلید ") + (map.contains(QLatin1StringView("stopMinutes")) ? QStringLiteral("هست") : QStringLiteral("نیست")) +
                                          QStringLiteral(")");
  TripDates<O> dates(map);

  const Obj origin = mapOf(at(map, "origin"));
  const Obj destination = mapOf(at(map, "destination"));
  // x is the longitude and y the latitude, in the nested point and in the flat keys alike.
  t.originLng = coordinate(origin, {"x", "lng", "longitude"}, map, {"originLng", "fromLongitude", "fromLng", "originX"});
  t.originLat = coordinate(origin, {"y", "lat", "latitude"}, map, {"originLat", "fromLatitude", "fromLat", "originY"});
  t.destinationLng = coordinate(destination, {"x", "lng", "longitude"}, map, {"destinationLng", "toLongitude", "toLng", "destinationX"});
  t.destinationLat = coordinate(destination, {"y", "lat", "latitude"}, map, {"destinationLat", "toLatitude", "toLat", "destinationY"});
  // One unknown half makes the whole point unknown.
  if (std::isnan(t.originLat) || std::isnan(t.originLng)) t.originLat = t.originLng = kNoCoordinate;
  if (std::isnan(t.destinationLat) || std::isnan(t.destinationLng)) t.destinationLat = t.destinationLng = kNoCoordinate;

  // A placeholder date is none: the departure is the scheduled one, else the trip's start.
  const bool isScheduled = dates.when(DateKey::scheduledDepartureAt).isValid();
  const QDateTime start = dates.when(DateKey::tripStartDateTime);
  // The labels below are cut from whichever date is chosen here; with neither valid, the departure
  // and both its labels stay none.
  if (isScheduled)
    t.scheduledDepartureAt = dates.shown(DateKey::scheduledDepartureAt);
  else if (start.isValid())
    t.scheduledDepartureAt = dates.shown(DateKey::tripStartDateTime);
  std::tie(t.scheduledDateLabel, t.scheduledTimeLabel) = labelParts(t.scheduledDepartureAt);
  // Stays false when the departure was taken from the trip's start, so a filled
  // scheduledDepartureAt does not by itself mean the trip was scheduled.
  t.isScheduled = isScheduled;
  t.tripStartAt = start;

  const Obj service = mapOf(at(map, "petVolanService"));
  t.petVolanServiceScheduleId = nullableIntOf(at(map, "petVolanServiceScheduleId"));
  // The trip's own schedule id wins; the service's is the fallback. It must be settled before the
  // occurrence test below.
  if (!t.petVolanServiceScheduleId) t.petVolanServiceScheduleId = nullableIntOf(at(service, "scheduleId"));
  t.companionReserveId = nullableIntOf(at(map, "companionReserveId"));
  t.pansionReserveId = nullableIntOf(at(map, "pansionReserveId"));
  t.schoolReserveId = nullableIntOf(at(map, "schoolReserveId"));
  const QDateTime created = dates.when(DateKey::createDate);
  // A schedule id settles it. Without one, the trip is taken for an occurrence when it was not
  // scheduled, belongs to no reserve and starts more than an hour (3,600,000 ms) after it was
  // created: created at 10:00, a start at 11:00 is not one and a start at 11:01 is. Both dates
  // must be valid, or the difference would mean nothing.
  t.isServiceOccurrence = t.petVolanServiceScheduleId.has_value() ||
                          (t.tripStartAt.isValid() && created.isValid() && !isScheduled && !t.companionReserveId && !t.pansionReserveId &&
                           !t.schoolReserveId && created.msecsTo(t.tripStartAt) > 3600 * 1000);

  t.progressStageId = intOf(at(map, "progressStageId"));
  t.tripStatusId = intOf(at(map, "tripStatusId"));
  t.driverStatusId = intOf(at(map, "driverStatusId"));
  const QString tripStatus = codeLabelOf(qtValue(at(map, "tripStatus")), qtValue(at(map, "tripStatusId")));
  const QString driverStatus = codeLabelOf(qtValue(at(map, "driverStatus")), qtValue(at(map, "driverStatusId")));
  t.cancelInitiatorId = nullableIntOf(at(map, "cancelInitiatorId"));
  // The order of the tests is the rule: cancelled beats completed, and completed beats accepted,
  // so a trip marked both isDone and isCancel is cancelled. The initiator's id counts by being
  // present, whatever its number. The stage and the driver's status can make a trip accepted only
  // when the trip's own status has no label.
  if (boolOf(at(map, "isCancel")) || boolOf(at(map, "isCanceled")) || t.cancelInitiatorId || tripStatus == QLatin1StringView("TripStatus_Canceled"))
    t.statusKind = TripStatusKind::canceled;
  else if (boolOf(at(map, "isDone")) || t.progressStageId == 4 || tripStatus == QLatin1StringView("TripStatus_Compeleted"))
    t.statusKind = TripStatusKind::completed;
  else if (tripStatus == QLatin1StringView("TripStatus_Accepted") ||
           (tripStatus.isEmpty() && (t.progressStageId > 0 || driverStatus == QLatin1StringView("DriverStatus_Accepted"))))
    t.statusKind = TripStatusKind::accepted;
  else
    t.statusKind = TripStatusKind::requested;
  // An accepted trip is at least at stage 1. This has to follow the status choice, which reads the
  // stage as sent, and come before the stage is derived from the id.
  if (t.statusKind == TripStatusKind::accepted && t.progressStageId == 0) t.progressStageId = 1;
  t.progressStage = tripProgressStageOf(t.progressStageId);

  t.cancelReasonCodeId = nullableIntOf(at(map, "cancelReasonCodeId"));
  // The reason's own object is preferred, then the flat text keys of the trip.
  QString reason = textOfKeys(mapOf(at(map, "cancelReasonCode")), {"name", "label"}, {});
  if (reason.isEmpty()) reason = textOfKeys(map, {"cancelReason", "cancelReasonName"}, {});
  t.cancelReason = noneWhenEmpty(reason);
  t.cancelDetail = noneWhenEmpty(textOfKeys(map, {"cancelReasonDetail", "cancelDetail"}, {}));

  // The pets' rows: the first non-empty list, else the trip's one "userPet".
  std::vector<Obj> petRows;
  const ArrayOf<V> petList = firstNonEmptyList(map, {"tripPets", "userPets", "pets"});
  for (const V& row : petList)
    if (row.isObject()) petRows.push_back(row.toObject());
  const Obj userPet = mapOf(at(map, "userPet"));
  // Tests the list as sent and not the rows kept from it, so a list holding no objects still keeps
  // "userPet" from being used.
  if (petList.isEmpty() && !userPet.isEmpty()) petRows.push_back(userPet);
  for (const Obj& row : petRows) {
    PetDraft pet = readPet(row);
    t.pets.append(std::move(pet.pet));
    // petPictureIds runs parallel to t.pets, one entry per pet with 0 for none, so the two must be
    // appended to together.
    draft.petPictureIds.append(pet.pictureId);
  }
  // A trip has at least one pet to show, and the placeholder gets its own 0 to keep the two lists
  // level.
  if (t.pets.isEmpty()) {
    t.pets.append(DriverPetItem::placeholder());
    draft.petPictureIds.append(0);
  }

  for (const V& e : arrayOf(at(map, "tripOptions"))) {
    if (!e.isObject()) continue;
    const Obj element = e.toObject();
    // The option may be nested under either key, or the row may be the option itself.
    Obj option = mapOf(at(element, "tripOption"));
    if (option.isEmpty()) option = mapOf(at(element, "option"));
    if (option.isEmpty()) option = element;
    const QString name = textOfKeys(option, {"name", "title", "label"}, {});
    // Options without a name are dropped before anything is appended, so the three option lists
    // keep the same length and order.
    if (name.isEmpty()) continue;
    // A price on the trip's row overrides the option's own. A row price of 0 beside an option
    // price of 50000 makes it free; a null on the row falls back to 50000.
    const V priceValue = firstPresentOf(element, {"price"});
    const double price = numOf(priceValue.isUndefined() ? at(option, "price") : priceValue);
    t.optionNames.append(name);
    t.optionDetails.append(price > 0 ? name + QStringLiteral(" (") + moneyTexts.of(price) + QStringLiteral(")") : name);
    t.optionItems.append({name, price > 0 ? moneyTexts.of(price) : QStringLiteral("بدون هزینه")});
  }

  // The stops: the first non-empty list of two, else the one "tripStop".
  const auto addStop = [&t](const Obj& stop) {
    const QString address = textOfKeys(stop, {"address", "addressValue", "title"}, {});
    // A stop without an address text is left out, so stops can be fewer than the rows sent.
    if (!address.isEmpty()) t.stops.append(address);
  };
  ArrayOf<V> stops = arrayOf(at(map, "tripStops"));
  if (stops.isEmpty()) stops = arrayOf(at(map, "stops"));
  if (!stops.isEmpty()) {
    for (const V& s : stops)
      if (s.isObject()) addStop(s.toObject());
  } else if (const V stop = at(map, "tripStop"); stop.isObject()) {
    addStop(stop.toObject());
  }

  // The first non-empty object in this order is the passenger. The pets' owners are searched after
  // that, and only when all four are empty.
  Obj passenger;
  for (const Obj& candidate : {mapOf(at(map, "passenger")), mapOf(at(map, "user")), mapOf(at(map, "booker")), mapOf(at(userPet, "user"))})
    if (passenger.isEmpty() && !candidate.isEmpty()) passenger = candidate;
  if (passenger.isEmpty()) {
    for (const Obj& row : petRows) {
      // Goes through the row's "userPet" wrapper; a row that is the pet itself gives an empty
      // owner and is passed over.
      const Obj owner = mapOf(at(mapOf(at(row, "userPet")), "user"));
      if (!owner.isEmpty()) {
        passenger = owner;
        break;
      }
    }
  }
  t.passengerName = textOfKeys(passenger, {"fullName", "name", "userName"}, {});
  // Trimming removes the joining space when a half is missing, so two missing names give an empty
  // text and the default name below applies.
  if (t.passengerName.isEmpty()) t.passengerName = (jsonText(at(passenger, "firstName")) + QLatin1Char(' ') + jsonText(at(passenger, "lastName"))).trimmed();
  if (t.passengerName.isEmpty()) t.passengerName = QStringLiteral("کاربر بریول");
  t.passengerMobile = textOfKeys(passenger, {"mobile", "phone"}, {});
  const Obj passengerPicture = mapOf(at(passenger, "picture"));
  t.passengerPictureUrl = pictureUrl(firstNonEmptyOf<V>({at(passengerPicture, "url"), at(passenger, "pictureUrl")}));
  if (!t.passengerPictureUrl) {
    const V id = firstPresentOf(passengerPicture, {"id"});
    // As with the pets, the id is kept only when there is no address to show.
    draft.passengerPictureId = intOf(id.isUndefined() ? at(passenger, "pictureId") : id);
  }

  // Chosen by which key has text, not by whether the text is a usable date: a placeholder doDate
  // ends the search with an empty label. The eventAt loop below asks for a valid time and so
  // passes placeholders over.
  for (const DateKey key : {DateKey::doDate, DateKey::createDate, DateKey::date})
    if (!dates.of(key).text.isEmpty()) {
      t.dateLabel = dates.shown(key);
      break;
    }
  // Ending times come before the requested and created ones, so a finished trip is placed by when
  // it ended.
  for (const DateKey key : {DateKey::doneDate, DateKey::completeDate, DateKey::completedDate, DateKey::finishDate, DateKey::arrivedDestinationDate,
                            DateKey::endDate, DateKey::doDate, DateKey::createDate, DateKey::date})
    if (const QDateTime& when = dates.when(key); when.isValid()) {
      t.eventAt = when;
      break;
    }

  t.price = numOf(firstPresentOf(map, {"price", "totalPrice", "fare"}));
  t.isPaid = boolOf(at(map, "isPaid"));
  t.fromWallet = boolOf(at(map, "fromWallet"));
  // Must follow the paid flags just above and the occurrence test further up, as all of them go
  // into the title.
  t.paymentTitle = paymentTitleOf(t);

  // Metres are preferred and turned into kilometres, 12500 giving 12.5. The fallback keys are
  // taken as kilometres already.
  if (const std::optional<double> meters = nullableDoubleOf(at(map, "distanceMeter")))
    t.distanceKm = *meters / 1000;
  else
    t.distanceKm = nullableDoubleOf(firstPresentOf(map, {"distance", "distanceKm", "routeDistance"}));

  t.isReturnLeg = boolOf(at(map, "isReturnLeg"));
  t.roundTrip = boolOf(at(map, "roundTrip"));
  t.originAddress = textOfKeys(map, {"fromAddress", "originAddress", "address"}, QStringLiteral("مبدأ مشخص شده روی نقشه"));
  t.destinationAddress = textOfKeys(map, {"toAddress", "destinationAddress"}, QStringLiteral("مقصد مشخص شده روی نقشه"));
  const V rides = at(map, "ownerRidesAlong");
  // Missing or null means the owner rides along; a false has to be sent to say otherwise.
  t.ownerRidesAlong = !given(rides) || boolOf(rides);
  t.note = textOfKeys(map, {"userDetail", "note", "description"}, {});
  // Kept nullable so that no lead time differs from a lead of 0, whereas stopMinutes below treats
  // the two alike.
  t.scheduledLeadMinutes = nullableIntOf(at(map, "scheduledLeadMinutes"));
  t.stopMinutes = intOf(at(map, "stopMinutes"));
  t.vehicleTypeName = textOfKeys(mapOf(at(map, "vehicleType")), {"name", "label"}, {});
  t.userRate = numOf(at(map, "userRate"));
  t.userComment = textOfKeys(map, {"userComment"}, {});
  t.driverId = nullableIntOf(at(map, "driverId"));
  t.moneyRows = moneyRowsOf(map, moneyTexts);
  // Kept as numbers beside the money rows, with the keys in the same order of preference as in
  // their table. None means no key held a readable amount.
  t.driverShare = firstAmountOf(map, {"driverPrice", "driverShare"});
  t.platformShare = firstAmountOf(map, {"sitePrice", "siteShare", "commissionPrice"});
  // Needs scheduledDepartureAt settled above, and reuses the dates already read and shown for this
  // trip.
  t.timelineRows = timelineRowsOf(dates, t.scheduledDepartureAt);
  t.serviceSchedules = serviceRowsOf(service);
  return draft;
}

// Accepts three shapes: {"data": [...]}, {"data": {"list": [...]}} and {"list": [...]}. When
// "data" is an object with a "list" key, that list is used even if it is null, without looking at
// the top level.
template <class V>
QList<ObjectOf<V>> tripListRows(const V& body) {
  const ObjectOf<V> map = mapOf(body);
  const V data = at(map, "data");
  V list;
  if (data.isArray())
    list = data;
  else if (data.isObject() && data.toObject().contains(QLatin1StringView("list")))
    list = at(data.toObject(), "list");
  else
    list = at(map, "list");
  // No list at all is an empty result, while a list of another type is an error, so a malformed
  // answer is not shown as "no trips".
  if (!given(list)) return {};
  if (!list.isArray()) throw StateError(QStringLiteral("فهرست سفرها خوانده نشد."));
  QList<ObjectOf<V>> rows;
  // Elements that are not objects are dropped, so there can be fewer rows than elements.
  for (const V& e : list.toArray())
    if (e.isObject()) rows.append(e.toObject());
  return rows;
}

}  // namespace

DriverTripDraft readDriverTrip(const QJsonObject& map) {
  MoneyTexts texts;
  return readTrip(map, texts);
}

DriverTripDraft readDriverTrip(const JsonBytesObject& map) {
  MoneyTexts texts;
  // The temporary SentKeys lives until the whole call has returned, which keeps the references
  // readTrip holds to it good.
  return readTrip(SentKeys(map), texts);
}

QList<DriverTripDraft> readDriverTrips(const QList<JsonBytesObject>& rows) {
  // Shared by all the rows, so an amount repeated from trip to trip is formatted once while it is
  // still held.
  MoneyTexts texts;
  QList<DriverTripDraft> drafts;
  drafts.reserve(rows.size());
  // One draft per row, in the same order, so callers can match the two by index.
  for (const JsonBytesObject& row : rows) drafts.append(readTrip(SentKeys(row), texts));
  return drafts;
}

QList<QJsonObject> driverTripListRows(const QJsonValue& body) { return tripListRows(body); }
QList<JsonBytesObject> driverTripListRows(const JsonBytesValue& body) { return tripListRows(body); }

// Reads where the other party is. "location" is used only when "counterpartLocation" is missing,
// empty or no object. Each coordinate is nullable by itself here, so one can be set without the
// other, unlike a trip's points.
DriverLiveState readDriverLiveState(const QJsonObject& object) {
  QJsonObject position = asMap(object.value(QLatin1StringView("counterpartLocation")));
  if (position.isEmpty()) position = asMap(object.value(QLatin1StringView("location")));
  DriverLiveState live;
  live.counterpartLng = asNullableDouble(firstPresent(position, {"x", "lng", "longitude"}));
  live.counterpartLat = asNullableDouble(firstPresent(position, {"y", "lat", "latitude"}));
  const QString updated = textOf(object.value(QLatin1StringView("counterpartLocationUpdatedAt")));
  // The time is passed on as the text that came, without checking that it is a date; an empty one
  // leaves the field unset.
  if (!updated.isEmpty()) live.counterpartLocationUpdatedAt = updated;
  return live;
}

}  // namespace brivel
