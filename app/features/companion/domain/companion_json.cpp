#include "app/features/companion/domain/companion_json.h"

#include <QJsonArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <climits>

#include "app/core/utils/json_read.h"
#include "app/core/utils/recent_readings.h"
#include "app/core/utils/state_error.h"

namespace brivel {

CompanionRawCollection CompanionRawCollection::where(const std::function<bool(const QJsonObject&)>& keep) const {
  CompanionRawCollection kept;
  for (const QJsonObject& row : items)
    if (keep(row)) kept.items.append(row);
  const int size = int(kept.items.size());
  // In 64 bits: the server's total may be as large as an int holds.
  kept.total = int(std::clamp<qint64>(qint64(total) + size - items.size(), size, INT_MAX));
  return kept;
}

namespace companion_json {
namespace {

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
      if (!isMissing(value)) return jsonNumber(value).value_or(0);
    }
  }
  return fallback;
}

CompanionRawCollection collection(const QJsonValue& body) {
  const QJsonObject envelope = asMap(body);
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
    if (isMissing(rows)) continue;
    if (rows.isArray()) result.items = objectRows(rows.toArray());
    break;
  }
  const int size = int(result.items.size());
  QJsonValue total = data.value(QLatin1StringView("totalCount"));
  if (isMissing(total)) total = data.value(QLatin1StringView("count"));
  if (isMissing(total)) total = envelope.value(QLatin1StringView("totalCount"));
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
  if (map.value(QLatin1StringView("isSuccess")) != QJsonValue(false)) return;
  const QString failed = QStringLiteral("عملیات ناموفق بود.");
  QJsonValue messages = map.value(QLatin1StringView("messages"));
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

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The server's dates start year-month-day with dashes; Qt's reader lets other separators pass.
bool startsWithIsoDay(const QString& text) {
  if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-') return false;
  for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isAsciiDigit(text.at(i))) return false;
  return true;
}

// A date-time as written: `at` holds the written day and time; `zoned` when the text names its
// zone, in which case `at` is that instant. Otherwise `at` is only the wall clock (held in UTC,
// so that no local-time look-up runs while reading).
struct WrittenDateTime {
  QDateTime at;
  bool zoned = false;
};

int digitsAt(const QString& text, qsizetype from, qsizetype count) {
  int n = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    const QChar c = text.at(i);
    if (!isAsciiDigit(c)) return -1;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n;
}

// The server's usual form, "yyyy-MM-ddTHH:mm:ss" with an optional "Z", read directly; none for
// anything else (Qt's reader then decides, also for "24:00:00").
std::optional<WrittenDateTime> plainWritten(const QString& written) {
  const bool utc = written.size() == 20 && written.at(19) == u'Z';
  if (written.size() != 19 && !utc) return std::nullopt;
  if (written.at(10) != u'T' && written.at(10) != u' ') return std::nullopt;
  if (written.at(13) != u':' || written.at(16) != u':') return std::nullopt;
  const QDate day(digitsAt(written, 0, 4), digitsAt(written, 5, 2), digitsAt(written, 8, 2));
  const int hour = digitsAt(written, 11, 2), minute = digitsAt(written, 14, 2), second = digitsAt(written, 17, 2);
  if (!day.isValid() || hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second)) return std::nullopt;
  if (day.year() < 1900) return WrittenDateTime{};
  return WrittenDateTime{QDateTime(day, QTime(hour, minute, second), Qt::UTC), utc};
}

WrittenDateTime asWritten(const QString& text) {
  QString written = text.trimmed();
  if (!startsWithIsoDay(written)) return {};
  if (const std::optional<WrittenDateTime> plain = plainWritten(written)) return *plain;
  // The server writes a blank between date and time as often as a "T".
  if (written.size() > 10 && written.at(10) == QLatin1Char(' ')) written[10] = QLatin1Char('T');
  bool zoned = false;
  for (qsizetype i = 11; i < written.size() && !zoned; ++i) {
    const QChar c = written.at(i);
    zoned = c == u'Z' || c == u'z' || c == u'+' || c == u'-';
  }
  // A text without a zone is read as if it were UTC: the same day and time, with no local-time
  // conversion on the way (QDateTime asks the C library for the zone on every local date).
  QDateTime parsed;
  if (written.size() > 10) parsed = QDateTime::fromString(zoned ? written : written + QLatin1Char('Z'), Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    zoned = false;
    const QDate day = QDate::fromString(written, Qt::ISODate);
    if (day.isValid()) parsed = QDateTime(day, QTime(0, 0), Qt::UTC);
  }
  if (!parsed.isValid() || parsed.date().year() < 1900) return {};
  return {parsed, zoned};
}

}  // namespace

QDateTime dateTime(const QString& text) {
  // A date in the system zone costs a zone look-up each, and a list repeats its times (the same
  // slots on the same days), so the last few hundred readings are kept.
  static thread_local RecentReadings<QDateTime> recent;
  return recent.get(text, [&text] {
    const WrittenDateTime written = asWritten(text);
    if (!written.at.isValid()) return QDateTime();
    // The system zone held once, as the ledger rows hold it.
    static const QTimeZone local = QTimeZone::systemTimeZone();
    return written.zoned ? written.at.toTimeZone(local) : QDateTime(written.at.date(), written.at.time(), local);
  });
}

QDate writtenDay(const QString& text) { return asWritten(text).at.date(); }

}  // namespace companion_json
}  // namespace brivel
