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
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <optional>
#include <coroutine>
#include <functional>
#include <cstring>
#include <utility>
#include <vector>

#include "app/core/network/http/body_bytes.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_connections.h"
#include "app/core/network/http/http_trace.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/on_pool.h"

namespace brivel {

namespace {

QNetworkAccessManager* sharedManager = nullptr;

std::atomic<HttpTraceHook> traceHook{nullptr};

void trace(HttpTraceStage stage, const QString& path) {
  if (const HttpTraceHook hook = traceHook.load(std::memory_order_relaxed)) hook(stage, path);
}

// Aborting a reply finishes it at once, so the request waiting on it resumes inside the call.
void abortAll(const std::vector<QPointer<QNetworkReply>>& replies) {
  for (const QPointer<QNetworkReply>& reply : replies)
    if (reply && !reply->isFinished()) reply->abort();
}

}  // namespace

void setHttpTraceHook(HttpTraceHook hook) { traceHook.store(hook); }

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

namespace {

HttpError abandoned(const HttpRequestOptions& options) {
  return HttpError(HttpErrorType::Cancel, options, std::nullopt,
                   QStringLiteral("The request was abandoned: its client or network manager went."));
}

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


using Limit = std::optional<std::chrono::milliseconds>;

// What an ended reply told, read on the reply's own thread.
struct ReplyOutcome {
  Abort abortedBy = Abort::None;
  // Destroyed unfinished: its manager went under it.
  bool destroyed = false;
  QVariant status;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorString;
  QList<QNetworkReply::RawHeaderPair> headers;
  QByteArray body;
  // All of the request went out / some of it reached the peer.
  bool sent = false;
  bool wentOut = false;
};

using Progress = std::function<void(qint64 done, qint64 total)>;

struct ReplySetup {
  Limit connectLimit;
  Limit sendLimit;
  Limit receiveLimit;
  Progress onSend;
  Progress onReceive;
  std::function<void(ReplyOutcome)> done;
  QString tracePath;
};

// Keeps one reply's limits and progress on the reply's thread and hands its outcome on once, when
// it finishes or is destroyed unfinished. Held by the reply's connections: it goes with the reply.
class ReplyWatch : public std::enable_shared_from_this<ReplyWatch> {
 public:
  static std::shared_ptr<ReplyWatch> watch(QNetworkReply* reply, ReplySetup setup) {
    auto watch = std::shared_ptr<ReplyWatch>(new ReplyWatch(reply, std::move(setup)));
    watch->connect();
    // A reply may have ended before it was watched (one of a manager of the caller's).
    if (reply->isFinished()) watch->finish();
    return watch;
  }

  // Aborting finishes the reply at once: the outcome is handed on inside this call.
  void abortWith(Abort why) {
    if (ended_ || !reply_) return;
    // Ending lets go of what held the watch.
    const std::shared_ptr<ReplyWatch> keep = shared_from_this();
    if (abortedBy_ == Abort::None) abortedBy_ = why;
    reply_->abort();
  }

 private:
  ReplyWatch(QNetworkReply* reply, ReplySetup setup) : reply_(reply), setup_(std::move(setup)) {}

  // Three spans: until the connection is up (connect limit), while the body goes out (each
  // piece sent restarts the send limit, or the receive limit when there is none), and from the
  // last byte sent on (the longest silence while the answer arrives). One timer for the three:
  // the connect limit until the first sign of the connection, then the silence limit,
  // restarted by every sign.
  void connect() {
    QNetworkReply* reply = reply_;
    ReplyWatch* self = this;
    const std::shared_ptr<ReplyWatch> held = shared_from_this();
    // The reply's: it goes with the reply, never inside its own signal.
    timer_ = new QTimer(reply);
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, reply, [self] {
      self->abortWith(self->connecting_ ? Abort::Connect : !self->sent_ && self->setup_.sendLimit ? Abort::Send : Abort::Receive);
    });
    if (setup_.connectLimit) timer_->start(*setup_.connectLimit);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [self](qint64 done, qint64 total) {
      if (done > 0) {
        self->wentOut_ = true;
        self->restartSilence();
      }
      if (self->setup_.onSend && total > 0) self->setup_.onSend(done, total);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [self] {
      trace(HttpTraceStage::WentOut, self->setup_.tracePath);
      self->sent_ = true;
      self->wentOut_ = true;
      self->restartSilence();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [self] {
      self->sent_ = true;
      self->restartSilence();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [self](qint64 done, qint64 total) {
      if (done > 0) {
        self->sent_ = true;
        self->restartSilence();
      }
      if (self->setup_.onReceive) self->setup_.onReceive(done, total);
    });
    // These two hold the watch; both go with the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [held] { held->finish(); });
    QObject::connect(reply, &QObject::destroyed, [held] {
      if (held->ended_) return;
      held->ended_ = true;
      ReplyOutcome outcome;
      outcome.destroyed = true;
      held->setup_.done(std::move(outcome));
    });
  }

  void restartSilence() {
    connecting_ = false;
    const Limit limit = sent_ ? setup_.receiveLimit : setup_.sendLimit ? setup_.sendLimit : setup_.receiveLimit;
    if (limit)
      timer_->start(*limit);
    else
      timer_->stop();
  }

  void finish() {
    if (ended_) return;
    ended_ = true;
    timer_->stop();
    QNetworkReply* reply = reply_;
    ReplyOutcome outcome;
    outcome.abortedBy = abortedBy_;
    outcome.sent = sent_;
    outcome.wentOut = wentOut_;
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.error = reply->error();
    if (!outcome.status.isValid()) {
      outcome.errorString = reply->errorString();
    } else {
      // Read into the request's own forms where the request runs: the reply's thread has the
      // most to do of a request.
      outcome.headers = reply->rawHeaderPairs();
      outcome.body = reply->readAll();
    }
    // Nothing of the reply is read after this; released once its finished signal is over.
    reply->disconnect();
    reply->deleteLater();
    trace(HttpTraceStage::Finished, setup_.tracePath);
    setup_.done(std::move(outcome));
  }

  QPointer<QNetworkReply> reply_;
  ReplySetup setup_;
  QTimer* timer_ = nullptr;
  Abort abortedBy_ = Abort::None;
  bool ended_ = false;
  bool connecting_ = true;
  bool sent_ = false;
  bool wentOut_ = false;
};

QNetworkReply* sendOn(QNetworkAccessManager* manager, QNetworkRequest request, const QByteArray& verb, bool hasBody, QByteArray payload,
                      QList<QByteArray> chunks) {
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
    QNetworkReply* reply = manager->sendCustomRequest(request, verb, body);
    body->setParent(reply);
    return reply;
  }
  if (!hasBody) return manager->sendCustomRequest(request, verb);
  for (const QByteArray& c : std::as_const(chunks)) payload += c;
  return manager->sendCustomRequest(request, verb, payload);
}

class ReplyThread;

// One request's reply as its request sees it (on the request's thread), wherever the reply runs.
struct PendingReply {
  // The request's thread's side.
  std::coroutine_handle<> waiting;
  std::optional<ReplyOutcome> outcome;
  // The reply thread its reply runs on; null when it runs on the request's thread.
  ReplyThread* thread = nullptr;
  // The reply's thread's side.
  std::weak_ptr<ReplyWatch> watch;

  void settle(ReplyOutcome ended) {
    if (outcome) return;
    outcome.emplace(std::move(ended));
    if (waiting) std::exchange(waiting, {}).resume();
  }
};

// Awaited by value (QCoro copies awaiters): the state is the pending reply's.
struct ReplySettled {
  PendingReply* pending;
  bool await_ready() const noexcept { return pending->outcome.has_value(); }
  void await_suspend(std::coroutine_handle<> waiting) const noexcept { pending->waiting = waiting; }
  void await_resume() const noexcept {}
};

// The threads the client's own requests run their replies on: Qt's set-up of a request and the
// signals of its reply cost more than everything else of a request, and the UI thread keeps
// only the request's own steps. A request learns its outcome through a queued call back. Each
// thread has a manager of its own, and so Qt's HTTP thread of its own (one per manager), which
// reads and parses every answer of that manager's connections: two share the answers of a burst
// of requests. Towards a host that costs twice the connections and their handshakes.
class ReplyThread {
 public:
  static constexpr int kThreads = 2;
  static constexpr std::size_t kSpillAfter = 6;

  // The ones running (none before the first request and once the application is ending).
  static const std::vector<ReplyThread*>& running() { return all; }

  // On the GUI thread: the first while it has fewer than a host's connections waiting (Qt's six
  // over HTTP/1.1), else the one with the fewest; null once the application is ending. A few
  // requests at once keep to one manager's kept-alive connections and reach the server in the
  // order they were made, as with one manager; only a burst spreads over both.
  static ReplyThread* pick() {
    if (stopped) return nullptr;
    if (all.empty()) {
      for (int i = 0; i < kThreads; ++i) all.push_back(new ReplyThread(i + 1));
      qAddPostRoutine([] {
        stopped = true;
        // Every thread's waiting requests end before any manager goes.
        for (ReplyThread* thread : all) thread->settleWaiting();
        for (ReplyThread* thread : std::exchange(all, {})) {
          thread->stop();
          delete thread;
        }
      });
    }
    ReplyThread* least = all.front();
    if (least->waiting.size() < kSpillAfter) return least;
    for (ReplyThread* thread : all)
      if (thread->waiting.size() < least->waiting.size()) least = thread;
    return least;
  }

  // False once the application is ending: the threads have gone.
  static bool isRunning(const ReplyThread* thread) { return !stopped && thread; }

  template <typename Work>
  void post(Work work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
  }

  // On the reply thread only.
  QNetworkAccessManager* manager() {
    if (!manager_) manager_ = new QNetworkAccessManager();
    return manager_;
  }

  // Requests waiting for a reply of this thread, on the GUI thread.
  std::vector<std::shared_ptr<PendingReply>> waiting;

  void forget(const PendingReply* pending) {
    std::erase_if(waiting, [&](const std::shared_ptr<PendingReply>& p) { return p.get() == pending; });
  }

  void clearConnectionCache() {
    QMetaObject::invokeMethod(context_, [this] { if (manager_) manager_->clearConnectionCache(); }, Qt::BlockingQueuedConnection);
  }

 private:
  explicit ReplyThread(int number) {
    thread_.setObjectName(QStringLiteral("brivel reply %1").arg(number));
    thread_.start();
    context_ = new QObject();
    context_->moveToThread(&thread_);
  }

  // Requests still waiting end first, as abandoned, while the application is whole for whatever
  // their callers do next (a request sent from there ends the same way, at once).
  void settleWaiting() {
    while (!waiting.empty()) {
      const std::shared_ptr<PendingReply> pending = waiting.back();
      waiting.pop_back();
      ReplyOutcome gone;
      gone.error = QNetworkReply::OperationCanceledError;
      pending->settle(std::move(gone));
    }
  }

  void stop() {
    settleWaiting();
    QMetaObject::invokeMethod(
        context_,
        [this] {
          if (manager_) {
            std::vector<QPointer<QNetworkReply>> replies;
            for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) replies.emplace_back(reply);
            abortAll(replies);
            delete manager_;
            manager_ = nullptr;
          }
          context_->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  static inline std::vector<ReplyThread*> all;
  static inline bool stopped = false;

  QThread thread_;
  QObject* context_ = nullptr;
  QNetworkAccessManager* manager_ = nullptr;
};

// Ends a request's reply: at once where the reply runs on the request's thread (its abort finishes
// it inside this call); for the reply thread's, the request is told now and the reply aborted
// there after.
void abortPending(const std::shared_ptr<PendingReply>& pending, Abort why) {
  if (pending->outcome) return;
  if (!pending->thread) {
    if (const std::shared_ptr<ReplyWatch> watch = pending->watch.lock()) watch->abortWith(why);
    return;
  }
  ReplyThread* replies = ReplyThread::isRunning(pending->thread) ? pending->thread : nullptr;
  ReplyOutcome aborted;
  aborted.abortedBy = why;
  aborted.error = QNetworkReply::OperationCanceledError;
  pending->settle(std::move(aborted));
  if (replies) replies->post([pending, why] {
    if (const std::shared_ptr<ReplyWatch> watch = pending->watch.lock()) watch->abortWith(why);
  });
}

}  // namespace

struct HttpClient::Shared {
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
  std::vector<std::shared_ptr<PendingReply>> inFlight;
  bool gone = false;
};

HttpClient::HttpClient(HttpClientConfig config, QNetworkAccessManager* manager)
    : config_(std::move(config)), manager_(manager), shared_(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
  shared_->gone = true;
  // A copy: each request takes its reply off the list as it resumes.
  for (const std::shared_ptr<PendingReply>& pending : std::vector(shared_->inFlight)) abortPending(pending, Abort::None);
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
  trace(HttpTraceStage::Begun, options.path);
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
  trace(HttpTraceStage::Steps, options.path);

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

void clearHttpConnectionCache() {
  for (ReplyThread* replies : ReplyThread::running()) replies->clearConnectionCache();
  sharedNetworkAccessManager()->clearConnectionCache();
}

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
  const bool hasBody = !std::holds_alternative<std::monostate>(options.body);
  const QByteArray verb = options.method.toUpper().toLatin1();

  ReplySetup setup;
  setup.connectLimit = options.connectTimeout ? options.connectTimeout : config_.connectTimeout;
  setup.sendLimit = options.sendTimeout ? options.sendTimeout : config_.sendTimeout;
  setup.receiveLimit = options.receiveTimeout ? options.receiveTimeout : config_.receiveTimeout;
  setup.tracePath = options.path;

  auto pending = std::make_shared<PendingReply>();
  // The client's own requests run their replies on the reply thread; a manager of the caller's
  // lives on the caller's thread, and so does a request sent from another thread.
  const QCoreApplication* app = QCoreApplication::instance();
  const bool onGuiThread = app && QThread::currentThread() == app->thread();
  ReplyThread* replyThread = !manager_ && onGuiThread ? ReplyThread::pick() : nullptr;
  QNetworkAccessManager* manager = manager_;
  if (!manager && !replyThread) {
    // The application is ending: the reply thread has stopped.
    if (onGuiThread) throw abandoned(options);
    manager = sharedNetworkAccessManager();
  }
  if (replyThread) {
    pending->thread = replyThread;
    // Progress is told on this thread, and never after the request has ended.
    const auto toHere = [pending](const ProgressCallback& callback) -> Progress {
      if (!callback) return {};
      // Shared, so the reply thread never copies the caller's callback itself.
      auto shared = std::make_shared<const ProgressCallback>(callback);
      return [pending, shared](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [pending, shared, done, total] {
          if (!pending->outcome) (*shared)(done, total);
        }, Qt::QueuedConnection);
      };
    };
    setup.onSend = toHere(options.onSendProgress);
    setup.onReceive = toHere(options.onReceiveProgress);
    setup.done = [pending](ReplyOutcome outcome) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [pending, outcome = std::move(outcome)]() mutable {
        pending->settle(std::move(outcome));
      }, Qt::QueuedConnection);
    };
    replyThread->waiting.push_back(pending);
    replyThread->post([replyThread, pending, request = std::move(request), verb, hasBody, payload = std::move(payload),
                       chunks = std::move(chunks), setup = std::move(setup)]() mutable {
      QNetworkReply* reply = sendOn(replyThread->manager(), std::move(request), verb, hasBody, std::move(payload), std::move(chunks));
      trace(HttpTraceStage::Handed, setup.tracePath);
      pending->watch = ReplyWatch::watch(reply, std::move(setup));
    });
  } else {
    // Called in this frame's lifetime only: the frame waits until the reply has ended.
    setup.onSend = [&options](qint64 done, qint64 total) { options.onSendProgress(done, total); };
    if (!options.onSendProgress) setup.onSend = {};
    setup.onReceive = [&options](qint64 done, qint64 total) { options.onReceiveProgress(done, total); };
    if (!options.onReceiveProgress) setup.onReceive = {};
    setup.done = [raw = pending.get()](ReplyOutcome outcome) { raw->settle(std::move(outcome)); };
    QNetworkReply* reply = sendOn(manager, std::move(request), verb, hasBody, std::move(payload), std::move(chunks));
    pending->watch = ReplyWatch::watch(reply, std::move(setup));
  }
  shared->inFlight.push_back(pending);

  Activity::Scope busy;
  // Disconnected before this frame ends: a cancel after the answer must not reach it.
  QMetaObject::Connection onCancel;
  if (options.cancelToken)
    onCancel = QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, options.cancelToken.get(),
                                [pending] { abortPending(pending, Abort::Cancel); });

  co_await ReplySettled{pending.get()};
  trace(HttpTraceStage::Resumed, options.path);
  std::erase_if(shared->inFlight, [&](const std::shared_ptr<PendingReply>& p) { return p == pending; });
  if (ReplyThread::isRunning(pending->thread)) pending->thread->forget(pending.get());
  QObject::disconnect(onCancel);
  ReplyOutcome ended = std::move(*pending->outcome);
  if (ended.destroyed) throw abandoned(options);

  const Abort abortedBy = ended.abortedBy;
  const QNetworkReply::NetworkError netError = ended.error;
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

  if (!ended.status.isValid()) {
    HttpErrorType type = classify(netError);
    // Once a write went out, a closed connection may follow a stored write. A closed connection
    // or a refused resend means it did go out, though Qt may not have said so (a write without
    // a body on a kept-alive connection).
    const bool wentOutAnyway = netError == QNetworkReply::RemoteHostClosedError || netError == QNetworkReply::ContentReSendError;
    if (type == HttpErrorType::ConnectionError && (ended.sent || ended.wentOut || wentOutAnyway) && isWrite(verb)) type = HttpErrorType::AnswerLost;
    throw HttpError(type, options, std::nullopt, QStringLiteral("The request failed: %1").arg(ended.errorString));
  }

  HttpResponse response;
  response.request = options;
  response.statusCode = ended.status.toInt();
  for (const auto& [name, value] : std::as_const(ended.headers)) response.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
  response.rawBody = std::move(ended.body);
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
