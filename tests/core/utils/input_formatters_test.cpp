/*
 * Checks the input formatters at two levels: first directly, as a function from text and caret to
 * new text and caret, then inside a QLineEdit through FormatterValidator. A formatter either
 * returns the rewritten value or returns nothing, which refuses the edit. The caret is checked
 * along with the text, because regrouping or dropping characters shifts what stands before it.
 */
#include "app/core/utils/input_formatters.h"

#include "tests/core/utils/qt_print.h"
#include "tests/support/type_text.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace brivel {

// Found by argument-dependent lookup, so it lives in the value's namespace.
void PrintTo(const TextEditValue& v, std::ostream* os) {
  *os << '"' << v.text.toStdString() << "\" [" << v.selectionBase << ", " << v.selectionExtent
      << ']';
}

namespace {

// One edit as the formatter sees it, after the keystroke: text already holds the new character and
// caret stands where the edit left it. Carets count QString units, not UTF-8 bytes, so a Persian
// digit counts as one.
struct EditCase {
  const char* text;
  int caret;  // -1: no valid selection
  const char* expected;
  int expectedCaret;
};

// Runs each row through the formatter with a collapsed selection, comparing text and caret
// together.
void expectEdits(const TextInputFormatter& formatter, std::initializer_list<EditCase> cases) {
  for (const EditCase& c : cases) {
    const auto result =
        formatter.formatEdit(TextEditValue::collapsed(QString::fromUtf8(c.text), c.caret));
    // A refused edit has no value to dereference below. ASSERT leaves just this helper, so the
    // remaining rows are skipped while the calling test goes on.
    ASSERT_TRUE(result.has_value()) << c.text;
    EXPECT_EQ(*result, TextEditValue::collapsed(QString::fromUtf8(c.expected), c.expectedCaret))
        << c.text << " caret " << c.caret;
  }
}

// The caret follows the digits before it, not its old index. In the last row four digits precede
// it; the thirteen are cut to 123845678901, and the place after the fourth digit in
// 123,845,678,901 is 5.
TEST(InputFormatters, AmountFieldGroupsLatinDigitsAndKeepsTheCaretBehindTheTypedDigit) {
  const AmountInputFormatter amount(12);
  expectEdits(amount, {
                          {"1,234۵", 6, "12,345", 6},    // a Persian digit typed at the end
                          {"1۶2,345", 2, "162,345", 2},  // typed in the middle
                          {"12,34٥", 6, "12,345", 6},    // an Arabic-Indic digit
                          {",234", 0, "234", 0},         // the first digit deleted
                          {"1234", -1, "1,234", 5},      // no selection: caret at the end
                          {"12a3", 3, "123", 2},
                          {"1234", 99, "1,234", 5},  // caret beyond the text
                          {"", 0, "", 0},
                          // A 13th digit is ignored.
                          {"123,456,789,0123", 16, "123,456,789,012", 15},
                          {"1238,456,789,012", 4, "123,845,678,901", 5},
                      });
}

TEST(InputFormatters, LatinDigitsFieldDropsEverythingButDigitsUpToItsLimit) {
  expectEdits(LatinDigitsFormatter(), {
                                          {"۰۹۱۲ ۳۴۵", 8, "0912345", 7},
                                          {"1۲-3", 3, "123", 2},
                                          {"1۲-3", 4, "123", 3},
                                      });
  // The caret is limited along with the text: eight digits before it become 7. In the second row
  // only the dropped x precedes it, so it moves to 0.
  expectEdits(LatinDigitsFormatter(7), {
                                           {"12345678", 8, "1234567", 7},
                                           {"x12345678", 1, "1234567", 0},
                                       });
}

TEST(InputFormatters, ALengthLimitCutsTypedOrPastedTextAndKeepsTheCaretInside) {
  expectEdits(MaxLengthFormatter(5), {
                                         {"نشستن", 5, "نشستن", 5},
                                         {"نشستن با", 8, "نشستن", 5},
                                         {"ab", 1, "ab", 1},
                                     });
}

TEST(InputFormatters, DecimalFieldTakesTheArabicSeparatorAndRefusesASecondDot) {
  const LatinDecimalFormatter decimal;
  expectEdits(decimal, {
                           {"۱٫۵", 3, "1.5", 3},
                           {"1a.5", 2, "1.5", 2},
                           {"12.5", 10, "12.5", 4},
                           {"٫5", 2, ".5", 2},
                       });
  // Both spellings of the dot count as the second one, and the whole edit is refused instead of
  // being trimmed.
  EXPECT_FALSE(decimal.formatEdit(TextEditValue::collapsed(QStringLiteral("1.5."), 4)));
  EXPECT_FALSE(decimal.formatEdit(TextEditValue::collapsed(QStringLiteral(u"1.5٫"), 4)));
}

TEST(InputFormatters, AnAmountLineEditShowsTypedPersianDigitsAsGroupedLatinDigits) {
  QLineEdit field;
  // QLineEdit does not take ownership of a validator, so the field is passed as its parent and
  // deletes it.
  field.setValidator(
      new FormatterValidator(std::make_shared<AmountInputFormatter>(12), &field));
  test::typeText(&field, QStringLiteral(u"۱۲۳۴۵"));
  EXPECT_EQ(field.text(), QStringLiteral("12,345"));
  EXPECT_EQ(field.cursorPosition(), 6);

  // Typing behind the first digit shows that the formatter's caret reaches the field: it lands at
  // 2, behind the new 9, and not at the end.
  field.setCursorPosition(1);
  test::typeText(&field, QStringLiteral(u"۹"));
  EXPECT_EQ(field.text(), QStringLiteral("192,345"));
  EXPECT_EQ(field.cursorPosition(), 2);

  // The false moves the cursor without selecting; with a selection, typing would replace the text.
  field.end(false);
  test::typeText(&field, QStringLiteral("1234567"));  // 14 digits typed, 12 kept
  // The field held six digits, so 1 to 6 fill it to twelve and the 7 is dropped.
  EXPECT_EQ(field.text(), QStringLiteral("192,345,123,456"));
}

TEST(InputFormatters, ADecimalLineEditKeepsItsValueWhenASecondDotIsTyped) {
  QLineEdit field;
  field.setValidator(new FormatterValidator(std::make_shared<LatinDecimalFormatter>(), &field));
  test::typeText(&field, QStringLiteral(u"۱٫۵"));
  EXPECT_EQ(field.text(), QStringLiteral("1.5"));
  test::typeText(&field, QStringLiteral("."));
  EXPECT_EQ(field.text(), QStringLiteral("1.5"));
  // A refused keystroke must leave the field usable: the next digit is still appended to the old
  // value.
  test::typeText(&field, QStringLiteral("2"));
  EXPECT_EQ(field.text(), QStringLiteral("1.52"));
}

}  // namespace
}  // namespace brivel
