/*
 * Reads loosely shaped JSON answers without failing: a value of the wrong type becomes an empty
 * object, false, 0 or nothing, so callers need no type checks of their own. collection and
 * unwrapMap take the payload out of its envelope, and the scalar and path readers then work on the
 * single rows. ensureSuccess is the one reader written to throw; the unwrapping functions do not
 * call it, so a refused answer has to be passed to it separately.
 */
#include "app/features/companion/domain/companion_json.h"

#include <QJsonArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <climits>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

CompanionRawCollection CompanionRawCollection::where(const std::function<bool(const QJsonObject&)>& keep) const {
  CompanionRawCollection kept;
  for (const QJsonObject& row : items)
    if (keep(row)) kept.items.append(row);
  // The lower bound matters when the total is smaller than the page: total 3 with 10 rows fetched
  // and 8 kept would give 1, so 8 is used.
  const int size = int(kept.items.size());
  // In 64 bits: the server's total may be as large as an int holds.
  kept.total = int(std::clamp<qint64>(qint64(total) + size - items.size(), size, INT_MAX));
  return kept;
}

namespace companion_json {
namespace {

// An absent key and a JSON null count alike. An empty text, 0 or false is present and therefore
// ends a search for an alternative key.
bool isMissing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

QList<QJsonObject> objectRows(const QJsonArray& list) {
  QList<QJsonObject> rows;
  rows.reserve(list.size());
  for (const QJsonValue& row : list)
    if (row.isObject()) rows.append(row.toObject());
  return rows;
}

}  // namespace

QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

bool asBool(const QJsonValue& value) { return jsonBool(value).value_or(false); }

qint64 asInt(const QJsonValue& value) { return jsonInteger(value).value_or(0); }

std::optional<int> asNullableInt(const QJsonValue& value) {
  const qint64 id = asInt(value);
  // Ids beyond int are refused rather than narrowed: 4294967301 would otherwise turn into 5, the
  // id of another row.
  if (id < 1 || id > INT_MAX) return std::nullopt;
  return int(id);
}

std::optional<double> asDouble(const QJsonValue& value) { return jsonNumber(value); }

QString text(const QJsonObject& map, std::initializer_list<const char*> keys, const QString& fallback) {
  return jsonText(map, keys, fallback);
}

QString nestedText(const QJsonObject& map, std::initializer_list<CompanionKeyPath> paths, const QString& fallback) {
  for (const CompanionKeyPath& path : paths) {
    QJsonValue at = map;
    for (const char* key : path) {
      // A step into something that is not an object gives Undefined, which ends this path and lets
      // the next one be tried.
      at = at.isObject() ? at.toObject().value(QLatin1StringView(key)) : QJsonValue(QJsonValue::Undefined);
      if (isMissing(at)) break;
    }
    if (const QString leaf = jsonText(at); !leaf.isEmpty()) return leaf;
  }
  return fallback;
}

double number(const QJsonObject& map, std::initializer_list<const char*> keys) { return jsonNumber(map, keys).value_or(0); }

double firstNumber(const QList<QJsonObject>& maps, std::initializer_list<const char*> keys, double fallback) {
  for (const QJsonObject& map : maps) {
    for (const char* key : keys) {
      const QJsonValue value = map.value(QLatin1StringView(key));
      // Presence decides, not readability: {"price": "x", "amount": 5} read by price, then amount
      // gives 0 here, while number goes on to 5.
      if (!isMissing(value)) return jsonNumber(value).value_or(0);
    }
  }
  return fallback;
}

CompanionRawCollection collection(const QJsonValue& body) {
  const QJsonObject envelope = asMap(body);
  // Tested by contains, so a "data" that is null is still the payload: it gives no rows, and the
  // total can then come only from the envelope.
  const QJsonValue payload = envelope.contains(QLatin1StringView("data")) ? envelope.value(QLatin1StringView("data")) : body;
  CompanionRawCollection result;
  if (payload.isArray()) {
    result.items = objectRows(payload.toArray());
    result.total = int(result.items.size());
    return result;
  }
  const QJsonObject data = asMap(payload);
  for (const char* key : {"list", "items", "results", "data"}) {
    const QJsonValue rows = data.value(QLatin1StringView(key));
    // Only a null or absent key is passed over; the first key with a value ends the search.
    if (isMissing(rows)) continue;
    if (rows.isArray()) result.items = objectRows(rows.toArray());
    break;
  }
  const int size = int(result.items.size());
  QJsonValue total = data.value(QLatin1StringView("totalCount"));
  if (isMissing(total)) total = data.value(QLatin1StringView("count"));
  if (isMissing(total)) total = envelope.value(QLatin1StringView("totalCount"));
  // Clamped before narrowing, so 3000000000 becomes INT_MAX instead of wrapping. An unreadable
  // total counts as 0 and is raised to the row count below.
  result.total = isMissing(total) ? size : int(std::clamp<qint64>(asInt(total), INT_MIN, INT_MAX));
  // A page never holds more rows than the whole list: a stale or short total gives way to them.
  result.total = std::max(result.total, size);
  return result;
}

QJsonObject unwrapMap(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonValue data = map.value(QLatin1StringView("data"));
  return data.isObject() ? data.toObject() : map;
}

void ensureSuccess(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  // Compared as a JSON boolean: an absent flag, null, 0 or the text "false" is not equal to it and
  // passes as success.
  if (map.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) return;
  const QString failed = QStringLiteral("عملیات ناموفق بود.");
  QJsonValue messages = map.value(QLatin1StringView("messages"));
  // "errors" is read only when "messages" is absent or null; an empty "messages" list leads
  // straight to the single "message" text.
  if (isMissing(messages)) messages = map.value(QLatin1StringView("errors"));
  if (messages.isArray() && !messages.toArray().isEmpty()) {
    const QJsonValue first = messages.toArray().first();
    if (!first.isObject()) {
      const QString message = jsonText(first);
      throw StateError(message.isEmpty() ? failed : message);
    }
    throw StateError(jsonText(first.toObject(), {"item1", "message"}, failed));
  }
  throw StateError(jsonText(map, {"message"}, failed));
}

QDateTime dateTime(const QString& text) { return parseTehranWallClock(text); }

// An invalid date-time yields an invalid QDate, so callers need only test isValid.
QDate writtenDay(const QString& text) { return parseTehranWallClock(text).date(); }

}  // namespace companion_json
}  // namespace brivel
