/*
 * Draws the driver's desk and turns the driver's taps into view model operations. The page stacks
 * a spinner, an approval notice and the desk, and render() picks one from the view model's state
 * on each changed signal. The same signal runs syncOfferSheet(), which asks for the offer sheet
 * when offers appear and closes it when they are gone. That sheet lives in the window's overlay,
 * so openOfferSheet() is a coroutine that lasts as long as the sheet and resets the sheet's flags
 * at its end. Every step that waits holds a QPointer to the page and checks it before touching
 * members again.
 */
#include "app/features/driver/presentation/pages/driver_dashboard_page.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "app/features/driver/presentation/widgets/driver_active_trip_sheet.h"
#include "app/features/driver/presentation/widgets/driver_map_widget.h"
#include "app/features/driver/presentation/widgets/driver_offer_sheet.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"
#include "app/features/driver/presentation/widgets/driver_online_controls.h"

namespace brivel {

using tour::Coach;
using tour::CoachTip;

namespace {

// The text of the approval notice while the profile carries no note of its own; render() falls
// back to it when the note is missing or blank.
const QString kPendingMessage = QStringLiteral(
    "پس از ویرایش یا ثبت‌نام، مدارک و اطلاعات خودرو باید توسط پشتیبانی بریول بررسی و تأیید شود. تا آن زمان امکان دریافت سفر وجود ندارد.");

// A pressable one-line strip.
class DriverBanner : public DriverTapArea {
 public:
  explicit DriverBanner(std::function<void()> onTap, QWidget* parent) : DriverTapArea(std::move(onTap), parent) {
    setObjectName(QStringLiteral("driverUpcomingBanner"));
  }

 protected:
  // The outline is inset by 1 on each side because the focused pen is 2 wide and is drawn centred
  // on the path: half of it would otherwise fall outside the widget and be cut off.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(atOpacity(AppColors::info, 0.45), hasFocus() ? 2 : 1));
    p.setBrush(atOpacity(AppColors::info, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppRadius::md, AppRadius::md);
  }
};

// The map's bottom cards float over it; this keeps them placed as the map area resizes.
class MapArea : public QWidget {
 public:
  using QWidget::QWidget;
  // Cards that belong to no layout, so nothing but place() gives them a geometry. A new card has
  // to be added here and needs the maxCardWidth property.
  QList<QWidget*> floating;
  // A card without the property reads as 0 and would be placed with no width.
  int maxWidthOf(QWidget* card) const { return card->property("maxCardWidth").toInt(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 public:
  // Centres each card and keeps it 16 from either side at least. With an area 600 wide, a card
  // limited to 480 gets min(480, 568) = 480 and starts at x = 60; with 400 it gets 368 and starts
  // at 16. The bottom edge stays 68 (12 + 56) above the area's own. It must run again whenever a
  // card's text changes, not just on a resize, since the height comes from the content.
  void place() {
    for (QWidget* card : std::as_const(floating)) {
      if (!card) continue;
      const int width = std::min(maxWidthOf(card), this->width() - 32);
      // Wrapped lines count: the card's layout says how tall it is at this width.
      int height = card->sizeHint().height();
      // The size hint alone does not know the final width, so text that wraps there could be cut;
      // the larger of the two heights wins.
      if (card->layout() && card->layout()->hasHeightForWidth()) height = std::max(height, card->layout()->totalHeightForWidth(width));
      card->setGeometry((this->width() - width) / 2, this->height() - 12 - height - 56, width, height);
      // The map is a sibling in the same area, so the cards have to be lifted above it.
      card->raise();
    }
  }
};

// Already finished tasks, returned by the trip sheet's callbacks once the page or view model is
// gone, so that the caller still has something to await.
QCoro::Task<void> doneTask() { co_return; }
QCoro::Task<QList<CodeItem>> noReasons() { co_return QList<CodeItem>(); }

AppRouter* routerOf(const QWidget* widget) { return driverRouterOf(widget); }

}  // namespace

// The repository is settled first and then written back into the view model's dependencies, so the
// page, the view model and the offer sheet share one instance even when the caller gave none.
DriverDashboardPage::DriverDashboardPage(DriverDashboardPageDeps deps, QWidget* parent)
    : QWidget(parent),
      repository_(deps.viewModel.repository ? deps.viewModel.repository : DriverRepository::create()),
      online_(deps.online ? *deps.online : DriverOnlineState::instance()),
      opener_(deps.opener),
      actions_(new DriverMapActions(this)) {
  setObjectName(QStringLiteral("driverDashboardPage"));
  setLayoutDirection(Qt::RightToLeft);
  deps.viewModel.repository = repository_;
  viewModel_ = new DriverDashboardViewModel(deps.viewModel, this);

  // The order of adding matters: spinner 0, approval notice 1, desk 2. The desk goes in wrapped in
  // a CoachHost, so desk_ is not itself a page of the stack and render() selects it by index.
  stack_ = new QStackedLayout(this);
  loading_ = new QWidget(this);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new AppSpinner(28, 3, AppColors::brand, loading_), 0, Qt::AlignCenter);
  stack_->addWidget(loading_);
  pending_ = buildPending();
  stack_->addWidget(pending_);
  desk_ = buildDesk();
  stack_->addWidget(new tour::CoachHost(QStringLiteral("driver.dashboard"), desk_, this));

  // The view model takes over the shared online flag before init() starts its work. Both calls
  // come before changed is connected, so whatever they alter at once is drawn by the render() at
  // the end.
  viewModel_->toggleOnline(online_.isOnline());
  viewModel_->init();
  connect(viewModel_, &DriverDashboardViewModel::changed, this, [this] {
    render();
    syncOfferSheet();
  });
  // Paired with withdraw() in the destructor, so that the published actions do not outlive the
  // page.
  DriverMapActions::publish(actions_);
  connect(&online_, &DriverOnlineState::changed, this, &DriverDashboardPage::onGlobalOnlineChanged);
  render();
}

DriverDashboardPage::~DriverDashboardPage() {
  // The online state can outlive the page; cutting the connection first keeps its signal from
  // reaching a page that is being taken apart.
  disconnect(&online_, nullptr, this, nullptr);
  DriverMapActions::withdraw(actions_);
  // The sheet lives in the window's overlay: it is put away after this turn, when whatever is
  // tearing the page down has finished.
  if (QPointer<NewTripOfferSheet> sheet = sheet_)
    QTimer::singleShot(0, [sheet] {
      // The timer's lambda holds the sheet and not the page, which is gone by now. The sheet may
      // have been destroyed in the meantime as well, hence the check.
      if (sheet) OverlayHost::close(sheet, QVariant());
    });
}

QWidget* DriverDashboardPage::buildPending() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("driverPendingView"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  auto* buttons = new QWidget(page);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* refresh = new AppButton(QStringLiteral("بروزرسانی وضعیت"), AppButtonVariant::secondary, AppButtonSize::medium, buttons);
  refresh->setObjectName(QStringLiteral("driverPendingRefresh"));
  auto* edit = new AppButton(QStringLiteral("ویرایش پروفایل و مدارک"), AppButtonVariant::primary, AppButtonSize::medium, buttons);
  edit->setObjectName(QStringLiteral("driverPendingEdit"));
  row->addStretch(1);
  row->addWidget(refresh);
  row->addWidget(edit);
  row->addStretch(1);
  // Runs the view model's init() again; render() leaves this notice as soon as a changed signal
  // finds the driver approved.
  connect(refresh, &AppButton::pressed, this, [this] { viewModel_->init(); });
  connect(edit, &AppButton::pressed, this, [this] {
    if (AppRouter* router = routerOf(this)) router->go(QStringLiteral("/driver/profile"));
  });
  auto* empty = new AppEmptyState(AppIcon::userCheck, QStringLiteral("حساب راننده در انتظار تأیید است"), kPendingMessage, buttons, page);
  empty->setObjectName(QStringLiteral("driverPendingState"));
  column->addWidget(empty, 1);
  return page;
}

// Builds the desk without a parent, as the constructor hands it to the CoachHost. The widgets
// start with empty or zero values and render() fills them, so it must not run before this has set
// the members it uses.
QWidget* DriverDashboardPage::buildDesk() {
  auto* desk = new QWidget;
  desk->setObjectName(QStringLiteral("driverDesk"));
  auto* column = new QVBoxLayout(desk);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::sm);

  auto* header = new QWidget(desk);
  header->setObjectName(QStringLiteral("driverStatusHeader"));
  auto* tiles = new QHBoxLayout(header);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(AppSpacing::sm);
  // The day's figures roll to their values, their units staying.
  AppStatTileStyle figures;
  figures.countInText = true;
  income_ = new AppStatTile(QStringLiteral("درآمد امروز"), driverMoneyText(0), AppColors::success, figures, header);
  income_->setObjectName(QStringLiteral("driverTodayIncome"));
  trips_ = new AppStatTile(QStringLiteral("سفرهای امروز"), QStringLiteral("۰ سفر"), AppColors::info, figures, header);
  trips_->setObjectName(QStringLiteral("driverTodayTrips"));
  tiles->addWidget(income_, 1);
  tiles->addWidget(trips_, 1);
  column->addWidget(new Coach(0, CoachTip{QStringLiteral("خلاصه‌ی امروز"), QStringLiteral("درآمد و تعداد سفرهای امروز و اینکه آنلاین هستید یا آفلاین. برای گرفتن سفر باید آنلاین باشید.")},
                              header, desk));

  banner_ = new DriverBanner([this] {
    if (AppRouter* router = routerOf(this)) router->go(QStringLiteral("/driver/upcoming"));
  }, desk);
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  bannerRow->setSpacing(AppSpacing::sm);
  bannerRow->addWidget(new AppIconView(AppIcon::calendar, 18, AppColors::info, banner_));
  bannerText_ = new AppText({}, AppTextStyles::size13.c(AppColors::info), 1, banner_);
  bannerText_->setObjectName(QStringLiteral("driverUpcomingText"));
  bannerRow->addWidget(bannerText_, 1);
  // The page runs right to left, so the row ends at the left and a left chevron points onwards.
  bannerRow->addWidget(new AppIconView(AppIcon::chevronLeft, 16, AppColors::info, banner_));
  column->addWidget(new Coach(0, CoachTip{QStringLiteral("رزروهای پیش‌رو"), QStringLiteral("سفرهایی که از قبل برایتان رزرو شده. با لمس این نوار، فهرست را می‌بینید و می‌پذیرید.")},
                              banner_, desk));

  auto* area = new MapArea(desk);
  mapArea_ = area;
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  DriverMapParams params;
  params.actions = actions_;
  QPointer<DriverDashboardPage> self(this);
  // A coroutine lambda is fine here because self is read only before the first suspension: a QCoro
  // task starts at once, and after the await nothing captured is used. That matters since render()
  // replaces the map's parameters, this closure included, while a search for the position may
  // still be running.
  params.onLocate = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->locate();
  };
  map_ = new DriverMapWidget(std::move(params), nullptr, area);
  areaLayout->addWidget(map_);

  auto* readyFace = new QWidget;
  auto* readyRow = new QHBoxLayout(readyFace);
  readyRow->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  readyRow->setSpacing(AppSpacing::md);
  readyRow->addWidget(new AppIconView(AppIcon::car, 24, AppColors::success, readyFace), 0, Qt::AlignTop);
  auto* readyTexts = new QVBoxLayout;
  readyTexts->setSpacing(2);
  readyTitle_ = new AppText({}, AppTextStyles::size14.c(AppColors::textPrimary), 1, readyFace);
  readyTitle_->setObjectName(QStringLiteral("driverReadyTitle"));
  readyBody_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary), 2, readyFace);
  // Room for two lines is kept even when the sentence fits on one, so the card does not change
  // height with its text. With a line spacing of 18 this is 2 * 18 + 4 = 40.
  readyBody_->setMinimumHeight(2 * QFontMetrics(AppTextStyles::size12.font()).lineSpacing() + 4);
  readyBody_->setObjectName(QStringLiteral("driverReadyBody"));
  // The card's width decides; the sentence wraps inside it.
  readyTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  readyBody_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  readyTexts->addWidget(readyTitle_);
  readyTexts->addWidget(readyBody_);
  readyRow->addLayout(readyTexts, 1);
  readyCard_ = new AppCard(readyFace, {}, area);
  readyCard_->setObjectName(QStringLiteral("driverReadyCard"));
  // Read by MapArea::maxWidthOf(); on a narrow area the card shrinks below it.
  readyCard_->setProperty("maxCardWidth", 480);

  auto* offlineFace = new QWidget;
  auto* offlineRow = new QHBoxLayout(offlineFace);
  offlineRow->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  offlineRow->setSpacing(AppSpacing::md);
  offlineRow->addWidget(new AppIconView(AppIcon::power, 22, AppColors::textMuted, offlineFace));
  offlineRow->addWidget(new AppText(QStringLiteral("شما در حال حاضر آفلاین هستید."), AppTextStyles::size13.c(AppColors::textPrimary), 1, offlineFace), 1);
  auto* goOnline = new AppButton(QStringLiteral("آنلاین شدن"), AppButtonVariant::primary, AppButtonSize::small, offlineFace);
  goOnline->setObjectName(QStringLiteral("driverGoOnline"));
  offlineRow->addWidget(goOnline);
  // Works on the shared online state and not on the view model, which follows through
  // onGlobalOnlineChanged() once that state changes.
  connect(goOnline, &AppButton::pressed, this, [this] { setDriverOnline(this, true, online_); });
  offlineCard_ = new AppCard(offlineFace, {}, area);
  offlineCard_->setObjectName(QStringLiteral("driverOfflineCard"));
  offlineCard_->setProperty("maxCardWidth", 440);
  // Plain lambdas handing out the page's own tasks: a coroutine lambda's captures would die with
  // the sheet while the task still runs.
  ActiveTripActions tripActions;
  QPointer<DriverDashboardPage> page(this);
  QPointer<DriverDashboardViewModel> vm(viewModel_);
  // Recording a stage and confirming cash go through the page, which reports the outcome in a
  // toast; dismissing, cancelling and loading reasons go straight to the view model. Each holds a
  // QPointer because the sheet may call after its target is gone.
  tripActions.onNextStage = [page] { return page ? page->nextStage() : doneTask(); };
  tripActions.onDismiss = [vm] { if (vm) vm->dismissCompletedTrip(); };
  tripActions.onCancel = [vm](qint64 reasonId, QString detail) { return vm ? vm->cancelTrip(std::move(detail), reasonId) : doneTask(); };
  tripActions.loadCancelReasons = [vm] { return vm ? vm->loadCancelReasons() : noReasons(); };
  tripActions.onConfirmManualPayment = [page](qint64 tripId) { return page ? page->confirmCash(tripId) : doneTask(); };
  // Starts hidden with an empty trip; renderTripSheet() puts in the real one when a trip is
  // running.
  tripSheet_ = new ActiveTripSheet(DriverTrip(), false, std::move(tripActions), opener_, area);
  tripSheet_->setProperty("maxCardWidth", 620);
  tripSheet_->hide();
  area->floating = {readyCard_, offlineCard_, tripSheet_};
  column->addWidget(area, 1);
  return desk;
}

NewTripOfferSheet* DriverDashboardPage::offerSheet() const { return sheet_.data(); }

// Measured against the window's height and not the page's, because the offer sheet lies over the
// whole window.
double DriverDashboardPage::fitBottomPadding() const {
  const QWidget* top = window();
  return driverDashboardFitPadding(viewModel_->hasIncomingOffer(), sheetHeight_, top ? top->height() : height());
}

// Redraws the page from the view model's present state and keeps no state of its own, so it can be
// called at any time after construction: on a change, on a new sheet height and after the sheet
// has closed. The checks run in order, spinner, then approval, then desk, and the first two return
// before the desk is touched.
void DriverDashboardPage::render() {
  const DriverDashboardViewModel& vm = *viewModel_;
  // The spinner is for the first load only. Once a profile is there, a reload leaves the current
  // face up.
  if (vm.isLoading() && !vm.profile()) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  if (!vm.isApproved()) {
    // A note made of blanks trims to an empty string and so counts as no note.
    const QString note = vm.profile() && vm.profile()->adminDetail ? vm.profile()->adminDetail->trimmed() : QString();
    if (auto* empty = pending_->findChild<AppEmptyState*>()) {
      // The message follows the profile's note; the state is made once, so its text is replaced.
      if (auto* message = empty->findChild<AppText*>(QStringLiteral("emptyStateMessage"))) message->setText(note.isEmpty() ? kPendingMessage : note);
    }
    pending_->setProperty("message", note.isEmpty() ? kPendingMessage : note);
    stack_->setCurrentWidget(pending_);
    return;
  }
  stack_->setCurrentIndex(2);
  const std::optional<DriverProfile>& profile = vm.profile();
  // Without a profile the day's figures read as zero.
  income_->setValue(driverMoneyText(profile ? profile->todayIncome : 0));
  trips_->setValue(formatPersianNumber(double(profile ? profile->todayTrips : 0), 0) + QStringLiteral(" سفر"));

  const QList<DriverTrip>& upcoming = vm.upcomingTrips();
  // The wrapper around the banner is hidden, not just the banner, so that an empty wrapper does
  // not take up spacing in the column.
  banner_->parentWidget()->setVisible(!upcoming.isEmpty());
  bannerText_->setText(driverUpcomingBannerText(upcoming));

  // Starts from the map's own parameters so that the actions and the locate callback set in
  // buildDesk() are carried over; building them anew would lose both.
  DriverMapParams params = map_->params();
  params.driver = vm.driverPosition();
  // A trip already taken has priority; the selected offer is drawn only while there is none.
  params.trip = vm.currentTrip() ? vm.currentTrip() : vm.selectedOffer();
  params.liveState = vm.liveState();
  params.locating = vm.isLocating();
  params.fitBottomPadding = fitBottomPadding();
  map_->setParams(std::move(params));

  const std::optional<DriverTrip>& current = vm.currentTrip();
  // A completed trip still counts as running, so its sheet stays up until the view model lets go
  // of the trip, for example after onDismiss.
  const bool running = current && (current->isActive() || current->isCompleted());
  renderTripSheet(running);
  // Together with renderTripSheet() this shows exactly one of the three cards: the trip sheet
  // while a trip runs, else the ready or the offline card by the online flag.
  readyCard_->setVisible(!running && vm.isOnline());
  offlineCard_->setVisible(!running && !vm.isOnline());
  if (const std::optional<DriverTrip> locking = vm.lockingUpcomingTrip()) {
    readyTitle_->setText(QStringLiteral("برای سفر پیش‌روی خود آماده بمانید"));
    readyBody_->setText(QStringLiteral("کمتر از یک ساعت تا ") + driverTripKindNoun(locking->kind()) +
                        QStringLiteral(" پذیرفته‌شده‌ی شما مانده؛ تا آن موقع سفر جدیدی نمی‌توانید بپذیرید."));
  } else {
    readyTitle_->setText(QStringLiteral("آماده دریافت سفر آنلاین پتولان..."));
    readyBody_->setText(QStringLiteral("موقعیت زنده شما در حال اشتراک‌گذاری است؛ سفرها بلافاصله همراه با اعلان صوتی نمایش داده می‌شوند."));
  }
  // Comes after the texts and the visibility, since card heights depend on them. The cast holds
  // because buildDesk() stores a MapArea here; the header knows just QWidget, as the class is
  // local to this file.
  static_cast<MapArea*>(mapArea_)->place();

  // An open sheet follows every change. An empty list is not passed on: the sheet keeps its last
  // offers until syncOfferSheet() has closed it.
  if (sheet_) {
    DriverOfferSheetState state;
    state.offers = vm.incomingOffers();
    state.selectedIndex = vm.selectedOfferIndex();
    state.busy = vm.isBusy();
    state.driver = vm.driverPosition();
    if (!state.offers.isEmpty()) sheet_->setState(std::move(state));
  }
}

void DriverDashboardPage::onGlobalOnlineChanged() {
  // Skips a flag the view model already has, so its toggle runs only for a real change.
  if (viewModel_->isOnline() != online_.isOnline()) viewModel_->toggleOnline(online_.isOnline());
}

// Keeps at most one offer sheet. sheetOpen_ is true from the moment an opening is requested,
// before the sheet exists, so several changed signals in one turn queue a single opening. sheet_
// is set only once the sheet is made, and sheetClosing_ stops a second close from being queued.
// openOfferSheet() clears sheetOpen_ again.
void DriverDashboardPage::syncOfferSheet() {
  if (sheetOpen_) {
    // Offers gone: the sheet closes after this turn, once per opening.
    if (!viewModel_->hasIncomingOffer() && sheet_ && !sheetClosing_) {
      sheetClosing_ = true;
      QPointer<NewTripOfferSheet> sheet = sheet_;
      QMetaObject::invokeMethod(this, [sheet] { if (sheet) OverlayHost::close(sheet, QVariant()); }, Qt::QueuedConnection);
    }
    return;
  }
  if (!viewModel_->hasIncomingOffer()) return;
  sheetOpen_ = true;
  QPointer<DriverDashboardPage> self(this);
  // Queued so that the sheet opens after the signal that asked for it has been handled.
  QMetaObject::invokeMethod(this, [self] { if (self) self->openOfferSheet(); }, Qt::QueuedConnection);
}

QCoro::Task<void> DriverDashboardPage::openOfferSheet() {
  QPointer<DriverDashboardPage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  // The offers may have gone between the request and this call. Clearing sheetOpen_ matters: left
  // true, it would make syncOfferSheet() believe a sheet is up and none would open again.
  if (!host || !viewModel_->hasIncomingOffer()) {
    sheetOpen_ = false;
    co_return;
  }
  // Not awaited, so the sheet opens at once; a position found later reaches it through render().
  viewModel_->locateDriver(true, true);
  DriverOfferSheetState state;
  state.offers = viewModel_->incomingOffers();
  state.selectedIndex = viewModel_->selectedOfferIndex();
  state.busy = viewModel_->isBusy();
  state.driver = viewModel_->driverPosition();
  DriverOfferSheetCallbacks callbacks;
  // The sheet can outlast the page by a turn, since the destructor closes it from a timer, so each
  // callback checks the page first.
  callbacks.onSelect = [self](int index) { if (self) self->viewModel_->selectOfferIndex(index); };
  callbacks.onAccept = [self](DriverTrip trip) { if (self) self->acceptOffer(std::move(trip)); };
  callbacks.onReject = [self](DriverTrip trip) { if (self) self->rejectOffer(std::move(trip)); };
  callbacks.onHeightChanged = [self](double height) { if (self) self->onSheetHeight(height); };
  auto* sheet = new NewTripOfferSheet(std::move(state), repository_, std::move(callbacks), opener_);
  sheet_ = sheet;
  sheetClosing_ = false;
  SheetArgs args;
  // The sheet is to go when the offers do, not at a tap outside it.
  args.dismissible = false;
  args.transparentBackdrop = true;
  args.maxWidth = 620;
  args.maxHeightFraction = 0.95;
  // Resumes when the sheet has closed, whoever closed it; the page may have been destroyed by
  // then.
  co_await host->showSheet(sheet, args);
  if (!self) co_return;
  self->sheetOpen_ = false;
  self->sheet_ = nullptr;
  // Reset before render(), so the map no longer keeps room for a sheet that is gone.
  self->sheetHeight_ = 0;
  self->render();
  // Offers that came in while the sheet was closing found sheetOpen_ still true and were passed
  // over; this opens a new sheet for them.
  self->syncOfferSheet();
}

// Changes of up to 8 are ignored to spare the map a new fit for each small step. The comparison is
// with the last stored height, so slow growth still gets through: from 300, a report of 305 is
// dropped and 309 is taken.
void DriverDashboardPage::onSheetHeight(double height) {
  if (std::abs(height - sheetHeight_) <= 8) return;
  sheetHeight_ = height;
  render();
}

// The trip is taken by value because the offer it came from may leave the view model's list while
// this waits. An exception is kept and looked at only after the page is known to exist, as the
// toast needs it.
QCoro::Task<void> DriverDashboardPage::acceptOffer(DriverTrip trip) {
  QPointer<DriverDashboardPage> self(this);
  // Taken before the wait, so whether the trip is imminent is judged at the moment of accepting
  // and not after a slow reply.
  const QDateTime now = QDateTime::currentDateTime();
  std::exception_ptr failure;
  try {
    co_await viewModel_->acceptTrip(trip);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(self, errorText(failure, QStringLiteral("پذیرش سفر انجام نشد. دوباره امتحان کنید.")), ToastType::error);
    co_return;
  }
  // An instant or imminent trip sends the driver to the origin now; any other is reported as filed
  // under the upcoming trips.
  const bool now_ = trip.kind() == DriverTripKind::instant || trip.isImminent(now);
  showAppToast(self,
               now_ ? QStringLiteral("سفر پذیرفته شد؛ به سمت مبدأ حرکت کنید.")
                    : driverTripKindNoun(trip.kind()) + QStringLiteral(" پذیرفته شد و در «سفرهای پیش‌رو» ثبت شد."),
               ToastType::success);
}

QCoro::Task<void> DriverDashboardPage::rejectOffer(DriverTrip trip) {
  QPointer<DriverDashboardPage> self(this);
  const QString label = driverTripKindNoun(trip.kind());
  const ConfirmArgs ask{.title = QStringLiteral("رد ") + label, .message = QStringLiteral("این پیشنهاد سفر رد می‌شود."), .confirmLabel = QStringLiteral("رد پیشنهاد")};
  // While the offer sheet is up, the question is asked from it and not from the page that lies
  // beneath.
  QWidget* context = sheet_ ? static_cast<QWidget*>(sheet_.data()) : this;
  const bool confirmed = co_await confirmAppAction(context, ask);
  if (!self || !confirmed) co_return;
  std::exception_ptr failure;
  try {
    co_await viewModel_->rejectTrip(trip);
  } catch (...) {
    failure = std::current_exception();
  }
  // The toast is for a rejection that went through.
  if (!self || failure) co_return;
  showAppToast(self, label + QStringLiteral(" رد شد."));
}

// The caller passes running as true only when currentTrip() holds a trip, which is what permits
// the dereference below. The comparison names the fields that matter to the sheet: a field newly
// shown there has to join it, or a change in that field alone would leave the old content
// standing.
void DriverDashboardPage::renderTripSheet(bool running) {
  tripSheet_->setVisible(running);
  if (!running) return;
  const DriverTrip& trip = *viewModel_->currentTrip();
  const DriverTrip& shown = tripSheet_->trip();
  // Rebuilt only when what it shows changed, so a poll keeps the keyboard's place.
  if (shown.id == trip.id && shown.progressStageId == trip.progressStageId && shown.statusKind == trip.statusKind && shown.isPaid == trip.isPaid &&
      shown.isReturnLeg == trip.isReturnLeg && shown.passengerMobile == trip.passengerMobile && tripSheet_->isBusy() == viewModel_->isBusy())
    return;
  tripSheet_->setTrip(trip, viewModel_->isBusy());
}

QCoro::Task<void> DriverDashboardPage::nextStage() {
  QPointer<DriverDashboardPage> self(this);
  // Read before the wait, because a successful call moves the trip on and the toast names the
  // stage just recorded, not the next one.
  const qint64 shownStage = viewModel_->currentTrip() ? viewModel_->currentTrip()->progressStageId : 0;
  std::exception_ptr failure;
  try {
    co_await viewModel_->nextStage();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure)
    showAppToast(self, errorText(failure, QStringLiteral("تغییر مرحله سفر انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  else
    showAppToast(self, driverStageRecordedText(shownStage), ToastType::success);
}

QCoro::Task<void> DriverDashboardPage::confirmCash(qint64 tripId) {
  QPointer<DriverDashboardPage> self(this);
  std::exception_ptr failure;
  try {
    co_await viewModel_->confirmManualTripPayment(tripId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure)
    showAppToast(self, errorText(failure, QStringLiteral("ثبت پرداخت نقدی انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  else
    showAppToast(self, QStringLiteral("پرداخت نقدی سفر با موفقیت در سیستم ثبت شد."), ToastType::success);
}

// Answers the map's locate request. The result is returned even when the page has gone meanwhile;
// just the message is left out.
QCoro::Task<bool> DriverDashboardPage::locate() {
  QPointer<DriverDashboardPage> self(this);
  const bool found = co_await viewModel_->locateDriver();
  if (!self) co_return found;
  if (!found) {
    AppSnackBarArgs args;
    args.backgroundColor = AppColors::danger;
    args.duration = std::chrono::seconds(8);
    args.persist = false;
    args.type = ToastType::error;
    QPointer<DriverDashboardViewModel> vm(viewModel_);
    // The bar can still be up after the page has closed, so its action holds the view model
    // weakly.
    args.action = AppSnackBarAction{QStringLiteral("تنظیمات"), [vm] { if (vm) vm->openLocationSettings(); }};
    // The view model's own reason is preferred; the general sentence serves when it gives none.
    const QString text = viewModel_->locationError().value_or(QStringLiteral("موقعیت فعلی پیدا نشد."));
    showAppSnackBar(self, appSnackBar(text, args));
  }
  co_return found;
}

}  // namespace brivel
