/*
 * Drives text and search fields in a shown right-to-left window, with keys sent to their inner
 * editor or with setText, then checks text, caret, border, shake and signals. The fixture builds
 * each AppTextField through the base's show(), which makes it a child of the test window, so no
 * test deletes a field. Typed text and text set by code must come out formatted alike, but an
 * AppTextField reports changed for typing and not for setText. The parameterised suite pins down
 * the caret in the amount field, and the plain tests take one behaviour each.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/core/motion/error_shake.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_icon_button.h"
#include "tests/core/widgets/widget_test_support.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::typeText;

class TextFieldTest : public test::WidgetTest {
 protected:
  // The number type alone already turns digits into Latin ones, as the tests of fieldOf(number)
  // show; the formatter added here brings the thousands separators.
  AppTextField* amountField() {
    AppTextFieldArgs args;
    args.keyboardType = AppKeyboardType::number;
    args.inputFormatters = {std::make_shared<AmountInputFormatter>()};
    return show(new AppTextField(args), {300, 60});
  }
  // With nullopt the field gets no keyboard type at all, which the tests expect to behave like the
  // text type: digits stay as typed.
  AppTextField* fieldOf(std::optional<AppKeyboardType> type) {
    AppTextFieldArgs args;
    args.keyboardType = type;
    return show(new AppTextField(args), {300, 60});
  }
};

// One row of the typing suite. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct TypingCase {
  const char* name;
  QString start;
  // Counted in the start text as displayed, commas included. Since setText runs the formatter,
  // start has to be grouped already, or this index would point at another digit.
  int caret;
  QString typed;
  QString expected;
  int expectedCaret;
};

class AmountFieldTyping : public TextFieldTest, public ::testing::WithParamInterface<TypingCase> {};

// Every key goes through the digit normaliser and the grouping formatter; the caret stays behind
// the digit just typed, wherever it was typed.
TEST_P(AmountFieldTyping, GroupsLatinDigitsAndKeepsTheCaretBehindTheTypedDigit) {
  const TypingCase& c = GetParam();
  AppTextField* field = amountField();
  QLineEdit* edit = field->lineEdit();
  field->setText(c.start);
  edit->setFocus();
  // The caret is placed after the text is set, because setting a QLineEdit's text moves its cursor
  // to the end.
  edit->setCursorPosition(c.caret);
  typeText(edit, c.typed);
  EXPECT_EQ(field->text(), c.expected);
  EXPECT_EQ(edit->cursorPosition(), c.expectedCaret);
}

// Carets count commas. In InTheMiddleMakesANewGroup the 7 typed at 3 in "123,456" gives the digits
// 1237456, shown as "1,237,456"; the text up to the new digit is "1,237", so the caret is 5,
// before the second comma. In PersianInTheMiddle the 5 typed after the 1 gives "15,234" and caret
// 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountFieldTyping,
    ::testing::Values(
        TypingCase{"PersianIntoEmpty", {}, 0, QStringLiteral("۱۲۳۴۵۶۷"), QStringLiteral("1,234,567"), 9},
        TypingCase{"ArabicIndicIntoEmpty", {}, 0, QStringLiteral("٣٠٠٠"), QStringLiteral("3,000"), 5},
        TypingCase{"PersianInTheMiddle", QStringLiteral("1,234"), 1, QStringLiteral("۵"), QStringLiteral("15,234"), 2},
        TypingCase{"InTheMiddleMakesANewGroup", QStringLiteral("123,456"), 3, QStringLiteral("۷"),
                   QStringLiteral("1,237,456"), 5},
        TypingCase{"AtTheStart", QStringLiteral("999"), 0, QStringLiteral("۱"), QStringLiteral("1,999"), 1},
        TypingCase{"LettersAreDropped", {}, 0, QStringLiteral("۱a۲b۳۴"), QStringLiteral("1,234"), 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldTest, AmountFieldReportsEveryKeyWithTheFormattedText) {
  AppTextField* field = amountField();
  QSignalSpy changed(field, &AppTextField::changed);
  field->lineEdit()->setFocus();
  typeText(field->lineEdit(), QStringLiteral("۱۲۳۴"));
  // Four keys must give exactly four signals: on the last one the formatter rewrites 1234 as
  // 1,234, and that rewrite may not count as another change. The assertion also guards the at(3)
  // below.
  ASSERT_EQ(changed.size(), 4);
  EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("1"));
  EXPECT_EQ(changed.at(3).at(0).toString(), QStringLiteral("1,234"));
}

TEST_F(TextFieldTest, NumberAndPhoneFieldsGetLatinDigitsPlainFieldsKeepThemAsTyped) {
  for (const auto type : {AppKeyboardType::number, AppKeyboardType::numberWithOptions, AppKeyboardType::phone}) {
    AppTextField* field = fieldOf(type);
    // The sample mixes both digit sets, Persian for 0 and 9 and Arabic-Indic for 1 and 2, so a
    // normaliser that knew only one of them would fail.
    typeText(field->lineEdit(), QStringLiteral("۰۹١٢"));
    EXPECT_EQ(field->text(), QStringLiteral("0912")) << int(type);
  }
  for (const std::optional<AppKeyboardType> type : {std::optional<AppKeyboardType>(), std::optional(AppKeyboardType::text)}) {
    AppTextField* field = fieldOf(type);
    typeText(field->lineEdit(), QStringLiteral("۰۹١٢"));
    EXPECT_EQ(field->text(), QStringLiteral("۰۹١٢"));
  }
}

// In a right-to-left form every box starts at the right, empty or holding only digits, in one
// line or several; a box set left to right (a phone number) keeps the left.
TEST_F(TextFieldTest, BoxesOfARightToLeftFormAlignAndPutTheirCaretAtTheRight) {
  struct Case {
    const char* name;
    std::optional<AppKeyboardType> type;
    int maxLines;
    QString text;
    std::optional<Qt::LayoutDirection> direction;
    // Whether the caret is expected in the right half of the editor.
    bool right;
  };
  const Case cases[] = {
      {"empty line", std::nullopt, 1, QString(), std::nullopt, true},
      {"Persian line", std::nullopt, 1, QStringLiteral("دلیل تغییر"), std::nullopt, true},
      {"amount", AppKeyboardType::number, 1, QStringLiteral("200,000"), std::nullopt, true},
      {"empty amount", AppKeyboardType::number, 1, QString(), std::nullopt, true},
      {"empty box", AppKeyboardType::multiline, 3, QString(), std::nullopt, true},
      {"box with digits first", AppKeyboardType::multiline, 3, QStringLiteral("12 خیابان"), std::nullopt, true},
      {"left-to-right line", AppKeyboardType::phone, 1, QString(), Qt::LeftToRight, false},
  };
  for (const Case& c : cases) {
    AppTextFieldArgs args;
    args.keyboardType = c.type;
    args.maxLines = c.maxLines;
    args.textDirection = c.direction;
    AppTextField* field = show(new AppTextField(args), {300, c.maxLines > 1 ? 120 : 60});
    field->setText(c.text);
    // A field has either a line edit or a text edit, and the other getter gives null. The cast
    // gives both branches of the conditional the common type QWidget*.
    QWidget* editor = field->lineEdit() ? static_cast<QWidget*>(field->lineEdit()) : field->textEdit();
    editor->setFocus();
    QCoreApplication::processEvents();
    // The rectangle is in the editor's own coordinates, so it is compared with half the editor's
    // width and not with the field's.
    const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(caret.center().x() > editor->width() / 2, c.right) << c.name << " caret at " << caret.x();
    // The multi-line cases leave textDirection unset, so the direction expected here is that of
    // the right-to-left window.
    if (field->textEdit()) {
      const QTextOption option = field->textEdit()->document()->defaultTextOption();
      EXPECT_EQ(option.textDirection(), Qt::RightToLeft) << c.name;
    }
  }
}

// setText skipped the formatters: a number field set from a server text kept its Persian digits.
TEST_F(TextFieldTest, SetTextRunsTheFormattersAndEmitsNothing) {
  AppTextField* phone = fieldOf(AppKeyboardType::phone);
  QSignalSpy edits(phone, &AppTextField::changed);
  phone->setText(QStringLiteral("۰۹۱۲۳۴۵"));
  EXPECT_EQ(phone->text(), QStringLiteral("0912345"));
  AppTextField* amount = amountField();
  amount->setText(QStringLiteral("۱۲۵۰۰۰۰"));
  EXPECT_EQ(amount->text(), QStringLiteral("1,250,000"));
  AppTextFieldArgs multi;
  multi.keyboardType = AppKeyboardType::number;
  multi.maxLines = 3;
  // Three lines put a different editor inside the field, so formatting and silence are checked on
  // that path too.
  AppTextField* lines = show(new AppTextField(multi), {300, 120});
  QSignalSpy lineEdits(lines, &AppTextField::changed);
  lines->setText(QStringLiteral("۴۲"));
  EXPECT_EQ(lines->text(), QStringLiteral("42"));
  EXPECT_EQ(edits.count() + lineEdits.count(), 0) << "the caller asked for it: no edit is reported";
  AppTextField* plain = fieldOf(std::nullopt);
  plain->setText(QStringLiteral("۴۲"));
  EXPECT_EQ(plain->text(), QStringLiteral("۴۲"));
}

// The states pile up instead of being reset: the error is set while the field has focus, and the
// field is disabled while the error is still there. This fixes the precedence: disabled over
// error, error over focus.
TEST_F(TextFieldTest, BorderFollowsFocusErrorAndDisabled) {
  AppTextField* field = fieldOf(std::nullopt);
  field->lineEdit()->clearFocus();  // a shown window hands focus to its first field
  const AppFieldStyle style;
  EXPECT_EQ(field->borderLook().border, style.border);
  field->lineEdit()->setFocus();
  EXPECT_EQ(field->borderLook().border, style.focusedBorder);
  EXPECT_EQ(field->borderLook().borderWidth, 1.5);
  field->setErrorText(QStringLiteral("خطا"));
  EXPECT_EQ(field->borderLook().border, style.errorBorder);
  EXPECT_EQ(field->borderLook().borderWidth, 1.5);
  field->setEnabled(false);
  EXPECT_EQ(field->borderLook().border, style.disabledBorder);
  EXPECT_EQ(field->borderLook().borderWidth, 1.0);
}

// The trigger is 0 without an error and takes another nonzero value for each new text. The test
// compares values and not a count, so the numbering itself stays free.
TEST_F(TextFieldTest, EveryNewErrorTextShakesTheFieldAndTheSameOneDoesNot) {
  AppTextField* field = fieldOf(std::nullopt);
  EXPECT_EQ(field->shake()->trigger(), 0);
  field->setErrorText(QStringLiteral("الف"));
  const int first = field->shake()->trigger();
  EXPECT_NE(first, 0);
  field->setErrorText(QStringLiteral("الف"));
  EXPECT_EQ(field->shake()->trigger(), first);
  field->setErrorText(QStringLiteral("ب"));
  EXPECT_NE(field->shake()->trigger(), first);
  field->setErrorText(QString());
  EXPECT_EQ(field->shake()->trigger(), 0);
}

TEST_F(TextFieldTest, DisabledFieldTakesNoTyping) {
  AppTextField* field = fieldOf(AppKeyboardType::number);
  QSignalSpy changed(field, &AppTextField::changed);
  // The outer field is disabled, not its line edit; Qt passes the state down to the child that
  // receives the keys.
  field->setEnabled(false);
  typeText(field->lineEdit(), QStringLiteral("۱۲"));
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(changed.size(), 0);
}

TEST_F(TextFieldTest, SearchClearButtonEmptiesTheFieldAndReportsTheEmptyTextOnce) {
  auto* search = show(new AppSearchField(QStringLiteral("جستجو")), {300, 40});
  QSignalSpy changed(search, &AppSearchField::changed);
  EXPECT_TRUE(search->clearButton()->isHidden());
  typeText(search->lineEdit(), QStringLiteral("واکسن"));
  ASSERT_FALSE(search->clearButton()->isHidden());
  EXPECT_EQ(search->clearButton()->toolTip(), QStringLiteral("پاک کردن"));
  // Typing has already emitted signals; dropping them leaves only what the click causes to be
  // counted.
  changed.clear();
  // QTest sends the click straight to the widget it is given, so it has to be the Pressable inside
  // the button.
  QTest::mouseClick(search->clearButton()->findChild<Pressable*>(), Qt::LeftButton);
  EXPECT_TRUE(search->text().isEmpty());
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).at(0).toString(), QString());
  EXPECT_TRUE(search->clearButton()->isHidden());
}

}  // namespace
}  // namespace brivel
