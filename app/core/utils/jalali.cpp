#include "app/core/utils/jalali.h"

#include <QStringList>

#include <array>
#include <limits>

namespace brivel {
namespace {

// The arithmetic Persian calendar with its 33-year leap cycle (eight leap years in every 33),
// which agrees with the astronomical calendar over the years this app meets. Qt's Jalali
// calendar follows another leap rule and is one day ahead from 2058-03-20 to 2059-03-20 and
// from 2091-03-20 to 2092-03-19.
constexpr qint64 kEpoch = 1948320;  // Julian day of 1 Farvardin of year 1
constexpr std::array<int, 12> kDaysBeforeMonth{0, 31, 62, 93, 124, 155, 186, 216, 246, 276, 306, 336};

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from the epoch to 1 Farvardin of `year`.
qint64 yearStart(qint64 year) { return 365 * (year - 1) + floorDiv(8 * year + 21, 33); }

bool isLeap(qint64 year) { return yearStart(year + 1) - yearStart(year) == 366; }

void appendPadded(QString& out, int value, int width) {
  // Digits written into a small buffer, not a string of their own per part.
  char digits[12];
  int n = 0;
  unsigned v = unsigned(value);  // never negative here
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < width; ++i) out += QLatin1Char('0');
  while (n > 0) out += QLatin1Char(digits[--n]);
}

}  // namespace

JalaliDate toJalali(QDate date) {
  if (!date.isValid()) return {};
  const qint64 days = date.toJulianDay() - kEpoch;
  qint64 year = 1 + floorDiv(33 * days + 3, 12053);
  // The estimate can be one year off near a year's edge.
  if (days < yearStart(year)) --year;
  if (days >= yearStart(year + 1)) ++year;
  const int dayOfYear = int(days - yearStart(year));
  const int month = dayOfYear < 216 ? dayOfYear / 31 : (dayOfYear - 6) / 30;
  if (year < 1 || year > std::numeric_limits<int>::max()) return {};
  return {int(year), month + 1, dayOfYear - kDaysBeforeMonth[size_t(month)] + 1};
}

QDate fromJalali(const JalaliDate& date) {
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > jalaliMonthLength(date.year, date.month))
    return {};
  return QDate::fromJulianDay(kEpoch + yearStart(date.year) + kDaysBeforeMonth[size_t(date.month - 1)] + date.day - 1);
}

QString jalaliDateText(QDate date) {
  const JalaliDate j = toJalali(date);
  if (!j.isValid()) return {};
  QString out;
  out.reserve(10);
  appendPadded(out, j.year, 4);
  out += QLatin1Char('/');
  appendPadded(out, j.month, 2);
  out += QLatin1Char('/');
  appendPadded(out, j.day, 2);
  return out;
}

int jalaliMonthLength(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return isLeap(year) ? 30 : 29;
}

QString jalaliMonthName(int month) {
  static const QStringList names{
      QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"), QStringLiteral("تیر"),
      QStringLiteral("مرداد"),   QStringLiteral("شهریور"),   QStringLiteral("مهر"),   QStringLiteral("آبان"),
      QStringLiteral("آذر"),     QStringLiteral("دی"),       QStringLiteral("بهمن"),  QStringLiteral("اسفند")};
  return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

int weekdayFromSaturday(QDate date) {
  // QDate counts Monday 1 … Sunday 7; Saturday (6) becomes 0.
  return (date.dayOfWeek() + 1) % 7;
}

}  // namespace brivel
