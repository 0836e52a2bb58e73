#include "backend/http/http_server.h"

#include "backend/http/http_request_reader.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace brivel::backend {
namespace {

// One client connection: reads requests one at a time and answers them in order.
class Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, const HttpServer::Handler* handler, QObject* parent)
      : QObject(parent), socket_(socket), handler_(handler) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::process);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    process();
  }

 private:
  // Everything that arrives is buffered in the reader, also while an answer is pending; the
  // next request is read only after that answer went out.
  void process() {
    reader_.append(socket_->readAll());
    while (!busy_ && socket_->state() == QAbstractSocket::ConnectedState) {
      switch (reader_.next()) {
        case HttpRequestReader::Step::NeedMore:
          return;
        case HttpRequestReader::Step::Continue:
          socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
          break;
        case HttpRequestReader::Step::Request:
          request_ = reader_.takeRequest();
          request_.peer = socket_->peerAddress();
          keepAlive_ = reader_.keepAlive();
          dispatch();
          break;
        case HttpRequestReader::Step::Refused:
          answerAndClose(reader_.refusal());
          return;
      }
    }
  }

  void dispatch() {
    busy_ = true;
    HttpOutcome outcome = (*handler_)(request_);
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
    if (!keepAlive_) {
      socket_->disconnectFromHost();
      return;
    }
    busy_ = false;
    // Requests that arrived while this one was being answered wait in the reader.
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

  QTcpSocket* socket_;
  const HttpServer::Handler* handler_;
  HttpRequestReader reader_;
  bool busy_ = false;
  HttpRequest request_;
  bool keepAlive_ = true;
};

}  // namespace

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), tcp_(new QTcpServer(this)) {
  connect(tcp_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error) {
  if (tcp_->listen(address, port)) return true;
  if (error) *error = QStringLiteral("%1:%2: %3").arg(address.toString()).arg(port).arg(tcp_->errorString());
  return false;
}

void HttpServer::close() { tcp_->close(); }

bool HttpServer::isListening() const { return tcp_->isListening(); }

quint16 HttpServer::port() const { return tcp_->serverPort(); }

QUrl HttpServer::baseUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(tcp_->serverAddress().toString());
  url.setPort(tcp_->serverPort());
  return url;
}

void HttpServer::onNewConnection() {
  while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
    new Connection(socket, &handler_, this);
  }
}

}  // namespace brivel::backend
