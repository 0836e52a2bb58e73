/*
 * Turns one loaded list of reserves into the parts the page draws, without reading a clock: the
 * time and the day come in as arguments. One private matching rule serves the public filter test,
 * the chip counts and the listed rows, so a chip's number follows the same rule as its list. The
 * main derivation walks the reserves once, works out each state once, then sorts its today and
 * urgent lists. The day's summary is made for that today list and relies on its order and its
 * three states.
 */
#include "app/features/role_panel/domain/role_reserve_list.h"

#include <algorithm>

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

QString reserveFilterLabel(RoleReserveFilter filter) {
  switch (filter) {
    case RoleReserveFilter::all: return QStringLiteral("همه");
    case RoleReserveFilter::waiting: return QStringLiteral("منتظر تأیید");
    case RoleReserveFilter::approved: return QStringLiteral("تأییدشده");
    case RoleReserveFilter::done: return QStringLiteral("انجام‌شده");
    case RoleReserveFilter::closed: return QStringLiteral("لغو و رد");
    case RoleReserveFilter::unassigned: return QStringLiteral("بدون پرسنل");
    case RoleReserveFilter::resident: return QStringLiteral("در پانسیون");
  }
  return {};
}

// The order here is the order of the chips, and deriveReserveLists ties its counts to it by index.
QList<RoleReserveFilter> reserveFilters(const RolePanelDescriptor& descriptor) {
  QList<RoleReserveFilter> out{RoleReserveFilter::all,  RoleReserveFilter::waiting, RoleReserveFilter::approved,
                               RoleReserveFilter::done, RoleReserveFilter::closed,  RoleReserveFilter::unassigned};
  if (descriptor.trainingBoarding) out.append(RoleReserveFilter::resident);
  return out;
}

namespace {

// The filter's rule with the reserve's state already derived (a build derives it once).
bool matchesIn(RoleReserveFilter filter, const RoleReserve& r, RoleReserveState state, const QDateTime& now) {
  // Filters overlap, so their counts need not add up to the total. A paid reserve awaiting a
  // decision with no assignee counts under all, waiting and unassigned; an unpaid one that isn't
  // cancelled matches only all among the state filters.
  switch (filter) {
    case RoleReserveFilter::all: return true;
    case RoleReserveFilter::waiting: return state == RoleReserveState::waiting;
    case RoleReserveFilter::approved: return state == RoleReserveState::approved;
    case RoleReserveFilter::done: return state == RoleReserveState::done;
    // The cancel flag alone covers three states, since deriveReserveState makes every cancelled
    // reserve rejected, expired or cancelled.
    case RoleReserveFilter::closed: return r.isCancel;
    case RoleReserveFilter::unassigned: return r.status == 1 && !r.isCancel && !r.completedAt && r.assigneeUserId == 0;
    case RoleReserveFilter::resident: return r.isResident(now);
  }
  return false;
}

}  // namespace

bool reserveMatches(RoleReserveFilter filter, const RoleReserve& r, const QDateTime& now) { return matchesIn(filter, r, r.state(), now); }

void sortReservesNewestFirst(QList<RoleReserve>& reserves) {
  std::stable_sort(reserves.begin(), reserves.end(), [](const RoleReserve& a, const RoleReserve& b) {
    // Settles missing dates before the dereference below. Two undated reserves compare as equal,
    // which keeps the ordering valid for the sort and leaves them in loaded order.
    if (!a.doDate || !b.doDate) return a.doDate.has_value() && !b.doDate.has_value();
    return *a.doDate > *b.doDate;
  });
}

int pendingCountOf(const QList<RoleReserve>& reserves) {
  return int(std::count_if(reserves.begin(), reserves.end(), [](const RoleReserve& r) { return r.canDecide(); }));
}

RoleReserveFilter firstFilterFor(const QList<RoleReserve>& reserves, const QDateTime& now) {
  const bool waiting = std::any_of(reserves.begin(), reserves.end(), [&](const RoleReserve& r) { return reserveMatches(RoleReserveFilter::waiting, r, now); });
  return waiting ? RoleReserveFilter::waiting : RoleReserveFilter::all;
}

RoleReserveLists deriveReserveLists(const RolePanelDescriptor& descriptor, const QList<RoleReserve>& reserves, RoleReserveFilter filter,
                                    bool todayView, const QDateTime& now, const QDate& today) {
  RoleReserveLists out;
  const QList<RoleReserveFilter> offered = reserveFilters(descriptor);
  // Slot i belongs to offered[i]; both loops over the filters depend on that pairing.
  QList<int> counts(offered.size(), 0);
  const bool urgentApart = descriptor.onlineConsultation;
  // One allocation per list: growing a list of reserves copies them over and over.
  if (!todayView) out.listed.reserve(reserves.size());
  for (const RoleReserve& r : reserves) {
    const RoleReserveState state = r.state();
    for (int i = 0; i < offered.size(); ++i)
      if (matchesIn(offered[i], r, state, now)) ++counts[i];
    // Same test as isOnlineUrgent, but reusing the state derived above. A role without online
    // consultation has no urgent reserves, so its online ones stay in the listed rows.
    const bool urgent = urgentApart && state == RoleReserveState::waiting && r.mode == kModeOnline;
    // isOn is false without a date, so every reserve in today has a doDate; the sort below
    // dereferences it unchecked.
    if (r.isOn(today) && (state == RoleReserveState::waiting || state == RoleReserveState::approved || state == RoleReserveState::done))
      out.today.append(r);
    if (urgent) out.urgent.append(r);
    if (!todayView && !urgent && matchesIn(filter, r, state, now)) out.listed.append(r);
  }
  for (int i = 0; i < offered.size(); ++i) {
    // Filter and count are skipped or appended together, so the two output lists stay aligned. A
    // trainer with no resident pet gets six chips, not seven.
    if (offered[i] == RoleReserveFilter::resident && counts[i] == 0) continue;
    out.filters.append(offered[i]);
    out.counts.append(counts[i]);
  }
  // Must run before the today view copies these rows into listed, which takes over this
  // earliest-first order.
  std::stable_sort(out.today.begin(), out.today.end(), [](const RoleReserve& a, const RoleReserve& b) { return *a.doDate < *b.doDate; });
  // With a 10:00 deadline on one reserve and only a 09:30 doDate on another, the second comes
  // first. A reserve with neither goes last.
  const auto deadline = [](const RoleReserve& r) { return r.ownerApprovalDeadline ? r.ownerApprovalDeadline : r.doDate; };
  std::stable_sort(out.urgent.begin(), out.urgent.end(), [&](const RoleReserve& a, const RoleReserve& b) {
    const std::optional<QDateTime> x = deadline(a), y = deadline(b);
    if (!x || !y) return x.has_value() && !y.has_value();
    return *x < *y;
  });
  // The urgent ones stand at the top already; a role without online consultation lists them.
  if (todayView)
    for (const RoleReserve& r : out.today)
      if (!(urgentApart && r.isOnlineUrgent())) out.listed.append(r);
  return out;
}

QString reserveClock(const QDateTime& at) { return toPersianDigits(formatTehranTime(at)); }

// Expects the today list of deriveReserveLists: earliest first, holding only waiting, approved and
// done reserves.
RoleTodaySummaryData todaySummary(const QList<RoleReserve>& today, const QDateTime& now) {
  RoleTodaySummaryData s;
  s.total = int(today.size());
  const RoleReserve* next = nullptr;
  for (const RoleReserve& r : today) {
    if (r.canDecide()) ++s.waiting;
    if (r.state() == RoleReserveState::done) {
      ++s.done;
      continue;
    }
    ++s.remaining;
    // The first hit is the soonest because the list is sorted. At 12:00, open reserves at 11:00
    // and 15:00 give two remaining, with 15:00 as the next one.
    if (!next && r.doDate && *r.doDate >= now) next = &r;
  }
  if (s.total == 0) {
    s.message = QStringLiteral("امروز نوبتی در برنامه‌تان نیست.");
    s.tone = TodayTone::grey;
    return s;
  }
  // Waiting outranks remaining, since a waiting reserve is counted in both.
  if (s.waiting > 0) {
    s.message = faNumber(s.waiting) + QStringLiteral(" نوبت امروز منتظر تأیید شماست.");
    s.tone = TodayTone::amber;
  } else if (s.remaining > 0) {
    // When every open reserve's time has passed there is no next one, and the sentence ends after
    // the count.
    s.message = faNumber(s.remaining) + QStringLiteral(" نوبت امروز مانده است") +
                (next ? QStringLiteral("؛ بعدی ساعت ") + reserveClock(*next->doDate) + QStringLiteral(".") : QStringLiteral("."));
    s.tone = TodayTone::blue;
  } else {
    s.message = QStringLiteral("همه‌ی نوبت‌های امروز انجام شد. خسته نباشید!");
    s.tone = TodayTone::green;
  }
  if (s.waiting > 0) s.badges.append({QStringLiteral("منتظر تأیید ") + faNumber(s.waiting), TodayTone::amber});
  // Remaining less waiting leaves the approved. Five reserves with two waiting and one done have
  // four remaining, so this badge says two.
  if (s.remaining - s.waiting > 0) s.badges.append({QStringLiteral("تأییدشده ") + faNumber(s.remaining - s.waiting), TodayTone::blue});
  if (s.done > 0) s.badges.append({QStringLiteral("انجام‌شده ") + faNumber(s.done), TodayTone::green});
  return s;
}

}  // namespace brivel
