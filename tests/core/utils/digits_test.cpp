/*
 * Checks the digit, amount, mobile-number and number-format functions as plain text conversions,
 * mostly through tables of input and expected output. Together the tables fix the differences
 * between functions that look alike: which digit set comes out, which marks are touched, how
 * halves are rounded and what comes back when there is no number. The tests share no state and
 * need no order, and each failure message names the input that caused it.
 */
#include "app/core/utils/digits.h"

#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel {
namespace {

// Separators are not digits: the Arabic thousands mark in the price row survives toLatinDigits,
// and toPersianDigits leaves the slashes, the bar and the colon alone.
TEST(Digits, PersianAndArabicIndicDigitsBecomeLatinAndNothingElseChanges) {
  struct Case {
    const char* text;
    const char* latin;
  } const cases[] = {
      {"۰۱۲۳۴۵۶۷۸۹", "0123456789"},
      {"٠١٢٣٤٥٦٧٨٩", "0123456789"},
      {"قیمت ۱۲٬۵۰۰ و ٣ تومان", "قیمت 12٬500 و 3 تومان"},
      {"abc 123", "abc 123"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toLatinDigits(QString::fromUtf8(c.text)), QString::fromUtf8(c.latin)) << c.text;
  }
  EXPECT_EQ(toPersianDigits(QStringLiteral("1403/01/02 | 09:05")),
            QStringLiteral(u"۱۴۰۳/۰۱/۰۲ | ۰۹:۰۵"));
}

// What every painted text shows: one digit set with the Persian marks, isolated runs as written.
TEST(Digits, DisplayDigitsShowsPersianDigitsAndMarksOutsideIsolatedRuns) {
  // In the nested row the isolate depth runs 1, 2, 1, 0: the 1 and the 2 stay Latin, and just the
  // 3, written at depth 0, turns Persian. Counting depth matters here, since ending at the first
  // closing mark would change the 2 as well.
  struct Case {
    const char16_t* text;
    const char16_t* shown;
  } const cases[] = {
      {u"150,000 تومان", u"۱۵۰٬۰۰۰ تومان"},
      {u"12.5٪", u"۱۲٫۵٪"},
      {u"1405/09/27 11:59", u"۱۴۰۵/۰۹/۲۷ ۱۱:۵۹"},
      {u"جلسه‌های فعال (5)", u"جلسه‌های فعال (۵)"},
      {u"2. ردیف", u"۲. ردیف"},                // a full stop after a number stays
      {u"a, b. 3,", u"a, b. ۳,"},              // marks only between two digits
      {u"٣٠٠,٠٠٠", u"۳۰۰٬۰۰۰"},               // Arabic-Indic digits are shown as Persian too
      {u"کد ⁨#R-3103⁩ و 7", u"کد ⁨#R-3103⁩ و ۷"},
      {u"⁦a⁧1⁩ 2⁩ 3", u"⁦a⁧1⁩ 2⁩ ۳"},  // nested isolates
      {u"⁩5", u"⁩۵"},                // a stray closing mark opens nothing
      {u"", u""},
  };
  // The input is turned into UTF-8 for the message because a stream does not print a char16_t
  // pointer as text.
  for (const Case& c : cases) EXPECT_EQ(displayDigits(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.text).toStdString();
}

// A text without digits gives nullopt and not 0, so callers can tell "nothing entered" from a
// zero. The two rows around the largest qint64 hold the overflow edge: the maximum is still read,
// and one more gives nullopt instead of a wrapped number.
TEST(Digits, ParseAmountReadsTheDigitsOfAnyDigitSet) {
  struct Case {
    const char* text;
    std::optional<qint64> amount;
  } const cases[] = {
      {"۱۲٬۵۰۰ تومان", 12500},
      {"12,500", 12500},
      {"١٢٣", 123},
      {"007", 7},
      {"-45", 45},  // only digits count
      {"9223372036854775807", std::numeric_limits<qint64>::max()},
      {"9223372036854775808", std::nullopt},  // does not fit 64 bits
      {"تومان", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
  }
  // Digits of three sets are joined in their written order, while the plus, the space and the dash
  // fall out.
  EXPECT_EQ(amountDigits(QStringLiteral(u"+98 ۹۱۲-٣٤٥")), QStringLiteral("98912345"));
}

TEST(Digits, FormatAmountRoundsHalfAwayFromZeroAndZeroHasNoSign) {
  struct Case {
    std::optional<double> amount;
    const char* text;
  } const cases[] = {
      {1234567.6, "1,234,568"},
      {-999, "-999"},
      {12.5, "13"},
      {-12.5, "-13"},
      {-0.3, "0"},  // regression: showed "-0"
      {-0.5, "-1"},
      {0.4999, "0"},
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {100000, "100,000"},
      {-1234567, "-1,234,567"},
      {1e12, "1,000,000,000,000"},
      {std::nullopt, ""},
      {std::nan(""), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatAmount(c.amount), QString::fromUtf8(c.text)) << c.text;
  }
  // A qint64 argument is grouped in the same way as a double.
  EXPECT_EQ(formatAmount(qint64(123456789012)), QStringLiteral("123,456,789,012"));
}

// The country prefix goes only when a full number follows: 989123456789 has twelve digits, so 98
// is replaced by 0, while the eleven digits of 98912345678 come back as they are. Input that fits
// no mobile form still returns its digits, so a non-empty result does not mean a valid number.
TEST(Digits, NormalizeMobileGivesTheElevenDigitFormBeginningWith09) {
  struct Case {
    const char* text;
    const char* mobile;
  } const cases[] = {
      {"+98 912 345 6789", "09123456789"},
      {"0098-912-345-6789", "09123456789"},
      {"9123456789", "09123456789"},
      {"09123456789", "09123456789"},
      {"۰۹۱۲ ۳۴۵ ۶۷۸۹", "09123456789"},
      {"989123456789", "09123456789"},
      {"98912", "98912"},              // too short: keeps its 98
      {"98912345678", "98912345678"},  // 11 digits: keeps its 98
      {"12345", "12345"},
      {"abc", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeMobile(QString::fromUtf8(c.text)), QString::fromUtf8(c.mobile)) << c.text;
  }
}

// Without a second argument at most three decimals are kept and trailing zeros are dropped, so
// 1.9996 rounds to 2.000 and shows as a bare ۲. A value that rounds to zero has no sign. A
// negative one starts with a left-to-right mark and the minus sign U+2212, not the ASCII hyphen.
TEST(Digits, PersianNumberFormatGroupsWithArabicSeparatorsAndKeepsThreeDecimals) {
  struct Case {
    double value;
    const char* text;
  } const cases[] = {
      {1234567, "۱٬۲۳۴٬۵۶۷"},
      {100, "۱۰۰"},
      {12.5, "۱۲٫۵"},
      {0.1234, "۰٫۱۲۳"},
      {0.1235, "۰٫۱۲۴"},
      {1.9996, "۲"},
      {1000.25, "۱٬۰۰۰٫۲۵"},
      {0, "۰"},
      {-0.0001, "۰"},
      {-1500, "\u200E\u2212۱٬۵۰۰"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPersianNumber(c.value), QString::fromUtf8(c.text)) << c.value;
  }
}

// Halves go two ways here: formatPersianNumber turns 12.5 at zero decimals into ۱۳, whereas
// formatGroupedNumber turns 2.5 into 2 and 3.5 into 4.
TEST(Digits, PersianDecimalsUpToEightAndTheGroupingPatternRoundHalvesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } const cases[] = {
      {1234.123456789, 8, "۱٬۲۳۴٫۱۲۳۴۵۶۷۹"},
      {0.5, 8, "۰٫۵"},
      {2.000000004, 8, "۲"},
      {12.5, 0, "۱۳"},
      {12.5, 20, "۱۲٫۵"},         // more than eight asked: eight
      {123456789012.25, 8, "۱۲۳٬۴۵۶٬۷۸۹٬۰۱۲٫۲۵"},  // fewer decimals kept exact, none lost here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPersianNumber(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value << " " << c.decimals;
  }
  struct Grouped {
    double value;
    const char* text;
  } const grouped[] = {
      {1234567, "1,234,567"}, {0, "0"}, {2.5, "2"}, {3.5, "4"}, {-1500.4, "-1,500"}, {999.6, "1,000"},
  };
  // Rounding precedes grouping, so 999.6 carries into a fourth digit and gains a separator.
  for (const Grouped& g : grouped) EXPECT_EQ(formatGroupedNumber(g.value), QString::fromUtf8(g.text)) << g.value;
  EXPECT_TRUE(formatGroupedNumber(std::nan("")).isEmpty());
  // The Latin amount form rounds halves away from zero, the pattern to even: not one function.
  EXPECT_EQ(formatAmount(2.5), QStringLiteral("3"));
}

}  // namespace
}  // namespace brivel
