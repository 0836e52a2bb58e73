/*
 * Keeps a paged, filterable list of a school's enrolments in step with the selected school and
 * runs two actions on its rows. load reads page 1 and either replaces the list or merges into it,
 * while loadMore appends the page after page_. Both remember floor_ or a generation and the filter
 * before they suspend, and drop an answer that no longer fits. start and complete report through
 * the toast and end in load(true), so the rows come from the server again. After a co_await,
 * members are touched only once the QPointer shows the object still exists.
 */
#include "app/features/companion/presentation/view_models/school_reserves_view_model.h"

#include <QSet>

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/features/companion/data/selected_school.h"

namespace brivel {
namespace {

// Rethrowing is how the stored exception gets its type back. An ApiFailure whose message is not
// readable, and any other exception, ends in the general text.
QString loadFailureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiFailure& api) {
    return ApiFailure::readable(api.message()).value_or(SchoolReservesViewModel::kLoadFailed);
  } catch (...) {
  }
  return SchoolReservesViewModel::kLoadFailed;
}

std::optional<int> wireId(std::optional<SchoolReserveStatus> status) {
  if (!status) return std::nullopt;
  return schoolReserveStatusId(*status);
}

}  // namespace

SchoolReservesViewModel::SchoolReservesViewModel(std::shared_ptr<CompanionSchoolRepository> repository, SelectedSchool& school, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), school_(&school) {
  // Another school: start over, and drop what is on its way for the previous one.
  connect(&school, &SelectedSchool::changed, this, [this] {
    if (school_ && school_->schoolId() == shownSchool_) return;
    // load(true) below takes generation_ + 1, so this floor admits that load and nothing earlier.
    // With generation_ at 4 the floor becomes 5: loads 1 to 4 are dropped and the new one,
    // numbered 5, passes.
    floor_ = generation_ + 1;
    items_.clear();
    total_ = allTotal_ = 0;
    hiddenUnpaid_ = 0;
    page_ = 1;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    load(true);
  });
}

std::optional<qint64> SchoolReservesViewModel::schoolId() const {
  if (!school_ || !school_->schoolId()) return std::nullopt;
  return *school_->schoolId();
}

void SchoolReservesViewModel::toast(const QString& text, bool error) {
  if (toast_) toast_(text, error);
}

QList<CompanionSchoolReserve> SchoolReservesViewModel::dedupe(const QList<CompanionSchoolReserve>& list) {
  QList<CompanionSchoolReserve> out;
  QSet<qint64> seen;
  for (const CompanionSchoolReserve& r : list)
    if (!seen.contains(r.id)) {
      seen.insert(r.id);
      out.append(r);
    }
  return out;
}

QCoro::Task<void> SchoolReservesViewModel::load(bool reset) {
  QPointer<SchoolReservesViewModel> self(this);
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  // A merge takes a number but leaves the floor alone, so a merge and an earlier load may both be
  // applied.
  const quint64 generation = ++generation_;
  if (reset) floor_ = generation;
  const std::optional<SchoolReserveStatus> filter = filter_;
  const std::optional<int> school = school_ ? school_->schoolId() : std::nullopt;
  const std::optional<qint64> schoolId = school ? std::optional<qint64>(*school) : std::nullopt;
  std::optional<SchoolReservesResult> result;
  std::exception_ptr failure;
  try {
    result = co_await repository->loadReserves(schoolId, std::nullopt, wireId(filter), 1, kPageSize);
  } catch (...) {
    failure = std::current_exception();
  }
  // Closed, another filter or school, or a reset started after this load: not this list's answer.
  if (!self || generation < floor_ || filter != filter_ || school != (school_ ? school_->schoolId() : std::nullopt)) co_return;
  // Recorded on failure too, so a repeated signal for the same school does not start over.
  shownSchool_ = school;
  loading_ = false;
  refreshing_ = false;
  if (failure) {
    error_ = loadFailureText(failure);
    Q_EMIT changed();
    co_return;
  }
  // The fresh page goes first because dedupe keeps the first of equal ids: a reserve present in
  // both takes its new state.
  items_ = dedupe(reset ? result->items : result->items + items_);
  total_ = result->total;
  hiddenUnpaid_ = result->hiddenUnpaid;
  if (!filter_) allTotal_ = total_;
  // A merge leaves page_ as it was, since the later pages are still in the list and loadMore
  // continues after them.
  if (reset) page_ = result->lastPage;
  error_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> SchoolReservesViewModel::loadMore() {
  if (loadingMore_ || items_.size() >= total_) co_return;
  QPointer<SchoolReservesViewModel> self(this);
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  loadingMore_ = true;
  Q_EMIT changed();
  const quint64 floor = floor_;
  const std::optional<SchoolReserveStatus> filter = filter_;
  std::optional<SchoolReservesResult> result;
  std::exception_ptr failure;
  try {
    result = co_await repository->loadReserves(schoolId(), std::nullopt, wireId(filter), page_ + 1, kPageSize);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the staleness check; a dropped answer would otherwise leave the flag set and
  // block later calls.
  loadingMore_ = false;
  if (floor != floor_ || filter != filter_) {
    Q_EMIT changed();
    co_return;
  }
  if (failure) {
    toast(loadFailureText(failure), true);
    Q_EMIT changed();
    co_return;
  }
  items_ = dedupe(items_ + result->items);
  page_ = result->lastPage;
  // An empty page means there is nothing further, whatever the reported total. Setting the total
  // to the list's size makes the guard at the top stop more requests.
  total_ = result->items.isEmpty() ? items_.size() : result->total;
  error_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> SchoolReservesViewModel::setStatus(std::optional<SchoolReserveStatus> status) {
  if (status == filter_) co_return;
  filter_ = status;
  items_.clear();
  // With a total of 0, loadMore returns at once until the new filter's first page has arrived.
  total_ = 0;
  page_ = 1;
  refreshing_ = true;
  Q_EMIT changed();
  co_await load(true);
}

QCoro::Task<void> SchoolReservesViewModel::start(CompanionSchoolReserve reserve) {
  // One start at a time for an enrolment.
  if (starting_.contains(reserve.id)) co_return;
  QPointer<SchoolReservesViewModel> self(this);
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  starting_.insert(reserve.id);
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await repository->startReserve(reserve.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  starting_.remove(reserve.id);
  if (failure)
    toast(schoolErrorText(failure, QStringLiteral("ثبت شروع دوره انجام نشد.")), true);
  else
    toast(QStringLiteral("شروع دوره برای این ثبت\u200cنام ثبت شد."), false);
  // Reloads after a failure as well, so the row shows what the server holds.
  co_await load(true);
}

QCoro::Task<void> SchoolReservesViewModel::complete(CompanionSchoolReserve reserve) {
  if (!complete_) co_return;
  QPointer<SchoolReservesViewModel> self(this);
  // The copy keeps the callable alive while its coroutine is suspended, even if this object or
  // complete_ goes away.
  Complete run = complete_;
  bool done = false;
  std::exception_ptr failure;
  try {
    done = co_await run(reserve);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // False without an exception means nothing was completed, so there is neither a toast nor a
  // reload.
  if (!failure && !done) co_return;
  if (failure) {
    QString text = QStringLiteral("ثبت «کامل شد» انجام نشد.");
    try {
      std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
      text = ApiFailure::readable(api.message()).value_or(text);
    } catch (...) {
    }
    toast(text, true);
  } else {
    toast(QStringLiteral("ثبت\u200cنام «کامل شده» ثبت شد."), false);
  }
  co_await load(true);
}

}  // namespace brivel
