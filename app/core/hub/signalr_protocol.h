// The JSON hub protocol (version 1) on the wire: records end with 0x1E and may be split across
// or packed into transport frames; each record is one JSON object with a numeric "type".
// Shared by the client and the stand-in back end's call hub; peers are outside input, so the
// splitter bounds a record and the reader accepts only well-formed messages.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivel::signalr {

inline constexpr char kRecordSeparator = '\x1e';
// Larger records are refused: SDP and candidates are a few kilobytes.
inline constexpr qsizetype kMaxRecordBytes = 1024 * 1024;

class RecordSplitter {
 public:
  explicit RecordSplitter(qsizetype maxRecordBytes = kMaxRecordBytes) : max_(maxRecordBytes) {}

  // Appends transport bytes and returns the records they complete, without separators. After a
  // record passed the limit it returns nothing more and overflowed() stays true.
  QList<QByteArray> feed(QByteArrayView data);
  bool overflowed() const { return overflow_; }
  qsizetype pendingBytes() const { return pending_.size(); }
  void reset();

 private:
  QByteArray pending_;
  qsizetype max_;
  bool overflow_ = false;
};

enum class MessageType {
  Invocation = 1,
  StreamItem = 2,
  Completion = 3,
  StreamInvocation = 4,
  CancelInvocation = 5,
  Ping = 6,
  Close = 7,
};

QString messageTypeName(MessageType type);

struct HubMessage {
  MessageType type = MessageType::Ping;
  QString invocationId;      // empty: none (an invocation that expects no completion)
  QString target;            // Invocation, StreamInvocation
  QJsonArray arguments;      // Invocation, StreamInvocation
  QStringList streamIds;     // Invocation, StreamInvocation (client-to-server streams)
  QJsonValue item;           // StreamItem
  std::optional<QJsonValue> result;  // Completion with a result
  std::optional<QString> error;      // Completion or Close with an error
  bool allowReconnect = false;       // Close

  static HubMessage invocation(QString target, QJsonArray arguments, QString invocationId = {});
  static HubMessage completion(QString invocationId, std::optional<QJsonValue> result, std::optional<QString> error = std::nullopt);
  static HubMessage ping();
  static HubMessage close(std::optional<QString> error, bool allowReconnect);
};

// One record (without its separator) as a message; none, with `why`, for anything that is not a
// message of a known type with members of the right kinds. Unknown members are ignored.
std::optional<HubMessage> readHubMessage(QByteArrayView record, QString* why = nullptr);
// The record of a message, separator included.
QByteArray writeHubMessage(const HubMessage& message);

// {"protocol":"json","version":1} and its separator.
QByteArray handshakeRequest();

struct HandshakeRequest {
  QString protocol;
  int version = 0;
};
// The client's handshake record; none, with `why`, when it is not one.
std::optional<HandshakeRequest> readHandshakeRequest(QByteArrayView record, QString* why = nullptr);

// The server's handshake answer: empty for success, else the error text. None when the record
// is not a handshake answer at all.
std::optional<QString> readHandshakeResponse(QByteArrayView record);
QByteArray handshakeResponse(const std::optional<QString>& error);

}  // namespace brivel::signalr
