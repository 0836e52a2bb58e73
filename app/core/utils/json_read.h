// Tolerant readers of the back end's JSON, shared by every model's fromJson.
//
// A field may come under alternative keys, tried in the order given and exactly as written, so a
// caller lists the letter cases it accepts ({"pageIndex", "PageIndex"}); the first key that gives
// a usable value wins. Numbers may come as texts (Persian or Arabic-Indic digits too), flags as
// true/false, 0/1 or the texts "true"/"1", and a date with a year below 1900 means no date.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <optional>

namespace brivel {

using JsonKeys = std::initializer_list<const char*>;

// --- One value -------------------------------------------------------------------------------

// The value's text form, trimmed: texts, numbers and flags; empty for null, the text "null",
// objects and lists.
QString jsonText(const QJsonValue& value);

// A number truncated toward zero, or a text holding a decimal integer; none otherwise.
std::optional<qint64> jsonInteger(const QJsonValue& value);

// A number, or a text holding one ("٫" as the decimal point); none otherwise.
std::optional<double> jsonNumber(const QJsonValue& value);

// true/false as sent; a number is true unless 0; a text is true when, trimmed and lower-cased, it
// is "true" or "1", and false otherwise. None for null, a missing value, an object or a list.
std::optional<bool> jsonBool(const QJsonValue& value);

// An instant read like parseUtc (no zone means UTC); invalid for no date or a year below 1900.
QDateTime jsonDate(const QJsonValue& value);

// --- A field under alternative keys ----------------------------------------------------------

// The first value that is present and not null; undefined when there is none.
QJsonValue jsonValue(const QJsonObject& object, JsonKeys keys);

// The first non-empty jsonText; `fallback` when there is none.
QString jsonText(const QJsonObject& object, JsonKeys keys, const QString& fallback = {});

// The first readable value; none when no key gives one.
std::optional<qint64> jsonInteger(const QJsonObject& object, JsonKeys keys);
std::optional<double> jsonNumber(const QJsonObject& object, JsonKeys keys);
std::optional<bool> jsonBool(const QJsonObject& object, JsonKeys keys);
QDateTime jsonDate(const QJsonObject& object, JsonKeys keys);

// The first value that is an object (a list); empty when there is none.
QJsonObject jsonObject(const QJsonObject& object, JsonKeys keys);
QJsonArray jsonArray(const QJsonObject& object, JsonKeys keys);

}  // namespace brivel
