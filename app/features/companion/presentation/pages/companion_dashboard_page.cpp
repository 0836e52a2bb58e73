/*
 * Builds the companion dashboard and keeps it in step with CompanionDashboardViewModel. The view
 * model's changed signal runs render(), which picks a spinner, a retry message or the content, and
 * rebuilds the content just when the data version has moved on. buildContent() stacks the blocks
 * and ends with fillReserves(), which fills the lower list for the selected tab: filter chips with
 * reservation cards, or a DashboardSessions widget that reads its own rows. The consultation
 * block, the sessions widget, the tab and the last income outlive a rebuild, because the page
 * holds them and hands them to the new content. Taps leave through navigate_.
 */
#include "app/features/companion/presentation/pages/companion_dashboard_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_counter.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_dashboard_view_model.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "app/features/companion/presentation/widgets/today_schedule_card.h"
#include "app/features/provider_chrome/presentation/widgets/provider_picture.h"

namespace brivel {
namespace {

constexpr int kDashboardPictureSize = 40;
constexpr int kDashboardChartHeight = 96;
constexpr int kDashboardTilesPerRow = 3;
constexpr int kDashboardMaxWidth = 1080;

// Returns a widget whose layout is a QHBoxLayout in every case. Callers rely on this when they
// static_cast layout() to QHBoxLayout to add a stretch, which plain QLayout does not offer.
QWidget* dashboardRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::md);
  return row;
}

// The label and colour of a status kind, for an item that brings no label of its own.
std::pair<QString, AdaptiveColor> dashboardStatusLook(CompanionStatusKind kind) {
  switch (kind) {
    case CompanionStatusKind::pending: return {QStringLiteral("در انتظار"), AppColors::warning};
    case CompanionStatusKind::success: return {QStringLiteral("تکمیل\u200cشده"), AppColors::success};
    case CompanionStatusKind::danger: return {QStringLiteral("لغوشده"), AppColors::danger};
    case CompanionStatusKind::progress: return {QStringLiteral("در حال اقدام"), AppColors::info};
    case CompanionStatusKind::neutral: break;
  }
  // Reached for neutral and for a value outside the enumeration, so the caller gets a label in
  // each case. There is no default label in the switch, which lets the compiler warn when a new
  // kind is added without a look.
  return {QStringLiteral("نامشخص"), AppColors::textMuted};
}

// A part of the dashboard the guided tour explains.
QWidget* dashboardStep(const char16_t* title, const char16_t* body, QWidget* child) {
  return new tour::Coach(0, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
}

// Upper limit for the rows of the online tab; mid() cuts the list to it, so a shorter list is
// shown whole.
constexpr int kDashboardShownSessions = 8;

// Icon and colour of a session's channel on the dashboard.
std::pair<AppIcon, AdaptiveColor> dashboardChannelLook(ConsultationChannel channel) {
  switch (channel) {
    case ConsultationChannel::chat: return {AppIcon::message, AppColors::info};
    case ConsultationChannel::inAppCall: return {AppIcon::phone, AppColors::success};
    case ConsultationChannel::videoCall: return {AppIcon::video, AppColors::violet};
    case ConsultationChannel::phone: return {AppIcon::smartphone, AppColors::warning};
  }
  // A channel value outside the enumeration looks like a chat, so the icon tile has something to
  // draw in any case.
  return {AppIcon::message, AppColors::info};
}

AdaptiveColor dashboardSessionStatusColor(ConsultationStatus status) {
  switch (status) {
    case ConsultationStatus::paid: return AppColors::warning;
    case ConsultationStatus::active: return AppColors::success;
    case ConsultationStatus::completed: return AppColors::textMuted;
    case ConsultationStatus::other: break;
  }
  // Shared by ConsultationStatus::other and any value the switch does not know. It affects the
  // badge's colour alone; the badge text comes from consultationStatusLabel().
  return AppColors::textSecondary;
}

// A small icon and one line of text in one colour.
QWidget* dashboardMeta(AppIcon icon, const QString& text, AdaptiveColor color) {
  auto* row = dashboardRow(nullptr);
  row->layout()->setSpacing(AppSpacing::xs);
  row->layout()->addWidget(new AppIconView(icon, 16, color));
  row->layout()->addWidget(new AppText(text, AppTextStyles::size12.c(color), 1, row));
  return row;
}

// Builds one tappable card for a session: channel icon, names and status badge on the first line,
// phone and remaining time on an optional second one. The session is read only while the card is
// built, so the reference need not outlive the call, while onTap is copied into the connection and
// lives as long as the card.
QWidget* dashboardSessionRow(const ConsultationSessionRow& session, const Clock& clock, std::function<void()> onTap) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* first = dashboardRow(body);
  const auto [icon, tint] = dashboardChannelLook(session.channel);
  first->layout()->addWidget(new ConsultationIconTile(icon, tint, 40, first));
  auto* names = new QWidget(first);
  auto* texts = new QVBoxLayout(names);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(session.customerName, AppTextStyles::size14.c(AppColors::textPrimary), 1, names));
  texts->addWidget(new AnimatedNumberText(consultationChannelLabel(session.channel) + QStringLiteral(" · ") +
                                              companionDashboardNumber(session.durationMinutes) + QStringLiteral(" دقیقه"),
                                          AppTextStyles::size12.c(AppColors::textSecondary), names));
  first->layout()->addWidget(names);
  // The names column takes the spare width, which pushes the status badge to the far end of the
  // row.
  static_cast<QHBoxLayout*>(first->layout())->setStretchFactor(names, 1);
  first->layout()->addWidget(new StatusBadge(consultationStatusLabel(session.status), dashboardSessionStatusColor(session.status), {}, first));
  column->addWidget(first);
  // Computed once, when the card is built. The text does not count down by itself; it changes when
  // the rows are built again.
  const std::optional<std::chrono::milliseconds> left = session.remaining(clock);
  if (!session.customerMobile.isEmpty() || left) {
    auto* second = dashboardRow(body);
    if (!session.customerMobile.isEmpty()) second->layout()->addWidget(dashboardMeta(AppIcon::phone, session.customerMobile, AppColors::textMuted));
    // The stretch stands between the two parts, so the remaining time stays at the far end even
    // when there is no phone number in front of it.
    static_cast<QHBoxLayout*>(second->layout())->addStretch(1);
    // A negative remainder gets no text, while exactly zero does.
    if (left && left->count() >= 0) {
      // duration_cast drops the fraction and does not round: 119,999 ms gives 1 minute, and 59,000
      // ms gives 0.
      const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*left).count();
      second->layout()->addWidget(dashboardMeta(AppIcon::clock, companionDashboardNumber(double(minutes)) + QStringLiteral(" دقیقه مانده"), AppColors::warning));
    }
    column->addWidget(second);
  }
  AppCardArgs args;
  args.tappable = true;
  args.style.padding = QMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  auto* card = new AppCard(body, args);
  card->setObjectName(QStringLiteral("companionDashboardSession_%1").arg(session.id));
  // Maximum makes the size hint the upper limit of the height, so a card does not grow when the
  // list has room to spare.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // The card is also the context object, so the connection and its copy of onTap go away together
  // with the card.
  QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

// The online tab's sessions: read once when shown, then up to eight rows or an empty state.
class DashboardSessions : public QWidget {
 public:
  // Puts a spinner in the column and starts the read at once. Making a new instance is therefore
  // how the page reads the sessions again; an existing one does not refresh itself.
  DashboardSessions(std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock, std::function<void()> onTap)
      : repository_(std::move(repository)), clock_(clock), onTap_(std::move(onTap)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("companionDashboardSessions"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(AppSpacing::md);
    auto* waiting = new QWidget(this);
    waiting->setFixedHeight(160);
    auto* centre = new QVBoxLayout(waiting);
    centre->addWidget(new AppSpinner(28, 2.6, AppColors::brand, waiting), 0, Qt::AlignCenter);
    column_->addWidget(waiting);
    // Has to come after the spinner is in the column. A QCoro task starts running when it is
    // called, so load() may reach the code that empties the column before this constructor
    // returns. The task itself is not kept.
    load();
  }

 private:
  QCoro::Task<void> load() {
    // The widget can be deleted while the read is under way, for example when the user goes back
    // to the other tab. The guarded pointer turns null then, and the coroutine ends without
    // touching a member.
    QPointer<QWidget> self(this);
    // This copy lives in the coroutine frame and keeps the repository alive until the read ends,
    // even if the widget and its own shared pointer are gone by then.
    const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
    // Carries three outcomes past the try block: no value for a failed read, an empty list for no
    // sessions, or the rows. The first two share the empty state below but have different titles.
    std::optional<QList<ConsultationSessionRow>> sessions;
    try {
      sessions = co_await repository->loadSessions();
    } catch (...) {
      sessions.reset();
    }
    if (!self) co_return;
    // takeAt() hands the layout item to the caller but does not delete the widget in it, so both
    // are deleted here. Just the spinner block can be in the column, since load() runs once, from
    // the constructor.
    while (QLayoutItem* item = column_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (!sessions || sessions->isEmpty()) {
      auto* empty = new AppEmptyState(AppIcon::message, sessions ? QStringLiteral("مشاوره\u200cی آنلاینی ثبت نشده است") : QStringLiteral("دریافت مشاوره\u200cها انجام نشد"),
                                      QStringLiteral("چت\u200cها و تماس\u200cهای مشاوره اینجا نمایش داده می\u200cشوند."));
      empty->setObjectName(QStringLiteral("companionDashboardNoSessions"));
      empty->setFixedHeight(220);
      column_->addWidget(empty);
      co_return;
    }
    for (const ConsultationSessionRow& session : sessions->mid(0, kDashboardShownSessions)) column_->addWidget(dashboardSessionRow(session, clock_, onTap_));
    // Takes the height that is left over, so that a few rows stay together at the top.
    column_->addStretch(1);
  }

  std::shared_ptr<CompanionConsultationRepository> repository_;
  // Borrowed, not owned: the clock has to outlive this widget. The page passes either the one from
  // its consultation settings or the system clock.
  const Clock& clock_;
  std::function<void()> onTap_;
  QVBoxLayout* column_;
};

}  // namespace

// Maps a panel item to a reservation card, with a second source for each main text: without a
// customer name the title is the item's subtitle, and without a service name the service title is
// the item's own title. onTap is left for the caller to set.
ReservationCardArgs companionReserveRowArgs(const CompanionPanelItem& item) {
  ReservationCardArgs args;
  args.title = item.customerName.isEmpty() ? item.subtitle : item.customerName;
  args.subtitle = QStringLiteral("خدمت · رزرو #") + QString::number(item.id);
  const auto [label, color] = dashboardStatusLook(item.statusKind);
  // Label and colour are chosen separately. An item with its own label keeps it but still takes
  // the colour of its kind, so a pending item labelled "X" shows "X" in the warning colour.
  args.statusLabel = item.statusLabel.isEmpty() ? label : item.statusLabel;
  args.statusColor = color;
  args.serviceTitle = item.serviceName.isEmpty() ? item.title : item.serviceName;
  args.serviceDetail = item.packageName;
  args.avatarUrl = item.bookerPictureUrl;
  args.dateText = companionDashboardDateTime(item.date);
  args.placeText = item.modeLabel;
  args.phoneText = item.mobile;
  args.assignee = item.assigneeName;
  // The card's amount is a plain number, so an item without an amount is passed on as 0.
  args.amount = item.amount.value_or(0);
  return args;
}

QString companionDashboardNumber(double value) { return formatPersianNumber(value); }

// std::round() goes to the nearest whole number and takes halves away from zero, so 1250.5 is
// shown as 1251 and 1250.4 as 1250.
QString companionDashboardMoney(double value) { return formatPersianNumber(std::round(value)); }

QString companionDashboardDateTime(const std::optional<QDateTime>& date) {
  // A missing date and an invalid one both give an empty string, so callers need no check of their
  // own.
  if (!date || !date->isValid()) return {};
  // The shift has to come before the midnight test and before date() is read. Near midnight the
  // stored time can belong to a different calendar day than the local one.
  const QDateTime tehran = date->toOffsetFromUtc(kTehranOffsetSeconds);
  // Only hour and minute are compared. A local time of 00:00:45 therefore counts as a bare date,
  // while 00:01 is shown with its time.
  if (tehran.time().hour() != 0 || tehran.time().minute() != 0) return formatJalaliDateTime(tehran);
  return formatJalali(tehran.date().toString(Qt::ISODate));
}

// Delegates with empty consultation settings, which means a default repository, the system clock
// and the system timers.
CompanionDashboardPage::CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository, Navigate navigate, QWidget* parent)
    : CompanionDashboardPage(std::move(repository), std::move(navigate), CompanionDashboardConsultation{}, parent) {}

// Fills in what the caller left out: an empty repository is replaced by
// CompanionRepository::create() and an empty navigate by the application router. After this,
// navigate_ can be called anywhere on the page without a test.
CompanionDashboardPage::CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository, Navigate navigate,
                                               CompanionDashboardConsultation consultation, QWidget* parent)
    : QWidget(parent),
      viewModel_(new CompanionDashboardViewModel(repository ? std::move(repository) : CompanionRepository::create(), this)),
      navigate_(navigate ? std::move(navigate) : Navigate([](const QString& location) { AppRouter::router().go(location); })),
      consultation_(std::move(consultation)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("companionDashboardPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Connected before load() starts, so the first notice already reaches render().
  connect(viewModel_, &CompanionDashboardViewModel::changed, this, &CompanionDashboardPage::render);
  viewModel_->load();
}

// Defined here, where the classes that the header only forward-declares are complete.
CompanionDashboardPage::~CompanionDashboardPage() = default;

// Runs on each changed signal, so it must be cheap when nothing new has arrived. Without data it
// shows the spinner or the error; with data it compares versions first and rebuilds only on a
// difference.
void CompanionDashboardPage::render() {
  const auto& data = viewModel_->data();
  if (!data) {
    if (viewModel_->loading()) {
      // Several notices can arrive during one load; the check keeps a spinner that is already
      // showing from being started again.
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    // No data and no load in progress: the first load has failed. The button starts another one,
    // whose notices come back through render().
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary);
    retry->setObjectName(QStringLiteral("companionDashboardRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
    auto* error = new AppEmptyState(AppIcon::cloudLightning, viewModel_->error().value_or(QStringLiteral("اطلاعات در دسترس نیست.")), std::nullopt, retry);
    error->setObjectName(QStringLiteral("companionDashboardError"));
    states_->showContent(error);
    return;
  }
  // A reload that runs or failed, and a chip, keep what is on screen (and where it is scrolled).
  if (content_ && shownVersion_ == viewModel_->dataVersion()) return;
  // The cast holds because buildContent() returns the AppPage it made. content_ is a guarded
  // pointer, so if the page is deleted it turns null and the test above leads to a rebuild.
  content_ = static_cast<AppPage*>(buildContent());
  shownVersion_ = viewModel_->dataVersion();
  // By now the new content has taken over the consultation block and, on the online tab, the
  // sessions widget. Showing the new content before that would put them at risk along with the old
  // one.
  states_->showContent(new tour::CoachHost(QStringLiteral("companion.dashboard"), content_));
}

// Needs loaded data, because the blocks dereference it without a test; render() checks that first.
// It also replaces reserveList_ and reserveColumn_, so from here on fillReserves() works on the
// new page.
QWidget* CompanionDashboardPage::buildContent() {
  AppPageArgs args;
  args.maxWidth = kDashboardMaxWidth;
  // The refresh callback belongs to the page widget and holds a guarded pointer, so a refresh
  // after the view model is gone does nothing.
  QPointer<CompanionDashboardViewModel> model(viewModel_);
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  // The card does its own loading over the transport of the dashboard's repository, so it does not
  // depend on the data version that render() compares.
  auto* today = new TodayScheduleCard(QStringLiteral("/companion/reserves?kind=today"),
                                      TodayScheduleCardDeps{.client = &viewModel_->repository().transport(), .navigate = navigate_});
  QList<QWidget*> blocks{identityBlock(),
                         consultationBlock(),
                         dashboardStep(u"برنامه\u200cی امروز", u"رزروهای امروز شما به ترتیب ساعت. با لمس آن به فهرست رزروها می\u200cروید.", today),
                         dashboardStep(u"درآمد مرکز", u"درآمد و روند اخیر مرکز. لمس کارت صفحه\u200cی مالی و تسویه را باز می\u200cکند.", incomeBlock()),
                         dashboardStep(u"آمار مرکز",
                                       u"رزروهای خدمات، خدمات فعال و نظرات (و ثبت\u200cنام مدرسه برای مربی). هر روی عدد بزنید تا همان بخش باز شود.",
                                       statsBlock())};

  auto* header = new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه"), [this] {
    // tab_ is read at the moment of the tap, so this one header serves both tabs and need not be
    // rebuilt when the tab changes.
    navigate_(tab_ == 1 ? QStringLiteral("/companion/reserves?kind=consultation") : QStringLiteral("/companion/reserves"));
  });
  header->setObjectName(QStringLiteral("companionDashboardReservesHeader"));
  blocks.append(header);

  // Starts from tab_, so a rebuild after a reload comes back on the tab the user had open.
  auto* tabs = new AppSegmented({{0, QStringLiteral("حضوری")}, {1, QStringLiteral("آنلاین")}}, tab_);
  tabs->setObjectName(QStringLiteral("companionDashboardTabs"));
  connect(tabs, &AppSegmented::changed, this, [this](const QVariant& value) { setTab(value.toInt()); });
  blocks.append(dashboardStep(u"رزروهای حضوری و آنلاین", u"بین رزروهای حضوری و جلسه\u200cهای مشاوره\u200cی آنلاین جابه\u200cجا شوید.", tabs));

  reserveList_ = new QWidget;
  reserveList_->setObjectName(QStringLiteral("companionDashboardReserves"));
  reserveColumn_ = new QVBoxLayout(reserveList_);
  reserveColumn_->setContentsMargins(0, 0, 0, 0);
  reserveColumn_->setSpacing(AppSpacing::md);
  blocks.append(reserveList_);
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("companionDashboardContent"));
  // Comes last because it needs reserveColumn_. On the online tab it also moves the existing
  // sessions widget from the old page's list into the new one.
  fillReserves();
  return page;
}

QWidget* CompanionDashboardPage::identityBlock() {
  const CompanionIdentity& identity = viewModel_->data()->identity;
  auto* row = dashboardRow(nullptr);
  row->setObjectName(QStringLiteral("companionDashboardIdentity"));
  auto* picture = new ProviderPicture(kDashboardPictureSize, -1, AppIcon::user, row);
  picture->setUrl(identity.pictureUrl.value_or(QString()));
  row->layout()->addWidget(picture);
  auto* names = new QWidget(row);
  auto* column = new QVBoxLayout(names);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* name = new AppText(identity.name, AppTextStyles::size16.c(AppColors::textPrimary), 1, names);
  name->setObjectName(QStringLiteral("companionDashboardName"));
  column->addWidget(name);
  column->addWidget(new AppText(QStringLiteral("داشبورد مرکز"), AppTextStyles::size12.c(AppColors::textSecondary), 1, names));
  row->layout()->addWidget(names);
  // The stretch takes the spare width, so the picture and the names stay together at the start of
  // the row.
  static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
  return row;
}

// Each call asks the factory anew. If there is no factory, or it returns null, a default
// repository is made, so the result is never null.
std::shared_ptr<CompanionConsultationRepository> CompanionDashboardPage::consultationRepository() const {
  std::shared_ptr<CompanionConsultationRepository> made = consultation_.repository ? consultation_.repository() : nullptr;
  return made ? made : std::make_shared<CompanionConsultationRepository>();
}

// Builds the block on the first call and returns the same widget afterwards. The caller puts it
// into the new page, which takes it out of the old one.
QWidget* CompanionDashboardPage::consultationBlock() {
  if (consultationBlock_) return consultationBlock_;
  const auto repository = [this] { return consultationRepository(); };
  // Clock and timer source are borrowed by reference; those given in the settings must outlive the
  // switch and the banner.
  const Clock& clock = consultation_.clock ? *consultation_.clock : Clock::system();
  TimerSource& timers = consultation_.timers ? *consultation_.timers : TimerSource::system();
  consultationBlock_ = new QWidget;
  consultationBlock_->setObjectName(QStringLiteral("companionDashboardConsultation"));
  auto* column = new QVBoxLayout(consultationBlock_);
  column->setContentsMargins(0, 0, 0, 0);
  // The switch brings its own space below.
  column->setSpacing(0);
  onlineSwitch_ = new ConsultationOnlineSwitch(repository(), clock, timers);
  column->addWidget(dashboardStep(u"کلید مشاوره آنلاین", u"روشن باشد تا مشاوره\u200cهای آنلاین فوری به شما برسد. خاموش یعنی درخواست مشاوره دریافت نمی\u200cکنید.",
                                  onlineSwitch_));
  // repository() is called a second time here, so the banner does not share the object that was
  // given to the switch.
  queueBanner_ = new ConsultationQueueBanner([this] { navigate_(QStringLiteral("/companion/reserves?kind=consultation")); }, repository(), clock, timers);
  column->addWidget(queueBanner_);
  return consultationBlock_;
}

// The counter is new on every rebuild, so its start value is kept on the page, in shownIncome_. If
// 1000 was shown and a reload brings 1200, the new counter starts at 1000 and rolls to 1200.
QWidget* CompanionDashboardPage::incomeBlock() {
  const CompanionDashboardData& data = *viewModel_->data();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("درآمد کل"), AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  // Rolls from what was shown before (nothing, the first time) to the loaded income.
  auto* amount = new AnimatedCounter(shownIncome_, [](qint64 value) { return companionDashboardMoney(double(value)) + QStringLiteral(" تومان"); },
                                     AppTextStyles::size20.c(AppColors::textPrimary), body);
  amount->setObjectName(QStringLiteral("companionDashboardIncome"));
  amount->setValue(data.income);
  // Stored after the counter was constructed; storing it earlier would make the start equal to the
  // target, and nothing would roll.
  shownIncome_ = data.income;
  column->addWidget(amount);
  AppLineChartArgs chart;
  chart.values = data.dailyActivity;
  chart.height = kDashboardChartHeight;
  chart.format = [](double value) { return companionDashboardNumber(value); };
  auto* line = new AppLineChart(chart, body);
  line->setObjectName(QStringLiteral("companionDashboardChart"));
  column->addWidget(line);
  column->addWidget(new AppText(QStringLiteral("روند رزروها در ۳۰ روز گذشته"), AppTextStyles::size11.c(AppColors::textMuted), 1, body));
  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(body, args);
  card->setObjectName(QStringLiteral("companionDashboardIncomeCard"));
  connect(card, &AppCard::tapped, this, [this] { navigate_(QStringLiteral("/companion/finance")); });
  return card;
}

QWidget* CompanionDashboardPage::statsBlock() {
  const CompanionDashboardData& data = *viewModel_->data();
  struct Tile {
    QString name;
    QString label;
    int value;
    QString route;
    AdaptiveColor color;
  };
  // The label of the first tile is entry 1 of the same list that names the filter chips, so the
  // two texts agree. value(1) gives an empty string if the list is shorter.
  const Tile tiles[] = {
      {QStringLiteral("pending"), CompanionDashboardViewModel::statusLabels().value(1), data.pendingReserves, QStringLiteral("/companion/reserves"), AppColors::warning},
      {QStringLiteral("reserves"), QStringLiteral("رزرو خدمات"), data.reserveCount, QStringLiteral("/companion/reserves"), AppColors::textPrimary},
      {QStringLiteral("services"), QStringLiteral("خدمات فعال"), data.activeServices, QStringLiteral("/companion/services"), AppColors::textPrimary},
      {QStringLiteral("comments"), QStringLiteral("نظرات"), data.commentCount, QStringLiteral("/companion/comments"), AppColors::textPrimary},
  };
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("companionDashboardStats"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(AppSpacing::md);
  layout->setVerticalSpacing(AppSpacing::md);
  // Equal stretch gives the three columns the same share of the width, also in the last row, where
  // some cells are empty.
  for (int column = 0; column < kDashboardTilesPerRow; ++column) layout->setColumnStretch(column, 1);
  int index = 0;
  for (const Tile& tile : tiles) {
    auto* stat = new AppStatTile(tile.label, companionDashboardNumber(tile.value), tile.color);
    // Copied for the lambda, because the tiles are local to this method and the tap comes long
    // after it has returned.
    const QString route = tile.route;
    auto* press = new Pressable(stat, [this, route] { navigate_(route); }, {}, grid);
    press->setObjectName(QStringLiteral("companionDashboardStat_") + tile.name);
    // Integer division gives the row and the remainder the column: with three per row, tile 2
    // lands in row 0, column 2, and tile 3 in row 1, column 0.
    layout->addWidget(press, index / kDashboardTilesPerRow, index % kDashboardTilesPerRow);
    ++index;
  }
  return grid;
}

// May be called before the content exists. The choice is then just stored, fillReserves() returns
// early, and buildContent() picks the tab up later.
void CompanionDashboardPage::setTab(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  fillReserves();
}

// Empties the lower list and fills it for the current tab. It runs when the content is built, when
// the tab changes and when a filter chip is tapped.
void CompanionDashboardPage::fillReserves() {
  if (!reserveColumn_) return;
  // The sessions stay while their tab does (also through a reload of the page); leaving the tab
  // drops them, so coming back reads them again.
  if (tab_ == 1 && sessions_) reserveColumn_->removeWidget(sessions_);
  else sessions_ = nullptr;
  while (QLayoutItem* item = reserveColumn_->takeAt(0)) {
    // Hidden at once: until the event loop deletes it, nothing of the old list shows.
    if (QWidget* w = item->widget()) {
      w->hide();
      // deleteLater() and not delete: a tapped chip runs this method from its own signal, and that
      // chip is among the widgets removed here.
      w->deleteLater();
    }
    delete item;
  }
  if (tab_ == 1) {
    if (!sessions_)
      sessions_ = new DashboardSessions(consultationRepository(), consultation_.clock ? *consultation_.clock : Clock::system(),
                                        [this] { navigate_(QStringLiteral("/companion/reserves?kind=consultation")); });
    reserveColumn_->addWidget(sessions_);
    return;
  }
  QList<QWidget*> chips;
  const QStringList& labels = CompanionDashboardViewModel::statusLabels();
  // The position in the label list is the filter value itself, so the order of the labels must
  // match what setStatusFilter() expects.
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new AppChoiceChip(labels[i], i == viewModel_->statusFilter());
    chip->setObjectName(QStringLiteral("companionDashboardChip_%1").arg(i));
    connect(chip, &AppChoiceChip::tapped, this, [this, i] {
      viewModel_->setStatusFilter(i);
      // Needed besides setting the filter: a filter change brings no new data version, so render()
      // returns early and would leave the old rows in place.
      fillReserves();
    });
    chips.append(chip);
  }
  auto* chipRow = new AppChipRow(chips, 0);
  chipRow->setObjectName(QStringLiteral("companionDashboardChips"));
  reserveColumn_->addWidget(chipRow);
  const QList<CompanionPanelItem> reserves = viewModel_->filteredReserves();
  if (reserves.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("رزروی پیدا نشد"), QStringLiteral("با این فیلتر رزروی برای نمایش وجود ندارد."));
    empty->setObjectName(QStringLiteral("companionDashboardNoReserves"));
    reserveColumn_->addWidget(empty);
  }
  // The list shows just the first kShownReserves matches; mid() returns fewer when there are
  // fewer. Tapping a card opens the full reserves page, not the single reserve.
  for (const CompanionPanelItem& item : reserves.mid(0, CompanionDashboardViewModel::kShownReserves)) {
    ReservationCardArgs args = companionReserveRowArgs(item);
    args.onTap = [this] { navigate_(QStringLiteral("/companion/reserves")); };
    auto* card = new ReservationCard(std::move(args));
    card->setObjectName(QStringLiteral("companionDashboardReserve_%1").arg(item.id));
    reserveColumn_->addWidget(card);
  }
}

}  // namespace brivel
