/*
 * Derives the home page's figures, the finance page's data and the setup checklist from records
 * already loaded, sending no request. The sentences come from one table per role, chosen by
 * roleDashboardTexts, which the ledger, the checklist and the approval hint all use.
 * dashboardFigures and financeFromReserves each walk the reserves on their own but share one
 * meaning of done: status 2 and not cancelled. The current day is passed in by the caller and must
 * be Tehran's, as the reserves are placed by Tehran days.
 */
#include "app/features/role_panel/domain/role_dashboard.h"

#include <algorithm>

#include "app/core/utils/dates.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

namespace {

// The values are matched to the fields of RoleDashboardTexts by position. Nine of them are
// strings, so a swapped pair would still compile and show the wrong sentence.
RoleDashboardTexts clinicTexts() {
  return {QStringLiteral("مشخصات کلینیک"),
          QStringLiteral("کلینیک و خدمت‌ها بررسی شده‌اند"),
          QStringLiteral("راه‌اندازی کلینیک"),
          QStringLiteral("با این چند قدم، کلینیک‌تان برای رزرو آماده می‌شود."),
          QStringLiteral("همه‌چیز آماده است؛ از «مشخصات کلینیک» آن را فعال کنید تا مشتری‌ها ببینند."),
          QStringLiteral("کلینیک شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود."),
          QStringLiteral("کلینیک غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات کلینیک» فعالش کنید."),
          QStringLiteral("دریافت مالی کلینیک انجام نشد."),
          QStringLiteral("کلینیک"),
          FinanceLabels::clinic};
}

// The ledger category names the activity (coaching), while the other sentences name the coach.
RoleDashboardTexts coachTexts() {
  return {QStringLiteral("مشخصات مربی"),
          QStringLiteral("مربی و خدمت‌ها بررسی شده‌اند"),
          QStringLiteral("راه‌اندازی مربی"),
          QStringLiteral("با این چند قدم، مربی‌تان برای رزرو آماده می‌شود."),
          QStringLiteral("همه‌چیز آماده است؛ از «مشخصات مربی» آن را فعال کنید تا مشتری‌ها ببینند."),
          QStringLiteral("مربی شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود."),
          QStringLiteral("مربی غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات مربی» فعالش کنید."),
          QStringLiteral("دریافت مالی مربی انجام نشد."),
          QStringLiteral("مربیگری"),
          FinanceLabels::trainer};
}

// Here too the category is the activity, grooming, and the other sentences name the salon.
RoleDashboardTexts groomerTexts() {
  return {QStringLiteral("مشخصات آرایشگاه"),
          QStringLiteral("آرایشگاه و خدمت‌ها بررسی شده‌اند"),
          QStringLiteral("راه‌اندازی آرایشگاه"),
          QStringLiteral("با این چند قدم، آرایشگاه‌تان برای رزرو آماده می‌شود."),
          QStringLiteral("همه‌چیز آماده است؛ از «مشخصات آرایشگاه» آن را فعال کنید تا مشتری‌ها ببینند."),
          QStringLiteral("آرایشگاه شما در انتظار تأیید مدیر بریول است؛ تا آن زمان برای مشتری نمایش داده نمی‌شود."),
          QStringLiteral("آرایشگاه غیرفعال است و مشتری نمی‌بیند؛ از «مشخصات آرایشگاه» فعالش کنید."),
          QStringLiteral("دریافت مالی آرایشگاه انجام نشد."),
          QStringLiteral("گرومینگ"),
          FinanceLabels::groomer};
}

// Both tests are needed, as the status alone does not rule out a cancelled reserve.
// dashboardFigures applies the same rule by skipping cancelled reserves first; change both
// together or the two pages disagree.
bool isDone(const RoleReserve& r) { return r.status == 2 && !r.isCancel; }

}  // namespace

const RoleDashboardTexts& roleDashboardTexts(const RolePanelDescriptor& descriptor) {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const RoleDashboardTexts clinic = clinicTexts();
  static const RoleDashboardTexts coach = coachTexts();
  static const RoleDashboardTexts groomer = groomerTexts();
  switch (descriptor.role) {
    case RolePanelRole::coach: return coach;
    case RolePanelRole::groomer: return groomer;
    // Leaves the switch for the return below, which also serves a role value outside the enum.
    case RolePanelRole::clinic: break;
  }
  return clinic;
}

QDate tehranDayOfReserve(const RoleReserve& reserve) {
  // The instant is moved to Tehran's offset before its date is taken: at +03:30, 21:00 UTC on the
  // 4th is 00:30 on the 5th.
  return reserve.doDate ? reserve.doDate->toOffsetFromUtc(kTehranOffsetSeconds).date() : QDate();
}

RoleDashboardFigures dashboardFigures(const QList<RoleReserve>& reserves, const QDate& today) {
  RoleDashboardFigures f;
  f.dailyCounts = QList<double>(kDashboardDays, 0.0);
  // Today takes the last slot, so the first one lies 29 days back: for 30 June it is 1 June.
  const QDate first = today.addDays(-(kDashboardDays - 1));
  for (const RoleReserve& r : reserves) {
    if (r.isCancel || r.status < 1) continue;  // only live reserves count
    const bool done = r.status == 2;
    if (done) {
      f.totalIncome += r.providerShare;
      // Settled is a part of the total, not an addition to it: done shares of 100 (permitted) and
      // 60 give a total of 160, settled 100 and payable 60.
      if (r.permitted) f.settled += r.providerShare;
    } else if (r.status == 1 && r.state() == RoleReserveState::approved) {
      f.upcomingIncome += r.providerShare;
    }
    const QDate day = tehranDayOfReserve(r);
    // Checked after the sums, so an undated reserve still counts as income but falls on no day.
    if (!day.isValid()) continue;
    // Done reserves are left out of today's count but do enter the daily counts below.
    if (!done && day == today) ++f.todayCount;
    // Older days give a negative slot and future ones 30 or more; both are dropped. With today 30
    // June, 1 June is slot 0, 30 June slot 29 and 1 July is left out.
    const qint64 slot = first.daysTo(day);
    if (slot >= 0 && slot < kDashboardDays) f.dailyCounts[int(slot)] += 1;
  }
  f.payable = f.totalIncome - f.settled;
  return f;
}

bool RoleDashboardData::hasApprovedService() const {
  return std::any_of(services.begin(), services.end(), [](const RoleService& s) { return s.approved; });
}

RoleDashboardFigures RoleDashboardData::figures(const QDate& today) const { return dashboardFigures(reserves, today); }

FinanceData financeFromReserves(const RolePanelDescriptor& descriptor, const QList<RoleReserve>& reserves) {
  // Pointers into `reserves`, which outlives this function, so sorting moves no records.
  QList<const RoleReserve*> done;
  for (const RoleReserve& r : reserves)
    if (isDone(r)) done.append(&r);
  // Newest date first; undated ones last, in list order.
  std::stable_sort(done.begin(), done.end(), [](const RoleReserve* a, const RoleReserve* b) {
    // A dated reserve goes before an undated one, and two undated ones compare equal, which the
    // stable sort needs to keep their order. This branch also guards the dereference below.
    if (!a->doDate || !b->doDate) return a->doDate.has_value() && !b->doDate.has_value();
    return *a->doDate > *b->doDate;
  });
  const QString category = roleDashboardTexts(descriptor).financeCategory;
  const QString doneLabel = reserveStateLabel(RoleReserveState::done);
  FinanceData data;
  data.itemCount = int(done.size());
  data.transactions.reserve(done.size());
  for (const RoleReserve* r : done) {
    // The total here is the full payment price, while totalIncome in dashboardFigures sums the
    // provider's share; the two are not interchangeable.
    data.totalIncome += r->paymentPrice;
    // The provider's share goes to exactly one of settled and payable, by the same flag that marks
    // the row as settled.
    data.siteShare += r->siteShare;
    (r->permitted ? data.settledAmount : data.payableAmount) += r->providerShare;
    FinanceTransaction t;
    t.code = r->reserveCode;
    t.customerName = r->bookerName;
    t.description = r->serviceNames();
    t.date = r->doDate;
    t.totalAmount = r->paymentPrice;
    t.siteShare = r->siteShare;
    t.providerShare = r->providerShare;
    t.statusLabel = doneLabel;
    t.settled = r->permitted;
    t.kindLabel = category;
    data.transactions.append(std::move(t));
  }
  return data;
}

RoleSetupChecklist setupChecklist(const RoleDashboardData& data, bool confirmed) {
  // Without a descriptor the clinic's sentences are used. The reference leads to the static table,
  // so it does not depend on the descriptor's lifetime.
  const RoleDashboardTexts& texts = roleDashboardTexts(data.descriptor ? *data.descriptor : clinicPanel());
  const RoleProfile& p = data.profile;
  const bool approvedService = data.hasApprovedService();
  RoleSetupChecklist c;
  // The order matters, as `next` is an index into this list. The last step needs both the profile
  // and at least one service approved, and has no action because the user can only wait.
  c.steps = {
      {texts.profileStep, QStringLiteral("نام، نشانی، روش خدمت و موقعیت را وارد و یک بار بازبینی کنید"),
       !p.addressValue.isEmpty() && p.latitude.has_value() && confirmed, QStringLiteral("ورود و بازبینی مشخصات"), RoleSetupAction::editProfile},
      {QStringLiteral("افزودن خدمات و قیمت"), QStringLiteral("چه کارهایی انجام می‌دهید و هزینه‌شان چقدر است"), data.hasServices(),
       QStringLiteral("افزودن خدمت، قدم‌به‌قدم"), RoleSetupAction::addService},
      {QStringLiteral("تعیین ساعت کاری"), QStringLiteral("چه روزها و ساعت‌هایی نوبت می‌پذیرید"), data.hasHours, QStringLiteral("تنظیم ساعت کاری"),
       RoleSetupAction::schedule},
      {QStringLiteral("تأیید مدیر بریول"),
       approvedService ? texts.reviewedStep : QStringLiteral("مدیر مشخصات و خدمت‌های شما را بررسی می‌کند؛ نیازی به اقدام نیست"),
       p.approved && approvedService, QString(), RoleSetupAction::none},
  };
  for (int i = 0; i < c.steps.size(); ++i) {
    // With only the first step done, doneCount is 1 and next is 1. With only the approval open,
    // next stays empty.
    if (c.steps[i].done) ++c.doneCount;
    else if (!c.next && c.steps[i].action != RoleSetupAction::none) c.next = i;
  }
  const bool all = c.doneCount == int(c.steps.size());
  // At most one of the two flags is set, and neither while a step is open.
  c.hidden = all && p.active;
  c.readyHint = all && !p.active;
  return c;
}

QString approvalHint(const RolePanelDescriptor& descriptor, const RoleProfile& profile) {
  const RoleDashboardTexts& texts = roleDashboardTexts(descriptor);
  // Approval is tested first, so a profile neither approved nor active is told to wait, not to
  // activate.
  if (!profile.approved) return texts.waitingApproval;
  if (!profile.active) return texts.inactive;
  return {};
}

// The count is tested, not the average, so an unrated profile does not show a zero rate.
QString ratingText(const RoleProfile& profile) { return profile.rateCount == 0 ? QStringLiteral("—") : faRate(profile.rateAvg); }

}  // namespace brivel
