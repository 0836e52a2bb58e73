/*
 * Holds the loaded reserves and the chosen filters, and derives the shown list from them on demand
 * through a free function that also works without the view model. Setters and loads change the
 * state and then emit `changed`, after which listeners read it back. Requests run as coroutines
 * that keep their own reference to the repository, so it stays alive if the view model is
 * destroyed during a wait. Overlapping loads are told apart by a generation number.
 */
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"

#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"

namespace brivel {

namespace {

// A cancelled reserve is not open, so unless it is also marked completed it appears only when no
// status filter is set.
bool isOpen(const OperatorReserveItem& item) { return !item.isCompleted && !item.isCancelled; }

// Either trace is enough: a price above zero or a non-empty detail text. A report with price 0 and
// no text does not count as one.
bool hasReport(const OperatorReserveItem& item) { return item.operatorStuffPrice > 0 || !item.operatorDetail.isEmpty(); }

bool passesStatus(const OperatorReserveItem& item, int filter) {
  switch (filter) {
    case OperatorDashboardViewModel::kOpen: return isOpen(item);
    // A subset of kOpen, not a separate state: an open reserve with a report passes both filters.
    case OperatorDashboardViewModel::kOpenWithReport: return isOpen(item) && hasReport(item);
    case OperatorDashboardViewModel::kCompleted: return item.isCompleted;
    default: return true;
  }
}

bool passesMode(const OperatorReserveItem& item, int modeFilter) {
  switch (modeFilter) {
    case 38: return item.mode == CompanionReservationMode::center;
    case 39: return item.mode == CompanionReservationMode::home;
    case 37: return item.mode == CompanionReservationMode::online;
    default: return true;
  }
}

}  // namespace

// Keeps the items that pass status, mode, time and search together. Zero for a filter and a blank
// search switch that test off; `today` matters only for kToday and kThisWeek, so other callers may
// pass an invalid date.
QList<OperatorReserveItem> filterOperatorReserves(const QList<OperatorReserveItem>& items, int filter, int modeFilter, int dateFilter,
                                                  const QString& search, const QDate& today) {
  const QDateTime midnight(today, QTime(0, 0), Qt::OffsetFromUTC, kTehranOffsetSeconds);
  // The window is open at both ends. With today the 10th it runs from the 9th at 00:00 to the 17th
  // at 00:00: the 9th at 00:01 passes, while both end points fail.
  const qint64 after = midnight.addSecs(-24 * 3600).toMSecsSinceEpoch();
  const qint64 before = midnight.addSecs(7 * 24 * 3600).toMSecsSinceEpoch();
  const qint64 todayStart = midnight.toMSecsSinceEpoch();
  const qint64 todayEnd = midnight.addDays(1).toMSecsSinceEpoch();
  const QString query = search.trimmed();
  // Digits are typed in either script; the mobile and the number are stored in Latin ones.
  const QString latinQuery = toLatinDigits(query);
  // The places and reserve times of the kept items; the large records are copied once, at the end.
  std::vector<std::pair<qsizetype, std::optional<qint64>>> kept;
  kept.reserve(size_t(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const OperatorReserveItem& item = items[i];
    if (!passesStatus(item, filter) || !passesMode(item, modeFilter)) continue;
    // A missing date stays empty instead of becoming 0, so it cannot be mistaken for a real time.
    // Such a reserve fails both the today and the week filter but passes the others.
    const std::optional<qint64> at = item.reserveDate ? std::optional<qint64>(item.reserveDate->toMSecsSinceEpoch()) : std::nullopt;
    // Today's Tehran calendar day: [its midnight, the next one).
    if (dateFilter == OperatorDashboardViewModel::kToday && (!at || *at < todayStart || *at >= todayEnd)) continue;
    if (dateFilter == OperatorDashboardViewModel::kThisWeek && (!at || *at <= after || *at >= before)) continue;
    if (!query.isEmpty()) {
      // Text fields are compared with the query as typed, while the mobile and the number use the
      // Latin-digit form. Matching is by substring, so "12" finds the numbers 512 and 1204.
      const auto has = [&](const QString& field) { return field.contains(query, Qt::CaseInsensitive); };
      const bool found = has(item.petName) || has(item.petBreed) || has(item.petKind) || has(item.bookerName) || has(item.serviceName) ||
                         item.bookerMobile.contains(latinQuery) || QString::number(item.id).contains(latinQuery);
      if (!found) continue;
    }
    kept.emplace_back(i, at);
  }
  // Earliest first, undated last; the order of equals is kept.
  if (dateFilter == OperatorDashboardViewModel::kByDate)
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      // True only when a is dated and b is not, which places dated items first. Two undated items
      // compare as equal, as the sort's ordering rules require.
      if (!a.second || !b.second) return bool(a.second) && !b.second;
      return *a.second < *b.second;
    });
  QList<OperatorReserveItem> shown;
  shown.reserve(qsizetype(kept.size()));
  for (const auto& [place, at] : kept) shown.append(items[place]);
  return shown;
}

OperatorDashboardViewModel::OperatorDashboardViewModel(std::shared_ptr<OperatorRepository> repository, const Clock& clock, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), clock_(clock) {}

// Starts a new generation, clears the old error and announces the loading state before the first
// wait. Both requests must succeed: if the reserves fail, the new identity is not applied either.
QCoro::Task<void> OperatorDashboardViewModel::load() {
  const int generation = ++generation_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  QPointer<OperatorDashboardViewModel> self(this);
  const std::shared_ptr<OperatorRepository> repository = repository_;
  CompanionIdentity identity;
  QList<OperatorReserveItem> items;
  std::exception_ptr failure;
  try {
    identity = co_await repository->loadIdentity();
    items = co_await repository->loadReserves();
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer load owns the state; this answer is stale.
  if (!self || generation != generation_) co_return;
  if (failure) {
    error_ = errorText(failure);
  } else {
    identity_ = identity;
    // The statistics must be computed before the next line moves `items` away.
    stats_ = OperatorRepository::statsOf(items, clock_.now());
    items_ = std::move(items);
    ++dataVersion_;
  }
  loading_ = false;
  Q_EMIT changed();
}

void OperatorDashboardViewModel::setFilter(int value) {
  if (value == filter_) return;
  filter_ = value;
  Q_EMIT changed();
}

void OperatorDashboardViewModel::setModeFilter(int value) {
  if (value == modeFilter_) return;
  modeFilter_ = value;
  Q_EMIT changed();
}

void OperatorDashboardViewModel::setDateFilter(int value) {
  if (value == dateFilter_) return;
  dateFilter_ = value;
  Q_EMIT changed();
}

void OperatorDashboardViewModel::setSearchQuery(const QString& text) {
  // Stored as typed; trimming and digit conversion happen at filtering time.
  searchQuery_ = text;
  Q_EMIT changed();
}

QList<OperatorReserveItem> OperatorDashboardViewModel::filteredItems() const {
  // The day is read from the clock on each call, so after midnight the next call already uses the
  // new date. Nothing here emits `changed` when the day turns.
  return filterOperatorReserves(items_, filter_, modeFilter_, dateFilter_, searchQuery_, tehranToday(clock_));
}

std::optional<OperatorReserveItem> OperatorDashboardViewModel::nearestUrgentReserve() const {
  const OperatorReserveItem* nearest = nullptr;
  for (const OperatorReserveItem& item : items_) {
    if (!isOpen(item)) continue;
    // The first open reserve is accepted even without a date; after that only a dated one that is
    // earlier, or that meets an undated holder, replaces it. For undated, 10:00, 09:00 the holder
    // moves through all three and ends at 09:00. Equal times keep the first.
    if (!nearest || (item.reserveDate && (!nearest->reserveDate || *item.reserveDate < *nearest->reserveDate))) nearest = &item;
  }
  if (!nearest) return std::nullopt;
  return *nearest;
}

QCoro::Task<std::optional<OperatorReserveItem>> OperatorDashboardViewModel::loadReserveDetail(qint64 id) {
  const std::shared_ptr<OperatorRepository> repository = repository_;
  co_return co_await repository->loadReserve(id);
}

// Returning normally means the report was filed, not that the list is fresh: a failure of the
// reload that follows is kept in `error_` and is not thrown.
QCoro::Task<void> OperatorDashboardViewModel::updateReserve(QString detail, qint64 stateId, qint64 reserveId, bool unpaid, double amount) {
  Q_EMIT changed();
  QPointer<OperatorDashboardViewModel> self(this);
  const std::shared_ptr<OperatorRepository> repository = repository_;
  std::exception_ptr failure;
  try {
    co_await repository->updateReserveResult(reserveId, std::move(detail), stateId, unpaid, amount);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is rethrown even if the view model is gone, so the waiting caller still learns
  // that the report was not filed. Only the notification depends on `self`.
  if (failure) {
    if (self) Q_EMIT self->changed();
    std::rethrow_exception(failure);
  }
  if (!self) co_return;
  co_await load();
  if (self) Q_EMIT self->changed();
}

// Leaves the view model's state untouched, so a caller that shows the records has to load them
// again itself.
QCoro::Task<void> OperatorDashboardViewModel::addPetRecord(qint64 userPetId, QString title, QString description) {
  const std::shared_ptr<OperatorRepository> repository = repository_;
  co_await repository->addPetRecord(userPetId, std::move(title), std::move(description));
}

QCoro::Task<QList<OperatorPetRecord>> OperatorDashboardViewModel::loadPetRecords(qint64 userPetId) {
  const std::shared_ptr<OperatorRepository> repository = repository_;
  co_return co_await repository->loadPetRecords(userPetId);
}

}  // namespace brivel
