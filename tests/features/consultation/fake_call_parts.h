// A scripted hub connection and media session for tests of the call controller: they record
// what the controller asked of them, and the test plays the server's events and the peer's
// reports.
#pragma once

#include "app/core/hub/hub_connection.h"
#include "app/features/consultation/data/call_media_session.h"
#include "app/features/consultation/data/consultation_call_controller.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringList>

namespace brivel::test {

// The controller sees a HubConnection; the test works through r and event(). Handlers are kept by
// lower-cased target, and the state changes only in start() and stop(), so a connection drops only
// when something stops it or the test sets connectedState.
class FakeHubConnection final : public HubConnection {
  Q_OBJECT
 public:
  struct Call {
    QString method;
    QJsonArray arguments;
  };
  // What the controller did with the connection; outlives it (the controller deletes it).
  struct Record {
    // In the order made, refused ones included, because invoke() records a call before it decides
    // whether to throw.
    QList<Call> calls;
    // Method names are matched exactly, case included, and a name keeps failing until the test
    // removes it; nothing here counts it down.
    QSet<QString> failing;
    // Counts down one per refused start. With 2, the first two starts throw and the third
    // connects, leaving this at 0 and starts at 3.
    int startFailures = 0;
    int starts = 0;
    bool stopped = false;

    QStringList methods() const {
      QStringList names;
      for (const Call& c : calls) names << c.method;
      return names;
    }
    QList<Call> callsOf(const QString& method) const {
      QList<Call> out;
      for (const Call& c : calls) {
        if (c.method == method) out << c;
      }
      return out;
    }
  };

  // Inserting replaces an earlier handler for the same target, so one handler at most runs per
  // event. Lower-casing here and in event() makes the two spellings meet.
  void on(const QString& target, Handler handler) override { handlers.insert(target.toLower(), std::move(handler)); }
  QCoro::Task<void> start() override {
    ++r->starts;
    if (r->startFailures > 0) {
      --r->startFailures;
      throw HubError(QStringLiteral("refused"));
    }
    connectedState = HubConnectionState::Connected;
    co_return;
  }
  QCoro::Task<void> stop() override {
    r->stopped = true;
    // Taken before the state changes, so closed is emitted once for a live connection and not at
    // all for one that never started or was already stopped. A slot on closed already sees
    // Disconnected.
    const bool wasUp = connectedState != HubConnectionState::Disconnected;
    connectedState = HubConnectionState::Disconnected;
    if (wasUp) Q_EMIT closed(QString());
    co_return;
  }
  QCoro::Task<QJsonValue> invoke(const QString& method, QJsonArray arguments) override {
    r->calls.append({method, arguments});
    if (r->failing.contains(method)) throw HubError(QStringLiteral("refused"));
    co_return QJsonValue(QJsonValue::Null);
  }
  HubConnectionState state() const override { return connectedState; }

  // Plays a server invocation.
  void event(const QString& target, const QJsonArray& arguments = {}) {
    // An event with no registered handler is dropped silently, so a misspelt target shows up only
    // as a missing effect in the test.
    const auto h = handlers.constFind(target.toLower());
    if (h != handlers.constEnd()) (*h)(arguments);
  }
  QHash<QString, Handler> handlers;
  // Shared so that a test's copy of the pointer stays valid after the controller has deleted the
  // connection.
  std::shared_ptr<Record> r = std::make_shared<Record>();
  HubConnectionState connectedState = HubConnectionState::Disconnected;
};

class FakeMediaSession final : public CallMediaSession {
  Q_OBJECT
 public:
  struct Added {
    QString candidate;
    std::optional<QString> mid;
    std::optional<int> line;
  };
  // The refuse and fail flags and packets are set by the test to steer the session; the other
  // fields are written by the session's methods as the controller calls them.
  struct Record {
    bool refuse = false;
    bool failPeer = false;
    bool refuseRemote = false;
    qint64 packets = -1;  // what packetsReceived() says  // webrtcbin refusing the remote description
    bool openedVideo = false;
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool mediaStopped = false;
    bool peer = false;
    int peersCreated = 0;
    int peersClosed = 0;
    int cameraSwitches = 0;
    QList<bool> speakerRequests;
    QJsonObject iceConfiguration;
    QList<QPair<QString, QString>> remote;
    QList<Added> added;
  };

  QCoro::Task<void> openMedia(bool video) override {
    // Noted before the refusal, so the request for video can be checked even when opening throws.
    r->openedVideo = video;
    if (r->refuse) throw std::runtime_error("refused");
    co_return;
  }
  bool hasVideoTrack() const override { return r->openedVideo; }
  void setAudioEnabled(bool enabled) override { r->audioEnabled = enabled; }
  void setVideoEnabled(bool enabled) override { r->videoEnabled = enabled; }
  QCoro::Task<void> switchCamera() override {
    ++r->cameraSwitches;
    co_return;
  }
  void setSpeaker(bool on) override { r->speakerRequests.append(on); }
  void stopMedia() override { r->mediaStopped = true; }
  bool hasPeer() const override { return r->peer; }
  void createPeer(const QJsonObject& ice) override {
    // Throws before anything changes: a failed creation leaves peer, the count and the ICE
    // configuration as they were.
    if (r->failPeer) throw std::runtime_error("no r->peer");
    r->peer = true;
    ++r->peersCreated;
    r->iceConfiguration = ice;
  }
  void closePeer() override {
    // Only a live peer is counted, so closing twice in a row adds one to peersClosed, not two.
    if (r->peer) ++r->peersClosed;
    r->peer = false;
  }
  QCoro::Task<QString> createOffer() override { co_return QStringLiteral("v=0 offer"); }
  QCoro::Task<QString> createAnswer() override { co_return QStringLiteral("v=0 answer"); }
  QCoro::Task<void> setRemoteDescription(const QString& type, const QString& sdp) override {
    // Recorded first, so a refused description still appears in remote with its type and text.
    r->remote.append({type, sdp});
    if (r->refuseRemote) throw std::runtime_error("the remote description was refused");
    co_return;
  }
  QCoro::Task<void> addIceCandidate(const QString& candidate, std::optional<QString> mid, std::optional<int> line) override {
    // Candidates are kept exactly as passed and in order, with no check that a peer or a remote
    // description exists, so a test can judge the ordering itself.
    r->added.append({candidate, mid, line});
    co_return;
  }

  qint64 packetsReceived() const override { return r->packets; }

  std::shared_ptr<Record> r = std::make_shared<Record>();
};

// What a page's call controller needs in a test: the stand-in's HTTP for the room, a scripted hub
// (each one made is added to `hubs`) and media session, and the test's timers.
inline ConsultationCallDeps scriptedCallDeps(HttpClient& http, const QUrl& apiBase, TimerSource& timers,
                                             QList<std::shared_ptr<FakeHubConnection::Record>>& hubs) {
  // The result holds http and timers by pointer and hubs by reference, so all three must outlive
  // these deps and whatever still uses them.
  ConsultationCallDeps deps;
  deps.http = &http;
  deps.accessToken = []() -> QCoro::Task<QString> { co_return QString(); };
  deps.apiBase = apiBase;
  deps.hubFactory = [&hubs](const HubConnectionOptions&) -> HubConnection* {
    auto* hub = new FakeHubConnection;
    // Each new connection adds a record before it is handed over, so after a second connection is
    // made hubs[0] is the first one's history and hubs[1] the second's.
    hubs.append(hub->r);
    return hub;
  };
  deps.mediaFactory = []() -> CallMediaSession* { return new FakeMediaSession; };
  deps.timers = &timers;
  deps.fallbackStunUrl = QStringLiteral("stun:fallback.invalid:3478");
  return deps;
}

}  // namespace brivel::test
