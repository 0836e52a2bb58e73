/*
 * Turns the loosely typed JSON of call signalling and of the ICE reply into typed values, giving a
 * fallback value for an unexpected shape. The description and candidate readers parse a payload
 * string, treat a null field like a missing one, and pass text fields through callSignalText, so a
 * number sent in place of text still arrives as text. The ICE reader builds a fresh server list
 * from the entries it can use. The functions share no state and need no order of calls.
 */
#include "app/features/consultation/data/call_signal_readers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/utils/exact_integer.h"

namespace brivel {

QString callSignalText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isNull() || v.isUndefined()) return {};
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // Seventeen significant digits keep a double exact when read back: 3 gives "3", while 0.1 gives
  // "0.10000000000000001".
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
  return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

CallDescription readCallDescription(const QString& payload, const QString& expected) {
  const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
  // Bare SDP does not parse as JSON, so the whole payload becomes the SDP; a JSON list takes this
  // way too.
  if (!doc.isObject()) return {payload, expected};
  const QJsonObject o = doc.object();
  CallDescription d;
  const QJsonValue sdp = o.value(QLatin1String("sdp"));
  if (!sdp.isNull() && !sdp.isUndefined()) d.sdp = callSignalText(sdp);
  const QJsonValue type = o.value(QLatin1String("type"));
  d.type = type.isNull() || type.isUndefined() ? expected : callSignalText(type);
  return d;
}

std::optional<CallCandidate> readCallCandidate(const QString& payload) {
  const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue candidate = o.value(QLatin1String("candidate"));
  if (candidate.isNull() || candidate.isUndefined()) return std::nullopt;
  CallCandidate c{callSignalText(candidate), std::nullopt, std::nullopt};
  const QJsonValue mid = o.value(QLatin1String("sdpMid"));
  if (!mid.isNull() && !mid.isUndefined()) c.sdpMid = callSignalText(mid);
  const QJsonValue line = o.value(QLatin1String("sdpMLineIndex"));
  // Only a JSON number sets the index; the text "0" leaves it unset.
  if (line.isDouble()) c.sdpMLineIndex = truncatedInt(line.toDouble());
  return c;
}

QJsonObject readIceConfiguration(const QJsonValue& body, const QString& fallbackStunUrl) {
  QJsonValue data = body;
  // Unwraps one envelope level; a body whose "data" is not an object is read as it stands.
  if (data.isObject() && data.toObject().value(QLatin1String("data")).isObject()) data = data.toObject().value(QLatin1String("data"));
  QJsonArray servers;
  for (const QJsonArray jsonList = data.toObject().value(QLatin1String("iceServers")).toArray(); const QJsonValue& entry : jsonList) {
    if (!entry.isObject()) continue;
    const QJsonObject e = entry.toObject();
    const QJsonValue urls = e.value(QLatin1String("urls"));
    if (urls.isNull() || urls.isUndefined() || (urls.isArray() && urls.toArray().isEmpty())) continue;
    QJsonObject server{{QStringLiteral("urls"), urls}};
    for (const char* key : {"username", "credential"}) {
      const QJsonValue v = e.value(QLatin1String(key));
      if (!v.isNull() && !v.isUndefined()) server.insert(QLatin1String(key), callSignalText(v));
    }
    servers.append(server);
  }
  if (servers.isEmpty()) servers.append(QJsonObject{{QStringLiteral("urls"), fallbackStunUrl}});
  return QJsonObject{{QStringLiteral("iceServers"), servers}};
}

}  // namespace brivel
