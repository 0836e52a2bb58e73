// The call screen bound to a controller on a scripted hub and media session, in a shown window.
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"
#include "app/core/network/http/http_client.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "tests/features/consultation/fake_call_parts.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"

#include <QLabel>
#include <QSignalSpy>

namespace brivel::test {
namespace {

using namespace std::chrono_literals;
using State = ConsultationCallState;

// Drives the call screen with taps and fake hub events and checks what it then shows. The fixture
// builds a real controller whose factories hand out a fake hub and a fake media session, and binds
// a view to that controller. Hub events and controller calls change the call's state, a short
// settle lets the screen follow, and the tests look up child widgets by object name. The factories
// store the fakes in hub_ and media_, so each test runs the controller's start() before it uses
// either.
class ConsultationCallViewTest : public OverlayWindowTest {
 protected:
  void make(bool video) {
    // Nothing listens there: the ICE request fails at once and the fallback is used.
    http_ = std::make_unique<HttpClient>(HttpClientConfig{QUrl("http://127.0.0.1:9"), {}, 500ms, 500ms, 500ms});
    ConsultationCallDeps deps;
    deps.http = http_.get();
    deps.accessToken = []() -> QCoro::Task<QString> { co_return QString(); };
    deps.apiBase = QUrl("http://127.0.0.1:9");
    deps.hubFactory = [this](const HubConnectionOptions&) -> HubConnection* { return hub_ = new FakeHubConnection; };
    deps.mediaFactory = [this]() -> CallMediaSession* {
      media_ = new FakeMediaSession;
      media_->r->refuse = refuseMedia_;
      return media_;
    };
    deps.fallbackStunUrl = "stun:fallback.invalid:3478";
    controller_ = std::make_unique<ConsultationCallController>(video, ConsultationCallIds{57, {}, {}, {}}, deps);
    // The window is the view's parent, so view_ is a plain pointer that owns nothing. The view
    // gets the controller as a raw pointer and has to go before it.
    view_ = new ConsultationCallView(controller_.get(), QStringLiteral("مریم"), window_.get());
    view_->resize(window_->size());
    view_->show();
  }
  // The predicate is never true, so this waits out the full 20 ms instead of stopping early.
  void settle() { waitUntil([] { return false; }, 20ms); }
  template <typename T = QWidget>
  T* find(const char* name) {
    return view_->findChild<T*>(QLatin1String(name));
  }
  // Gives null both for a widget that is missing and for one that is hidden. Tests that need a
  // control to be absent altogether use find() instead.
  QWidget* shown(const char* name) {
    QWidget* w = find(name);
    return w && w->isVisibleTo(view_) ? w : nullptr;
  }
  void tapRound(const char* name) {
    QWidget* w = shown(name);
    // A fatal assertion in a helper only leaves the helper, so the calling test goes on after a
    // missing button.
    ASSERT_NE(w, nullptr) << name;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  QString title() { return find<QLabel>("callTitle") ? find<QLabel>("callTitle")->text() : QString(); }

  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<ConsultationCallController> controller_;
  ConsultationCallView* view_ = nullptr;
  // The fakes are handed over to whoever called the factory. A QPointer turns null when its object
  // is deleted, and each factory call points it at the newest one.
  QPointer<FakeHubConnection> hub_;
  QPointer<FakeMediaSession> media_;
  bool refuseMedia_ = false;
};

TEST_F(ConsultationCallViewTest, ThePromptNamesTheCallAndItsStateWithTheRightButtons) {
  make(false);
  EXPECT_EQ(title(), QStringLiteral("تماس صوتی با مریم"));
  EXPECT_EQ(find<AppButton>("callStart")->label(), QStringLiteral("شروع تماس"));
  EXPECT_EQ(find("callBack"), nullptr);
  EXPECT_EQ(find("callError"), nullptr);
  QSignalSpy started(view_, &ConsultationCallView::startRequested);
  tap(find<AppButton>("callStart"));
  EXPECT_EQ(started.count(), 1);

  view_->setStarting(true);
  EXPECT_FALSE(find<AppButton>("callStart")->isEnabled());
  EXPECT_TRUE(find<AppButton>("callStart")->isLoading());
  view_->setStarting(false);

  // Ended: its own title, "call again" and the way back.
  runTask(controller_->start());
  hub_->event("callEnded");
  settle();
  EXPECT_EQ(title(), QStringLiteral("تماس پایان یافت"));
  EXPECT_EQ(find<AppButton>("callStart")->label(), QStringLiteral("تماس دوباره"));
  ASSERT_NE(find("callBack"), nullptr);
  QSignalSpy back(view_, &ConsultationCallView::backRequested);
  tap(find<AppButton>("callBack"));
  EXPECT_EQ(back.count(), 1);

  // Failed: the kind's title, the failure under it, no way back.
  runTask(controller_->start());
  hub_->event("callError", {QStringLiteral("تماس رد شد.")});
  settle();
  EXPECT_EQ(title(), QStringLiteral("تماس صوتی با مریم"));
  ASSERT_NE(find<AppHint>("callError"), nullptr);
  EXPECT_EQ(find<AppHint>("callError")->text(), QStringLiteral("تماس رد شد."));
  EXPECT_EQ(find("callBack"), nullptr);
}

TEST_F(ConsultationCallViewTest, AnExpiredConsultationShowsOnlyTheMessageUnlessACallIsActive) {
  make(true);
  view_->setExpired(true);
  EXPECT_NE(shown("callExpired"), nullptr);
  EXPECT_EQ(find("callStart"), nullptr);
  // Expiry is lifted before the call starts, then set again while it runs: the stage has to stay
  // until the call is over.
  view_->setExpired(false);
  runTask(controller_->start());
  view_->setExpired(true);
  EXPECT_NE(shown("callStage"), nullptr);
  // The error ends the active call, and the expiry set earlier takes effect without another
  // setExpired().
  hub_->event("callError");
  settle();
  EXPECT_NE(shown("callExpired"), nullptr);
}

TEST_F(ConsultationCallViewTest, AudioAndVideoCallsShowTheirOwnControls) {
  const struct {
    bool video;
    QStringList shownControls;
    QStringList hiddenControls;
  } cases[] = {
      {false, {"callMic", "callSpeaker", "callEnd"}, {"callCamera", "callSwitch"}},
      {true, {"callMic", "callCamera", "callSwitch", "callEnd"}, {"callSpeaker"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video ? "video" : "audio");
    make(c.video);
    runTask(controller_->start());
    // The temporary byte array from toLatin1() lives until the end of the full expression, which
    // is long enough for the lookup by pointer.
    for (const QString& name : c.shownControls) EXPECT_NE(shown(name.toLatin1().constData()), nullptr) << name.toStdString();
    for (const QString& name : c.hiddenControls) EXPECT_EQ(find(name.toLatin1().constData()), nullptr) << name.toStdString();
    tapRound("callMic");
    EXPECT_TRUE(controller_->muted());
    EXPECT_EQ(find("callMic")->accessibleName(), QStringLiteral("صدا قطع"));
    tapRound(c.video ? "callCamera" : "callSpeaker");
    EXPECT_TRUE(c.video ? controller_->cameraOff() : controller_->speakerOn());
    // The view goes first because it holds the controller's raw pointer. make() only overwrites
    // view_, so without this delete the audio view would stay in the window beside the video one.
    delete view_;
    controller_.reset();
  }
}

TEST_F(ConsultationCallViewTest, TheEndCallConfirmationHangsUpOnlyOnYes) {
  make(false);
  runTask(controller_->start());
  tapRound("callEnd");
  ASSERT_NE(top<AppConfirmDialog>(), nullptr);
  tap(top<AppConfirmDialog>()->findChild<AppButton*>("confirmCancel"));
  settle();
  // No connect event was sent, so the call is still joining. Cancelling must leave that state
  // alone and send no EndCall.
  EXPECT_EQ(controller_->state(), State::joining);
  EXPECT_TRUE(hub_->r->callsOf("EndCall").isEmpty());

  tapRound("callEnd");
  ASSERT_NE(top<AppConfirmDialog>(), nullptr);
  tap(top<AppConfirmDialog>()->findChild<AppButton*>("confirmAccept"));
  // Hanging up takes time after the tap, so the end state is waited for and not read at once.
  EXPECT_TRUE(waitUntil([&] { return controller_->state() == State::ended; }));
  EXPECT_EQ(title(), QStringLiteral("تماس پایان یافت"));
}

TEST_F(ConsultationCallViewTest, AVideoCallShowsTheRemoteVideoOnceConnectedAndADarkPreviewWithTheCameraOff) {
  make(true);
  runTask(controller_->start());
  hub_->event("callConnected", {false});
  QImage red(64, 48, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage green(64, 48, QImage::Format_RGB32);
  green.fill(Qt::green);
  Q_EMIT media_->localFrame(red);
  Q_EMIT media_->remoteFrame(green);
  // Renders the stage to an image on each call, so a colour is read from what is painted at that
  // moment.
  auto pixel = [&](QPoint at) { return shown("callStage")->grab().toImage().pixelColor(at); };
  const QPoint middle(view_->width() / 2, view_->height() / 3);
  const QPoint preview(16 + 55, 16 + 75);  // the end edge is the left in a right-to-left window
  EXPECT_NE(pixel(middle), QColor(Qt::green));  // the avatar until the peer is connected
  Q_EMIT media_->peerStateChanged(CallPeerState::Connected);
  settle();
  EXPECT_EQ(pixel(middle), QColor(Qt::green));
  EXPECT_EQ(pixel(preview), QColor(Qt::red));
  tapRound("callCamera");
  // Pure red has a lightness of about 127, so a limit of 60 fails if the last camera frame is
  // still painted.
  EXPECT_LT(pixel(preview).lightness(), 60);
}

}  // namespace
}  // namespace brivel::test
