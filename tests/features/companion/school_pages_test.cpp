// The school panel's enrolments page (its view model, timed reloads, start, completion, the
// enrolment sheet) and finance page, offscreen over real HTTP to the stand-in back end.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "app/core/platform/activity.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/pages/school_reserves_page.h"
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"
#include "app/features/companion/presentation/widgets/settlement_history_list.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

const QString kList = QStringLiteral("/api/Provider/SchoolReserve");

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

class SchoolPagesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 720);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    school_.open(1);
  }
  void TearDown() override {
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    host_.reset();
    window_.reset();
  }
  std::shared_ptr<CompanionSchoolRepository> repository() { return std::make_shared<CompanionSchoolRepository>(http(), &clock_); }
  SchoolReservesPage* page(SchoolReservesPageSeams seams = {}) {
    seams.school = &school_;
    seams.timers = &clock_;
    seams.lifecycle = &lifecycle_;
    seams.listenToInbox = false;
    seams.clock = &clock_;
    seams.environment.client = &http();
    auto* p = new SchoolReservesPage(repository(), std::move(seams), window_.get());
    p->resize(1280, 720);
    EXPECT_TRUE(waitUntil([&] { return !p->model()->loading(); }));
    return p;
  }
  // Loads of the list: requests of its first server page (a load may read further pages).
  int gets() const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == "GET" && e.path == kList && e.queryValue(QStringLiteral("PageIndex")) == QLatin1String("1") ? 1 : 0;
    return n;
  }
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  QStringList toasts() const {
    QStringList out;
    for (const auto& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }
  int statusOf(qint64 id) { return int(backend().store().byId(QStringLiteral("school_reserves"), id)->value("statusId").toDouble()); }

  test::ManualClock clock_{QDateTime(QDate(2024, 12, 1), QTime(12, 0), Qt::OffsetFromUTC, 12600)};
  AppLifecycle lifecycle_;
  SelectedSchool school_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(SchoolPagesTest, ChipsCountsHintAndMore) {
  SchoolReservesPage* p = page();
  SchoolReservesViewModel* m = p->model();
  EXPECT_GT(m->items().size(), 0);
  EXPECT_EQ(m->allTotal(), m->total());
  EXPECT_NE(p->findChild<AppHint*>(QStringLiteral("schoolReservesUnpaidHint")), nullptr);
  auto* more = p->findChild<AppButton*>(QStringLiteral("schoolReservesMore"));
  ASSERT_NE(more, nullptr);
  const int before = int(m->items().size());
  runTask(m->loadMore());
  EXPECT_GT(m->items().size(), before);
  EXPECT_EQ(SchoolReservesViewModel::dedupe(m->items()).size(), m->items().size());
  // A filter: the same chip twice does nothing, "همه" keeps its count.
  const qint64 all = m->allTotal();
  runTask(m->setStatus(SchoolReserveStatus::started));
  const int sent = gets();
  runTask(m->setStatus(SchoolReserveStatus::started));
  EXPECT_EQ(gets(), sent);
  EXPECT_EQ(m->allTotal(), all);
  for (const CompanionSchoolReserve& r : m->items()) EXPECT_EQ(r.status, SchoolReserveStatus::started);
  // A page that brings nothing hides "more".
  backend().addFault(be::FaultRule::jsonBody("GET", kList, 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", QJsonArray()}, {"totalCount", 500}}}}));
  runTask(m->loadMore());
  EXPECT_EQ(m->total(), m->items().size());
  EXPECT_EQ(p->findChild<AppButton*>(QStringLiteral("schoolReservesMore")), nullptr);
}

// A merge that left before a chip was tapped lands after the filter's own answer: dropped.
TEST_F(SchoolPagesTest, AMergeUnderTheOldFilterIsDropped) {
  SchoolReservesPage* p = page();
  SchoolReservesViewModel* m = p->model();
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = kList, .delayMs = 600});
  bool merged = false;
  [](SchoolReservesViewModel* vm, bool* flag) -> QCoro::Task<void> {
    co_await vm->load();
    *flag = true;
  }(m, &merged);
  runTask(m->setStatus(SchoolReserveStatus::complete));
  ASSERT_TRUE(waitUntil([&] { return merged; }));
  ASSERT_FALSE(m->items().isEmpty());
  for (const CompanionSchoolReserve& r : m->items()) EXPECT_EQ(r.status, SchoolReserveStatus::complete);
}

TEST_F(SchoolPagesTest, ReloadsEveryThirtySecondsOnResumeAndOnNotificationUntilClosed) {
  SchoolReservesPage* p = page();
  const int first = gets();
  // A new paid enrolment shows within 30 s, merged in front.
  backend().clearRequestLog();
  QString error;
  const std::optional<QJsonObject> added = be::addPaidSchoolReserve(backend().state(), QJsonObject{{"notify", false}}, &error);
  ASSERT_TRUE(added);
  clock_.advance(std::chrono::seconds(29));
  EXPECT_EQ(gets(), 0);
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitUntil([&] { return !p->model()->items().isEmpty() && p->model()->items().first().id == added->value("id").toInteger(); }));
  EXPECT_EQ(gets(), 1);
  lifecycle_.setState(Qt::ApplicationInactive);
  lifecycle_.setState(Qt::ApplicationActive);
  ASSERT_TRUE(waitUntil([&] { return gets() == 2; }));
  p->reloadFromInbox();
  ASSERT_TRUE(waitUntil([&] { return gets() == 3; }));
  (void)first;
  // Closed: nothing more.
  delete p;
  clock_.advance(std::chrono::seconds(120));
  lifecycle_.setState(Qt::ApplicationInactive);
  lifecycle_.setState(Qt::ApplicationActive);
  QTest::qWait(50);
  EXPECT_EQ(gets(), 3);
  EXPECT_EQ(clock_.activeTimers(), 0);
}

// Another school: the list starts over; an answer for the previous school is dropped.
TEST_F(SchoolPagesTest, AnotherSchoolStartsOver) {
  SchoolReservesPage* p = page();
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = kList, .delayMs = 500});
  p->model()->load();
  school_.open(3);
  ASSERT_TRUE(waitUntil([&] { return !p->model()->loading(); }));
  QTest::qWait(700);
  EXPECT_TRUE(p->model()->items().isEmpty());
}

TEST_F(SchoolPagesTest, ClosedWhileLoadingChangesNothing) {
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = kList, .delayMs = 300});
  SchoolReservesPageSeams seams;
  seams.school = &school_;
  seams.timers = &clock_;
  seams.lifecycle = &lifecycle_;
  seams.listenToInbox = false;
  auto* p = new SchoolReservesPage(repository(), std::move(seams), window_.get());
  delete p;
  QTest::qWait(500);
  EXPECT_TRUE(toasts().isEmpty());
}

// The start under each write fault: one arrival, the toast tells what the server holds, the
// list is read again.
TEST_F(SchoolPagesTest, StartTellsWhatTheServerHolds) {
  using test::WriteFault;
  const QString path = QStringLiteral("/api/Provider/SchoolReserve/101/Start");
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    SchoolReservesPage* p = page();
    const CompanionSchoolReserve reserve = *runTask(p->model()->repository()->loadReserve(101));
    ASSERT_TRUE(reserve.canStart());
    backend().clearRequestLog();
    host_->toasts.clear();
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    bool done = false;
    [](QWidget* owner, SchoolReservesPage* page, CompanionSchoolReserve r, bool* flag) -> QCoro::Task<void> {
      QPointer<QWidget> guard(owner);
      co_await page->confirmStart(std::move(r));
      if (guard) *flag = true;
    }(window_.get(), p, reserve, &done);
    ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
    host_->answer(true);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    EXPECT_EQ(arrivals("PUT", path), f == WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(statusOf(101), stored ? 5 : 2);
    ASSERT_FALSE(toasts().isEmpty());
    if (stored)
      EXPECT_EQ(toasts().last(), QStringLiteral("شروع دوره برای این ثبت\u200cنام ثبت شد."));
    else if (f == WriteFault::ActingForbidden)
      EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    else
      EXPECT_EQ(toasts().last(), QStringLiteral("ثبت شروع دوره انجام نشد."));
    EXPECT_GE(gets(), 1);  // the list read again
    delete p;
    backend().clearFaults();
  }
}

TEST_F(SchoolPagesTest, CompletionAbandonedNeitherToastsNorReloads) {
  SchoolReservesPageSeams seams;
  int asked = 0;
  bool answer = false;
  seams.complete = [&](CompanionSchoolReserve) -> QCoro::Task<bool> {
    ++asked;
    co_return answer;
  };
  SchoolReservesPage* p = page(std::move(seams));
  const CompanionSchoolReserve reserve = p->model()->items().first();
  backend().clearRequestLog();
  runTask(p->model()->complete(reserve));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(gets(), 0);
  EXPECT_TRUE(toasts().isEmpty());
  answer = true;
  runTask(p->model()->complete(reserve));
  EXPECT_EQ(toasts().last(), QStringLiteral("ثبت\u200cنام «کامل شده» ثبت شد."));
  EXPECT_EQ(gets(), 1);
}

// --- The enrolment sheet ----------------------------------------------------------------------

struct SheetCase {
  const char* name;
  const char* row;
  bool start, complete, reschedule, cancel, trip;
};

TEST_F(SchoolPagesTest, SheetPerStatus) {
  const SheetCase cases[] = {
      {"paid in person", R"({"id":1,"statusId":2,"schoolCourse":{"courseTypeId":3}})", true, true, true, false, false},
      {"paid video", R"({"id":2,"statusId":2,"schoolCourse":{"courseTypeId":1}})", false, true, true, false, false},
      {"future appointment", R"({"id":3,"statusId":2,"scheduledAt":"2031-01-01T10:00:00"})", false, false, true, false, false},
      {"registered", R"({"id":4,"statusId":1})", false, false, true, false, false},
      {"cancelled with reason", R"({"id":5,"statusId":4,"isCancel":true,"cancelDetail":"منصرف شد"})", false, false, false, true, false},
      {"cancelled without", R"({"id":6,"statusId":4,"isCancel":true})", false, false, false, false, false},
      {"complete with trip", R"({"id":7,"statusId":3,"petVolanTrip":{"price":5000,"paymentPrice":0}})", false, false, false, false, true},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    SchoolReserveSheetArgs args;
    args.reserve = CompanionSchoolReserve::read(parse(c.row));
    args.clock = &clock_;
    args.environment.client = &http();
    SchoolReserveSheet sheet(std::move(args));
    EXPECT_EQ(sheet.findChild<AppButton*>(QStringLiteral("schoolReserveSheetStart")) != nullptr, c.start);
    EXPECT_EQ(sheet.findChild<AppButton*>(QStringLiteral("schoolReserveSheetComplete")) != nullptr, c.complete);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("schoolReserveReschedule")) != nullptr, c.reschedule);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("schoolReserveCancel")) != nullptr, c.cancel);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("schoolReserveTrip")) != nullptr, c.trip);
  }
}

TEST_F(SchoolPagesTest, SheetStacksBelow650) {
  SchoolReserveSheetArgs args;
  args.reserve = CompanionSchoolReserve::read(parse(R"({"id":101,"statusId":2})"));
  args.clock = &clock_;
  args.environment.client = &http();
  SchoolReserveSheet sheet(std::move(args));
  sheet.show();
  sheet.resize(649, 900);
  EXPECT_FALSE(sheet.sideBySide());
  sheet.resize(650, 900);
  EXPECT_TRUE(sheet.sideBySide());
  sheet.resize(649, 900);
  EXPECT_FALSE(sheet.sideBySide());
}

TEST_F(SchoolPagesTest, SheetShowsTheReloadedEnrolmentAndClosesWithStart) {
  SchoolReservesPage* p = page();
  CompanionSchoolReserve stale = CompanionSchoolReserve::read(parse(R"({"id":101,"statusId":2,"reserveCode":"old"})"));
  bool closed = false;
  [](SchoolReservesPage* page, CompanionSchoolReserve r, bool* flag) -> QCoro::Task<void> {
    co_await page->openSheet(std::move(r));
    *flag = true;
  }(p, stale, &closed);
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  auto* sheet = host_->topContent()->findChild<SchoolReserveSheet*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(waitUntil([&] { return sheet->reserve().reserveCode == QStringLiteral("SC-101"); }));
  // In the app the window's host serves the sheet's confirmation too.
  OverlayHost::attach(host_->topContent()->parentWidget(), host_.get());
  Q_EMIT sheet->findChild<AppButton*>(QStringLiteral("schoolReserveSheetStart"))->pressed();
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() && host_->topContent()->objectName() == QStringLiteral("appConfirmDialog"); }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  EXPECT_EQ(statusOf(101), 5);
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/SchoolReserve/101/Start")), 1);
}

// --- Finance ----------------------------------------------------------------------------------

TEST(SchoolFinanceFromReserves, Figures) {
  const QList<CompanionSchoolReserve> reserves{
      CompanionSchoolReserve::read(parse(R"({"id":1,"statusId":2,"paymentPrice":200,"schoolCourse":{"commissionPercent":10}})")),
      CompanionSchoolReserve::read(parse(R"({"id":2,"statusId":5,"paymentPrice":300,"siteShare":0,"schoolCourse":{"commissionPercent":10}})")),
      CompanionSchoolReserve::read(parse(R"({"id":3,"statusId":4,"isCancel":true,"paymentPrice":900})")),
  };
  const FinanceData data = schoolFinanceFromReserves(reserves);
  EXPECT_DOUBLE_EQ(data.totalIncome, 500);
  EXPECT_EQ(data.itemCount, 2);
  EXPECT_DOUBLE_EQ(data.siteShare, 20);
  EXPECT_DOUBLE_EQ(data.payableAmount, 480);
  ASSERT_EQ(data.transactions.size(), 2);
  EXPECT_DOUBLE_EQ(data.transactions[0].providerShare, 180);
  EXPECT_EQ(data.transactions[1].statusLabel, QStringLiteral("دوره شروع شده"));
  EXPECT_TRUE(data.transactions[1].isSchool);
  const FinanceData none = schoolFinanceFromReserves({});
  EXPECT_EQ(none.itemCount, 0);
  EXPECT_TRUE(none.transactions.isEmpty());
}

TEST_F(SchoolPagesTest, FinanceShowsAFailedSettlementsReadWithARetry) {
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolSettlement"), 500, QJsonObject{{"isSuccess", false}}));
  auto* p = new SchoolFinancePage(&http(), window_.get());
  ASSERT_TRUE(waitUntil([&] { return p->data().has_value(); }));
  EXPECT_TRUE(p->settlementsError().has_value());
  p->setTab(1);
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("settlementHistoryEmpty")), nullptr);
  auto* retry = p->findChild<AppButton*>(QStringLiteral("schoolSettlementsRetry"));
  ASSERT_NE(retry, nullptr);
  Q_EMIT retry->pressed();
  ASSERT_TRUE(waitUntil([&] { return !p->settlementsError().has_value(); }));
  ASSERT_EQ(p->settlements().size(), 3);
  auto* list = p->findChild<SettlementHistoryList*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rowCount(), 3);
  EXPECT_GT(p->data()->itemCount, 0);
}

TEST_F(SchoolPagesTest, FinanceErrorBeforeAnyData) {
  backend().addFault(be::FaultRule::jsonBody("GET", kList, 200, QJsonObject{{"isSuccess", false}, {"message", "حساب مدرسه غیرفعال است."}}));
  auto* p = new SchoolFinancePage(&http(), window_.get());
  ASSERT_TRUE(waitUntil([&] { return p->error().has_value(); }));
  EXPECT_EQ(*p->error(), QStringLiteral("حساب مدرسه غیرفعال است."));
  EXPECT_NE(p->findChild<AppButton*>(QStringLiteral("schoolFinanceRetry")), nullptr);
}

}  // namespace
}  // namespace brivel
