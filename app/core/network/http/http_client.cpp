#include "app/core/network/http/http_client.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <optional>
#include <coroutine>
#include <cstring>
#include <utility>
#include <vector>

#include "app/core/network/http/body_bytes.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/on_pool.h"

namespace brivel {

namespace {

QNetworkAccessManager* sharedManager = nullptr;

// Aborting a reply finishes it at once, so the request waiting on it resumes inside the call.
void abortAll(const std::vector<QPointer<QNetworkReply>>& replies) {
  for (const QPointer<QNetworkReply>& reply : replies)
    if (reply && !reply->isFinished()) reply->abort();
}

}  // namespace

QNetworkReply* sharedGet(const QNetworkRequest& request) {
  QNetworkReply* reply = sharedNetworkAccessManager()->get(request);
  // Also ends if the reply is deleted unfinished: the connection and its copy go with it.
  auto busy = std::make_shared<std::optional<Activity::Scope>>(std::in_place);
  QObject::connect(reply, &QNetworkReply::finished, reply, [busy] { busy->reset(); });
  return reply;
}

QNetworkAccessManager* sharedNetworkAccessManager() {
  // Deleted while the application object still exists: the manager's worker thread delivers
  // events until it is stopped, and after ~QCoreApplication that crashes the process on exit.
  if (!sharedManager) {
    sharedManager = new QNetworkAccessManager();
    qAddPostRoutine([] {
      // Requests still waiting end first, while the manager is whole for whatever their
      // callers do next; deleting it would only destroy their replies.
      std::vector<QPointer<QNetworkReply>> replies;
      for (QNetworkReply* reply : sharedManager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        replies.emplace_back(reply);
      abortAll(replies);
      delete sharedManager;
      sharedManager = nullptr;
    });
  }
  return sharedManager;
}

struct HttpClient::Shared {
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
  std::vector<QPointer<QNetworkReply>> inFlight;
  bool gone = false;
};

namespace {

HttpError abandoned(const HttpRequestOptions& options) {
  return HttpError(HttpErrorType::Cancel, options, std::nullopt,
                   QStringLiteral("The request was abandoned: its client or network manager went."));
}

// Resumes when the reply finishes or when it is destroyed unfinished (its manager was deleted
// under it): waiting for `finished` alone would leave the whole awaiting chain suspended.
class ReplySettled {
 public:
  explicit ReplySettled(QNetworkReply* reply) : reply_(reply) {}
  bool await_ready() const noexcept { return !reply_ || reply_->isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    // No connection handle is kept: it would hold its own slot alive.
    auto fired = std::make_shared<bool>(false);
    auto wake = [fired, waiting] {
      if (std::exchange(*fired, true)) return;
      waiting.resume();
    };
    QObject::connect(reply_, &QNetworkReply::finished, wake);
    QObject::connect(reply_, &QObject::destroyed, wake);
  }
  void await_resume() const noexcept {}

 private:
  QPointer<QNetworkReply> reply_;
};

QJsonValue decodeBody(const QByteArray& raw) {
  const QByteArrayView trimmed = QByteArrayView(raw).trimmed();
  if (trimmed.isEmpty()) return QJsonValue();
  QJsonParseError error{};
  // An object or a list reads as it is, without a copy of the body; what does not (an error
  // answer's text, a body with something after it) is tried as below.
  if (trimmed.front() == '{' || trimmed.front() == '[') {
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    if (error.error == QJsonParseError::NoError) return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
  }
  // Wrapping in a list also accepts bodies that are a bare JSON scalar.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]", &error);
  if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1) return doc.array().at(0);
  return QJsonValue(QString::fromUtf8(raw));
}

// A body this long is decoded off the UI thread: a list of a few hundred rows takes it
// milliseconds, and the callers of the longest lists read the bytes themselves.
constexpr qsizetype kDecodedOnPoolFrom = 64 * 1024;

HttpHeaders readHeaders(const QNetworkReply* reply) {
  HttpHeaders headers;
  for (const auto& [name, value] : reply->rawHeaderPairs())
    headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
  return headers;
}

HttpErrorType classify(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
    // The connection closed before the answer and the body could not be sent again: no answer.
    case QNetworkReply::ContentReSendError:
      return HttpErrorType::ConnectionError;
    default:
      return HttpErrorType::Unknown;
  }
}

enum class Abort { None, Connect, Send, Receive, Cancel };

bool isWrite(const QByteArray& verb) { return verb != "GET" && verb != "HEAD" && verb != "OPTIONS"; }

// A request body that can be read once and never rewound.
class OneShotBody : public QIODevice {
 public:
  explicit OneShotBody(QList<QByteArray> chunks) : chunks_(std::move(chunks)) {
    for (const QByteArray& c : chunks_) size_ += c.size();
    open(QIODevice::ReadOnly);
  }

  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  qint64 size() const override { return size_; }
  qint64 bytesAvailable() const override { return size_ - read_ + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return read_ >= size_ && QIODevice::bytesAvailable() == 0; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (read_ >= size_) return -1;
    qint64 n = 0;
    while (n < maxSize && chunk_ < chunks_.size()) {
      const QByteArray& c = chunks_[chunk_];
      const qint64 take = std::min(maxSize - n, qint64(c.size()) - offset_);
      std::memcpy(data + n, c.constData() + offset_, size_t(take));
      n += take;
      offset_ += take;
      if (offset_ >= c.size()) {
        ++chunk_;
        offset_ = 0;
      }
    }
    read_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  // Shared with the form: the file's bytes are not copied again.
  QList<QByteArray> chunks_;
  qint64 size_ = 0;
  qint64 read_ = 0;
  qsizetype chunk_ = 0;
  qint64 offset_ = 0;
};

}  // namespace

HttpClient::HttpClient(HttpClientConfig config, QNetworkAccessManager* manager)
    : config_(std::move(config)), manager_(manager), shared_(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
  shared_->gone = true;
  // A copy: each request takes its reply off the list as it resumes.
  abortAll(std::vector<QPointer<QNetworkReply>>(shared_->inFlight));
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
  shared_->interceptors.push_back(std::move(interceptor));
}

namespace {

// A scheme is letters before a colon: a path with no colon, or one that starts with a slash (every
// "/api/..." path), has none without an address parse.
bool mayNameScheme(const QString& path) { return !path.startsWith(QLatin1Char('/')) && path.contains(QLatin1Char(':')); }

}  // namespace

QUrl HttpClient::resolve(const HttpRequestOptions& options) const {
  QUrl url;
  if (mayNameScheme(options.path)) url = QUrl(options.path);
  if (url.scheme().isEmpty()) {
    QString base = config_.baseUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QString path = options.path;
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    url = QUrl(base + path);
  }
  if (!options.query.isEmpty()) {
    QUrlQuery query(url);
    for (const auto& [key, value] : options.query) query.addQueryItem(key, value);
    url.setQuery(query);
  }
  return url;
}

namespace {
int httpRequestsInFlight = 0;

// Counts a request from its first step to the end of its frame, however that ends.
struct HttpRequestInFlight {
  HttpRequestInFlight() { ++httpRequestsInFlight; }
  ~HttpRequestInFlight() { --httpRequestsInFlight; }
  HttpRequestInFlight(const HttpRequestInFlight&) = delete;
  HttpRequestInFlight& operator=(const HttpRequestInFlight&) = delete;
};
}  // namespace

int HttpClient::requestsInFlight() { return httpRequestsInFlight; }

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions options) {
  const HttpRequestInFlight counted;
  // The client may go during any wait below: after the first one only `shared` is read, and
  // once the client has gone no further step runs.
  const std::shared_ptr<Shared> shared = shared_;
  for (const auto& [name, value] : config_.defaultHeaders.entries())
    if (!options.headers.contains(name)) options.headers.set(name, value);

  // Request steps: an error raised here ends the request; it reaches error steps only when
  // the step did not mark it to skip them. Errors are acted on after each handler: nothing is
  // awaited, returned or thrown inside one.
  HttpErrorPtr failure;
  std::exception_ptr passThrough;
  try {
    for (const auto& interceptor : shared->interceptors) {
      options = co_await interceptor->onRequest(std::move(options));
      if (shared->gone) break;
    }
  } catch (const HttpError& error) {
    if (error.skipsErrorSteps())
      passThrough = std::current_exception();
    else
      failure = error.clone();
  }
  if (shared->gone) throw abandoned(options);
  if (passThrough) std::rethrow_exception(passThrough);

  if (!failure) {
    std::optional<HttpResponse> answered;
    try {
      HttpResponse response = co_await transport(options);
      for (const auto& interceptor : shared->interceptors) {
        if (shared->gone) break;
        response = co_await interceptor->onResponse(std::move(response));
      }
      answered.emplace(std::move(response));
    } catch (const HttpError& error) {
      failure = error.clone();
    }
    if (shared->gone) throw abandoned(options);
    if (answered) co_return std::move(*answered);
  }

  for (const auto& interceptor : shared->interceptors) {
    HttpInterceptor::ErrorOutcome outcome = co_await interceptor->onError(failure);
    if (shared->gone) throw abandoned(options);
    if (auto* response = std::get_if<HttpResponse>(&outcome)) co_return std::move(*response);
    failure = std::get<HttpErrorPtr>(std::move(outcome));
  }
  failure->raise();
}

QCoro::Task<HttpResponse> HttpClient::get(const QString& path, QueryItems query) {
  HttpRequestOptions o;
  o.path = path;
  o.query = std::move(query);
  co_return co_await fetch(std::move(o));
}

#define BRIVEL_HTTP_VERB(fn, verb)                                                          \
  QCoro::Task<HttpResponse> HttpClient::fn(const QString& path, RequestBody body, QueryItems query) { \
    HttpRequestOptions o;                                                                   \
    o.method = QStringLiteral(verb);                                                        \
    o.path = path;                                                                          \
    o.body = std::move(body);                                                               \
    o.query = std::move(query);                                                             \
    co_return co_await fetch(std::move(o));                                                 \
  }
BRIVEL_HTTP_VERB(post, "POST")
BRIVEL_HTTP_VERB(put, "PUT")
BRIVEL_HTTP_VERB(patch, "PATCH")
BRIVEL_HTTP_VERB(del, "DELETE")
#undef BRIVEL_HTTP_VERB

// Reads the client only until its reply is sent; after that only the frame and `shared`.
QCoro::Task<HttpResponse> HttpClient::transport(HttpRequestOptions options) {
  const std::shared_ptr<Shared> shared = shared_;
  options.url = resolve(options);
  if (options.cancelToken && options.cancelToken->isCancelled())
    throw HttpError(HttpErrorType::Cancel, options, std::nullopt, QStringLiteral("The request was cancelled."));

  QNetworkRequest request(options.url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto& [name, value] : options.headers.entries()) request.setRawHeader(name.toUtf8(), value.toUtf8());

  QByteArray payload;
  QList<QByteArray> chunks;
  if (const auto* form = std::get_if<MultipartForm>(&options.body)) {
    const QByteArray boundary = form->newBoundary();
    chunks = form->encodeChunks(boundary);
    request.setRawHeader("Content-Type", MultipartForm::contentType(boundary).toUtf8());
  } else if (const auto* json = std::get_if<QJsonValue>(&options.body)) {
    payload = json->isObject()  ? QJsonDocument(json->toObject()).toJson(QJsonDocument::Compact)
              : json->isArray() ? QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(QJsonArray{*json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    if (!options.headers.contains(QStringLiteral("Content-Type")))
      request.setRawHeader("Content-Type", "application/json; charset=utf-8");
  } else if (const auto* raw = std::get_if<RawBody>(&options.body)) {
    payload = raw->bytes;
    if (!raw->contentType.isEmpty()) request.setRawHeader("Content-Type", raw->contentType.toUtf8());
  }

  QNetworkAccessManager* manager = manager_ ? manager_ : sharedNetworkAccessManager();
  const QByteArray verb = options.method.toUpper().toLatin1();
  QNetworkReply* reply = nullptr;
  if (isWrite(verb)) {
    // A body Qt cannot rewind: when the connection closes before the answer, Qt reports
    // ContentReSendError instead of sending the write a second time.
    if (chunks.isEmpty()) chunks << payload;
    auto* body = new OneShotBody(std::move(chunks));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // That refusal to resend was measured over HTTP/1.1 only; over HTTPS Qt would otherwise
    // negotiate HTTP/2, whose stream handling was never shown to keep it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    reply = manager->sendCustomRequest(request, verb, body);
    body->setParent(reply);
  } else if (std::holds_alternative<std::monostate>(options.body)) {
    reply = manager->sendCustomRequest(request, verb);
  } else {
    for (const QByteArray& c : std::as_const(chunks)) payload += c;
    reply = manager->sendCustomRequest(request, verb, payload);
  }
  const QPointer<QNetworkReply> alive(reply);
  shared->inFlight.push_back(alive);

  Activity::Scope busy;
  Abort abortedBy = Abort::None;
  auto abortWith = [reply, &abortedBy](Abort why) {
    if (abortedBy == Abort::None) abortedBy = why;
    reply->abort();
  };

  // Three spans: until the connection is up (connect limit), while the body goes out (each
  // piece sent restarts the send limit, or the receive limit when there is none), and from the
  // last byte sent on (the longest silence while the answer arrives).
  const auto connectLimit = options.connectTimeout ? options.connectTimeout : config_.connectTimeout;
  const auto sendLimit = options.sendTimeout ? options.sendTimeout : config_.sendTimeout;
  const auto receiveLimit = options.receiveTimeout ? options.receiveTimeout : config_.receiveTimeout;
  const auto uploadLimit = sendLimit ? sendLimit : receiveLimit;
  // One timer for the three spans: the connect limit until the first sign of the connection,
  // then the silence limit, restarted by every sign.
  QTimer limitTimer;
  limitTimer.setSingleShot(true);
  bool connecting = true;
  bool sent = false;
  // Some of the request reached the peer.
  bool wentOut = false;
  QObject::connect(&limitTimer, &QTimer::timeout, reply, [&] {
    abortWith(connecting ? Abort::Connect : !sent && sendLimit ? Abort::Send : Abort::Receive);
  });
  if (connectLimit) limitTimer.start(*connectLimit);
  auto restartSilence = [&] {
    connecting = false;
    const auto limit = sent ? receiveLimit : uploadLimit;
    if (limit)
      limitTimer.start(*limit);
    else
      limitTimer.stop();
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 done, qint64 total) {
    if (done > 0) {
      wentOut = true;
      restartSilence();
    }
    if (options.onSendProgress && total > 0) options.onSendProgress(done, total);
  });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] {
    sent = true;
    wentOut = true;
    restartSilence();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    sent = true;
    restartSilence();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 done, qint64 total) {
    if (done > 0) {
      sent = true;
      restartSilence();
    }
    if (options.onReceiveProgress) options.onReceiveProgress(done, total);
  });
  // Disconnected before this frame ends: a cancel after the answer must not reach it.
  QMetaObject::Connection onCancel;
  if (options.cancelToken)
    onCancel = QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, reply, [&] { abortWith(Abort::Cancel); });

  co_await ReplySettled(reply);
  std::erase_if(shared->inFlight, [&](const QPointer<QNetworkReply>& r) { return r.isNull() || r == alive; });
  QObject::disconnect(onCancel);
  limitTimer.stop();
  if (!alive) throw abandoned(options);
  reply->disconnect();
  // Released after this frame: the code here still runs inside the reply's finished signal.
  reply->deleteLater();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError netError = reply->error();
  // Aborted by none of the limits above: its client or manager is going.
  if (abortedBy == Abort::None && netError == QNetworkReply::OperationCanceledError) throw abandoned(options);

  switch (abortedBy) {
    case Abort::Cancel:
      throw HttpError(HttpErrorType::Cancel, options, std::nullopt, QStringLiteral("The request was cancelled."));
    case Abort::Connect:
      throw HttpError(HttpErrorType::ConnectionTimeout, options, std::nullopt, QStringLiteral("The connection timed out."));
    case Abort::Send:
      throw HttpError(HttpErrorType::SendTimeout, options, std::nullopt, QStringLiteral("Sending the request timed out."));
    case Abort::Receive:
      throw HttpError(HttpErrorType::ReceiveTimeout, options, std::nullopt, QStringLiteral("Receiving the answer timed out."));
    case Abort::None:
      break;
  }

  if (!status.isValid()) {
    HttpErrorType type = classify(netError);
    // Once a write went out, a closed connection may follow a stored write. A closed connection
    // or a refused resend means it did go out, though Qt may not have said so (a write without
    // a body on a kept-alive connection).
    const bool wentOutAnyway = netError == QNetworkReply::RemoteHostClosedError || netError == QNetworkReply::ContentReSendError;
    if (type == HttpErrorType::ConnectionError && (sent || wentOut || wentOutAnyway) && isWrite(verb)) type = HttpErrorType::AnswerLost;
    throw HttpError(type, options, std::nullopt,
                    QStringLiteral("The request failed: %1").arg(reply->errorString()));
  }

  HttpResponse response;
  response.request = options;
  response.statusCode = status.toInt();
  response.headers = readHeaders(reply);
  response.rawBody = reply->readAll();
  const bool success = response.statusCode >= 200 && response.statusCode <= 299;
  if (success && options.extraFlag(kReadsBodyBytes)) {
    // Its caller reads the bytes.
    response.data = QJsonValue(QJsonValue::Undefined);
  } else if (response.rawBody.size() >= kDecodedOnPoolFrom) {
    QFuture<QJsonValue> decoding = onPool([raw = response.rawBody] { return decodeBody(raw); });
    response.data = co_await decoding;
  } else {
    response.data = decodeBody(response.rawBody);
  }
  if (!success) {
    throw HttpError(HttpErrorType::BadResponse, options, response,
                    QStringLiteral("The server answered with status %1.").arg(response.statusCode));
  }
  co_return response;
}

}  // namespace brivel
