// The role panels' transport against the stand-in back end over real HTTP: the envelope, the row
// readers, paging to the end and the operator's refusal on writes only.
#include "app/features/role_panel/data/role_transport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Yields an array or, for everything else, an object: text that does not parse becomes an empty
// object and not an error.
QJsonValue json(const char* text) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Always status 200, so a refusal can come only from "isSuccess" in the body.
HttpResponse answer(const QJsonValue& body) {
  HttpResponse response;
  response.statusCode = 200;
  response.data = body;
  return response;
}

TEST(RoleTransportReaders, Unwrap) {
  // "data" null: the envelope itself is the value.
  EXPECT_EQ(RoleTransport::unwrap(answer(json(R"({"isSuccess": true, "data": null})"))), json(R"({"isSuccess": true, "data": null})"));
  EXPECT_EQ(RoleTransport::unwrap(answer(json(R"({"isSuccess": true, "data": {"id": 3}})"))), json(R"({"id": 3})"));
  EXPECT_EQ(RoleTransport::unwrap(answer(json(R"([1, 2])"))), json("[1, 2]"));
  // A body without "isSuccess" is a success.
  EXPECT_EQ(RoleTransport::unwrap(answer(json(R"({"id": 4})"))), json(R"({"id": 4})"));
  try {
    // The refusal wins over the "data" in the same body, and its message is passed on unchanged.
    RoleTransport::unwrap(answer(json(R"({"isSuccess": false, "data": {"id": 3}, "message": "رزرو پیدا نشد."})")));
    FAIL() << "a refusal was read as a success";
  } catch (const ApiFailure& failure) {
    EXPECT_EQ(failure.message(), QStringLiteral("رزرو پیدا نشد."));
  }
}

TEST(RoleTransportReaders, ListAndObject) {
  struct Case {
    const char* body;
    qsizetype rows;
  } const cases[] = {
      {R"([{"id": 1}, 2, {"id": 3}])", 2},
      {R"({"list": [{"id": 1}], "items": [{"id": 2}, {"id": 3}]})", 1},
      {R"({"list": null, "items": [1, {"id": 5}]})", 1},
      {R"({"data": [{"id": 1}, {"id": 2}]})", 2},
      {R"({"items": {"id": 1}})", 0},
      {R"({"id": 1})", 0},
  };
  // Only objects count as rows: [{"id": 1}, 2, {"id": 3}] gives 2. "list" wins over "items", so
  // the second body gives 1; a null "list" falls through to "items", where the 1 is skipped and
  // one row is left. An "items" that is no array gives none.
  for (const Case& c : cases) EXPECT_EQ(RoleTransport::list(json(c.body)).size(), c.rows) << c.body;
  EXPECT_TRUE(RoleTransport::list(QJsonValue(3)).isEmpty());
  EXPECT_TRUE(RoleTransport::object(json("[1]")).isEmpty());
  EXPECT_EQ(RoleTransport::object(json(R"({"id": 1})")).value("id"), QJsonValue(1));
}

QJsonArray rows(int count, int from = 1) {
  QJsonArray out;
  for (int i = 0; i < count; ++i) out.append(QJsonObject{{"id", from + i}});
  return out;
}

class RoleTransportTest : public test::DioClientFixture {
 protected:
  static inline const QString kPath = QStringLiteral("/api/Provider/ClinicReview");

  // "isSuccess" follows the status: true below 400. `times` is how many requests the rule answers;
  // rules for one path are used in the order they were added.
  void reply(const QString& method, const QString& path, const QJsonValue& data, int times = 1, int status = 200) {
    backend().addFault(be::FaultRule::jsonBody(method, path, status, QJsonObject{{"isSuccess", status < 400}, {"data", data}}, times));
  }
  // Keeps the order of the log, so sent[1] is the second page asked for.
  QList<be::LoggedRequest> requests(const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
};

TEST_F(RoleTransportTest, AllReadsPagesUntilShortPageTotalOrFifty) {
  signInAs(QStringLiteral("clinic"));
  RoleTransport transport(http(), false);
  // The caller's pageSize of 7 must be replaced by 100, while clinicId is passed on.
  const QueryItems query{{QStringLiteral("clinicId"), QStringLiteral("1")}, {QStringLiteral("pageSize"), QStringLiteral("7")}};

  // 100 rows with "totalCount" 100: one request.
  reply("GET", kPath, QJsonObject{{"list", rows(100)}, {"totalCount", 100}});
  EXPECT_EQ(runTask(transport.all(kPath, query)).size(), 100);
  QList<be::LoggedRequest> sent = requests(kPath);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].queryValue("clinicId"), "1");
  EXPECT_EQ(sent[0].queryValue("pageIndex"), "1");
  EXPECT_EQ(sent[0].queryValue("pageSize"), "100");

  // Without "totalCount": page 2 is asked for, and its short page ends the read.
  backend().clearRequestLog();
  reply("GET", kPath, QJsonObject{{"list", rows(100)}});
  // A page with fewer than 100 rows is the last; here it has none, which still costs the second
  // request.
  reply("GET", kPath, QJsonObject{{"list", rows(0)}});
  EXPECT_EQ(runTask(transport.all(kPath)).size(), 100);
  sent = requests(kPath);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].queryValue("pageIndex"), "2");

  // A server that never stops: page 50 is the last asked for.
  backend().clearRequestLog();
  // Bare arrays carry no total, and 60 answers are more than the 50 pages, so the read stops by
  // its own limit: 50 times 100 rows is 5000.
  reply("GET", kPath, rows(100), 60);
  EXPECT_EQ(runTask(transport.all(kPath)).size(), 5000);
  sent = requests(kPath);
  ASSERT_EQ(sent.size(), 50);
  EXPECT_EQ(sent.last().queryValue("pageIndex"), "50");
  // Ten of the 60 answers are left over.
  backend().clearFaults();
}

TEST_F(RoleTransportTest, OperatorRefusalOnWritesOnly) {
  signInAs(QStringLiteral("operator"));
  const QString approve = QStringLiteral("/api/Operator/ClinicReserve/Approve");
  struct Case {
    bool asOperator;
    int status;
    // True when the failure must be an ApiFailure with the operator text: a write sent as operator
    // and answered 404 or 405. A 500, or a transport made without the operator flag, keeps the
    // client's HttpError.
    bool translated;
  } const cases[] = {{true, 405, true}, {true, 404, true}, {true, 500, false}, {false, 405, false}, {false, 404, false}};
  for (const Case& c : cases) {
    RoleTransport transport(http(), c.asOperator);
    // The rule names the path without "?id=42", so it is matched without the query.
    reply("PUT", approve, QJsonValue(), 1, c.status);
    std::exception_ptr failure;
    try {
      runTask(transport.send(QStringLiteral("PUT"), approve + QStringLiteral("?id=42")));
    } catch (...) {
      failure = std::current_exception();
    }
    // Holding the exception lets a send that threw nothing fail here, before the two handlers
    // below sort out the type.
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
      EXPECT_TRUE(c.translated) << c.status;
      EXPECT_EQ(f.message(), RoleTransport::kOperatorUnsupported);
      EXPECT_EQ(f.statusCode(), c.status);
      EXPECT_EQ(f.method(), QStringLiteral("PUT"));
    } catch (const HttpError& e) {
      EXPECT_FALSE(c.translated) << c.status;
      EXPECT_EQ(e.statusCode(), c.status);
    }
  }

  // A GET's 404 reaches the caller as the client's own failure, also for an operator.
  RoleTransport transport(http(), true);
  reply("GET", QStringLiteral("/api/Operator/ClinicReserve/999"), QJsonValue(), 1, 404);
  try {
    runTask(transport.get(QStringLiteral("/api/Operator/ClinicReserve/999")));
    FAIL() << "the GET succeeded";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.statusCode(), 404);
  }
}

}  // namespace
}  // namespace brivel
