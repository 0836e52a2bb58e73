// The manifest and its signature over real HTTP from the stand-in file host, and the signature
// check over the exact bytes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/app_update/data/app_update_repository.h"
#include "app/core/app_update/data/update_public_key.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/network/http/http_types.h"
#include "backend/routes/app_update_routes.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using backend::DevRelease;

// Signs one manifest once, then varies the bytes, the signature or the key one at a time, so each
// refusal has a single cause.
TEST(AppUpdateRepository, SignatureCoversTheExactBytes) {
  // The line break is a separate literal joined to the raw string. It is part of the signed bytes,
  // and the cases that change or remove line endings depend on it.
  const QByteArray manifest = R"({"platforms": {"windows": {"latestVersion": "1.0.37"}}})" "\n";
  const QString signature = QString::fromLatin1(backend::signWithDevUpdateKey(manifest));
  const QString key = backend::devUpdatePublicKey();
  // As long as a real key, so its length cannot be the reason for the refusal.
  const QByteArray otherKey = QByteArray(32, '\x07').toBase64();

  QByteArray oneByte = manifest;
  // The only 7 in the text is the last digit of the version, so 1.0.37 becomes 1.0.38 and the JSON
  // stays valid.
  oneByte[oneByte.indexOf('7')] = '8';
  QByteArray crlf = manifest;
  crlf.replace("\n", "\r\n");
  // The same JSON value with other whitespace. It must fail, because the signature is checked over
  // the received bytes and not over a parsed and rewritten document.
  const QByteArray reindented = QJsonDocument::fromJson(manifest).toJson(QJsonDocument::Indented);
  // Decoded so that the length cases can cut it to 63 bytes or extend it to 65 and encode it
  // again; both remain valid Base64.
  const QByteArray signatureBytes = QByteArray::fromBase64(signature.toLatin1());

  struct Case {
    const char* what;
    QByteArray bytes;
    QString signature;
    QString key;
    bool valid;
  };
  // Whitespace is forgiven only around the signature text. In the manifest each byte counts, down
  // to the last line break.
  const Case cases[] = {
      {"as signed", manifest, signature, key, true},
      {"signature with a trailing line break and spaces", manifest, QStringLiteral("  ") + signature + QStringLiteral("\r\n"), key, true},
      {"one byte changed", oneByte, signature, key, false},
      {"line endings changed", crlf, signature, key, false},
      {"re-indented", reindented, signature, key, false},
      {"trailing line break removed", manifest.chopped(1), signature, key, false},
      {"another key", manifest, signature, QString::fromLatin1(otherKey), false},
      {"signature of 63 bytes", manifest, QString::fromLatin1(signatureBytes.left(63).toBase64()), key, false},
      {"signature of 65 bytes", manifest, QString::fromLatin1((signatureBytes + 'x').toBase64()), key, false},
      {"key of 31 bytes", manifest, signature, QString::fromLatin1(QByteArray::fromBase64(key.toLatin1()).left(31).toBase64()), false},
      {"signature not Base64", manifest, QStringLiteral("not*base64!"), key, false},
      {"empty key", manifest, signature, QString(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppUpdateRepository::verifyManifest(c.bytes, c.signature, c.key), c.valid) << c.what;
}

// Only builds for the tests and the demo take a key from the environment; a shipped build keeps
// the key it was built with whatever the environment says.
TEST(AppUpdateRepository, TheEnvironmentKeyIsTakenOnlyWhereTheBuildAllowsIt) {
  // Kept so that the process environment can be put back for the tests that follow. An unset
  // variable and an empty one both read as empty here, and both end up unset.
  const QByteArray saved = qgetenv("BRIVEL_UPDATE_PUBLIC_KEY");
  // The surrounding spaces are deliberate: the key has to come back trimmed.
  qputenv("BRIVEL_UPDATE_PUBLIC_KEY", " " + backend::devUpdatePublicKey().toLatin1() + " ");
  const QString key = builtInUpdatePublicKey();
  qunsetenv("BRIVEL_UPDATE_PUBLIC_KEY");
  // Read after the variable is removed; before that, a build that accepts the environment key
  // would return the test key here too.
  const QString builtIn = builtInUpdatePublicKey();
  if (!saved.isEmpty()) qputenv("BRIVEL_UPDATE_PUBLIC_KEY", saved);
  // The expectation depends on the build: the test key where it is allowed, and the unchanged
  // built-in key elsewhere.
  EXPECT_EQ(key, testUpdateKeyAllowed() ? backend::devUpdatePublicKey() : builtIn);
}

class AppUpdateRepositoryHttp : public test::BackendFixture {
 protected:
  // Each call gives an independent repository that keeps a pointer to the fixture's clock, so it
  // must not outlive the test.
  AppUpdateRepository repository(UpdateKeySource key = &backend::devUpdatePublicKey) {
    AppUpdateRepositoryOptions options;
    options.fileBaseUrl = backend().fileUrl();
    options.keySource = std::move(key);
    options.clock = &clock;
    return AppUpdateRepository(options);
  }
  QList<backend::LoggedRequest> fileRequests() const {
    QList<backend::LoggedRequest> file;
    // Keeps the order of arrival, which the tests index into, and drops requests made to other
    // origins.
    for (const auto& entry : backend().requestLog())
      if (entry.origin == backend::Origin::File) file << entry;
    return file;
  }
  // Serves exactly `bytes` as the manifest, with a valid signature over them.
  static void publish(const QByteArray& bytes) {
    // Being static, it can be called from the lambdas in the case table, which capture nothing.
    backend().files().put(QLatin1String(backend::kDevManifestPath), bytes);
  }

  test::ManualClock clock;
};

TEST_F(AppUpdateRepositoryHttp, ReadsTheSignedReleaseWithFreshAddressesManifestFirst) {
  backend::setDevRelease(backend().state(), DevRelease::Newer);
  // The same repository serves both fetches, so the second address has to be made anew for the
  // call and not once per object.
  AppUpdateRepository repo = repository();
  const auto first = test::runTask(repo.fetchRelease(AppReleasePlatform::windows));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->latestVersion(), backend::devNewerVersion());
  EXPECT_EQ(first->sha256(), backend::devInstallerSha256());
  EXPECT_EQ(first->releaseNotes().size(), 3);
  // One millisecond is enough, because the `_` value is the clock's time in milliseconds.
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(test::runTask(repo.fetchRelease(AppReleasePlatform::windows)));

  const auto requests = fileRequests();
  // Two fetches of two files each: entries 0 and 1 are the first manifest and signature, 2 and 3
  // the second pair.
  ASSERT_EQ(requests.size(), 4);
  EXPECT_EQ(requests[0].path, QStringLiteral("/StaticFile/releases/provider/app-version.json"));
  EXPECT_EQ(requests[1].path, QStringLiteral("/StaticFile/releases/provider/app-version.json.sig"));
  // Taken after the advance, so the first fetch carries `now - 1` and the second `now`.
  const qint64 now = clock.now().toMSecsSinceEpoch();
  EXPECT_EQ(requests[0].queryValue(QStringLiteral("_")), QString::number(now - 1));
  EXPECT_EQ(requests[2].queryValue(QStringLiteral("_")), QString::number(now));
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    // The files are public; a user's credentials must not be sent along with these requests.
    EXPECT_TRUE(request.header("Authorization").isEmpty());
  }
}

TEST_F(AppUpdateRepositoryHttp, UnverifiableManifestsFailAsFormatErrors) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    UpdateKeySource key;
    int requests;  // files fetched before the refusal
  };
  // A key of blanks counts as empty and is refused before anything is fetched, hence 0. The other
  // rows need both files, hence 2. The last three rows carry a valid signature, so it is the
  // content that fails there, after the signature check has passed.
  const Case cases[] = {
      {"bad signature", [] { backend::setDevRelease(backend().state(), DevRelease::BadSignature); }, &backend::devUpdatePublicKey, 2},
      {"empty key", [] { backend::setDevRelease(backend().state(), DevRelease::Newer); }, [] { return QStringLiteral("  "); }, 0},
      {"signed text that is not JSON", [] { publish("{\"platforms\": "); }, &backend::devUpdatePublicKey, 2},
      {"signed text of two values", [] { publish("1, 2"); }, &backend::devUpdatePublicKey, 2},
      {"signed bytes that are not UTF-8", [] { publish("{\"title\": \"\xff\xfe\"}"); }, &backend::devUpdatePublicKey, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the log for the count below and comes before arrange(), which sets the release or the
    // manifest.
    backend().reset();
    c.arrange();
    AppUpdateRepository repo = repository(c.key);
    EXPECT_THROW(test::runTask(repo.fetchRelease(AppReleasePlatform::windows)), UpdateFormatError);
    EXPECT_EQ(fileRequests().size(), c.requests);
  }
}

TEST_F(AppUpdateRepositoryHttp, SignedManifestsWithNothingUsableGiveNoRelease) {
  // All of these are properly signed, so the result is an empty one and not an error: JSON that is
  // not an object, a manifest switched off, and a release whose ftp address cannot be used
  // although its version is high.
  for (const QByteArray& bytes : {QByteArray("[1, 2]"), QByteArray(R"("1.0.37")"), QByteArray("null"), QByteArray(" 42\n"),
                                  QByteArray(R"({"enabled": false, "platforms": {}})"),
                                  QByteArray(R"({"platforms": {"windows": {"latestVersion": "9.0.0", "url": "ftp://x/y.exe"}}})")}) {
    publish(bytes);
    AppUpdateRepository repo = repository();
    EXPECT_FALSE(test::runTask(repo.fetchRelease(AppReleasePlatform::windows))) << bytes.constData();
  }
  // The loop above has fetched files; the last expectation is about the next call alone.
  backend().clearRequestLog();
  AppUpdateRepository repo = repository();
  // With no release possible for the platform, the answer comes without a request.
  EXPECT_FALSE(test::runTask(repo.fetchRelease(AppReleasePlatform::unsupported)));
  EXPECT_TRUE(fileRequests().isEmpty());
}

TEST_F(AppUpdateRepositoryHttp, TransportFailuresAndErrorStatusesReachTheCallerAsTheyAre) {
  backend::FaultRule missing;
  // Only the signature is missing; the manifest is still served. The failure must arrive as an
  // HttpError and not turn into a format error, so that callers can tell a transport problem from
  // an unverifiable manifest.
  missing.path = QStringLiteral("/StaticFile/releases/provider/app-version.json.sig");
  missing.status = 404;
  backend().addFault(missing);
  AppUpdateRepository repo = repository();
  // Caught by hand, because the type and the status of the error are examined and not only its
  // class.
  try {
    test::runTask(repo.fetchRelease(AppReleasePlatform::windows));
    FAIL() << "no error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.type(), HttpErrorType::BadResponse);
    EXPECT_EQ(error.statusCode(), 404);
  }
}

}  // namespace
}  // namespace brivel
