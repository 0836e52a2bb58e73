/*
 * Checks the paged provider lists over HTTP, then the dates of seeded reserves in the store. The
 * fixture tests sign in for an access token, build a path and hand both to page, which verifies
 * the envelope and returns its data object for the counts and ids to be compared. The last test
 * uses no fixture: it builds its own backend around an injected clock, so it must start that
 * backend before reading rows from the store directly.
 */
#include "tests/support/backend_fixture.h"

#include "backend/dev_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

namespace brivel::test {
namespace {

class ProviderPanelRoutes : public BackendFixture {
 protected:
  // The checks are EXPECTs because gtest's ASSERTs need a void function. After a failure the
  // caller still gets an object, perhaps an empty one whose totalCount reads 0, so the recorded
  // failure is what tells an error from a real zero.
  static QJsonObject page(const QString& path, const QString& access, const Headers& headers = {}) {
    const HttpResult r = sendJson("GET", api(path), QJsonValue(QJsonValue::Undefined), access, headers);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_TRUE(r.json().value(QStringLiteral("isSuccess")).toBool());
    return r.json().value(QStringLiteral("data")).toObject();
  }
};

TEST_F(ProviderPanelRoutes, EveryKindListsTheSeedPanelsOfItsOwnerOnly) {
  struct Case {
    QString kind;
    QString owner;
    int count;
  };
  const Case cases[] = {
      {"Clinic", "clinic", 2}, {"Coach", "coach", 1}, {"Groomer", "groomer", 1}, {"School", "school", 4}, {"Pansion", "pansion", 5},
  };
  const QString seller = signIn(QStringLiteral("seller")).access;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.toStdString());
    const QString path = QStringLiteral("/api/Provider/") + c.kind + QStringLiteral("?PageIndex=1&PageSize=20");
    const QJsonObject data = page(path, signIn(c.owner).access);
    EXPECT_EQ(data.value(QStringLiteral("totalCount")).toInt(), c.count);
    const QJsonArray list = data.value(QStringLiteral("list")).toArray();
    // Stops the whole test on a wrong size, so later kinds are not tried.
    ASSERT_EQ(list.size(), c.count);
    for (const QJsonValue& panel : list) {
      EXPECT_GE(panel.toObject().value(QStringLiteral("id")).toInt(), 1);
      EXPECT_FALSE(panel.toObject().value(QStringLiteral("name")).toString().isEmpty());
    }
    // Same path, another account: the request still succeeds, with a count of 0 instead of a
    // refusal.
    EXPECT_EQ(page(path, seller).value(QStringLiteral("totalCount")).toInt(), 0);
  }
}

TEST_F(ProviderPanelRoutes, PagesThroughEveryPanelInIdOrder) {
  // The rows carry no id, so the store assigns them. With the 2 seeded clinics of provider 201
  // they make 47.
  for (int i = 0; i < 45; ++i) {
    backend().store().insert(QStringLiteral("clinics"), {{"providerId", 201}, {"name", QStringLiteral("شعبه %1").arg(i)}});
  }
  const QString access = signIn(QStringLiteral("clinic")).access;
  QList<qsizetype> sizes;
  QList<int> ids;
  // Page 4 lies past the end: 47 rows fill pages of 20, 20 and 7, and the fourth is an empty list
  // that still reports the full total.
  for (int index = 1; index <= 4; ++index) {
    // Query keys in either letter case, like the real server.
    const QString path = index % 2 ? QStringLiteral("/api/provider/clinic?PageIndex=%1&PageSize=20").arg(index)
                                   : QStringLiteral("/api/Provider/Clinic?pageIndex=%1&pageSize=20").arg(index);
    const QJsonObject data = page(path, access);
    EXPECT_EQ(data.value(QStringLiteral("totalCount")).toInt(), 47);
    const QJsonArray list = data.value(QStringLiteral("list")).toArray();
    sizes.append(list.size());
    for (const QJsonValue& panel : list) ids.append(panel.toObject().value(QStringLiteral("id")).toInt());
  }
  EXPECT_EQ(sizes, (QList<qsizetype>{20, 20, 7, 0}));
  ASSERT_EQ(ids.size(), 47);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // is_sorted accepts equal neighbours, so the set is what proves that no id came back on two
  // pages.
  EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 47);
}

TEST_F(ProviderPanelRoutes, ActingAdminSeesTheProviderItActsForAndNoOther) {
  const QString admin = signIn(QStringLiteral("admin")).access;
  const QString path = QStringLiteral("/api/Provider/Clinic?PageIndex=1&PageSize=20");
  EXPECT_EQ(page(path, admin).value(QStringLiteral("totalCount")).toInt(), 2);
  EXPECT_EQ(page(path, admin, {{"X-Provider-Id", "201"}}).value(QStringLiteral("totalCount")).toInt(), 2);

  // Goes round page, which expects a 200. A provider the admin does not act for is a 403, not an
  // empty list.
  const HttpResult refused = sendJson("GET", api(path), QJsonValue(QJsonValue::Undefined), admin, {{"X-Provider-Id", "202"}});
  EXPECT_EQ(refused.status, 403);
  // Compared with a JSON false because toBool would also give false for a missing key.
  EXPECT_EQ(refused.json().value(QStringLiteral("isSuccess")), QJsonValue(false));
}

// The home page's dated reserves stand on the day the stand-in starts, and again after a reset.
TEST(SeededRoleReserves, AreDatedOnTheClockAtStartAsTehranWallTime) {
  // 2027-03-20 22:00 UTC is 01:30 on the 21st in Tehran: the Tehran day, not the UTC one, counts.
  const qint64 start = QDateTime(QDate(2027, 3, 20), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch();
  // The clock is frozen at start, which makes the expected texts below exact.
  backend::DevBackend b(backend::DevBackendOptions{.clock = [start] { return start; }});
  ASSERT_TRUE(b.start());
  struct Case {
    const char* table;
    qint64 id;
    const char* key;
    const char* expected;
  };
  // Counted from 01:30 on the 21st: 04:30 is three hours on, 02:30 one hour, 06:30 five, and the
  // 22nd at 01:30 a full day. The February dates lie 29 and 30 days back.
  const Case cases[] = {
      {"coach_reserves", 6261, "doDate", "2027-03-21T04:30:00"},
      {"coach_reserves", 6261, "ownerApprovalDeadline", "2027-03-21T02:30:00"},
      {"coach_reserves", 6262, "doDate", "2027-03-21T06:30:00"},
      {"clinic_reserves", 5263, "doDate", "2027-03-22T01:30:00"},
      {"groomer_reserves", 7266, "doDate", "2027-03-21T01:30:00"},
      {"groomer_reserves", 7267, "doDate", "2027-02-20T01:30:00"},
      {"clinic_reserves", 5268, "doDate", "2027-02-19T01:30:00"},
  };
  auto check = [&](const QString& when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(when, c.table).arg(c.id).arg(c.key).toStdString());
      const std::optional<QJsonObject> row = b.store().byId(c.table, c.id);
      // Inside the lambda this returns from check alone; the test body goes on.
      ASSERT_TRUE(row);
      EXPECT_EQ(row->value(c.key).toString(), QString::fromLatin1(c.expected));
      // For doDate this means no doDateInMinutes beside it: the stored row holds the absolute date
      // alone.
      EXPECT_FALSE(row->contains(QLatin1String(c.key) + QStringLiteral("InMinutes")));
    }
  };
  check(QStringLiteral("at start"));
  // Rows written with a date keep it.
  EXPECT_EQ(b.store().byId("coach_reserves", 6204)->value("doDate").toString(), QStringLiteral("2026-12-10T10:00:00"));
  // Three days later a reset must give the same dates as at start, not dates moved by three days.
  b.advanceClock(std::chrono::hours(24 * 3));
  ASSERT_TRUE(b.reset());
  check(QStringLiteral("after a reset"));
}

}  // namespace
}  // namespace brivel::test
