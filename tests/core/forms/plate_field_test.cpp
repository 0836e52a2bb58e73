/*
 * Tests how a vehicle plate is read from text, edited in separate boxes and displayed. Parsing is
 * lenient and yields parts with Persian digits, while the edit field emits one text with Latin
 * digits in a fixed shape, and the completeness check accepts only that shape. The field tests
 * type into the boxes and compare the emitted text, which is built even while parts are missing.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/core/widgets/app_iran_plate.h"
#include "app/core/widgets/app_iran_plate_field.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::typeText;

// Parts are told apart by the length of the digit runs and by what stands beside them, not by the
// order of the text: "67 ایران 345 ب 12" gives the same parts as the usual order. A second
// three-digit run or a third two-digit run makes the text no plate.
TEST(IranPlateParts, ReadsPlatesWrittenAnyWayAndRefusesWhatIsNoPlate) {
  struct Case {
    const char* name;
    QString text;
    std::optional<IranPlateParts> parts;
  };
  // Digits come out in Persian script whichever script they were written in, so one expected value
  // serves five spellings.
  const IranPlateParts full{QStringLiteral("۱۲"), QStringLiteral("ب"), QStringLiteral("۳۴۵"), QStringLiteral("۶۷")};
  const Case cases[] = {
      {"the field's own text", QStringLiteral("12 ب 345 ایران 67"), full},
      {"written without blanks", QStringLiteral("12ب345ایران67"), full},
      {"Persian digits", QStringLiteral("۱۲ ب ۳۴۵ ایران ۶۷"), full},
      {"Arabic-Indic digits", QStringLiteral("١٢ ب ٣٤٥ ایران ٦٧"), full},
      {"written from the city end", QStringLiteral("67 ایران 345 ب 12"), full},
      {"no city code", QStringLiteral("12 ب 345"),
       IranPlateParts{QStringLiteral("۱۲"), QStringLiteral("ب"), QStringLiteral("۳۴۵"), QString()}},
      {"the three-letter alef", QStringLiteral("12 الف 345 ایران 67"),
       IranPlateParts{QStringLiteral("۱۲"), QStringLiteral("الف"), QStringLiteral("۳۴۵"), QStringLiteral("۶۷")}},
      {"a letter not offered is kept", QStringLiteral("12 ك 345 ایران 67"),
       IranPlateParts{QStringLiteral("۱۲"), QStringLiteral("ك"), QStringLiteral("۳۴۵"), QStringLiteral("۶۷")}},
      {"two three-digit runs", QStringLiteral("12 ب 345 678"), std::nullopt},
      {"no letter", QStringLiteral("12 345 ایران 67"), std::nullopt},
      {"three two-digit runs", QStringLiteral("12 ب 345 67 89"), std::nullopt},
      {"no two-digit run", QStringLiteral("ب 345"), std::nullopt},
      {"empty", QString(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IranPlateParts::parse(c.text), c.parts) << c.name;
  }
}

// Much stricter than parse(): Persian digits or one trailing blank, which a reader would accept,
// make the text incomplete here.
TEST(AppIranPlateField, IsCompleteOnlyForTheWholeShapeWithLatinDigits) {
  struct Case {
    QString text;
    bool complete;
  };
  const Case cases[] = {
      {QStringLiteral("12 ب 345 ایران 67"), true},
      {QStringLiteral("12 الف 345 ایران 67"), true},
      {QStringLiteral("12  345 ایران 67"), false},  // no letter chosen: two blanks
      {QStringLiteral("۱۲ ب ۳۴۵ ایران ۶۷"), false},
      {QStringLiteral("1 ب 345 ایران 67"), false},
      {QStringLiteral("12 ب 345 ایران 6"), false},
      {QStringLiteral("12 ب 345 ایران 67 "), false},
  };
  for (const Case& c : cases) EXPECT_EQ(AppIranPlateField::isComplete(c.text), c.complete) << c.text.toStdString();
}

class PlateFieldTest : public test::OverlayWindowTest {
 public:
  AppIranPlateField* field(const QString& value = {}, bool enabled = true) {
    // Owned by the fixture's window, so a test can build several fields without deleting them.
    auto* f = new AppIranPlateField(value, enabled, window_.get());
    f->setGeometry(16, 16, 360, 60);
    f->show();
    QApplication::processEvents();
    return f;
  }
  static void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    typeText(box, text);
  }
};

// Refused characters must not use up room: of "۱a٢ب3" the first and third are kept as 1 and 2, the
// letters are dropped, and the 3 finds the box full.
TEST_F(PlateFieldTest, DigitBoxesTakeDigitsOfEveryScriptAsLatinRefuseLettersAndStopAtTheirLength) {
  AppIranPlateField* f = field();
  QSignalSpy changes(f, &AppIranPlateField::changed);
  type(f->leftBox(), QStringLiteral("۱a٢ب3"));  // Persian, Latin letter, Arabic-Indic, Persian letter, third digit
  EXPECT_EQ(f->leftBox()->text(), QStringLiteral("12"));
  type(f->rightBox(), QStringLiteral("۳۴۵۶"));
  EXPECT_EQ(f->rightBox()->text(), QStringLiteral("345")) << "a fourth digit cannot be typed";
  type(f->cityBox(), QStringLiteral("٦7"));
  EXPECT_EQ(f->cityBox()->text(), QStringLiteral("67"));

  // last() needs at least one entry, so the test stops here if nothing was emitted.
  ASSERT_FALSE(changes.isEmpty());
  // No letter chosen yet: two blanks in a row where it belongs.
  EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("12  345 ایران 67"));
  EXPECT_FALSE(AppIranPlateField::isComplete(changes.last().at(0).toString()));
  // Looks through every emission, not just the last, because a digit converted late would show up
  // only in an earlier one. The digit searched for is the first one typed.
  for (const QList<QVariant>& emitted : changes) {
    EXPECT_FALSE(emitted.at(0).toString().contains(QChar(u'۱'))) << "only Latin digits are emitted";
  }

  QComboBox* letter = f->letterBox();
  EXPECT_EQ(letter->placeholderText(), QStringLiteral("حرف"));
  // Ties the test to the number of letters offered; changing that list means changing this count.
  EXPECT_EQ(letter->count(), 25);
  letter->setFocus();
  QTest::keyClick(letter, Qt::Key_Down);  // the first letter, "الف"
  // The chosen letter fills the gap between the two blanks, which is all the text lacked to be
  // complete.
  EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("12 الف 345 ایران 67"));
  EXPECT_TRUE(AppIranPlateField::isComplete(f->plateText()));
}

TEST_F(PlateFieldTest, StartsFromTheFirstValueOnlyAndChoosesOnlyOfferedLetters) {
  AppIranPlateField* known = field(QStringLiteral("۱۲ ژ ۳۴۵ ایران ۶۷"));
  EXPECT_EQ(known->leftBox()->text(), QStringLiteral("12"));
  EXPECT_EQ(known->rightBox()->text(), QStringLiteral("345"));
  EXPECT_EQ(known->cityBox()->text(), QStringLiteral("67"));
  EXPECT_EQ(known->letterBox()->currentText(), QStringLiteral("ژ"));
  EXPECT_EQ(known->plateText(), QStringLiteral("12 ژ 345 ایران 67"));

  AppIranPlateField* foreign = field(QStringLiteral("12 ك 345 ایران 67"));
  // parse() keeps this letter, but the box does not offer it, so nothing is selected. The digits
  // stay, and the plate text has a gap where the letter belongs.
  EXPECT_EQ(foreign->letterBox()->currentIndex(), -1);
  EXPECT_EQ(foreign->plateText(), QStringLiteral("12  345 ایران 67"));

  AppIranPlateField* notAPlate = field(QStringLiteral("پلاک ندارد"));
  // With every part empty only the fixed frame is left: the blank before the letter, the one after
  // it, and the word with a blank on each side, which makes three blanks in front.
  EXPECT_EQ(notAPlate->plateText(), QStringLiteral("   ایران "));
}

TEST_F(PlateFieldTest, ADisabledFieldTakesNoInput) {
  AppIranPlateField* f = field(QStringLiteral("12 ب 345 ایران 67"), false);
  // Connected after the field is built, so it would record only what the two input attempts cause.
  QSignalSpy changes(f, &AppIranPlateField::changed);
  typeText(f->leftBox(), QStringLiteral("9"));
  QTest::keyClick(f->letterBox(), Qt::Key_Down);
  EXPECT_EQ(f->plateText(), QStringLiteral("12 ب 345 ایران 67"));
  EXPECT_TRUE(changes.isEmpty());
}

// Unlike the edit field, the display keeps a letter that is not on offer. Text that is no plate is
// shown trimmed with its digits untouched, and blank text becomes a dash.
TEST(AppIranPlate, ShowsThePartsADashOrTheTrimmedText) {
  AppIranPlate empty(QStringLiteral("  "));
  EXPECT_FALSE(empty.parts().has_value());
  EXPECT_EQ(empty.fallbackText(), QStringLiteral("—"));
  AppIranPlate foreign(QStringLiteral("12 ك 345 ایران 67"));
  ASSERT_TRUE(foreign.parts().has_value());
  EXPECT_EQ(foreign.parts()->letter, QStringLiteral("ك"));
  AppIranPlate odd(QStringLiteral("  موقت ۱۲۳  "));
  EXPECT_EQ(odd.fallbackText(), QStringLiteral("موقت ۱۲۳"));
}

}  // namespace
}  // namespace brivel
