// Scenes of the school panel (--account school): the enrolments page with a status chosen, an
// enrolment's sheet over "/school/reserves", the finance page's two tabs over "/school/finance",
// the schools list with no school or no match over "/school", the gallery over
// "/school/detail/1", and each step of the wizard over "/school/wizard[?id=]".
#include "app/features/companion/data/companion_school_repository.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/companion/presentation/pages/companion_school_page.h"
#include "app/features/companion/presentation/pages/companion_school_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_schools_page.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/widgets/venue_gallery_sheet.h"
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

std::optional<QString> schoolsNoMatch(const SceneContext& context) {
  CompanionSchoolsPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<CompanionSchoolsPage*>();
    return page && !page->loading();
  }, 10000);
  if (!page || !page->searchField()) return QStringLiteral("open the schools (--account school --location /school)");
  skipCoachTours();
  page->searchField()->setText(QStringLiteral("مدرسه\u200cای که نیست"));
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> schoolsNone(const SceneContext& context) {
  // The account's schools gone: the list's own empty state.
  for (const QJsonObject& row : context.backend.store().all(QStringLiteral("schools")))
    context.backend.store().remove(QStringLiteral("schools"), row.value(QStringLiteral("id")).toInteger());
  CompanionSchoolsPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolsPage*>()) && !page->loading(); }, 10000);
  if (!page) return QStringLiteral("open the schools (--account school --location /school)");
  page->load();
  spinUntil([&] { return page->schools().isEmpty(); }, 8000);
  skipCoachTours();
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> schoolGallery(const SceneContext& context) {
  CompanionSchoolPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolPage*>()) && page->school(); }, 10000);
  if (!page) return QStringLiteral("open a school (--account school --location /school/detail/1)");
  auto* button = page->findChild<QWidget*>(QStringLiteral("schoolPageGallery"));
  if (!button) return QStringLiteral("the school page has no gallery button");
  skipCoachTours();
  QMetaObject::invokeMethod(button, "pressed");
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<VenueGallerySheet*>();
    return sheet && !sheet->loading();
  }, 8000);
  spinUntil([] { return false; }, 800);
  return std::nullopt;
}

// A new school filled in step by step up to `step`; an edit just moves there.
std::optional<QString> schoolWizardStep(const SceneContext& context, int step) {
  CompanionSchoolWizardPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolWizardPage*>()) && !page->loading(); }, 10000);
  if (!page) return QStringLiteral("open the wizard (--account school --location /school/wizard?id=1)");
  skipCoachTours();
  page->goTo(step);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> schoolSnapshotScenes() {
  return {
      {QStringLiteral("school-reserves-started"), [](const SceneContext& c) { return schoolReservesStatus(c, SchoolReserveStatus::started); }, false},
      {QStringLiteral("school-reserve-sheet"), schoolReserveSheet, false},
      {QStringLiteral("school-finance-income"), [](const SceneContext& c) { return schoolFinanceTab(c, 0); }, false},
      {QStringLiteral("school-finance-settlements"), [](const SceneContext& c) { return schoolFinanceTab(c, 1); }, false},
      {QStringLiteral("schools-no-match"), schoolsNoMatch, false},
      {QStringLiteral("schools-none"), schoolsNone, false},
      {QStringLiteral("school-gallery"), schoolGallery, false},
      {QStringLiteral("school-wizard-location"), [](const SceneContext& c) { return schoolWizardStep(c, 1); }, false},
      {QStringLiteral("school-wizard-rules"), [](const SceneContext& c) { return schoolWizardStep(c, 2); }, false},
      {QStringLiteral("school-wizard-review"), [](const SceneContext& c) { return schoolWizardStep(c, 3); }, false},
  };
}

}  // namespace brivel::snapshot
