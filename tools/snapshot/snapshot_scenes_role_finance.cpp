// The clinic, trainer and groomer home page and finance page: --account clinic --location
// /clinic (or /clinic/finance) --scene role-dashboard-error, role-dashboard-empty,
// role-dashboard-figures, role-finance-settlements, role-finance-sheet, role-finance-settlements-error.
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_page.h"
#include "app/features/role_panel/presentation/role_dashboard_page.h"
#include "app/features/role_panel/presentation/role_finance_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Puts a role's home and finance pages into their error, empty and filled states. The route and
// the backend path both derive from the signed-in account, so the same scenes serve each role.
// Where a scene needs a prepared answer, the order matters: wait for the loaded page, add the
// fault rule, mark the page stale and navigate away and back, then wait for a new page. The shared
// stale name is what lets waitFor tell the new page from the old one.
const QString kOpen = QStringLiteral("open a role panel's home or finance page (--account clinic --location /clinic or /clinic/finance)");

// An account of "groomer" gives "/groomer"; an empty account falls back to "/clinic".
QString rootOf(const SceneContext& context) { return QLatin1Char('/') + (context.account.isEmpty() ? QStringLiteral("clinic") : context.account); }
// Drops the slash and raises the first letter, so "/clinic" becomes "Clinic" and the reserve path
// ends in ClinicReserve.
QString nounOf(const SceneContext& context) {
  const QString root = rootOf(context).mid(1);
  return root.left(1).toUpper() + root.mid(1);
}

const QString kStale = QStringLiteral("snapshotStalePage");

// The page shown and ready, not one a reopen left behind.
template <typename Page, typename Ready>
Page* waitFor(const SceneContext& context, Ready ready) {
  Page* page = nullptr;
  auto fresh = [&] {
    // Cleared on each probe, so a page found earlier but gone since is not handed out.
    page = nullptr;
    for (Page* p : context.root->findChildren<Page*>())
      if (p->objectName() != kStale) page = p;
    return page && ready(page);
  };
  // The wait's own result is not needed: the probe runs once more below, and the pointer returned
  // comes from that last look.
  spinUntil(fresh, 8000);
  return fresh() ? page : nullptr;
}

// A fresh page after a detour, so a first load meets the faults just ordered.
void reopen(QWidget* old, const QString& location, const QString& detour) {
  // Must happen before leaving: the old page may stay under the root for a while, and with its
  // data loaded it would pass as ready at once.
  old->setObjectName(kStale);
  AppRouter::router().go(detour);
  spinUntil([] { return false; }, 300);
  AppRouter::router().go(location);
}

std::optional<QString> dashboardWith(const SceneContext& context, bool empty) {
  // An error counts as loaded too, since the failing scene is meant to end in one.
  auto loaded = [](RoleDashboardPage* p) { return p->data().has_value() || p->error().has_value(); };
  RoleDashboardPage* shown = waitFor<RoleDashboardPage>(context, loaded);
  if (!shown) return kOpen;
  const QString reserves = QStringLiteral("/api/Provider/") + nounOf(context) + QStringLiteral("Reserve");
  // Both branches answer the same reserve path: an empty list with status 200 leads to the empty
  // state, a 503 to the error.
  if (empty)
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), reserves, 200,
                                                          QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", QJsonArray()}, {"totalCount", 0}, {"pageIndex", 1}, {"pageSize", 20}}}}, 3));
  else
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), reserves, 503, QJsonObject{{"isSuccess", false}}, 3));
  reopen(shown, rootOf(context), rootOf(context) + QStringLiteral("/more"));
  if (!waitFor<RoleDashboardPage>(context, loaded)) return QStringLiteral("the page did not load again");
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// Scrolls the loaded page to the income card, so the chart, the tiles and the latest reserves show.
std::optional<QString> figures(const SceneContext& context) {
  RoleDashboardPage* page = waitFor<RoleDashboardPage>(context, [](RoleDashboardPage* p) { return p->data().has_value(); });
  if (!page) return kOpen;
  spinUntil([] { return false; }, 400);
  QWidget* income = page->findChild<QWidget*>(QStringLiteral("roleIncomeCard"));
  QScrollArea* area = page->page()->scrollArea();
  if (!income || !area || !area->widget()) return QStringLiteral("no income card");
  // The card's top is measured within the scrolled content, so the current scroll position does
  // not affect it. A card at 640 scrolls the page to 632, leaving 8 pixels above it.
  area->verticalScrollBar()->setValue(income->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

RoleFinancePage* readyFinance(const SceneContext& context) {
  return waitFor<RoleFinancePage>(context, [](RoleFinancePage* p) { return p->data().has_value() || p->error().has_value(); });
}

std::optional<QString> settlements(const SceneContext& context, bool failing) {
  RoleFinancePage* page = readyFinance(context);
  if (!page) return kOpen;
  if (failing) {
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/") + nounOf(context) + QStringLiteral("Settlement"), 503,
                                                          QJsonObject{{"isSuccess", false}}, 3));
    reopen(page, rootOf(context) + QStringLiteral("/finance"), rootOf(context) + QStringLiteral("/more"));
    // The earlier pointer refers to the page marked stale, so the new one has to be fetched before
    // the tab is set.
    page = readyFinance(context);
    if (!page) return QStringLiteral("the page did not load again");
  }
  // The tab is chosen last, on the page that will be pictured; a choice made before the reopening
  // would stay with the old page.
  page->setTab(1);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> sheet(const SceneContext& context) {
  if (auto why = settlements(context, false)) return why;
  RoleFinancePage* page = readyFinance(context);
  // The list must hold at least one settlement, because the sheet is opened for index 0.
  if (!page || !page->settlementList() || page->settlementList()->count() == 0) return QStringLiteral("no settlement to open");
  page->settlementList()->open(0);
  // The sheet is sought from the window and must have finished its own load, so the picture does
  // not catch it still loading.
  spinUntil([&] {
    auto* s = context.root->window()->findChild<RoleSettlementSheet*>();
    return s && !s->loading();
  },
            5000);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

}  // namespace

// The lambdas fix the flag that separates paired scenes: false or true selects error or empty for
// the dashboard, and plain or failing for the settlements.
QList<SnapshotScene> roleFinanceSnapshotScenes() {
  return {
      {QStringLiteral("role-dashboard-error"), [](const SceneContext& c) { return dashboardWith(c, false); }, false},
      {QStringLiteral("role-dashboard-figures"), figures, false},
      {QStringLiteral("role-dashboard-empty"), [](const SceneContext& c) { return dashboardWith(c, true); }, false},
      {QStringLiteral("role-finance-settlements"), [](const SceneContext& c) { return settlements(c, false); }, false},
      {QStringLiteral("role-finance-settlements-error"), [](const SceneContext& c) { return settlements(c, true); }, false},
      {QStringLiteral("role-finance-sheet"), sheet, false},
  };
}

}  // namespace brivel::snapshot
