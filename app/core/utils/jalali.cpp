#include "app/core/utils/jalali.h"

#include <QCalendar>
#include <QStringList>

namespace brivel {
namespace {

// Looking the calendar up by system goes through Qt's registry; do it once.
const QCalendar& jalaliCalendar() {
  static const QCalendar calendar(QCalendar::System::Jalali);
  return calendar;
}

void appendPadded(QString& out, int value, int width) {
  const QString digits = QString::number(value);
  for (qsizetype i = digits.size(); i < width; ++i) out += QLatin1Char('0');
  out += digits;
}

}  // namespace

JalaliDate toJalali(QDate date) {
  if (!date.isValid()) return {};
  const QCalendar::YearMonthDay parts = jalaliCalendar().partsFromDate(date);
  if (!parts.isValid()) return {};
  return {parts.year, parts.month, parts.day};
}

QDate fromJalali(const JalaliDate& date) {
  return jalaliCalendar().dateFromParts(date.year, date.month, date.day);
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
  const QDate start = fromJalali({year, 1, 1});
  const QDate next = fromJalali({year + 1, 1, 1});
  return start.isValid() && next.isValid() && start.daysTo(next) == 366 ? 30 : 29;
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
