/*
 * Decides whether a reserve's in-app call may start, and fills the spec that sets up the shared
 * call page. The page's constructor builds the spec first and hands it to the base class; the spec
 * carries the guard and the call factory as closures, so neither the read nor the call engine
 * starts while it is being built.
 */
#include "app/features/companion/presentation/pages/companion_reserve_call_page.h"

#include "app/core/network/dio_client.h"
#include "app/features/companion/data/companion_reservations_repository.h"
#include "app/features/operator/data/operator_repository.h"

namespace brivel {

// The client is held by reference across the awaits, so it must outlive the coroutine; the id and
// flag are copied into its frame.
QCoro::Task<std::optional<QString>> companionReserveCallBlock(HttpClient& client, qint64 id, bool fromOperator) {
  if (fromOperator) {
    OperatorRepository operators(client);
    const std::optional<OperatorReserveItem> reserve = co_await operators.loadReserve(id);
    if (!reserve) co_return ReserveCallPage::kUnavailable;
    if (reserve->isCancelled) co_return CompanionReserveCallPage::kCancelled;
    if (!reserve->callEndDate.isEmpty()) co_return ReserveCallPage::kEnded;
    if (!reserve->isInAppCall()) co_return CompanionReserveCallPage::kNotInApp;
    co_return std::nullopt;
  }
  // Shared with this coroutine: the repository's look-ups may still answer after a failure.
  const auto reserves = std::make_shared<CompanionReservationsRepository>(client);
  // Declared outside the try so that a throwing read leaves it empty and ends in the same answer
  // as a reserve that was not found.
  std::optional<CompanionReservation> reserve;
  try {
    reserve = co_await reserves->detail(id);
  } catch (...) {
  }
  if (!reserve) co_return ReserveCallPage::kUnavailable;
  if (reserve->isCanceled()) co_return CompanionReserveCallPage::kCancelled;
  if (!reserve->callEndDate.isEmpty()) co_return ReserveCallPage::kEnded;
  if (!reserve->isInAppCall()) co_return CompanionReserveCallPage::kNotInApp;
  co_return std::nullopt;
}

namespace {

ReserveCallPageSpec companionCallSpec(qint64 id, bool video, QString name, bool fromOperator, CompanionReserveCallDeps deps) {
  ReserveCallPageSpec spec;
  spec.title = video ? QStringLiteral("تماس تصویری رزرو") : QStringLiteral("تماس صوتی رزرو");
  spec.peerName = std::move(name);
  spec.backRoute = fromOperator ? QStringLiteral("/operator/reserves") : QStringLiteral("/companion/reserves");
  HttpClient* client = deps.client;
  // Captures by value because the closure outlives this function. A null client is resolved on
  // each run. The lambda is no coroutine itself, so the task it returns does not depend on its
  // captures.
  spec.guard = [client, id, fromOperator] {
    return companionReserveCallBlock(client ? *client : DioClient::instance().httpClient(), id, fromOperator);
  };
  if (deps.makeCall) {
    spec.makeCall = [make = std::move(deps.makeCall), video, id] { return make(video, id); };
  } else {
    spec.makeCall = [client, video, id] {
      ConsultationCallDeps callDeps;
      callDeps.http = client;
      // Only the second id, the reserve's, is filled. The controller is created without a parent
      // here, so whoever calls the factory receives a bare pointer.
      return new ConsultationCallController(video, ConsultationCallIds{{}, id, {}, {}}, callDeps);
    };
  }
  spec.timers = deps.timers;
  spec.navigate = std::move(deps.navigate);
  return spec;
}

}  // namespace

CompanionReserveCallPage::CompanionReserveCallPage(qint64 id, bool video, QString name, bool fromOperator, CompanionReserveCallDeps deps,
                                                   QWidget* parent)
    : ReserveCallPage(companionCallSpec(id, video, std::move(name), fromOperator, std::move(deps)), parent), video_(video) {
  setObjectName(QStringLiteral("companionReserveCallPage"));
}

}  // namespace brivel
