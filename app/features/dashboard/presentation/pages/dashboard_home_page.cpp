/*
 * Builds the seller's home page and keeps it in step with its view model. Each change signal runs
 * render, which shows a skeleton or an error card until data exists, then builds the content once
 * and only refills it afterwards. The state filter is the page's own: it picks among the orders
 * already loaded and sends no request. Child widgets are held in QPointers, since Qt may delete
 * them through their parents, and are tested before most uses.
 */
#include "app/features/dashboard/presentation/pages/dashboard_home_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_counter.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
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
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/data/seller_dashboard_repository.h"
#include "app/features/dashboard/presentation/view_models/seller_dashboard_view_model.h"
#include "app/features/finance/data/finance_repository.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/widgets/order_summary_card.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

namespace {

tour::CoachTip homeTip(const char16_t* title, const char16_t* body) { return {QString::fromUtf16(title), QString::fromUtf16(body)}; }

// Whole amounts only: 1234.6 is shown as 1235, without decimals.
QString money(double value) { return formatPersianNumber(std::round(value), 0); }

// The centred card of a load that brought nothing.
QWidget* dashboardError(const QString& message, std::function<void()> onRetry) {
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("dashboardError"));
  auto* outer = flatColumn(host, 0);
  outer->setContentsMargins(AppSpacing::lg, AppSpacing::xl, AppSpacing::lg, AppSpacing::xl);
  auto* inner = new QWidget;
  auto* column = flatColumn(inner, AppSpacing::md);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppIconView(AppIcon::alertCircle, 36, AppColors::danger), 0, Qt::AlignHCenter);
  auto* text = new AppText(message, AppTextStyles::size13.c(AppColors::textPrimary), 3);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new AppButton(QStringLiteral("تلاش دوباره"));
  retry->setObjectName(QStringLiteral("dashboardRetry"));
  // The card itself is the connection's context, so the handler goes away with the card.
  QObject::connect(retry, &AppButton::pressed, host, std::move(onRetry));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  auto* card = new AppCard(inner, AppCardArgs{.shadow = false});
  card->setMaximumWidth(420);
  // Stretches of 1 and 2 put a third of the spare height above the card and two thirds below, a
  // little over the middle.
  outer->addStretch(1);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(2);
  return host;
}

}  // namespace

// Empty seams are filled before any widget is built, because buildContent hands them on to the
// checklist, the queue and the tap handlers.
DashboardHomePage::DashboardHomePage(DashboardHomeSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("dashboardHomePage"));
  HttpClient& client = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  if (!seams_.go) seams_.go = [](QString location) { AppRouter::router().go(location); };
  if (!seams_.checklist.client) seams_.checklist.client = seams_.client;
  // Must follow the default for the page's own go above, or the checklist would be given an empty
  // function. The checklist and queue take the page's values only where the caller set none.
  if (!seams_.checklist.go) seams_.checklist.go = seams_.go;
  if (!seams_.queue.timers) seams_.queue.timers = seams_.timers;
  if (!seams_.queue.clock) seams_.queue.clock = seams_.clock;
  // Made here rather than in buildContent, so the cubit exists before any data has come and
  // ordersCubit() can hand it out at once.
  cubit_ = new OrdersCubit(std::make_shared<ProductOrderRepository>(client), this);
  auto repository = std::make_shared<SellerDashboardRepository>(std::make_shared<FinanceRepository>(client),
                                                                std::make_shared<ProductOrderRepository>(client),
                                                                std::make_shared<ProductRepository>(client), seams_.clock);
  viewModel_ = new SellerDashboardViewModel(std::move(repository), this);

  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  flatColumn(this, 0)->addWidget(stackHost);
  // Connected before the load starts, so a change signalled while load() is still running its
  // first steps is not missed.
  connect(viewModel_, &SellerDashboardViewModel::changed, this, &DashboardHomePage::render);
  viewModel_->load();
  // Drawn once by hand as well, so the stack has a widget to show without waiting for the first
  // signal.
  render();
}

DashboardHomePage::~DashboardHomePage() {
  // The cubit goes first, so nothing the queue started lands on a half-destroyed page.
  delete cubit_;
  cubit_ = nullptr;
}

// Data is tested before loading and error: while the view model holds data, a reload or a failed
// reload leaves the content on screen instead of swapping in a skeleton or an error card.
void DashboardHomePage::render() {
  const std::optional<SellerDashboardData>& data = viewModel_->data();
  if (data) {
    if (placeholder_) placeholder_->deleteLater();
    // Built only for the first data. Later loads reuse the same widgets, so the selected chip
    // stays and the counter and chart are given new values rather than being made anew.
    if (!content_) {
      content_ = buildContent(*data);
      stack_->addWidget(content_);
    }
    fillContent(*data);
    stack_->setCurrentWidget(content_);
    Q_EMIT rendered();
    return;
  }
  // A fresh placeholder is made on each pass. The old one goes through deleteLater because this
  // may run from its own retry button's press, where deleting at once would destroy the sender.
  if (placeholder_) placeholder_->deleteLater();
  // The retry handler holds a guarded pointer, so a press after the view model is gone does
  // nothing.
  QPointer<SellerDashboardViewModel> model(viewModel_);
  if (viewModel_->loading())
    placeholder_ = new AppSkeletonList(5);
  else
    placeholder_ = dashboardError(viewModel_->error().value_or(kUnavailable), [model] {
      if (model) model->load();
    });
  stack_->addWidget(placeholder_);
  stack_->setCurrentWidget(placeholder_);
  Q_EMIT rendered();
}

// Lays out the blocks from top to bottom and keeps pointers to the parts that change. The counters
// and the order list are left without real figures here; render calls fillContent straight after
// to supply them.
QWidget* DashboardHomePage::buildContent(const SellerDashboardData& data) {
  QPointer<SellerDashboardViewModel> model(viewModel_);
  // Given to the courier queue, which reloads the whole dashboard through it, as the counters and
  // orders here may have changed too.
  const auto refresh = [model] {
    if (model) model->load();
  };
  QList<QWidget*> blocks;

  checklist_ = new SellerSetupChecklist(data.productCount, seams_.checklist);
  blocks << new tour::Coach(0,
                            homeTip(u"راه\u200cاندازی فروشگاه",
                                    u"چند کار لازم برای شروع فروش (ثبت محصول، روش ارسال و کارت بانکی) اینجا یادآوری می\u200cشود. وقتی همه انجام شد، این بخش خودش پنهان می\u200cشود."),
                            checklist_);
  blocks << new tour::Coach(
      0,
      homeTip(u"صف سفارش\u200cهای فوری",
              u"سفارش\u200cهایی که همین حالا باید رسیدگی کنید: اول «پذیرش» سفارش، بعد «آماده تحویل به پیک». ردیف قرمز یعنی مهلتش کمتر از ۱۵ دقیقه مانده یا گذشته است. هنگام تحویل کالا از پیک بخواهید حتماً در اپ میاره «تحویل گرفتم» را بزند؛ بدون آن کد تحویل برای مشتری ارسال نمی\u200cشود."),
      new MiareQueueSection(cubit_, refresh, QMargins(), seams_.queue));

  auto* income = new QWidget;
  auto* incomeColumn = flatColumn(income, AppSpacing::sm);
  incomeColumn->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::md);
  incomeColumn->addWidget(new AppText(QStringLiteral("کل درآمد"), AppTextStyles::size12.c(AppColors::textSecondary)));
  auto* amount = new QWidget;
  auto* amountRow = flatRow(amount, AppSpacing::xs);
  // The counter formats its integers through money, so its digits follow the same rounding and
  // grouping as the rest.
  income_ = new AnimatedCounter(std::round(data.income), [](qint64 v) { return money(double(v)); }, AppTextStyles::size16.c(AppColors::textPrimary));
  income_->setObjectName(QStringLiteral("dashboardIncome"));
  amountRow->addWidget(income_);
  amountRow->addWidget(new AppText(QStringLiteral("تومان"), AppTextStyles::size12.c(AppColors::textSecondary)));
  amountRow->addStretch(1);
  incomeColumn->addWidget(amount);
  chart_ = new AppLineChart(AppLineChartArgs{.values = data.revenue, .color = AppColors::brand, .height = 96});
  chart_->setObjectName(QStringLiteral("dashboardRevenue"));
  incomeColumn->addWidget(chart_);
  incomeColumn->addWidget(new AppText(QStringLiteral("روند درآمد در ۳۰ روز گذشته"), AppTextStyles::size11.c(AppColors::textMuted)));
  auto* incomeCard = new AppCard(income, AppCardArgs{.tappable = true, .highlighted = true, .beamColor = AppColors::brand});
  incomeCard->setObjectName(QStringLiteral("dashboardIncomeCard"));
  // go is captured by value, so the handler does not depend on seams_.
  connect(incomeCard, &AppCard::tapped, this, [go = seams_.go] { go(QStringLiteral("/finance")); });
  blocks << new tour::Coach(0, homeTip(u"کل درآمد", u"درآمد فروشگاه و روند ۳۰ روز گذشته. با لمس این کارت به صفحه\u200cی مالی می\u200cروید."), incomeCard);

  struct Tile {
    QString label;
    AdaptiveColor color;
    QString route;
  };
  // The order is pending, all orders, products. fillContent writes its figures by position, so a
  // tile moved or added here needs the same change there.
  const Tile tiles[] = {
      {productOrderStateTitle(ProductOrderState::pending), AppColors::warning, QStringLiteral("/orders")},
      {QStringLiteral("کل سفارش\u200cها"), AppColors::textPrimary, QStringLiteral("/orders")},
      {QStringLiteral("محصولات فعال"), AppColors::textPrimary, QStringLiteral("/products")},
  };
  auto* stats = new QWidget;
  stats->setObjectName(QStringLiteral("dashboardStats"));
  auto* statRow = flatRow(stats, AppSpacing::md);
  // Emptied first because figures are matched by index: entries left from earlier content would
  // shift the new tiles out of place.
  tiles_.clear();
  for (const Tile& tile : tiles) {
    auto* stat = new AppStatTile(tile.label, formatPersianNumber(0), tile.color);
    tiles_ << stat;
    // Equal stretch gives the three tiles the same share of the row.
    statRow->addWidget(new Pressable(stat, [go = seams_.go, route = tile.route] { go(route); }), 1);
  }
  blocks << new tour::Coach(0, homeTip(u"آمار فروشگاه", u"تعداد سفارش\u200cها و محصولات فعال شما. روی هر عدد بزنید تا به همان بخش بروید."), stats);

  blocks << new tour::Coach(0,
                            homeTip(u"سفارش\u200cهای اخیر", u"آخرین سفارش\u200cها؛ با فیلتر وضعیت جدا کنید. «مشاهده همه» صفحه\u200cی کامل سفارش\u200cها را باز می\u200cکند."),
                            new AppSectionHeader(QStringLiteral("سفارش\u200cهای اخیر"), QStringLiteral("مشاهده همه"), [go = seams_.go] { go(QStringLiteral("/orders")); }));

  QList<QWidget*> chipWidgets;
  chips_.clear();
  // No state stands for the chip that shows all orders. It equals the initial filter_, so that
  // chip starts out selected.
  QList<std::optional<ProductOrderState>> choices{std::nullopt};
  for (const ProductOrderState state : {ProductOrderState::pending, ProductOrderState::processing, ProductOrderState::shipped,
                                        ProductOrderState::delivered, ProductOrderState::cancelled})
    choices << state;
  for (const std::optional<ProductOrderState>& choice : choices) {
    // Selected by comparing with filter_, not by position, so a filter set before the content
    // existed shows on the right chip.
    auto* chip = new AppChoiceChip(choice ? productOrderStateTitle(*choice) : QStringLiteral("همه"), choice == filter_);
    connect(chip, &AppChoiceChip::tapped, this, [this, choice] { setFilter(choice); });
    chips_.append({choice, chip});
    chipWidgets << chip;
  }
  blocks << new AppChipRow(chipWidgets);

  auto* orders = new QWidget;
  orders->setObjectName(QStringLiteral("dashboardOrders"));
  // Only the layout is kept; fillOrders empties and refills it each time the data or the filter
  // changes.
  orders_ = flatColumn(orders, AppSpacing::md);
  blocks << orders;

  // The load is awaited, so the page's refresh task ends when the load does, not when it starts.
  auto* page = new AppPage(blocks, AppPageArgs{.onRefresh = [model]() -> QCoro::Task<void> {
                             if (model) co_await model->load();
                           }});
  // The host wraps the whole page, so the Coach blocks above all sit inside it under one tour id.
  return new tour::CoachHost(kTourId, page, nullptr, std::chrono::milliseconds(900));
}

void DashboardHomePage::fillContent(const SellerDashboardData& data) {
  if (checklist_) checklist_->setProductCount(data.productCount);
  if (income_) income_->setValue(std::round(data.income));
  // An unchanged line is left alone, so a reload with the same sums does not set the chart again.
  if (chart_ && chart_->values() != data.revenue) chart_->setValues(data.revenue);
  // Same order as the tiles in buildContent.
  const qint64 figures[] = {data.pendingCount, data.orderCount, data.productCount};
  // The second bound keeps the index inside figures, whatever the number of tiles.
  for (int i = 0; i < tiles_.size() && i < 3; ++i)
    if (tiles_[i]) tiles_[i]->setValue(formatPersianNumber(double(figures[i])));
  fillOrders();
}

// Works before the content is built too: there are no chips or list to update yet, and
// buildContent reads filter_ later.
void DashboardHomePage::setFilter(std::optional<ProductOrderState> state) {
  filter_ = state;
  for (const auto& [choice, chip] : chips_)
    if (chip) chip->setSelected(choice == filter_);
  fillOrders();
}

// The data keeps six recent orders and the page shows five, so the sixth can appear only when the
// filter drops an earlier one. With pending chosen and only the second order shipped, the other
// five are shown.
QList<SellerDashboardOrder> DashboardHomePage::shownOrders() const {
  QList<SellerDashboardOrder> shown;
  if (!viewModel_->data()) return shown;
  for (const SellerDashboardOrder& order : viewModel_->data()->recentOrders) {
    if (shown.size() == kShownOrders) break;
    if (!filter_ || productOrderStateFromValue(order.statusId) == *filter_) shown.append(order);
  }
  return shown;
}

void DashboardHomePage::fillOrders() {
  if (!orders_) return;
  // takeAt only detaches the item. The widget is a separate object that would stay a visible child
  // of the host, so both are disposed of. The loop ends when takeAt returns null on an empty
  // layout.
  while (QLayoutItem* item = orders_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const QList<SellerDashboardOrder> shown = shownOrders();
  if (shown.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::clipboard, QStringLiteral("سفارشی پیدا نشد"), QStringLiteral("با این فیلتر سفارشی برای نمایش وجود ندارد."));
    empty->setObjectName(QStringLiteral("dashboardOrdersEmpty"));
    empty->setFixedHeight(220);
    orders_->addWidget(empty);
    return;
  }
  for (const SellerDashboardOrder& order : shown) {
    const ProductOrderState state = productOrderStateFromValue(order.statusId);
    OrderSummaryCardData card;
    card.customerName = order.customerName;
    // An order without a code is shown by its id, so the card still has something to tell it by.
    card.code = order.code.isEmpty() ? order.id : order.code;
    card.statusLabel = productOrderStateTitle(state);
    card.statusColor = productOrderStateColor(state);
    card.title = order.productNames.isEmpty() ? QStringLiteral("محصول فروشگاه") : order.productNames.first();
    card.itemCount = order.itemCount;
    card.isPaid = order.isPaid;
    card.amount = order.total;
    if (!order.images.isEmpty()) card.imageUrl = order.images.first();
    // Counts further distinct product names, not units: three names give the first as title and 2
    // extra. The test keeps an order without names at 0 instead of -1.
    card.extraCount = order.productNames.size() >= 2 ? order.productNames.size() - 1 : 0;
    card.dateLabel = formatJalali(order.createdAt.value_or(QString()));
    // A row opens the orders list, not the order tapped.
    auto* row = new OrderSummaryCard(card, [go = seams_.go] { go(QStringLiteral("/orders")); });
    row->setObjectName(QStringLiteral("dashboardOrder"));
    orders_->addWidget(row);
  }
}

}  // namespace brivel
