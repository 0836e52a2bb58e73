// The operator dashboard's state: its loads (only the newest applies), counts, filters, search,
// the urgent reserve and the report that reloads.
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QSignalSpy>

#include "app/core/network/api_failure.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "tests/features/operator/operator_test_items.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

using test::datedItem;
using test::idsOf;
using test::tehran;

// The reference day is passed in as an argument, so the expected lists do not depend on the day
// the test runs. The items sit on and right beside the edges of the date ranges, because an
// inclusive bound in place of a strict one would change the ids by one.
TEST(OperatorReserveFilters, StatusModeTimeAndSearch) {
  const QDate today(2024, 5, 10);
  QList<OperatorReserveItem> items{
      datedItem(1, tehran(2024, 5, 9, 12)),             // noon yesterday
      datedItem(2, tehran(2024, 5, 17, 0)),             // exactly seven days after today's midnight
      datedItem(3, tehran(2024, 5, 16, 23, 59, 59)),
      datedItem(4, tehran(2024, 5, 9, 0)),              // exactly today's midnight minus a day
      datedItem(5, tehran(2024, 5, 10, 23, 30)),        // today, late
      datedItem(6),
      datedItem(7, QDateTime(QDate(2024, 5, 10), QTime(20, 45), Qt::UTC)),  // 00:15 tomorrow in Tehran
  };
  items[0].isCompleted = true;
  items[0].operatorDetail = QStringLiteral("گزارش");
  // A price with no detail text is already enough for filter 2 to pick item 2, while item 1,
  // completed and with a report text, falls under filter 3 instead.
  items[1].operatorStuffPrice = 5;
  items[2].isCancelled = true;
  // Items 3 and 4 are the two given a mode here. They answer to 37 and 39, and the rest, left as
  // the helper makes them, answer to 38.
  items[2].mode = CompanionReservationMode::online;
  items[3].mode = CompanionReservationMode::home;
  // Item 5 carries both the name and the mobile, so the letter-case, trimming and digit searches
  // all have to end at the same id. The mobile holds no 7, which keeps the search for "7" down to
  // the reserve number.
  items[4].petName = QStringLiteral("Rex");
  items[4].bookerMobile = QStringLiteral("09121110001");
  items[5].serviceName = QStringLiteral("ویزیت عمومی");

  struct Case {
    int filter, mode, date;
    const char* search;
    // Compared as a list, order included: date mode 1 must sort, and the other cases must keep the
    // order of the input.
    QList<qint64> ids;
  };
  // Zero switches a filter off, and an unknown mode such as 99 hides nothing. The filters combine
  // by narrowing: in the last case filter 1 drops the completed 1 and the cancelled 3, the date
  // range then drops 2, 4 and the undated 6, and "rex" leaves 5 out of 5 and 7.
  const Case cases[] = {
      {0, 0, 0, "", {1, 2, 3, 4, 5, 6, 7}},
      {1, 0, 0, "", {2, 4, 5, 6, 7}},
      {2, 0, 0, "", {2}},  // a completed reserve with a report is not open
      {3, 0, 0, "", {1}},
      {0, 37, 0, "", {3}},
      {0, 39, 0, "", {4}},
      {0, 38, 0, "", {1, 2, 5, 6, 7}},
      {0, 99, 0, "", {1, 2, 3, 4, 5, 6, 7}},
      {0, 0, 1, "", {4, 1, 5, 7, 3, 2, 6}},  // earliest first, undated last
      {0, 0, 2, "", {5}},                    // today's Tehran date
      {0, 0, 3, "", {1, 3, 5, 7}},           // strictly inside (yesterday's start, a week on)
      {0, 0, 0, "  rEX ", {5}},
      {0, 0, 0, "۰۹۱۲۱۱۱", {5}},             // the mobile, typed in Persian digits
      {0, 0, 0, "0912", {5}},
      {0, 0, 0, "7", {7}},                   // the reserve number
      {0, 0, 0, "ویزیت", {6}},
      {1, 0, 3, "rex", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " " << c.mode << " " << c.date << " " << c.search);
    EXPECT_EQ(idsOf(filterOperatorReserves(items, c.filter, c.mode, c.date, QString::fromUtf8(c.search), today)), c.ids);
  }
}

// A null doDate leaves the key out altogether, which is how a test gets an undated reserve. The
// extra fields go in last, so they can also replace one of the defaults.
QJsonObject row(qint64 id, const char* doDate, QJsonObject extra = {}) {
  QJsonObject r{{"id", id}, {"paymentPrice", 1000}, {"stateId", 32}, {"createDate", ""}};
  if (doDate) r.insert("doDate", doDate);
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return r;
}

class OperatorDashboardViewModelTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("operator"));
    // The model's clock is set to the backend's time, so both sides mean the same day by "today";
    // the counts of today's reserves rest on this.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    model_ = std::make_unique<OperatorDashboardViewModel>(std::make_shared<OperatorRepository>(http(), tokens_.get()), clock_);
  }
  // Every reserve state lists these rows.
  void serve(const QJsonArray& rows) {
    // One load asks for the reserve list three times, so the rule is good for three answers. After
    // that it is used up, and the next load gets the backend's own rows unless serve() is called
    // again.
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 200,
                                               QJsonObject{{"data", QJsonObject{{"list", rows}, {"totalCount", rows.size()}}}}, 3));
  }
  // Declared before model_, so it is destroyed after the model that was built with it.
  test::ManualClock clock_;
  std::unique_ptr<OperatorDashboardViewModel> model_;
};

TEST_F(OperatorDashboardViewModelTest, LoadsTheCentreTheReservesAndTodaysCount) {
  // A new model already reports loading before load() is called, so a caller can wait on the flag
  // without first seeing it false.
  EXPECT_TRUE(model_->loading());
  EXPECT_EQ(model_->identity(), std::nullopt);
  EXPECT_EQ(model_->stats(), OperatorDashboardStats{});
  QSignalSpy changed(model_.get(), &OperatorDashboardViewModel::changed);
  runTask(model_->load());
  EXPECT_EQ(changed.count(), 2);  // started, ended
  EXPECT_FALSE(model_->loading());
  EXPECT_EQ(model_->error(), std::nullopt);
  ASSERT_TRUE(model_->identity());
  EXPECT_EQ(model_->identity()->name, QStringLiteral("کلینیک دامپزشکی مهر"));
  EXPECT_EQ(model_->items().size(), 135);
  EXPECT_EQ(model_->stats().totalCount, 135);
  // Today's figure counts today's reserves, not every loaded one.
  model_->setDateFilter(OperatorDashboardViewModel::kToday);
  // The figure in the stats and the date filter must agree on what today is. The bounds below keep
  // the check from passing with an empty day or with a count of everything.
  EXPECT_EQ(model_->stats().todayCount, model_->filteredItems().size());
  EXPECT_GE(model_->stats().todayCount, 6);
  EXPECT_LT(model_->stats().todayCount, model_->stats().totalCount);
  double trend = 0;
  for (double d : model_->stats().dailyCounts) trend += d;
  EXPECT_GT(trend, 60);
}

// Each setter is called twice with the same value. The three filters signal on the first call
// alone, which makes 3, and the search signals on both of its calls, which makes 5.
TEST_F(OperatorDashboardViewModelTest, FiltersNotifyOnChangeTheSearchAlways) {
  QSignalSpy changed(model_.get(), &OperatorDashboardViewModel::changed);
  model_->setFilter(2);
  model_->setFilter(2);
  model_->setModeFilter(39);
  model_->setModeFilter(39);
  model_->setDateFilter(3);
  model_->setDateFilter(3);
  EXPECT_EQ(changed.count(), 3);
  model_->setSearchQuery(QStringLiteral("رکسی"));
  model_->setSearchQuery(QStringLiteral("رکسی"));
  EXPECT_EQ(changed.count(), 5);
  EXPECT_EQ(model_->searchQuery(), QStringLiteral("رکسی"));
}

// Reserve 5 has the earliest date but is done, and 1 is cancelled, so neither may win. Among the
// open ones 4 comes before 3, and the undated 2 ranks behind both.
TEST_F(OperatorDashboardViewModelTest, TheUrgentReserveIsTheEarliestOpenOne) {
  serve({row(1, "2024-05-01T10:00:00", {{"isCancel", true}}), row(2, nullptr), row(3, "2099-01-01T10:00:00"),
         row(4, "2024-04-01T10:00:00"), row(5, "2024-01-01T10:00:00", {{"doneDate", "2024-01-01T12:00:00"}})});
  runTask(model_->load());
  ASSERT_TRUE(model_->nearestUrgentReserve());
  EXPECT_EQ(model_->nearestUrgentReserve()->id, 4);  // last month's counts as much as one ahead

  serve({row(1, "2024-05-01T10:00:00", {{"isCancel", true}}), row(2, nullptr)});
  runTask(model_->load());
  EXPECT_EQ(model_->nearestUrgentReserve()->id, 2);  // undated, but open
  serve({row(1, "2024-05-01T10:00:00", {{"isCancel", true}})});
  runTask(model_->load());
  EXPECT_EQ(model_->nearestUrgentReserve(), std::nullopt);
}

TEST_F(OperatorDashboardViewModelTest, AFailedReloadKeepsTheDataAndSetsTheError) {
  runTask(model_->load());
  // Copies taken before the failing load, so the later comparisons are against the old values and
  // not against the model itself.
  const auto identity = model_->identity();
  const OperatorDashboardStats stats = model_->stats();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 500,
                                             QJsonObject{{"isSuccess", false}, {"message", "خطای سرور"}}, 3));
  runTask(model_->load());
  EXPECT_FALSE(model_->loading());
  ASSERT_TRUE(model_->error());
  EXPECT_FALSE(model_->error()->isEmpty());
  EXPECT_EQ(model_->identity(), identity);
  EXPECT_EQ(model_->stats(), stats);
  EXPECT_EQ(model_->items().size(), 135);
  // The three failing answers are spent, so this load succeeds and must clear the error left by
  // the one before.
  runTask(model_->load());
  EXPECT_EQ(model_->error(), std::nullopt);
}

TEST_F(OperatorDashboardViewModelTest, OnlyTheNewestLoadApplies) {
  // The first load's lists answer late with one row; the second load's come at once.
  be::FaultRule slow = be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 200,
                                               QJsonObject{{"data", QJsonObject{{"list", QJsonArray{row(1, nullptr)}}}}}, 3);
  slow.delayMs = 400;
  backend().addFault(slow);
  // A QCoro task starts running when it is called, so the first load is under way before anything
  // awaits it.
  QCoro::Task<void> first = model_->load();
  // The second load may start once all three slow answers are claimed by the first. Started
  // sooner, it could take one of them itself and the order of the answers would no longer be
  // known.
  ASSERT_TRUE(test::waitUntil([&] {
    int lists = 0;
    for (const auto& r : backend().requestLog()) lists += r.path == OperatorRepository::kReservePath;
    return lists == 3;
  }));
  QCoro::Task<void> second = model_->load();
  runTask(std::move(second));
  EXPECT_FALSE(model_->loading());  // the newest owns the flag, though the first still runs
  EXPECT_EQ(model_->items().size(), 135);
  // Awaiting the first load lets its late answer really arrive. Had it been applied, the list
  // would hold its single row and not 135.
  runTask(std::move(first));
  EXPECT_EQ(model_->items().size(), 135);  // the late answer is dropped
  EXPECT_FALSE(model_->loading());
}

TEST_F(OperatorDashboardViewModelTest, AReportReloadsAFailedOneDoesNot) {
  runTask(model_->load());
  const qint64 complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  runTask(model_->updateReserve(QStringLiteral("درمان انجام شد"), complete, 7001, false, 200000));
  // No load() is called between the report and this lookup, so finding the new text shows that
  // updateReserve() finishes after its own reload.
  const auto found = std::find_if(model_->items().begin(), model_->items().end(), [](const OperatorReserveItem& i) { return i.id == 7001; });
  ASSERT_NE(found, model_->items().end());
  EXPECT_EQ(found->operatorDetail, QStringLiteral("درمان انجام شد"));
  EXPECT_TRUE(found->isCompleted);

  // Drops the requests of the loads above, so the loop after the refused report sees just what
  // that report caused.
  backend().clearRequestLog();
  // The refusal comes with HTTP status 200 and isSuccess false, so it has to be recognised from
  // the body, and its message must reach the caller through ApiFailure.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), OperatorRepository::kReportPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "این رزرو بسته شده است."}}));
  try {
    runTask(model_->updateReserve(QStringLiteral("x"), complete, 7001, false, 0));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("این رزرو بسته شده است."));
  }
  for (const auto& r : backend().requestLog()) EXPECT_NE(r.path, OperatorRepository::kReservePath);  // no reload

  // Pet id 0 gives an empty list and an unknown reserve gives nullopt; neither throws.
  EXPECT_TRUE(runTask(model_->loadPetRecords(0)).isEmpty());
  EXPECT_EQ(runTask(model_->loadPetRecords(3001)).size(), 12);
  EXPECT_EQ(runTask(model_->loadReserveDetail(424242)), std::nullopt);
}

}  // namespace
}  // namespace brivel
