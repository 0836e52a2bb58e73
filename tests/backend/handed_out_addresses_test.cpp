#include "tests/support/backend_fixture.h"

#include <QJsonArray>

#include <optional>

#include "tests/support/loopback_tls.h"

namespace brivel::test {
namespace {

class HandedOutAddresses : public BackendFixture {};

// The addresses an answer hands out (the update's installer, a chat picture's) carry the scheme
// the client reached the stand-in by: an "http://" address of a stand-in serving TLS points at a
// port that answers only a TLS handshake.
TEST_F(HandedOutAddresses, CarryTheSchemeTheStandInServes) {
  std::optional<ScopedLoopbackTls> tls(std::in_place);
  ASSERT_TRUE(tls->isValid()) << tls->error().toStdString();
  backend::DevBackend secure;
  ASSERT_TRUE(secure.start());
  ASSERT_EQ(secure.apiUrl().scheme(), QStringLiteral("https"));

  struct Case {
    const char* what;
    backend::DevBackend* server;
    QString scheme;
  };
  const Case cases[] = {{"plain HTTP", &backend(), QStringLiteral("http")}, {"TLS", &secure, QStringLiteral("https")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend::DevBackend& server = *c.server;
    const QString host = QStringLiteral("%1://127.0.0.1:").arg(c.scheme);

    QUrl manifestUrl = server.fileUrl();
    manifestUrl.setPath(QStringLiteral("/StaticFile/releases/provider/app-version.json"));
    const HttpResult manifest = send("GET", manifestUrl);
    ASSERT_EQ(manifest.status, 200) << manifest.error;
    const QString installer = manifest.json()["platforms"].toObject()["windows"].toObject()["url"].toString();
    EXPECT_TRUE(installer.startsWith(host + QString::number(server.fileUrl().port()) + QStringLiteral("/StaticFile/"))) << installer.toStdString();

    // Without the file host's own address a chat picture's is the port after the API's.
    const std::function<QUrl()> fileUrl = std::exchange(server.state().fileUrl, nullptr);
    QUrl messagesUrl = server.apiUrl();
    messagesUrl.setPath(QStringLiteral("/api/OnlineSessionMessage"));
    messagesUrl.setQuery(QStringLiteral("onlineSessionId=64&PageSize=100"));
    const HttpResult messages = sendJson("GET", messagesUrl, QJsonValue(QJsonValue::Undefined), server.issueTokens(QStringLiteral("companion")).access);
    server.state().fileUrl = fileUrl;
    ASSERT_EQ(messages.status, 200) << messages.body.toStdString();
    QString picture;
    for (const QJsonValue& message : messages.json()["data"].toObject()["list"].toArray())
      if (message.toObject()["id"].toInt() == 9021) picture = message.toObject()["imageUrl"].toString();
    EXPECT_EQ(picture, host + QString::number(server.apiUrl().port() + 1) + QStringLiteral("/ReserveKit/chat-photo.png"));
  }
}

}  // namespace
}  // namespace brivel::test
