/*
 * Checks the line chart first as plain calculation, then as a live widget. The calculation turns
 * values and a size into a plot rectangle, a scale and points, with index 0 at the right edge, and
 * maps a pointer position back to an index. The widget tests send mouse events and read the
 * selection, or work out the same layout again to know which pixel to sample. The reveal is
 * stepped by a manual clock, so no test waits for real time.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>

#include <chrono>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_line_chart.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;

// Values are rounded to whole numbers before grouping, so 999.5 gains a separator as 1,000. A
// value that rounds to zero loses its sign: -0.3 gives 0.
TEST(LineChartLabels, PlainFormatGroupsLatinDigits) {
  const std::pair<double, const char*> cases[] = {
      {1234567, "1,234,567"}, {999.5, "1,000"}, {-1234.4, "-1,234"}, {0, "0"}, {-0.3, "0"}, {12, "12"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(plainChartValue(value), QString::fromLatin1(text)) << value;
}

// One value other than zero is enough for a chart, however small or negative, as long as there are
// two values.
TEST(LineChartLabels, EmptyWithoutTwoValuesOrWithOnlyZeros) {
  EXPECT_TRUE(lineChartIsEmpty({}));
  EXPECT_TRUE(lineChartIsEmpty({5}));
  EXPECT_TRUE(lineChartIsEmpty(QList<double>(30, 0)));
  EXPECT_FALSE(lineChartIsEmpty({0, 0, 0.001}));
  EXPECT_FALSE(lineChartIsEmpty({-3, 0}));
}

TEST(LineChartLayout, PlotRectangleAndScale) {
  // Tall with labels: the labels take 40 on the right, the read-out 20 at the top.
  const LineChartLayout tall = LineChartLayout::of({0, 150, 300}, QSizeF(400, 190), true);
  // A margin of 6 applies as well, so the right edge is 400 - 40 - 6 = 354 and the bottom 190 - 6
  // = 184.
  EXPECT_EQ(tall.plot, QRectF(QPointF(6, 20), QPointF(354, 184)));
  EXPECT_DOUBLE_EQ(tall.gridValue(0), 300);
  EXPECT_DOUBLE_EQ(tall.gridValue(1), 200);
  EXPECT_DOUBLE_EQ(tall.gridValue(3), 0);
  EXPECT_DOUBLE_EQ(tall.gridY(3), 184);
  EXPECT_DOUBLE_EQ(tall.points.at(0).x(), 354);  // index 0 on the right
  EXPECT_DOUBLE_EQ(tall.points.at(2).x(), 6);
  EXPECT_DOUBLE_EQ(tall.points.at(2).y(), 20);

  // Short, no labels.
  const LineChartLayout mini = LineChartLayout::of({1, 2}, QSizeF(200, 60), false);
  // At height 60 the top margin is 6 as on the other sides. The room for the read-out depends on
  // height, not on labels: the charts of height 96 below have no labels and still start at 20.
  EXPECT_EQ(mini.plot, QRectF(QPointF(6, 6), QPointF(194, 54)));
}

TEST(LineChartLayout, BaselineAndFlatSeries) {
  // Negative values: the baseline goes below zero, the lowest point reaches the bottom.
  const LineChartLayout negative = LineChartLayout::of({-50, 100, 25}, QSizeF(300, 96), false);
  EXPECT_DOUBLE_EQ(negative.lo, -50);
  // From -50 up to 100 makes 150.
  EXPECT_DOUBLE_EQ(negative.range, 150);
  EXPECT_DOUBLE_EQ(negative.points.at(0).y(), negative.plot.bottom());
  EXPECT_DOUBLE_EQ(negative.points.at(1).y(), negative.plot.top());

  // Equal positive values sit at the top (the baseline stays 0).
  for (const QPointF& p : LineChartLayout::of({7, 7, 7}, QSizeF(300, 96), false).points)
    EXPECT_DOUBLE_EQ(p.y(), 20);
  // All 0.5: the range is at least 1, so the line sits at half height.
  const LineChartLayout half = LineChartLayout::of({0.5, 0.5}, QSizeF(300, 96), false);
  EXPECT_DOUBLE_EQ(half.points.at(0).y(), (half.plot.top() + half.plot.bottom()) / 2);
}

// The whole width counts, not just the plot. With 10 points over 300, x = 17 gives (1 - 17/300) *
// 9 = 8.49, so index 8, while x = 16 gives 8.52, so 9. The tie at 150, 4.5, goes up to 5.
// Positions outside are clamped to the ends, and a single point or no width gives no index.
TEST(LineChartLayout, PointerPicksTheNearestIndexRightToLeft) {
  struct Case {
    qreal x;
    std::optional<int> index;
  };
  const Case cases[] = {{0, 9}, {-20, 9}, {300, 0}, {320, 0}, {150, 5}, {149, 5}, {16, 9}, {17, 8}};
  for (const Case& c : cases) EXPECT_EQ(LineChartLayout::indexAt(c.x, 300, 10), c.index) << c.x;
  EXPECT_EQ(LineChartLayout::indexAt(100, 300, 1), std::nullopt);
  EXPECT_EQ(LineChartLayout::indexAt(100, 0, 5), std::nullopt);
}

TEST(LineChartLayout, ReadOutStaysInsideTheChart) {
  const QSizeF text(60, 17);
  for (const qreal x : {0.0, 10.0, 150.0, 290.0, 300.0}) {
    const QRectF box = LineChartLayout::tooltipRect(x, text, 300);
    // The text gets 8 on the left and right and 3 above and below: 60 + 16 = 76 and 17 + 6 = 23.
    EXPECT_EQ(box.size(), QSizeF(76, 23));
    EXPECT_GE(box.left(), 0) << x;
    EXPECT_LE(box.right(), 300) << x;
    EXPECT_EQ(box.top(), 0);
  }
  // Away from the edges the box is centred on the pointer: 150 - 76 / 2 = 112. At x = 0 that would
  // be -38, so it is pushed back inside.
  EXPECT_DOUBLE_EQ(LineChartLayout::tooltipRect(150, text, 300).left(), 112);
}

class LineChartWidgetTest : public test::WidgetTest {
 protected:
  // Only the width is chosen here; the height is the one the chart gives itself. The arguments are
  // taken by value, so a test can still read its own copy afterwards.
  AppLineChart* chart(AppLineChartArgs args, int width = 300) {
    auto* c = new AppLineChart(std::move(args));
    return show(c, QSize(width, c->height()));
  }
};

TEST_F(LineChartWidgetTest, HoverSelectsDragEndAndLeavingClear) {
  AppLineChartArgs args;
  args.values = {1, 2, 3, 4, 5};
  AppLineChart* c = chart(args);
  QTest::mouseMove(c, QPoint(0, 40));
  EXPECT_EQ(c->selected(), 4);
  QTest::mouseMove(c, QPoint(299, 40));
  EXPECT_EQ(c->selected(), 0);

  // A tap keeps its point; the end of a horizontal drag lets go of it.
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(150, 40));
  EXPECT_EQ(c->selected(), 2);
  QTest::mousePress(c, Qt::LeftButton, {}, QPoint(150, 40));
  QTest::mouseMove(c, QPoint(60, 40));
  // Five points over 300 lie 75 apart, so x = 60 is closest to index 3.
  EXPECT_EQ(c->selected(), 3);
  QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(60, 40));
  EXPECT_EQ(c->selected(), std::nullopt);

  QTest::mouseMove(c, QPoint(10, 40));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(c, &leave);
  EXPECT_EQ(c->selected(), std::nullopt);
}

TEST_F(LineChartWidgetTest, SelectionSurvivesNewValuesAndStaleIndexDrawsNothing) {
  AppLineChartArgs args;
  args.values = {3, 1, 4, 1, 5, 9};
  AppLineChart* c = chart(args);
  QTest::mouseMove(c, QPoint(0, 40));
  ASSERT_EQ(c->selected(), 5);
  // The selection is neither cleared nor clamped. Index 5 stays although two values remain, so
  // painting has to compare it with the series.
  c->setValues({2, 7});
  EXPECT_EQ(c->selected(), 5);
  const QImage image = c->grab().toImage();  // must not reach past the new series
  EXPECT_FALSE(image.isNull());
}

TEST_F(LineChartWidgetTest, ReadOutUsesTheCallersFormat) {
  AppLineChartArgs args;
  args.values = {1200, 5000};
  args.format = [](double v) { return QStringLiteral("%1 ت").arg(v); };
  AppLineChart* c = chart(args);
  EXPECT_EQ(c->formatted(5000), QStringLiteral("5000 ت"));
  AppLineChartArgs plain;
  plain.values = {1200, 5000};
  EXPECT_EQ(chart(plain)->formatted(1234567), QStringLiteral("1,234,567"));
}

TEST_F(LineChartWidgetTest, DotsOnlyUpToThirtyTwoPoints) {
  // A flat series at the top of the plot: each point's centre shows the dot's centre colour
  // (the surface) when dots are drawn, and the line's colour otherwise.
  for (const int n : {32, 33}) {
    AppLineChartArgs args;
    args.values = QList<double>(n, 10);
    args.color = AppColors::danger;
    AppLineChart* c = chart(args, 320);
    const LineChartLayout layout = LineChartLayout::of(args.values, QSizeF(c->size()), false);
    // A point from the middle, index 16 for both counts, keeps clear of the ends of the line.
    const QPoint at = layout.points.at(n / 2).toPoint();
    const QColor centre = pixel(c, at);
    const QColor surface = AppColors::surface.resolved();
    const QColor danger = AppColors::danger.resolved();
    if (n <= AppLineChart::kMaxDottedPoints) {
      // The tolerance, summed over red and green, leaves room for smoothed edges around the
      // sampled pixel.
      EXPECT_LT(std::abs(centre.red() - surface.red()) + std::abs(centre.green() - surface.green()), 40) << n;
    } else {
      EXPECT_LT(std::abs(centre.red() - danger.red()) + std::abs(centre.green() - danger.green()), 40) << n;
    }
    delete c;
  }
}

TEST_F(LineChartWidgetTest, RevealGrowsFromTheRightAndRestartsOnNewValues) {
  // The clock must be manual before the chart exists, because its reveal starts on creation and
  // would otherwise run on real time.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  AppLineChartArgs args;
  args.values = {10, 10, 10, 10};
  args.color = AppColors::danger;
  AppLineChart* c = chart(args);
  const LineChartLayout layout = LineChartLayout::of(args.values, QSizeF(c->size()), false);
  // Sampled at y = 2, above the plot, where no line is drawn.
  const QColor background = pixel(c, QPoint(c->width() / 2, 2));
  auto lineAt = [&](int index) { return pixel(c, layout.points.at(index).toPoint()) != background; };
  EXPECT_DOUBLE_EQ(c->progress(), 0);
  EXPECT_FALSE(lineAt(1));
  MotionClock::instance().advance(300ms);
  EXPECT_GT(c->progress(), 0.5);  // the standard curve starts fast
  EXPECT_LT(c->progress(), 1);
  EXPECT_TRUE(lineAt(1));
  // Index 3 lies at the far left and is reached last.
  EXPECT_FALSE(lineAt(3));
  // 300 + 900 makes 1200 ms, by which the reveal is complete.
  MotionClock::instance().advance(900ms);
  EXPECT_DOUBLE_EQ(c->progress(), 1);
  EXPECT_TRUE(lineAt(3));
  // Equal contents do not prevent the restart; setting the values is what triggers it.
  c->setValues(QList<double>(args.values));  // the same numbers in a new list
  EXPECT_DOUBLE_EQ(c->progress(), 0);
  MotionClock::instance().advance(1200ms);
}

}  // namespace
}  // namespace brivel
