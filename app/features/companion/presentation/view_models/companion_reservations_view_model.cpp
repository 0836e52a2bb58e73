/*
 * Holds the centre's reservation list and runs the changes made to single reservations. Loads are
 * merged into rounds: callers that arrive during a request share one follow-up request. Changes
 * pass through operation(), which allows one at a time, marks its reservation busy and reloads the
 * list whether the write succeeded or failed. Look-ups for assignees, details and free slots go
 * straight to the repository and leave the list alone.
 */
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"

#include <QPointer>

#include <exception>

#include "app/core/network/api_failure.h"

namespace brivel {
namespace {

// Fallback sentences given to setError(), one for each kind of request that reports through
// error_.
const QString kLoadFailed = QStringLiteral("دریافت رزروها ناموفق بود.");
const QString kCancelFailed = QStringLiteral("لغو رزرو ناموفق بود.");
const QString kResultFailed = QStringLiteral("ثبت نتیجه رزرو ناموفق بود.");
const QString kAssignFailed = QStringLiteral("تغییر مسئول رزرو ناموفق بود.");
const QString kDebtFailed = QStringLiteral("ثبت دریافت هزینه ناموفق بود.");
const QString kRescheduleFailed = QStringLiteral("تغییر زمان رزرو ناموفق بود.");
const QString kAssigneesFailed = QStringLiteral("دریافت مسئولان خدمت ناموفق بود.");
const QString kDetailFailed = QStringLiteral("دریافت جزئیات رزرو ناموفق بود.");

}  // namespace

CompanionReservationsViewModel::CompanionReservationsViewModel(std::shared_ptr<CompanionReservationsRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

void CompanionReservationsViewModel::setError(std::exception_ptr failure, const QString& fallback) { error_ = errorText(failure, fallback); }

QCoro::Task<void> CompanionReservationsViewModel::load(std::optional<QString> query) {
  // Stored before the check for a running round, so a follow-up picks up the newest search text.
  // Without a query the last one is used again.
  if (query) query_ = *query;
  if (loads_ && !loads_->isDone()) {
    // A flag rather than a counter: three calls during one request lead to a single further
    // request, which serves all three.
    followUp_ = true;
  } else {
    loads_ = SharedTask<void>::start(runLoads());
  }
  // The round ends after its follow-up, which began after this call.
  const std::shared_ptr<SharedTask<void>> round = loads_;
  // The local copy keeps this round alive while waiting, even if loads_ is replaced by a later
  // one.
  co_await round->wait();
}

QCoro::Task<void> CompanionReservationsViewModel::runLoads() {
  QPointer<CompanionReservationsViewModel> self(this);
  const std::shared_ptr<CompanionReservationsRepository> repository = repository_;
  do {
    // Cleared before the request goes out, so a load() that arrives while it is waiting sets it
    // again and causes another pass.
    followUp_ = false;
    // Read anew in each pass; a search typed during the first request is therefore what the second
    // one asks for.
    const QString query = query_;
    loading_ = true;
    error_.reset();
    ++loadsRun_;
    Q_EMIT changed();
    std::optional<CompanionReservationsResult> loaded;
    std::exception_ptr failure;
    try {
      loaded = co_await repository->load(query);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // A failed load keeps the previous result and only sets the error.
    if (loaded)
      result_ = std::move(*loaded);
    else
      setError(failure, kLoadFailed);
    loading_ = false;
    Q_EMIT changed();
  } while (self && followUp_);
}

QCoro::Task<bool> CompanionReservationsViewModel::operation(qint64 id, Action action, QString fallback) {
  // One busy id serves the whole list, so while reservation 12 is being changed, a change to 15 is
  // refused with false as well.
  if (busyId_) co_return false;
  QPointer<CompanionReservationsViewModel> self(this);
  busyId_ = id;
  error_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // The write has ended, so its outcome is still returned, but there is no state left to update
  // and no list to reload.
  if (!self) co_return !failure;
  if (failure) {
    // A failed write may still have been stored (its answer lost): the list is read again, the
    // card kept busy meanwhile, so the page can tell the user what the server holds.
    setError(failure, fallback);
    // load() clears error_ when a pass starts, so the write's failure is saved here and put back
    // afterwards. It also replaces a failure of the reload itself.
    const std::optional<QString> error = error_;
    co_await load();
    if (!self) co_return false;
    error_ = error;
    busyId_.reset();
    Q_EMIT changed();
    co_return false;
  }
  // The reservation stays busy until the fresh list is in, so it cannot be changed again on the
  // strength of its old state.
  co_await load();
  if (!self) co_return true;
  busyId_.reset();
  Q_EMIT changed();
  // True refers to the write; if the reload failed, error_ holds that failure while the result
  // stays true.
  co_return true;
}

QCoro::Task<bool> CompanionReservationsViewModel::cancel(qint64 id, QString reason) {
  auto repository = repository_;
  // A named local: g++ 12 destroys a temporary closure inside co_await twice.
  const Action action = [repository, id, reason]() { return repository->cancel(id, reason); };
  co_return co_await operation(id, action, kCancelFailed);
}

QCoro::Task<bool> CompanionReservationsViewModel::submitResult(qint64 id, CompanionReservationResultDraft draft) {
  auto repository = repository_;
  // A named local: g++ 12 destroys a temporary closure inside co_await twice.
  const Action action = [repository, id, draft]() { return repository->submitResult(id, draft); };
  co_return co_await operation(id, action, kResultFailed);
}

QCoro::Task<bool> CompanionReservationsViewModel::assign(qint64 id, qint64 assigneeId) {
  auto repository = repository_;
  // A named local: g++ 12 destroys a temporary closure inside co_await twice.
  const Action action = [repository, id, assigneeId]() { return repository->assign(id, assigneeId); };
  co_return co_await operation(id, action, kAssignFailed);
}

QCoro::Task<bool> CompanionReservationsViewModel::markDebtPaid(qint64 id) {
  auto repository = repository_;
  // A named local: g++ 12 destroys a temporary closure inside co_await twice.
  const Action action = [repository, id]() { return repository->markDebtPaid(id); };
  co_return co_await operation(id, action, kDebtFailed);
}

QCoro::Task<std::optional<CompanionRescheduleResult>> CompanionReservationsViewModel::reschedule(qint64 id, qint64 companionTimeId, QString date,
                                                                                              QString reason) {
  auto repository = repository_;
  // operation() takes an action that returns nothing, so the answer comes back through this
  // holder. It is shared because the action then owns it too and can write to it independently of
  // this coroutine's locals.
  auto answer = std::make_shared<std::optional<CompanionRescheduleResult>>();
  const Action action = [repository, answer, id, companionTimeId, date, reason]() -> QCoro::Task<void> {
    *answer = co_await repository->reschedule(id, companionTimeId, date, reason);
  };
  const bool done = co_await operation(id, action, kRescheduleFailed);
  // False covers both a refused call, when another change was running, and a failed one; the
  // holder has no answer to give in either case.
  if (!done) co_return std::nullopt;
  co_return std::optional<CompanionRescheduleResult>(*answer);
}

QCoro::Task<QList<CompanionRescheduleSlot>> CompanionReservationsViewModel::rescheduleSlots(qint64 id, QString date) {
  auto repository = repository_;
  // Failures are not caught here: they reach the caller as exceptions and error_ stays unchanged,
  // unlike in the look-ups below.
  co_return co_await repository->rescheduleSlots(id, date);
}

// Gives an empty list both for a failure and for a service without assignees. A caller that must
// tell them apart uses assigneeList(), which returns nullopt on failure.
QCoro::Task<QList<CompanionReservationAssignee>> CompanionReservationsViewModel::assignees(qint64 id) {
  const std::optional<QList<CompanionReservationAssignee>> list = co_await assigneeList(id);
  co_return list.value_or(QList<CompanionReservationAssignee>());
}

QCoro::Task<std::optional<QList<CompanionReservationAssignee>>> CompanionReservationsViewModel::assigneeList(qint64 id) {
  QPointer<CompanionReservationsViewModel> self(this);
  auto repository = repository_;
  std::optional<QList<CompanionReservationAssignee>> list;
  std::exception_ptr failure;
  try {
    list = co_await repository->assignees(id);
  } catch (...) {
    failure = std::current_exception();
  }
  // The error is stored only while the view model exists; the caller gets nullopt in either case.
  if (failure && self) {
    setError(failure, kAssigneesFailed);
    Q_EMIT changed();
  }
  co_return list;
}

QCoro::Task<std::optional<CompanionReservation>> CompanionReservationsViewModel::detail(qint64 id, std::optional<CompanionReservation> fromList) {
  QPointer<CompanionReservationsViewModel> self(this);
  auto repository = repository_;
  std::optional<CompanionReservation> found;
  std::exception_ptr failure;
  try {
    // The row already known from the list is passed along for the repository to use; it is not
    // returned here as a substitute when the request fails.
    found = co_await repository->detail(id, fromList);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && self) {
    setError(failure, kDetailFailed);
    Q_EMIT changed();
  }
  co_return found;
}

}  // namespace brivel
