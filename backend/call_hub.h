// The call hub "/hubs/call" of the stand-in back end: negotiate and the WebSocket upgrade on the
// API host, the JSON hub protocol on the socket, and call rooms per kind and id. The two parties
// of a room are listed in the seed ("call_rooms"); anyone else is refused. Signals are relayed
// only inside the room the sender joined, in the order they came.
#pragma once

#include "backend/http/http_server.h"
#include "backend/request_log.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace brivel::backend {

struct BackendState;
class Router;

class CallHub : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultGrace{20000};
  static constexpr std::chrono::milliseconds kDefaultKeepAlive{15000};
  static constexpr std::chrono::milliseconds kDefaultClientTimeout{30000};
  static constexpr std::chrono::milliseconds kHandshakeTimeout{15000};

  explicit CallHub(BackendState& state, QObject* parent = nullptr);
  ~CallHub() override;

  // POST "/hubs/call/negotiate" and GET "/api/EndUser/CallIceServers".
  void registerRoutes(Router& api);
  // "/__control/call/...".
  void registerControlRoutes(Router& control);
  HttpServer::UpgradeDecision upgrade(const HttpRequest& request);
  // Where hub traffic is logged (origin "hub").
  void setLogSink(std::function<void(LoggedRequest)> sink) { log_ = std::move(sink); }

  // Every connection closed, rooms emptied, settings back to their defaults.
  void reset();

  // The "data" of the ICE-server reply; none: the built-in one (no usable server, so clients
  // fall back to their own STUN setting).
  void setIceServersData(std::optional<QJsonValue> data) { iceData_ = std::move(data); }
  void setRefuseUpgrades(bool refuse) { refuseUpgrades_ = refuse; }
  void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }
  void setKeepAlive(std::chrono::milliseconds interval, std::chrono::milliseconds clientTimeout);
  // Sends an invocation of `target` to every connection of the account; returns how many.
  int push(const QString& account, const QString& target, const QJsonArray& arguments);
  // Drops the account's connections without a Close message; returns how many.
  int dropConnections(const QString& account);
  int connectionCount(const QString& account = {}) const;

 private:
  class Client;
  struct Member {
    QString account;
    QPointer<Client> client;
    QPointer<QTimer> grace;  // runs while the member has no connection
  };
  struct Room {
    QString kind;
    qint64 id = 0;
    QList<Member> members;
  };

  void onNewSocket();
  void onRecord(Client* client, const QByteArray& record);
  void onInvocation(Client* client, const QString& invocationId, const QString& target, const QJsonArray& arguments);
  // Error text, or none when the invocation succeeded.
  std::optional<QString> join(Client* client, const QString& kind, qint64 id);
  std::optional<QString> signal(Client* client, const QString& kind, const QJsonArray& arguments);
  std::optional<QString> end(Client* client, const QString& kind, std::optional<qint64> id);
  void onClientGone(Client* client);
  void closeRoom(const QString& key, Client* except);
  Member* memberOf(Room& room, const QString& account);
  bool isParty(const QString& kind, qint64 id, const QString& account) const;
  void sendTo(Client* client, const QByteArray& record);
  void closeWithError(Client* client, const QString& error, bool allowReconnect);
  void logRecord(const Client* client, const QByteArray& record, bool incoming);
  std::optional<QString> authenticate(const HttpRequest& request) const;

  BackendState& state_;
  QWebSocketServer* server_;
  std::function<void(LoggedRequest)> log_;
  QHash<QString, QString> negotiated_;  // connection token -> account, until the upgrade
  QHash<QString, QString> upgrading_;   // the same, from the upgrade until the socket is open
  QHash<QString, Room> rooms_;          // by "kind:id"
  // "kind:id|account" of parties that were away when their room was closed: their next join is
  // a late one (a reconnection) and is answered "callEnded".
  QSet<QString> endedWhileAway_;
  QList<QPointer<Client>> clients_;
  std::optional<QJsonValue> iceData_;
  bool refuseUpgrades_ = false;
  std::chrono::milliseconds grace_ = kDefaultGrace;
  std::chrono::milliseconds keepAlive_ = kDefaultKeepAlive;
  std::chrono::milliseconds clientTimeout_ = kDefaultClientTimeout;
  qint64 nextConnection_ = 1;
};

}  // namespace brivel::backend
