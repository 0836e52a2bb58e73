// The reserve call page: its guard over the stand-in back end (centre and operator reads), the
// route's reading of "video", and the controller's release, on a scripted hub and media session.
#include "app/features/companion/presentation/pages/companion_reserve_call_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/router/navigation_state.h"
#include "app/core/widgets/app_button.h"
#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/companion/presentation/companion_reserve_routes.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "tests/features/consultation/fake_call_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"

namespace brivel::test {
namespace {

using namespace std::chrono_literals;

// Opens the call page in a shown window with its surroundings under the test's control: requests
// go to the fixture's back end, while navigation and created calls are only recorded in lists.
// openPage waits for the guard to finish, so a test can read the blocked reason and the controller
// straight away. The controllers are real but run on a scripted hub, whose records show which
// methods were sent. Motion is instant during a test and set back to live afterwards, because the
// motion clock is shared by the whole process.
class CompanionReserveCallPageTest : public DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 700);
    new QVBoxLayout(window_.get());
    window_->show();
  }
  void TearDown() override {
    // The window goes first and takes its remaining pages with it. Sending the deferred deletes
    // then destroys what was left to deleteLater while the fixture's client and clock still exist.
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // Notes the call before building it, so an empty list proves that a page never asked for one.
  // The hub records are kept here and can be read after the controller is gone.
  ConsultationCallController* makeCall(bool video, qint64 reserveId) {
    const ConsultationCallDeps deps = scriptedCallDeps(http(), backend().apiUrl(), clock_, hubRecords);
    made.append({video, reserveId});
    return new ConsultationCallController(video, ConsultationCallIds{{}, reserveId, {}, {}}, deps);
  }

  // The window owns the page, though a test may delete it earlier to act out leaving. If the guard
  // is still running after 8 seconds the expectation fails, but the page is returned all the same.
  CompanionReserveCallPage* openPage(qint64 id, bool video, bool fromOperator = false) {
    CompanionReserveCallDeps deps;
    deps.client = &http();
    deps.timers = &clock_;
    deps.navigate = [this](const QString& location) { navigated.append(location); };
    deps.makeCall = [this](bool v, qint64 r) { return makeCall(v, r); };
    auto* page = new CompanionReserveCallPage(id, video, QStringLiteral("نیلوفر امینی"), fromOperator, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return !page->checking(); }, 8000ms));
    return page;
  }

  std::unique_ptr<QWidget> window_;
  ManualClock clock_;
  QStringList navigated;
  QList<std::pair<bool, qint64>> made;
  QList<std::shared_ptr<FakeHubConnection::Record>> hubRecords;
};

// The first rule that applies names the reason: cancelled before an ended call before the
// package; a reserve that cannot be read is unavailable.
TEST_F(CompanionReserveCallPageTest, TheGuardChecksInItsOrder) {
  // An empty reason means the call may go ahead. Reserve 3321 is the one that tests the order: two
  // rules fit it, and the cancellation must be the one named.
  const struct {
    qint64 id;
    std::optional<QString> reason;
  } cases[] = {
      {3321, CompanionReserveCallPage::kCancelled},  // cancelled and its call ended
      {3310, CompanionReserveCallPage::kEnded},
      {3301, CompanionReserveCallPage::kNotInApp},
      {3309, std::nullopt},
      {3320, std::nullopt},
      {999999, CompanionReserveCallPage::kUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(runTask(companionReserveCallBlock(http(), c.id, false)), c.reason);
  }
  // The guard was called directly above; here the page has to act on its answer, with no
  // controller and a button that leads back to the list.
  auto* blocked = openPage(3301, false);
  EXPECT_EQ(blocked->blockedReason(), CompanionReserveCallPage::kNotInApp);
  EXPECT_EQ(blocked->controller(), nullptr);
  EXPECT_TRUE(made.isEmpty());  // no call is ever made for it
  tap(blocked->findChild<AppButton*>("reserveCallToList"));
  EXPECT_EQ(navigated, QStringList{"/companion/reserves"});
}

TEST_F(CompanionReserveCallPageTest, FromTheOperatorDeskTheOperatorServiceReadsIt) {
  signInAs(QStringLiteral("operator"));
  auto* page = openPage(999999, true, true);
  EXPECT_EQ(page->blockedReason(), CompanionReserveCallPage::kUnavailable);
  // An unreadable reserve gives the same reason whichever service was asked, so only the request
  // log can show that the operator's path was used.
  bool askedOperator = false;
  for (const auto& e : backend().requestLog()) askedOperator |= e.path == "/api/Operator/CompanionReserve/999999";
  EXPECT_TRUE(askedOperator);
  tap(page->findChild<AppButton*>("reserveCallToList"));
  EXPECT_EQ(navigated, QStringList{"/operator/reserves"});
}

TEST_F(CompanionReserveCallPageTest, OnlyTheTextOneMakesAVideoCall) {
  // The page is built through the route and not with openPage, because reading the query is the
  // route's work.
  const RouteSpec route = companionReserveCallRoute();
  // "true" and "01" could pass for yes if read as a flag or a number. The text is compared as it
  // stands, so both give a call without video.
  for (const auto& [query, video] : {std::pair{"?video=1", true}, std::pair{"?video=true", false}, std::pair{"", false}, std::pair{"?video=01", false}}) {
    SCOPED_TRACE(query);
    NavigationState state(QStringLiteral("/reserve-call/3309") + QLatin1String(query));
    // No router has matched this location, so the id it would have taken from the path is set by
    // hand.
    state.setPathParameters({{QStringLiteral("id"), QStringLiteral("3309")}});
    std::unique_ptr<QWidget> page(route.page(state, nullptr));
    auto* call = qobject_cast<CompanionReserveCallPage*>(page.get());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->video(), video);
    // Its guard's read is let end: one left waiting when the fixture's client goes never resumes.
    EXPECT_TRUE(waitUntil([call] { return !call->checking(); }, 8000ms));
  }
}

// Leaving during a call ends it on the server before the controller goes; leaving before any
// call releases the controller at once.
TEST_F(CompanionReserveCallPageTest, LeavingHangsUpBeforeTheControllerIsReleased) {
  auto* idle = openPage(3309, false);
  ASSERT_FALSE(idle->blockedReason());
  ASSERT_EQ(made.size(), 1);
  // A QPointer turns null when its object is destroyed, so the test can watch for the release
  // without keeping the controller alive.
  QPointer<ConsultationCallController> idleCall(idle->controller());
  delete idle;
  ASSERT_TRUE(waitUntil([&] { return idleCall.isNull(); }, 2000ms));
  // The call was never started, so no hub connection was created and there is nothing to hang up.
  EXPECT_TRUE(hubRecords.isEmpty());

  auto* page = openPage(3320, true);
  ASSERT_EQ(made.last(), std::pair(true, qint64(3320)));
  runTask(page->start());
  QPointer<ConsultationCallController> call(page->controller());
  ASSERT_TRUE(call);
  ASSERT_TRUE(isCallActive(call->state()));
  QStringList atRelease;
  std::shared_ptr<FakeHubConnection::Record> record = hubRecords.last();
  // Copies the hub's method list at the moment the controller is destroyed. A hang-up sent after
  // that would be missing from the copy, which is how the test proves the order. The record is
  // held by a shared pointer, so it is still valid then.
  QObject::connect(call, &QObject::destroyed, [&] { atRelease = record->methods(); });
  delete page;
  ASSERT_TRUE(waitUntil([&] { return call.isNull(); }, 8000ms));
  // Either method counts as ending the call.
  EXPECT_TRUE(atRelease.contains("EndReserveCall") || atRelease.contains("EndCall")) << atRelease.join(',').toStdString();
}

}  // namespace
}  // namespace brivel::test
