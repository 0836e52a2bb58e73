// The readers of a call's signalling on any input: the peer's offer or answer and its ICE
// candidates as they arrive over the hub, and the back end's ICE configuration.
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/consultation/data/call_signal_readers.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

const QString kFallback = QStringLiteral("stun:stun.brivel.test:3478");

void readIce(const QJsonValue& body) {
  const QJsonArray servers = readIceConfiguration(body, kFallback).value(QStringLiteral("iceServers")).toArray();
  // Always at least one server, each with addresses and only text credentials.
  if (servers.isEmpty()) std::abort();
  for (const QJsonValue& server : servers) {
    const QJsonObject o = server.toObject();
    const QJsonValue urls = o.value(QStringLiteral("urls"));
    if (urls.isUndefined() || urls.isNull()) std::abort();
    for (const char* key : {"username", "credential"})
      if (o.contains(QLatin1String(key)) && !o.value(QLatin1String(key)).isString()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const QString payload = QString::fromUtf8(bytes);
  for (const QString& expected : {QStringLiteral("offer"), QStringLiteral("answer")}) {
    const CallDescription d = readCallDescription(payload, expected);
    // A payload that is not a JSON object is the bare SDP of the expected type.
    if (!QJsonDocument::fromJson(payload.toUtf8()).isObject() && (d.sdp != payload || d.type != expected)) std::abort();
  }
  if (const std::optional<CallCandidate> c = readCallCandidate(payload); c && c->sdpMLineIndex && *c->sdpMLineIndex < 0 &&
                                                                          !payload.contains(QLatin1Char('-')))
    std::abort();
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes)) {
    for (const QJsonValue& value : *values) {
      readIce(value);
      (void)callSignalText(value);
    }
  }
  return 0;
}
