// The weekly working hours of a clinic, trainer or groomer as rules without widgets: the day
// names, the sort every list is kept in, the minutes of a clock text, new and quick-filled
// ranges, and the check of a whole week before it is sent.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

// Saturday (1) to Friday (7); a day outside them has no name of its own.
inline constexpr int kRoleWeekDays = 7;
std::optional<QString> roleWeekDayName(qint64 weekDayId);
// The name a message uses: the day's, else "شماره‌ی <n>" in Persian digits.
QString roleWeekDayLabel(qint64 weekDayId);

// Minutes since midnight of "HH:mm": hours (0 when not a number) times 60, plus the minutes when
// they are a number.
int roleClockMinutes(const QString& text);
// By day, then by the start text.
bool roleRangeBefore(const RoleTimeRange& a, const RoleTimeRange& b);
// In that order; equal ranges keep theirs.
void sortRoleWeek(QList<RoleTimeRange>& ranges);
// A new range: 09:00 to 18:00, capacity 1, active.
RoleTimeRange newRoleRange(qint64 weekDayId);
// Saturday to Wednesday, 09:00 to 18:00 each.
QList<RoleTimeRange> quickFilledRoleWeek();
// "HH:mm" of a picked hour and minute.
QString roleClockText(int hour, int minute);
// The hour and minute a picker starts at: 9 and 0 where the text has no number.
std::pair<int, int> rolePickerStart(const QString& text);

// The first problem of a sorted week, or none: a range that does not end after it starts, then,
// day by day, a range starting before the previous one of its day ends (touching ranges pass).
// A range of a day outside 1..7 is checked like the others and named by its number.
std::optional<QString> validateRoleWeek(const QList<RoleTimeRange>& ranges);

}  // namespace brivel
