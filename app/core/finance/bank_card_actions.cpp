/*
 * Loads a page's bank cards and banks, runs the card actions and turns their outcome into toasts.
 * An add, update or delete goes from the dashboard's callback through cardAction to
 * runBankCardAction, which awaits the request, shows the toast and reloads. A reload replaces both
 * lists and emits cardsChanged, on which follow() hands fresh data to the current dashboard. Page
 * and object can go away during an await, so guards are checked after it.
 */
#include "app/core/finance/bank_card_actions.h"

#include <utility>

#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_toast.h"

namespace brivel {

QString financeFailureText(std::exception_ptr error) {
  try {
    // rethrow_exception must not be given a null pointer; a null error goes on to errorText as it
    // is.
    if (error) std::rethrow_exception(error);
  } catch (const ApiFailure& failure) {
    return failure.message();
  } catch (const ApiException& refusal) {
    return refusal.message();
  } catch (...) {
  }
  return errorText(error);
}

QCoro::Task<bool> runBankCardAction(QPointer<QWidget> page, QCoro::Task<void> action, QString successText,
                                    std::function<QCoro::Task<void>()> reload) {
  // A catch handler may not contain co_await, so the failure is kept and handled after the try
  // block, where the reload can be awaited.
  std::exception_ptr failure;
  try {
    co_await std::move(action);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A known failure stays false even when the page is gone; only the toast and the reload are
    // dropped.
    if (!page) co_return false;
    showAppToast(page, financeFailureText(failure), ToastType::error);
    if (reload) co_await reload();
    co_return false;
  }
  if (!page) co_return true;
  showAppToast(page, successText, ToastType::success);
  // The result is already settled here: loadBankCards swallows its own request failures, so a
  // failed refresh does not turn a saved card into a failed action.
  if (reload) co_await reload();
  co_return true;
}

BankCardActions::BankCardActions(QWidget* page, std::unique_ptr<BankCardService> service)
    : QObject(page), page_(page), service_(service ? std::move(service) : std::make_unique<BankCardService>()) {}

BankCardActions::~BankCardActions() = default;

void BankCardActions::start() {
  // Nothing to wait for: the load reports through cardsChanged.
  loadBankCards();
}

QCoro::Task<void> BankCardActions::loadBankCards() {
  QPointer<BankCardActions> self(this);
  // Each load takes the next number and applies its lists only if no later load has started. With
  // loads 5 and 6 overlapping, 5 finds the counter at 6 and drops its answer, whichever finishes
  // first.
  const quint64 generation = ++loadGeneration_;
  // Starting from the current lists means that a request that throws leaves its part unchanged.
  QList<FinanceBankCard> cards = bankCards_;
  QList<FinanceBankOption> options = bankOptions_;
  BankCardService& service = *service_;
  try {
    cards = co_await service.cards();
  } catch (...) {
  }
  // The object owns the service, so `service` may be used for the second request only while the
  // object lives.
  if (!self) co_return;
  try {
    options = co_await service.banks();
  } catch (...) {
  }
  if (!self || !page_ || generation != loadGeneration_) co_return;
  bankCards_ = std::move(cards);
  bankOptions_ = std::move(options);
  Q_EMIT cardsChanged();
}

QCoro::Task<std::optional<FinanceBankCard>> loadBankCardOrToast(QPointer<QWidget> page, BankCardService& service, int id) {
  std::optional<FinanceBankCard> card;
  std::exception_ptr failure;
  try {
    card = co_await service.load(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && page) showAppToast(page, financeFailureText(failure), ToastType::error);
  co_return card;
}

QCoro::Task<std::optional<FinanceBankCard>> BankCardActions::loadBankCard(int id) { return loadBankCardOrToast(page_, *service_, id); }

// The actions are no coroutines themselves: a temporary inside a co_await expression is destroyed
// twice by g++ 12.
QCoro::Task<bool> BankCardActions::addBankCard(FinanceCardFields fields) {
  // QCoro tasks start at once, so the request is already under way here; a thrown check or failure
  // stays in the task until runBankCardAction awaits it.
  return cardAction(service_->add(fields.cardHolderName, fields.cardNumber, fields.shebaNumber), kBankCardAddedText);
}

QCoro::Task<bool> BankCardActions::updateBankCard(int id, FinanceCardFields fields) {
  return cardAction(service_->update(id, fields.cardHolderName, fields.cardNumber, fields.shebaNumber), kBankCardUpdatedText);
}

QCoro::Task<bool> BankCardActions::deleteBankCard(int id) { return cardAction(service_->remove(id), kBankCardDeletedText); }

namespace {

// Free coroutines over a guard, so no coroutine lives in a lambda's captures.
QCoro::Task<void> reloadBankCardsOf(QPointer<BankCardActions> actions) {
  if (actions) co_await actions->loadBankCards();
}
QCoro::Task<bool> bankCardsGone() { co_return false; }
QCoro::Task<std::optional<FinanceBankCard>> bankCardGone() { co_return std::nullopt; }

}  // namespace

QCoro::Task<bool> BankCardActions::cardAction(QCoro::Task<void> action, QString successText) {
  QPointer<BankCardActions> self(this);
  // The reload holds a guard instead of `this`, because the action may outlive this object.
  return runBankCardAction(page_, std::move(action), std::move(successText), [self] { return reloadBankCardsOf(self); });
}

FinanceData BankCardActions::withBankCards(FinanceData data) const {
  data.bankCards = bankCards_;
  data.bankOptions = bankOptions_;
  data.chartSeries.clear();
  data.breakdown.clear();
  return data;
}

void BankCardActions::wire(FinanceCallbacks& callbacks) {
  QPointer<BankCardActions> self(this);
  // The callbacks may be called after this object is gone; they then answer false, or no card,
  // without a request.
  callbacks.onAddCard = [self](FinanceCardFields fields) { return self ? self->addBankCard(std::move(fields)) : bankCardsGone(); };
  callbacks.onUpdateCard = [self](int id, FinanceCardFields fields) {
    return self ? self->updateBankCard(id, std::move(fields)) : bankCardsGone();
  };
  callbacks.onDeleteCard = [self](int id) { return self ? self->deleteBankCard(id) : bankCardsGone(); };
  callbacks.onLoadCard = [self](int id) { return self ? self->loadBankCard(id) : bankCardGone(); };
}

void BankCardActions::follow(QObject* page, const QPointer<FinanceDashboard>* dashboard, const std::optional<FinanceData>* data) {
  // Connected before start(), so a load that finishes at once is still shown. The two pointers are
  // read at each signal, so a dashboard replaced by a later render is the one updated.
  connect(this, &BankCardActions::cardsChanged, page, [this, dashboard, data] {
    if (*dashboard && *data) (*dashboard)->setData(withBankCards(**data));
  });
  start();
}

FinanceDashboard* BankCardActions::dashboard(const FinanceLabels& labels, const FinanceData& data, FinanceCallbacks callbacks, QWidget* parent) {
  // Overwrites any card callbacks the page set itself; its other callbacks pass through unchanged.
  wire(callbacks);
  return new FinanceDashboard(labels, withBankCards(data), std::move(callbacks), parent);
}

}  // namespace brivel
