#include "app/core/utils/jalali.h"

#include <QCalendar>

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

}  // namespace brivel
