// A whole number as the seller types it in the item sheets: "," and "٬" removed, trimmed,
// Persian and Arabic-Indic digits read as Latin. Anything else (empty, a decimal point,
// letters) is no number.
#pragma once

#include <QString>

#include <optional>

#include "app/core/utils/digits.h"

namespace brivel {

inline std::optional<qint64> parseTypedNumber(const QString& text) {
  QString cleaned = text;
  cleaned.remove(QLatin1Char(',')).remove(QChar(0x066C));
  cleaned = toLatinDigits(cleaned.trimmed());
  bool ok = false;
  const qint64 n = cleaned.toLongLong(&ok, 10);
  return ok ? std::optional(n) : std::nullopt;
}

}  // namespace brivel
