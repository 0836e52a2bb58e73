// The stand-in back end, started on loopback, with a client signed in as one of its seed
// accounts: what the benchmarks that drive pages over real HTTP stand on.
#pragma once

#include <QString>

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "backend/dev_backend.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel::bench {

class SignedInBackend {
 public:
  explicit SignedInBackend(const QString& account) {
    if (!backend.start()) return;
    client = std::make_unique<DioClient>(backend.apiUrl(), tokens, acting);
    const auto session = backend.issueTokens(account);
    test::runTask(tokens.save(session.access, session.refresh));
  }

  // False when the back end could not listen.
  bool started() const { return client != nullptr; }
  // Every GET of `path` answers `json` (a list larger than the seeds hold).
  void serve(const QString& path, QByteArray json) {
    backend::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.status = 200;
    rule.body = std::move(json);
    rule.contentType = QByteArrayLiteral("application/json");
    backend.addFault(rule);
  }

  backend::DevBackend backend;
  test::FakeSecureStore store;
  AppSecureStorage secure{store};
  TokenStorage tokens{secure};
  ProviderActing acting;
  std::unique_ptr<DioClient> client;
};

}  // namespace brivel::bench
