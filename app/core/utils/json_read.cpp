#include "app/core/utils/json_read.h"

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/exact_integer.h"

#include <QLocale>

#include <cmath>

namespace brivel {
namespace {

inline QJsonValue at(const QJsonObject& object, const char* key) {
  return object.value(QLatin1StringView(key));
}

inline bool isIntegerLiteral(const QJsonValue& value) {
  return value.toVariant().typeId() == QMetaType::LongLong;
}

// Trimmed, with eastern digits made Latin.
QString numericText(const QJsonValue& value) {
  return toLatinDigits(value.toString()).trimmed();
}

}  // namespace

QString jsonText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: {
      const QString text = value.toString().trimmed();
      return text == QLatin1String("null") ? QString() : text;
    }
    case QJsonValue::Double: {
      if (isIntegerLiteral(value)) return QString::number(value.toInteger());
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return {};
  }
}

std::optional<qint64> jsonInteger(const QJsonValue& value) {
  if (value.isDouble()) {
    // The parser keeps integer literals exactly, beyond what a double holds.
    if (isIntegerLiteral(value)) return value.toInteger();
    return exactInteger(std::trunc(value.toDouble()));
  }
  if (!value.isString()) return std::nullopt;
  bool ok = false;
  const qint64 n = numericText(value).toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

std::optional<double> jsonNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return std::nullopt;
  QString text = numericText(value);
  text.replace(QChar(u'\u066B'), QLatin1Char('.'));
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<bool> jsonBool(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool();
    case QJsonValue::Double:
      return value.toDouble() != 0;
    case QJsonValue::String: {
      const QString text = value.toString().trimmed().toLower();
      return text == QLatin1String("true") || text == QLatin1String("1");
    }
    default:
      return std::nullopt;
  }
}

QDateTime jsonDate(const QJsonValue& value) { return parseUtc(value); }

QJsonValue jsonValue(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(object, key);
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

QString jsonText(const QJsonObject& object, JsonKeys keys, const QString& fallback) {
  for (const char* key : keys) {
    QString text = jsonText(at(object, key));
    if (!text.isEmpty()) return text;
  }
  return fallback;
}

std::optional<qint64> jsonInteger(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto n = jsonInteger(at(object, key))) return n;
  }
  return std::nullopt;
}

std::optional<double> jsonNumber(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto n = jsonNumber(at(object, key))) return n;
  }
  return std::nullopt;
}

std::optional<bool> jsonBool(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto b = jsonBool(at(object, key))) return b;
  }
  return std::nullopt;
}

QDateTime jsonDate(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    QDateTime date = jsonDate(at(object, key));
    if (date.isValid()) return date;
  }
  return {};
}

QJsonObject jsonObject(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(object, key);
    if (v.isObject()) return v.toObject();
  }
  return {};
}

QJsonArray jsonArray(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(object, key);
    if (v.isArray()) return v.toArray();
  }
  return {};
}

}  // namespace brivel
