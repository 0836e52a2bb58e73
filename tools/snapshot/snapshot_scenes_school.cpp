// Scenes of the school panel (--account school): the enrolments page with a status chosen, an
// enrolment's sheet over "/school/reserves", and the finance page's two tabs over
// "/school/finance".
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/pages/school_reserves_page.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

SchoolReservesPage* schoolReadyReserves(const SceneContext& context) {
  SchoolReservesPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<SchoolReservesPage*>();
    return page && !page->model()->loading();
  }, 10000);
  skipCoachTours();
  return page && !page->model()->loading() ? page : nullptr;
}

std::optional<QString> schoolReservesStatus(const SceneContext& context, SchoolReserveStatus status) {
  SchoolReservesPage* page = schoolReadyReserves(context);
  if (!page) return QStringLiteral("open the enrolments (--account school --location /school/reserves)");
  page->model()->setStatus(status);
  spinUntil([&] { return !page->model()->refreshing(); }, 8000);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> schoolReserveSheet(const SceneContext& context) {
  SchoolReservesPage* page = schoolReadyReserves(context);
  if (!page) return QStringLiteral("open the enrolments (--account school --location /school/reserves)");
  for (const CompanionSchoolReserve& reserve : page->model()->items()) {
    if (reserve.id != 110) continue;
    page->openSheet(reserve);
    spinUntil([&] {
      auto* sheet = context.root->findChild<SchoolReserveSheet*>();
      return sheet && sheet->reserve().reserveCode == QStringLiteral("SC-110");
    }, 8000);
    spinUntil([] { return false; }, 800);
    return std::nullopt;
  }
  return QStringLiteral("enrolment 110 is not listed");
}

std::optional<QString> schoolFinanceTab(const SceneContext& context, int tab) {
  SchoolFinancePage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<SchoolFinancePage*>();
    return page && page->data().has_value();
  }, 10000);
  if (!page || !page->data()) return QStringLiteral("open the school finance (--account school --location /school/finance)");
  skipCoachTours();
  page->setTab(tab);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> schoolSnapshotScenes() {
  return {
      {QStringLiteral("school-reserves-started"), [](const SceneContext& c) { return schoolReservesStatus(c, SchoolReserveStatus::started); }, false},
      {QStringLiteral("school-reserve-sheet"), schoolReserveSheet, false},
      {QStringLiteral("school-finance-income"), [](const SceneContext& c) { return schoolFinanceTab(c, 0); }, false},
      {QStringLiteral("school-finance-settlements"), [](const SceneContext& c) { return schoolFinanceTab(c, 1); }, false},
  };
}

}  // namespace brivel::snapshot
