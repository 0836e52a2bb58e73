// Scenes of the boarding centres: the details, species and gallery sheets and the rate dialog
// opened over "/pansion", and each step of the centre wizard ("/pansion/wizard[?id=1]") filled in.
#include "tools/snapshot/snapshot_scenes.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>

#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "backend/dev_backend.h"

#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/presentation/pages/pansion_centres_page.h"
#include "app/features/companion/presentation/pages/pansion_wizard_page.h"
#include "app/features/companion/presentation/view_models/pansion_centres_view_model.h"
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"
#include "app/features/companion/presentation/widgets/pansion_gallery_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_species_sheet.h"
#include "app/core/widgets/rules_controller.h"

namespace brivel::snapshot {

namespace {

// Opens the sheets and the rate dialog of the first boarding centre, and walks the centre wizard
// to a chosen step with its fields filled in. The four centre scenes share one path:
// centresPageOf() waits for the list and puts the tour away, firstCentre() takes a centre from it,
// and the scene opens its overlay. The wizard scenes write straight into the page's state through
// wizardStep(), on which the upload scene also builds. A scene returns a message when its page or
// field is not there, and no value otherwise.
CompanionPansionsPage* centresPageOf(const SceneContext& context) {
  CompanionPansionsPage* page = nullptr;
  spinUntil(
      [&] {
        page = context.root->findChild<CompanionPansionsPage*>();
        return page && page->viewModel().result().has_value();
      },
      5000);
  // The page's guided tour opens after 900 ms: put it away first.
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 2500);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
  // The result is tested again because the first wait may have timed out with the page there but
  // its list still missing.
  return page && page->viewModel().result() ? page : nullptr;
}

// Accepts a null page, so callers need to test only the centre: when one is returned, the page is
// valid too. A page that is passed must already have its result, as centresPageOf() ensures.
std::optional<PansionItem> firstCentre(CompanionPansionsPage* page) {
  if (!page || page->viewModel().result()->items.isEmpty()) return std::nullopt;
  return page->viewModel().result()->items.first();
}

std::optional<QString> centresDetails(const SceneContext& context) {
  CompanionPansionsPage* page = centresPageOf(context);
  const std::optional<PansionItem> centre = firstCentre(page);
  if (!centre) return QStringLiteral("open /pansion as pansion");
  page->showDetails(*centre);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

std::optional<QString> centresSpecies(const SceneContext& context) {
  CompanionPansionsPage* page = centresPageOf(context);
  const std::optional<PansionItem> centre = firstCentre(page);
  if (!centre) return QStringLiteral("open /pansion as pansion");
  showPansionPetsSheet(page, *centre);
  spinUntil([] { return false; }, 1200);
  return std::nullopt;
}

std::optional<QString> centresGallery(const SceneContext& context) {
  CompanionPansionsPage* page = centresPageOf(context);
  const std::optional<PansionItem> centre = firstCentre(page);
  if (!centre) return QStringLiteral("open /pansion as pansion");
  showPansionGallerySheet(page, *centre);
  spinUntil([] { return false; }, 1200);
  return std::nullopt;
}

std::optional<QString> centresRate(const SceneContext& context) {
  CompanionPansionsPage* page = centresPageOf(context);
  const std::optional<PansionItem> centre = firstCentre(page);
  if (!centre) return QStringLiteral("open /pansion as pansion");
  // Collects the centre's rows for pet 1, the dog named in the dialog's title; a centre may hold
  // several rows for one pet. With no such row the dialog gets an empty list.
  QList<PansionPetItem> dog;
  for (const PansionPetItem& row : centre->pets)
    if (row.petId == 1) dog.append(row);
  showPansionPetRateDialog(page, true, true, QStringLiteral("سگ"), dog, std::nullopt);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Fills what steps before `step` need, then moves to it.
std::optional<QString> wizardStep(const SceneContext& context, int step) {
  CompanionPansionWizardPage* page = nullptr;
  spinUntil(
      [&] {
        page = context.root->findChild<CompanionPansionWizardPage*>();
        return page && !page->state().loading();
      },
      5000);
  if (!page || page->state().loading()) return QStringLiteral("open /pansion/wizard as pansion");
  // A reference, so the assignments below change the page's own state and not a copy.
  PansionWizardState& s = page->state();
  // A wizard opened on an existing centre keeps the values it loaded; only a new one gets the
  // sample values.
  if (!s.editing()) {
    s.tapDaycare();
    s.name = QStringLiteral("پانسیون و مهد مهر");
    s.description = QStringLiteral("حیاط ۲۰۰ متری، نظارت دامپزشک");
    s.address = QStringLiteral("تهران، ونک، خیابان ملاصدرا");
    s.latitude = 35.76;
    s.longitude = 51.41;
    // Prices are text with thousands separators, whereas the rate given to applyRate() below is a
    // plain number.
    s.nightPrice = QStringLiteral("450,000");
    s.hourPrice = QStringLiteral("60,000");
    s.rules().setText(QStringLiteral("کارت واکسیناسیون الزامی است\nغذای ویژه با صاحب پت"));
    if (!s.speciesOptions().isEmpty()) {
      const CompanionLookupOption dog = s.speciesOptions().last();
      // The pet is chosen before its rates are read, because the next lines need at least one row
      // for it.
      s.togglePet(dog);
      const QList<PansionPetItem> rows = s.ratesOf(dog.id);
      // The pointer refers into the local list, so that list must stay alive for the whole call.
      s.applyRate(dog.id, &rows.first(), PansionPetRate{QStringLiteral("S"), 400000, std::nullopt});
    }
  }
  // Steps 1 and 2 are shown without a state or city; from step 3 on both are chosen, for a new
  // centre and an existing one alike.
  if (step >= 3 && !s.states().isEmpty()) {
    s.chooseState(s.states().first());
    // The cities arrive only after a state is chosen. If none come within 3 seconds, the city is
    // left as it was.
    spinUntil([&] { return !s.cities().isEmpty(); }, 3000);
    if (!s.cities().isEmpty()) s.chooseCity(s.cities().first());
  }
  // Moves last, so that the step opens on the values set above.
  s.goTo(step);
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

// The introduction step with the owner typing the name when a gallery upload finishes: the step
// is built again and the name field keeps its focus and caret.
std::optional<QString> wizardUploadScene(const SceneContext& context) {
  if (const std::optional<QString> failed = wizardStep(context, 1)) return failed;
  auto* page = context.root->findChild<CompanionPansionWizardPage*>();
  auto* name = page ? page->wizard()->body()->findChild<AppTextField*>(QStringLiteral("pansionWizardName")) : nullptr;
  if (!name) return QStringLiteral("the name field is not on the step");
  // A field gets keyboard focus only in an active window, so the window is activated first.
  name->window()->activateWindow();
  name->editor()->setFocus(Qt::OtherFocusReason);
  // In the sample name the first word has seven letters, so the caret stands right after it. A
  // rebuild that lost the caret's place would show, as it is at neither end of the text.
  if (QLineEdit* line = name->lineEdit()) line->setCursorPosition(7);
  // The 300 ms delay keeps the upload open for a moment after the caret is set, so it finishes
  // while the field has focus.
  context.backend.addFault(backend::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 300});
  QImage tile(320, 180, QImage::Format_RGB32);
  tile.fill(QColor(0x6F, 0x9F, 0x8F));
  QByteArray bytes;
  // The buffer writes into bytes, which therefore holds a complete PNG once save() returns; no
  // file on disk is needed.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  page->state().uploadGalleryPicture(bytes, QStringLiteral("gallery.png"));
  spinUntil([&] { return !page->state().galleryUploading; }, 5000);
  // Gives the step time to be built again after the upload ends.
  spinUntil([] { return false; }, 500);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> pansionCentreSnapshotScenes() {
  QList<SnapshotScene> scenes{
      {QStringLiteral("pansion-details"), centresDetails, false},
      {QStringLiteral("pansion-species"), centresSpecies, false},
      {QStringLiteral("pansion-gallery"), centresGallery, false},
      {QStringLiteral("pansion-rate"), centresRate, false},
      {QStringLiteral("pansion-wizard-upload"), wizardUploadScene, false},
  };
  // Runs from step 1 to kSteps - 1, so a step added to the wizard gets its scene without a change
  // here. The step is captured by value because the scene runs after the loop has ended.
  for (int step = 1; step < PansionWizardState::kSteps; ++step)
    scenes.append({QStringLiteral("pansion-wizard-step-") + QString::number(step), [step](const SceneContext& c) { return wizardStep(c, step); }, false});
  return scenes;
}

}  // namespace brivel::snapshot
