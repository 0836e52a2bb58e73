// GoogleTest fixture that runs the stand-in back end in-process on free loopback ports, once per
// suite, and puts it back to its seed state before every test. Requests go over real HTTP.
#pragma once

#include "backend/dev_backend.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace brivel::test {

struct HttpResult {
  int status = 0;  // 0 when no answer arrived
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QList<QNetworkReply::RawHeaderPair> headers;
  qint64 elapsedMs = 0;

  QJsonObject json() const;
  QByteArray header(const QByteArray& name) const;
};

struct SeedAccount {
  QString name;
  QString mobile;
  QString password;
};

struct SessionTokens {
  QString access;
  QString refresh;
};

class BackendFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;

  static backend::DevBackend& backend();
  static QNetworkAccessManager& network();

  // Base address of a host followed by `pathAndQuery` ("/api/..."), e.g. api("/api/Provider/Clinic").
  static QUrl api(const QString& pathAndQuery = {});
  static QUrl file(const QString& pathAndQuery = {});
  static QUrl webapp(const QString& pathAndQuery = {});

  static SeedAccount seedAccount(const QString& name);
  // Signs a seed account in through POST "/api/Account/signin"; fails the test when it cannot.
  static SessionTokens signIn(const QString& name);

  using Headers = QList<QPair<QByteArray, QByteArray>>;
  static HttpResult send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {}, const Headers& headers = {});
  // JSON body (none when `body` is undefined) and, when given, "Authorization: Bearer <bearer>".
  static HttpResult sendJson(const QByteArray& verb, const QUrl& url, const QJsonValue& body = QJsonValue(QJsonValue::Undefined),
                             const QString& bearer = {}, const Headers& headers = {});
  // Takes ownership of `form`.
  static HttpResult sendForm(const QUrl& url, QHttpMultiPart* form, const QString& bearer = {});
};

}  // namespace brivel::test
