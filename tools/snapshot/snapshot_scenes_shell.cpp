// Scenes of the provider shells: a school chosen on the school root (its identity in the
// chrome) and a count on the centre's reserves entry.
#include "tools/snapshot/snapshot_scenes.h"

#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"

namespace brivel::snapshot {

namespace {

std::optional<QString> shellSchoolSelected(const SceneContext& context) {
  auto* shell = context.root->findChild<ProviderShell*>();
  if (!shell) return QStringLiteral("open a school location (--location /school/reserves)");
  SelectedSchool::instance().open(1);
  spinUntil([shell] { return shell->identityModel()->identity().name != QStringLiteral("کلینیک / نمایندگی"); }, 3000);
  return std::nullopt;
}

std::optional<QString> shellPendingBadge(const SceneContext& context) {
  if (!context.root->findChild<ProviderShell*>()) return QStringLiteral("open a centre location (--location /companion)");
  CompanionPendingReservesViewModel::instance().setCount(3);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> shellSnapshotScenes() {
  return {
      {QStringLiteral("shell-school-selected"), shellSchoolSelected, false},
      {QStringLiteral("shell-pending-badge"), shellPendingBadge, false},
  };
}

}  // namespace brivel::snapshot
