/*
 * Checks the password change sheet in two ways: its rules as a plain table of inputs, and the
 * whole sheet in a window against the test back end. The sheet fixture signs in, opens the sheet
 * through a recording host, then types and clicks as a user would. Answers come through the event
 * loop, so a test that sends a request waits for a visible effect before it reads the result. The
 * last two tests delay the answer and dismiss the sheet or clear the session meanwhile, to see
 * what the late answer may still write.
 */
#include "app/features/auth/presentation/widgets/change_password_sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QJsonDocument>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"

namespace brivel::test {
namespace {

using backend::FaultRule;

// The expected message tells which check answered first: with three empty fields it is the one
// about the current password, although the new one is too short as well.
TEST(ChangePasswordRules, FirstBrokenRuleWins) {
  struct Case {
    const char* what;
    QString current, fresh, repeated;
    std::optional<QString> error;
  };
  // The third and last rows differ only in the script of the digit: a Persian ۱ does not count as
  // a number, a Latin 1 does. Their length is the same, so length cannot be what decides. The
  // fifth row keeps its trailing blank, so the comparison must not trim.
  const Case cases[] = {
      {"all empty", {}, {}, {}, QStringLiteral("رمز فعلی را وارد کنید.")},
      {"new one too short", "old12345", "ab1", "ab1", QStringLiteral("رمز باید حداقل ۸ نویسه باشد.")},
      {"Persian letters with Persian digits", "old12345", "سلامدنیا۱", "سلامدنیا۱", QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.")},
      {"same as the current one", "brivel1234", "brivel1234", "brivel1234", QStringLiteral("رمز تازه نباید با رمز فعلی یکی باشد.")},
      {"repetition differs by a blank", "old12345", "tazeh1234", "tazeh1234 ", QStringLiteral("رمز تازه و تکرار آن یکسان نیستند.")},
      {"acceptable", "old12345", "سلامدنیا1", "سلامدنیا1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChangePasswordSheet::validate(c.current, c.fresh, c.repeated), c.error);
  }
}

class ChangePasswordSheetTest : public DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The motion mode belongs to a shared instance and would carry over into later tests, so
    // TearDown puts it back to Live.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
    window_->show();
    signInAs(QStringLiteral("clinic"));
  }
  void TearDown() override {
    // The window goes first, while the host object still exists. Left to the destructors it would
    // be the other way round, since host_ is declared after window_.
    window_.reset();
    host_.reset();
    // The host ends the caller of a sheet left open on the next turn: let it come, so no frame
    // of that caller is left waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // Starts the coroutine that shows the sheet. It runs up to its first wait before returning, so
  // the sheet is already the host's top content here. The cast gives null if anything else is on
  // top.
  ChangePasswordSheet* open() {
    ChangePasswordSheetOptions options;
    options.transport = &http();
    options.tokens = tokens_.get();
    options.timers = &clock_;
    running_.emplace(showChangePasswordSheet(window_.get(), seedAccount(QStringLiteral("clinic")).mobile, options));
    return qobject_cast<ChangePasswordSheet*>(host_->topContent());
  }
  void fill(ChangePasswordSheet* sheet, const QString& current, const QString& fresh, const QString& repeated) {
    typeText(sheet->findChild<AppTextField*>(QStringLiteral("current-password"))->lineEdit(), current);
    typeText(sheet->findChild<AppTextField*>(QStringLiteral("new-password"))->lineEdit(), fresh);
    typeText(sheet->findChild<AppTextField*>(QStringLiteral("repeat-password"))->lineEdit(), repeated);
  }
  void submit(ChangePasswordSheet* sheet) {
    QTest::mouseClick(sheet->findChild<AppButton*>(QStringLiteral("change-password-submit"))->findChild<Pressable*>(), Qt::LeftButton);
  }

  // A valid change whose answer comes 200 ms late.
  ChangePasswordSheet* submitAnsweredLate() {
    // Only a delay is set, no status or body, so the back end still carries out the change and
    // gives its own answer. The 200 ms leave the test time to act while the sheet is busy.
    FaultRule slow;
    slow.method = QStringLiteral("POST");
    slow.path = QStringLiteral("/api/Account/changepassword");
    slow.delayMs = 200;
    backend().addFault(slow);
    ChangePasswordSheet* sheet = open();
    fill(sheet, seedAccount(QStringLiteral("clinic")).password, QStringLiteral("tazeh1234"), QStringLiteral("tazeh1234"));
    submit(sheet);
    return sheet;
  }

  // Declared first and so destroyed last: the sheet is handed a pointer to it.
  ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  // Keeps the sheet's caller for as long as the test runs, since the sheet outlasts the call to
  // open().
  std::optional<QCoro::Task<void>> running_;
};

TEST_F(ChangePasswordSheetTest, NothingIsSentWhileTheFieldsBreakARule) {
  ChangePasswordSheet* sheet = open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(host_->shown.first().kind, RecordingOverlayHost::Kind::Sheet);
  submit(sheet);
  // Read without a wait: the refusal happens within the click itself.
  EXPECT_EQ(sheet->error(), QStringLiteral("رمز فعلی را وارد کنید."));
  EXPECT_EQ(backend().requestLog().size(), 0);
}

TEST_F(ChangePasswordSheetTest, ASuccessfulChangeStoresTheAnsweredSessionClosesAndSaysSo) {
  ChangePasswordSheet* sheet = open();
  // This input passes the sheet's own rules, so only the back end can refuse it.
  fill(sheet, QStringLiteral("wrong-current1"), QStringLiteral("tazeh1234"), QStringLiteral("tazeh1234"));
  submit(sheet);
  ASSERT_TRUE(waitUntil([&] { return sheet->error().has_value(); }));
  EXPECT_EQ(*sheet->error(), QStringLiteral("رمز فعلی نادرست است."));
  // The typed passwords stay.
  EXPECT_EQ(sheet->findChild<AppTextField*>(QStringLiteral("new-password"))->text(), QStringLiteral("tazeh1234"));

  // Only the wrong field is replaced. The other two still hold what was typed before the refusal,
  // and Return in the last field submits like the button.
  sheet->findChild<AppTextField*>(QStringLiteral("current-password"))->setText(seedAccount(QStringLiteral("clinic")).password);
  QTest::keyClick(sheet->findChild<AppTextField*>(QStringLiteral("repeat-password"))->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  const QString stored = runTask(tokens_->accessToken()).value();
  // The log keeps what was sent, so this is the body of the change request. It must be read before
  // the CurrentUser request below, which would become the last entry.
  const QJsonObject answer = QJsonDocument::fromJson(backend().requestLog().last().body).object();
  EXPECT_EQ(answer.value(QStringLiteral("newPassword")).toString(), QStringLiteral("tazeh1234"));
  // A 200 for the stored token shows that it belongs to a session the back end accepts after the
  // change.
  EXPECT_EQ(sendJson("GET", api(QStringLiteral("/api/EndUser/CurrentUser")), QJsonValue::Undefined, stored).status, 200);
  auto* toast = qobject_cast<AppToast*>(host_->toasts.last().data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("رمز عبور تغییر کرد؛ در دستگاه\u200cهای دیگر دوباره وارد شوید."));
  EXPECT_EQ(toast->type(), ToastType::success);
}

TEST_F(ChangePasswordSheetTest, AChangeAnsweredAfterTheSheetWasDismissedStillStoresTheNewSession) {
  const QString before = runTask(tokens_->accessToken()).value();
  ChangePasswordSheet* sheet = submitAnsweredLate();
  // Makes sure the request is under way before the sheet goes. After the dismissal the test no
  // longer touches the sheet pointer.
  ASSERT_TRUE(sheet->isBusy());
  host_->dismissTop();
  ASSERT_TRUE(waitUntil([&] { return runTask(tokens_->accessToken()) != before; }));
  EXPECT_EQ(sendJson("POST", api(QStringLiteral("/api/Account/signin")),
                     QJsonObject{{"mobile", seedAccount(QStringLiteral("clinic")).mobile}, {"password", "tazeh1234"}}).status, 200);
}

TEST_F(ChangePasswordSheetTest, AChangeAnsweredAfterASignOutLeavesTheSessionCleared) {
  ChangePasswordSheet* sheet = submitAnsweredLate();
  ASSERT_TRUE(sheet->isBusy());
  // The session is cleared between request and answer. The answer brings a new session, which must
  // not undo the sign-out.
  runTask(tokens_->clear());
  // The sheet closes once the answer is handled.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  // Read only after the sheet has closed: before the answer is handled both tokens would be empty
  // anyway, and the test would prove nothing.
  const SessionSnapshot after = runTask(tokens_->readSession());
  EXPECT_EQ(after.access, std::nullopt);
  EXPECT_EQ(after.refresh, std::nullopt);
}

}  // namespace
}  // namespace brivel::test
