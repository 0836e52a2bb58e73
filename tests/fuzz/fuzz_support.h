// What the fuzz targets share: a Qt application for readers that want one, inputs split into
// several records, a network whose every answer comes from the input, and finishing a coroutine
// without a running event loop.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/core/utils/json_bytes.h"

namespace brivel::fuzz {

// Creates the process's QCoreApplication once (offscreen, no plugins needed).
void ensureApplication();

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input read as the elements of one JSON list (so a bare value, or several separated by
// commas, each reach the reader); none when it is not JSON.
inline std::optional<QJsonArray> jsonValuesOf(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return document.array();
}

// Each of `values` (`body` read by jsonValuesOf) beside the byte reader's reading of the same
// element, for the targets that compare a reader over both; aborts when the byte reader refuses
// what Qt read.
template <typename Visit>
void forEachValuePair(const QJsonArray& values, const QByteArray& body, Visit&& visit) {
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse("[" + body + "]");
  if (!own) std::abort();
  auto at = own->array().begin();
  for (const QJsonValue& value : values) {
    visit(value, *at);
    ++at;
  }
}

// One input as several records, split at the byte 0x1E (ASCII record separator).
QList<QByteArray> records(const std::uint8_t* data, std::size_t size);

// One HTTP answer: the status, then the body.
struct ScriptedAnswer {
  int status = 200;
  QByteArray body;
};

// An answer read from a record: its first byte picks the status among a few that the client
// treats differently (200, 204, 400, 401, 403, 404, 500), the rest is the body.
ScriptedAnswer answerFrom(const QByteArray& record);

// The JSON objects among the elements of every answer's body (each body read as jsonValuesOf
// does), so the pure readers see what the repositories are served.
QList<QJsonObject> answerObjects(const QList<QByteArray>& answers);

// Answers every request at once from `script`, so a client over it never waits for a socket.
class ScriptedNetwork final : public QNetworkAccessManager {
 public:
  using Script = std::function<ScriptedAnswer(const QNetworkRequest& request, const QByteArray& verb)>;
  explicit ScriptedNetwork(Script script = {}) : script_(std::move(script)) {}
  // One network serves every input of a target (making a manager per input costs more than the
  // readers do); each input sets its own script.
  void setScript(Script script) { script_ = std::move(script); }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

 private:
  Script script_;
};

// A script that serves `answers` (records, see answerFrom) one per request in turn and the last
// one again once they run out; 200 without a body when there are none.
ScriptedNetwork::Script inTurn(QList<QByteArray> answers);

// Runs `task` to its end: replies of the scripted network are finished at once, so this takes a
// few event-loop turns at most. A task that does not end is a hang and aborts the input.
void finish(QCoro::Task<> task);

// Deletes what deleteLater() queued (the replies), so memory stays flat across inputs.
void releaseDeferred();

}  // namespace brivel::fuzz
