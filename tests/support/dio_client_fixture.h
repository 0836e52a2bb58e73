// A DioClient of its own over the in-process back end, with an in-memory secure store, for tests
// of repositories and of the client itself.
#pragma once

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel::test {

class DioClientFixture : public BackendFixture {
 protected:
  void SetUp() override {
    // BackendFixture::SetUp starts each test on fresh connections, the shared manager's too.
    BackendFixture::SetUp();
    secure_ = std::make_unique<AppSecureStorage>(store_);
    tokens_ = std::make_unique<TokenStorage>(*secure_);
    client_ = std::make_unique<DioClient>(backend().apiUrl(), *tokens_, acting_);
  }

  // Signs a seed account in and stores its session, then forgets the sign-in request.
  void signInAs(const QString& account, bool withRefresh = true) {
    const SessionTokens session = signIn(account);
    runTask(tokens_->save(session.access, withRefresh ? std::optional(session.refresh) : std::nullopt));
    backend().clearRequestLog();
  }

  HttpClient& http() { return client_->httpClient(); }

  FakeSecureStore store_;
  std::unique_ptr<AppSecureStorage> secure_;
  std::unique_ptr<TokenStorage> tokens_;
  ProviderActing acting_;
  std::unique_ptr<DioClient> client_;
};

}  // namespace brivel::test
