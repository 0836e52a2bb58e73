#include "app/features/companion/presentation/pages/companion_dashboard_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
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
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_dashboard_view_model.h"
#include "app/features/companion/presentation/widgets/today_schedule_card.h"
#include "app/features/provider_chrome/presentation/widgets/provider_picture.h"

namespace brivel {
namespace {

constexpr int kDashboardPictureSize = 40;
constexpr int kDashboardChartHeight = 96;
constexpr int kDashboardTilesPerRow = 3;
constexpr int kDashboardMaxWidth = 1080;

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
    case CompanionStatusKind::success: return {QStringLiteral("تکمیلشده"), AppColors::success};
    case CompanionStatusKind::danger: return {QStringLiteral("لغوشده"), AppColors::danger};
    case CompanionStatusKind::progress: return {QStringLiteral("در حال اقدام"), AppColors::info};
    case CompanionStatusKind::neutral: break;
  }
  return {QStringLiteral("نامشخص"), AppColors::textMuted};
}

// A part of the dashboard the guided tour explains.
QWidget* dashboardStep(const char16_t* title, const char16_t* body, QWidget* child) {
  return new tour::Coach(0, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
}

}  // namespace

ReservationCardArgs companionReserveRowArgs(const CompanionPanelItem& item) {
  ReservationCardArgs args;
  args.title = item.customerName.isEmpty() ? item.subtitle : item.customerName;
  args.subtitle = QStringLiteral("خدمت · رزرو #") + QString::number(item.id);
  const auto [label, color] = dashboardStatusLook(item.statusKind);
  args.statusLabel = item.statusLabel.isEmpty() ? label : item.statusLabel;
  args.statusColor = color;
  args.serviceTitle = item.serviceName.isEmpty() ? item.title : item.serviceName;
  args.serviceDetail = item.packageName;
  args.avatarUrl = item.bookerPictureUrl;
  args.dateText = companionDashboardDateTime(item.date);
  args.placeText = item.modeLabel;
  args.phoneText = item.mobile;
  args.assignee = item.assigneeName;
  args.amount = item.amount.value_or(0);
  return args;
}

QString companionDashboardNumber(double value) { return formatPersianNumber(value); }

QString companionDashboardMoney(double value) { return formatPersianNumber(std::round(value)); }

QString companionDashboardDateTime(const std::optional<QDateTime>& date) {
  if (!date || !date->isValid()) return {};
  const QDateTime local = date->toLocalTime();
  if (local.time().hour() != 0 || local.time().minute() != 0) return formatJalaliDateTime(local);
  return formatJalali(local.date().toString(Qt::ISODate));
}

CompanionDashboardPage::CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository, Navigate navigate, QWidget* parent)
    : QWidget(parent),
      viewModel_(new CompanionDashboardViewModel(repository ? std::move(repository) : CompanionRepository::create(), this)),
      navigate_(navigate ? std::move(navigate) : Navigate([](const QString& location) { AppRouter::router().go(location); })),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("companionDashboardPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  connect(viewModel_, &CompanionDashboardViewModel::changed, this, &CompanionDashboardPage::render);
  viewModel_->load();
}

CompanionDashboardPage::~CompanionDashboardPage() = default;

void CompanionDashboardPage::render() {
  const auto& data = viewModel_->data();
  if (!data) {
    if (viewModel_->loading()) {
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary);
    retry->setObjectName(QStringLiteral("companionDashboardRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->load(); });
    auto* error = new AppEmptyState(AppIcon::alertCircle, viewModel_->error().value_or(QStringLiteral("اطلاعات در دسترس نیست.")), std::nullopt, retry);
    error->setObjectName(QStringLiteral("companionDashboardError"));
    states_->showContent(error);
    return;
  }
  // A reload that runs or failed, and a chip, keep what is on screen (and where it is scrolled).
  if (content_ && shownVersion_ == viewModel_->dataVersion()) return;
  content_ = static_cast<AppPage*>(buildContent());
  shownVersion_ = viewModel_->dataVersion();
  states_->showContent(new tour::CoachHost(QStringLiteral("companion.dashboard"), content_));
}

QWidget* CompanionDashboardPage::buildContent() {
  AppPageArgs args;
  args.maxWidth = kDashboardMaxWidth;
  QPointer<CompanionDashboardViewModel> model(viewModel_);
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  // The online switch is not on this page yet, so its step is not either.
  auto* today = new TodayScheduleCard(QStringLiteral("/companion/reserves?kind=today"),
                                      TodayScheduleCardDeps{.client = &viewModel_->repository().transport(), .navigate = navigate_});
  QList<QWidget*> blocks{identityBlock(),
                         dashboardStep(u"برنامهی امروز", u"رزروهای امروز شما به ترتیب ساعت. با لمس آن به فهرست رزروها میروید.", today),
                         dashboardStep(u"درآمد مرکز", u"درآمد و روند اخیر مرکز. لمس کارت صفحهی مالی و تسویه را باز میکند.", incomeBlock()),
                         dashboardStep(u"آمار مرکز",
                                       u"رزروهای خدمات، خدمات فعال و نظرات (و ثبتنام مدرسه برای مربی). هر روی عدد بزنید تا همان بخش باز شود.",
                                       statsBlock())};

  auto* header = new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه"), [this] {
    navigate_(tab_ == 1 ? QStringLiteral("/companion/reserves?kind=consultation") : QStringLiteral("/companion/reserves"));
  });
  header->setObjectName(QStringLiteral("companionDashboardReservesHeader"));
  blocks.append(header);

  auto* tabs = new AppSegmented({{0, QStringLiteral("حضوری")}, {1, QStringLiteral("آنلاین")}}, tab_);
  tabs->setObjectName(QStringLiteral("companionDashboardTabs"));
  connect(tabs, &AppSegmented::changed, this, [this](const QVariant& value) { setTab(value.toInt()); });
  blocks.append(dashboardStep(u"رزروهای حضوری و آنلاین", u"بین رزروهای حضوری و جلسههای مشاورهی آنلاین جابهجا شوید.", tabs));

  reserveList_ = new QWidget;
  reserveList_->setObjectName(QStringLiteral("companionDashboardReserves"));
  reserveColumn_ = new QVBoxLayout(reserveList_);
  reserveColumn_->setContentsMargins(0, 0, 0, 0);
  reserveColumn_->setSpacing(AppSpacing::md);
  blocks.append(reserveList_);
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("companionDashboardContent"));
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
  column->addWidget(new AppText(QStringLiteral("داشبورد مدیریت مرکز"), AppTextStyles::size12.c(AppColors::textSecondary), 1, names));
  row->layout()->addWidget(names);
  static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
  return row;
}

QWidget* CompanionDashboardPage::incomeBlock() {
  const CompanionDashboardData& data = *viewModel_->data();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("درآمد کل"), AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  auto* amount = new AppText(companionDashboardMoney(data.income) + QStringLiteral(" تومان"), AppTextStyles::size20.c(AppColors::textPrimary), 1, body);
  amount->setObjectName(QStringLiteral("companionDashboardIncome"));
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
  for (int column = 0; column < kDashboardTilesPerRow; ++column) layout->setColumnStretch(column, 1);
  int index = 0;
  for (const Tile& tile : tiles) {
    auto* stat = new AppStatTile(tile.label, companionDashboardNumber(tile.value), tile.color);
    const QString route = tile.route;
    auto* press = new Pressable(stat, [this, route] { navigate_(route); }, {}, grid);
    press->setObjectName(QStringLiteral("companionDashboardStat_") + tile.name);
    layout->addWidget(press, index / kDashboardTilesPerRow, index % kDashboardTilesPerRow);
    ++index;
  }
  return grid;
}

void CompanionDashboardPage::setTab(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  fillReserves();
}

void CompanionDashboardPage::fillReserves() {
  if (!reserveColumn_) return;
  while (QLayoutItem* item = reserveColumn_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // The online sessions' list belongs to the consultations; its place stays empty until it lands.
  if (tab_ == 1) return;
  QList<QWidget*> chips;
  const QStringList& labels = CompanionDashboardViewModel::statusLabels();
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new AppChoiceChip(labels[i], i == viewModel_->statusFilter());
    chip->setObjectName(QStringLiteral("companionDashboardChip_%1").arg(i));
    connect(chip, &AppChoiceChip::tapped, this, [this, i] {
      viewModel_->setStatusFilter(i);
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
  for (const CompanionPanelItem& item : reserves.mid(0, CompanionDashboardViewModel::kShownReserves)) {
    ReservationCardArgs args = companionReserveRowArgs(item);
    args.onTap = [this] { navigate_(QStringLiteral("/companion/reserves")); };
    auto* card = new ReservationCard(std::move(args));
    card->setObjectName(QStringLiteral("companionDashboardReserve_%1").arg(item.id));
    reserveColumn_->addWidget(card);
  }
}

}  // namespace brivel
