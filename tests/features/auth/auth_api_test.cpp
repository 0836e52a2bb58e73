/*
 * Drives AuthApi through the HTTP client and test back end that AuthBackendTest supplies. Two
 * kinds of check are mixed: replies injected with answer() pin how odd payloads are read, while
 * calls on seeded accounts pin whole flows such as sign-in, recovery and lockout. The calls are
 * coroutines that runTask carries to their end, and refusal() turns the ApiException one may end
 * with into text that can be compared. Request counts come from the back end's log, which a test
 * clears when its earlier calls would distort the count.
 */
#include "app/features/auth/data/auth_api.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/state_error.h"
#include "tests/features/auth/auth_test_fixture.h"

namespace brivel::test {
namespace {

using backend::FaultRule;

// The message of the ApiException the task ends with; "<none>" when it succeeds.
template <typename T>
QString refusal(QCoro::Task<T> task) {
  // Handlers are tried in order, so ApiException stands before the general one. Any other
  // std::exception comes back as "<other: ...>", so a comparison fails showing what was thrown
  // instead of the exception leaving the test.
  try {
    runTask(std::move(task));
  } catch (const ApiException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QStringLiteral("<other: %1>").arg(QString::fromUtf8(e.what()));
  }
  return QStringLiteral("<none>");
}

class AuthApiTest : public AuthBackendTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before http() is asked for the client that AuthApi is built on.
    AuthBackendTest::SetUp();
    api = std::make_unique<AuthApi>(http());
  }

  // The member named api hides the inherited function of that name, so tests that need a full
  // address go through this qualified call.
  static QUrl api_(const QString& path) { return BackendFixture::api(path); }

  std::unique_ptr<AuthApi> api;
};

TEST_F(AuthApiTest, SignInFindsTokensAnywhereInTheReplyAndRefusesWithTheFirstMessage) {
  struct Case {
    const char* what;
    QJsonObject reply;
    AuthTokens tokens;  // empty when a refusal is expected
    QString refusal;
  };
  // Neither text comes from a reply: the first is for a success that carries no token, the second
  // for a refusal that carries no message.
  const QString noToken = QStringLiteral("ورود انجام نشد؛ دوباره تلاش کنید.");
  const QString fallback = QStringLiteral("رمز عبور یا شماره موبایل نادرست است.");
  // Tokens are found inside data or at the top level, under token or accessToken, and a missing
  // refresh token gives an empty string. An empty item1 gives way to item2. The text "false" in
  // isSuccess does not refuse, so the last row still yields a3.
  const Case cases[] = {
      {"tokens under data", {{"isSuccess", true}, {"data", QJsonObject{{"token", "a1"}, {"refreshToken", "r1"}}}}, {"a1", "r1"}, {}},
      {"access token alone at the top", {{"accessToken", "a2"}}, {"a2", ""}, {}},
      {"success without a token", {{"isSuccess", true}, {"data", QJsonObject{{"userId", 5}}}}, {}, noToken},
      {"item2 when item1 is empty", {{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", ""}, {"item2", "پیام دوم"}}}}}, {}, "پیام دوم"},
      {"a plain text message", {{"isSuccess", false}, {"messages", QJsonArray{"متن ساده"}}}, {}, "متن ساده"},
      {"no message", {{"isSuccess", false}, {"messages", QJsonArray{}}}, {}, fallback},
      {"isSuccess as text is no refusal", {{"isSuccess", "false"}, {"token", "a3"}}, {"a3", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer(QStringLiteral("POST"), QStringLiteral("/api/Account/signin"), c.reply);
    // The refusal text picks the branch, so a row that leaves it empty is expected to succeed with
    // exactly its tokens.
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(runTask(api->signIn(QStringLiteral("09120000002"), QStringLiteral("x"))), c.tokens);
    } else {
      EXPECT_EQ(refusal(api->signIn(QStringLiteral("09120000002"), QStringLiteral("x"))), c.refusal);
    }
  }
}

TEST_F(AuthApiTest, SignInAgainstTheBackEndSendsThePasswordAsTypedAndReportsA401AsARequestFailure) {
  const SeedAccount clinic = seedAccount(QStringLiteral("clinic"));
  const AuthTokens tokens = runTask(api->signIn(clinic.mobile, clinic.password));
  EXPECT_FALSE(tokens.accessToken.isEmpty());
  EXPECT_FALSE(tokens.refreshToken.isEmpty());
  // The body is read straight after the sign-in because last() is whatever request was logged most
  // recently; the failing sign-in below would replace it.
  const QJsonObject sent = QJsonDocument::fromJson(backend().requestLog().last().body).object();
  // The whole object is compared, so an extra field fails as well as a changed one, and rememberMe
  // must be sent as true without the caller asking.
  EXPECT_EQ(sent, (QJsonObject{{"mobile", clinic.mobile}, {"password", clinic.password}, {"rememberMe", true}}));

  try {
    // One trailing space is enough to make the password wrong. If the client trimmed its input,
    // the back end would accept this and the test would reach FAIL.
    runTask(api->signIn(clinic.mobile, clinic.password + QLatin1Char(' ')));
    FAIL() << "a wrong password signed in";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.statusCode(), 401);
  }
  // A refused sign-in is never answered by a session renewal.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/refreshtoken")), 0);
}

TEST_F(AuthApiTest, CodeLengthCountsOnlyWholeNumbersFromThreeToEight) {
  // The bounds 3 and 8 pass unchanged. Whatever is outside them, is text, has a fraction or is
  // absent gives the default 4: 9 becomes 4, 6.5 becomes 4, and so does the text "6".
  const std::pair<QJsonValue, int> cases[] = {{6, 6}, {3, 3}, {8, 8}, {QStringLiteral("6"), 4}, {9, 4}, {2, 4}, {6.5, 4}, {QJsonValue::Undefined, 4}};
  for (const auto& [length, expected] : cases) {
    // A QJsonDocument takes only an array or an object at its root, so the value is wrapped;
    // Undefined prints as null.
    SCOPED_TRACE(QJsonDocument(QJsonArray{length}).toJson().toStdString());
    QJsonObject data;
    // The Undefined row stands for a reply without codeLength, so the key is left out altogether.
    if (!length.isUndefined()) data.insert(QStringLiteral("codeLength"), length);
    answer(QStringLiteral("POST"), QStringLiteral("/api/Account/otp"), QJsonObject{{"isSuccess", true}, {"data", data}});
    EXPECT_EQ(runTask(api->requestOtp(QStringLiteral("09120000001"))), expected);
  }
  // A refusal without messages falls back to a sentence of the code request, not to the one that
  // signIn uses.
  answer(QStringLiteral("POST"), QStringLiteral("/api/Account/otp"), QJsonObject{{"isSuccess", false}});
  EXPECT_EQ(refusal(api->requestOtp(QStringLiteral("09120000001"))), QStringLiteral("ارسال کد تایید ناموفق بود."));
}

TEST_F(AuthApiTest, CheckOtpSignsInWithTheSentCodeAndStopsBeforeSignInForUnknownOrTwoFactorAccounts) {
  const QString mobile = seedAccount(QStringLiteral("seller")).mobile;
  // The seeded back end answers with length 4, which the size of the code it sent must match.
  EXPECT_EQ(runTask(api->requestOtp(mobile)), 4);
  const QString code = sentCode(mobile);
  ASSERT_EQ(code.size(), 4);

  EXPECT_FALSE(runTask(api->checkOtp(code, mobile)).accessToken.isEmpty());
  // checkOtp makes two requests: once the code is accepted it posts to signin, and the tokens come
  // from there.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 1);

  struct Case {
    const char* what;
    QJsonObject payload;
    QString refusal;
  };
  // Both rows report isSuccess true, so the code itself counts as accepted; it is the account data
  // that must stop the flow, each time with its own sentence.
  const Case cases[] = {
      {"no account", {{"hasAccount", false}}, QStringLiteral("شماره یا کد تأیید اشتباه است.")},
      {"two factors", {{"hasAccount", true}, {"twoFactorEnabled", true}}, QStringLiteral("این حساب دومرحله\u200cای است؛ با رمز عبور وارد شوید.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the sign-in of the successful check above would still be counted and the
    // expected 0 would be 1.
    backend().clearRequestLog();
    answer(QStringLiteral("POST"), QStringLiteral("/api/Account/CheckOtp"), QJsonObject{{"isSuccess", true}, {"data", c.payload}});
    EXPECT_EQ(refusal(api->checkOtp(QStringLiteral("1111"), mobile)), c.refusal);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 0);
  }
  backend().clearRequestLog();
  // The back end's own refusal is expected here, not the two-factor sentence injected last, so
  // this depends on that injected answer no longer applying.
  EXPECT_EQ(refusal(api->checkOtp(QStringLiteral("0000"), mobile)), QStringLiteral("کد تأیید نادرست است."));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 0);
}

TEST_F(AuthApiTest, VerifyCodeOnlyChecksTheEnvelope) {
  // checkOtp would refuse this data on both fields. verifyCode must let it pass, since recovery
  // asks only whether the code is right.
  answer(QStringLiteral("POST"), QStringLiteral("/api/Account/CheckOtp"), QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"hasAccount", false}, {"twoFactorEnabled", true}}}});
  EXPECT_EQ(refusal(api->verifyCode(QStringLiteral("1"), QStringLiteral("09120000001"))), QStringLiteral("<none>"));
  // With no message in the reply, verifyCode supplies its own sentence, which differs from the
  // back end's text for a wrong code.
  answer(QStringLiteral("POST"), QStringLiteral("/api/Account/CheckOtp"), QJsonObject{{"isSuccess", false}});
  EXPECT_EQ(refusal(api->verifyCode(QStringLiteral("1"), QStringLiteral("09120000001"))), QStringLiteral("کد واردشده نادرست است."));
}

TEST_F(AuthApiTest, TooManyRequestsIsItsOwnRefusalOnlyForTheCheckedPosts) {
  // forgetPassword turns the status 429 into an ApiException with a sentence fit for the user,
  // even though the body is empty.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Account/forgetpassword"), 429, QJsonObject{}));
  EXPECT_EQ(refusal(api->forgetPassword(QStringLiteral("09120000001"))), QStringLiteral("کمی بعد دوباره تلاش کنید."));
  backend().addFault(FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Account/otp"), 429, QJsonObject{}));
  // requestOtp lets the same status through as an HttpError. It is caught by type here because
  // refusal() would give a text and not the status code.
  try {
    runTask(api->requestOtp(QStringLiteral("09120000001")));
    FAIL() << "a 429 passed";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.statusCode(), 429);
  }
}

TEST_F(AuthApiTest, RecoveryChecksTheSentCodeAndTheResetSignsInWithTheNewPassword) {
  const SeedAccount groomer = seedAccount(QStringLiteral("groomer"));
  runTask(api->forgetPassword(groomer.mobile));
  const QString code = sentCode(groomer.mobile);
  // A wrong guess must not use up the real code, which is verified next.
  EXPECT_EQ(refusal(api->verifyCode(QStringLiteral("99999"), groomer.mobile)), QStringLiteral("کد تأیید نادرست است."));
  runTask(api->verifyCode(code, groomer.mobile));
  // A second code within two minutes is refused by the back end.
  EXPECT_EQ(refusal(api->forgetPassword(groomer.mobile)), QStringLiteral("کمی بعد دوباره تلاش کنید."));

  // The code has by now survived a wrong guess, a successful verification and a refused second
  // request, and must still be valid. verifyCode therefore only checks it; resetPassword is what
  // consumes it.
  const AuthTokens reset = runTask(api->resetPassword(code, groomer.mobile, QStringLiteral("tazeh1234")));
  EXPECT_FALSE(reset.accessToken.isEmpty());
  // A separate sign-in proves that the new password was stored, which the tokens answered by the
  // reset do not show on their own.
  EXPECT_FALSE(runTask(api->signIn(groomer.mobile, QStringLiteral("tazeh1234"))).accessToken.isEmpty());
  // The code is spent by the reset.
  EXPECT_EQ(refusal(api->resetPassword(code, groomer.mobile, QStringLiteral("another123"))), QStringLiteral("کد بازیابی نادرست است یا منقضی شده."));
  // A number without an account is refused with its own sentence rather than reported as sent.
  EXPECT_EQ(refusal(api->forgetPassword(QStringLiteral("09990000000"))), QStringLiteral("این شماره در بریول ثبت نشده است."));
}

TEST_F(AuthApiTest, ChangePasswordAnswersNewTokensAndEndsTheOldSessions) {
  // changePassword works on the signed-in session, so this must come before the calls below;
  // seedAccount only supplies the number and the password to send.
  signInAs(QStringLiteral("coach"));
  const SeedAccount coach = seedAccount(QStringLiteral("coach"));
  // Read before the change, so that the old and the new token can be compared and tried separately
  // afterwards.
  const QString old = runTask(tokens_->accessToken()).value();
  EXPECT_EQ(refusal(api->changePassword(coach.mobile, QStringLiteral("new12345"), QStringLiteral("wrong"))), QStringLiteral("رمز فعلی نادرست است."));
  // Another account's number is not this session's to change.
  EXPECT_NE(refusal(api->changePassword(seedAccount(QStringLiteral("clinic")).mobile, QStringLiteral("new12345"), coach.password)),
            QStringLiteral("<none>"));

  const AuthTokens fresh = runTask(api->changePassword(coach.mobile, QStringLiteral("new12345"), coach.password));
  EXPECT_FALSE(fresh.accessToken.isEmpty());
  EXPECT_NE(fresh.accessToken, old);
  // The token is handed to sendJson directly, so the status speaks for that token and not for
  // whatever tokens_ holds: 401 for the old one, 200 for the new one.
  EXPECT_EQ(sendJson("GET", api_(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, old).status, 401);
  EXPECT_EQ(sendJson("GET", api_(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, fresh.accessToken).status, 200);
}

TEST_F(AuthApiTest, SignOutEndsTheSessionOfThisDeviceOnly) {
  // Opens a first session of the same account and keeps its tokens aside; signInAs then opens the
  // one that api uses and signs out of.
  const SessionTokens other = signIn(QStringLiteral("driver"));
  signInAs(QStringLiteral("driver"));
  // Must be read before signOut, because afterwards the test still needs this token to show that
  // the back end rejects it.
  const QString mine = runTask(tokens_->accessToken()).value();
  runTask(api->signOut());
  EXPECT_EQ(sendJson("GET", api_(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, mine).status, 401);
  EXPECT_EQ(sendJson("GET", api_(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, other.access).status, 200);
}

TEST_F(AuthApiTest, FiveWrongPasswordsLockTheAccountAndUserDetailSaysSo) {
  const SeedAccount school = seedAccount(QStringLiteral("school"));
  // Comparing the whole object also proves that no code is reported before the account is locked.
  EXPECT_EQ(runTask(api->userDetail(school.mobile)), (QJsonObject{{"hasAccount", true}}));
  // Each of the five attempts must still fail as an HttpError; the locked sentence appears only
  // once the fifth is behind.
  for (int i = 0; i < 5; ++i) EXPECT_THROW(runTask(api->signIn(school.mobile, QStringLiteral("wrong"))), HttpError);
  // The lock is reported as the number 4, the same value that AuthCubit turns into its locked
  // state.
  EXPECT_EQ(runTask(api->userDetail(school.mobile)).value(QStringLiteral("code")), QJsonValue(4));
  // The password is right this time, so the refusal can only come from the lock.
  EXPECT_EQ(refusal(api->signIn(school.mobile, school.password)),
            QStringLiteral("حساب کاربری شما به دلیل تلاشهای ناموفق پیاپی موقتاً مسدود شده است."));
  // Moves the back end's clock instead of waiting; after 31 minutes the lock has run out and the
  // right password works again.
  backend().advanceClock(std::chrono::minutes(31));
  EXPECT_FALSE(runTask(api->signIn(school.mobile, school.password)).accessToken.isEmpty());
  // An unknown number is an ordinary answer here, not an exception.
  EXPECT_EQ(runTask(api->userDetail(QStringLiteral("09990000000"))), (QJsonObject{{"hasAccount", false}}));
}

TEST_F(AuthApiTest, CurrentUserNeedsAPositiveUserIdAndGivesTheStoreId) {
  signInAs(QStringLiteral("seller"));
  const QJsonObject user = runTask(api->fetchCurrentUser());
  EXPECT_EQ(user.value(QStringLiteral("userId")).toInt(), 1001);
  // The user record handed to callers must not carry the password.
  EXPECT_FALSE(user.contains(QStringLiteral("password")));
  EXPECT_EQ(runTask(api->fetchStoreId()), std::optional<qint64>(501));

  struct Case {
    const char* what;
    QJsonObject record;
    bool accepted;
    std::optional<qint64> storeId;
  };
  // A userId that is present decides even when it is bad: "0" is rejected although id is 5. A null
  // one counts as absent, so id 5 is used, and the text "77" is read as the number 77. Store id 0
  // must stay distinct from having no store id.
  const Case cases[] = {
      {"userId text 0 wins over id", {{"userId", "0"}, {"id", 5}}, false, std::nullopt},
      {"null userId falls back to id", {{"userId", QJsonValue::Null}, {"id", 5}, {"storeId", "77"}}, true, 77},
      {"store id zero is kept", {{"userId", 9}, {"storeId", 0}}, true, 0},
      {"store id not a number", {{"userId", 9}, {"storeId", "abc"}}, true, std::nullopt},
      // Numbers beyond the 64-bit range were cast to integers (undefined behaviour).
      {"user id beyond 64 bits", {{"userId", 1e300}}, false, std::nullopt},
      {"store id beyond 64 bits", {{"userId", 9}, {"storeId", -1e300}}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/CurrentUser"), QJsonObject{{"isSuccess", true}, {"data", c.record}});
    // The user id is checked before the store id is read, so a bad one surfaces as StateError even
    // to a caller who wants only the store. An unreadable store id merely gives nullopt.
    if (!c.accepted) {
      EXPECT_THROW(runTask(api->fetchStoreId()), StateError);
    } else {
      EXPECT_EQ(runTask(api->fetchStoreId()), c.storeId);
    }
  }
}

TEST_F(AuthApiTest, PanelAccessIsReadStrictly) {
  signInAs(QStringLiteral("companion"));
  EXPECT_EQ(runTask(api->fetchProviderPanelAccess()), ProviderPanelAccess(true, true, false, false));
  // Three flags are proper booleans and one is null. That single null must invalidate the whole
  // answer rather than be read as false.
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/ProviderPanelAccess"),
         QJsonObject{{"data", QJsonObject{{"isProvider", true}, {"ownsCenter", false}, {"isStaff", false}, {"isProviderUser", QJsonValue::Null}}}});
  EXPECT_THROW(runTask(api->fetchProviderPanelAccess()), StateError);
  // A refused envelope is a different case from a malformed one: it ends in an ApiException with a
  // text, not in a StateError.
  answer(QStringLiteral("GET"), QStringLiteral("/api/EndUser/ProviderPanelAccess"), QJsonObject{{"isSuccess", false}});
  EXPECT_EQ(refusal(api->fetchProviderPanelAccess()), QStringLiteral("دریافت دسترسی پنل انجام نشد."));
}

TEST_F(AuthApiTest, IdentitiesTakeTheFirstRowAndResolveTheirPicture) {
  signInAs(QStringLiteral("seller"));
  const auto own = runTask(api->fetchStoreIdentity(501));
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->value(QStringLiteral("name")).toString(), QStringLiteral("پت‌شاپ سارا"));
  // A store that does not exist gives nullopt, so callers can tell it from a failed request.
  EXPECT_FALSE(runTask(api->fetchStoreIdentity(999)).has_value());

  // The empty list is passed over and the row comes from items. Its icon is the text "null", which
  // does not count as a picture, so iconId 12 leads to a second request whose file.url ends up
  // under kResolvedImageUrl.
  answer(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/7"),
         QJsonObject{{"data", QJsonObject{{"list", QJsonArray{}}, {"items", QJsonArray{QJsonObject{{"name", "ردیف"}, {"icon", "null"}, {"iconId", 12}}}}}}});
  answer(QStringLiteral("GET"), QStringLiteral("/api/Common/Picture/12"), QJsonObject{{"data", QJsonObject{{"file", QJsonObject{{"url", "/p/12.png"}}}}}});
  const auto fromItems = runTask(api->fetchStoreIdentity(7));
  ASSERT_TRUE(fromItems.has_value());
  EXPECT_EQ(fromItems->value(QStringLiteral("name")).toString(), QStringLiteral("ردیف"));
  EXPECT_EQ(fromItems->value(AuthApi::kResolvedImageUrl).toString(), QStringLiteral("/p/12.png"));

  // With rows in both places list wins. logoUrl is used directly and trimmed, so " /l.png " gives
  // "/l.png" and the iconId of 0 does not matter.
  answer(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/7"),
         QJsonObject{{"data", QJsonObject{{"list", QJsonArray{QJsonObject{{"name", "اول"}, {"logoUrl", " /l.png "}, {"iconId", 0}}}},
                                          {"items", QJsonArray{QJsonObject{{"name", "دوم"}}}}}}});
  const auto fromList = runTask(api->fetchStoreIdentity(7));
  EXPECT_EQ(fromList->value(QStringLiteral("name")).toString(), QStringLiteral("اول"));
  EXPECT_EQ(fromList->value(AuthApi::kResolvedImageUrl).toString(), QStringLiteral("/l.png"));

  // A numeric picture id of 0 ends the search: no picture request.
  backend().clearRequestLog();
  // Here data is the record itself, with neither list nor items. logoId 5 must not be tried once
  // iconId has been found to be 0.
  answer(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/7"), QJsonObject{{"data", QJsonObject{{"name", "بی‌عکس"}, {"iconId", 0}, {"logoId", 5}}}});
  EXPECT_FALSE(runTask(api->fetchStoreIdentity(7))->contains(AuthApi::kResolvedImageUrl));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Common/Picture/5")), 0);
}

TEST_F(AuthApiTest, CompanionIdentityFallsBackToTheCentreTheUserWorksIn) {
  signInAs(QStringLiteral("companion"));
  // The seeded companion has a record of its own, so 301 is found without asking for the centre's
  // users.
  EXPECT_EQ(runTask(api->fetchCompanionIdentity(0))->value(QStringLiteral("id")).toInt(), 301);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Companion/CompanionUser")), 0);

  // An empty record with status 200 and a server failure with 500 must both lead to the fallback,
  // whose first row has id 9.
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    // Cleared on each turn so that the count of 1 belongs to this status alone.
    backend().clearRequestLog();
    answer(QStringLiteral("GET"), QStringLiteral("/api/Companion/Companion"), QJsonObject{{"data", QJsonObject{}}}, status);
    answer(QStringLiteral("GET"), QStringLiteral("/api/Companion/CompanionUser"), QJsonObject{{"data", QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 9}}}}}}});
    EXPECT_EQ(runTask(api->fetchCompanionIdentity(0))->value(QStringLiteral("id")).toInt(), 9);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/Companion/CompanionUser")), 1);
  }
  // Without an id there is no driver to look up and the result is empty, unlike the companion
  // lookup, which finds a record even for 0.
  EXPECT_FALSE(runTask(api->fetchDriverIdentity(std::nullopt)).has_value());
}

}  // namespace
}  // namespace brivel::test
