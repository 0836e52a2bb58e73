// The operator desk once loaded, its tours skipped: `--account operator --location /operator
// --scene operator-desk` (or "/operator/consultations").
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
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

}  // namespace

QList<SnapshotScene> operatorSnapshotScenes() { return {{QStringLiteral("operator-desk"), operatorDesk, false}}; }

}  // namespace brivel::snapshot
