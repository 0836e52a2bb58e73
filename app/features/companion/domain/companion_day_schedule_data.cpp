/*
 * Turns schedule statuses into ids, names and Persian labels, and works out the schedule's clock,
 * its day and pet ages. The id lookup goes back through dayScheduleStatusId, so both directions
 * share one formula. The clock functions prefer serverNow and fall back to the local clock without
 * it.
 */
#include "app/features/companion/domain/companion_day_schedule_data.h"

#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"

namespace brivel {

// Ids follow the enum's order from 1 (upcoming) to 5 (cancelled), so reordering the enumerators
// would change them.
int dayScheduleStatusId(DayScheduleStatus status) { return int(status) + 1; }

QString dayScheduleStatusName(DayScheduleStatus status) {
  switch (status) {
    case DayScheduleStatus::upcoming:
      return QStringLiteral("upcoming");
    case DayScheduleStatus::now:
      return QStringLiteral("now");
    case DayScheduleStatus::done:
      return QStringLiteral("done");
    case DayScheduleStatus::missed:
      return QStringLiteral("missed");
    case DayScheduleStatus::cancelled:
      break;
  }
  return QStringLiteral("cancelled");
}

QString dayScheduleStatusLabel(DayScheduleStatus status) {
  switch (status) {
    case DayScheduleStatus::upcoming:
      return QStringLiteral("نرسیده");
    case DayScheduleStatus::now:
      return QStringLiteral("الان");
    case DayScheduleStatus::done:
      return QStringLiteral("انجام\u200cشده");
    case DayScheduleStatus::missed:
      return QStringLiteral("از دست رفته");
    case DayScheduleStatus::cancelled:
      break;
  }
  return QStringLiteral("لغو شده");
}

DayScheduleStatus dayScheduleStatusFromId(qint64 id) {
  for (DayScheduleStatus status : kDayScheduleStatuses)
    if (dayScheduleStatusId(status) == id) return status;
  return DayScheduleStatus::upcoming;
}

QString DayScheduleItem::timeRange() const {
  if (endTime.isEmpty()) return startTime;
  return startTime + QStringLiteral(" – ") + endTime;
}

QDateTime DaySchedule::now(const Clock& clock) const {
  const QDateTime local = clock.now();
  if (!serverNow) return local;
  // With serverNow 10:00 and receivedAt 09:57, a local 10:02 gives 10:05; a constant offset
  // between the clocks cancels out.
  return serverNow->addMSecs(receivedAt.msecsTo(local));
}

// Uses serverNow as received, not the running now().
bool DaySchedule::isToday(const Clock& clock) const { return date.date() == (serverNow ? serverNow->date() : tehranToday(clock)); }

QString petAgeLabel(qint64 months) {
  // 14 months gives 1 year and 2 months; 24 drops the months part.
  if (months < 1) return {};
  const qint64 years = months / 12;
  const qint64 rest = months % 12;
  if (years == 0) return QString::number(rest) + QStringLiteral(" ماه");
  if (rest == 0) return QString::number(years) + QStringLiteral(" سال");
  return QString::number(years) + QStringLiteral(" سال و ") + QString::number(rest) + QStringLiteral(" ماه");
}

}  // namespace brivel
