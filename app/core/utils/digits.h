// Digits and amounts: users type Persian, Arabic-Indic or Latin digits; amounts in toman show
// Latin digits grouped by three, Persian texts show numbers in the "fa" pattern.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits become Latin; all else stays.
QString toLatinDigits(const QString& text);

// Latin digits become Persian; all else stays.
QString toPersianDigits(const QString& text);

// A text as it is shown: Latin and Arabic-Indic digits become Persian, and "," or "." between two
// digits become the Persian group mark "٬" and decimal mark "٫". Text inside a directional isolate
// (U+2066 to U+2069, see isolate()) stays as written, so codes and card numbers keep their own
// digits. Every painted text of the kit goes through it; inputs show what was typed.
QString displayDigits(const QString& text);

// toLatinDigits, then everything other than 0 to 9 removed.
QString amountDigits(const QString& text);

// The integer of amountDigits(text); none without digits or beyond 64 bits.
std::optional<qint64> parseAmount(const QString& text);

// Rounded half away from zero, Latin digits grouped with ",", "-" when the rounded value is
// below zero (so -0.3 gives "0"). Empty for none and for values that are not finite.
QString formatAmount(std::optional<double> amount);

// An Iranian mobile number as 09xxxxxxxxx where the digits allow it; otherwise the digits.
QString normalizeMobile(const QString& text);

// The "fa" decimal pattern "#,##0.###": Persian digits, "٬" between groups, "٫" before at most
// `maxDecimals` decimals (0 to 8; the pattern's own is three), rounded half away from zero. Values
// too large to carry that many decimals exactly keep fewer. Empty for values that are not finite.
QString formatPersianNumber(double value, int maxDecimals = 3);

// Rounded half away from zero, Persian digits, no grouping ("-" stays): 1234.5 gives "۱۲۳۵".
// Empty for values that are not finite.
QString formatAmountFa(double value);

// The pattern "#,###" of the default number locale: Latin digits, "," between groups of three, no
// decimals, halves rounded to even as number patterns do (2.5 gives "2"), "-" before a negative
// value; zero is "0". Empty for values that are not finite.
QString formatGroupedNumber(double value);

}  // namespace brivel
