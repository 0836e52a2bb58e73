// The centre's tolerant readers of the back end's rows and envelopes. Every centre operation (and
// the consultation, boarding and school panels that lean on the centre's data layer) reads through
// these, on top of the shared readers of core/utils: a field comes under alternative keys, the
// first usable one winning; texts are trimmed and the text "null" counts as missing.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

namespace brivel {

// The first page of a list endpoint: fresh copies of its object rows and the server's total.
struct CompanionRawCollection {
  QList<QJsonObject> items;
  int total = 0;

  // Keeps the rows `keep` accepts; the total drops by the rows left out of this page, never below
  // the rows kept (100 fetched of 340 with 80 kept gives 320).
  CompanionRawCollection where(const std::function<bool(const QJsonObject&)>& keep) const;

  friend bool operator==(const CompanionRawCollection&, const CompanionRawCollection&) = default;
};

// A walk through nested objects, key by key (the server's keys are ASCII).
using CompanionKeyPath = std::initializer_list<const char*>;

namespace companion_json {

// An object gives a copy; anything else an empty map.
QJsonObject asMap(const QJsonValue& value);
// Nothing is false; a flag as sent; a number unless 0; a text only when it reads "true" or "1".
bool asBool(const QJsonValue& value);
// A number's integer part, or a text holding a whole number; 0 otherwise.
qint64 asInt(const QJsonValue& value);
// asInt, kept only when it is 1 or more.
std::optional<int> asNullableInt(const QJsonValue& value);
// A number, or a text holding a decimal; none otherwise.
std::optional<double> asDouble(const QJsonValue& value);

QString text(const QJsonObject& map, std::initializer_list<const char*> keys, const QString& fallback = {});
// Each path walks nested objects from `map`; the first usable leaf text wins.
QString nestedText(const QJsonObject& map, std::initializer_list<CompanionKeyPath> paths, const QString& fallback = {});
// The first key whose value is a number or a text that parses as one; 0 when none does.
double number(const QJsonObject& map, std::initializer_list<const char*> keys);
// The first present key of the first map that has one decides (0 when it does not parse);
// `fallback` when no map has any of the keys.
double firstNumber(const QList<QJsonObject>& maps, std::initializer_list<const char*> keys, double fallback);

// The rows and total of a list answer: "data" (else the body) as a list, or the first list of its
// "list", "items", "results" and "data" with "totalCount", "count" or the envelope's "totalCount".
CompanionRawCollection collection(const QJsonValue& body);
// The "data" object of an answer, else the answer itself as an object; "isSuccess" is not read.
QJsonObject unwrapMap(const QJsonValue& body);
// Raises StateError with the server's first message when "isSuccess" is exactly false.
void ensureSuccess(const QJsonValue& body);

// A date-time as the server writes it ("2026-12-17", "2026-12-17T09:30:00", with "Z" or an
// offset), read by parseTehranWallClock; invalid for anything else (slashes too) and for years
// before 1900.
QDateTime dateTime(const QString& text);
// The Tehran calendar day of such a date-time; invalid as above.
QDate writtenDay(const QString& text);

}  // namespace companion_json
}  // namespace brivel
