/*
 * Writes amounts, dates and card numbers as text for the finance screen and its CSV. Money on
 * screen goes through financeMoney, while financePlainAmount gives digits without grouping. The
 * card and sheba forms share groupDigits and differ in separator and lead.
 */
#include "app/core/finance/finance_format.h"

#include <cmath>

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"

namespace brivel {

QString financeMoney(double amount) {
  // Rounded first, so the "fa" pattern has no decimals to write; -0.4 rounds to a zero without sign.
  return formatPersianNumber(std::round(amount));
}

QString financeAmount(double amount, const QString& currency) { return financeMoney(amount) + QLatin1Char(' ') + currency; }

QString financeDate(const std::optional<QDateTime>& dateTime) {
  if (!dateTime || !dateTime->isValid()) return {};
  return formatJalali(dateTime->toString(Qt::ISODate));
}

QString financePlainAmount(double amount) {
  // NaN and infinities have no digits to write, so they become "0".
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double rounded = std::round(amount);
  // Rounding -0.4 gives a negative zero, which compares equal to 0 and is replaced so that no "-0"
  // is written.
  return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

QString groupDigits(const QString& digits, int size, const QString& separator) {
  QString out;
  // `size` must be above 0: it divides here and is the step of the loop.
  out.reserve(digits.size() + digits.size() / size * separator.size());
  for (qsizetype i = 0; i < digits.size(); i += size) {
    if (i > 0) out += separator;
    // The last group may be shorter: ten digits in fours give 4, 4 and 2.
    out += digits.mid(i, size);
  }
  return out;
}

QString formatCard(const QString& text) { return groupDigits(amountDigits(text), 4, QStringLiteral("  ")); }

QString formatSheba(const QString& text) {
  return QStringLiteral("IR ") + groupDigits(amountDigits(text), 4, QStringLiteral(" "));
}

QString maskedCard(const QString& text) {
  const QString digits = amountDigits(text);
  if (digits.size() < 4) return QStringLiteral("ثبت\u200cشده");
  return QStringLiteral("•••• ") + digits.right(4);
}

}  // namespace brivel
