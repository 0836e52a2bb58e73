/*
 * Loads the driver's trips from three requests, splits them into pending and accepted lists, and
 * sends the driver's decisions about them. load() alone writes the lists, and the tab getters
 * filter them by the selected kind on each call. decide(), advance() and cancel() share one path:
 * sendOnce() gets a write and a matching read-back, its failure is kept, load() runs, and then the
 * failure is rethrown to the caller. The object may be destroyed while a coroutine waits, so a
 * QPointer is tested before members are touched again.
 */
#include "app/features/driver/presentation/view_models/driver_upcoming_view_model.h"

#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"

namespace brivel {

// Clock, timer source and badge are kept as references, so objects passed in deps must outlive
// this one; the repository is shared and has no such condition.
DriverUpcomingViewModel::DriverUpcomingViewModel(DriverUpcomingDeps deps, QObject* parent)
    : QObject(parent),
      repository_(deps.repository ? deps.repository : DriverRepository::create()),
      location_(deps.geolocation),
      clock_(deps.clock ? *deps.clock : Clock::system()),
      timers_(deps.timers ? *deps.timers : TimerSource::system()),
      badge_(deps.badge ? *deps.badge : DriverReserveBadge::instance()) {}

DriverUpcomingViewModel::~DriverUpcomingViewModel() = default;

// Call it once, since each call creates another repeating timer. Neither task is awaited, so a
// slow position does not hold up the lists.
void DriverUpcomingViewModel::start() {
  load();
  locate();
  refresh_ = timers_.createTimer(this);
  connect(refresh_, &Timer::timeout, this, [this] { load(); });
  refresh_->startRepeating(std::chrono::seconds(20));
}

// Only the filter changes; the lists already hold both kinds of tab and no request is sent.
void DriverUpcomingViewModel::selectKind(DriverTripKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  Q_EMIT changed();
}

bool DriverUpcomingViewModel::isImminent(const DriverTrip& trip) const { return trip.isImminent(clock_.now()); }

QList<DriverTrip> DriverUpcomingViewModel::pendingInTab() const {
  QList<DriverTrip> out;
  for (const DriverTrip& trip : lists_.pending)
    if (driverInUpcomingTab(trip, kind_)) out.append(trip);
  return out;
}

QList<DriverTrip> DriverUpcomingViewModel::acceptedInTab() const {
  QList<DriverTrip> out;
  for (const DriverTrip& trip : lists_.accepted)
    if (driverInUpcomingTab(trip, kind_)) out.append(trip);
  return out;
}

int DriverUpcomingViewModel::count(DriverTripKind kind) const {
  int n = 0;
  for (const DriverTrip& trip : lists_.pending) n += driverInUpcomingTab(trip, kind);
  for (const DriverTrip& trip : lists_.accepted) n += driverInUpcomingTab(trip, kind);
  return n;
}

QCoro::Task<void> DriverUpcomingViewModel::load() {
  QPointer self(this);
  // The local copy keeps the repository alive in the coroutine frame if the view model goes away
  // during a request.
  auto repository = repository_;
  // Say the timer's load is number 5 and the load after an accept is number 6: if 5 finishes last
  // it finds loads_ at 6 and leaves the lists alone.
  const qint64 generation = ++loads_;
  // loading_ starts out true, so the first load emits nothing here. Later the flag rises again
  // only while both lists are empty; a reload over visible trips leaves it down.
  if (lists_.pending.isEmpty() && lists_.accepted.isEmpty() && !loading_) {
    loading_ = true;
    Q_EMIT changed();
  }
  const QList<DriverTrip> available = co_await repository->loadAvailableTrips();
  if (!self) co_return;
  const QList<DriverTrip> upcoming = co_await repository->loadUpcomingTrips();
  if (!self) co_return;
  const std::optional<DriverTrip> current = co_await repository->loadCurrentTrip();
  // A load overtaken by a newer one says nothing: the newer one knows more.
  if (!self || generation != self->loads_) co_return;
  self->lists_ = driverUpcomingLists(current, available, upcoming);
  self->loading_ = false;
  // The badge gets the sorted pending list and not the raw answer, so accepted trips do not count.
  self->badge_.setFrom(self->lists_.pending);
  Q_EMIT self->changed();
}

QCoro::Task<void> DriverUpcomingViewModel::locate() {
  QPointer self(this);
  std::optional<DriverCoordinates> found;
  try {
    found = co_await location_.currentPosition();
  } catch (...) {
  }
  // A failed or absent position keeps the earlier one and emits nothing.
  if (!self || !found) co_return;
  self->position_ = found;
  Q_EMIT self->changed();
}

// Both callables are taken by value so that they live in this coroutine's frame: a lambda that is
// itself a coroutine reads its captures from the lambda object, which must exist until it
// finishes.
QCoro::Task<void> DriverUpcomingViewModel::sendOnce(std::function<QCoro::Task<void>()> send, std::function<QCoro::Task<std::optional<bool>>()> holds) {
  std::exception_ptr sent;
  try {
    co_await send();
  } catch (...) {
    sent = std::current_exception();
  }
  if (!sent) co_return;
  // A failure with a known outcome goes to the caller at once, without a read-back.
  if (!writeOutcomeUnknown(sent)) std::rethrow_exception(sent);
  const std::optional<bool> held = co_await holds();
  if (!held) throw ApiFailure(kOutcomeUnknown);
  if (!*held) std::rethrow_exception(sent);
}

QCoro::Task<void> DriverUpcomingViewModel::decide(DriverTrip trip, bool accept) {
  // The lock is per trip: different trips can be decided at the same time, the same one cannot be
  // decided twice.
  if (deciding_.contains(trip.id)) co_return;
  QPointer self(this);
  auto repository = repository_;
  deciding_.insert(trip.id);
  Q_EMIT changed();
  const qint64 id = trip.id;
  std::function<QCoro::Task<void>()> send = [repository, id, accept] { return repository->updateDriverStatus(id, accept); };
  std::function<QCoro::Task<std::optional<bool>>()> holds = [repository, id, accept]() -> QCoro::Task<std::optional<bool>> {
    if (accept) {
      const std::optional<DriverTrip> read = co_await repository->loadTripDetail(id);
      if (!read) co_return std::nullopt;
      // A trip read back without a driver, or still requested, counts as not accepted, and the
      // send's failure is reported.
      co_return read->driverId.has_value() && !read->isRequested();
    }
    // A declined offer is no longer offered.
    std::optional<QList<DriverTrip>> offers;
    try {
      offers = co_await repository->fetchAvailableTrips();
    } catch (...) {
    }
    // A failed read must stay apart from an empty list: none_of over an empty list is true and
    // would report the decline as stored.
    if (!offers) co_return std::nullopt;
    co_return std::none_of(offers->begin(), offers->end(), [id](const DriverTrip& t) { return t.id == id; });
  };
  std::exception_ptr failure;
  try {
    co_await sendOnce(std::move(send), std::move(holds));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  co_await self->load();
  if (!self) co_return;
  self->deciding_.remove(id);
  Q_EMIT self->changed();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> DriverUpcomingViewModel::advance(DriverTrip trip) {
  // One stage at a time over all trips, unlike the per-trip lock in decide().
  if (advancingId_) co_return;
  QPointer self(this);
  auto repository = repository_;
  advancingId_ = trip.id;
  Q_EMIT changed();
  const qint64 id = trip.id;
  const qint64 stage = trip.progressStageId;
  const bool returnLeg = trip.isReturnLeg;
  std::function<QCoro::Task<void>()> send = [repository, trip] { return repository->advanceStage(trip); };
  std::function<QCoro::Task<std::optional<bool>>()> holds = [repository, id, stage, returnLeg]() -> QCoro::Task<std::optional<bool>> {
    const std::optional<DriverTrip> read = co_await repository->loadTripDetail(id);
    if (!read) co_return std::nullopt;
    // The floor of 1 keeps a move from 0 to 1 from counting as progress: sent at stage 0, a read
    // of 1 is false and 2 is true; sent at stage 3, a read of 4 is true. Completion or a change to
    // the return leg counts whatever the stage number is.
    co_return read->progressStageId > std::max<qint64>(stage, 1) || read->statusKind == TripStatusKind::completed ||
        (read->isReturnLeg && !returnLeg);
  };
  std::exception_ptr failure;
  try {
    co_await sendOnce(std::move(send), std::move(holds));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The lock stays until the lists show the new stage: a tap on the stale card would send the
  // same stage again.
  co_await self->load();
  if (!self) co_return;
  self->advancingId_.reset();
  Q_EMIT self->changed();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> DriverUpcomingViewModel::cancel(DriverTrip trip, QString detail, qint64 reasonId) {
  QPointer self(this);
  auto repository = repository_;
  const qint64 id = trip.id;
  std::function<QCoro::Task<void>()> send = [repository, id, detail, reasonId] { return repository->cancelTripByDriver(id, detail, reasonId); };
  std::function<QCoro::Task<std::optional<bool>>()> holds = [repository, id]() -> QCoro::Task<std::optional<bool>> {
    const std::optional<DriverTrip> read = co_await repository->loadTripDetail(id);
    if (!read) co_return std::nullopt;
    co_return read->statusKind == TripStatusKind::canceled;
  };
  std::exception_ptr failure;
  try {
    co_await sendOnce(std::move(send), std::move(holds));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  co_await self->load();
  // No member is used after this reload, so self needs no second test before the rethrow.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace brivel
