/*
 * Makes a throwaway key and certificate with the openssl program, then installs them process-wide
 * for as long as a ScopedLoopbackTls lives. The server side goes to HttpServer for servers made
 * later, and the client side into Qt's default TLS configuration.
 */
#include "tests/support/loopback_tls.h"

#include "backend/http/http_server.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

namespace brivel::test {

std::optional<LoopbackTls> makeLoopbackTls(QString* error) {
  const auto fail = [error](const QString& why) -> std::optional<LoopbackTls> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Removes the folder and both files on every return, so the key and certificate must be read
  // into memory before the function ends.
  QTemporaryDir dir;
  if (!dir.isValid()) return fail(QStringLiteral("no folder for the certificate: %1").arg(dir.errorString()));
  const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
  const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
  QProcess openssl;
  // Brings openssl's error output into readAll(), which the failure message below quotes.
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  // A P-256 key keeps each connection's handshake cheap; a day is longer than any run.
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"),
                 certificatePath, QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  // Covers a program that is not installed, one still running after 30 seconds, a crash and a
  // non-zero exit.
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
    return fail(QStringLiteral("openssl req failed (%1): %2").arg(openssl.errorString(), QString::fromLocal8Bit(openssl.readAll())));
  QFile keyFile(keyPath);
  QFile certificateFile(certificatePath);
  if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("openssl wrote no key or certificate"));
  // The algorithm has to match the "ec" key requested above, or the key reads as null.
  const QSslKey key(&keyFile, QSsl::Ec);
  const QSslCertificate certificate(&certificateFile);
  if (key.isNull() || certificate.isNull()) return fail(QStringLiteral("the key or the certificate openssl wrote does not read"));
  LoopbackTls tls;
  tls.server = QSslConfiguration::defaultConfiguration();
  tls.server.setLocalCertificate(certificate);
  tls.server.setPrivateKey(key);
  // A server asks no certificate of its clients.
  tls.server.setPeerVerifyMode(QSslSocket::VerifyNone);
  tls.certificate = certificate;
  return tls;
}

ScopedLoopbackTls::ScopedLoopbackTls() : tls_(makeLoopbackTls(&error_)), trustedBefore_(QSslConfiguration::defaultConfiguration()) {
  // Without a certificate nothing global is changed, and the destructor tests the same condition
  // before it restores anything.
  if (!tls_) return;
  // Works on a copy, which keeps the authorities already trusted and leaves `trustedBefore_` as it
  // was for the destructor.
  QSslConfiguration trusting = trustedBefore_;
  trusting.addCaCertificate(tls_->certificate);
  QSslConfiguration::setDefaultConfiguration(trusting);
  backend::HttpServer::setTlsForNewServers(tls_->server);
}

ScopedLoopbackTls::~ScopedLoopbackTls() {
  if (!tls_) return;
  backend::HttpServer::setTlsForNewServers({});
  // Puts back the whole earlier configuration, so changes others made to the default meanwhile are
  // lost, and nested objects must end in reverse order of creation.
  QSslConfiguration::setDefaultConfiguration(trustedBefore_);
}

}  // namespace brivel::test
