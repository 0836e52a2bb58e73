// The release manifest on any bytes and the signature check on any signature text: only the
// publisher's own signature over exactly these bytes verifies, and whatever verifies reads as a
// release or as none, never as a crash.
#include <sodium.h>

#include <cstdlib>

#include "app/core/app_update/data/app_update_repository.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

struct Keys {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  QString publicText;
};

const Keys& keys() {
  static const Keys k = [] {
    Keys made{};
    if (sodium_init() < 0) std::abort();
    unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(made.publicKey, made.secretKey, seed);
    made.publicText = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(made.publicKey), crypto_sign_PUBLICKEYBYTES).toBase64());
    return made;
  }();
  return k;
}

QString signatureOf(const QByteArray& bytes) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), keys().secretKey);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES).toBase64());
}

void read(const QByteArray& manifest) {
  for (const auto platform : {AppReleasePlatform::windows, AppReleasePlatform::android, AppReleasePlatform::web}) {
    try {
      if (const auto release = AppUpdateRepository::readManifest(manifest, platform)) {
        (void)release->isNewerThan(QStringLiteral("1.0.0"), 1);
        if (!release->url().isValid()) std::abort();
      }
    } catch (const UpdateFormatError&) {
    }
  }
}

}  // namespace

// The first record is the signature text as the file host would send it, the rest the manifest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const qsizetype split = bytes.indexOf('\x1e');
  const QString sent = QString::fromUtf8(split < 0 ? QByteArray() : bytes.left(split));
  const QByteArray manifest = split < 0 ? bytes : bytes.mid(split + 1);

  const QString genuine = signatureOf(manifest);
  // Accepted means it is the publisher's signature over exactly these bytes (Ed25519 with
  // libsodium's canonical checks leaves no second one).
  if (AppUpdateRepository::verifyManifest(manifest, sent, keys().publicText) &&
      QByteArray::fromBase64(sent.trimmed().toLatin1()) != QByteArray::fromBase64(genuine.toLatin1()))
    std::abort();
  if (!AppUpdateRepository::verifyManifest(manifest, genuine, keys().publicText)) std::abort();
  // The key text itself comes from the environment in test builds: any text is refused or used.
  (void)AppUpdateRepository::verifyManifest(manifest, genuine, sent);
  read(manifest);
  return 0;
}
