/*
 * Turns the driver's trip history into ledger rows and totals and shows them in the shared finance
 * dashboard. load() fetches the history, stores either new figures or an error, and calls
 * render(), which picks spinner, error view or dashboard from those two fields. The dashboard's
 * refresh and the retry button both lead back to load(), so loads can overlap and only the latest
 * may change the page.
 */
#include "app/features/driver/presentation/pages/driver_wallet_page.h"

#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_page_states.h"
#include "app/features/driver/data/driver_repository.h"

namespace brivel {

FinanceTransaction driverWalletTransaction(const DriverTrip& trip) {
  FinanceTransaction row;
  row.code = QString::number(trip.id);
  row.customerName = trip.passengerName;
  row.description = trip.destinationAddress.isEmpty() ? QStringLiteral("سفر پتولان") : QStringLiteral("سفر به ") + trip.destinationAddress;
  // A trip without a valid time leaves the row's date at its default.
  if (trip.eventAt.isValid()) row.date = trip.eventAt;
  row.totalAmount = trip.price;
  row.providerShare = driverIncomeOf(trip);
  // The server's platform share wins. Failing that it is what the driver's share leaves of the
  // price: 500 less 420 gives 80. With neither known it is 0.
  row.siteShare = trip.platformShare.value_or(trip.driverShare ? trip.price - *trip.driverShare : 0);
  row.statusLabel = trip.paymentTitle + QStringLiteral(" • ") + (trip.isPaid ? QStringLiteral("پرداخت‌شده") : QStringLiteral("پرداخت‌نشده"));
  row.settled = trip.isPaid;
  row.kindLabel = QStringLiteral("سفر");
  return row;
}

FinanceData driverWalletData(const QList<DriverTrip>& history) {
  FinanceData data;
  for (const DriverTrip& trip : history) {
    // Only trips the server calls completed; one at the last stage only is not yet.
    if (trip.statusKind != TripStatusKind::completed) continue;
    data.transactions.append(driverWalletTransaction(trip));
    data.totalIncome += trip.price;
  }
  // Counted from the rows, so skipped trips do not enter: five trips with three completed give 3.
  data.itemCount = int(data.transactions.size());
  return data;
}

DriverWalletPage::DriverWalletPage(std::shared_ptr<DriverRepository> repository, BankCardActions* cards, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : DriverRepository::create()),
      cards_(cards ? cards : new BankCardActions(this)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("driverWalletPage"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // It is handed the addresses of two members, which stay valid as long as the page and always
  // show their current values.
  cards_->follow(this, &dashboard_, &data_);
  render();
  load();
}

DriverWalletPage::~DriverWalletPage() = default;

QCoro::Task<void> DriverWalletPage::load() {
  QPointer<DriverWalletPage> self(this);
  std::shared_ptr<DriverRepository> repository = repository_;
  // Each load takes the next number. If load 1 is still waiting when load 2 starts, the reply to 1
  // finds the number at 2 and is dropped, so an older answer cannot replace a newer one.
  const quint64 generation = ++generation_;
  std::optional<QList<DriverTrip>> history;
  std::exception_ptr failure;
  try {
    history = co_await repository->loadTripHistory(200);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || generation != self->generation_) co_return;
  if (history) {
    self->data_ = driverWalletData(*history);
    self->error_.reset();
  } else {
    // A failed refresh keeps the figures shown.
    self->error_ = errorText(failure, QStringLiteral("اطلاعات مالی دریافت نشد."));
  }
  self->render();
}

void DriverWalletPage::render() {
  // Cleared first, because the loading and error paths show no dashboard.
  dashboard_.clear();
  // Figures come before the error: after a failed refresh both are set and the dashboard stays up.
  if (!data_) {
    if (!error_) {
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("driverWalletRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("driverWalletError"));
    states_->showContent(failed);
    return;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, 0);
  QPointer<DriverWalletPage> self(this);
  FinanceCallbacks callbacks;
  // Holds the page weakly, so a refresh asked for after it is gone does nothing.
  callbacks.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  dashboard_ = cards_->dashboard(FinanceLabels::driverWallet, *data_, callbacks, content);
  column->addWidget(dashboard_, 1);
  states_->showContent(content);
}

}  // namespace brivel
