// Two call controllers, a provider and the seed customer, talking through the stand-in back end's
// hub with real GStreamer media on loopback: audio and video, direct and through a TURN relay,
// the peer's voice on a sound server of the test's own, and the ways a call ends.
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/data/gst_call_media_session.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "backend/call_hub.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sound_server_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/turn_server_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>

// GLib keeps one buffer of its own for the life of the process once GStreamer's threads ran, and
// libpulse one context of the device monitor's PulseAudio provider.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libpulse.so\n"; }

// GCC 12's sanitizer runtime, on a thread's first use of a library loaded later (the media
// module, GStreamer and its plugins), takes a thread-local block that starts 16 bytes into a page
// for one of glibc before 2.25 and reads the two words in front of it as the block's range. With
// today's glibc those words are the allocator's chunk header, and at exit LeakSanitizer's tracer
// faults scanning that range ("Tracer caught signal 11"). Any other block it records with an
// empty range, so leaving __tls_get_addr alone loses no root: the blocks are heap blocks, found
// through the thread's own vector. Leak checking stays on.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// LeakSanitizer stops and scans every thread at exit, so the program ends quiet: GLib's idle
// pool threads (GStreamer's streaming tasks, the resolver's look-ups) stay parked instead of
// ending on their idle timer, and once the last media session is gone GStreamer joins its own
// threads.
// Every call of the program plays the peer's voice into a sound server of its own (when
// pulseaudio is installed), never into the machine's.
class QuietGStreamerExit : public ::testing::Environment {
 public:
  void SetUp() override {
    g_thread_pool_set_max_idle_time(0);
    g_thread_pool_set_max_unused_threads(-1);
    if (brivel::test::SoundServer::available() && sound_.start(330, nullptr)) {
      qputenv("PULSE_SERVER", sound_.address().toUtf8());
      qputenv("PULSE_CLIENTCONFIG", sound_.clientConfig().toUtf8());
    }
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (gst_is_initialized()) gst_deinit();
    sound_.stop();
  }

 private:
  brivel::test::SoundServer sound_;
};

[[maybe_unused]] ::testing::Environment* const quietGStreamerExit = ::testing::AddGlobalTestEnvironment(new QuietGStreamerExit);

}  // namespace

namespace brivel::test {
namespace {

using namespace std::chrono_literals;
using State = ConsultationCallState;

// One side of a call: its own session, HTTP client and controller.
struct Party {
  FakeSecureStore store;
  std::unique_ptr<AppSecureStorage> secure = std::make_unique<AppSecureStorage>(store);
  std::unique_ptr<TokenStorage> tokens = std::make_unique<TokenStorage>(*secure);
  ProviderActing acting;
  std::unique_ptr<DioClient> client;
  std::unique_ptr<ConsultationCallController> call;
  QPointer<GstCallMediaSession> media;  // the session of the latest start
};

class ConsultationCallLoopbackTest : public BackendFixture {
 protected:
  // `timers` drive the controller (and its hub client unless `hubTimers` are given).
  std::unique_ptr<Party> party(const QString& account, bool video, ConsultationCallIds ids, bool relay = false,
                               TimerSource* timers = nullptr, TimerSource* hubTimers = nullptr) {
    auto p = std::make_unique<Party>();
    p->client = std::make_unique<DioClient>(backend().apiUrl(), *p->tokens, p->acting);
    const SessionTokens session = signIn(account);
    runTask(p->tokens->save(session.access, session.refresh));
    ConsultationCallDeps deps;
    deps.http = &p->client->httpClient();
    TokenStorage* tokens = p->tokens.get();
    deps.accessToken = [tokens]() -> QCoro::Task<QString> {
      const auto token = co_await tokens->accessToken();
      co_return token.value_or(QString());
    };
    deps.apiBase = backend().apiUrl();
    Party* raw = p.get();
    deps.mediaFactory = [raw, relay, media = mediaOptions]() -> CallMediaSession* {
      GstCallMediaOptions options = media;
      options.localAddresses = {QStringLiteral("127.0.0.1")};
      options.forceRelay = relay;
      auto* session = new GstCallMediaSession(options);
      raw->media = session;
      return session;
    };
    deps.timers = timers;
    deps.hubTimers = hubTimers;
    p->call = std::make_unique<ConsultationCallController>(video, ids, deps);
    return p;
  }

  // A provider and the customer connected in session 57; the customer's hub client may run on
  // other timers, the provider's controller too.
  void connectPair(std::unique_ptr<Party>& provider, std::unique_ptr<Party>& customer, TimerSource* customerHubTimers = nullptr,
                   TimerSource* providerTimers = nullptr) {
    provider = party("companion", false, {57, {}, {}, {}}, false, providerTimers);
    customer = party("customer", false, {57, {}, {}, {}}, false, nullptr, customerHubTimers);
    runTask(provider->call->start());
    ASSERT_TRUE(reaches(*provider, State::waiting));
    runTask(customer->call->start());
    ASSERT_TRUE(reaches(*provider, State::connected));
    ASSERT_TRUE(reaches(*customer, State::connected));
    ASSERT_TRUE(mediaFlows(*provider, *customer, false, 0, 0));
  }

  // The pair connected with the customer's hub client on `clock`, then the customer's hub
  // connection dropped while upgrades are refused.
  void connectThenDropCustomer(std::unique_ptr<Party>& provider, std::unique_ptr<Party>& customer, ManualClock& clock) {
    connectPair(provider, customer, &clock);
    backend().callHub().setRefuseUpgrades(true);
    backend().clearRequestLog();
    ASSERT_EQ(backend().callHub().dropConnections("customer"), 1);
  }

  static bool reaches(Party& p, State s, std::chrono::milliseconds limit = 20s) {
    return waitUntil([&] { return p.call->state() == s; }, limit);
  }

  // Both sides receive media over the threshold within the limit.
  static bool mediaFlows(Party& a, Party& b, bool video, qint64 fromA, qint64 fromB) {
    auto enough = [&](Party& p, qint64 since) {
      if (!p.media) return false;
      return p.media->audioBuffersReceived() - since > 25 && (!video || p.media->videoFramesReceived() > 10);
    };
    return waitUntil([&] { return enough(a, fromA) && enough(b, fromB); }, 20s);
  }

  // Live test sources unless a test asks for its devices.
  GstCallMediaOptions mediaOptions = [] {
    GstCallMediaOptions o;
    o.testSources = true;
    return o;
  }();

  QStringList hubPaths(const QString& account) {
    QStringList paths;
    for (const auto& e : backend().requestLog()) {
      if (e.origin == backend::Origin::Hub && e.queryValue("account") == account) paths << e.method + " " + e.path;
    }
    return paths;
  }
};

TEST_F(ConsultationCallLoopbackTest, AudioAndVideoCallsCarryMediaBothWaysThenHangUp) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "audio");
    backend().clearRequestLog();
    auto provider = party("companion", video, {57, {}, {}, {}});
    auto customer = party("customer", video, {57, {}, {}, {}});
    runTask(provider->call->start());
    ASSERT_TRUE(reaches(*provider, State::waiting));
    runTask(customer->call->start());
    ASSERT_TRUE(reaches(*provider, State::connected)) << provider->call->errorMessage().value_or("").toStdString();
    ASSERT_TRUE(reaches(*customer, State::connected)) << customer->call->errorMessage().value_or("").toStdString();
    ASSERT_TRUE(mediaFlows(*provider, *customer, video, 0, 0))
        << provider->media->audioBuffersReceived() << " " << customer->media->audioBuffersReceived() << " "
        << provider->media->videoFramesReceived() << " " << customer->media->videoFramesReceived();
    EXPECT_EQ(runTask(provider->media->selectedCandidateType()), "host");
    if (video) {
      EXPECT_TRUE(waitUntil([&] { return provider->call->remoteRenderer()->hasFrame() && provider->call->localRenderer()->hasFrame(); }));
    }

    runTask(provider->call->hangUp());
    EXPECT_EQ(provider->call->state(), State::ended);
    EXPECT_TRUE(reaches(*customer, State::ended));
    EXPECT_FALSE(provider->call->errorMessage());
    EXPECT_FALSE(customer->call->errorMessage());
    EXPECT_TRUE(hubPaths("customer").contains("RECV /hubs/call/SendSignal"));
  }
}

TEST_F(ConsultationCallLoopbackTest, ARelayedCallGoesThroughTheTurnServer) {
  if (!TurnServer::available()) GTEST_SKIP() << "coturn's turnserver is not installed";
  TurnServer turn;
  QString error;
  ASSERT_TRUE(turn.start(&error)) << error.toStdString();
  backend().callHub().setIceServersData(turn.iceServers());
  auto provider = party("companion", true, {{}, 7001, {}, {}}, true);
  auto customer = party("customer", true, {{}, 7001, {}, {}}, true);
  runTask(provider->call->start());
  ASSERT_TRUE(reaches(*provider, State::waiting));
  runTask(customer->call->start());
  ASSERT_TRUE(reaches(*provider, State::connected)) << provider->call->errorMessage().value_or("").toStdString();
  ASSERT_TRUE(reaches(*customer, State::connected));
  ASSERT_TRUE(mediaFlows(*provider, *customer, true, 0, 0));
  EXPECT_EQ(runTask(provider->media->selectedCandidateType()), "relay");
  EXPECT_EQ(runTask(customer->media->selectedCandidateType()), "relay");
  runTask(customer->call->hangUp());
  EXPECT_TRUE(reaches(*provider, State::ended));
}

TEST_F(ConsultationCallLoopbackTest, APeerThatDisappearsEndsTheCallForTheOtherWithinTheGrace) {
  backend().callHub().setGrace(500ms);
  std::unique_ptr<Party> provider, customer;
  connectPair(provider, customer);
  customer->call.reset();  // gone without a hang-up
  EXPECT_TRUE(reaches(*provider, State::ended, 5s));
  EXPECT_FALSE(provider->call->errorMessage());
}

TEST_F(ConsultationCallLoopbackTest, ARefusedJoinAndAPushedCallErrorFailTheCallWithTheirTexts) {
  auto stranger = party("seller", false, {57, {}, {}, {}});
  runTask(stranger->call->start());
  ASSERT_TRUE(reaches(*stranger, State::failed));
  EXPECT_EQ(stranger->call->errorMessage(), QStringLiteral("اتصال به سرور تماس برقرار نشد."));

  auto customer = party("customer", false, {57, {}, {}, {}});
  runTask(customer->call->start());
  ASSERT_TRUE(reaches(*customer, State::waiting));
  EXPECT_EQ(backend().callHub().push("customer", "callError", {QStringLiteral("این جلسه لغو شده است.")}), 1);
  ASSERT_TRUE(reaches(*customer, State::failed));
  EXPECT_EQ(customer->call->errorMessage(), QStringLiteral("این جلسه لغو شده است."));
}

TEST_F(ConsultationCallLoopbackTest, AHubDroppedMidCallRejoinsWhileMediaGoesOn) {
  std::unique_ptr<Party> provider, customer;
  connectPair(provider, customer);
  backend().clearRequestLog();
  const qint64 before = customer->media->audioBuffersReceived();
  ASSERT_EQ(backend().callHub().dropConnections("customer"), 1);
  EXPECT_TRUE(waitUntil([&] { return hubPaths("customer").contains("RECV /hubs/call/JoinSessionCall"); }));
  EXPECT_TRUE(waitUntil([&] { return hubPaths("customer").contains("SEND /hubs/call/callConnected"); }));
  EXPECT_TRUE(mediaFlows(*provider, *customer, false, provider->media->audioBuffersReceived(), before));
  EXPECT_EQ(customer->call->state(), State::connected);
  EXPECT_EQ(provider->call->state(), State::connected);
}

TEST_F(ConsultationCallLoopbackTest, WhenUpgradesAreRefusedTheReconnectionScheduleRunsOutAndTheCallIsLost) {
  ManualClock clock;
  std::unique_ptr<Party> provider, customer;
  ASSERT_NO_FATAL_FAILURE(connectThenDropCustomer(provider, customer, clock));
  int refused = 0;
  auto refusals = [&] {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.origin == backend::Origin::Hub && e.status == 503;
    return n;
  };
  for (const auto wait : ConsultationCallController::reconnectSchedule()) {
    // The refusal is logged before the client has taken it in: wait for its next wait to begin.
    if (wait.count() > 0) {
      ASSERT_TRUE(waitUntil([&] { return clock.activeTimers() > 0; }));
    }
    clock.advance(wait);
    ASSERT_TRUE(waitUntil([&] { return refusals() > refused; })) << "attempt " << refused + 1;
    refused = refusals();
    if (refused < ConsultationCallController::reconnectSchedule().size()) {
      EXPECT_EQ(customer->call->state(), State::connected);
    }
  }
  ASSERT_TRUE(reaches(*customer, State::failed, 5s));
  EXPECT_EQ(customer->call->errorMessage(), QStringLiteral("اتصال تماس قطع شد."));
  EXPECT_EQ(refused, 12);
}

// Both parties speak through their devices and the decoded voice reaches a real sound server:
// each has a PulseAudio of the test's own (a sine microphone, a null sink), the panel in this
// process and the customer as brivel_call_peer, and what each output played holds the other's
// tone. The video call takes test video and real audio.
TEST_F(ConsultationCallLoopbackTest, EachSideHearsTheOthersMicrophoneOnItsOutput) {
  if (!SoundServer::available()) GTEST_SKIP() << "pulseaudio is not installed";
  SoundServer panelSound, peerSound;
  QString error;
  ASSERT_TRUE(panelSound.start(660, &error)) << error.toStdString();
  ASSERT_TRUE(peerSound.start(880, &error)) << error.toStdString();
  const QByteArray programServer = qgetenv("PULSE_SERVER"), programConfig = qgetenv("PULSE_CLIENTCONFIG");
  qputenv("PULSE_SERVER", panelSound.address().toUtf8());
  qputenv("PULSE_CLIENTCONFIG", panelSound.clientConfig().toUtf8());
  auto restore = qScopeGuard([&] {
    qputenv("PULSE_SERVER", programServer);
    qputenv("PULSE_CLIENTCONFIG", programConfig);
  });
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "audio");
    mediaOptions.testSources = false;
    mediaOptions.testVideo = video;
    auto provider = party("companion", video, {57, {}, {}, {}});
    runTask(provider->call->start());
    ASSERT_TRUE(reaches(*provider, State::waiting)) << provider->call->errorMessage().value_or("").toStdString();
    EXPECT_TRUE(provider->media->audioOutput().startsWith(QLatin1String("pulsesink"))) << provider->media->audioOutput().toStdString();

    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), peerSound.address());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), peerSound.clientConfig());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:new_delete_type_mismatch=0"));
    if (video) env.insert(QStringLiteral("BRIVEL_CALL_TEST_SOURCES"), QStringLiteral("video"));
    else env.remove(QStringLiteral("BRIVEL_CALL_TEST_SOURCES"));
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--api"), backend().apiUrl().toString(), QStringLiteral("--session"), QStringLiteral("57")};
    if (video) args << QStringLiteral("--video");
    peer.start(QStringLiteral(BRIVEL_CALL_PEER), args);
    ASSERT_TRUE(peer.waitForStarted(5000));
    auto endPeer = qScopeGuard([&] {
      peer.kill();
      peer.waitForFinished(5000);
    });
    ASSERT_TRUE(reaches(*provider, State::connected, 40s)) << peer.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return provider->media->audioBuffersReceived() > 50; }))
        << "packets " << provider->media->packetsReceived() << " audio " << provider->media->audioBuffersReceived() << "; the peer said: " << peer.readAll().toStdString();
    EXPECT_GT(provider->media->audioLevel(), 10);
    // The tones lie 220 Hz apart (and the test source at 440 Hz): a glitch of a loaded machine
    // smears the peak by a few bins, never onto another tone.
    EXPECT_NEAR(panelSound.playedFrequency(1.5), 880, 30);
    EXPECT_NEAR(peerSound.playedFrequency(1.5), 660, 30);
    if (video) {
      EXPECT_TRUE(waitUntil([&] { return provider->media->videoFramesReceived() > 10; }));
    }
    runTask(provider->call->hangUp());
    EXPECT_EQ(provider->call->state(), State::ended);
  }
}

// A peer that stops sending (its process gone, its hub connection not yet) is noticed within
// seconds, while a call whose media flows stays up.
TEST_F(ConsultationCallLoopbackTest, APeerWhoseMediaStopsFailsTheCallWithinSeconds) {
  ManualClock clock;
  std::unique_ptr<Party> provider, customer;
  connectPair(provider, customer, nullptr, &clock);
  for (int second = 0; second < 8; ++second) {
    const qint64 before = provider->media->packetsReceived();
    ASSERT_TRUE(waitUntil([&] { return provider->media->packetsReceived() > before; }));
    clock.advance(1000ms);
  }
  ASSERT_EQ(provider->call->state(), State::connected);
  customer->media->closePeer();  // silent, its hub still joined
  waitUntil([] { return false; }, 300ms);
  int seconds = 0;
  while (provider->call->state() == State::connected && seconds < 10) {
    clock.advance(1000ms);
    ++seconds;
    waitUntil([] { return false; }, 20ms);
  }
  EXPECT_EQ(provider->call->state(), State::failed);
  EXPECT_EQ(provider->call->errorMessage(), ConsultationCallController::kIceFailed);
  EXPECT_LE(seconds, 6);
}

// A party whose hub connection came back after the grace finds its call over: the hub answers
// the late join with "callEnded", and a new start afterwards joins afresh.
TEST_F(ConsultationCallLoopbackTest, AReconnectionPastTheGraceEndsTheCallInsteadOfWaitingAgain) {
  backend().callHub().setGrace(300ms);
  ManualClock clock;
  std::unique_ptr<Party> provider, customer;
  ASSERT_NO_FATAL_FAILURE(connectThenDropCustomer(provider, customer, clock));
  ASSERT_TRUE(reaches(*provider, State::ended, 5s));  // the grace ran out
  backend().callHub().setRefuseUpgrades(false);
  ASSERT_TRUE(waitUntil([&] { return clock.activeTimers() > 0; }));
  clock.advance(1000ms);  // the customer's next reconnection
  ASSERT_TRUE(waitUntil([&] { return hubPaths("customer").contains("RECV /hubs/call/JoinSessionCall"); }));
  EXPECT_TRUE(reaches(*customer, State::ended, 5s));
  EXPECT_FALSE(hubPaths("customer").contains("SEND /hubs/call/waitingForPeer"));
  EXPECT_FALSE(customer->call->errorMessage());

  runTask(customer->call->start());
  EXPECT_TRUE(reaches(*customer, State::waiting));
  runTask(customer->call->hangUp());
}

// An answer the panel's stack refuses fails the call at once instead of leaving it connecting.
TEST_F(ConsultationCallLoopbackTest, ARefusedAnswerFailsTheCall) {
  auto provider = party("companion", false, {57, {}, {}, {}});
  runTask(provider->call->start());
  ASSERT_TRUE(reaches(*provider, State::waiting));
  ASSERT_EQ(backend().callHub().push("companion", "callConnected", {true}), 1);
  ASSERT_TRUE(reaches(*provider, State::connecting));
  // A video offer's two lines can answer no audio-only offer.
  GstCallMediaOptions options;
  options.testSources = true;
  options.localAddresses = {QStringLiteral("127.0.0.1")};
  GstCallMediaSession other(options);
  runTask(other.openMedia(true));
  other.createPeer(QJsonObject{});
  const QString twoLines = runTask(other.createOffer());
  const QJsonObject answer{{QStringLiteral("sdp"), twoLines}, {QStringLiteral("type"), QStringLiteral("answer")}};
  ASSERT_EQ(backend().callHub().push("companion", "signal", {QStringLiteral("answer"), QString::fromUtf8(QJsonDocument(answer).toJson())}), 1);
  ASSERT_TRUE(reaches(*provider, State::failed));
  EXPECT_EQ(provider->call->errorMessage(), ConsultationCallController::kBadSignal);
}

// The measurement asked of the call set-up: from the second party's start to both connected,
// five calls each way, median reported (BRIVEL_CALL_TIMINGS=1 prints every run).
TEST_F(ConsultationCallLoopbackTest, StartToConnectedDirectAndRelayed) {
  TurnServer turn;
  const bool relayAvailable = TurnServer::available() && turn.start(nullptr);
  for (const bool relay : {false, true}) {
    if (relay && !relayAvailable) continue;
    backend().callHub().setIceServersData(relay ? std::optional<QJsonValue>(turn.iceServers()) : std::nullopt);
    QList<qint64> runs;
    for (int i = 0; i < 5; ++i) {
      auto customer = party("customer", true, {57, {}, {}, {}}, relay);
      auto provider = party("companion", true, {57, {}, {}, {}}, relay);
      runTask(customer->call->start());
      ASSERT_TRUE(reaches(*customer, State::waiting));
      QElapsedTimer clock;
      clock.start();
      runTask(provider->call->start());
      ASSERT_TRUE(reaches(*provider, State::connected));
      ASSERT_TRUE(reaches(*customer, State::connected));
      runs << clock.elapsed();
      runTask(provider->call->hangUp());
      ASSERT_TRUE(reaches(*customer, State::ended));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("start to connected, %s: median %lld ms (runs %lld..%lld ms)\n", relay ? "relayed" : "direct", runs[2], runs.first(),
                runs.last());
    RecordProperty(relay ? "relayedMedianMs" : "directMedianMs", int(runs[2]));
  }
}

}  // namespace
}  // namespace brivel::test
