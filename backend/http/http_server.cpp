#include "backend/http/http_server.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace brivel::backend {
namespace {

struct ParsedHead {
  QByteArray method;
  QByteArray target;
  QByteArray version;
  HttpHeaders headers;
};

std::optional<ParsedHead> parseHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return std::nullopt;
  const QList<QByteArray> start = lines.first().trimmed().split(' ');
  if (start.size() != 3 || start[0].isEmpty() || start[1].isEmpty() || !start[2].startsWith("HTTP/1.")) {
    return std::nullopt;
  }
  ParsedHead parsed{start[0].toUpper(), start[1], start[2], {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return std::nullopt;
    parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return parsed;
}

// Decodes a complete chunked body from the start of `raw`; nullopt while it is incomplete.
// `consumed` receives the bytes the body took, `malformed` is set on a broken chunk header.
std::optional<QByteArray> decodeChunked(const QByteArray& raw, qsizetype* consumed, bool* malformed) {
  QByteArray out;
  qsizetype pos = 0;
  for (;;) {
    const qsizetype eol = raw.indexOf("\r\n", pos);
    if (eol < 0) return std::nullopt;
    QByteArray sizeText = raw.mid(pos, eol - pos);
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok || size < 0 || out.size() + size > HttpServer::kMaxBodyBytes) {
      *malformed = true;
      return std::nullopt;
    }
    pos = eol + 2;
    if (size == 0) {
      // Optional trailers, then an empty line.
      const qsizetype end = raw.indexOf("\r\n", pos) == pos ? pos : raw.indexOf("\r\n\r\n", pos);
      if (end < 0) return std::nullopt;
      *consumed = end + (end == pos ? 2 : 4);
      return out;
    }
    if (raw.size() < pos + size + 2) return std::nullopt;
    out.append(raw.constData() + pos, size);
    pos += size + 2;
  }
}

// One client connection: reads requests one at a time and answers them in order.
class Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, const HttpServer::Handler* handler, const HttpServer::UpgradeHandler* upgrade, QObject* parent)
      : QObject(parent), socket_(socket), handler_(handler), upgrade_(upgrade) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::process);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    process();
  }

 private:
  enum class Phase { Head, Body, Chunked, Busy };

  void process() {
    while (socket_ && phase_ != Phase::Busy && socket_->state() == QAbstractSocket::ConnectedState) {
      if (phase_ == Phase::Head && !readHead()) return;
      if (phase_ == Phase::Body && !readBody()) return;
      if (phase_ == Phase::Chunked && !readChunked()) return;
    }
  }

  // The head is peeked, not read, until it is complete, so the socket still holds every byte of
  // a request this parser does not take over (e.g. a protocol upgrade handed to another server).
  bool readHead() {
    const QByteArray available = socket_->peek(kMaxHeadBytesPeek);
    const qsizetype end = available.indexOf("\r\n\r\n");
    if (end < 0) {
      if (available.size() >= HttpServer::kMaxHeadBytes) answerAndClose(431);
      return false;
    }
    const auto parsed = parseHead(available.left(end));
    if (!parsed) {
      socket_->read(end + 4);
      answerAndClose(400);
      return false;
    }
    request_ = HttpRequest{};
    request_.method = parsed->method;
    request_.headers = parsed->headers;
    request_.peer = socket_->peerAddress();
    setTarget(parsed->target);
    if (*upgrade_ && !headerValue(parsed->headers, "Upgrade").isEmpty()) {
      HttpServer::UpgradeDecision decision = (*upgrade_)(request_);
      if (decision.adopt) {
        handOver(std::move(decision.adopt));
        return false;
      }
      if (decision.refusal) {
        socket_->read(end + 4);
        keepAlive_ = false;
        phase_ = Phase::Busy;
        write(*decision.refusal);
        socket_->disconnectFromHost();
        return false;
      }
    }
    socket_->read(end + 4);
    const QByteArray connection = headerValue(parsed->headers, "Connection").toLower();
    keepAlive_ = parsed->version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

    const QByteArray encoding = headerValue(parsed->headers, "Transfer-Encoding").toLower();
    const QByteArray lengthText = headerValue(parsed->headers, "Content-Length");
    if (encoding.contains("chunked")) {
      phase_ = Phase::Chunked;
    } else if (!lengthText.isEmpty()) {
      bool ok = false;
      remaining_ = lengthText.toLongLong(&ok);
      if (!ok || remaining_ < 0) {
        answerAndClose(400);
        return false;
      }
      if (remaining_ > HttpServer::kMaxBodyBytes) {
        answerAndClose(413);
        return false;
      }
      phase_ = remaining_ > 0 ? Phase::Body : Phase::Head;
    } else {
      remaining_ = 0;
      phase_ = Phase::Head;
    }
    if (phase_ != Phase::Head && headerValue(parsed->headers, "Expect").toLower() == "100-continue") {
      socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (phase_ == Phase::Head) dispatch();
    return true;
  }

  bool readBody() {
    const QByteArray part = socket_->read(remaining_);
    request_.body.append(part);
    remaining_ -= part.size();
    if (remaining_ > 0) return false;
    dispatch();
    return true;
  }

  bool readChunked() {
    const QByteArray raw = socket_->peek(socket_->bytesAvailable());
    qsizetype consumed = 0;
    bool malformed = false;
    auto body = decodeChunked(raw, &consumed, &malformed);
    if (malformed) {
      answerAndClose(400);
      return false;
    }
    if (!body) return false;
    socket_->read(consumed);
    request_.body = std::move(*body);
    dispatch();
    return true;
  }

  void handOver(std::function<void(QTcpSocket*)> adopt) {
    phase_ = Phase::Busy;
    QTcpSocket* socket = socket_;
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket_ = nullptr;
    deleteLater();
    adopt(socket);
  }

  void setTarget(const QByteArray& target) {
    request_.target = target;
    QByteArray pathAndQuery = target;
    if (pathAndQuery.startsWith("http://") || pathAndQuery.startsWith("https://")) {
      const QUrl url = QUrl::fromEncoded(pathAndQuery);
      pathAndQuery = url.path(QUrl::FullyEncoded).toUtf8();
      if (url.hasQuery()) pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    }
    const qsizetype q = pathAndQuery.indexOf('?');
    request_.path = QUrl::fromPercentEncoding(q < 0 ? pathAndQuery : pathAndQuery.left(q));
    request_.query = QUrlQuery(q < 0 ? QString() : QString::fromUtf8(pathAndQuery.mid(q + 1)));
  }

  void dispatch() {
    phase_ = Phase::Busy;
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
    phase_ = Phase::Head;
    // Requests that arrived while this one was being answered wait in the socket.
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
    phase_ = Phase::Busy;
    write(HttpResponse::empty(status));
    socket_->disconnectFromHost();
  }

  static constexpr qint64 kMaxHeadBytesPeek = HttpServer::kMaxHeadBytes + 4;

  QTcpSocket* socket_;
  const HttpServer::Handler* handler_;
  const HttpServer::UpgradeHandler* upgrade_;
  Phase phase_ = Phase::Head;
  HttpRequest request_;
  qint64 remaining_ = 0;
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
    new Connection(socket, &handler_, &upgradeHandler_, this);
  }
}

}  // namespace brivel::backend
