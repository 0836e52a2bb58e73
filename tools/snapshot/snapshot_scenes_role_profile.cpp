// Scenes of the clinic's, trainer's and groomer's profile page: the account's next profile shown
// (clinic 2 waits for approval), and the page scrolled to its gallery (the trainer's holds 30).
// Open them on the page: --account clinic --location /clinic/profile --scene role-profile-next.
#include "tools/snapshot/snapshot_scenes.h"

#include <QScrollArea>
#include <QScrollBar>

#include "app/core/widgets/app_page.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/presentation/role_profile_page.h"

namespace brivel::snapshot {
namespace {

// Picks the session by account name. Any name other than "coach" or "groomer", a misspelled one
// included, gets the clinic's.
RolePanelSession& sessionOf(const SceneContext& context) {
  if (context.account == QLatin1String("coach")) return CoachSession::instance();
  if (context.account == QLatin1String("groomer")) return GroomerSession::instance();
  return ClinicSession::instance();
}

// Asks for the page again on each pass until it exists, and returns null after 10 seconds without
// one, so callers must check the result.
RoleProfilePage* readyPage(const SceneContext& context) {
  RoleProfilePage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<RoleProfilePage*>()) != nullptr; }, 10000);
  return page;
}

// Returns a reason when the scene can't be set up and nullopt when it can. It needs at least two
// profiles, since it selects the one at index 1.
std::optional<QString> nextProfile(const SceneContext& context) {
  if (!readyPage(context)) return QStringLiteral("the profile page did not show");
  RolePanelSession& session = sessionOf(context);
  if (session.profiles().size() < 2) return QStringLiteral("the account has one profile");
  session.select(session.profiles().at(1));
  RoleProfilePage* page = nullptr;
  // Looks the page up afresh on each pass instead of keeping the pointer from readyPage, so the
  // check still holds if the switch rebuilt the page.
  spinUntil([&] {
    page = context.root->findChild<RoleProfilePage*>();
    return page && page->shown().id == session.profiles().at(1).id && page->isVisible();
  }, 10000);
  // The condition is never true, so this is a plain wait of 800 ms for the page to settle.
  spinUntil([] { return false; }, 800);
  return std::nullopt;
}

std::optional<QString> gallery(const SceneContext& context) {
  RoleProfilePage* page = readyPage(context);
  if (!page) return QStringLiteral("the profile page did not show");
  // An empty gallery ends this wait after 5 seconds without failing the scene; only a missing list
  // or section does that.
  spinUntil([page] { return !page->pictures().isEmpty(); }, 5000);
  auto* list = page->findChild<AppPage*>(QStringLiteral("roleProfileList"));
  QWidget* section = page->findChild<QWidget*>(QStringLiteral("roleProfileGallery"));
  if (!list || !section) return QStringLiteral("no gallery");
  spinUntil([] { return false; }, 400);
  QScrollArea* scroll = list->scrollArea();
  // mapTo gives the section's top in the coordinates of the scrolled content, which is what the
  // scroll bar counts in. A section at y 900 scrolls to 884, leaving 16 pixels above it.
  scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> roleProfileSnapshotScenes() {
  return {{QStringLiteral("role-profile-next"), nextProfile, false}, {QStringLiteral("role-profile-gallery"), gallery, false}};
}

}  // namespace brivel::snapshot
