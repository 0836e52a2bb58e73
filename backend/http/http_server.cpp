#include "backend/http/http_server.h"

#include "backend/http/http_request_reader.h"

#include <QElapsedTimer>
#include <QThread>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace brivel::backend {
namespace {

HttpServer::TraceHook traceHook = nullptr;

// Where a connection served on a thread of its own hands its requests to (the server's thread, the
// only one that runs the handlers) and who takes a connection that asks for an upgrade.
struct ServingHome {
  QObject* handlers = nullptr;
  std::function<void(QTcpSocket*)> takeBack;
};

// How an answer made on the handlers' thread finds its connection: the connection clears it as it
// goes, under the lock, so nothing is posted to a connection that has gone.
struct AnswerBox {
  std::mutex lock;
  QObject* connection = nullptr;
};

// One client connection: reads requests one at a time and answers them in order. The socket is
// read only as far as the reader needs: a head is peeked until it is whole, so a protocol upgrade
// could still be handed on unread, and a paced body stays on the client's side of the connection.
class Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, const HttpServer::Handler* handler, const HttpServer::BodyPace* pace,
             const HttpServer::UpgradeHandler* upgrade, QObject* parent, const ServingHome* home = nullptr)
      : QObject(parent), socket_(socket), handler_(handler), pace_(pace), upgrade_(upgrade), home_(home) {
    socket_->setParent(this);
    // Bytes beyond this wait in the kernel, so a paced read (below) holds the client back.
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::process);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    if (home_) {
      answers_ = std::make_shared<AnswerBox>();
      answers_->connection = this;
    }
    // It may have closed while it was handed over.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
      deleteLater();
      return;
    }
    process();
  }

  ~Connection() override {
    if (!answers_) return;
    const std::lock_guard lock(answers_->lock);
    answers_->connection = nullptr;
  }

 private:
  void process() {
    while (!busy_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
      if (!feed()) return;
      if (!step()) return;
    }
  }

  // Moves the next bytes the reader needs from the socket into it; false when there are none yet.
  bool feed() {
    if (reader_.readingHead()) {
      // Bytes already fed (a pipelined request behind a chunked body) are read first.
      if (reader_.buffered() > 0) return true;
      // No more than is there: a peek sizes its copy by what it is asked for.
      const QByteArray available = socket_->peek(std::min(socket_->bytesAvailable(), kMaxHeadBytesPeek));
      const qsizetype end = available.indexOf("\r\n\r\n");
      if (end < 0) {
        if (available.size() >= HttpServer::kMaxHeadBytes) answerAndClose(431);
        return false;
      }
      // Only a head that has the word at all is read for an "Upgrade" header.
      const bool mayUpgrade = *upgrade_ && available.left(end + 4).toLower().contains("upgrade");
      if (mayUpgrade && home_ && !headerValue(peekHeaders(available.left(end + 4)), "Upgrade").isEmpty()) {
        // Upgrades are the server thread's (the adopting side lives there): the connection goes
        // back unread.
        giveBack();
        return false;
      }
      if (mayUpgrade && offerUpgrade(available.left(end + 4))) return false;
      reader_.append(socket_->read(end + 4));
      return true;
    }
    qint64 wanted = reader_.readingLengthBody() ? reader_.bodyBytesWanted() : socket_->bytesAvailable();
    if (bytesPerSecond_ > 0) {
      const qint64 allowed = bytesPerSecond_ * paceClock_.elapsed() / 1000 - pacedBytes_;
      if (allowed <= 0) {
        QTimer::singleShot(20, this, &Connection::process);
        return false;
      }
      wanted = std::min(wanted, allowed);
    }
    if (wanted <= 0) return false;
    const QByteArray part = socket_->read(wanted);
    if (part.isEmpty()) return false;
    pacedBytes_ += part.size();
    if (bytesPerSecond_ > 0 && part.size() == wanted) QTimer::singleShot(20, this, &Connection::process);
    reader_.append(part);
    return true;
  }

  // A head with an "Upgrade" header goes to the upgrade handler while it is still unread; true
  // when the handler took the connection or refused it.
  bool offerUpgrade(const QByteArray& head) {
    HttpRequestReader probe;
    probe.append(head);
    if (probe.next() == HttpRequestReader::Step::Refused) return false;
    HttpRequest request = probe.readingHead() ? probe.takeRequest() : probe.pendingRequest();
    if (headerValue(request.headers, "Upgrade").isEmpty()) return false;
    request.peer = socket_->peerAddress();
    request.secure = qobject_cast<QSslSocket*>(socket_) != nullptr;
    HttpServer::UpgradeDecision decision = (*upgrade_)(request);
    if (decision.adopt) {
      handOver(std::move(decision.adopt));
      return true;
    }
    if (decision.refusal) {
      socket_->read(head.size());
      request_ = std::move(request);
      keepAlive_ = false;
      busy_ = true;
      write(*decision.refusal);
      socket_->disconnectFromHost();
      return true;
    }
    return false;
  }

  static HttpHeaders peekHeaders(const QByteArray& head) {
    HttpRequestReader probe;
    probe.append(head);
    if (probe.next() == HttpRequestReader::Step::Refused) return {};
    return (probe.readingHead() ? probe.takeRequest() : probe.pendingRequest()).headers;
  }

  void giveBack() {
    busy_ = true;
    QTcpSocket* socket = socket_;
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket_ = nullptr;
    socket->moveToThread(home_->handlers->thread());
    deleteLater();
    home_->takeBack(socket);
  }

  void handOver(std::function<void(QTcpSocket*)> adopt) {
    busy_ = true;
    QTcpSocket* socket = socket_;
    socket->disconnect(this);
    socket->setParent(nullptr);
    // The limit that holds a paced body back would stall a large frame of the new protocol.
    socket->setReadBufferSize(0);
    socket_ = nullptr;
    deleteLater();
    adopt(socket);
  }

  // Lets the reader take what was fed; false when the connection is done for now.
  bool step() {
    const bool wasHead = reader_.readingHead();
    switch (reader_.next()) {
      case HttpRequestReader::Step::NeedMore:
        if (wasHead && reader_.readingLengthBody()) startPacing();
        return true;
      case HttpRequestReader::Step::Continue:
        if (reader_.readingLengthBody()) startPacing();
        socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
      case HttpRequestReader::Step::Request:
        stopPacing();
        request_ = reader_.takeRequest();
        request_.peer = socket_->peerAddress();
        request_.secure = qobject_cast<QSslSocket*>(socket_) != nullptr;
        keepAlive_ = reader_.keepAlive();
        if (traceHook) traceHook(HttpServer::TraceStage::Read, request_.path);
        dispatch();
        return true;
      case HttpRequestReader::Step::Refused:
        answerAndClose(reader_.refusal());
        return false;
    }
    return false;
  }

  // A paced body is read no faster than its allowance; the socket's own buffer is kept small so
  // the client's bytes wait on its side of the connection.
  void startPacing() {
    if (bytesPerSecond_ > 0) return;
    bytesPerSecond_ = *pace_ ? (*pace_)(reader_.pendingRequest()) : 0;
    if (bytesPerSecond_ <= 0) return;
    const qint64 slice = std::max<qint64>(bytesPerSecond_ / 10, 1024);
    socket_->setReadBufferSize(slice);
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(std::min<qint64>(slice, kReadBufferBytes)));
    paceClock_.start();
    pacedBytes_ = 0;
  }

  void stopPacing() {
    if (bytesPerSecond_ <= 0) return;
    bytesPerSecond_ = 0;
    socket_->setReadBufferSize(kReadBufferBytes);
  }

  void dispatch() {
    busy_ = true;
    if (home_) {
      // Handlers run on the server's thread, one at a time, as with one thread: the state they
      // share is never touched from here. The answer comes back as a queued call.
      QMetaObject::invokeMethod(home_->handlers, [handler = handler_, request = request_, answers = answers_] {
        HttpOutcome outcome = (*handler)(request);
        const std::lock_guard lock(answers->lock);
        if (!answers->connection) return;
        auto* connection = static_cast<Connection*>(answers->connection);
        QMetaObject::invokeMethod(connection, [connection, outcome = std::move(outcome)]() mutable { connection->answer(std::move(outcome)); },
                                  Qt::QueuedConnection);
      }, Qt::QueuedConnection);
      return;
    }
    answer((*handler_)(request_));
  }

  void answer(HttpOutcome outcome) {
    if (outcome.delayMs <= 0) {
      finish(std::move(outcome));
      return;
    }
    // The timer belongs to this connection: a client that gives up cancels the late answer.
    QTimer::singleShot(outcome.delayMs, this, [this, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); });
  }

  void finish(HttpOutcome outcome) {
    if (outcome.drop) {
      socket_->abort();
      deleteLater();
      return;
    }
    write(outcome.response);
    if (traceHook) traceHook(HttpServer::TraceStage::Answered, request_.path);
    if (!keepAlive_) {
      socket_->disconnectFromHost();
      return;
    }
    busy_ = false;
    // Requests that arrived while this one was being answered wait in the socket or the reader.
    QTimer::singleShot(0, this, &Connection::process);
  }

  void write(const HttpResponse& response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 || name.compare("Connection", Qt::CaseInsensitive) == 0) {
        continue;
      }
      out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive_ ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    // An answer to HEAD announces its length but carries no body.
    if (request_.method != "HEAD") out += response.body;
    socket_->write(out);
  }

  void answerAndClose(int status) {
    keepAlive_ = false;
    busy_ = true;
    write(HttpResponse::empty(status));
    socket_->disconnectFromHost();
  }

  static constexpr qint64 kMaxHeadBytesPeek = HttpServer::kMaxHeadBytes + 4;
  static constexpr qint64 kReadBufferBytes = 256 * 1024;

  QTcpSocket* socket_;
  const HttpServer::Handler* handler_;
  const HttpServer::BodyPace* pace_;
  const HttpServer::UpgradeHandler* upgrade_;
  const ServingHome* home_;
  std::shared_ptr<AnswerBox> answers_;
  HttpRequestReader reader_;
  qint64 bytesPerSecond_ = 0;
  qint64 pacedBytes_ = 0;
  QElapsedTimer paceClock_;
  bool busy_ = false;
  HttpRequest request_;
  bool keepAlive_ = true;
};

int servingThreadsForNewServers = 1;

QSslConfiguration& tlsForNewServers() {
  static QSslConfiguration tls;
  return tls;
}

}  // namespace

// The threads a server's connections are read and written on, each with an object that parents
// its connections there.
struct HttpServer::Serving {
  struct Worker {
    QThread thread;
    QObject* connections = nullptr;
  };
  std::vector<std::unique_ptr<Worker>> workers;
  std::size_t next = 0;
  ServingHome home;
  bool handingOut = false;

  ~Serving() {
    for (const std::unique_ptr<Worker>& worker : workers) {
      // Connections go on their own thread; nothing of theirs runs after this.
      QMetaObject::invokeMethod(worker->connections, [worker = worker.get()] { delete worker->connections; }, Qt::BlockingQueuedConnection);
      worker->thread.quit();
      worker->thread.wait();
    }
  }
};

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), tcp_(new QTcpServer(this)) {
  connect(tcp_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
  if (!tlsForNewServers().localCertificate().isNull()) setTls(tlsForNewServers());
  if (servingThreadsForNewServers > 1) {
    serving_ = std::make_unique<Serving>();
    serving_->home.handlers = this;
    // A connection that asks for an upgrade is served here from then on.
    serving_->home.takeBack = [this](QTcpSocket* socket) {
      QMetaObject::invokeMethod(this, [this, socket] { new Connection(socket, &handler_, &pace_, &upgradeHandler_, this); }, Qt::QueuedConnection);
    };
    for (int i = 0; i < servingThreadsForNewServers; ++i) {
      auto worker = std::make_unique<Serving::Worker>();
      worker->thread.setObjectName(QStringLiteral("stand-in io %1").arg(i + 1));
      worker->thread.start();
      worker->connections = new QObject;
      worker->connections->moveToThread(&worker->thread);
      serving_->workers.push_back(std::move(worker));
    }
  }
}

void HttpServer::setServingThreadsForNewServers(int n) { servingThreadsForNewServers = std::max(1, n); }

void HttpServer::setTraceHook(TraceHook hook) { traceHook = hook; }

void HttpServer::setTlsForNewServers(const QSslConfiguration& tls) { tlsForNewServers() = tls; }

HttpServer::~HttpServer() {
  // The connections on other threads go before the handlers they reach.
  serving_.reset();
}

void HttpServer::setTls(const QSslConfiguration& tls) {
  auto* server = new QSslServer(this);
  server->setSslConfiguration(tls);
  // A TLS connection is handed on once its handshake is over, not when it is accepted.
  connect(server, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::onNewConnection);
  delete std::exchange(tcp_, server);
  tls_ = true;
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error) {
  if (tcp_->listen(address, port)) {
    // Accepted connections inherit a fixed receive buffer: the kernel's growing one would take in
    // megabytes of a body that is meant to be read slowly.
    const int bytes = 128 * 1024;
    ::setsockopt(int(tcp_->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    return true;
  }
  if (error) *error = QStringLiteral("%1:%2: %3").arg(address.toString()).arg(port).arg(tcp_->errorString());
  return false;
}

void HttpServer::close() { tcp_->close(); }

bool HttpServer::isListening() const { return tcp_->isListening(); }

quint16 HttpServer::port() const { return tcp_->serverPort(); }

QUrl HttpServer::baseUrl() const {
  QUrl url;
  url.setScheme(tls_ ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(tcp_->serverAddress().toString());
  url.setPort(tcp_->serverPort());
  return url;
}

void HttpServer::onNewConnection() {
  if (!serving_) {
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) new Connection(socket, &handler_, &pace_, &upgradeHandler_, this);
    return;
  }
  // A TLS socket tells of its finished handshake from inside its own processing, which goes on
  // after this returns: it moves to a serving thread once that is over.
  if (serving_->handingOut) return;
  serving_->handingOut = true;
  QMetaObject::invokeMethod(this, [this] {
    serving_->handingOut = false;
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
      Serving::Worker& worker = *serving_->workers[serving_->next++ % serving_->workers.size()];
      socket->setParent(nullptr);
      socket->moveToThread(&worker.thread);
      QMetaObject::invokeMethod(worker.connections, [this, socket, parent = worker.connections, home = &serving_->home] {
        new Connection(socket, &handler_, &pace_, &upgradeHandler_, parent, home);
      }, Qt::QueuedConnection);
    }
  }, Qt::QueuedConnection);
}

}  // namespace brivel::backend
