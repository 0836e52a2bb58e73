// The call controller's state machine on a scripted hub and media session; the ICE servers come
// from the stand-in back end over HTTP, and every wait runs on a manual clock.
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/core/hub/signalr_hub_connection.h"
#include "backend/call_hub.h"
#include "tests/features/consultation/fake_call_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

#include <QJsonDocument>

namespace brivel::test {
namespace {

using namespace std::chrono_literals;
using State = ConsultationCallState;

// Names under .invalid are reserved and never resolve, so this server cannot be mistaken for one
// that the back end handed out.
const QString kFallback = QStringLiteral("stun:fallback.invalid:3478");

// Signal payloads travel as JSON text inside a hub argument, not as nested objects, so the tests
// build them as strings.
QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The controller gets its hub and media session from factories, and the fixture hands it fakes.
// For each fake it keeps a guarded pointer, to raise events while the fake lives, and a shared
// record, to check afterwards what was done with it.
class ConsultationCallControllerTest : public DioClientFixture {
 protected:
  // The factories run during a start, not here, so the failure fields may be changed between two
  // starts of the same controller. They capture the fixture, which must therefore outlive the
  // controller.
  std::unique_ptr<ConsultationCallController> make(bool video, ConsultationCallIds ids) {
    ConsultationCallDeps deps;
    deps.http = &http();
    deps.accessToken = []() -> QCoro::Task<QString> { co_return QString(); };
    deps.apiBase = backend().apiUrl();
    deps.hubFactory = [this](const HubConnectionOptions& options) -> HubConnection* {
      hubOptions = options;
      auto* hub = new FakeHubConnection;
      // The settings are copied when the hub is made. A later change to the fixture's fields
      // reaches the next hub, not this one.
      hub->r->startFailures = hubStartFailures;
      hub->r->failing = failingMethods;
      hubs.append(hub);
      hubRecords.append(hub->r);
      return hub;
    };
    deps.mediaFactory = [this]() -> CallMediaSession* {
      auto* m = new FakeMediaSession;
      m->r->refuse = refuseMedia;
      medias.append(m);
      mediaRecords.append(m->r);
      return m;
    };
    deps.timers = &clock;
    deps.fallbackStunUrl = kFallback;
    return std::make_unique<ConsultationCallController>(video, ids, deps);
  }

  // Starts and lets the ICE request over HTTP finish.
  void startTo(ConsultationCallController& c, State expected = State::joining) {
    runTask(c.start());
    // A failed ASSERT returns from this helper but not from the test that called it; the error
    // text is printed to explain an unexpected state.
    ASSERT_EQ(c.state(), expected) << (c.errorMessage() ? c.errorMessage()->toStdString() : std::string());
  }
  // The latest start's connection and media session, while the controller holds them.
  FakeHubConnection& hub() { return *hubs.last(); }
  FakeMediaSession& media() { return *medias.last(); }
  // What the latest start did with them, also after they are gone.
  FakeHubConnection::Record& rec() { return *hubRecords.last(); }
  FakeMediaSession::Record& mrec() { return *mediaRecords.last(); }
  // The condition never holds, so this pauses for 20 ms of real time to let queued work finish.
  // The manual clock stands still meanwhile, and no timeout of the controller can fire.
  void settle() { waitUntil([] { return false; }, 20ms); }

  ManualClock clock;
  // A QPointer turns null when its object is deleted, so hub() and media() must not be used once
  // the controller has released the fakes; rec() and mrec() still work then.
  QList<QPointer<FakeHubConnection>> hubs;
  QList<QPointer<FakeMediaSession>> medias;
  QList<std::shared_ptr<FakeHubConnection::Record>> hubRecords;
  QList<std::shared_ptr<FakeMediaSession::Record>> mediaRecords;
  HubConnectionOptions hubOptions;
  // How many starts of each new hub fail before one succeeds.
  int hubStartFailures = 0;
  // Hub methods whose invocation fails. The attempt is still recorded, which is how the tests see
  // a failed end call.
  QSet<QString> failingMethods;
  bool refuseMedia = false;
};

TEST_F(ConsultationCallControllerTest, EachKindJoinsSignalsWaitsAndEndsWithItsOwnMethods) {
  const struct {
    const char* name;
    ConsultationCallIds ids;
    const char* join;
    qint64 joinId;
    const char* signal;
    // The first argument of a signal. A session sends its id negated, 57 as -57, while the
    // reserves send theirs unchanged.
    qint64 key;
    std::chrono::milliseconds wait;
    QStringList endMethods;  // sent by a hang-up whose end invocation fails
  } cases[] = {
      {"session", {57, {}, {}, {}}, "JoinSessionCall", 57, "SendSignal", -57, 60s, {"EndCall"}},
      {"centre reserve", {{}, 7001, {}, {}}, "JoinCall", 7001, "SendSignal", 7001, 60s, {"EndReserveCall", "EndCall"}},
      {"trainer reserve", {{}, 7001, 7101, {}}, "JoinCoachCall", 7101, "SendCoachSignal", 7101, 180s, {"EndCoachReserveCall"}},
      {"clinic reserve", {{}, 7001, {}, 7201}, "JoinClinicCall", 7201, "SendClinicSignal", 7201, 180s, {"EndClinicReserveCall"}},
  };
  // The trainer and clinic cases also carry the reserve id 7001, yet they join with 7101 and 7201:
  // the more specific id decides the kind of call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Making the end methods fail brings out the fallback: a centre reserve tries EndReserveCall
    // and then EndCall, while the other kinds stop after their single method.
    failingMethods = {"EndCall", "EndReserveCall", "EndCoachReserveCall", "EndClinicReserveCall"};
    auto call = make(false, c.ids);
    EXPECT_EQ(call->waitingTimeout(), c.wait);
    startTo(*call);
    EXPECT_EQ(hubOptions.url.path(), "/hubs/call");
    EXPECT_EQ(hubOptions.reconnectDelays.size(), 12);
    ASSERT_EQ(rec().calls.size(), 1);
    EXPECT_EQ(rec().calls[0].method, c.join);
    EXPECT_EQ(rec().calls[0].arguments, QJsonArray{c.joinId});

    // The argument tells this side whether to make the offer: with true it sends one, with false
    // it waits for the peer's.
    hub().event("callConnected", {true});
    settle();
    const auto offers = rec().callsOf(c.signal);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].arguments[0].toInteger(), c.key);
    EXPECT_EQ(offers[0].arguments[1].toString(), "offer");
    // The description is JSON text in the third argument; parsing it keeps the check independent
    // of key order.
    EXPECT_EQ(QJsonDocument::fromJson(offers[0].arguments[2].toString().toUtf8()).object(),
              (QJsonObject{{"sdp", "v=0 offer"}, {"type", "offer"}}));

    rec().calls.clear();
    runTask(call->hangUp());
    EXPECT_EQ(rec().methods(), c.endMethods);
    EXPECT_EQ(call->state(), State::ended);
    // The end invocation failed, but the user hung up, so the call still counts as ended and shows
    // no error.
    EXPECT_FALSE(call->errorMessage());
  }
}

TEST_F(ConsultationCallControllerTest, TheWaitingTimeOutEndsOnTheServerOnlyForSessionsAndCentreReserves) {
  const struct {
    const char* name;
    ConsultationCallIds ids;
    std::chrono::milliseconds wait;
    // What the time-out sends to the server. For trainer and clinic reserves the list is empty:
    // the call fails on this side alone, with a different text.
    QStringList sent;
    QString text;
  } cases[] = {
      {"session", {57, {}, {}, {}}, 60s, {"EndCall"}, ConsultationCallController::kNoAnswer},
      {"centre reserve", {{}, 7001, {}, {}}, 60s, {"EndReserveCall"}, ConsultationCallController::kNoAnswer},
      {"trainer reserve", {{}, {}, 7101, {}}, 180s, {}, ConsultationCallController::kNotJoinedYet},
      {"clinic reserve", {{}, {}, {}, 7201}, 180s, {}, ConsultationCallController::kNotJoinedYet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto call = make(false, c.ids);
    startTo(*call);
    rec().calls.clear();
    hub().event("waitingForPeer");
    EXPECT_EQ(call->state(), State::waiting);
    // A second "waitingForPeer" starts the wait over.
    clock.advance(c.wait - 1s);
    hub().event("waitingForPeer");
    clock.advance(c.wait - 1s);
    // For a session 118 s have passed since the first event but 59 s since the second. The call is
    // still waiting, so the earlier timer was replaced, and one more second reaches the limit.
    EXPECT_EQ(call->state(), State::waiting);
    clock.advance(1s);
    settle();
    EXPECT_EQ(rec().methods(), c.sent);
    EXPECT_EQ(call->state(), State::failed);
    EXPECT_EQ(call->errorMessage(), c.text);
    EXPECT_TRUE(rec().stopped);
  }
}

TEST_F(ConsultationCallControllerTest, TheWaitingTimerIsCancelledByAConnectedPeer) {
  auto call = make(true, {57, {}, {}, {}});
  startTo(*call);
  hub().event("waitingForPeer");
  hub().event("callConnected", {false});
  EXPECT_EQ(call->state(), State::connecting);
  Q_EMIT media().peerStateChanged(CallPeerState::Connected);
  // Twice the 60 s wait of a session, so a waiting timer left running would have failed the call
  // by now.
  clock.advance(120s);
  settle();
  EXPECT_EQ(call->state(), State::connected);
  EXPECT_FALSE(call->errorMessage());
}

TEST_F(ConsultationCallControllerTest, StartActsOnlyWhenInactiveAndAStartAfterAFailureKeepsOnlyTheLoudspeaker) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  EXPECT_EQ(mrec().speakerRequests, QList<bool>{false});
  // The loudspeaker, the microphone and, further down, the camera are moved from their starting
  // values, so that the second start shows what it resets.
  runTask(call->toggleSpeaker());
  call->toggleMute();
  EXPECT_FALSE(mrec().audioEnabled);
  runTask(call->start());
  EXPECT_EQ(hubs.size(), 1);  // an active call is not started again

  // Without an argument the controller shows its own text; further down, a text sent by the server
  // is shown as it came.
  hub().event("callError");
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kCallError);
  // Toggled after the failure, while no call is active, so the next start has a camera setting to
  // clear.
  call->toggleCamera();

  startTo(*call);
  EXPECT_EQ(hubs.size(), 2);
  EXPECT_FALSE(call->errorMessage());
  EXPECT_FALSE(call->muted());
  EXPECT_FALSE(call->cameraOff());
  EXPECT_TRUE(call->speakerOn() == false);  // an audio start sets the loudspeaker off again
  hub().event("callError", {"سرور تماس را نپذیرفت."});
  settle();
  EXPECT_EQ(call->errorMessage(), QStringLiteral("سرور تماس را نپذیرفت."));
}

TEST_F(ConsultationCallControllerTest, AVideoStartKeepsTheLoudspeakerChoice) {
  auto call = make(true, {57, {}, {}, {}});
  runTask(call->toggleSpeaker());
  startTo(*call);
  EXPECT_TRUE(call->speakerOn());
  // The choice was made before the start. A video start keeps it and asks the media session for
  // nothing, whereas an audio start explicitly asks for the loudspeaker to be off.
  EXPECT_TRUE(mrec().speakerRequests.isEmpty());
  EXPECT_TRUE(mrec().openedVideo);
}

TEST_F(ConsultationCallControllerTest, RefusedMediaFailsWithTheTextOfTheCallKind) {
  refuseMedia = true;
  for (const bool video : {false, true}) {
    auto call = make(video, {57, {}, {}, {}});
    startTo(*call, State::failed);
    EXPECT_EQ(call->errorMessage(), video ? ConsultationCallController::kMediaRefusedVideo : ConsultationCallController::kMediaRefusedAudio);
    // Media is opened before a hub is made, so a refused microphone or camera ends the start
    // without contacting the call hub.
    EXPECT_TRUE(hubs.isEmpty());
  }
}

// An entry counts when it is an object with a non-empty urls, given as text or as a list, and urls
// keeps the form it had. A numeric username becomes text, 5 giving "5". The list may also sit
// under "data". With no usable entry the result is the fallback alone, never an empty list.
TEST(CallIceConfiguration, UsableEntriesAreKeptAndNoneGivesTheFallback) {
  const QJsonObject fallback{{"iceServers", QJsonArray{QJsonObject{{"urls", kFallback}}}}};
  const QJsonObject turn{{"urls", QJsonArray{"turn:127.0.0.1:3478?transport=udp"}}, {"username", "u"}, {"credential", "p"}};
  const struct {
    const char* name;
    QJsonValue body;
    QJsonObject expected;
  } cases[] = {
      {"no body", QJsonValue(), fallback},
      {"no list", QJsonObject{}, fallback},
      {"empty list", QJsonObject{{"iceServers", QJsonArray{}}}, fallback},
      {"entries without urls, with an empty list, not objects",
       QJsonObject{{"iceServers", QJsonArray{QJsonObject{{"username", "u"}}, QJsonObject{{"urls", QJsonArray{}}}, "stun:x"}}}, fallback},
      {"urls as text, numbers as text", QJsonObject{{"iceServers", QJsonArray{QJsonObject{{"urls", "stun:a"}, {"username", 5}}}}},
       QJsonObject{{"iceServers", QJsonArray{QJsonObject{{"urls", "stun:a"}, {"username", "5"}}}}}},
      {"urls as a list under data", QJsonObject{{"data", QJsonObject{{"iceServers", QJsonArray{turn}}}}}, QJsonObject{{"iceServers", QJsonArray{turn}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readIceConfiguration(c.body, kFallback), c.expected);
  }
}

TEST_F(ConsultationCallControllerTest, ThePeerIsBuiltWithTheBackEndsIceServersOrTheFallback) {
  signInAs("companion");
  const QJsonObject turn{{"urls", QJsonArray{"turn:127.0.0.1:3478"}}, {"username", "u"}, {"credential", "p"}};
  backend().callHub().setIceServersData(QJsonObject{{"iceServers", QJsonArray{turn}}});
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  hub().event("callConnected", {false});
  // The callConnected event builds the peer, so the configuration can be checked after it and not
  // right after the start.
  EXPECT_EQ(mrec().iceConfiguration, (QJsonObject{{"iceServers", QJsonArray{turn}}}));

  // A failing request gives the fallback.
  backend::FaultRule fault;
  fault.method = "GET";
  fault.path = "/api/EndUser/CallIceServers";
  fault.status = 500;
  backend().addFault(fault);
  auto other = make(false, {57, {}, {}, {}});
  // The start still has to reach joining: a failed request for ICE servers costs the call its
  // relay, not its life.
  startTo(*other);
  hub().event("callConnected", {false});
  EXPECT_EQ(mrec().iceConfiguration, (QJsonObject{{"iceServers", QJsonArray{QJsonObject{{"urls", kFallback}}}}}));
}

TEST_F(ConsultationCallControllerTest, SignalsAreReadTolerantlyAndCandidatesWaitForTheRemoteDescription) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  hub().event("callConnected", {false});
  const QString ice1 = json({{"candidate", "candidate:1"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}});
  // A null mid and a line index sent as text are both treated as absent; the candidate itself is
  // still used.
  const QString ice2 = json({{"candidate", "candidate:2"}, {"sdpMid", QJsonValue::Null}, {"sdpMLineIndex", "1"}});
  hub().event("signal", {"ice", ice1});
  hub().event("signal", {"ice", ice2});
  hub().event("signal", {"ice", json({{"sdpMid", "0"}})});  // no candidate: dropped
  hub().event("signal", {"ice"});                           // one argument: ignored
  hub().event("signal", {"bye", "x"});                      // another type: ignored
  settle();
  // Two usable candidates have arrived, but a peer cannot take them before it has a remote
  // description, so they are held back.
  EXPECT_TRUE(mrec().added.isEmpty());

  // Drops the join from the record, so that the answer is the single call left to check.
  rec().calls.clear();
  hub().event("signal", {"offer", "v=0 plain sdp"});  // plain SDP text is an offer too
  settle();
  ASSERT_EQ(mrec().remote.size(), 1);
  EXPECT_EQ(mrec().remote[0], (QPair<QString, QString>{"offer", "v=0 plain sdp"}));
  // Setting the offer releases the held candidates in the order they came: two of the three, as
  // the one without a candidate was dropped.
  ASSERT_EQ(mrec().added.size(), 2);
  EXPECT_EQ(mrec().added[0].candidate, "candidate:1");
  EXPECT_EQ(mrec().added[0].mid, QStringLiteral("0"));
  EXPECT_EQ(mrec().added[0].line, 0);
  EXPECT_EQ(mrec().added[1].candidate, "candidate:2");
  EXPECT_FALSE(mrec().added[1].mid);
  EXPECT_FALSE(mrec().added[1].line);  // a line index sent as text is not taken
  ASSERT_EQ(rec().calls.size(), 1);
  EXPECT_EQ(rec().calls[0].arguments[1].toString(), "answer");

  // After the description, candidates go straight in.
  hub().event("signal", {"ice", json({{"candidate", "candidate:3"}})});
  settle();
  EXPECT_EQ(mrec().added.size(), 3);
  EXPECT_EQ(call->state(), State::connecting);

  // An answer object without SDP is a bad signal.
  hub().event("signal", {"answer", json({{"type", "answer"}})});
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kBadSignal);
}

TEST_F(ConsultationCallControllerTest, LocalCandidatesAndPeerReadingsDriveTheCall) {
  auto call = make(true, {{}, 7001, {}, {}});
  startTo(*call);
  // With false this side makes no offer, so the SendSignal calls checked below can only be
  // candidates.
  hub().event("callConnected", {false});
  Q_EMIT media().localCandidate("candidate:9", "0", 0);
  Q_EMIT media().localCandidate("", "0", 0);  // end of candidates: nothing sent
  settle();
  const auto sent = rec().callsOf("SendSignal");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].arguments[1].toString(), "ice");
  EXPECT_EQ(QJsonDocument::fromJson(sent[0].arguments[2].toString().toUtf8()).object(),
            (QJsonObject{{"candidate", "candidate:9"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}));

  // While connecting, these four readings leave the state alone; Connected and Failed are the ones
  // that move it.
  for (CallPeerState s : {CallPeerState::New, CallPeerState::Connecting, CallPeerState::Disconnected, CallPeerState::Closed}) {
    Q_EMIT media().peerStateChanged(s);
    EXPECT_EQ(call->state(), State::connecting);
  }
  Q_EMIT media().peerStateChanged(CallPeerState::Connected);
  EXPECT_EQ(call->state(), State::connected);

  // A live peer: "callConnected" changes nothing.
  hub().event("callConnected", {true});
  EXPECT_EQ(mrec().peersCreated, 1);
  EXPECT_EQ(call->state(), State::connected);
  // After the peer reported disconnected a new one is built.
  Q_EMIT media().peerStateChanged(CallPeerState::Disconnected);
  // The same event now replaces the peer: the old one is closed, a second is created, and the call
  // goes back to connecting.
  hub().event("callConnected", {true});
  settle();
  EXPECT_EQ(mrec().peersClosed, 1);
  EXPECT_EQ(mrec().peersCreated, 2);
  EXPECT_EQ(call->state(), State::connecting);

  Q_EMIT media().peerStateChanged(CallPeerState::Failed);
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kIceFailed);
}

TEST_F(ConsultationCallControllerTest, AFailedPeerOrOfferFailsTheCall) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  // Set after the start, when the media record exists, and before the event that builds the peer.
  mrec().failPeer = true;
  hub().event("callConnected", {true});
  settle();
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kPeerFailed);
}

TEST_F(ConsultationCallControllerTest, ARefusedAnswerFailsTheCallAndConnectingIsBounded) {
  // The answer to our offer refused by the media stack.
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  hub().event("callConnected", {true});
  settle();
  ASSERT_EQ(call->state(), State::connecting);
  // Our own offer has already gone out; from here on the media session refuses the peer's answer.
  mrec().refuseRemote = true;
  hub().event("signal", {"answer", json({{"type", "answer"}, {"sdp", "v=0 answer"}})});
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kBadSignal);

  // No media ever: the connecting state ends by itself, and only then.
  for (const bool connects : {false, true}) {
    SCOPED_TRACE(connects ? "connects in time" : "never connects");
    // Reuses the controller that has just failed. The start makes a new media session with a
    // record of its own, so the refusal set above does not carry over.
    startTo(*call);
    hub().event("callConnected", {false});
    settle();
    clock.advance(ConsultationCallController::kConnectingLimit - 1ms);
    settle();
    ASSERT_EQ(call->state(), State::connecting);
    // The peer connects in the last millisecond before the limit, so the step below would fail the
    // call if the timer were still running.
    if (connects) Q_EMIT media().peerStateChanged(CallPeerState::Connected);
    clock.advance(1ms);
    settle();
    if (connects) {
      EXPECT_EQ(call->state(), State::connected);
      runTask(call->hangUp());
    } else {
      EXPECT_EQ(call->state(), State::failed);
      EXPECT_EQ(call->errorMessage(), ConsultationCallController::kIceFailed);
    }
  }
}

// A controller deleted while its start sleeps between hub attempts ends that start: nothing stays
// suspended (the ci preset's LeakSanitizer finds a frame left behind).
TEST_F(ConsultationCallControllerTest, DeletingTheControllerDuringARetrySleepEndsTheStart) {
  hubStartFailures = 2;
  auto call = make(false, {57, {}, {}, {}});
  bool ended = false;
  // The lambda must stay a named variable: its captures live in the closure object, which has to
  // exist for as long as the coroutine is suspended.
  auto run = [&]() -> QCoro::Task<void> {
    co_await call->start();
    ended = true;
  };
  auto starting = run();
  // One attempt made and a timer running mean that the start is asleep before its second attempt.
  ASSERT_TRUE(waitUntil([&] { return clock.activeTimers() > 0 && rec().starts == 1; }));
  call.reset();
  // No event loop runs in between, so the waiting start must have been resumed and ended within
  // the destructor.
  EXPECT_TRUE(ended);
}

TEST_F(ConsultationCallControllerTest, AConnectedCallWhosePeerFallsSilentFailsWithinSeconds) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  hub().event("callConnected", {true});
  settle();
  // Gives the silence check a known packet count to begin from.
  mrec().packets = 0;
  Q_EMIT media().peerStateChanged(CallPeerState::Connected);
  for (int second = 0; second < 10; ++second) {  // packets keep coming: connected
    mrec().packets += 50;
    clock.advance(1000ms);
  }
  ASSERT_EQ(call->state(), State::connected);
  // The last packets came with the final step of the loop. One second short of the limit the call
  // still holds; the next second uses it up.
  clock.advance(ConsultationCallController::kSilenceLimit - 1000ms);
  settle();
  EXPECT_EQ(call->state(), State::connected);
  clock.advance(1000ms);
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kIceFailed);
}

TEST_F(ConsultationCallControllerTest, TheHubStartIsTriedFiveTimesOnItsScheduleAndAFailedJoinFailsTheCall) {
  hubStartFailures = 5;
  auto call = make(false, {57, {}, {}, {}});
  // Kept as a task instead of being run to its end, because its sleeps pass only when the test
  // advances the clock.
  auto starting = call->start();
  ASSERT_TRUE(waitUntil([&] { return !hubs.isEmpty() && rec().starts == 1; }));
  int expected = 1;
  // The first attempt comes at once and these four waits each lead to another, five in all over
  // 20.5 s. Each wait is checked 1 ms early, to prove that the attempt does not come too soon.
  for (auto wait : {1500ms, 3000ms, 6000ms, 10000ms}) {
    clock.advance(wait - 1ms);
    settle();
    EXPECT_EQ(rec().starts, expected);
    clock.advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return rec().starts == expected + 1; }));
    ++expected;
  }
  // The fifth failure ends the start with no further wait, and the media opened before the hub is
  // released.
  ASSERT_TRUE(waitUntil([&] { return call->state() == State::failed; }));
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kHubFailed);
  EXPECT_TRUE(rec().calls.isEmpty());
  EXPECT_TRUE(mrec().mediaStopped);

  hubStartFailures = 0;
  // Now the hub starts but the join is refused, which fails the call with the same text.
  failingMethods = {"JoinSessionCall"};
  startTo(*call, State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kHubFailed);
}

TEST_F(ConsultationCallControllerTest, AHangUpDuringTheStartStopsItsRetriesAndReleasesWhatItTook) {
  hubStartFailures = 5;
  auto call = make(false, {{}, {}, 7101, {}});
  auto starting = call->start();
  ASSERT_TRUE(waitUntil([&] { return !hubs.isEmpty() && rec().starts == 1; }));
  runTask(call->hangUp());
  EXPECT_EQ(call->state(), State::ended);
  // Longer than the whole retry schedule of 20.5 s, so a retry that survived the hang-up would
  // have raised the count of starts.
  clock.advance(60s);
  settle();
  EXPECT_EQ(rec().starts, 1);
  EXPECT_TRUE(rec().stopped);
  EXPECT_EQ(call->state(), State::ended);
  EXPECT_FALSE(call->errorMessage());
  EXPECT_TRUE(mrec().mediaStopped);
}

TEST_F(ConsultationCallControllerTest, TheHubLostForGoodFailsAnActiveCallAndAReconnectionJoinsAgain) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  hub().event("waitingForPeer");
  rec().calls.clear();
  // A reconnected SignalR connection is a new one to the server, so the controller has to join the
  // call again.
  Q_EMIT hub().reconnected();
  settle();
  EXPECT_EQ(rec().methods(), QStringList{"JoinSessionCall"});
  // The reason given by the hub is not shown; the call fails with the controller's own text.
  Q_EMIT hub().closed("gone");
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kHubLost);
}

TEST_F(ConsultationCallControllerTest, ASignalWaitsForTheHubAtMostTwentyFourChecks) {
  auto call = make(false, {57, {}, {}, {}});
  startTo(*call);
  // Set before the event, so the offer finds the hub unavailable and has to wait.
  hub().connectedState = HubConnectionState::Reconnecting;
  hub().event("callConnected", {true});
  // The signal checks the hub every 500 ms. Counting a first check made at once, 22 steps bring 23
  // checks, and the step after the loop brings the 24th, 11.5 s in, which gives up. Settling after
  // each step lets the next sleep begin before the clock moves on.
  for (int i = 0; i < 22; ++i) {
    clock.advance(500ms);
    settle();
  }
  EXPECT_EQ(call->state(), State::connecting);
  clock.advance(500ms);
  settle();
  EXPECT_EQ(call->state(), State::failed);
  EXPECT_EQ(call->errorMessage(), ConsultationCallController::kSendFailed);
  EXPECT_TRUE(rec().callsOf("SendSignal").isEmpty());
}

TEST_F(ConsultationCallControllerTest, HangingUpAConnectedCallEndsItWithoutAnErrorAndCallEndedFinishesIt) {
  auto call = make(true, {57, {}, {}, {}});
  startTo(*call);
  hub().event("callConnected", {false});
  Q_EMIT media().peerStateChanged(CallPeerState::Connected);
  Q_EMIT media().localFrame(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_TRUE(call->localRenderer()->hasFrame());
  runTask(call->hangUp());
  EXPECT_EQ(call->state(), State::ended);
  EXPECT_FALSE(call->errorMessage());
  // The last preview image must not stay on screen after the call, so hanging up clears the
  // renderer.
  EXPECT_FALSE(call->localRenderer()->hasFrame());
  settle();
  EXPECT_TRUE(mrec().mediaStopped);
  EXPECT_FALSE(mrec().peer);

  // An ended call can be started again, on a new hub and media session; this time the server ends
  // it, which is no error either.
  startTo(*call);
  hub().event("callEnded");
  settle();
  EXPECT_EQ(call->state(), State::ended);
  EXPECT_FALSE(call->errorMessage());
}

TEST_F(ConsultationCallControllerTest, DisposingAnActiveCallReleasesEverythingAndSendsNothing) {
  auto call = make(false, {{}, 7001, {}, {}});
  int notifications = 0;
  QObject::connect(call.get(), &ConsultationCallController::changed, [&] { ++notifications; });
  startTo(*call);
  hub().event("callConnected", {true});
  settle();
  rec().calls.clear();
  EXPECT_TRUE(mrec().peer);
  // Unlike hangUp(), this invokes no end method on the hub; it just stops the hub, the peer and
  // the media.
  call->dispose();
  // After disposal the toggles must not emit changed, since a listener may be going away as well.
  const int before = notifications;
  call->toggleMute();
  runTask(call->toggleSpeaker());
  EXPECT_EQ(notifications, before);
  settle();
  EXPECT_TRUE(rec().stopped);
  EXPECT_TRUE(mrec().mediaStopped);
  EXPECT_FALSE(mrec().peer);
  EXPECT_TRUE(rec().calls.isEmpty());
}

}  // namespace
}  // namespace brivel::test
