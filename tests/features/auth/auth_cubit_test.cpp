/*
 * Runs AuthCubit on a real AuthApi against the test back end and compares the exact sequence of
 * states it publishes. makeCubit wires the cubit to recorders: stateChanged fills published,
 * setStoreId fills storeIds and startNotifications raises a counter, while tokens go to the base
 * fixture's store. holdNumber brings the cubit to the password step and then forgets what that
 * recorded, so expected lists hold just the step under test. Injected faults stand for refusals,
 * server failures and lost connections, and delayed replies let later tests reset, close or
 * destroy the cubit while a request runs.
 */
#include "app/features/auth/presentation/cubit/auth_cubit.h"

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "tests/features/auth/auth_test_fixture.h"

namespace brivel {
// Readable states in assertion messages.
void PrintTo(const AuthState& state, std::ostream* os) {
  *os << state.kindName();
  // Number and message are added when present, so that two states of the same kind can be told
  // apart in a failure.
  if (!state.mobile().isEmpty()) *os << "(" << state.mobile().toStdString() << ")";
  if (!state.message().isEmpty()) *os << "(" << state.message().toStdString() << ")";
}
}  // namespace brivel

namespace brivel::test {
namespace {

using backend::FaultRule;
using States = QList<AuthState>;

// These must match the seeded seller and clinic accounts, because the tests combine them with
// those accounts' passwords and store id.
const QString kSeller = QStringLiteral("09120000001");
const QString kClinic = QStringLiteral("09120000002");

class AuthCubitTest : public AuthBackendTest {
 protected:
  void SetUp() override {
    AuthBackendTest::SetUp();
    makeCubit();
  }

  // Table tests call this again for a fresh cubit and empty recorders on each row. The back end
  // and the token store are not renewed, so faults and logged requests from an earlier row have to
  // be cleared separately.
  void makeCubit() {
    published.clear();
    storeIds.clear();
    notificationStarts = 0;
    AuthCubitServices services;
    services.tokens = tokens_.get();
    services.setStoreId = [this](std::optional<QString> id) { storeIds.append(id.value_or(QStringLiteral("<none>"))); };
    services.startNotifications = [this]() -> QCoro::Task<void> {
      ++notificationStarts;
      co_return;
    };
    cubit = std::make_unique<AuthCubit>(std::make_shared<AuthApi>(http()), services);
    // The connection ends with its sender, so replacing the cubit also drops the old recorder.
    QObject::connect(cubit.get(), &AuthCubit::stateChanged, [this](const AuthState& s) { published.append(s); });
  }

  // Holds a number (the password step) and forgets what that published.
  void holdNumber(const QString& mobile) {
    runTask(cubit->submitMobile(mobile));
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(cubit->mobile(), mobile);
    published.clear();
    // Dropped so that the lookup made by submitMobile does not show up in a test's request counts.
    backend().clearRequestLog();
  }

  // With status 200 this is not a failure but a way to replace the back end's reply, as the locked
  // and codeLength cases do.
  void fault(const QString& path, int status, const QJsonValue& body = QJsonObject{}) { answer(QStringLiteral("POST"), path, body, status); }
  void drop(const QString& path) {
    FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = path;
    rule.drop = true;
    rule.times = 4;
    backend().addFault(rule);
  }


  std::unique_ptr<AuthCubit> cubit;
  States published;
  QStringList storeIds;
  int notificationStarts = 0;
};

TEST_F(AuthCubitTest, MobileNumberLeadsToThePasswordStepOrTheLockedNotice) {
  struct Case {
    const char* what;
    QString typed;
    std::optional<QJsonObject> userDetail;  // replaces the back end's answer
    States expected;
    std::optional<QString> kept;
  };
  // Input is normalised first: "+98 912 000 0002" loses its plus sign, blanks and country code and
  // gains a leading 0, giving 09120000002. The lock is recognised only as the number 4, so the
  // text "4" goes on to the password step, and status is consulted when code is null. The number
  // is kept only when that step is reached.
  const Case cases[] = {
      {"letters only: nothing at all", QStringLiteral("abc"), std::nullopt, {}, std::nullopt},
      {"plus sign, country code and blanks", QStringLiteral("+98 912 000 0002"), std::nullopt,
       {AuthState::loading(), AuthState::needPassword(kClinic)}, kClinic},
      {"prefix 0098", QStringLiteral("00989120000002"), std::nullopt, {AuthState::loading(), AuthState::needPassword(kClinic)}, kClinic},
      {"Persian digits", QStringLiteral("۰۹۱۲۰۰۰۰۰۰۲"), std::nullopt, {AuthState::loading(), AuthState::needPassword(kClinic)}, kClinic},
      {"unknown number still asks for the password", QStringLiteral("09990000000"), std::nullopt,
       {AuthState::loading(), AuthState::needPassword(QStringLiteral("09990000000"))}, QStringLiteral("09990000000")},
      {"code 4 is locked", kClinic, QJsonObject{{"data", QJsonObject{{"code", 4}}}}, {AuthState::loading(), AuthState::locked()}, std::nullopt},
      {"code as the text 4 is not", kClinic, QJsonObject{{"data", QJsonObject{{"code", "4"}}}},
       {AuthState::loading(), AuthState::needPassword(kClinic)}, kClinic},
      {"null code, status 4", kClinic, QJsonObject{{"data", QJsonObject{{"code", QJsonValue::Null}, {"status", 4}}}},
       {AuthState::loading(), AuthState::locked()}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a fresh cubit, the number held by one row would still be there for a row that
    // expects none.
    makeCubit();
    backend().clearRequestLog();
    if (c.userDetail) fault(QStringLiteral("/api/Account/userdetail"), 200, *c.userDetail);
    runTask(cubit->submitMobile(c.typed));
    EXPECT_EQ(published, c.expected);
    EXPECT_EQ(cubit->mobile(), c.kept);
    if (c.expected.isEmpty()) {
      // Input without digits must be dropped before anything is sent, not rejected by the back
      // end.
      EXPECT_EQ(backend().requestLog().size(), 0);
    }
  }

  makeCubit();
  // A failed lookup must end in an error, unlike an unknown number, which still leads to the
  // password step.
  fault(QStringLiteral("/api/Account/userdetail"), 500);
  runTask(cubit->submitMobile(kClinic));
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::error(QStringLiteral("بررسی شماره موبایل ناموفق بود. دوباره تلاش کنید."))}));
}

TEST_F(AuthCubitTest, PasswordSignInStoresTheSessionSetsTheStoreIdAndStartsNotificationsBeforeAuthenticated) {
  holdNumber(kSeller);
  bool storedBeforeAuthenticated = false;
  QObject::connect(cubit.get(), &AuthCubit::stateChanged, [&](const AuthState& s) {
    // Samples the recorders at the very moment Authenticated is published. Checking them after the
    // call would also pass if the store id or the notifications came later, when listeners may
    // already have moved on.
    if (s.is<auth_state::Authenticated>()) storedBeforeAuthenticated = notificationStarts == 1 && storeIds == QStringList{QStringLiteral("501")};
  });
  runTask(cubit->submitPassword(seedAccount(QStringLiteral("seller")).password));
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::authenticated()}));
  EXPECT_TRUE(storedBeforeAuthenticated);
  const SessionSnapshot session = runTask(tokens_->readSession());
  ASSERT_TRUE(session.access.has_value());
  // Proves that the stored token is one the back end accepts, not merely that something was
  // stored.
  EXPECT_EQ(sendJson("GET", api(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, *session.access).status, 200);
  EXPECT_TRUE(session.refresh.has_value());
}

TEST_F(AuthCubitTest, PasswordFailuresSayWhatWentWrong) {
  const QString wrong = QStringLiteral("شماره یا رمز عبور اشتباه است.");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString password;
    // A predicate rather than a fixed text: for outages the wording is left open, and only an
    // empty message or the wrong-password sentence is ruled out.
    std::function<bool(const QString&)> accepts;
  };
  const Case cases[] = {
      {"wrong password", [] {}, QStringLiteral("nope"), [&](const QString& m) { return m == wrong; }},
      {"refused envelope keeps the server's text",
       [&] { fault(QStringLiteral("/api/Account/signin"), 200, QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "حساب غیرفعال است."}}}}}); },
       QStringLiteral("x"), [](const QString& m) { return m == QStringLiteral("حساب غیرفعال است."); }},
      // Pins the fault where a server failure or a lost connection read as a wrong password.
      {"server failure is not a wrong password", [&] { fault(QStringLiteral("/api/Account/signin"), 503); }, QStringLiteral("brivel1234"),
       [&](const QString& m) { return m != wrong && !m.isEmpty(); }},
      {"lost connection is not a wrong password", [&] { drop(QStringLiteral("/api/Account/signin")); }, QStringLiteral("brivel1234"),
       [&](const QString& m) { return m != wrong && !m.isEmpty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeCubit();
    holdNumber(kClinic);
    // Runs after holdNumber, whose own cubit calls should be over before the sign-in is disturbed.
    c.arrange();
    runTask(cubit->submitPassword(c.password));
    // ASSERT rather than EXPECT, because both entries are indexed below.
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published[0], AuthState::loading());
    ASSERT_TRUE(published[1].is<auth_state::Error>());
    const QString message = published[1].message();
    EXPECT_TRUE(c.accepts(message)) << message.toStdString();
    EXPECT_EQ(notificationStarts, 0);
    // A rule may have uses left, as drop() asks for 4, and would otherwise reach into the next
    // row.
    backend().clearFaults();
  }
}

TEST_F(AuthCubitTest, TheSameErrorTwiceIsPublishedOnceAndNothingRunsWithoutANumberOrWhileLoading) {
  // No number is held yet, so all three calls must return silently: no state, not even an error,
  // and no request.
  runTask(cubit->submitPassword(QStringLiteral("x")));
  runTask(cubit->requestOtp());
  runTask(cubit->submitOtp(QStringLiteral("1234")));
  EXPECT_TRUE(published.isEmpty());
  EXPECT_EQ(backend().requestLog().size(), 0);

  holdNumber(kClinic);
  runTask(cubit->requestOtp());
  published.clear();
  // Both inputs hold no digits and lead to the same error. The second leaves the state equal to
  // the current one, so it is not published again.
  runTask(cubit->submitOtp(QString()));
  runTask(cubit->submitOtp(QStringLiteral("abc")));
  EXPECT_EQ(published, (States{AuthState::error(QStringLiteral("کد تایید را وارد کنید."))}));

  published.clear();
  backend().clearRequestLog();
  // A QCoro task starts running when it is called, so the first call has already published Loading
  // when the second begins. The second sees that and returns, which leaves one request and one
  // pair of states.
  auto first = cubit->submitPassword(QStringLiteral("brivel1234"));
  auto second = cubit->submitPassword(QStringLiteral("brivel1234"));
  runTask(std::move(second));
  runTask(std::move(first));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 1);
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::authenticated()}));
}

TEST_F(AuthCubitTest, CodeRequestAndResend) {
  holdNumber(kClinic);
  runTask(cubit->requestOtp());
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::needOtp(kClinic)}));
  EXPECT_EQ(cubit->codeLength(), 4);

  published.clear();
  // A length in the reply replaces the 4 reported before, and resending ends in the same NeedOtp
  // state as a first request.
  fault(QStringLiteral("/api/Account/otp"), 200, QJsonObject{{"data", QJsonObject{{"codeLength", 6}}}});
  runTask(cubit->resendOtp());
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::needOtp(kClinic)}));
  EXPECT_EQ(cubit->codeLength(), 6);

  struct Case {
    const char* what;
    bool resend;
    QString expected;
  };
  const Case cases[] = {
      {"request", false, QStringLiteral("ارسال کد تایید ناموفق بود.")},
      {"resend", true, QStringLiteral("ارسال مجدد کد ناموفق بود. دوباره تلاش کنید.")},
  };
  // The cubit is kept between rows, so the number held at the top still serves. The same 500 must
  // give a different sentence depending on which call was made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    published.clear();
    fault(QStringLiteral("/api/Account/otp"), 500);
    runTask(c.resend ? cubit->resendOtp() : cubit->requestOtp());
    EXPECT_EQ(published, (States{AuthState::loading(), AuthState::error(c.expected)}));
  }
}

TEST_F(AuthCubitTest, CodeSignInAndItsFailures) {
  holdNumber(kSeller);
  runTask(cubit->requestOtp());
  published.clear();
  // Persian digits are read as Latin ones.
  runTask(cubit->submitOtp(toPersianDigits(sentCode(kSeller))));
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::authenticated()}));
  // Signing in by code has to finish the same way as signing in by password, including the store
  // id.
  EXPECT_EQ(storeIds, QStringList{QStringLiteral("501")});

  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString expected;  // empty: anything but the wrong-code sentences
  };
  // The failures come from different requests: the first row fails at the code check, the others
  // pass it and fail at the sign-in that follows. The body of the 401 holds no text the client
  // reads, so the cubit's own sentence is expected, whereas a 500 must not blame the code.
  const Case cases[] = {
      {"wrong code", [] {}, QStringLiteral("کد تأیید نادرست است.")},
      // Pins the fault where a failed code sign-in could read as a wrong code or a lost connection.
      {"server failure at the sign-in", [&] { fault(QStringLiteral("/api/Account/signin"), 500); }, QString()},
      {"refused sign-in without a readable text", [&] { fault(QStringLiteral("/api/Account/signin"), 401, QJsonObject{{"error", "bad"}}); },
       QStringLiteral("شماره یا کد تأیید اشتباه است.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeCubit();
    holdNumber(kClinic);
    // A real code is requested before the fault is arranged, so that the check succeeds and the
    // sign-in is what fails.
    runTask(cubit->requestOtp());
    const QString code = sentCode(kClinic);
    published.clear();
    c.arrange();
    // Converted to std::string to compare the characters; comparing the two pointers would say
    // nothing about the text.
    runTask(cubit->submitOtp(c.what == std::string("wrong code") ? QStringLiteral("99999") : code));
    ASSERT_EQ(published.size(), 2);
    ASSERT_TRUE(published[1].is<auth_state::Error>());
    const QString message = published[1].message();
    // An empty expectation means the wording is open, and only the sentences that would mislead
    // the user are excluded.
    if (c.expected.isEmpty()) {
      EXPECT_NE(message, QStringLiteral("کد تأیید نادرست است."));
      EXPECT_NE(message, QStringLiteral("شماره یا کد تأیید اشتباه است."));
      EXPECT_NE(message, QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید."));
    } else {
      EXPECT_EQ(message, c.expected);
    }
    backend().clearFaults();
  }
}

// The page (and with it the holder and its API object) may go away while a code is checked: the
// rest of the check must not touch what went away.
TEST_F(AuthCubitTest, ACodeSignInOutlivesItsHolder) {
  holdNumber(kClinic);
  runTask(cubit->requestOtp());
  const QString code = sentCode(kClinic);
  FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/Account/CheckOtp");
  // Holds the reply back long enough for the cubit to be destroyed while the check is still
  // waiting.
  slow.delayMs = 200;
  backend().addFault(slow);
  // The task runs up to its first wait inside this call, so the check is under way before the
  // cubit goes.
  auto running = cubit->submitOtp(code);
  // Destroys the cubit together with its hold on the AuthApi, since makeCubit keeps no other
  // reference. The running coroutine must therefore keep alive what it still needs and notice that
  // its holder is gone.
  cubit.reset();
  runTask(std::move(running));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 1) << "the check went on to its sign-in";
  EXPECT_EQ(runTask(tokens_->readSession()).access, std::nullopt) << "a holder that is gone stores nothing";
}

TEST_F(AuthCubitTest, ResetWhileARequestRunsStillPublishesItsLateResultButAClosedHolderDoesNot) {
  FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/Account/userdetail");
  slow.delayMs = 200;
  backend().addFault(slow);
  auto running = cubit->submitMobile(kClinic);
  // reset publishes Initial at once but does not cancel the request, so the late answer still
  // moves the cubit on to NeedPassword, with the number held.
  cubit->reset();
  runTask(std::move(running));
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::initial(), AuthState::needPassword(kClinic)}));

  published.clear();
  slow.path = QStringLiteral("/api/Account/signin");
  backend().addFault(slow);
  // Possible only because the late result above left a number held. Loading is published inside
  // this call, before close().
  auto signingIn = cubit->submitPassword(QStringLiteral("brivel1234"));
  cubit->close();
  runTask(std::move(signingIn));
  // After close() the sign-in may finish, but neither success nor failure is published any more.
  EXPECT_EQ(published, (States{AuthState::loading()}));
}

TEST_F(AuthCubitTest, LoginWithTokensCompletesTheSignInAndPassesStorageFailuresOn) {
  // The tokens are obtained outside the cubit, so the states recorded below belong to
  // loginWithTokens alone.
  const SessionTokens session = signIn(QStringLiteral("seller"));
  runTask(cubit->loginWithTokens(AuthTokens(session.access, session.refresh)));
  EXPECT_EQ(published, (States{AuthState::loading(), AuthState::authenticated()}));
  EXPECT_EQ(runTask(tokens_->accessToken()), session.access);
  EXPECT_EQ(notificationStarts, 1);

  makeCubit();
  // A blank access token makes the call throw to its caller instead of publishing an error. The
  // cubit is left at Loading, so a caller has to handle the exception itself.
  EXPECT_THROW(runTask(cubit->loginWithTokens(AuthTokens(QStringLiteral("  "), QString()))), StateError);
  EXPECT_EQ(published, (States{AuthState::loading()}));
}

}  // namespace
}  // namespace brivel::test
