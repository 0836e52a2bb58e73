// The date picker's rules without widgets: the range it opens with, the month on display, which
// days can be chosen, and the day grid of a Jalali month with weeks from Saturday.
#pragma once

#include <QDate>
#include <QString>

#include <compare>
#include <optional>

#include "app/core/utils/jalali.h"

namespace brivel {

struct JalaliMonth {
  int year = 0;
  int month = 1;  // 1 = Farvardin

  JalaliMonth previous() const;
  JalaliMonth next() const;
  friend auto operator<=>(const JalaliMonth&, const JalaliMonth&) = default;
};

// One month laid out in weeks of 7 columns, Saturday first.
struct JalaliMonthGrid {
  JalaliMonth month;
  int offset = 0;  // empty cells before day 1: its weekday from Saturday
  int length = 0;  // days in the month
  int rows = 0;    // whole weeks needed for offset + length

  static JalaliMonthGrid of(JalaliMonth month);
  // The day in cell `index` (row × 7 + column), or 0 for an empty cell.
  int dayAt(int index) const;
  // The civil date of `day` of this month.
  QDate dateOf(int day) const;
};

// The dates the picker opens with, all without a time of day.
struct JalaliDateRange {
  QDate first;
  QDate last;
  QDate initial;

  // First defaults to 1 January of today's year minus 5, last to 31 December of today's year
  // plus 5; the initial date (today by default) is moved into [first, last]. A last date before
  // the first is taken as the first, so the range is never empty.
  static JalaliDateRange resolve(QDate today, std::optional<QDate> first, std::optional<QDate> initial,
                                 std::optional<QDate> last);

  bool contains(QDate date) const { return date >= first && date <= last; }
};

// What the dialog shows and does, step by step.
class JalaliDatePickerModel {
 public:
  JalaliDatePickerModel(JalaliDateRange range, QDate today);

  const JalaliDateRange& range() const { return range_; }
  QDate today() const { return today_; }
  JalaliDate selected() const { return selected_; }
  QDate selectedDate() const { return fromJalali(selected_); }
  JalaliMonth visibleMonth() const { return visible_; }
  JalaliMonthGrid grid() const { return JalaliMonthGrid::of(visible_); }

  // While the visible month lies after the first date's month / before the last date's.
  bool canShowPrevious() const;
  bool canShowNext() const;
  // One month back or on; the chosen day stays. False (and nothing moves) at either end.
  bool showPrevious();
  bool showNext();

  // Whether `day` of the visible month lies within the range.
  bool isSelectable(int day) const;
  // Chooses `day` of the visible month; false (and nothing changes) when it is not selectable.
  bool select(int day);
  // Chooses `date` and shows its month; false (and nothing changes) outside the range.
  bool selectDate(QDate date);
  bool isSelected(int day) const;
  bool isToday(int day) const;

  // "مهر ۱۴۰۳": the visible month's name and year in Persian digits.
  QString monthTitle() const;
  // "۱۵ مهر ۱۴۰۳": the chosen day.
  QString selectedText() const;

 private:
  JalaliDateRange range_;
  QDate today_;
  JalaliDate selected_;
  JalaliMonth visible_;
};

}  // namespace brivel
