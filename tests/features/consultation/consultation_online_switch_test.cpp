// The online switch against the stand-in back end: the window per owner and the trust rule of the
// server's expiry, the countdown and keep-alive timers on the manual clock, the re-read at zero,
// the foreground, refusals and a failed first read, the newest-answer rule, and the switch under
// the network's faults.
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonObject>

#include "app/core/platform/app_lifecycle.h"
#include "app/core/widgets/app_button.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/view_models/consultation_online_switch_model.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"
#include "backend/routes/routes.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
namespace be = brivel::backend;
using Model = ConsultationOnlineSwitchModel;

// Each path serves both the GET that reads the status and the PUT that switches or renews it, so
// the tests tell the two apart by method.
const QString kClinicOnline = QStringLiteral("/api/Provider/ClinicConsultationOnline");
const QString kCoachOnline = QStringLiteral("/api/Provider/CoachConsultationOnline");

// With no date given, expiresAt goes out as a JSON null; the key itself is still there. ISODate
// drops milliseconds, which is why the fixture keeps its clock on whole seconds.
QJsonObject onlineBody(bool online, const QDateTime& expiresAt = {}) {
  return QJsonObject{{"isSuccess", true},
                     {"data", QJsonObject{{"online", online},
                                          {"expiresAt", expiresAt.isValid() ? QJsonValue(expiresAt.toString(Qt::ISODate) + "Z") : QJsonValue()}}}};
}

class OnlineSwitchTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The lifecycle object is shared by the whole process. Starting from active makes a later step
    // to inactive and back a real change of state.
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    // Whole seconds, as the server's times are written.
    clock_.setNow(QDateTime::fromSecsSinceEpoch(backend().nowMs() / 1000));
  }
  void TearDown() override {
    // The widget goes first, so the return to active below can't make it send another read while
    // the fixture is being torn down.
    switch_.reset();
    // The hook is static and would otherwise carry over into the next test.
    DioClient::actingForbiddenHook = nullptr;
    AppLifecycle::instance().setState(Qt::ApplicationActive);
  }

  void open(ConsultationOwnerKind kind = ConsultationOwnerKind::clinic, qint64 id = 1) {
    signInAs(kind == ConsultationOwnerKind::coach ? QStringLiteral("coach") : QStringLiteral("clinic"));
    openSigned(kind, id);
  }
  // Building the switch starts its first read, and settle() waits for the answer. Sign-in is kept
  // apart from this so that a test can call control() in between and have the first read find that
  // state. Faults meant for the first read must also be queued before this call.
  void openSigned(ConsultationOwnerKind kind, qint64 id) {
    auto repo = std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{kind, id}, clock_);
    switch_ = std::make_unique<ConsultationOnlineSwitch>(repo, clock_, clock_);
    connect();
    settle();
  }
  // Must be called again for every new switch_, because the connection ends with the model it was
  // made on.
  void connect() {
    QObject::connect(&model(), &Model::toast, [this](const QString& text, ToastType type) { toasts_ << std::pair{text, type}; });
  }
  Model& model() { return switch_->model(); }
  // ASSERT_TRUE leaves only this helper when it fails, so the calling test goes on and its later
  // checks may fail as well.
  void settle() { ASSERT_TRUE(test::waitUntil([&] { return model().inFlight() == 0; })) << "a request never finished"; }
  // Moves the app's and the back end's clocks together, one second at a time so every tick runs.
  void pass(std::chrono::milliseconds by) {
    // The back end moves first, so that a request sent by a timer during the app clock's advance
    // meets a server already at the new time.
    backend().advanceClock(by);
    clock_.advance(by);
    settle();
  }
  // Sets the owner's state inside the back end directly, as if it had changed elsewhere. The app
  // learns of it at its next read, and arrivals() doesn't count it.
  void control(const QString& kind, qint64 id, const QString& expiry) {
    QString error;
    ASSERT_TRUE(be::setConsultationOwnerOnline(backend().state(), QJsonObject{{"kind", kind}, {"id", id}, {"expiry", expiry}}, &error))
        << error.toStdString();
  }
  // Counts requests since the last backend reset, including those answered by a queued fault, so a
  // failed attempt counts as well.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  QString countdown() const {
    const auto left = switch_->model().remaining();
    return left ? Model::formatCountdown(*left) : QStringLiteral("none");
  }

  // Declared before switch_, and so destroyed after it: the widget and its repository are handed
  // this clock.
  test::ManualClock clock_;
  std::unique_ptr<ConsultationOnlineSwitch> switch_;
  QList<std::pair<QString, ToastType>> toasts_;
};

// An expiry is accepted when it lies ahead by no more than the owner's window plus five minutes.
// Otherwise the full window, 3 hours for a clinic and 6 for a coach, is counted locally from the
// read.
TEST_F(OnlineSwitchTest, CountdownTrustsOnlyAPlausibleServerExpiry) {
  struct Case {
    const char* name;
    ConsultationOwnerKind kind;
    std::optional<std::chrono::seconds> expiresIn;  // none: no expiry given
    const char* shown;
  };
  // The shown value is one second below the start. Three hours and four minutes is within the
  // margin and gives 3:03:59; three hours and six minutes is beyond it, so the count falls back to
  // 3:00:00 and shows 2:59:59.
  const Case cases[] = {
      {"two hours ahead", ConsultationOwnerKind::clinic, 2h, "1:59:59"},
      {"window plus four minutes", ConsultationOwnerKind::clinic, 3h + 4min, "3:03:59"},
      {"window plus six minutes", ConsultationOwnerKind::clinic, 3h + 6min, "2:59:59"},
      {"already past", ConsultationOwnerKind::clinic, -1min, "2:59:59"},
      {"missing", ConsultationOwnerKind::clinic, std::nullopt, "2:59:59"},
      {"trainer, missing", ConsultationOwnerKind::coach, std::nullopt, "5:59:59"},
      {"trainer, window plus four minutes", ConsultationOwnerKind::coach, 6h + 4min, "6:03:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(backend().reset());
    const QString path = c.kind == ConsultationOwnerKind::coach ? kCoachOnline : kClinicOnline;
    // The manual clock stands still while the request is under way, so the remaining time is exact
    // however long the answer takes.
    const QDateTime at = c.expiresIn ? clock_.now().addSecs(c.expiresIn->count()) : QDateTime();
    backend().addFault(be::FaultRule::jsonBody("GET", path, 200, onlineBody(true, at)));
    open(c.kind);
    EXPECT_TRUE(model().online());
    EXPECT_TRUE(model().countdownRunning());
    EXPECT_TRUE(model().keepAliveRunning());
    // One tick is enough to show that the timer runs and that the label follows it.
    clock_.advance(1s);
    EXPECT_EQ(countdown(), QString::fromLatin1(c.shown));
    const QStringList shown = switch_->shownTexts();
    EXPECT_TRUE(shown.contains(QStringLiteral("تا آفلاین\u200cشدن خودکار: ") + QString::fromLatin1(c.shown))) << shown.join(" | ").toStdString();
  }
}

TEST_F(OnlineSwitchTest, SwitchingOnAndOffToastsTheWindowAndArmsOrStopsBothTimers) {
  for (ConsultationOwnerKind kind : {ConsultationOwnerKind::clinic, ConsultationOwnerKind::coach}) {
    SCOPED_TRACE(int(kind));
    ASSERT_TRUE(backend().reset());
    toasts_.clear();
    open(kind);
    ASSERT_FALSE(model().online());
    EXPECT_TRUE(switch_->shownTexts().contains(QStringLiteral("شما برای مشاوره آفلاین هستید")));
    ASSERT_NE(switch_->control(), nullptr);
    // Emits the control's own signal, so the wiring from widget to model is covered too; the
    // switch-off below calls the model directly.
    switch_->control()->changed(true);
    EXPECT_TRUE(model().busy());
    settle();
    EXPECT_FALSE(model().busy());
    EXPECT_TRUE(model().online());
    EXPECT_TRUE(switch_->control()->value());
    // The toast writes the hours in Persian digits, while the countdown label uses Latin ones.
    const QString window = kind == ConsultationOwnerKind::coach ? QStringLiteral("۶ ساعت") : QStringLiteral("۳ ساعت");
    ASSERT_EQ(toasts_.size(), 1);
    EXPECT_EQ(toasts_[0].first, QStringLiteral("تا ") + window + QStringLiteral(" دیگر برای مشاوره آنلاین می\u200cمانید؛ بعد از آن باید دوباره روشنش کنید."));
    EXPECT_EQ(toasts_[0].second, ToastType::success);
    EXPECT_TRUE(model().countdownRunning() && model().keepAliveRunning());

    model().toggle(false);
    settle();
    EXPECT_FALSE(model().online());
    EXPECT_EQ(toasts_.last().first, Model::kWentOffline);
    EXPECT_EQ(toasts_.last().second, ToastType::info);
    EXPECT_FALSE(model().countdownRunning());
    EXPECT_FALSE(model().keepAliveRunning());
    const QString path = kind == ConsultationOwnerKind::coach ? kCoachOnline : kClinicOnline;
    // One PUT for on and one for off. The clock never moves in this test, so no keep-alive adds to
    // the count.
    EXPECT_EQ(arrivals("PUT", path), 2);
  }
}

TEST_F(OnlineSwitchTest, ASwitchOnAnsweredOfflineSaysItFailedAndShowsOffline) {
  open();
  // The status is 200 but the body says offline, so success has to be judged by the returned state
  // and not by the status code.
  backend().addFault(be::FaultRule::jsonBody("PUT", kClinicOnline, 200, onlineBody(false)));
  model().toggle(true);
  settle();
  ASSERT_EQ(toasts_.size(), 1);
  EXPECT_EQ(toasts_[0].first, Model::kSwitchFailed);
  EXPECT_EQ(toasts_[0].second, ToastType::error);
  EXPECT_FALSE(model().online());
  EXPECT_FALSE(switch_->control()->value());
  EXPECT_FALSE(model().keepAliveRunning());
}

TEST_F(OnlineSwitchTest, AReadStartedBeforeASwitchOffNeverLandsAfterIt) {
  signInAs(QStringLiteral("clinic"));
  control(QStringLiteral("clinic"), 1, QStringLiteral("inside"));
  // The first read answers "online" late, after the switch-off has been answered.
  be::FaultRule late = be::FaultRule::jsonBody("GET", kClinicOnline, 200, onlineBody(true, clock_.now().addSecs(7200)));
  late.delayMs = 400;
  backend().addFault(late);
  // Built by hand because openSigned() would wait for the delayed read, and the switch-off has to
  // be sent while that read is still under way.
  auto repo = std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{ConsultationOwnerKind::clinic, 1}, clock_);
  switch_ = std::make_unique<ConsultationOnlineSwitch>(repo, clock_, clock_);
  connect();
  model().toggle(false);
  settle();
  EXPECT_FALSE(model().online());
  EXPECT_FALSE(model().keepAliveRunning()) << "a stale read re-armed the keep-alive";
  // Moves a full keep-alive period. A timer re-armed by the late answer would send a second PUT
  // here, while the one expected is the switch-off itself.
  pass(Model::kKeepAlive);
  EXPECT_EQ(arrivals("PUT", kClinicOnline), 1) << "the provider was put back online unasked";
}

TEST_F(OnlineSwitchTest, CountdownAtZeroReReadsEverySecondWhileTheServerStillSaysOnline) {
  signInAs(QStringLiteral("clinic"));
  control(QStringLiteral("clinic"), 1, QStringLiteral("missing"));
  openSigned(ConsultationOwnerKind::clinic, 1);
  ASSERT_TRUE(model().online());
  // Renewals fail quietly: the local countdown runs on from the first read.
  backend().addFault(be::FaultRule::jsonBody("PUT", kClinicOnline, 502, QJsonObject{{"isSuccess", false}}, 10));
  // Four periods of 45 minutes use up the 3-hour local window exactly. The fault is queued ten
  // times, more than the four renewals need.
  for (int i = 0; i < 4; ++i) pass(Model::kKeepAlive);  // 3 hours
  EXPECT_EQ(arrivals("PUT", kClinicOnline), 4);
  EXPECT_TRUE(toasts_.isEmpty()) << "a failed renewal showed something";
  EXPECT_EQ(countdown(), QStringLiteral("0:00:00"));
  // Taken after the countdown has reached zero, so a read made on the way there isn't counted in
  // the differences below.
  const int reads = arrivals("GET", kClinicOnline);
  for (int i = 0; i < 3; ++i) pass(1s);
  // An online answer without an expiry doesn't start a new window here; if it did, the reads would
  // stop after the first.
  EXPECT_EQ(arrivals("GET", kClinicOnline), reads + 3);
  control(QStringLiteral("clinic"), 1, QStringLiteral("offline"));
  pass(1s);
  EXPECT_FALSE(model().online());
  EXPECT_TRUE(switch_->shownTexts().contains(QStringLiteral("شما برای مشاوره آفلاین هستید")));
  EXPECT_FALSE(model().countdownRunning() || model().keepAliveRunning());
  pass(10s);
  // The fourth read is the one that found the provider offline. Ten more seconds add none, because
  // the countdown has stopped.
  EXPECT_EQ(arrivals("GET", kClinicOnline), reads + 4);
}

TEST_F(OnlineSwitchTest, ARenewalRestartsTheLocalCountdown) {
  signInAs(QStringLiteral("clinic"));
  control(QStringLiteral("clinic"), 1, QStringLiteral("missing"));
  openSigned(ConsultationOwnerKind::clinic, 1);
  pass(Model::kKeepAlive - 1s);
  // 3:00:00 less 44 minutes 59 seconds, one second before the first renewal is due.
  EXPECT_EQ(countdown(), QStringLiteral("2:15:01"));
  // The server's renewal answer carries no usable expiry (beyond the window plus five minutes).
  backend().addFault(be::FaultRule::jsonBody("PUT", kClinicOnline, 200, onlineBody(true, clock_.now().addSecs(4 * 3600))));
  pass(1s);
  EXPECT_EQ(arrivals("PUT", kClinicOnline), 1);
  // Without the restart this would read 2:15:00. Four hours is beyond the accepted 3:05:00, so the
  // renewal's answer starts a fresh 3-hour window.
  EXPECT_EQ(countdown(), QStringLiteral("3:00:00"));
}

TEST_F(OnlineSwitchTest, ReturningToTheForegroundReadsAndRenewsOnlyWhileOnline) {
  open();
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  settle();
  EXPECT_EQ(arrivals("GET", kClinicOnline), 2);
  EXPECT_EQ(arrivals("PUT", kClinicOnline), 0) << "offline: nothing to renew";

  // The app still believes it is offline at this point, so the renewal has to be decided after the
  // read's answer and not from the state before it.
  control(QStringLiteral("clinic"), 1, QStringLiteral("inside"));
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  // Waits for the PUT as well, since the renewal follows the read and an idle moment between the
  // two could end a plain settle() too early.
  ASSERT_TRUE(test::waitUntil([&] { return arrivals("PUT", kClinicOnline) == 1 && model().inFlight() == 0; }));
  EXPECT_EQ(arrivals("GET", kClinicOnline), 3);
  EXPECT_TRUE(model().online());

  // A re-read that fails on the return still ends in the renewal: the provider stays online.
  backend().addFault(be::FaultRule::jsonBody("GET", kClinicOnline, 503, QJsonObject{{"isSuccess", false}}));
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  ASSERT_TRUE(test::waitUntil([&] { return arrivals("PUT", kClinicOnline) == 2 && model().inFlight() == 0; }));
  EXPECT_EQ(arrivals("GET", kClinicOnline), 4);
  EXPECT_TRUE(model().online());
}

// Online, the panel has the 1.4 px green border; offline the neutral 1 px one.
TEST_F(OnlineSwitchTest, TheOnlinePanelHasItsThickerGreenBorder) {
  open();
  auto* offline = switch_->findChild<TintedFrame*>(QStringLiteral("onlineSwitchPanel"));
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->frameStyle().borderWidth, 1);
  control(QStringLiteral("clinic"), 1, QStringLiteral("inside"));
  model().load();
  settle();
  ASSERT_TRUE(model().online());
  // Looked up again and not reused, since the panel may be rebuilt when the status changes.
  auto* online = switch_->findChild<TintedFrame*>(QStringLiteral("onlineSwitchPanel"));
  ASSERT_NE(online, nullptr);
  EXPECT_DOUBLE_EQ(online->frameStyle().borderWidth, 1.4);
  EXPECT_EQ(online->borderColor(), atOpacity(AppColors::success, 0.5));
}

TEST_F(OnlineSwitchTest, RefusalsShowOnlyTheNoticeAndAFailedFirstReadOffersARetry) {
  struct Case {
    const char* name;
    qint64 clinic;
    QString text;
  };
  // The server's Persian refusal is shown as it came, while the English one is replaced by the
  // app's own text.
  const Case cases[] = {
      {"refused in Persian", 2, QStringLiteral("این پروفایل هنوز برای مشاوره آنلاین فعال نشده است.")},
      {"refused in English", 4, CompanionConsultationRepository::kNoMembership},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(backend().reset());
    open(ConsultationOwnerKind::clinic, c.clinic);
    EXPECT_EQ(model().deniedText(), c.text);
    EXPECT_EQ(switch_->control(), nullptr);
    EXPECT_EQ(switch_->retryButton(), nullptr);
    // Compares the whole list, so any further text beside the notice fails the test.
    EXPECT_EQ(switch_->shownTexts(), (QStringList{QStringLiteral("کلید آنلاین مشاوره غیرفعال است"), c.text}));
  }

  ASSERT_TRUE(backend().reset());
  // Fails a single read, which lets the retry below get through.
  backend().addFault(be::FaultRule::jsonBody("GET", kClinicOnline, 500, QJsonObject{{"isSuccess", false}}));
  open();
  ASSERT_NE(switch_->retryButton(), nullptr);
  EXPECT_TRUE(switch_->shownTexts().contains(QStringLiteral("وضعیت آنلاین مشاوره دریافت نشد")));
  switch_->retryButton()->pressed();
  settle();
  EXPECT_EQ(switch_->retryButton(), nullptr);
  ASSERT_NE(switch_->control(), nullptr);

  // A later failed read while a status is shown changes nothing.
  backend().addFault(be::FaultRule::jsonBody("GET", kClinicOnline, 500, QJsonObject{{"isSuccess", false}}));
  model().load();
  settle();
  EXPECT_NE(switch_->control(), nullptr);
  EXPECT_FALSE(model().errorText());
}

// --- The switch under the network's faults --------------------------------------------------

using test::WriteFault;

TEST_F(OnlineSwitchTest, ASwitchReachesTheServerOnceAndThenShowsWhatTheServerHolds) {
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    // The old switch is removed before the acting session ends and the back end is reset, so it
    // can't react to either.
    switch_.reset();
    acting_.exit();
    ASSERT_TRUE(backend().reset());
    toasts_.clear();
    signInAs(QStringLiteral("clinic"));
    if (f == WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}, {"providerUserId", 9001}}));
    openSigned(ConsultationOwnerKind::clinic, 1);
    ASSERT_NE(switch_->control(), nullptr);
    const QString method = QStringLiteral("PUT");
    // Added after the first read has settled and for PUT alone, so the fault hits the switch and
    // leaves the reads working.
    test::addWriteFault(backend(), f, method, kClinicOnline);
    model().toggle(true);
    model().toggle(true);  // ignored while busy
    settle();
    EXPECT_FALSE(model().busy());
    // Under Renewal the PUT is sent a second time and succeeds. Under the other faults it isn't
    // repeated, and the second toggle adds nothing.
    EXPECT_EQ(arrivals("PUT", kClinicOnline), f == WriteFault::Renewal ? 2 : 1);
    ASSERT_FALSE(toasts_.isEmpty());
    if (f == WriteFault::Renewal) {
      EXPECT_EQ(toasts_.last().second, ToastType::success);
      EXPECT_TRUE(model().online());
      continue;
    }
    EXPECT_EQ(toasts_.last().second, ToastType::error);
    if (f == WriteFault::ActingForbidden) {
      EXPECT_EQ(toasts_.last().first, QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    }
    // The re-read after a failure shows the server's state: on when it stored the switch.
    EXPECT_EQ(model().online(), f == WriteFault::StoredThenLost);
    EXPECT_EQ(switch_->control() && switch_->control()->value(), f == WriteFault::StoredThenLost);
  }
}

}  // namespace
}  // namespace brivel
