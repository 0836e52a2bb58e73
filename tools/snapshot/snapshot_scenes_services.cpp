// Scenes of the centre's services: the online tab, a service's details sheet, the wizard's second
// and third steps and the package editor (the guided tour put away first).
//   brivel_snapshot --account companion --location /companion/services --scene services-details --out d.png
//   brivel_snapshot --account companion --location /companion/services/14/edit --scene wizard-packages --out p.png
#include "tools/snapshot/snapshot_scenes.h"

#include "backend/dev_backend.h"
#include "backend/faults.h"

#include "app/core/platform/activity.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/presentation/pages/companion_service_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_services_page.h"
#include "app/features/companion/presentation/view_models/companion_service_wizard_view_model.h"
#include "app/features/companion/presentation/view_models/companion_services_view_model.h"
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/companion/presentation/widgets/companion_package_editor.h"
#include "app/features/companion/presentation/widgets/companion_service_details_sheet.h"

namespace brivel::snapshot {

namespace {

// Waits up to 2.5 seconds for the tour's skip button and presses it. Without a tour the wait just
// runs out and the scene goes on, so this can be called on any page.
void servicesSkipTour(const SceneContext& context) {
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 2500);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
}

// Waits up to 5 seconds for the page and for its view model to hold a result. Null means the page
// was not found, which the callers report as a wrong location; a page still without a result at
// the timeout is returned all the same.
CompanionServicesPage* servicesPage(const SceneContext& context) {
  CompanionServicesPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<CompanionServicesPage*>();
    return page && page->viewModel()->result().has_value();
  }, 5000);
  return page;
}

// Works like servicesPage, but is ready once the view model is no longer loading.
CompanionServiceWizardPage* wizardPage(const SceneContext& context) {
  CompanionServiceWizardPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<CompanionServiceWizardPage*>();
    return page && !page->viewModel()->isLoading();
  }, 5000);
  return page;
}

// Steps forward `steps` times, each after its save.
bool wizardForward(CompanionServiceWizardPage* page, int steps) {
  // next() may only move on once its save is answered, so each round waits for the step number to
  // grow before the next press. With zero steps the loop is passed over and the result is true,
  // which leaves the wizard on the step it opened with.
  for (int i = 0; i < steps; ++i) {
    const int before = page->step();
    page->next();
    if (!spinUntil([&] { return page->step() > before; }, 5000)) return false;
  }
  return true;
}

std::optional<QString> servicesOnline(const SceneContext& context) {
  servicesSkipTour(context);
  CompanionServicesPage* page = servicesPage(context);
  if (!page) return QStringLiteral("open /companion/services");
  page->setTab(CompanionServicesPage::Tab::online);
  // Three things must be there together: the groups loaded, no request still in flight, and the
  // online switch's control built.
  spinUntil([&] { return page->packageGroups().loaded() && page->packageGroups().inFlight() == 0 && page->onlineSwitch()->control(); }, 5000);
  // The condition is never true, so this waits out the full 600 ms as a plain pause before the
  // picture.
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

std::optional<QString> servicesDetails(const SceneContext& context) {
  servicesSkipTour(context);
  CompanionServicesPage* page = servicesPage(context);
  if (!page) return QStringLiteral("open /companion/services");
  // The sheet is opened for service 14 among those shown. If it is not in the list, no sheet opens
  // and the wait below runs to its limit.
  for (const CompanionServiceItem& item : page->shownServices())
    if (item.id == 14) page->showDetails(item);
  // Packages that failed to load also end the wait, because only the loading state holds it.
  spinUntil([&] {
    auto* sheet = context.root->findChild<CompanionServiceDetailsSheet*>();
    return sheet && sheet->packagesState() != CompanionServiceDetailsSheet::PackagesState::loading;
  }, 5000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

std::optional<QString> wizardSteps(const SceneContext& context, int steps) {
  servicesSkipTour(context);
  CompanionServiceWizardPage* page = wizardPage(context);
  if (!page) return QStringLiteral("open /companion/services/14/edit");
  if (!wizardForward(page, steps)) return QStringLiteral("the wizard did not move on");
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

std::optional<QString> wizardPackageEditor(const SceneContext& context) {
  // A value here is the reason the step failed, so it is handed on as this scene's own message.
  // Getting past it means the wizard page exists and has moved one step.
  if (auto why = wizardSteps(context, 1)) return why;
  auto* page = context.root->findChild<CompanionServiceWizardPage*>();
  // Opens the first package, index 0, or an empty editor when the service has none.
  page->editPackage(page->viewModel()->packages().isEmpty() ? std::nullopt : std::optional<int>(0));
  spinUntil([&] { return context.root->findChild<CompanionPackageEditor*>() != nullptr; }, 3000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// The packages step while pictures for the first package upload (the file host answers late).
std::optional<QString> wizardPackagesUploading(const SceneContext& context) {
  if (auto why = wizardSteps(context, 1)) return why;
  auto* page = context.root->findChild<CompanionServiceWizardPage*>();
  if (page->viewModel()->packages().isEmpty()) return QStringLiteral("the service has no package");
  backend::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/PictureUpload");
  // The 20-second delay far outlasts the waits below, at most 3 seconds and then 600 ms, so the
  // upload is still running when the scene returns. The rule must be added before the upload
  // starts.
  slow.delayMs = 20000;
  slow.times = 4;
  context.backend.addFault(slow);
  // The picture is just the first four bytes of the PNG signature, given with their length; the
  // scene needs an upload under way, not an image that can be shown.
  page->viewModel()->uploadPackageImages(0, {{QByteArray("\x89PNG", 4), QStringLiteral("package.png")}});
  if (!spinUntil([&] { return page->viewModel()->isPackageWorkRunning(); }, 3000)) return QStringLiteral("the upload did not start");
  spinUntil([] { return false; }, 600);
  // The upload is held back on purpose: it does not count as work the picture waits for.
  Activity::instance().end();
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> servicesSnapshotScenes() {
  return {
      {QStringLiteral("services-online"), servicesOnline},
      {QStringLiteral("services-details"), servicesDetails},
      {QStringLiteral("wizard-details"), [](const SceneContext& c) { return wizardSteps(c, 0); }},
      {QStringLiteral("wizard-packages"), [](const SceneContext& c) { return wizardSteps(c, 1); }},
      {QStringLiteral("wizard-schedule"), [](const SceneContext& c) { return wizardSteps(c, 2); }},
      {QStringLiteral("package-editor"), wizardPackageEditor},
      {QStringLiteral("wizard-packages-uploading"), wizardPackagesUploading},
  };
}

}  // namespace brivel::snapshot
