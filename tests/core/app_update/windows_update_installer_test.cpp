// Downloading the installer over real HTTP from the stand-in file host: the checks on size,
// leading bytes, digest and address, and that no partial file ever stays behind.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/app_update/data/windows_update_installer.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/network/http/http_types.h"
#include "app/core/platform/process_launcher.h"
#include "backend/routes/app_update_routes.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_process_launcher.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

QString sha256Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Keeps the start of the sample installer, with its leading bytes, and cuts or pads it to exactly
// the wanted size. That lets a test move the size across the limit while the other checks still
// pass.
QByteArray installerOfSize(qsizetype size) {
  QByteArray bytes = backend::devInstaller().left(size);
  while (bytes.size() < size) bytes.append('\x5a');
  return bytes;
}

// Each test downloads from a real local server into its own temporary folder. The options are set
// up for success, and a test changes just the one it is about.
class WindowsUpdateInstallerHttp : public test::BackendFixture {
 protected:
  void SetUp() override {
    test::BackendFixture::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no download can start without
    // a folder.
    ASSERT_TRUE(folder.isValid());
    options.download.folder = folder.path();
    // The local server speaks plain HTTP, which is refused unless this is on.
    options.download.allowLoopbackHttp = true;
    options.launcher = &launcher;
    // An empty list turns the signer check off, so the launcher stays unused until a test names a
    // signer.
    options.signerThumbprints = QStringList();
  }

  QUrl installerUrl(const QString& name = QStringLiteral("BrivelProviderSetup.exe")) const {
    return file(QStringLiteral("/StaticFile/releases/provider/") + name);
  }
  // The store's names lack the /StaticFile/ prefix that installerUrl puts in front. Both must keep
  // the same folder, or the download would not find what was served.
  void serve(const QString& name, const QByteArray& bytes, const QByteArray& type = "application/octet-stream") {
    backend().files().put(QStringLiteral("releases/provider/") + name, bytes, type);
  }
  // Hidden files are listed too, so a partial file with a leading dot would not go unnoticed.
  QStringList leftInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
  // Counts the requests whose path ends in .exe, in either case; each match adds 1.
  int installerRequests() const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
    return n;
  }
  // Runs the download to its end before returning, so the callback, the options and the list
  // behind progress are all still alive whenever they are used. Errors come out as exceptions.
  QString download(const QUrl& url, const QString& sha256, QList<std::optional<double>>* progress = nullptr) {
    UpdateProgress report = [progress](std::optional<double> fraction) {
      if (progress) progress->append(fraction);
    };
    return test::runTask(WindowsUpdateInstaller::download(url, report, sha256, options));
  }

  QTemporaryDir folder;
  test::FakeProcessLauncher launcher;
  WindowsInstallerOptions options;
};

TEST_F(WindowsUpdateInstallerHttp, AVerifiedInstallerGetsItsFinalNameAndNoPartialFileStays) {
  QList<std::optional<double>> progress;
  // The digest is passed in upper case while sha256Of yields lower case, so the comparison must
  // not depend on case.
  const QString path = download(installerUrl(), backend::devInstallerSha256().toUpper(), &progress);
  EXPECT_EQ(path, QDir(folder.path()).filePath(QStringLiteral("BrivelProviderSetup.exe")));
  EXPECT_EQ(leftInFolder(), QStringList{QStringLiteral("BrivelProviderSetup.exe")});
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(sha256Of(saved.readAll()), backend::devInstallerSha256());
  // last() needs at least one element, so an empty list has to stop the test here.
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), std::optional<double>(1.0));
  // With no allowed signers configured, no process runs at all.
  EXPECT_TRUE(launcher.calls.isEmpty());
}

// The digest handed over for the server page and for the short file is the right one for those
// bytes, so it cannot be the reason for the refusal. The page is over 2 MiB and fails on its
// leading bytes alone; the short file has the right start and fails on size alone, with 1048575
// bytes against 1048576.
TEST_F(WindowsUpdateInstallerHttp, RefusedDownloadsLeaveNoFileBehind) {
  const QByteArray html = "<!DOCTYPE html><html><body>" + QByteArray(2 * 1024 * 1024, ' ') + "</body></html>";
  const QByteArray justBelow = installerOfSize(1048575);
  struct Case {
    const char* what;
    QByteArray served;
    QString sha256;
  };
  QString flippedDigest = backend::devInstallerSha256();
  // Changes the last of the 64 hex digits to another valid digit. The digest stays well formed, so
  // only the comparison can reject it.
  flippedDigest[63] = flippedDigest[63] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  const Case cases[] = {
      {"digest differs in one place", backend::devInstaller(), flippedDigest},
      {"a server page in place of the installer", html, sha256Of(html)},
      {"one byte below 1 MiB", justBelow, sha256Of(justBelow)},
      {"truncated", backend::devInstaller().left(600 * 1024), backend::devInstallerSha256()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve(QStringLiteral("Case.exe"), c.served);
    // Left over from an earlier attempt: both go before the download starts.
    QFile(QDir(folder.path()).filePath(QStringLiteral("Case.exe.part"))).open(QIODevice::WriteOnly);
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(QDir(folder.path()).filePath(QStringLiteral("Case.exe"))).open(QIODevice::WriteOnly);
    EXPECT_THROW(download(installerUrl(QStringLiteral("Case.exe")), c.sha256), UpdateFormatError);
    EXPECT_TRUE(leftInFolder().isEmpty()) << leftInFolder().join(QLatin1Char(' ')).toStdString();
  }

  // The limit is inclusive: one byte more than the refused case is accepted.
  const QByteArray exactly = installerOfSize(1048576);
  serve(QStringLiteral("Case.exe"), exactly);
  EXPECT_NO_THROW(download(installerUrl(QStringLiteral("Case.exe")), sha256Of(exactly)));
  EXPECT_EQ(leftInFolder(), QStringList{QStringLiteral("Case.exe")});
}

TEST_F(WindowsUpdateInstallerHttp, OnlyHttpsAddressesAreFetchedInAShippedBuild) {
  options.download.allowLoopbackHttp = false;
  EXPECT_THROW(download(installerUrl(), backend::devInstallerSha256()), UpdateFormatError);
  // The loopback allowance of tests and the demo is for this machine only.
  options.download.allowLoopbackHttp = true;
  // Allowing HTTP for loopback does not open it for other hosts, and the next line shows that a
  // loopback host does not excuse another scheme.
  EXPECT_THROW(download(QUrl(QStringLiteral("http://example.invalid/Setup.exe")), backend::devInstallerSha256()),
               UpdateFormatError);
  EXPECT_THROW(download(QUrl(QStringLiteral("ftp://127.0.0.1/Setup.exe")), backend::devInstallerSha256()), UpdateFormatError);
  // Without a digest nothing could confirm the file either.
  EXPECT_THROW(download(installerUrl(), QString()), UpdateFormatError);
  // The refusals come before anything is sent: the server's log shows no request for an installer.
  EXPECT_EQ(installerRequests(), 0);
  EXPECT_TRUE(leftInFolder().isEmpty());
}

// A failed transfer throws HttpError and not UpdateFormatError, so a caller can tell a network
// problem from a file that arrived and was rejected.
TEST_F(WindowsUpdateInstallerHttp, ErrorStatusesAndBrokenTransfersAreNetworkFailures) {
  backend::FaultRule gone;
  gone.path = QStringLiteral("/StaticFile/releases/provider/*");
  gone.status = 503;
  backend().addFault(gone);
  EXPECT_THROW(download(installerUrl(), backend::devInstallerSha256()), HttpError);
  EXPECT_TRUE(leftInFolder().isEmpty());

  backend::FaultRule dropped;
  dropped.path = QStringLiteral("/StaticFile/releases/provider/*");
  dropped.drop = true;
  dropped.times = 3;
  backend().addFault(dropped);
  EXPECT_THROW(download(installerUrl(), backend::devInstallerSha256()), HttpError);
  EXPECT_TRUE(leftInFolder().isEmpty());
}

// The name becomes a file in the download folder, so it is judged after percent-decoding. %20
// gives a harmless space, but %5C gives a backslash that would lead out of the folder on Windows,
// and %3A a colon; both fall back to the fixed name. The query is ignored, and the extension may
// be in any case.
TEST(WindowsUpdateInstaller, FileNamesComeFromTheAddressOnlyWhenTheyArePlainExeNames) {
  struct Case {
    const char* url;
    const char* name;
  };
  const Case cases[] = {
      {"https://f/releases/Setup.EXE", "Setup.EXE"},
      {"https://f/releases/Brivel%20Setup.exe?x=1", "Brivel Setup.exe"},
      {"https://f/download.php?file=Setup.exe", "brivel-provider-update.exe"},
      {"https://f/releases/", "brivel-provider-update.exe"},
      {"https://f", "brivel-provider-update.exe"},
      {"https://f/r/..%5C..%5Cevil.exe", "brivel-provider-update.exe"},
      {"https://f/r/a%3Ab.exe", "brivel-provider-update.exe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(updateFileName(QUrl(QString::fromUtf8(c.url)), QStringLiteral(".exe")), QString::fromUtf8(c.name)) << c.url;
}

TEST(WindowsUpdateInstaller, LooksLikeAnInstallerFromOneMebibyteWithMZ) {
  EXPECT_TRUE(WindowsUpdateInstaller::looksLikeInstaller("MZ", 1048576));
  EXPECT_FALSE(WindowsUpdateInstaller::looksLikeInstaller("MZ", 1048575));
  EXPECT_FALSE(WindowsUpdateInstaller::looksLikeInstaller("ZM", 1048576));
  // A single byte cannot match the two-byte mark, however large the file is.
  EXPECT_FALSE(WindowsUpdateInstaller::looksLikeInstaller("M", 1048576));
  EXPECT_FALSE(WindowsUpdateInstaller::looksLikeInstaller("PK", 1048576));
}

TEST_F(WindowsUpdateInstallerHttp, AllowedSignersAreAskedOfPowerShellAndARefusalDeletesTheFile) {
  options.signerThumbprints = QStringList{QStringLiteral("AB12CD")};
  // The answer is in lower case and ends in a line break, and must still match AB12CD.
  launcher.runResult = ProcessResult{0, "Valid|ab12cd\r\n"};
  const QString path = download(installerUrl(), backend::devInstallerSha256());
  ASSERT_EQ(launcher.calls.size(), 1);
  EXPECT_EQ(launcher.calls[0].program, QStringLiteral("powershell.exe"));
  // The command names the path that download returns, so the signer is checked on the file under
  // its final name. That is why a refusal has to delete it.
  EXPECT_EQ(launcher.calls[0].arguments,
            (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                         WindowsUpdateInstaller::signerCheckCommand(path)}));

  // Each answer is wrong in one respect: the status, the thumbprint, the exit code, or a third
  // field after the thumbprint. Even a matching text does not count when the process ended with 1.
  for (const ProcessResult& answer : {ProcessResult{0, "NotSigned|AB12CD"}, ProcessResult{0, "Valid|FFFF"},
                                      ProcessResult{1, "Valid|AB12CD"}, ProcessResult{0, "Valid|AB12CD|x"}}) {
    launcher.runResult = answer;
    EXPECT_THROW(download(installerUrl(), backend::devInstallerSha256()), UpdateFormatError) << answer.standardOutput.constData();
    EXPECT_TRUE(leftInFolder().isEmpty());
  }
  // No process result at all is a refusal as well: the file is kept only on a positive answer.
  launcher.runResult.reset();
  EXPECT_THROW(download(installerUrl(), backend::devInstallerSha256()), UpdateFormatError);
}

// Inside a PowerShell string in single quotes, two of them stand for one. Undoubled, the quote in
// "it's here" would end the string early and the rest of the path would be read as code.
TEST(WindowsUpdateInstaller, SignerCommandDoublesSingleQuotesOfThePath) {
  const QString command = WindowsUpdateInstaller::signerCheckCommand(QStringLiteral("/tmp/it's here/Setup.exe"));
  EXPECT_EQ(command, QDir::toNativeSeparators(QStringLiteral("$s = Get-AuthenticodeSignature -LiteralPath '/tmp/it''s here/Setup.exe'; ")) +
                         QStringLiteral("\"$($s.Status)|$($s.SignerCertificate.Thumbprint)\""));
}

TEST(WindowsUpdateInstaller, InstallStartsTheFileDetachedWithSilentSwitchesThenQuits) {
  test::FakeProcessLauncher launcher;
  WindowsUpdateInstaller::installAndExit(QStringLiteral("/tmp/brivel_provider_update/Setup.exe"), &launcher);
  ASSERT_EQ(launcher.calls.size(), 1);
  // The program quits right after, so the installer must not depend on it staying alive.
  EXPECT_TRUE(launcher.calls[0].detached);
  EXPECT_EQ(launcher.calls[0].program, QDir::toNativeSeparators(QStringLiteral("/tmp/brivel_provider_update/Setup.exe")));
  EXPECT_EQ(launcher.calls[0].arguments, (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                                      QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")}));
  EXPECT_EQ(launcher.quits, 1);

  launcher.startFailure = QStringLiteral("نشد");
  EXPECT_THROW(WindowsUpdateInstaller::installAndExit(QStringLiteral("/tmp/x.exe"), &launcher), ProcessStartError);
  // Still 1 from the first call: a failed start throws before the quit, and the program goes on
  // running.
  EXPECT_EQ(launcher.quits, 1);
}

#ifndef Q_OS_WIN
// The extension is in upper case on purpose, as the check must not depend on case. The message is
// compared too, which is why the exception is caught by hand.
TEST(ProcessLauncher, RefusesToStartAWindowsProgramHere) {
  try {
    ProcessLauncher::instance().startDetached(QStringLiteral("/tmp/brivel_provider_update/Setup.EXE"), {});
    FAIL() << "started";
  } catch (const ProcessStartError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("این فایل برنامه نصب ویندوز است و روی این سیستم اجرا نمی\u200cشود."));
  }
}
#endif

}  // namespace
}  // namespace brivel
