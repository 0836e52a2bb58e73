// The centre's reservations page: the guided tour put away, and a search that finds nothing.
#include "tools/snapshot/snapshot_scenes.h"

#include <QLineEdit>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"

namespace brivel::snapshot {
namespace {

std::optional<QString> reservationsPutTourAway(const SceneContext& context) {
  if (!spinUntil([&] { return context.root->findChild<CompanionReservationsPage*>() != nullptr; }, 5000))
    return QStringLiteral("open the reservations (--location /companion/reserves)");
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 3000);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
  return std::nullopt;
}

std::optional<QString> reservationsNothingFound(const SceneContext& context) {
  if (auto refused = reservationsPutTourAway(context)) return refused;
  auto* page = context.root->findChild<CompanionReservationsPage*>();
  spinUntil([&] { return page->viewModel().result().has_value(); }, 5000);
  auto* search = page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"));
  search->setText(QStringLiteral("بدون نتیجه"));
  Q_EMIT search->submitted();
  spinUntil([&] { return !page->viewModel().loading() && page->visible().isEmpty(); }, 5000);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> reservationSnapshotScenes() {
  return {
      {QStringLiteral("reservations-page"), reservationsPutTourAway, false},
      {QStringLiteral("reservations-empty"), reservationsNothingFound, false},
  };
}

}  // namespace brivel::snapshot
