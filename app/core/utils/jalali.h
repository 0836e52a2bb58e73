// The one place that talks to Qt's Jalali calendar.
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

}  // namespace brivel
