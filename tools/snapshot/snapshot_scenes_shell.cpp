// Scenes of the provider shells: a school chosen on the school root (its identity in the
// chrome), a count on the centre's reserves entry and the more page past the guided tour.
#include "tools/snapshot/snapshot_scenes.h"

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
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

// The guided tour of a narrow shell opens over its first page: put it away.
void shellSkipTour(const SceneContext& context) {
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 3000);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
}

std::optional<QString> shellPendingBadge(const SceneContext& context) {
  if (!context.root->findChild<ProviderShell*>()) return QStringLiteral("open a centre location (--location /companion)");
  shellSkipTour(context);
  // The count is the seed's open reserves, read by the shell's own start.
  spinUntil([] { return CompanionPendingReservesViewModel::instance().count() > 0; }, 3000);
  return std::nullopt;
}

// The more page reached from the centre's home on a narrow window, with the guided tour put away
// first (it opens on the home page).
std::optional<QString> shellMorePage(const SceneContext& context) {
  if (!context.root->findChild<ProviderShell*>()) return QStringLiteral("open a centre location (--location /companion)");
  shellSkipTour(context);
  AppRouter::router().go(QStringLiteral("/companion/more"));
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> shellSnapshotScenes() {
  return {
      {QStringLiteral("shell-school-selected"), shellSchoolSelected, false},
      {QStringLiteral("shell-pending-badge"), shellPendingBadge, false},
      {QStringLiteral("shell-more-page"), shellMorePage, false},
  };
}

}  // namespace brivel::snapshot
