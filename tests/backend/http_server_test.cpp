/*
 * Drives the backend's HTTP server over real loopback sockets and checks what a client sees on the
 * wire. Well-formed requests go through the fixture's client helpers. Malformed and pipelined ones
 * are written byte by byte on a QTcpSocket, because a proper HTTP client would not send them.
 * Those raw reads end when the server closes the connection, so they rest on a refusal or a
 * "Connection: close" ending it. The last test uses no fixture: it builds a server of its own with
 * several serving threads, once plain and once with TLS, and destroys it while an answer is
 * pending.
 */
#include "tests/support/backend_fixture.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QTcpSocket>

#include "backend/http/http_server.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QThread>

#include <memory>
#include <optional>

namespace brivel::test {
namespace {

using backend::HttpResponse;
using backend::Origin;
using backend::RouteContext;

// Shares its name with backend::HttpServer, which is why that class has no using-declaration above
// and is written with its namespace in the last test.
class HttpServer : public BackendFixture {};

TEST_F(HttpServer, MultipartFormReachesTheRouteAsParts) {
  // The echo route exists only on the file origin, so the form below must be sent to file(). Part
  // data goes back as base64 because a JSON string cannot carry arbitrary bytes such as the 0x89
  // that opens the picture.
  backend().router(Origin::File).post(QStringLiteral("/test/form-echo"), [](RouteContext& ctx) {
    QJsonArray parts;
    for (const backend::MultipartPart& part : ctx.form()) {
      parts.append(QJsonObject{{"name", part.name},
                               {"fileName", part.fileName},
                               {"contentType", QString::fromLatin1(part.contentType)},
                               {"data", QString::fromLatin1(part.data.toBase64())}});
    }
    return HttpResponse::json(200, QJsonObject{{"account", ctx.accountName()}, {"parts", parts}});
  });
  // Bytes that look like a boundary line or a head end must survive inside a file.
  const char head[] = "\x89PNG\r\n\x1a\n\r\n\r\n--not-a-boundary\r\n";
  // The explicit length leaves out the zero that ends the literal; with plain sizeof the picture
  // would carry one byte more.
  QByteArray picture(head, sizeof head - 1);
  // Takes the body past 64 KiB, so it is unlikely to arrive in one read. A lone 0xAB is not valid
  // UTF-8 either, so treating the data as text on the way would change it.
  picture.append(QByteArray(70000, '\xAB'));

  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart text;
  text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"title\""));
  text.setBody(QStringLiteral("عکس ویترین").toUtf8());
  QHttpPart image;
  image.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"PictureFile\"; filename=\"shelf.png\""));
  image.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
  image.setBody(picture);
  form->append(text);
  form->append(image);

  const HttpResult r = sendForm(file(QStringLiteral("/test/form-echo")), form, signIn(QStringLiteral("seller")).access);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(r.json().value(QStringLiteral("account")).toString(), QStringLiteral("seller"));
  const QJsonArray parts = r.json().value(QStringLiteral("parts")).toArray();
  // The checks below go by index, so parts must come back in the order they were appended: title
  // first, picture second.
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("title"));
  EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject().value(QStringLiteral("data")).toString().toLatin1()), QStringLiteral("عکس ویترین").toUtf8());
  const QJsonObject imagePart = parts[1].toObject();
  EXPECT_EQ(imagePart.value(QStringLiteral("name")).toString(), QStringLiteral("PictureFile"));
  EXPECT_EQ(imagePart.value(QStringLiteral("fileName")).toString(), QStringLiteral("shelf.png"));
  EXPECT_EQ(imagePart.value(QStringLiteral("contentType")).toString(), QStringLiteral("image/png"));
  EXPECT_EQ(QByteArray::fromBase64(imagePart.value(QStringLiteral("data")).toString().toLatin1()), picture);
}

TEST_F(HttpServer, AnswersUnknownPathsMethodsAndBrokenJsonWithRefusedEnvelopes) {
  const QString access = signIn(QStringLiteral("clinic")).access;
  struct Case {
    const char* what;
    QByteArray verb;
    QString path;
    QByteArray body;
    int status;
  };
  // The signed-in token goes with each row, so a refusal comes from the path, the method or the
  // body and not from a missing session.
  const Case cases[] = {
      {"unknown path", "GET", "/api/Nothing/Here", {}, 404},
      {"known path, other method", "DELETE", "/api/Account/signin", {}, 405},
      {"broken JSON", "POST", "/api/Account/signin", "{\"mobile\":", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpResult r = send(c.verb, api(c.path), c.body, {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + access.toUtf8()}});
    EXPECT_EQ(r.status, c.status);
    // Compared with a real false instead of through toBool(): a missing field is undefined, which
    // toBool() would also turn into false, and an answer without the envelope would pass.
    EXPECT_EQ(r.json().value(QStringLiteral("isSuccess")), QJsonValue(false));
    EXPECT_FALSE(r.json().value(QStringLiteral("message")).toString().isEmpty());
  }
}

TEST_F(HttpServer, FileHostServesPutFilesWithoutAToken) {
  // The name is stored without the "/StaticFile/" prefix that the URL adds. Only a name and bytes
  // are given, so the JSON content type expected below is the server's own choice.
  backend().files().put(QStringLiteral("releases/provider/app-version.json"), R"({"version":"1.0.1"})");
  const HttpResult found = send("GET", file(QStringLiteral("/StaticFile/releases/provider/app-version.json")));
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, R"({"version":"1.0.1"})");
  EXPECT_TRUE(found.header("Content-Type").startsWith("application/json"));
  EXPECT_EQ(send("GET", file(QStringLiteral("/StaticFile/releases/provider/missing.sig"))).status, 404);
  // The API host does not serve the file host's paths.
  EXPECT_EQ(send("GET", api(QStringLiteral("/StaticFile/releases/provider/app-version.json"))).status, 404);
}

// Sends `bytes` on one connection and returns everything the server wrote until it closed.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  // Without a connection the result is empty, so the status line compared by the caller does not
  // match and the test fails there instead of hanging.
  if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return {};
  socket.write(bytes);
  QByteArray received;
  // Collects while waiting, since the answer may come in several pieces. The outcome of the wait
  // is not looked at: the caller gets the bytes that came, whether the peer closed or the waiting
  // time ran out.
  waitUntil([&] {
    received += socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
  });
  return received + socket.readAll();
}

TEST_F(HttpServer, RefusesBrokenRequestsWithTheirStatusAndCloses) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QByteArray statusLine;
  };
  // Each row breaks one rule of the request format. 268435457 is 256 MiB plus one byte, and no
  // body follows, so the 413 has to come from the announced length alone. In the overflow row one
  // byte is already counted when a chunk of 2^63 - 1 is announced, and their sum no longer fits a
  // signed 64-bit number. The last row sends about 70,000 bytes without the blank line that ends a
  // head.
  const Case cases[] = {
      {"no version", "GET /\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"header without a name", "GET / HTTP/1.1\r\n: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"body too large", "POST / HTTP/1.1\r\nContent-Length: 268435457\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
      {"broken chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400 Bad Request"},
      // The sum of the chunk sizes overflowed before it was compared with the limit.
      {"chunk sizes past the largest number", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n7fffffffffffffff\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"head that never ends", "GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'a'), "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a connection of its own, so what one broken request leaves behind cannot reach
    // the next.
    const QByteArray received = exchangeRaw(backend().fileUrl().port(), c.bytes);
    EXPECT_EQ(received.left(received.indexOf("\r\n")), c.statusLine) << received.left(200).toStdString();
  }
}

TEST_F(HttpServer, PipelinedRequestsOnOneConnectionAreAnsweredInOrderAndHeadCarriesNoBody) {
  backend().files().put(QStringLiteral("a.txt"), "first file");
  backend().files().put(QStringLiteral("b.txt"), "second file");
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, backend().fileUrl().port());
  ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  // All three requests leave in one write. The second is refused for its method, yet its chunked
  // body must still be consumed, or "3" and "abc" would be read as the start of the next request.
  // Only the last asks for the connection to close, which ends the wait below.
  socket.write("HEAD /StaticFile/a.txt HTTP/1.1\r\nHost: x\r\n\r\n"
               "POST /StaticFile/a.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
               "GET /StaticFile/b.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  QByteArray received;
  ASSERT_TRUE(waitUntil([&] {
    received += socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
  }));
  received += socket.readAll();

  // Split the stream by the announced lengths; the answer to HEAD has none on the wire.
  struct Answer {
    QByteArray statusLine;
    QByteArray body;
  };
  QList<Answer> answers;
  qsizetype pos = 0;
  while (pos < received.size()) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n", pos);
    ASSERT_GE(headEnd, 0) << received.mid(pos).toStdString();
    const QList<QByteArray> lines = received.mid(pos, headEnd - pos).split('\n');
    qsizetype length = 0;
    for (const QByteArray& line : lines) {
      // The name and its colon take 15 characters; trimming drops the space after them and the
      // carriage return that splitting at the line feed leaves.
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    // The first answer belongs to HEAD. If it announces the 10 bytes of "first file", none of them
    // follow, and counting them would start the second answer 10 bytes late. If the server did
    // send them, they would land in front of the second status line and fail its check.
    if (answers.isEmpty()) length = 0;
    answers.append({lines.first().trimmed(), received.mid(headEnd + 4, length)});
    pos = headEnd + 4 + length;
  }
  ASSERT_EQ(answers.size(), 3) << received.toStdString();
  EXPECT_EQ(answers[0].statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(answers[1].statusLine, "HTTP/1.1 405 Method Not Allowed");
  EXPECT_EQ(answers[2].statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(answers[2].body, "second file");
}

// Served on threads of its own, a server still runs every handler on its own thread, answers each
// request of many at once with its own answer, over plain TCP and TLS; a late answer whose client
// has gone, a dropped one and the server going under a waiting answer end nothing else; a request
// asking for an upgrade is shown to the upgrade handler on the server's thread.
TEST(HttpServerOnServingThreads, HandlersStayOnTheServersThreadAndEveryAnswerFindsItsRequest) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain TCP");
    // Set up before the server is created and, being declared first, destroyed after it and after
    // the network manager.
    std::optional<ScopedLoopbackTls> trusted;
    if (tls) {
      trusted.emplace();
      ASSERT_TRUE(trusted->isValid()) << trusted->error().toStdString();
    }
    // Plain containers without a lock: the handlers fill them and the test reads them, which holds
    // only while both run on one thread. That is what the comparisons below establish.
    QSet<QThread*> handlerThreads;
    QSet<QThread*> upgradeThreads;
    int lateOnes = 0;
    // The setting is static, not part of one server, so it is made just before the construction
    // and put back to 1 right after it, before another server can be created with 3.
    backend::HttpServer::setServingThreadsForNewServers(3);
    auto server = std::make_unique<backend::HttpServer>([&](const backend::HttpRequest& request) {
      handlerThreads.insert(QThread::currentThread());
      backend::HttpOutcome outcome;
      outcome.response = HttpResponse::bytes(200, request.path.toUtf8(), "text/plain");
      if (request.path == QLatin1String("/late")) {
        // The handler returns at once and only its answer is held back for 200 ms. The counter
        // therefore tells the test that the request has arrived while the answer is still pending.
        outcome.delayMs = 200;
        ++lateOnes;
      }
      if (request.path == QLatin1String("/drop")) outcome.drop = true;
      return outcome;
    });
    backend::HttpServer::setServingThreadsForNewServers(1);
    server->setUpgradeHandler([&](const backend::HttpRequest&) {
      upgradeThreads.insert(QThread::currentThread());
      backend::HttpServer::UpgradeDecision refused;
      refused.refusal = HttpResponse::empty(426);
      return refused;
    });
    // Port 0 lets the system pick a free one; baseUrl() and port() are asked for it afterwards.
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    ASSERT_EQ(server->baseUrl().scheme(), tls ? QStringLiteral("https") : QStringLiteral("http"));

    QNetworkAccessManager network;
    const auto get = [&](const QString& path) {
      QUrl url = server->baseUrl();
      url.setPath(path);
      return network.get(QNetworkRequest(url));
    };
    // Declared after the network manager, so the replies are deleted first. The manager is their
    // parent and would otherwise delete them before the unique_ptrs do.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    // All 24 start before any is awaited, so several connections are busy at once. The handler
    // echoes the path, so reply 7 must read "/r7" and a mixed-up answer shows.
    for (int i = 0; i < 24; ++i) replies.emplace_back(get(QStringLiteral("/r%1").arg(i)));
    ASSERT_TRUE(waitUntil([&] { return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->isFinished(); }); }));
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(replies[i]->error(), QNetworkReply::NoError) << replies[i]->errorString().toStdString();
      EXPECT_EQ(replies[i]->readAll(), QStringLiteral("/r%1").arg(i).toUtf8());
    }

    std::unique_ptr<QNetworkReply> dropped(get(QStringLiteral("/drop")));
    ASSERT_TRUE(waitUntil([&] { return dropped->isFinished(); }));
    EXPECT_EQ(dropped->error(), QNetworkReply::RemoteHostClosedError);
    // Its client goes before the late answer; the connection goes with it.
    std::unique_ptr<QNetworkReply> abandoned(get(QStringLiteral("/late")));
    // Aborting before the handler has run could cancel the request before it is sent, and no late
    // answer would exist to lose its client.
    ASSERT_TRUE(waitUntil([&] { return lateOnes == 1; }));
    abandoned->abort();
    network.clearConnectionCache();
    std::unique_ptr<QNetworkReply> after(get(QStringLiteral("/after")));
    ASSERT_TRUE(waitUntil([&] { return after->isFinished(); }));
    EXPECT_EQ(after->readAll(), "/after");
    // Equality with a one-element set covers the paths requested so far, and would also fail had
    // no handler run.
    EXPECT_EQ(handlerThreads, QSet<QThread*>{QThread::currentThread()});

    // exchangeRaw speaks plain TCP, so the upgrade request is sent only in the round without TLS.
    if (!tls) {
      const QByteArray received = exchangeRaw(server->port(), "GET /hub HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
      EXPECT_TRUE(received.startsWith("HTTP/1.1 426")) << received.toStdString();
      EXPECT_EQ(upgradeThreads, QSet<QThread*>{QThread::currentThread()});
    }

    // The server goes while an answer is still to come.
    std::unique_ptr<QNetworkReply> waiting(get(QStringLiteral("/late")));
    // The count is 2 because the abandoned request was the first. Waiting for it puts the server's
    // destruction inside the 200 ms delay.
    ASSERT_TRUE(waitUntil([&] { return lateOnes == 2; }));
    server.reset();
    ASSERT_TRUE(waitUntil([&] { return waiting->isFinished(); }));
    EXPECT_NE(waiting->error(), QNetworkReply::NoError);
  }
}

}  // namespace
}  // namespace brivel::test
