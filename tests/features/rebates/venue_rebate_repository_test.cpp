// The repository over the stand-in back end: paging (three pages of 250, one page without a
// total, the 50-page cap), a refused page failing the listing, the scope options, another's
// centre refused, and the writes reaching the server once each.
#include "app/features/rebates/data/venue_rebate_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "backend/faults.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// The collection path of centre 1, used both to count requests and to aim faults; the scope
// options live one segment below it.
const QString kPansion1 = QStringLiteral("/api/Provider/Rebate/Pansion/1");

class VenueRebateRepositoryTest : public test::DioClientFixture {
 protected:
  // Each entry adds 0 or 1. The whole path must match, apart from letter case, so requests to a
  // path below it are not counted; the query is not looked at, so all pages of one listing add up.
  int arrivals(const char* method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }
  // Rows with ids from 1 to n. A fault that answers many requests sends these same rows each time,
  // so the count of 5000 below also shows that repeated ids are kept.
  static QJsonArray rows(int n) {
    QJsonArray list;
    for (int i = 0; i < n; ++i) list.append(QJsonObject{{"id", i + 1}, {"codeValue", QStringLiteral("c%1").arg(i)}});
    return list;
  }
  template <typename T>
  static std::exception_ptr failureOf(QCoro::Task<T> task) {
    // Runs the task to its end and hands back what it threw, or null when it succeeded. The
    // exception_ptr keeps the exception alive after the catch block, for errorText or a rethrow.
    try {
      runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
};

// With 100 codes a page the 250 arrive as 100, 100 and 50; the total is reached on the third page,
// so no fourth request is sent to find an empty one.
TEST_F(VenueRebateRepositoryTest, ListPagesUntilTheTotalOrAnEmptyPage) {
  signInAs(QStringLiteral("pansion"));
  VenueRebateRepository repo(http());
  const QList<VenueRebate> all = runTask(repo.list(RebateTarget::pansion, 1));
  EXPECT_EQ(all.size(), 250);
  EXPECT_EQ(arrivals("GET", kPansion1), 3);
  const auto first = backend().requestLog().first();
  // Pages are counted from 1, not from 0.
  EXPECT_EQ(first.query, (QList<QPair<QString, QString>>{{"pageIndex", "1"}, {"pageSize", "100"}}));
  EXPECT_FALSE(all[2].canManage()) << "the platform-funded code";

  // Without a usable total a full page still ends the listing, as nothing says that more exist. An
  // announced 100000 would take 1000 pages; the listing stops at 50 and returns the 50 x 100 codes
  // it has, without an error.
  const struct {
    const char* what;
    QJsonObject page;
    // How many requests the fault answers. 60 is more than the cap on purpose, so it is the cap
    // that ends the listing and not the rule running out.
    int times;
    int requests;
    int codes;
  } cases[] = {
      {"no totalCount ends after the first page", QJsonObject{{"list", rows(100)}}, 1, 1, 100},
      {"a text totalCount counts as none", QJsonObject{{"list", rows(100)}, {"totalCount", "250"}}, 1, 1, 100},
      {"a total never reached stops at 50 pages", QJsonObject{{"list", rows(100)}, {"totalCount", 100000}}, 60, 50, 5000},
      {"an empty page ends it", QJsonObject{{"list", QJsonArray()}, {"totalCount", 250}}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    // The log is emptied so that each case counts its own requests.
    backend().clearRequestLog();
    backend().addFault(be::FaultRule::jsonBody("GET", kPansion1, 200, c.page, c.times));
    EXPECT_EQ(runTask(repo.list(RebateTarget::pansion, 1)).size(), c.codes) << c.what;
    EXPECT_EQ(arrivals("GET", kPansion1), c.requests) << c.what;
    // The capped case leaves 10 of its 60 answers unused, and these would otherwise be served to
    // the next case.
    backend().clearFaults();
  }
}

// The refusal comes with HTTP status 200, so the status alone cannot reveal it: isSuccess false
// must throw and not read as an empty listing.
TEST_F(VenueRebateRepositoryTest, ARefusedPageFailsTheListing) {
  signInAs(QStringLiteral("pansion"));
  VenueRebateRepository repo(http());
  backend().addFault(be::FaultRule::jsonBody("GET", kPansion1, 200, QJsonObject{{"isSuccess", false}, {"message", "سرور در دسترس نیست."}}));
  const std::exception_ptr failure = failureOf(repo.list(RebateTarget::pansion, 1));
  ASSERT_TRUE(failure);
  EXPECT_EQ(errorText(failure), QStringLiteral("سرور در دسترس نیست."));
  // Without a message from the server the repository's own text takes its place.
  backend().addFault(be::FaultRule::jsonBody("GET", kPansion1, 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(errorText(failureOf(repo.list(RebateTarget::pansion, 1))), VenueRebateRepository::kFailed);
}

TEST_F(VenueRebateRepositoryTest, ScopeOptionsAndAnotherProvidersCentre) {
  signInAs(QStringLiteral("pansion"));
  VenueRebateRepository repo(http());
  const QList<RebateScopeOption> options = runTask(repo.scopeOptions(RebateTarget::pansion, 1));
  ASSERT_EQ(options.size(), 6) << "the fixed one and five of six rows; the row with a text type is dropped";
  EXPECT_TRUE(options[0].wholeCentre);
  EXPECT_EQ(options[5].scopeType, 5);
  EXPECT_EQ(options[5].scopeId, 31);
  // An answer that is no list still leaves the fixed option, so a code for the whole centre can be
  // made; an answer with isSuccess false, next, is an error.
  EXPECT_EQ(runTask(repo.scopeOptions(RebateTarget::pansion, 2)).size(), 1) << "\"data\" is not a list";
  backend().addFault(be::FaultRule::jsonBody("GET", kPansion1 + QStringLiteral("/ScopeOptions"), 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_TRUE(failureOf(repo.scopeOptions(RebateTarget::pansion, 1)));

  // Two other kinds of centre and a pansion id that this account may not use all end the same way,
  // with a 403.
  for (const auto& [target, centre] : {std::pair{RebateTarget::school, 1}, std::pair{RebateTarget::clinic, 1}, std::pair{RebateTarget::pansion, 99}}) {
    const std::exception_ptr failure = failureOf(repo.list(target, centre));
    ASSERT_TRUE(failure);
    try {
      // Rethrown to reach the status code. An exception of another type passes the catch below and
      // fails the test.
      std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
      EXPECT_EQ(api.statusCode(), 403);
    }
  }
}

TEST_F(VenueRebateRepositoryTest, WritesReachTheServerOnce) {
  signInAs(QStringLiteral("pansion"));
  VenueRebateRepository repo(http());
  VenueRebateDraft draft;
  draft.name = QStringLiteral("یک‌روزه");
  draft.code = QStringLiteral("oneday");
  draft.priceValue = 10;
  draft.useCount = 10;
  draft.maxUsePerUser = 1;
  // Start and end are one day, so the end text read back below shows that the last second of that
  // day was stored.
  draft.start = draft.end = QDate(2026, 12, 20);
  runTask(repo.create(RebateTarget::pansion, 2, draft));
  QList<VenueRebate> codes = runTask(repo.list(RebateTarget::pansion, 2));
  // Centre 2 begins with two codes, and the new one comes last; the later checks rely on that
  // place.
  ASSERT_EQ(codes.size(), 3);
  const VenueRebate made = codes.last();
  EXPECT_EQ(made.codeValue, QStringLiteral("oneday"));
  EXPECT_EQ(made.endText, QStringLiteral("2026-12-20T23:59:59"));

  // The same draft again passes the local rules, so this refusal is the server's and its message
  // has to arrive unchanged.
  const std::exception_ptr duplicate = failureOf(repo.create(RebateTarget::pansion, 2, draft));
  EXPECT_EQ(errorText(duplicate), QStringLiteral("این کد تخفیف قبلاً برای این مرکز ساخته شده است."));

  draft.priceValue = 0;
  // Cleared after the valid writes, so the empty log below proves that the rule was checked before
  // anything was sent.
  backend().clearRequestLog();
  EXPECT_EQ(errorText(failureOf(repo.create(RebateTarget::pansion, 2, draft))), QStringLiteral("درصد تخفیف باید بین ۱ تا ۹۹ باشد."));
  EXPECT_TRUE(backend().requestLog().isEmpty()) << "an invalid draft sends nothing";

  runTask(repo.setActive(RebateTarget::pansion, 2, made.id, false));
  // Read again from the server, since the earlier list is a copy that the write does not touch.
  codes = runTask(repo.list(RebateTarget::pansion, 2));
  EXPECT_FALSE(codes.last().active);
  runTask(repo.remove(RebateTarget::pansion, 2, made.id));
  EXPECT_EQ(runTask(repo.list(RebateTarget::pansion, 2)).size(), 2);
  // The platform's own code is refused by the server too.
  EXPECT_TRUE(failureOf(repo.remove(RebateTarget::pansion, 1, 3)));
}

}  // namespace
}  // namespace brivel
