/*
 * Holds the state of one role panel and applies answers to it only while they still belong to what
 * the panel shows. load(), select() and the background reads take a Stamp before awaiting and
 * compare it with current() afterwards; load() and select() first move the generation, which makes
 * older answers stale. A QPointer to the session is tested before members are touched after an
 * await, since the session may be deleted meanwhile. Changes become visible through changed(),
 * while clearPanelState() only resets the fields.
 */
#include "app/features/role_panel/data/role_panel_session.h"

#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/network/token_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/features/role_panel/data/role_repository.h"

namespace brivel {

RolePanelSession::RolePanelSession(const RolePanelDescriptor& descriptor, RoleSessionServices services, QObject* parent)
    : descriptor_(descriptor), services_(services) {
  setParent(parent);
}

RolePanelSession::~RolePanelSession() = default;

const std::shared_ptr<RoleRepository>& RolePanelSession::repository() {
  if (!repository_) {
    HttpClient& client = services_.client ? *services_.client : DioClient::instance().httpClient();
    repository_ = RoleRepository::create(descriptor_, client);
  }
  return repository_;
}

// Does not create the repository, so asking before first use gives an empty string.
QString RolePanelSession::lookupInfo() const { return repository_ ? repository_->lookupInfo() : QString(); }

qint64 RolePanelSession::account() const {
  return (services_.tokens ? *services_.tokens : TokenStorage::instance()).accountGeneration();
}

// No membership gives nullopt, which differs from any provider id, so starting or ending acting
// also makes a load's stamp stale.
std::optional<int> RolePanelSession::actingFor() const {
  const ProviderActing& acting = services_.acting ? *services_.acting : ProviderActing::instance();
  if (!acting.membership()) return std::nullopt;
  return acting.membership()->providerId();
}

RolePanelSession::Stamp RolePanelSession::stamp() const { return Stamp{generation(), account(), actingFor()}; }

bool RolePanelSession::current(const Stamp& taken, bool acting) const {
  return generation() == taken.generation && account() == taken.account && (!acting || actingFor() == taken.actingFor);
}

void RolePanelSession::clearPanelState() {
  loading_ = false;
  pendingImages_.reset();
  venueImages_.clear();
  profile_.reset();
  profiles_.clear();
  loaded_ = false;
  error_.reset();
  pendingCount_ = 0;
}

void RolePanelSession::dropLoad(const Stamp& taken) {
  // Another account or another provider acted for: nothing of the answer is kept, but a load that
  // nothing newer replaced must still end, or the gate would wait for it for ever.
  if (generation() != taken.generation || !loading_) return;
  // Only the flag is cleared. After a dropped first load, loaded_ is still false and a plain
  // load() runs again.
  loading_ = false;
  Q_EMIT changed();
}

// An HttpError other than 403 leaves the try block and ends at the general text, while an
// ApiFailure shows its own message.
QString RolePanelSession::loadFailureText(std::exception_ptr failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    if (error.statusCode() == 403) return descriptor_.texts.noAccess;
  } catch (const ApiFailure& error) {
    return error.message();
  } catch (...) {
  }
  return descriptor_.texts.loadFailed;
}

QCoro::Task<void> RolePanelSession::load(bool force) {
  if (loading_ || (loaded_ && !force)) co_return;
  QPointer<RolePanelSession> self(this);
  // The generation moves before the stamp is taken; the other way round this load would find its
  // own answer stale.
  nextGeneration();
  const Stamp taken = stamp();
  loading_ = true;
  error_.reset();
  Q_EMIT changed();

  // The local shared_ptr keeps the repository alive over the awaits even if the session is
  // deleted.
  const std::shared_ptr<RoleRepository> repo = repository();
  std::exception_ptr failure;
  QList<RoleProfile> listed;
  try {
    listed = co_await repo->loadProfiles();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!current(taken, true)) {
    dropLoad(taken);
    co_return;
  }

  std::optional<RoleProfile> chosen;
  bool missing = false;
  if (!failure) {
    const std::optional<int> asked = profileToOpen();
    // Asked for 7 while 5 is shown wants 7; nothing asked wants 5; neither leaves the choice to
    // the first entry.
    const std::optional<qint64> wanted = asked ? std::optional<qint64>(*asked) : profile_ ? std::optional<qint64>(profile_->id) : std::nullopt;
    for (const RoleProfile& p : listed)
      if (wanted && p.id == *wanted) {
        chosen = p;
        break;
      }
    if (!chosen && !listed.isEmpty()) chosen = listed.first();
    // The profile the panel was opened for is not the account's.
    missing = asked && (!chosen || chosen->id != *asked);
  }
  if (!failure && !missing && chosen) {
    RoleProfile plain = *chosen;
    const RoleProfile detailed = co_await repo->withDetail(plain);
    if (!self) co_return;
    // The detail read is a second suspension, so deletion and staleness are checked again.
    if (!current(taken, true)) {
      dropLoad(taken);
      co_return;
    }
    chosen = detailed;
  }

  if (failure || missing) {
    // The old profiles and the profile to open stay as they were, so a later load tries the same
    // one again.
    error_ = failure ? loadFailureText(failure) : descriptor_.texts.loadFailed;
  } else {
    for (RoleProfile& p : listed)
      if (chosen && p.id == chosen->id) p = *chosen;
    profiles_ = listed;
    // An empty list ends here too: no profile, no error, and loaded_ true.
    profile_ = chosen;
    forgetProfileToOpen();
    loaded_ = true;
  }
  loading_ = false;
  Q_EMIT changed();
}

// Returns the detail even when it is stale and only the list update is guarded, so the caller
// checks before using it.
QCoro::Task<RoleProfile> RolePanelSession::withDetail(RoleProfile profile) {
  QPointer<RolePanelSession> self(this);
  const Stamp taken = stamp();
  const std::shared_ptr<RoleRepository> repo = repository();
  const RoleProfile detailed = co_await repo->withDetail(std::move(profile));
  if (self && current(taken, false))
    for (RoleProfile& p : self->profiles_)
      if (p.id == detailed.id) p = detailed;
  co_return RoleProfile(detailed);
}

void RolePanelSession::select(RoleProfile profile) {
  nextGeneration();
  const Stamp taken = stamp();
  // A running load is stale from here on and dropLoad() ignores older generations, so its flag has
  // to be cleared now.
  loading_ = false;
  profile_ = profile;
  pendingCount_ = 0;
  Q_EMIT changed();
  // Neither task is awaited; each checks its own stamp when its answer arrives.
  refreshPending();
  selectDetail(taken, std::move(profile));
}

QCoro::Task<void> RolePanelSession::selectDetail(Stamp taken, RoleProfile profile) {
  QPointer<RolePanelSession> self(this);
  const RoleProfile detailed = co_await withDetail(std::move(profile));
  if (!self || !current(taken, false) || !profile_ || profile_->id != detailed.id) co_return;
  profile_ = detailed;
  Q_EMIT changed();
}

QCoro::Task<void> RolePanelSession::refreshPending() {
  if (!profile_) co_return;
  QPointer<RolePanelSession> self(this);
  const Stamp taken = stamp();
  const qint64 id = profile_->id;
  const quint64 countsSet = pendingSets_;
  const std::shared_ptr<RoleRepository> repo = repository();
  // Empty means the read failed, which is kept apart from a real count of 0.
  std::optional<int> waiting;
  try {
    const QList<RoleReserve> reserves = co_await repo->loadReserves(id, 1);
    int count = 0;
    for (const RoleReserve& r : reserves)
      if (r.canDecide()) ++count;
    waiting = count;
  } catch (...) {
    // The count stays as it was.
  }
  if (!self || !waiting || !current(taken, false) || !profile_ || profile_->id != id) co_return;
  // A count set while this read ran (a page's newer list) is newer than this answer.
  if (self->pendingSets_ != countsSet) co_return;
  setPending(*waiting);
}

void RolePanelSession::setPending(int count) {
  // Counted even when the value is equal: a page confirming 2 must still beat an older recount
  // that says 3.
  ++pendingSets_;
  if (count == pendingCount_) return;
  pendingCount_ = count;
  Q_EMIT changed();
}

QCoro::Task<void> RolePanelSession::ensureServiceImages() {
  if (!profile_) co_return;
  const std::shared_ptr<RoleRepository> repo = repository();
  const qint64 id = profile_->id;
  // The loader works from the captured id, so selecting another profile meanwhile does not change
  // which venue is read.
  VenueServiceImages::Load loader = [repo, id]() -> QCoro::Task<QList<VenueServicePictures>> {
    const QList<RoleService> services = co_await repo->loadServices(id);
    QList<VenueServicePictures> out;
    for (const RoleService& service : services) {
      VenueServicePictures row{service.id, service.pictureUrl, {}};
      for (const RolePackage& package : service.packages) row.packages.append({package.id, package.pictureUrl});
      out.append(row);
    }
    co_return out;
  };
  co_await venueImages_.ensure(id, std::move(loader));
}

}  // namespace brivel
