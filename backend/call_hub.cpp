/*
 * Runs a SignalR call hub over WebSockets, where accounts meet in a room and pass signals to each
 * other. A caller first negotiates for a token, then upgrades with it, then sends a protocol
 * handshake; only after that are its records read as hub messages. The token carries the account
 * from step to step through negotiated_ and upgrading_. Joins, signals and ends act on rooms_, and
 * a client remembers its one room by key. A lost connection keeps its place for a grace period,
 * after which the room closes.
 */
#include "backend/call_hub.h"

#include "app/core/hub/signalr_protocol.h"
#include "backend/backend_state.h"
#include "backend/envelope.h"
#include "backend/router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace brivel::backend {

using signalr::HubMessage;
using signalr::MessageType;

namespace {

const QString kHubPath = QStringLiteral("/hubs/call");
const QString kRooms = QStringLiteral("call_rooms");

struct MethodKind {
  const char* join;
  const char* signal;
  const char* end;  // the end method that names the room; "EndCall" ends any joined room
  const char* kind;
};
// SendSignal stands in two rows, so its name alone does not settle the room kind. The session row
// has no end method of its own; EndCall is what ends a session call.
constexpr MethodKind kMethods[] = {
    {"JoinSessionCall", "SendSignal", nullptr, "session"},
    {"JoinCall", "SendSignal", "EndReserveCall", "reserve"},
    {"JoinCoachCall", "SendCoachSignal", "EndCoachReserveCall", "coach"},
    {"JoinClinicCall", "SendClinicSignal", "EndClinicReserveCall", "clinic"},
};

// Kind and id together name a room, so equal ids of different kinds stay apart: "reserve" and 7
// give "reserve:7". onInvocation reads the kind back from before the colon, so a kind must not
// contain one.
QString roomKey(const QString& kind, qint64 id) { return kind + QLatin1Char(':') + QString::number(id); }

// JSON numbers are read as doubles, so 7.0 is accepted as 7, while 7.5, the string "7" and a
// missing argument give nullopt.
std::optional<qint64> integerArgument(const QJsonArray& arguments, qsizetype index) {
  if (index >= arguments.size() || !arguments[index].isDouble()) return std::nullopt;
  const double v = arguments[index].toDouble();
  if (v != double(qint64(v))) return std::nullopt;
  return qint64(v);
}

QString randomToken() { return QUuid::createUuid().toString(QUuid::Id128); }

}  // namespace

// One WebSocket connection with its protocol state, created in onNewSocket and retired in
// onClientGone.
class CallHub::Client : public QObject {
 public:
  Client(QWebSocket* socket, QString account, QString id, QObject* parent)
      : QObject(parent), socket(socket), account(std::move(account)), id(std::move(id)) {
    // As a child, the socket is deleted together with the client.
    socket->setParent(this);
    keepAlive.setSingleShot(true);
    timeout.setSingleShot(true);
    handshake.setSingleShot(true);
  }

  QWebSocket* socket;
  QString account;
  QString id;
  signalr::RecordSplitter splitter;
  bool handshaken = false;
  // Set by onClientGone. The object lives on until its deferred deletion runs, so code that sends
  // or walks over clients checks this first.
  bool gone = false;
  // After the handshake, each record sent through sendTo starts this timer again; timeout is
  // started again by each record received.
  QTimer keepAlive;
  QTimer timeout;
  QTimer handshake;
  QString room;  // the key of the joined room, empty when none
};

CallHub::CallHub(BackendState& state, QObject* parent)
    : QObject(parent), state_(state), server_(new QWebSocketServer(QStringLiteral("brivel call hub"), QWebSocketServer::NonSecureMode, this)) {
  server_->setHandshakeTimeout(int(kHandshakeTimeout.count()));
  connect(server_, &QWebSocketServer::newConnection, this, &CallHub::onNewSocket);
}

CallHub::~CallHub() { reset(); }

// Running timers keep their old interval; the new values apply when a timer is next started.
void CallHub::setKeepAlive(std::chrono::milliseconds interval, std::chrono::milliseconds clientTimeout) {
  keepAlive_ = interval;
  clientTimeout_ = clientTimeout;
}

// A bearer token in the header wins over the query, and the scheme may be in any letter case. With
// no token in either place the result is nullopt.
std::optional<QString> CallHub::authenticate(const HttpRequest& request) const {
  QString token;
  const QByteArray header = request.header("Authorization").trimmed();
  if (header.size() > 7 && header.left(7).toLower() == "bearer ") {
    token = QString::fromLatin1(header.mid(7).trimmed());
  } else {
    // Browsers cannot set headers on a WebSocket, so the protocol also allows the query.
    token = request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
  }
  if (token.isEmpty()) return std::nullopt;
  return state_.sessions.accountOf(token, state_.nowMs());
}

void CallHub::registerRoutes(Router& api) {
  api.post(
      kHubPath + QStringLiteral("/negotiate"),
      [this](RouteContext& ctx) {
        // The route is registered as public and checks the token itself, so it can answer 401 with
        // its own WWW-Authenticate header.
        const auto account = authenticate(ctx.request());
        if (!account) {
          HttpResponse refused = HttpResponse::empty(401);
          refused.setHeader("WWW-Authenticate", "Bearer");
          return refused;
        }
        const int version = ctx.queryInt(QStringLiteral("negotiateVersion"), 0);
        const QString connectionId = randomToken();
        QJsonObject answer{{QStringLiteral("connectionId"), connectionId},
                           {QStringLiteral("negotiateVersion"), version >= 1 ? 1 : 0},
                           {QStringLiteral("availableTransports"),
                            QJsonArray{QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                                   {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}}}}};
        // In version 0 the connection id is also what the client sends back at the upgrade. From
        // version 1 on a separate connection token takes that part.
        QString token = connectionId;
        if (version >= 1) {
          token = randomToken();
          answer.insert(QStringLiteral("connectionToken"), token);
        }
        negotiated_.insert(token, *account);
        return HttpResponse::json(200, answer);
      },
      Access::Public);
  api.get(QStringLiteral("/api/EndUser/CallIceServers"), [this](RouteContext&) {
    return ok(iceData_.value_or(QJsonObject{{QStringLiteral("iceServers"), QJsonArray{}}}));
  });
}

void CallHub::registerControlRoutes(Router& control) {
  auto bad = [](const QString& why) { return HttpResponse::json(400, envelope(false, QJsonValue::Null, why)); };
  control.post(
      QStringLiteral("/__control/call/iceServers"),
      [this](RouteContext& ctx) {
        const QJsonValue data = ctx.body().value(QStringLiteral("data"));
        // A missing "data" field passes nullopt, while an explicit null is passed on as a value.
        setIceServersData(data.isUndefined() ? std::nullopt : std::optional(data));
        return ok();
      },
      Access::Public);
  control.post(
      QStringLiteral("/__control/call/push"),
      [this, bad](RouteContext& ctx) {
        const QJsonObject body = ctx.body();
        const QString target = body.value(QStringLiteral("event")).toString();
        if (target.isEmpty()) return bad(QStringLiteral("\"event\" is required"));
        // push compares account names exactly, so a missing account becomes an empty name, which
        // no connection has, and 0 are sent.
        return ok(QJsonObject{{QStringLiteral("sent"), push(body.value(QStringLiteral("account")).toString(), target,
                                                            body.value(QStringLiteral("arguments")).toArray())}});
      },
      Access::Public);
  control.post(
      QStringLiteral("/__control/call/drop"),
      [this](RouteContext& ctx) {
        // Here a missing account means every connection, because dropConnections takes an empty
        // name as no filter.
        return ok(QJsonObject{{QStringLiteral("dropped"), dropConnections(ctx.body().value(QStringLiteral("account")).toString())}});
      },
      Access::Public);
  control.post(
      QStringLiteral("/__control/call/settings"),
      [this](RouteContext& ctx) {
        const QJsonObject body = ctx.body();
        if (body.contains(QStringLiteral("refuseUpgrades"))) setRefuseUpgrades(body.value(QStringLiteral("refuseUpgrades")).toBool());
        if (body.contains(QStringLiteral("graceMs"))) setGrace(std::chrono::milliseconds(body.value(QStringLiteral("graceMs")).toInteger()));
        // The two intervals are set together, so an absent one is filled from its current value.
        if (body.contains(QStringLiteral("keepAliveMs")) || body.contains(QStringLiteral("clientTimeoutMs"))) {
          setKeepAlive(std::chrono::milliseconds(body.value(QStringLiteral("keepAliveMs")).toInteger(keepAlive_.count())),
                       std::chrono::milliseconds(body.value(QStringLiteral("clientTimeoutMs")).toInteger(clientTimeout_.count())));
        }
        return ok();
      },
      Access::Public);
}

// Decides whether a request may become a WebSocket. After the path, the refusals are tried in
// order: 503 while upgrades are switched off, 401 without an account, 404 for a token not
// negotiated or already used, 403 for a token negotiated by another account. A wrong path returns
// before the log entry is made, so it is not logged.
HttpServer::UpgradeDecision CallHub::upgrade(const HttpRequest& request) {
  HttpServer::UpgradeDecision decision;
  if (request.path.compare(kHubPath, Qt::CaseInsensitive) != 0) {
    decision.refusal = HttpResponse::empty(404);
    return decision;
  }
  const QString token = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
  const auto account = authenticate(request);
  LoggedRequest entry;
  entry.origin = Origin::Hub;
  entry.method = request.method;
  entry.path = request.path;
  entry.query = request.query.queryItems(QUrl::FullyDecoded);
  entry.headers = request.headers;
  if (refuseUpgrades_) {
    decision.refusal = HttpResponse::empty(503);
  } else if (!account) {
    decision.refusal = HttpResponse::empty(401);
  } else if (!negotiated_.contains(token)) {
    decision.refusal = HttpResponse::empty(404);
  } else if (negotiated_.value(token) != *account) {
    decision.refusal = HttpResponse::empty(403);
  } else {
    // Moving the token makes it single-use and leaves the account for onNewSocket to collect. A
    // refused request does not consume its token.
    negotiated_.remove(token);
    upgrading_.insert(token, *account);
    // Gives the raw socket to the WebSocket server, which completes the opening handshake and then
    // announces the connection to onNewSocket.
    decision.adopt = [this](QTcpSocket* socket) {
      socket->setParent(this);
      server_->handleConnection(socket);
    };
  }
  entry.status = decision.refusal ? decision.refusal->status : 101;
  if (log_) log_(entry);
  return decision;
}

void CallHub::onNewSocket() {
  while (QWebSocket* socket = server_->nextPendingConnection()) {
    // The account was settled at the upgrade; the socket's query carries the connection token.
    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    // The entry is removed as it is read; a token not found here gives an empty account, and the
    // socket is aborted.
    const QString account = upgrading_.take(token);
    if (account.isEmpty()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* client = new Client(socket, account, QString::number(nextConnection_++), this);
    clients_.append(client);
    // With client as the context object, these connections end when it is deleted. One frame can
    // yield several records, so gone is checked before each.
    connect(socket, &QWebSocket::textFrameReceived, client, [this, client](const QString& frame, bool) {
      for (const QByteArray& record : client->splitter.feed(frame.toUtf8())) {
        if (client->gone) return;
        onRecord(client, record);
      }
      if (client->splitter.overflowed() && !client->gone) {
        closeWithError(client, QStringLiteral("Connection closed with an error. InvalidDataException: the message is larger than the limit."), false);
      }
    });
    connect(socket, &QWebSocket::binaryFrameReceived, client, [this, client](const QByteArray& frame, bool) {
      for (const QByteArray& record : client->splitter.feed(frame)) {
        if (client->gone) return;
        onRecord(client, record);
      }
    });
    // A closed socket and an expired handshake timer both end in onClientGone, which does its work
    // once per client.
    connect(socket, &QWebSocket::disconnected, client, [this, client] { onClientGone(client); });
    // sendTo starts keepAlive again after the ping, so an idle connection is pinged at every
    // interval although the timer is single-shot.
    connect(&client->keepAlive, &QTimer::timeout, client, [this, client] { sendTo(client, signalr::writeHubMessage(HubMessage::ping())); });
    connect(&client->timeout, &QTimer::timeout, client, [this, client] {
      closeWithError(client, QStringLiteral("Server timeout elapsed without receiving a message from the client."), false);
    });
    connect(&client->handshake, &QTimer::timeout, client, [this, client] { onClientGone(client); });
    // Until the first record arrives only this timer watches the connection, since timeout is
    // first started in onRecord.
    client->handshake.start(kHandshakeTimeout);
  }
}

void CallHub::onRecord(Client* client, const QByteArray& record) {
  // Any record counts as a sign of life, even a ping or one that cannot be read.
  client->timeout.start(clientTimeout_);
  if (!client->handshaken) {
    QString why;
    const auto request = signalr::readHandshakeRequest(record, &why);
    std::optional<QString> error;
    if (!request) {
      error = QStringLiteral("Handshake request is invalid: %1").arg(why);
    } else if (request->protocol != QLatin1String("json")) {
      error = QStringLiteral("The protocol '%1' is not supported.").arg(request->protocol);
    } else if (request->version != 1) {
      error = QStringLiteral("The server does not support version %1 of the 'json' protocol.").arg(request->version);
    }
    client->handshake.stop();
    // The answer also goes out on failure, carrying the reason, before the socket is closed.
    client->socket->sendTextMessage(QString::fromUtf8(signalr::handshakeResponse(error)));
    if (error) {
      client->socket->close(QWebSocketProtocol::CloseCodeNormal);
      return;
    }
    // From here on records are read as hub messages, and sendTo logs what it sends and keeps the
    // ping timer going.
    client->handshaken = true;
    client->keepAlive.start(keepAlive_);
    return;
  }
  // Logged before it is parsed here, so an unreadable record shows in the log too.
  logRecord(client, record, true);
  QString why;
  const auto message = signalr::readHubMessage(record, &why);
  if (!message) {
    closeWithError(client, QStringLiteral("Connection closed with an error. InvalidDataException: %1").arg(why), false);
    return;
  }
  switch (message->type) {
    case MessageType::Invocation:
      onInvocation(client, message->invocationId, message->target, message->arguments);
      return;
    case MessageType::StreamInvocation:
      // The call is answered with an error completion and the connection stays open, unlike after
      // an unreadable record.
      sendTo(client, signalr::writeHubMessage(HubMessage::completion(
                         message->invocationId, std::nullopt,
                         QStringLiteral("The client attempted to invoke the non-streaming '%1' method with a streaming invocation.").arg(message->target))));
      return;
    case MessageType::Close:
      client->socket->close(QWebSocketProtocol::CloseCodeNormal);
      return;
    // These need no answer; their arrival has already restarted the timeout.
    case MessageType::Ping:
    case MessageType::CancelInvocation:
    case MessageType::Completion:
    case MessageType::StreamItem:
      return;
  }
}

void CallHub::onInvocation(Client* client, const QString& invocationId, const QString& target, const QJsonArray& arguments) {
  // Starts as the unknown-method error and is overwritten by the branch that matches; nullopt then
  // means success.
  std::optional<QString> error = QStringLiteral("Unknown hub method '%1'").arg(target);
  bool known = false;
  for (const MethodKind& m : kMethods) {
    const QString kind = QLatin1String(m.kind);
    if (target.compare(QLatin1String(m.join), Qt::CaseInsensitive) == 0) {
      const auto id = integerArgument(arguments, 0);
      error = id ? join(client, kind, *id) : QStringLiteral("Failed to invoke '%1': the call id must be an integer.").arg(target);
      known = true;
    } else if (target.compare(QLatin1String(m.signal), Qt::CaseInsensitive) == 0) {
      // "SendSignal" serves both the session and the centre-reserve rooms.
      const QString joinedKind = client->room.section(QLatin1Char(':'), 0, 0);
      // The joined room picks the row: in "reserve:7" the session row is skipped and the reserve
      // row handles the signal. In a coach or clinic room, or in none, both rows are skipped and
      // the case after the loop answers.
      if (QLatin1String(m.signal) == QLatin1String("SendSignal") && joinedKind != kind) continue;
      error = signal(client, kind, arguments);
      known = true;
    } else if (m.end && target.compare(QLatin1String(m.end), Qt::CaseInsensitive) == 0) {
      const auto id = integerArgument(arguments, 0);
      error = id ? end(client, kind, *id) : QStringLiteral("Failed to invoke '%1': the call id must be an integer.").arg(target);
      known = true;
    }
    if (known) break;
  }
  if (!known && target.compare(QLatin1String("SendSignal"), Qt::CaseInsensitive) == 0) {
    error = QStringLiteral("Failed to invoke 'SendSignal': this connection has joined no call.");
  } else if (!known && target.compare(QLatin1String("EndCall"), Qt::CaseInsensitive) == 0) {
    // EndCall passes no id, so end closes whichever room the client has joined.
    error = end(client, QString(), std::nullopt);
  }
  // An empty invocation id marks a call that expects no answer. Otherwise one completion goes out,
  // with a null result or the error.
  if (!invocationId.isEmpty() && !client->gone) {
    sendTo(client, signalr::writeHubMessage(HubMessage::completion(invocationId, error ? std::nullopt : std::optional(QJsonValue(QJsonValue::Null)), error)));
  }
}

// The pointer refers into room.members, so it holds only until that list changes.
CallHub::Member* CallHub::memberOf(Room& room, const QString& account) {
  for (Member& m : room.members) {
    if (m.account == account) return &m;
  }
  return nullptr;
}

// The store decides who may enter: a row must match both kind and joinId and list the account.
bool CallHub::isParty(const QString& kind, qint64 id, const QString& account) const {
  return state_.store
      .first(kRooms,
             [&](const QJsonObject& row) {
               return row.value(QStringLiteral("kind")).toString() == kind && row.value(QStringLiteral("joinId")).toInteger() == id &&
                      row.value(QStringLiteral("accounts")).toArray().contains(account);
             })
      .has_value();
}

std::optional<QString> CallHub::join(Client* client, const QString& kind, qint64 id) {
  if (!isParty(kind, id, client->account)) {
    return QStringLiteral("Failed to invoke the join: the caller is not a party to this call.");
  }
  const QString key = roomKey(kind, id);
  if (!client->room.isEmpty() && client->room != key) return QStringLiteral("Failed to invoke the join: this connection is in another call.");
  // remove is true only if a marker was there, so a member whose call closed while it was away is
  // told once and does not reopen the room. Its next join takes the normal path.
  if (endedWhileAway_.remove(key + QLatin1Char('|') + client->account)) {
    sendTo(client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("callEnded"), {})));
    return std::nullopt;
  }
  client->room = key;
  Room& room = rooms_[key];
  room.kind = kind;
  room.id = id;
  Member* self = memberOf(room, client->account);
  const bool rejoin = self != nullptr;
  if (!self) {
    room.members.append(Member{client->account, client, nullptr});
    // Appending can move the list's elements, so the pointer is taken afterwards.
    self = &room.members.last();
  }
  if (self->client && self->client != client && !self->client->gone) {
    // The same account from a second connection takes the place over.
    self->client->room.clear();
  }
  self->client = client;
  if (self->grace) self->grace->deleteLater();
  // With the pointer cleared, a timeout that still arrives finds no match and leaves the room
  // open.
  self->grace = nullptr;

  Client* other = nullptr;
  for (Member& m : room.members) {
    if (m.account != client->account && m.client && !m.client->gone) other = m.client;
  }
  // Members stay listed while away, so this tells whether a peer has joined this room at all,
  // whereas other is set only if one is connected now.
  const bool otherKnown = room.members.size() > 1;
  if (!otherKnown) {
    sendTo(client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("waitingForPeer"), {})));
  } else if (rejoin) {
    sendTo(client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("callConnected"), QJsonArray{false})));
  } else if (other) {
    // The peer already present gets true and the newcomer false. A rejoining member gets false,
    // and its peer is sent nothing.
    sendTo(other, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("callConnected"), QJsonArray{true})));
    sendTo(client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("callConnected"), QJsonArray{false})));
  } else {
    sendTo(client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("waitingForPeer"), {})));
  }
  return std::nullopt;
}

std::optional<QString> CallHub::signal(Client* client, const QString& kind, const QJsonArray& arguments) {
  const auto key = integerArgument(arguments, 0);
  if (!key || arguments.size() < 3 || !arguments[1].isString() || !arguments[2].isString()) {
    return QStringLiteral("Failed to invoke the signal: it takes a key, a type and a payload.");
  }
  // Session signals carry the id negated: a client in "session:42" sends -42, which becomes 42
  // again here. Other kinds send the id as it is.
  const qint64 id = kind == QLatin1String("session") ? -*key : *key;
  if (client->room != roomKey(kind, id)) return QStringLiteral("Failed to invoke the signal: this connection has not joined that call.");
  Room& room = rooms_[client->room];
  for (Member& m : room.members) {
    if (m.account != client->account && m.client && !m.client->gone) {
      // The key is left off, and the type and payload pass unchanged. A peer that is away misses
      // the signal, since nothing is queued.
      sendTo(m.client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("signal"), QJsonArray{arguments[1], arguments[2]})));
    }
  }
  return std::nullopt;
}

std::optional<QString> CallHub::end(Client* client, const QString& kind, std::optional<qint64> id) {
  if (client->room.isEmpty() || (id && client->room != roomKey(kind, *id))) {
    return QStringLiteral("Failed to invoke the end: this connection has not joined that call.");
  }
  // A copy is needed: closeRoom clears client->room, and a reference to it would turn empty while
  // still in use as the key.
  const QString key = client->room;
  closeRoom(key, client);
  return std::nullopt;
}

void CallHub::closeRoom(const QString& key, Client* except) {
  // The room leaves rooms_ before its members are told, and the loop works on the copy.
  const Room room = rooms_.take(key);
  for (const Member& m : room.members) {
    if (m.grace) m.grace->deleteLater();
    // An absent member cannot be told now, so a marker made of room key and account waits for join
    // to find it.
    if (!m.client || m.client->gone) endedWhileAway_.insert(key + QLatin1Char('|') + m.account);
    if (!m.client) continue;
    m.client->room.clear();
    if (m.client != except && !m.client->gone) {
      sendTo(m.client, signalr::writeHubMessage(HubMessage::invocation(QStringLiteral("callEnded"), {})));
    }
  }
}

void CallHub::onClientGone(Client* client) {
  if (client->gone) return;
  // Set before the clean-up, because abort below can emit disconnected and lead back here; the
  // second entry then returns at once.
  client->gone = true;
  client->keepAlive.stop();
  client->timeout.stop();
  client->handshake.stop();
  const QString key = std::exchange(client->room, {});
  if (!key.isEmpty() && rooms_.contains(key)) {
    Member* member = memberOf(rooms_[key], client->account);
    // After a takeover the place belongs to a newer client, and the one leaving must not start a
    // grace period for it.
    if (member && member->client == client) {
      member->client = nullptr;
      auto* grace = new QTimer(this);
      grace->setSingleShot(true);
      member->grace = grace;
      const QString account = client->account;
      connect(grace, &QTimer::timeout, this, [this, key, account, grace] {
        grace->deleteLater();
        if (!rooms_.contains(key)) return;
        Member* m = memberOf(rooms_[key], account);
        // Closes the room only if the member is still waiting on this very timer; a rejoin clears
        // it, and a second absence sets another. No client is excepted, so every connected member
        // hears of the end.
        if (m && m->grace == grace) closeRoom(key, nullptr);
      });
      grace->start(grace_);
    }
  }
  clients_.removeAll(client);
  client->socket->abort();
  // Deferred, since this can run inside a signal handler of the client's own socket or timers.
  client->deleteLater();
}

void CallHub::sendTo(Client* client, const QByteArray& record) {
  if (!client || client->gone) return;
  if (client->handshaken) logRecord(client, record, false);
  client->socket->sendTextMessage(QString::fromUtf8(record));
  // Each record sent puts off the next ping, so pings follow only a quiet interval.
  if (client->handshaken) client->keepAlive.start(keepAlive_);
}

void CallHub::closeWithError(Client* client, const QString& error, bool allowReconnect) {
  // The close message goes first so the client can learn the reason; the clean-up follows when the
  // socket reports disconnected.
  sendTo(client, signalr::writeHubMessage(HubMessage::close(error, allowReconnect)));
  client->socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void CallHub::logRecord(const Client* client, const QByteArray& raw, bool incoming) {
  if (!log_) return;
  // Outgoing records can still carry the separator; cutting it makes both directions log alike.
  const QByteArray record = raw.endsWith(signalr::kRecordSeparator) ? raw.chopped(1) : raw;
  QString why;
  const auto message = signalr::readHubMessage(record, &why);
  LoggedRequest entry;
  entry.origin = Origin::Hub;
  entry.method = incoming ? "RECV" : "SEND";
  // An invocation is logged under its target, as in "/hubs/call/SendSignal", and other messages
  // under their type.
  const QString name = !message ? QStringLiteral("unreadable")
                       : message->target.isEmpty() ? signalr::messageTypeName(message->type)
                                                   : message->target;
  entry.path = kHubPath + QLatin1Char('/') + name;
  entry.query = {{QStringLiteral("account"), client->account}, {QStringLiteral("connection"), client->id}};
  entry.body = record;
  entry.status = 200;
  log_(entry);
}

int CallHub::push(const QString& account, const QString& target, const QJsonArray& arguments) {
  int sent = 0;
  for (const QPointer<Client>& c : std::as_const(clients_)) {
    // Clients still in the handshake are passed over, as they do not yet expect hub messages.
    if (c && !c->gone && c->handshaken && c->account == account) {
      sendTo(c, signalr::writeHubMessage(HubMessage::invocation(target, arguments)));
      ++sent;
    }
  }
  return sent;
}

int CallHub::dropConnections(const QString& account) {
  int dropped = 0;
  // A copy, because onClientGone removes entries from clients_ during the loop.
  const auto clients = clients_;
  for (const QPointer<Client>& c : clients) {
    if (c && !c->gone && (account.isEmpty() || c->account == account)) {
      // Acts like a lost connection: no close message is sent, and a joined room gets its grace
      // period.
      onClientGone(c);
      ++dropped;
    }
  }
  return dropped;
}

// Connections still in the handshake count too, and an empty account counts all.
int CallHub::connectionCount(const QString& account) const {
  int count = 0;
  for (const QPointer<Client>& c : clients_) {
    if (c && !c->gone && (account.isEmpty() || c->account == account)) ++count;
  }
  return count;
}

void CallHub::reset() {
  // This comes first because dropping a member starts a grace timer; the loop below then discards
  // those timers along with the earlier ones. The log hook and the connection counter are left as
  // they are, so connection ids go on rising after a reset.
  dropConnections({});
  for (Room& room : rooms_) {
    for (Member& m : room.members) {
      if (m.grace) m.grace->deleteLater();
    }
  }
  rooms_.clear();
  endedWhileAway_.clear();
  negotiated_.clear();
  upgrading_.clear();
  iceData_.reset();
  refuseUpgrades_ = false;
  grace_ = kDefaultGrace;
  keepAlive_ = kDefaultKeepAlive;
  clientTimeout_ = kDefaultClientTimeout;
}

}  // namespace brivel::backend
