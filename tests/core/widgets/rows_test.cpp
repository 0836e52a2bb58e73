/*
 * Checks the building blocks of lists and summary screens: icon boxes, list rows, figure tiles,
 * menu groups and the text they show. Most tests put a widget in the fixture's window, act on it
 * and read its accessors, while the text tests at the end grab the painted image and look for ink
 * in it. Rules with several input combinations are tables run through parameterised fixtures. The
 * tests of rolling figures switch the shared MotionClock to manual before they build the tile and
 * then advance it step by step.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_menu_group.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

class RowsTest : public test::WidgetTest {};

// The two sizes show that the tint depends on the icon alone; a colour passed in takes its place.
TEST_F(RowsTest, IconBoxColourIsTheIconsOwnUnlessOneIsGiven) {
  AppIconBox a(AppIcon::wallet);
  AppIconBox b(AppIcon::wallet, 48);
  EXPECT_EQ(a.color(), b.color());
  EXPECT_EQ(a.color(), AppIconBox::tintFor(AppIcon::wallet));
  AppIconBox given(AppIcon::wallet, 40, AppColors::pink);
  EXPECT_EQ(given.color(), AppColors::pink);
  EXPECT_TRUE(AppColors::tintPalette().contains(AppIconBox::tintFor(AppIcon::calendar)));
}

// The expected values fit a quarter of the side, capped at 10: 32 gives 8, 40 gives 10, and 48
// gives 10 where a quarter would be 12.
TEST_F(RowsTest, IconBoxRadiusFollowsItsSize) {
  EXPECT_EQ(AppIconBox(AppIcon::paw, 32).radius(), 8);
  EXPECT_EQ(AppIconBox(AppIcon::paw, 40).radius(), 10);
  EXPECT_EQ(AppIconBox(AppIcon::paw, 48).radius(), 10);
}

struct RowCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only ASCII letters
  // and digits.
  const char* name;
  bool trailing;
  bool tappable;
  // Expected result: true only for a tappable row with no trailing view, since the trailing view
  // takes the chevron's place.
  bool chevron;
};

class ListRowEnd : public RowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ListRowEnd, ShowsTrailingViewOrChevronAndReactsOnlyWhenTappable) {
  const RowCase& c = GetParam();
  AppListRowArgs args;
  args.title = QStringLiteral("ویزیت عمومی");
  args.icon = AppIcon::heart;
  args.tappable = c.tappable;
  if (c.trailing) args.trailing = new QLabel(QStringLiteral("۲"));
  auto* row = show(new AppListRow(args), {320, 64});
  EXPECT_EQ(row->hasChevron(), c.chevron);
  QSignalSpy tapped(row, &AppListRow::tapped);
  // The row holds a Pressable even when it is not tappable, so the click lands on the same widget
  // in all four cases and only the signal differs.
  auto* press = row->findChild<Pressable*>();
  QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
  EXPECT_EQ(tapped.size(), c.tappable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListRowEnd,
                         ::testing::Values(RowCase{"NeitherTrailingNorTap", false, false, false},
                                           RowCase{"TapOnly", false, true, true},
                                           RowCase{"TrailingAndTap", true, true, false},
                                           RowCase{"TrailingOnly", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowsTest, ListRowChevronPointsToTheEndSide) {
  AppListRowArgs args;
  args.title = QStringLiteral("تسویه");
  args.tappable = true;
  auto* row = show(new AppListRow(args), {320, 64});
  // Found by object name, so renaming the chevron breaks this lookup. Left is the end side because
  // the window runs right to left.
  EXPECT_EQ(row->findChild<AppIconView*>(QStringLiteral("rowChevron"))->icon(), AppIcon::chevronLeft);
}

struct StatCase {
  const char* name;
  QString value;
  // Whether the tile reads the text as a whole number it can roll; if not, shown equals value.
  bool counts;
  QString shown;
};

class StatTileValue : public RowsTest, public ::testing::WithParamInterface<StatCase> {};

TEST_P(StatTileValue, CountsWholeNumbersInPersianDigitsAndShowsOtherTextsUnchanged) {
  const StatCase& c = GetParam();
  auto* tile = show(new AppStatTile(QStringLiteral("نوبت\u200cها"), c.value, AppColors::brand), {160, 64});
  EXPECT_EQ(tile->isCounting(), c.counts);
  EXPECT_EQ(tile->shownText(), c.shown);
}

// Grouping follows the input: 12345 without separators stays without them, while Latin commas turn
// into Persian separators along with the digits. A sign is kept, but a decimal mark or a word
// makes the text uncountable. The last value is 2^63, one more than a signed 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatTileValue,
    ::testing::Values(StatCase{"PersianWithSeparators", QStringLiteral("۱۲٬۳۴۵"), true, QStringLiteral("۱۲٬۳۴۵")},
                      StatCase{"PersianWithoutSeparators", QStringLiteral("۱۲۳۴۵"), true, QStringLiteral("۱۲۳۴۵")},
                      StatCase{"LatinWithCommas", QStringLiteral("1,234,567"), true, QStringLiteral("۱٬۲۳۴٬۵۶۷")},
                      StatCase{"Negative", QStringLiteral("-۵"), true, QStringLiteral("-۵")},
                      StatCase{"NegativeGrouped", QStringLiteral("-۱٬۰۰۰"), true, QStringLiteral("-۱٬۰۰۰")},
                      StatCase{"Decimal", QStringLiteral("۴٫۵"), false, QStringLiteral("۴٫۵")},
                      StatCase{"Dash", QStringLiteral("—"), false, QStringLiteral("—")},
                      StatCase{"Words", QStringLiteral("۱۲ نوبت"), false, QStringLiteral("۱۲ نوبت")},
                      // Past 64 bits: shown as it is instead of wrapping round.
                      StatCase{"BeyondSixtyFourBits", QStringLiteral("۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۸"), false,
                               QStringLiteral("۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۸")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowsTest, StatTileRollsFromTheShownFigureToTheNewOne) {
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  auto* tile = show(new AppStatTile(QStringLiteral("نوبت\u200cها"), QStringLiteral("۱۰۰"), AppColors::brand), {160, 64});
  EXPECT_EQ(tile->shownText(), QStringLiteral("۱۰۰"));  // no count on first display
  tile->setValue(QStringLiteral("۲۰۰"));
  // The roll must still be running at 300 ms and be over by 900 ms, the sum of the two steps. A
  // change to its duration has to stay within these bounds.
  MotionClock::instance().advance(std::chrono::milliseconds(300));
  const QString between = tile->shownText();
  EXPECT_NE(between, QStringLiteral("۱۰۰"));
  EXPECT_NE(between, QStringLiteral("۲۰۰"));
  MotionClock::instance().advance(std::chrono::milliseconds(600));
  EXPECT_EQ(tile->shownText(), QStringLiteral("۲۰۰"));
}

// With countInText a figure with its unit rolls its number and keeps its words.
TEST_F(RowsTest, StatTileWithWordsRollsItsNumberWhenAskedTo) {
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  AppStatTileStyle style;
  // Without this flag a number followed by a word does not count, as the Words case above shows.
  style.countInText = true;
  auto* tile = show(new AppStatTile(QStringLiteral("درآمد امروز"), QStringLiteral("۰ تومان"), AppColors::brand, style), {200, 64});
  EXPECT_TRUE(tile->isCounting());
  tile->setValue(QStringLiteral("۱۸۵٬۰۰۰ تومان"));
  MotionClock::instance().advance(std::chrono::milliseconds(300));
  const QString between = tile->shownText();
  // The unit has to be there in the middle of the roll as well, with the space before it.
  EXPECT_TRUE(between.endsWith(QStringLiteral(" تومان"))) << between.toStdString();
  EXPECT_NE(between, QStringLiteral("۱۸۵٬۰۰۰ تومان"));
  MotionClock::instance().advance(std::chrono::milliseconds(900));
  EXPECT_EQ(tile->shownText(), QStringLiteral("۱۸۵٬۰۰۰ تومان"));
}

TEST_F(RowsTest, MenuGroupDrawsALineOnlyBetweenRowsAndRunsTheTappedItem) {
  // Starts at -1 so that running item 0 can be told from running nothing.
  int opened = -1;
  auto* group = show(new AppMenuGroup(QStringLiteral("تنظیمات"),
                                      {AppMenuItem{AppIcon::user, QStringLiteral("حساب"), {}, std::nullopt, [&] { opened = 0; }},
                                       AppMenuItem{AppIcon::clock, QStringLiteral("ساعات"), {}, std::nullopt, [&] { opened = 1; }}}),
                     {320, 200});
  EXPECT_EQ(group->separatorCount(), 1);
  auto* press = group->row(1)->findChild<Pressable*>();
  QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
  EXPECT_EQ(opened, 1);
  // The key goes to the row itself, while the click above went to the Pressable inside it; both
  // have to run the item's callback.
  QTest::keyClick(group->row(0), Qt::Key_Return);
  EXPECT_EQ(opened, 0);

  auto* single = show(new AppMenuGroup(QString(), {AppMenuItem{AppIcon::moon, QStringLiteral("حالت"), {}, std::nullopt, [] {}}}));
  EXPECT_EQ(single->separatorCount(), 0);
  // An empty title makes no title widget at all, not an empty one.
  EXPECT_EQ(single->findChild<AppText*>(QStringLiteral("menuGroupTitle")), nullptr);
}

TEST_F(RowsTest, MenuSubtitleIsCutAfterTwoLines) {
  const QString longText = QStringLiteral("خط اول توضیح\nخط دوم توضیح\nخط سوم توضیح");
  auto* group = show(new AppMenuGroup(QString(), {AppMenuItem{AppIcon::document, QStringLiteral("قوانین"), longText,
                                                              std::nullopt, [] {}}}),
                     {320, 200});
  auto* subtitle = group->findChild<AppText*>(QStringLiteral("menuSubtitle"));
  ASSERT_NE(subtitle, nullptr);
  // Measured from the subtitle's own font, so the limit holds whatever font the platform supplies.
  // The text has three lines of its own and would need 3 * line if it were not cut.
  const int line = QFontMetrics(subtitle->font()).lineSpacing();
  EXPECT_LE(subtitle->heightForWidth(280), 2 * line);
}

// A record's title, a blank line and its description were painted as one line over the height of
// three.
TEST_F(RowsTest, TextBreaksItsLinesWhereTheTextDoes) {
  auto* text = show(new AppText(QStringLiteral("عنوان\n\nشرح"), AppTextStyles::size13.c(AppColors::textPrimary), 0), {300, 100});
  const int line = QFontMetrics(text->font()).lineSpacing();
  ASSERT_GE(text->heightForWidth(300), 3 * line);
  const QImage image = text->grab().toImage();
  // The bottom left corner is taken as background: the text starts at the right, and the widget is
  // meant to be taller than its three lines.
  const QColor ground = image.pixelColor(0, image.height() - 1);
  // Tells whether a pixel in the rows from top up to, but not including, bottom differs from the
  // background.
  const auto inked = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != ground) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, line));
  // Two rows are left out at each end so that strokes reaching over from the neighbouring lines do
  // not count. With a line of 20 this looks at rows 22 to 37.
  EXPECT_FALSE(inked(line + 2, 2 * line - 2)) << "the blank line";
  EXPECT_TRUE(inked(2 * line, 3 * line));
}

// A centred text (a header's title) stood at the start side whatever it was told.
TEST_F(RowsTest, TextKeepsTheSideItIsGiven) {
  // Returns the middle column of the painted text. Ink from column 260 to 298, say, gives 279.
  const auto inkCentre = [&](Qt::Alignment alignment) {
    auto* text = show(new AppText(QStringLiteral("مدیریت"), AppTextStyles::size13.c(AppColors::textPrimary), 1), {300, 24});
    text->setAlignment(alignment);
    const QImage image = text->grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    // Both start beyond the opposite edge, so the first inked column sets them both.
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) != ground) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    delete text;
    return (left + right) / 2;
  };
  EXPECT_GT(inkCentre(Qt::AlignLeading), 220) << "the start side is the right in a right-to-left window";
  // 150 is the middle of the 300 wide widget; the margin of 6 allows for glyphs whose ink is not
  // centred in their advance.
  EXPECT_NEAR(inkCentre(Qt::AlignCenter), 150, 6);
}

}  // namespace
}  // namespace brivel
