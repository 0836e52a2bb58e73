/*
 * Converts a store's weekly opening hours between JSON, minutes after midnight and display text,
 * and checks a week. Reading drops rows it cannot use and sorts the rest, but lets through
 * repeated days and reversed times; validateStoreWeek is what refuses those.
 */
#include "app/features/store/domain/store_working_hours.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "app/core/utils/digits.h"
#include "app/core/utils/json_read.h"

namespace brivel {

QJsonObject StoreWorkingDay::toJson() const {
  return QJsonObject{{QStringLiteral("dayOfWeek"), dayOfWeek},
                     {QStringLiteral("openTime"), formatHhmm(openMinutes)},
                     {QStringLiteral("closeTime"), formatHhmm(closeMinutes)}};
}

int storeWeekPosition(int dayOfWeek) {
  // A number not in the order makes find return end(), which gives 7 and so sorts last.
  const auto* at = std::find(kStoreWeekOrder.begin(), kStoreWeekOrder.end(), dayOfWeek);
  return int(at - kStoreWeekOrder.begin());
}

QString storeDayName(int dayOfWeek) {
  static const char16_t* const kNames[] = {u"یکشنبه", u"دوشنبه", u"سه‌شنبه", u"چهارشنبه", u"پنج‌شنبه", u"جمعه", u"شنبه"};
  // Must precede the array access, as the number is used directly as the index.
  if (dayOfWeek < 0 || dayOfWeek > 6) return {};
  return QString::fromUtf16(kNames[dayOfWeek]);
}

QString formatHhmm(int minutes) {
  // Floor and the shifted remainder keep the two parts consistent below zero: -30 gives hour -1
  // and minute 30. 540 gives 09:00.
  const int hours = int(std::floor(minutes / 60.0));
  const int rest = ((minutes % 60) + 60) % 60;
  return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

std::optional<int> parseHhmm(const QJsonValue& value) {
  static const QRegularExpression kClock(QStringLiteral("^([0-9]{1,2}):([0-9]{2})"));
  QString text;
  if (value.isString()) text = value.toString();
  else if (value.isDouble()) text = QString::number(value.toDouble());
  // Any value that is neither text nor number leaves the text empty, which cannot match. "8:30"
  // gives 8 * 60 + 30 = 510; "9:5" fails for want of a second minute digit.
  const QRegularExpressionMatch match = kClock.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const int hours = match.captured(1).toInt();
  const int minutes = match.captured(2).toInt();
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

QString faClock(int minutes) { return toPersianDigits(formatHhmm(minutes)); }

std::optional<QString> validateStoreWeek(const QList<StoreWorkingDay>& days) {
  QList<int> seen;
  for (const StoreWorkingDay& day : days) {
    if (day.dayOfWeek < 0 || day.dayOfWeek > 6 || seen.contains(day.dayOfWeek))
      return QStringLiteral("هر روز فقط یک بازه می‌تواند داشته باشد.");
    seen.append(day.dayOfWeek);
    // Open must be below close, so a range over midnight is refused: 22:00 to 02:00 is 1320
    // against 120. Together the three tests keep both times within 0..1439.
    if (day.openMinutes < 0 || day.closeMinutes > 1439 || day.openMinutes >= day.closeMinutes)
      return QStringLiteral("ساعت پایان ") + storeDayName(day.dayOfWeek) + QStringLiteral(" باید بعد از ساعت شروع و حداکثر ۲۳:۵۹ باشد.");
  }
  return std::nullopt;
}

QList<StoreWorkingDay> readStoreWeek(const QJsonValue& data) {
  const QJsonValue list = data.isObject() ? data.toObject().value(QLatin1StringView("list")) : data;
  QList<StoreWorkingDay> week;
  // toArray() gives an empty array for anything else, so unusable data reads as an empty week.
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) continue;
    const QJsonObject row = element.toObject();
    const std::optional<qint64> day = jsonInteger(row.value(QLatin1StringView("dayOfWeek")));
    // Checked while still 64 bits wide, before the cast to int below.
    if (!day || *day < 0 || *day > 6) continue;
    const std::optional<int> open = parseHhmm(row.value(QLatin1StringView("openTime")));
    const std::optional<int> close = parseHhmm(row.value(QLatin1StringView("closeTime")));
    if (!open || !close) continue;
    week.append(StoreWorkingDay{int(*day), *open, *close});
  }
  std::stable_sort(week.begin(), week.end(),
                   [](const StoreWorkingDay& a, const StoreWorkingDay& b) { return storeWeekPosition(a.dayOfWeek) < storeWeekPosition(b.dayOfWeek); });
  return week;
}

}  // namespace brivel
