/*
 * Runs a hub connection over one WebSocket with coroutines. Both start() and reconnectLoop() go
 * through connectOnce(), which negotiates, opens the socket and shakes hands. After that, incoming
 * bytes pass through onFrame(), onRecord() and onMessage() to handlers, streams and waiting
 * invocations, and a failure goes to lose(). The coroutines share generation_, which moves on
 * start(), stop(), a loss and destruction: one that wakes to a different number drops out. They
 * wait on Waiter objects owned by the connection, so after a wait they must check that the
 * connection still lives before using its members.
 */
#include "app/core/hub/signalr_hub_connection.h"

#include "app/core/utils/wake.h"

#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <exception>

namespace brivel {

// One thing a coroutine of the connection waits for. It is always finished, never deleted
// unfinished, so no awaiting coroutine is left suspended for ever.
class SignalRHubConnection::Waiter : public Wake {
  Q_OBJECT
 public:
  using Wake::Wake;

  void succeed(QJsonValue value = {}) { settle(std::move(value), std::nullopt); }
  void fail(const QString& error) { settle({}, error); }
  bool done() const { return done_; }
  const QJsonValue& value() const { return value_; }
  const std::optional<QString>& error() const { return error_; }

 Q_SIGNALS:
  void finished();

 private:
  void settle(QJsonValue value, std::optional<QString> error) {
    // The first outcome wins: a waiter often has two sources, such as a socket signal and a
    // time-out, and the later one must not overwrite the result.
    if (done_) return;
    done_ = true;
    value_ = std::move(value);
    error_ = std::move(error);
    Q_EMIT finished();
    Wake::settle();
  }

  bool done_ = false;
  QJsonValue value_;
  std::optional<QString> error_;
};

namespace {

const QString kDisposed = QStringLiteral("the hub connection was disposed");
const QString kStopped = QStringLiteral("the hub connection was stopped");
const QString kNotConnected = QStringLiteral("the hub connection is not connected");

// Cuts trailing slashes before adding the suffix, so /hub and /hub/ both give /hub/negotiate. The
// address keeps its query.
QUrl withPath(QUrl url, const QString& suffix) {
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + suffix);
  return url;
}

}  // namespace

SignalRHubConnection::SignalRHubConnection(HubConnectionOptions options, QObject* parent)
    : HubConnection(parent),
      options_(std::move(options)),
      timers_(options_.timers ? *options_.timers : TimerSource::system()),
      network_(options_.network ? options_.network : sharedNetworkAccessManager()),
      splitter_(options_.maxRecordBytes) {
  keepAlive_ = timers_.createTimer(this);
  serverTimeout_ = timers_.createTimer(this);
  // The ping goes out through sendRecord(), which starts this timer again, so pings keep following
  // one another while nothing else is sent.
  connect(keepAlive_, &Timer::timeout, this, [this] {
    if (state_ == HubConnectionState::Connected) sendRecord(signalr::writeHubMessage(signalr::HubMessage::ping()));
  });
  connect(serverTimeout_, &Timer::timeout, this, [this] {
    lose(QStringLiteral("no message from the server within %1 ms").arg(options_.serverTimeout.count()), true);
  });
}

SignalRHubConnection::~SignalRHubConnection() {
  // A QPointer is cleared only in the QObject destructor, so coroutines resumed below still see a
  // non-null self. This flag is what tells them to leave the members alone.
  dying_ = true;
  ++generation_;
  dropSocket();
  // Resume every suspended step now (each sees the generation moved and returns at once): a
  // queued resumption would be lost with the waiters, which go with this object.
  for (Waiter* w : findChildren<Waiter*>()) {
    w->fail(kDisposed);
    w->resumeNow();
  }
}

void SignalRHubConnection::on(const QString& target, Handler handler) { handlers_.insert(target.toLower(), std::move(handler)); }

QString SignalRHubConnection::nextInvocationId() { return QString::number(nextId_++); }

// Reports Connected only if no stop() came in between. A call while connecting or reconnecting is
// refused too, as the state is then not Disconnected.
QCoro::Task<void> SignalRHubConnection::start() {
  if (state_ != HubConnectionState::Disconnected) throw HubError(QStringLiteral("the hub connection is already started"));
  stopping_ = false;
  const quint64 generation = ++generation_;
  state_ = HubConnectionState::Connecting;
  QPointer self(this);
  std::exception_ptr failure;
  try {
    co_await connectOnce(generation);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || self->dying_) throw HubError(kDisposed);
  if (failure) {
    // After a stop() the state belongs to it or to a newer start(). If this attempt has generation
    // 1, stop() makes it 2 and another start() makes it 3, so the old attempt must not write
    // Disconnected over the new Connecting.
    if (generation_ == generation) state_ = HubConnectionState::Disconnected;
    std::rethrow_exception(failure);
  }
  if (generation_ != generation) throw HubError(kStopped);
  state_ = HubConnectionState::Connected;
}

// One whole attempt: token, negotiate, upgrade, handshake. It returns normally only once the
// handshake is accepted, and leaves state_ to its two callers. Each wait is followed by
// overtaken(), because stop() or the destructor may have run meanwhile.
QCoro::Task<void> SignalRHubConnection::connectOnce(quint64 generation) {
  QPointer self(this);
  auto overtaken = [&] { return !self || self->dying_ || self->generation_ != generation; };

  QString token;
  if (options_.accessToken) token = co_await options_.accessToken();
  if (overtaken()) throw HubError(kStopped);

  QUrl negotiateUrl = withPath(options_.url, QStringLiteral("/negotiate"));
  QUrlQuery negotiateQuery(negotiateUrl);
  negotiateQuery.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
  negotiateUrl.setQuery(negotiateQuery);
  QNetworkRequest request(negotiateUrl);
  request.setTransferTimeout(int(options_.requestTimeout.count()));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
  if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  QNetworkReply* reply = network_->post(request, QByteArray());
  co_await reply;
  reply->deleteLater();
  if (overtaken()) throw HubError(kStopped);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Qt reports HTTP error answers as network errors too. Status 0 means that no HTTP answer came,
  // so a 401 passes this test and is reported below by its number.
  if (reply->error() != QNetworkReply::NoError && status == 0) {
    throw HubError(QStringLiteral("negotiate failed: %1").arg(reply->errorString()));
  }
  if (status != 200) throw HubError(QStringLiteral("negotiate answered HTTP %1").arg(status));
  const QJsonObject negotiation = QJsonDocument::fromJson(reply->readAll()).object();
  if (negotiation.contains(QLatin1String("error"))) {
    throw HubError(QStringLiteral("negotiate refused: %1").arg(negotiation.value(QLatin1String("error")).toString()));
  }
  if (negotiation.contains(QLatin1String("url"))) throw HubError(QStringLiteral("negotiate redirects are not supported"));
  const int version = negotiation.value(QLatin1String("negotiateVersion")).toInt(0);
  const QString connectionId = negotiation.value(QLatin1String("connectionId")).toString();
  // From version 1 on, the socket address takes a token separate from the connection id. An answer
  // without a version counts as 0, and there the id serves as both.
  const QString connectionToken = version >= 1 ? negotiation.value(QLatin1String("connectionToken")).toString() : connectionId;
  if (connectionToken.isEmpty()) throw HubError(QStringLiteral("negotiate gave no connection token"));
  if (negotiation.contains(QLatin1String("availableTransports"))) {
    bool webSockets = false;
    for (const QJsonArray jsonList = negotiation.value(QLatin1String("availableTransports")).toArray(); const QJsonValue& t : jsonList) {
      webSockets = webSockets || t.toObject().value(QLatin1String("transport")).toString() == QLatin1String("WebSockets");
    }
    if (!webSockets) throw HubError(QStringLiteral("the server offers no WebSocket transport"));
  }

  QUrl socketUrl = options_.url;
  socketUrl.setScheme(socketUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                                  : QStringLiteral("ws"));
  QUrlQuery socketQuery(socketUrl);
  // Encoded by hand because QUrlQuery leaves a plus sign as it is, which servers commonly read as
  // a space: a+b goes out as a%2Bb.
  socketQuery.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
  socketUrl.setQuery(socketQuery);
  QNetworkRequest upgrade(socketUrl);
  if (!token.isEmpty()) upgrade.setRawHeader("Authorization", "Bearer " + token.toUtf8());

  dropSocket();
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // One WebSocket message may carry several records, so it may be larger than a single record. The
  // limit for each record is kept by splitter_.
  socket->setMaxAllowedIncomingMessageSize(quint64(options_.maxRecordBytes) * 4);
  socket_ = socket;
  splitter_.reset();
  handshakeDone_ = false;
  auto* opened = new Waiter(this);
  connect(socket, &QWebSocket::connected, opened, [opened] { opened->succeed(); });
  connect(socket, &QWebSocket::disconnected, opened, [opened, socket] {
    opened->fail(QStringLiteral("the upgrade was refused: %1").arg(socket->closeReason().isEmpty() ? socket->errorString() : socket->closeReason()));
  });
  QTimer::singleShot(options_.requestTimeout, opened, [opened] { opened->fail(QStringLiteral("the upgrade timed out")); });
  socket->open(upgrade);
  if (!opened->done()) co_await *opened;
  if (overtaken()) throw HubError(kStopped);
  const std::optional<QString> openError = opened->error();
  opened->deleteLater();
  if (openError) {
    dropSocket();
    throw HubError(*openError);
  }

  // Connected only after the upgrade, since a refused one is reported by the waiter above and must
  // not also reach onSocketGone(). Working on frames is enough, as splitter_ joins a record that
  // spans several.
  connect(socket, &QWebSocket::textFrameReceived, this, [this](const QString& frame, bool) { onFrame(frame.toUtf8()); });
  connect(socket, &QWebSocket::binaryFrameReceived, this, [this](const QByteArray& frame, bool) { onFrame(frame); });
  connect(socket, &QWebSocket::disconnected, this, &SignalRHubConnection::onSocketGone);

  auto* handshake = new Waiter(this);
  handshakeWaiter_ = handshake;
  QTimer::singleShot(options_.requestTimeout, handshake, [handshake] { handshake->fail(QStringLiteral("no handshake answer in time")); });
  sendRecord(signalr::handshakeRequest());
  if (!handshake->done()) co_await *handshake;
  if (overtaken()) throw HubError(kStopped);
  const std::optional<QString> handshakeError = handshake->error();
  handshake->deleteLater();
  if (handshakeError) {
    dropSocket();
    throw HubError(*handshakeError);
  }
  connectionId_ = connectionId;
  armTimers();
}

// Moves the generation first, so a start() or reconnection under way drops out when it next wakes.
// Then it closes the socket, waits for that at most requestTimeout, and settles what is still
// pending.
QCoro::Task<void> SignalRHubConnection::stop() {
  stopping_ = true;
  ++generation_;
  QPointer self(this);
  if (sleepWaiter_) sleepWaiter_->fail(kStopped);
  if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
    if (handshakeDone_) sendRecord(signalr::writeHubMessage(signalr::HubMessage::close(std::nullopt, false)));
    QWebSocket* socket = socket_;
    auto* gone = new Waiter(this);
    connect(socket, &QWebSocket::disconnected, gone, [gone] { gone->succeed(); });
    // Running out of time counts as success as well, because dropSocket() below aborts the socket
    // in either case.
    QTimer::singleShot(options_.requestTimeout, gone, [gone] { gone->succeed(); });
    socket->close();
    if (!gone->done()) co_await *gone;
    if (!self || self->dying_) co_return;
    gone->deleteLater();
  }
  // Read after the wait, so of two overlapping stop() calls only the first to get here emits
  // closed(). It is also emitted when a first attempt was still connecting.
  const bool wasUp = state_ != HubConnectionState::Disconnected;
  dropSocket();
  failPending(kStopped);
  state_ = HubConnectionState::Disconnected;
  if (wasUp) Q_EMIT closed(QString());
}

// The waiter is registered under a new id before sending, so that onMessage() can match the
// completion to it. failPending() and the destructor settle it with an error.
QCoro::Task<QJsonValue> SignalRHubConnection::invoke(const QString& method, QJsonArray arguments) {
  if (state_ != HubConnectionState::Connected) throw HubError(kNotConnected);
  const QString id = nextInvocationId();
  auto* waiter = new Waiter(this);
  pending_.insert(id, waiter);
  sendRecord(signalr::writeHubMessage(signalr::HubMessage::invocation(method, std::move(arguments), id)));
  QPointer self(this);
  if (!waiter->done()) co_await *waiter;
  // Both results are copied before the waiter is released. They can be read even while the
  // connection is dying, because the destructor resumes this coroutine before its child waiters
  // are deleted.
  const std::optional<QString> error = waiter->error();
  const QJsonValue value = waiter->value();
  if (self && !self->dying_) {
    pending_.remove(id);
    waiter->deleteLater();
  }
  if (error) throw HubError(*error);
  co_return value;
}

void SignalRHubConnection::send(const QString& method, const QJsonArray& arguments) {
  if (state_ != HubConnectionState::Connected) return;
  sendRecord(signalr::writeHubMessage(signalr::HubMessage::invocation(method, arguments)));
}

// Ids come from the same counter as those of invoke(), so a completion belongs to either a stream
// or an invocation. When not connected, onDone runs before this returns and the id is empty.
QString SignalRHubConnection::stream(const QString& method, const QJsonArray& arguments,
                                     std::function<void(const QJsonValue&)> onItem,
                                     std::function<void(const std::optional<QString>&)> onDone) {
  if (state_ != HubConnectionState::Connected) {
    if (onDone) onDone(kNotConnected);
    return {};
  }
  const QString id = nextInvocationId();
  streams_.insert(id, Stream{std::move(onItem), std::move(onDone)});
  signalr::HubMessage m = signalr::HubMessage::invocation(method, arguments, id);
  m.type = signalr::MessageType::StreamInvocation;
  sendRecord(signalr::writeHubMessage(m));
  return id;
}

void SignalRHubConnection::cancelStream(const QString& invocationId) {
  if (!streams_.contains(invocationId)) return;
  // Removed before the cancellation goes out: items still on their way find no stream and are
  // ignored, and onDone is not called.
  streams_.remove(invocationId);
  signalr::HubMessage m;
  m.type = signalr::MessageType::CancelInvocation;
  m.invocationId = invocationId;
  sendRecord(signalr::writeHubMessage(m));
}

void SignalRHubConnection::sendRecord(const QByteArray& record) {
  if (!socket_) return;
  socket_->sendTextMessage(QString::fromUtf8(record));
  // Every record sent after the handshake puts off the next ping by a full interval.
  if (handshakeDone_) keepAlive_->startOnce(options_.keepAliveInterval);
}

void SignalRHubConnection::armTimers() {
  keepAlive_->startOnce(options_.keepAliveInterval);
  serverTimeout_->startOnce(options_.serverTimeout);
}

void SignalRHubConnection::onFrame(QByteArrayView bytes) {
  const QPointer<QWebSocket> socket = socket_;
  for (const QByteArray& record : splitter_.feed(bytes)) {
    onRecord(record);
    if (socket_ != socket || !socket_) return;  // the connection went down while handling
  }
  // Checked after the loop, so complete records that came ahead of the oversized one are still
  // handled.
  if (splitter_.overflowed()) lose(QStringLiteral("a message from the server is larger than %1 bytes").arg(options_.maxRecordBytes), true);
}

void SignalRHubConnection::onRecord(const QByteArray& record) {
  if (!handshakeDone_) {
    const std::optional<QString> answer = signalr::readHandshakeResponse(record);
    // An empty text means accepted, other text is the server's refusal, and no value means the
    // record was not a handshake answer.
    handshakeDone_ = answer && answer->isEmpty();
    if (handshakeWaiter_) {
      if (handshakeDone_) {
        handshakeWaiter_->succeed();
      } else {
        handshakeWaiter_->fail(answer ? QStringLiteral("handshake refused: %1").arg(*answer)
                                      : QStringLiteral("the server did not answer the handshake"));
      }
    }
    return;
  }
  serverTimeout_->startOnce(options_.serverTimeout);
  QString why;
  const auto message = signalr::readHubMessage(record, &why);
  if (!message) {
    lose(QStringLiteral("an unreadable message from the server: %1").arg(why), true);
    return;
  }
  onMessage(*message);
}

void SignalRHubConnection::onMessage(const signalr::HubMessage& m) {
  using signalr::MessageType;
  switch (m.type) {
    case MessageType::Invocation: {
      const auto handler = handlers_.constFind(m.target.toLower());
      if (handler != handlers_.constEnd()) (*handler)(m.arguments);
      // This client gives no results to the server.
      if (!m.invocationId.isEmpty() && socket_) {
        // An id means the server waits for an answer, so it gets an error completion. socket_ is
        // tested because the handler may have brought the connection down.
        sendRecord(signalr::writeHubMessage(
            signalr::HubMessage::completion(m.invocationId, std::nullopt, QStringLiteral("Client did not provide a result."))));
      }
      return;
    }
    case MessageType::StreamItem: {
      const auto stream = streams_.constFind(m.invocationId);
      if (stream != streams_.constEnd() && stream->onItem) stream->onItem(m.item);
      return;
    }
    case MessageType::Completion: {
      if (const auto stream = streams_.find(m.invocationId); stream != streams_.end()) {
        // Copied and erased before the call, so that onDone may start or cancel streams without
        // disturbing the entry it came from.
        const auto onDone = stream->onDone;
        streams_.erase(stream);
        if (onDone) onDone(m.error);
        return;
      }
      const QPointer<Waiter> waiter = pending_.value(m.invocationId);
      if (!waiter) return;
      if (m.error) {
        waiter->fail(*m.error);
      } else {
        waiter->succeed(m.result.value_or(QJsonValue::Null));
      }
      return;
    }
    case MessageType::Close:
      lose(m.error ? QStringLiteral("the server closed the connection: %1").arg(*m.error)
                   : QStringLiteral("the server closed the connection"),
           m.allowReconnect);
      return;
    case MessageType::Ping:
    case MessageType::StreamInvocation:
    case MessageType::CancelInvocation:
      return;
  }
}

void SignalRHubConnection::onSocketGone() {
  if (stopping_ || dying_) return;
  const QString reason = socket_ ? socket_->closeReason() : QString();
  lose(reason.isEmpty() ? QStringLiteral("the connection to the hub was lost") : reason, true);
}

void SignalRHubConnection::lose(const QString& error, bool mayReconnect) {
  if (state_ != HubConnectionState::Connected) {
    // During a (re)connection attempt the attempt itself reports the failure.
    dropSocket();
    if (handshakeWaiter_) handshakeWaiter_->fail(error);
    return;
  }
  dropSocket();
  failPending(error);
  // Ties the reconnection loop to this loss. If a slot of reconnecting() calls stop(), the number
  // moves again and the loop ends at its first check.
  const quint64 generation = ++generation_;
  if (mayReconnect && !options_.reconnectDelays.isEmpty()) {
    state_ = HubConnectionState::Reconnecting;
    Q_EMIT reconnecting(error);
    reconnectLoop(generation, error);
    return;
  }
  state_ = HubConnectionState::Disconnected;
  Q_EMIT closed(error);
}

// Gives true if the caller may go on. A wait of zero skips the timer but not the check; a stop()
// fails the waiter, which ends a longer wait at once.
QCoro::Task<bool> SignalRHubConnection::sleep(std::chrono::milliseconds wait, quint64 generation) {
  if (wait.count() > 0) {
    auto* waiter = new Waiter(this);
    sleepWaiter_ = waiter;
    Timer* timer = timers_.createTimer(waiter);
    connect(timer, &Timer::timeout, waiter, [waiter] { waiter->succeed(); });
    timer->startOnce(wait);
    QPointer self(this);
    co_await *waiter;
    if (!self || self->dying_) co_return false;
    waiter->deleteLater();
  }
  co_return generation_ == generation && !stopping_;
}

// Makes one attempt per delay: waits of 0 and 2000 ms give an immediate attempt and, if that
// fails, another 2000 ms later. The error is replaced after each failure, so closed() carries the
// reason of the last attempt.
QCoro::Task<void> SignalRHubConnection::reconnectLoop(quint64 generation, QString error) {
  QPointer self(this);
  for (const std::chrono::milliseconds wait : options_.reconnectDelays) {
    const bool goOn = co_await sleep(wait, generation);
    if (!self || !goOn) co_return;
    std::exception_ptr failure;
    try {
      co_await connectOnce(generation);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self || self->dying_ || self->generation_ != generation || self->stopping_) co_return;
    if (!failure) {
      state_ = HubConnectionState::Connected;
      Q_EMIT reconnected();
      co_return;
    }
    try {
      std::rethrow_exception(failure);
    } catch (const HubError& e) {
      error = e.message();
    } catch (...) {
      error = QStringLiteral("reconnection failed");
    }
  }
  state_ = HubConnectionState::Disconnected;
  Q_EMIT closed(error);
}

void SignalRHubConnection::failPending(const QString& error) {
  // The maps are emptied before anyone is told, since a callback may add or remove entries while
  // the loops run.
  const auto pending = std::exchange(pending_, {});
  for (const QPointer<Waiter>& w : pending) {
    if (w) w->fail(error);
  }
  const auto streams = std::exchange(streams_, {});
  for (const Stream& s : streams) {
    if (s.onDone) s.onDone(error);
  }
}

void SignalRHubConnection::dropSocket() {
  keepAlive_->stop();
  serverTimeout_->stop();
  handshakeDone_ = false;
  if (!socket_) return;
  QWebSocket* socket = socket_;
  // Cleared before abort(), so code that abort() triggers finds no socket. Cutting the signals to
  // this object keeps our own abort from coming back through onSocketGone() as a lost connection.
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

}  // namespace brivel

#include "signalr_hub_connection.moc"
