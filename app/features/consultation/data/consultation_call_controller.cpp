/*
 * Runs one audio or video call from opening the microphone to teardown. Starting opens local
 * media, fetches the ICE servers, connects the hub and joins; from then on hub events drive the
 * peer connection, and its state changes drive the call state. Most steps are coroutines that can
 * be overtaken while suspended, so they remember the generation number and give up once a new
 * start or a clean-up has moved it. Failing and finishing both pass through the same clean-up,
 * which detaches hub and media before it waits for the hub to stop.
 */
#include "app/features/consultation/data/consultation_call_controller.h"

#include "app/core/hub/signalr_hub_connection.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/wake.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace brivel {
namespace {

using namespace std::chrono_literals;

// Wraps an SDP as compact JSON text, such as {"sdp":"v=0...","type":"offer"}; the hub carries
// payloads as strings, so the object is serialised here.
QString descriptionPayload(const QString& type, const QString& sdp) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("sdp"), sdp}, {QStringLiteral("type"), type}}).toJson(QJsonDocument::Compact));
}

}  // namespace

bool isCallActive(ConsultationCallState state) {
  return state != ConsultationCallState::idle && state != ConsultationCallState::ended && state != ConsultationCallState::failed;
}

// A variable that is unset, empty or only spaces counts as no override, because the value is
// trimmed before the test.
QString callFallbackStunUrl() {
  const QString overridden = qEnvironmentVariable("BRIVEL_CALL_FALLBACK_STUN_URL").trimmed();
  return overridden.isEmpty() ? QStringLiteral(BRIVEL_CALL_FALLBACK_STUN_URL) : overridden;
}

// Twelve waits adding up to 85 seconds: 0 + 1 + 2 + 4 + 8, then seven times 10. They apply to a
// hub connection that was up and dropped; the first connection uses startRetryWaits.
const QList<std::chrono::milliseconds>& ConsultationCallController::reconnectSchedule() {
  static const QList<std::chrono::milliseconds> schedule{0ms, 1000ms, 2000ms, 4000ms, 8000ms, 10000ms, 10000ms,
                                                         10000ms, 10000ms, 10000ms, 10000ms, 10000ms};
  return schedule;
}

// One entry per attempt, waited before it: five attempts with 20.5 seconds of waiting between
// them, the first made at once.
const QList<std::chrono::milliseconds>& ConsultationCallController::startRetryWaits() {
  static const QList<std::chrono::milliseconds> waits{0ms, 1500ms, 3000ms, 6000ms, 10000ms};
  return waits;
}

ConsultationCallController::ConsultationCallController(bool video, ConsultationCallIds ids, ConsultationCallDeps deps, QObject* parent)
    : QObject(parent),
      video_(video),
      deps_(std::move(deps)),
      timers_(deps_.timers ? *deps_.timers : TimerSource::system()),
      localRenderer_(new CallVideoRenderer(this)),
      remoteRenderer_(new CallVideoRenderer(this)) {
  // The kind is fixed here for the controller's life and selects the hub methods and the waiting
  // time. When several ids are given, the coach reserve wins over the clinic reserve, then the
  // centre reserve, then the session; with none at all it is a session with id 0.
  if (ids.coachReserveId) {
    kind_ = ConsultationCallKind::coachReserve;
    joinId_ = *ids.coachReserveId;
  } else if (ids.clinicReserveId) {
    kind_ = ConsultationCallKind::clinicReserve;
    joinId_ = *ids.clinicReserveId;
  } else if (ids.reserveId) {
    kind_ = ConsultationCallKind::centreReserve;
    joinId_ = *ids.reserveId;
  } else {
    kind_ = ConsultationCallKind::session;
    joinId_ = ids.sessionId.value_or(0);
  }
  if (!deps_.http) deps_.http = &DioClient::instance().httpClient();
  if (!deps_.accessToken) {
    deps_.accessToken = []() -> QCoro::Task<QString> {
      const std::optional<QString> token = co_await TokenStorage::instance().accessToken();
      co_return token.value_or(QString());
    };
  }
  if (deps_.apiBase.isEmpty()) deps_.apiBase = AppConfig::apiBaseUrl();
  if (!deps_.hubFactory) {
    deps_.hubFactory = [](const HubConnectionOptions& options) -> HubConnection* { return new SignalRHubConnection(options); };
  }
  if (!deps_.mediaFactory) deps_.mediaFactory = defaultCallMediaFactory();
  if (deps_.fallbackStunUrl.isEmpty()) deps_.fallbackStunUrl = callFallbackStunUrl();
  waitTimer_ = timers_.createTimer(this);
  connect(waitTimer_, &Timer::timeout, this, [this] { onWaitingTimeout(); });
  mediaWatch_ = timers_.createTimer(this);
  connect(mediaWatch_, &Timer::timeout, this, [this] { watchMedia(); });
  connectTimer_ = timers_.createTimer(this);
  // The state is tested again when the timer fires, so a late tick cannot fail a call that has
  // since connected or is being closed.
  connect(connectTimer_, &Timer::timeout, this, [this] {
    if (state_ == ConsultationCallState::connecting && !closing_) fail(kIceFailed);
  });
}

ConsultationCallController::~ConsultationCallController() {
  // QPointers to this object are still set while this destructor body runs, so a coroutine resumed
  // below could not tell from them that the object is going. This flag tells it, and must be set
  // before the sleeps are resumed.
  dying_ = true;
  ++generation_;
  closing_ = true;
  // Resume every suspended sleep now (each sees the generation moved and returns): a queued
  // resumption would be lost with the sleeps, which go with this object.
  for (const QPointer<Wake>& w : std::exchange(sleeps_, {})) {
    if (w) w->resumeNow();
  }
  if (media_) std::exchange(media_, nullptr)->deleteLater();
  if (hub_) std::exchange(hub_, nullptr)->deleteLater();
}

QString ConsultationCallController::joinMethod() const {
  switch (kind_) {
    case ConsultationCallKind::session: return QStringLiteral("JoinSessionCall");
    case ConsultationCallKind::centreReserve: return QStringLiteral("JoinCall");
    case ConsultationCallKind::coachReserve: return QStringLiteral("JoinCoachCall");
    case ConsultationCallKind::clinicReserve: return QStringLiteral("JoinClinicCall");
  }
  return {};
}

// Sessions and centre reserves share SendSignal. The sign of signalKey() keeps them apart: session
// 42 signals with -42, centre reserve 42 with 42.
QString ConsultationCallController::signalMethod() const {
  switch (kind_) {
    case ConsultationCallKind::coachReserve: return QStringLiteral("SendCoachSignal");
    case ConsultationCallKind::clinicReserve: return QStringLiteral("SendClinicSignal");
    default: return QStringLiteral("SendSignal");
  }
}

std::chrono::milliseconds ConsultationCallController::waitingTimeout() const {
  return kind_ == ConsultationCallKind::coachReserve || kind_ == ConsultationCallKind::clinicReserve ? 180s : 60s;
}

// Silent after dispose, so a clean-up still running in the background no longer reaches listeners.
void ConsultationCallController::notify() {
  if (!disposed_) Q_EMIT changed();
}

// Leaving connecting or connected also disarms the timer that belongs to that state, so callers
// need not do it. The waiting timer is not covered: onConnected, endOnServer and cleanup stop it
// themselves.
void ConsultationCallController::setState(ConsultationCallState state) {
  state_ = state;
  if (state != ConsultationCallState::connecting) connectTimer_->stop();
  if (state != ConsultationCallState::connected) mediaWatch_->stop();
  notify();
}

// Callable again after ended or failed, which is why the per-call fields are reset first. During a
// clean-up begun by fail or finish the state is still the old active one, so a new start is
// refused until that clean-up is done.
QCoro::Task<void> ConsultationCallController::start() {
  if (isCallActive(state_) || disposed_) co_return;
  QPointer self(this);
  const quint64 generation = ++generation_;
  // Tested after the awaits below: the user may have hung up, or the controller been destroyed,
  // while this coroutine was suspended, and then neither the members nor the hub may be touched.
  auto overtaken = [&] { return !self || self->dying_ || self->generation_ != generation; };
  closing_ = false;
  remoteDescriptionSet_ = false;
  pendingCandidates_.clear();
  errorMessage_.reset();
  muted_ = false;
  cameraOff_ = false;
  ice_.reset();
  lastPeerState_ = CallPeerState::New;
  setState(ConsultationCallState::requestingMedia);

  renderersReady_ = true;
  CallMediaSession* media = deps_.mediaFactory ? deps_.mediaFactory() : nullptr;
  // C++ does not allow co_await in a catch handler, so the exception is kept here and handled
  // after the block. The hub failure further down and the failed flags of other methods work the
  // same way.
  std::exception_ptr mediaFailure;
  if (!media) {
    mediaFailure = std::make_exception_ptr(StateError(QStringLiteral("no media stack")));
  } else {
    media_ = media;
    connect(media, &CallMediaSession::localFrame, localRenderer_, &CallVideoRenderer::setFrame);
    connect(media, &CallMediaSession::remoteFrame, remoteRenderer_, &CallVideoRenderer::setFrame);
    connect(media, &CallMediaSession::remoteStream, this, [this] { notify(); });
    // A missing mid or a negative line index is sent as JSON null rather than as an empty string
    // or -1. The send is not awaited; it reports its own failure through fail.
    connect(media, &CallMediaSession::localCandidate, this, [this](const QString& candidate, const QString& mid, int line) {
      if (candidate.isEmpty()) return;
      QJsonObject o{{QStringLiteral("candidate"), candidate},
                    {QStringLiteral("sdpMid"), mid.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(mid)},
                    {QStringLiteral("sdpMLineIndex"), line < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(line)}};
      send(QStringLiteral("ice"), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    });
    // The packet count at the moment of connecting is the baseline for watchMedia, so silence is
    // measured from here and not from an earlier connection.
    connect(media, &CallMediaSession::peerStateChanged, this, [this](CallPeerState s) {
      lastPeerState_ = s;
      if (s == CallPeerState::Connected) {
        setState(ConsultationCallState::connected);
        lastPeerState_ = s;
        lastPackets_ = media_ ? media_->packetsReceived() : -1;
        silentFor_ = std::chrono::milliseconds(0);
        mediaWatch_->startRepeating(1000ms);
      }
      if (s == CallPeerState::Failed) fail(kIceFailed);
    });
    try {
      co_await media->openMedia(video_);
    } catch (...) {
      mediaFailure = std::current_exception();
    }
  }
  if (overtaken()) co_return;
  if (mediaFailure) {
    co_await fail(video_ ? kMediaRefusedVideo : kMediaRefusedAudio);
    co_return;
  }
  if (!video_) speaker(false);
  setState(ConsultationCallState::joining);

  const QJsonObject ice = co_await loadIceServers();
  if (overtaken()) co_return;
  ice_ = ice;

  HubConnectionOptions options;
  options.url = QUrl(deps_.apiBase.toString() + QStringLiteral("/hubs/call"));
  options.accessToken = deps_.accessToken;
  options.reconnectDelays = reconnectSchedule();
  options.requestTimeout = 2000ms;
  options.timers = deps_.hubTimers ? deps_.hubTimers : &timers_;
  HubConnection* hub = deps_.hubFactory(options);
  hub_ = hub;
  registerHandlers(hub);

  std::exception_ptr hubFailure;
  try {
    co_await startWithRetry(hub, generation);
  } catch (...) {
    hubFailure = std::current_exception();
  }
  if (overtaken()) co_return;
  if (!hubFailure) {
    // Set before the join is invoked, so a reconnection that happens while the join is still under
    // way joins again.
    joined_ = true;
    try {
      const QJsonArray args{joinId_};
      co_await hub->invoke(joinMethod(), args);
    } catch (...) {
      hubFailure = std::current_exception();
    }
    if (overtaken()) co_return;
  }
  if (hubFailure) co_await fail(kHubFailed);
}

// Runs once a second. With a count stuck at 120, silentFor_ grows by 1000 ms a tick and the fifth
// such tick reaches 5000 ms and fails the call; a changed count starts again from zero. A negative
// count is no reading and adds nothing to the silence.
void ConsultationCallController::watchMedia() {
  if (state_ != ConsultationCallState::connected || !media_ || closing_) return;
  const qint64 packets = media_->packetsReceived();
  if (packets < 0) return;
  if (packets != lastPackets_) {
    lastPackets_ = packets;
    silentFor_ = std::chrono::milliseconds(0);
    return;
  }
  silentFor_ += 1000ms;
  if (silentFor_ >= kSilenceLimit) fail(kIceFailed);
}

// Does not throw for a failed request: the reader then gets a null body together with the fallback
// STUN address, so the call can go on without the server's list.
QCoro::Task<QJsonObject> ConsultationCallController::loadIceServers() {
  QPointer self(this);
  QJsonValue body;
  try {
    const HttpResponse reply = co_await deps_.http->get(QStringLiteral("/api/EndUser/CallIceServers"));
    body = reply.data;
  } catch (...) {
    body = QJsonValue();
  }
  co_return readIceConfiguration(body, self ? self->deps_.fallbackStunUrl : QString());
}

// False means the controller is gone or being destroyed, and the caller must return without
// touching members. A clean-up does not cut the sleep short, so callers check closing_ or the
// generation after a true result. A wait of zero or less returns true without suspending.
QCoro::Task<bool> ConsultationCallController::sleep(std::chrono::milliseconds wait) {
  if (wait.count() <= 0) co_return true;
  QPointer self(this);
  auto* wake = new Wake(this);
  Timer* timer = timers_.createTimer(wake);
  connect(timer, &Timer::timeout, wake, [wake] { wake->settle(); });
  sleeps_.append(wake);
  timer->startOnce(wait);
  co_await *wake;
  if (!self || self->dying_) co_return false;
  sleeps_.removeAll(wake);
  wake->deleteLater();
  co_return true;
}

// Returns once the hub has started, and throws the last attempt's error when the attempts run out.
// If the start was overtaken before an attempt failed there is no such error, so a HubError is
// thrown instead.
QCoro::Task<void> ConsultationCallController::startWithRetry(HubConnection* hub, quint64 generation) {
  QPointer self(this);
  QPointer<HubConnection> alive(hub);
  std::exception_ptr last;
  for (const std::chrono::milliseconds wait : startRetryWaits()) {
    if (!self || closing_ || generation_ != generation) break;
    if (!co_await sleep(wait)) co_return;
    // Checked a second time because the wait may have lasted up to ten seconds, long enough for a
    // hang-up to have taken the hub away.
    if (!self || closing_ || generation_ != generation || !alive) break;
    try {
      co_await hub->start();
      co_return;
    } catch (...) {
      last = std::current_exception();
    }
  }
  if (last) std::rethrow_exception(last);
  throw HubError(QStringLiteral("the start was overtaken"));
}

void ConsultationCallController::registerHandlers(HubConnection* hub) {
  // Hub events carry no call id: only this start's own connection is listened to.
  auto mine = [this, hub] { return hub == hub_; };
  hub->on(QStringLiteral("waitingForPeer"), [this, mine](const QJsonArray&) {
    if (mine()) onWaiting();
  });
  hub->on(QStringLiteral("callConnected"), [this, mine](const QJsonArray& a) {
    if (mine()) onConnected(!a.isEmpty() && a.first().isBool() && a.first().toBool());
  });
  hub->on(QStringLiteral("signal"), [this, mine](const QJsonArray& a) {
    if (!mine() || closing_ || a.size() < 2) return;
    onSignal(callSignalText(a.at(0)), callSignalText(a.at(1)));
  });
  hub->on(QStringLiteral("callEnded"), [this, mine](const QJsonArray&) {
    if (mine()) finish();
  });
  hub->on(QStringLiteral("callError"), [this, mine](const QJsonArray& a) {
    if (mine()) fail(a.isEmpty() ? kCallError : callSignalText(a.first()));
  });
  connect(hub, &HubConnection::reconnected, this, [this, mine] {
    if (!mine() || !joined_ || closing_) return;
    // A coroutine lambda keeps its parameters in its frame but not its captures, which would die
    // with the temporary closure at the first suspension; hub, method and id are therefore passed
    // as arguments. A SignalR reconnection is a new connection to the server, hence the repeated
    // join. A failed join is ignored here.
    [](QPointer<HubConnection> hub, QString method, qint64 id) -> QCoro::Task<void> {
      try {
        const QJsonArray args{id};
        if (hub) co_await hub->invoke(method, args);
      } catch (...) {
      }
    }(hub_, joinMethod(), joinId_);
  });
  connect(hub, &HubConnection::closed, this, [this, mine](const QString&) {
    if (mine() && isCallActive(state_) && !closing_) fail(kHubLost);
  });
}

// A repeated event restarts the full waiting time instead of letting the earlier deadline run on.
void ConsultationCallController::onWaiting() {
  setState(ConsultationCallState::waiting);
  waitTimer_->stop();
  waitTimer_->startOnce(waitingTimeout());
}

// Sessions and centre reserves are ended on the server before the call fails. Coach and clinic
// reserves fail on this side only, with no end sent, matching a message that tells the user to
// enter again later.
QCoro::Task<void> ConsultationCallController::onWaitingTimeout() {
  if (state_ != ConsultationCallState::waiting) co_return;
  QPointer self(this);
  if (kind_ == ConsultationCallKind::session || kind_ == ConsultationCallKind::centreReserve) {
    co_await endOnServer();
    if (!self) co_return;
    co_await fail(kNoAnswer);
  } else {
    co_await fail(kNotJoinedYet);
  }
}

// The offering side creates and sends the offer; the other side only prepares its peer and answers
// when the offer arrives through onSignal.
QCoro::Task<void> ConsultationCallController::onConnected(bool offerer) {
  if (closing_) co_return;
  waitTimer_->stop();
  // A repeated event must not tear down a peer that is being set up or is working. Only a peer
  // last seen closed, failed or disconnected is replaced.
  if (media_ && media_->hasPeer() && lastPeerState_ != CallPeerState::Closed && lastPeerState_ != CallPeerState::Failed &&
      lastPeerState_ != CallPeerState::Disconnected) {
    co_return;
  }
  QPointer self(this);
  const quint64 generation = generation_;
  bool failed = false;
  try {
    if (!media_) throw StateError(QStringLiteral("no media"));
    if (media_->hasPeer()) media_->closePeer();
    // Both belong to the peer just closed. Candidates left from it would otherwise be added to the
    // new one, and new candidates would skip the queue before a remote description exists.
    remoteDescriptionSet_ = false;
    pendingCandidates_.clear();
    setState(ConsultationCallState::connecting);
    connectTimer_->startOnce(kConnectingLimit);
    ensurePeer();
    if (offerer) {
      const QString sdp = co_await media_->createOffer();
      if (!self || generation_ != generation) co_return;
      co_await send(QStringLiteral("offer"), descriptionPayload(QStringLiteral("offer"), sdp));
    }
  } catch (...) {
    failed = true;
  }
  if (failed && self && generation_ == generation) co_await fail(kPeerFailed);
}

void ConsultationCallController::ensurePeer() {
  if (!media_) throw StateError(QStringLiteral("no media"));
  if (media_->hasPeer()) return;
  // A signal can come before start has stored its ICE configuration; the peer is then built from
  // the fallback STUN address alone.
  if (!ice_) ice_ = readIceConfiguration(QJsonValue(), deps_.fallbackStunUrl);
  lastPeerState_ = CallPeerState::New;
  media_->createPeer(*ice_);
}

// Signals are handled as they come, so one may arrive while another is suspended. An error from
// the media session or a description without SDP fails the call; an unreadable candidate is merely
// skipped. A failed send does not throw, so its message is not replaced by kBadSignal.
QCoro::Task<void> ConsultationCallController::onSignal(QString type, QString payload) {
  QPointer self(this);
  const quint64 generation = generation_;
  auto overtaken = [&] { return !self || self->dying_ || self->generation_ != generation || !self->media_; };
  bool failed = false;
  try {
    ensurePeer();
    if (type == QLatin1String("offer") || type == QLatin1String("answer")) {
      const CallDescription d = readCallDescription(payload, type);
      if (!d.sdp || d.sdp->trimmed().isEmpty()) throw StateError(QStringLiteral("a description without SDP"));
      co_await media_->setRemoteDescription(d.type, *d.sdp);
      if (overtaken()) co_return;
      // Set only after the description is applied: candidates that came during the wait were
      // queued, and flushIce adds them now, before the answer is created.
      remoteDescriptionSet_ = true;
      co_await flushIce();
      if (overtaken()) co_return;
      if (type == QLatin1String("offer")) {
        const QString answer = co_await media_->createAnswer();
        if (overtaken()) co_return;
        co_await send(QStringLiteral("answer"), descriptionPayload(QStringLiteral("answer"), answer));
      }
    } else if (type == QLatin1String("ice")) {
      const std::optional<Candidate> c = readCallCandidate(payload);
      if (!c) co_return;
      if (remoteDescriptionSet_) {
        co_await media_->addIceCandidate(c->candidate, c->sdpMid, c->sdpMLineIndex);
      } else {
        pendingCandidates_.append(*c);
      }
    }
  } catch (...) {
    failed = true;
  }
  if (failed && !overtaken()) co_await fail(kBadSignal);
}

QCoro::Task<void> ConsultationCallController::flushIce() {
  QPointer self(this);
  // The queue is emptied before the first await, so no candidate is added twice.
  const QList<Candidate> queued = std::exchange(pendingCandidates_, {});
  for (const Candidate& c : queued) {
    if (!self || !media_) co_return;
    co_await media_->addIceCandidate(c.candidate, c.sdpMid, c.sdpMLineIndex);
  }
}

// Looks at the hub 24 times with 23 pauses of 500 ms between, about 11.5 seconds in all, which
// gives a dropped hub time to reconnect.
QCoro::Task<bool> ConsultationCallController::waitConnected() {
  QPointer self(this);
  for (int check = 1; check <= 24; ++check) {
    if (!self || closing_) co_return false;
    if (hub_ && hub_->isConnected()) co_return true;
    if (check == 24) break;
    if (!co_await sleep(500ms)) co_return false;
  }
  co_return self && hub_ && hub_->isConnected();
}

// Handles its own failures: it ends the call with kSendFailed and does not throw, so callers need
// no error path. If the call was closed or restarted meanwhile, the signal is dropped quietly.
QCoro::Task<void> ConsultationCallController::send(QString type, QString payload) {
  QPointer self(this);
  const quint64 generation = generation_;
  bool failed = false;
  if (!hub_ || !hub_->isConnected()) {
    const bool up = co_await waitConnected();
    if (!self || generation_ != generation) co_return;
    failed = !up;
  }
  if (!failed) {
    try {
      const QJsonArray args{signalKey(), type, payload};
      co_await hub_->invoke(signalMethod(), args);
    } catch (...) {
      failed = true;
    }
  }
  if (failed && self && generation_ == generation) co_await fail(kSendFailed);
}

// Best effort: errors are swallowed so that hanging up always goes on to the local teardown.
// Clearing joined_ first keeps a reconnection from joining the call that is being ended.
QCoro::Task<void> ConsultationCallController::endOnServer() {
  joined_ = false;
  waitTimer_->stop();
  QPointer<HubConnection> hub = hub_;
  if (!hub) co_return;
  if (kind_ != ConsultationCallKind::session) {
    const QString method = kind_ == ConsultationCallKind::centreReserve ? QStringLiteral("EndReserveCall")
                           : kind_ == ConsultationCallKind::coachReserve ? QStringLiteral("EndCoachReserveCall")
                                                                         : QStringLiteral("EndClinicReserveCall");
    bool ended = false;
    try {
      const QJsonArray args{joinId_};
      co_await hub->invoke(method, args);
      ended = true;
    } catch (...) {
    }
    // Only a centre reserve falls back to the general EndCall when its own method fails; coach and
    // clinic reserves stop here either way.
    if (ended || kind_ != ConsultationCallKind::centreReserve || !hub) co_return;
  }
  try {
    const QJsonArray none;
    co_await hub->invoke(QStringLiteral("EndCall"), none);
  } catch (...) {
  }
}

// The server is told first because finish takes the hub away, and the end call needs a live
// connection.
QCoro::Task<void> ConsultationCallController::hangUp() {
  QPointer self(this);
  co_await endOnServer();
  if (!self) co_return;
  co_await finish();
}

// The state changes only after the clean-up, so listeners that see ended know the hub has been
// stopped.
QCoro::Task<void> ConsultationCallController::finish() {
  if (state_ == ConsultationCallState::ended) co_return;
  QPointer self(this);
  co_await cleanup();
  if (!self) co_return;
  setState(ConsultationCallState::ended);
}

QCoro::Task<void> ConsultationCallController::fail(QString text) {
  if (closing_ && state_ == ConsultationCallState::failed) co_return;
  QPointer self(this);
  errorMessage_ = text;
  co_await cleanup();
  if (!self) co_return;
  setState(ConsultationCallState::failed);
}

// Hub and media are moved out of the members before anything can suspend, so a second clean-up
// running meanwhile finds null and does not release them twice. Callers set the final state
// themselves.
QCoro::Task<void> ConsultationCallController::cleanup() {
  closing_ = true;
  joined_ = false;
  ++generation_;
  waitTimer_->stop();
  connectTimer_->stop();
  mediaWatch_->stop();
  HubConnection* hub = std::exchange(hub_, nullptr);
  CallMediaSession* media = std::exchange(media_, nullptr);
  if (media) {
    // Frames are connected straight to the renderers, so detaching this object alone would let
    // late frames repaint a view cleared below.
    media->disconnect(this);
    media->disconnect(localRenderer_);
    media->disconnect(remoteRenderer_);
    media->stopMedia();
    media->closePeer();
    // Deletion is deferred because a clean-up may run inside one of the session's own signals, for
    // instance a failed peer state.
    media->deleteLater();
  }
  if (renderersReady_) {
    localRenderer_->clear();
    remoteRenderer_->clear();
  }
  if (hub) {
    hub->disconnect(this);
    QPointer self(this);
    try {
      co_await hub->stop();
    } catch (...) {
    }
    // Done before the self test: the hub is held in a local by now, so it must be released even
    // when the controller has gone during the stop.
    hub->deleteLater();
    if (!self) co_return;
  }
}

void ConsultationCallController::toggleMute() {
  muted_ = !muted_;
  if (media_) media_->setAudioEnabled(!muted_);
  notify();
}

void ConsultationCallController::toggleCamera() {
  cameraOff_ = !cameraOff_;
  if (media_) media_->setVideoEnabled(!cameraOff_);
  notify();
}

QCoro::Task<void> ConsultationCallController::switchCamera() {
  if (media_ && media_->hasVideoTrack()) co_await media_->switchCamera();
}

QCoro::Task<void> ConsultationCallController::toggleSpeaker() {
  speaker(!speakerOn_);
  co_return;
}

void ConsultationCallController::speaker(bool on) {
  speakerOn_ = on;
  if (media_) media_->setSpeaker(on);
  notify();
}

// disposed_ is set first, so the clean-up started here runs silently. It is not awaited and leaves
// state_ as it was; a later start is refused by the flag.
void ConsultationCallController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (isCallActive(state_)) cleanup();
  disconnect(this, &ConsultationCallController::changed, nullptr, nullptr);
}

namespace {

// Keeps a released call alive until the server has been told and the hub has stopped. The pointer
// is tested again because something else may delete the controller during that wait.
QCoro::Task<void> callKeeper(QPointer<ConsultationCallController> call) {
  co_await call->hangUp();
  if (!call) co_return;
  call->dispose();
  call->deleteLater();
}

}  // namespace

// Returns without waiting for the hang-up, so the page can close at once. The caller must not use
// the controller afterwards, since its deletion is already arranged; null is accepted.
void releaseCallController(ConsultationCallController* controller) {
  if (!controller) return;
  if (isCallActive(controller->state())) {
    callKeeper(QPointer<ConsultationCallController>(controller));
    return;
  }
  controller->dispose();
  controller->deleteLater();
}

}  // namespace brivel
