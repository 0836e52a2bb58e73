/*
 * Converts digits between the Latin, Persian and Arabic-Indic forms and turns numbers into text
 * and back. Typed text goes through amountDigits, on which parseAmount and normalizeMobile build.
 * Numbers are rounded first, grouped as Latin digits where grouping is wanted, and changed to
 * Persian digits last. The functions keep no state between calls, and the number formatters give
 * an empty text for NaN and infinity.
 */
#include "app/core/utils/digits.h"

#include <algorithm>
#include <cmath>

namespace brivel {
namespace {

constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicZero = 0x0660;

// The Latin value of a Persian or Arabic-Indic digit, or -1.
inline int easternDigitValue(char16_t c) {
  if (c >= kPersianZero && c <= kPersianZero + 9) return c - kPersianZero;
  if (c >= kArabicZero && c <= kArabicZero + 9) return c - kArabicZero;
  return -1;
}

// Inserts `separator` between groups of three from the right of a run of digits.
QString groupThousands(QStringView digits, QChar separator) {
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // The digits still to come decide the place: "1234567" gets separators before index 1 and
    // index 4, giving "1,234,567". The test on i keeps "123" from starting with one.
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

QString toLatinDigits(const QString& text) {
  const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  qsizetype first = 0;
  while (first < n && easternDigitValue(data[first]) < 0) ++first;
  if (first == n) return text;  // the common case: nothing to convert, no copy
  QString out = text;
  // Asking for writable data detaches the copy, so the source pointer still reads the caller's
  // unchanged text.
  QChar* o = out.data();
  for (qsizetype i = first; i < n; ++i) {
    const int v = easternDigitValue(data[i]);
    if (v >= 0) o[i] = QChar(u'0' + v);
  }
  return out;
}

QString toPersianDigits(const QString& text) {
  QString out = text;
  bool changed = false;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out.at(i).unicode();
    if (c >= u'0' && c <= u'9') {
      changed = true;
      out[i] = QChar(char16_t(kPersianZero + (c - u'0')));
    }
  }
  return changed ? out : text;
}

QString displayDigits(const QString& text) {
  const auto latinDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
  const auto anyDigit = [&](QChar c) { return latinDigit(c) || easternDigitValue(c.unicode()) >= 0; };
  QString out;
  int isolates = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    // Characters inside a directional isolate stay as written, so a path wrapped by isolate()
    // keeps its Latin digits. The counter follows nested isolates, and a stray closing mark cannot
    // push it below zero.
    if (u >= 0x2066 && u <= 0x2068) ++isolates;
    if (u == 0x2069 && isolates > 0) --isolates;
    if (isolates > 0) continue;
    QChar shown = c;
    if (latinDigit(c)) {
      shown = QChar(char16_t(kPersianZero + (u - u'0')));
    } else if (u >= kArabicZero && u <= kArabicZero + 9) {
      shown = QChar(char16_t(kPersianZero + (u - kArabicZero)));
    } else if ((u == u',' || u == u'.') && i > 0 && i + 1 < n && anyDigit(text.at(i - 1)) && anyDigit(text.at(i + 1))) {
      // Only a mark between two digits becomes the Persian thousands or decimal sign: "1,234"
      // changes its comma, "5, 6" does not.
      shown = QChar(u == u',' ? char16_t(0x066C) : char16_t(0x066B));
    }
    if (shown == c) continue;
    if (out.isNull()) out = text;  // copied only when something changes
    out[i] = shown;
  }
  return out.isNull() ? text : out;
}

QString amountDigits(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9') {
      out += ch;
    } else if (const int v = easternDigitValue(c); v >= 0) {
      out += QChar(u'0' + v);
    }
  }
  return out;
}

std::optional<qint64> parseAmount(const QString& text) {
  const QString digits = amountDigits(text);
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  // A run of digits too long for qint64 fails here and gives no value instead of a wrapped one.
  const qint64 value = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

QString formatAmount(std::optional<double> amount) {
  if (!amount || !std::isfinite(*amount)) return {};
  const double rounded = std::round(*amount);  // halves away from zero
  // The sign is left out until after grouping, because groupThousands counts characters: "-123"
  // would come out as "-,123".
  const QString digits = QString::number(std::fabs(rounded), 'f', 0);
  const QString grouped = groupThousands(digits, QLatin1Char(','));
  return rounded < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString formatAmountFa(double value) {
  if (!std::isfinite(value)) return {};
  const double rounded = std::round(value) + 0.0;  // -0.3 rounds to -0, written "0"
  return toPersianDigits(QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0));
}

QString normalizeMobile(const QString& text) {
  // The country code 98 with ten digits makes twelve, so the bare "98" is removed only above
  // eleven digits. A ten-digit number that itself begins with 98 stays whole and just gains its
  // leading 0.
  QString d = amountDigits(text);
  if (d.startsWith(QLatin1String("0098"))) {
    d.remove(0, 4);
  } else if (d.startsWith(QLatin1String("98")) && d.size() > 11) {
    d.remove(0, 2);
  }
  if (d.size() == 10 && d.startsWith(QLatin1Char('9'))) return QLatin1Char('0') + d;
  return d;
}

QString formatPersianNumber(double value, int maxDecimals) {
  if (!std::isfinite(value)) return {};
  const double magnitude = std::fabs(value);
  QString integral;
  QString fraction;
  // The scaled value must stay below 2^53 to be exact: a large value keeps fewer decimals, and
  // beyond 9e15 it is shown whole.
  int decimals = std::clamp(maxDecimals, 0, 8);
  // With 1234.5 and two decimals the scale is 100 and the scaled value 123450, which splits into
  // 1234 and 50; dropping the end zero leaves 5.
  double scale = std::pow(10.0, decimals);
  while (decimals > 0 && magnitude * scale >= 9.0e15) {
    --decimals;
    scale /= 10.0;
  }
  if (magnitude * scale < 9.0e15) {
    const qint64 scaled = qint64(std::round(magnitude * scale));
    if (scaled == 0) return QString(QChar(kPersianZero));  // no sign on zero
    const qint64 unit = qint64(scale);
    integral = QString::number(scaled / unit);
    if (decimals > 0) {
      // The remainder loses its leading zeros as a number: 1.05 leaves 5, which must be padded to
      // "05" or it would read as 1.5.
      fraction = QString::number(scaled % unit).rightJustified(decimals, QLatin1Char('0'));
      while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    }
  } else {
    integral = QString::number(std::round(magnitude), 'f', 0);
  }
  QString out = groupThousands(integral, QChar(u'\u066C'));
  if (!fraction.isEmpty()) out += QChar(u'\u066B') + fraction;
  out = toPersianDigits(out);
  // The fa locale's minus: a left-to-right mark and U+2212.
  return value < 0 ? QStringLiteral(u"\u200E\u2212") + out : out;
}

QString formatGroupedNumber(double value) {
  if (!std::isfinite(value)) return {};
  // So 2.5 gives "2" here, whereas formatAmount gives "3".
  const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  const QString grouped = groupThousands(QString::number(std::fabs(rounded), 'f', 0), QLatin1Char(','));
  return rounded < 0 ? QLatin1Char('-') + grouped : grouped;
}

}  // namespace brivel
