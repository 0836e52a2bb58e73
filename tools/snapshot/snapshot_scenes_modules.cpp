// Scenes of the centre's module pages: their data, a filter that leaves nothing, an empty and a
// failed first load, the detail and answer sheets, the entity editor per module and the weekly
// schedule sheet (which only a services card's menu opens, so no location shows it). The guided
// tour is put away first.
//   brivel_snapshot --account companion --location /companion/comments --scene module-comment-details --out c.png
//   brivel_snapshot --account companion --location /companion/packages --scene module-schedule --out s.png
#include "tools/snapshot/snapshot_scenes.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/presentation/pages/companion_module_page.h"
#include "app/features/companion/presentation/view_models/companion_editor_view_model.h"
#include "app/features/companion/presentation/view_models/companion_module_view_model.h"
#include "app/features/companion/presentation/widgets/companion_entity_editor_sheet.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/companion/presentation/widgets/companion_schedule_sheet.h"
#include "backend/dev_backend.h"

namespace brivel::snapshot {

namespace {

// Waits up to 2.5 seconds for the tour's skip button, found by its object name. No tour is not an
// error: the second lookup then finds nothing and the scene goes on.
void modulesSkipTour(const SceneContext& context) {
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 2500);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
}

CompanionModulePage* modulesPage(const SceneContext& context) {
  CompanionModulePage* page = nullptr;
  // Ready means both that a result is there and that no load is running, since a page that is
  // loading again could still hold its earlier result.
  spinUntil([&] {
    page = context.root->findChild<CompanionModulePage*>();
    return page && page->viewModel()->result().has_value() && !page->viewModel()->isLoading();
  }, 6000);
  return page;
}

// Looks only through the items the page has loaded and needs its result to be present. The item is
// returned as a copy, so it does not depend on the list staying unchanged while a sheet is open.
std::optional<CompanionPanelItem> modulesItem(CompanionModulePage* page, int id) {
  for (const CompanionPanelItem& item : page->viewModel()->result()->items)
    if (item.id == id) return item;
  return std::nullopt;
}

QString modulesLocation(CompanionModule module) {
  return QStringLiteral("/companion/") + companionModuleName(module);
}

// The packages module is the exception whose list is matched under its own path here; a fault
// placed on any other path would not touch the list's load.
QString modulesListPath(CompanionModule module) {
  if (module == CompanionModule::packages) return QStringLiteral("/api/Companion/CompanionAssistance");
  return companionModuleEndpoint(module);
}

// The page opened again with its first load answered by `rule`.
std::optional<QString> modulesReopen(const SceneContext& context, const std::function<void(backend::FaultRule&)>& rule) {
  // The page already on screen tells which module to open again, so one scene serves every module.
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open a module page");
  const CompanionModule module = page->module();
  backend::FaultRule fault;
  fault.method = QStringLiteral("GET");
  fault.path = modulesListPath(module);
  fault.times = 4;
  // The rule is applied after the method, path and count are filled in, so a scene has to supply
  // only the answer: status 500 for the error, or 200 with a body for the empty list.
  rule(fault);
  context.backend.addFault(fault);
  // Comments get the same answer on a second path, so a load that reads either of the two meets
  // it.
  if (module == CompanionModule::comments) {
    fault.path = QStringLiteral("/api/Companion/CompanionReserveComment");
    context.backend.addFault(fault);
  }
  // Going to the location already shown would not give a new page, and only a page's first load
  // can show the empty or failed state. So the scene leaves the module first and then comes back.
  AppRouter::router().go(QStringLiteral("/companion/more"));
  spinUntil([] { return false; }, 300);
  AppRouter::router().go(modulesLocation(module));
  spinUntil([&] {
    auto* fresh = context.root->findChild<CompanionModulePage*>();
    // The old page may still be in the tree for a while, so it is ruled out by its address. No
    // result is asked for, unlike in modulesPage(), because a refused first load may end without
    // one.
    return fresh && fresh != page && !fresh->viewModel()->isLoading();
  }, 6000);
  // The new page can start its tour again, so it is put away a second time.
  modulesSkipTour(context);
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

// The page with its data, the tour put away (it would cover the cards).
std::optional<QString> modulesData(const SceneContext& context) {
  modulesSkipTour(context);
  if (!modulesPage(context)) return QStringLiteral("open a module page");
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> modulesFilteredEmpty(const SceneContext& context) {
  modulesSkipTour(context);
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open a module page");
  if (page->module() == CompanionModule::packages) {
    // Relies on the backend's data holding no inactive package for service 12; if one is added
    // there, this scene no longer shows an empty list.
    page->selectService(12);
    page->setPackageFilter(CompanionPackageFilter::inactive);
  } else if (page->module() == CompanionModule::team) {
    // Every team filter holds someone; a search nobody matches under one of them is empty.
    page->setTeamFilter(CompanionTeamFilter::pending);
    // The text alone is not taken as the search; submitSearch() applies it, together with the
    // filter chosen just before.
    page->searchField()->setText(QStringLiteral("نیلوفر"));
    page->submitSearch();
  } else {
    // Comments are searched on the device: a name nobody wrote under one of the filters.
    page->setCommentFilter(CompanionCommentFilter::positive);
    page->searchField()->setText(QStringLiteral("نیلوفر"));
    page->submitSearch();
  }
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// The module on screen decides which sheet opens, so `id` has to belong to it: 2301 is a package,
// 5102 a team member and 4202 a comment. On a page that does not list the id, the scene ends with
// the "no item" message.
std::optional<QString> modulesSheet(const SceneContext& context, int id) {
  modulesSkipTour(context);
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open a module page");
  const std::optional<CompanionPanelItem> item = modulesItem(page, id);
  if (!item) return QStringLiteral("no item %1 on this page").arg(id);
  if (page->module() == CompanionModule::packages) page->showPackageDetails(*item);
  else if (page->module() == CompanionModule::team) page->showTeamDetails(*item);
  else page->showCommentDetails(*item);
  spinUntil([] { return false; }, 900);
  return std::nullopt;
}

std::optional<QString> modulesAnswer(const SceneContext& context) {
  modulesSkipTour(context);
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open /companion/comments");
  // The module is not checked here. On another module's page, this lookup is what stops the scene
  // before a comment sheet is asked for.
  const std::optional<CompanionPanelItem> item = modulesItem(page, 4102);
  if (!item) return QStringLiteral("no comment 4102");
  page->answerComment(*item);
  spinUntil([] { return false; }, 700);
  return std::nullopt;
}

// `module` is given by the scene and not taken from the page, which serves only as the place to
// open the sheet. The services editor can therefore be pictured from any module page.
std::optional<QString> modulesEditor(const SceneContext& context, CompanionModule module, int id) {
  modulesSkipTour(context);
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open a module page");
  showCompanionEntityEditor(page, id, module);
  // The draft is awaited as well as the end of loading, because the form has nothing to show
  // before it exists. The outcome is not tested, so the picture is taken after 5 seconds at the
  // latest, plus the pause.
  spinUntil([&] {
    auto* sheet = context.root->findChild<CompanionEntityEditorSheet*>();
    return sheet && !sheet->viewModel()->isLoading() && sheet->viewModel()->draft().has_value();
  }, 5000);
  spinUntil([] { return false; }, 700);
  return std::nullopt;
}

std::optional<QString> modulesSchedule(const SceneContext& context) {
  modulesSkipTour(context);
  CompanionModulePage* page = modulesPage(context);
  if (!page) return QStringLiteral("open a module page");
  // Opened directly for service 14, the same one the service editor scene uses, so no card's menu
  // has to be worked.
  CompanionScheduleSheet::open(page, 14);
  spinUntil([&] {
    auto* sheet = context.root->findChild<CompanionScheduleSheet*>();
    return sheet && sheet->days().has_value();
  }, 5000);
  spinUntil([] { return false; }, 700);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> moduleSnapshotScenes() {
  // Entries give only a name and a function, so the third field that other scene lists fill in
  // keeps its default.
  return {
      {QStringLiteral("module-data"), modulesData},
      {QStringLiteral("module-filtered-empty"), modulesFilteredEmpty},
      {QStringLiteral("module-empty"),
       [](const SceneContext& c) {
         // The body is a successful answer holding an empty list and a total of 0, so the page
         // takes it as a valid load with no items and not as an error. Being raw bytes, it needs
         // its content type set by hand.
         return modulesReopen(c, [](backend::FaultRule& r) {
           r.status = 200;
           r.body = QByteArray(R"({"isSuccess":true,"data":{"list":[],"totalCount":0}})");
           r.contentType = QByteArrayLiteral("application/json");
         });
       }},
      {QStringLiteral("module-error"), [](const SceneContext& c) { return modulesReopen(c, [](backend::FaultRule& r) { r.status = 500; }); }},
      {QStringLiteral("module-package-details"), [](const SceneContext& c) { return modulesSheet(c, 2301); }},
      {QStringLiteral("module-team-details"), [](const SceneContext& c) { return modulesSheet(c, 5102); }},
      {QStringLiteral("module-comment-details"), [](const SceneContext& c) { return modulesSheet(c, 4202); }},
      {QStringLiteral("module-comment-answer"), modulesAnswer},
      {QStringLiteral("editor-service"), [](const SceneContext& c) { return modulesEditor(c, CompanionModule::services, 14); }},
      {QStringLiteral("editor-package"), [](const SceneContext& c) { return modulesEditor(c, CompanionModule::packages, 2301); }},
      {QStringLiteral("editor-team"), [](const SceneContext& c) { return modulesEditor(c, CompanionModule::team, 0); }},
      {QStringLiteral("editor-team-member"), [](const SceneContext& c) { return modulesEditor(c, CompanionModule::team, 5104); }},
      {QStringLiteral("module-schedule"), modulesSchedule},
  };
}

}  // namespace brivel::snapshot
