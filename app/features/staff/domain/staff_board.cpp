/*
 * Derives what the staff pages show from the reserve list and a given time, without changing the
 * list or reading a clock. The rules on whether a reserve can be completed, joined or chatted
 * about come from the reserve itself; here they are combined into counters, filters and groups.
 * Some results keep the order of the input, so callers should pass it newest first, while plans
 * for today and for coming calls are sorted again, earliest first.
 */
#include "app/features/staff/domain/staff_board.h"

#include <algorithm>

#include "app/core/utils/dates.h"

namespace brivel {

namespace {

void earliestFirst(QList<StaffReserve>& reserves) {
  std::stable_sort(reserves.begin(), reserves.end(), [](const StaffReserve& a, const StaffReserve& b) {
    // A dated reserve goes before an undated one, and two undated ones compare as equal, so the
    // stable sort leaves them in their incoming order.
    if (!a.doDate || !b.doDate) return a.doDate.has_value() && !b.doDate.has_value();
    return *a.doDate < *b.doDate;
  });
}

}  // namespace

QList<StaffReserve> staffTodayOf(const QList<StaffReserve>& all, const QDateTime& now) {
  QList<StaffReserve> today;
  for (const StaffReserve& r : all)
    if (!r.isCancel && r.isToday(now)) today.append(r);
  earliestFirst(today);
  return today;
}

StaffDashboardSets staffDashboardSets(const QList<StaffReserve>& all, const QDateTime& now) {
  StaffDashboardSets sets;
  sets.all = all;
  sets.today = staffTodayOf(all, now);
  const QDateTime monthAgo = now.addSecs(-30LL * 24 * 3600);
  const QDate today = tehranDate(now);
  for (const StaffReserve& r : all) {
    if (r.isCancel) continue;
    if (r.status == 1) ++sets.open;
    if (r.canComplete(now)) ++sets.ready;
    if (r.status == 1 && r.ownerDecision == 1) ++sets.waiting;
    if (r.status == 2) {
      // A done reserve without a completion time is placed by its appointment date; with neither,
      // it is not counted.
      const std::optional<QDateTime> at = r.completedAt ? r.completedAt : r.doDate;
      if (at && *at >= monthAgo) ++sets.completed;
    }
    // Compares days as well as instants, so a paid online reserve for 09:00 today still counts at
    // 15:00.
    if (r.canChat() && r.status == 1 && r.doDate && (tehranDate(*r.doDate) >= today || *r.doDate > now)) ++sets.onlineAhead;
  }
  return sets;
}

QList<double> staffDailyCounts(const QList<StaffReserve>& reserves, const QDateTime& now) {
  QList<double> counts(30, 0.0);
  // Thirty days including today: 29 days ago is bucket 0 and today is bucket 29. Later days give
  // 30 or more, older ones a negative number, and both are skipped below.
  const QDate start = tehranDate(now).addDays(-29);
  for (const StaffReserve& r : reserves) {
    if (r.isCancel || !r.doDate) continue;
    const qint64 bucket = start.daysTo(tehranDate(*r.doDate));
    if (bucket >= 0 && bucket < 30) counts[bucket] += 1;
  }
  return counts;
}

QString staffFilterLabel(StaffFilter filter) {
  switch (filter) {
    case StaffFilter::all: return QStringLiteral("همه");
    case StaffFilter::ready: return QStringLiteral("آماده‌ی تکمیل");
    case StaffFilter::waiting: return QStringLiteral("منتظر تأیید مالک");
    case StaffFilter::done: return QStringLiteral("تکمیل‌شده");
    case StaffFilter::closed: return QStringLiteral("لغو و رد");
  }
  return {};
}

// The filters may overlap: a paid reserve whose owner decision is still 1 matches only "waiting"
// besides "all", but a done one with decision 3 matches both "done" and "closed". A cancelled
// reserve is found only under "all" and "closed".
bool staffFilterMatches(StaffFilter filter, const StaffReserve& r, const QDateTime& now) {
  switch (filter) {
    case StaffFilter::all: return true;
    case StaffFilter::ready: return r.canComplete(now);
    case StaffFilter::waiting: return !r.isCancel && r.status == 1 && r.ownerDecision == 1;
    case StaffFilter::done: return r.status == 2 && !r.isCancel;
    case StaffFilter::closed: return r.isCancel || r.ownerDecision == 3 || r.ownerDecision == 4;
  }
  return false;
}

bool staffMatchesQuery(const StaffReserve& r, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  for (const QString* field : {&r.bookerName, &r.bookerMobile, &r.reserveCode, &r.petName, &r.serviceName})
    if (field->contains(q, Qt::CaseSensitive)) return true;
  return false;
}

// The filter is ignored when today's plan is asked for; the search applies in both cases.
QList<StaffReserve> staffListed(const QList<StaffReserve>& all, bool today, StaffFilter filter, const QString& query, const QDateTime& now) {
  QList<StaffReserve> listed;
  if (today) {
    listed = staffTodayOf(all, now);
  } else {
    for (const StaffReserve& r : all)
      if (staffFilterMatches(filter, r, now)) listed.append(r);
  }
  QList<StaffReserve> shown;
  for (const StaffReserve& r : listed)
    if (staffMatchesQuery(r, query)) shown.append(r);
  return shown;
}

StaffOnlineGroups staffOnlineGroups(const QList<StaffReserve>& all, const QDateTime& now) {
  StaffOnlineGroups groups;
  QList<StaffReserve> ahead;
  for (const StaffReserve& r : all) {
    if (r.mode != 37 || r.kind == StaffKind::groomer || r.isCancel) continue;
    if (r.status == 1) ahead.append(r);
    else if (r.status == 2 && groups.done.size() < 10) groups.done.append(r);
  }
  // Sorted before the split, so both groups inherit the order.
  earliestFirst(ahead);
  groups.aheadCount = int(ahead.size());
  for (const StaffReserve& r : ahead) (r.canJoinCall(now) ? groups.joinable : groups.ahead).append(r);
  return groups;
}

}  // namespace brivel
