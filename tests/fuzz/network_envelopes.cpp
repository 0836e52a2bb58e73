// The network readers on any answer: the session tokens, the server's message and the failure
// built from a response, and the paged envelope of the provider panels (one record per page;
// past the last record the last page repeats, which drives the page limit too).
#include <QJsonObject>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/network/token_storage.h"
#include "app/core/utils/state_error.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readAnswer(HttpClient& client) {
  try {
    const HttpResponse response = co_await client.get(QStringLiteral("/api/Account/signin"));
    (void)parseSessionTokens(response.data);
    (void)ApiFailure::messageFromBody(response.data);
    (void)ApiFailure::fromResponse(response).report();
  } catch (const HttpError& error) {
    if (error.response()) (void)ApiFailure::fromResponse(*error.response()).report();
    (void)ApiFailure::fromDio(error).report();
  }
}

QCoro::Task<> readPanels(HttpClient& client) {
  try {
    (void)co_await loadProviderPanels(client, QStringLiteral("Clinic"));
  } catch (const HttpError&) {
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> pages = fuzz::records(data, size);
  static fuzz::ScriptedNetwork network;
  network.setScript(fuzz::inTurn(pages));
  HttpClient client(HttpClientConfig{QUrl(QStringLiteral("https://api.brivel.test")), {}, {}, {}, {}}, &network);

  fuzz::finish(readAnswer(client));
  network.setScript(fuzz::inTurn(pages));
  fuzz::finish(readPanels(client));
  return 0;
}
