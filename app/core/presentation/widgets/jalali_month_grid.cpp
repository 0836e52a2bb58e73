/*
 * Works out what a Jalali date picker shows and allows: month steps, grid cells, the range and the
 * chosen day. JalaliDateRange::resolve settles the bounds and the start date, from which the model
 * takes both its chosen day and its visible month. These two are kept apart, so paging leaves the
 * choice alone, and the grid is computed from the visible month on request. The moving and
 * choosing methods test first and return false before any state changes.
 */
#include "app/core/presentation/widgets/jalali_month_grid.h"

#include <algorithm>

#include "app/core/utils/digits.h"

namespace brivel {

namespace {

JalaliMonth monthOf(QDate date) {
  const JalaliDate j = toJalali(date);
  return {j.year, j.month};
}

QString persian(int number) { return toPersianDigits(QString::number(number)); }

}  // namespace

JalaliMonth JalaliMonth::previous() const { return month <= 1 ? JalaliMonth{year - 1, 12} : JalaliMonth{year, month - 1}; }

JalaliMonth JalaliMonth::next() const { return month >= 12 ? JalaliMonth{year + 1, 1} : JalaliMonth{year, month + 1}; }

JalaliMonthGrid JalaliMonthGrid::of(JalaliMonth month) {
  JalaliMonthGrid grid;
  grid.month = month;
  grid.length = jalaliMonthLength(month.year, month.month);
  const QDate first = fromJalali({month.year, month.month, 1});
  grid.offset = first.isValid() ? weekdayFromSaturday(first) : 0;
  // Adding 6 rounds the division up: 6 empty cells and 31 days make 37, and 43 / 7 gives 6 rows.
  grid.rows = (grid.offset + grid.length + 6) / 7;
  return grid;
}

int JalaliMonthGrid::dayAt(int index) const {
  // With offset 2, cell 2 is day 1, while cell 1 comes out as 0 and counts as empty.
  const int day = index - offset + 1;
  return day >= 1 && day <= length ? day : 0;
}

QDate JalaliMonthGrid::dateOf(int day) const { return fromJalali({month.year, month.month, day}); }

JalaliDateRange JalaliDateRange::resolve(QDate today, std::optional<QDate> first, std::optional<QDate> initial,
                                         std::optional<QDate> last) {
  JalaliDateRange range;
  range.first = first && first->isValid() ? *first : QDate(today.year() - 5, 1, 1);
  range.last = last && last->isValid() ? *last : QDate(today.year() + 5, 12, 31);
  // Also catches a default: a first date in 2040 with today in 2025 would leave last at the end of
  // 2030. std::clamp below relies on first not lying after last.
  if (range.last < range.first) range.last = range.first;
  const QDate start = initial && initial->isValid() ? *initial : today;
  range.initial = std::clamp(start, range.first, range.last);
  return range;
}

JalaliDatePickerModel::JalaliDatePickerModel(JalaliDateRange range, QDate today)
    : range_(range), today_(today), selected_(toJalali(range.initial)), visible_(monthOf(range.initial)) {}

// Compares months, not dates, so the month holding the first date can be shown even if its early
// days are out of range.
bool JalaliDatePickerModel::canShowPrevious() const { return visible_ > monthOf(range_.first); }

bool JalaliDatePickerModel::canShowNext() const { return visible_ < monthOf(range_.last); }

bool JalaliDatePickerModel::showPrevious() {
  if (!canShowPrevious()) return false;
  visible_ = visible_.previous();
  return true;
}

bool JalaliDatePickerModel::showNext() {
  if (!canShowNext()) return false;
  visible_ = visible_.next();
  return true;
}

bool JalaliDatePickerModel::isSelectable(int day) const {
  const JalaliMonthGrid g = grid();
  if (day < 1 || day > g.length) return false;
  return range_.contains(g.dateOf(day));
}

bool JalaliDatePickerModel::select(int day) {
  if (!isSelectable(day)) return false;
  selected_ = {visible_.year, visible_.month, day};
  return true;
}

bool JalaliDatePickerModel::selectDate(QDate date) {
  if (!date.isValid() || !range_.contains(date)) return false;
  selected_ = toJalali(date);
  // Unlike select, the date may lie in another month, so the view follows it.
  visible_ = monthOf(date);
  return true;
}

bool JalaliDatePickerModel::isSelected(int day) const {
  return selected_.year == visible_.year && selected_.month == visible_.month && selected_.day == day;
}

bool JalaliDatePickerModel::isToday(int day) const { return grid().dateOf(day) == today_; }

QString JalaliDatePickerModel::monthTitle() const {
  return jalaliMonthName(visible_.month) + QLatin1Char(' ') + persian(visible_.year);
}

QString JalaliDatePickerModel::selectedText() const {
  return persian(selected_.day) + QLatin1Char(' ') + jalaliMonthName(selected_.month) + QLatin1Char(' ') +
         persian(selected_.year);
}

}  // namespace brivel
