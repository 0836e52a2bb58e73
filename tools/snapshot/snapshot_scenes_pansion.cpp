// Scenes of the boarding panel (--account pansion): a reserve's details sheet and the per-centre
// reserves sheet over "/pansion/reserves", an approval in flight, the comments sheet, and the finance page's
// settlements tab. The centres page that opens the two sheets in the app comes later.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/core/platform/activity.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/pages/pansion_finance_page.h"
#include "app/features/companion/presentation/pages/pansion_reserves_page.h"
#include "app/features/companion/presentation/widgets/pansion_comments_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"
#include "app/features/companion/presentation/widgets/pansion_reserves_sheet.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

PansionReservesPage* pansionReadyReserves(const SceneContext& context) {
  PansionReservesPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<PansionReservesPage*>();
    return page && page->items().has_value();
  }, 10000);
  skipCoachTours();
  return page && page->items() ? page : nullptr;
}

PansionItem pansionSceneCentre() {
  PansionItem centre;
  centre.id = 1;
  centre.name = QStringLiteral("پانسیون حیوانات خانگی آرامش");
  centre.rateAvg = 4.5;
  return centre;
}

std::optional<QString> pansionReserveDetails(const SceneContext& context) {
  PansionReservesPage* page = pansionReadyReserves(context);
  if (!page) return QStringLiteral("open the boarding reserves (--account pansion --location /pansion/reserves)");
  for (const PansionReserveItem& item : *page->items()) {
    if (item.id != 8204) continue;
    showPansionReserveDetails(page, item, makePansionRepository());
    spinUntil([&] {
      auto* view = context.root->findChild<PansionReserveDetailsView*>();
      return view && view->isBuilt();
    }, 8000);
    spinUntil([] { return false; }, 500);
    return std::nullopt;
  }
  return QStringLiteral("reserve 8204 is not listed");
}

std::optional<QString> pansionReservesSheetScene(const SceneContext& context) {
  PansionReservesPage* page = pansionReadyReserves(context);
  if (!page) return QStringLiteral("open the boarding reserves (--account pansion --location /pansion/reserves)");
  showPansionReservesSheet(page, pansionSceneCentre());
  spinUntil([&] {
    auto* sheet = context.root->findChild<PansionReservesSheet*>();
    return sheet && !sheet->isLoading();
  }, 8000);
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

std::optional<QString> pansionCommentsSheetScene(const SceneContext& context) {
  PansionReservesPage* page = pansionReadyReserves(context);
  if (!page) return QStringLiteral("open the boarding reserves (--account pansion --location /pansion/reserves)");
  showPansionCommentsSheet(page, pansionSceneCentre());
  spinUntil([&] {
    auto* sheet = context.root->findChild<PansionCommentsSheet*>();
    return sheet && !sheet->isLoading();
  }, 8000);
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

// An approval in flight on the awaiting chip, with the page rebuilt under it (the chip chosen
// again): the rebuilt card shows the reserve busy.
std::optional<QString> pansionDecidingScene(const SceneContext& context) {
  PansionReservesPage* page = pansionReadyReserves(context);
  if (!page) return QStringLiteral("open the boarding reserves (--account pansion --location /pansion/reserves)");
  page->setFilter(PansionReserveFilter::awaiting);
  context.backend.addFault(backend::FaultRule{.method = QStringLiteral("PUT"), .path = QStringLiteral("/api/Provider/PansionReserveApprove"), .delayMs = 60000});
  for (const PansionReserveItem& item : *page->items())
    if (item.id == 8201) page->actions()->approve(item);
  spinUntil([&] { return context.backend.faults().isEmpty(); }, 3000);  // the PUT has arrived and is held
  page->setFilter(PansionReserveFilter::all);
  page->setFilter(PansionReserveFilter::awaiting);
  // The picture is taken while the held answer is still out: the tool does not wait for it.
  Activity::instance().end();
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

// The finance page loaded, its tours put away, on `tab`.
std::optional<QString> pansionFinanceTab(const SceneContext& context, int tab) {
  PansionFinancePage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<PansionFinancePage*>();
    return page && page->data().has_value();
  }, 10000);
  if (!page || !page->data()) return QStringLiteral("open the boarding finance (--account pansion --location /pansion/finance)");
  skipCoachTours();
  page->setTab(tab);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> pansionSnapshotScenes() {
  return {
      {QStringLiteral("pansion-reserve-details"), pansionReserveDetails, false},
      {QStringLiteral("pansion-reserves-sheet"), pansionReservesSheetScene, false},
      {QStringLiteral("pansion-reserve-deciding"), pansionDecidingScene, false},
      {QStringLiteral("pansion-comments-sheet"), pansionCommentsSheetScene, false},
      {QStringLiteral("pansion-finance-income"), [](const SceneContext& c) { return pansionFinanceTab(c, 0); }, false},
      {QStringLiteral("pansion-finance-settlements"), [](const SceneContext& c) { return pansionFinanceTab(c, 1); }, false},
  };
}

}  // namespace brivel::snapshot
