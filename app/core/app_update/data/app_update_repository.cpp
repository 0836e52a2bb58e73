/*
 * fetchRelease drives the rest: it asks the key source first, downloads manifest and signature one
 * after the other through bytes, and only after verifyManifest accepts them passes the same byte
 * array to readManifest. On this path, JSON with an unverified signature is therefore never
 * parsed. The two static helpers need neither a client nor any state of the object. An unsupported
 * platform gives an empty result before the key is even looked at.
 */
#include "app/core/app_update/data/app_update_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <sodium.h>

#include "app/core/app_update/data/update_public_key.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/network/app_config.h"
#include "app/core/platform/clock.h"

namespace brivel {
namespace {

HttpClientConfig ownClientConfig() {
  // No base address, no authorisation, no interceptors: the file host is public.
  HttpClientConfig config;
  config.connectTimeout = std::chrono::seconds(8);
  config.sendTimeout = std::chrono::seconds(8);
  config.receiveTimeout = std::chrono::seconds(8);
  return config;
}

// Surrounding whitespace is trimmed, so a signature file that ends in a newline still decodes. Any
// other character outside the alphabet fails the whole text, where Qt's default would skip it.
std::optional<QByteArray> strictBase64(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                      QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

}  // namespace

// An empty address or function in the options selects the default here, while a null clock is
// resolved at each request in bytes. The clock is held as a plain pointer, so a caller who passes
// one must keep it alive as long as the repository.
AppUpdateRepository::AppUpdateRepository(AppUpdateRepositoryOptions options)
    : fileBaseUrl_(options.fileBaseUrl.isEmpty() ? AppConfig::fileBaseUrl() : options.fileBaseUrl),
      keySource_(options.keySource ? std::move(options.keySource) : UpdateKeySource(builtInUpdatePublicKey)),
      clock_(options.clock),
      client_(ownClientConfig()) {}

bool AppUpdateRepository::verifyManifest(const QByteArray& manifestBytes, const QString& signatureText,
                                         const QString& publicKeyText) {
  // sodium_init returns 1 when the library is already set up, hence the test for 0 or more. It
  // runs once per process, and a failure is remembered: every later verification then answers
  // false.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return false;
  const auto signature = strictBase64(signatureText);
  const auto key = strictBase64(publicKeyText);
  // The lengths must be checked before the call below, which gets bare pointers and reads a fixed
  // number of bytes from each, whatever the arrays hold.
  if (!signature || !key || signature->size() != crypto_sign_BYTES || key->size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                     reinterpret_cast<const unsigned char*>(manifestBytes.constData()),
                                     static_cast<unsigned long long>(manifestBytes.size()),
                                     reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

QCoro::Task<QByteArray> AppUpdateRepository::bytes(QString path) {
  // The paths passed in begin with a slash, so trailing slashes of the base are dropped: "host//"
  // and "/StaticFile" join as "host/StaticFile".
  QString base = fileBaseUrl_.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  HttpRequestOptions request;
  request.path = base + path;
  // A fresh address every time, so no cache on the way answers with an old copy.
  const Clock& clock = clock_ ? *clock_ : Clock::system();
  request.query = {{QStringLiteral("_"), QString::number(clock.now().toMSecsSinceEpoch())}};
  request.headers.set(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
  // The raw body is returned, not decoded text, because the signature covers the exact bytes and
  // any re-encoding could break it.
  const HttpResponse response = co_await client_.fetch(std::move(request));
  co_return response.rawBody;
}

QCoro::Task<std::optional<AppRelease>> AppUpdateRepository::fetchRelease(AppReleasePlatform platform) {
  if (platform == AppReleasePlatform::unsupported) co_return std::nullopt;

  // Without a key nothing could be verified: nothing is fetched either (the gate re-checks a
  // failed check every minute and on every activation).
  const QString key = keySource_().trimmed();
  if (key.isEmpty()) throw UpdateFormatError(QStringLiteral("کلید بررسی امضای فایل نسخه موجود نیست."));
  // Two separate requests: a manifest and signature from different releases fail the check below
  // and end in an error.
  const QByteArray manifest = co_await bytes(QString::fromLatin1(kManifestPath));
  const QByteArray signature = co_await bytes(QString::fromLatin1(kSignaturePath));
  if (!verifyManifest(manifest, QString::fromUtf8(signature), key))
    throw UpdateFormatError(QStringLiteral("امضای فایل نسخه معتبر نیست."));
  co_return readManifest(manifest, platform);
}

std::optional<AppRelease> AppUpdateRepository::readManifest(const QByteArray& manifest, AppReleasePlatform platform) {
  // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
  // next chunk. The conversion runs when the result is assigned to the QString, so hasError must
  // be asked after that.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(manifest);
  if (utf8.hasError()) throw UpdateFormatError(QStringLiteral("Release manifest is not UTF-8."));
  // Inside a list, so a bare value ("1.0.37", null, 42) parses too: valid JSON, but no release.
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &parseError);
  // The size test catches what the added brackets would let through: empty input becomes "[]" with
  // no element, and "1,2" becomes a list of two.
  if (parseError.error != QJsonParseError::NoError || document.array().size() != 1)
    throw UpdateFormatError(QStringLiteral("Release manifest is not JSON: %1").arg(parseError.errorString()));
  const QJsonValue top = document.array().first();
  if (!top.isObject()) return std::nullopt;
  return AppRelease::fromManifest(top.toObject(), platform);
}

}  // namespace brivel
