/*
 * Prepares the shared call page for one reserve of a role. roleCallSpec collects the name, routes,
 * timers and two callbacks: one builds the call controller, the other reads the reserve and asks
 * blockOf for a reason to refuse. An empty answer from blockOf means that the call may go ahead.
 */
#include "app/features/role_panel/presentation/role_call_page.h"

#include "app/core/platform/clock.h"
#include "app/features/role_panel/data/role_repository.h"

namespace brivel {

namespace {

// Its own coroutine, with the repository and the clock copied into its frame: the page may go
// while the reserve is read.
QCoro::Task<std::optional<QString>> roleCallBlock(std::shared_ptr<RoleRepository> repository, qint64 id, const Clock* clock) {
  // Stays empty when the read throws, which the check below turns into the unavailable message.
  std::optional<RoleReserve> reserve;
  try {
    reserve = co_await repository->loadReserve(id);
  } catch (...) {
    // Any failure to read: the reserve is not available.
  }
  if (!reserve) co_return ReserveCallPage::kUnavailable;
  co_return RoleCallPage::blockOf(*reserve, (clock ? *clock : Clock::system()).now());
}

ReserveCallPageSpec roleCallSpec(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
                                 RoleCallPageDeps deps) {
  ReserveCallPageSpec spec;
  // The role shell shows the page's title and the way back.
  spec.peerName = std::move(name);
  spec.backRoute = descriptor.root + QStringLiteral("/reserves");
  const ConsultationCallIds ids = RoleCallPage::idsFor(descriptor, id);
  if (deps.makeCall) {
    spec.makeCall = [make = std::move(deps.makeCall), ids] { return make(ids); };
  } else {
    // Read here because repository is moved into the guard below and is null afterwards.
    HttpClient* http = &repository->transport().client();
    spec.makeCall = [http, ids] {
      ConsultationCallDeps callDeps;
      callDeps.http = http;
      return new ConsultationCallController(false, ids, callDeps);
    };
  }
  spec.guard = [repository = std::move(repository), id, clock = deps.clock] { return roleCallBlock(repository, id, clock); };
  spec.timers = deps.timers;
  spec.navigate = std::move(deps.navigate);
  return spec;
}

}  // namespace

RoleCallPage::RoleCallPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
                           RoleCallPageDeps deps, QWidget* parent)
    : ReserveCallPage(roleCallSpec(descriptor, std::move(repository), id, std::move(name), std::move(deps)), parent) {
  setObjectName(QStringLiteral("roleCallPage"));
}

// The order decides the text: an ended reserve that also awaits the owner reports the end, not the
// wait. Too early is what remains when canJoinCall refuses and no other reason matched.
std::optional<QString> RoleCallPage::blockOf(const RoleReserve& r, const QDateTime& now) {
  if (r.mode != kModeOnline || r.status < 1 || r.isCancel) return kNotOpen;
  if (r.callEndDate) return kEnded;
  if (r.ownerDecision == 1) return kWaiting;
  if (r.canJoinCall(now)) return std::nullopt;
  return kEarly;
}

ConsultationCallIds RoleCallPage::idsFor(const RolePanelDescriptor& d, qint64 id) {
  ConsultationCallIds ids;
  // Exactly one of the two ids is filled; every role other than coach uses the clinic one.
  if (d.role == RolePanelRole::coach)
    ids.coachReserveId = id;
  else
    ids.clinicReserveId = id;
  return ids;
}

}  // namespace brivel
