/*
 * Works on a week of clock ranges held as plain text. Clock texts are split and turned into
 * minutes on demand, the sort puts ranges in day and start order, and the check walks that order
 * comparing neighbours, so sortRoleWeek has to run before validateRoleWeek. Nothing here keeps
 * state beyond a fixed table of names.
 */
#include "app/features/role_panel/domain/role_week.h"

#include <algorithm>

#include "app/core/utils/digits.h"

namespace brivel {

namespace {

// Empty or non-numeric text gives nullopt rather than 0, so each caller picks its own fallback.
std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<QString> roleWeekDayName(qint64 weekDayId) {
  static const QStringList names{QStringLiteral("شنبه"),     QStringLiteral("یکشنبه"),  QStringLiteral("دوشنبه"), QStringLiteral("سه‌شنبه"),
                                 QStringLiteral("چهارشنبه"), QStringLiteral("پنج‌شنبه"), QStringLiteral("جمعه")};
  // Tested before the cast and the list access, so an id of 0 or 8 returns nothing instead of
  // indexing outside the table.
  if (weekDayId < 1 || weekDayId > kRoleWeekDays) return std::nullopt;
  return names.at(int(weekDayId - 1));
}

QString roleWeekDayLabel(qint64 weekDayId) {
  return roleWeekDayName(weekDayId).value_or(QStringLiteral("شماره‌ی ") + toPersianDigits(QString::number(weekDayId)));
}

// Only the first two parts count: "09:30" gives 9 * 60 + 30 = 570, "18" gives 1080 and "x:15"
// gives 15.
int roleClockMinutes(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  const int hours = wholeNumber(parts.value(0)).value_or(0);
  const int minutes = parts.size() >= 2 ? wholeNumber(parts.at(1)).value_or(0) : 0;
  return hours * 60 + minutes;
}

// Starts compare as text, which matches clock order as long as hours are zero-padded, as
// roleClockText writes them.
bool roleRangeBefore(const RoleTimeRange& a, const RoleTimeRange& b) {
  if (a.weekDayId != b.weekDayId) return a.weekDayId < b.weekDayId;
  return a.start < b.start;
}

void sortRoleWeek(QList<RoleTimeRange>& ranges) { std::stable_sort(ranges.begin(), ranges.end(), roleRangeBefore); }

RoleTimeRange newRoleRange(qint64 weekDayId) {
  RoleTimeRange range;
  range.weekDayId = weekDayId;
  range.start = QStringLiteral("09:00");
  range.end = QStringLiteral("18:00");
  range.capacity = 1;
  range.active = true;
  return range;
}

QList<RoleTimeRange> quickFilledRoleWeek() {
  QList<RoleTimeRange> week;
  for (qint64 day = 1; day <= 5; ++day) week.append(newRoleRange(day));
  return week;
}

QString roleClockText(int hour, int minute) {
  return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

std::pair<int, int> rolePickerStart(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  const int hour = wholeNumber(parts.value(0)).value_or(9);
  const int minute = parts.size() >= 2 ? wholeNumber(parts.at(1)).value_or(0) : 0;
  return {hour, minute};
}

std::optional<QString> validateRoleWeek(const QList<RoleTimeRange>& ranges) {
  for (const RoleTimeRange& range : ranges)
    if (roleClockMinutes(range.start) >= roleClockMinutes(range.end))
      return QStringLiteral("در روز ") + roleWeekDayLabel(range.weekDayId) + QStringLiteral(" ساعت پایان باید بعد از شروع باشد.");
  // The days in the order they first appear of the sorted list: 1 to 7, then any other.
  QList<qint64> days;
  for (const RoleTimeRange& range : ranges)
    if (!days.contains(range.weekDayId)) days.append(range.weekDayId);
  // Days inside 1 to 7 come first, each group ascending: 9, 3, 0, 1 becomes 1, 3, 0, 9.
  std::stable_sort(days.begin(), days.end(), [](qint64 a, qint64 b) {
    const bool aIn = a >= 1 && a <= kRoleWeekDays, bIn = b >= 1 && b <= kRoleWeekDays;
    if (aIn != bIn) return aIn;
    return a < b;
  });
  for (qint64 day : days) {
    std::optional<int> previousEnd;
    for (const RoleTimeRange& range : ranges) {
      if (range.weekDayId != day) continue;
      // Only the directly preceding range of the day is compared, hence the need for sorted input.
      // 09:00 to 12:00 followed by 12:00 to 15:00 passes because 720 < 720 is false.
      if (previousEnd && roleClockMinutes(range.start) < *previousEnd)
        return QStringLiteral("در روز ") + roleWeekDayLabel(day) + QStringLiteral(" دو بازه روی هم افتاده‌اند.");
      previousEnd = roleClockMinutes(range.end);
    }
  }
  return std::nullopt;
}

}  // namespace brivel
