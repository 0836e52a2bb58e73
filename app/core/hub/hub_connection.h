// What a caller of a hub needs: handlers for server events, start and stop, invocations that
// wait for their completion, and the reconnected and closed events. SignalRHubConnection is the
// real one; tests of callers put a scripted one in its place.
#pragma once

#include "app/core/utils/message_error.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

namespace brivel {

// A failed start, a refused or lost invocation, a closed connection. The message is technical
// (it never holds a token); callers show their own Persian texts.
class HubError : public MessageError {
 public:
  using MessageError::MessageError;
};

enum class HubConnectionState { Disconnected, Connecting, Connected, Reconnecting };

class HubConnection : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const QJsonArray& arguments)>;
  using QObject::QObject;

  // Server invocations of `target` (compared without letter case). Register before start().
  virtual void on(const QString& target, Handler handler) = 0;
  // Throws HubError when the connection could not be made.
  virtual QCoro::Task<void> start() = 0;
  // Closes for good: no reconnection follows; emits closed() once the connection is down.
  virtual QCoro::Task<void> stop() = 0;
  // Waits for the completion; throws HubError for an error completion or a lost connection.
  virtual QCoro::Task<QJsonValue> invoke(const QString& method, QJsonArray arguments) = 0;
  virtual HubConnectionState state() const = 0;
  bool isConnected() const { return state() == HubConnectionState::Connected; }

 Q_SIGNALS:
  void reconnecting(const QString& error);
  void reconnected();
  // The connection is down for good: after stop() (empty error), or when reconnection ran out.
  void closed(const QString& error);
};

}  // namespace brivel
