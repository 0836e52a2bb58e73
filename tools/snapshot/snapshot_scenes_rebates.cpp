// Scenes of the venue discount codes: the codes page loaded, empty and failed, and the create
// sheet in percent and fixed mode (with the scope chips where the centre offers any).
#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/rebates/presentation/pages/venue_rebates_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Brings the discount codes page into its loaded, empty and failed states and fills in its create
// sheet, so that a picture can be taken of them. The scenes start from a page that has settled,
// then change the backend and have the model read again, or open the sheet and type into it. They
// return nullopt when done, or a sentence naming the step that did not happen.
VenueRebatesPage* rebatesPage(const SceneContext& context) {
  for (VenueRebatesPage* page : context.root->findChildren<VenueRebatesPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// Settled means that the model has codes, even an empty list, or an error; before its first answer
// it has neither.
bool settled(const SceneContext& context) {
  VenueRebatesPage* page = rebatesPage(context);
  return page && (page->model()->codes() || page->model()->error());
}

std::optional<QString> loaded(const SceneContext& context) {
  if (!spinUntil([&] { return settled(context); }, 10000)) return QStringLiteral("the discount codes page did not load");
  skipCoachTours(2500, 10000);
  return std::nullopt;
}

std::optional<QString> empty(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  VenueRebatesModel* model = rebatesPage(context)->model();
  const QList<RebateCenter> centres = model->centres();
  if (centres.isEmpty()) return QStringLiteral("no centre to empty");
  // Rows are removed from the backend's store only, so the model goes on holding its old list
  // until load reads again.
  for (const VenueRebate& code : *model->codes()) context.backend.store().remove(QStringLiteral("venue_rebates"), code.id);
  model->load();
  // Codes are tested for presence before emptiness, as the model may have none while it reads.
  spinUntil([&] { return model->codes() && model->codes()->isEmpty(); }, 5000);
  skipCoachTours(2500, 10000);
  return std::nullopt;
}

std::optional<QString> failedLoad(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  VenueRebatesModel* model = rebatesPage(context)->model();
  // Added after a good first load, so the 503 meets the reading that init starts below.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/Rebate/*"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "سرویس کدهای تخفیف موقتاً در دسترس نیست."}}, 3));
  model->init();
  // Waits for the error itself; settled could be true already through the codes of the first load.
  spinUntil([&] { return model->error().has_value(); }, 5000);
  skipCoachTours(2500, 10000);
  return std::nullopt;
}

// Searches the whole window, since the sheet need not sit under the root. Null means that it isn't
// open yet.
VenueRebateCreateSheet* sheetOf(const SceneContext& context) {
  const QList<VenueRebateCreateSheet*> sheets = context.root->window()->findChildren<VenueRebateCreateSheet*>();
  return sheets.isEmpty() ? nullptr : sheets.first();
}

// Fills the sheet for one of two modes: 15 as a percentage, or a fixed 50000 with a minimum of
// 300000.
std::optional<QString> createSheet(const SceneContext& context, bool fixedAmount) {
  if (auto failed = loaded(context)) return failed;
  rebatesPage(context)->openCreate();
  if (!spinUntil([&] { return sheetOf(context) != nullptr; }, 5000)) return QStringLiteral("the create sheet did not open");
  VenueRebateCreateSheet* sheet = sheetOf(context);
  sheet->nameField()->setText(fixedAmount ? QStringLiteral("تخفیف وفاداری") : QStringLiteral("تخفیف پاییز"));
  sheet->codeField()->setText(QStringLiteral("k7m2x9qa"));
  if (fixedAmount) {
    // The mode is switched first, so the amounts are typed into a sheet already in fixed mode.
    sheet->setPriceRebate(true);
    sheet->amountField()->setText(QStringLiteral("50000"));
    sheet->minimumField()->setText(QStringLiteral("300000"));
    // With two chips or fewer the scope stays as the sheet opened it.
    if (sheet->scopeChips().size() > 2) sheet->chooseScope(2);
  } else {
    sheet->amountField()->setText(QStringLiteral("15"));
  }
  // A plain 700 ms run of the event loop; the tours were already dealt with in loaded.
  spinUntil([] { return false; }, 700);
  return std::nullopt;
}

}  // namespace

// Both create scenes share one function, and the flag alone picks the mode.
QList<SnapshotScene> rebatesSnapshotScenes() {
  return {
      {QStringLiteral("rebates-page"), loaded, false},
      {QStringLiteral("rebates-empty"), empty, false},
      {QStringLiteral("rebates-error"), failedLoad, false},
      {QStringLiteral("rebates-create-percent"), [](const SceneContext& c) { return createSheet(c, false); }, false},
      {QStringLiteral("rebates-create-fixed"), [](const SceneContext& c) { return createSheet(c, true); }, false},
  };
}

}  // namespace brivel::snapshot
