/*
 * Turns fuzz input into HTTP answers and runs coroutines over them without a socket. An input is
 * cut into records, a record becomes a status and a body, and the network wraps whatever its
 * script returns in a reply that is already finished. finish() then alternates between the thread
 * pool and the event loop until the task is ready, and deletes the replies queued meanwhile.
 * ensureApplication() has to run first in targets that need the event loop.
 */
#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brivel::fuzz {

void ensureApplication() {
  if (QCoreApplication::instance()) return;
  // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
  // static like the application itself.
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QCoreApplication app(argc, argv);
}

QList<QByteArray> records(const std::uint8_t* data, std::size_t size) {
  // Empty records are kept: an empty input gives one empty record, and a trailing separator adds
  // one at the end.
  return bytesOf(data, size).split('\x1e');
}

ScriptedAnswer answerFrom(const QByteArray& record) {
  static constexpr std::array<int, 7> kStatuses{200, 204, 400, 401, 403, 404, 500};
  if (record.isEmpty()) return {200, {}};
  // Most inputs should reach the readers of successful answers.
  const auto pick = static_cast<unsigned char>(record.front());
  // The unsigned cast matters, as a signed char would put bytes from 128 up below the limit. Byte
  // 65 gives 200; byte 130 gives 130 % 7 = 4, so 403.
  const int status = pick < 128 ? 200 : kStatuses[pick % kStatuses.size()];
  return {status, record.mid(1)};
}

QList<QJsonObject> answerObjects(const QList<QByteArray>& answers) {
  QList<QJsonObject> objects;
  for (const QByteArray& answer : answers) {
    const std::optional<QJsonArray> values = jsonValuesOf(answerFrom(answer).body);
    // Only top-level elements count: a body of two objects separated by a comma adds both, while a
    // list holding them adds none. A body that is not JSON adds nothing.
    for (const QJsonValue& value : values.value_or(QJsonArray()))
      if (value.isObject()) objects.append(value.toObject());
  }
  return objects;
}

namespace {

// A reply that is finished before anyone sees it.
class ScriptedReply final : public QNetworkReply {
 public:
  ScriptedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, const ScriptedAnswer& answer,
                QObject* parent)
      : QNetworkReply(parent), body_(answer.body) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
    setRawHeader("Content-Type", "application/json; charset=utf-8");
    setRawHeader("Content-Length", QByteArray::number(body_.size()));
    if (answer.status >= 400) setError(ProtocolInvalidOperationError, QStringLiteral("scripted error status"));
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // This sets the state without emitting finished(), so a caller must check isFinished() rather
    // than wait for the signal.
    setFinished(true);
  }

  void abort() override {}
  // The base class counts bytes already moved into QIODevice's own buffer, which offset_ has
  // passed.
  qint64 bytesAvailable() const override { return body_.size() - offset_ + QNetworkReply::bytesAvailable(); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 n = qMin<qint64>(max, body_.size() - offset_);
    if (n <= 0) return 0;
    std::memcpy(out, body_.constData() + offset_, size_t(n));
    offset_ += n;
    return n;
  }

 private:
  QByteArray body_;
  qint64 offset_ = 0;
};

}  // namespace

QNetworkReply* ScriptedNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) {
  QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
  if (outgoingData) outgoingData->readAll();
  return new ScriptedReply(op, request, script_(request, verb), this);
}

ScriptedNetwork::Script inTurn(QList<QByteArray> answers) {
  return [answers = std::move(answers), served = qsizetype(0)](const QNetworkRequest&, const QByteArray&) mutable {
    if (answers.isEmpty()) return ScriptedAnswer{};
    // The counter lives in the closure, so a new script starts again at the first record. With two
    // records, three requests read indexes 0, 1 and 1.
    return answerFrom(answers.at(qMin(served++, answers.size() - 1)));
  };
}

void finish(QCoro::Task<> task) {
  for (int turn = 0; turn < 1000 && !task.isReady(); ++turn) {
    // A long answer is read or decoded on the pool: its turn comes once that work is done.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  if (!task.isReady()) {
    std::fprintf(stderr, "fuzz: the reader did not finish\n");
    std::abort();
  }
  releaseDeferred();
}

// Without a running event loop, processEvents() leaves deferred deletions queued, so they are sent
// explicitly by type.
void releaseDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace brivel::fuzz
