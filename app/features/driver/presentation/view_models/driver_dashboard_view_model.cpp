/*
 * Decides which trip a driver has in focus and keeps it in step with the server.
 * checkCurrentTrip() is the centre: the poll timer, the online switch, a resume and the trip
 * actions lead to it, and it rebuilds the focus, the offers, the badge and the tracking from fresh
 * reads. Accepting, advancing, cancelling and paying run through runBusy(), then sendOnce(), then
 * settle() if the answer was lost; rejecting changes the local state first. Coroutines overlap on
 * the same members, so they test a QPointer to the holder after suspending and keep their own
 * shared_ptr to the repository.
 */
#include "app/features/driver/presentation/view_models/driver_dashboard_view_model.h"

#include <QSet>

#include "app/core/network/api_failure.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"

namespace brivel {

using namespace std::chrono_literals;

// The clock, timers, lifecycle and badge are held as references, so whatever is passed in deps
// must outlive this object.
DriverDashboardViewModel::DriverDashboardViewModel(DriverDashboardDeps deps, QObject* parent)
    : QObject(parent),
      repository_(deps.repository ? deps.repository : DriverRepository::create()),
      location_(deps.geolocation),
      clock_(deps.clock ? *deps.clock : Clock::system()),
      timers_(deps.timers ? *deps.timers : TimerSource::system()),
      lifecycle_(deps.lifecycle ? *deps.lifecycle : AppLifecycle::instance()),
      badge_(deps.badge ? *deps.badge : DriverReserveBadge::instance()) {
  // Read once here because the lifecycle signals report only later changes; a start in the
  // background must not poll or track.
  isForeground_ = lifecycle_.isActive();
  pollTimer_ = timers_.createTimer(this);
  connect(pollTimer_, &Timer::timeout, this, [this] { pollAndReschedule(); });
  connect(&lifecycle_, &AppLifecycle::resumed, this, &DriverDashboardViewModel::onResumed);
  connect(&lifecycle_, &AppLifecycle::suspended, this, &DriverDashboardViewModel::onSuspended);
}

// Coroutines still waiting are not cancelled; they find their QPointer null when they continue and
// leave the members alone.
DriverDashboardViewModel::~DriverDashboardViewModel() {
  pollTimer_->stop();
  stopTracking();
}

BrivelMapPoint DriverDashboardViewModel::driverPosition() const {
  return driverPosition_ ? BrivelMapPoint(driverPosition_->latitude, driverPosition_->longitude) : BrivelMapPoint();
}

std::optional<std::chrono::milliseconds> DriverDashboardViewModel::scheduledPoll() const {
  // pollDelay_ keeps its last value after the timer stops, so the timer decides whether a poll is
  // due. The result is the full delay as scheduled, not the time left.
  if (!pollTimer_->isActive()) return std::nullopt;
  return pollDelay_;
}

// --- Derived ---------------------------------------------------------------------------------

QList<DriverTrip> DriverDashboardViewModel::incomingOffers() const {
  // Offers are derived on demand from requestedTrip_ and availableTrips_, so dismissing a trip or
  // starting one takes effect without editing those lists. The requested trip comes first, and
  // seen drops its second copy when the available list holds it too. An active trip hides them
  // all.
  QList<DriverTrip> offers;
  if (hasActiveTrip()) return offers;
  QSet<qint64> seen;
  const auto consider = [&](const DriverTrip& trip) {
    if (trip.kind() != DriverTripKind::instant || dismissedTripIds_.contains(trip.id) || seen.contains(trip.id)) return;
    seen.insert(trip.id);
    offers.append(trip);
  };
  if (requestedTrip_) consider(*requestedTrip_);
  for (const DriverTrip& trip : availableTrips_) consider(trip);
  return offers;
}

// Identifies the offers by their ids in order, such as "12,15". checkCurrentTrip() compares it
// with the key of the check before, so a mere reordering also counts as a change, though it does
// not alert.
QString DriverDashboardViewModel::offerKey() const {
  QStringList ids;
  for (const DriverTrip& trip : incomingOffers()) ids.append(QString::number(trip.id));
  return ids.join(QLatin1Char(','));
}

std::optional<DriverTrip> DriverDashboardViewModel::selectedOffer() const {
  const QList<DriverTrip> offers = incomingOffers();
  if (offers.isEmpty()) return std::nullopt;
  // The index may be stale after the list shrank: index 2 with two offers left gives the second
  // one. The empty list is handled above because the upper bound would be -1.
  return offers[std::clamp(selectedOfferIndex_, 0, int(offers.size()) - 1)];
}

// Returns the first trip in list order that starts within the next hour or has already started. At
// 10:00 a trip at 11:00 qualifies and one at 11:01 does not; a trip without a valid start is
// skipped.
std::optional<DriverTrip> DriverDashboardViewModel::lockingUpcomingTrip() const {
  const QDateTime now = clock_.now();
  for (const DriverTrip& trip : upcomingTrips_)
    if (trip.tripStartAt.isValid() && trip.tripStartAt <= now.addSecs(3600)) return trip;
  return std::nullopt;
}

// Without a profile the answer is true, so a first read that fails does not keep the driver
// offline. Once a profile is held, both of its flags must be set.
bool DriverDashboardViewModel::isApproved() const { return !profile_ || (profile_->approved && profile_->active); }

// --- Start-up and the switch -----------------------------------------------------------------

QCoro::Task<void> DriverDashboardViewModel::reloadProfile() {
  QPointer self(this);
  auto repository = repository_;
  std::optional<DriverProfile> read;
  try {
    read = co_await repository->loadDriverProfileStrict(false);
  } catch (...) {
  }
  // A failed read keeps the profile held: never an invented approved one.
  if (self && read) profile_ = std::move(read);
}

QCoro::Task<void> DriverDashboardViewModel::init() {
  QPointer self(this);
  isLoading_ = true;
  notify();
  co_await reloadProfile();
  if (!self) co_return;
  if (!isApproved()) {
    // An unapproved driver gets neither trip reads nor polling from the start-up.
    isOnline_ = false;
    isLoading_ = false;
    notify();
    co_return;
  }
  co_await checkCurrentTrip();
  if (!self) co_return;
  // The position is sent to the server only if the check just above found an active trip, which is
  // why the check comes first.
  co_await locateDriver(hasActiveTrip(), true);
  if (!self) co_return;
  syncLocationTracking();
  startPolling();
  isLoading_ = false;
  notify();
}

void DriverDashboardViewModel::toggleOnline(bool online) {
  // Going online needs approval; going offline does not.
  if (online == isOnline_ || (online && !isApproved())) return;
  isOnline_ = online;
  // With an active trip the switch only stops new offers: the trip, its polling and its tracking
  // go on. Otherwise the focus and the offers are dropped, and the cleared key makes offers found
  // after the next switch count as new.
  if (!online && !hasActiveTrip()) {
    stopTracking();
    currentTrip_.reset();
    requestedTrip_.reset();
    availableTrips_.clear();
    selectedOfferIndex_ = 0;
    lastOfferKey_.clear();
    pollTimer_->stop();
  }
  notify();
  if (online) {
    // These tasks are not awaited; they start at once and run on side by side. isOnline_ is
    // already set, which the check and the scheduling depend on.
    locateDriver(false, true);
    checkCurrentTrip();
    startPolling();
  }
}

// --- Polling ---------------------------------------------------------------------------------

void DriverDashboardViewModel::startPolling() {
  pollTimer_->stop();
  pollFailures_ = 0;
  scheduleNextPoll(5s);
}

// Replaces any pending poll, so at most one is scheduled. In the background, or offline without an
// active trip, nothing is scheduled and the chain of polls ends until startPolling() is called
// again.
void DriverDashboardViewModel::scheduleNextPoll(std::chrono::milliseconds delay) {
  pollTimer_->stop();
  if (!isForeground_ || (!isOnline_ && !hasActiveTrip())) return;
  pollDelay_ = delay;
  pollTimer_->startOnce(delay);
}

std::chrono::milliseconds DriverDashboardViewModel::nextPollDelay() const {
  static constexpr std::chrono::milliseconds kDelays[] = {5s, 10s, 20s, 30s};
  // No failure gives 5 s, one gives 10 s, two give 20 s and three give 30 s, where it stays.
  return kDelays[std::clamp(pollFailures_, 0, 3)];
}

QCoro::Task<void> DriverDashboardViewModel::pollAndReschedule() {
  QPointer self(this);
  co_await poll();
  // Scheduled only after the poll has ended, so a slow answer lengthens the interval instead of
  // stacking requests.
  if (self) scheduleNextPoll(nextPollDelay());
}

QCoro::Task<void> DriverDashboardViewModel::poll() {
  // onResumed() polls directly while a timed poll may still be waiting for its answer; the flag
  // turns the second one into a no-op.
  if (isPolling_ || !isForeground_ || (!isOnline_ && !hasActiveTrip())) co_return;
  QPointer self(this);
  auto repository = repository_;
  isPolling_ = true;
  bool failed = false;
  bool liveGone = false;
  if (hasActiveTrip()) {
    const qint64 id = currentTrip_->id;
    std::optional<DriverLiveState> live;
    try {
      live = co_await repository->loadTripLive(id);
    } catch (const DriverTripLiveUnavailable&) {
      // Kept apart from other failures: here the live state is known to be unavailable, while
      // another error says nothing about the trip and leaves the last live state in place.
      liveGone = true;
    } catch (...) {
      failed = true;
    }
    if (!self) co_return;
    if (live) liveState_ = live;
  }
  if (liveGone) {
    liveState_.reset();
    // Passing false lets an empty answer drop the active trip, which an ordinary check would hold
    // on to.
    if (!co_await checkCurrentTrip(false)) failed = true;
  } else if (!co_await checkCurrentTrip()) {
    failed = true;
  }
  if (!self) co_return;
  // One success clears the count, and the cap keeps it within the delay table.
  pollFailures_ = failed ? std::min(pollFailures_ + 1, 3) : 0;
  isPolling_ = false;
}

// --- The current-trip check ------------------------------------------------------------------

QCoro::Task<bool> DriverDashboardViewModel::checkCurrentTrip(bool preserveActiveWhenEmpty) {
  QPointer self(this);
  auto repository = repository_;
  // A completed trip stays in focus without a new read until dismissCompletedTrip() clears it;
  // otherwise the next check could replace it before the driver has seen it.
  if (currentTrip_ && currentTrip_->isCompleted()) {
    syncLocationTracking();
    co_return true;
  }
  std::optional<DriverTrip> candidate;
  QList<DriverTrip> upcoming;
  bool readFailed = false;
  {
    // Both requests start before either is awaited, so they run in parallel. Each is awaited in
    // its own try block, so a failure of the first still collects the second.
    auto currentRead = repository->fetchCurrentTrip();
    auto upcomingRead = repository->fetchUpcomingTrips();
    try {
      candidate = co_await std::move(currentRead);
    } catch (...) {
      readFailed = true;
    }
    try {
      upcoming = co_await std::move(upcomingRead);
    } catch (...) {
      readFailed = true;
    }
  }
  if (!self) co_return false;
  // An outage is not an empty answer: the lists and the focus stay.
  if (readFailed) co_return false;
  upcomingTrips_ = upcoming;
  const QDateTime now = clock_.now();
  // A dismissed offer may still come back from the server; it is ignored unless it has become an
  // active trip.
  if (candidate && dismissedTripIds_.contains(candidate->id) && !candidate->isActive()) candidate.reset();
  // Set before the busy-window test below, which concerns active trips only.
  requestedTrip_ = candidate && candidate->isRequested() ? candidate : std::nullopt;
  // An accepted trip reserved for later must not take the focus yet; it stays among the upcoming
  // ones until its busy window opens.
  if (candidate && candidate->isActive() && candidate->tripStartAt.isValid() && !candidate->isInBusyWindow(now)) candidate.reset();
  // With nothing in focus, the first active upcoming trip that is due, or has no valid start,
  // takes its place.
  if (!candidate && !hasActiveTrip()) {
    for (const DriverTrip& trip : upcomingTrips_)
      if ((!trip.tripStartAt.isValid() || trip.isInBusyWindow(now)) && trip.isActive()) {
        candidate = trip;
        break;
      }
  }
  // An empty answer does not end a running trip unless the caller asked for that.
  if (!candidate && preserveActiveWhenEmpty && hasActiveTrip()) candidate = currentTrip_;

  // No offers are requested during an active trip or while offline.
  if ((candidate && candidate->isActive()) || !isOnline_) {
    availableTrips_.clear();
    selectedOfferIndex_ = 0;
  } else {
    QList<DriverTrip> offers;
    bool offersFailed = false;
    try {
      offers = co_await repository->fetchAvailableTrips();
    } catch (...) {
      offersFailed = true;
    }
    if (!self) co_return false;
    if (offersFailed) co_return false;
    availableTrips_ = offers;
    const QList<DriverTrip> incoming = incomingOffers();
    if (!incoming.isEmpty()) {
      // The offer in focus is followed by id, so it stays selected when the list shifts. If it is
      // gone, the old index is used, clamped: index 2 with two offers left becomes 1.
      int index = -1;
      for (int i = 0; i < incoming.size() && currentTrip_; ++i)
        if (incoming[i].id == currentTrip_->id) index = i;
      if (index < 0) index = std::clamp(selectedOfferIndex_, 0, int(incoming.size()) - 1);
      selectedOfferIndex_ = index;
      candidate = incoming[index];
    }
  }

  // The key of the last check that applied, read after this one's last answer: two checks that
  // overlap (the switch's and the start's) alert once.
  const QString oldKey = lastOfferKey_;
  // Unlike incomingOffers(), this list takes trips of every kind, not only instant ones.
  QList<DriverTrip> waiting;
  if (requestedTrip_ && !dismissedTripIds_.contains(requestedTrip_->id)) waiting.append(*requestedTrip_);
  for (const DriverTrip& trip : availableTrips_)
    if (!dismissedTripIds_.contains(trip.id)) waiting.append(trip);
  badge_.setFrom(waiting);

  // Only the id, the stage and the status count as a change of focus. When they and the offer key
  // are unchanged, the held trip stays and no change is signalled.
  const bool sameTrip = (!candidate && !currentTrip_) || (candidate && currentTrip_ && candidate->id == currentTrip_->id &&
                                                          candidate->progressStageId == currentTrip_->progressStageId &&
                                                          candidate->statusKind == currentTrip_->statusKind);
  const QString newKey = offerKey();
  lastOfferKey_ = newKey;
  if (sameTrip && newKey == oldKey) {
    syncLocationTracking();
    co_return true;
  }
  // Only ids absent from the old key alert: going from "12,15" to "15,18" alerts for 18, while
  // "12,15" to "12" refreshes silently. Skipping empty parts makes an empty key an empty set.
  const QStringList beforeIds = oldKey.split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QSet<QString> before(beforeIds.begin(), beforeIds.end());
  bool arrived = false;
  for (const DriverTrip& offer : incomingOffers())
    if (!before.contains(QString::number(offer.id))) arrived = true;
  if (arrived) {
    ++alertsStarted_;
    DriverSoundHelper::startNewTripAlert(clock_, timers_);
    Q_EMIT newTripAlert();
    // A slot may delete this object during the signal, so the pointer is tested again before
    // members are touched; the same holds after notify().
    if (!self) co_return false;
  }
  currentTrip_ = candidate;
  notify();
  if (!self) co_return false;
  syncLocationTracking();
  co_return true;
}

// --- Lost answers ----------------------------------------------------------------------------

QCoro::Task<DriverDashboardViewModel::Settled> DriverDashboardViewModel::settle(qint64 tripId, std::function<bool(const DriverTrip&)> landed) {
  QPointer self(this);
  auto repository = repository_;
  const std::optional<DriverTrip> held = co_await repository->loadTripDetail(tripId);
  if (!self) co_return Settled::Unknown;
  if (!held) {
    // Remembered so that the next action reads this trip through readInsteadOfSending() before
    // anything is sent.
    inDoubtTripId_ = tripId;
    co_return Settled::Unknown;
  }
  inDoubtTripId_.reset();
  // The write may concern a trip that is not in focus, such as a payment; the focus then stays.
  if (currentTrip_ && currentTrip_->id == tripId) currentTrip_ = held;
  co_return landed(*held) ? Settled::Landed : Settled::NotLanded;
}

QCoro::Task<bool> DriverDashboardViewModel::readInsteadOfSending() {
  if (!inDoubtTripId_) co_return false;
  QPointer self(this);
  const qint64 id = *inDoubtTripId_;
  // Nothing is being verified here, so any trip read counts as landed and only Unknown is left to
  // tell apart.
  std::function<bool(const DriverTrip&)> any = [](const DriverTrip&) { return true; };
  const Settled settled = co_await settle(id, std::move(any));
  // True makes runBusy() skip its body, which would otherwise run for a holder that is gone.
  if (!self) co_return true;
  notify();
  // inDoubtTripId_ is still set here, so further presses keep reading until a read succeeds.
  if (settled == Settled::Unknown) throw ApiFailure(kOutcomeUnknown);
  // What the server holds is now on screen; the next press acts on it.
  co_await checkCurrentTrip();
  co_return true;
}

// --- Actions ---------------------------------------------------------------------------------

QCoro::Task<void> DriverDashboardViewModel::runBusy(std::function<QCoro::Task<void>()> body, bool checkAfterFailure) {
  QPointer self(this);
  isBusy_ = true;
  notify();
  // co_await is not allowed inside a catch handler, so the failure is stored and the follow-up
  // check runs after it.
  std::exception_ptr failure;
  try {
    if (!co_await readInsteadOfSending() && self) co_await body();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure && checkAfterFailure) co_await checkCurrentTrip();
  if (!self) co_return;
  isBusy_ = false;
  notify();
  // Rethrown last, so a caller showing the error already finds isBusy_ false.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> DriverDashboardViewModel::sendOnce(qint64 tripId, std::function<QCoro::Task<void>()> send,
                                                     std::function<bool(const DriverTrip&)> landed) {
  QPointer self(this);
  std::exception_ptr sent;
  try {
    co_await send();
  } catch (...) {
    sent = std::current_exception();
  }
  // False means the server answered normally, and the caller applies the new state itself.
  if (!sent) co_return false;
  // A failure with a known outcome needs no read-back and passes through unchanged.
  if (!self || !writeOutcomeUnknown(sent)) std::rethrow_exception(sent);
  const Settled settled = co_await settle(tripId, std::move(landed));
  if (settled == Settled::Unknown) throw ApiFailure(kOutcomeUnknown);
  if (settled == Settled::NotLanded) std::rethrow_exception(sent);
  co_return true;
}

QCoro::Task<void> DriverDashboardViewModel::acceptTrip(DriverTrip trip) {
  if (isBusy_) co_return;
  QPointer self(this);
  auto repository = repository_;
  // A named body: g++ 12 mishandles a lambda temporary inside a co_await expression.
  std::function<QCoro::Task<void>()> body = [this, self, repository, trip]() -> QCoro::Task<void> {
    std::function<QCoro::Task<void>()> send = [repository, trip] { return repository->updateDriverStatus(trip.id, true); };
    // The acceptance is taken as stored once the trip has a driver and is no longer merely
    // requested.
    std::function<bool(const DriverTrip&)> landed = [](const DriverTrip& t) { return t.driverId.has_value() && !t.isRequested(); };
    co_await sendOnce(trip.id, std::move(send), std::move(landed));
    if (!self) co_return;
    if (trip.tripStartAt.isValid() && !trip.isInBusyWindow(clock_.now()))
      currentTrip_.reset();  // a reserved trip waits among the upcoming ones
    else
      currentTrip_ = trip.copyWith({.progressStage = TripProgressStage::enRouteOrigin, .progressStageId = 1, .statusKind = TripStatusKind::accepted});
    // The old offers go together with their key. The check below reads afresh, and while no trip
    // is active, offers still listed count as new.
    requestedTrip_.reset();
    availableTrips_.clear();
    selectedOfferIndex_ = 0;
    lastOfferKey_.clear();
    notify();
    co_await checkCurrentTrip();
  };
  // After a failed acceptance the trips are read again before the error reaches the caller.
  co_await runBusy(std::move(body), true);
}

QCoro::Task<void> DriverDashboardViewModel::rejectTrip(DriverTrip trip) {
  if (isBusy_) co_return;
  QPointer self(this);
  auto repository = repository_;
  isBusy_ = true;
  // Ids are never removed from this set, so a rejected offer stays hidden for the life of this
  // object.
  dismissedTripIds_.insert(trip.id);
  availableTrips_.removeIf([&](const DriverTrip& t) { return t.id == trip.id; });
  if (currentTrip_ && currentTrip_->id == trip.id) currentTrip_.reset();
  const QList<DriverTrip> offers = incomingOffers();
  if (!offers.isEmpty()) {
    // The next offer moves into the rejected one's place. Rejecting the last of three at index 2
    // leaves two, so index 1 is chosen.
    selectedOfferIndex_ = std::min(selectedOfferIndex_, int(offers.size()) - 1);
    currentTrip_ = offers[selectedOfferIndex_];
  } else {
    currentTrip_.reset();
    selectedOfferIndex_ = 0;
  }
  lastOfferKey_ = offerKey();
  notify();
  try {
    co_await repository->updateDriverStatus(trip.id, false);
  } catch (...) {
    // The offer stays dismissed here whatever the server answered; it is never sent again.
  }
  if (!self) co_return;
  isBusy_ = false;
  notify();
}

QCoro::Task<void> DriverDashboardViewModel::nextStage() {
  // An offer not yet accepted, or a trip already done or cancelled, has no next stage to send.
  if (!currentTrip_ || isBusy_ || !currentTrip_->isActive()) co_return;
  QPointer self(this);
  auto repository = repository_;
  const DriverTrip trip = *currentTrip_;
  // A named body: g++ 12 mishandles a lambda temporary inside a co_await expression.
  std::function<QCoro::Task<void>()> body = [this, self, repository, trip]() -> QCoro::Task<void> {
    // The stage landed when the server's trip moved on from the one it was sent from.
    std::function<QCoro::Task<void>()> send = [repository, trip] { return repository->advanceStage(trip); };
    // Sent from stage 2, a server stage of 3 proves the write; stage 0 counts as 1, so it needs at
    // least 2. The leg is compared as well because turning round sets the stage back from 3 to 1.
    std::function<bool(const DriverTrip&)> landed = [trip](const DriverTrip& t) {
      return t.isFinished() || t.progressStageId > std::max<qint64>(trip.progressStageId, 1) || t.isReturnLeg != trip.isReturnLeg;
    };
    const bool fromServer = co_await sendOnce(trip.id, std::move(send), std::move(landed));
    if (!self) co_return;
    // If settle() read the trip back, the focus already holds the server's version, and stepping
    // it locally would advance it twice.
    if (!fromServer && currentTrip_ && currentTrip_->id == trip.id) {
      // A one-way trip goes 1, 2, 3, then 4 and completed. A round trip goes 1, 2, 3, restarts at
      // 1 with isReturnLeg set, and completes after the second 3.
      if (trip.progressStageId <= 1)
        currentTrip_ = trip.copyWith({.progressStage = TripProgressStage::arrivedOrigin, .progressStageId = 2});
      else if (trip.progressStageId == 2)
        currentTrip_ = trip.copyWith({.progressStage = TripProgressStage::petPickedUp, .progressStageId = 3});
      else if (trip.roundTrip && !trip.isReturnLeg)
        currentTrip_ = trip.copyWith({.isReturnLeg = true, .progressStage = TripProgressStage::enRouteOrigin, .progressStageId = 1});
      else
        currentTrip_ = trip.copyWith(
            {.progressStage = TripProgressStage::arrivedDestination, .progressStageId = 4, .statusKind = TripStatusKind::completed});
    }
    notify();
    co_await checkCurrentTrip();
    if (self) co_await reloadProfile();
  };
  co_await runBusy(std::move(body), false);
}

QCoro::Task<void> DriverDashboardViewModel::cancelTrip(QString detail, qint64 reasonId) {
  if (!currentTrip_ || isBusy_) co_return;
  QPointer self(this);
  auto repository = repository_;
  const qint64 id = currentTrip_->id;
  // A named body: g++ 12 mishandles a lambda temporary inside a co_await expression.
  std::function<QCoro::Task<void>()> body = [this, self, repository, id, detail, reasonId]() -> QCoro::Task<void> {
    std::function<QCoro::Task<void>()> send = [repository, id, detail, reasonId] { return repository->cancelTripByDriver(id, detail, reasonId); };
    std::function<bool(const DriverTrip&)> landed = [](const DriverTrip& t) { return t.statusKind == TripStatusKind::canceled; };
    co_await sendOnce(id, std::move(send), std::move(landed));
    if (!self) co_return;
    // Cleared before the check, which would keep a trip still held as active if the server answers
    // with none.
    currentTrip_.reset();
    liveState_.reset();
    co_await checkCurrentTrip();
  };
  co_await runBusy(std::move(body), false);
}

QCoro::Task<void> DriverDashboardViewModel::confirmManualTripPayment(qint64 tripId) {
  if (isBusy_) co_return;
  QPointer self(this);
  auto repository = repository_;
  // A named body: g++ 12 mishandles a lambda temporary inside a co_await expression.
  std::function<QCoro::Task<void>()> body = [this, self, repository, tripId]() -> QCoro::Task<void> {
    std::function<QCoro::Task<void>()> send = [repository, tripId] { return repository->manualTripPayment(tripId); };
    std::function<bool(const DriverTrip&)> landed = [](const DriverTrip& t) { return t.isPaid; };
    co_await sendOnce(tripId, std::move(send), std::move(landed));
    if (!self) co_return;
    // Patched locally because the check below does not pick it up: it returns early for a
    // completed trip and does not compare isPaid.
    if (currentTrip_ && currentTrip_->id == tripId)
      currentTrip_ = currentTrip_->copyWith({.isPaid = true, .paymentTitle = QStringLiteral("تسویه شد (نقدی)")});
    notify();
    co_await checkCurrentTrip();
    if (self) co_await reloadProfile();
  };
  co_await runBusy(std::move(body), false);
}

QCoro::Task<QList<CodeItem>> DriverDashboardViewModel::loadCancelReasons() {
  auto repository = repository_;
  co_return co_await repository->loadDriverCancelReasons();
}

void DriverDashboardViewModel::dismissCompletedTrip() {
  // Must come before the check, which does nothing while a completed trip is in focus.
  currentTrip_.reset();
  liveState_.reset();
  notify();
  checkCurrentTrip();
}

void DriverDashboardViewModel::selectOfferIndex(int index) {
  const QList<DriverTrip> offers = incomingOffers();
  // During an active trip the offer list is empty, so a selection is ignored then too.
  if (index < 0 || index >= offers.size()) return;
  selectedOfferIndex_ = index;
  currentTrip_ = offers[index];
  notify();
}

// --- Position --------------------------------------------------------------------------------

QCoro::Task<bool> DriverDashboardViewModel::locateDriver(bool reportToServer, bool silent) {
  // Only one fix is requested at a time; a second call returns false without touching the error
  // shown.
  if (isLocating_) co_return false;
  QPointer self(this);
  auto repository = repository_;
  isLocating_ = true;
  locationError_.reset();
  if (!silent) notify();
  std::optional<QString> error;
  try {
    const DriverCoordinates at = co_await location_.currentPosition();
    if (self) {
      // Stored before the report, so the position is kept even if sending it fails, though the
      // result is then false.
      driverPosition_ = at;
      if (reportToServer && hasActiveTrip()) co_await repository->reportCurrentLocation(at.latitude, at.longitude);
    }
  } catch (const DriverLocationException& e) {
    error = e.message();
  } catch (const DriverLocationReportException&) {
    error = DriverLocationReportException::message();
  } catch (...) {
    error = errorText(std::current_exception(), DriverLocationService::kDefault);
  }
  if (!self) co_return false;
  locationError_ = error;
  isLocating_ = false;
  notify();
  co_return !error;
}

bool DriverDashboardViewModel::openLocationSettings() { return location_.openLocationSettings(); }

// Can be called after any change of focus or foreground: starting twice or stopping twice has no
// effect.
void DriverDashboardViewModel::syncLocationTracking() {
  if (isForeground_ && hasActiveTrip())
    startTracking();
  else
    stopTracking();
}

void DriverDashboardViewModel::startTracking() {
  if (stream_ || !isForeground_ || !hasActiveTrip()) return;
  stream_ = location_.positionStream(this);
  connect(stream_, &PositionStream::position, this, [this](GeoPosition p) { onPosition(p.latitude, p.longitude); });
  connect(stream_, &PositionStream::failed, this, [this](GeolocationError::Kind kind) {
    locationError_ = kind == GeolocationError::Kind::Failed ? QStringLiteral("دریافت زنده موقعیت متوقف شد. دوباره امتحان کنید.")
                                                            : DriverLocationService::exceptionFor(kind).message();
    stopTracking();
    notify();
  });
}

void DriverDashboardViewModel::stopTracking() {
  if (!stream_) return;
  PositionStream* stream = stream_;
  // Cleared first, so a nested call returns at the guard above; the disconnect then keeps late
  // signals of the old stream from arriving here.
  stream_ = nullptr;
  stream->disconnect(this);
  location_.stopStream(stream);
}

void DriverDashboardViewModel::onPosition(double latitude, double longitude) {
  driverPosition_ = DriverCoordinates{latitude, longitude};
  notify();
  const QDateTime now = clock_.now();
  // The screen follows every fix, but reports are at least 5 s apart: fixes at 0, 3 and 6 s send
  // the first and the third. The time is stored before sending, so a failed report also waits.
  if (lastLocationReportAt_.isValid() && lastLocationReportAt_.msecsTo(now) < 5000) return;
  lastLocationReportAt_ = now;
  // Fire and forget: a report that fails is simply the older position on the server.
  [](std::shared_ptr<DriverRepository> repository, double lat, double lng) -> QCoro::Task<void> {
    // The lambda captures nothing because the closure is gone after the call; its parameters live
    // on in the coroutine frame.
    try {
      co_await repository->reportCurrentLocation(lat, lng);
    } catch (...) {
    }
  }(repository_, latitude, longitude);
}

// --- Lifecycle -------------------------------------------------------------------------------

void DriverDashboardViewModel::onResumed() {
  // Set first, since tracking, scheduling and polling all refuse to run while it is false.
  isForeground_ = true;
  syncLocationTracking();
  startPolling();
  locateDriver(hasActiveTrip(), true);
  // Polls at once instead of after 5 s. This call schedules nothing itself; the timer set by
  // startPolling() carries the chain on.
  poll();
}

void DriverDashboardViewModel::onSuspended() {
  // A poll already waiting for its answer still finishes, but scheduleNextPoll() then sees this
  // flag and sets no timer.
  isForeground_ = false;
  pollTimer_->stop();
  stopTracking();
}

}  // namespace brivel
