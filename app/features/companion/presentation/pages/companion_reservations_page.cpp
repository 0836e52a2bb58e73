/*
 * Shows a centre's reservations as a searchable, filterable card list or as today's hourly plan,
 * both kept in one stack beside a loading spinner. The view model's changed signal drives
 * render(), which picks the stack page, and refreshContent(), which updates counts and swaps the
 * list's content block. Actions are coroutines that open a sheet, send the request and pass
 * through finish(), which checks what is really stored before reporting failure. Because the page
 * can be destroyed during a wait, they hold a QPointer to it and test it after co_await. The
 * inbox, a repeating timer and the app's return to the foreground trigger reloads.
 */
#include "app/features/companion/presentation/pages/companion_reservations_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/consultation/domain/companion_consultation_data.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "app/features/companion/presentation/widgets/companion_reservation_sheets.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"

namespace brivel {
namespace {

// Shared by the list and today's plan, so switching between them keeps the same content width.
constexpr int kReservationsMaxWidth = 1080;
constexpr int kReservationsSpinner = 28;

tour::Coach* reservationsCoach(const QString& title, const QString& body, QWidget* child) {
  return new tour::Coach(0, tour::CoachTip{title, body}, child);
}

// A margin-free slot with a fixed place in the page: its content can be replaced or hidden without
// rebuilding the page around it.
QWidget* reservationsHolder(const QString& name) {
  auto* holder = new QWidget;
  holder->setObjectName(name);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  return holder;
}

AppIcon reservationsKindIcon(CompanionReservationKind kind) {
  switch (kind) {
    case CompanionReservationKind::all:
      return AppIcon::dashboard;
    case CompanionReservationKind::service:
      return AppIcon::calendar;
    case CompanionReservationKind::consultation:
      // Consultation leaves the switch and takes the icon returned below, which also covers a
      // value outside the listed cases.
      break;
  }
  return AppIcon::headset;
}

}  // namespace

// client_ is chosen from deps_, so deps_ has to be initialised first. A kind of "today" selects
// the plan through today_; an absent kind compares unequal and starts on the list.
CompanionReservationsPage::CompanionReservationsPage(std::optional<QString> kind, std::optional<qint64> openId, CompanionReservationsPageDeps deps,
                                                     QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      client_(deps_.client ? *deps_.client : DioClient::instance().httpClient()),
      viewModel_(nullptr),
      openId_(openId),
      today_(kind == QStringLiteral("today")),
      kind_(companionReservationKindOf(kind)) {
  setObjectName(QStringLiteral("companionReservationsPage"));
  // Filled in here once, so the sheets and the day view can be handed deps_.navigate without
  // checking for an empty function.
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  // Coming back to the foreground reloads the list only; the consultation count waits for the
  // timer or the next page.
  connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &CompanionReservationsPage::reload);
  loadTodayCount();

  viewModel_ = new CompanionReservationsViewModel(std::make_shared<CompanionReservationsRepository>(client_, deps_.clock), this);
  consultations_ = std::make_shared<CompanionConsultationRepository>(client_);

  auto* frame = new QWidget;
  stack_ = new QStackedLayout(frame);
  auto* spinnerBox = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerBox);
  auto* ring = new AppSpinner(kReservationsSpinner, 2.5, AppColors::brand, spinnerBox);
  spinnerLayout->addWidget(ring, 0, Qt::AlignCenter);
  spinner_ = spinnerBox;
  spinner_->setObjectName(QStringLiteral("companionReservationsLoading"));
  stack_->addWidget(spinner_);
  // Needs stack_, viewModel_ and consultations_ already set: the list page is added to the stack,
  // and its banner and refresh handler capture the other two.
  buildList();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new tour::CoachHost(kTourId, frame, this));

  // Connected before the first load so that no change is missed. The notification's reservation is
  // looked for after each change, because it can only be found once a result is there.
  connect(viewModel_, &CompanionReservationsViewModel::changed, this, [this] {
    render();
    maybeOpenFromNotification();
  });
  viewModel_->load();
  QPointer<CompanionReservationsPage> self(this);
  // With a test or caller supplied inbox or timer source, the one that is absent is filled with
  // the shared instance; with neither, listen() uses its own defaults.
  inboxRefresh_ = deps_.inbox || deps_.timers
                      ? InboxRefresh::listen(&InboxRefresh::isReserve, [self] { if (self) self->reload(); },
                                             deps_.inbox ? *deps_.inbox : NotificationInboxViewModel::instance(),
                                             deps_.timers ? *deps_.timers : TimerSource::system())
                      : InboxRefresh::listen(&InboxRefresh::isReserve, [self] { if (self) self->reload(); });
  loadConsultationCount();
  refreshTimer_ = (deps_.timers ? *deps_.timers : TimerSource::system()).createTimer(this);
  connect(refreshTimer_, &Timer::timeout, this, [this] {
    viewModel_->load();
    loadConsultationCount();
  });
  // Each tick reloads the reservations and the consultation count together, as the two come from
  // different repositories.
  refreshTimer_->startRepeating(std::chrono::seconds(kRefreshSeconds));
  // The plan is built only when it is the starting view; otherwise setToday() builds it on demand.
  // The render() after it puts a page on screen without waiting for the first answer.
  if (today_) buildToday();
  render();
}

CompanionReservationsPage::~CompanionReservationsPage() = default;

void CompanionReservationsPage::reload() { viewModel_->load(); }

// Makes a new toggle from the current count and view. The list page and today's plan each hold
// their own, so both report to setToday() through the same callback.
QWidget* CompanionReservationsPage::toggle() {
  QPointer<CompanionReservationsPage> self(this);
  return dayScheduleToggle(todayCount_, today_, [self](bool value) {
    // The toggle that reported it may go with the view it stands in: switch after its signal.
    QTimer::singleShot(0, self, [self, value] {
      if (self) self->setToday(value);
    });
  });
}

// Builds the list page once; unlike today's plan it stays in the stack for the page's whole life,
// and refreshContent() only updates its blocks.
void CompanionReservationsPage::buildList() {
  listToggle_ = reservationsHolder(QStringLiteral("companionReservationsToggle"));
  listToggle_->layout()->addWidget(toggle());

  // The queue of paid consultations, in every kind but consultation itself, which it opens here.
  QPointer<CompanionReservationsPage> self(this);
  queueBanner_ = new ConsultationQueueBanner(
      [self] {
        if (self) self->setKind(CompanionReservationKind::consultation);
      },
      consultations_, deps_.clock ? *deps_.clock : Clock::system(), deps_.timers ? *deps_.timers : TimerSource::system());
  queueBanner_->setObjectName(QStringLiteral("companionReservationsQueueBanner"));
  // The banner shows itself after each load: the holder is what the kind hides.
  queueBlock_ = reservationsHolder(QStringLiteral("companionReservationsQueue"));
  queueBlock_->layout()->addWidget(queueBanner_);

  search_ = new AppSearchField(QStringLiteral("جست\u200cوجوی مشتری، خدمت یا کد رزرو"));
  search_->setObjectName(QStringLiteral("companionReservationsSearch"));
  connect(search_, &AppSearchField::submitted, this, [this] { viewModel_->load(search_->text()); });
  searchBlock_ = reservationsCoach(QStringLiteral("جست\u200cوجوی رزرو"), QStringLiteral("با نام مشتری، نام خدمت یا کد رزرو پیدا کنید."), search_);

  auto* kinds = new QWidget;
  kinds->setObjectName(QStringLiteral("companionReservationsKinds"));
  auto* kindRow = new QHBoxLayout(kinds);
  kindRow->setContentsMargins(0, 0, 0, 0);
  kindRow->setSpacing(AppSpacing::sm);
  for (CompanionReservationKind kind : kCompanionReservationKinds) {
    auto* box = new AppFilterBox(companionReservationKindLabel(kind), reservationsKindIcon(kind), 0, kind == kind_, [this, kind] { setKind(kind); });
    box->setObjectName(QStringLiteral("companionReservationsKind_%1").arg(int(kind)));
    // Appended in the order of kCompanionReservationKinds, because refreshContent() finds the kind
    // of box i at position i of that table.
    kindBoxes_.append(box);
    kindRow->addWidget(box);
  }
  kindRow->addStretch(1);

  QList<QWidget*> chipViews;
  for (CompanionReservationFilter filter : kCompanionReservationFilters) {
    auto* chip = new AppChoiceChip(companionReservationFilterLabel(filter), filter == filter_);
    chip->setObjectName(QStringLiteral("companionReservationsChip_%1").arg(int(filter)));
    connect(chip, &AppChoiceChip::tapped, this, [this, filter] { setFilter(filter); });
    // The same rule as for the kind boxes: chip i must belong to entry i of
    // kCompanionReservationFilters.
    chips_.append(chip);
    chipViews.append(chip);
  }
  auto* chipRow = new AppChipRow(chipViews, 0);
  chipsBlock_ = reservationsCoach(QStringLiteral("وضعیت رزرو"),
                                  QStringLiteral("رزروها را بر اساس وضعیت (ثبت\u200cشده، پیش\u200cپرداخت، پرداخت\u200cشده، تکمیل) فیلتر کنید."), chipRow);
  chipsBlock_->setObjectName(QStringLiteral("companionReservationsChips"));

  auto* banner = new TintedFrame(TintedFrameStyle{AppColors::danger, 0.1, AppColors::danger, 0.6, AppRadius::sm});
  auto* bannerLayout = new QHBoxLayout(banner);
  bannerLayout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  errorText_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::danger), 3, banner);
  errorText_->setObjectName(QStringLiteral("companionReservationsErrorText"));
  bannerLayout->addWidget(errorText_);
  errorBanner_ = banner;
  errorBanner_->setObjectName(QStringLiteral("companionReservationsError"));
  // Hidden until refreshContent() finds an error in the view model, and hidden again once a later
  // change carries none.
  errorBanner_->hide();

  // An empty placeholder that the first refreshContent() swaps for the grid, the empty state or
  // the consultation sessions; replaceBlock() needs an existing block to replace.
  contentBlock_ = new QWidget;
  AppPageArgs args;
  args.maxWidth = kReservationsMaxWidth;
  // The page widget keeps this handler, so it holds a guarded pointer and does nothing if the view
  // model is already gone.
  QPointer<CompanionReservationsViewModel> model(viewModel_);
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  listPage_ = new AppPage({reservationsCoach(QStringLiteral("نمای رزروها"), QStringLiteral("بین «برنامه\u200cی امروز» (ساعتبهساعت) و «همه\u200cی رزروها» جابه\u200cجا شوید."), listToggle_),
                           queueBlock_, searchBlock_,
                           reservationsCoach(QStringLiteral("نوع رزرو"),
                                             QStringLiteral("رزرو خدمات، مشاوره\u200cی آنلاین و (برای مربی) مدرسه را جدا ببینید. عدد کنار هر گزینه تعداد آن است."), kinds),
                           chipsBlock_, errorBanner_, contentBlock_},
                          args);
  listPage_->setObjectName(QStringLiteral("companionReservationsList"));
  stack_->addWidget(listPage_);
}

// Builds the plan with its own toggle and day view. The view's callbacks lead back here: a new
// count to showTodayCount(), a tap to openById() and a menu choice to manageById().
void CompanionReservationsPage::buildToday() {
  // At most one plan exists at a time; setToday(false) clears the pointer, so the next switch
  // builds a fresh one.
  if (todayPage_) return;
  todayToggle_ = reservationsHolder(QStringLiteral("companionReservationsTodayToggle"));
  todayToggle_->layout()->addWidget(toggle());
  QPointer<CompanionReservationsPage> self(this);
  DayScheduleViewArgs args;
  // The day view gets the address of the page's own client, so client_ must not be moved or
  // replaced while the plan stands.
  args.client = &client_;
  args.clock = deps_.clock;
  args.timers = deps_.timers;
  args.navigate = deps_.navigate;
  args.onCount = [self](int count) {
    if (self) self->showTodayCount(count);
  };
  args.onOpen = [self](QWidget* context, qint64 id) -> QCoro::Task<void> {
    if (self) co_await self->openById(context, id);
  };
  args.onManage = [self](QWidget*, qint64 id, ScheduleReserveAction action) -> QCoro::Task<void> {
    if (self) co_await self->manageById(id, action);
  };
  dayView_ = new DayScheduleView(args);
  AppPageArgs pageArgs;
  pageArgs.maxWidth = kReservationsMaxWidth;
  QPointer<DayScheduleView> view(dayView_);
  pageArgs.onRefresh = [view]() -> QCoro::Task<void> {
    if (view) co_await view->refreshed();
  };
  todayPage_ = new AppPage({reservationsCoach(QStringLiteral("نمای رزروها"), QStringLiteral("بین «برنامه\u200cی امروز» (ساعتبهساعت) و «همه\u200cی رزروها» جابه\u200cجا شوید."), todayToggle_),
                            dayView_},
                           pageArgs);
  todayPage_->setObjectName(QStringLiteral("companionReservationsToday"));
  stack_->addWidget(todayPage_);
}

// Switches between list and plan. Asking for the view already shown changes nothing, so the plan
// is not torn down and read again.
void CompanionReservationsPage::setToday(bool today) {
  if (today == today_) return;
  today_ = today;
  if (today_) {
    buildToday();
  } else if (todayPage_) {
    // Leaving today's plan ends it and its polling.
    stack_->removeWidget(todayPage_);
    // Taking a widget out of a stacked layout does not delete it, so that is done here. The three
    // pointers are cleared together, as buildToday(), showTodayCount() and afterAction() read null
    // as "no plan on screen".
    todayPage_->deleteLater();
    todayPage_ = nullptr;
    todayToggle_ = nullptr;
    dayView_ = nullptr;
  }
  // The list's toggle outlives the switch and must be told the new value; the plan's toggle is
  // made with the right value whenever the plan is built.
  if (auto* segmented = listToggle_->findChild<AppSegmented*>()) segmented->setValue(today_);
  render();
}

// Changes only what is shown from the data already loaded; no reservation request is sent.
void CompanionReservationsPage::setKind(CompanionReservationKind kind) {
  kind_ = kind;
  refreshContent();
}

void CompanionReservationsPage::setFilter(CompanionReservationFilter filter) {
  filter_ = filter;
  refreshContent();
}

// Picks the stack page. Today's plan comes first, whatever state the list is in, because the day
// view loads its own data.
void CompanionReservationsPage::render() {
  if (today_ && todayPage_) {
    stack_->setCurrentWidget(todayPage_);
    return;
  }
  // The spinner is for the first load only: a reload with an older result keeps the list on
  // screen. A first load that failed is no longer loading, so the list page appears with its error
  // banner and the empty state.
  if (viewModel_->loading() && !viewModel_->result()) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  stack_->setCurrentWidget(listPage_);
  refreshContent();
}

// Brings boxes, chips, banner and content block in line with the view model, kind_ and filter_.
// Without a result it works on an empty list, so the counts show 0 rather than stale numbers.
void CompanionReservationsPage::refreshContent() {
  const QList<CompanionReservation> items = viewModel_->result() ? viewModel_->result()->items : QList<CompanionReservation>();
  for (int i = 0; i < kindBoxes_.size(); ++i) {
    const CompanionReservationKind kind = kCompanionReservationKinds[i];
    kindBoxes_[i]->setSelected(kind == kind_);
    // Consultations are counted apart by loadConsultationCount(). With 12 reservations loaded and
    // 2 open sessions the boxes read 12 for all, 12 for service and 2 for consultation.
    kindBoxes_[i]->setCount(kind == CompanionReservationKind::consultation ? consultationCount_ : int(items.size()));
  }
  for (int i = 0; i < chips_.size(); ++i) {
    const CompanionReservationFilter filter = kCompanionReservationFilters[i];
    chips_[i]->setSelected(filter == filter_);
    // Counted over the whole loaded list, not over the visible part, so choosing one chip leaves
    // the numbers on the others as they were.
    chips_[i]->setCount(int(std::count_if(items.begin(), items.end(), [filter](const CompanionReservation& r) { return companionReservationMatches(r, filter); })));
  }
  const bool consultation = kind_ == CompanionReservationKind::consultation;
  // The queue banner, the search and the status chips act on reservations or lead to the
  // consultations, so they are hidden once the sessions list itself is shown.
  queueBlock_->setVisible(!consultation);
  searchBlock_->setVisible(!consultation);
  chipsBlock_->setVisible(!consultation);
  errorBanner_->setVisible(viewModel_->error().has_value());
  errorText_->setText(viewModel_->error().value_or(QString()));

  // A card's open menu stays: the cards follow once it closed.
  QPointer<CompanionReservationsPage> self(this);
  // The counts above are already fresh at this point. visible_ is not touched before the menu
  // closes, since cardFor() reads it by index and must match the cards on screen.
  if (deferWhileOverflowOpen(contentBlock_, this, [self] {
        if (self) self->refreshContent();
      }))
    return;
  visible_ = companionVisibleReservations(items, kind_, filter_);
  QWidget* next = nullptr;
  if (consultation) {
    // The waiting queue and every running session, shown also when empty.
    if (contentBlock_ && contentBlock_->objectName() == QLatin1String("companionReservationsConsultations")) return;
    ConsultationSessionsListDeps listDeps;
    listDeps.http = &client_;
    listDeps.clock = deps_.clock;
    listDeps.timers = deps_.timers;
    listDeps.isTrainer = [] { return CompanionCapabilities::instance().isTrainer(); };
    next = new ConsultationSessionsList(std::nullopt, false, false, nullptr, listDeps);
    next->setObjectName(QStringLiteral("companionReservationsConsultations"));
    // grid_ is non-null only while the grid is the content block. Cleared here and for the empty
    // state, it makes the next non-empty list build a new grid instead of reloading a replaced
    // one.
    grid_ = nullptr;
  } else if (visible_.isEmpty()) {
    next = new AppEmptyState(AppIcon::calendar, QStringLiteral("رزروی برای نمایش وجود ندارد"));
    next->setObjectName(QStringLiteral("companionReservationsEmpty"));
    grid_ = nullptr;
  } else if (grid_) {
    // The grid widget is reused for a changed list: the new length goes in first, then the cards
    // are asked for again through cardFor().
    grid_->setCount(int(visible_.size()));
    grid_->reload();
    return;
  } else {
    QPointer<CompanionReservationsPage> self(this);
    grid_ = new AppCardGrid(int(visible_.size()), [self](QWidget* recycled, int index) -> QWidget* {
      return self ? self->cardFor(index, recycled) : nullptr;
    });
    grid_->setObjectName(QStringLiteral("companionReservationsGrid"));
    next = grid_;
  }
  // The old pointer is still needed to find the block's place, so contentBlock_ moves on only
  // after the replacement.
  listPage_->replaceBlock(contentBlock_, next);
  contentBlock_ = next;
}

// Makes the card for one position of visible_. The recycled widget is ignored and a new card is
// returned; an index past the end yields a default reservation instead of a crash.
QWidget* CompanionReservationsPage::cardFor(int index, QWidget*) {
  const CompanionReservation r = visible_.value(index);
  ReservationCardArgs args = companionReservationCardArgs(r);
  QPointer<CompanionReservationsPage> self(this);
  // The reservation being worked on shows a spinner in place of its menu, so no second action can
  // be started from its card meanwhile. One that cannot be managed gets neither.
  if (viewModel_->busyId() == r.id) {
    auto* ring = new AppSpinner(16, 2, AppColors::brand);
    ring->setObjectName(QStringLiteral("companionReservationBusy"));
    args.trailing = ring;
  } else if (r.canManage()) {
    // Binds a page action to this reservation by value, so the menu acts on what its card showed
    // even if the list has been replaced. The returned task is dropped; a QCoro task starts at
    // once and runs on without its handle.
    const auto entry = [self, r](QCoro::Task<void> (CompanionReservationsPage::*action)(CompanionReservation)) {
      return [self, r, action] {
        if (self) (self.data()->*action)(r);
      };
    };
    QList<AppMenuAction> actions{{QStringLiteral("تغییر مسئول"), entry(&CompanionReservationsPage::assign), std::nullopt},
                                 {QStringLiteral("تکمیل و تعرفه"), entry(&CompanionReservationsPage::submitResult), std::nullopt}};
    // Offered only when the reservation can be moved. menuLabels() lists the same entries in the
    // same order, so a change to this menu has to be made there too.
    if (r.canReschedule()) actions.append({QStringLiteral("تغییر زمان"), entry(&CompanionReservationsPage::reschedule), std::nullopt});
    actions.append({QStringLiteral("لغو رزرو"), entry(&CompanionReservationsPage::cancelReservation), AppColors::danger});
    auto* menu = new AppOverflowMenu(actions);
    menu->setObjectName(QStringLiteral("companionReservationMenu"));
    args.trailing = menu;
  }
  args.onTap = [self, r] {
    if (self) self->details(r);
  };
  // Made inside the grid it will stand in (the first inside its tour mark): moved under the grid
  // afterwards, the whole card would be walked once more for the style sheet's style.
  auto* card = new ReservationCard(std::move(args), index != 0 ? grid_ : nullptr);
  card->setObjectName(QStringLiteral("companionReservation_%1").arg(r.id));
  // Only the first card carries the tour mark, which explains all cards by one example.
  if (index != 0) return card;
  return reservationsCoach(QStringLiteral("کارت رزرو"),
                           QStringLiteral("مشتری، خدمت، زمان و وضعیت. با لمس کارت جزئیات کامل باز می\u200cشود و از آنجا زمان را جابه\u200cجا یا با مشتری تماس می\u200cگیرید."), card);
}

// Opens the reservation a notification pointed to, at most once. If its id is not in the loaded
// list, opened_ stays false and the next change tries again.
void CompanionReservationsPage::maybeOpenFromNotification() {
  if (opened_ || !openId_ || !viewModel_->result()) return;
  for (const CompanionReservation& r : viewModel_->result()->items) {
    if (r.id != *openId_) continue;
    opened_ = true;
    QPointer<CompanionReservationsPage> self(this);
    // Deferred to the event loop because this runs inside the view model's changed signal, where
    // opening a sheet would hold up the other receivers.
    QTimer::singleShot(0, this, [self, r] {
      if (self) self->details(r);
    });
    return;
  }
}

// Shows the details sheet and, when it reports the payment as received, records it. The
// reservation is taken by value because the coroutine outlives the caller's copy.
QCoro::Task<void> CompanionReservationsPage::details(CompanionReservation reservation) {
  QPointer<CompanionReservationsPage> self(this);
  const bool received = co_await showCompanionReservationDetails(this, *viewModel_, reservation, deps_.navigate, &client_);
  if (!self || !received) co_return;
  const bool marked = co_await self->viewModel_->markDebtPaid(reservation.id);
  if (!self) co_return;
  if (marked) {
    self->toast(QStringLiteral("دریافت هزینه ثبت شد."));
    co_return;
  }
  // The view model has read the list again, so the card shows what the server holds.
  self->toast(self->viewModel_->error().value_or(QStringLiteral("ثبت دریافت هزینه انجام نشد.")), true);
}

// Asks the view model for the reservation by id instead of searching the loaded list, which need
// not contain what the day plan shows.
QCoro::Task<void> CompanionReservationsPage::openById(QWidget*, qint64 id) {
  QPointer<CompanionReservationsPage> self(this);
  const std::optional<CompanionReservation> found = co_await viewModel_->detail(id);
  if (!self) co_return;
  if (!found) {
    self->toast(self->viewModel_->error().value_or(QStringLiteral("دریافت جزئیات رزرو ناموفق بود.")), true);
    co_return;
  }
  co_await self->details(*found);
}

// Names the entries of a card's menu: none if the reservation cannot be managed, three if it
// cannot be moved, otherwise four.
QStringList CompanionReservationsPage::menuLabels(const CompanionReservation& r) {
  if (!r.canManage()) return {};
  QStringList labels{QStringLiteral("تغییر مسئول"), QStringLiteral("تکمیل و تعرفه")};
  if (r.canReschedule()) labels.append(QStringLiteral("تغییر زمان"));
  labels.append(QStringLiteral("لغو رزرو"));
  return labels;
}

void CompanionReservationsPage::afterAction() {
  // The plan shows the change too.
  if (dayView_) dayView_->refresh();
}

// Gives the text that explains why an action is refused, or nothing when it may go ahead.
// Completing and assigning need only canManage(); moving needs canReschedule() as well.
std::optional<QString> CompanionReservationsPage::manageRefusal(const CompanionReservation& r, ScheduleReserveAction action) {
  if (!r.canManage()) return kNotManageable;
  if (action == ScheduleReserveAction::reschedule && !r.canReschedule()) return kNotMovable;
  return std::nullopt;
}

// Callers pass `stored` as a named function: g++ 12 destroys a closure made inside the co_await
// expression twice (a failed move freed the reserve's date under the page).
QCoro::Task<bool> CompanionReservationsPage::finish(bool done, qint64 id, std::function<bool(const CompanionReservation&)> stored, QString failed,
                                                    QString succeeded) {
  QPointer<CompanionReservationsPage> self(this);
  // A failed answer does not prove that nothing happened: the server may have stored the change
  // and the reply been lost. The reservation's present state decides, and a stored change is
  // reported as a success.
  if (!done) {
    // Read before the detail call below, which reports its own failure through the same error()
    // and could replace the action's message.
    const QString error = viewModel_->error().value_or(failed);
    std::optional<CompanionReservation> now;
    if (viewModel_->result())
      for (const CompanionReservation& r : viewModel_->result()->items)
        if (r.id == id) now = r;
    // The loaded list is searched first; only a reservation it lacks costs another request.
    if (!now) {
      now = co_await viewModel_->detail(id);
      if (!self) co_return false;
    }
    // If the reservation could not be read at all, now is empty and the action counts as failed.
    // The false returned then tells the caller's loop to open its sheet again.
    done = now && stored(*now);
    if (!done) {
      self->toast(error, true);
      self->afterAction();
      co_return false;
    }
  }
  self->toast(succeeded);
  self->afterAction();
  co_return true;
}

// Asks for a reason and cancels, repeating until the cancel holds, the sheet is closed without a
// reason or the page is gone.
QCoro::Task<void> CompanionReservationsPage::cancelReservation(CompanionReservation r) {
  QPointer<CompanionReservationsPage> self(this);
  const std::function<bool(const CompanionReservation&)> stored = [](const CompanionReservation& now) { return now.isCanceled(); };
  // A cancel that failed opens its sheet again with the reason typed.
  QString typed;
  for (;;) {
    const std::optional<QString> reason = co_await askCompanionCancelReason(this, r.reserveCode, typed);
    if (!self || !reason) co_return;
    const bool done = co_await self->viewModel_->cancel(r.id, *reason);
    if (!self) co_return;
    const bool held = co_await self->finish(done, r.id, stored, QStringLiteral("لغو رزرو انجام نشد."), QStringLiteral("رزرو لغو شد."));
    if (!self || held) co_return;
    typed = *reason;
  }
}

QCoro::Task<void> CompanionReservationsPage::submitResult(CompanionReservation r) {
  QPointer<CompanionReservationsPage> self(this);
  // The state code before the request is the yardstick for finish(): a result counts as stored
  // once the code differs from it. Going from no code to some code is a difference too, as an
  // empty optional never equals a filled one.
  const std::optional<QString> before = r.operatorStateCode;
  const std::function<bool(const CompanionReservation&)> stored = [before](const CompanionReservation& now) { return now.operatorStateCode != before; };
  // A result that failed opens its sheet again with what was entered.
  std::optional<CompanionReservationResultDraft> typed;
  for (;;) {
    const std::optional<CompanionReservationResultDraft> draft = co_await askCompanionResult(this, r, typed);
    if (!self || !draft) co_return;
    const bool done = co_await self->viewModel_->submitResult(r.id, *draft);
    if (!self) co_return;
    const bool held = co_await self->finish(done, r.id, stored, QStringLiteral("ثبت نتیجه رزرو انجام نشد."), QStringLiteral("نتیجه و تعرفه رزرو ثبت شد."));
    if (!self || held) co_return;
    typed = draft;
  }
}

// Moves a reservation to another slot. Success carries a result with its own message, so only a
// failed move goes through finish(); the loop is left by break, a closed sheet or a destroyed
// page.
QCoro::Task<void> CompanionReservationsPage::reschedule(CompanionReservation r) {
  QPointer<CompanionReservationsPage> self(this);
  QPointer<CompanionReservationsViewModel> model(viewModel_);
  const qint64 id = r.id;
  CompanionRescheduleSheetArgs args;
  args.reserveCode = r.reserveCode;
  args.currentTime = companionReservationDateTime(r);
  args.clock = deps_.clock;
  args.pickDate = deps_.pickDate;
  // The sheet may ask for a day's slots at any time while open, so the closure holds the model and
  // id rather than the page. A vanished model is reported by an exception, as an empty list would
  // read as a day without slots.
  args.loadSlots = [model, id](QString day) -> QCoro::Task<QList<CompanionRescheduleSlot>> {
    // The model is read before the wait; the closure is not touched after it.
    if (!model) throw StateError(QStringLiteral("دریافت بازه\u200cها انجام نشد."));
    co_return co_await model->rescheduleSlots(id, day);
  };
  std::optional<CompanionRescheduleResult> result;
  // A move that failed opens its sheet again with the reason typed.
  for (;;) {
    const std::optional<CompanionRescheduleDraft> draft = co_await askCompanionReschedule(this, args);
    if (!self || !draft) co_return;
    result = co_await self->viewModel_->reschedule(id, draft->companionTimeId, draft->date, draft->reason);
    if (!self) co_return;
    if (result) break;
    const QString before = r.doDate;
    // Without a result, the move counts as stored if the reservation's date is no longer the one
    // it had when the sheet opened.
    const std::function<bool(const CompanionReservation&)> stored = [before](const CompanionReservation& now) { return now.doDate != before; };
    const bool held = co_await self->finish(false, id, stored, QStringLiteral("تغییر زمان رزرو انجام نشد."), QStringLiteral("زمان رزرو تغییر کرد."));
    if (!self || held) co_return;
    args.typedReason = draft->reason;
  }
  const CompanionRescheduleToast shown = companionRescheduleToast(*result);
  // Text and error flag both come from the result, so a move that went through can still be
  // announced as an error toast.
  self->toast(shown.text, shown.error);
  self->afterAction();
}

// Offers the possible assignees and stores the chosen one. Unlike cancelling or rescheduling, a
// failure is reported once and the sheet is not opened again.
QCoro::Task<void> CompanionReservationsPage::assign(CompanionReservation r) {
  QPointer<CompanionReservationsPage> self(this);
  QPointer<CompanionReservationsViewModel> model(viewModel_);
  const qint64 id = r.id;
  const auto members = [model, id]() -> QCoro::Task<std::optional<QList<CompanionReservationAssignee>>> {
    // No value stands for "could not be read", which the sheet can tell apart from an empty list
    // of members.
    if (!model) co_return std::nullopt;
    co_return co_await model->assigneeList(id);
  };
  const std::optional<qint64> chosen = co_await askCompanionAssignee(this, members, r.assigneeId);
  if (!self || !chosen) co_return;
  const bool done = co_await self->viewModel_->assign(id, *chosen);
  if (!self) co_return;
  const qint64 member = *chosen;
  // If member 7 was chosen and the reservation now names 7, the change is taken as stored even
  // though the request reported a failure.
  const std::function<bool(const CompanionReservation&)> stored = [member](const CompanionReservation& now) { return now.assigneeId == member; };
  co_await self->finish(done, id, stored, QStringLiteral("ثبت مسئول جدید انجام نشد."), QStringLiteral("مسئول خدمت با موفقیت تغییر کرد."));
}

// Carries out a menu choice from today's plan: it fetches the reservation, checks it again and
// then runs the same coroutine as the card menu.
QCoro::Task<void> CompanionReservationsPage::manageById(qint64 id, ScheduleReserveAction action) {
  QPointer<CompanionReservationsPage> self(this);
  const std::optional<CompanionReservation> found = co_await viewModel_->detail(id);
  if (!self) co_return;
  if (!found) {
    self->toast(self->viewModel_->error().value_or(QStringLiteral("دریافت جزئیات رزرو ناموفق بود.")), true);
    co_return;
  }
  // The plan offers its menu on what it last read; the fetched reserve decides.
  if (const std::optional<QString> refusal = manageRefusal(*found, action)) {
    self->toast(*refusal, true);
    co_return;
  }
  switch (action) {
    case ScheduleReserveAction::complete:
      // The reservation lives in this coroutine's frame and is passed on by value, so it stays
      // valid for as long as the sheet is open.
      co_await self->submitResult(*found);
      break;
    case ScheduleReserveAction::assign:
      co_await self->assign(*found);
      break;
    case ScheduleReserveAction::reschedule:
      co_await self->reschedule(*found);
      break;
  }
}

// Counts the sessions for the consultation box, apart from the reservations.
QCoro::Task<void> CompanionReservationsPage::loadConsultationCount() {
  QPointer<CompanionReservationsPage> self(this);
  // This copy keeps the repository alive during the request even if the page is destroyed
  // meanwhile.
  const std::shared_ptr<CompanionConsultationRepository> consultations = consultations_;
  QList<ConsultationSessionRow> sessions;
  bool read = false;
  try {
    sessions = co_await consultations->loadSessions();
    // Separates a failed read from an empty answer: an empty list sets the count to 0, a failure
    // leaves it alone.
    read = true;
  } catch (...) {
    // The old count stays.
  }
  if (!self || !read) co_return;
  // Only paid and active sessions count: with 2 paid, 1 active and 4 in other states the box reads
  // 3.
  const int count = int(std::count_if(sessions.begin(), sessions.end(), [](const ConsultationSessionRow& s) {
    return s.status == ConsultationStatus::paid || s.status == ConsultationStatus::active;
  }));
  if (count == self->consultationCount_) co_return;
  self->consultationCount_ = count;
  // While today's plan is shown the list is left as it is; switching back runs render(), which
  // picks up the stored number.
  if (!self->today_) self->refreshContent();
}

// Fetches today's count for the toggle even when the plan is never opened. No value leaves the
// label unchanged.
QCoro::Task<void> CompanionReservationsPage::loadTodayCount() {
  QPointer<CompanionReservationsPage> self(this);
  const std::optional<int> count = co_await loadTodayScheduleCount(&client_);
  if (self && count) self->showTodayCount(*count);
}

// Takes the count from the first fetch or from the day view. An unchanged number returns early, so
// the toggles are not rebuilt at each poll.
void CompanionReservationsPage::showTodayCount(int count) {
  if (todayCount_ == count) return;
  todayCount_ = count;
  // The toggles carry the count in their label: each is made again.
  for (QWidget* holder : {listToggle_, todayToggle_}) {
    // The plan's holder is null while that page does not exist; its toggle will take todayCount_
    // when it is built.
    if (!holder) continue;
    // Looked up before the new toggle is added, so the search cannot find the new one. The old
    // toggle is hidden at once to avoid showing two, and deleted later in case the call came from
    // one of its own events.
    QWidget* old = holder->findChild<AppSegmented*>();
    if (old) old->hide();
    holder->layout()->addWidget(toggle());
    if (old) old->deleteLater();
  }
}

// An ordinary message passes no type and leaves the look to the toast; only failures name one. The
// timer source is the injected one if given, so toasts follow the same clockwork as the page's
// refresh.
void CompanionReservationsPage::toast(const QString& text, bool error) {
  showAppToast(this, text, error ? std::optional<ToastType>(ToastType::error) : std::nullopt, deps_.timers ? *deps_.timers : TimerSource::system());
}

}  // namespace brivel
