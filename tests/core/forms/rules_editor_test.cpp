/*
 * Tests the editor for a list of rules and the controller that holds the rows behind it. The
 * controller turns stored text into one entry per line and back, and the editor shows a row widget
 * for each entry. Changes run both ways: typing updates the entries, and setting an entry's text
 * updates its widget. At least one row stays throughout, even when there are no rules.
 */
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_rules_editor.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/rules_controller.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::tap;
using test::typeText;

// Lists every row, blank ones included, whereas rules() leaves the blank ones out.
QStringList rowTexts(const RulesController& c) {
  QStringList out;
  for (const RuleEntry* e : c.entries()) out << e->text();
  return out;
}

// Stored text with no usable line still gives one empty row to type in. A bullet mark may be a
// dash, a dot, a star or a Latin number followed by "." or ")", and only one mark is taken off, so
// "- - دو خط" keeps its second dash.
TEST(RulesController, ReadsStoredTextOneRulePerLineWithoutBulletMarks) {
  struct Case {
    const char* name;
    QString stored;
    QStringList rows;
  };
  const Case cases[] = {
      {"empty", QString(), {QString()}},
      {"only blank lines", QStringLiteral("\n\r\n  \n"), {QString()}},
      {"Windows line ends and blank lines between",
       QStringLiteral("قلاده همراه باشد\r\n\r\nکارت واکسن\r\n"),
       {QStringLiteral("قلاده همراه باشد"), QStringLiteral("کارت واکسن")}},
      {"every bullet mark",
       QStringLiteral("- یک\n  • دو\n*سه\n12. چهار\n3) پنج"),
       {QStringLiteral("یک"), QStringLiteral("دو"), QStringLiteral("سه"), QStringLiteral("چهار"), QStringLiteral("پنج")}},
      {"a line that is only a mark is dropped", QStringLiteral("-\n 2) \nشش"), {QStringLiteral("شش")}},
      {"Persian digits are no mark", QStringLiteral("۳. وعده غذا"), {QStringLiteral("۳. وعده غذا")}},
      {"only the first mark goes", QStringLiteral("- - دو خط"), {QStringLiteral("- دو خط")}},
      {"a number without . or ) stays", QStringLiteral("24 ساعت"), {QStringLiteral("24 ساعت")}},
  };
  for (const Case& c : cases) {
    RulesController rules;
    QSignalSpy changed(&rules, &RulesController::changed);
    rules.setText(c.stored);
    EXPECT_EQ(rowTexts(rules), c.rows) << c.name;
    // One signal per setText(), even when it brings in five rows, so listeners see only the
    // finished list.
    EXPECT_EQ(changed.count(), 1) << c.name;
  }
}

TEST(RulesController, WritesTrimmedNonBlankRulesAndReadsThemBack) {
  RulesController rules;
  EXPECT_EQ(rules.entries().size(), 1);
  EXPECT_TRUE(rules.rules().isEmpty());
  EXPECT_EQ(rules.text(), QString());

  rules.entries().first()->setText(QStringLiteral("  قلاده همراه باشد "));
  rules.add()->setText(QStringLiteral("   "));  // only spaces: not a rule
  rules.add()->setText(QStringLiteral("کارت واکسن"));
  EXPECT_EQ(rules.rules(), (QStringList{QStringLiteral("قلاده همراه باشد"), QStringLiteral("کارت واکسن")}));
  EXPECT_EQ(rules.text(), QStringLiteral("قلاده همراه باشد\nکارت واکسن"));

  RulesController again;
  again.setText(rules.text());
  // Compares rules, not rows: the first controller has three rows, one of them blank, and the
  // second reads back only two.
  EXPECT_EQ(again.rules(), rules.rules());
}

TEST(RulesController, RemovingKeepsAtLeastOneRowAndDeletesTheRemovedRowAfterwards) {
  RulesController rules;
  rules.setText(QStringLiteral("یک\nدو\nسه"));
  // A QPointer turns null when its object is destroyed, which lets the test see when the deletion
  // happens.
  QPointer<RuleEntry> middle = rules.entries().at(1);
  rules.remove(middle);
  EXPECT_EQ(rowTexts(rules), (QStringList{QStringLiteral("یک"), QStringLiteral("سه")}));
  ASSERT_FALSE(middle.isNull()) << "still alive while the change is handled";
  // No event loop is running here, so the pending deleteLater() calls are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(middle.isNull());

  // From two rows to one, then to none, at which point an empty row takes their place.
  rules.remove(rules.entries().at(0));
  rules.remove(rules.entries().at(0));
  EXPECT_EQ(rowTexts(rules), QStringList{QString()}) << "removing the only row leaves one empty row";
  QSignalSpy changed(&rules, &RulesController::changed);
  rules.remove(nullptr);
  EXPECT_EQ(changed.count(), 0) << "an entry that is not a row changes nothing";

  QPointer<RuleEntry> replaced = rules.entries().first();
  rules.setText(QStringLiteral("تازه"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(replaced.isNull()) << "replaced rows are deleted";
}

class RulesEditorTest : public test::OverlayWindowTest {
 public:
  AppRulesEditor* editor(RulesController* rules, bool enabled = true) {
    // The window owns the editor but the controller stays with the test, which must keep it alive
    // while it uses the editor.
    auto* e = new AppRulesEditor(rules, enabled, window_.get());
    e->setGeometry(16, 16, 480, 600);
    e->show();
    QApplication::processEvents();
    return e;
  }
  static QPlainTextEdit* edit(RuleRow* row) { return row->field()->textEdit(); }
  static void remove(RuleRow* row) {
    // Clicks the inner Pressable with the mouse, so a disabled button gets the chance to ignore
    // it. The row may be gone afterwards; callers fetch rows() again.
    QTest::mouseClick(row->removeButton()->findChild<Pressable*>(), Qt::LeftButton);
    QApplication::processEvents();
  }
  static void typeInto(RuleRow* row, const QString& text) {
    edit(row)->setFocus();
    typeText(edit(row), text);
  }
  static void enter(RuleRow* row) {
    edit(row)->setFocus();
    QTest::keyClick(edit(row), Qt::Key_Return);
    // Lets the new row and the focus change settle before the caller looks at them.
    QApplication::processEvents();
  }
};

// Enter adds a row only when the row is the last one and not blank; the three calls to enter()
// cover the blank last row, the filled last row and a row further up.
TEST_F(RulesEditorTest, TypingFillsTheRowsAndEnterOnAFilledLastRowOpensANewFocusedRow) {
  RulesController rules;
  AppRulesEditor* e = editor(&rules);
  ASSERT_EQ(e->rows().size(), 1);
  EXPECT_EQ(edit(e->rows().first())->placeholderText(), QStringLiteral("مثلاً: کارت واکسیناسیون الزامی است"));

  enter(e->rows().first());
  EXPECT_EQ(e->rows().size(), 1) << "a blank last row adds none";

  typeInto(e->rows().first(), QStringLiteral("قلاده همراه باشد"));
  EXPECT_EQ(rules.entries().first()->text(), QStringLiteral("قلاده همراه باشد"));
  enter(e->rows().first());
  ASSERT_EQ(e->rows().size(), 2);
  EXPECT_FALSE(edit(e->rows().first())->toPlainText().contains(QLatin1Char('\n'))) << "Enter adds no line break";
  EXPECT_EQ(QApplication::focusWidget(), edit(e->rows().at(1))) << "the focus moves into the new row";

  typeInto(e->rows().at(1), QStringLiteral("کارت واکسن"));
  // The other direction: the entry is changed in code and the widget has to follow. The old text
  // is put back two lines on for the final comparison.
  rules.entries().first()->setText(QStringLiteral("قلاده همراه باشد."));
  EXPECT_EQ(edit(e->rows().first())->toPlainText(), QStringLiteral("قلاده همراه باشد.")) << "the page's text shows";
  rules.entries().first()->setText(QStringLiteral("قلاده همراه باشد"));
  enter(e->rows().first());
  EXPECT_EQ(e->rows().size(), 2) << "Enter in a row that is not the last adds none";
  EXPECT_EQ(rules.text(), QStringLiteral("قلاده همراه باشد\nکارت واکسن"));
}

TEST_F(RulesEditorTest, AddAndRemoveButtonsChangeTheRowsAndKeepTheOtherRowsWidgets) {
  RulesController rules;
  rules.setText(QStringLiteral("یک\nدو\nسه"));
  AppRulesEditor* e = editor(&rules);
  ASSERT_EQ(e->rows().size(), 3);
  // Kept to compare the pointer later: rebuilding all rows after a removal would give another
  // widget and lose the focus and the cursor.
  RuleRow* last = e->rows().at(2);
  edit(last)->setFocus();
  edit(last)->moveCursor(QTextCursor::End);

  remove(e->rows().at(1));
  ASSERT_EQ(e->rows().size(), 2);
  EXPECT_EQ(rules.rules(), (QStringList{QStringLiteral("یک"), QStringLiteral("سه")}));
  EXPECT_EQ(e->rows().at(1), last) << "the kept row is the same widget";
  EXPECT_EQ(QApplication::focusWidget(), edit(last)) << "and keeps the focus";
  EXPECT_EQ(e->rows().at(1)->removeButton()->toolTip(), QStringLiteral("حذف قانون"));

  tap(e->addButton());
  QApplication::processEvents();
  ASSERT_EQ(e->rows().size(), 3);
  EXPECT_EQ(QApplication::focusWidget(), edit(e->rows().at(2)));
  EXPECT_EQ(e->addButton()->label(), QStringLiteral("افزودن قانون"));

  // Reads the first row anew each time, since every removal moves the next row up. The third one
  // empties the list and leaves a fresh blank row.
  for (int i = 0; i < 3; ++i) remove(e->rows().first());
  ASSERT_EQ(e->rows().size(), 1) << "removing every row leaves one empty row";
  EXPECT_EQ(edit(e->rows().first())->toPlainText(), QString());
}

TEST_F(RulesEditorTest, ARuleStaysOnOneLineAndTheFieldGrowsToThreeLines) {
  RulesController rules;
  AppRulesEditor* e = editor(&rules);
  RuleRow* row = e->rows().first();
  EXPECT_EQ(row->lineCount(), 1);
  edit(row)->setFocus();
  // insertPlainText() sends no key press, so this bypasses the Enter handling and shows that the
  // field itself turns a line break into a blank.
  edit(row)->insertPlainText(QStringLiteral("اول\nدوم"));  // a pasted line break
  EXPECT_EQ(rules.entries().first()->text(), QStringLiteral("اول دوم"));
  // Measured while the text fits on one line, as the base for the height check below.
  const int oneLine = edit(row)->height();

  // Adds 12 × 20 = 240 characters, far more than three lines need, so the expected count of 3 is
  // the upper limit and not the text's natural length.
  edit(row)->insertPlainText(QString(QStringLiteral(" قانونی بسیار طولانی")).repeated(12));
  QApplication::processEvents();
  EXPECT_EQ(row->lineCount(), 3);
  EXPECT_GT(edit(row)->height(), 2 * oneLine);
  // A line break left inside the rule would come back as a second entry here.
  rules.setText(rules.text());  // stored and read back: still one rule
  EXPECT_EQ(rules.entries().size(), 1);
}

TEST_F(RulesEditorTest, ADisabledEditorShowsTheRulesReadOnly) {
  RulesController rules;
  rules.setText(QStringLiteral("یک\nدو"));
  AppRulesEditor* e = editor(&rules, false);
  EXPECT_FALSE(e->addButton()->isEnabled());
  for (RuleRow* row : e->rows()) {
    EXPECT_FALSE(row->removeButton()->isEnabled());
    EXPECT_FALSE(edit(row)->isEnabled());
  }
  // The click goes to a disabled button, so both rules must still be there.
  remove(e->rows().first());
  EXPECT_EQ(rules.rules().size(), 2);
}

}  // namespace
}  // namespace brivel
