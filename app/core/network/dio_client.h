// The one HTTP client towards the API host. It adds the session's bearer token, the selected
// store and the acting provider to each request, renews the session once for every request
// that meets an expired token, repeats such a request once, and turns every failure into a
// FriendlyDioException with one Persian sentence.
#pragma once

#include <QLatin1StringView>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/shared_task.h"

namespace brivel {

class ProviderActing;
class TokenStorage;

class DioClient {
 public:
  static DioClient& instance();

  // `tokens` and `acting` must outlive the client.
  DioClient(const QUrl& apiBaseUrl, TokenStorage& tokens, ProviderActing& acting);
  ~DioClient();
  DioClient(const DioClient&) = delete;
  DioClient& operator=(const DioClient&) = delete;

  HttpClient& httpClient() { return *httpClient_; }

  const std::optional<QString>& storeId() const { return storeId_; }
  void setStoreId(std::optional<QString> id) { storeId_ = std::move(id); }

  // Runs after a refused request that carried "X-Provider-Id" (the acting-membership refresh).
  static inline std::function<void()> actingForbiddenHook;

  // A stored file path as an address on the file host; null for blank text and for any scheme
  // other than http and https.
  static std::optional<QString> fileUrl(const QString& path);
  static std::optional<QString> fileUrl(const QString& path, const QUrl& fileBase);
  // The same of Latin-1 bytes, read as the text QLatin1StringView makes of them (a reply's ASCII
  // path; bytes of 0x80 and above are not UTF-8 here).
  static std::optional<QString> fileUrl(QLatin1StringView path);
  static std::optional<QString> fileUrl(QLatin1StringView path, const QUrl& fileBase);

 private:
  class SessionInterceptor;
  class FriendlyInterceptor;
  friend class SessionInterceptor;

  QCoro::Task<void> refreshSession();
  // Waits for the one renewal in flight, starting it when there is none.
  QCoro::Task<void> joinRenewal();

  TokenStorage& tokens_;
  ProviderActing& acting_;
  std::unique_ptr<HttpClient> httpClient_;
  std::unique_ptr<HttpClient> renewalClient_;
  std::shared_ptr<SharedTask<void>> renewal_;
  std::optional<QString> storeId_;
  // False once the destructor has begun: what resumes after a wait checks it before it reaches
  // anything of this object.
  std::shared_ptr<bool> alive_;
};

}  // namespace brivel
