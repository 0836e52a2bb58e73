/*
 * Every reader that takes a key answers none for an absent or null value and throws JsonTypeError,
 * carrying the key, for a value of the wrong type. The two integer readers pass through
 * strictNumber first, so they share its type check, and then turn the number into a qint64.
 * jsonTextForm stands apart: it refuses no JSON type and writes what it finds as text.
 */
#include "app/core/utils/json_strict.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace brivel {

std::optional<double> strictNumber(const QJsonValue& value, const QString& key) {
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isDouble()) throw JsonTypeError(key);
  return value.toDouble();
}

std::optional<double> strictNumber(const QJsonObject& object, const QString& key) {
  return strictNumber(object.value(key), key);
}

std::optional<qint64> strictInteger(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  const std::optional<double> n = strictNumber(value, key);
  if (!n) return std::nullopt;
  // Integer literals are kept exactly, beyond what a double holds.
  if (value.toVariant().typeId() == QMetaType::LongLong) return value.toInteger();
  // Casting NaN, an infinity or a double beyond qint64 is undefined behaviour, so these throw
  // first. The bound lies just under 2^63 (about 9.223e18): 9.3e18 throws, while -2.9 passes and
  // gives -2.
  if (!std::isfinite(*n) || std::fabs(*n) >= 9.2e18) throw JsonTypeError(key);
  return qint64(std::trunc(*n));
}

std::optional<qint64> strictRounded(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  const std::optional<double> n = strictNumber(value, key);
  if (!n) return std::nullopt;
  // Whole numbers leave before any rounding: 9007199254740993 (2^53 + 1) would come back from a
  // double as 9007199254740992.
  if (value.toVariant().typeId() == QMetaType::LongLong) return value.toInteger();
  if (!std::isfinite(*n) || std::fabs(*n) >= 9.2e18) throw JsonTypeError(key);
  return qint64(std::round(*n));  // std::round goes half away from zero
}

std::optional<QJsonArray> strictArray(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isArray()) throw JsonTypeError(key);
  return value.toArray();
}

std::optional<QString> strictString(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) throw JsonTypeError(key);
  return value.toString();
}

std::optional<QString> jsonTextForm(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double:
      if (value.toVariant().typeId() == QMetaType::LongLong) return QString::number(value.toInteger());
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined end here, which keeps them apart from an empty text, returned above as a
    // present value.
    default:
      return std::nullopt;
  }
}

}  // namespace brivel
