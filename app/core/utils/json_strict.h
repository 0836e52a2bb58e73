// Strict readers of the back end's JSON, for records whose types are part of the contract (the
// reserve completion rows and the invoice financials): a number key holds a JSON number or null,
// a list key a JSON list or null, and anything else fails the whole reading. A number sent as
// text is a fault of the reply here, not a value; the tolerant readers are in json_read.h.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

#include "app/core/utils/state_error.h"

namespace brivel {

// A key held a value of another JSON type than the record allows.
class JsonTypeError : public StateError {
 public:
  static inline const QString kMessage = QStringLiteral("پاسخ سرور قالب مورد انتظار را ندارد؛ دوباره تلاش کنید.");
  explicit JsonTypeError(QString key) : StateError(kMessage), key_(std::move(key)) {}
  const QString& key() const { return key_; }

 private:
  QString key_;
};

// A number, or none for an absent or null value; throws JsonTypeError for any other type.
std::optional<double> strictNumber(const QJsonValue& value, const QString& key);
std::optional<double> strictNumber(const QJsonObject& object, const QString& key);
// The number truncated toward zero; none as above.
std::optional<qint64> strictInteger(const QJsonObject& object, const QString& key);
// The number rounded half away from zero; none as above.
std::optional<qint64> strictRounded(const QJsonObject& object, const QString& key);
// A list, or none for an absent or null value; throws JsonTypeError for any other type.
std::optional<QJsonArray> strictArray(const QJsonObject& object, const QString& key);
// A text, or none for an absent or null value; throws JsonTypeError for any other type.
std::optional<QString> strictString(const QJsonObject& object, const QString& key);

// The text form of whatever a name-like key holds: a text as sent, a number or a flag written
// out, a list or object as compact JSON; none for an absent or null value.
std::optional<QString> jsonTextForm(const QJsonValue& value);

// Whether the key is there with a value other than null.
inline bool jsonPresent(const QJsonObject& object, const QString& key) {
  const QJsonValue v = object.value(key);
  return !v.isUndefined() && !v.isNull();
}

}  // namespace brivel
