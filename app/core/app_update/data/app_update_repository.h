// Fetches the release manifest and its detached signature from the file host, verifies the
// signature over the manifest's exact bytes and reads the release offered to a platform.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "app/core/app_update/domain/app_release.h"
#include "app/core/network/http/http_client.h"

namespace brivel {

class Clock;

// Yields the verification key as Base64 text.
using UpdateKeySource = std::function<QString()>;

struct AppUpdateRepositoryOptions {
  QUrl fileBaseUrl;            // empty: AppConfig::fileBaseUrl()
  UpdateKeySource keySource;   // empty: builtInUpdatePublicKey
  Clock* clock = nullptr;      // for the cache-busting parameter; null: the system clock
};

class AppUpdateRepository {
 public:
  static constexpr char kManifestPath[] = "/StaticFile/releases/provider/app-version.json";
  static constexpr char kSignaturePath[] = "/StaticFile/releases/provider/app-version.json.sig";

  explicit AppUpdateRepository(AppUpdateRepositoryOptions options = {});

  // The release offered to `platform`; none when there is nothing to offer. Transport failures
  // and error statuses travel as HttpError; a missing key, a signature that does not verify and
  // a manifest that does not parse as UpdateFormatError.
  QCoro::Task<std::optional<AppRelease>> fetchRelease(AppReleasePlatform platform);

  // The Ed25519 signature (Base64, 64 bytes) over exactly `manifestBytes` with the key (Base64,
  // 32 bytes); false for anything that does not decode or verify.
  static bool verifyManifest(const QByteArray& manifestBytes, const QString& signatureText, const QString& publicKeyText);
  // The release offered to `platform` in verified manifest bytes; UpdateFormatError for bytes
  // that are not UTF-8 JSON.
  static std::optional<AppRelease> readManifest(const QByteArray& manifestBytes, AppReleasePlatform platform);

 private:
  QCoro::Task<QByteArray> bytes(QString path);

  QUrl fileBaseUrl_;
  UpdateKeySource keySource_;
  Clock* clock_;
  HttpClient client_;
};

}  // namespace brivel
