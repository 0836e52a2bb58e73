/*
 * Checks how a staff reserve is read from a JSON row and how the desk's counts, filters and groups
 * are worked out from a list of reserves. The small builders turn a Tehran instant into the
 * zone-less text a row carries, so a built reserve goes through the real parser and its date has
 * to survive the round trip. The expected values are then taken against a fixed `now` handed to
 * the function under test, so results do not depend on the day of the run. The tests share no
 * data; one of them changes the process time zone and unsets it at its end.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

#include "app/core/utils/dates.h"
#include "app/features/staff/domain/staff_board.h"
#include "app/features/staff/domain/staff_reserve.h"

namespace brivel {
namespace {

// Seconds east of UTC: 3 h 30 min is 12600 s. A fixed offset gives the same instants whatever zone
// the machine is set to.
constexpr qint64 kTehran = 12600;

// A Tehran wall-clock instant.
QDateTime tehran(int y, int m, int d, int h = 12, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(int(kTehran))); }
// The text carries no offset on purpose, so the parser has to supply Tehran itself. Whole seconds
// survive the trip and milliseconds do not, which is why the test instants are built from hours
// and minutes.
QString wall(const QDateTime& at) { return at.toOffsetFromUtc(int(kTehran)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Goes through fromJson instead of setting fields, so each fixture also obeys the parsing rules.
// The id is filled in only when the row lacks one; rows built without an id therefore all share id
// 1.
StaffReserve reserve(QJsonObject row, StaffKind kind = StaffKind::clinic) {
  if (!row.contains(QStringLiteral("id"))) row.insert(QStringLiteral("id"), 1);
  return StaffReserve::fromJson(kind, row);
}

// The three inserts come after `extra` is taken in and overwrite equal keys: a doDate, status or
// ownerDecision inside `extra` is lost. Pass those through the parameters and use `extra` for
// other keys such as mode or isCancel.
StaffReserve at(const QDateTime& when, int status = 1, int decision = 0, StaffKind kind = StaffKind::clinic, QJsonObject extra = {}) {
  extra.insert(QStringLiteral("doDate"), wall(when));
  extra.insert(QStringLiteral("status"), status);
  extra.insert(QStringLiteral("ownerDecision"), decision);
  return reserve(extra, kind);
}

TEST(StaffReserve, ReadsTheRowAsTheDeskNeedsIt) {
  // Each odd value exercises one rule: padding around the code is trimmed, the text "null" counts
  // as no booker, "1" is read as a number, 2.9 is cut to 2 and not rounded, and mode may be an
  // object with an id or a bare number.
  const StaffReserve r = reserve({{"id", 7}, {"reserveCode", " R-7 "}, {"bookerName", "null"}, {"status", "1"}, {"ownerDecision", 2.9},
                                  {"isCancel", "true"}, {"mode", QJsonObject{{"id", 37}}}, {"doDate", "2026-12-19T10:00:00"},
                                  {"callEndDate", "garbage"}, {"completedAt", "2026-12-19T06:00:00Z"}, {"petName", "پاپی"}});
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.reserveCode, QStringLiteral("R-7"));
  EXPECT_EQ(r.bookerName, StaffReserve::kDefaultBooker);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.ownerDecision, 2);
  EXPECT_FALSE(r.isCancel) << "only the JSON value true cancels";
  EXPECT_EQ(r.mode, 37);
  EXPECT_EQ(reserve({{"mode", 37}}).mode, 37);
  // Must stop the test here, because the next check dereferences the optional.
  ASSERT_TRUE(r.doDate);
  EXPECT_EQ(*r.doDate, tehran(2026, 12, 19, 10)) << "no zone: Tehran wall clock";
  // 06:00 UTC plus 3 h 30 min is 09:30 in Tehran, so a row may mix zoned and zone-less dates and
  // both end up as comparable instants.
  EXPECT_EQ(*r.completedAt, tehran(2026, 12, 19, 9, 30)) << "Z: that instant";
  EXPECT_FALSE(r.callEndDate);
  EXPECT_EQ(r.raw.value(QStringLiteral("petName")).toString(), QStringLiteral("پاپی"));
  EXPECT_TRUE(reserve({{"isCancel", true}}).isCancel);
}

TEST(StaffReserve, GettersAtTheirEdges) {
  const QDateTime now = tehran(2026, 12, 19, 12);
  // The four flags are the expected isToday, canChat, canJoinCall and canComplete, in that order,
  // which is also the order of the literals in each row below.
  struct Case {
    const char* name;
    StaffReserve r;
    bool today, chat, join, complete;
  };
  const QJsonObject online{{"mode", 37}};
  // The rows sit on both sides of each limit. Completing needs a paid reserve whose time has
  // passed and an owner decision that lets it go ahead (0 and 2 do here, 1 and 3 do not). Joining
  // opens between 31 and 29 minutes before the start, and stays open two days later when no call
  // has ended. Chat depends on the online mode and the kind, not on the date, so an undated online
  // reserve can still chat.
  const Case cases[] = {
      {"paid, proceeding, past", at(now.addSecs(-60)), true, false, false, true},
      {"paid, waiting for the owner, past", at(now.addSecs(-3600), 1, 1), true, false, false, false},
      {"rejected", at(now.addSecs(-3600), 1, 3), true, false, false, false},
      {"unpaid", at(now.addSecs(-3600), 0, 0), true, false, false, false},
      {"later today", at(now.addSecs(3600)), true, false, false, false},
      {"tomorrow 00:10", at(tehran(2026, 12, 20, 0, 10)), false, false, false, false},
      {"online 29 minutes ahead", at(now.addSecs(29 * 60), 1, 0, StaffKind::coach, online), true, true, true, false},
      {"online 31 minutes ahead", at(now.addSecs(31 * 60), 1, 0, StaffKind::coach, online), true, true, false, false},
      {"online, owner pending", at(now.addSecs(10 * 60), 1, 1, StaffKind::clinic, online), true, true, false, false},
      {"online, call ended", at(now.addSecs(-60), 1, 0, StaffKind::clinic, {{"mode", 37}, {"callEndDate", wall(now)}}), true, true, false, true},
      {"online long past, no call", at(now.addSecs(-86400 * 2), 1, 2, StaffKind::clinic, online), false, true, true, true},
      {"groomer online mode", at(now.addSecs(60), 1, 0, StaffKind::groomer, online), true, false, false, false},
      {"cancelled", at(now.addSecs(-60), 1, 0, StaffKind::clinic, {{"isCancel", true}}), true, false, false, false},
      // No readable date: unknown, never "now".
      {"no date", reserve({{"status", 1}, {"mode", 37}}), false, true, false, false},
      {"unparsable date", reserve({{"status", 1}, {"doDate", "soon"}}), false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.isToday(now), c.today);
    EXPECT_EQ(c.r.canChat(), c.chat);
    EXPECT_EQ(c.r.canJoinCall(now), c.join);
    EXPECT_EQ(c.r.canComplete(now), c.complete);
  }
}

TEST(StaffBoard, DailyCountsFollowTehranCalendarDaysInAnyZone) {
  // The same instants are counted under three process zones. Code that used the local date instead
  // of Tehran's would pass in one zone and fail in another.
  for (const char* zone : {"UTC", "Asia/Tehran", "America/Los_Angeles"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // The C library keeps the zone it has already read, so changing the variable has no sure
    // effect until tzset() runs.
    tzset();
    struct Case {
      const char* name;
      QDateTime now;
    };
    // Year end, a month end, and a now just after Tehran midnight (the UTC date is the day before).
    const Case cases[] = {{"year start", tehran(2027, 1, 3, 9)}, {"month end", tehran(2026, 10, 31, 23, 50)}, {"after midnight", tehran(2026, 12, 19, 0, 20)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Taken from the Tehran calendar, as the code under test must do. For the "after midnight"
      // case, 00:20 on the 19th in Tehran is 20:50 on the 18th in UTC.
      const QDate today = tehranDate(c.now);
      // Seven rows around the edges of a 30-day window ending today. Today at 23:59 and 00:01
      // count, and so does the first minute of day -29. The last minute of day -30, the first
      // minute of tomorrow, the cancelled row and the undated row do not.
      QList<StaffReserve> list{at(tehran(today.year(), today.month(), today.day(), 23, 59)),
                               at(tehran(today.year(), today.month(), today.day(), 0, 1)),
                               at(QDateTime(today.addDays(-29), QTime(0, 0), QTimeZone(int(kTehran)))),
                               at(QDateTime(today.addDays(-30), QTime(23, 59), QTimeZone(int(kTehran)))),
                               at(QDateTime(today.addDays(1), QTime(0, 0), QTimeZone(int(kTehran)))),
                               at(c.now, 1, 0, StaffKind::clinic, {{"isCancel", true}}),
                               reserve({{"status", 1}})};
      const QList<double> counts = staffDailyCounts(list, c.now);
      // One entry for each day, oldest first. The size is asserted because first() and last() need
      // a list that is not empty.
      ASSERT_EQ(counts.size(), 30);
      EXPECT_EQ(counts.last(), 2) << "both ends of today, the cancelled one left out";
      EXPECT_EQ(counts.first(), 1) << "29 days ago counts, 30 does not";
      double sum = 0;
      for (double v : counts) sum += v;
      // 2 for today plus 1 for day -29. A row put on a wrong day inside the window would leave the
      // two end checks alone but raise this sum.
      EXPECT_EQ(sum, 3) << "tomorrow and the undated reserve count nowhere";
    }
  }
  // The environment belongs to the whole process, so tests that run later would otherwise inherit
  // the last zone of the loop.
  qunsetenv("TZ");
  tzset();
}

TEST(StaffBoard, DashboardSets) {
  const QDateTime now = tehran(2026, 12, 19, 12);
  const QJsonObject online{{"mode", 37}};
  // The done rows show which date decides: the first was due 10 days ago but completed 31 days ago
  // and is not counted, while the second has no completedAt and is counted by its doDate, 29 days
  // ago.
  QList<StaffReserve> all{
      at(now.addSecs(-3600)),                                                               // ready, today
      at(now.addSecs(3600), 1, 1),                                                          // waiting, today
      at(now.addSecs(-3600), 1, 0, StaffKind::clinic, {{"isCancel", true}}),                // cancelled today
      at(now.addSecs(-86400 * 10), 2, 0, StaffKind::clinic, {{"completedAt", wall(now.addSecs(-86400 * 31))}}),  // done 31 days ago
      at(now.addSecs(-86400 * 29), 2),                                                      // done, no completedAt, 29 days ago
      at(tehran(2026, 12, 19, 8), 1, 0, StaffKind::coach, online),                         // online earlier today: ahead
      at(tehran(2026, 12, 18, 20), 1, 0, StaffKind::coach, online),                        // online yesterday: not ahead
      reserve({{"status", 1}, {"ownerDecision", 0}}),                                       // undated
  };
  sortStaffReserves(all);
  EXPECT_FALSE(all.last().doDate) << "undated sorts last";
  const StaffDashboardSets sets = staffDashboardSets(all, now);
  // The reserves at 08:00, 11:00 and 13:00; the cancelled one at 11:00 is left out.
  EXPECT_EQ(sets.today.size(), 3);
  EXPECT_EQ(sets.today.first().doDate, tehran(2026, 12, 19, 8)) << "earliest first";
  // The unfinished, uncancelled rows: 11:00, 13:00, the two online ones and the undated one.
  // Having no date does not close a reserve.
  EXPECT_EQ(sets.open, 5);
  EXPECT_EQ(sets.ready, 3) << "the one ready now and the two past online reserves";
  EXPECT_EQ(sets.waiting, 1);
  EXPECT_EQ(sets.completed, 1);
  // An online reserve stays ahead for the whole of its Tehran day, so 08:00 today still counts at
  // noon while 20:00 yesterday does not.
  EXPECT_EQ(sets.onlineAhead, 1);
}

TEST(StaffBoard, FiltersSearchAndTodaysPlan) {
  const QDateTime now = tehran(2026, 12, 19, 12);
  const QList<StaffReserve> all{
      at(now.addSecs(-60), 1, 0, StaffKind::clinic, {{"bookerName", "سارا"}, {"reserveCode", "R-1"}}),
      at(now.addSecs(-60), 1, 3, StaffKind::clinic, {{"petName", "Rex"}}),
      at(now.addSecs(-86400), 2),
      at(now.addSecs(3600), 1, 1, StaffKind::clinic, {{"isCancel", true}}),
      at(now.addSecs(7200), 1, 1, StaffKind::clinic, {{"bookerMobile", "09121234567"}}),
  };
  struct Case {
    StaffFilter filter;
    int count;
  };
  // The four narrow filters add up to the five rows, 1 + 1 + 1 + 2. The closed pair is the one the
  // owner rejected (decision 3) and the cancelled one, whose waiting decision no longer matters.
  for (const Case& c : {Case{StaffFilter::all, 5}, Case{StaffFilter::ready, 1}, Case{StaffFilter::waiting, 1}, Case{StaffFilter::done, 1},
                        Case{StaffFilter::closed, 2}}) {
    SCOPED_TRACE(staffFilterLabel(c.filter).toStdString());
    // The second argument switches to today's plan; false lists by filter and search text.
    EXPECT_EQ(staffListed(all, false, c.filter, QString(), now).size(), c.count);
  }
  EXPECT_EQ(staffListed(all, false, StaffFilter::all, QStringLiteral(" 1234 "), now).size(), 1) << "trimmed substring of the mobile";
  EXPECT_EQ(staffListed(all, false, StaffFilter::all, QStringLiteral("rex"), now).size(), 0) << "letter case as typed";
  EXPECT_EQ(staffListed(all, false, StaffFilter::all, QStringLiteral("R-1"), now).size(), 1);
  // Today's plan ignores the filter, leaves out the cancelled one and keeps the search.
  EXPECT_EQ(staffListed(all, true, StaffFilter::done, QString(), now).size(), 3);
  EXPECT_EQ(staffListed(all, true, StaffFilter::done, QStringLiteral("سارا"), now).size(), 1);
}

TEST(StaffBoard, OnlineGroupsShowEachReserveOnce) {
  const QDateTime now = tehran(2026, 12, 19, 12);
  const QJsonObject online{{"mode", 37}};
  QList<StaffReserve> all{
      at(now.addSecs(20 * 60), 1, 0, StaffKind::clinic, online),  // joinable
      at(now.addSecs(20 * 60), 1, 1, StaffKind::clinic, online),  // ahead, owner pending
      at(now.addSecs(-3600), 1, 0, StaffKind::clinic, {{"mode", 37}, {"callEndDate", wall(now)}}),  // ahead, call over
      at(now.addSecs(20 * 60), 1, 0, StaffKind::groomer, online),  // never online
      at(now.addSecs(20 * 60), 1, 0, StaffKind::coach, {{"mode", 37}, {"isCancel", true}}),
      at(now.addSecs(20 * 60), 1, 0, StaffKind::coach),  // in person
  };
  // Eleven finished reserves, one more than the group keeps, dated 1 to 11 days back. The oldest
  // is the one that must drop out.
  for (int i = 0; i < 11; ++i) all.append(at(now.addSecs(-86400 * (i + 1)), 2, 0, StaffKind::coach, online));
  sortStaffReserves(all);
  const StaffOnlineGroups g = staffOnlineGroups(all, now);
  EXPECT_EQ(g.joinable.size(), 1);
  EXPECT_EQ(g.ahead.size(), 2);
  // The count covers the joinable reserve as well as the two listed under ahead, so it is 3
  // although that list holds 2.
  EXPECT_EQ(g.aheadCount, 3);
  ASSERT_EQ(g.done.size(), 10) << "the ten newest";
  EXPECT_EQ(g.done.first().doDate, now.addSecs(-86400));
}

}  // namespace
}  // namespace brivel
