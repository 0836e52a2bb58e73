// The text rules the grid scan and the window list share, and the UTF-8 of the channel.
#include <gtest/gtest.h>

#include "host/inventory_text.h"
#include "tests/host/fake_bridge_platform.h"

namespace brivel {
namespace {

using test::Utf8;

// The four functions differ in what they count as a space. Collapsing and trimming take no-break
// and wide spaces too, while NormalizeDigits removes only the plain blank and the number
// separators, so tabs, line ends and U+00A0 survive it. It also turns Persian and Arabic-Indic
// digits into ASCII: "۱۲٬۵۰۰, ٠٧" becomes "1250007".
TEST(InventoryText, SpacesLetterCaseAndDigitsFollowOneTableOnEveryPlatform) {
  struct Case {
    const char* name;
    Text input;
    Text collapsed;
    Text lowered;
    Text normalized;
  };
  const Case cases[] = {
      {"runs of white space become one blank", u"  Cat\t\t Food \n", u"Cat Food", u"  cat\t\t food \n", u"Cat\t\tFood\n"},
      // glibc's iswspace leaves the no-break spaces out; the Windows runtime counts them.
      {"no-break and wide spaces count", u"\u00A0a\u202F\u3000b\u2007", u"a b", u"\u00A0a\u202F\u3000b\u2007",
       u"\u00A0a\u202F\u3000b\u2007"},
      {"the zero-width non-joiner is a letter, not a space", u"می\u200Cخواهم", u"می\u200Cخواهم", u"می\u200Cخواهم",
       u"می\u200Cخواهم"},
      {"blanks and tabs only collapse to nothing", u" \t \t", u"", u" \t \t", u"\t\t"},
      {"Latin, Greek and Cyrillic capitals lower, Persian stays", u"ÀΣБ PRICE قیمت", u"ÀΣБ PRICE قیمت",
       u"àσб price قیمت", u"ÀΣБPRICEقیمت"},
      {"Persian and Arabic-Indic digits and separators", u"۱۲٬۵۰۰, ٠٧", u"۱۲٬۵۰۰, ٠٧", u"۱۲٬۵۰۰, ٠٧", u"1250007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(CollapseSpaces(c.input)), Utf8(c.collapsed)) << c.name;
    // Collapsed text has no blanks left at its ends, so trimming it must change nothing.
    EXPECT_EQ(Utf8(TrimSpaces(c.collapsed)), Utf8(c.collapsed)) << c.name;
    EXPECT_EQ(Utf8(LowerText(c.input)), Utf8(c.lowered)) << c.name;
    EXPECT_EQ(Utf8(NormalizeDigits(c.input)), Utf8(c.normalized)) << c.name;
  }
  // Trimming touches the ends only: the no-break space and the paragraph separator go, the double
  // blank between the letters stays.
  EXPECT_EQ(Utf8(TrimSpaces(u"\u00A0 a  b \u2029")), "a  b");
}

// The whole number joins all digits and ignores sign and point, so "12.5" gives 125 and "-3" gives
// 3. The stock number stops after the first decimal and rounds halves up: "12.5" gives 13, "2.5"
// gives 3, "12 5" gives 12.
TEST(InventoryText, WholeNumbersTakeEveryDigitAndStockNumbersTheFirstSignedDecimal) {
  struct Case {
    Text text;
    std::optional<std::int64_t> whole;
    std::optional<std::int64_t> stock;
  };
  // A stock number that is negative after rounding is no value, yet "-0.4" rounds to 0 and counts.
  // Fifteen digits are the most a whole number takes, while the stock number goes on to the 64-bit
  // limit; 9223372036854775807.5 would round past it and gives nothing.
  const Case cases[] = {
      {u"۱۲٬۵۰۰ تومان", 12500, 12500},
      {u"12.5", 125, 13},
      {u"12.49", 1249, 12},
      {u"2.5", 25, 3},
      {u"-3", 3, std::nullopt},
      {u"-0.4", 4, 0},
      {u"٠٧", 7, 7},
      {u"0", 0, 0},
      {u"850,000 تومان", 850000, 850000},
      {u"12 5", 125, 12},
      {u"x-7", 7, std::nullopt},
      {u"abc", std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
      {u"123456789012345", 123456789012345, 123456789012345},
      {u"1234567890123456", std::nullopt, 1234567890123456},
      {u"99999999999999999999", std::nullopt, std::nullopt},
      {u"9223372036854775807.5", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text), c.whole) << Utf8(c.text);
    EXPECT_EQ(ParseStockNumber(c.text), c.stock) << Utf8(c.text);
  }
}

TEST(InventoryText, KeywordsMatchAsLowerCasedSubstrings) {
  constexpr TextView price[] = {u"price"};
  for (const Text text : {u"Price", u"PRICE", u"unit price", u"قیمت فروش"}) {
    EXPECT_EQ(MatchesKeyword(text, price), text != u"قیمت فروش") << Utf8(text);
  }
  // An empty keyword is a substring of every text, so a list holding one matches whatever it is
  // asked about.
  constexpr TextView empty[] = {u""};
  EXPECT_TRUE(MatchesKeyword(u"anything", empty));
  constexpr TextView longer[] = {u"pricelist"};
  EXPECT_FALSE(MatchesKeyword(u"price", longer));
  EXPECT_TRUE(IsNameHeader(u"نام کالا"));
  // A price heading is a header keyword but not a name heading; the two checks must not be
  // swapped.
  EXPECT_FALSE(IsNameHeader(u"قیمت"));
  EXPECT_TRUE(IsHeaderKeyword(u"قیمت خرید"));
  EXPECT_FALSE(IsHeaderKeyword(u"عنوان"));
}

TEST(InventoryText, Utf8ReplacesBrokenSurrogatesAndMalformedBytes) {
  EXPECT_EQ(ToUtf8(u""), "");
  EXPECT_EQ(ToUtf8(u"سلام"), "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
  EXPECT_EQ(ToUtf8(u"\U0001F43E"), "\xF0\x9F\x90\xBE");
  // A high surrogate with nothing after it becomes U+FFFD, whose UTF-8 is EF BF BD. A pair in the
  // wrong order, as two lines below, gives one replacement for each half.
  EXPECT_EQ(ToUtf8(Text(u"a") + char16_t(0xD83D)), "a\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(Text(1, char16_t(0xDC3E)) + u"b"), "\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUtf8(Text{char16_t(0xDC3E), char16_t(0xD83D)}), "\xEF\xBF\xBD\xEF\xBF\xBD");

  EXPECT_EQ(FromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x90\xBE"), u"سلام \U0001F43E");
  // Each malformed byte gets its own U+FFFD: one for FF, two for the overlong C0 AF, three for the
  // encoded surrogate ED A0 80. The literal is split after \xFF because the compiler would read
  // the following b as another hex digit.
  EXPECT_EQ(FromUtf8("a\xFF" "b\xC0\xAF" "\xED\xA0\x80"), u"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  // The first two bytes of a three-byte character, cut off at the end of the input, also count one
  // by one.
  EXPECT_EQ(FromUtf8("\xE2\x82"), u"\uFFFD\uFFFD");
}

}  // namespace
}  // namespace brivel
