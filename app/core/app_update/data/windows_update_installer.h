// Downloading the installer of a release into a fixed folder under the system's temporary
// folder, refusing anything that is not plausibly a Windows program or whose SHA-256 differs from
// the signed manifest, and starting it detached so that it can replace the running application.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace brivel {

class ProcessLauncher;

// A fraction from 0 to 1, or none while the total size is unknown.
using UpdateProgress = std::function<void(std::optional<double>)>;
// Whether a downloaded file of `size` bytes beginning with `firstBytes` (at most two) is plausible.
using UpdatePlausibility = std::function<bool(const QByteArray& firstBytes, qint64 size)>;

struct UpdateDownloadOptions {
  QString folder;  // empty: updateDownloadFolder()
  // Installers come over https only. Tests, and the demo against the stand-in back end, allow
  // plain http to a loopback address; nothing else does.
  bool allowLoopbackHttp = false;
  QNetworkAccessManager* manager = nullptr;  // null: the application's shared manager
  std::chrono::milliseconds receiveTimeout = std::chrono::seconds(900);  // the longest wait for data
};

// "brivel_provider_update" directly under the system's temporary folder.
QString updateDownloadFolder();
// The address's last path segment when it ends with `extension` (letter case ignored) and is a
// plain file name; otherwise "brivel-provider-update" + `extension`.
QString updateFileName(const QUrl& url, const QString& extension);

// Streams `url` into "<name>.part" in the download folder while computing its SHA-256; only a
// file that `looksValid` accepts and whose digest equals `sha256` is moved to its final name,
// which is returned. Every refusal is an UpdateFormatError and leaves no file behind; transport
// failures and error statuses travel as HttpError.
QCoro::Task<QString> downloadUpdateFile(QUrl url, QString extension, UpdatePlausibility looksValid,
                                        UpdateProgress onProgress, QString sha256, UpdateDownloadOptions options = {});

struct WindowsInstallerOptions {
  UpdateDownloadOptions download;
  // Empty (as in this build unless set): the signer check never runs.
  std::optional<QStringList> signerThumbprints;  // none: updateSignerThumbprints()
  ProcessLauncher* launcher = nullptr;           // null: ProcessLauncher::instance()
};

class WindowsUpdateInstaller {
 public:
  // At least 1 MiB, beginning with "MZ".
  static bool looksLikeInstaller(const QByteArray& firstBytes, qint64 size);

  // The verified installer; with allowed signers configured, also signed by one of them.
  static QCoro::Task<QString> download(QUrl url, UpdateProgress onProgress, QString sha256,
                                       WindowsInstallerOptions options = {});

  // Starts the installer detached with its silent switches and ends the application. Throws
  // ProcessStartError when it cannot be started.
  static void installAndExit(const QString& file, ProcessLauncher* launcher = nullptr);
  static const QStringList& installerSwitches();

  // The PowerShell command that prints "<status>|<thumbprint>" of `file`'s signature.
  static QString signerCheckCommand(const QString& file);
  // Whether the signature of `file` is valid and made by one of `allowed`.
  static QCoro::Task<bool> signedBy(QString file, QStringList allowed, ProcessLauncher& launcher);
};

}  // namespace brivel
