#include "app/core/network/http/http_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/state_error.h"
#include "app/core/network/http/body_bytes.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_connections.h"
#include "app/core/platform/activity.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

const QString kWrite = QStringLiteral("/api/Test/Write");
const QString kBody = QStringLiteral("/api/Test/Body");
const QString kNoAnswer = QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.");

// Test routes that count what they stored, registered once per suite (the back end outlives
// each test and keeps its routes).
class HttpTransportTest : public test::DioClientFixture {
 protected:
  static void SetUpTestSuite() {
    DioClientFixture::SetUpTestSuite();
    be::Router& api = backend().router(be::Origin::Api);
    for (const QByteArray method : {"POST", "PUT", "PATCH", "DELETE"}) {
      api.add(method, kWrite, [method](be::RouteContext& ctx) {
        stored()[method] += 1;
        lastBody() = ctx.request().body;
        return be::HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true}});
      }, be::Access::Public);
    }
    api.get(kWrite, [](be::RouteContext&) { return be::HttpResponse::json(200, QJsonObject{}); }, be::Access::Public);
    api.get(kBody, [](be::RouteContext&) { return be::HttpResponse::bytes(200, body(), "application/json"); }, be::Access::Public);
  }
  void SetUp() override {
    DioClientFixture::SetUp();
    stored().clear();
    lastBody().clear();
  }

  static QMap<QByteArray, int>& stored() {
    static QMap<QByteArray, int> counts;
    return counts;
  }
  // What kBody answers.
  static QByteArray& body() {
    static QByteArray bytes;
    return bytes;
  }
  static QByteArray& lastBody() {
    static QByteArray body;
    return body;
  }
  int arrivals(const QByteArray& method) const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path == kWrite) ++n;
    return n;
  }
};

// A reply's body as its callers read it: JSON as JSON (a bare scalar too), anything else as its
// text, nothing as null. A long body, decoded off the UI thread, reads as a short one.
TEST_F(HttpTransportTest, ABodyReadsAsJsonElseAsItsText) {
  QJsonArray rows;
  for (int i = 0; i < 2000; ++i) rows.append(QJsonObject{{"id", i}, {"name", QStringLiteral("ردیف %1").arg(i)}, {"price", 1.5 * i}});
  const QByteArray longList = QJsonDocument(rows).toJson(QJsonDocument::Compact);
  ASSERT_GT(longList.size(), 64 * 1024);
  const auto text = [](const QByteArray& bytes) { return QJsonValue(QString::fromUtf8(bytes)); };
  const struct {
    QByteArray body;
    QJsonValue data;
  } cases[] = {
      {R"({"a":1})", QJsonObject{{"a", 1}}},
      {" \n[1,\"x\"] ", QJsonArray{1, QStringLiteral("x")}},
      {"5", 5},
      {R"( "x" )", QStringLiteral("x")},
      {"true", true},
      {"null", QJsonValue::Null},
      {"", QJsonValue()},
      {"  ", QJsonValue()},
      {R"({"a":1} x)", text(R"({"a":1} x)")},
      {R"({"a":1},{"b":2})", text(R"({"a":1},{"b":2})")},
      {R"([1,2)", text(R"([1,2)")},
      {"خطای سرور", QStringLiteral("خطای سرور")},
      {longList, rows},
      {"  " + longList + "\n", rows},
      {longList + ",1", text(longList + ",1")},
      {longList.chopped(1), text(longList.chopped(1))},
  };
  for (const auto& c : cases) {
    body() = c.body;
    const HttpResponse response = runTask(http().get(kBody));
    EXPECT_EQ(response.rawBody, c.body);
    EXPECT_EQ(response.data, c.data) << c.body.left(60).toStdString();
  }

  // A caller that reads the bytes gets a success undecoded, and a failure decoded all the same.
  HttpRequestOptions bytesOnly;
  bytesOnly.path = kBody;
  readBodyBytesOnly(bytesOnly);
  body() = R"({"a":1})";
  const HttpResponse undecoded = runTask(http().fetch(bytesOnly));
  EXPECT_TRUE(undecoded.data.isUndefined());
  EXPECT_EQ(undecoded.rawBody, body());
  backend().addFault(be::FaultRule::jsonBody("GET", kBody, 502, QJsonObject{{"message", QStringLiteral("سرور در دسترس نیست")}}));
  std::optional<HttpResponse> failed;
  try {
    runTask(http().fetch(bytesOnly));
  } catch (const HttpError& error) {
    failed = error.response();
  }
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->data.toObject().value(QStringLiteral("message")).toString(), QStringLiteral("سرور در دسترس نیست"));
}

TEST_F(HttpTransportTest, AWriteWhoseAnswerIsLostAfterItWasStoredIsSentOnce) {
  MultipartForm form;
  form.addField(QStringLiteral("note"), QStringLiteral("یادداشت"));
  form.addFile(QStringLiteral("PictureFile"), QStringLiteral("a.png"), QByteArray(50000, 'p'), QStringLiteral("image/png"));
  struct Case {
    QString method;
    RequestBody body;
  };
  const QList<Case> cases = {
      {QStringLiteral("POST"), QJsonValue(QJsonObject{{QStringLiteral("amount"), 1000}})},
      {QStringLiteral("PUT"), QJsonValue(QJsonObject{{QStringLiteral("status"), 2}})},
      {QStringLiteral("PATCH"), RawBody{"x=1", QStringLiteral("text/plain")}},
      {QStringLiteral("DELETE"), std::monostate{}},
      {QStringLiteral("POST"), form},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method.toStdString() + " body " + std::to_string(c.body.index()));
    stored().clear();
    backend().clearRequestLog();
    // A kept-alive connection first: that is the one the network stack would quietly reopen.
    runTask(http().get(kWrite));
    be::FaultRule lost;
    lost.method = c.method;
    lost.path = kWrite;
    lost.drop = true;
    lost.afterServe = true;
    lost.times = 5;  // a resend would be stored and dropped again, and counted below
    backend().addFault(lost);

    HttpRequestOptions options;
    options.method = c.method;
    options.path = kWrite;
    options.body = c.body;
    try {
      runTask(http().fetch(options));
      ADD_FAILURE() << "a dropped answer came back as success";
    } catch (const FriendlyDioException& error) {
      EXPECT_FALSE(error.response().has_value());
      // Its own kind: the write went out, so the server may hold it.
      EXPECT_EQ(error.type(), HttpErrorType::AnswerLost);
      EXPECT_EQ(error.friendlyMessage(), kAnswerLostSentence);
      EXPECT_TRUE(writeOutcomeUnknown(std::make_exception_ptr(error)));
    }
    backend().clearFaults();
    EXPECT_EQ(arrivals(c.method.toLatin1()), 1);
    EXPECT_EQ(stored().value(c.method.toLatin1()), 1);
  }
}

// Passes every request on unchanged and keeps, per method, whether it allowed HTTP/2.
class RecordingManager : public QNetworkAccessManager {
 public:
  QMap<QByteArray, bool> http2Allowed;

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
    const QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    // Unset means Qt's default, which allows HTTP/2.
    http2Allowed[verb] = request.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool();
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  }
};

// The one-shot body's refusal to resend was shown over HTTP/1.1: every write keeps to it, also
// over an HTTPS server that offers HTTP/2. Reads keep Qt's default.
TEST_F(HttpTransportTest, WritesAreSentOverHttp11AndReadsKeepTheDefault) {
  MultipartForm form;
  form.addField(QStringLiteral("note"), QStringLiteral("یادداشت"));
  struct Case {
    QByteArray method;
    RequestBody body;
    bool http2Allowed;
  };
  const QList<Case> cases = {
      {"POST", QJsonValue(QJsonObject{{QStringLiteral("amount"), 1000}}), false},
      {"PUT", RawBody{"x=1", QStringLiteral("text/plain")}, false},
      {"PATCH", QJsonValue(QJsonObject{}), false},
      {"DELETE", std::monostate{}, false},
      {"POST", form, false},
      {"GET", std::monostate{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method.toStdString() + " body " + std::to_string(c.body.index()));
    RecordingManager manager;
    HttpClient client(HttpClientConfig{backend().apiUrl(), {}, {}, {}, {}}, &manager);
    HttpRequestOptions options;
    options.method = QString::fromLatin1(c.method);
    options.path = kWrite;
    options.body = c.body;
    EXPECT_EQ(runTask(client.fetch(options)).statusCode, 200);
    ASSERT_TRUE(manager.http2Allowed.contains(c.method));
    EXPECT_EQ(manager.http2Allowed.value(c.method), c.http2Allowed);
  }
}

TEST_F(HttpTransportTest, AFormBodyArrivesWhole) {
  QByteArray picture(120000, '\0');
  for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 37 % 253);
  MultipartForm form;
  form.addField(QStringLiteral("title"), QStringLiteral("گربه \"ملوس\""));
  form.addFile(QStringLiteral("PictureFile"), QStringLiteral("عکس.png"), picture, QStringLiteral("image/png"));
  form.addFile(QStringLiteral("Raw"), QStringLiteral("b.bin"), QByteArray("--brivel-\r\n"), QString());

  backend().router(be::Origin::Api).post(QStringLiteral("/api/Test/Form"), [](be::RouteContext& ctx) {
    const auto* title = ctx.formPart(QStringLiteral("title"));
    const auto* file = ctx.formPart(QStringLiteral("PictureFile"));
    const auto* raw = ctx.formPart(QStringLiteral("Raw"));
    return be::HttpResponse::json(200, QJsonObject{
        {QStringLiteral("title"), title ? QString::fromUtf8(title->data) : QString()},
        {QStringLiteral("fileName"), file ? file->fileName : QString()},
        {QStringLiteral("type"), file ? QString::fromUtf8(file->contentType) : QString()},
        {QStringLiteral("size"), file ? int(file->data.size()) : -1},
        {QStringLiteral("hash"), file ? QString::number(qHash(file->data)) : QString()},
        {QStringLiteral("raw"), raw ? QString::fromLatin1(raw->data) : QString()},
        {QStringLiteral("rawType"), raw ? QString::fromUtf8(raw->contentType) : QStringLiteral("<none>")}});
  }, be::Access::Public);

  const QJsonObject got = runTask(http().post(QStringLiteral("/api/Test/Form"), form)).data.toObject();
  EXPECT_EQ(got.value(QStringLiteral("title")).toString(), QStringLiteral("گربه \"ملوس\""));
  EXPECT_EQ(got.value(QStringLiteral("fileName")).toString(), QStringLiteral("عکس.png"));
  EXPECT_EQ(got.value(QStringLiteral("type")).toString(), QStringLiteral("image/png"));
  EXPECT_EQ(got.value(QStringLiteral("size")).toInt(), picture.size());
  EXPECT_EQ(got.value(QStringLiteral("hash")).toString(), QString::number(qHash(picture)));
  EXPECT_EQ(got.value(QStringLiteral("raw")).toString(), QStringLiteral("--brivel-\r\n"));
  EXPECT_EQ(got.value(QStringLiteral("rawType")).toString(), QString());
}

// The main client has connect and receive limits of 20 s and no send limit: a body that takes
// longer to go out must still arrive. On loopback the kernel takes in about 3 MiB at once, so the
// body is large enough for the client to be still sending when 20 s are over.
TEST_F(HttpTransportTest, AnUploadLongerThanTheTimeLimitsCompletes) {
  be::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = kWrite;
  slow.readKiBps = 512;
  backend().addFault(slow);
  const QByteArray body(11 * 1024 * 1024, 'u');
  qint64 lastDone = 0;
  qint64 lastTotal = 0;
  HttpRequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = kWrite;
  options.body = RawBody{body, QStringLiteral("application/octet-stream")};
  options.onSendProgress = [&](qint64 done, qint64 total) {
    lastDone = done;
    lastTotal = total;
  };
  QElapsedTimer clock;
  clock.start();

  const HttpResponse response = runTask(http().fetch(options), std::chrono::seconds(60));

  EXPECT_EQ(response.statusCode, 200);
  EXPECT_GT(clock.elapsed(), 21000) << "the body was read faster than ordered";
  EXPECT_EQ(lastBody(), body);
  EXPECT_EQ(lastDone, body.size());
  EXPECT_EQ(lastTotal, body.size());
  EXPECT_EQ(arrivals("POST"), 1);
}

TEST_F(HttpTransportTest, ACancelAfterTheAnswerTouchesNothingOfTheFinishedRequest) {
  auto token = std::make_shared<CancelToken>();
  HttpRequestOptions options;
  options.path = kWrite;
  options.cancelToken = token;
  // Runs inside the reply's finished signal, before the reply is released.
  auto cancelRightAfter = [&]() -> QCoro::Task<int> {
    const HttpResponse response = co_await http().fetch(options);
    token->cancel();
    co_return response.statusCode;
  };
  EXPECT_EQ(runTask(cancelRightAfter()), 200);
  EXPECT_TRUE(token->isCancelled());
}

// Counts the error steps it sees; with `hold`, its request step waits until the test opens it.
class HeldStepInterceptor : public HttpInterceptor {
 public:
  explicit HeldStepInterceptor(bool hold) : hold_(hold) {}

  // Awaited by value (QCoro copies awaiters), so it keeps the handle elsewhere.
  struct Gate {
    std::coroutine_handle<>* slot;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { *slot = h; }
    void await_resume() const noexcept {}
  };

  QCoro::Task<HttpRequestOptions> onRequest(HttpRequestOptions options) override {
    if (hold_) co_await Gate{&waiting};
    co_return options;
  }
  QCoro::Task<ErrorOutcome> onError(HttpErrorPtr error) override {
    ++errorSteps;
    co_return error;
  }
  void open() { std::exchange(waiting, {}).resume(); }

  std::coroutine_handle<> waiting;
  int errorSteps = 0;

 private:
  bool hold_;
};

// Whatever goes under a running request, or a cancel while it waits for its answer, the request
// ends as cancelled and the caller resumes at once: nothing of its chain stays suspended
// (LeakSanitizer reports that at exit), and nothing of a client that went is read again
// (AddressSanitizer reports that), also when the reply's abort reaches it later on another thread.
TEST_F(HttpTransportTest, ARequestEndsAsCancelledWhenItsClientOrManagerGoesUnderIt) {
  enum class Goes { Client, Manager, ClientWhileARequestStepWaits, Cancelled };
  struct Case {
    const char* what;
    Goes goes;
    int errorSteps;  // only a client that is still there runs its error steps
    int arrivals;
    bool callersManager = true;  // else the client's own, whose replies run on a thread of their own
  };
  const Case cases[] = {
      {"the client, while the answer is awaited", Goes::Client, 0, 1},
      {"the manager, while the answer is awaited", Goes::Manager, 1, 1},
      {"the client, while a request step waits", Goes::ClientWhileARequestStepWaits, 0, 0},
      {"the client sending on its own manager, while the answer is awaited", Goes::Client, 0, 1, false},
      {"the client sending on its own manager, while a request step waits", Goes::ClientWhileARequestStepWaits, 0, 0, false},
      {"a cancel, while the answer is awaited", Goes::Cancelled, 1, 1},
      {"a cancel, while the answer is awaited on the client's own manager", Goes::Cancelled, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend().clearFaults();
    backend().clearRequestLog();
    be::FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = kWrite;
    slow.delayMs = 20000;
    backend().addFault(slow);
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto client = std::make_unique<HttpClient>(HttpClientConfig{backend().apiUrl(), {}, {}, {}, {}}, c.callersManager ? manager.get() : nullptr);
    const bool holdStep = c.goes == Goes::ClientWhileARequestStepWaits;
    auto steps = std::make_shared<HeldStepInterceptor>(holdStep);
    client->addInterceptor(steps);

    std::optional<HttpErrorType> failure;
    bool resumed = false;
    auto cancel = std::make_shared<CancelToken>();
    auto call = [&]() -> QCoro::Task<void> {
      HttpRequestOptions options;
      options.path = kWrite;
      options.cancelToken = cancel;
      try {
        co_await client->fetch(options);
      } catch (const HttpError& error) {
        failure = error.type();
      }
      resumed = true;
    };
    QCoro::Task<void> caller = call();
    if (holdStep)
      ASSERT_TRUE(bool(steps->waiting));
    else
      ASSERT_TRUE(waitUntil([&] { return arrivals("GET") == 1; }));
    EXPECT_FALSE(resumed);

    if (c.goes == Goes::Manager)
      manager.reset();
    else if (c.goes == Goes::Cancelled)
      cancel->cancel();
    else
      client.reset();
    if (holdStep) {
      EXPECT_FALSE(resumed) << "a request step still waiting ends when it resumes";
      steps->open();
    }
    EXPECT_TRUE(resumed);
    EXPECT_EQ(failure, std::optional(HttpErrorType::Cancel));
    EXPECT_EQ(steps->errorSteps, c.errorSteps);
    EXPECT_EQ(arrivals("GET"), c.arrivals);
    // Whatever the aborted reply still sends back finds the request ended.
    client.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
  }
  backend().clearFaults();
}

// A widget's picture load counted as activity until its reply was deleted; a reply finished while
// no event loop ran is deleted only on a return to that level, so a wait in a loop of its own
// never saw idle. Counted until it finishes, or until it goes unfinished.
TEST_F(HttpTransportTest, ASharedGetIsActivityUntilItFinishesNotUntilItsReplyIsDeleted) {
  for (const bool deleteUnfinished : {false, true}) {
    SCOPED_TRACE(deleteUnfinished ? "deleted unfinished" : "finished");
    ASSERT_TRUE(Activity::instance().isIdle());
    QNetworkReply* reply = sharedGet(QNetworkRequest(file(QStringLiteral("/ReserveKit/centre-profile.png"))));
    EXPECT_FALSE(Activity::instance().isIdle());
    if (deleteUnfinished) {
      delete reply;
      EXPECT_TRUE(Activity::instance().isIdle());
      continue;
    }
    bool finished = false;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &finished] {
      finished = true;
      reply->deleteLater();
    });
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(waitUntil([] { return Activity::instance().isIdle(); }, std::chrono::milliseconds(500)));
    QCoreApplication::processEvents();  // the deletion left for this level
  }
}

// The one rule every write follows: sent once, a lost answer settled by the read-back.
TEST_F(HttpTransportTest, ASettledWriteTellsWhatTheServerHolds) {
  auto post = [this]() { return http().post(kWrite, QJsonValue(QJsonObject{{QStringLiteral("n"), 1}})); };
  // The read-back: whether a POST was stored; it fails while `unreadable` is set.
  bool unreadable = false;
  auto holds = [&]() -> QCoro::Task<bool> {
    co_await http().get(kWrite);
    if (unreadable) throw StateError(QStringLiteral("read failed"));
    co_return stored().value("POST") > 0;
  };
  struct Case {
    const char* name;
    std::optional<be::FaultRule> fault;
    bool answered;        // the answer itself came back
    QString thrown;       // empty: done
  };
  be::FaultRule lost{.method = QStringLiteral("POST"), .path = kWrite, .drop = true, .afterServe = true};
  be::FaultRule dropped{.method = QStringLiteral("POST"), .path = kWrite, .drop = true};
  be::FaultRule failed = be::FaultRule::jsonBody(QStringLiteral("POST"), kWrite, 503, QJsonObject{{"isSuccess", false}});
  const QList<Case> cases = {
      {"answered", std::nullopt, true, {}},
      {"stored, then the answer lost: done", lost, false, {}},
      {"dropped before it was stored: failed, as a request that did not arrive", dropped, false, kNoAnswer},
      {"a 503 that stored nothing: the server's error", failed, false, QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored().clear();
    backend().clearRequestLog();
    if (c.fault) backend().addFault(*c.fault);
    std::optional<HttpResponse> response;
    QString thrown;
    try {
      response = runTask(settledWrite(post, holds));
    } catch (...) {
      thrown = errorText(std::current_exception());
    }
    backend().clearFaults();
    EXPECT_EQ(response.has_value(), c.answered);
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(arrivals("POST"), 1);
  }

  // The read-back fails too: not known; the next try reads first and, finding it, sends nothing.
  stored().clear();
  backend().clearRequestLog();
  WriteDoubts doubts;
  backend().addFault(lost);
  unreadable = true;
  QString thrown;
  try {
    runTask(settledWrite(post, holds, {&doubts, QStringLiteral("k")}));
  } catch (...) {
    thrown = errorText(std::current_exception());
  }
  EXPECT_EQ(thrown, kWriteOutcomeUnknown);
  EXPECT_TRUE(doubts.contains(QStringLiteral("k")));
  unreadable = false;
  EXPECT_FALSE(runTask(settledWrite(post, holds, {&doubts, QStringLiteral("k")})).has_value());
  EXPECT_FALSE(doubts.contains(QStringLiteral("k")));
  EXPECT_EQ(arrivals("POST"), 1);
  EXPECT_EQ(stored().value("POST"), 1);
}

// As the real hosts are reached: the stand-in over TLS on loopback, with a certificate made for
// this run that only this process trusts. A signed-in read and a write come through; a write whose
// answer is lost after it was stored still says so and arrives once; and once the certificate is
// no longer trusted a fresh connection is refused before any request reaches the server.
TEST(HttpTransportOverTls, RequestsComeThroughAndAWriteStillArrivesOnce) {
  clearHttpConnectionCache();
  std::optional<test::ScopedLoopbackTls> tls(std::in_place);
  ASSERT_TRUE(tls->isValid()) << tls->error().toStdString();
  be::DevBackend backend;
  ASSERT_TRUE(backend.start());
  ASSERT_EQ(backend.apiUrl().scheme(), QStringLiteral("https"));
  int stored = 0;
  backend.router(be::Origin::Api).add("POST", kWrite, [&stored](be::RouteContext&) {
    ++stored;
    return be::HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true}});
  }, be::Access::Public);
  const auto arrivals = [&backend](const QString& path) {
    const QList<be::LoggedRequest> log = backend.requestLog();
    return std::count_if(log.begin(), log.end(), [&](const be::LoggedRequest& entry) { return entry.path == path; });
  };

  test::FakeSecureStore store;
  AppSecureStorage secure(store);
  TokenStorage tokens(secure);
  ProviderActing acting;
  DioClient client(backend.apiUrl(), tokens, acting);
  const be::TokenPair session = backend.issueTokens(QStringLiteral("driver"));
  runTask(tokens.save(session.access, session.refresh));

  const HttpResponse profile = runTask(client.httpClient().get(QStringLiteral("/api/Driver/Driver")));
  EXPECT_EQ(profile.statusCode, 200);
  EXPECT_TRUE(profile.data.toObject().value(QStringLiteral("isSuccess")).toBool()) << profile.rawBody.toStdString();
  EXPECT_EQ(runTask(client.httpClient().post(kWrite, QJsonValue(QJsonObject{{QStringLiteral("amount"), 1}}))).statusCode, 200);

  be::FaultRule lost;
  lost.method = QStringLiteral("POST");
  lost.path = kWrite;
  lost.drop = true;
  lost.afterServe = true;
  lost.times = 5;  // a resend would be stored and dropped again, and counted below
  backend.addFault(lost);
  try {
    runTask(client.httpClient().post(kWrite, QJsonValue(QJsonObject{{QStringLiteral("amount"), 2}})));
    ADD_FAILURE() << "a dropped answer came back as success";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.type(), HttpErrorType::AnswerLost);
  }
  backend.clearFaults();
  EXPECT_EQ(arrivals(kWrite), 2);
  EXPECT_EQ(stored, 2);

  tls.reset();
  clearHttpConnectionCache();
  backend.clearRequestLog();
  try {
    runTask(client.httpClient().get(QStringLiteral("/api/Driver/Driver")));
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.type(), HttpErrorType::ConnectionError);
    EXPECT_FALSE(error.response().has_value());
  }
  EXPECT_TRUE(backend.requestLog().isEmpty());
  clearHttpConnectionCache();
}

}  // namespace
}  // namespace brivel
