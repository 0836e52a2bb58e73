/*
 * Translates between the bytes of the JSON hub protocol and HubMessage values. Incoming data goes
 * through RecordSplitter::feed(), which cuts it at the separators, and each record then goes to
 * readHandshakeResponse() or readHubMessage(). The readers check the fields they use and refuse a
 * bad record with no value, and those that take a reason pointer explain why. The writers end each
 * record with the separator that feed() looks for.
 */
#include "app/core/hub/signalr_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace brivel::signalr {
namespace {

std::optional<QJsonObject> parseObject(QByteArrayView record, QString* why) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(record.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError) {
    if (why) *why = QStringLiteral("not JSON: %1").arg(error.errorString());
    return std::nullopt;
  }
  if (!doc.isObject()) {
    if (why) *why = QStringLiteral("not a JSON object");
    return std::nullopt;
  }
  return doc.object();
}

// Lets a reader set the reason and return in one statement. The reason pointer may be null.
std::optional<HubMessage> refuse(QString* why, const QString& text) {
  if (why) *why = text;
  return std::nullopt;
}

QByteArray record(const QJsonObject& object) {
  QByteArray out = QJsonDocument(object).toJson(QJsonDocument::Compact);
  out.append(kRecordSeparator);
  return out;
}

}  // namespace

// Collects bytes until a separator completes a record. If one call brings "ab" and the next "c", a
// separator and "d", the second call returns "abc" and keeps "d" for later. Two separators in a
// row give an empty record, which readHubMessage() refuses as not JSON.
QList<QByteArray> RecordSplitter::feed(QByteArrayView data) {
  QList<QByteArray> records;
  if (overflow_) return records;
  qsizetype start = 0;
  while (start < data.size()) {
    const qsizetype end = data.indexOf(kRecordSeparator, start);
    const qsizetype take = (end < 0 ? data.size() : end) - start;
    // Tested before appending, so pending_ does not grow past the limit. With max_ at 4, a kept
    // "ab" and a new "cde" make 5 and overflow, while exactly 4 bytes pass. The separator is not
    // counted. Records already completed in this call are still returned.
    if (pending_.size() + take > max_) {
      overflow_ = true;
      pending_.clear();
      return records;
    }
    pending_.append(data.sliced(start, take));
    if (end < 0) break;
    records.append(std::exchange(pending_, {}));
    start = end + 1;
  }
  return records;
}

// The only way out of an overflow: until this is called, feed() ignores all data. A new connection
// needs it too, so that half a record from the old one is not joined to its first.
void RecordSplitter::reset() {
  pending_.clear();
  overflow_ = false;
}

QString messageTypeName(MessageType type) {
  switch (type) {
    case MessageType::Invocation: return QStringLiteral("Invocation");
    case MessageType::StreamItem: return QStringLiteral("StreamItem");
    case MessageType::Completion: return QStringLiteral("Completion");
    case MessageType::StreamInvocation: return QStringLiteral("StreamInvocation");
    case MessageType::CancelInvocation: return QStringLiteral("CancelInvocation");
    case MessageType::Ping: return QStringLiteral("Ping");
    case MessageType::Close: return QStringLiteral("Close");
  }
  return {};
}

HubMessage HubMessage::invocation(QString target, QJsonArray arguments, QString invocationId) {
  HubMessage m;
  m.type = MessageType::Invocation;
  m.target = std::move(target);
  m.arguments = std::move(arguments);
  m.invocationId = std::move(invocationId);
  return m;
}

HubMessage HubMessage::completion(QString invocationId, std::optional<QJsonValue> result, std::optional<QString> error) {
  HubMessage m;
  m.type = MessageType::Completion;
  m.invocationId = std::move(invocationId);
  m.result = std::move(result);
  m.error = std::move(error);
  return m;
}

// Relies on a default-constructed HubMessage having the type Ping.
HubMessage HubMessage::ping() { return HubMessage{}; }

HubMessage HubMessage::close(std::optional<QString> error, bool allowReconnect) {
  HubMessage m;
  m.type = MessageType::Close;
  m.error = std::move(error);
  m.allowReconnect = allowReconnect;
  return m;
}

std::optional<HubMessage> readHubMessage(QByteArrayView bytes, QString* why) {
  const auto object = parseObject(bytes, why);
  if (!object) return std::nullopt;
  const QJsonValue typeValue = object->value(QLatin1String("type"));
  // A missing or non-numeric type becomes -1. A fraction fails the last test below: 2.5 cast to
  // int and back gives 2, which is not equal.
  const double typeNumber = typeValue.toDouble(-1);
  // The range first: casting a double beyond int's range is undefined.
  if (!typeValue.isDouble() || typeNumber < 1 || typeNumber > 7 || typeNumber != double(int(typeNumber))) {
    return refuse(why, QStringLiteral("missing or unknown \"type\""));
  }
  HubMessage m;
  m.type = MessageType(int(typeNumber));

  const QJsonValue id = object->value(QLatin1String("invocationId"));
  // A missing or null id becomes an empty text, which the cases below refuse where an id is
  // required. A plain invocation may go without one.
  if (!id.isUndefined() && !id.isNull() && !id.isString()) return refuse(why, QStringLiteral("\"invocationId\" is not a text"));
  m.invocationId = id.toString();

  switch (m.type) {
    case MessageType::Invocation:
    case MessageType::StreamInvocation: {
      const QJsonValue target = object->value(QLatin1String("target"));
      if (!target.isString() || target.toString().isEmpty()) return refuse(why, QStringLiteral("\"target\" is missing"));
      m.target = target.toString();
      const QJsonValue arguments = object->value(QLatin1String("arguments"));
      // A missing list counts as empty, but an explicit null is refused, unlike for "streamIds"
      // below.
      if (!arguments.isUndefined() && !arguments.isArray()) return refuse(why, QStringLiteral("\"arguments\" is not a list"));
      m.arguments = arguments.toArray();
      const QJsonValue streams = object->value(QLatin1String("streamIds"));
      if (!streams.isUndefined() && !streams.isNull()) {
        if (!streams.isArray()) return refuse(why, QStringLiteral("\"streamIds\" is not a list"));
        for (const QJsonArray jsonList = streams.toArray(); const QJsonValue& s : jsonList) {
          if (!s.isString()) return refuse(why, QStringLiteral("a stream id is not a text"));
          m.streamIds.append(s.toString());
        }
      }
      if (m.type == MessageType::StreamInvocation && m.invocationId.isEmpty()) {
        return refuse(why, QStringLiteral("a stream invocation needs an \"invocationId\""));
      }
      break;
    }
    case MessageType::StreamItem:
      if (m.invocationId.isEmpty()) return refuse(why, QStringLiteral("a stream item needs an \"invocationId\""));
      m.item = object->value(QLatin1String("item"));
      if (m.item.isUndefined()) m.item = QJsonValue::Null;
      break;
    case MessageType::Completion: {
      if (m.invocationId.isEmpty()) return refuse(why, QStringLiteral("a completion needs an \"invocationId\""));
      const QJsonValue error = object->value(QLatin1String("error"));
      // Tests for the key, not the value, so "result": null counts as a result. m.result then
      // holds a JSON null, which differs from having no result.
      const bool hasResult = object->contains(QLatin1String("result"));
      if (!error.isUndefined() && !error.isNull()) {
        if (!error.isString()) return refuse(why, QStringLiteral("\"error\" is not a text"));
        if (hasResult) return refuse(why, QStringLiteral("a completion has both \"result\" and \"error\""));
        m.error = error.toString();
      }
      if (hasResult) m.result = object->value(QLatin1String("result"));
      break;
    }
    case MessageType::CancelInvocation:
      if (m.invocationId.isEmpty()) return refuse(why, QStringLiteral("a cancellation needs an \"invocationId\""));
      break;
    case MessageType::Ping:
      break;
    case MessageType::Close: {
      const QJsonValue error = object->value(QLatin1String("error"));
      if (!error.isUndefined() && !error.isNull()) {
        if (!error.isString()) return refuse(why, QStringLiteral("\"error\" is not a text"));
        m.error = error.toString();
      }
      const QJsonValue allow = object->value(QLatin1String("allowReconnect"));
      if (!allow.isUndefined() && !allow.isBool()) return refuse(why, QStringLiteral("\"allowReconnect\" is not a boolean"));
      // Without the field, the receiver must not reconnect.
      m.allowReconnect = allow.toBool(false);
      break;
    }
  }
  return m;
}

// Leaves out fields that readHubMessage() fills in by itself, such as an empty id or an
// allowReconnect of false.
QByteArray writeHubMessage(const HubMessage& m) {
  QJsonObject o{{QStringLiteral("type"), int(m.type)}};
  if (!m.invocationId.isEmpty()) o.insert(QStringLiteral("invocationId"), m.invocationId);
  switch (m.type) {
    case MessageType::Invocation:
    case MessageType::StreamInvocation:
      o.insert(QStringLiteral("target"), m.target);
      o.insert(QStringLiteral("arguments"), m.arguments);
      if (!m.streamIds.isEmpty()) o.insert(QStringLiteral("streamIds"), QJsonArray::fromStringList(m.streamIds));
      break;
    case MessageType::StreamItem:
      o.insert(QStringLiteral("item"), m.item);
      break;
    case MessageType::Completion:
      // The error wins when both are set, because a completion with both is refused by
      // readHubMessage(). With neither, just the type and the id are written.
      if (m.error) {
        o.insert(QStringLiteral("error"), *m.error);
      } else if (m.result) {
        o.insert(QStringLiteral("result"), *m.result);
      }
      break;
    case MessageType::Close:
      if (m.error) o.insert(QStringLiteral("error"), *m.error);
      if (m.allowReconnect) o.insert(QStringLiteral("allowReconnect"), true);
      break;
    case MessageType::CancelInvocation:
    case MessageType::Ping:
      break;
  }
  return record(o);
}

// Gives {"protocol":"json","version":1} and the separator. It must be the first record sent on a
// new socket.
QByteArray handshakeRequest() {
  return record(QJsonObject{{QStringLiteral("protocol"), QStringLiteral("json")}, {QStringLiteral("version"), 1}});
}

std::optional<HandshakeRequest> readHandshakeRequest(QByteArrayView bytes, QString* why) {
  const auto object = parseObject(bytes, why);
  if (!object) return std::nullopt;
  const QJsonValue protocol = object->value(QLatin1String("protocol"));
  const QJsonValue version = object->value(QLatin1String("version"));
  if (!protocol.isString() || !version.isDouble()) {
    if (why) *why = QStringLiteral("a handshake needs \"protocol\" and \"version\"");
    return std::nullopt;
  }
  return HandshakeRequest{protocol.toString(), version.toInt()};
}

// Has three outcomes: no value when the record is not a handshake answer, an empty text when the
// server accepted, and otherwise the text of the refusal.
std::optional<QString> readHandshakeResponse(QByteArrayView bytes) {
  const auto object = parseObject(bytes, nullptr);
  if (!object) return std::nullopt;
  // A server that skips the handshake answer and sends a message first is not speaking it.
  if (object->contains(QLatin1String("type"))) return std::nullopt;
  const QJsonValue error = object->value(QLatin1String("error"));
  if (error.isUndefined() || error.isNull()) return QString();
  const QString text = error.toString();
  // An error that is empty or not a text still means refusal. Returned as an empty text it would
  // be taken for acceptance, so a fixed text replaces it.
  return text.isEmpty() ? QStringLiteral("handshake refused") : text;
}

// Without an error this gives {}, which readHandshakeResponse() reads as accepted.
QByteArray handshakeResponse(const std::optional<QString>& error) {
  return record(error ? QJsonObject{{QStringLiteral("error"), *error}} : QJsonObject{});
}

}  // namespace brivel::signalr
