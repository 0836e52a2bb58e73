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
  std::exception_ptr failure;
  try {
    HttpResponse response = co_await std::move(send);
    co_return response;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!pansionOutcomeUnknown(failure)) std::rethrow_exception(failure);
  bool held = false;
  std::exception_ptr unread;
  try {
    held = co_await stored();
  } catch (...) {
    unread = std::current_exception();
  }
  if (unread) throw StateError(kPansionOutcomeUnknown);
  if (!held) std::rethrow_exception(failure);
  co_return std::nullopt;
}

}  // namespace brivel
