/*
 * Holds the driver's online flag and the count of waiting offers, apart from the screens that show
 * them. In DriverOnlineState both refresh() and request() ask a repository made for that one call,
 * and store() turns the server's answer into flag and expiry and emits changed(). Both classes
 * stamp their values with the token storage's account generation and compare it on the next read,
 * so a sign-out needs no message to them. request() also keeps a busy flag against overlapping
 * switches and a doubt flag that lasts from one call to the next.
 */
#include "app/features/driver/presentation/view_models/driver_session_state.h"

#include <QSet>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/features/driver/data/driver_repository.h"

namespace brivel {

DriverOnlineState& DriverOnlineState::instance() {
  // Created on first use and never deleted, so no destructor of it runs at process exit.
  static DriverOnlineState* state =
      new DriverOnlineState([] { return DriverRepository::create(); }, TokenStorage::instance());
  return *state;
}

DriverOnlineState::DriverOnlineState(RepositoryMaker repository, const TokenStorage& tokens, QObject* parent)
    : QObject(parent), makeRepository_(std::move(repository)), tokens_(tokens), generation_(tokens.accountGeneration()) {}

DriverOnlineState::~DriverOnlineState() = default;

// The getters are const and call this, hence the mutable fields. It emits no changed(): with
// values stored at generation 4 and a read at generation 5, the reader gets offline and an invalid
// expiry, but listeners are not told.
void DriverOnlineState::resetIfAccountChanged() const {
  if (generation_ == tokens_.accountGeneration()) return;
  generation_ = tokens_.accountGeneration();
  online_ = false;
  expiresAt_ = QDateTime();
}

bool DriverOnlineState::isOnline() const {
  resetIfAccountChanged();
  return online_;
}

QDateTime DriverOnlineState::expiresAt() const {
  resetIfAccountChanged();
  return expiresAt_;
}

void DriverOnlineState::store(const DriverOnlineStatus& status) {
  // The reset comes first so that generation_ names the current account before the new values
  // land; otherwise the next read would take them for an earlier account's and clear them.
  resetIfAccountChanged();
  // An expiry that comes with an offline status is discarded, which keeps the rule that offline
  // means no expiry.
  expiresAt_ = status.online ? status.expiresAt : QDateTime();
  online_ = status.online;
  Q_EMIT changed();
}

void DriverOnlineState::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT changed();
}

QCoro::Task<void> DriverOnlineState::refresh() {
  // Both numbers are taken before the first suspension and compared after it. If request() raises
  // switches_ from 3 to 4 during the read, the 3 kept here no longer matches and the answer is
  // dropped.
  const qint64 generation = tokens_.accountGeneration();
  const qint64 switches = switches_;
  std::shared_ptr<DriverRepository> repository = makeRepository_();
  std::optional<DriverOnlineStatus> answer;
  try {
    answer = co_await repository->loadOnlineStatus();
  } catch (...) {
  }
  // A later switch, or another account, knows better than this answer.
  if (!answer || generation != tokens_.accountGeneration() || switches != switches_) co_return;
  store(*answer);
}

QCoro::Task<std::optional<QString>> DriverOnlineState::request(bool online) {
  if (busy_) co_return std::nullopt;
  const qint64 generation = tokens_.accountGeneration();
  // Raised before anything is awaited, so a refresh in flight is outdated from this moment and not
  // from the server's answer.
  ++switches_;
  setBusy(true);
  std::shared_ptr<DriverRepository> repository = makeRepository_();
  std::optional<QString> result;
  bool send = true;
  if (doubt_) {
    // The last switch may have been stored: what the server holds decides whether to send.
    try {
      const DriverOnlineStatus held = co_await repository->loadOnlineStatus();
      if (generation == tokens_.accountGeneration()) store(held);
      doubt_ = false;
      // When the server already holds the wanted state nothing is sent and result stays empty,
      // which means success to the caller.
      send = held.online != online;
    } catch (...) {
      // doubt_ stays true after a failed read, so the next call begins with this read again.
      result = kUnknownOutcome;
      send = false;
    }
  }
  if (send) {
    std::exception_ptr failure;
    std::optional<DriverOnlineStatus> answer;
    try {
      answer = co_await repository->setOnline(online);
    } catch (...) {
      // A handler cannot contain co_await, so the exception is kept and the read-back below runs
      // after the block.
      failure = std::current_exception();
    }
    if (answer) {
      if (generation == tokens_.accountGeneration()) store(*answer);
    } else if (writeOutcomeUnknown(failure)) {
      std::optional<DriverOnlineStatus> held;
      try {
        held = co_await repository->loadOnlineStatus();
      } catch (...) {
      }
      if (!held) {
        doubt_ = true;
        result = kUnknownOutcome;
      } else {
        if (generation == tokens_.accountGeneration()) store(*held);
        // A flag that matches the request counts as success although the answer was lost; only a
        // differing flag brings up the send's own error text.
        if (held->online != online) result = errorText(failure, QStringLiteral("تغییر وضعیت آنلاین انجام نشد."));
      }
    } else {
      result = errorText(failure, QStringLiteral("تغییر وضعیت آنلاین انجام نشد."));
    }
  }
  setBusy(false);
  co_return result;
}

DriverReserveBadge& DriverReserveBadge::instance() {
  static DriverReserveBadge* badge = new DriverReserveBadge(TokenStorage::instance());
  return *badge;
}

DriverReserveBadge::DriverReserveBadge(const TokenStorage& tokens, QObject* parent)
    : QObject(parent), tokens_(tokens), generation_(tokens.accountGeneration()) {}

int DriverReserveBadge::count() const {
  if (generation_ != tokens_.accountGeneration()) {
    generation_ = tokens_.accountGeneration();
    count_ = 0;
  }
  return count_;
}

int DriverReserveBadge::setFrom(const QList<DriverTrip>& trips) {
  // A set counts a trip listed twice once: ids 7, 7 and 9, none of them instant, give 2.
  QSet<qint64> ids;
  for (const DriverTrip& trip : trips)
    if (trip.kind() != DriverTripKind::instant) ids.insert(trip.id);
  // The stamp has to go with the new count; with an older generation left here, the next count()
  // would set it to 0.
  generation_ = tokens_.accountGeneration();
  const bool moved = count_ != int(ids.size());
  count_ = int(ids.size());
  if (moved) Q_EMIT countChanged(count_);
  return count_;
}

}  // namespace brivel
