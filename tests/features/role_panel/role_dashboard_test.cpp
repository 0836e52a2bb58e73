/*
 * Tests the money sums, 30-day chart, transaction list, setup checklist and hint texts of the
 * three role panels. One set of reserves from window() feeds both data.figures() and
 * financeFromReserves(), which must agree that 500 is settled and 210 payable, so editing a
 * reserve shifts the expected numbers of two tests. Loops over rolePanels() index parallel arrays
 * of Persian labels and therefore depend on the order clinic, coach, groomer.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include <cstdlib>
#include <ctime>

#include "app/core/utils/dates.h"
#include "app/features/role_panel/domain/role_dashboard.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::json;
using test::tehran;

// Goes through RoleReserve::fromJson, so absent keys take that parser's defaults. The rows below
// depend on it: id 9 has no paymentPrice and counts 0 in the price total.
RoleReserve reserve(const RolePanelDescriptor& d, const char* fields) { return RoleReserve::fromJson(d, json(fields)); }

// Today is 19 December in Tehran, half an hour after midnight: still the 18th in UTC, so a
// figure read in UTC days puts today's reserves on the wrong day.
QList<RoleReserve> window(const RolePanelDescriptor& d) {
  // A wrongly included row shows in the sums: the cancelled id 7 would lift the income from 710 to
  // 1710. Ids 2 and 3 sit on either side of the chart's edge, 29 and 30 days before today. Id 9 is
  // written in UTC, where 21:00 on the 18th is 00:30 on the 19th in Tehran.
  return {
      reserve(d, R"({"id": 1, "status": 2, "doDate": "2026-12-19T08:00:00", "providerShare": 100, "siteShare": 10, "paymentPrice": 110,
                     "permitted": true, "reserveCode": "A", "bookerName": "سارا",
                     "items": [{"serviceName": "ویزیت"}, {"serviceName": ""}, {"serviceName": "ویزیت"}, {"serviceName": "واکسن"}]})"),
      reserve(d, R"({"id": 2, "status": 2, "doDate": "2026-11-20T23:50:00", "providerShare": 200, "siteShare": 20, "paymentPrice": 220, "reserveCode": "B"})"),
      reserve(d, R"({"id": 3, "status": 2, "doDate": "2026-11-19T12:00:00", "providerShare": 400, "siteShare": 40, "paymentPrice": 440,
                     "permitted": true, "reserveCode": "C"})"),
      reserve(d, R"({"id": 4, "status": 1, "ownerDecision": 0, "doDate": "2026-12-20T10:00:00", "providerShare": 50})"),
      reserve(d, R"({"id": 5, "status": 1, "ownerDecision": 2, "doDate": "2026-12-19T23:30:00", "providerShare": 30})"),
      reserve(d, R"({"id": 6, "status": 1, "ownerDecision": 1, "mode": 37, "doDate": "2026-12-19T00:10:00", "providerShare": 70})"),
      reserve(d, R"({"id": 7, "status": 2, "isCancel": true, "doDate": "2026-12-19T09:00:00", "providerShare": 1000, "paymentPrice": 1000})"),
      reserve(d, R"({"id": 8, "status": 0, "ownerDecision": 1, "doDate": "2026-12-19T09:00:00", "providerShare": 900})"),
      reserve(d, R"({"id": 9, "status": 2, "doDate": "2026-12-18T21:00:00Z", "providerShare": 10, "siteShare": 1, "reserveCode": "I"})"),
      reserve(d, R"({"id": 10, "status": 5, "doDate": "2026-12-19T11:00:00"})"),
      reserve(d, R"({"id": 11, "status": 1, "ownerDecision": 0})"),
  };
}

// Sets the time zone for one scope and restores the old one on exit, also when a failed ASSERT
// returns early. TZ belongs to the whole process, so a leftover value would reach later tests.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ZoneScope() {
    // A null value means TZ was not set before. Writing it back as an empty string would leave the
    // variable present, which is not the same state.
    if (old_.isNull()) qunsetenv("TZ");
    else qputenv("TZ", old_);
    tzset();
  }

 private:
  QByteArray old_;
};

TEST(RoleDashboardFigures, EveryFigureAndTheThirtySlotsInEitherZone) {
  // The same expectations hold in both zones because days are counted in Tehran time, even where
  // the process's local date is still the 18th.
  for (const char* zone : {"UTC", "Asia/Tehran"}) {
    ZoneScope scope(zone);
    const test::ManualClock clock(tehran(2026, 12, 19, 0, 30));
    for (const RolePanelDescriptor* d : rolePanels()) {
      SCOPED_TRACE(std::string(zone) + " " + test::roleName(*d));
      RoleDashboardData data;
      data.descriptor = d;
      data.reserves = window(*d);
      const QDate today = tehranToday(clock);
      ASSERT_EQ(today, QDate(2026, 12, 19));
      const RoleDashboardFigures f = data.figures(today);
      EXPECT_EQ(f.totalIncome, 710) << "done and not cancelled: 1, 2, 3 and 9";
      // Done rows flagged permitted: 100 + 400 from ids 1 and 3. The done rows without the flag,
      // 200 + 10 from ids 2 and 9, make up payable.
      EXPECT_EQ(f.settled, 500);
      EXPECT_EQ(f.payable, 210);
      EXPECT_EQ(f.payable + f.settled, f.totalIncome);
      EXPECT_EQ(f.upcomingIncome, 80) << "paid and approved, not done: 4 (tomorrow) and 5";
      EXPECT_EQ(f.todayCount, 3) << "5, 6 and 10: not done, dated today";
      ASSERT_EQ(f.dailyCounts.size(), kDashboardDays);
      QList<double> slots(kDashboardDays, 0.0);
      slots[0] = 1;   // 29 days ago, late in the evening
      slots[29] = 5;  // 1 (done), 5, 6, 9 (UTC evening before) and 10
      EXPECT_EQ(f.dailyCounts, slots) << "30 days ago, tomorrow, cancelled, unpaid and undated are in no slot";
    }
  }
  // No reserves: every figure 0 and an empty chart.
  const RoleDashboardFigures none = dashboardFigures({}, QDate(2026, 12, 19));
  EXPECT_EQ(none.totalIncome + none.settled + none.payable + none.upcomingIncome, 0);
  EXPECT_EQ(none.todayCount, 0);
  EXPECT_EQ(none.dailyCounts, QList<double>(kDashboardDays, 0.0));
}

// A 23-hour day (a zone's clock change inside the window) moves no reserve to another slot.
TEST(RoleDashboardFigures, SlotsCountCalendarDays) {
  // Berlin moves its clocks forward on 28 March 2027, so the 29 days from midnight on 1 March to
  // midnight on 30 March last 695 hours, not 696. Whole 24-hour steps would give 28 and put the
  // first reserve in slot 1 instead of slot 0.
  ZoneScope scope("Europe/Berlin");
  const RolePanelDescriptor& d = clinicPanel();
  const QList<RoleReserve> reserves{reserve(d, R"({"id": 1, "status": 1, "ownerDecision": 0, "doDate": "2027-03-01T00:05:00"})"),
                                    reserve(d, R"({"id": 2, "status": 1, "ownerDecision": 0, "doDate": "2027-03-30T23:55:00"})")};
  const RoleDashboardFigures f = dashboardFigures(reserves, QDate(2027, 3, 30));
  EXPECT_EQ(f.dailyCounts.first(), 1);
  EXPECT_EQ(f.dailyCounts.last(), 1);
}

TEST(FinanceFromReserves, DoneReservesNewestFirstWithTheRolesLabels) {
  const QString kinds[] = {QStringLiteral("کلینیک"), QStringLiteral("مربیگری"), QStringLiteral("گرومینگ")};
  const FinanceLabels labels[] = {FinanceLabels::clinic, FinanceLabels::trainer, FinanceLabels::groomer};
  int i = 0;
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const FinanceData data = financeFromReserves(*d, window(*d));
    EXPECT_EQ(data.itemCount, 4);
    EXPECT_EQ(data.totalIncome, 770) << "the unpaid-for cancelled one is left out; a reserve without a price counts 0";
    EXPECT_EQ(data.siteShare, 71);
    EXPECT_EQ(data.settledAmount, 500);
    EXPECT_EQ(data.payableAmount, 210);
    // Stays 0 although 210 is payable: reserves alone do not fill the balance, cards, settlements
    // or chart.
    EXPECT_EQ(data.availableBalance, 0);
    EXPECT_TRUE(data.bankCards.isEmpty() && data.settlements.isEmpty() && data.chartSeries.isEmpty() && data.breakdown.isEmpty());
    QStringList codes;
    for (const FinanceTransaction& t : data.transactions) {
      codes.append(t.code);
      EXPECT_EQ(t.kindLabel, kinds[i]);
      EXPECT_EQ(t.statusLabel, QStringLiteral("انجام شده"));
      EXPECT_FALSE(t.isPansion || t.isSchool);
    }
    // Sorted by doDate, not left in the input order A, B, C, I. Reserve I, at 00:30 Tehran time on
    // the 19th, falls between A at 08:00 that day and B in November.
    EXPECT_EQ(codes, (QStringList{"A", "I", "B", "C"}));
    const FinanceTransaction& first = data.transactions.first();
    EXPECT_EQ(first.customerName, QStringLiteral("سارا"));
    // The four item names ویزیت, empty, ویزیت, واکسن become two: blanks and repeats are dropped,
    // the first appearance sets the order, and a Persian comma joins them.
    EXPECT_EQ(first.description, QStringLiteral("ویزیت، واکسن"));
    EXPECT_TRUE(first.settled);
    EXPECT_FALSE(data.transactions.at(1).settled);
    EXPECT_EQ(first.totalAmount, 110);
    EXPECT_EQ(first.siteShare, 10);
    EXPECT_EQ(first.providerShare, 100);
    EXPECT_EQ(roleDashboardTexts(*d).labels, labels[i]);
    EXPECT_FALSE(roleDashboardTexts(*d).labels.showSettlement);
    ++i;
  }
  EXPECT_EQ(financeFromReserves(clinicPanel(), {}), FinanceData{});
}

// Builds the checklist input from flags. approvedService matters only when services is true,
// because otherwise the list stays empty. Whether the profile was confirmed is not part of this
// data and goes to setupChecklist() separately.
RoleDashboardData checklistData(const RolePanelDescriptor& d, const char* profile, bool services, bool approvedService, bool hours) {
  RoleDashboardData data;
  data.descriptor = &d;
  data.profile = RoleProfile::fromJson(d, json(profile));
  if (services) {
    RoleService s;
    s.approved = approvedService;
    data.services = {s};
  }
  data.hasHours = hours;
  return data;
}

TEST(RoleSetupChecklist, StepsBadgeHintAndNextAction) {
  // The first three profiles have an address and a location and differ only in approved and
  // active. The bare one has neither, so its profile step stays open even though its case passes
  // confirmed as true.
  const char* ready = R"({"id": 1, "approved": true, "active": true, "addressValue": "تهران", "location": {"x": 51.4, "y": 35.7}})";
  const char* inactive = R"({"id": 1, "approved": true, "active": false, "addressValue": "تهران", "location": {"x": 51.4, "y": 35.7}})";
  const char* waiting = R"({"id": 1, "approved": false, "active": false, "addressValue": "تهران", "location": {"x": 51.4, "y": 35.7}})";
  const char* bare = R"({"id": 1})";
  struct Case {
    const char* name;
    const char* profile;
    bool confirmed, services, approvedService, hours;
    int done;
    bool hidden, readyHint;
    RoleSetupAction next;
  };
  // The profile step needs both content and confirmation; the last step needs an approved profile
  // and an approved service. Without services two steps therefore stay open and 2 are done. With
  // all four done, an active profile hides the list and an inactive one gets readyHint. A pending
  // approval leaves the user nothing to do, so next is none.
  const Case cases[] = {
      {"never confirmed", ready, false, true, true, true, 3, false, false, RoleSetupAction::editProfile},
      {"all done and active", ready, true, true, true, true, 4, true, false, RoleSetupAction::none},
      {"all done, inactive", inactive, true, true, true, true, 4, false, true, RoleSetupAction::none},
      {"only the approval open", waiting, true, true, true, true, 3, false, false, RoleSetupAction::none},
      {"service not approved", ready, true, true, false, true, 3, false, false, RoleSetupAction::none},
      {"no hours", ready, true, true, true, false, 3, false, false, RoleSetupAction::schedule},
      {"no services", ready, true, false, false, true, 2, false, false, RoleSetupAction::addService},
      {"nothing yet", bare, true, false, false, false, 0, false, false, RoleSetupAction::editProfile},
  };
  const QString profileSteps[] = {QStringLiteral("مشخصات کلینیک"), QStringLiteral("مشخصات مربی"), QStringLiteral("مشخصات آرایشگاه")};
  int role = 0;
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + " " + c.name);
      const RoleSetupChecklist list = setupChecklist(checklistData(*d, c.profile, c.services, c.approvedService, c.hours), c.confirmed);
      ASSERT_EQ(list.steps.size(), 4);
      EXPECT_EQ(list.steps[0].title, profileSteps[role]);
      EXPECT_EQ(list.doneCount, c.done);
      EXPECT_EQ(list.hidden, c.hidden);
      EXPECT_EQ(list.readyHint, c.readyHint);
      // next is an optional index into steps. An empty one counts as none here, as does a step
      // whose action is none.
      EXPECT_EQ(list.next ? list.steps[*list.next].action : RoleSetupAction::none, c.next);
      // Compares two booleans: the last step shows the reviewed subtitle exactly when the service
      // is approved, even if the profile is still waiting and the step is not done.
      EXPECT_EQ(list.steps[3].subtitle == roleDashboardTexts(*d).reviewedStep, c.approvedService);
    }
    const RoleSetupChecklist open = setupChecklist(checklistData(*d, ready, true, true, true), false);
    EXPECT_EQ(open.steps[*open.next].actionLabel, QStringLiteral("ورود و بازبینی مشخصات"));
    ++role;
  }
}

TEST(RoleDashboardTexts, HintsAndRating) {
  struct Case {
    const RolePanelDescriptor* d;
    const char* waiting;
    const char* inactive;
  };
  // The inactive hints quote the title of the role's profile step in the checklist, so the two
  // texts have to change together.
  const Case cases[] = {
      {&clinicPanel(), "کلینیک شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود.",
       "کلینیک غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات کلینیک» فعالش کنید."},
      {&coachPanel(), "مربی شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود.",
       "مربی غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات مربی» فعالش کنید."},
      {&groomerPanel(), "آرایشگاه شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود.",
       "آرایشگاه غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات آرایشگاه» فعالش کنید."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::roleName(*c.d));
    EXPECT_EQ(approvalHint(*c.d, RoleProfile::fromJson(*c.d, json(R"({"approved": false, "active": true})"))), QString::fromUtf8(c.waiting));
    EXPECT_EQ(approvalHint(*c.d, RoleProfile::fromJson(*c.d, json(R"({"approved": true, "active": false})"))), QString::fromUtf8(c.inactive));
    EXPECT_EQ(approvalHint(*c.d, RoleProfile::fromJson(*c.d, json(R"({"approved": true, "active": true})"))), QString());
    // With no ratings counted, the average of 4.5 is ignored and a dash is shown; with three, 4 is
    // printed with one decimal in Persian digits.
    EXPECT_EQ(ratingText(RoleProfile::fromJson(*c.d, json(R"({"rateAvg": 4.5, "rateCount": 0})"))), QStringLiteral("—"));
    EXPECT_EQ(ratingText(RoleProfile::fromJson(*c.d, json(R"({"rateAvg": 4, "rateCount": 3})"))), QStringLiteral("۴٫۰"));
  }
}

}  // namespace
}  // namespace brivel
