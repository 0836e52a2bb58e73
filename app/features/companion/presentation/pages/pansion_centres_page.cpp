/*
 * Draws the boarding centres held by the view model and turns taps on them into view model calls,
 * sheets or the wizard. Each changed signal leads to render(), which builds the frame with the
 * search field once and then replaces three blocks: filter chips, error banner and cards. Widgets
 * keep no state of their own that matters, so a redraw is also how a refused switch is put back.
 * Sheets and the wizard are reached through sheets_, whose gaps are filled with defaults at
 * construction. Callbacks handed to cards and sheets hold a QPointer to the page and their own
 * copy of the centre, since either may outlive the widgets that were drawn.
 */
#include "app/features/companion/presentation/pages/pansion_centres_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/view_models/pansion_centres_view_model.h"
#include "app/features/companion/presentation/widgets/pansion_centre_card.h"
#include "app/features/companion/presentation/widgets/pansion_centre_details_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_comments_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_gallery_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_species_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"
#include "app/features/companion/presentation/widgets/pansion_reserves_sheet.h"

namespace brivel {
namespace {

constexpr int kCentresMaxWidth = 1080;

// Fills only the empty entries, so a caller can replace one sheet and keep the defaults for the
// rest. Afterwards all five are callable, which openEditor() relies on, as it calls the editor
// without testing it.
PansionCentreSheets withDefaultSheets(PansionCentreSheets sheets) {
  if (!sheets.reserves) sheets.reserves = [](QWidget* c, PansionItem item) { return showPansionReservesSheet(c, std::move(item)); };
  if (!sheets.species) sheets.species = [](QWidget* c, PansionItem item) { return showPansionPetsSheet(c, std::move(item)); };
  if (!sheets.gallery) sheets.gallery = [](QWidget* c, PansionItem item) { return showPansionGallerySheet(c, std::move(item)); };
  if (!sheets.comments) sheets.comments = [](QWidget* c, PansionItem item) { return showPansionCommentsSheet(c, std::move(item)); };
  if (!sheets.editor)
    sheets.editor = [](int id) -> QCoro::Task<bool> {
      // An id below 1 means a new centre: 0 gives "/pansion/wizard", 42 gives
      // "/pansion/wizard?id=42".
      const QString location = id < 1 ? QStringLiteral("/pansion/wizard") : QStringLiteral("/pansion/wizard?id=") + QString::number(id);
      const QVariant result = co_await AppRouter::router().push(location);
      // Only a real bool that is true counts as saved. A route closed without a result gives an
      // invalid QVariant and so false, and a number such as 1 is not accepted either.
      co_return result.typeId() == QMetaType::Bool && result.toBool();
    };
  return sheets;
}

}  // namespace

// The member order in the header matters here: viewModel_ is built from repository_, which must
// already be set, because the repository argument has been moved from by then. The view model is a
// child of the page and goes away with it.
CompanionPansionsPage::CompanionPansionsPage(std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                                             PansionCentreSheets sheets, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : makePansionRepository()),
      sheets_(withDefaultSheets(std::move(sheets))),
      viewModel_(new CompanionPansionsViewModel(repository_, writes ? std::move(writes) : std::make_shared<PansionCentreWrites>(DioClient::instance().httpClient()),
                                                this)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("pansionCentresPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before load(), so that a change reported during the call itself is not missed.
  connect(viewModel_, &CompanionPansionsViewModel::changed, this, &CompanionPansionsPage::render);
  viewModel_->load();
}

CompanionPansionsPage::~CompanionPansionsPage() = default;

// Runs on every change of the view model and has to work from any of its states. A first load that
// failed has no result but is no longer loading, so it gets past the spinner and shows the error
// banner above the empty state.
void CompanionPansionsPage::render() {
  // The header declares states_ as a plain QWidget*; the cast holds because the constructor puts
  // an AppPageStates there, so the two must change together.
  auto* states = static_cast<AppPageStates*>(states_);
  // The spinner covers only the time without any result. A reload with a result at hand leaves the
  // current cards on screen.
  if (!viewModel_->result() && viewModel_->loading()) {
    if (states->state() != PageState::loading) states->showLoading();
    return;
  }
  // The search field and the add button are built here and not on each redraw, so typed text and
  // focus survive the view model's changes. content_ is a QPointer: if the page built here is
  // destroyed, it turns null and this block runs again, renewing search_ and the three block
  // pointers too.
  if (!content_) {
    search_ = new AppSearchField(QStringLiteral("جست\u200cوجو در نام یا آدرس پانسیون\u200cها"));
    search_->setObjectName(QStringLiteral("pansionCentresSearch"));
    connect(search_, &AppSearchField::submitted, this, [this] { viewModel_->load(search_->text()); });
    // The same filled "+" as the centre's pages.
    QPointer<CompanionPansionsPage> self(this);
    QWidget* add = appFilledIconButton(AppIcon::plus, QStringLiteral("افزودن پانسیون"), [self] {
      if (self) self->openEditor();
    });
    add->setObjectName(QStringLiteral("pansionCentresAdd"));
    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new tour::Coach(0, tour::CoachTip{QStringLiteral("جست\u200cوجوی پانسیون"), QStringLiteral("با نام یا نشانی پانسیون جست\u200cوجو کنید.")}, search_), 1);
    row->addWidget(new tour::Coach(0,
                                   tour::CoachTip{QStringLiteral("افزودن پانسیون"),
                                                  QStringLiteral("پانسیون یا مهد تازه را قدم\u200cبه\u200cقدم ثبت کنید: نوع مرکز، تصویر، موقعیت، تعرفه و قوانین. بعد از "
                                                                 "ثبت، بریول بررسی می\u200cکند.")},
                                   add));
    chips_ = new QWidget;
    banner_ = new QWidget;
    cards_ = new QWidget;
    AppPageArgs args;
    args.maxWidth = kCentresMaxWidth;
    // Reads the search text at the moment of the refresh, so a pull repeats the search that is in
    // the field now.
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->viewModel_->load(self->search_->text());
    };
    content_ = new AppPage({top, chips_, banner_, cards_}, args);
    content_->setObjectName(QStringLiteral("pansionCentresContent"));
    states->showContent(new tour::CoachHost(QStringLiteral("pansion.list"), content_, nullptr, std::chrono::milliseconds(900)));
  }
  // The same three steps for each block: build the new widget, swap it for the old one, then store
  // it. The field must be updated, because the next redraw names the block to replace by this
  // pointer.
  QWidget* nextChips = chips();
  content_->replaceBlock(chips_, nextChips);
  chips_ = nextChips;

  // Without an error the block is an empty widget, so the banner keeps its place between the chips
  // and the cards.
  QWidget* nextBanner = new QWidget;
  if (const std::optional<QString>& error = viewModel_->error()) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new AppHint(*error, AppHintTone::error), 1);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::tertiary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("pansionCentresRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(search_->text()); });
    line->addWidget(retry);
    box->setObjectName(QStringLiteral("pansionCentresError"));
    delete nextBanner;
    nextBanner = box;
  }
  content_->replaceBlock(banner_, nextBanner);
  banner_ = nextBanner;

  QWidget* nextCards = cards();
  content_->replaceBlock(cards_, nextCards);
  cards_ = nextCards;
}

// Built anew on each redraw, because both the counts and the selected chip come from the view
// model. A tap only sets the filter there; the chips change when the view model reports it.
QWidget* CompanionPansionsPage::chips() {
  QList<QWidget*> list;
  for (PansionFilter filter : pansionFilters()) {
    auto* chip = new AppChoiceChip(pansionFilterLabel(filter), filter == viewModel_->filter());
    // The number is the filter's enum value, not its position in the row: a filter with value 2 is
    // named "pansionCentresChip2" wherever it stands.
    chip->setObjectName(QStringLiteral("pansionCentresChip") + QString::number(int(filter)));
    chip->setCount(viewModel_->count(filter));
    connect(chip, &AppChoiceChip::tapped, this, [this, filter] { viewModel_->setFilter(filter); });
    list.append(chip);
  }
  auto* row = new AppChipRow(list);
  row->setObjectName(QStringLiteral("pansionCentresChips"));
  return new tour::Coach(0, tour::CoachTip{QStringLiteral("فیلتر پانسیون\u200cها"), QStringLiteral("فهرست را بر اساس نوع و وضعیت (مثلاً عفونی، عادی) جدا کنید.")}, row);
}

// Returns either the empty state or the grid, built from the filtered items.
QWidget* CompanionPansionsPage::cards() {
  const QList<PansionItem> shown = viewModel_->filteredItems();
  if (shown.isEmpty()) {
    // Tells an empty account from an empty filter by looking at the loaded items, not the filtered
    // ones. With three centres loaded and none matching, the text speaks of the filter and there
    // is no add button; with none loaded, the button is offered.
    const bool none = !viewModel_->result() || viewModel_->result()->items.isEmpty();
    AppButton* add = nullptr;
    if (none) {
      add = new AppButton(QStringLiteral("افزودن پانسیون"), AppButtonVariant::primary, AppButtonSize::medium);
      connect(add, &AppButton::pressed, this, [this] { openEditor(); });
    }
    auto* empty = new AppEmptyState(AppIcon::bed, none ? QStringLiteral("هنوز پانسیونی ثبت نشده است") : QStringLiteral("پانسیونی با این فیلتر پیدا نشد"),
                                    std::nullopt, add);
    empty->setObjectName(QStringLiteral("pansionCentresEmpty"));
    empty->setMinimumHeight(280);
    return empty;
  }
  QPointer<CompanionPansionsPage> self(this);
  QList<QWidget*> views;
  for (int i = 0; i < shown.size(); ++i) {
    const PansionItem item = shown[i];
    // Makes the callback for one sheet. The member pointer picks which one, and the function
    // itself is looked up in the page's sheets_ at the tap. The returned task is not awaited, so
    // the sheet runs on its own.
    const auto sheet = [self, item](std::function<QCoro::Task<void>(QWidget*, PansionItem)> PansionCentreSheets::*which) {
      return [self, item, which] {
        if (self && (self->sheets_.*which)) (self->sheets_.*which)(self, item);
      };
    };
    PansionCardActions actions;
    actions.toggle = [self, item](bool value) {
      if (self) self->toggle(item, value);
    };
    actions.details = [self, item] {
      if (self) self->showDetails(item);
    };
    actions.edit = [self, item] {
      if (self) self->openEditor(item.id);
    };
    actions.reserves = sheet(&PansionCentreSheets::reserves);
    actions.gallery = sheet(&PansionCentreSheets::gallery);
    actions.species = sheet(&PansionCentreSheets::species);
    actions.comments = sheet(&PansionCentreSheets::comments);
    actions.remove = [self, item] {
      if (self) self->remove(item);
    };
    // The busy state is fixed when the card is built; a later change shows on the next redraw.
    auto* card = new PansionManagementCard(item, viewModel_->isBusy(item.id), std::move(actions));
    // Only the first card carries the tour tip, so the tour explains one card and not each of
    // them.
    if (i == 0)
      views.append(new tour::Coach(0,
                                   tour::CoachTip{QStringLiteral("کارت پانسیون"),
                                                  QStringLiteral("وضعیت تأیید، کلید فعال/غیرفعال، ویرایش و جزئیات (گالری، پت\u200cهای پذیرش\u200cشده، نظرات). ویرایش پانسیون "
                                                                 "تأییدشده آن را دوباره به صف بررسی می\u200cبرد.")},
                                   card));
    else
      views.append(card);
  }
  auto* grid = new AppCardGrid(views, 12);
  grid->setObjectName(QStringLiteral("pansionCentresGrid"));
  return grid;
}

// Takes the item by value because a redraw during the await may destroy the card, whose callback
// holds the original. Success needs nothing more here, as the view model's own change redraws the
// page; on failure the switch still shows what the user asked for until render() rebuilds it.
QCoro::Task<void> CompanionPansionsPage::toggle(PansionItem item, bool active) {
  QPointer<CompanionPansionsPage> self(this);
  const bool done = co_await viewModel_->toggleActive(std::move(item), active);
  if (!self || done) co_return;
  showAppToast(this, viewModel_->error().value_or(QStringLiteral("تغییر وضعیت پانسیون انجام نشد.")), ToastType::error);
  render();  // puts the switch back
}

// Two marks cover the two phases: asking_ while the question is open, and the view model's busy
// state while the delete runs. Both go by id, so another centre can be handled at the same time.
QCoro::Task<void> CompanionPansionsPage::remove(PansionItem item) {
  // While this centre's delete (or its question) runs, a second tap does nothing.
  if (viewModel_->isBusy(item.id) || asking_.contains(item.id)) co_return;
  QPointer<CompanionPansionsPage> self(this);
  const int id = item.id;
  asking_.insert(id);
  ConfirmArgs ask{QStringLiteral("حذف پانسیون"),
                  QStringLiteral("«") + item.name +
                      QStringLiteral("» از فهرست شما و سایت حذف می\u200cشود. رزروها و گزارش\u200cهای مالی آن پاک نمی\u200cشوند. اگر رزرو پرداخت\u200cشده\u200cی باز داشته باشد، حذف انجام نمی\u200cشود."),
                  QStringLiteral("حذف"), true};
  const bool yes = co_await confirmAppAction(this, ask);
  if (!self) co_return;
  // Cleared before the answer is looked at, so that a refusal lets the same centre be asked about
  // again.
  asking_.remove(id);
  // The centre may have become busy while the question was open, so this is tested a second time.
  if (!yes || viewModel_->isBusy(id)) co_return;
  const bool done = co_await viewModel_->remove(std::move(item));
  if (!self) co_return;
  if (done)
    showAppToast(this, QStringLiteral("پانسیون حذف شد."), ToastType::success);
  else
    showAppToast(this, viewModel_->error().value_or(QStringLiteral("حذف انجام نشد.")), ToastType::error);
}

QCoro::Task<void> CompanionPansionsPage::openEditor(int id) {
  QPointer<CompanionPansionsPage> self(this);
  // A local copy keeps the function and whatever it captured alive while its coroutine is
  // suspended, even if the page and its sheets_ are destroyed meanwhile.
  std::function<QCoro::Task<bool>(int)> editor = sheets_.editor;
  const bool saved = co_await editor(id);
  if (!self || !saved) co_return;
  // Reloads with the text in the search field, so the user's search stays in force after the
  // wizard. Before the first content is built there is no field yet, and an empty text is used.
  co_await viewModel_->load(search_ ? search_->text() : QString());
  if (!self) co_return;
  // The message is about the save and appears however the reload ended. The limit of 1 must match
  // the one in the default editor, which decides between a new centre and an existing one.
  showAppToast(this, id < 1 ? QStringLiteral("پانسیون برای بررسی ارسال شد؛ پس از تأیید مدیر می\u200cتوانید آن را فعال کنید.")
                            : QStringLiteral("تغییرات برای بررسی مجدد ارسال شد؛ پانسیون تا تأیید مدیر غیرفعال است."));
}

// Gives the details sheet the same ways on as a card has, except switching and deleting. The
// callbacks act on the page, not on the sheet, and do nothing once the page is gone.
void CompanionPansionsPage::showDetails(const PansionItem& item) {
  QPointer<CompanionPansionsPage> self(this);
  const auto open = [self, item](std::function<QCoro::Task<void>(QWidget*, PansionItem)> PansionCentreSheets::*which) {
    return [self, item, which] {
      if (self && (self->sheets_.*which)) (self->sheets_.*which)(self, item);
    };
  };
  PansionDetailsActions actions;
  actions.edit = [self, item] {
    if (self) self->openEditor(item.id);
  };
  actions.reserves = open(&PansionCentreSheets::reserves);
  actions.gallery = open(&PansionCentreSheets::gallery);
  actions.species = open(&PansionCentreSheets::species);
  actions.comments = open(&PansionCentreSheets::comments);
  showPansionDetailsSheet(this, item, std::move(actions));
}

}  // namespace brivel
