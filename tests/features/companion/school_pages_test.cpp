// The school panel's enrolments page (its view model, timed reloads, start, completion, the
// enrolment sheet) and finance page, offscreen over real HTTP to the stand-in back end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "app/core/platform/activity.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/utils/digits.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/presentation/pages/companion_school_page.h"
#include "app/features/companion/presentation/pages/companion_schools_page.h"
#include "app/features/companion/presentation/pages/companion_school_wizard_page.h"
#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/widgets/rules_controller.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/pages/school_reserves_page.h"
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"
#include "app/features/companion/presentation/widgets/school_gallery_sheet.h"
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

// The completion under each write fault, from the page: one arrival (the renewal's one repeat),
// a stored completion closes the form with the toast and a re-read list; otherwise the form stays
// open with what was typed and the reason, and closing it says nothing more.
TEST_F(SchoolPagesTest, CompletionTellsWhatTheServerHolds) {
  using test::WriteFault;
  const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/school/101/complete");
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    host_->shown.clear();
    SchoolReservesPage* p = page();
    const CompanionSchoolReserve reserve = *runTask(p->model()->repository()->loadReserve(101));
    backend().clearRequestLog();
    host_->toasts.clear();
    bool done = false;
    [](QWidget* owner, SchoolReservesViewModel* model, CompanionSchoolReserve r, bool* flag) -> QCoro::Task<void> {
      QPointer<QWidget> guard(owner);
      co_await model->complete(std::move(r));
      if (guard) *flag = true;
    }(window_.get(), p->model(), reserve, &done);
    ReserveCompleteSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<ReserveCompleteSheet*>(host_->topContent())) != nullptr; }));
    QPointer<ReserveCompleteSheet> open(sheet);
    auto* finalField = sheet->findChild<AppTextField*>(QStringLiteral("completionFinal"));
    ASSERT_NE(finalField, nullptr);
    finalField->setText(QStringLiteral("410,000"));
    Q_EMIT finalField->changed(QStringLiteral("410,000"));
    const int listReads = gets();
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    runTask(sheet->submit());

    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    EXPECT_EQ(arrivals("PUT", path), f == WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(statusOf(101), stored ? 3 : 2);
    if (stored) {
      ASSERT_TRUE(waitUntil([&] { return done; }));
      EXPECT_EQ(backend().store().byId(QStringLiteral("school_reserves"), 101)->value("finalAmount").toDouble(), 410000);
      ASSERT_FALSE(toasts().isEmpty());
      EXPECT_EQ(toasts().last(), QStringLiteral("ثبت\u200cنام «کامل شده» ثبت شد."));
      EXPECT_GT(gets(), listReads);  // the list read again
    } else {
      ASSERT_TRUE(open);
      EXPECT_FALSE(done);
      EXPECT_EQ(sheet->model().fields().finalText, QStringLiteral("410,000"));
      ASSERT_TRUE(sheet->model().fields().error.has_value());
      if (f == WriteFault::ActingForbidden) {
        EXPECT_EQ(*sheet->model().fields().error, QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      }
      EXPECT_FALSE(sheet->model().fields().submitting);
      sheet->close();
      ASSERT_TRUE(waitUntil([&] { return done; }));
      EXPECT_TRUE(toasts().isEmpty());
      EXPECT_EQ(gets(), listReads);
    }
    delete p;
    backend().clearFaults();
  }
}

// The window ends the form while its completion is on the way, and the page goes too: the
// completion still arrives once and nothing touches what is gone.
TEST_F(SchoolPagesTest, AFormEndedDuringItsSave) {
  SchoolReservesPage* p = page();
  const CompanionSchoolReserve reserve = *runTask(p->model()->repository()->loadReserve(101));
  const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/school/101/complete");
  p->model()->complete(reserve);
  ReserveCompleteSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<ReserveCompleteSheet*>(host_->topContent())) != nullptr; }));
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .delayMs = 400});
  auto saving = sheet->submit();
  ASSERT_TRUE(sheet->model().fields().submitting);
  host_->toasts.clear();
  host_->dismissTop();
  delete p;
  runTask(std::move(saving));
  waitUntil([] { return Activity::instance().isIdle(); });
  EXPECT_EQ(arrivals("PUT", path), 1);
  EXPECT_EQ(statusOf(101), 3);
  EXPECT_TRUE(toasts().isEmpty());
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

// --- The schools list ---------------------------------------------------------------------------

class CompanionSchoolsPageTest : public SchoolPagesTest {
 protected:
  CompanionSchoolsPage* schoolsPage() {
    auto schools = repository();
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl()), http());
    CompanionSchoolsPageSeams seams;
    seams.school = &school_;
    seams.push = [this](QString location) -> QCoro::Task<QVariant> {
      pushed_.append(location);
      selectedAtPush_.append(school_.schoolId().value_or(0));
      co_return QVariant();
    };
    auto* p = new CompanionSchoolsPage(std::move(schools), std::move(writes), std::move(seams), window_.get());
    p->resize(1280, 720);
    EXPECT_TRUE(waitUntil([&] { return !p->loading(); }));
    return p;
  }
  QStringList pushed_;
  QList<int> selectedAtPush_;
};

TEST_F(CompanionSchoolsPageTest, ChipsSearchAndOpening) {
  CompanionSchoolsPage* p = schoolsPage();
  ASSERT_EQ(p->schools().size(), 4);
  const auto count = [&](SchoolFilter f) { return p->findChild<AppChoiceChip*>(QStringLiteral("schoolsChip") + QString::number(int(f)))->countText(); };
  EXPECT_EQ(count(SchoolFilter::all), QStringLiteral("۴"));
  EXPECT_EQ(count(SchoolFilter::active), QStringLiteral("۱"));
  EXPECT_EQ(count(SchoolFilter::pending), QStringLiteral("۲"));
  // Typing narrows the cards, not the counts.
  p->searchField()->setText(QStringLiteral("فردیس"));
  ASSERT_EQ(p->visible().size(), 1);
  EXPECT_EQ(p->visible().first().id, 3);
  EXPECT_EQ(count(SchoolFilter::all), QStringLiteral("۴"));
  // Opening a school selects it before its page is pushed, and the list reads again.
  school_.open(1);
  backend().clearRequestLog();
  runTask(p->open(QStringLiteral("/school/detail/3")));
  EXPECT_EQ(pushed_, QStringList{QStringLiteral("/school/detail/3")});
  EXPECT_EQ(selectedAtPush_, QList<int>{3});
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/School")), 1);
  // The wizard leaves the selected school alone.
  runTask(p->open(QStringLiteral("/school/wizard?id=4")));
  EXPECT_EQ(school_.schoolId(), 3);
}

TEST_F(CompanionSchoolsPageTest, DeleteBranches) {
  CompanionSchoolsPage* p = schoolsPage();
  const auto byId = [&](int id) {
    for (const CompanionSchool& s : p->schools())
      if (s.id == id) return s;
    return CompanionSchool{};
  };
  // Dismissed: nothing sent, not busy.
  backend().clearRequestLog();
  bool done = false;
  const auto run = [&](CompanionSchool s) {
    done = false;
    [](CompanionSchoolsPage* page, CompanionSchool school, bool* flag) -> QCoro::Task<void> {
      co_await page->remove(std::move(school));
      *flag = true;
    }(p, s, &done);
  };
  run(byId(4));
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  host_->answer(false);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/School")), 0);
  EXPECT_FALSE(p->isBusy(4));
  // Open enrolments: the server's notice, whose second action opens the school's page.
  run(byId(1));
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return arrivals("DELETE", QStringLiteral("/api/Provider/School")) == 1 && host_->topContent() != nullptr; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(pushed_, QStringList{QStringLiteral("/school/detail/1")});
  EXPECT_EQ(school_.schoolId(), 1);
  EXPECT_FALSE(p->isBusy(1));
  // Deleted: the list without it and the toast.
  run(byId(4));
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(p->schools().size(), 3);
  EXPECT_EQ(toasts().last(), QStringLiteral("مدرسه حذف شد."));
  // Already gone: the list reads again, no toast.
  host_->toasts.clear();
  CompanionSchool gone;
  gone.id = 4;
  gone.name = QStringLiteral("x");
  run(gone);
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_TRUE(toasts().isEmpty());
  EXPECT_FALSE(p->isBusy(4));
}

// The switch under each write fault: one arrival, busy cleared, a toast only when it failed.
TEST_F(CompanionSchoolsPageTest, SwitchTellsWhatTheServerHolds) {
  using test::WriteFault;
  const QString path = QStringLiteral("/api/Provider/SchoolActive");
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    host_->toasts.clear();
    CompanionSchoolsPage* p = schoolsPage();
    CompanionSchool three;
    for (const CompanionSchool& s : p->schools())
      if (s.id == 3) three = s;
    backend().clearRequestLog();
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    runTask(p->toggleActive(three, true));
    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    EXPECT_EQ(arrivals("PUT", path), f == WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(backend().store().byId(QStringLiteral("schools"), 3)->value("active").toBool(), stored);
    EXPECT_FALSE(p->isBusy(3));
    EXPECT_EQ(toasts().isEmpty(), stored);
    bool shownActive = false;
    for (const CompanionSchool& s : p->schools()) shownActive |= s.id == 3 && s.active;
    EXPECT_EQ(shownActive, stored);
    delete p;
    backend().clearFaults();
  }
}

// --- The school page ------------------------------------------------------------------------------

TEST(SchoolPageCounts, PaidCountsStartedAndReserved) {
  const QList<CompanionSchoolReserve> five{
      CompanionSchoolReserve::read(parse(R"({"id":1,"statusId":2})")), CompanionSchoolReserve::read(parse(R"({"id":2,"statusId":5})")),
      CompanionSchoolReserve::read(parse(R"({"id":3,"statusId":3})")), CompanionSchoolReserve::read(parse(R"({"id":4,"statusId":3,"isReserved":true})")),
      CompanionSchoolReserve::read(parse(R"({"id":5,"statusId":4})")),
  };
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QList<CompanionSchoolCourse> courses{schoolCourseFromJson(parse(R"({"id":1,"active":true})"), now),
                                             schoolCourseFromJson(parse(R"({"id":2,"active":false})"), now)};
  const SchoolPageCounts counts = schoolPageCounts(courses, five);
  EXPECT_EQ(counts.activeCourses, 1);
  EXPECT_EQ(counts.enrolments, 5);
  EXPECT_EQ(counts.paid, 3);
}

TEST(SchoolCourseCard, FactsAndCapacity) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Case {
    const char* name;
    const char* row;
    QStringList facts;
    QString used, remaining;
    bool full;
    double fill;
  };
  const Case cases[] = {
      {"full, advanced", R"({"courseTypeId":3,"price":900000,"sessionCount":8,"sessionsPerWeek":2,"capacity":10,"remainingCapacity":0,"level":5})",
       {QStringLiteral("۹۰۰٬۰۰۰ تومان"), QStringLiteral("۸ جلسه • ۲ در هفته"), QStringLiteral("سطح پیشرفته")}, QStringLiteral("ظرفیت ۱۰ از ۱۰"),
       QStringLiteral("ظرفیت تکمیل است"), true, 1},
      {"unlimited video", R"({"courseTypeId":1,"price":250000,"level":0,"schoolCourseVideos":[{"id":1,"active":true},{"id":2,"active":false}]})",
       {QStringLiteral("۲۵۰٬۰۰۰ تومان"), QStringLiteral("۱ ویدیو")}, QStringLiteral("ظرفیت نامحدود"), QStringLiteral("بدون محدودیت"), false, 0},
      {"enrolment price, same price", R"({"courseTypeId":2,"price":300000,"enrollPrice":300000,"capacity":20,"remainingCapacity":5})",
       {QStringLiteral("۳۰۰٬۰۰۰ تومان")}, QStringLiteral("ظرفیت ۱۵ از ۲۰"), QStringLiteral("۵ جای خالی"), false, 0.75},
      {"enrolment price now", R"({"courseTypeId":2,"price":300000,"enrollPrice":200000,"remainingSessions":4,"capacity":0,"remainingCapacity":0})",
       {QStringLiteral("۳۰۰٬۰۰۰ تومان"), QStringLiteral("قیمت ثبت\u200cنام الان: ۲۰۰٬۰۰۰ تومان (۴ جلسه\u200cی باقی)")}, QStringLiteral("ظرفیت ۰ از ۰"),
       QStringLiteral("ظرفیت تکمیل است"), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionSchoolCourse course = schoolCourseFromJson(parse(c.row), now);
    QStringList facts;
    for (const SchoolCourseFact& f : schoolCourseFacts(course)) facts.append(f.text);
    EXPECT_EQ(facts, c.facts);
    const SchoolCourseCapacity capacity = schoolCourseCapacity(course);
    EXPECT_EQ(capacity.used, c.used);
    EXPECT_EQ(capacity.remaining, c.remaining);
    EXPECT_EQ(capacity.full, c.full);
    EXPECT_DOUBLE_EQ(capacity.fill, c.fill);
  }
}

class CompanionSchoolPageTest : public SchoolPagesTest {
 protected:
  CompanionSchoolPage* schoolPage(int id) {
    auto schools = repository();
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl()), http());
    CompanionSchoolPageSeams seams;
    seams.school = &school_;
    seams.push = [this](QString location) -> QCoro::Task<QVariant> {
      pushed_.append(location);
      co_return QVariant();
    };
    auto* p = new CompanionSchoolPage(id, std::move(schools), std::move(writes), std::move(seams), window_.get());
    p->resize(1280, 720);
    EXPECT_TRUE(waitUntil([&] { return !p->loading(); }));
    return p;
  }
  template <typename T>
  QString textOf(QWidget* p, const char* name) {
    auto* w = p->findChild<T*>(QLatin1String(name));
    return w ? w->text() : QString();
  }
  QStringList pushed_;
};

TEST_F(CompanionSchoolPageTest, HeaderCountersAndCourses) {
  school_.open(3);
  CompanionSchoolPage* p = schoolPage(1);
  EXPECT_EQ(school_.schoolId(), 1);  // the page selects its school
  ASSERT_TRUE(p->school());
  EXPECT_FALSE(p->notice());
  EXPECT_EQ(p->findChild<StatusBadge*>(QStringLiteral("schoolPageApproval"))->label(), QStringLiteral("تأیید شده"));
  EXPECT_EQ(p->findChild<StatusBadge*>(QStringLiteral("schoolPageRating"))->label(),
            QStringLiteral("امتیاز ") + formatPersianNumber(4.3, 1) + QStringLiteral(" (۸)"));
  EXPECT_NE(p->findChild<QWidget*>(QStringLiteral("schoolPageSwitch")), nullptr);
  const SchoolPageCounts counts = schoolPageCounts(p->courses(), p->enrolments());
  EXPECT_EQ(counts.activeCourses, 6);
  EXPECT_GT(counts.enrolments, 30);
  EXPECT_LE(counts.enrolments, 100);
  // The type chips: video shows only video courses; an unknown type only under all.
  p->setTypeFilter(SchoolCourseType::video);
  EXPECT_NE(p->findChild<QWidget*>(QStringLiteral("schoolCourseCard_32")), nullptr);
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("schoolCourseCard_33")), nullptr);
  p->setTypeFilter(std::nullopt);
  EXPECT_NE(p->findChild<QWidget*>(QStringLiteral("schoolCourseCard_33")), nullptr);
  // Opening a course and adding one push their routes, then the page reads again.
  backend().clearRequestLog();
  runTask(p->openCourse(31));
  runTask(p->openCourse(0));
  EXPECT_EQ(pushed_, (QStringList{QStringLiteral("/school/course/31?schoolId=1"), QStringLiteral("/school/courses/0?schoolId=1")}));
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/School/1")), 2);
}

TEST_F(CompanionSchoolPageTest, ReviewStatesNoticesAndErrors) {
  {
    SCOPED_TRACE("rejected");
    CompanionSchoolPage* p = schoolPage(4);
    EXPECT_EQ(p->findChild<StatusBadge*>(QStringLiteral("schoolPageApproval"))->label(), QStringLiteral("رد شده"));
    EXPECT_TRUE(p->findChild<AppHint*>(QStringLiteral("schoolPageReview"))->text().startsWith(QStringLiteral("دلیل رد: ")));
    EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("schoolPageSwitch")), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("schoolPageRating")), nullptr);
    delete p;
  }
  {
    SCOPED_TRACE("public courses only");
    CompanionSchoolPage* p = schoolPage(3);
    ASSERT_TRUE(p->notice());
    EXPECT_TRUE(p->notice()->startsWith(QStringLiteral("سرور مدیریت دوره\u200cها را برای این حساب نپذیرفت")));
    EXPECT_EQ(p->courses().size(), 1);
    delete p;
  }
  {
    SCOPED_TRACE("both lists failing: the course failure's text");
    backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolCourse"), 200, QJsonObject{{"isSuccess", false}, {"message", "دوره‌ها در دسترس نیست."}}));
    backend().addFault(be::FaultRule::jsonBody("GET", kList, 500, QJsonObject{{"isSuccess", false}}));
    CompanionSchoolPage* p = schoolPage(1);
    ASSERT_TRUE(p->notice());
    EXPECT_EQ(*p->notice(), QStringLiteral("دوره‌ها در دسترس نیست."));
    EXPECT_TRUE(p->courses().isEmpty());
    delete p;
  }
  {
    SCOPED_TRACE("a school not in the list");
    CompanionSchoolPage* p = schoolPage(99);
    EXPECT_FALSE(p->school());
    EXPECT_NE(p->findChild<QWidget*>(QStringLiteral("schoolPageError")), nullptr);
    EXPECT_NE(p->findChild<AppButton*>(QStringLiteral("schoolPageRetry")), nullptr);
    delete p;
  }
}

// The school's switch and a course's switch under each write fault: one arrival, busy cleared,
// the success toast only when the server holds it.
TEST_F(CompanionSchoolPageTest, SwitchesTellWhatTheServerHolds) {
  using test::WriteFault;
  struct Target {
    const char* name;
    QString path;
    std::function<QCoro::Task<void>(CompanionSchoolPage*)> run;
    std::function<bool(be::DevBackend&)> stored;
    QString success;
  };
  const Target targets[] = {
      {"school", QStringLiteral("/api/Provider/SchoolActive"), [](CompanionSchoolPage* p) { return p->setSchoolActive(false); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("schools"), 1)->value("active").toBool(); }, QStringLiteral("مدرسه غیرفعال شد.")},
      {"course", QStringLiteral("/api/Provider/SchoolCourse/active/31/false"), [](CompanionSchoolPage* p) { return p->setCourseActive(31, false); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("school_courses"), 31)->value("active").toBool(); }, QStringLiteral("دوره غیرفعال شد.")},
  };
  for (const Target& t : targets) {
    for (WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(t.name) + " / " + std::to_string(int(f)));
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("school"));
      host_->toasts.clear();
      CompanionSchoolPage* p = schoolPage(1);
      backend().clearRequestLog();
      test::addWriteFault(backend(), f, QStringLiteral("PUT"), t.path);
      runTask(t.run(p));
      const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
      EXPECT_EQ(arrivals("PUT", t.path), f == WriteFault::Renewal ? 2 : 1);
      EXPECT_EQ(t.stored(backend()), stored);
      EXPECT_FALSE(p->busy());
      ASSERT_FALSE(toasts().isEmpty());
      if (stored) {
        EXPECT_EQ(toasts().last(), t.success);
      } else {
        EXPECT_NE(toasts().last(), t.success);
      }
      delete p;
      backend().clearFaults();
    }
  }
}

// --- The school gallery ----------------------------------------------------------------------------

class SchoolGallerySheetTest : public SchoolPagesTest {
 protected:
  VenueGallerySheet* sheet(QList<AppCroppedImage> picks, bool confirm = true) {
    auto schools = repository();
    writes_ = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl()), http());
    VenueGalleryHooks hooks;
    hooks.pick = [picks](QWidget*) -> QCoro::Task<QList<AppCroppedImage>> { co_return picks; };
    hooks.confirm = [confirm](QWidget*) -> QCoro::Task<bool> { co_return confirm; };
    CompanionSchool school;
    school.id = 1;
    VenueGallerySheet* s = makeSchoolGallerySheet(school, schools, writes_, hooks);
    s->setParent(window_.get());
    EXPECT_TRUE(waitUntil([&] { return !s->loading(); }));
    return s;
  }
  int attached() const { return int(backend().store().where(QStringLiteral("school_pictures"), [](const QJsonObject& r) { return r.value("schoolId").toInt() == 1; }).size()); }
  std::shared_ptr<SchoolWrites> writes_;
};

TEST_F(SchoolGallerySheetTest, TheAddLoopStopsAtAFailureAndShowsWhatWasAttached) {
  const QByteArray png("\x89PNG picture", 12);
  VenueGallerySheet* s = sheet({{png, QStringLiteral("a.png")}, {QByteArray(), QStringLiteral("empty.png")}, {png, QStringLiteral("c.png")}});
  ASSERT_EQ(s->pictures().size(), 4);
  EXPECT_TRUE(s->pictures()[3].url.isEmpty());  // no "url": the broken-picture tile
  backend().clearRequestLog();
  runTask(s->addPictures());
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 1);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolPicture")), 1);
  EXPECT_EQ(toasts().last(), QStringLiteral("افزودن تصویر انجام نشد."));
  // Read again: the one attached shows.
  EXPECT_EQ(s->pictures().size(), 5);
  EXPECT_FALSE(s->uploading());
  // Nothing picked: nothing sent, never uploading.
  VenueGallerySheet* none = sheet({});
  backend().clearRequestLog();
  runTask(none->addPictures());
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(SchoolGallerySheetTest, DeleteAndTheDismissedQuestion) {
  VenueGallerySheet* kept = sheet({}, false);
  backend().clearRequestLog();
  runTask(kept->deletePicture(kept->pictures().first()));
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/SchoolPicture")), 0);
  EXPECT_EQ(attached(), 4);
  VenueGallerySheet* s = sheet({});
  runTask(s->deletePicture(s->pictures().first()));
  EXPECT_EQ(attached(), 3);
  EXPECT_EQ(s->pictures().size(), 3);
  EXPECT_EQ(toasts().last(), QStringLiteral("تصویر حذف شد."));
}

TEST_F(SchoolGallerySheetTest, ARefusedReadIsAFailureNotAnEmptyGallery) {
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolPicture"), 200, QJsonObject{{"isSuccess", false}}));
  VenueGallerySheet* s = sheet({});
  ASSERT_TRUE(s->error().has_value());
  EXPECT_EQ(*s->error(), QStringLiteral("خطا در بارگذاری تصاویر."));
  EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("schoolGalleryEmpty")), nullptr);
}

// Closed while a picture uploads: the picture on its way is still attached (with the school id the
// request copied), and the loop ends there.
TEST_F(SchoolGallerySheetTest, ClosedMidUpload) {
  const QByteArray png("\x89PNG picture", 12);
  VenueGallerySheet* s = sheet({{png, QStringLiteral("a.png")}, {png, QStringLiteral("b.png")}});
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 300});
  backend().clearRequestLog();
  auto adding = s->addPictures();
  ASSERT_TRUE(waitUntil([&] { return s->uploading(); }));
  delete s;
  runTask(std::move(adding));
  waitUntil([] { return Activity::instance().isIdle(); });
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 1);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolPicture")), 1);
  EXPECT_EQ(attached(), 5);
}

// --- The school wizard -----------------------------------------------------------------------------

TEST(SchoolWizardRules, ChecksInOrderAndTopics) {
  SchoolWizardFields f;
  EXPECT_EQ(schoolWizardProblem(0, f), QStringLiteral("تصویر مدرسه را انتخاب کنید."));
  f.hasPicture = true;
  f.name = QStringLiteral("   ");
  EXPECT_EQ(schoolWizardProblem(0, f), QStringLiteral("نام مدرسه را وارد کنید."));
  f.stateChosen = true;
  EXPECT_EQ(schoolWizardProblem(1, f), QStringLiteral("استان و شهر را انتخاب کنید."));
  f.cityChosen = true;
  EXPECT_EQ(schoolWizardProblem(1, f), QStringLiteral("نشانی مدرسه را وارد کنید."));
  f.address = QStringLiteral("کرج");
  f.latitude = 35.8;
  EXPECT_EQ(schoolWizardProblem(1, f), QStringLiteral("موقعیت مدرسه را روی نقشه مشخص کنید."));
  f.longitude = 50.9;
  EXPECT_FALSE(schoolWizardProblem(1, f));
  EXPECT_EQ(schoolWizardProblem(2, f), QStringLiteral("حداقل یک قانون بنویسید."));
  EXPECT_FALSE(schoolWizardProblem(3, f));
  EXPECT_EQ(addSchoolTopic(QStringLiteral("  دوره\u200cی توله  "), QStringLiteral("تربیت پایه")), QStringLiteral("دوره\u200cی توله، تربیت پایه"));
  EXPECT_EQ(addSchoolTopic(QStringLiteral("دوره\u200cی توله، تربیت پایه"), QStringLiteral("تربیت پایه")), QStringLiteral("دوره\u200cی توله، تربیت پایه"));
  EXPECT_EQ(addSchoolTopic(QStringLiteral("   "), QStringLiteral("چابکی (Agility)")), QStringLiteral("چابکی (Agility)"));
}

class SchoolWizardTest : public SchoolPagesTest {
 protected:
  CompanionSchoolWizardPage* wizard(int id) {
    auto schools = repository();
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl()), http());
    CompanionSchoolWizardSeams seams;
    seams.exit = [this](bool saved) { exits_.append(saved); };
    seams.pickImage = [](QWidget*) -> QCoro::Task<std::optional<AppCroppedImage>> {
      co_return AppCroppedImage{QByteArray("\x89PNG school", 11), QStringLiteral("school_cropped.png")};
    };
    seams.pickAddress = [](QWidget*, QString, std::optional<double>, std::optional<double>) -> QCoro::Task<std::optional<BrivelAddressPickResult>> {
      co_return BrivelAddressPickResult{QStringLiteral("کرج، مهرشهر، بلوار ارم"), 35.81, 50.92};
    };
    seams.support = [this](QWidget*, QString message) -> QCoro::Task<void> {
      support_.append(message);
      co_return;
    };
    auto* p = new CompanionSchoolWizardPage(id, std::move(schools), std::move(writes), std::move(seams), window_.get());
    p->resize(1280, 720);
    EXPECT_TRUE(waitUntil([&] { return !p->loading(); }));
    return p;
  }
  // A new school filled in up to the review step.
  void fill(CompanionSchoolWizardPage* p) {
    runTask(p->pickImage());
    auto* name = p->findChild<AppTextField*>(QStringLiteral("schoolWizardName"));
    name->setText(QStringLiteral("مدرسهٔ مهرشهر"));
    Q_EMIT name->changed(QStringLiteral("مدرسهٔ مهرشهر"));
    runTask(p->next());
    runTask(p->chooseState(SchoolOption{8, QStringLiteral("البرز")}));
    ASSERT_EQ(p->cityOptions().size(), 2);
    host_->shown.clear();
    auto picking = p->pickCity();
    ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
    host_->answer(0);
    runTask(std::move(picking));
    runTask(p->pickAddress());
    runTask(p->next());
    p->rules()->setText(QStringLiteral("کارت واکسن الزامی است."));
    runTask(p->next());
    ASSERT_EQ(p->step(), 3);
  }
  int named(const QString& name) const {
    return int(backend().store().where(QStringLiteral("schools"), [&](const QJsonObject& r) { return r.value("name").toString() == name; }).size());
  }
  QList<bool> exits_;
  QStringList support_;
};

TEST_F(SchoolWizardTest, ANewSchoolStepByStep) {
  CompanionSchoolWizardPage* p = wizard(0);
  EXPECT_EQ(p->step(), 0);
  EXPECT_FALSE(p->editing());
  runTask(p->next());
  EXPECT_EQ(p->message(), QStringLiteral("تصویر مدرسه را انتخاب کنید."));
  EXPECT_FALSE(p->hasUnsavedInput()) << "nothing entered yet: leaving asks nothing";
  // The timeline's jump stops at the first step that fails.
  runTask(p->pickImage());
  EXPECT_TRUE(p->hasUnsavedInput());
  auto* name = p->findChild<AppTextField*>(QStringLiteral("schoolWizardName"));
  name->setText(QStringLiteral("مدرسهٔ مهرشهر"));
  Q_EMIT name->changed(QStringLiteral("مدرسهٔ مهرشهر"));
  p->goTo(3);
  EXPECT_EQ(p->step(), 1);
  EXPECT_EQ(p->message(), QStringLiteral("استان و شهر را انتخاب کنید."));
  // A state answer that arrives after another state was chosen is dropped.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Common/City"), .delayMs = 400});
  auto first = p->chooseState(SchoolOption{1, QStringLiteral("تهران")});
  EXPECT_TRUE(p->cityOptions().isEmpty());
  runTask(p->chooseState(SchoolOption{8, QStringLiteral("البرز")}));
  runTask(std::move(first));
  ASSERT_EQ(p->cityOptions().size(), 2);
  EXPECT_EQ(p->cityOptions().first().name, QStringLiteral("کرج"));
  EXPECT_EQ(p->chosenState()->id, 8);
  // An address with a point: the success hint.
  runTask(p->pickAddress());
  EXPECT_TRUE(p->findChild<AppHint*>(QStringLiteral("schoolWizardPointSet"))->isVisibleTo(p));
  // Topics add to the description in place.
  p->goTo(2);
  EXPECT_EQ(p->step(), 1);  // no city yet
  host_->shown.clear();
  auto picking = p->pickCity();
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  host_->answer(1);
  runTask(std::move(picking));
  EXPECT_EQ(p->chosenCity()->name, QStringLiteral("فردیس"));
  p->goTo(2);
  ASSERT_EQ(p->step(), 2);
  p->addTopic(QStringLiteral("تربیت پایه"));
  p->addTopic(QStringLiteral("تربیت پایه"));
  EXPECT_EQ(p->description(), QStringLiteral("تربیت پایه"));
  // Leaving from step 0 closes with false.
  p->goTo(0);
  p->back();
  EXPECT_EQ(exits_, QList<bool>{false});
}

// The save under each write fault: one upload and one POST, a school stored once; a save that
// failed keeps every field and a second press uploads nothing new.
TEST_F(SchoolWizardTest, SaveTellsWhatTheServerHolds) {
  using test::WriteFault;
  const QString path = QStringLiteral("/api/Provider/School");
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    host_->toasts.clear();
    exits_.clear();
    CompanionSchoolWizardPage* p = wizard(0);
    fill(p);
    backend().clearRequestLog();
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    runTask(p->next());
    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 1);
    EXPECT_EQ(arrivals("POST", path), f == WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(named(QStringLiteral("مدرسهٔ مهرشهر")), stored ? 1 : 0);
    if (stored) {
      EXPECT_EQ(exits_, QList<bool>{true});
      EXPECT_EQ(toasts().last(), QStringLiteral("مدرسه ثبت شد و پس از تأیید بریول فعال می\u200cشود."));
    } else {
      EXPECT_TRUE(exits_.isEmpty());
      ASSERT_TRUE(p->message());
      EXPECT_FALSE(p->saving());
      EXPECT_EQ(p->name(), QStringLiteral("مدرسهٔ مهرشهر"));
      EXPECT_EQ(p->step(), 3);
      EXPECT_TRUE(p->hasUnsavedInput()) << "a failed save leaves the input unsaved";
      backend().clearFaults();
      runTask(p->next());
      EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 1);  // the same picture is not uploaded again
      EXPECT_EQ(named(QStringLiteral("مدرسهٔ مهرشهر")), 1);
      EXPECT_EQ(exits_, QList<bool>{true});
    }
    delete p;
    backend().clearFaults();
  }
}

TEST_F(SchoolWizardTest, EditingAnExistingSchool) {
  CompanionSchoolWizardPage* p = wizard(1);
  ASSERT_TRUE(p->editing());
  EXPECT_EQ(p->name(), QStringLiteral("مدرسه تربیت سگ نوری"));
  EXPECT_EQ(p->chosenState()->name, QStringLiteral("البرز"));
  EXPECT_EQ(p->chosenCity()->name, QStringLiteral("کرج"));
  EXPECT_EQ(p->rules()->rules().size(), 2);
  EXPECT_FALSE(p->hasUnsavedInput()) << "what was read is not unsaved input";
  // A save without rules stops on the rules step with the edit form of the message.
  p->rules()->setText(QString());
  EXPECT_TRUE(p->hasUnsavedInput());
  p->goTo(3);
  EXPECT_EQ(p->step(), 2);
  runTask(p->save());
  EXPECT_EQ(p->step(), 2);
  EXPECT_EQ(p->message(), QStringLiteral("برای ذخیره\u200cی مدرسه، مرحله\u200cی «قوانین» کامل نیست: حداقل یک قانون بنویسید."));
  p->rules()->setText(QStringLiteral("قلاده الزامی است."));
  backend().clearRequestLog();
  runTask(p->save());
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/School")), 1);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 0);  // the school's own picture
  EXPECT_EQ(backend().store().byId(QStringLiteral("schools"), 1)->value("regulations").toString(), QStringLiteral("قلاده الزامی است."));
  EXPECT_EQ(toasts().last(), QStringLiteral("مشخصات مدرسه ذخیره شد."));
  EXPECT_FALSE(p->hasUnsavedInput());
}

// An edit whose school failed to load is never sent as a new school.
TEST_F(SchoolWizardTest, AFailedLoadOfAnEditIsNotSavedAsANewSchool) {
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/School/1"), 500, QJsonObject{{"isSuccess", false}}));
  CompanionSchoolWizardPage* p = wizard(1);
  EXPECT_FALSE(p->editing());
  EXPECT_TRUE(p->message());
  fill(p);
  backend().clearRequestLog();
  runTask(p->save());
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/School")), 0);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/PictureUpload")), 0);
  EXPECT_TRUE(p->message()->contains(QStringLiteral("دوباره بارگذاری")));
  EXPECT_NE(p->findChild<AppButton*>(QStringLiteral("schoolWizardReload")), nullptr);
}

TEST_F(SchoolWizardTest, ARefusalNamingSupportOpensTheSupportDialog) {
  signInAs(QStringLiteral("rejected"));
  CompanionSchoolWizardPage* p = wizard(2);
  ASSERT_TRUE(p->editing());
  runTask(p->save());
  ASSERT_EQ(support_.size(), 1);
  EXPECT_TRUE(support_.first().contains(QStringLiteral("پشتیبان")));
  EXPECT_EQ(p->message(), support_.first());
  EXPECT_TRUE(exits_.isEmpty());
}

// A picture chosen while the name is being typed: the picture changes in place and the name
// keeps the focus.
TEST_F(SchoolWizardTest, ThePictureChangesInPlace) {
  window_->show();
  CompanionSchoolWizardPage* p = wizard(0);
  p->show();
  auto* name = p->findChild<AppTextField*>(QStringLiteral("schoolWizardName"));
  name->editor()->setFocus();
  QApplication::processEvents();
  QWidget* focused = QApplication::focusWidget();
  runTask(p->pickImage());
  EXPECT_EQ(p->findChild<AppTextField*>(QStringLiteral("schoolWizardName")), name);
  EXPECT_EQ(QApplication::focusWidget(), focused);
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
