// The back end helpers the sign-in tests share: the one-time code the stand-in sent, how often a
// path was asked, and an answer of the test's own for the next request to a path.
#pragma once

#include <QJsonObject>

#include "tests/support/dio_client_fixture.h"

namespace brivel::test {

class AuthBackendTest : public DioClientFixture {
 protected:
  // Through the control call, as a test in another process would read it.
  static QString sentCode(const QString& mobile) {
    const HttpResult r = sendJson("GET", api(QStringLiteral("/__control/otp?mobile=") + mobile));
    return r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("code")).toString();
  }
  static int requestsTo(const QString& path) {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }
  static void answer(const QString& method, const QString& path, const QJsonValue& body, int status = 200, int times = 1) {
    backend().addFault(backend::FaultRule::jsonBody(method, path, status, body, times));
  }
};

}  // namespace brivel::test
