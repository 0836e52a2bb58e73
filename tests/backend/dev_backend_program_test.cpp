/*
 * Checks the development backend both as a separate program and as an object inside the test
 * process. The program tests start the executable, read the one JSON line of origins it prints,
 * and then talk to those addresses over HTTP, with `runTask` driving the coroutines. The seed test
 * builds `DevBackend` directly, because it needs to look into its state and store.
 */
#include "backend/dev_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoroNetworkReply>

namespace brivel::test {
namespace {

// The arguments are taken by value because the coroutine outlives the call expression once it
// suspends, and references to temporaries would dangle. `network` is a plain pointer and must
// outlive the task. The result is 0 when no HTTP answer arrived.
QCoro::Task<int> postStatus(QNetworkAccessManager* network, QUrl url, QJsonObject body, QByteArray bearer = {}) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer);
  QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  co_await reply;
  // Deletion waits for the event loop, so the reply can still be read on the next line.
  reply->deleteLater();
  co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QCoro::Task<QJsonObject> getJson(QNetworkAccessManager* network, QUrl url, QByteArray bearer = {}) {
  QNetworkRequest request(url);
  if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer);
  QNetworkReply* reply = network->get(request);
  co_await reply;
  reply->deleteLater();
  QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
  // The status travels inside the parsed object under `_status`. A body that is not a JSON object
  // parses to an empty one, so the result then holds the status alone.
  out.insert(QStringLiteral("_status"), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
  co_return out;
}

// Three consecutive ports that were free a moment ago.
quint16 freePortBase() {
  // Gives up after 20 attempts and returns 0, which callers must treat as failure.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which becomes the candidate base.
    if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
    const quint16 base = probe.serverPort();
    // Leaves room for `base + 2` below the 65535 limit: the highest base let through, 65530, needs
    // ports up to 65532.
    if (base > 65530) continue;
    // The probe still holds `base`, so `a` could not listen on it without this. The three servers
    // release their ports in turn when they go out of scope on return.
    probe.close();
    QTcpServer a, b, c;
    if (a.listen(QHostAddress::LocalHost, base) && b.listen(QHostAddress::LocalHost, base + 1) && c.listen(QHostAddress::LocalHost, base + 2)) {
      return base;
    }
  }
  return 0;
}

class DevBackendProgram : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT, so a started program doesn't outlive its test.
  void TearDown() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Starts the program and returns the origins line it prints.
  QJsonObject start(const QStringList& arguments) {
    process_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/brivel_dev_backend"));
    process_.setArguments(arguments + QStringList{QStringLiteral("--quiet")});
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(5000));
    // Waits for a whole line or for the program to exit, so a failed start ends the wait early
    // instead of using up the ten seconds. The line is then empty, and the check below prints the
    // program's error output.
    EXPECT_TRUE(waitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    const QByteArray line = process_.readLine().trimmed();
    EXPECT_FALSE(line.isEmpty()) << process_.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(line).object();
  }

  QProcess process_;
  QNetworkAccessManager network_;
};

TEST_F(DevBackendProgram, UsesThreeConsecutivePortsFromThePortBase) {
  const quint16 base = freePortBase();
  ASSERT_NE(base, 0);
  const QJsonObject origins = start({QStringLiteral("--port-base"), QString::number(base)});
  // The order is fixed: a base of 40000 gives api on 40000, file on 40001 and webapp on 40002.
  EXPECT_EQ(origins, (QJsonObject{{"api", QStringLiteral("http://127.0.0.1:%1").arg(base)},
                                  {"file", QStringLiteral("http://127.0.0.1:%1").arg(base + 1)},
                                  {"webapp", QStringLiteral("http://127.0.0.1:%1").arg(base + 2)}}));
  const QJsonObject log = runTask(getJson(&network_, QUrl(origins.value(QStringLiteral("api")).toString() + QStringLiteral("/__control/log"))));
  EXPECT_EQ(log.value(QStringLiteral("_status")).toInt(), 200);
}

TEST_F(DevBackendProgram, AccessTtlOptionSetsTheTokenLifetime) {
  // With port base 0 the ports are not known beforehand, so the address has to come from the
  // printed line.
  const QJsonObject origins = start({QStringLiteral("--port-base"), QStringLiteral("0"), QStringLiteral("--access-ttl"), QStringLiteral("5")});
  const QString api = origins.value(QStringLiteral("api")).toString();
  ASSERT_TRUE(api.startsWith(QLatin1String("http://127.0.0.1:")));
  EXPECT_NE(api, origins.value(QStringLiteral("file")).toString());

  QNetworkRequest signInRequest(QUrl(api + QStringLiteral("/api/Account/signin")));
  signInRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network_.post(signInRequest, R"({"mobile":"09120000002","password":"brivel1234","rememberMe":true})");
  ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
  const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
  reply->deleteLater();
  EXPECT_EQ(data.value(QStringLiteral("expiresIn")).toInt(), 5);
  const QByteArray access = data.value(QStringLiteral("token")).toString().toUtf8();

  const QUrl panels(api + QStringLiteral("/api/Provider/Clinic"));
  EXPECT_EQ(runTask(getJson(&network_, panels, access)).value(QStringLiteral("_status")).toInt(), 200);
  // Moving the backend's clock forward by the full lifetime of 5 seconds expires the token without
  // a real wait. The same request answered 200 just before, so the 401 below is due to the expiry.
  EXPECT_EQ(runTask(postStatus(&network_, QUrl(api + QStringLiteral("/__control/clock")), {{"advanceSeconds", 5}})), 200);
  EXPECT_EQ(runTask(getJson(&network_, panels, access)).value(QStringLiteral("_status")).toInt(), 401);
}

TEST(DevBackendSeed, SeedFolderReplacesTheCollectionsItHolds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile accounts(dir.filePath(QStringLiteral("accounts.json")));
  ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
  accounts.write(R"([{"id": 1, "userId": 1, "name": "tester", "mobile": "09350000000", "password": "p", "providerId": 201}])");
  // Closing flushes the text to disk before the backend reads the folder.
  accounts.close();

  backend::DevBackend backend({.seedDir = dir.path()});
  QString error;
  ASSERT_TRUE(backend.start(&error)) << error.toStdString();
  EXPECT_TRUE(backend.state().account(QStringLiteral("tester")).has_value());
  // The file's list takes the place of the whole accounts collection; it is not merged into it.
  EXPECT_FALSE(backend.state().account(QStringLiteral("seller")).has_value());
  // A backend without a seed folder gives the reference count for a collection the folder doesn't
  // hold.
  backend::DevBackend builtIn(backend::DevBackendOptions{});
  ASSERT_TRUE(builtIn.start(&error)) << error.toStdString();
  EXPECT_EQ(backend.store().all(QStringLiteral("clinics")).size(),
            builtIn.store().all(QStringLiteral("clinics")).size());  // built in, not replaced

  // The file is valid JSON but an object instead of a list. The good accounts file is still in the
  // folder, so one bad file is enough to refuse the start, and the error must name it.
  QFile broken(dir.filePath(QStringLiteral("clinics.json")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(R"({"not": "a list"})");
  broken.close();
  backend::DevBackend refused({.seedDir = dir.path()});
  EXPECT_FALSE(refused.start(&error));
  EXPECT_TRUE(error.contains(QLatin1String("clinics.json"))) << error.toStdString();
}

}  // namespace
}  // namespace brivel::test
