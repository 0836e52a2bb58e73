// Scenes of the clinic, trainer and groomer profile wizard (its steps are locations of their own:
// "/coach/wizard?edit=1&step=2"): a step's message after the primary action, the error view of an
// edit whose profile could not be read, and stored zones that could not be read.
#include "tools/snapshot/snapshot_scenes.h"

#include <QJsonObject>

#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"

namespace brivel::snapshot {

namespace {

const QString kOpenAWizard = QStringLiteral("open a profile wizard (--account coach --location \"/coach/wizard?edit=1&step=2\")");

RoleProfileWizardPage* loadedWizard(const SceneContext& context) {
  spinUntil([&] { return context.root->findChild<RoleProfileWizardPage*>() != nullptr; }, 5000);
  auto* page = context.root->findChild<RoleProfileWizardPage*>();
  if (page) spinUntil([page] { return !page->model().loading(); }, 5000);
  return page;
}

// The primary action on a step that does not pass.
std::optional<QString> wizardStepError(const SceneContext& context) {
  RoleProfileWizardPage* page = loadedWizard(context);
  if (!page) return kOpenAWizard;
  page->model().editForm().boardingCapacity = QStringLiteral("1001");
  page->next();
  return std::nullopt;
}

// The page's model loads again under a fault of its own.
std::optional<QString> wizardReloaded(const SceneContext& context, bool zones) {
  RoleProfileWizardPage* page = loadedWizard(context);
  if (!page) return kOpenAWizard;
  const RolePaths paths = page->model().repository().paths();
  if (zones) {
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), paths.zones, 503, QJsonObject{{"isSuccess", false}}));
  } else {
    const qint64 id = page->model().profile() ? page->model().profile()->id : 1;
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), paths.profile + QStringLiteral("/") + QString::number(id), 500,
                                                          QJsonObject{{"isSuccess", false}}));
  }
  page->model().load();
  spinUntil([page] { return !page->model().loading(); }, 5000);
  if (zones) {
    page->model().editForm().atHome = true;
    page->model().goTo(2);
  }
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> roleWizardSnapshotScenes() {
  return {
      {QStringLiteral("role-wizard-step-error"), wizardStepError, false},
      {QStringLiteral("role-wizard-load-error"), [](const SceneContext& c) { return wizardReloaded(c, false); }, false},
      {QStringLiteral("role-wizard-zones-unknown"), [](const SceneContext& c) { return wizardReloaded(c, true); }, false},
  };
}

}  // namespace brivel::snapshot
