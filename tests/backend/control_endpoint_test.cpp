/*
 * These tests steer a development backend over its `/__control/` routes (faults, log, clock,
 * reset) and watch how its ordinary routes behave as a result. A typical test signs in, posts a
 * fault rule, sends requests that do or don't match it, then checks status, body, timing and the
 * request log. The same state is also reached in-process through `backend()`, and several tests
 * set it one way and read it the other. Matching requests use a rule up, so the order of calls
 * matters: a rule left unspent would act on whatever request matches it next.
 */
#include "tests/support/backend_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brivel::test {
namespace {

class ControlEndpoint : public BackendFixture {
 protected:
  // Returns the id the backend gave the rule, which later appears as `faultId` in the log. The
  // status check is an EXPECT because gtest's ASSERT macros need a void function; if the answer
  // has no `data.id`, the result is 0.
  static int addFault(const QJsonObject& rule) {
    const HttpResult r = sendJson("POST", api(QStringLiteral("/__control/faults")), rule);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInt();
  }
  // `kind` goes into the path as it stands, so its spelling decides whether a rule's path matches.
  // The undefined JSON value only fills the body parameter, so that the token can follow it.
  static HttpResult panels(const QString& kind, const QString& access) {
    return sendJson("GET", api(QStringLiteral("/api/Provider/") + kind), QJsonValue(QJsonValue::Undefined), access);
  }
};

TEST_F(ControlEndpoint, ReplacedAnswersTakeExactlyTheOrderedRequests) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  struct Case {
    const char* what;
    QJsonObject rule;
    QString requestedKind;
    // A rule without `times` covers one request, hence rows such as 503, 200, 200; with `times` 2
    // the row reads 500, 500, 200.
    QList<int> statuses;  // of three requests in a row
    QByteArray firstBody;  // of the first request, when the rule replaces it
  };
  const Case cases[] = {
      {"status and body", {{"method", "GET"}, {"path", "/api/Provider/Clinic"}, {"status", 503}, {"body", QJsonObject{{"isSuccess", false}}}},
       "Clinic", {503, 200, 200}, R"({"isSuccess":false})"},
      {"status alone gives an empty body", {{"path", "/api/Provider/Clinic"}, {"status", 429}, {"headers", QJsonObject{{"Retry-After", "3"}}}},
       "Clinic", {429, 200, 200}, ""},
      {"body alone answers 200", {{"path", "/api/Provider/Clinic"}, {"body", "plain text"}}, "Clinic", {200, 200, 200}, "plain text"},
      {"times", {{"path", "/api/Provider/Clinic"}, {"status", 500}, {"times", 2}}, "Clinic", {500, 500, 200}, ""},
      {"wildcard and letter case", {{"path", "/API/provider/*"}, {"status", 403}}, "Coach", {403, 200, 200}, ""},
      {"another method is not taken", {{"method", "POST"}, {"path", "/api/Provider/Clinic"}, {"status", 500}}, "Clinic", {200, 200, 200}, ""},
      {"another origin is not taken", {{"origin", "file"}, {"path", "*"}, {"status", 500}}, "Clinic", {200, 200, 200}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rules that no request matched, as in the last two rows, stay in force, so each case has to
    // start from an empty list.
    ASSERT_EQ(sendJson("DELETE", api(QStringLiteral("/__control/faults"))).status, 200);
    addFault(c.rule);
    QList<int> statuses;
    QList<QByteArray> bodies;
    for (int i = 0; i < 3; ++i) {
      const HttpResult r = panels(c.requestedKind, access);
      statuses.append(r.status);
      bodies.append(r.body);
      if (i == 0 && c.rule.contains(QStringLiteral("headers"))) {
        EXPECT_EQ(r.header("Retry-After"), "3");
      }
    }
    EXPECT_EQ(statuses, c.statuses);
    // Rows whose rule is never taken get the real answer first, and their empty `firstBody` is not
    // compared. The body-only row also answers 200, so the rule's own `body` key is what brings it
    // into the check.
    if (c.statuses.first() != 200 || c.rule.contains(QStringLiteral("body"))) {
      EXPECT_EQ(bodies.first(), c.firstBody);
    }
    // The real answer is a successful envelope.
    EXPECT_TRUE(QJsonDocument::fromJson(bodies.last()).object().value(QStringLiteral("isSuccess")).toBool());
  }
}

TEST_F(ControlEndpoint, DelayedAnswerArrivesNoSoonerThanOrdered) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  // With a delay and neither status nor body, the rule holds back the real answer, which is why
  // the envelope below is still a successful one.
  addFault({{"path", "/api/Provider/Clinic"}, {"delayMs", 400}});
  const HttpResult late = panels(QStringLiteral("Clinic"), access);
  EXPECT_EQ(late.status, 200);
  // Only a lower bound is checked, so a slow machine can't fail the test.
  EXPECT_GE(late.elapsedMs, 400);
  EXPECT_TRUE(late.json().value(QStringLiteral("isSuccess")).toBool());
}

TEST_F(ControlEndpoint, DroppedRequestEndsInAClosedConnectionWithoutAnswer) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  // The network manager may resend a GET once when a kept-alive connection closes before any
  // answer byte, so the rule takes two requests and is cleared afterwards.
  addFault({{"path", "/api/Provider/Clinic"}, {"drop", true}, {"times", 2}});
  const HttpResult dropped = panels(QStringLiteral("Clinic"), access);
  // Status 0 stands for no HTTP answer at all; the log entry uses the same value for a dropped
  // request.
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
  EXPECT_TRUE(dropped.body.isEmpty());
  const QList<backend::LoggedRequest> log = backend().requestLog();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().dropped);
  EXPECT_EQ(log.last().status, 0);

  // If the request was not resent, one of the rule's two uses is still left and would drop the
  // follow-up request below.
  ASSERT_EQ(sendJson("DELETE", api(QStringLiteral("/__control/faults"))).status, 200);
  EXPECT_EQ(panels(QStringLiteral("Clinic"), access).status, 200);
}

TEST_F(ControlEndpoint, InProcessFaultsActLikeControlCalls) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  backend::FaultRule rule = backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/Clinic"), 502,
                                                         QJsonObject{{QStringLiteral("isSuccess"), false}});
  rule.delayMs = 150;
  const int id = backend().addFault(rule);
  // The rule added in-process has to show up over HTTP under the same id, since both ways share
  // one list. It must be listed before the request below, which uses it up.
  const QJsonArray listed = sendJson("GET", api(QStringLiteral("/__control/faults"))).json().value(QStringLiteral("data")).toArray();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.first().toObject().value(QStringLiteral("id")).toInt(), id);

  const HttpResult r = panels(QStringLiteral("Clinic"), access);
  EXPECT_EQ(r.status, 502);
  EXPECT_GE(r.elapsedMs, 150);
  // The rule's single use is spent, so it has left the list; the log entry still tells which rule
  // answered.
  EXPECT_TRUE(backend().faults().isEmpty());
  EXPECT_EQ(backend().requestLog().last().faultId, id);
}

TEST_F(ControlEndpoint, AfterServeKeepsTheRoutesEffectAndLosesOrReplacesItsAnswer) {
  // The default of -1 keeps a failed request or a missing count apart from a true 0, so the final
  // check can't pass by accident.
  auto unread = [](const QString& access) {
    const HttpResult inbox = sendJson("GET", api(QStringLiteral("/api/EndUser/notifications")), QJsonValue(QJsonValue::Undefined), access);
    return inbox.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("unreadCount")).toInt(-1);
  };
  const QUrl readAll = api(QStringLiteral("/api/EndUser/notifications/read-all"));
  struct Case {
    const char* what;
    QJsonObject rule;
    int status;
  };
  const Case cases[] = {
      // Two: the plain network manager of this fixture resends a write whose answer was dropped.
      {"dropped", {{"method", "POST"}, {"path", "/api/EndUser/notifications/read-all"}, {"drop", true}, {"afterServe", true}, {"times", 2}}, 0},
      {"replaced", {{"method", "POST"}, {"path", "/api/EndUser/notifications/read-all"}, {"status", 503}, {"afterServe", true}}, 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case leaves every notification read, and perhaps a rule unspent. Reset restores
    // both but also forgets sessions, so the sign-in has to come after it.
    ASSERT_EQ(sendJson("POST", api(QStringLiteral("/__control/reset"))).status, 200);
    const QString fresh = signIn(QStringLiteral("multi")).access;
    // Without unread notifications at the start, the 0 expected at the end would prove nothing.
    ASSERT_GT(unread(fresh), 0);
    const int id = addFault(c.rule);
    const HttpResult r = sendJson("POST", readAll, QJsonObject{}, fresh);
    EXPECT_EQ(r.status, c.status);
    const auto log = backend().requestLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().faultId, id);
    // Of the two cases, only the dropped one expects status 0, so that value doubles as the flag.
    EXPECT_EQ(log.last().dropped, c.status == 0);
    EXPECT_EQ(unread(fresh), 0) << "the write was stored before its answer was lost";
  }
}

TEST_F(ControlEndpoint, APacedBodyIsReadNoFasterThanOrdered) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  addFault({{"method", "POST"}, {"path", "/api/EndUser/notifications/read-all"}, {"readKiBps", 256}});
  // The padding is 192 × 1024 = 196608 bytes and the JSON around it adds 10. At 256 KiB/s that
  // takes 192 / 256 = 0.75 s, so the 700 ms bound below leaves about 50 ms of slack. The raw bytes
  // are kept to compare with the logged body.
  const QByteArray body = "{\"pad\":\"" + QByteArray(192 * 1024, 'x') + "\"}";
  const HttpResult r = send("POST", api(QStringLiteral("/api/EndUser/notifications/read-all")), body,
                            {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + access.toUtf8()}});
  EXPECT_EQ(r.status, 200);
  EXPECT_GE(r.elapsedMs, 700) << "192 KiB at 256 KiB/s take three quarters of a second";
  EXPECT_EQ(backend().requestLog().last().body, body);
}

TEST_F(ControlEndpoint, RejectsRulesItCannotApply) {
  // Each row breaks one rule: no path, no effect, a status below 100, zero uses, a negative delay,
  // an unknown origin, `afterServe` with neither a drop nor a replacement answer, and a reading
  // rate of zero.
  const QJsonObject rules[] = {
      {{"status", 500}},
      {{"path", "/api/x"}},
      {{"path", "/api/x"}, {"status", 99}},
      {{"path", "/api/x"}, {"status", 500}, {"times", 0}},
      {{"path", "/api/x"}, {"delayMs", -1}},
      {{"path", "/api/x"}, {"status", 500}, {"origin", "cdn"}},
      {{"path", "/api/x"}, {"afterServe", true}, {"delayMs", 100}},
      {{"path", "/api/x"}, {"readKiBps", 0}},
  };
  for (const QJsonObject& rule : rules) {
    SCOPED_TRACE(QJsonDocument(rule).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(sendJson("POST", api(QStringLiteral("/__control/faults")), rule).status, 400);
  }
  // A rejected rule must not be stored either, or it could still act on later requests.
  EXPECT_TRUE(backend().faults().isEmpty());
}

TEST_F(ControlEndpoint, RequestLogHoldsWhatEachHostReceivedAndCanBeCleared) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  backend().files().put(QStringLiteral("notes/a.txt"), "hello");
  // Empties the log of whatever the set-up sent, so that exactly the three requests below are
  // counted.
  ASSERT_EQ(sendJson("DELETE", api(QStringLiteral("/__control/log"))).status, 200);

  // The escaped bytes are three two-byte UTF-8 letters; the log is expected to hold them decoded,
  // and `PageIndex` as the string "2".
  sendJson("GET", api(QStringLiteral("/api/Provider/Clinic?PageIndex=2&q=%D9%85%D9%87%D8%B1")), QJsonValue(QJsonValue::Undefined), access,
           {{"X-Provider-Id", "201"}});
  // No route answers this path, yet the request must be logged with its body and the 404 it got.
  sendJson("PUT", api(QStringLiteral("/api/Unknown")), QJsonObject{{QStringLiteral("name"), QStringLiteral("مهر")}}, access);
  send("GET", file(QStringLiteral("/StaticFile/notes/a.txt")));

  const HttpResult logged = sendJson("GET", api(QStringLiteral("/__control/log")));
  const QJsonArray entries = logged.json().value(QStringLiteral("data")).toArray();
  ASSERT_EQ(entries.size(), 3) << logged.body.toStdString();  // control calls are not logged

  const QJsonObject get = entries[0].toObject();
  EXPECT_EQ(get.value(QStringLiteral("origin")).toString(), QStringLiteral("api"));
  EXPECT_EQ(get.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
  EXPECT_EQ(get.value(QStringLiteral("path")).toString(), QStringLiteral("/api/Provider/Clinic"));
  EXPECT_EQ(get.value(QStringLiteral("query")).toObject(), (QJsonObject{{"PageIndex", "2"}, {"q", QStringLiteral("مهر")}}));
  EXPECT_EQ(get.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(), QStringLiteral("Bearer ") + access);
  EXPECT_EQ(get.value(QStringLiteral("headers")).toObject().value(QStringLiteral("X-Provider-Id")).toString(), QStringLiteral("201"));
  EXPECT_EQ(get.value(QStringLiteral("status")).toInt(), 200);

  const QJsonObject put = entries[1].toObject();
  EXPECT_EQ(put.value(QStringLiteral("method")).toString(), QStringLiteral("PUT"));
  // Parsed before comparing, so spacing in the logged text doesn't matter.
  EXPECT_EQ(QJsonDocument::fromJson(put.value(QStringLiteral("body")).toString().toUtf8()).object(),
            (QJsonObject{{"name", QStringLiteral("مهر")}}));
  EXPECT_EQ(put.value(QStringLiteral("status")).toInt(), 404);

  EXPECT_EQ(entries[2].toObject().value(QStringLiteral("origin")).toString(), QStringLiteral("file"));
  // `seq` runs across hosts: the earlier api request has a lower number than the later file
  // request.
  EXPECT_LT(get.value(QStringLiteral("seq")).toInteger(), entries[2].toObject().value(QStringLiteral("seq")).toInteger());

  // The same entries in-process.
  const QList<backend::LoggedRequest> log = backend().requestLog();
  ASSERT_EQ(log.size(), 3);
  // The query was sent as `PageIndex`, so this lookup shows that names are matched without regard
  // to case.
  EXPECT_EQ(log[0].queryValue(QStringLiteral("pageindex")), QStringLiteral("2"));
  EXPECT_EQ(log[1].json().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("مهر"));

  ASSERT_EQ(sendJson("DELETE", api(QStringLiteral("/__control/log"))).status, 200);
  EXPECT_TRUE(sendJson("GET", api(QStringLiteral("/__control/log"))).json().value(QStringLiteral("data")).toArray().isEmpty());
}

TEST_F(ControlEndpoint, ResetBringsBackTheSeedState) {
  const SessionTokens session = signIn(QStringLiteral("clinic"));
  // Counted before the removal below; otherwise the check after the reset would compare against
  // the reduced store.
  const qsizetype seededClinics = backend().store().all(QStringLiteral("clinics")).size();
  backend().store().remove(QStringLiteral("clinics"), 1);
  // This path matches everything, yet the reset below must still answer 200, so control calls are
  // not subject to faults.
  addFault({{"path", "*"}, {"status", 500}, {"times", 5}});
  backend().advanceClock(std::chrono::hours(2));

  ASSERT_EQ(sendJson("POST", api(QStringLiteral("/__control/reset"))).status, 200);
  EXPECT_TRUE(backend().faults().isEmpty());
  EXPECT_TRUE(backend().requestLog().isEmpty());
  EXPECT_EQ(backend().store().all(QStringLiteral("clinics")).size(), seededClinics);
  // The faults are gone and the clock is back, so this 401 comes from neither the 500 rule nor the
  // two-hour jump.
  EXPECT_EQ(panels(QStringLiteral("Clinic"), session.access).status, 401);  // sessions are forgotten
  const qint64 offset = sendJson("GET", api(QStringLiteral("/__control/clock"))).json()
                            .value(QStringLiteral("data")).toObject().value(QStringLiteral("offsetMs")).toInteger();
  EXPECT_EQ(offset, 0);
}

}  // namespace
}  // namespace brivel::test
