// TLS for the stand-in on loopback, as the real hosts are reached over HTTPS: a key and a
// self-signed certificate for 127.0.0.1 made afresh for each run (by the openssl command line,
// never stored), served by the stand-in and trusted by this process alone for the run.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace brivel::test {

struct LoopbackTls {
  QSslConfiguration server;     // the stand-in's side: the certificate and its key
  QSslCertificate certificate;  // what the client trusts
};

// Null with `error` set when no certificate could be made.
std::optional<LoopbackTls> makeLoopbackTls(QString* error = nullptr);

// While it lives: every stand-in server made in this process serves TLS with a fresh certificate,
// and the process's default TLS configuration trusts that certificate besides what it trusted
// before (verification stays on; the product's own trust rules are not touched).
class ScopedLoopbackTls {
 public:
  ScopedLoopbackTls();
  ~ScopedLoopbackTls();
  ScopedLoopbackTls(const ScopedLoopbackTls&) = delete;
  ScopedLoopbackTls& operator=(const ScopedLoopbackTls&) = delete;

  bool isValid() const { return tls_.has_value(); }
  const QString& error() const { return error_; }
  const QSslCertificate& certificate() const { return tls_->certificate; }

 private:
  std::optional<LoopbackTls> tls_;
  QSslConfiguration trustedBefore_;
  QString error_;
};

}  // namespace brivel::test
