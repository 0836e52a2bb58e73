// The hub client against the stand-in back end's call hub over loopback; reconnection waits and
// keep-alive run on a manual clock.
#include "app/core/hub/signalr_hub_connection.h"
#include "backend/call_hub.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/task_runner.h"

#include <QJsonObject>
#include <QSignalSpy>

namespace brivel::test {
namespace {

using namespace std::chrono_literals;

// Two kinds of time meet here. Traffic runs over real loopback sockets and is awaited with
// waitUntil, while the client's timers stand still until a test advances clock_.
class SignalRHubConnectionTest : public BackendFixture {
 protected:
  // Builds a client without starting it. An empty account skips the sign-in and gives an empty
  // token. With no delays a lost connection is closed at once instead of being retried, which the
  // tests that expect Disconnected rely on.
  std::unique_ptr<SignalRHubConnection> connect(const QString& account, QList<std::chrono::milliseconds> delays = {}) {
    HubConnectionOptions options;
    options.url = QUrl(backend().apiUrl().toString() + "/hubs/call");
    const QString token = account.isEmpty() ? QString() : signIn(account).access;
    tokens_.append(token);
    options.accessToken = [token]() -> QCoro::Task<QString> { co_return token; };
    options.reconnectDelays = std::move(delays);
    options.timers = &clock_;
    return std::make_unique<SignalRHubConnection>(options);
  }

  // Hub records the back end logged for an account, oldest first.
  QStringList hubLog(const QString& method, const QString& account) {
    QStringList paths;
    for (const auto& e : backend().requestLog()) {
      if (e.origin == backend::Origin::Hub && e.method == method.toUtf8() && e.queryValue("account") == account) paths << e.path;
    }
    return paths;
  }

  ManualClock clock_;
  QStringList tokens_;
};

TEST_F(SignalRHubConnectionTest, StartsInvokesAndReceivesEventsWithTheTokenOnlyInTheHeader) {
  auto hub = connect("customer");
  QJsonArray waiting;
  bool waited = false;
  // Registered before the start, so no event can arrive without a handler.
  hub->on("WAITINGFORPEER", [&](const QJsonArray& a) {
    waiting = a;
    waited = true;
  });
  runTask(hub->start());
  EXPECT_TRUE(hub->isConnected());
  // A hub method without a return value completes with JSON null.
  EXPECT_EQ(runTask(hub->invoke("JoinSessionCall", {57})), QJsonValue(QJsonValue::Null));
  EXPECT_TRUE(waitUntil([&] { return waited; }));

  for (const auto& e : backend().requestLog()) {
    // SEND and RECV entries are logged hub messages. What remains are the HTTP requests, which
    // must carry the token in the header and in no query value.
    if (!e.path.startsWith("/hubs/call") || e.method == "SEND" || e.method == "RECV") continue;
    EXPECT_EQ(e.header("Authorization"), "Bearer " + tokens_.last().toUtf8()) << e.path.toStdString();
    for (const auto& [k, v] : e.query) EXPECT_NE(v, tokens_.last()) << k.toStdString();
  }
  try {
    runTask(hub->invoke("NoSuchMethod", {}));
    // Reached only if the invocation returns normally.
    ADD_FAILURE() << "an error completion must fail the invocation";
  } catch (const HubError& e) {
    EXPECT_TRUE(e.message().contains("NoSuchMethod"));
  }
  runTask(hub->stop());
  EXPECT_EQ(hub->state(), HubConnectionState::Disconnected);
}

TEST_F(SignalRHubConnectionTest, StartFailsWhenNegotiateOrTheUpgradeIsRefused) {
  auto anonymous = connect(QString());
  EXPECT_THROW(runTask(anonymous->start()), HubError);
  EXPECT_EQ(anonymous->state(), HubConnectionState::Disconnected);

  // This client has a valid token, so what stops it is the refused upgrade.
  backend().callHub().setRefuseUpgrades(true);
  auto refused = connect("customer");
  EXPECT_THROW(runTask(refused->start()), HubError);
}

TEST_F(SignalRHubConnectionTest, ADroppedConnectionFailsPendingWorkReconnectsOnTheScheduleAndStopNeverReconnects) {
  auto hub = connect("customer", {0ms, 1000ms, 2000ms});
  QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
  QSignalSpy closed(hub.get(), &HubConnection::closed);
  runTask(hub->start());
  backend().callHub().dropConnections("customer");
  // The first delay is 0 ms, so this reconnection needs no push of the clock.
  ASSERT_TRUE(waitUntil([&] { return reconnected.count() == 1; }));
  EXPECT_TRUE(hub->isConnected());

  // Refused upgrades: each wait of the schedule passes on the manual clock, then it is closed.
  backend().callHub().setRefuseUpgrades(true);
  backend().callHub().dropConnections("customer");
  ASSERT_TRUE(waitUntil([&] { return hub->state() == HubConnectionState::Reconnecting; }));
  for (auto wait : {1000ms, 2000ms}) {
    // The condition never holds, so this just runs the event loop for 100 ms. The next delay must
    // be running before the clock moves, or the advance would pass it by. The attempt after 0 ms
    // fails first, then those after 1000 and 2000 ms, and the schedule is used up.
    waitUntil([] { return false; }, 100ms);  // the attempt in flight fails over loopback
    clock_.advance(wait);
  }
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
  EXPECT_FALSE(closed.first().first().toString().isEmpty());
  // The one from the first drop; none of the refused attempts counted.
  EXPECT_EQ(reconnected.count(), 1);

  backend().callHub().setRefuseUpgrades(false);
  // With a delay of 0 ms a stop mistaken for a drop would reconnect at once, well within the 200
  // ms given below.
  auto other = connect("customer", {0ms});
  QSignalSpy otherReconnected(other.get(), &HubConnection::reconnected);
  runTask(other->start());
  runTask(other->stop());
  waitUntil([] { return false; }, 200ms);
  EXPECT_EQ(otherReconnected.count(), 0);
  EXPECT_EQ(backend().callHub().connectionCount("customer"), 0);
}

TEST_F(SignalRHubConnectionTest, PendingInvocationsFailWhenTheConnectionCloses) {
  auto hub = connect("customer");
  runTask(hub->start());
  // A silent server: the fault makes no difference to the hub, so drop right after sending.
  bool failed = false;
  // The coroutine reads its captures through this lambda object, so the lambda needs a name and
  // must outlive the running task.
  auto call = [&]() -> QCoro::Task<void> {
    const QJsonArray args{57};
    try {
      co_await hub->invoke("JoinSessionCall", args);
    } catch (const HubError&) {
      failed = true;
    }
  };
  // A QCoro task runs at once up to its first suspension, so the invocation is under way before
  // the connection is dropped.
  auto running = call();
  backend().callHub().dropConnections("customer");
  EXPECT_TRUE(waitUntil([&] { return failed || hub->state() == HubConnectionState::Disconnected; }));
  // The wait above is also content with a closed connection; this one insists that the caller was
  // told.
  EXPECT_TRUE(waitUntil([&] { return failed; }));
}

// Steps suspended when the connection is deleted end with it instead of staying suspended (their
// frames would leak): an invocation waiting for its answer, and a reconnection waiting out its delay.
TEST_F(SignalRHubConnectionTest, DeletingTheConnectionEndsEverySuspendedStep) {
  auto hub = connect("customer", {5000ms});
  runTask(hub->start());
  std::optional<QString> invocationError;
  auto call = [&]() -> QCoro::Task<void> {
    const QJsonArray args{57};
    try {
      co_await hub->invoke("JoinSessionCall", args);
    } catch (const HubError& e) {
      invocationError = e.message();
    }
  };
  auto invoking = call();
  // The check follows without a turn of the event loop, so the destructor itself must resume the
  // waiting invocation with the error.
  hub.reset();
  EXPECT_EQ(invocationError, QStringLiteral("the hub connection was disposed"));

  auto reconnecting = connect("customer", {5000ms});
  runTask(reconnecting->start());
  backend().callHub().dropConnections("customer");
  ASSERT_TRUE(waitUntil([&] { return clock_.activeTimers() > 0; }));  // the reconnection's delay
  reconnecting.reset();
  // The 5000 ms never pass on the clock, so the timer is gone because the connection was deleted
  // and not because it fired.
  EXPECT_EQ(clock_.activeTimers(), 0);
}

TEST_F(SignalRHubConnectionTest, PingsAfterSilenceAndCountsAQuietServerAsLost) {
  // With both times at an hour the hub sends no pings of its own and does not give up on the
  // client during the test.
  backend().callHub().setKeepAlive(1h, 1h);  // the server keeps quiet
  auto hub = connect("customer");
  QSignalSpy closed(hub.get(), &HubConnection::closed);
  runTask(hub->start());
  // Fifteen seconds of silence bring the client's ping. Another fifteen make thirty without a word
  // from the server, and the client then closes the connection.
  clock_.advance(15s);
  EXPECT_TRUE(waitUntil([&] { return hubLog("RECV", "customer").contains("/hubs/call/Ping"); }));
  clock_.advance(15s);
  EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(hub->state(), HubConnectionState::Disconnected);
}

TEST_F(SignalRHubConnectionTest, ACloseWithoutReconnectPermissionEndsTheConnection) {
  auto hub = connect("customer", {0ms});
  QSignalSpy closed(hub.get(), &HubConnection::closed);
  QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
  runTask(hub->start());
  // The client's own pings hang on clock_, which is not advanced here, so it soon looks silent to
  // the hub.
  backend().callHub().setKeepAlive(1h, 10ms);  // the hub closes a silent client with an error
  runTask(hub->invoke("JoinSessionCall", {57}));
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
  EXPECT_TRUE(closed.first().first().toString().contains("timeout"));
  // A retry after 0 ms was available, so its absence comes from the close message and not from an
  // empty schedule.
  EXPECT_EQ(reconnected.count(), 0);
}

}  // namespace
}  // namespace brivel::test
