/*
 * Keeps a badge number up to date by polling the first page of reserves and counting the open
 * ones. start() creates the timer and asks at once, each tick calls refresh(), and stop() halts
 * the timer and makes answers still under way worthless. The number is stored with the account
 * generation it was counted for, and count() compares that with the current generation on every
 * read, so a change of account hides the old number without any reset.
 */
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"

#include <QJsonObject>

#include <chrono>
#include <exception>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/clock.h"
#include "app/features/companion/data/companion_reservations_repository.h"
#include "app/features/companion/domain/companion_reservation_reader.h"

namespace brivel {
namespace {

// Open: neither completed nor cancelled. Read from the state fields only.
int openReservesIn(const QJsonValue& body) {
  int open = 0;
  for (const QJsonObject& row : CompanionReservationsRepository::paidRows(body)) {
    // The look-ups are left empty because only the state is read. Of three rows, one completed and
    // one cancelled, the count is 1.
    const CompanionReservation r = readCompanionReservation(row, {});
    if (!r.isCompleted() && !r.isCanceled()) ++open;
  }
  return open;
}

QueryItems pendingReservesQuery() {
  return {{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QString::number(CompanionReservationsRepository::kPageSize)}};
}

}  // namespace

CompanionPendingReservesViewModel& CompanionPendingReservesViewModel::instance() {
  static CompanionPendingReservesViewModel model;
  return model;
}

CompanionPendingReservesViewModel::CompanionPendingReservesViewModel(Deps deps, QObject* parent) : ProviderBadgeSource(parent), deps_(std::move(deps)) {}

HttpClient& CompanionPendingReservesViewModel::client() const { return deps_.client ? *deps_.client : DioClient::instance().httpClient(); }

qint64 CompanionPendingReservesViewModel::generation() const {
  return deps_.accountGeneration ? deps_.accountGeneration() : TokenStorage::instance().accountGeneration();
}

// countedGeneration_ starts at -1, before any count has been stored.
int CompanionPendingReservesViewModel::count() const { return countedGeneration_ == generation() ? count_ : 0; }

void CompanionPendingReservesViewModel::start() {
  if (!timer_) {
    timer_ = (deps_.timers ? *deps_.timers : TimerSource::system()).createTimer(this);
    connect(timer_, &Timer::timeout, this, [this] { refresh(); });
  }
  // Calling start() while running keeps the current interval but still refreshes at once.
  if (!timer_->isActive()) timer_->startRepeating(std::chrono::seconds(kRefreshSeconds));
  refresh();
}

void CompanionPendingReservesViewModel::stop() {
  // Counted even when no timer exists, since a refresh() called directly must be dropped by stop()
  // too.
  ++stops_;
  if (timer_) timer_->stop();
}

QCoro::Task<void> CompanionPendingReservesViewModel::refresh() {
  QPointer<CompanionPendingReservesViewModel> self(this);
  // Both values are taken before the wait, to be compared with the current ones when the answer
  // arrives.
  const int stops = stops_;
  const qint64 account = generation();
  HttpClient& http = client();
  ++sent_;
  // The same first page the reservations page lists, without its look-ups.
  const QueryItems query = pendingReservesQuery();
  std::optional<int> open;
  try {
    const HttpResponse response = co_await http.get(CompanionReservationsRepository::kReservePath, query);
    CompanionReservationsRepository::ensureSuccess(response.data);
    open = openReservesIn(response.data);
  } catch (...) {
    // The badge keeps its number.
  }
  if (!self || !open || stops != self->stops_ || account != self->generation()) co_return;
  // Compared through count(), not count_: if account 5 had 3 open reserves and account 6 also has
  // 3, the badge went from 0 to 3 and must be announced.
  const int before = self->count();
  self->count_ = *open;
  self->countedGeneration_ = account;
  if (self->count() != before) Q_EMIT self->changed();
}

}  // namespace brivel
