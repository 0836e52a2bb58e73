// The readers of what a call's peer and the back end send: a session description and an ICE
// candidate as they arrive over the hub, and the ICE configuration of "/api/EndUser/CallIceServers".
// Pure: nothing here fails on odd input.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brivel {

// A hub argument or JSON value as text: a text as sent, a number or flag written out, a list or
// object as compact JSON; empty for null.
QString callSignalText(const QJsonValue& value);

struct CallDescription {
  std::optional<QString> sdp;
  QString type;
};

// An "offer" or "answer" payload: {"sdp", "type"} JSON, or the bare SDP text (typed `expected`).
CallDescription readCallDescription(const QString& payload, const QString& expected);

struct CallCandidate {
  QString candidate;
  std::optional<QString> sdpMid;
  std::optional<int> sdpMLineIndex;
};

// An "ice" payload: {"candidate", "sdpMid", "sdpMLineIndex"}; none without a candidate.
std::optional<CallCandidate> readCallCandidate(const QString& payload);

// The ICE configuration of a "/api/EndUser/CallIceServers" reply body: {"iceServers": [...]},
// with the one fallback STUN server when the reply has no usable entry.
QJsonObject readIceConfiguration(const QJsonValue& body, const QString& fallbackStunUrl);

}  // namespace brivel
