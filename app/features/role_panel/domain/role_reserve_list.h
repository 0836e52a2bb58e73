// What the reserves page derives from one loaded list: the filters a role offers and their
// counts, today's programme with its summary, the online reserves waiting for an answer (shown
// apart at the top) and the reserves listed under the chosen view. Pure, so the page, its tests
// and its benchmark share it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/features/role_panel/domain/role_reserve.h"

namespace brivel {

enum class RoleReserveFilter { all, waiting, approved, done, closed, unassigned, resident };

QString reserveFilterLabel(RoleReserveFilter filter);
// The six every role has, then "resident" for a role with training boarding.
QList<RoleReserveFilter> reserveFilters(const RolePanelDescriptor& descriptor);
bool reserveMatches(RoleReserveFilter filter, const RoleReserve& reserve, const QDateTime& now);

// Newest doDate first; reserves without a date last.
void sortReservesNewestFirst(QList<RoleReserve>& reserves);
int pendingCountOf(const QList<RoleReserve>& reserves);
// Waiting unless nothing waits.
RoleReserveFilter firstFilterFor(const QList<RoleReserve>& reserves, const QDateTime& now);

struct RoleReserveLists {
  QList<RoleReserve> today;   // on `today`, waiting, approved or done; earliest first
  QList<RoleReserve> urgent;  // online and waiting; earliest deadline (else doDate) first
  QList<RoleReserve> listed;  // today's or the filter's, without the urgent ones, in loaded order
  QList<int> counts;          // per filter of `filters`, over the whole list
  QList<RoleReserveFilter> filters;  // the chips shown: "resident" only while one matches
};
// `now` and `today` are read once by the caller, so one build sees one time.
RoleReserveLists deriveReserveLists(const RolePanelDescriptor& descriptor, const QList<RoleReserve>& reserves, RoleReserveFilter filter,
                                    bool todayView, const QDateTime& now, const QDate& today);

// "HH:mm" of a reserve's Tehran wall clock in Persian digits, whatever the machine's zone.
QString reserveClock(const QDateTime& at);

enum class TodayTone { grey, amber, blue, green };

struct RoleTodaySummaryData {
  int total = 0;
  int waiting = 0;
  int remaining = 0;  // not done
  int done = 0;
  QString message;
  TodayTone tone = TodayTone::grey;
  // Badge texts with their tones, in order; none without a reserve today.
  QList<std::pair<QString, TodayTone>> badges;
};
RoleTodaySummaryData todaySummary(const QList<RoleReserve>& today, const QDateTime& now);

}  // namespace brivel
