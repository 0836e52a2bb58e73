// A TURN relay (coturn) on a free loopback port for call tests, started by this process and
// ended by its own process id. Skips the test when coturn is not installed.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace brivel::test {

class TurnServer {
 public:
  TurnServer() = default;
  ~TurnServer();
  TurnServer(const TurnServer&) = delete;
  TurnServer& operator=(const TurnServer&) = delete;

  // Starts it and waits until it listens; false with `error` when it cannot.
  bool start(QString* error);
  void stop();

  quint16 port() const { return port_; }
  QString username() const { return QStringLiteral("brivel"); }
  QString password() const { return QStringLiteral("relay:secret/1"); }
  // {"iceServers": [{"urls": ["turn:127.0.0.1:<port>?transport=udp"], "username", "credential"}]}
  QJsonObject iceServers() const;

  static bool available();

 private:
  QTemporaryDir dir_;  // its user database
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
};

}  // namespace brivel::test
