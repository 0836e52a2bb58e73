// The seller's store readers on any answers: the store record, its envelope check and the shell's
// identity of a store record; then the repository over scripted answers (the read with its
// picture look-ups, and an update over what was read) and the shell's identity read.
//
// Every record answers the requests in turn (see fuzz_support.h); the first record's body is
// also read by the pure readers (JSON elements as a list).
#include <QJsonArray>

#include <cmath>
#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/dashboard/data/seller_shell_repository.h"
#include "app/features/store/data/store_repository.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void checkStore(const StoreModel& store) {
  // A point is a real one or none: never half of one, never a made-up coordinate.
  if (store.latitude.has_value() != store.longitude.has_value()) std::abort();
  if (store.latitude && (!std::isfinite(*store.latitude) || !std::isfinite(*store.longitude))) std::abort();
  if (store.toString().isEmpty()) std::abort();
  // What is written reads back the same.
  if (StoreModel::parseJson(store.toJson()) != store) std::abort();
}

void readPure(const QJsonValue& value) {
  const QJsonObject map = value.toObject();
  checkStore(StoreModel::parseJson(map));
  try {
    StoreRepository::throwIfFailed(value);
    if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) std::abort();
  } catch (const ApiException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  (void)SellerShellRepository::identityOf(map);
  (void)SellerShellRepository::storeIdOf(map, QStringLiteral("12"));
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readRepository(HttpClient& client) {
  StoreRepository repository(client, QUrl(QStringLiteral("https://files.brivel.test")));
  try {
    const StoreModel store = co_await repository.getStore();
    checkStore(store);
    const QJsonObject body = repository.updatePayload(store, 30, true);
    if (body.contains(QLatin1StringView("location")) && !store.hasLocation()) std::abort();
    co_await repository.updateStore(store, 30, true);
  } catch (const ApiException&) {
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const std::exception&) {
  }
  SellerShellRepository shell(client, [] { return std::optional<QString>(QStringLiteral("501")); });
  try {
    (void)co_await shell.loadIdentity();
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::answerFrom(answers.value(0)).body)) {
    for (const QJsonValue& value : *values) readPure(value);
  }
  fuzz::finish(readRepository(*fuzz::scriptedClient(answers)));
  return 0;
}
