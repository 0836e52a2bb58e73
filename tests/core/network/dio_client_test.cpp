/*
 * Drives the HTTP client against a local back end and judges it by the error it ends with and by
 * the requests the back end logged. A typical test signs in, ages the access token or queues a
 * fault, sends a request, then counts attempts and reads headers. The client takes its session
 * from tokens_, so faults and clock changes must be in place before the request starts. Overlap
 * tests delay an answer and change the stored session meanwhile. The closing tests need no server
 * and only turn stored paths into addresses.
 */
#include "app/core/network/dio_client.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLoggingCategory>

#include <optional>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

const QString kClinics = QStringLiteral("/api/Provider/Clinic");
const QString kRenewal = QStringLiteral("/api/Account/refreshtoken");
// The two sentences go with the two values of kMarkerSessionExpired: true asks the user to sign in
// again, false to check the connection and retry.
const QString kExpired = QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.");
const QString kRenewalFailed = QStringLiteral("تمدید ورود انجام نشد؛ اتصال را بررسی و دوباره تلاش کنید.");

class DioClientTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The hook is a static member, so one set elsewhere in the same process would still be there
    // when this test starts.
    DioClient::actingForbiddenHook = nullptr;
  }
  // The 403 test's hook refers to a counter on that test's stack. It has to be gone before any
  // later request could call it.
  void TearDown() override { DioClient::actingForbiddenHook = nullptr; }

  // Moves the back end's clock and leaves the stored tokens alone, so the client learns of the
  // expiry only from a 401. Two hours outlast an access token but not the refresh token, which the
  // renewal tests still need.
  void expireAccessToken() { backend().advanceClock(std::chrono::hours(2)); }

  // The path is compared without regard to letter case, because one test sends the same path in
  // several spellings. The method must match exactly, so pass it in capitals.
  int countRequests(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  // The entries keep the order of the log; callers rely on it when they take sent[1] as the repeat
  // or last() as the newest request.
  QList<be::LoggedRequest> requestsTo(const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // times says how many matching requests are refused. One refusal lets the repeat after a renewal
  // through; two refuse the repeat as well.
  void failNext(const QString& method, const QString& path, int status, int times = 1) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    rule.times = times;
    backend().addFault(rule);
  }

  // Runs a request and hands back the error it must end with.
  template <typename Fetch>
  FriendlyDioException failureOf(Fetch fetch) {
    try {
      // fetch is held by value and so outlives the task. That matters for the coroutine lambdas
      // some tests pass: they read their captures from the lambda object while they run.
      runTask(fetch());
    } catch (const FriendlyDioException& error) {
      return error;
    }
    // Reached only when the request succeeded. The failure is recorded first; the throw then ends
    // the test, as there is no error to return. An exception of an unrelated type never gets here
    // but leaves through the catch above.
    ADD_FAILURE() << "the request did not fail with a FriendlyDioException";
    throw std::logic_error("no failure");
  }

};

// A coroutine that takes its parameters by reference, so the client and the path must live until
// the returned task has finished; the caller sees to that by running it to its end in one
// expression.
QCoro::Task<int> fetchAllAtOnce(HttpClient& client, const QString& path, int count) {
  std::vector<QCoro::Task<HttpResponse>> running;
  // A QCoro task starts running when it is created, so this loop has begun all requests before the
  // first one is awaited. Awaiting inside it would send them one after another and leave nothing
  // to share a renewal.
  for (int i = 0; i < count; ++i) running.push_back(client.get(path));
  int succeeded = 0;
  for (auto& task : running) {
    // A failed request throws here and ends the whole count, so a returned number means that none
    // of them failed.
    const HttpResponse response = co_await std::move(task);
    if (response.statusCode == 200) ++succeeded;
  }
  co_return succeeded;
}

// The parameter is the number of requests started together.
class DioClientRenewal : public DioClientTest, public ::testing::WithParamInterface<int> {};

TEST_P(DioClientRenewal, ConcurrentExpiredRequestsShareOneRenewalAndRepeatOnce) {
  const int count = GetParam();
  signInAs(QStringLiteral("clinic"));
  const QString oldAccess = *runTask(tokens_->accessToken());
  expireAccessToken();

  EXPECT_EQ(runTask(fetchAllAtOnce(client_->httpClient(), kClinics, count), std::chrono::seconds(60)), count);

  EXPECT_EQ(countRequests("POST", kRenewal), 1);
  const auto sent = requestsTo(kClinics);
  // With 3 requests the log holds 3 refused attempts and 3 repeats, 6 in all, and the single
  // renewal is counted apart because it has its own path.
  ASSERT_EQ(sent.size(), 2 * count) << "every request is sent once and repeated once";
  const QString newAccess = *runTask(tokens_->accessToken());
  EXPECT_NE(newAccess, oldAccess);
  // Exactly half of the entries may carry the new token: the repeats do, the first attempts went
  // out with the old one. For 100 requests that is 100 of 200.
  int withNewToken = 0;
  for (const auto& entry : sent)
    if (entry.header("Authorization") == (QStringLiteral("Bearer ") + newAccess).toUtf8()) ++withNewToken;
  EXPECT_EQ(withNewToken, count);
}

// With 100 requests, refusals can arrive before, during and after the renewal; the late ones must
// use its result instead of starting another.
INSTANTIATE_TEST_SUITE_P(Concurrency, DioClientRenewal, ::testing::Values(3, 100));

TEST_F(DioClientTest, ARepeatThatMeets401AgainEndsAsExpiredSession) {
  signInAs(QStringLiteral("clinic"));
  // One refusal for the first attempt and one for the repeat. The renewal in between has another
  // path and succeeds.
  failNext(QStringLiteral("GET"), kClinics, 401, 2);

  const FriendlyDioException error = failureOf([&] { return client_->httpClient().get(kClinics); });

  EXPECT_EQ(error.friendlyMessage(), kExpired);
  EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(true));
  EXPECT_EQ(countRequests("POST", kRenewal), 1);
  // There is no third attempt: a refused repeat ends the request, otherwise a server that keeps
  // answering 401 would keep it going forever.
  EXPECT_EQ(countRequests("GET", kClinics), 2);
}

TEST_F(DioClientTest, WithoutARefreshTokenNoRenewalIsTriedAndTheSessionIsExpired) {
  signInAs(QStringLiteral("clinic"), /*withRefresh=*/false);
  expireAccessToken();

  const FriendlyDioException error = failureOf([&] { return client_->httpClient().get(kClinics); });

  EXPECT_EQ(error.friendlyMessage(), kExpired);
  EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(true));
  // Without a refresh token there is nothing to send, so the request ends on its first 401.
  EXPECT_EQ(countRequests("POST", kRenewal), 0);
}

TEST_F(DioClientTest, AnUnreachableRenewalEndpointAsksToCheckTheConnection) {
  signInAs(QStringLiteral("clinic"));
  // The message matters because a readable text from the server wins over the built-in sentences,
  // and kRenewalFailed would then not be seen.
  failNext(QStringLiteral("GET"), kClinics, 401);  // a bare 401, without a message of the server's
  be::FaultRule drop;
  drop.method = QStringLiteral("POST");
  drop.path = kRenewal;
  drop.drop = true;
  drop.times = 10;  // the network stack may quietly resend once on a closed keep-alive connection
  backend().addFault(drop);

  const FriendlyDioException error = failureOf([&] { return client_->httpClient().get(kClinics); });

  EXPECT_EQ(error.friendlyMessage(), kRenewalFailed);
  // False, since a renewal without an answer doesn't show that the session has ended; the user may
  // try again with the same one.
  EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(false));
}

TEST_F(DioClientTest, SigningOutDuringARenewalKeepsTheRenewedPairOut) {
  signInAs(QStringLiteral("clinic"));
  expireAccessToken();
  be::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = kRenewal;
  // Keeps the renewal unanswered long enough for the sign-out to fall into the middle of it.
  slow.delayMs = 300;
  backend().addFault(slow);

  // The request is already running once the task exists; it is kept here unawaited while the test
  // changes the session.
  auto request = client_->httpClient().get(kClinics);
  // Waits until the renewal is on its way. Clearing the tokens earlier would leave no refresh
  // token to renew with, which is another case.
  ASSERT_TRUE(waitUntil([&] { return countRequests("POST", kRenewal) == 1; }));
  runTask(tokens_->clear());

  // failureOf wants something it can call to get a task, so the running one is moved into a small
  // coroutine. It can be called just once, as the task is gone afterwards.
  FriendlyDioException error = failureOf([&]() -> QCoro::Task<HttpResponse> { co_return co_await std::move(request); });
  EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(false));
  // The renewed pair arrives after the sign-out and must not be stored, or the user would be
  // signed in again.
  const SessionSnapshot after = runTask(tokens_->readSession());
  EXPECT_EQ(after.access, std::nullopt);
  EXPECT_EQ(after.refresh, std::nullopt);
}

// A refused renewal ends the session; one that a newer session overtook leaves it alone.
TEST_F(DioClientTest, ARefusedRenewalMarksTheSessionExpiredUnlessANewSessionOvertookIt) {
  struct Case {
    const char* what;
    int status;
    QJsonObject body;
    bool newSessionMeanwhile;
    // The value expected in kMarkerSessionExpired, not merely whether the marker is there.
    bool expired;
  };
  const QJsonObject refused{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("Invalid token")}};
  // A 200 whose body says isSuccess false counts as a refusal just like a 401. If another session
  // was stored meanwhile, the marker is false, because the refusal concerns the old session and
  // must not end the new one.
  const Case cases[] = {
      {"401", 401, refused, false, true},
      {"isSuccess false", 200, refused, false, true},
      {"401 after a new sign-in", 401, refused, true, false},
      {"isSuccess false after a new sign-in", 200, refused, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row counts requests from zero, so the reset comes first, and the sign-in after it.
    backend().reset();
    signInAs(QStringLiteral("clinic"));
    expireAccessToken();
    be::FaultRule rule = be::FaultRule::jsonBody(QStringLiteral("POST"), kRenewal, c.status, c.body);
    rule.delayMs = 300;
    backend().addFault(rule);

    auto request = client_->httpClient().get(kClinics);
    ASSERT_TRUE(waitUntil([&] { return countRequests("POST", kRenewal) == 1; }));
    if (c.newSessionMeanwhile) {
      // Another account signs in and its tokens are stored while the old renewal is still waiting
      // for its delayed answer.
      const test::SessionTokens other = signIn(QStringLiteral("seller"));
      runTask(tokens_->save(other.access, other.refresh));
    }
    const FriendlyDioException error = failureOf([&]() -> QCoro::Task<HttpResponse> { co_return co_await std::move(request); });
    // The status is that of the original request, also in the rows where the renewal itself was
    // answered with 200.
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(c.expired));
    EXPECT_EQ(countRequests("GET", kClinics), 1) << "no repeat";
  }
}

// A request of one account is never repeated with the token of the account that signed in after it.
TEST_F(DioClientTest, ARequestIsNeverRepeatedUnderTheNextAccount) {
  const QString readAll = QStringLiteral("/api/EndUser/notifications/read-all");
  struct Case {
    const char* what;
    QString slowPath;  // answered late, while the accounts change
    QByteArray slowMethod;
  };
  // The two moments in which the account can change: before the client has seen the 401, and after
  // it has asked for new tokens. In both, the token in store at the end belongs to somebody else.
  const Case cases[] = {
      {"while the first attempt waits for its answer", readAll, "POST"},
      {"while the renewal runs", kRenewal, "POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend().reset();
    signInAs(QStringLiteral("multi"));
    expireAccessToken();
    be::FaultRule slow;
    slow.method = QString::fromLatin1(c.slowMethod);
    slow.path = c.slowPath;
    slow.delayMs = 400;
    backend().addFault(slow);

    auto request = client_->httpClient().post(readAll, QJsonValue(QJsonObject{}));
    // The slow request has reached the back end but is not answered yet, so the change of account
    // below falls into the wait.
    ASSERT_TRUE(waitUntil([&] { return countRequests(c.slowMethod, c.slowPath) == 1; }));
    runTask(tokens_->clear());
    const test::SessionTokens next = signIn(QStringLiteral("seller"));
    runTask(tokens_->save(next.access, next.refresh));

    const FriendlyDioException error = failureOf([&]() -> QCoro::Task<HttpResponse> { co_return co_await std::move(request); });
    EXPECT_EQ(error.statusCode(), 401);
    // The stored session is the next account's and is still good, so this failure must not report
    // it as expired.
    EXPECT_EQ(error.request().extras.value(kMarkerSessionExpired), QVariant(false));
    for (const auto& sent : requestsTo(readAll))
      EXPECT_NE(sent.header("Authorization"), ("Bearer " + next.access).toUtf8()) << "sent with the next account's token";
    // Only the first attempt was sent. The token check above could miss a repeat sent with some
    // other token, but this count would not.
    EXPECT_EQ(countRequests("POST", readAll), 1);
  }
}

TEST_F(DioClientTest, A401FromSignInInAnyLetterCaseIsNeverRenewed) {
  // Signed in on purpose: there is a refresh token to use, so the zero renewals counted at the end
  // come from the path and not from a lack of tokens.
  signInAs(QStringLiteral("clinic"));
  for (const QString& path : {QStringLiteral("/api/Account/signin"), QStringLiteral("/API/ACCOUNT/SIGNIN"),
                             QStringLiteral("/api/account/SignIn")}) {
    SCOPED_TRACE(path.toStdString());
    failNext(QStringLiteral("POST"), path, 401);
    const FriendlyDioException error = failureOf([&] {
      return client_->httpClient().post(path, QJsonValue(QJsonObject{{QStringLiteral("mobile"), QStringLiteral("09120000000")},
                                                                      {QStringLiteral("password"), QStringLiteral("wrong")}}));
    });
    EXPECT_EQ(error.statusCode(), 401);
    // The marker is absent, neither true nor false: a 401 here is about the credentials typed in,
    // and says nothing about the stored session.
    EXPECT_FALSE(error.request().extras.contains(kMarkerSessionExpired));
  }
  EXPECT_EQ(countRequests("POST", kRenewal), 0);
}

TEST_F(DioClientTest, AMultipartUploadThatMeets401IsRepeatedWithItsBodyIntact) {
  QList<QByteArray> received;
  // The route records what it was given, so the file can be compared byte by byte, and it returns
  // the note to show that the text field arrived as well.
  backend().router(be::Origin::Api).post(QStringLiteral("/api/Test/Upload"), [&](be::RouteContext& ctx) {
    const auto* file = ctx.formPart(QStringLiteral("PictureFile"));
    const auto* note = ctx.formPart(QStringLiteral("note"));
    received.append(file ? file->data : QByteArray("<missing>"));
    return be::HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true},
                                                   {QStringLiteral("data"), note ? QString::fromUtf8(note->data) : QString()}});
  });
  signInAs(QStringLiteral("clinic"));
  failNext(QStringLiteral("POST"), QStringLiteral("/api/Test/Upload"), 401);

  QByteArray picture(200000, '\0');
  // The bytes run 0, 31, 62 up to 248, then 28, and the pattern repeats only after 251 bytes. As
  // 251 is prime, the pattern never lines up with blocks of a power of two, so a lost or shifted
  // block shows up in the comparison. Zero bytes are among them.
  for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 31 % 251);
  MultipartForm form;
  form.addField(QStringLiteral("note"), QStringLiteral("یادداشت"));
  form.addFile(QStringLiteral("PictureFile"), QStringLiteral("عکس.png"), picture, QStringLiteral("image/png"));

  const HttpResponse response = runTask(client_->httpClient().post(QStringLiteral("/api/Test/Upload"), form));

  EXPECT_EQ(response.data.toObject().value(QStringLiteral("data")).toString(), QStringLiteral("یادداشت"));
  ASSERT_EQ(received.size(), 1) << "the first attempt was refused before the route ran";
  EXPECT_EQ(received.first(), picture);
  const auto sent = requestsTo(QStringLiteral("/api/Test/Upload"));
  // Two sends against one call of the route: the queued 401 took the first.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_TRUE(sent[1].body.contains(picture)) << "the repeat carries the whole file again";
}

TEST_F(DioClientTest, TheActingHeaderGoesOnlyToProviderAndSellerPathsWhileActing) {
  signInAs(QStringLiteral("admin"));
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 7}}));
  struct Case {
    QString path;
    bool carries;
  };
  // The second path shows that letter case doesn't matter, the last that the prefix has to end at
  // a slash: /api/ProviderX/y is not a provider path.
  for (const Case& c : {Case{QStringLiteral("/api/Provider/Clinic"), true}, Case{QStringLiteral("/api/provider/x"), true},
                        Case{QStringLiteral("/api/Seller/ProductItem"), true}, Case{QStringLiteral("/api/EndUser/notifications"), false},
                        Case{QStringLiteral("/api/ProviderX/y"), false}}) {
    try {
      // How the request ends is of no interest here, so an HttpError is swallowed; what counts is
      // the header in the log.
      runTask(client_->httpClient().get(c.path));
    } catch (const HttpError&) {
    }
    const auto sent = requestsTo(c.path);
    ASSERT_FALSE(sent.isEmpty()) << c.path.toStdString();
    // A header that was not sent reads as an empty array.
    EXPECT_EQ(sent.last().header("X-Provider-Id"), c.carries ? QByteArray("7") : QByteArray()) << c.path.toStdString();
  }
  acting_.exit();
  // Without clearing, last() could find an earlier entry that rightly carried the header.
  backend().clearRequestLog();
  try {
    runTask(client_->httpClient().get(kClinics));
  } catch (const HttpError&) {
  }
  EXPECT_EQ(requestsTo(kClinics).last().header("X-Provider-Id"), QByteArray());
}

TEST_F(DioClientTest, A403WhileActingStartsTheMembershipRefreshOncePerRefusedRequest) {
  signInAs(QStringLiteral("admin"));
  int refreshes = 0;
  DioClient::actingForbiddenHook = [&] { ++refreshes; };
  // This refusal is queued by hand, and on a path that gets no acting header.
  failNext(QStringLiteral("GET"), QStringLiteral("/api/EndUser/Profile"), 403);
  (void)failureOf([&] { return client_->httpClient().get(QStringLiteral("/api/EndUser/Profile")); });
  EXPECT_EQ(refreshes, 0) << "a request without the acting header is no acting refusal";

  // No fault is queued for this part: the back end itself refuses this provider id to the
  // signed-in account, with a text of its own.
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 987654}}));
  for (int i = 0; i < 2; ++i) {
    const FriendlyDioException error = failureOf([&] { return client_->httpClient().get(kClinics); });
    EXPECT_EQ(error.statusCode(), 403);
    EXPECT_EQ(error.friendlyMessage(), QStringLiteral("دسترسی شما به این پنل قطع شده است.")) << "the server's readable text";
  }
  // One call for each refused request: the two are neither merged into one nor counted double.
  EXPECT_EQ(refreshes, 2);
}

TEST_F(DioClientTest, ARequestWithoutAStoredSessionCarriesNoAuthorizationAtAll) {
  try {
    runTask(client_->httpClient().get(kClinics));
  } catch (const HttpError&) {
  }
  const auto sent = requestsTo(kClinics);
  // A single entry: with no session stored, the refusal leads to no repeat.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent.first().header("Authorization").isEmpty());
  EXPECT_EQ(sent.first().header("Accept-Language"), QByteArray("fa"));
}

TEST_F(DioClientTest, TheSelectedStoreTravelsAsStoreId) {
  signInAs(QStringLiteral("seller"));
  // Takes effect on the client already in use, from its next request on; a null string takes the
  // header away again.
  client_->setStoreId(QStringLiteral("42"));
  runTask(client_->httpClient().get(kClinics));
  EXPECT_EQ(requestsTo(kClinics).last().header("StoreId"), QByteArray("42"));
  client_->setStoreId(QString());
  runTask(client_->httpClient().get(kClinics));
  EXPECT_EQ(requestsTo(kClinics).last().header("StoreId"), QByteArray());
}

// Requests started together, as a sheet starts its reads, and all of them still waiting for the
// session: idle comes only once each has been sent and answered, so a page closed on idle has not
// dropped one on its way.
TEST_F(DioClientTest, RequestsStillReadingTheSessionAreActivityUntilAnswered) {
  signInAs(QStringLiteral("clinic"));
  std::vector<QCoro::Task<HttpResponse>> running;
  for (int i = 0; i < 3; ++i) running.push_back(client_->httpClient().get(kClinics));
  // Asked right after the start, before the test has waited for anything, so the requests must
  // count as activity from the moment they are made and not from when they are sent.
  EXPECT_FALSE(Activity::instance().isIdle());
  ASSERT_TRUE(waitUntil([] { return Activity::instance().isIdle(); }));
  EXPECT_EQ(requestsTo(kClinics).size(), 3);
  // The answers have arrived by now; this only collects them and would throw for one that failed.
  for (auto& task : running) EXPECT_EQ(runTask(std::move(task)).statusCode, 200);
}

// Two clients over one session store, their requests started together so that their session reads
// run as one: the client freed meanwhile ends only its own request (as abandoned, never sent),
// whether it asked first or second, and the other's request goes out and is answered.
TEST_F(DioClientTest, AClientFreedWhileItsRequestWaitsForTheSessionEndsOnlyThatRequest) {
  signInAs(QStringLiteral("clinic"));
  for (const bool freedAskedFirst : {true, false}) {
    SCOPED_TRACE(freedAskedFirst ? "the freed client asked first" : "the freed client asked second");
    backend().clearRequestLog();
    auto freed = std::make_unique<DioClient>(backend().apiUrl(), *tokens_, acting_);
    // Creating a task starts its request, so the optionals are declared empty and filled in the
    // order the row asks for.
    std::optional<QCoro::Task<HttpResponse>> dropped, kept;
    if (freedAskedFirst) dropped.emplace(freed->httpClient().get(kClinics));
    kept.emplace(client_->httpClient().get(kClinics));
    if (!freedAskedFirst) dropped.emplace(freed->httpClient().get(kClinics));
    // Freed before the test waits for anything, while both requests still wait for the session.
    freed.reset();
    try {
      runTask(std::move(*dropped));
      ADD_FAILURE() << "the freed client's request was answered";
    } catch (const HttpError& error) {
      // The dropped request must end with an error of its own; if it never ended, the code
      // awaiting it would hang.
      EXPECT_EQ(error.type(), HttpErrorType::Cancel);
    }
    EXPECT_EQ(runTask(std::move(*kept)).statusCode, 200);
    // The one entry is the kept request's.
    EXPECT_EQ(requestsTo(kClinics).size(), 1);
  }
}

TEST_F(DioClientTest, AnUnreadableStoredSessionEndsTheRequestBeforeItIsSent) {
  // Only the next read of the session key fails. No sign-in is needed, as the request must stop
  // before it learns whether a session exists.
  store_.failNext(test::FakeSecureStore::Op::Read, QString::fromLatin1(TokenStorage::kSessionKey));
  try {
    runTask(client_->httpClient().get(kClinics));
    FAIL() << "the request went through";
  } catch (const FriendlyDioException&) {
    FAIL() << "the storage failure is not wrapped";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.request().extras.value(kMarkerStorageFailure), QVariant(true));
    // std::current_exception gives this error only inside its handler, so the sentence is checked
    // here and not after the block.
    EXPECT_EQ(errorText(std::current_exception()), QStringLiteral("خواندن نشست ذخیره\u200cشده انجام نشد؛ دوباره تلاش کنید."));
  }
  EXPECT_TRUE(requestsTo(kClinics).isEmpty());
}

// Every line the client side writes while signing in, renewing, failing an upload and reporting a
// failure: none holds the password, a token or the one-time code, whatever the server echoes.
QStringList* capturedLines = nullptr;
// Qt takes a plain function pointer as handler, which can carry no data, so the list is reached
// through capturedLines. While that is null, lines are dropped. The category may be null too and
// is then read as empty text.
void captureLine(QtMsgType, const QMessageLogContext& context, const QString& message) {
  // The stand-in back end logs the codes it sends on purpose; it is not the client.
  if (capturedLines && !QByteArray(context.category ? context.category : "").startsWith("brivel.backend") &&
      !message.startsWith(QLatin1String("brivel_dev_backend")))
    capturedLines->append(message);
}

TEST_F(DioClientTest, NoLogLineOrReportHoldsACredential) {
  QStringList lines;
  capturedLines = &lines;
  // Turns on debug lines in all categories, so that normally silent ones are checked too, except
  // for Qt's own. The later rule wins where both match, so their order matters.
  QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
  const QtMessageHandler previous = qInstallMessageHandler(&captureLine);
  const test::SeedAccount account = seedAccount(QStringLiteral("clinic"));
  // Grows as the test obtains tokens and a code. The comparison comes at the very end, so early
  // lines are also searched for credentials that turned up later.
  QStringList secrets{account.password};
  QStringList reports;

  // Returns nothing when the request succeeds, so the caller's ASSERT_TRUE stops the test if a
  // queued refusal wasn't met.
  auto failureOfRequest = [&](const QString& path, const QJsonObject& body) -> std::optional<HttpError> {
    try {
      runTask(client_->httpClient().post(path, QJsonValue(body)));
    } catch (const HttpError& error) {
      return error;
    }
    return std::nullopt;
  };
  // Queues one plain-text answer, so that the reports also have to hide credentials outside of
  // JSON.
  auto echo = [&](const QString& method, const QString& path, int status, const QString& text) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    rule.body = text.toUtf8();
    rule.contentType = "text/plain";
    backend().addFault(rule);
  };

  // Sign-in with the password, then with a one-time code.
  const HttpResponse signedIn = runTask(client_->httpClient().post(
      QStringLiteral("/api/Account/signin"),
      QJsonValue(QJsonObject{{QStringLiteral("mobile"), account.mobile}, {QStringLiteral("password"), account.password}})));
  const auto pair = parseSessionTokens(signedIn.data);
  ASSERT_TRUE(pair && pair->refresh);
  secrets << *pair->access << *pair->refresh;
  runTask(tokens_->save(*pair->access, pair->refresh));
  runTask(client_->httpClient().post(QStringLiteral("/api/Account/otp"), QJsonValue(QJsonObject{{QStringLiteral("mobile"), account.mobile}})));
  // The code is fetched with the fixture's sendJson instead of the client, since it is needed here
  // only to know what to search for.
  const QString code = sendJson("GET", api(QStringLiteral("/__control/otp?mobile=") + account.mobile))
                           .json().value(QStringLiteral("data")).toObject().value(QStringLiteral("code")).toString();
  ASSERT_FALSE(code.isEmpty());
  secrets << code;
  // A refusal that echoes what it was sent, as text and as JSON under unusual key spellings.
  echo(QStringLiteral("POST"), QStringLiteral("/api/Account/signin"), 401,
       QStringLiteral("refused mobile=%1 code=%2 password: %3 Bearer %4").arg(account.mobile, code, account.password, *pair->access));
  const auto refused = failureOfRequest(QStringLiteral("/api/Account/signin"),
                                        QJsonObject{{QStringLiteral("mobile"), account.mobile}, {QStringLiteral("code"), code}});
  ASSERT_TRUE(refused);
  reports << ApiFailure::fromDio(*refused).report();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Account/signin"), 400,
                                             QJsonObject{{QStringLiteral("authToken"), *pair->access},
                                                         {QStringLiteral("idToken"), *pair->refresh},
                                                         {QStringLiteral("access-token"), *pair->access},
                                                         {QStringLiteral("otp_Code"), code}}));
  const auto echoedJson = failureOfRequest(QStringLiteral("/api/Account/signin"), QJsonObject{});
  ASSERT_TRUE(echoedJson);
  reports << ApiFailure::fromDio(*echoedJson).report();

  // A renewal.
  expireAccessToken();
  runTask(client_->httpClient().get(kClinics));
  // Read after the renewal, so this is the new pair. The first pair stays in secrets, because
  // neither may show up.
  const SessionSnapshot renewed = runTask(tokens_->readSession());
  secrets << *renewed.access << *renewed.refresh;

  // An upload whose refusal echoes the session.
  echo(QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"), 500,
       QStringLiteral("upload refused for token=%1 refresh_token=%2").arg(*renewed.access, *renewed.refresh));
  MultipartForm form;
  form.addFile(QStringLiteral("PictureFile"), QStringLiteral("a.png"), QByteArray(100, 'p'), QStringLiteral("image/png"));
  try {
    runTask(client_->httpClient().post(QStringLiteral("/api/PictureUpload"), form));
    ADD_FAILURE() << "the upload went through";
  } catch (const HttpError& error) {
    // Building this failure also writes the log line that the check on lines below waits for.
    reports << pictureUploadFailure(error).report();
  }

  // The previous handler is put back before capturedLines is cleared, and both happen before lines
  // goes out of scope.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  capturedLines = nullptr;
  // With no line captured, the search below would pass for the log without having looked at
  // anything.
  ASSERT_FALSE(lines.isEmpty()) << "the upload failure writes a line";
  for (const QString& text : lines + reports)
    for (const QString& secret : secrets) EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}

TEST(DioClientFileUrl, TurnsStoredPathsIntoFileHostAddresses) {
  const QUrl base(QStringLiteral("https://file.example"));
  struct Case {
    QString path;
    std::optional<QString> url;
  };
  const QList<Case> cases = {
      {QStringLiteral("pics/a.png"), QStringLiteral("https://file.example/pics/a.png")},
      {QStringLiteral("///files//pics/a.png"), QStringLiteral("https://file.example/pics/a.png")},
      {QStringLiteral("  /files/pics/a.png "), QStringLiteral("https://file.example/pics/a.png")},
      {QStringLiteral("   "), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral(" https://cdn.example/x.png "), QStringLiteral("https://cdn.example/x.png")},
      {QStringLiteral("http://cdn.example/x.png"), QStringLiteral("http://cdn.example/x.png")},
      // A server-sent address of any other scheme never reaches the image loaders.
      {QStringLiteral("file:///etc/passwd"), std::nullopt},
      {QStringLiteral("javascript:alert(1)"), std::nullopt},
      // A colon after the first slash names no scheme: still a stored path.
      {QStringLiteral("pics/a:1.png"), QStringLiteral("https://file.example/pics/a:1.png")},
      {QStringLiteral("C:/pics/a.png"), std::nullopt},
      // White space as QString::trimmed takes it, Latin-1's no-break space too; "files/" once.
      {QStringLiteral("\t\u00A0pics/a.png\n\u0085"), QStringLiteral("https://file.example/pics/a.png")},
      {QStringLiteral("\u00A0 \r"), std::nullopt},
      {QStringLiteral("files/files/a.png"), QStringLiteral("https://file.example/files/a.png")},
      {QStringLiteral("FILES/a.png"), QStringLiteral("https://file.example/FILES/a.png")},
      {QStringLiteral("files"), QStringLiteral("https://file.example/files")},
      {QStringLiteral("/"), QStringLiteral("https://file.example/")},
      {QStringLiteral("pics/\u00E9t\u00E9 a.png"), QStringLiteral("https://file.example/pics/\u00E9t\u00E9 a.png")},
      {QStringLiteral(" HTTPS://cdn.example/x.png"), QStringLiteral("HTTPS://cdn.example/x.png")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DioClient::fileUrl(c.path, base), c.url) << c.path.toStdString();
    // The same path as Latin-1 bytes (a reply's ASCII ones among them).
    const QByteArray ascii = c.path.toLatin1();
    // Both overloads must agree. The table stays within Latin-1, é and the no-break space
    // included, so the conversion to bytes loses nothing.
    EXPECT_EQ(DioClient::fileUrl(QLatin1StringView(ascii), base), c.url) << c.path.toStdString();
  }
}

// The app's own host keeps the addresses a list asks for again: paths asked for in turn, more
// than are kept, of one length differing in one byte (first, middle, last) or only in their
// middles, refused and long ones among them, each time give the address the text path gives.
TEST(DioClientFileUrl, AddressesAskedForAgainAreTheSame) {
  QList<QByteArray> paths;
  // Position 3 is where 1000 begins, so this gives /p/1000.png to /p/1011.png: twelve paths of 11
  // bytes that differ only in their digits.
  for (int i = 0; i < 12; ++i) paths << QByteArrayLiteral("/p/1000.png").replace(3, 4, QByteArray::number(1000 + i));
  // The same first and last eight bytes, another middle.
  for (const char c : {'a', 'b', 'c'}) paths << "/StaticFile/" + QByteArray(4, c) + "/pet.png";
  // Near misses of /p/1000.png: another second byte, another last byte, a trailing blank, a
  // "files/" in front, a refused scheme. The full address and the very short, long, blank and
  // empty paths cover the other outcomes.
  paths << "/q/1000.png" << "/p/1000.pnh" << "/p/1000.png " << "files/p/1000.png" << "file:/p/1000.png" << "https://cdn.example/a.png"
        << "a" << "ab" << "abcdefgh" << "abcdefgi" << QByteArray(97, 'x') << QByteArray(96, 'x') << "  " << "";
  // The 29 paths are asked for once in each of the first two rounds and twice in the third, 116
  // comparisons in all. The text overload gives the expected value each time, so an address kept
  // for one path and returned for another fails at once.
  for (int round = 0; round < 3; ++round) {
    for (qsizetype i = 0; i < paths.size(); ++i) {
      // Forwards, then backwards, then each twice: the kept ones are asked for in other orders.
      const QByteArray& path = round == 1 ? paths[paths.size() - 1 - i] : paths[i];
      for (int again = 0; again < (round == 2 ? 2 : 1); ++again)
        ASSERT_EQ(DioClient::fileUrl(QLatin1StringView(path)), DioClient::fileUrl(QString::fromLatin1(path))) << path.toStdString();
    }
  }
}

}  // namespace
}  // namespace brivel
