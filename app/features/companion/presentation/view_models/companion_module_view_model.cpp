/*
 * Runs one module page of the centre: it loads the list or the finance data, and carries out
 * switches, comment answers and bank card or settlement actions. A successful change is followed
 * by reload(), so the page shows what the repository returns rather than a local guess. Switches
 * go through switchActive() and finance changes through financeAction(), which keep their busy
 * marks until that reload has ended. A generation number decides which of several overlapping
 * loads may store its answer.
 */
#include "app/features/companion/presentation/view_models/companion_module_view_model.h"

#include <QPointer>

#include <utility>

#include "app/core/network/api_failure.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {

CompanionModuleViewModel::CompanionModuleViewModel(std::shared_ptr<CompanionRepository> repository, CompanionModule module, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), module_(module) {}

CompanionModuleViewModel::~CompanionModuleViewModel() = default;

// Asks errorText() for the failure's text with an empty fallback, so that an empty result here
// means there is nothing to show and `fallback` takes over. Text that is blank after trimming
// counts as empty too.
QString CompanionModuleViewModel::failureText(std::exception_ptr error, const QString& fallback) {
  QString text = errorText(error, QString());
  const QString prefix = QStringLiteral("StateError: ");
  // The prefix is cut wherever it first occurs, not just at the start: "X: StateError: no access"
  // becomes "X: no access".
  if (const qsizetype at = text.indexOf(prefix); at >= 0) text.remove(at, prefix.size());
  text = text.trimmed();
  return text.isEmpty() ? fallback : text;
}

QCoro::Task<void> CompanionModuleViewModel::load(std::optional<QString> query) {
  // This guard is the only difference from reload(), which actions call directly so that their
  // refresh is not swallowed by a load already running.
  if (loading_) co_return;
  std::optional<QString> asked = std::move(query);
  co_await reload(std::move(asked));
}

QCoro::Task<void> CompanionModuleViewModel::reload(std::optional<QString> query) {
  QPointer<CompanionModuleViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  const CompanionModule module = module_;
  // Each call takes the next number. If load 4 is still waiting when load 5 starts, generation_ is
  // 5 and the answer of 4 is discarded below, whichever arrives first.
  const quint64 generation = ++generation_;
  loading_ = true;
  message_.reset();
  // Only a given query replaces the remembered one. After load("a") and then load(), the second
  // request searches for nothing while query_ is still "a", which the next switch or comment
  // answer reloads with.
  if (query) query_ = query;
  Q_EMIT changed();
  std::optional<CompanionModuleResult> loaded;
  std::optional<FinanceData> finance;
  try {
    if (module == CompanionModule::finance) {
      // The centre's own ledger: neither its boarding centres' rows nor its school's courses.
      finance = co_await repository->loadFinance(false, std::nullopt, false);
      // Finance has no item list; the empty result marks the load as successful for the shared
      // check below.
      loaded = CompanionModuleResult{};
    } else {
      loaded = co_await repository->loadModule(module, query.value_or(QString()));
    }
  } catch (...) {
  }
  // A newer load started meanwhile (an action's reload): its answer is the one that counts.
  if (!self || generation != generation_) co_return;
  if (loaded) {
    // Replaced only on success, so a failed reload keeps the previous list and finance data on
    // screen beside the message.
    result_ = std::move(loaded);
    if (finance) financeData_ = std::move(finance);
  } else {
    message_ = QStringLiteral("دریافت اطلاعات ناموفق بود.");
  }
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<bool> CompanionModuleViewModel::switchActive(CompanionPanelItem item, bool active, bool package) {
  // Packages and team members have separate sets because their ids may coincide: package 7 being
  // saved must not block member 7.
  QSet<int>& busy = package ? busyPackageIds_ : busyMemberIds_;
  // Only a second switch of the same item is refused; different items may be saved at the same
  // time.
  if (busy.contains(item.id)) co_return false;
  QPointer<CompanionModuleViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  busy.insert(item.id);
  message_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    if (package) co_await repository->setPackageActive(item.id, active);
    else co_await repository->setTeamMemberActive(item.id, active);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (!failure) {
    // Reloads with the remembered search, so the user's filtered list does not turn into the full
    // one after a switch.
    std::optional<QString> remembered = query_;
    co_await reload(std::move(remembered));
  }
  // The reload waited as well, so the object may have gone since the previous check.
  if (!self) co_return !failure;
  QSet<int>& still = package ? busyPackageIds_ : busyMemberIds_;
  // Set after the wait and without a reload, which would clear it. On success the message is left
  // alone, as the reload may have put its own failure there.
  if (failure)
    message_ = failureText(failure, package ? QStringLiteral("تغییر وضعیت پکیج انجام نشد.") : QStringLiteral("تغییر دسترسی عضو تیم انجام نشد."));
  still.remove(item.id);
  Q_EMIT changed();
  // Reports the write alone: a switch that was stored counts as true even if the reload after it
  // failed.
  co_return !failure;
}

QCoro::Task<bool> CompanionModuleViewModel::setPackageActive(CompanionPanelItem item, bool active) { return switchActive(std::move(item), active, true); }

QCoro::Task<bool> CompanionModuleViewModel::setTeamMemberActive(CompanionPanelItem item, bool active) {
  return switchActive(std::move(item), active, false);
}

QCoro::Task<bool> CompanionModuleViewModel::updateCentreComment(CompanionPanelItem item, QString answer, int statusId) {
  QPointer<CompanionModuleViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // The cleared message reaches the page with the next changed(), sent either by the failure
  // branch or by reload() as it starts.
  message_.reset();
  std::exception_ptr failure;
  try {
    co_await repository->updateCentreComment(answer, item.id, statusId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (failure) {
    message_ = failureText(failure, QStringLiteral("ثبت پاسخ نظر انجام نشد."));
    Q_EMIT changed();
    co_return false;
  }
  std::optional<QString> remembered = query_;
  co_await reload(std::move(remembered));
  co_return true;
}

QCoro::Task<std::optional<FinanceSettlement>> CompanionModuleViewModel::loadSettlement(int id) {
  QPointer<CompanionModuleViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  std::optional<FinanceSettlement> found;
  std::exception_ptr failure;
  try {
    found = co_await repository->loadSettlement(id);
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure is told through message_ and an empty return value. result_ and the loading flag are
  // not involved, so the list behind the details stays as it is.
  if (self && failure) {
    message_ = failureText(failure, QStringLiteral("دریافت جزئیات تسویه انجام نشد."));
    Q_EMIT changed();
  }
  co_return found;
}

QCoro::Task<std::optional<FinanceBankCard>> CompanionModuleViewModel::loadBankCard(int id) {
  QPointer<CompanionModuleViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  std::optional<FinanceBankCard> found;
  std::exception_ptr failure;
  try {
    found = co_await repository->loadBankCard(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && failure) {
    message_ = failureText(failure, QStringLiteral("دریافت اطلاعات کارت انجام نشد."));
    Q_EMIT changed();
  }
  co_return found;
}

// Runs one finance change at a time, for all cards and settlements together; a second call returns
// false without starting its action. The action is taken by value, so the closure and the
// arguments it captured live in this coroutine until the request has ended.
QCoro::Task<bool> CompanionModuleViewModel::financeAction(std::function<QCoro::Task<void>()> action) {
  if (financeBusy_) co_return false;
  QPointer<CompanionModuleViewModel> self(this);
  financeBusy_ = true;
  message_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (!failure) {
    // The finance load uses no search text, so none is passed and the remembered query is left
    // untouched.
    std::optional<QString> none;
    co_await reload(std::move(none));
  }
  if (!self) co_return !failure;
  if (failure) message_ = failureText(failure, QStringLiteral("انجام عملیات مالی ناموفق بود."));
  // Cleared after the reload, so no further finance action can start while the old figures are
  // still shown.
  financeBusy_ = false;
  Q_EMIT changed();
  co_return !failure;
}

QCoro::Task<bool> CompanionModuleViewModel::addBankCard(QString cardHolderName, QString cardNumber, QString shebaNumber) {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // The closure holds the repository and copies of the arguments instead of `this`, so the request
  // does not depend on the view model staying alive.
  return financeAction([repository, cardHolderName, cardNumber, shebaNumber] { return repository->addBankCard(cardHolderName, cardNumber, shebaNumber); });
}

QCoro::Task<bool> CompanionModuleViewModel::updateBankCard(QString cardHolderName, QString cardNumber, int id, QString shebaNumber) {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  return financeAction(
      [repository, cardHolderName, cardNumber, id, shebaNumber] { return repository->updateBankCard(cardHolderName, cardNumber, id, shebaNumber); });
}

QCoro::Task<bool> CompanionModuleViewModel::deleteBankCard(int id) {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  return financeAction([repository, id] { return repository->deleteBankCard(id); });
}

QCoro::Task<bool> CompanionModuleViewModel::requestSettlement(int cardId) {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  return financeAction([repository, cardId] { return repository->requestSettlement(cardId); });
}

}  // namespace brivel
