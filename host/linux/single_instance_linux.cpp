// The single-instance guard on Linux: a lock on a file in the user's runtime folder marks the
// running copy, and a local socket of the same name carries a later start's request to raise its
// window.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    const QByteArray path = QFile::encodeName(serverName_ + QStringLiteral(".lock"));
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return Start::Unguarded;
    // The kernel holds the lock for the whole run and drops it with the process: a copy that died
    // leaves nothing to clear, and nothing has to reach the disk first. Earlier versions lock the
    // same file the same way (beside writing and syncing their details into it), so a copy of
    // either kind sees the other.
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
      lockFile_ = file;
      // The process id only for people looking: the lock is what counts.
      const std::string pid = std::to_string(::getpid()) + "\n";
      [[maybe_unused]] const bool written =
          ::ftruncate(file, 0) == 0 && ::write(file, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
      return Start::First;
    }
    const int error = errno;
    ::close(file);
    if (error != EWOULDBLOCK) return Start::Unguarded;
    handOver();
    return Start::HandedOver;
  }

  void onRaiseRequested(std::function<void()> raise) override {
    if (lockFile_ < 0) return;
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
  // Open (and locked) for the rest of the process once this copy is the first.
  int lockFile_ = -1;
};

}  // namespace

std::unique_ptr<SingleInstance> makeSingleInstance() { return std::make_unique<LinuxSingleInstance>(); }

}  // namespace brivel
