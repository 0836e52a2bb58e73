// The completion repository against the stand-in back end over real HTTP: the reserve's rows,
// the catalogue's paging, the completion and what the store keeps of it, extra services and
// rescheduling.
#include "app/core/reserves/data/reserve_completion_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>

#include <tuple>

#include "app/core/utils/state_error.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Runs each test against a fresh repository built on the base fixture's HTTP client, and checks
// two sides: what the call returned or threw, and what the back end logged or stored because of
// it.
class ReserveCompletionRepositoryTest : public test::DioClientFixture {
 protected:
  // The base set-up runs first because the repository is built on http(), which belongs to the
  // base fixture.
  void SetUp() override {
    DioClientFixture::SetUp();
    repository_ = std::make_unique<ReserveCompletionRepository>(http());
  }

  // Matches the whole path, ignoring case and leaving the query out, and keeps the order of
  // arrival. Paging tests can therefore index the result, and ".../ClinicReserve/42" does not pick
  // up ".../ClinicReserve/Complete".
  QList<be::LoggedRequest> requests(const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }

  // A missing record comes back as an empty object, so a later value() yields a default and the
  // expectation fails, instead of the test reading an empty optional.
  QJsonObject stored(const QString& collection, qint64 id) { return backend().store().byId(collection, id).value_or(QJsonObject()); }

  // Runs the task to its end and returns the text errorText makes of whatever was thrown. A result
  // is discarded, and success returns a marker that equals none of the expected messages, so an
  // unexpected success fails the comparison.
  template <typename T>
  QString failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
  }

  std::unique_ptr<ReserveCompletionRepository> repository_;
};

TEST_F(ReserveCompletionRepositoryTest, ReadsTheClinicReserveRowsWithoutRemovedOnes) {
  signInAs(QStringLiteral("clinic"));
  const ReserveCompletionSnapshot snapshot = runTask(repository_->loadItems(ReserveKind::clinic, 42));
  // An assert, not an expect: the indexing below would run past the end of a shorter list.
  ASSERT_EQ(snapshot.items().size(), 2);
  EXPECT_EQ(snapshot.items()[0].id, 1101);
  EXPECT_EQ(snapshot.items()[0].onlineAmount, 300000);
  EXPECT_EQ(snapshot.items()[1].onlineAmount, 0);
  EXPECT_EQ(snapshot.basePrice(), 450000);
  EXPECT_FALSE(snapshot.completed());  // doneDate 0001-01-01
  // The counterpart to the placeholder date above: a reserve that does read as completed.
  EXPECT_TRUE(runTask(repository_->loadItems(ReserveKind::clinic, 5021)).completed());

}

TEST_F(ReserveCompletionRepositoryTest, CataloguePagesUntilTheTotalIsReached) {
  signInAs(QStringLiteral("clinic"));
  const QList<ReserveCompletionPackage> all = runTask(repository_->catalog(ReserveKind::clinic, 2, 38));
  // With 100 rows to a page, the third request reaches the total, and no fourth is sent to look
  // for an empty page.
  EXPECT_EQ(all.size(), 250);
  const QList<be::LoggedRequest> pages = requests(QStringLiteral("/api/Provider/ClinicService"));
  ASSERT_EQ(pages.size(), 3);
  // Page numbers start at 1, so the three requests carry pageIndex 1, 2 and 3.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].queryValue(QStringLiteral("clinicId")), QStringLiteral("2"));
    EXPECT_EQ(pages[i].queryValue(QStringLiteral("pageIndex")), QString::number(i + 1));
    EXPECT_EQ(pages[i].queryValue(QStringLiteral("pageSize")), QStringLiteral("100"));
  }

  // A page without "totalCount" ends the paging.
  backend().clearRequestLog();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/ClinicService"), 200,
                                             QJsonObject{{QStringLiteral("isSuccess"), true},
                                                         {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), QJsonArray{QJsonObject{
                                                              {QStringLiteral("id"), 1}, {QStringLiteral("packages"), QJsonArray{}}}}}}}}));
  // Entries come from a service's packages. The one service here has none, so the result is empty
  // although the page itself held a row.
  EXPECT_TRUE(runTask(repository_->catalog(ReserveKind::clinic, 2)).isEmpty());
  EXPECT_EQ(requests(QStringLiteral("/api/Provider/ClinicService")).size(), 1);

  // Venue id 0 is refused with a StateError. An exception of another type would not be caught here
  // and would fail the test.
  try {
    runTask(repository_->catalog(ReserveKind::clinic, 0));
    FAIL();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), ReserveCompletionRepository::kNoVenue);
  }
}

TEST_F(ReserveCompletionRepositoryTest, SeedCataloguesOfTheOtherKinds) {
  signInAs(QStringLiteral("coach"));
  const auto coach = runTask(repository_->catalog(ReserveKind::coach, 1, 38, {QStringLiteral("S")}));
  ASSERT_EQ(coach.size(), 14);  // the stay package, the behaviour training packages, the three courses and the two online packages of the seed
  EXPECT_EQ(coach[0].price, 250000);

  signInAs(QStringLiteral("groomer"));
  const auto noSize = runTask(repository_->catalog(ReserveKind::groomer, 1, 38));
  // A package that does not fit is still listed, with the reason in unavailableReason. The same
  // package asked for with size "S" below has no reason.
  EXPECT_EQ(noSize[0].unavailableReason, QStringLiteral("با اندازهٔ پت این رزرو سازگار نیست"));
  EXPECT_EQ(runTask(repository_->catalog(ReserveKind::groomer, 1, 38, {QStringLiteral("S")}))[0].unavailableReason, QString());

  signInAs(QStringLiteral("pansion"));
  const auto extras = runTask(repository_->catalog(ReserveKind::pansion, 1));
  ASSERT_EQ(extras.size(), 3);
  EXPECT_EQ(extras[0].serviceName, QStringLiteral("خدمات اضافهٔ پانسیون"));
  // A switched-off extra service also stays in the list and is marked, so the count above includes
  // it.
  EXPECT_EQ(extras[2].unavailableReason, QStringLiteral("غیرفعال"));
}

TEST_F(ReserveCompletionRepositoryTest, CompletionIsStoredOnceAndASecondIsRefused) {
  signInAs(QStringLiteral("clinic"));
  // Adds package 1103 and removes 1102. Both show in the stored items below, and 480000 becomes
  // the stored finalAmount.
  const ReserveCompleteInput input(480000, 180000, true, QStringLiteral("پرداخت بعدی"),
                                   ReservePackageChanges({1103}, {1102}, QStringLiteral("لازم نشد")));
  runTask(repository_->complete(ReserveKind::clinic, 42, input));
  const QJsonObject reserve = stored(QStringLiteral("clinic_reserves"), 42);
  EXPECT_TRUE(ReserveCompletionSnapshot::hasCompletionDate(reserve.value(QStringLiteral("doneDate"))));
  EXPECT_EQ(reserve.value(QStringLiteral("finalAmount")).toInteger(), 480000);
  EXPECT_EQ(reserve.value(QStringLiteral("completionCount")).toInt(), 1);
  const QJsonArray items = reserve.value(QStringLiteral("items")).toArray();
  EXPECT_EQ(items.last().toObject().value(QStringLiteral("packageId")).toInt(), 1103);
  // Removal only flags the row and leaves it in the store, which is why loadItems has to filter
  // such rows out.
  EXPECT_TRUE(items[1].toObject().value(QStringLiteral("removed")).toBool());
  // The PUT, then the one confirming read of reserve and rows.
  EXPECT_EQ(requests(QStringLiteral("/api/Provider/ClinicReserve/Complete")).size(), 1);
  EXPECT_EQ(requests(QStringLiteral("/api/Provider/ClinicReserve/42")).size(), 1);
  EXPECT_FALSE(repository_->isUncertain(ReserveKind::clinic, 42));

  backend().clearRequestLog();
  EXPECT_EQ(failureOf(repository_->complete(ReserveKind::clinic, 42, input)), QStringLiteral("این رزرو قبلاً تکمیل شده است."));
  EXPECT_TRUE(requests(QStringLiteral("/api/Provider/ClinicReserve/42")).isEmpty());  // a 400 is not re-read
  // Still 1 after the second call, so the refused attempt changed nothing in the store.
  EXPECT_EQ(stored(QStringLiteral("clinic_reserves"), 42).value(QStringLiteral("completionCount")).toInt(), 1);
}

TEST_F(ReserveCompletionRepositoryTest, StayCompletionAndItsRefusals) {
  signInAs(QStringLiteral("pansion"));
  EXPECT_EQ(failureOf(repository_->complete(ReserveKind::pansion, 82, ReserveCompleteInput(600000, 600000, false))),
            QStringLiteral("این رزرو هنوز قابل تکمیل نیست."));
  runTask(repository_->complete(ReserveKind::pansion, 81, ReserveCompleteInput(1120000, 920000, false)));
  // For a stay the kind and id are part of the path, while a clinic completion goes to one fixed
  // path.
  EXPECT_EQ(requests(QStringLiteral("/api/Provider/StaySchoolReserve/pansion/81/complete")).size(), 1);
  // A stay is marked by the isComplete flag, where the clinic reserve above is judged by its
  // doneDate.
  EXPECT_TRUE(stored(QStringLiteral("pansion_reserves"), 81).value(QStringLiteral("isComplete")).toBool());
}

TEST_F(ReserveCompletionRepositoryTest, ExtraServicesAreCheckedThenSaved) {
  signInAs(QStringLiteral("pansion"));
  // 301 alefs, each a single QChar, so the string's size is exactly 301.
  const QString name301(301, QChar(0x0627));
  // Each row breaks one rule: a name too long, a name blank once trimmed, a negative price, a
  // price one above 10^15, and a kind that takes no extra services. The qint64 casts give all the
  // tuples one type, which the braced list needs.
  for (const auto& [kind, name, price] : {std::tuple{ReserveKind::pansion, name301, qint64(1)},
                                         std::tuple{ReserveKind::pansion, QStringLiteral("  "), qint64(1)},
                                         std::tuple{ReserveKind::pansion, QStringLiteral("غذا"), qint64(-1)},
                                         std::tuple{ReserveKind::pansion, QStringLiteral("غذا"), qint64(1'000'000'000'000'001LL)},
                                         std::tuple{ReserveKind::clinic, QStringLiteral("غذا"), qint64(1)}}) {
    try {
      runTask(repository_->saveCatalog(kind, 1, true, name, std::nullopt, price));
      // ADD_FAILURE does not leave the test, so the remaining rows are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), ReserveCompletionRepository::kBadExtra);
    }
  }
  // All five were refused before anything was sent.
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // Without an id the service is created by POST, and the outer spaces are trimmed from its name.
  // With id 1401, in the next call, it is updated by PUT and the id ends the path.
  runTask(repository_->saveCatalog(ReserveKind::pansion, 1, true, QStringLiteral("  شانه‌زدن  "), std::nullopt, 40000));
  runTask(repository_->saveCatalog(ReserveKind::pansion, 1, false, QStringLiteral("غذای ویژه"), 1401, 55000));
  const QList<be::LoggedRequest> log = backend().requestLog();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].json().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("شانه‌زدن"));
  EXPECT_EQ(log[1].method, "PUT");
  EXPECT_EQ(log[1].path, QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/1/1401"));
  EXPECT_EQ(stored(QStringLiteral("pansion_extra_services"), 1401).value(QStringLiteral("price")).toInt(), 55000);
}

TEST_F(ReserveCompletionRepositoryTest, RescheduleBodies) {
  signInAs(QStringLiteral("clinic"));
  // The seconds, the milliseconds and the 11:00 all differ from what may be sent. The body is
  // compared as a whole below, so any of them slipping through would fail the test.
  runTask(repository_->reschedule(ReserveKind::clinic, 42, QDateTime(QDate(2024, 5, 1), QTime(10, 30, 45, 120)), QStringLiteral("11:00")));
  QList<be::LoggedRequest> log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].path, QStringLiteral("/api/Provider/ClinicReserve/Reschedule"));
  // Seconds dropped; the start time is for stays and school appointments only.
  EXPECT_EQ(log[0].json().toObject(), (QJsonObject{{QStringLiteral("id"), 42}, {QStringLiteral("newDoDate"), QStringLiteral("2024-05-01T10:30:00.000")}}));
  // The request's newDoDate ends up in the stored doDate, as the same text.
  EXPECT_EQ(stored(QStringLiteral("clinic_reserves"), 42).value(QStringLiteral("doDate")).toString(), QStringLiteral("2024-05-01T10:30:00.000"));

  signInAs(QStringLiteral("school"));
  runTask(repository_->reschedule(ReserveKind::school, 92, QDateTime(QDate(2024, 7, 9), QTime(8, 5)), QStringLiteral("08:05")));
  runTask(repository_->reschedule(ReserveKind::school, 92, QDateTime(QDate(2024, 7, 10), QTime(8, 5))));
  log = backend().requestLog();
  // Only the two school requests are counted: after signInAs the log no longer holds the clinic
  // one.
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].path, QStringLiteral("/api/Provider/StaySchoolReserve/school/92/reschedule"));
  EXPECT_EQ(log[0].json().toObject(), (QJsonObject{{QStringLiteral("newDate"), QStringLiteral("2024-07-09T08:05:00.000")},
                                                   {QStringLiteral("newStartTime"), QStringLiteral("08:05")}}));
  // The key must be absent when no start time is given; a null value would still count as
  // contained.
  EXPECT_FALSE(log[1].json().toObject().contains(QStringLiteral("newStartTime")));
}

TEST_F(ReserveCompletionRepositoryTest, SchoolReserveWithStatusThreeCountsAsCompletedOnTheReRead) {
  signInAs(QStringLiteral("school"));
  // A 502 leaves the outcome open, unlike the 400 earlier, so the repository reads the reserve
  // again and decides by what it finds.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/StaySchoolReserve/school/91/complete"), 502,
                                             QJsonObject{{QStringLiteral("isSuccess"), false}}));
  // Nothing is caught here: if the re-read did not count as completed, the exception would fail
  // the test.
  runTask(repository_->complete(ReserveKind::school, 91, ReserveCompleteInput(400000, 400000, false)));
  EXPECT_FALSE(repository_->isUncertain(ReserveKind::school, 91));

  // A clinic reserve's status 3 is no completion.
  signInAs(QStringLiteral("clinic"));
  // Puts the clinic reserve in the same status that passed for the school one, so only the kind
  // makes the difference.
  backend().store().update(QStringLiteral("clinic_reserves"), 43, QJsonObject{{QStringLiteral("status"), 3}});
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/ClinicReserve/Complete"), 502,
                                             QJsonObject{{QStringLiteral("isSuccess"), false}}));
  // The re-read finds no completion, so the server error from the 502 is what the caller gets.
  EXPECT_EQ(failureOf(repository_->complete(ReserveKind::clinic, 43, ReserveCompleteInput(1, 1, false))),
            QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید."));
}

}  // namespace
}  // namespace brivel
