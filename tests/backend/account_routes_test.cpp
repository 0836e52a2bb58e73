/*
 * Exercises the back end's account routes over HTTP: signing in with a password or a one-time
 * code, checking a code, renewing a token pair and using access tokens on panel routes. Tokens
 * come from the fixture's signIn or straight from a route's answer, and a test proves one by
 * calling a panel route and looking at the status. One-time codes are read back through a control
 * call, so a test has to ask for a code before it can use it. Expiry is reached by moving the back
 * end's clock instead of waiting, and those steps come after the ones that need a fresh code or
 * token.
 */
#include "tests/support/backend_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <chrono>

namespace brivel::test {
namespace {

using namespace std::chrono_literals;

// Names for seedAccount and signIn. The test that signs in with each seed account walks this list,
// so an account missing here is not covered by it.
const QStringList kSeedAccountNames = {QStringLiteral("seller"),   QStringLiteral("clinic"),   QStringLiteral("coach"),
                                       QStringLiteral("groomer"),  QStringLiteral("companion"), QStringLiteral("pansion"),
                                       QStringLiteral("school"),   QStringLiteral("driver"),    QStringLiteral("operator"),
                                       QStringLiteral("staff"),    QStringLiteral("admin")};

// One code unit from U+0600 to U+06FF is enough. This tells a message in Persian from an English
// one without tying the tests to its wording.
bool hasArabicScript(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

class AccountRoutes : public BackendFixture {
 protected:
  // Both tokens travel in the body and no bearer token is passed along, so an expired access token
  // can be sent here as well.
  static HttpResult refresh(const QString& access, const QString& refreshToken) {
    return sendJson("POST", api(QStringLiteral("/api/Account/refreshtoken")),
                    QJsonObject{{QStringLiteral("token"), access}, {QStringLiteral("refreshToken"), refreshToken}});
  }
  // Asks for a one-time code for the number and reads it through the control call.
  static QString sentCode(const QString& mobile) {
    const HttpResult sent = sendJson("POST", api(QStringLiteral("/api/Account/otp")), QJsonObject{{QStringLiteral("mobile"), mobile}});
    // Compared as a whole object: the answer may hold the code's length and nothing more, and it
    // must be the same for a number without an account.
    EXPECT_EQ(sent.json().value(QStringLiteral("data")).toObject(), (QJsonObject{{QStringLiteral("codeLength"), 4}}));
    // A missing code comes back as an empty string, not as a failure; a test that depends on the
    // code has to check its length itself.
    return sendJson("GET", api(QStringLiteral("/__control/otp?mobile=") + mobile)).json().value(QStringLiteral("data")).toObject().value(QStringLiteral("code")).toString();
  }
  // Any signed-in account used here is expected to get 200, the groomer's as well as the clinic's,
  // so the status speaks for the token and not for the panel.
  static int panelStatus(const QString& access) {
    return sendJson("GET", api(QStringLiteral("/api/Provider/Clinic")), QJsonValue(QJsonValue::Undefined), access).status;
  }
};

TEST_F(AccountRoutes, SignInAnswersTokensOnlyForSeedCredentials) {
  const SeedAccount clinic = seedAccount(QStringLiteral("clinic"));
  const QString code = sentCode(clinic.mobile);
  // A real code for a number without an account. The row that uses it is therefore refused for the
  // missing account, not for a wrong code.
  const QString strangersCode = sentCode(QStringLiteral("09999999999"));
  // The sent code could happen to be 0000, and then the "wrong" one would be right; 1111 takes its
  // place in that case.
  const QString wrongCode = code == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
  struct Case {
    const char* what;
    QJsonObject body;
    int status;
  };
  // The order of the code rows matters, since they share one sent code. The wrong code comes first
  // and must not spend the right one, the sent code then works, and the same code fails the second
  // time.
  const Case cases[] = {
      {"right password", {{"mobile", clinic.mobile}, {"password", clinic.password}, {"rememberMe", true}}, 200},
      {"wrong password", {{"mobile", clinic.mobile}, {"password", "wrong"}, {"rememberMe", true}}, 401},
      {"password with a blank added", {{"mobile", clinic.mobile}, {"password", clinic.password + " "}, {"rememberMe", true}}, 401},
      {"unknown number", {{"mobile", "09999999999"}, {"password", clinic.password}, {"rememberMe", true}}, 401},
      {"wrong code", {{"mobile", clinic.mobile}, {"code", wrongCode}, {"isAdmin", false}, {"isSiteAdmin", false}, {"rememberMe", true}}, 401},
      {"sent code", {{"mobile", clinic.mobile}, {"code", code}, {"isAdmin", false}, {"isSiteAdmin", false}, {"rememberMe", true}}, 200},
      {"sent code a second time", {{"mobile", clinic.mobile}, {"code", code}, {"rememberMe", true}}, 401},
      {"code of an unknown number", {{"mobile", "09999999999"}, {"code", strangersCode}, {"rememberMe", true}}, 401},
      {"neither password nor code", {{"mobile", clinic.mobile}, {"rememberMe", true}}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpResult r = sendJson("POST", api(QStringLiteral("/api/Account/signin")), c.body);
    EXPECT_EQ(r.status, c.status);
    const QJsonObject envelope = r.json();
    const QJsonObject data = envelope.value(QStringLiteral("data")).toObject();
    if (c.status == 200) {
      EXPECT_TRUE(envelope.value(QStringLiteral("isSuccess")).toBool());
      EXPECT_FALSE(data.value(QStringLiteral("token")).toString().isEmpty());
      EXPECT_FALSE(data.value(QStringLiteral("refreshToken")).toString().isEmpty());
      // A token that merely looks filled in is not enough; it must open a protected route.
      EXPECT_EQ(panelStatus(data.value(QStringLiteral("token")).toString()), 200);
    } else {
      EXPECT_EQ(envelope.value(QStringLiteral("isSuccess")), QJsonValue(false));
      // A refusal must not carry tokens or other data next to its message.
      EXPECT_TRUE(data.isEmpty());
      const QString message = envelope.value(QStringLiteral("message")).toString();
      EXPECT_TRUE(hasArabicScript(message)) << message.toStdString();
      // The same text is expected in two places of the envelope: as "message" and as "item1" of
      // the first entry in "messages".
      EXPECT_EQ(envelope.value(QStringLiteral("messages")).toArray().first().toObject().value(QStringLiteral("item1")).toString(), message);
    }
  }
}

TEST_F(AccountRoutes, EverySeedAccountSignsInWithItsOwnNumber) {
  QSet<QString> mobiles;
  for (const QString& name : kSeedAccountNames) {
    SCOPED_TRACE(name.toStdString());
    const SeedAccount account = seedAccount(name);
    // "09" and nine more digits, 11 in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^09\\d{9}$")).match(account.mobile).hasMatch()) << account.mobile.toStdString();
    // Sign-in finds an account by its number, so two accounts sharing one could not be told apart.
    EXPECT_FALSE(mobiles.contains(account.mobile));
    mobiles.insert(account.mobile);
    EXPECT_FALSE(signIn(name).access.isEmpty());
  }
}

TEST_F(AccountRoutes, CheckOtpAcceptsOnlyTheSentCodeAndTellsWhetherTheNumberHasAnAccount) {
  const QString mobile = seedAccount(QStringLiteral("seller")).mobile;
  const QString stranger = QStringLiteral("09999999999");
  const QString code = sentCode(mobile);
  const QString strangersCode = sentCode(stranger);
  // Stops the test if no code could be read, since the rows below would then compare empty
  // strings.
  ASSERT_EQ(code.size(), 4);
  struct Case {
    const char* what;
    QString mobile;
    QString code;
    bool success;
    bool hasAccount;
  };
  // The first two rows are alike on purpose: the second passes only if checking left the code
  // usable. In the fourth row the two numbers may have been sent equal codes; "x" then stands in,
  // so that the row still holds a wrong code.
  const Case cases[] = {
      {"seed number, its code", mobile, code, true, true},
      {"checking does not spend the code", mobile, code, true, true},
      {"unknown number, its code", stranger, strangersCode, true, false},
      {"seed number, the other number's code", mobile, strangersCode == code ? QStringLiteral("x") : strangersCode, false, false},
      {"seed number, no code", mobile, QString(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpResult r = sendJson("POST", api(QStringLiteral("/api/Account/CheckOtp")),
                                  QJsonObject{{QStringLiteral("mobile"), c.mobile}, {QStringLiteral("code"), c.code}});
    // A refused check also answers 200 and says so in isSuccess, unlike sign-in, which answers
    // 401.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json().value(QStringLiteral("isSuccess")).toBool(), c.success);
    // hasAccount is read only from a successful answer; its value in the failing rows is not
    // compared.
    if (c.success) {
      EXPECT_EQ(r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("hasAccount")).toBool(), c.hasAccount);
    } else {
      EXPECT_TRUE(hasArabicScript(r.json().value(QStringLiteral("message")).toString()));
    }
  }
  // A code lives five minutes on the back end's clock.
  backend().advanceClock(5min);
  const HttpResult late = sendJson("POST", api(QStringLiteral("/api/Account/CheckOtp")),
                                   QJsonObject{{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}});
  // This code passed the check twice above, so its age is what refuses it now, at five minutes and
  // not only after them.
  EXPECT_EQ(late.json().value(QStringLiteral("isSuccess")), QJsonValue(false));
}

TEST_F(AccountRoutes, RefreshGivesANewPairAndRefusesTheSpentRefreshToken) {
  const SessionTokens first = signIn(QStringLiteral("clinic"));

  const HttpResult renewed = refresh(first.access, first.refresh);
  ASSERT_EQ(renewed.status, 200) << renewed.body.toStdString();
  const QJsonObject data = renewed.json().value(QStringLiteral("data")).toObject();
  const SessionTokens second{data.value(QStringLiteral("token")).toString(), data.value(QStringLiteral("refreshToken")).toString()};
  EXPECT_FALSE(second.access.isEmpty());
  EXPECT_NE(second.access, first.access);
  EXPECT_NE(second.refresh, first.refresh);
  EXPECT_EQ(panelStatus(second.access), 200);

  // Sent with the new, working access token, so the spent refresh token is the only reason left
  // for the refusal.
  const HttpResult reused = refresh(second.access, first.refresh);
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.json().value(QStringLiteral("isSuccess")), QJsonValue(false));

  // The refused attempt must not have cancelled the new pair: its refresh token still works.
  EXPECT_EQ(refresh(second.access, second.refresh).status, 200);
}

TEST_F(AccountRoutes, RefreshRefusesAMissingOrUnknownRefreshToken) {
  const SessionTokens session = signIn(QStringLiteral("coach"));
  // The first four rows carry a good access token, which must not make up for a refresh token that
  // is missing, null, blank or really an access token. The last row has no access token and a
  // refresh token the back end doesn't know.
  const QJsonObject bodies[] = {
      {{"token", session.access}},
      {{"token", session.access}, {"refreshToken", QJsonValue::Null}},
      {{"token", session.access}, {"refreshToken", "   "}},
      {{"token", session.access}, {"refreshToken", session.access}},
      {{"token", QJsonValue::Null}, {"refreshToken", "dev-refresh.unknown"}},
  };
  for (const QJsonObject& body : bodies) {
    SCOPED_TRACE(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    const HttpResult r = sendJson("POST", api(QStringLiteral("/api/Account/refreshtoken")), body);
    // A missing refresh token gets 401 like an unknown one, whereas sign-in answers 400 when both
    // password and code are missing.
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json().value(QStringLiteral("isSuccess")), QJsonValue(false));
  }
}

TEST_F(AccountRoutes, AccessTokenExpiresWhenTheClockPassesItsLifetime) {
  const SessionTokens session = signIn(QStringLiteral("groomer"));
  // One second short of the lifetime. The control call below adds the last one, so the token must
  // be refused at 3600 seconds.
  backend().advanceClock(3599s);
  EXPECT_EQ(panelStatus(session.access), 200);

  // Moved over the control endpoint this time, as a test in another process would.
  const HttpResult moved = sendJson("POST", api(QStringLiteral("/__control/clock")), QJsonObject{{QStringLiteral("advanceSeconds"), 1}});
  ASSERT_EQ(moved.status, 200);
  const HttpResult expired = sendJson("GET", api(QStringLiteral("/api/Provider/Groomer")), QJsonValue(QJsonValue::Undefined), session.access);
  EXPECT_EQ(expired.status, 401);
  // A 401 on a protected route has to name the scheme the client should use.
  EXPECT_TRUE(expired.header("WWW-Authenticate").startsWith("Bearer"));

  // The refresh token outlives the access token.
  const HttpResult renewed = refresh(session.access, session.refresh);
  ASSERT_EQ(renewed.status, 200);
  EXPECT_EQ(panelStatus(renewed.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString()), 200);
}

TEST_F(AccountRoutes, ProtectedRouteRefusesAMissingOrUnknownBearerToken) {
  const SessionTokens session = signIn(QStringLiteral("clinic"));
  // The empty entry means no header at all. The last two hold real tokens in the wrong role: an
  // access token under the Basic scheme, and a refresh token offered as a bearer token.
  const QList<QByteArray> authorizations = {"", "Bearer", "Bearer dev-access.unknown", "Basic " + session.access.toUtf8(),
                                            "Bearer " + session.refresh.toUtf8()};
  for (const QByteArray& authorization : authorizations) {
    SCOPED_TRACE(authorization.toStdString());
    Headers headers;
    // Leaves the header out for the empty entry instead of sending it with no value.
    if (!authorization.isEmpty()) headers.emplaceBack("Authorization", authorization);
    const HttpResult r = send("GET", api(QStringLiteral("/api/Provider/Clinic")), {}, headers);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json().value(QStringLiteral("isSuccess")), QJsonValue(false));
  }
  // The scheme is matched without regard to letter case.
  EXPECT_EQ(send("GET", api(QStringLiteral("/api/Provider/Clinic")), {}, {{"Authorization", "bearer " + session.access.toUtf8()}}).status, 200);
}

}  // namespace
}  // namespace brivel::test
