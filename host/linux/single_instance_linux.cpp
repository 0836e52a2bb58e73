// The single-instance guard on Linux: a lock file in the user's runtime folder marks the running
// copy, and a local socket of the same name carries a later start's request to raise its window.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <optional>

#include "host/host_constants.h"
#include "host/single_instance.h"

namespace brivel {
namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr int kHandOverTimeoutMs = 1000;

// The part of the mutex name behind "Local\", the session scope the runtime folder gives here.
QString guardName() {
  const QString name = QString::fromLatin1(kSingleInstanceName);
  return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

class LinuxSingleInstance : public SingleInstance {
 public:
  Start start() override {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return Start::Unguarded;
    serverName_ = QDir(folder).filePath(guardName());
    lock_.emplace(serverName_ + QStringLiteral(".lock"));
    // Held for the whole run: never stale by age, only when its process has gone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return Start::First;
    if (lock_->error() != QLockFile::LockFailedError) return Start::Unguarded;
    handOver();
    return Start::HandedOver;
  }

  void onRaiseRequested(std::function<void()> raise) override {
    if (!lock_ || !lock_->isLocked()) return;
    // A socket file left by a copy that crashed would block listen(); the lock says it is ours.
    QLocalServer::removeServer(serverName_);
    // Owned by the application object, so it closes while the event machinery still exists.
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, raise = std::move(raise)] {
      while (QLocalSocket* socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
          while (socket->canReadLine()) {
            if (socket->readLine() == kRaiseRequest) raise();
          }
        });
      }
    });
    server->listen(serverName_);
  }

 private:
  // The first copy may be starting or stuck: the request is sent when it can be, never waited on.
  void handOver() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kHandOverTimeoutMs)) return;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kHandOverTimeoutMs);
    socket.disconnectFromServer();
  }

  QString serverName_;
  std::optional<QLockFile> lock_;
};

}  // namespace

std::unique_ptr<SingleInstance> makeSingleInstance() { return std::make_unique<LinuxSingleInstance>(); }

}  // namespace brivel
