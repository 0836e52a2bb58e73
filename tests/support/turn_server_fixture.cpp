/*
 * Runs a private turnserver on a loopback UDP port and describes it to clients as JSON. start
 * picks the port, launches the process and waits until its log and a bind attempt agree that it is
 * listening. iceServers then hands out the same port and credentials, so it is meant for use after
 * a successful start.
 */
#include "tests/support/turn_server_fixture.h"

#include "tests/support/task_runner.h"

#include <QJsonArray>
#include <QStandardPaths>
#include <QUdpSocket>

namespace brivel::test {
namespace {

quint16 freeUdpPort() {
  // Port 0 lets the system choose. The probe closes on return, which frees the port for the
  // server; a result of 0 means the bind failed.
  QUdpSocket probe;
  if (!probe.bind(QHostAddress::LocalHost, 0)) return 0;
  return probe.localPort();
}

}  // namespace

TurnServer::~TurnServer() { stop(); }

bool TurnServer::available() { return !QStandardPaths::findExecutable(QStringLiteral("turnserver")).isEmpty(); }

bool TurnServer::start(QString* error) {
  stop();
  port_ = freeUdpPort();
  if (port_ == 0) {
    if (error) *error = QStringLiteral("no free loopback port");
    return false;
  }
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // The clients' peers are on loopback too, which turnserver refuses unless told otherwise. The
  // --user pair must match what iceServers gives out.
  const QStringList args{
      QStringLiteral("-n"),
      QStringLiteral("--listening-ip=127.0.0.1"),
      QStringLiteral("--relay-ip=127.0.0.1"),
      QStringLiteral("--listening-port=%1").arg(port_),
      QStringLiteral("--allow-loopback-peers"),
      QStringLiteral("--lt-cred-mech"),
      QStringLiteral("--fingerprint"),
      QStringLiteral("--realm=brivel.test"),
      QStringLiteral("--user=%1:%2").arg(username(), password()),
      QStringLiteral("--no-cli"),
      QStringLiteral("--no-tls"),
      QStringLiteral("--no-dtls"),
      QStringLiteral("--no-tcp-relay"),
      QStringLiteral("--log-file=stdout"),
      QStringLiteral("--simple-log"),
      QStringLiteral("--pidfile=/dev/null"),
      QStringLiteral("--userdb=%1").arg(dir_.filePath(QStringLiteral("turndb"))),
  };
  process_->start(QStringLiteral("turnserver"), args);
  if (!process_->waitForStarted(5000)) {
    if (error) *error = QStringLiteral("turnserver did not start: %1").arg(process_->errorString());
    return false;
  }
  QByteArray output;
  const bool listening = waitUntil(
      [&] {
        output += process_->readAll();
        if (process_->state() != QProcess::Running) return true;
        // Probing before this line appears could take the port just as the server tries to bind
        // it.
        if (!output.contains("Total General servers")) return false;
        // Listening once the port can no longer be taken.
        QUdpSocket probe;
        // A successful bind means nobody listens yet; the probe lets go when the lambda returns
        // and the polling goes on.
        return !probe.bind(QHostAddress::LocalHost, port_);
      },
      std::chrono::seconds(10));
  // The wait also ends when the process has exited, so its state is checked again.
  if (!listening || process_->state() != QProcess::Running) {
    if (error) *error = QStringLiteral("turnserver did not listen: %1").arg(QString::fromUtf8(output.right(2000)));
    stop();
    return false;
  }
  return true;
}

void TurnServer::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
  process_.reset();
}

QJsonObject TurnServer::iceServers() const {
  const QJsonObject entry{{QStringLiteral("urls"), QJsonArray{QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port_)}},
                          {QStringLiteral("username"), username()},
                          {QStringLiteral("credential"), password()}};
  return QJsonObject{{QStringLiteral("iceServers"), QJsonArray{entry}}};
}

}  // namespace brivel::test
