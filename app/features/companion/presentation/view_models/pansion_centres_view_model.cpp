/*
 * Runs the list reads and the per-centre writes as coroutines and tells the page about state
 * changes through changed(). Both load() and the two writes fetch the list through reload(), so
 * they share one generation counter and a later read from either side supersedes an earlier one.
 * The filter is applied to the loaded list in memory and starts no request. Each coroutine keeps a
 * QPointer to the view model and its own shared_ptr to the repository or writer, since the page
 * may close while a request runs; after each co_await the pointer is checked before a member is
 * touched.
 */
#include "app/features/companion/presentation/view_models/pansion_centres_view_model.h"

#include <QPointer>

#include <utility>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"

namespace brivel {

CompanionPansionsViewModel::CompanionPansionsViewModel(std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                                                       QObject* parent)
    : QObject(parent), repository_(std::move(repository)), writes_(std::move(writes)) {}

CompanionPansionsViewModel::~CompanionPansionsViewModel() = default;

QString CompanionPansionsViewModel::clean(std::exception_ptr error) {
  try {
    // The pointer must hold an exception: rethrowing a null one is undefined, so callers test it
    // first.
    std::rethrow_exception(error);
  } catch (const StateError& state) {
    return state.message();
  } catch (...) {
  }
  QString text = errorText(error);
  text.remove(QStringLiteral("Exception:"));
  text.remove(QStringLiteral("StateError:"));
  return text.trimmed();
}

void CompanionPansionsViewModel::setFilter(PansionFilter filter) {
  if (filter == filter_) return;
  filter_ = filter;
  Q_EMIT changed();
}

QList<PansionItem> CompanionPansionsViewModel::filteredItems() const {
  QList<PansionItem> out;
  if (!result_) return out;
  for (const PansionItem& item : result_->items)
    if (pansionMatches(item, filter_)) out.append(item);
  return out;
}

int CompanionPansionsViewModel::count(PansionFilter filter) const {
  int n = 0;
  if (result_)
    for (const PansionItem& item : result_->items) n += pansionMatches(item, filter) ? 1 : 0;
  return n;
}

QCoro::Task<std::optional<QString>> CompanionPansionsViewModel::reload() {
  QPointer<CompanionPansionsViewModel> self(this);
  // Taken before the request: if reads 4 and 5 overlap, read 4 finds generation_ at 5 when it
  // resumes and drops its answer.
  const quint64 generation = ++generation_;
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  std::optional<PansionSearchResult> answer;
  std::exception_ptr failure;
  try {
    answer = co_await repository->loadPansions(query_);
  } catch (...) {
    failure = std::current_exception();
  }
  // A superseded read reports no failure either, so an outdated error does not reach the banner.
  if (!self || generation != self->generation_) co_return std::nullopt;
  if (failure) co_return clean(failure);
  result_ = std::move(answer);
  co_return std::nullopt;
}

QCoro::Task<void> CompanionPansionsViewModel::load(std::optional<QString> query) {
  QPointer<CompanionPansionsViewModel> self(this);
  // No value repeats the last search, while an empty string replaces it.
  if (query) query_ = *query;
  ++pendingLoads_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  const std::optional<QString> failure = co_await reload();
  if (!self) co_return;
  // With two loads overlapping, the first to end leaves the count at 1 and loading_ true; only the
  // second clears it.
  loading_ = --pendingLoads_ > 0;
  if (failure) error_ = failure;
  Q_EMIT changed();
}

QCoro::Task<bool> CompanionPansionsViewModel::toggleActive(PansionItem item, bool active) {
  if (!item.approved || busy_.contains(item.id)) co_return false;
  QPointer<CompanionPansionsViewModel> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  // Marked before the first suspension, so a second tap on this centre is turned away until the
  // reload below has ended too.
  busy_.insert(item.id);
  error_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await writes->setPansionActive(item.id, active);
  } catch (...) {
    failure = std::current_exception();
  }
  // The page is gone, but the caller still learns whether the write succeeded.
  if (!self) co_return !failure;
  if (failure) {
    busy_.remove(item.id);
    error_ = QStringLiteral("تغییر وضعیت انجام نشد: ") + clean(failure);
    Q_EMIT changed();
    co_return false;
  }
  // The switch went through: the list shows it even when the reload below fails.
  if (result_)
    for (PansionItem& shown : result_->items)
      if (shown.id == item.id) shown.active = active;
  const std::optional<QString> reloadFailure = co_await reload();
  if (!self) co_return true;
  busy_.remove(item.id);
  if (reloadFailure) error_ = reloadFailure;
  Q_EMIT changed();
  co_return true;
}

QCoro::Task<bool> CompanionPansionsViewModel::remove(PansionItem item) {
  // A second delete (or a delete during the switch) of the same centre is ignored.
  if (busy_.contains(item.id)) co_return false;
  QPointer<CompanionPansionsViewModel> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  busy_.insert(item.id);
  error_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await writes->deletePansion(item.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  if (failure) {
    busy_.remove(item.id);
    error_ = clean(failure);
    Q_EMIT changed();
    co_return false;
  }
  // Taken out by id from the list as it is now, which another load may have replaced during the
  // deletion. A failed reload then does not leave the deleted centre on screen.
  if (result_) result_->items.removeIf([&](const PansionItem& shown) { return shown.id == item.id; });
  const std::optional<QString> reloadFailure = co_await reload();
  if (!self) co_return true;
  busy_.remove(item.id);
  if (reloadFailure) error_ = reloadFailure;
  Q_EMIT changed();
  co_return true;
}

}  // namespace brivel
