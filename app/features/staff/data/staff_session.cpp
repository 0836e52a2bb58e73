/*
 * Holds the signed-in staff member's workplaces and reserves and fills them in two stages: first
 * the workplaces, then one read per role found among them. Each load takes a new generation number
 * and notes the account, and after each stage it checks both before it writes anything, so an
 * answer overtaken by a reset or a change of account is dropped. The derived getters work on the
 * stored lists, and a signal tells listeners when to read them again.
 */
#include "app/features/staff/data/staff_session.h"

#include <QPointer>

#include <vector>

#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/clock.h"
#include "app/features/staff/data/staff_repository.h"

namespace brivel {

namespace {

struct RoleRead {
  QList<StaffReserve> reserves;
  std::exception_ptr failure;
};

// Catches the failure into the result, so one role that fails does not stop the others from being
// collected. The shared pointer is taken by value, which keeps the repository alive for this read
// even if a reset drops the session's own.
QCoro::Task<RoleRead> readRole(std::shared_ptr<StaffRepository> repository, StaffKind kind) {
  RoleRead read;
  try {
    read.reserves = co_await repository->assigned(kind);
  } catch (...) {
    read.failure = std::current_exception();
  }
  co_return read;
}

}  // namespace

StaffSession& StaffSession::instance() {
  static StaffSession session;
  return session;
}

StaffSession::StaffSession(StaffSessionServices services, QObject* parent) : QObject(parent), services_(services) {}

StaffSession::~StaffSession() = default;

HttpClient& StaffSession::client() const { return services_.client ? *services_.client : DioClient::instance().httpClient(); }

const Clock& StaffSession::clock() const { return services_.clock ? *services_.clock : Clock::system(); }

const std::shared_ptr<StaffRepository>& StaffSession::repository() {
  if (!repository_) repository_ = std::make_shared<StaffRepository>(client());
  return repository_;
}

qint64 StaffSession::account() const { return (services_.tokens ? *services_.tokens : TokenStorage::instance()).accountGeneration(); }

// Walks the roles in a fixed order and stops at the first matching workplace, so a role with three
// venues is still listed once and therefore read once.
QList<StaffKind> StaffSession::kinds() const {
  QList<StaffKind> out;
  for (StaffKind kind : {StaffKind::clinic, StaffKind::coach, StaffKind::groomer})
    for (const StaffWorkplace& place : workplaces_)
      if (place.kind == kind) {
        out.append(kind);
        break;
      }
  return out;
}

bool StaffSession::hasOnline() const {
  const QList<StaffKind> k = kinds();
  return k.contains(StaffKind::clinic) || k.contains(StaffKind::coach);
}

int StaffSession::readyCount() const {
  const QDateTime now = clock().now();
  int count = 0;
  for (const StaffReserve& r : reserves_)
    if (r.canComplete(now)) ++count;
  return count;
}

QString StaffSession::centersLabel() const {
  QStringList names;
  for (const StaffWorkplace& place : workplaces_)
    if (!place.name.isEmpty()) names.append(place.name);
  return names.join(QStringLiteral("، "));
}

QList<StaffReserve> StaffSession::of(std::optional<StaffKind> kind) const {
  if (!kind) return reserves_;
  QList<StaffReserve> out;
  for (const StaffReserve& r : reserves_)
    if (r.kind == *kind) out.append(r);
  return out;
}

QCoro::Task<void> StaffSession::load(bool force) {
  // A running load turns away even a forced one; force only overrides an earlier good load.
  if (loading_ || (loaded_ && !force)) co_return;
  QPointer<StaffSession> self(this);
  const quint64 generation = ++generation_;
  const qint64 account = this->account();
  const std::shared_ptr<StaffRepository> repository = this->repository();
  // Only the newest load touches the flags; it also ends the spinner when the account changed
  // under it, so the gate never waits for an answer that will be dropped.
  const auto newest = [&] { return self && generation_ == generation; };
  // The generation test runs first because it also checks that the session still exists; the
  // account is read through this and must not be touched otherwise.
  const auto current = [&] { return newest() && this->account() == account; };
  const auto endStale = [&] {
    if (!newest()) return;
    loading_ = false;
    Q_EMIT changed();
  };
  loading_ = true;
  error_.clear();
  Q_EMIT changed();

  std::exception_ptr failure;
  QList<StaffWorkplace> places;
  try {
    places = co_await repository->workplaces();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!current()) {
    endStale();
    co_return;
  }
  if (failure) {
    // The lists and the loaded flag stay as they were, so a failed refresh leaves the earlier data
    // in place beside the error.
    error_ = staffErrorText(failure);
    loading_ = false;
    Q_EMIT changed();
    co_return;
  }
  QList<StaffWorkplace> kept;
  // Venues the user owns are left out, and so are rows whose id could not be read, which arrive as
  // 0.
  for (const StaffWorkplace& place : places)
    if (!place.isOwner && place.venueId > 0) kept.append(place);
  // Must be stored before the roles are worked out below, since those are derived from this
  // member.
  workplaces_ = kept;

  std::vector<QCoro::Task<RoleRead>> reads;
  const QList<StaffKind> roles = kinds();
  // A QCoro task starts running when it is created, so all the reads are under way before the
  // first one is awaited.
  for (StaffKind kind : roles) reads.push_back(readRole(repository, kind));
  QList<StaffReserve> all;
  std::exception_ptr firstFailure;
  for (QCoro::Task<RoleRead>& read : reads) {
    RoleRead result = co_await std::move(read);
    if (result.failure && !firstFailure) firstFailure = result.failure;
    all.append(result.reserves);
  }
  if (!current()) {
    endStale();
    co_return;
  }
  // Each role's list arrives sorted by itself; joined end to end they need one more sort.
  sortStaffReserves(all);
  reserves_ = all;
  warning_.clear();
  // If the clinic read fails but the trainer read brings three reserves, the desk counts as loaded
  // and shows a warning. With nothing to show, the same failure becomes an error and the next
  // plain load tries again.
  if (firstFailure && reserves_.isEmpty()) error_ = staffErrorText(firstFailure);
  else if (firstFailure) warning_ = staffErrorText(firstFailure);
  loaded_ = error_.isEmpty();
  loading_ = false;
  Q_EMIT changed();
}

void StaffSession::reset() {
  // Makes a load in flight fail its next check, so it can neither write its answer nor clear the
  // loading flag of a load started after this reset.
  ++generation_;
  ++resets_;
  repository_.reset();
  workplaces_.clear();
  reserves_.clear();
  error_.clear();
  warning_.clear();
  loaded_ = false;
  loading_ = false;
  Q_EMIT changed();
}

}  // namespace brivel
