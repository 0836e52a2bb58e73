/*
 * Shows the operator's reserves in one of two views held in a stacked layout, with a spinner
 * standing in until the first answer arrives. Filters and search text live in the view model: a
 * chip, box or search edit calls a setter there, the setter emits `changed`, and `render` picks
 * the view and redraws from the model's state. The list view is built once and kept, while today's
 * plan is built on entry and destroyed on leaving, so its pointers are null between visits.
 * Callbacks that can outlive a widget hold it through a QPointer and check it before use.
 */
#include "app/features/operator/presentation/pages/operator_reserves_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "app/features/operator/presentation/widgets/operator_reservation_card.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"

namespace brivel {

namespace {

constexpr int kReservesMaxWidth = 1080;
constexpr int kReservesEmptyHeight = 240;
// These three values are also the literals that the view model's mode filter switches on, so both
// places must change together. The value 0 is left for "every mode".
constexpr int kModeCentre = 38;
constexpr int kModeHome = 39;
constexpr int kModeOnline = 37;

tour::Coach* reservesStep(const QString& title, const QString& body, QWidget* child) { return new tour::Coach(0, tour::CoachTip{title, body}, child); }

// Makes a named widget with a marginless vertical layout. Callers rely on that layout: they add
// more children through `layout()` later, and the spinner casts it to QVBoxLayout.
QWidget* reservesHolder(const QString& name, QWidget* child = nullptr) {
  auto* box = new QWidget;
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::sm);
  if (child) layout->addWidget(child);
  return box;
}

// Prefers the title from the shared status table, so the wording follows that table. `otherwise`
// is used when the code is not found there.
QString reserveStatusTitleOf(const char* code, const QString& otherwise) {
  const std::optional<CodeStatus> status = codeStatus(QLatin1String(code));
  return status ? status->title : otherwise;
}

QString statusLabel(int value) {
  switch (value) {
    case OperatorDashboardViewModel::kOpen:
      return reserveStatusTitleOf("OperatorState_InComplete", QStringLiteral("تکمیل نشده"));
    case OperatorDashboardViewModel::kOpenWithReport:
      return QStringLiteral("در حال اقدام");
    case OperatorDashboardViewModel::kCompleted:
      return reserveStatusTitleOf("OperatorState_Complete", QStringLiteral("تکمیل شده"));
  }
  // Reached for kAll and for any value outside the three cases, which matches the filter itself:
  // an unknown status value lets every reserve pass.
  return QStringLiteral("همه");
}

AppIcon statusIcon(int value) {
  switch (value) {
    case OperatorDashboardViewModel::kOpen:
      return AppIcon::history;
    case OperatorDashboardViewModel::kOpenWithReport:
      return AppIcon::chart;
    case OperatorDashboardViewModel::kCompleted:
      return AppIcon::userCheck;
  }
  return AppIcon::dashboard;
}

QString modeLabel(int value) {
  switch (value) {
    case kModeCentre:
      return QStringLiteral("در مرکز");
    case kModeHome:
      return QStringLiteral("در محل کاربر");
    case kModeOnline:
      return QStringLiteral("آنلاین");
  }
  return QStringLiteral("همه\u200cی روش\u200cها");
}

QString timeLabel(int value) {
  switch (value) {
    case OperatorDashboardViewModel::kByDate:
      return QStringLiteral("نزدیک\u200cترین نوبت");
    case OperatorDashboardViewModel::kToday:
      return QStringLiteral("امروز");
    case OperatorDashboardViewModel::kThisWeek:
      return QStringLiteral("این هفته");
  }
  // The value 0 applies no time limit and no sorting, so the reserves stay in the order in which
  // the repository returned them.
  return QStringLiteral("آخرین\u200cها");
}

QWidget* reservesCaption(const QString& text) { return new AppText(text, AppTextStyles::size12.c(AppColors::textSecondary), 1); }

}  // namespace

// The order here is the order on screen, and `refreshContent` pairs box i with entry i. The boxes
// must therefore be created by walking this same list.
const QList<int>& OperatorReservesPage::statusValues() {
  static const QList<int> values{OperatorDashboardViewModel::kAll, OperatorDashboardViewModel::kOpen, OperatorDashboardViewModel::kOpenWithReport,
                                 OperatorDashboardViewModel::kCompleted};
  return values;
}

const QList<int>& OperatorReservesPage::modeValues() {
  static const QList<int> values{0, kModeCentre, kModeHome, kModeOnline};
  return values;
}

const QList<int>& OperatorReservesPage::timeValues() {
  static const QList<int> values{0, OperatorDashboardViewModel::kByDate, OperatorDashboardViewModel::kToday, OperatorDashboardViewModel::kThisWeek};
  return values;
}

// Runs the real filter with mode, time and search switched off, so a box's number agrees with what
// choosing that box alone would show. The counts need not add up: with 10 reserves, 4 open of
// which 1 has a report, 5 completed and 1 cancelled, the boxes read 10, 4, 1 and 5. Values outside
// 1 to 3 count everything.
int OperatorReservesPage::countByStatus(const QList<OperatorReserveItem>& items, int value) {
  if (value < OperatorDashboardViewModel::kOpen || value > OperatorDashboardViewModel::kCompleted) return int(items.size());
  // The status filter does not look at the day.
  return int(filterOperatorReserves(items, value, 0, 0, QString(), QDate()).size());
}

// An unknown value leaves `mode` empty and counts every reserve, the same result as the filter's
// default case. An item whose mode is none of the three is thus counted only under "all".
int OperatorReservesPage::countByMode(const QList<OperatorReserveItem>& items, int value) {
  std::optional<CompanionReservationMode> mode;
  if (value == kModeCentre) mode = CompanionReservationMode::center;
  if (value == kModeHome) mode = CompanionReservationMode::home;
  if (value == kModeOnline) mode = CompanionReservationMode::online;
  if (!mode) return int(items.size());
  return int(std::count_if(items.begin(), items.end(), [&mode](const OperatorReserveItem& item) { return item.mode == *mode; }));
}

// Fills in the missing dependencies, builds the list view, adds today's plan if `kind` asks for
// it, and only then starts loading. A `kind` that is absent or differs from "today" opens the
// list.
OperatorReservesPage::OperatorReservesPage(std::optional<QString> kind, OperatorReservesPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), today_(kind == QStringLiteral("today")) {
  setObjectName(QStringLiteral("operatorReservesPage"));
  // The client must be settled first, because the default repository on the next line is built
  // from a reference to it.
  if (!deps_.client) deps_.client = &DioClient::instance().httpClient();
  if (!deps_.repository) deps_.repository = std::make_shared<OperatorRepository>(*deps_.client);
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  if (!deps_.openNavigation) deps_.openNavigation = [](QWidget* context, double lat, double lng) { openNavigation(context, lat, lng); };
  // Parented to the page, so it is destroyed with it. A clock passed in through the dependencies
  // must stay alive at least as long, since the view model keeps only a reference.
  viewModel_ = new OperatorDashboardViewModel(deps_.repository, deps_.clock ? *deps_.clock : Clock::system(), this);
  // The toggles do not exist yet. A count that arrives at once is stored and the null toggles are
  // skipped; `buildList` then creates its toggle with the stored count.
  loadTodayCount();

  auto* frame = new QWidget;
  stack_ = new QStackedLayout(frame);
  spinner_ = reservesHolder(QStringLiteral("operatorReservesLoading"));
  // The cast is needed because the alignment argument exists on QVBoxLayout but not on the QLayout
  // base. It holds because `reservesHolder` installs that type.
  static_cast<QVBoxLayout*>(spinner_->layout())->addWidget(new AppSpinner(28, 2.5, AppColors::brand), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);
  buildList();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new tour::CoachHost(kTourId, frame, this, std::chrono::milliseconds(900)));
  // Connected before `load` is called, since `load` emits `changed` as soon as it starts and again
  // when its answer is applied.
  connect(viewModel_, &OperatorDashboardViewModel::changed, this, &OperatorReservesPage::render);
  if (today_) buildToday();
  render();
  viewModel_->load();
}

OperatorReservesPage::~OperatorReservesPage() = default;

// Fetches the number for the toggle without building the plan. The client pointer is copied out
// before the wait and the page is checked after it, as the page may close meanwhile. Without a
// count the toggle stays as it was.
QCoro::Task<void> OperatorReservesPage::loadTodayCount() {
  QPointer<OperatorReservesPage> self(this);
  HttpClient* client = deps_.client;
  const std::optional<int> count = co_await loadTodayScheduleCount(client);
  if (self && count) self->showTodayCount(*count);
}

// Receives the count both from the initial request and from the plan's own updates. The unchanged
// case returns early, so repeated reports of the same number do not rebuild the toggles.
void OperatorReservesPage::showTodayCount(int count) {
  if (todayCount_ == count) return;
  todayCount_ = count;
  // The toggles carry the count in their label: each is made again.
  for (QWidget* box : {listToggle_, todayToggle_}) {
    if (!box) continue;
    // The old control is hidden at once so that two are not visible side by side, but it is
    // deleted only when control returns to the event loop. The new one is added to the same
    // holder, which keeps its place on the page.
    QWidget* old = box->findChild<AppSegmented*>();
    if (old) old->hide();
    box->layout()->addWidget(toggle());
    if (old) old->deleteLater();
  }
}

// Builds the control from the current `todayCount_` and `today_`, so both must be up to date
// before the call. `setToday` changes `today_` before it builds the plan for this reason.
QWidget* OperatorReservesPage::toggle() {
  QPointer<OperatorReservesPage> self(this);
  return dayScheduleToggle(todayCount_, today_, [self](bool value) {
    // The toggle that reported it may go with the view it stands in: switch after its signal.
    QTimer::singleShot(0, self, [self, value] {
      if (self) self->setToday(value);
    });
  });
}

// Creates the list view's blocks and wires each control to its view model setter. No control
// updates its own selection here; that happens in `refreshContent` once the view model reports the
// change.
void OperatorReservesPage::buildList() {
  listToggle_ = reservesHolder(QStringLiteral("operatorReservesToggle"), toggle());

  search_ = new AppSearchField(QStringLiteral("جست\u200cوجوی پت، مالک، موبایل یا خدمت"));
  search_->setObjectName(QStringLiteral("operatorReservesSearch"));
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) { viewModel_->setSearchQuery(text); });

  auto* statuses = new QWidget;
  statuses->setObjectName(QStringLiteral("operatorReservesStatuses"));
  auto* statusRow = new QHBoxLayout(statuses);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(AppSpacing::sm);
  for (int value : statusValues()) {
    // The initially selected box and chips repeat the view model's starting filters, which are all
    // 0, so the controls agree with it before the first redraw.
    auto* box = new AppFilterBox(statusLabel(value), statusIcon(value), 0, value == OperatorDashboardViewModel::kAll, [this, value] { viewModel_->setFilter(value); });
    box->setObjectName(QStringLiteral("operatorReservesStatus_%1").arg(value));
    statusBoxes_.append(box);
    statusRow->addWidget(box);
  }
  statusRow->addStretch(1);

  QList<QWidget*> modeViews;
  for (int value : modeValues()) {
    auto* chip = new AppChoiceChip(modeLabel(value), value == 0);
    chip->setObjectName(QStringLiteral("operatorReservesMode_%1").arg(value));
    connect(chip, &AppChoiceChip::tapped, this, [this, value] { viewModel_->setModeFilter(value); });
    modeChips_.append(chip);
    modeViews.append(chip);
  }
  QList<QWidget*> timeViews;
  for (int value : timeValues()) {
    auto* chip = new AppChoiceChip(timeLabel(value), value == 0);
    chip->setObjectName(QStringLiteral("operatorReservesTime_%1").arg(value));
    connect(chip, &AppChoiceChip::tapped, this, [this, value] { viewModel_->setDateFilter(value); });
    timeChips_.append(chip);
    timeViews.append(chip);
  }

  auto* statusBlock = reservesHolder(QStringLiteral("operatorReservesStatusBlock"), reservesCaption(QStringLiteral("وضعیت رزرو")));
  statusBlock->layout()->addWidget(statuses);
  auto* modeBlock = reservesHolder(QStringLiteral("operatorReservesModeBlock"), reservesCaption(QStringLiteral("روش ارائه\u200cی خدمت")));
  modeBlock->layout()->addWidget(new AppChipRow(modeViews, 0));
  auto* timeBlock = reservesHolder(QStringLiteral("operatorReservesTimeBlock"), reservesCaption(QStringLiteral("بازه\u200cی زمانی")));
  timeBlock->layout()->addWidget(new AppChipRow(timeViews, 0));

  auto* banner = new TintedFrame(TintedFrameStyle{AppColors::danger, 0.1, AppColors::danger, 0.6, AppRadius::sm});
  auto* bannerLayout = new QHBoxLayout(banner);
  bannerLayout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  errorText_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::danger), 3, banner);
  errorText_->setObjectName(QStringLiteral("operatorReservesErrorText"));
  bannerLayout->addWidget(errorText_);
  errorBanner_ = banner;
  errorBanner_->setObjectName(QStringLiteral("operatorReservesError"));
  errorBanner_->hide();

  // An empty placeholder that marks the slot for the cards. The first `refreshContent` swaps it
  // for the grid or the empty state, and `contentBlock_` follows whatever occupies the slot.
  contentBlock_ = new QWidget;
  AppPageArgs args;
  args.maxWidth = kReservesMaxWidth;
  QPointer<OperatorDashboardViewModel> model(viewModel_);
  // Awaits the whole load, so the refresh task finishes only when the load does. The captured
  // pointer becomes null if the view model is destroyed first.
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  listPage_ = new AppPage(
      {reservesStep(QStringLiteral("نمای رزروها"), QStringLiteral("بین «برنامه\u200cی امروز» (ساعت\u200cبه\u200cساعت) و «همه\u200cی رزروها» جابه\u200cجا شوید."), listToggle_),
       reservesStep(QStringLiteral("جست\u200cوجو"), QStringLiteral("با نام پت، نام صاحب، موبایل یا نام خدمت رزرو را پیدا کنید."), search_),
       reservesStep(QStringLiteral("وضعیت رزرو"),
            QStringLiteral("رزروها را بر اساس وضعیت (مثلاً تکمیل\u200cنشده، تکمیل\u200cشده، لغوشده) جدا کنید. عدد کنار هر گزینه تعداد آن است."), statusBlock),
       reservesStep(QStringLiteral("روش ارائه\u200cی خدمت"), QStringLiteral("رزروهای آنلاین، در مرکز و در محل مشتری را جدا ببینید."), modeBlock), timeBlock,
       errorBanner_, contentBlock_},
      args);
  listPage_->setObjectName(QStringLiteral("operatorReservesList"));
  stack_->addWidget(listPage_);
}

void OperatorReservesPage::buildToday() {
  // One plan at a time: a second call while the page exists would leave two plans in the stack.
  if (todayPage_) return;
  QPointer<OperatorReservesPage> self(this);
  DayScheduleViewArgs args;
  args.client = deps_.client;
  args.clock = deps_.clock;
  args.timers = deps_.timers;
  args.navigate = deps_.navigate;
  // The plan's count goes through the same path as the initial request, so the toggles in both
  // views show the same number.
  args.onCount = [self](int count) {
    if (self) self->showTodayCount(count);
  };
  args.onOpen = [self](QWidget* context, qint64 id) -> QCoro::Task<void> {
    if (self) co_await self->openById(context, id);
  };
  dayView_ = new DayScheduleView(args);
  AppPageArgs pageArgs;
  pageArgs.maxWidth = kReservesMaxWidth;
  QPointer<DayScheduleView> view(dayView_);
  todayToggle_ = reservesHolder(QStringLiteral("operatorReservesTodayToggle"), toggle());
  pageArgs.onRefresh = [view]() -> QCoro::Task<void> {
    if (view) co_await view->refreshed();
  };
  todayPage_ = new AppPage(
      {reservesStep(QStringLiteral("نمای رزروها"), QStringLiteral("بین «برنامه\u200cی امروز» (ساعت\u200cبه\u200cساعت) و «همه\u200cی رزروها» جابه\u200cجا شوید."),
            todayToggle_),
       dayView_},
      pageArgs);
  todayPage_->setObjectName(QStringLiteral("operatorReservesToday"));
  stack_->addWidget(todayPage_);
}

// Changes the view in a fixed order: the flag first, then building or dropping the plan, then the
// surviving toggle, then the redraw. A repeated value does nothing, so an open plan is not
// rebuilt.
void OperatorReservesPage::setToday(bool today) {
  if (today == today_) return;
  today_ = today;
  if (today_) {
    buildToday();
  } else if (todayPage_) {
    // Leaving today's plan ends it and its polling.
    stack_->removeWidget(todayPage_);
    // Deletion waits for the event loop, while the pointers are cleared now. `render` then no
    // longer selects the page, `showTodayCount` skips its toggle, and the next entry builds a new
    // plan.
    todayPage_->deleteLater();
    todayPage_ = nullptr;
    todayToggle_ = nullptr;
    dayView_ = nullptr;
  }
  // The list's toggle survives the switch, so it has to be told the new value. The plan's toggle
  // is built afresh on each entry and already starts with it.
  if (auto* segmented = listToggle_->findChild<AppSegmented*>()) segmented->setValue(today_);
  render();
}

// While the plan is shown, list changes are not drawn. Nothing is lost, because switching back
// comes through here and redraws from the view model's current state.
void OperatorReservesPage::render() {
  if (today_ && todayPage_) {
    stack_->setCurrentWidget(todayPage_);
    return;
  }
  // The spinner appears only when there is nothing to show. A reload with reserves already present
  // keeps the list on screen, and a failed first load ends on the list page with the error banner
  // above the empty state.
  if (viewModel_->loading() && viewModel_->items().isEmpty()) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  stack_->setCurrentWidget(listPage_);
  refreshContent();
}

void OperatorReservesPage::refreshContent() {
  // Counts are taken over all loaded reserves, not the filtered ones, so choosing one filter does
  // not alter the numbers on the others.
  const QList<OperatorReserveItem>& items = viewModel_->items();
  for (int i = 0; i < statusBoxes_.size(); ++i) {
    const int value = statusValues().at(i);
    statusBoxes_[i]->setSelected(value == viewModel_->filter());
    statusBoxes_[i]->setCount(countByStatus(items, value));
  }
  for (int i = 0; i < modeChips_.size(); ++i) {
    const int value = modeValues().at(i);
    modeChips_[i]->setSelected(value == viewModel_->modeFilter());
    modeChips_[i]->setCount(countByMode(items, value));
  }
  for (int i = 0; i < timeChips_.size(); ++i) timeChips_[i]->setSelected(timeValues().at(i) == viewModel_->dateFilter());
  errorBanner_->setVisible(viewModel_->error().has_value());
  errorText_->setText(viewModel_->error().value_or(QString()));

  // A card's open menu stays: the cards follow once it closed.
  QPointer<OperatorReservesPage> self(this);
  // Selections, counts and the banner above are already updated; only the cards wait. `visible_`
  // must not change before this point, because the cards still shown were made from it by index.
  if (deferWhileOverflowOpen(contentBlock_, this, [self] {
        if (self) self->refreshContent();
      }))
    return;
  visible_ = viewModel_->filteredItems();
  QWidget* next = nullptr;
  if (visible_.isEmpty()) {
    // The empty state is already in place, so it is kept instead of being replaced by an identical
    // one. On the first call the placeholder has no such name and is replaced.
    if (!grid_ && contentBlock_->objectName() == QLatin1String("operatorReservesEmpty")) return;
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("نوبتی پیدا نشد"), QStringLiteral("با فیلترهای انتخاب\u200cشده نوبتی وجود ندارد."));
    empty->setMinimumHeight(kReservesEmptyHeight);
    empty->setObjectName(QStringLiteral("operatorReservesEmpty"));
    next = empty;
    // `grid_` is set only while the grid is the content block. Clearing it makes the next
    // non-empty result build a new grid.
    grid_ = nullptr;
  } else if (grid_) {
    // The count alone is not enough: another filter may give the same number of different
    // reserves, so the cards are reloaded as well. The grid asks `cardFor` for each index, which
    // reads the new `visible_`.
    grid_->setCount(int(visible_.size()));
    grid_->reload();
    return;
  } else {
    grid_ = new AppCardGrid(int(visible_.size()), [self](QWidget*, int index) -> QWidget* { return self ? self->cardFor(index) : nullptr; });
    grid_->setObjectName(QStringLiteral("operatorReservesGrid"));
    next = grid_;
  }
  listPage_->replaceBlock(contentBlock_, next);
  contentBlock_ = next;
}

// Builds the card for a position in `visible_`. An index past the end yields a default-constructed
// item, because `value` is used instead of `at`. The first card alone is wrapped in a tour step,
// so the tour explains one example.
QWidget* OperatorReservesPage::cardFor(int index) {
  QPointer<OperatorReservesPage> self(this);
  OperatorCardActions actions;
  actions.open = [self](const OperatorReserveItem& item) {
    if (self) self->openDetail(item);
  };
  actions.report = [self](const OperatorReserveItem& item) {
    if (self) self->openReport(item);
  };
  actions.records = [self](const OperatorReserveItem& item) {
    if (self) self->openRecords(item);
  };
  actions.navigate = [self](const OperatorReserveItem& item) {
    // The entry is only offered with both coordinates.
    if (self && item.hasCoordinates()) self->deps_.openNavigation(self, *item.latitude, *item.longitude);
  };
  auto* card = new OperatorReservationCard(visible_.value(index), actions);
  if (index != 0) return card;
  return reservesStep(QStringLiteral("کارت رزرو"),
              QStringLiteral("پت، صاحب، خدمت و زمان نوبت. با لمس کارت جزئیات باز می\u200cشود و می\u200cتوانید مراجع را پذیرش کنید یا انجام\u200cشدن نوبت را ثبت کنید."),
              card);
}

// The item is taken by value, as in the two methods below, so the coroutine owns its copy while
// the sheet is open and a reload may replace `visible_` meanwhile.
QCoro::Task<void> OperatorReservesPage::openDetail(OperatorReserveItem item) {
  OperatorSheetDeps deps{.client = deps_.client, .navigate = deps_.navigate};
  co_await showOperatorReserveDetail(this, std::move(item), viewModel_, std::move(deps));
}

QCoro::Task<void> OperatorReservesPage::openReport(OperatorReserveItem item) { co_await showOperatorUpdateSheet(this, std::move(item), viewModel_); }

QCoro::Task<void> OperatorReservesPage::openRecords(OperatorReserveItem item) {
  co_await showPetRecordsSheet(this, PetRecordsSheetArgs::of(item), viewModel_);
}

// The plan knows only an id, so the full reserve is fetched before its sheet opens. If the page or
// the asking widget is gone by then, the answer is dropped without a message. An exception from
// the fetch is not caught here and reaches whoever awaits the task.
QCoro::Task<void> OperatorReservesPage::openById(QWidget* context, qint64 id) {
  QPointer<OperatorReservesPage> self(this);
  QPointer<QWidget> view(context ? context : this);
  const std::optional<OperatorReserveItem> item = co_await viewModel_->loadReserveDetail(id);
  if (!self || !view) co_return;
  if (!item) {
    showAppToast(self, kNoDetail, ToastType::error);
    co_return;
  }
  co_await self->openDetail(*item);
}

}  // namespace brivel
