/*
 * Streams an installer into a ".part" file and gives it its final name only after the size, the
 * first bytes and the SHA-256 digest have passed. downloadUpdateFile does this for any extension
 * and plausibility test; WindowsUpdateInstaller::download supplies those for an .exe and then, if
 * thumbprints are configured, has signedBy examine the renamed file. installAndExit is a separate
 * step that checks nothing itself, so it should be given only a path that download returned.
 */
#include "app/core/app_update/data/windows_update_installer.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <stdexcept>

#include "app/core/app_update/data/update_public_key.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/process_launcher.h"

namespace brivel {
namespace {

constexpr qint64 kMinimumInstallerSize = 1048576;

// No name is looked up: apart from "localhost", only a literal loopback address passes, because
// QHostAddress stays null for other host names.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// Refuses the two folder references, control characters and the characters Windows does not allow
// in file names, among them both slashes and the colon.
bool isPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
  for (const QChar c : name)
    if (c.unicode() < 0x20 || forbidden.contains(c)) return false;
  return true;
}

// Only describes the request inside an HttpError; the transfer itself uses a QNetworkRequest.
HttpRequestOptions requestFor(const QUrl& url) {
  HttpRequestOptions request;
  request.path = url.toString();
  request.url = url;
  return request;
}

// A local failure on the way (folder, file): neither a refusal nor a network failure.
struct LocalFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

QString updateDownloadFolder() { return QDir(QDir::tempPath()).filePath(QStringLiteral("brivel_provider_update")); }

QString updateFileName(const QUrl& url, const QString& extension) {
  // Decoding comes before the split and the check, so escaped separators are seen as what they
  // are: "a%5Cb.exe" becomes "a\b.exe", is refused, and the fixed name is used.
  const QString segment = url.path(QUrl::FullyDecoded).split(QLatin1Char('/')).last();
  // The address comes from the manifest: a segment that could leave the folder is not a name.
  if (segment.endsWith(extension, Qt::CaseInsensitive) && isPlainFileName(segment)) return segment;
  return QStringLiteral("brivel-provider-update") + extension;
}

// The arguments are taken by value because the coroutine suspends during the transfer, when the
// caller's own may be gone. A manager passed in the options must stay alive until the task ends.
// The address and the digest are checked before anything on disk is touched.
QCoro::Task<QString> downloadUpdateFile(QUrl url, QString extension, UpdatePlausibility looksValid,
                                        UpdateProgress onProgress, QString sha256, UpdateDownloadOptions options) {
  const QString scheme = url.scheme().toLower();
  const bool loopbackHttp = options.allowLoopbackHttp && scheme == QLatin1String("http") && isLoopbackHost(url.host());
  if (scheme != QLatin1String("https") && !loopbackHttp) throw UpdateFormatError(QStringLiteral("آدرس بهروزرسانی امن نیست."));
  // toHex further down writes lower case, so a digest given in capitals has to be folded before
  // the comparison.
  const QString expected = sha256.trimmed().toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  // Without a digest nothing could confirm the file is the published one.
  if (!hex.match(expected).hasMatch()) throw UpdateFormatError(QStringLiteral("The release names no SHA-256 digest."));

  const QString folder = options.folder.isEmpty() ? updateDownloadFolder() : options.folder;
  if (!QDir().mkpath(folder)) throw LocalFileError("cannot create the download folder");
  const QString finalPath = QDir(folder).filePath(updateFileName(url, extension));
  const QString partPath = finalPath + QStringLiteral(".part");
  // Downloads never resume.
  QFile::remove(partPath);
  // The old installer is removed before the transfer, not just before the rename, so that a failed
  // download does not leave an earlier file under the final name.
  QFile::remove(finalPath);

  QNetworkRequest request(url);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setRawHeader("Cache-Control", "no-cache");
  QNetworkAccessManager* manager = options.manager ? options.manager : sharedNetworkAccessManager();
  QNetworkReply* reply = manager->get(request);

  QFile part(partPath);
  QCryptographicHash digest(QCryptographicHash::Sha256);
  // Aborting the reply shows up as a network error too; these two flags keep the real cause for
  // the choice of exception below.
  bool writeFailed = false;
  bool timedOut = false;
  // Aborting finishes the reply, and so resumes this coroutine: never from inside a handler below.
  auto abortLater = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
  // Before any answer has arrived the status reads as 0, which counts as not successful. The body
  // of an error answer is therefore neither written nor hashed.
  auto successful = [reply] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
  };
  // Streamed to the partial file as it arrives, never held whole in memory.
  auto drain = [&] {
    if (writeFailed || !successful()) return;
    if (!part.isOpen() && !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      writeFailed = true;
      abortLater();
      return;
    }
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    // Hashed in the order of arrival, so the file need not be read a second time for its digest.
    digest.addData(chunk);
    // A short write, as on a full disk, ends the transfer; later calls of drain return at once.
    if (part.write(chunk) != chunk.size()) {
      writeFailed = true;
      abortLater();
    }
  };
  // Limits the silence between two signs of life, not the whole download: headers and each
  // arriving chunk start it again, so a slow transfer that keeps delivering is not cut off.
  QTimer silence;
  silence.setSingleShot(true);
  QObject::connect(&silence, &QTimer::timeout, reply, [&] {
    timedOut = true;
    abortLater();
  });
  silence.start(options.receiveTimeout);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    silence.start(options.receiveTimeout);
    // The partial file exists from the moment the server has answered.
    if (successful() && !part.isOpen() && !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      writeFailed = true;
      abortLater();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    silence.start(options.receiveTimeout);
    drain();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
    if (!onProgress) return;
    // A compressed transfer reports the size on the wire, not of the file.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") total = -1;
    // 512 of 2048 bytes reports 0.25. An unknown size, -1, or a size of 0 reports no fraction,
    // which also avoids dividing by zero.
    onProgress(total >= 1 ? std::optional<double>(double(received) / double(total)) : std::nullopt);
  });

  if (!reply->isFinished()) co_await reply;
  silence.stop();
  // Takes what arrived after the last readyRead; without it the end of the file could be missing.
  drain();
  // The handlers refer to local variables of this coroutine by reference, and the reply lives on
  // until the event loop deletes it, so they must be cut off here.
  reply->disconnect();
  // Released after this frame: the code here still runs inside the reply's finished signal.
  reply->deleteLater();
  // Closing flushes buffered writes; the size and first bytes are read back from disk below.
  part.close();

  // The reply can still be read despite deleteLater, since nothing from here to the end suspends.
  // A co_await added below would let the event loop delete it first.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError networkError = reply->error();
  // The causes overlap, so their order matters: a failed write or a timeout comes before the
  // network error its abort produces, and a status before the general failure. A 404, which Qt
  // also reports as a network error, thus leaves as BadResponse with its status.
  if (timedOut || writeFailed || networkError != QNetworkReply::NoError || !successful()) {
    QFile::remove(partPath);
    if (writeFailed) throw LocalFileError("cannot write the downloaded file");
    if (timedOut)
      throw HttpError(HttpErrorType::ReceiveTimeout, requestFor(url), std::nullopt, QStringLiteral("Receiving the answer timed out."));
    if (status.isValid() && !successful()) {
      HttpResponse response;
      response.request = requestFor(url);
      response.statusCode = status.toInt();
      throw HttpError(HttpErrorType::BadResponse, requestFor(url), response,
                      QStringLiteral("The server answered with status %1.").arg(status.toInt()));
    }
    throw HttpError(HttpErrorType::ConnectionError, requestFor(url), std::nullopt,
                    QStringLiteral("The download failed: %1").arg(reply->errorString()));
  }

  QByteArray firstBytes;
  // If the file cannot be opened, firstBytes stays empty and the plausibility test has to decide
  // on that; looksLikeInstaller refuses it.
  if (QFile written(partPath); written.open(QIODevice::ReadOnly)) firstBytes = written.read(2);
  if (!looksValid(firstBytes, QFileInfo(partPath).size())) {
    QFile::remove(partPath);
    throw UpdateFormatError(QStringLiteral("فایل دانلودشده معتبر نیست."));
  }
  if (QString::fromLatin1(digest.result().toHex()) != expected) {
    QFile::remove(partPath);
    throw UpdateFormatError(QStringLiteral("فایل دانلودشده با نسخه\u200cی منتشرشده یکی نیست."));
  }
  // QFile::rename does not overwrite, so a file that has appeared under the final name in the
  // meantime must go first.
  QFile::remove(finalPath);
  if (!QFile::rename(partPath, finalPath)) {
    QFile::remove(partPath);
    throw LocalFileError("cannot move the verified file to its name");
  }
  co_return finalPath;
}

// "MZ" opens every Windows executable. The minimum size refuses a stub or a cut-off file that
// happens to begin with it.
bool WindowsUpdateInstaller::looksLikeInstaller(const QByteArray& firstBytes, qint64 size) {
  return size >= kMinimumInstallerSize && firstBytes.size() >= 2 && firstBytes.at(0) == 'M' && firstBytes.at(1) == 'Z';
}

QCoro::Task<QString> WindowsUpdateInstaller::download(QUrl url, UpdateProgress onProgress, QString sha256,
                                                       WindowsInstallerOptions options) {
  // An unset option means the built-in list, while a list that is set but empty switches the
  // signer check off.
  const QStringList allowed = options.signerThumbprints ? *options.signerThumbprints : updateSignerThumbprints();
  ProcessLauncher& launcher = options.launcher ? *options.launcher : ProcessLauncher::instance();
  const QString file = co_await downloadUpdateFile(std::move(url), QStringLiteral(".exe"), &looksLikeInstaller,
                                                   std::move(onProgress), std::move(sha256), options.download);
  if (!allowed.isEmpty()) {
    const bool passed = co_await signedBy(file, allowed, launcher);
    if (!passed) {
      // By now the file has its final name, so a refused one is deleted rather than left where an
      // installer is expected.
      QFile::remove(file);
      throw UpdateFormatError(QStringLiteral("امضای دیجیتال فایل بهروزرسانی معتبر نیست."));
    }
  }
  co_return file;
}

// These are Inno Setup switches: /SILENT still shows the progress window, and /CLOSEAPPLICATIONS
// lets the setup close programs that hold files it must replace.
const QStringList& WindowsUpdateInstaller::installerSwitches() {
  static const QStringList switches{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                    QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
  return switches;
}

// The installer is started detached so that it outlives this process, and before the quit, which
// then frees the program's own files for replacement.
void WindowsUpdateInstaller::installAndExit(const QString& file, ProcessLauncher* launcher) {
  ProcessLauncher& processes = launcher ? *launcher : ProcessLauncher::instance();
  processes.startDetached(QDir::toNativeSeparators(file), installerSwitches());
  processes.quitApplication();
}

// Inside single quotes PowerShell expands nothing, and a quote is written twice: "O'Neil" becomes
// "O''Neil". -LiteralPath keeps brackets in the path from acting as wildcards. The command prints
// the status and the thumbprint with a bar between them.
QString WindowsUpdateInstaller::signerCheckCommand(const QString& file) {
  QString path = QDir::toNativeSeparators(file);
  path.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("$s = Get-AuthenticodeSignature -LiteralPath '") + path +
         QStringLiteral("'; \"$($s.Status)|$($s.SignerCertificate.Thumbprint)\"");
}

// Every doubt answers false: PowerShell that cannot run, a nonzero exit code or output of another
// shape.
QCoro::Task<bool> WindowsUpdateInstaller::signedBy(QString file, QStringList allowed, ProcessLauncher& launcher) {
  const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                              signerCheckCommand(file)};
  std::optional<ProcessResult> result;
  try {
    result = co_await launcher.run(QStringLiteral("powershell.exe"), arguments);
  } catch (...) {
    result.reset();
  }
  if (!result || result->exitCode != 0) co_return false;
  // "Valid|ab12" and a line break split into "Valid" and "ab12", which is looked up as AB12. An
  // unsigned file prints a status other than Valid and stops at the next line.
  const QStringList pieces = QString::fromUtf8(result->standardOutput).trimmed().split(QLatin1Char('|'));
  if (pieces.size() != 2 || pieces.at(0) != QLatin1String("Valid")) co_return false;
  // Only the printed thumbprint is upper-cased here, so a list passed in the options must already
  // be in capitals, as updateSignerThumbprints delivers it.
  co_return allowed.contains(pieces.at(1).trimmed().toUpper());
}

}  // namespace brivel
