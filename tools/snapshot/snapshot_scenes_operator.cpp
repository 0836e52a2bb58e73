// The operator desk once loaded, its tours skipped: `--account operator --location /operator
// --scene operator-desk` (or "/operator/consultations"); "/operator/reserves", "/operator/records"
// and "/operator/account" with `--scene operator-page`; a reserve's file, its report and its pet's
// medical file over "/operator/reserves" with `--scene operator-detail`, `operator-report` and
// `operator-pet-file`.
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/operator/presentation/pages/operator_account_page.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
#include "app/features/operator/presentation/pages/operator_pet_records_page.h"
#include "app/features/operator/presentation/pages/operator_reserves_page.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

std::optional<QString> operatorDesk(const SceneContext& context) {
  const bool ready = spinUntil([&] {
    if (auto* page = context.root->findChild<OperatorDashboardPage*>()) return !page->viewModel()->loading();
    if (auto* list = context.root->findChild<ConsultationSessionsList*>()) return !list->loading();
    return false;
  }, 10000);
  if (!ready) return QStringLiteral("open the desk (--account operator --location /operator or /operator/consultations)");
  skipCoachTours();
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> operatorPage(const SceneContext& context) {
  const bool ready = spinUntil([&] {
    if (auto* page = context.root->findChild<OperatorReservesPage*>()) return !page->viewModel()->loading();
    if (auto* page = context.root->findChild<OperatorPetRecordsPage*>()) return !page->isLoading();
    if (auto* page = context.root->findChild<OperatorAccountPage*>()) return !page->isLoading();
    return false;
  }, 10000);
  if (!ready) return QStringLiteral("open a desk page (--account operator --location /operator/reserves, /operator/records or /operator/account)");
  // The shell's tour and then the page's start after their delays: put each away as it comes.
  skipCoachTours(2000, 8000);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

enum class DeskSheet { detail, report, petFile };

std::optional<QString> operatorSheet(const SceneContext& context, DeskSheet which) {
  OperatorReservesPage* page = nullptr;
  const bool ready = spinUntil([&] {
    page = context.root->findChild<OperatorReservesPage*>();
    return page && !page->viewModel()->loading() && !page->visible().isEmpty();
  }, 10000);
  if (!ready) return QStringLiteral("open the reserves (--account operator --location /operator/reserves)");
  spinUntil([] { return false; }, 1200);
  skipCoachTours();
  // A reserve with a pet and a report, where the seeds have one.
  OperatorReserveItem item = page->visible().first();
  for (const OperatorReserveItem& i : page->visible())
    if (i.userPetId && !i.isCancel && operatorIsMedical(i)) {
      item = i;
      break;
    }
  switch (which) {
    case DeskSheet::detail: page->openDetail(item); break;
    case DeskSheet::report: page->openReport(item); break;
    case DeskSheet::petFile: page->openRecords(item); break;
  }
  spinUntil([] { return false; }, 2500);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> operatorSnapshotScenes() {
  return {{QStringLiteral("operator-desk"), operatorDesk, false},
          {QStringLiteral("operator-page"), operatorPage, false},
          {QStringLiteral("operator-detail"), [](const SceneContext& c) { return operatorSheet(c, DeskSheet::detail); }, false},
          {QStringLiteral("operator-report"), [](const SceneContext& c) { return operatorSheet(c, DeskSheet::report); }, false},
          {QStringLiteral("operator-pet-file"), [](const SceneContext& c) { return operatorSheet(c, DeskSheet::petFile); }, false}};
}

}  // namespace brivel::snapshot
