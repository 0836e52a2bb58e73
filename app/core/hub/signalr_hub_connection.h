// A client of the JSON hub protocol over one WebSocket: negotiate (version 1), the handshake,
// invocations with and without completions, server-to-client streams, keep-alive pings, the
// server time-out, Close, and automatic reconnection on a schedule given by the caller.
// The access token goes in the Authorization header of negotiate and of the upgrade, never in
// an address or a log line.
#pragma once

#include "app/core/hub/hub_connection.h"
#include "app/core/hub/signalr_protocol.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QWebSocket;

namespace brivel {

class Timer;
class TimerSource;

struct HubConnectionOptions {
  QUrl url;  // the hub's address (http, https)
  // Asked before negotiate and before every reconnection; an empty token sends no header.
  std::function<QCoro::Task<QString>()> accessToken;
  // Waits before each reconnection attempt; empty: no automatic reconnection.
  QList<std::chrono::milliseconds> reconnectDelays;
  std::chrono::milliseconds requestTimeout{2000};     // negotiate, upgrade and handshake each
  std::chrono::milliseconds keepAliveInterval{15000};  // a ping after this much silence from us
  std::chrono::milliseconds serverTimeout{30000};      // lost after this much silence from the server
  qsizetype maxRecordBytes = signalr::kMaxRecordBytes;
  TimerSource* timers = nullptr;            // keep-alive, time-out and reconnection waits; system when null
  QNetworkAccessManager* network = nullptr;  // the shared manager when null
};

class SignalRHubConnection final : public HubConnection {
  Q_OBJECT

 public:
  explicit SignalRHubConnection(HubConnectionOptions options, QObject* parent = nullptr);
  ~SignalRHubConnection() override;

  void on(const QString& target, Handler handler) override;
  QCoro::Task<void> start() override;
  QCoro::Task<void> stop() override;
  QCoro::Task<QJsonValue> invoke(const QString& method, QJsonArray arguments) override;
  HubConnectionState state() const override { return state_; }

  // An invocation that expects no completion.
  void send(const QString& method, const QJsonArray& arguments);
  // A server-to-client stream: `onItem` for each item, then `onDone` once (an error text, or
  // none when it completed). Returns the invocation id for cancelStream().
  QString stream(const QString& method, const QJsonArray& arguments, std::function<void(const QJsonValue&)> onItem,
                 std::function<void(const std::optional<QString>&)> onDone);
  void cancelStream(const QString& invocationId);

  QString connectionId() const { return connectionId_; }

 private:
  class Waiter;
  struct Stream {
    std::function<void(const QJsonValue&)> onItem;
    std::function<void(const std::optional<QString>&)> onDone;
  };

  QCoro::Task<void> connectOnce(quint64 generation);
  QCoro::Task<bool> sleep(std::chrono::milliseconds wait, quint64 generation);
  QCoro::Task<void> reconnectLoop(quint64 generation, QString error);
  void onFrame(QByteArrayView bytes);
  void onRecord(const QByteArray& record);
  void onMessage(const signalr::HubMessage& message);
  void sendRecord(const QByteArray& record);
  void onSocketGone();
  // The connection failed under us (protocol error, time-out, Close, socket closed).
  void lose(const QString& error, bool mayReconnect);
  void failPending(const QString& error);
  void dropSocket();
  void armTimers();
  QString nextInvocationId();

  HubConnectionOptions options_;
  TimerSource& timers_;
  QNetworkAccessManager* network_;
  HubConnectionState state_ = HubConnectionState::Disconnected;
  quint64 generation_ = 0;  // moves on every start and stop: overtaken steps drop out
  bool stopping_ = false;
  bool dying_ = false;
  QPointer<QWebSocket> socket_;
  signalr::RecordSplitter splitter_;
  bool handshakeDone_ = false;
  QPointer<Waiter> handshakeWaiter_;
  QPointer<Waiter> sleepWaiter_;
  QString connectionId_;
  qint64 nextId_ = 0;
  QHash<QString, Handler> handlers_;  // by lower-case target
  QHash<QString, QPointer<Waiter>> pending_;
  QHash<QString, Stream> streams_;
  Timer* keepAlive_ = nullptr;
  Timer* serverTimeout_ = nullptr;
};

}  // namespace brivel
