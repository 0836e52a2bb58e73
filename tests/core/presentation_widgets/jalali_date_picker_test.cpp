/*
 * Tests the Jalali date picker in layers: the month grid, the resolving of the selectable range,
 * the paging and selecting model, and finally the dialog in a window. The first three work on
 * plain values with known civil dates. The dialog tests go through one helper that opens the
 * picker with a fixed clock, lets the test act on it, and returns the answer. The visible month
 * and the chosen day are separate state throughout, and several tests check that paging moves the
 * first without touching the second.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <optional>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/presentation/widgets/jalali_month_grid.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// Converts to UTF-8 so that a failed comparison prints readable Persian text.
std::string text(const QString& s) { return s.toStdString(); }

TEST(JalaliMonthGrid, LaysMonthsOutFromSaturday) {
  struct Case {
    JalaliMonth month;
    QDate firstDay;  // the civil date of day 1
    // Empty cells before day 1 in a week that starts on Saturday, so Saturday is 0 and Friday is
    // 6.
    int offset;
    int length;
    // Weeks needed for offset plus length, rounded up: 6 + 31 = 37 cells take six rows, while 6 +
    // 29 = 35 fill exactly five.
    int rows;
  };
  const Case cases[] = {
      {{1403, 1}, QDate(2024, 3, 20), 4, 31, 5},   // Wednesday
      {{1403, 7}, QDate(2024, 9, 22), 1, 30, 5},   // Sunday
      {{1404, 1}, QDate(2025, 3, 21), 6, 31, 6},   // Friday: six empty cells, six rows
      {{1403, 12}, QDate(2025, 2, 19), 4, 30, 5},  // Esfand of a leap year
      {{1402, 12}, QDate(2024, 2, 20), 3, 29, 5},  // Esfand of a common year
      {{1399, 12}, QDate(2021, 2, 19), 6, 30, 6},  // leap, starting on a Friday
      {{1404, 12}, QDate(2026, 2, 20), 6, 29, 5},
  };
  for (const Case& c : cases) {
    // Labels failures with year and month in one number, such as 140301 for the first case.
    SCOPED_TRACE(c.month.year * 100 + c.month.month);
    const JalaliMonthGrid grid = JalaliMonthGrid::of(c.month);
    EXPECT_EQ(grid.dateOf(1), c.firstDay);
    EXPECT_EQ(grid.offset, c.offset);
    EXPECT_EQ(grid.length, c.length);
    EXPECT_EQ(grid.rows, c.rows);
    // The offsets in the table are at least 1, so this is a real empty cell before day 1 and not a
    // negative index.
    EXPECT_EQ(grid.dayAt(c.offset - 1), 0);
    EXPECT_EQ(grid.dayAt(c.offset), 1);
    EXPECT_EQ(grid.dayAt(c.offset + c.length - 1), c.length);
    // With 4 + 31 = 35 cells this index lies just past the last row, and it must still read as
    // empty.
    EXPECT_EQ(grid.dayAt(c.offset + c.length), 0);
    // The last day is followed by day 1 of the next month.
    EXPECT_EQ(grid.dateOf(c.length).addDays(1), JalaliMonthGrid::of(c.month.next()).dateOf(1));
  }
}

TEST(JalaliMonthGrid, MonthLengthsAndNames) {
  // Months 1 to 6 have 31 days, 7 to 11 have 30, and the twelfth has 30 in a leap year and 29
  // otherwise.
  for (int month = 1; month <= 6; ++month) EXPECT_EQ(jalaliMonthLength(1402, month), 31);
  for (int month = 7; month <= 11; ++month) EXPECT_EQ(jalaliMonthLength(1402, month), 30);
  EXPECT_EQ(jalaliMonthLength(1403, 12), 30);
  EXPECT_EQ(jalaliMonthLength(1404, 12), 29);
  // A month number outside 1 to 12 gives length 0, and below an empty name, so a caller can
  // recognise it without an error being raised.
  EXPECT_EQ(jalaliMonthLength(1403, 13), 0);
  EXPECT_EQ(jalaliMonthName(1), QStringLiteral("فروردین"));
  EXPECT_EQ(jalaliMonthName(12), QStringLiteral("اسفند"));
  EXPECT_TRUE(jalaliMonthName(0).isEmpty());
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ((JalaliMonth{1403, 12}.next()), (JalaliMonth{1404, 1}));
  EXPECT_EQ((JalaliMonth{1404, 1}.previous()), (JalaliMonth{1403, 12}));
}

TEST(JalaliDateRange, DefaultsAndClamping) {
  const QDate today(2025, 6, 15);
  const JalaliDateRange plain = JalaliDateRange::resolve(today, std::nullopt, std::nullopt, std::nullopt);
  // Without limits the range covers whole civil years, five on either side of today: 2025 gives
  // 2020 to 2030.
  EXPECT_EQ(plain.first, QDate(2020, 1, 1));
  EXPECT_EQ(plain.last, QDate(2030, 12, 31));
  EXPECT_EQ(plain.initial, today);

  const QDate first(2025, 1, 10);
  const QDate last(2025, 2, 10);
  // The arguments are today, first, initial and last. An initial date outside the range moves to
  // the nearer end, and a missing one starts from today and is limited in the same way.
  EXPECT_EQ(JalaliDateRange::resolve(today, first, QDate(2025, 3, 1), last).initial, last);
  EXPECT_EQ(JalaliDateRange::resolve(today, first, QDate(2024, 3, 1), last).initial, first);
  EXPECT_EQ(JalaliDateRange::resolve(today, first, std::nullopt, last).initial, last);  // today is after last
  // A last date before the first leaves one selectable day instead of an empty range.
  const JalaliDateRange inverted = JalaliDateRange::resolve(today, last, std::nullopt, first);
  EXPECT_EQ(inverted.first, last);
  EXPECT_EQ(inverted.last, last);
  EXPECT_EQ(inverted.initial, last);
}

TEST(JalaliDatePickerModel, PagingStopsAtTheRangeAndKeepsTheChosenDay) {
  // 15 Mehr 1403 = 2024-10-06; the range runs from 10 Mehr 1403 to 5 Azar 1403.
  const JalaliDateRange range = JalaliDateRange::resolve(QDate(2024, 10, 6), QDate(2024, 10, 1), QDate(2024, 10, 6),
                                                         QDate(2024, 11, 25));
  JalaliDatePickerModel model(range, QDate(2024, 10, 6));
  EXPECT_EQ(text(model.monthTitle()), text(QStringLiteral("مهر ۱۴۰۳")));
  EXPECT_EQ(text(model.selectedText()), text(QStringLiteral("۱۵ مهر ۱۴۰۳")));
  // The range starts on 10 Mehr, so the previous month holds no selectable day and paging back is
  // refused, leaving the month as it is.
  EXPECT_FALSE(model.canShowPrevious());
  EXPECT_FALSE(model.showPrevious());
  EXPECT_FALSE(model.isSelectable(9));  // before the first date
  EXPECT_FALSE(model.select(9));
  EXPECT_TRUE(model.isSelectable(10));
  EXPECT_TRUE(model.isToday(15));
  EXPECT_FALSE(model.isSelectable(31));  // Mehr has 30 days

  // The two steps go from Mehr through Aban to Azar, the month of the last date.
  EXPECT_TRUE(model.showNext());
  EXPECT_TRUE(model.showNext());
  EXPECT_EQ(text(model.monthTitle()), text(QStringLiteral("آذر ۱۴۰۳")));
  EXPECT_FALSE(model.canShowNext());
  EXPECT_FALSE(model.showNext());
  EXPECT_TRUE(model.isSelectable(5));
  EXPECT_FALSE(model.isSelectable(6));  // after the last date
  // Paging does not choose a day of the visible month.
  EXPECT_FALSE(model.isSelected(15));
  // The model still holds 15 Mehr, although Azar is on view.
  EXPECT_EQ(model.selectedDate(), QDate(2024, 10, 6));
  // A day number is read in the visible month, so 3 means 3 Azar here. 1 Azar is 2024-11-21, which
  // makes it 2024-11-23.
  EXPECT_TRUE(model.select(3));
  EXPECT_EQ(model.selectedDate(), QDate(2024, 11, 23));
}

TEST(JalaliDatePickerModel, PagesAcrossTheYear) {
  const JalaliDateRange range = JalaliDateRange::resolve(QDate(2025, 3, 19), std::nullopt, std::nullopt, std::nullopt);
  JalaliDatePickerModel model(range, QDate(2025, 3, 19));
  // 2025-03-19 is 29 Esfand 1403. The default range reaches years in both directions, so no limit
  // interferes with paging over the new year.
  EXPECT_EQ((model.visibleMonth()), (JalaliMonth{1403, 12}));
  EXPECT_TRUE(model.showNext());
  EXPECT_EQ((model.visibleMonth()), (JalaliMonth{1404, 1}));
  EXPECT_TRUE(model.showPrevious());
  EXPECT_TRUE(model.showPrevious());
  EXPECT_EQ((model.visibleMonth()), (JalaliMonth{1403, 11}));
}

// The dialog in a real window with its overlay host; today is 2025-03-10 (19 Esfand 1403).
class JalaliDatePickerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The motion clock is shared by the whole process, which is why TearDown puts it back to live
    // mode for the tests that follow.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(800, 700);
    window_.show();
    host_ = new WindowOverlayHost(&window_);
  }
  void TearDown() override { MotionClock::instance().setMode(MotionClock::Mode::Live); }

  // Looked up anew on each call, since the picker exists only while a dialog is open; otherwise
  // this is null.
  AppJalaliDatePicker* picker() const { return window_.findChild<AppJalaliDatePicker*>(); }
  template <typename W>
  W* part(const char* name) const {
    return picker() ? picker()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  static void tap(QWidget* widget) {
    // A failed ASSERT returns from this helper alone, so the calling test carries on.
    ASSERT_NE(widget, nullptr);
    // A button may contain a separate widget that handles presses. The click goes to that one if
    // present, and otherwise to the widget itself.
    auto* press = widget->findChild<Pressable*>();
    QTest::mouseClick(press ? static_cast<QWidget*>(press) : widget, Qt::LeftButton);
  }
  void tapDay(int day) {
    // The day is looked up in the visible month, and a dialog must be open, because the picker is
    // used here without a null check.
    JalaliDayGrid* grid = picker()->days();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->dayRect(day).center());
  }

  // A separate flag reports completion because an empty answer is also a valid outcome, namely a
  // cancelled dialog. The arguments are taken by value so that the coroutine owns its copy while
  // it is suspended.
  static QCoro::Task<void> ask(QWidget* window, JalaliDatePickerArgs args, std::optional<QDate>* answer, bool* done) {
    // Built before the co_await: g++ 12 destroys temporaries inside it twice.
    QCoro::Task<std::optional<QDate>> task = showAppJalaliDatePicker(window, QStringLiteral("تاریخ نوبت"), args);
    *answer = co_await std::move(task);
    *done = true;
  }

  // Opens the dialog, lets `act` drive it, and returns what it answered.
  std::optional<QDate> run(JalaliDatePickerArgs args, const std::function<void()>& act) {
    // Overrides whatever clock the caller passed, so today is the same fixed date in the tests
    // that use this helper.
    args.clock = &clock_;
    std::optional<QDate> answer;
    bool done = false;
    // Runs up to its first suspension and then continues from the event loop; the dropped task
    // handle does not stop it.
    ask(&window_, args, &answer, &done);
    QApplication::processEvents();
    act();
    // The number of rounds is limited, so a dialog that is not answered fails the check below
    // instead of hanging the run.
    for (int i = 0; i < 50 && !done; ++i) QApplication::processEvents();
    EXPECT_TRUE(done);
    return answer;
  }

  test::ManualClock clock_{QDateTime(QDate(2025, 3, 10), QTime(23, 30))};
  QWidget window_;
  WindowOverlayHost* host_ = nullptr;
};

TEST_F(JalaliDatePickerDialogTest, ConfirmingUntouchedAnswersTheClampedInitialDate) {
  JalaliDatePickerArgs args;
  args.firstDate = QDate(2024, 1, 1);
  args.lastDate = QDate(2024, 10, 6);
  // Later than the last date, so it is pulled back to 2024-10-06, which is 15 Mehr 1403.
  args.initialDate = QDate(2025, 1, 1);
  const auto answer = run(args, [&] {
    ASSERT_NE(picker(), nullptr);
    // Opens on the last date's month with the last date chosen.
    EXPECT_EQ(text(part<AppText>("datePickerMonthTitle")->text()), text(QStringLiteral("مهر ۱۴۰۳")));
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۱۵ مهر ۱۴۰۳")));
    // The last date's month is on view, so there is nothing to page forward to, while the range
    // still holds earlier months.
    EXPECT_FALSE(part<AppIconButton>("datePickerNext")->isEnabled());
    EXPECT_TRUE(part<AppIconButton>("datePickerPrevious")->isEnabled());
    // At most 410 wide.
    EXPECT_LE(host_->topLayer()->findChild<QWidget*>(QStringLiteral("overlayCard"))->width(), 410);
    tap(part<AppButton>("datePickerConfirm"));
  });
  EXPECT_EQ(answer, QDate(2024, 10, 6));
}

TEST_F(JalaliDatePickerDialogTest, AnswersTheChosenDayNotTheVisibleMonth) {
  // Default arguments: no limits are given and no initial date, so the dialog starts on today.
  const auto answer = run({}, [&] {
    ASSERT_NE(picker(), nullptr);
    // 1 Esfand 1403 is 2025-02-19, so 2025-03-10, 19 days later, is 20 Esfand.
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۲۰ اسفند ۱۴۰۳")));
    tapDay(3);
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۳ اسفند ۱۴۰۳")));
    // Two pages on, Ordibehesht 1404 is visible, but the chosen day must remain 3 Esfand, which is
    // 2025-02-21.
    tap(part<AppIconButton>("datePickerNext"));
    tap(part<AppIconButton>("datePickerNext"));
    EXPECT_EQ(text(part<AppText>("datePickerMonthTitle")->text()), text(QStringLiteral("اردیبهشت ۱۴۰۴")));
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۳ اسفند ۱۴۰۳")));
    tap(part<AppButton>("datePickerConfirm"));
  });
  EXPECT_EQ(answer, QDate(2025, 2, 21));
}

TEST_F(JalaliDatePickerDialogTest, DaysOutsideTheRangeDoNotReact) {
  JalaliDatePickerArgs args;
  args.firstDate = QDate(2025, 3, 5);  // 15 Esfand 1403
  const auto answer = run(args, [&] {
    ASSERT_NE(picker(), nullptr);
    EXPECT_FALSE(part<AppIconButton>("datePickerPrevious")->isEnabled());
    // One day before the first date: the click has no effect and the initial day stays chosen.
    tapDay(14);
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۲۰ اسفند ۱۴۰۳")));
    // The first date itself can be chosen, so the range includes its ends.
    tapDay(15);
    tap(part<AppButton>("datePickerConfirm"));
  });
  EXPECT_EQ(answer, QDate(2025, 3, 5));
}

TEST_F(JalaliDatePickerDialogTest, ArrowKeysMoveTheDayAcrossMonthsWithinTheRangeAndEnterConfirms) {
  JalaliDatePickerArgs args;
  args.lastDate = QDate(2025, 3, 22);  // 2 Farvardin 1404
  const auto answer = run(args, [&] {
    ASSERT_NE(picker(), nullptr);
    JalaliDayGrid* grid = picker()->days();
    grid->setFocus();
    // Starts from today, 20 Esfand, so a week on is 27 and three more days reach 30.
    QTest::keyClick(grid, Qt::Key_Down);  // a week on: 27 Esfand
    QTest::keyClick(grid, Qt::Key_Left);  // right to left: the next day
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Left);  // 30 Esfand (a leap year)
    EXPECT_EQ(text(part<AppText>("datePickerSelected")->text()), text(QStringLiteral("۳۰ اسفند ۱۴۰۳")));
    // The day after 30 Esfand is 1 Farvardin 1404, and the visible month follows the chosen day.
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(text(part<AppText>("datePickerMonthTitle")->text()), text(QStringLiteral("فروردین ۱۴۰۴")));
    // A week on would be 8 Farvardin, past the limit of 2 Farvardin. The move is dropped rather
    // than shortened to the last date.
    QTest::keyClick(grid, Qt::Key_Down);  // beyond the last date: stays
    // Goes back one day from 1 Farvardin to 30 Esfand, which is the date Enter then confirms.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(text(part<AppText>("datePickerMonthTitle")->text()), text(QStringLiteral("اسفند ۱۴۰۳")));
    QTest::keyClick(grid, Qt::Key_Return);
  });
  EXPECT_EQ(answer, QDate(2025, 3, 20));
}

TEST_F(JalaliDatePickerDialogTest, CancelAndEscAnswerNothing) {
  EXPECT_EQ(run({}, [&] { tap(part<AppButton>("datePickerCancel")); }), std::nullopt);
  // No widget has the focus when the window is not active, so the key goes to the top layer
  // instead.
  EXPECT_EQ(run({}, [&] { QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : host_->topLayer(), Qt::Key_Escape); }), std::nullopt);
  // Both dialogs must have removed their layers from the host after being dismissed.
  EXPECT_EQ(host_->layerCount(), 0);
}

}  // namespace
}  // namespace brivel
