// The one HTTP/1.1 server of the stand-in back end and of the scripted test servers.
//
// Built on QTcpServer with our own small parser (HttpRequestReader) rather than on QHttpServer (a technology preview
// in Qt 6.4): tests need answers that come late and connections that close without any answer,
// and QHttpServer 6.4 can do neither. Everything above this class sees only HttpRequest,
// HttpResponse and HttpOutcome, so a later change of the transport stays inside this file pair.
#pragma once

#include "backend/http/http_message.h"
#include "backend/http/http_request_reader.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace brivel::backend {

class HttpServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<HttpOutcome(const HttpRequest&)>;
  // Asked once the head of a request is in (`body` still empty): how many body bytes to read per
  // second, 0 for as fast as they come.
  using BodyPace = std::function<qint64(const HttpRequest& head)>;

  explicit HttpServer(Handler handler, QObject* parent = nullptr);
  ~HttpServer() override;

  // A request with an "Upgrade" header is shown to the upgrade handler while its head is still
  // unread: a refusal is answered and the connection closed; `adopt` takes the socket over with
  // the whole request still in it (a WebSocket server reads its own handshake).
  struct UpgradeDecision {
    std::optional<HttpResponse> refusal;
    std::function<void(QTcpSocket*)> adopt;
  };
  using UpgradeHandler = std::function<UpgradeDecision(const HttpRequest&)>;
  void setUpgradeHandler(UpgradeHandler handler) { upgradeHandler_ = std::move(handler); }

  // From the next listen on, every connection is TLS with `tls`'s local certificate and key, and
  // the base address is "https://…". The requests and answers are the same as over plain TCP.
  void setTls(const QSslConfiguration& tls);
  bool servesTls() const { return tls_; }
  // Servers made from now on in this process serve TLS with `tls` (null: plain HTTP again), so a
  // bench or test can run the whole stand-in over TLS as the real hosts are reached. Set while no
  // server is being made.
  static void setTlsForNewServers(const QSslConfiguration& tls);

  // Listens on `address`:`port` (0 picks a free port).
  bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
  void setBodyPace(BodyPace pace) { pace_ = std::move(pace); }
  void close();
  bool isListening() const;
  quint16 port() const;
  // "http://127.0.0.1:<port>" ("https://…" with TLS), without a trailing slash.
  QUrl baseUrl() const;

  // Servers made from now on in this process read, decrypt and write their connections on `n`
  // threads of their own (1: everything on the server's thread, as by default); the handlers still
  // run on the server's thread only, one at a time, so what they share needs no lock. Set while
  // no server is being made.
  static void setServingThreadsForNewServers(int n);

  // For a bench's timeline: called on the serving thread when a request has been read and when its
  // answer has been written, with its decoded path. Set while no server runs.
  enum class TraceStage { Read, Answered };
  using TraceHook = void (*)(TraceStage stage, const QString& path);
  static void setTraceHook(TraceHook hook);

  // Largest request body accepted; larger ones get 413 and the connection closes.
  static constexpr qint64 kMaxBodyBytes = HttpRequestReader::kMaxBodyBytes;
  static constexpr qint64 kMaxHeadBytes = HttpRequestReader::kMaxHeadBytes;

 private:
  void onNewConnection();

  Handler handler_;
  BodyPace pace_;
  UpgradeHandler upgradeHandler_;
  QTcpServer* tcp_;
  bool tls_ = false;
  struct Serving;
  std::unique_ptr<Serving> serving_;
};

}  // namespace brivel::backend
