/*
 * Draws the operator's dashboard from a view model that the page creates and loads itself. Each
 * change signal of the model leads to render(), which picks the spinner, the error view or the
 * content; the content is built anew from the model's identity, statistics and items when the data
 * version has moved on. The blocks are plain widgets without a link back to the model, so a new
 * figure reaches the screen by a full rebuild. Taps lead out through the navigate callback or into
 * sheets that work on the same view model.
 */
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"
#include "app/features/companion/presentation/widgets/today_schedule_card.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "app/features/operator/presentation/widgets/operator_reservation_card.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"

namespace brivel {

namespace {

constexpr int kMaxWidth = 1100;
constexpr int kEmptyHeight = 220;

QWidget* step(const char16_t* title, const char16_t* body, QWidget* child) {
  return new tour::Coach(0, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
}

// Looks the code up in the shared status table and returns its title; a code that the table does
// not know gives the caller's own wording instead.
QString statusTitleOf(const char* code, const QString& otherwise) {
  const std::optional<CodeStatus> status = codeStatus(QLatin1String(code));
  return status ? status->title : otherwise;
}

}  // namespace

OperatorDashboardPage::OperatorDashboardPage(OperatorDashboardDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("operatorDashboardPage"));
  // The client has to be settled first, because the default repository on the next line is built
  // on it.
  if (!deps_.client) deps_.client = &DioClient::instance().httpClient();
  if (!deps_.repository) deps_.repository = std::make_shared<OperatorRepository>(*deps_.client);
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  // The model is a child of the page and therefore ends with it. A null clock stays null in deps_
  // and is resolved where it is used, here and in buildContent().
  viewModel_ = new OperatorDashboardViewModel(deps_.repository, deps_.clock ? *deps_.clock : Clock::system(), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before the load starts, so a change that the model signals straight away is not
  // missed.
  connect(viewModel_, &OperatorDashboardViewModel::changed, this, &OperatorDashboardPage::render);
  render();
  // Not awaited: the outcome comes back through the changed signal and render().
  viewModel_->load();
}

OperatorDashboardPage::~OperatorDashboardPage() = default;

// Runs once from the constructor and again on each change of the model. A missing identity means
// that nothing has been loaded yet, so the full-page spinner and error view are confined to that
// state. Once an identity exists, the data version decides: shownVersion_ starts at -1, and after
// content was built at version 1, say, a signal that still carries 1 returns early, while 2 builds
// the page again.
void OperatorDashboardPage::render() {
  if (!viewModel_->identity()) {
    // Before anything was shown: the spinner while a load runs, else the error view.
    if (viewModel_->loading()) {
      // Several change signals may come during one load; the spinner already on screen is left
      // alone.
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    states_->showContent(errorView());
    return;
  }
  // A reload that runs or failed keeps what is on screen (and where it is scrolled).
  if (content_ && shownVersion_ == viewModel_->dataVersion()) return;
  // Recorded together with the build below; without it each later signal would rebuild the page
  // and lose the scroll position.
  shownVersion_ = viewModel_->dataVersion();
  // content_ is a QPointer, so it turns null if the widget is deleted elsewhere, and the next
  // render() then builds again even at an unchanged version.
  content_ = new tour::CoachHost(QStringLiteral("operator.dashboard"), buildContent());
  states_->showContent(content_);
}

// Builds the card for a first load that failed. It is made anew on each such render(), so it
// carries the model's current error text.
QWidget* OperatorDashboardPage::errorView() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppIconView(AppIcon::cloudOff, 38, AppColors::danger), 0, Qt::AlignHCenter);
  // An error that is set but empty is treated like an unset one: both give the general message, so
  // the card never stands without text.
  const std::optional<QString>& error = viewModel_->error();
  auto* message = new AppText(error && !error->isEmpty() ? *error : QStringLiteral("دریافت اطلاعات انجام نشد. دوباره امتحان کنید."),
                              AppTextStyles::size13.c(AppColors::textPrimary), 3, body);
  message->setObjectName(QStringLiteral("operatorDashboardErrorText"));
  message->setAlignment(Qt::AlignCenter);
  column->addWidget(message);
  auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium, body);
  retry->setObjectName(QStringLiteral("operatorDashboardRetry"));
  // The retry goes through the model like the first load. As long as there is no identity,
  // render() swaps this view for the spinner while the load runs.
  connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  AppCardArgs args;
  args.borderColor = AppColors::danger;
  args.shadow = false;
  auto* box = new AppCard(body, args);
  box->setObjectName(QStringLiteral("operatorDashboardError"));
  box->setMaximumWidth(460);
  auto* frame = new QWidget;
  auto* centre = new QVBoxLayout(frame);
  centre->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  // The equal stretches above and below keep the card in the vertical middle.
  centre->addStretch(1);
  centre->addWidget(box, 0, Qt::AlignHCenter);
  centre->addStretch(1);
  return frame;
}

// Builds the whole page from the model's present state, top to bottom in the order of the list
// below. The clock, timers and consultation repository are resolved here on each rebuild, since
// deps_ keeps them as they were passed in.
QWidget* OperatorDashboardPage::buildContent() {
  AppPageArgs args;
  args.maxWidth = kMaxWidth;
  // The refresh callback holds the model weakly, so a refresh that is triggered after the model is
  // gone does nothing.
  QPointer<OperatorDashboardViewModel> model(viewModel_);
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  const Clock& clock = deps_.clock ? *deps_.clock : Clock::system();
  TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::system();
  // Two cases lead to the default repository: no factory was given, or the factory returned null.
  // The factory is called again on each rebuild.
  std::shared_ptr<CompanionConsultationRepository> consultations = deps_.consultations ? deps_.consultations() : nullptr;
  if (!consultations) consultations = std::make_shared<CompanionConsultationRepository>();
  // A copy for the lambdas below, so that they work without holding the page.
  const auto navigate = deps_.navigate;
  auto* queue = new ConsultationQueueBanner([navigate] { navigate(QStringLiteral("/operator/consultations")); }, consultations, clock, timers);
  queue->setObjectName(QStringLiteral("operatorDashboardQueue"));
  // clock and timers are references, so the addresses taken here are those of the injected or
  // system objects, not of locals that end with this function.
  auto* today = new TodayScheduleCard(QStringLiteral("/operator/reserves?kind=today"),
                                      TodayScheduleCardDeps{.client = deps_.client, .clock = &clock, .timers = &timers, .navigate = navigate});
  today->setObjectName(QStringLiteral("operatorDashboardToday"));
  QList<QWidget*> blocks{
      identityBlock(),
      queue,
      step(u"برنامه‌ی امروز", u"رزروهای امروز شما به ترتیب ساعت. با لمس آن به فهرست رزروها می‌روید.", today),
      step(u"نوبت‌های امروز", u"تعداد نوبت‌های امروز و روند ۳۰ روز گذشته در یک نگاه. اگر چند رزرو منتظر شماست، اینجا زودتر می‌بینید.",
           todayCountBlock()),
      step(u"وضعیت نوبت‌ها", u"تعداد نوبت‌های در حال اقدام، انجام‌شده و… که هنوز کارشان باقی است.", statusBlock()),
  };
  // The block is null when no reserve is urgent, and it has to be tested before step() wraps it;
  // otherwise the tour would get a tip around nothing. When present it stands between the status
  // counts and the reserves header.
  if (QWidget* urgent = urgentBlock())
    blocks.append(step(u"نوبت فوری", u"نزدیک‌ترین رزروی که زمانش رسیده یا در راه است؛ از همین نوار سریع به آن رسیدگی کنید.", urgent));
  auto* header = new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه"), [navigate] { navigate(QStringLiteral("/operator/reserves")); });
  header->setObjectName(QStringLiteral("operatorDashboardReservesHeader"));
  // The tour tip is attached to the header and not to the cards below it, so the step is there
  // even when the list is empty.
  blocks.append(step(u"آخرین رزروها", u"پیش‌نمایش رزروهای اخیر. «مشاهده همه» فهرست کامل را با فیلتر و جست‌وجو باز می\u200cکند.", header));
  blocks.append(reservesBlock());
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("operatorDashboardContent"));
  return page;
}

QWidget* OperatorDashboardPage::identityBlock() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("operatorDashboardIdentity"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(new ConsultationIconTile(AppIcon::headset, AppColors::brand, 40, row));
  auto* names = new QWidget(row);
  auto* column = new QVBoxLayout(names);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const std::optional<CompanionIdentity>& identity = viewModel_->identity();
  // render() asks for content only once there is an identity; the general word covers the optional
  // being empty all the same.
  auto* name = new AppText(identity ? identity->name : QStringLiteral("کلینیک"), AppTextStyles::size16.c(AppColors::textPrimary), 1, names);
  name->setObjectName(QStringLiteral("operatorDashboardName"));
  column->addWidget(name);
  column->addWidget(new AppText(QStringLiteral("اپراتور پذیرش و نوبت‌دهی"), AppTextStyles::size12.c(AppColors::textSecondary), 1, names));
  layout->addWidget(names, 1);
  return row;
}

QWidget* OperatorDashboardPage::todayCountBlock() {
  const OperatorDashboardStats& stats = viewModel_->stats();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("نوبت‌های امروز"), AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  auto* figure = new AppText(formatPersianNumber(stats.todayCount), AppTextStyles::size24.c(AppColors::textPrimary), 1, body);
  figure->setObjectName(QStringLiteral("operatorDashboardTodayCount"));
  column->addWidget(figure);
  AppLineChartArgs chart;
  // The series and the count above come from the same statistics object, so the two belong to one
  // load.
  chart.values = stats.dailyCounts;
  chart.color = AppColors::success;
  chart.height = 96;
  // Values handed to this callback are written in the same Persian number format as the large
  // figure.
  chart.format = [](double value) { return formatPersianNumber(value); };
  auto* line = new AppLineChart(chart, body);
  line->setObjectName(QStringLiteral("operatorDashboardTrend"));
  column->addWidget(line);
  column->addWidget(new AppText(QStringLiteral("روند نوبت‌ها در ۳۰ روز گذشته"), AppTextStyles::size11.c(AppColors::textMuted), 1, body));
  auto* card = new AppCard(body, AppCardArgs{});
  card->setObjectName(QStringLiteral("operatorDashboardTodayCard"));
  return card;
}

// Lays out three counts side by side with equal stretch. The names in the table are internal and
// go into the object names, while the labels are what the operator reads.
QWidget* OperatorDashboardPage::statusBlock() {
  const OperatorDashboardStats& stats = viewModel_->stats();
  struct Tile {
    const char* name;
    QString label;
    int value;
    AdaptiveColor tone;
  };
  // The first and last labels follow the shared status table, with fixed wording as a fallback;
  // the middle one has a fixed label and no table lookup.
  const Tile tiles[] = {
      {"incomplete", statusTitleOf("OperatorState_InComplete", QStringLiteral("تکمیل نشده")), stats.incompleteCount, AppColors::warning},
      {"inProgress", QStringLiteral("در حال اقدام"), stats.inProgressCount, AppColors::info},
      {"completed", statusTitleOf("OperatorState_Complete", QStringLiteral("تکمیل شده")), stats.completedCount, AppColors::success},
  };
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("operatorDashboardStats"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  for (const Tile& tile : tiles) {
    auto* stat = new AppStatTile(tile.label, formatPersianNumber(tile.value), tile.tone, {}, row);
    // The name suffix tells the tiles apart, for example "operatorDashboardStat_completed".
    stat->setObjectName(QStringLiteral("operatorDashboardStat_") + QLatin1String(tile.name));
    layout->addWidget(stat, 1);
  }
  return row;
}

// Returns null when the model finds no urgent reserve, and the caller then leaves the block out.
// Otherwise it makes one tappable row in a bordered card.
QWidget* OperatorDashboardPage::urgentBlock() {
  const std::optional<OperatorReserveItem> urgent = viewModel_->nearestUrgentReserve();
  if (!urgent) return nullptr;
  AppListRowArgs args;
  args.title = QStringLiteral("نوبت فوری پیشرو · ") + urgent->petName;
  // The separator appears only with a date: service "Checkup" with label "12:30" gives "Checkup ·
  // ۱۲:۳۰", while an empty label gives just "Checkup".
  args.subtitle = urgent->dateLabel.isEmpty() ? urgent->serviceName : urgent->serviceName + QStringLiteral(" · ") + toPersianDigits(urgent->dateLabel);
  args.icon = AppIcon::alert;
  args.color = AppColors::danger;
  auto* row = new AppListRow(args);
  QPointer<OperatorDashboardPage> self(this);
  // The reserve is copied into the handler, because the local optional ends with this function and
  // a tap comes much later.
  connect(row, &AppListRow::tapped, this, [self, item = *urgent] {
    if (self) self->openDetail(item);
  });
  row->setObjectName(QStringLiteral("operatorDashboardUrgent"));
  // The object name is the same for whichever reserve is urgent, so its id is kept as a property.
  row->setProperty("reserveId", urgent->id);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("operatorDashboardUrgentBox"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row);
  AppCardArgs card;
  card.borderColor = AppColors::danger.withOpacity(0.5);
  card.shadow = false;
  return new AppCard(box, card);
}

// Shows the start of the model's list as cards, or an empty state of a fixed minimum height. The
// cards share one set of actions, and each action gets the tapped card's item as its argument.
QWidget* OperatorDashboardPage::reservesBlock() {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("operatorDashboardReserves"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  const QList<OperatorReserveItem>& items = viewModel_->items();
  if (items.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("هنوز نوبتی ثبت نشده است"),
                                    QStringLiteral("رزروهای مجاز شما اینجا نمایش داده می‌شوند."));
    empty->setObjectName(QStringLiteral("operatorDashboardEmpty"));
    empty->setMinimumHeight(kEmptyHeight);
    column->addWidget(empty);
    return list;
  }
  // Each action checks this weak pointer first, so one that runs after the page is gone does
  // nothing.
  QPointer<OperatorDashboardPage> self(this);
  OperatorCardActions actions;
  actions.open = [self](const OperatorReserveItem& item) {
    if (self) self->openDetail(item);
  };
  // The report and records sheets are given the page's own view model, so they work on the same
  // model as the dashboard.
  actions.report = [self](const OperatorReserveItem& item) {
    if (self) showOperatorUpdateSheet(self, item, self->viewModel_);
  };
  actions.records = [self](const OperatorReserveItem& item) {
    if (self) showPetRecordsSheet(self, PetRecordsSheetArgs::of(item), self->viewModel_);
  };
  actions.navigate = [self](const OperatorReserveItem& item) {
    // The coordinates are optional, so hasCoordinates() must come before the two dereferences; an
    // item without them makes this action do nothing.
    if (self && item.hasCoordinates()) openNavigation(self, *item.latitude, *item.longitude);
  };
  // mid() stops at the end of the list: with nine items the first six are shown, with four all
  // four. The order is the model's; nothing is sorted here.
  for (const OperatorReserveItem& item : items.mid(0, kShownReserves)) {
    auto* card = new OperatorReservationCard(item, actions);
    card->setObjectName(QStringLiteral("operatorDashboardReserve_%1").arg(item.id));
    column->addWidget(card);
  }
  return list;
}

// The item is taken by value because the coroutine keeps its parameters across the suspension,
// whereas a reference into the model's list could end with a reload. The sheet also gets the
// page's client and navigate callback, so it uses the same ones as the page.
QCoro::Task<void> OperatorDashboardPage::openDetail(OperatorReserveItem item) {
  OperatorSheetDeps deps{.client = deps_.client, .navigate = deps_.navigate};
  co_await showOperatorReserveDetail(this, std::move(item), viewModel_, std::move(deps));
}

}  // namespace brivel
