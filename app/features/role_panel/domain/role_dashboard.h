// The figures of a role panel's home page and finance page, computed on the device from the
// loaded reserves (there is no figures endpoint), and the sentences of those two pages per role.
//
// Calendar days are Tehran's (the back end's wall clock), counted with QDate::daysTo, so neither
// the machine's zone nor a 23- or 25-hour day moves a reserve to another slot.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "app/core/finance/finance_data.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

inline constexpr int kDashboardDays = 30;

// The sentences of the dashboard and the finance page that name the role, stored whole per role.
struct RoleDashboardTexts {
  QString profileStep;       // the checklist's first step and the hints' «…» ("مشخصات مربی")
  QString reviewedStep;      // the approval step once a service is approved
  QString setupTitle;        // "راه‌اندازی مربی"
  QString setupLine;         // under the setup title
  QString readyHint;         // every step done, the profile inactive
  QString waitingApproval;   // the profile is not approved yet
  QString inactive;          // approved, not active
  QString financeFailed;     // the finance page's load failed
  QString financeCategory;   // the ledger rows' kind label
  FinanceLabels labels;      // the shared finance dashboard's set
};

const RoleDashboardTexts& roleDashboardTexts(const RolePanelDescriptor& descriptor);

struct RoleDashboardFigures {
  double totalIncome = 0;     // the share of the done reserves
  double settled = 0;         // of which the platform has paid out
  double payable = 0;         // totalIncome - settled
  double upcomingIncome = 0;  // paid, approved, not done yet
  int todayCount = 0;         // not done, dated today
  QList<double> dailyCounts;  // kDashboardDays slots, the last one today
};

// One pass over `reserves`; `today` is Tehran's date.
RoleDashboardFigures dashboardFigures(const QList<RoleReserve>& reserves, const QDate& today);

// The reserve's Tehran calendar day; invalid without a date.
QDate tehranDayOfReserve(const RoleReserve& reserve);

// The income tab's data: the done reserves (status 2, not cancelled), newest date first, their
// sums and one ledger row each; no cards, banks or settlements (the page adds the cards).
FinanceData financeFromReserves(const RolePanelDescriptor& descriptor, const QList<RoleReserve>& reserves);

// One step of the setup checklist.
enum class RoleSetupAction { none, editProfile, addService, schedule };

struct RoleSetupStep {
  QString title;
  QString subtitle;
  bool done = false;
  QString actionLabel;  // empty without an action
  RoleSetupAction action = RoleSetupAction::none;
};

struct RoleSetupChecklist {
  QList<RoleSetupStep> steps;
  int doneCount = 0;
  bool hidden = false;     // every step done and the profile active
  bool readyHint = false;  // every step done, the profile inactive
  // The first open step with an action; none when only the approval is open.
  std::optional<int> next;
};

RoleSetupChecklist setupChecklist(const RoleDashboardData& data, bool confirmed);

// The approval hint by the profile; empty when approved and active.
QString approvalHint(const RolePanelDescriptor& descriptor, const RoleProfile& profile);

// "امتیاز": the rate with one decimal, "—" while nobody has rated.
QString ratingText(const RoleProfile& profile);

}  // namespace brivel
