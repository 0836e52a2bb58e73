// The call hub driven by a plain WebSocket client written here from the protocol's description,
// not by the application's hub client: negotiate, handshake, pings, Close, completions, rooms.
#include "backend/call_hub.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

namespace brivel::test {
namespace {

// Ends each JSON record in both directions: record() appends it, and the client cuts its input at
// it.
constexpr char kRs = '\x1e';

// JSON escapes control characters inside strings, so the separator can't turn up within the record
// itself.
QByteArray record(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + kRs; }

// Collects what the hub sends and lets a test take records out in the order it asks for them.
// Incoming text gathers in pending_, complete records move to records_, and waitFor removes the
// first match and keeps it in last_. Records that don't match stay queued for a later wait or for
// countOf. A test calls open, then handshake, and only then invokes methods.
class RawHubClient {
 public:
  RawHubClient() {
    QObject::connect(&ws_, &QWebSocket::textMessageReceived, [this](const QString& text) {
      pending_ += text.toUtf8();
      qsizetype end;
      // One message may hold several records or only part of one. Each complete record is cut off
      // without its separator, and the rest waits for the next message.
      while ((end = pending_.indexOf(kRs)) >= 0) {
        records_.append(pending_.left(end));
        pending_.remove(0, end + 1);
      }
    });
  }

  // Opens the socket of a negotiated connection; false when the upgrade is refused.
  bool open(const QUrl& api, const QString& token, const QString& connectionToken, int* upgradeStatus = nullptr) {
    QUrl url(api.toString() + "/hubs/call");
    url.setScheme("ws");
    // The hub finds the negotiated connection by its connection token, which goes into the query
    // as "id".
    url.setQuery("id=" + connectionToken);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    int status = 0;
    QObject::connect(&ws_, &QWebSocket::handshakeInterruptedOnError, [&](const QSslError&) {});
    ws_.open(request);
    // Ends when the attempt is decided either way: connected, or back to unconnected after a
    // refusal.
    waitUntil([&] { return ws_.state() == QAbstractSocket::ConnectedState || ws_.state() == QAbstractSocket::UnconnectedState; });
    // 101 stands for a connected socket and 0 for everything else, a time-out included; the real
    // HTTP status of a refusal is not read.
    status = ws_.state() == QAbstractSocket::ConnectedState ? 101 : 0;
    if (upgradeStatus) *upgradeStatus = status;
    return status == 101;
  }

  // Adds no separator, so a test can also send broken or unfinished records.
  void sendRaw(const QByteArray& bytes) { ws_.sendTextMessage(QString::fromUtf8(bytes)); }
  void send(const QJsonObject& o) { sendRaw(record(o)); }
  bool handshake() {
    send({{"protocol", "json"}, {"version", 1}});
    // An empty object accepts the handshake. A refusal carries "error" instead, so it doesn't
    // match and this gives false once the wait runs out.
    return waitFor([](const QJsonObject& o) { return o.isEmpty(); });
  }
  void invoke(const QString& target, const QJsonArray& args, const QString& id = {}) {
    QJsonObject o{{"type", 1}, {"target", target}, {"arguments", args}};
    // The id is what asks for a completion; without one the hub is expected to stay silent, even
    // on an error.
    if (!id.isEmpty()) o.insert("invocationId", id);
    send(o);
  }

  // Waits for a record (taken from the queue) that matches.
  bool waitFor(const std::function<bool(const QJsonObject&)>& match, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    bool found = false;
    waitUntil([&] {
      // Keeps a further call of the condition from taking a second record after the match.
      if (found) return true;
      // Searches from the oldest record, so events with the same target come out in the order they
      // arrived, which the signal test relies on.
      for (qsizetype i = 0; i < records_.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(records_[i]).object();
        if (match(o)) {
          last_ = o;
          // Taken out of the queue, so the same record can't satisfy two waits.
          records_.removeAt(i);
          found = true;
          return true;
        }
      }
      return false;
    }, limit);
    return found;
  }
  bool waitForEvent(const QString& target) {
    // Type 1 is an invocation in both directions; coming from the hub it is an event for the
    // client.
    return waitFor([&](const QJsonObject& o) { return o.value("type").toInt() == 1 && o.value("target").toString() == target; });
  }
  bool waitForCompletion(const QString& id) {
    // Type 3 is a completion. The id ties it to its call, so completions may be waited for in any
    // order.
    return waitFor([&](const QJsonObject& o) { return o.value("type").toInt() == 3 && o.value("invocationId").toString() == id; });
  }
  // Records of one type that arrived and were not taken.
  int countOf(int type) const {
    // Looks only at what is queued now and doesn't wait, so a test must first make sure the hub
    // has caught up.
    int n = 0;
    for (const QByteArray& r : records_) n += QJsonDocument::fromJson(r).object().value("type").toInt() == type;
    return n;
  }

  const QJsonObject& last() const { return last_; }
  QWebSocket& socket() { return ws_; }

 private:
  QWebSocket ws_;
  QByteArray pending_;
  QList<QByteArray> records_;
  QJsonObject last_;
};

class CallHubTest : public BackendFixture {
 protected:
  QString tokenOf(const QString& account) { return signIn(account).access; }

  // Negotiates (version 1) for the account and opens the client's socket.
  bool openAs(RawHubClient& client, const QString& account) {
    // Each call signs in anew, so two clients of one account hold separate sessions.
    const QString token = tokenOf(account);
    const HttpResult negotiation = send("POST", api("/hubs/call/negotiate?negotiateVersion=1"), {}, {{"Authorization", "Bearer " + token.toUtf8()}});
    if (negotiation.status != 200) return false;
    // The same access token is used for negotiating and for the upgrade, since a negotiated
    // connection belongs to its account.
    return client.open(backend().apiUrl(), token, negotiation.json().value("connectionToken").toString());
  }

  // Two parties of session 57 connected and handshaken.
  void openPair(RawHubClient& provider, RawHubClient& customer) {
    // The ASSERT macros need a function that returns nothing, and on a failure they leave this
    // helper, not the test that called it.
    ASSERT_TRUE(openAs(provider, "companion"));
    ASSERT_TRUE(provider.handshake());
    ASSERT_TRUE(openAs(customer, "customer"));
    ASSERT_TRUE(customer.handshake());
  }
};

TEST_F(CallHubTest, NegotiateAnswersTheTokenOnlyForVersionOne) {
  const QByteArray auth = "Bearer " + tokenOf("customer").toUtf8();
  const HttpResult v1 = send("POST", api("/hubs/call/negotiate?negotiateVersion=1"), {}, {{"Authorization", auth}});
  ASSERT_EQ(v1.status, 200);
  EXPECT_EQ(v1.json().value("negotiateVersion").toInt(), 1);
  EXPECT_FALSE(v1.json().value("connectionToken").toString().isEmpty());
  // The token that opens the socket must differ from the connection's id.
  EXPECT_NE(v1.json().value("connectionToken"), v1.json().value("connectionId"));
  EXPECT_EQ(v1.json().value("availableTransports").toArray().first().toObject().value("transport").toString(), "WebSockets");

  const HttpResult v0 = send("POST", api("/hubs/call/negotiate"), {}, {{"Authorization", auth}});
  ASSERT_EQ(v0.status, 200);
  // Without the version in the query the request still succeeds, but as version 0 and without a
  // connection token.
  EXPECT_EQ(v0.json().value("negotiateVersion").toInt(), 0);
  EXPECT_FALSE(v0.json().contains("connectionToken"));

  // The protocol's query form of the token is accepted too; no token is refused.
  EXPECT_EQ(send("POST", api("/hubs/call/negotiate?access_token=" + tokenOf("customer"))).status, 200);
  EXPECT_EQ(send("POST", api("/hubs/call/negotiate")).status, 401);
}

TEST_F(CallHubTest, HandshakeErrorsAreAnsweredThenTheSocketCloses) {
  const struct {
    const char* name;
    QByteArray handshake;
    const char* errorPart;
  } cases[] = {
      {"unknown protocol", record({{"protocol", "messagepack"}, {"version", 1}}), "messagepack"},
      {"unknown version", record({{"protocol", "json"}, {"version", 2}}), "version 2"},
      {"not JSON", QByteArray("{nope") + kRs, "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needs a new client in each round, because the hub closes the socket after a failed
    // handshake.
    RawHubClient client;
    ASSERT_TRUE(openAs(client, "customer"));
    client.sendRaw(c.handshake);
    // A handshake error is a bare object with "error" and no type, unlike the later Close record
    // of type 7.
    ASSERT_TRUE(client.waitFor([](const QJsonObject& o) { return o.contains("error"); }));
    EXPECT_TRUE(client.last().value("error").toString().contains(QLatin1String(c.errorPart))) << client.last().value("error").toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
  }
}

TEST_F(CallHubTest, EveryInvocationWithAnIdGetsItsCompletionAndOnlyThose) {
  RawHubClient client;
  ASSERT_TRUE(openAs(client, "customer"));
  ASSERT_TRUE(client.handshake());
  client.invoke("NoSuchMethod", {}, "a");
  ASSERT_TRUE(client.waitForCompletion("a"));
  // An unknown method fails only its own call; the connection stays open, as the join that follows
  // shows.
  EXPECT_TRUE(client.last().contains("error"));
  client.invoke("JoinSessionCall", {57}, "b");
  ASSERT_TRUE(client.waitForCompletion("b"));
  EXPECT_FALSE(client.last().contains("error"));
  EXPECT_TRUE(client.waitForEvent("waitingForPeer"));
  // Without an id: no completion, even for an error.
  client.invoke("NoSuchMethod", {});
  // Type 4 asks for a streamed result. The hub doesn't stream, so even a method it knows ends in
  // an error completion here.
  client.send({{"type", 4}, {"invocationId", "s"}, {"target", "JoinSessionCall"}, {"arguments", QJsonArray{57}}});
  ASSERT_TRUE(client.waitForCompletion("s"));
  EXPECT_TRUE(client.last().value("error").toString().contains("streaming"));
  client.send({{"type", 6}});
  // Serves as a marker: once this last call is answered, the hub has dealt with the messages sent
  // before it.
  client.invoke("EndCall", {}, "c");
  ASSERT_TRUE(client.waitForCompletion("c"));
  // The completions of a, b, s and c were taken out by the waits, so one left over would belong to
  // the call without an id or to the ping.
  EXPECT_EQ(client.countOf(3), 0);
}

TEST_F(CallHubTest, PingsGoBothWaysAndASilentClientIsClosedWithAnError) {
  // The hub pings every 50 ms and gives up on a client that has been silent for 1500 ms.
  backend().callHub().setKeepAlive(std::chrono::milliseconds(50), std::chrono::milliseconds(1500));
  RawHubClient client;
  ASSERT_TRUE(openAs(client, "customer"));
  ASSERT_TRUE(client.handshake());
  EXPECT_TRUE(client.waitFor([](const QJsonObject& o) { return o.value("type").toInt() == 6; }));
  // The client's pings keep it alive past the time-out...
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds of 100 ms make about 2000 ms, longer than the time-out, so the socket stays
    // open only if the pings count.
    client.send({{"type", 6}});
    // A condition that is never true makes this a pause that still lets the event loop run.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
  }
  EXPECT_EQ(client.socket().state(), QAbstractSocket::ConnectedState);
  // ...and silence ends it with a Close that carries an error.
  ASSERT_TRUE(client.waitFor([](const QJsonObject& o) { return o.value("type").toInt() == 7; }, std::chrono::seconds(3)));
  EXPECT_TRUE(client.last().value("error").toString().contains("timeout"));
}

TEST_F(CallHubTest, AnUnreadableMessageOrAnOversizedRecordClosesWithAnError) {
  // The first is a complete record whose type is text instead of a number. The second is 1 MiB and
  // ten bytes without a separator, so the hub has to act on the size before any record is
  // complete.
  for (const QByteArray& bad : {QByteArray("{\"type\":\"x\"}") + kRs, QByteArray(1024 * 1024 + 10, 'a')}) {
    RawHubClient client;
    ASSERT_TRUE(openAs(client, "customer"));
    ASSERT_TRUE(client.handshake());
    client.sendRaw(bad);
    ASSERT_TRUE(client.waitFor([](const QJsonObject& o) { return o.value("type").toInt() == 7; }));
    EXPECT_FALSE(client.last().value("error").toString().isEmpty());
  }
}

TEST_F(CallHubTest, UpgradesNeedTheNegotiatedTokenAndTheSameAccount) {
  RawHubClient stranger;
  // The bearer token sent with this is a real one; only the id was not negotiated, so that alone
  // must stop the upgrade.
  QUrl url(backend().apiUrl().toString() + "/hubs/call?id=not-negotiated");
  url.setScheme("ws");
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + tokenOf("customer").toUtf8());
  stranger.socket().open(request);
  EXPECT_TRUE(waitUntil([&] { return stranger.socket().state() == QAbstractSocket::UnconnectedState; }));

  backend().callHub().setRefuseUpgrades(true);
  RawHubClient refused;
  EXPECT_FALSE(openAs(refused, "customer"));
  bool logged = false;
  // openAs would also give false if negotiation had failed. The 503 logged for the hub shows that
  // the upgrade itself was refused.
  for (const auto& e : backend().requestLog()) logged = logged || (e.origin == backend::Origin::Hub && e.status == 503);
  EXPECT_TRUE(logged);
}

TEST_F(CallHubTest, ARoomPairsTwoPartiesRelaysSignalsInOrderAndEnds) {
  RawHubClient provider, customer;
  openPair(provider, customer);
  provider.invoke("JoinSessionCall", {57}, "1");
  // Waits until the provider is in the room before the customer joins, which fixes who comes
  // first.
  ASSERT_TRUE(provider.waitForEvent("waitingForPeer"));
  customer.invoke("JoinSessionCall", {57}, "1");
  ASSERT_TRUE(provider.waitForEvent("callConnected"));
  // The two parties get opposite flags. Here the provider, who joined first, gets true and the
  // customer false.
  EXPECT_EQ(provider.last().value("arguments").toArray(), QJsonArray{true});
  ASSERT_TRUE(customer.waitForEvent("callConnected"));
  EXPECT_EQ(customer.last().value("arguments").toArray(), QJsonArray{false});

  // All twenty go out without waiting for an answer, so the numbers read back below show whether
  // the relay kept their order.
  for (int i = 0; i < 20; ++i) provider.invoke("SendSignal", {-57, "ice", QString::number(i)});
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(customer.waitForEvent("signal"));
    EXPECT_EQ(customer.last().value("arguments").toArray(), (QJsonArray{"ice", QString::number(i)}));
  }
  // The key must be the room's: a session signals with minus its id.
  customer.invoke("SendSignal", {57, "ice", "x"}, "k");
  ASSERT_TRUE(customer.waitForCompletion("k"));
  EXPECT_TRUE(customer.last().contains("error"));

  customer.invoke("EndCall", {}, "e");
  ASSERT_TRUE(customer.waitForCompletion("e"));
  EXPECT_FALSE(customer.last().contains("error"));
  // Only the customer ended the call, and the provider still has to hear of it.
  EXPECT_TRUE(provider.waitForEvent("callEnded"));
  // The room is gone: a signal now is refused.
  provider.invoke("SendSignal", {-57, "ice", "late"}, "z");
  ASSERT_TRUE(provider.waitForCompletion("z"));
  EXPECT_TRUE(provider.last().contains("error"));
}

// Every panel with a consultation queue has session rooms to try: the centre's running in-app
// call 812 (online session 71) and the clinic's and the trainer's sessions.
TEST_F(CallHubTest, TheSeededConsultationRoomsOfEveryPanelConnect) {
  // The clinic and the coach appear twice, each time with another session.
  const struct {
    const char* provider;
    int session;
  } rooms[] = {{"companion", 71}, {"clinic", 58}, {"clinic", 82}, {"coach", 59}, {"coach", 92}};
  for (const auto& room : rooms) {
    SCOPED_TRACE(room.session);
    RawHubClient provider, customer;
    ASSERT_TRUE(openAs(provider, QString::fromLatin1(room.provider)));
    ASSERT_TRUE(provider.handshake());
    ASSERT_TRUE(openAs(customer, "customer"));
    ASSERT_TRUE(customer.handshake());
    provider.invoke("JoinSessionCall", {room.session}, "1");
    ASSERT_TRUE(provider.waitForEvent("waitingForPeer"));
    customer.invoke("JoinSessionCall", {room.session}, "1");
    ASSERT_TRUE(provider.waitForEvent("callConnected"));
    // The room is ended before the next round, because the same customer account joins again
    // there.
    customer.invoke("EndCall", {}, "e");
    ASSERT_TRUE(customer.waitForCompletion("e"));
    EXPECT_TRUE(provider.waitForEvent("callEnded"));
  }
}

TEST_F(CallHubTest, JoinsAndEndsAreRefusedOutsideTheCallerSRooms) {
  const struct {
    const char* account;
    const char* method;
    QJsonArray args;
  } cases[] = {
      {"seller", "JoinSessionCall", {57}},   // not a party
      {"customer", "JoinCoachCall", {7001}},  // a centre reserve id joined as a trainer reserve
      {"customer", "JoinCall", {"7001"}},     // the id must be a number
      {"customer", "SendCoachSignal", {7101, "ice", "x"}},
      {"customer", "EndReserveCall", {7001}},
      {"customer", "EndCall", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    RawHubClient client;
    ASSERT_TRUE(openAs(client, QString::fromLatin1(c.account)));
    // Connection and handshake succeed for each row, so the error below comes from the method call
    // and not from the account's access to the hub.
    ASSERT_TRUE(client.handshake());
    client.invoke(c.method, c.args, "x");
    ASSERT_TRUE(client.waitForCompletion("x"));
    EXPECT_TRUE(client.last().contains("error"));
  }
}

TEST_F(CallHubTest, APartyGonePastTheGraceEndsTheCallAndARejoinWithinItIsConnectedAgain) {
  // Long enough for a re-join on a loaded machine.
  backend().callHub().setGrace(std::chrono::milliseconds(2000));
  RawHubClient provider, customer;
  openPair(provider, customer);
  // Joined without an id, so no completions pile up; the callConnected event shows that both joins
  // worked.
  provider.invoke("JoinCall", {7001});
  customer.invoke("JoinCall", {7001});
  ASSERT_TRUE(provider.waitForEvent("callConnected"));

  // Dropped and back within the grace: connected again, nothing ended.
  ASSERT_EQ(backend().callHub().dropConnections("customer"), 1);
  RawHubClient again;
  ASSERT_TRUE(openAs(again, "customer"));
  ASSERT_TRUE(again.handshake());
  // The new connection is not put back into the room by itself; it has to join again, and the hub
  // then treats it as the same party.
  again.invoke("JoinCall", {7001});
  ASSERT_TRUE(again.waitForEvent("callConnected"));
  // Waits longer than the 2000 ms grace, so an end still pending from the drop would have arrived
  // by now.
  waitUntil([] { return false; }, std::chrono::milliseconds(2500));
  // The pause has already queued whatever came, so 10 ms are enough to look through it.
  EXPECT_FALSE(provider.waitFor([](const QJsonObject& o) { return o.value("target") == "callEnded"; }, std::chrono::milliseconds(10)));

  // Gone for good: the other party hears the end after the grace.
  ASSERT_EQ(backend().callHub().dropConnections("customer"), 1);
  // Nobody joins again this time; the usual five-second limit covers the two-second grace.
  EXPECT_TRUE(provider.waitForEvent("callEnded"));
}

TEST_F(CallHubTest, ControlCallsPushEventsAndReplaceTheIceReply) {
  RawHubClient client;
  ASSERT_TRUE(openAs(client, "customer"));
  ASSERT_TRUE(client.handshake());
  const HttpResult pushed = sendJson("POST", api("/__control/call/push"),
                                     QJsonObject{{"account", "customer"}, {"event", "callError"}, {"arguments", QJsonArray{"خطا"}}});
  // Counts the receiving connections: the account has one open, and it needs no room to get the
  // event.
  EXPECT_EQ(pushed.json().value("data").toObject().value("sent").toInt(), 1);
  ASSERT_TRUE(client.waitForEvent("callError"));
  EXPECT_EQ(client.last().value("arguments").toArray(), QJsonArray{"خطا"});
  // Hub traffic is in the request log.
  bool loggedPush = false;
  for (const auto& e : backend().requestLog()) loggedPush = loggedPush || (e.origin == backend::Origin::Hub && e.path == "/hubs/call/callError");
  EXPECT_TRUE(loggedPush);

  const QString token = tokenOf("customer");
  // Until it is replaced, the reply is an empty server list.
  EXPECT_EQ(sendJson("GET", api("/api/EndUser/CallIceServers"), QJsonValue(QJsonValue::Undefined), token).json().value("data").toObject(),
            (QJsonObject{{"iceServers", QJsonArray{}}}));
  const QJsonObject replaced{{"iceServers", QJsonArray{QJsonObject{{"urls", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "c"}}}}};
  sendJson("POST", api("/__control/call/iceServers"), QJsonObject{{"data", replaced}});
  // Compared as a whole: the route must hand back the replacement exactly as it was given.
  EXPECT_EQ(sendJson("GET", api("/api/EndUser/CallIceServers"), QJsonValue(QJsonValue::Undefined), token).json().value("data").toObject(), replaced);
}

}  // namespace
}  // namespace brivel::test
