// The installer download's checks on any answer: the file name taken from the address, the size
// and "MZ" check, and the SHA-256 against the manifest's digest; a refused file leaves nothing
// behind, an accepted one lies in the download folder with exactly the bytes served.
//
// The first record is the answer (see fuzz_support.h); the second, when there is one, is the
// digest the manifest names (else the served body's own, so the file is accepted); the third is
// the address's path.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

#include "app/core/app_update/data/windows_update_installer.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/network/http/http_types.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

QString folder() {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  return dir.path();
}

bool folderEmpty() { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); }

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> download(QUrl url, QString sha256, QByteArray served, fuzz::ScriptedNetwork* network) {
  UpdateDownloadOptions options;
  options.folder = folder();
  options.manager = network;
  // The real check wants 1 MiB, more than an input holds: a two-byte one reaches the digest too.
  for (const UpdatePlausibility& plausible :
       {UpdatePlausibility(&WindowsUpdateInstaller::looksLikeInstaller),
        UpdatePlausibility([](const QByteArray& first, qint64) { return first.startsWith("MZ"); })}) {
    try {
      const QString file = co_await downloadUpdateFile(url, QStringLiteral(".exe"), plausible, {}, sha256, options);
      if (QFileInfo(file).absolutePath() != QFileInfo(folder()).absoluteFilePath()) std::abort();
      QFile written(file);
      if (!written.open(QIODevice::ReadOnly) || written.readAll() != served) std::abort();
      written.close();
      QFile::remove(file);
    } catch (const UpdateFormatError&) {
    } catch (const HttpError&) {
    } catch (const std::runtime_error&) {
    }
    if (!folderEmpty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> parts = fuzz::records(data, size);
  const fuzz::ScriptedAnswer answer = fuzz::answerFrom(parts.value(0));
  (void)WindowsUpdateInstaller::looksLikeInstaller(answer.body.left(2), answer.body.size());
  const QString sha256 = parts.size() > 1 ? QString::fromUtf8(parts.at(1))
                                          : QString::fromLatin1(QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toHex());
  QUrl url(QStringLiteral("https://files.brivel.test/"));
  if (parts.size() > 2) url.setPath(QString::fromUtf8(parts.at(2)));
  else url.setPath(QStringLiteral("/releases/brivel-setup.exe"));
  // A name from the address never leaves the folder.
  const QString name = updateFileName(url, QStringLiteral(".exe"));
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
      !name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    std::abort();
  static fuzz::ScriptedNetwork network;
  network.setScript(fuzz::inTurn({parts.value(0)}));
  fuzz::finish(download(url, sha256, answer.body, &network));
  return 0;
}
