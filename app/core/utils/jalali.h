// The Jalali (Persian solar) calendar: the one place that converts civil dates to it and back.
#pragma once

#include <QDate>
#include <QString>

namespace brivel {

struct JalaliDate {
  int year = 0;
  int month = 0;  // 1 = Farvardin
  int day = 0;
  bool isValid() const { return year != 0; }
  friend bool operator==(const JalaliDate&, const JalaliDate&) = default;
};

// The Jalali date of a civil (Gregorian) date; an invalid result for an invalid date.
JalaliDate toJalali(QDate date);

// The civil date of a Jalali date; an invalid QDate when the Jalali date does not exist.
QDate fromJalali(const JalaliDate& date);

// "yyyy/mm/dd" zero-padded, Latin digits; empty for an invalid date.
QString jalaliDateText(QDate date);

// Days in a Jalali month: 31 for months 1 to 6, 30 for 7 to 11; Esfand has 30 in a year of 366
// days (counted between the civil dates of two consecutive 1 Farvardin) and 29 otherwise.
// 0 for a month outside 1 to 12.
int jalaliMonthLength(int year, int month);

// The Persian name of month 1 (فروردین) to 12 (اسفند); empty otherwise.
QString jalaliMonthName(int month);

// The weekday counted from Saturday, as Iranian calendars start the week: Saturday 0 … Friday 6.
int weekdayFromSaturday(QDate date);

}  // namespace brivel
