#include "app/features/companion/data/pansion_settled_write.h"

#include "app/core/network/api_failure.h"

#include "app/core/utils/state_error.h"

namespace brivel {

bool pansionOutcomeUnknown(std::exception_ptr failure) {
  // A request the user cancelled is not settled by reading back.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    if (error.type() == HttpErrorType::Cancel) return false;
  } catch (...) {
  }
  return writeOutcomeUnknown(failure);
}

QCoro::Task<std::optional<HttpResponse>> sendSettled(QCoro::Task<HttpResponse> send, std::function<QCoro::Task<bool>()> stored) {
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<HttpResponse>()> sent = [&send]() { return std::move(send); };
  co_return co_await settledWrite(std::move(sent), std::move(stored));
}

}  // namespace brivel
