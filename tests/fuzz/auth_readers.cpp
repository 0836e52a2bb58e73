// The account readers on any answers: the user detail, the code request, the current user, the
// panel access and the identities of the store, the driver and the service centre (each request takes the next record; past the
// last record the last answer repeats).
#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readAccount(AuthApi& api) {
  try {
    (void)co_await api.userDetail(QStringLiteral("09120000001"));
  } catch (const HttpError&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  }
  try {
    // The length of the code sent is always one a code field can take.
    const int length = co_await api.requestOtp(QStringLiteral("09120000001"));
    if (length < 3 || length > 8) std::abort();
  } catch (const HttpError&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await api.fetchStoreId();
  } catch (const HttpError&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await api.fetchProviderPanelAccess();
  } catch (const HttpError&) {
  } catch (const ApiException&) {
  } catch (const StateError&) {
  }
  // Identities never fail.
  (void)co_await api.fetchStoreIdentity(7);
  (void)co_await api.fetchDriverIdentity(3);
  (void)co_await api.fetchCompanionIdentity(5);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  const std::unique_ptr<HttpClient> client = fuzz::scriptedClient(answers);
  AuthApi api(*client);

  fuzz::finish(readAccount(api));
  return 0;
}
