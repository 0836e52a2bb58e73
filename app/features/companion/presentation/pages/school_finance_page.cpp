/*
 * Builds the two tabs of a school account's finance page, income and settlements, from a single
 * load. load() reads the paid enrolments, then the settlements, has schoolFinanceFromReserves turn
 * the enrolments into dashboard figures, and stores both results before calling render(). render()
 * rebuilds the content from those stored fields, so a tab change or a new inset needs no new read.
 * A failed enrolments read keeps figures loaded earlier, while a failed settlements read touches
 * only its own tab. When loads overlap, a generation counter lets only the latest one store its
 * results.
 */
#include "app/features/companion/presentation/pages/school_finance_page.h"

#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/presentation/widgets/settlement_history_list.h"

namespace brivel {

FinanceData schoolFinanceFromReserves(const QList<CompanionSchoolReserve>& reserves) {
  FinanceData data;
  data.transactions.reserve(reserves.size());
  for (const CompanionSchoolReserve& r : reserves) {
    // Skipped before anything is added, so itemCount, the totals and the transaction list cover
    // the same enrolments.
    if (r.isCancel) continue;
    // The enrolment's own share wins whenever it is present, even at zero. Otherwise a payment of
    // 200000 at 10 percent gives 200000 * 10 / 100.0 = 20000, which leaves 180000 as providerShare
    // below.
    const double share = r.siteShare ? *r.siteShare : r.paymentPrice * r.commissionPercent / 100.0;
    data.totalIncome += r.paymentPrice;
    data.siteShare += share;
    ++data.itemCount;
    FinanceTransaction t;
    t.code = r.reserveCode;
    t.customerName = r.bookerName;
    t.description = r.courseName;
    t.date = r.createDate;
    t.totalAmount = r.paymentPrice;
    t.siteShare = share;
    t.providerShare = r.paymentPrice - share;
    t.statusLabel = schoolReserveStatusLabel(r.status);
    t.isSchool = true;
    t.kindLabel = QStringLiteral("مدرسه");
    data.transactions.append(std::move(t));
  }
  // Apart from rounding, this equals the sum of the rows' providerShare.
  data.payableAmount = data.totalIncome - data.siteShare;
  return data;
}

SchoolFinancePage::SchoolFinancePage(HttpClient* client, QWidget* parent)
    : QWidget(parent),
      repository_(std::make_shared<CompanionSchoolRepository>(client ? *client : DioClient::instance().httpClient())),
      cards_(new BankCardActions(this, std::make_unique<BankCardService>(client ? *client : DioClient::instance().httpClient()))),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("schoolFinancePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Takes the addresses of the two members rather than their values, because both are still empty
  // here and are replaced by later loads and renders.
  cards_->follow(this, &dashboard_, &data_);
  // With neither data nor an error yet, this shows the spinner until load() finishes.
  render();
  load();
}

SchoolFinancePage::~SchoolFinancePage() = default;

QCoro::Task<void> SchoolFinancePage::load() {
  QPointer<SchoolFinancePage> self(this);
  // Both reads go on page after page after the page may have closed: they keep the repository.
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  // Taken before the first wait. If load A holds 1 and load B then takes 2, A resumes, finds that
  // 1 no longer matches and leaves without storing anything.
  const quint64 generation = ++generation_;
  std::optional<QList<CompanionSchoolReserve>> reserves;
  std::exception_ptr failure;
  try {
    reserves = co_await repository->loadAllPaidReserves();
  } catch (...) {
    // Kept for later because the page must be checked for being alive before any member is
    // written.
    failure = std::current_exception();
  }
  // self is tested first, since generation_ is itself a member of the page.
  if (!self || generation != generation_) co_return;
  if (failure) {
    // data_ is left as it was, and render() turns to error_ only while there is no data.
    error_ = schoolErrorText(failure);
    render();
    co_return;
  }
  std::optional<QList<SchoolSettlement>> settlements;
  std::exception_ptr unread;
  try {
    settlements = co_await repository->loadSettlements();
  } catch (...) {
    unread = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  // Assigned only after both reads have ended, so the two tabs change together. reserves holds a
  // value here because the failure path has already returned.
  data_ = schoolFinanceFromReserves(*reserves);
  if (settlements) {
    settlements_ = std::move(*settlements);
    settlementsError_.reset();
  } else {
    settlements_.clear();
    settlementsError_ = schoolErrorText(unread, kSettlementsFailed);
  }
  error_.reset();
  render();
}

void SchoolFinancePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the scope is found it is kept, so insetsChanged is connected once. While none is found,
  // the next show event looks again.
  if (chrome_) return;
  chrome_ = ChromeScope::maybeOf(this);
  if (!chrome_) return;
  connect(chrome_, &ChromeScope::insetsChanged, this, &SchoolFinancePage::render);
  render();
}

void SchoolFinancePage::setTab(int tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  render();
}

void SchoolFinancePage::render() {
  // The old dashboard belongs to content about to be replaced. On the settlements tab the pointer
  // stays null.
  dashboard_.clear();
  if (!data_) {
    if (!error_) {
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("schoolFinanceRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("schoolFinanceError"));
    states_->showContent(failed);
    return;
  }
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("schoolFinanceContent"));
  auto* column = new QVBoxLayout(content);
  // The top inset is added to the margin, and is 0 until showEvent() finds a scope.
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md + (chrome_ ? chrome_->top() : 0), AppSpacing::lg, 0);
  column->setSpacing(AppSpacing::md);
  auto* tabs = new AppSegmented({{0, QStringLiteral("درآمد")}, {1, QStringLiteral("تسویه\u200cها")}}, tab_);
  tabs->setObjectName(QStringLiteral("schoolFinanceTabs"));
  connect(tabs, &AppSegmented::changed, this, [this](const QVariant& value) { setTab(value.toInt()); });
  column->addWidget(tabs);
  QPointer<SchoolFinancePage> self(this);
  auto reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  if (tab_ == 0) {
    FinanceCallbacks callbacks;
    callbacks.onRefresh = reload;
    dashboard_ = cards_->dashboard(FinanceLabels::school, *data_, callbacks, content);
    column->addWidget(dashboard_, 1);
  } else if (settlementsError_) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("schoolSettlementsRetry"));
    // Runs the whole load again, so the income figures are refreshed along with the settlements.
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *settlementsError_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("schoolSettlementsError"));
    column->addWidget(failed, 1);
  } else {
    SettlementHistoryArgs args;
    args.settlements = settlements_;
    args.onRefresh = reload;
    args.unit = QStringLiteral("ثبت\u200cنام");
    args.emptyMessage = QStringLiteral("سهم ثبت\u200cنام\u200cهای مدرسه در تسویه\u200cهای بریول اینجا می\u200cآید.");
    column->addWidget(new SettlementHistoryList(std::move(args), content), 1);
  }
  states_->showContent(content);
}

}  // namespace brivel
