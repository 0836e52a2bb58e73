// The clinic's and trainer's reserve call page over the stand-in back end: the guard's answers
// in their order on a manual clock, the audio controller of the role's reserve, and leaving
// during a call hanging it up before the controller is released.
#include "app/features/role_panel/presentation/role_call_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/widgets/app_button.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "app/features/role_panel/data/role_repository.h"
#include "tests/features/consultation/fake_call_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"

namespace brivel::test {
namespace {

using namespace std::chrono_literals;

struct CallSeed {
  const RolePanelDescriptor* descriptor;
  const char* account;
  qint64 base;
};

class RoleCallPageTest : public DioClientFixture, public ::testing::WithParamInterface<CallSeed> {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    seed_ = GetParam();
    signInAs(QLatin1String(seed_.account));
    repository_ = RoleRepository::create(*seed_.descriptor, http());
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 700);
    new QVBoxLayout(window_.get());
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  ConsultationCallController* makeCall(ConsultationCallIds ids) {
    const ConsultationCallDeps deps = scriptedCallDeps(http(), backend().apiUrl(), clock_, hubRecords);
    made.append(ids);
    return new ConsultationCallController(false, ids, deps);
  }

  RoleCallPage* open(qint64 id) {
    RoleCallPageDeps deps;
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.navigate = [this](const QString& location) { navigated.append(location); };
    deps.makeCall = [this](ConsultationCallIds ids) { return makeCall(ids); };
    auto* page = new RoleCallPage(*seed_.descriptor, repository_, id, QString(), deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return !page->checking(); }, 8000ms));
    return page;
  }

  CallSeed seed_;
  std::shared_ptr<RoleRepository> repository_;
  std::unique_ptr<QWidget> window_;
  ManualClock clock_;
  QStringList navigated;
  QList<ConsultationCallIds> made;
  QList<std::shared_ptr<FakeHubConnection::Record>> hubRecords;
};

TEST_P(RoleCallPageTest, TheGuardAnswersInItsOrder) {
  // The appointment of the seed's reserves (Tehran 18:00 on 19 Dec 2026).
  const QDateTime at = QDateTime(QDate(2026, 12, 19), QTime(18, 0), QTimeZone("Asia/Tehran"));
  const struct {
    qint64 offset;  // of the seed's base; 0: an id the back end does not know
    int minutesBefore;
    std::optional<QString> reason;
  } cases[] = {{1, 31, RoleCallPage::kEarly},      {1, 30, std::nullopt},          {1, -600, std::nullopt},
               {3, 10, RoleCallPage::kNotOpen},    {6, 10, RoleCallPage::kNotOpen}, {7, 10, RoleCallPage::kNotOpen},
               {5, 10, RoleCallPage::kEnded},      {4, 10, RoleCallPage::kWaiting}, {9, 10, RoleCallPage::kEarly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " at " + std::to_string(c.minutesBefore));
    clock_.setNow(at.addSecs(-60 * c.minutesBefore));
    RoleCallPage* page = open(seed_.base + c.offset);
    EXPECT_EQ(page->blockedReason(), c.reason);
    EXPECT_EQ(page->callView() != nullptr, !c.reason);
    delete page;
  }
  RoleCallPage* unknown = open(0);
  EXPECT_EQ(unknown->blockedReason(), RoleCallPage::kUnavailable);
  test::tap(unknown->findChild<AppButton*>(QStringLiteral("reserveCallToList")));
  EXPECT_EQ(navigated.value(0), seed_.descriptor->root + QStringLiteral("/reserves"));
  delete unknown;
  // No blocked page spoke to the call service; each open one made a controller of the role's id.
  EXPECT_EQ(made.size(), 2);
  EXPECT_TRUE(hubRecords.isEmpty());
}

// Leaving during a call ends it on the server before the controller goes; leaving before any
// call releases the controller at once.
TEST_P(RoleCallPageTest, LeavingHangsUpBeforeTheControllerIsReleased) {
  clock_.setNow(QDateTime(QDate(2026, 12, 19), QTime(18, 0), QTimeZone("Asia/Tehran")));
  auto* idle = open(seed_.base + 1);
  ASSERT_FALSE(idle->blockedReason());
  ASSERT_EQ(made.size(), 1);
  const ConsultationCallIds& ids = made.first();
  EXPECT_EQ(seed_.descriptor->role == RolePanelRole::coach ? ids.coachReserveId : ids.clinicReserveId, seed_.base + 1);
  EXPECT_FALSE(ids.reserveId);
  QPointer<ConsultationCallController> idleCall(idle->controller());
  delete idle;
  ASSERT_TRUE(waitUntil([&] { return idleCall.isNull(); }, 2000ms));

  auto* page = open(seed_.base + 1);
  runTask(page->start());
  QPointer<ConsultationCallController> call(page->controller());
  ASSERT_TRUE(call);
  ASSERT_TRUE(isCallActive(call->state()));
  QStringList atRelease;
  std::shared_ptr<FakeHubConnection::Record> record = hubRecords.last();
  QObject::connect(call, &QObject::destroyed, [&] { atRelease = record->methods(); });
  delete page;
  ASSERT_TRUE(waitUntil([&] { return call.isNull(); }, 8000ms));
  EXPECT_TRUE(atRelease.filter(QStringLiteral("End")).size() > 0) << atRelease.join(',').toStdString();
}

// By keyboard: a blocked page puts focus on its way back, and Enter takes it.
TEST_P(RoleCallPageTest, TheBlockedPageTakesTheKeyboard) {
  QApplication::setActiveWindow(window_.get());
  RoleCallPage* page = open(seed_.base + 3);
  ASSERT_TRUE(page->blockedReason());
  auto* toList = page->findChild<AppButton*>(QStringLiteral("reserveCallToList"));
  ASSERT_NE(toList, nullptr);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toList || toList->isAncestorOf(QApplication::focusWidget()); }, 2000ms));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(navigated, QStringList{seed_.descriptor->root + QStringLiteral("/reserves")});
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleCallPageTest,
                         ::testing::Values(CallSeed{&clinicPanel(), "clinic", 7200}, CallSeed{&coachPanel(), "coach", 7100}),
                         [](const auto& info) { return std::string(info.param.account); });

}  // namespace
}  // namespace brivel::test
