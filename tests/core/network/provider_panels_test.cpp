/*
 * Runs loadProviderPanels against the fixture's test back end and checks the rows returned, the
 * failure raised and the number of requests sent. The first test reads the back end's own data;
 * later ones queue fixed JSON bodies, so each paging decision can be followed. Together they pin
 * the contract: pages are fetched until the total is reached or an empty page arrives, rows are
 * merged by id, and a load gives the full list or throws.
 */
#include "app/core/network/provider_panels.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

const QString kPath = QStringLiteral("/api/Provider/Clinic");

// Both ends are included: panels(21, 35) gives 15 rows with ids 21 to 35.
QJsonArray panels(int from, int to) {
  QJsonArray out;
  for (int id = from; id <= to; ++id) out.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("کلینیک %1").arg(id)}});
  return out;
}
// Without a total the totalCount key is left out, so the loader has to go on until it meets an
// empty page.
QJsonObject page(const QJsonArray& list, std::optional<int> total = std::nullopt) {
  QJsonObject data{{QStringLiteral("list"), list}};
  if (total) data.insert(QStringLiteral("totalCount"), *total);
  return QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), data}};
}

class ProviderPanelsTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("clinic"));
  }
  // Each body answers one request, in order.
  void scriptPages(const QList<QJsonValue>& bodies) {
    for (const QJsonValue& body : bodies) {
      be::FaultRule rule = be::FaultRule::jsonBody(QStringLiteral("GET"), kPath, 200, body);
      backend().addFault(rule);
    }
  }
  int requestsSent() const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.path == kPath;
    return n;
  }

};

// No body is scripted here. The caller's PageSize of 200 must be replaced by 20, while its Q goes
// through unchanged.
TEST_F(ProviderPanelsTest, LoadsTheSeedPanelsInPagesOfTwentyWhateverTheCallerAsks) {
  const QList<QJsonObject> loaded = runTask(loadProviderPanels(
      client_->httpClient(), QStringLiteral("Clinic"), {{QStringLiteral("PageSize"), QStringLiteral("200")}, {QStringLiteral("Q"), QStringLiteral("x")}}));
  EXPECT_FALSE(loaded.isEmpty());
  const auto log = backend().requestLog();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.first().queryValue(QStringLiteral("PageSize")), QStringLiteral("20"));
  EXPECT_EQ(log.first().queryValue(QStringLiteral("PageIndex")), QStringLiteral("1"));
  EXPECT_EQ(log.first().queryValue(QStringLiteral("Q")), QStringLiteral("x"));
}

TEST_F(ProviderPanelsTest, ReadsScriptedPagesOrFailsTheWholeLoad) {
  struct Case {
    const char* what;
    QList<QJsonValue> pages;
    int loaded;           // -1: the load fails
    QString message;      // of the failure
    int requests;
  };
  QJsonValue deep = QJsonObject{{QStringLiteral("list"), panels(1, 2)}};
  // Five data wrappers around the object that holds the list make six objects, one more than the
  // loader looks into.
  for (int i = 0; i < 5; ++i) deep = QJsonObject{{QStringLiteral("data"), deep}};
  // The three good rows come first, to show that rows already read are not returned when a later
  // id is invalid.
  QJsonArray withBadId = panels(1, 3);
  withBadId.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("x7")}});
  // 20 + 15 rows reach a total of 35, so no third page is requested; with a total of 40 the same
  // rows are followed by an empty page, which fails because 5 are missing. Without a total, a
  // short page of 2 rows is not taken as the last one.
  const QList<Case> cases = {
      {"list under data, data, items",
       {QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("items"), panels(1, 2)}, {QStringLiteral("totalCount"), 2}}}}}}},
       2, {}, 1},
      {"nested deeper than five objects", {deep}, -1, QStringLiteral("ساختار فهرست پنل\u200cها معتبر نیست؛ دوباره تلاش کنید."), 1},
      {"two pages reach the total", {page(panels(1, 20), 35), page(panels(21, 35), 35)}, 35, {}, 2},
      {"an empty page before the total", {page(panels(1, 20), 40), page(panels(21, 35), 40), page({}, 40)}, -1,
       QStringLiteral("همهٔ شعبه\u200cها دریافت نشدند؛ دوباره تلاش کنید."), 3},
      {"the same page again", {page(panels(1, 20)), page(panels(1, 20))}, -1, QStringLiteral("صفحهبندی مراکز کامل نشد؛ دوباره تلاش کنید."), 2},
      {"no total: until an empty page", {page(panels(1, 20)), page(panels(21, 22)), page({})}, 22, {}, 3},
      {"an id that is no number", {page(withBadId)}, -1, QStringLiteral("شناسهٔ مرکز دریافت\u200cشده معتبر نیست."), 1},
      // A number beyond the 64-bit range was cast to an integer (undefined behaviour).
      {"an id beyond 64 bits", {page(QJsonArray{QJsonObject{{QStringLiteral("id"), 1e300}}})}, -1,
       QStringLiteral("شناسهٔ مرکز دریافت\u200cشده معتبر نیست."), 1},
      {"a total beyond 64 bits is no total", {QJsonObject{{QStringLiteral("totalCount"), -1e300}, {QStringLiteral("list"), panels(1, 2)}}, page({})},
       2, {}, 2},
      {"a refused envelope", {QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("دسترسی ندارید.")}}}, -1,
       QStringLiteral("دسترسی ندارید."), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rule left over would answer the next case's request, and old log entries would raise its
    // count.
    backend().clearFaults();
    backend().clearRequestLog();
    scriptPages(c.pages);
    try {
      const QList<QJsonObject> loaded = runTask(loadProviderPanels(client_->httpClient(), QStringLiteral("Clinic")));
      EXPECT_EQ(loaded.size(), c.loaded);
      // Ids in the successful cases run from 1, so this also proves that pages are joined in order
      // without gaps.
      for (int i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i].value(QStringLiteral("id")).toInt(), i + 1);
    } catch (const StateError& error) {
      // Only cases marked -1 may end in a handler; a load that wrongly succeeds fails the size
      // check above.
      EXPECT_EQ(c.loaded, -1);
      EXPECT_EQ(error.message(), c.message);
    } catch (const ApiFailure& failure) {
      EXPECT_EQ(c.loaded, -1);
      EXPECT_EQ(failure.message(), c.message);
    }
    EXPECT_EQ(requestsSent(), c.requests);
  }
}

TEST_F(ProviderPanelsTest, ARepeatedIdKeepsItsPlaceAndTakesTheNewerObject) {
  // The second page holds ids 1, 3 and 4 after a first page of 1 and 2: five rows, but four
  // distinct ids, which meet the total of 4.
  QJsonArray second = panels(3, 4);
  second.prepend(QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("تازه")}});
  scriptPages({page(panels(1, 2), 4), page(second, 4)});
  const QList<QJsonObject> loaded = runTask(loadProviderPanels(client_->httpClient(), QStringLiteral("Clinic")));
  ASSERT_EQ(loaded.size(), 4);
  EXPECT_EQ(loaded[0].value(QStringLiteral("name")).toString(), QStringLiteral("تازه"));
  EXPECT_EQ(loaded[1].value(QStringLiteral("id")).toInt(), 2);
}

TEST_F(ProviderPanelsTest, RefusesAnUnknownKindBeforeSending) {
  EXPECT_THROW(runTask(loadProviderPanels(client_->httpClient(), QStringLiteral("Store"))), std::invalid_argument);
  EXPECT_EQ(requestsSent(), 0);
}

}  // namespace
}  // namespace brivel
