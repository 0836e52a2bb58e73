// What the staff pages show, as pure functions of the reserves and the time: the dashboard's sets
// and 30-day chart, the reserves page's filters and search, and the online page's groups.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "app/features/staff/domain/staff_reserve.h"

namespace brivel {

// The dashboard's sets of `all` (newest first) at `now`.
struct StaffDashboardSets {
  QList<StaffReserve> all;
  QList<StaffReserve> today;  // active, today, earliest first
  int open = 0;               // active, paid
  int ready = 0;              // active, completable
  int waiting = 0;            // active, paid, waiting for the owner
  int completed = 0;          // active, done within the last 30 days
  int onlineAhead = 0;        // active, chat-capable, paid, today or later
};
StaffDashboardSets staffDashboardSets(const QList<StaffReserve>& all, const QDateTime& now);

// Reserves per Tehran calendar day over the last 30 days, oldest first, today last; cancelled and
// undated reserves are not counted.
QList<double> staffDailyCounts(const QList<StaffReserve>& reserves, const QDateTime& now);

enum class StaffFilter { all, ready, waiting, done, closed };
inline constexpr StaffFilter kStaffFilters[] = {StaffFilter::all, StaffFilter::ready, StaffFilter::waiting, StaffFilter::done, StaffFilter::closed};
QString staffFilterLabel(StaffFilter filter);
bool staffFilterMatches(StaffFilter filter, const StaffReserve& reserve, const QDateTime& now);

// The search: an empty (trimmed) query matches all; else a plain substring of the booker's name or
// mobile, the code, the pet or the service.
bool staffMatchesQuery(const StaffReserve& reserve, const QString& query);

// Today's active reserves of `all`, earliest first.
QList<StaffReserve> staffTodayOf(const QList<StaffReserve>& all, const QDateTime& now);

// The reserves page's list: today's plan, or `all` by the filter; then the search.
QList<StaffReserve> staffListed(const QList<StaffReserve>& all, bool today, StaffFilter filter, const QString& query, const QDateTime& now);

// The online page: paid online reserves of clinics and trainers that are not cancelled.
struct StaffOnlineGroups {
  QList<StaffReserve> joinable;  // the call may be joined now, earliest first
  QList<StaffReserve> ahead;     // the other paid ones, earliest first
  int aheadCount = 0;            // joinable and the other paid ones together
  QList<StaffReserve> done;      // the ten newest done ones
};
StaffOnlineGroups staffOnlineGroups(const QList<StaffReserve>& all, const QDateTime& now);

}  // namespace brivel
