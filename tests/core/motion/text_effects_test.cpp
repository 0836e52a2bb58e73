/*
 * Checks the text widgets that count, roll, rotate or reveal words, in time advanced by hand.
 * Counting texts are read at the start, halfway and at the end, where the original text must stand
 * again character for character. Other tests compare widths and pixels with font metrics and with
 * a line drawn directly, so they hold for whatever font the machine has. Activity must be idle
 * where nothing animates and after the last word has arrived.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

#include "app/core/motion/animated_counter.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/blur_text.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/text_measure.h"
#include "app/core/motion/word_rotate.h"
#include "app/core/platform/activity.h"
#include "tests/core/motion/motion_test_support.h"

namespace brivel {
namespace {

using TextEffectsTest = test::MotionTest;

// Tests reach the end in two steps of this length, which needs an even duration.
constexpr int kHalf = AnimatedNumberText::kDurationMs / 2;

TEST_F(TextEffectsTest, NumbersCountUpInTheDigitsAndSeparatorsTheyWereWrittenIn) {
  struct Case {
    QString text;
    QString atStart;
  };
  // At the start each number is a zero in its own script's digits, with its grouping gone: ۱۲٬۵۰۰
  // becomes ۰. Two numbers in one text count separately.
  const Case cases[] = {
      {QStringLiteral("۱۲٬۵۰۰ تومان"), QStringLiteral("۰ تومان")},
      {QStringLiteral("1,250 items"), QStringLiteral("0 items")},
      {QStringLiteral("٣٤٥ طلب"), QStringLiteral("٠ طلب")},
      {QStringLiteral("12500 و 7"), QStringLiteral("0 و 0")},
  };
  for (const auto& c : cases) {
    AnimatedNumberText text(c.text);
    text.show();
    EXPECT_EQ(text.shownText(), c.atStart) << c.text.toStdString();
    advance(kHalf);
    const QString halfway = text.shownText();
    // Halfway the text must be neither end of the count, which shows that it really moves.
    EXPECT_NE(halfway, c.atStart);
    EXPECT_NE(halfway, c.text);
    advance(kHalf);
    EXPECT_EQ(text.shownText(), c.text) << c.text.toStdString();
  }
  AnimatedNumberText grouped(QStringLiteral("۱۲٬۵۰۰ تومان"));
  grouped.show();
  advance(kHalf);
  // U+066C is the Arabic thousands separator; halfway the count must still be large enough to need
  // one.
  EXPECT_TRUE(grouped.shownText().contains(QChar(0x066C))) << grouped.shownText().toStdString();
  AnimatedNumberText plain(QStringLiteral("12500"));
  plain.show();
  advance(kHalf);
  EXPECT_FALSE(plain.shownText().contains(QLatin1Char(','))) << "no separator where the source had none";
}

TEST_F(TextEffectsTest, ANewTextCountsOnFromTheValueOnScreen) {
  AnimatedNumberText text(QStringLiteral("300 کار"));
  text.show();
  advance(kHalf / 2);
  const QString onScreen = text.shownText();
  // Makes sure the count is under way; at either end the check after setText() would prove
  // nothing.
  ASSERT_NE(onScreen, QStringLiteral("300 کار"));
  ASSERT_NE(onScreen, QStringLiteral("0 کار"));

  text.setText(QStringLiteral("500 کار"));
  EXPECT_EQ(text.shownText(), onScreen) << "neither 300 nor 0";
  advance(AnimatedNumberText::kDurationMs);
  EXPECT_EQ(text.shownText(), QStringLiteral("500 کار"));
}

TEST_F(TextEffectsTest, ATextWithoutNumbersIsShownAsItIsWithoutAnimation) {
  AnimatedNumberText text(QStringLiteral("بدون عدد"));
  text.show();
  EXPECT_EQ(text.shownText(), QStringLiteral("بدون عدد"));
  // With no number to count, no animation may start, so nothing is reported as busy.
  EXPECT_TRUE(Activity::instance().isIdle());
}

// Runs longer than 64 bits used to overflow into garbage, and counting a run with a leading zero
// dropped the zero for good.
TEST_F(TextEffectsTest, IdentifiersAreShownAsTheyStandWhileCountsAnimate) {
  struct Case {
    QString text;
    QString atStart;
  };
  // What counts is decided run by run. A run with a leading zero stands still, and so does one
  // beyond 64 bits: 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. In
  // the card text the amount still counts from 0, and in the date the year counts while 05 and 01
  // stay.
  const Case cases[] = {
      {QStringLiteral("شبا IR062960000000100324200001"), QStringLiteral("شبا IR062960000000100324200001")},
      {QStringLiteral("کارت 60379912345678901234 مبلغ 1,500"), QStringLiteral("کارت 60379912345678901234 مبلغ 0")},
      {QStringLiteral("9223372036854775808"), QStringLiteral("9223372036854775808")},
      {QStringLiteral("تلفن ۰۹۱۲۳۴۵۶۷۸۹"), QStringLiteral("تلفن ۰۹۱۲۳۴۵۶۷۸۹")},
      {QStringLiteral("۱۴۰۳/۰۵/۰۱"), QStringLiteral("۰/۰۵/۰۱")},
  };
  for (const auto& c : cases) {
    AnimatedNumberText text(c.text);
    text.show();
    EXPECT_EQ(text.shownText(), c.atStart) << c.text.toStdString();
    advance(kHalf);
    // Texts that hold a counting run do change halfway, so just those that stand still as a whole
    // are compared here.
    if (c.atStart == c.text) {
      EXPECT_EQ(text.shownText(), c.text) << "halfway";
    }
    advance(kHalf);
    EXPECT_EQ(text.shownText(), c.text) << c.text.toStdString();
  }
}

TEST_F(TextEffectsTest, TheLargestCountsEndOnTheirExactValue) {
  // The first is 2^63 - 1, the largest signed 64-bit value. The last is 2^53 + 1, which a double
  // cannot hold and would round to ...992, so the end must come from the exact integer and not
  // from interpolation.
  for (const QString& value : {QStringLiteral("9223372036854775807"), QStringLiteral("999999999999999999"),
                              QStringLiteral("9,007,199,254,740,993")}) {
    AnimatedNumberText text(value);
    text.show();
    advance(kHalf);
    EXPECT_NE(text.shownText(), value);
    advance(kHalf);
    EXPECT_EQ(text.shownText(), value);
  }
}

TEST_F(TextEffectsTest, CounterShowsItsFirstValueAndRollsToLaterOnes) {
  AnimatedCounter counter(12, [](qint64 v) { return QString::number(v) + QStringLiteral(" سفارش"); });
  counter.show();
  // Unlike the counting text, a counter does not start from zero: its first value is there at
  // once.
  EXPECT_EQ(counter.current(), 12);
  counter.setValue(20);
  advance(kHalf);
  EXPECT_GT(counter.current(), 12);
  EXPECT_LT(counter.current(), 20);
  advance(kHalf);
  EXPECT_EQ(counter.current(), 20);
}

// Painted through a graphics effect (a card's shadow) the painter took no direction, and the
// figure of a right-to-left tile fell on the left.
TEST_F(TextEffectsTest, AFigurePaintedThroughAnEffectKeepsItsRightToLeftPlace) {
  QWidget window;
  window.resize(240, 40);
  auto* tile = new QWidget(&window);
  tile->setLayoutDirection(Qt::RightToLeft);
  tile->resize(240, 40);
  auto* counter = new AnimatedCounter(42, [](qint64 v) { return QString::number(v); }, AppTextStyles::size16, tile);
  // Leading means the right edge in a right-to-left tile, which holds only if the direction
  // reaches the painter.
  counter->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  counter->setGeometry(0, 0, 240, 40);
  auto* effect = new QGraphicsOpacityEffect(tile);
  // Just under 1 on purpose: at full opacity this effect draws its source directly and the detour
  // under test would not be taken.
  effect->setOpacity(0.99);
  tile->setGraphicsEffect(effect);
  window.show();
  QApplication::processEvents();
  const QImage shot = window.grab().toImage();
  int left = 0;
  int right = 0;
  // Any pixel whose grey differs from the corner's counts as part of the figure, sorted by the
  // half of the window it lies in. The short figure fits well inside the right half of 240 px.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) != qGray(shot.pixel(0, 0))) (x < shot.width() / 2 ? left : right) += 1;
  EXPECT_GT(right, 0);
  EXPECT_EQ(left, 0) << "the figure is drawn on the left";
}

// A recycled card's price jumps to each item's figure: one line asks for the room its text takes
// in its font, as the font's metrics measure it, in either direction; there it is drawn whole, as
// drawing its line does, and given less room it is cut with an ellipsis.
TEST_F(TextEffectsTest, AFigureOnOneLineAsksForItsTextsRoomAndIsDrawnWholeThere) {
  const QString texts[] = {QStringLiteral("۱٬۲۳۴٬۵۶۷ تومان"), QStringLiteral("12,500 T"), QStringLiteral("قیمت ۹۹ (ویژه) Pro"),
                           QStringLiteral("۰۹۱۲ ۳۴۵ ۶۷۸۹"), QStringLiteral("۵۰ تومان "), QStringLiteral("7")};
  // The same black for both appearances, so the black pen used for the comparison matches in
  // either.
  const AppTextStyle style = AppTextStyles::size16.c(AdaptiveColor(0xFF000000, 0xFF000000));
  const QFont font = style.font();
  for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString() + (direction == Qt::RightToLeft ? " rtl" : " ltr"));
      QWidget window;
      window.setLayoutDirection(direction);
      auto* figure = new AnimatedNumberText(QStringLiteral("۰"), style, &window);
      figure->setMaxLines(1);
      window.show();
      advance(AnimatedNumberText::kDurationMs + 10);  // its first count, on being shown, ends
      figure->jumpTo(text);
      const QString painted = figure->paintedText();
      const QSize hint = figure->sizeHint();
      // Rounded up, because a hint cut down to whole pixels could be narrower than the text and
      // force an ellipsis.
      EXPECT_EQ(hint.width(), int(std::ceil(QFontMetricsF(font).horizontalAdvance(painted))));
      EXPECT_EQ(hint.height(), QFontMetrics(font).height());
      // First the room asked for, where the text must be whole, then 12 px less, where it must be
      // cut.
      for (const int width : {hint.width(), hint.width() - 12}) {
        // A single digit may leave no usable width once 12 px are taken off.
        if (width < 4) continue;
        figure->setGeometry(0, 0, width, hint.height());
        window.resize(width, hint.height());
        window.show();
        QApplication::processEvents();
        // Both images are brought to one format so that comparing them compares pixels.
        const QImage shown = figure->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(figure->palette().color(QPalette::Window));  // as a grab fills it
        {
          QPainter p(&drawn);
          // The painter needs the direction set by hand, or leading alignment would put
          // right-to-left text on the left.
          p.setLayoutDirection(direction);
          p.setFont(font);
          p.setPen(Qt::black);
          drawTextLine(p, QRectF(0, 0, width, hint.height()), int(Qt::AlignLeading | Qt::AlignVCenter), elidedTextLine(font, painted, width));
        }
        EXPECT_TRUE(shown == drawn) << "at " << width << " px";
      }
    }
  }
}

TEST_F(TextEffectsTest, WordRotationStepsEveryIntervalUnlessTheDesktopAsksForNoAnimations) {
  const QStringList words{QStringLiteral("الف"), QStringLiteral("ب"), QStringLiteral("پ")};
  WordRotate rotating(words);
  advance(2399);
  EXPECT_EQ(rotating.index(), 0);
  advance(1);
  EXPECT_EQ(rotating.index(), 1);
  // Two more steps from index 1 reach 3, which wraps to 0 with three words.
  advance(2 * 2400);
  EXPECT_EQ(rotating.index(), 0) << "wraps around";

  desktop.setDisabled(true);
  WordRotate still(words);
  advance(10 * 2400);
  EXPECT_EQ(still.index(), 0);
  // Ten steps from index 0 would have ended on 10 mod 3 = 1, so 0 shows that it stood still and
  // did not just come round again.
  EXPECT_EQ(rotating.index(), 0) << "a running rotation stops when the desktop asks";
}

// The size asked for is the widest word's in the widget's font, also after the font changed (the
// rotation keeps what it measured until then).
TEST_F(TextEffectsTest, WordRotationAsksForItsWidestWordInItsCurrentFont) {
  const QStringList words{QStringLiteral("فروشگاه\u200cها"), QStringLiteral("کلینیک\u200cها"), QStringLiteral("رانندگان پتولان")};
  WordRotate rotation(words, AppTextStyles::size14);
  // The expected size is worked out independently: the longest advance among the words, and the
  // height of one line.
  const auto widest = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    int most = 0;
    for (const QString& word : words) most = std::max(most, metrics.horizontalAdvance(word));
    return QSize(most, metrics.height());
  };
  EXPECT_EQ(rotation.sizeHint(), widest(rotation.font()));
  EXPECT_EQ(rotation.sizeHint(), widest(rotation.font())) << "asked again";
  QFont larger = rotation.font();
  larger.setPixelSize(28);
  // Changing the font must discard the kept measurements, or the next hint would still be that of
  // the old font.
  rotation.setFont(larger);
  EXPECT_EQ(rotation.sizeHint(), widest(larger));
  // Guards the check above: if both fonts gave the same width, a stale measurement would go
  // unnoticed.
  EXPECT_GT(rotation.sizeHint().width(), widest(AppTextStyles::size14.font()).width());
}

// Words are split by hand at the white space a regular expression's \s finds: every other
// character, the zero-width non-joiner and other spaces among them, stays inside its word.
TEST_F(TextEffectsTest, BlurTextSplitsWordsWhereTheWhiteSpacePatternDoes) {
  // White space at both ends must produce no empty words, and the non-joiner must not split the
  // one in the middle.
  QString text = QStringLiteral("  \u0645\u06CC\u200C\u0631\u0648\u062F\t\n");
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    // Half of a surrogate pair is not a character by itself, so this range is left out.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Each character is placed between two letters, where it splits the word if it is white space,
    // and then twice in a row after a blank, where a run of white space must count as one gap.
    text += QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("b ") + QChar(char16_t(c)) + QChar(char16_t(c));
  }
  const BlurText blur(text);
  EXPECT_EQ(blur.words(), text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
  EXPECT_EQ(BlurText(QStringLiteral(" \t ")).words(), QStringList());
}

// Word n starts at n * 90 ms, so the twelfth starts at 11 * 90 = 990 ms and, ending at 1690, takes
// 700 ms.
TEST_F(TextEffectsTest, BlurTextOfTwelveWordsEndsAfter1690Ms) {
  BlurText text(QStringLiteral("یک دو سه چهار پنج شش هفت هشت نه ده یازده دوازده"));
  ASSERT_EQ(text.words().size(), 12);
  text.resize(300, 80);
  text.show();
  advance(90);
  EXPECT_GT(text.wordValue(0), 0);
  EXPECT_EQ(text.wordValue(1), 0) << "the second word starts 90 ms later";
  // Brings the total to 1689 ms, one short of the end, so the last word must still be on its way.
  advance(1689 - 90);
  EXPECT_LT(text.wordValue(11), 1);
  advance(1);
  EXPECT_EQ(text.wordValue(11), 1);
  EXPECT_TRUE(Activity::instance().isIdle());
  (void)text.grab();  // paints every word sharp without trouble
}

}  // namespace
}  // namespace brivel
