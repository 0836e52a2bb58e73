/*
 * Shows one companion module as a page: a searchable, filterable grid of cards, or the finance
 * dashboard. The view model's changed signal and the filter setters lead to render(), which
 * chooses spinner, error or content; the list frame is built once, and fillList() refreshes only
 * the part below the search field. Cards start coroutines for editing, deleting, switching and
 * details, and a save or delete that succeeds ends in a reload with the typed search. Each
 * coroutine holds a guarded pointer to the page and checks it after a wait, because the page may
 * be closed in the meantime.
 */
#include "app/features/companion/presentation/pages/companion_module_page.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_module_view_model.h"
#include "app/features/companion/presentation/widgets/companion_entity_editor_sheet.h"
#include "app/features/companion/presentation/widgets/companion_module_cards.h"
#include "app/features/companion/presentation/widgets/companion_module_sheets.h"
#include "app/features/companion/presentation/widgets/companion_schedule_sheet.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

namespace cm = companion_module;
using tour::Coach;
using tour::CoachHost;
using tour::CoachTip;

constexpr std::chrono::milliseconds kModuleTourDelay{900};

// Hides the widgets at once and leaves their deletion to the event loop. A filter chip or service
// box reaches this from its own tap, so deleting directly would destroy the widget whose handler
// is still running.
void modulePageClear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

CoachTip moduleTourTip(CompanionModule module) {
  if (module == CompanionModule::packages)
    return {QStringLiteral("پکیج\u200cهای خدماتی"), QStringLiteral("بسته\u200cهایی از یک خدمت با قیمت و پیش\u200cپرداخت. جست\u200cوجو کنید یا با + پکیج تازه بسازید؛ هر پکیج بعد از ثبت، توسط "
                                                           "بریول بررسی می\u200cشود.")};
  if (module == CompanionModule::team)
    return {QStringLiteral("تیم مرکز"), QStringLiteral("کارمندان و متخصصان مرکز را با شماره\u200cی موبایل دعوت کنید. عضو باید دعوت را بپذیرد؛ بعد می\u200cتوانید دسترسی و "
                                                       "تخصصش را تنظیم کنید.")};
  return {QStringLiteral("نظرات"), QStringLiteral("نظر مشتریان درباره\u200cی مرکز و خدمات. با جست\u200cوجو و فیلتر وضعیت، نظرها را مرور کنید.")};
}

// Builds the chips for one filter type. The counts come from `counted` and not from the cards on
// show, so they stay the same whichever chip is selected. Each chip's object name ends with the
// number of its filter value.
template <typename Filter>
QWidget* moduleChipRow(const QList<Filter>& filters, Filter current, const QList<CompanionPanelItem>& counted, std::function<void(Filter)> choose,
                       const QString& name) {
  QList<QWidget*> chips;
  for (const Filter f : filters) {
    auto* chip = new AppChoiceChip(cm::filterLabel(f), f == current);
    chip->setObjectName(name + QString::number(int(f)));
    chip->setCount(cm::countOf(counted, f));
    QObject::connect(chip, &AppChoiceChip::tapped, chip, [choose, f] { choose(f); });
    chips.append(chip);
  }
  auto* row = new AppChipRow(chips, 0);
  row->setObjectName(QStringLiteral("companionModuleFilters"));
  return row;
}

}  // namespace

// The two openers the page uses unless others are supplied. The page calls them without testing
// for an empty function, so a caller that brings its own has to set those its module can reach.
CompanionModulePageSeams CompanionModulePageSeams::defaults() {
  CompanionModulePageSeams seams;
  seams.openEditor = [](QWidget* context, int id, CompanionModule module) { return showCompanionEntityEditor(context, id, module); };
  seams.openSchedule = [](QWidget* context, int serviceId) { return CompanionScheduleSheet::open(context, serviceId); };
  return seams;
}

// Finds the module by an exact, case-sensitive comparison with the names from
// companionModuleName(). An unknown or empty name gives nullopt, unless a module really has that
// name. A new module must be added to this list to be found.
std::optional<CompanionModule> CompanionModulePage::moduleNamed(const QString& name) {
  for (const CompanionModule m : {CompanionModule::reserves, CompanionModule::services, CompanionModule::packages, CompanionModule::team,
                                  CompanionModule::comments, CompanionModule::pansions, CompanionModule::finance})
    if (companionModuleName(m) == name) return m;
  return std::nullopt;
}

// An empty repository is replaced by a default one. The view model is built from repository_ and
// not from the parameter, which may already have been moved from; page and view model therefore
// share one repository.
CompanionModulePage::CompanionModulePage(CompanionModule module, QString title, std::shared_ptr<CompanionRepository> repository,
                                         CompanionModulePageSeams seams, QWidget* parent)
    : QWidget(parent),
      module_(module),
      title_(std::move(title)),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      seams_(std::move(seams)),
      viewModel_(new CompanionModuleViewModel(repository_, module, this)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("companionModulePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before load() starts, so the notices of the first load already reach render().
  connect(viewModel_, &CompanionModuleViewModel::changed, this, &CompanionModulePage::render);
  render();
  viewModel_->load();
}

CompanionModulePage::~CompanionModulePage() = default;

// Works out the cards to show from the last result each time it is called; nothing is cached.
// Packages are narrowed by service and then by filter, team members by filter, comments by filter
// and typed text. The other modules show every item.
QList<CompanionPanelItem> CompanionModulePage::shownItems() const {
  const QList<CompanionPanelItem> all = viewModel_->result() ? viewModel_->result()->items : QList<CompanionPanelItem>{};
  QList<CompanionPanelItem> shown;
  // Read from the field itself, so for comments a text that was typed but not submitted also takes
  // effect when a chip causes the next render. The field does not exist before the list is built,
  // and then nothing is searched.
  const QString typed = search_ ? search_->text() : QString();
  for (const CompanionPanelItem& item : module_ == CompanionModule::packages ? cm::ofService(all, selectedServiceId_) : all) {
    bool keep = true;
    if (module_ == CompanionModule::packages) keep = cm::matches(item, packageFilter_);
    else if (module_ == CompanionModule::team) keep = cm::matches(item, teamFilter_);
    else if (module_ == CompanionModule::comments) keep = cm::matches(item, commentFilter_) && cm::matchesCommentSearch(item, typed);
    if (keep) shown.append(item);
  }
  return shown;
}

// Like the other setters below, this works on items that are already loaded: it stores the choice
// and redraws, with no request to the server.
void CompanionModulePage::setPackageFilter(CompanionPackageFilter filter) {
  packageFilter_ = filter;
  render();
}

void CompanionModulePage::setTeamFilter(CompanionTeamFilter filter) {
  teamFilter_ = filter;
  render();
}

void CompanionModulePage::setCommentFilter(CompanionCommentFilter filter) {
  commentFilter_ = filter;
  render();
}

// nullopt stands for all services. The package filter stays as it is, so both conditions apply
// together after the change.
void CompanionModulePage::selectService(std::optional<int> serviceId) {
  selectedServiceId_ = serviceId;
  render();
}

void CompanionModulePage::submitSearch() {
  // Comments are searched here on the device; the other modules on the server ("Q").
  if (module_ == CompanionModule::comments) render();
  else viewModel_->load(search_ ? search_->text() : QString());
}

// Decides by result first and by loading second: once there is a result, a running reload keeps
// the list on screen and the spinner is not shown again. changed() is emitted after the widgets
// are in place, so a listener finds the page up to date.
void CompanionModulePage::render() {
  if (viewModel_->isLoading() && !viewModel_->result()) {
    if (states_->state() != PageState::loading) states_->showLoading();
    Q_EMIT changed();
    return;
  }
  if (!viewModel_->result()) {
    // The error view takes the place of the content, so both pointers are cleared. Otherwise the
    // next good load would refresh widgets that are no longer shown instead of building new ones.
    content_.clear();
    dashboard_.clear();
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("companionModuleRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
    auto* failed = new AppEmptyState(AppIcon::cloudOff, viewModel_->message().value_or(QStringLiteral("اطلاعات در دسترس نیست.")), std::nullopt, retry);
    failed->setObjectName(QStringLiteral("companionModuleError"));
    states_->showContent(failed);
    Q_EMIT changed();
    return;
  }
  if (module_ == CompanionModule::finance) {
    if (!viewModel_->financeData()) return;
    // The dashboard is made once and then updated in place. New data is set only when it differs
    // from what the dashboard holds, so a notice without a change leaves it alone.
    if (!dashboard_) {
      dashboard_ = new FinanceDashboard(FinanceLabels::serviceCentre, *viewModel_->financeData(), financeCallbacks());
      dashboard_->setObjectName(QStringLiteral("companionFinanceDashboard"));
      content_ = dashboard_.data();
      states_->showContent(dashboard_);
    } else if (dashboard_->data() != *viewModel_->financeData()) {
      dashboard_->setData(*viewModel_->financeData());
    }
    // Set on every pass, outside the comparison above, because an action on a card can start or
    // end while the finance data stays equal.
    dashboard_->setCardsBusy(viewModel_->isFinanceBusy());
    Q_EMIT changed();
    return;
  }
  // Built only when there is no list yet. The search field is part of that frame, so the typed
  // text and the focus survive filter changes and reloads.
  if (!content_) {
    content_ = buildList();
    states_->showContent(content_);
  }
  fillList();
  Q_EMIT changed();
}

// Builds the fixed frame and sets search_ and body_, so it has to run before fillList(). The area
// under the header is left empty here.
QWidget* CompanionModulePage::buildList() {
  QPointer<CompanionModulePage> self(this);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("companionModuleHeader"));
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو در ") + title_);
  search_->setObjectName(QStringLiteral("companionModuleSearch"));
  connect(search_, &AppSearchField::submitted, this, [this] { submitSearch(); });
  line->addWidget(search_, 1);
  // Modules without create, edit and delete get no add button, and the search field has the line
  // to itself.
  if (cm::supportsCrud(module_)) {
    AppIconButton* plus = nullptr;
    // The helper returns the box that goes into the layout and passes the button inside it back
    // through `plus`, which is then named.
    QWidget* box = appFilledIconButton(
        AppIcon::plus, QStringLiteral("افزودن ") + cm::singularNoun(module_),
        [self] {
          // Id 0 stands for a new entry here; the cards call the same method with the id of their
          // item.
          if (self) self->openEditor(0);
        },
        header, &plus);
    plus->setObjectName(QStringLiteral("companionModuleAdd"));
    line->addWidget(box);
  }
  auto* body = new QWidget;
  body_ = new QVBoxLayout(body);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(12);
  AppPageArgs args;
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (!self) co_return;
    // Taken from the page before the wait. After it the coroutine reads nothing more, so the page
    // may be closed while the load runs.
    CompanionModuleViewModel* viewModel = self->viewModel_;
    co_await viewModel->load();
  };
  auto* page = new AppPage({new Coach(0, moduleTourTip(module_), header), body}, args);
  page->setObjectName(QStringLiteral("companionModuleBody"));
  // The module's name is part of the tour's key, which gives each module a tour of its own.
  return new CoachHost(QStringLiteral("companion.") + companionModuleName(module_), page, nullptr, kModuleTourDelay);
}

// Rebuilds everything under the search field, in this order: service boxes, notice, filter chips,
// cards or empty state. It needs a result and body_; render() makes sure of both.
void CompanionModulePage::fillList() {
  QPointer<CompanionModulePage> self(this);
  modulePageClear(body_);
  const CompanionModuleResult& result = *viewModel_->result();
  const QList<CompanionPanelItem>& all = result.items;
  if (module_ == CompanionModule::packages) {
    // Taken from all packages and not from the shown ones, so the other services can still be
    // picked after one is selected. Without boxes the whole row is left out, including the one for
    // all services.
    const QList<CompanionServiceBox> boxes = cm::serviceBoxes(all);
    if (!boxes.isEmpty()) {
      QList<QWidget*> tiles;
      // Selected exactly when no service is chosen, and counts every package whatever the filter
      // says.
      auto* allBox = new AppFilterBox(QStringLiteral("همه"), AppIcon::dashboard, int(all.size()), !selectedServiceId_, [self] {
        if (self) self->selectService(std::nullopt);
      });
      allBox->setObjectName(QStringLiteral("companionModuleService_0"));
      tiles.append(allBox);
      for (const CompanionServiceBox& box : boxes) {
        // Copied because the list of boxes is local and the tap comes later. An empty
        // selectedServiceId_ equals no id, so with no service chosen none of these tiles is
        // selected; with 7 chosen, just the tile of service 7 is.
        const int id = box.serviceId;
        auto* tile = new AppFilterBox(box.title, companionServiceIcon(box.title), box.count, selectedServiceId_ == id, [self, id] {
          if (self) self->selectService(id);
        });
        tile->setObjectName(QStringLiteral("companionModuleService_%1").arg(id));
        tiles.append(tile);
      }
      auto* row = new AppChipRow(tiles, 0, AppChipRow::kFilterBoxHeight);
      row->setObjectName(QStringLiteral("companionModuleServices"));
      body_->addWidget(row);
    }
  }
  // A result can bring items and a notice together; the hint then stands above the cards and does
  // not replace them.
  if (result.notice) {
    auto* hint = new AppHint(*result.notice, AppHintTone::warning);
    hint->setObjectName(QStringLiteral("companionModuleNotice"));
    body_->addWidget(hint);
  }
  // The filter type is written out in these calls because a lambda cannot be used to deduce the
  // argument of std::function. For packages the counts cover just the chosen service, while team
  // and comment counts cover all items.
  if (module_ == CompanionModule::packages)
    body_->addWidget(moduleChipRow<CompanionPackageFilter>(cm::packageFilters(), packageFilter_, cm::ofService(all, selectedServiceId_),
                                                           [self](CompanionPackageFilter f) { if (self) self->setPackageFilter(f); },
                                                           QStringLiteral("companionModuleFilter_")));
  else if (module_ == CompanionModule::team)
    body_->addWidget(moduleChipRow<CompanionTeamFilter>(cm::teamFilters(), teamFilter_, all, [self](CompanionTeamFilter f) { if (self) self->setTeamFilter(f); },
                                                        QStringLiteral("companionModuleFilter_")));
  else if (module_ == CompanionModule::comments)
    body_->addWidget(moduleChipRow<CompanionCommentFilter>(cm::commentFilters(), commentFilter_, all,
                                                           [self](CompanionCommentFilter f) { if (self) self->setCommentFilter(f); },
                                                           QStringLiteral("companionModuleFilter_")));
  const QList<CompanionPanelItem> shown = shownItems();
  if (shown.isEmpty()) {
    // Two different cases: the module has no items at all, or it has some and the current choice
    // hides them. With 5 items and no match, the second text appears.
    auto* empty = new AppEmptyState(AppIcon::box, all.isEmpty() ? QStringLiteral("موردی برای نمایش وجود ندارد") : QStringLiteral("موردی با این فیلتر پیدا نشد"));
    empty->setObjectName(QStringLiteral("companionModuleEmpty"));
    empty->setMinimumHeight(280);
    body_->addWidget(empty);
    return;
  }
  // The builder keeps its own copy of the list, so an index means the same item whenever the grid
  // asks for a card, even after a new result has arrived. If the page is gone, it gets an empty
  // widget.
  auto* grid = new AppCardGrid(int(shown.size()), [self, shown](QWidget*, int index) -> QWidget* {
    return self ? self->cardFor(shown.at(index)) : new QWidget;
  }, 12);
  grid->setObjectName(QStringLiteral("companionModuleGrid"));
  body_->addWidget(grid);
}

// Chooses the card by module and connects it to the page. The callbacks hold the id or a copy of
// the item and not the reference, since a reload replaces the list the item came from.
QWidget* CompanionModulePage::cardFor(const CompanionPanelItem& item) {
  QPointer<CompanionModulePage> self(this);
  CompanionCardActions actions;
  actions.onEdit = [self, id = item.id] { if (self) self->openEditor(id); };
  actions.onDelete = [self, item] { if (self) self->remove(item); };
  switch (module_) {
    case CompanionModule::packages:
      actions.onTap = [self, item] { if (self) self->showPackageDetails(item); };
      actions.onToggle = [self, item](bool on) { if (self) self->toggle(item, on); };
      // While the id is in the busy set, the card is built in its busy form. The set belongs to
      // the view model, so the state is kept when the cards are rebuilt.
      return companionPackageCard(item, viewModel_->busyPackageIds().contains(item.id), actions);
    case CompanionModule::team:
      actions.onTap = [self, item] { if (self) self->showTeamDetails(item); };
      // A member whose invitation is not accepted gets a card without a switch handler, because
      // there is no access to turn on or off yet.
      if (item.accepted == true) actions.onToggle = [self, item](bool on) { if (self) self->toggle(item, on); };
      return companionTeamCard(item, viewModel_->busyMemberIds().contains(item.id), actions);
    case CompanionModule::comments:
      return companionCommentCard(item, [self, item] { if (self) self->showCommentDetails(item); });
    default:
      break;
  }
  CompanionItemCardArgs args;
  args.showMenu = cm::supportsCrud(module_);
  // Pansions can be edited but not deleted from the card, and without a menu there is no delete
  // either. The schedule entry is for services alone.
  args.canDelete = args.showMenu && module_ != CompanionModule::pansions;
  args.showSchedule = module_ == CompanionModule::services;
  args.onEdit = actions.onEdit;
  args.onDelete = actions.onDelete;
  args.onSchedule = [self, id = item.id] {
    if (!self) return;
    const auto open = self->seams_.openSchedule;
    open(self, id);
  };
  return companionModuleItemCard(item, args);
}

// Saves the new state of a package or a team member. The item is taken by value because the
// coroutine outlives the call that passed it in. Success shows no message; a failure shows the
// view model's text or a fallback for the kind of item.
QCoro::Task<void> CompanionModulePage::toggle(CompanionPanelItem item, bool active) {
  QPointer<CompanionModulePage> self(this);
  CompanionModuleViewModel* viewModel = viewModel_;
  const bool package = module_ == CompanionModule::packages;
  bool saved = false;
  if (package) saved = co_await viewModel->setPackageActive(item, active);
  else saved = co_await viewModel->setTeamMemberActive(item, active);
  // self is tested first: after the wait, viewModel_ and the other members may be read only if the
  // page still exists.
  if (!self || saved) co_return;
  showAppToast(this, viewModel_->message().value_or(package ? QStringLiteral("تغییر وضعیت پکیج انجام نشد.") : QStringLiteral("تغییر دسترسی عضو انجام نشد.")),
               ToastType::error);
}

// Asks first, then deletes, then reloads. Refusing the question or closing the page ends it at
// that step. The noun is worked out before the first wait and used again in the last message.
QCoro::Task<void> CompanionModulePage::remove(CompanionPanelItem item) {
  QPointer<CompanionModulePage> self(this);
  const QString noun = cm::singularNoun(module_);
  ConfirmArgs ask;
  ask.title = QStringLiteral("حذف ") + noun;
  ask.message = QStringLiteral("آیا «") + item.title + QStringLiteral("» حذف شود؟");
  ask.confirmLabel = QStringLiteral("حذف");
  const bool yes = co_await confirmAppAction(this, ask);
  if (!self || !yes) co_return;
  // A copy in the coroutine frame, so the repository lives until the delete has ended, even if the
  // page is closed meanwhile.
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Carries the error out of the handler, so that the check for a closed page comes before
  // anything is shown.
  std::exception_ptr failure;
  const CompanionModule module = module_;
  try {
    // A package delete whose answer was lost and is tried again finds it gone: that is done,
    // not a failure (the services page's delete already reads it so).
    if (module == CompanionModule::packages) co_await repository->deleteServicePackage(item.id);
    else co_await repository->deleteEntity(module, item.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, errorText(failure), ToastType::error);
    co_return;
  }
  CompanionModuleViewModel* viewModel = viewModel_;
  // The reload repeats the search that is in the field, so the user keeps the same view without
  // the deleted item. The value is a named variable for the g++ reason given in
  // showPackageDetails().
  std::optional<QString> typed = search_ ? search_->text() : QString();
  co_await viewModel->reload(std::move(typed));
  // Shown once the reload has ended, and only if the page is still there after that second wait.
  if (self) showAppToast(this, noun + QStringLiteral(" حذف شد."));
}

// Opens the editor for an id, or for a new entry with 0. A false result, such as from closing the
// editor, leaves the list alone; true reloads it with the current search.
QCoro::Task<void> CompanionModulePage::openEditor(int id) {
  QPointer<CompanionModulePage> self(this);
  // Copied into the coroutine frame, so the function object stays alive while the editor is open,
  // even if the page and its seams_ are destroyed.
  const auto open = seams_.openEditor;
  const bool saved = co_await open(this, id, module_);
  if (!self || !saved) co_return;
  CompanionModuleViewModel* viewModel = viewModel_;
  std::optional<QString> typed = search_ ? search_->text() : QString();
  co_await viewModel->reload(std::move(typed));
  if (self) showAppToast(this, cm::singularNoun(module_) + QStringLiteral(" با موفقیت ذخیره شد."));
}

// Shows the details in a sheet, with edit and delete as ways on. Without an overlay host above the
// page there is nowhere to show it, and nothing happens.
QCoro::Task<void> CompanionModulePage::showPackageDetails(CompanionPanelItem item) {
  QPointer<CompanionModulePage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs args;
  args.maxWidth = 720;
  // Built before the await: g++ 12 destroys temporaries of an awaited expression twice.
  std::function<void()> onEdit = [self, id = item.id] { if (self) self->openEditor(id); };
  std::function<void()> onDelete = [self, item] { if (self) self->remove(item); };
  QWidget* sheet = companionPackageDetailsSheet(item, std::move(onEdit), std::move(onDelete));
  co_await host->showSheet(sheet, args);
}

// Works like the package details, with a narrower sheet that is also limited to 88 percent of the
// height.
QCoro::Task<void> CompanionModulePage::showTeamDetails(CompanionPanelItem item) {
  QPointer<CompanionModulePage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs args;
  args.maxWidth = 660;
  args.maxHeightFraction = 0.88;
  std::function<void()> onEdit = [self, id = item.id] { if (self) self->openEditor(id); };
  std::function<void()> onDelete = [self, item] { if (self) self->remove(item); };
  QWidget* sheet = companionTeamDetailsSheet(item, std::move(onEdit), std::move(onDelete));
  co_await host->showSheet(sheet, args);
}

QCoro::Task<void> CompanionModulePage::showCommentDetails(CompanionPanelItem item) {
  QPointer<CompanionModulePage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  // Stays empty unless the item is a reserve comment that came without its rates, so the sheet is
  // given a loader only when there is something to fetch. The loader holds the repository and not
  // the page.
  CompanionRatesLoader rates;
  if (item.isReserveComment && item.rates.isEmpty()) {
    const std::shared_ptr<CompanionRepository> repository = repository_;
    const int id = item.id;
    rates = [repository, id]() { return repository->loadReserveCommentRates(id); };
  }
  std::function<void()> onAnswer;
  // Declared ahead of the sheet because the callback needs the pointer, and the sheet needs the
  // callback in its constructor. The callback captures this variable by reference and so sees the
  // value assigned below; the variable lives in the coroutine frame, which waits in showSheet().
  QPointer<CompanionCommentDetailsSheet> sheet;
  // Reserve comments get no answer callback; only the other comments can be answered from here.
  if (!item.isReserveComment)
    onAnswer = [self, item, &sheet] {
      if (sheet) OverlayHost::dismiss(sheet);
      // The answer sheet opens on the next turn of the event loop, after the handler of the button
      // in the closing sheet has returned. With the page as context object, the call is dropped if
      // the page is deleted first.
      QTimer::singleShot(0, self, [self, item] {
        if (self) self->answerComment(item);
      });
    };
  sheet = new CompanionCommentDetailsSheet(item, rates, onAnswer);
  SheetArgs args;
  args.maxWidth = 660;
  args.maxHeightFraction = 0.88;
  co_await host->showSheet(CompanionCommentDetailsSheet::framed(sheet), args);
}

// Repeats until the answer is saved, the user cancels or the page is closed. In the first round
// `typed` is empty and the sheet starts from the comment itself; after a failed save it holds the
// last number and text.
QCoro::Task<void> CompanionModulePage::answerComment(CompanionPanelItem item) {
  QPointer<CompanionModulePage> self(this);
  // An answer that was not saved opens its sheet again with what was written.
  std::optional<std::pair<int, QString>> typed;
  for (;;) {
    const std::optional<std::pair<int, QString>> chosen = co_await CompanionCommentAnswerSheet::open(this, item, typed);
    if (!self || !chosen) co_return;
    CompanionModuleViewModel* viewModel = self->viewModel_;
    // The pair holds the number first and the text second, while this call takes the text first.
    const bool saved = co_await viewModel->updateCentreComment(item, chosen->second, chosen->first);
    if (!self) co_return;
    if (saved) {
      showAppToast(self, QStringLiteral("تغییرات نظر ثبت شد."));
      co_return;
    }
    showAppToast(self, self->viewModel_->message().value_or(QStringLiteral("ثبت پاسخ نظر انجام نشد.")), ToastType::error);
    // Kept after the failure message, so the next round opens with what the user has just entered
    // and not with the stored comment.
    typed = chosen;
  }
}

// Connects the finance dashboard's actions to the view model and adds the messages. The callbacks
// hold guarded pointers, so an action started after the page has closed reports failure or nothing
// and makes no request.
FinanceCallbacks CompanionModulePage::financeCallbacks() {
  QPointer<CompanionModulePage> self(this);
  QPointer<CompanionModuleViewModel> viewModel(viewModel_);
  // The toast after an action: none once the page is gone (and the action counts as not done).
  const auto after = [self, viewModel](bool done, QString success, QString failure) {
    // The result goes back to the dashboard, so true means that the action succeeded and the page
    // is still there. An empty success text skips the message: done with "" returns true silently,
    // while not done shows an error in every case.
    if (!self || !viewModel) return false;
    if (done && !success.isEmpty()) showAppToast(self, success);
    if (!done) showAppToast(self, viewModel->message().value_or(failure), ToastType::error);
    return done;
  };
  FinanceCallbacks callbacks;
  // Shows no message of its own; a load's outcome reaches the screen through the changed signal
  // and render().
  callbacks.onRefresh = [viewModel]() -> QCoro::Task<void> {
    if (viewModel) co_await viewModel->load();
  };
  callbacks.onAddCard = [viewModel, after](FinanceCardFields card) -> QCoro::Task<bool> {
    if (!viewModel) co_return false;
    const bool done = co_await viewModel->addBankCard(card.cardHolderName, card.cardNumber, card.shebaNumber);
    co_return after(done, QStringLiteral("کارت بانکی برای بررسی ثبت شد."), QStringLiteral("ثبت کارت بانکی انجام نشد."));
  };
  callbacks.onUpdateCard = [viewModel, after](int id, FinanceCardFields card) -> QCoro::Task<bool> {
    if (!viewModel) co_return false;
    // The id goes third here, between the card number and the sheba number, unlike the order of
    // this callback's own parameters.
    const bool done = co_await viewModel->updateBankCard(card.cardHolderName, card.cardNumber, id, card.shebaNumber);
    co_return after(done, QStringLiteral("اطلاعات کارت ویرایش و برای بررسی دوباره ارسال شد."), QStringLiteral("ویرایش کارت بانکی انجام نشد."));
  };
  callbacks.onDeleteCard = [viewModel, after](int id) -> QCoro::Task<bool> {
    if (!viewModel) co_return false;
    const bool done = co_await viewModel->deleteBankCard(id);
    co_return after(done, QStringLiteral("کارت بانکی حذف شد."), QStringLiteral("حذف کارت بانکی انجام نشد."));
  };
  callbacks.onRequestSettlement = [viewModel, after](int cardId) -> QCoro::Task<bool> {
    if (!viewModel) co_return false;
    const bool done = co_await viewModel->requestSettlement(cardId);
    // The empty success text is deliberate use of the rule in `after`: this page says nothing on
    // success and leaves it to the caller, which receives true.
    co_return after(done, QString(), QStringLiteral("ثبت درخواست تسویه انجام نشد."));
  };
  callbacks.onLoadCard = [self, viewModel](int id) -> QCoro::Task<std::optional<FinanceBankCard>> {
    if (!viewModel) co_return std::nullopt;
    const std::optional<FinanceBankCard> card = co_await viewModel->loadBankCard(id);
    // Loading a card or a settlement has a value to return and not just yes or no, so these two
    // callbacks do without `after`: a missing value shows the error, and the caller receives
    // nullopt.
    if (!card && self && viewModel) showAppToast(self, viewModel->message().value_or(QStringLiteral("دریافت اطلاعات کارت انجام نشد.")), ToastType::error);
    co_return card;
  };
  callbacks.onLoadSettlement = [self, viewModel](int id) -> QCoro::Task<std::optional<FinanceSettlement>> {
    if (!viewModel) co_return std::nullopt;
    const std::optional<FinanceSettlement> found = co_await viewModel->loadSettlement(id);
    if (!found && self && viewModel) showAppToast(self, viewModel->message().value_or(QStringLiteral("دریافت جزئیات تسویه انجام نشد.")), ToastType::error);
    co_return found;
  };
  return callbacks;
}

}  // namespace brivel
