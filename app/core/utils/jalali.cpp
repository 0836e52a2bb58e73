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

// Writes `value` (never negative) with at least `width` digits at `out`; answers the end.
char16_t* writePadded(char16_t* out, int value, int width) {
  char16_t digits[12];
  int n = 0;
  unsigned v = unsigned(value);
  do {
    digits[n++] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < width; ++i) *out++ = u'0';
  while (n > 0) *out++ = digits[--n];
  return out;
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
  // The digits written in place, the text made once, with room for a time after it (" | hh:mm"):
  // lists write thousands of these.
  constexpr qsizetype kDateMax = 10 + 1 + 2 + 1 + 2;  // a year of up to ten digits
  QString out(kDateMax + 8, Qt::Uninitialized);
  auto* begin = reinterpret_cast<char16_t*>(out.data());
  char16_t* at = writePadded(begin, j.year, 4);
  *at++ = u'/';
  at = writePadded(at, j.month, 2);
  *at++ = u'/';
  at = writePadded(at, j.day, 2);
  out.truncate(at - begin);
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
