/*
 * Drives one page widget from the result of an asynchronous load. The constructor prepares the
 * callbacks and the state area, then starts load(), which writes data_, warning_ and error_ and
 * leaves the choice of screen to render(). Card actions enter through the callbacks and pass
 * through run(), which marks the page busy and hands on a reload that leads back into load(). Code
 * that resumes after a wait checks a QPointer before touching members, because the page can be
 * destroyed meanwhile.
 */
#include "app/features/finance/presentation/pages/finance_page.h"

#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page_states.h"
#include "app/features/finance/data/finance_repository.h"

namespace brivel {
namespace {

// Takes the pointer by value so that the coroutine frame owns its copy. If the page is already
// gone, the task finishes without doing anything.
QCoro::Task<void> reloadFinancePage(QPointer<FinancePage> page) {
  if (page) co_await page->load();
}

// The error block's hint reads as one paragraph, not a line across a wide window.
constexpr int kFinanceErrorWidth = 460;

// These helpers give the callbacks a task to return while the callbacks stay plain lambdas. A
// lambda that is itself a coroutine reads its captures from the lambda object, which would then
// have to outlive every suspension.
QCoro::Task<bool> financeActionRefused() { co_return false; }
QCoro::Task<std::optional<FinanceBankCard>> financeNoCard() { co_return std::nullopt; }
QCoro::Task<std::optional<FinanceSettlement>> financeSettlementTask(std::optional<FinanceSettlement> found) { co_return found; }

}  // namespace

FinancePage::FinancePage(QWidget* parent) : FinancePage(DioClient::instance().httpClient(), nullptr, parent) {}

FinancePage::FinancePage(HttpClient& transport, Clock* clock, QWidget* parent)
    : QWidget(parent),
      repository_(std::make_unique<FinanceRepository>(transport)),
      cardService_(std::make_unique<BankCardService>(transport)),
      clock_(clock) {
  // Both callbacks_ and states_ must be set before load(), since render() uses states_ at once and
  // later passes callbacks_ to the dashboard.
  callbacks_ = makeCallbacks();
  setObjectName(QStringLiteral("financePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  states_ = new AppPageStates(AppPageStates::Loading::skeleton, this);
  layout->addWidget(states_);
  load();
}

// Defined here because the header only forward-declares the repository and the card service, and
// unique_ptr needs their complete types to delete them.
FinancePage::~FinancePage() = default;

FinanceCallbacks FinancePage::makeCallbacks() {
  // The callbacks are copied out to the dashboard, so they hold a guarded pointer instead of
  // `this`. Once the page is gone, card actions answer false and lookups answer nothing.
  QPointer<FinancePage> self(this);
  FinanceCallbacks calls;
  calls.onRefresh = [self] { return reloadFinancePage(self); };
  calls.onAddCard = [self](FinanceCardFields f) {
    if (!self) return financeActionRefused();
    return self->run(self->cardService_->add(f.cardHolderName, f.cardNumber, f.shebaNumber), kBankCardAddedText);
  };
  calls.onUpdateCard = [self](int id, FinanceCardFields f) {
    if (!self) return financeActionRefused();
    return self->run(self->cardService_->update(id, f.cardHolderName, f.cardNumber, f.shebaNumber), kBankCardUpdatedText);
  };
  calls.onDeleteCard = [self](int id) {
    if (!self) return financeActionRefused();
    return self->run(self->cardService_->remove(id), kBankCardDeletedText);
  };
  calls.onLoadCard = [self](int id) {
    if (!self) return financeNoCard();
    return loadBankCardOrToast(self.data(), *self->cardService_, id);
  };
  // From the loaded list: the details need nothing the list lacks.
  calls.onLoadSettlement = [self](int id) {
    // Stays empty when no data has loaded or no settlement has this id. The match is copied, so a
    // later reload that replaces data_ cannot invalidate it.
    std::optional<FinanceSettlement> found;
    if (self && self->data_) {
      for (const FinanceSettlement& settlement : self->data_->settlements) {
        if (settlement.id == id) {
          found = settlement;
          break;
        }
      }
    }
    return financeSettlementTask(std::move(found));
  };
  return calls;
}

FinancePage::Screen FinancePage::screen() const {
  // Data is tested first, so a reload running over shown data still counts as the dashboard.
  if (data_) return Screen::dashboard;
  return loading_ ? Screen::loading : Screen::error;
}

QCoro::Task<void> FinancePage::load() {
  QPointer<FinancePage> self(this);
  // Each call takes the next number and applies its result only while that number is the newest.
  // If load 1 ends after load 2 has started, it sees 1 against 2 and returns without touching
  // loading_, which load 2 will clear.
  const quint64 generation = ++loadGeneration_;
  // Only a load without data shows the skeleton; with data on screen, loading_ stays false and
  // nothing is redrawn until the result arrives.
  if (!data_) {
    loading_ = true;
    render();
  }
  FinanceRepository& repository = *repository_;
  std::optional<FinanceLoad> result;
  std::exception_ptr failure;
  try {
    result = co_await repository.loadFinanceData();
  } catch (...) {
    failure = std::current_exception();
  }
  // An older load that ends late would bring back cards already changed.
  if (!self || generation != loadGeneration_) co_return;
  // A failed reload sets error_ but leaves data_ and warning_ as they were, so render() still
  // takes the dashboard branch. A success clears the earlier error.
  if (result) {
    data_ = std::move(result->data);
    warning_ = std::move(result->warning);
    error_.reset();
  } else {
    error_ = financeFailureText(failure);
  }
  loading_ = false;
  render();
}

// Keeps busy_ set until runBankCardAction() finishes and returns its result. The page may be
// destroyed during the wait, so the result is held in a local and busy_ is cleared only if the
// page still exists.
QCoro::Task<bool> FinancePage::run(QCoro::Task<void> action, QString successText) {
  QPointer<FinancePage> self(this);
  setBusy(true);
  // Named: a temporary inside a co_await expression is destroyed twice by g++ 12.
  std::function<QCoro::Task<void>()> reload = [self] { return reloadFinancePage(self); };
  QCoro::Task<bool> running = runBankCardAction(QPointer<QWidget>(this), std::move(action), std::move(successText), std::move(reload));
  const bool done = co_await std::move(running);
  if (self) setBusy(false);
  co_return done;
}

void FinancePage::setBusy(bool busy) {
  busy_ = busy;
  // No dashboard exists before the first successful load; render() passes busy_ on when it creates
  // one.
  if (dashboard_) dashboard_->setCardsBusy(busy_);
  Q_EMIT changed();
}

// Built anew for each failed first load, because the hint takes its text from error_ at
// construction.
QWidget* FinancePage::errorBlock() {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("financeLoadError"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addStretch(1);
  auto* hint = new AppHint(error_.value_or(QStringLiteral("اطلاعات مالی دریافت نشد.")), AppHintTone::error, block);
  hint->setObjectName(QStringLiteral("financeLoadErrorHint"));
  hint->setMaximumWidth(kFinanceErrorWidth);
  column->addWidget(hint, 0, Qt::AlignHCenter);
  auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary, AppButtonSize::medium, block);
  retry->setObjectName(QStringLiteral("financeRetry"));
  connect(retry, &AppButton::pressed, this, [this] { load(); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return block;
}

// Brings the widgets in line with the fields and emits changed() on both paths, so callers must
// set every field first.
void FinancePage::render() {
  if (!data_) {
    if (loading_) {
      // A skeleton already showing is left alone; a retry from the error block does switch back to
      // it.
      if (states_->state() != PageState::loading) states_->showLoading(AppPageStates::Loading::skeleton);
    } else {
      states_->showContent(errorBlock());
    }
    Q_EMIT changed();
    return;
  }
  // The dashboard is built once, on the first data. Later loads go through setData() on the same
  // widget, so it is not rebuilt under the user.
  if (!dashboard_) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("financeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    states_->showContent(content);
    content_ = content;

    auto* hintRow = new QWidget(content);
    auto* hintLayout = new QVBoxLayout(hintRow);
    hintLayout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, 0);
    warningHint_ = new AppHint(QString(), AppHintTone::warning, hintRow);
    warningHint_->setObjectName(QStringLiteral("financeWarning"));
    hintLayout->addWidget(warningHint_);
    column->addWidget(hintRow);

    dashboard_ = new FinanceDashboard(FinanceLabels::seller, *data_, callbacks_, content, clock_);
    dashboard_->setObjectName(QStringLiteral("financeDashboard"));
    column->addWidget(dashboard_, 1);
  } else {
    dashboard_->setData(*data_);
  }
  warningHint_->setText(warning_.value_or(QString()));
  // Hides the whole row, not just the hint, so that its margins leave no gap above the dashboard.
  warningHint_->parentWidget()->setVisible(warning_.has_value());
  dashboard_->setCardsBusy(busy_);
  Q_EMIT changed();
}

}  // namespace brivel
