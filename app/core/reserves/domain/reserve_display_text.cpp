/*
 * Turns reserve values into the Persian texts and the dial link that the views show. Each function
 * works alone on its argument, and unusable input ends in a fixed fallback, an empty result or the
 * trimmed text instead of an error.
 */
#include "app/core/reserves/domain/reserve_display_text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

#include "app/core/utils/digits.h"

namespace brivel {

QString formatMoney(double value) { return formatGroupedNumber(value) + QStringLiteral(" تومان"); }

QString reserveMoneyText(double amount) { return formatAmount(amount) + QStringLiteral(" تومان"); }

QString reserveTomanText(double amount) {
  // NaN and infinities show as zero. std::round takes halves away from zero, so 2.5 is formatted
  // as 3.
  return formatPersianNumber(std::isfinite(amount) ? std::round(amount) : 0.0, 0) + QStringLiteral(" تومان");
}

QString reserveVisitTypeText(CompanionReservationMode mode) {
  switch (mode) {
    case CompanionReservationMode::online:
      return QStringLiteral("آنلاین");
    case CompanionReservationMode::center:
      return QStringLiteral("در مرکز");
    case CompanionReservationMode::home:
      return QStringLiteral("در محل کاربر");
    case CompanionReservationMode::unknown:
      break;
  }
  return QStringLiteral("نوع مراجعه نامشخص");
}

QString normalizeCustomerName(const QString& name) {
  // Invisible characters go before the spaces are collapsed: one standing between two spaces would
  // otherwise keep them apart and leave a double space.
  static const QRegularExpression invisible(QStringLiteral("[\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
  // The Unicode option makes \s match spaces beyond ASCII, such as the no-break space.
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString text = name;
  text.remove(invisible);
  text = text.replace(spaces, QStringLiteral(" ")).trimmed();
  if (text.contains(QChar(0xFFFD))) return {};
  return text;
}

QString nameInitial(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("؟");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = finder.toNextBoundary();
  // The boundary is counted in UTF-16 units, so a letter with combining marks or a surrogate pair
  // stays whole; left(1) only serves when no boundary is found.
  return end > 0 ? trimmed.left(end) : trimmed.left(1);
}

std::optional<QUrl> reserveDialUrl(const QString& phone) {
  QString number;
  // A number typed with Persian or Arabic-Indic digits dials the same.
  for (const QChar c : toLatinDigits(phone)) {
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) number += c;
  }
  if (number.isEmpty()) return std::nullopt;
  return QUrl(QStringLiteral("tel:") + number);
}

QString reservePetWeightText(const QString& weight) {
  const QString trimmed = weight.trimmed();
  // Anchored at both ends, so "4.5", "4." and ".5" get the unit while "4 kg" is returned without a
  // second one.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (decimal.match(trimmed).hasMatch()) return trimmed + QStringLiteral(" کیلوگرم");
  return trimmed;
}

}  // namespace brivel
