/*
 * Checks how a role's reserves are split into filter chips with counts, an urgent section and a
 * list for today, and which message and badges the day's summary gives. Reserves are built from
 * small JSON texts with RoleReserve::fromJson, so a field left out takes the reader's default. The
 * moment is a fixed argument, and the rows' dates are chosen around it. The expected counts and id
 * lists follow from the nine rows of mixed(), so a changed row means working them out again.
 */
#include <gtest/gtest.h>

#include "app/features/role_panel/domain/role_reserve_list.h"
#include "tests/features/role_panel/role_panel_test_support.h"

namespace brivel {
namespace {

using test::tehran;

// Noon in Tehran. On the rows' dates 09:00 is already past, 17:00 is still ahead and 2026-12-18 is
// another day. The tests pass this moment on wherever one is needed, so the result doesn't hang on
// when they run.
const QDateTime kNow = tehran(2026, 12, 19, 12, 0);

// Text that isn't valid JSON would give an empty object here, and with it a reserve of defaults
// instead of an error.
RoleReserve reserve(const RolePanelDescriptor& d, const QString& fields) {
  return RoleReserve::fromJson(d, QJsonDocument::fromJson(fields.toUtf8()).object());
}

// One of each case the filters tell apart, for a role.
QList<RoleReserve> mixed(const RolePanelDescriptor& d) {
  QList<RoleReserve> out;
  const char* rows[] = {
      R"({"id": 1, "status": 0, "ownerDecision": 1, "doDate": "2026-12-19T13:00:00"})",                        // unpaid
      R"({"id": 2, "status": 1, "ownerDecision": 1, "mode": 37, "doDate": "2026-12-19T15:00:00",
          "ownerApprovalDeadline": "2026-12-19T12:30:00"})",                                                    // urgent online
      R"({"id": 3, "status": 1, "ownerDecision": 1, "mode": 38, "doDate": "2026-12-20T10:00:00"})",            // waiting
      R"({"id": 4, "status": 1, "ownerDecision": 0, "doDate": "2026-12-19T09:00:00", "assigneeUserId": 5})",   // approved, past
      R"({"id": 5, "status": 1, "ownerDecision": 0, "doDate": "2026-12-19T17:00:00"})",                        // approved, later
      R"({"id": 6, "status": 2, "ownerDecision": 0, "doDate": "2026-12-19T08:00:00", "completedAt": "2026-12-19T08:40:00"})",
      R"({"id": 7, "status": 1, "ownerDecision": 3, "isCancel": true, "doDate": "2026-12-19T11:00:00"})",      // rejected
      R"({"id": 8, "status": 1, "ownerDecision": 0, "completedAt": "2026-12-18T10:00:00", "doDate": "2026-12-18T09:00:00"})",
      R"({"id": 9, "status": 1, "ownerDecision": 0, "doDate": "2026-12-17T10:00:00", "endDate": "2026-12-22T10:00:00",
          "dailyPrice": 100000, "stayDays": 5, "assigneeUserId": 5})",                                         // a stay under way
  };
  for (const char* row : rows) out.append(reserve(d, QString::fromUtf8(row)));
  return out;
}

TEST(RoleReserveLists, ChipsCountTheWholeListAndUrgentOnesStandApart) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    QList<RoleReserve> all = mixed(*d);
    // The expected order of the listed ids comes from this sort: id 3 on 20 December stands before
    // id 2 on 19 December.
    sortReservesNewestFirst(all);
    const RoleReserveLists lists = deriveReserveLists(*d, all, RoleReserveFilter::waiting, false, kNow, kNow.date());
    QList<RoleReserveFilter> filters = reserveFilters(*d);
    // all, waiting, approved, done, closed, unassigned (+ resident): the urgent reserve counts as waiting.
    QList<int> counts{9, 2, 4, 1, 1, 3};
    // Of the nine rows, 2 and 3 wait, 4, 5, 8 and 9 are approved, 6 is done and 7 is closed;
    // unpaid row 1 is in none of these and counts under all. Row 8 has a completion time but
    // status 1, so it is approved and not done. Row 9 runs from 17 to 22 December with the fixed
    // moment inside it, which makes it the one resident.
    if (d->trainingBoarding) counts.append(1);
    EXPECT_EQ(lists.filters, filters);
    EXPECT_EQ(lists.counts, counts);
    EXPECT_EQ(firstFilterFor(all, kNow), RoleReserveFilter::waiting);
    // Both waiting reserves count as pending, whether or not a role shows one of them as urgent.
    EXPECT_EQ(pendingCountOf(all), 2);
    QList<qint64> listed;
    for (const RoleReserve& r : lists.listed) listed.append(r.id);
    // Row 2 is online and waiting, with its approval deadline half an hour after the fixed moment.
    // For a role with online consultation it moves out of the list into the urgent section, so the
    // chip says 2 while the list holds one.
    if (d->onlineConsultation) {
      ASSERT_EQ(lists.urgent.size(), 1);
      EXPECT_EQ(lists.urgent.first().id, 2);
      EXPECT_EQ(listed, QList<qint64>{3});
    } else {
      // No urgent section: the online-looking reserve is listed with the others.
      EXPECT_TRUE(lists.urgent.isEmpty());
      EXPECT_EQ(listed, (QList<qint64>{3, 2}));
    }
    // Today: waiting, approved and done ones of the day, earliest first; unpaid and closed are out.
    const RoleReserveLists today = deriveReserveLists(*d, all, RoleReserveFilter::all, true, kNow, kNow.date());
    QList<qint64> todayIds;
    for (const RoleReserve& r : today.today) todayIds.append(r.id);
    // By start time: 08:00, 09:00, 15:00, 17:00. Row 9's stay covers this day but began on the
    // 17th, so it isn't among them.
    EXPECT_EQ(todayIds, (QList<qint64>{6, 4, 2, 5}));
    // The urgent reserve is taken out of the list here too, which leaves three of the day's four.
    EXPECT_EQ(today.listed.size(), d->onlineConsultation ? 3 : 4);
  }
}

TEST(RoleReserveLists, ResidentChipOnlyWhileAStayIsUnderWayAndUnassignedEndsWithCompletion) {
  const RolePanelDescriptor& coach = coachPanel();
  // This stay runs from 25 to 27 December, wholly after the fixed moment, so it brings no resident
  // chip although the role has one.
  const QList<RoleReserve> none{reserve(coach, R"({"id": 1, "status": 1, "doDate": "2026-12-25T10:00:00", "endDate": "2026-12-27T10:00:00", "dailyPrice": 1, "stayDays": 2})")};
  EXPECT_FALSE(deriveReserveLists(coach, none, RoleReserveFilter::all, false, kNow, kNow.date()).filters.contains(RoleReserveFilter::resident));
  const RoleReserve open = reserve(coach, R"({"id": 2, "status": 1, "doDate": "2026-12-25T10:00:00"})");
  // Status is still 1; the completion time alone takes the reserve out of the unassigned ones.
  const RoleReserve completed = reserve(coach, R"({"id": 3, "status": 1, "doDate": "2026-12-25T10:00:00", "completedAt": "2026-12-25T11:00:00"})");
  EXPECT_TRUE(reserveMatches(RoleReserveFilter::unassigned, open, kNow));
  EXPECT_FALSE(reserveMatches(RoleReserveFilter::unassigned, completed, kNow));
  // A reserve belongs to closed and not to waiting once it is rejected, though its status is the
  // same 1 a waiting reserve has.
  const RoleReserve rejected = reserve(groomerPanel(), R"({"id": 4, "status": 1, "ownerDecision": 3, "isCancel": true})");
  EXPECT_TRUE(reserveMatches(RoleReserveFilter::closed, rejected, kNow));
  EXPECT_FALSE(reserveMatches(RoleReserveFilter::waiting, rejected, kNow));
}

TEST(RoleTodaySummary, MessagesAndBadges) {
  const RolePanelDescriptor& d = clinicPanel();
  const auto day = [&](std::initializer_list<const char*> rows) {
    QList<RoleReserve> out;
    for (const char* row : rows) out.append(reserve(d, QString::fromUtf8(row)));
    return out;
  };
  struct Case {
    const char* name;
    QList<RoleReserve> today;
    const char* message;
    TodayTone tone;
    QStringList badges;
  };
  // The message speaks for the most pressing group: waiting in amber, then approved in blue, then
  // all done in green. Badges name only groups that aren't empty, so the last case has two badges
  // while its message mentions just the waiting one. With approved reserves at 09:00 and 16:30
  // both still count as remaining, but the hour named is 16:30, the first one after noon; with
  // only the 09:00 one no hour is named.
  const Case cases[] = {
      {"nothing today", {}, "امروز نوبتی در برنامه‌تان نیست.", TodayTone::grey, {}},
      {"one waiting", day({R"({"id": 1, "status": 1, "ownerDecision": 1, "doDate": "2026-12-19T15:00:00"})"}), "۱ نوبت امروز منتظر تأیید شماست.",
       TodayTone::amber, {"منتظر تأیید ۱"}},
      {"two approved, the next later",
       day({R"({"id": 1, "status": 1, "doDate": "2026-12-19T09:00:00"})", R"({"id": 2, "status": 1, "doDate": "2026-12-19T16:30:00"})"}),
       "۲ نوبت امروز مانده است؛ بعدی ساعت ۱۶:۳۰.", TodayTone::blue, {"تأییدشده ۲"}},
      {"approved, all past", day({R"({"id": 1, "status": 1, "doDate": "2026-12-19T09:00:00"})"}), "۱ نوبت امروز مانده است.", TodayTone::blue,
       {"تأییدشده ۱"}},
      {"all done", day({R"({"id": 1, "status": 2, "doDate": "2026-12-19T09:00:00"})"}), "همه‌ی نوبت‌های امروز انجام شد. خسته نباشید!", TodayTone::green,
       {"انجام‌شده ۱"}},
      {"waiting counts among the remaining",
       day({R"({"id": 1, "status": 1, "ownerDecision": 1, "doDate": "2026-12-19T08:00:00"})", R"({"id": 2, "status": 1, "doDate": "2026-12-19T09:00:00"})",
            R"({"id": 3, "status": 1, "doDate": "2026-12-19T18:00:00"})"}),
       "۱ نوبت امروز منتظر تأیید شماست.", TodayTone::amber, {"منتظر تأیید ۱", "تأییدشده ۲"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoleTodaySummaryData s = todaySummary(c.today, kNow);
    EXPECT_EQ(s.message, QString::fromUtf8(c.message));
    EXPECT_EQ(s.tone, c.tone);
    QStringList badges;
    for (const auto& [text, tone] : s.badges) badges.append(text);
    EXPECT_EQ(badges, c.badges);
  }
}

}  // namespace
}  // namespace brivel
