// Tolerant readers of the back end's JSON, shared by every model's fromJson.
//
// A field may come under alternative keys, tried in the order given and exactly as written, so a
// caller lists the letter cases it accepts ({"pageIndex", "PageIndex"}); the first key that gives
// a usable value wins. Numbers may come as texts (Persian or Arabic-Indic digits too), flags as
// true/false, 0/1 or the texts "true"/"1". Dates are read by parseTehranWallClock (dates.h).
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <initializer_list>
#include <optional>
#include <span>

#include "app/core/utils/json_bytes.h"

namespace brivel {

using JsonKeys = std::initializer_list<const char*>;

// --- One value -------------------------------------------------------------------------------

// Each reader takes Qt's values and the byte reader's alike (json_bytes.h): one rule for both.

// The value's text form, trimmed: texts, numbers and flags; empty for null, the text "null",
// objects and lists.
QString jsonText(const QJsonValue& value);
QString jsonText(const JsonBytesValue& value);

// jsonText of a text sent as plain ASCII (no escapes, no byte above 0x7F), as a view of the
// reply's bytes (empty when jsonText is); none for any other value, which jsonText reads.
std::optional<QLatin1StringView> jsonAsciiText(const JsonBytesValue& value);

// A number truncated toward zero, or a text holding a decimal integer; none otherwise.
std::optional<qint64> jsonInteger(const QJsonValue& value);
std::optional<qint64> jsonInteger(const JsonBytesValue& value);

// A number, or a text holding one ("٫" as the decimal point); none otherwise.
std::optional<double> jsonNumber(const QJsonValue& value);
std::optional<double> jsonNumber(const JsonBytesValue& value);

// true/false as sent; a number is true unless 0; a text is true when, trimmed and lower-cased, it
// is "true" or "1", and false otherwise. None for null, a missing value, an object or a list.
std::optional<bool> jsonBool(const QJsonValue& value);
std::optional<bool> jsonBool(const JsonBytesValue& value);

// --- A field under alternative keys ----------------------------------------------------------

// The first value that is present and not null; undefined when there is none.
QJsonValue jsonValue(const QJsonObject& object, JsonKeys keys);
JsonBytesValue jsonValue(const JsonBytesObject& object, JsonKeys keys);

// The first non-empty jsonText; `fallback` when there is none.
QString jsonText(const QJsonObject& object, JsonKeys keys, const QString& fallback = {});
QString jsonText(const JsonBytesObject& object, JsonKeys keys, const QString& fallback = {});

// The first readable value; none when no key gives one.
std::optional<qint64> jsonInteger(const QJsonObject& object, JsonKeys keys);
std::optional<qint64> jsonInteger(const JsonBytesObject& object, JsonKeys keys);
std::optional<double> jsonNumber(const QJsonObject& object, JsonKeys keys);
std::optional<double> jsonNumber(const JsonBytesObject& object, JsonKeys keys);
std::optional<bool> jsonBool(const QJsonObject& object, JsonKeys keys);
std::optional<bool> jsonBool(const JsonBytesObject& object, JsonKeys keys);

// The first value that is an object (a list); empty when there is none.
QJsonObject jsonObject(const QJsonObject& object, JsonKeys keys);
QJsonArray jsonArray(const QJsonObject& object, JsonKeys keys);

// --- A row read field by field ---------------------------------------------------------------

// One pass over `object`'s keys: `into[i]` takes the value of `keys[i]` (left as it was when the
// key is missing); bit i of the answer tells it was present. At most 64 keys, fastest in sorted
// order. Cheaper than a look-up per key once more than a few keys are read: each look-up is a
// search of the object.
quint64 jsonReadFields(const QJsonObject& object, std::span<const QLatin1StringView> keys, std::span<QJsonValue> into);
inline quint64 jsonReadFields(const JsonBytesObject& object, std::span<const QLatin1StringView> keys, std::span<JsonBytesValue> into) {
  return object.readFields(keys, into);
}

}  // namespace brivel

namespace brivel {

// --- The readers of service-centre reserves and of the day schedule ---------------------------
// These two differ on purpose: reserve amounts may carry thousands separators, schedule numbers
// never do, and each reads flags by its own rule.

using JsonPath = std::initializer_list<const char*>;

// jsonInteger when it is above 0; none otherwise.
std::optional<qint64> jsonPositiveId(const QJsonValue& value);
std::optional<qint64> jsonPositiveId(const JsonBytesValue& value);
// The first of `values` that reads as an integer above 0 (numbers truncated, texts parsed).
std::optional<qint64> jsonFirstPositiveId(std::initializer_list<QJsonValue> values);
// The first of `values` whose jsonText is not empty, as that text.
std::optional<QString> jsonFirstText(std::initializer_list<QJsonValue> values);
// A number, or a text holding one once every comma ("," and "٬") is removed; 0 otherwise.
double jsonAmount(const QJsonValue& value);
double jsonAmount(const JsonBytesValue& value);
// A number, or a text holding one as it is; 0 otherwise.
double jsonNumberOrZero(const QJsonValue& value);
double jsonNumberOrZero(const JsonBytesValue& value);
// jsonNumberOrZero truncated toward zero.
qint64 jsonWholeNumber(const QJsonValue& value);
qint64 jsonWholeNumber(const JsonBytesValue& value);
// true for true, the number 1 or the text "true" in any letter case; false for anything else.
bool jsonFlag(const QJsonValue& value);
bool jsonFlag(const JsonBytesValue& value);
// A JSON flag as sent; any other value that is not null is true only when its text, lower-cased,
// is "true" (the number 1 is false); none for null or a missing value. Stricter than jsonBool.
std::optional<bool> jsonBoolOrTrueText(const QJsonValue& value);
std::optional<bool> jsonBoolOrTrueText(const JsonBytesValue& value);
// true only for the JSON value true.
inline bool jsonExactlyTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }
inline bool jsonExactlyTrue(const JsonBytesValue& value) { return value.isBool() && value.toBool(); }
// Of each path in turn, the value reached by stepping into objects key by key; the first whose
// jsonText is not empty gives that text; empty when none does.
QString jsonNestedText(const QJsonObject& object, std::initializer_list<JsonPath> paths);

// --- The readers of the clinic, trainer and groomer records -----------------------------------

// A delivery mode id: an object gives its "id"; then jsonInteger; 0 otherwise.
qint64 jsonModeId(const QJsonValue& value);
qint64 jsonModeId(const JsonBytesValue& value);
// The stored path of a picture: a text that is not blank (nor "null"), trimmed; else, of an object, the first
// of "url", "path", "filePath" that is present and not null, by jsonText; none when that is empty.
std::optional<QString> jsonPicturePath(const QJsonValue& value);
std::optional<QString> jsonPicturePath(const JsonBytesValue& value);

}  // namespace brivel
