/*
 * Runs a write once and turns an unclear failure into a definite answer by asking the server what
 * it holds. An earlier doubt under the same key is settled first, then the write goes out, and
 * only a failure with unknown outcome leads to the read-back. The caller's doubt record links one
 * try to the next: a failed read-back adds the key, and a later successful one removes it.
 */
#include "app/core/network/settled_write.h"

#include "app/core/network/api_failure.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

bool cancelled(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    return error.type() == HttpErrorType::Cancel;
  } catch (...) {
  }
  return false;
}

}  // namespace

void raiseNotStored(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    if (error.type() != HttpErrorType::AnswerLost) throw;
    // The new error carries no response and keeps the original failure as its inner one.
    const HttpError unsent(HttpErrorType::ConnectionError, error.request(), std::nullopt, error.message(), failure);
    throw FriendlyDioException(unsent, FriendlyDioException::fallbackSentence(unsent));
  } catch (const ApiFailure& api) {
    if (api.kind() != httpErrorTypeName(HttpErrorType::AnswerLost)) throw;
    const QString message = api.message() == kAnswerLostSentence ? QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.") : api.message();
    throw ApiFailure(message, api.method(), api.path(), api.statusCode(), api.body(), httpErrorTypeName(HttpErrorType::ConnectionError));
  }
}

QCoro::Task<std::optional<HttpResponse>> settledWrite(std::function<QCoro::Task<HttpResponse>()> send,
                                                      std::function<QCoro::Task<bool>()> holds, SettledWriteDoubt doubt) {
  // Three outcomes: held, not held, or none when the read itself failed. None must not be taken
  // for "not held", which would allow a second send.
  auto readBack = [&holds]() -> QCoro::Task<std::optional<bool>> {
    try {
      co_return co_await holds();
    } catch (...) {
    }
    co_return std::nullopt;
  };
  if (doubt.doubts && doubt.doubts->contains(doubt.key)) {
    const std::optional<bool> held = co_await readBack();
    if (!held) throw StateError(kWriteOutcomeUnknown);
    // Either answer settles the doubt; a failed read has already thrown and leaves the key in
    // place. When the write is not held, the send below goes ahead.
    doubt.doubts->remove(doubt.key);
    if (*held) co_return std::nullopt;
  }
  std::exception_ptr failure;
  try {
    HttpResponse response = co_await send();
    co_return response;
  } catch (...) {
    // Kept for use after the handler, because co_await is not allowed inside a catch block.
    failure = std::current_exception();
  }
  if (cancelled(failure) || !writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  const std::optional<bool> held = co_await readBack();
  if (!held) {
    if (doubt.doubts) doubt.doubts->insert(doubt.key, doubt.memo);
    throw StateError(kWriteOutcomeUnknown);
  }
  if (!*held) raiseNotStored(failure);
  co_return std::nullopt;
}

}  // namespace brivel
