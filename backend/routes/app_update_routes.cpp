// The file host's releases for the update check (see app_update_routes.h).
#include "backend/routes/app_update_routes.h"

#include "backend/envelope.h"
#include "backend/routes/routes.h"
#include "backend/tools/update_test_key.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sodium.h>

namespace brivel::backend {
namespace {

// Serves an update manifest, its detached signature and an installer, and lets one stored release
// name decide which of them is faulty. setDevRelease writes that name among the state's files and
// devRelease reads it back on each request. A file put under one of the three release paths
// replaces the generated one. The manifest and signature routes both take their bytes from
// manifestFor, so the signature fits the manifest unless the chosen release is meant to break it.
constexpr char kReleaseKey[] = "__dev/release";
// 1,572,864 bytes. The cut size below is 614,400 and has to stay smaller, or the truncated release
// would be complete.
constexpr qsizetype kInstallerSize = 3 * 512 * 1024;
constexpr qsizetype kTruncatedSize = 600 * 1024;

// One table for both directions, so a name that is written can be read back. A new DevRelease
// value needs a row here: without one its name is empty, and once stored it would read back as
// Current.
const QList<QPair<DevRelease, QString>>& names() {
  static const QList<QPair<DevRelease, QString>> list{
      {DevRelease::Current, QStringLiteral("current")},
      {DevRelease::Newer, QStringLiteral("newer")},
      {DevRelease::Forced, QStringLiteral("forced")},
      {DevRelease::BadSignature, QStringLiteral("bad-signature")},
      {DevRelease::WrongDigest, QStringLiteral("wrong-digest")},
      {DevRelease::Truncated, QStringLiteral("truncated")},
  };
  return list;
}

QByteArray manifestFor(RouteContext& ctx) {
  // A put manifest is returned byte for byte. A generated one uses the origin of the request, so
  // the installer address points to the host and port the client has just reached.
  if (const auto put = ctx.state().files.get(QLatin1String(kDevManifestPath))) return put->data;
  return devReleaseManifest(devRelease(ctx.state()), ctx.request().origin().toString());
}

}  // namespace

QString devReleaseName(DevRelease release) {
  for (const auto& [value, name] : names())
    if (value == release) return name;
  return {};
}

std::optional<DevRelease> devReleaseFromName(const QString& name) {
  // Surrounding spaces and letter case do not matter, so " Forced " finds Forced. An empty or
  // unknown name gives no value, and the caller picks the fallback.
  for (const auto& [value, text] : names())
    if (text.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

// The macro has to expand to a string literal, since QStringLiteral takes nothing else. The build
// number below is a plain integer.
QString devInstalledVersion() { return QStringLiteral(BRIVEL_APP_VERSION); }
int devInstalledBuild() { return BRIVEL_APP_BUILD; }

QString devNewerVersion() {
  QStringList parts = devInstalledVersion().split(QLatin1Char('.'));
  while (parts.size() < 3) parts << QStringLiteral("0");
  // Counts up as a number, not as text: "1.4.9" becomes "1.4.10". A version of two parts has been
  // padded by now, so "1.4" becomes "1.4.1".
  parts[2] = QString::number(parts[2].toInt() + 1);
  return parts.join(QLatin1Char('.'));
}

QString devUpdatePublicKey() { return QString::fromLatin1(update_test_key::kPublicKeyBase64); }

QByteArray signWithDevUpdateKey(const QByteArray& bytes) {
  // libsodium has to be initialised before use. The static does it once, and the result is 1
  // rather than 0 if other code was first, hence the test for not negative.
  static const bool ready = sodium_init() >= 0;
  Q_ASSERT(ready);
  unsigned char signature[crypto_sign_BYTES];
  // The length pointer may be null because a detached signature always has crypto_sign_BYTES
  // bytes. These 64 bytes become 88 characters of Base64.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), update_test_key::kSecretKey);
  return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64();
}

const QByteArray& devInstaller() {
  // Built on first use and kept, so later calls return a reference to the same bytes.
  static const QByteArray installer = [] {
    QByteArray bytes("MZ");
    bytes.reserve(kInstallerSize);
    // Deterministic filler, so the digest is the same on every run.
    quint32 x = 0x2545F491u;
    while (bytes.size() < kInstallerSize) {
      // A xorshift step. The order of the three shifts defines the sequence, and the state must
      // not start at 0, because it would then stay 0.
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      bytes.append(char(x & 0xFF));
    }
    return bytes;
  }();
  return installer;
}

QString devInstallerSha256() {
  // Hashes the complete installer on each call, also for the truncated release.
  return QString::fromLatin1(QCryptographicHash::hash(devInstaller(), QCryptographicHash::Sha256).toHex());
}

void setDevRelease(BackendState& state, DevRelease release) {
  // Keeping the choice among the state's files ties it to the life of that state instead of to the
  // process.
  state.files.put(QLatin1String(kReleaseKey), devReleaseName(release).toUtf8(), "text/plain");
}

DevRelease devRelease(const BackendState& state) {
  // A stored choice goes before the environment variable. A name that is not in the table counts
  // as Current in either place.
  if (const auto chosen = state.files.get(QLatin1String(kReleaseKey)))
    return devReleaseFromName(QString::fromUtf8(chosen->data)).value_or(DevRelease::Current);
  // The demo picks its release when it starts the back end.
  return devReleaseFromName(qEnvironmentVariable("BRIVEL_DEV_RELEASE")).value_or(DevRelease::Current);
}

QByteArray devReleaseManifest(DevRelease release, const QString& fileOrigin) {
  const bool current = release == DevRelease::Current;
  QString digest = devInstallerSha256();
  // Swaps the first digit for another hexadecimal one, so "3f..." becomes "0f..." and "0a..."
  // becomes "1a...". The digest keeps its length and form and fails only when compared.
  if (release == DevRelease::WrongDigest) digest[0] = digest[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  // The build number is the installed one in every release, so a newer release differs by its
  // version alone. For Forced the minimum equals the latest version, which puts the installed one
  // below it.
  const QJsonObject windows{
      {QStringLiteral("latestVersion"), current ? devInstalledVersion() : devNewerVersion()},
      {QStringLiteral("latestBuild"), devInstalledBuild()},
      {QStringLiteral("minimumVersion"), release == DevRelease::Forced ? devNewerVersion() : QStringLiteral("1.0.0")},
      {QStringLiteral("minimumBuild"), 0},
      {QStringLiteral("url"), fileOrigin + QStringLiteral("/StaticFile/") + QLatin1String(kDevInstallerPath)},
      {QStringLiteral("sha256"), digest},
      {QStringLiteral("releaseNotes"),
       QJsonArray{QStringLiteral("نمایش سریعتر نوبتها"), QStringLiteral("رفع خطای ذخیره پروفایل"),
                  QStringLiteral("اعلانهای دقیقتر")}},
  };
  const QJsonObject manifest{
      {QStringLiteral("enabled"), true},
      {QStringLiteral("platforms"), QJsonObject{{QStringLiteral("windows"), windows}}},
  };
  // QJsonObject keeps its keys sorted, so the same release and origin give the same bytes each
  // time. The signature route depends on this, because it builds the manifest anew.
  return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

void registerAppUpdateRoutes(const Routes& routes) {
  routes.file.get(
      QStringLiteral("/StaticFile/releases/provider/app-version.json"),
      [](RouteContext& ctx) { return HttpResponse::bytes(200, manifestFor(ctx), "application/json; charset=utf-8"); },
      Access::Public);
  routes.file.get(
      QStringLiteral("/StaticFile/releases/provider/app-version.json.sig"),
      [](RouteContext& ctx) {
        // A put signature is served as it stands, whatever manifest is being served.
        if (const auto put = ctx.state().files.get(QLatin1String(kDevSignaturePath)))
          return HttpResponse::bytes(200, put->data, "text/plain");
        // Signs what the manifest route would serve, including a manifest that was put. The
        // variable is a copy, so the newline added below reaches the signature only.
        QByteArray signed_ = manifestFor(ctx);
        // One changed byte is enough for the signature to name other bytes than those served.
        if (devRelease(ctx.state()) == DevRelease::BadSignature) signed_.append('\n');
        return HttpResponse::bytes(200, signWithDevUpdateKey(signed_) + "\n", "text/plain");
      },
      Access::Public);
  routes.file.get(
      QStringLiteral("/StaticFile/releases/provider/BrivelProviderSetup.exe"),
      [](RouteContext& ctx) {
        // A put installer is sent complete and with its own content type, even while the truncated
        // release is chosen.
        if (const auto put = ctx.state().files.get(QLatin1String(kDevInstallerPath)))
          return HttpResponse::bytes(200, put->data, put->contentType);
        const bool truncated = devRelease(ctx.state()) == DevRelease::Truncated;
        // The short body still goes out with status 200, and the manifest names the digest of the
        // full file. The client can therefore notice the cut by comparing digests.
        return HttpResponse::bytes(200, truncated ? devInstaller().left(kTruncatedSize) : devInstaller(),
                                   "application/octet-stream");
      },
      Access::Public);
  // The demo's switch between releases while it runs; a reset goes back to the current release.
  routes.file.post(
      QStringLiteral("/__control/release"),
      [](RouteContext& ctx) {
        // Tested first, so a caller from another machine is refused before the body is looked at.
        if (!ctx.request().peer.isLoopback()) return failure(403, QStringLiteral("loopback only"));
        // A missing "release" reads as an empty string, matches no name and ends in the 400 below.
        const auto release = devReleaseFromName(ctx.body().value(QStringLiteral("release")).toString());
        if (!release) return failure(400, QStringLiteral("\"release\" is one of current, newer, forced, bad-signature, wrong-digest, truncated"));
        setDevRelease(ctx.state(), *release);
        return ok(QJsonObject{{QStringLiteral("release"), devReleaseName(*release)}});
      },
      Access::Public);
}

}  // namespace brivel::backend
