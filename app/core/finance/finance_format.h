// How the finance screen writes amounts, dates, card numbers and shebas. Pure functions, shared by
// every section, sheet and dialog of the screen and by the pages that embed it.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brivel {

// The amount rounded half away from zero in the "fa" pattern: Persian digits, "٬" between
// groups, no decimals, a negative led by U+200E U+2212.
QString financeMoney(double amount);
// financeMoney, a blank and `currency`.
QString financeAmount(double amount, const QString& currency);
// The Jalali date of the value's ISO-8601 text (a UTC value moved to Tehran first); empty for
// none or a placeholder before 1900.
QString financeDate(const std::optional<QDateTime>& dateTime);
// The amount rounded half away from zero in plain Latin digits, "-" before a negative: the CSV's
// number cells.
QString financePlainAmount(double amount);

// The card's digits in groups of four from the left, joined by two spaces.
QString formatCard(const QString& text);
// "IR " and the digits in groups of four joined by one space; the letters of the input dropped.
QString formatSheba(const QString& text);
// "•••• " and the last four digits; "ثبت‌شده" with fewer than four digits.
QString maskedCard(const QString& text);
// `digits` in groups of `size` from the left, joined by `separator`.
QString groupDigits(const QString& digits, int size, const QString& separator);

}  // namespace brivel
