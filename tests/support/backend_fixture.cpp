/*
 * Starts one back end and one network manager per suite, keeps them in two file-wide pointers and
 * offers static helpers that send requests to them. The helpers build on each other: signIn looks
 * up a seed account and calls sendJson, which prepares body and headers for send. send and
 * sendForm start the request and hand the reply to exchange, whose coroutine runTask drives to a
 * plain HttpResult. The state of the back end is reset before each test, but the network manager
 * lives on for the whole suite.
 */
#include "tests/support/backend_fixture.h"

#include "tests/support/task_runner.h"

#include "app/core/network/http/http_connections.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace brivel::test {
namespace {

// Both pointers are set only while a suite runs, so the static helpers must not be called from
// global initialisers or after the suite's teardown.
backend::DevBackend* gBackend = nullptr;
QNetworkAccessManager* gNetwork = nullptr;

// The text is joined first and parsed as a whole, so a "?" starts the query instead of being
// escaped as part of the path. No slash is inserted: pathAndQuery has to bring its own.
QUrl join(const QUrl& base, const QString& pathAndQuery) { return QUrl(base.toString() + pathAndQuery); }

QCoro::Task<HttpResult> exchange(QNetworkReply* reply) {
  QElapsedTimer clock;
  clock.start();
  co_await reply;
  HttpResult result;
  // Taken first, so that reading the body does not count towards the time.
  result.elapsedMs = clock.elapsed();
  result.error = reply->error();
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  result.headers = reply->rawHeaderPairs();
  // Deletion waits for the event loop, because the reply may still be emitting the signal that
  // resumed this coroutine. It also frees a form that sendForm made a child of the reply.
  reply->deleteLater();
  co_return result;
}

}  // namespace

// A body that is not JSON, or whose top level is an array, gives an empty object rather than a
// failure.
QJsonObject HttpResult::json() const { return QJsonDocument::fromJson(body).object(); }

// Header names are case-insensitive in HTTP. The first match wins, and a missing header looks the
// same as an empty one.
QByteArray HttpResult::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

void BackendFixture::SetUpTestSuite() {
  gBackend = new backend::DevBackend();
  QString error;
  ASSERT_TRUE(gBackend->start(&error)) << error.toStdString();
  gNetwork = new QNetworkAccessManager();
}

void BackendFixture::TearDownTestSuite() {
  // The manager goes first, so its connections close while the back end still exists. Resetting
  // the pointers lets the null check in SetUp work for a later suite.
  delete gNetwork;
  gNetwork = nullptr;
  delete gBackend;
  gBackend = nullptr;
}

void BackendFixture::SetUp() {
  ASSERT_NE(gBackend, nullptr) << "the stand-in back end did not start";
  QString error;
  ASSERT_TRUE(gBackend->reset(&error)) << error.toStdString();
  // The clients' requests start on fresh connections to the stand-in just reset, not on ones an
  // earlier test left idle.
  clearHttpConnectionCache();
}

backend::DevBackend& BackendFixture::backend() { return *gBackend; }

QNetworkAccessManager& BackendFixture::network() { return *gNetwork; }

QUrl BackendFixture::api(const QString& pathAndQuery) { return join(gBackend->apiUrl(), pathAndQuery); }

QUrl BackendFixture::file(const QString& pathAndQuery) { return join(gBackend->fileUrl(), pathAndQuery); }

QUrl BackendFixture::webapp(const QString& pathAndQuery) { return join(gBackend->webappUrl(), pathAndQuery); }

SeedAccount BackendFixture::seedAccount(const QString& name) {
  const QJsonObject account = gBackend->state().account(name).value_or(QJsonObject{});
  // ASSERT_ macros need a void function, so an unknown name marks the test as failed and goes on
  // with empty credentials.
  EXPECT_FALSE(account.isEmpty()) << "no seed account " << name.toStdString();
  return {name, account.value(QStringLiteral("mobile")).toString(), account.value(QStringLiteral("password")).toString()};
}

SessionTokens BackendFixture::signIn(const QString& name) {
  const SeedAccount account = seedAccount(name);
  const HttpResult r = sendJson("POST", api(QStringLiteral("/api/Account/signin")),
                                QJsonObject{{QStringLiteral("mobile"), account.mobile},
                                            {QStringLiteral("password"), account.password},
                                            {QStringLiteral("rememberMe"), true}});
  EXPECT_EQ(r.status, 200) << "sign-in of " << name.toStdString() << " failed: " << r.body.toStdString();
  const QJsonObject data = r.json().value(QStringLiteral("data")).toObject();
  return {data.value(QStringLiteral("token")).toString(), data.value(QStringLiteral("refreshToken")).toString()};
}

HttpResult BackendFixture::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers) {
  QNetworkRequest request(url);
  // setRawHeader replaces an earlier value of the same name, so the last entry wins. sendJson
  // appends its own headers after the caller's, and they therefore take precedence.
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // A custom "HEAD" would wait for the announced body, so HEAD goes through head().
  QNetworkReply* reply = verb == "HEAD" ? gNetwork->head(request) : gNetwork->sendCustomRequest(request, verb, body);
  return runTask(exchange(reply));
}

HttpResult BackendFixture::sendJson(const QByteArray& verb, const QUrl& url, const QJsonValue& body, const QString& bearer,
                                    const Headers& headers) {
  Headers all = headers;
  QByteArray payload;
  // Only an undefined value means no body and no Content-Type. A null value is not undefined:
  // toObject turns it into an empty object and "{}" is sent.
  if (!body.isUndefined()) {
    payload = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    all.emplaceBack("Content-Type", "application/json");
  }
  if (!bearer.isEmpty()) all.emplaceBack("Authorization", "Bearer " + bearer.toUtf8());
  return send(verb, url, payload, all);
}

HttpResult BackendFixture::sendForm(const QUrl& url, QHttpMultiPart* form, const QString& bearer) {
  QNetworkRequest request(url);
  if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  QNetworkReply* reply = gNetwork->post(request, form);
  // The form has to outlive the upload, so it is tied to the reply and goes when exchange disposes
  // of that.
  form->setParent(reply);
  return runTask(exchange(reply));
}

}  // namespace brivel::test
