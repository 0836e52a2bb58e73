/*
 * Opens the confirm dialog and the API error dialog, ends them the ways a user or the program can,
 * and checks the answer, the clipboard, the toast and the layers left. The order is the same in
 * these tests: the call shows the dialog at once and returns a task, the test acts on the open
 * layer, and only then runTask takes the task to its end. Failures come from a real request that a
 * planted fault answers with 400. One test uses a WindowOverlayHost to measure sizes, and the last
 * one checks AppHint, which needs no host.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/core/motion/motion_clock.h"
#include "app/core/network/http/http_types.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/api_error_dialog.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_tone_icon.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/widgets/app_toast.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::RecordingOverlayHost;
using test::tap;
using test::runTask;

const QString kCancel = QStringLiteral("انصراف");
const QString kCopied = QStringLiteral("گزارش خطا کپی شد.");

// No text is given for the cancel button, so comparing it with kCancel checks the dialog's own
// default.
ConfirmArgs signOutQuestion() {
  ConfirmArgs args;
  args.title = QStringLiteral("خروج از حساب");
  args.message = QStringLiteral("از حساب کاربری خارج می\u200cشوید و برای ورود دوباره کد یا رمز لازم است.");
  args.confirmLabel = QStringLiteral("خروج");
  return args;
}

// The members are public because the Case actions reach them through a ConfirmAppActionTest
// reference. A TEST_F body belongs to a derived class, which may not use protected members through
// a reference to its base.
class ConfirmAppActionTest : public test::OverlayWindowTest {
 public:
  ConfirmAppActionTest() : OverlayWindowTest({800, 600}, false) {}

  // In the open dialog (ended ones linger until their deferred deletion).
  template <typename T>
  T* find(const QString& name) const {
    return host_->topLayer()->findChild<T*>(name);
  }
};

TEST_F(ConfirmAppActionTest, OnlyTheConfirmButtonAnswersTrue) {
  struct Case {
    const char* name;
    std::function<void(ConfirmAppActionTest&)> act;
    bool answer;
  };
  const Case cases[] = {
      {"confirm button", [](ConfirmAppActionTest& t) { tap(t.find<AppButton>(QStringLiteral("confirmAccept"))); }, true},
      {"Enter on the confirm button",
       [](ConfirmAppActionTest& t) {
         auto* accept = t.find<AppButton>(QStringLiteral("confirmAccept"));
         // The key is sent to the button itself, which needs the focus for Return to press it as
         // it would for a keyboard user.
         accept->setFocus(Qt::TabFocusReason);
         QTest::keyClick(accept, Qt::Key_Return);
       },
       true},
      {"cancel button", [](ConfirmAppActionTest& t) { tap(t.find<AppButton>(QStringLiteral("confirmCancel"))); }, false},
      {"Esc", [](ConfirmAppActionTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
      {"click outside", [](ConfirmAppActionTest& t) { QTest::mouseClick(t.host_->topLayer(), Qt::LeftButton, {}, QPoint(5, 5)); }, false},
  };
  for (const Case& c : cases) {
    // The dialog is up as soon as the call returns, before the task is run, as the next assertion
    // requires.
    auto answer = confirmAppAction(window_.get(), signOutQuestion());
    ASSERT_EQ(host_->layerCount(), 1) << c.name;
    c.act(*this);
    // Has to come after the action: the task ends only when the dialog is answered.
    EXPECT_EQ(runTask(std::move(answer)), c.answer) << c.name;
    EXPECT_EQ(host_->layerCount(), 0) << c.name;
  }
}

TEST_F(ConfirmAppActionTest, AWindowThatGoesAwayAnswersFalse) {
  auto answer = confirmAppAction(window_.get(), signOutQuestion());
  // Destroys the window with the question still open. The pending task must complete by itself,
  // since no button is left to answer it.
  window_.reset();
  EXPECT_FALSE(runTask(std::move(answer)));
}

TEST_F(ConfirmAppActionTest, ShowsTheQuestionWithARedConfirmButtonUnlessToldOtherwise) {
  struct Case {
    bool destructive;
    AdaptiveColor fill;
  };
  for (const Case& c : {Case{true, AppColors::danger}, Case{false, AppColors::brandStrong}}) {
    ConfirmArgs args = signOutQuestion();
    args.destructive = c.destructive;
    auto answer = confirmAppAction(window_.get(), args);
    EXPECT_EQ(find<AppText>(QStringLiteral("dialogTitle"))->text(), args.title);
    EXPECT_EQ(find<AppText>(QStringLiteral("confirmMessage"))->text(), args.message);
    auto* cancel = find<AppButton>(QStringLiteral("confirmCancel"));
    auto* accept = find<AppButton>(QStringLiteral("confirmAccept"));
    EXPECT_EQ(cancel->label(), kCancel);
    EXPECT_EQ(accept->label(), args.confirmLabel);
    // The fill is optional, and it is dereferenced on the next line.
    ASSERT_TRUE(accept->buttonStyle().fill.has_value());
    EXPECT_EQ(*accept->buttonStyle().fill, c.fill);
    EXPECT_FALSE(cancel->buttonStyle().fill.has_value()) << "a text button";
    // In reading order: "انصراف" on the right, the confirm button left of it.
    EXPECT_GT(cancel->mapTo(window_.get(), QPoint()).x(), accept->mapTo(window_.get(), QPoint()).x());
    // Ends this round's dialog, so that find() in the next round meets only the new one.
    tap(cancel);
    EXPECT_FALSE(runTask(std::move(answer)));
  }
}

// A bare widget has no host to show the question on, and so nobody could ever answer; the task has
// to finish without a dialog.
TEST(ConfirmAppAction, WithoutAnOverlayHostAnswersFalseAtOnce) {
  QWidget lonely;
  EXPECT_FALSE(runTask(confirmAppAction(&lonely, signOutQuestion())));
}

// A failed request from the stand-in back end, turned into a failure by the core plumbing.
class ApiErrorDialogTest : public test::DioClientFixture {
 protected:
  // The base goes first, since it provides the client and the back end. The page is a child inside
  // the window, so dialogs are opened from a widget that can go away while the window stays.
  void SetUp() override {
    test::DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 700);
    auto* layout = new QVBoxLayout(window_.get());
    page_ = new QWidget;
    layout->addWidget(page_);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
    window_->show();
    // The clipboard belongs to the whole application and would otherwise carry a report over from
    // an earlier test.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // The host was built on the window but is owned separately, so it is released while the window
    // still exists.
    host_.reset();
    window_.reset();
  }

  // Makes a failure with private values in three places: the answer's data, the request's body and
  // the query. centerName is the harmless value that should survive in the report.
  ApiFailure refusedSave() {
    const QJsonObject body{
        {QStringLiteral("isSuccess"), false},
        {QStringLiteral("message"), QStringLiteral("ذخیره تنظیمات انجام نشد.")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("eyJ-leaked-access")},
                                             {QStringLiteral("password"), QStringLiteral("hunter2-leaked")},
                                             {QStringLiteral("mobile"), QStringLiteral("09127654321")},
                                             {QStringLiteral("centerName"), QStringLiteral("کلینیک آوا")}}},
    };
    backend().addFault(backend::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Clinic/Settings"), 400, body));
    // Filled only by an error of another type; if the request succeeds it stays null.
    std::exception_ptr error;
    try {
      runTask(http().put(QStringLiteral("/api/Clinic/Settings"), QJsonValue(QJsonObject{{QStringLiteral("token"), QStringLiteral("eyJ-sent")}}),
                         {{QStringLiteral("mobile"), QStringLiteral("09120000000")}}));
    } catch (const HttpError& e) {
      return ApiFailure::fromDio(e);
    } catch (...) {
      error = std::current_exception();
    }
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. This records the failure and lets the function go on.
    ADD_FAILURE() << "the request did not fail with an HTTP error";
    return ApiFailure::local(error);
  }

  // Null when no dialog is open or when the top content is of another type, so callers assert on
  // it first.
  ApiErrorDialog* dialog() const { return qobject_cast<ApiErrorDialog*>(host_->topContent()); }

  std::unique_ptr<QWidget> window_;
  // Owned by the window through its layout; the guarded pointer turns null when the window is
  // destroyed.
  QPointer<QWidget> page_;
  std::unique_ptr<RecordingOverlayHost> host_;
};

TEST_F(ApiErrorDialogTest, TheReportShowsNoTokenPasswordOrMobileAndCopyPutsExactlyItOnTheClipboard) {
  const ApiFailure failure = refusedSave();
  auto closed = showApiErrorDialog(page_, failure, QStringLiteral("خطای ذخیره تنظیمات کلینیک"));
  ApiErrorDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->findChild<AppText*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("خطای ذخیره تنظیمات کلینیک"));

  const QString text = shown->reportView()->toPlainText();
  EXPECT_EQ(text, failure.report());
  // The first three values come from the answer, the fourth from the request's body and the last
  // from the query.
  for (const char* secret : {"eyJ-leaked-access", "hunter2-leaked", "09127654321", "eyJ-sent", "09120000000"})
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
  EXPECT_TRUE(text.contains(QStringLiteral("درخواست: PUT /api/Clinic/Settings?mobile=…")));
  EXPECT_TRUE(text.contains(QStringLiteral("کد HTTP: 400")));
  EXPECT_TRUE(text.contains(QStringLiteral("کلینیک آوا")));
  // Three marks, as many as the answer has sensitive fields: accessToken, password and mobile. The
  // mobile in the query is replaced by an ellipsis instead and does not add to the count.
  EXPECT_EQ(text.count(QStringLiteral("[redacted]")), 3);
  EXPECT_TRUE(shown->reportView()->isReadOnly());

  tap(shown->findChild<AppButton*>(QStringLiteral("apiErrorCopy")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), failure.report());
  // Copying also closes the dialog, at once and before the task is run.
  EXPECT_EQ(host_->layerCount(), 0);
  runTask(std::move(closed));
  // Looked up after the task has finished, since the toast belongs to what follows the close.
  auto* toast = qobject_cast<AppToast*>(host_->toastWidget());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), kCopied);
  EXPECT_EQ(toast->type(), ToastType::success);
}

TEST_F(ApiErrorDialogTest, NoToastAfterCloseNorForAPageThatWentAway) {
  struct Case {
    const char* name;
    const char* button;
    // When true, the page is deleted while its dialog is open, and the toast must not appear
    // although the copy succeeds.
    bool pageGoes;
    bool copied;
  };
  const Case cases[] = {
      {"close", "apiErrorClose", false, false},
      {"copy from a closed page", "apiErrorCopy", true, true},
  };
  for (const Case& c : cases) {
    QGuiApplication::clipboard()->clear();
    auto* page = new QWidget(window_.get());
    page->show();
    auto closed = showApiErrorDialog(page, ApiFailure(QStringLiteral("ناموفق")), QStringLiteral("خطا"));
    ApiErrorDialog* shown = dialog();
    ASSERT_NE(shown, nullptr) << c.name;
    // Read before the tap, because the dialog may not be used once it has closed.
    const QString report = shown->report();
    // The dialog lives in the window's host and not in the page, so it must stay usable after
    // this.
    if (c.pageGoes) delete page;
    tap(shown->findChild<AppButton*>(QLatin1String(c.button)));
    runTask(std::move(closed));
    EXPECT_EQ(host_->layerCount(), 0) << c.name;
    EXPECT_EQ(host_->toastWidget(), nullptr) << c.name;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied ? report : QString()) << c.name;
    if (!c.pageGoes) delete page;
  }
}

// A plain exception is reported as ApiFailure::local would report it. An ApiFailure that arrives
// as an exception pointer is recognised and keeps its own report, with the request and the answer
// in it.
TEST_F(ApiErrorDialogTest, AnyOtherErrorShowsTheLocalReportAndAFailureThrownStaysItself) {
  const ApiFailure failure = refusedSave();
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString report;
  };
  const Case cases[] = {
      {"plain error", std::make_exception_ptr(std::runtime_error("disk full")),
       ApiFailure::local(std::make_exception_ptr(std::runtime_error("disk full"))).report()},
      {"failure as an exception", std::make_exception_ptr(failure), failure.report()},
  };
  for (const Case& c : cases) {
    auto closed = showApiErrorDialog(page_, c.error, QStringLiteral("خطا"));
    ASSERT_NE(dialog(), nullptr) << c.name;
    EXPECT_EQ(dialog()->reportView()->toPlainText(), c.report) << c.name;
    // Ends the dialog without either button; the task must complete this way as well.
    host_->dismissTop();
    runTask(std::move(closed));
  }
  // A local error has no request, so dashes stand for the method and the path.
  EXPECT_TRUE(cases[0].report.contains(QStringLiteral("درخواست: - -\n")));
  // A non-failure error type goes through the template overload too.
  auto closed = showApiErrorDialog(page_, std::logic_error("x"), QStringLiteral("خطا"));
  // The report names the general kind Exception, not the C++ type that was passed.
  EXPECT_TRUE(dialog()->report().contains(QStringLiteral("نوع خطا: Exception")));
  host_->dismissTop();
  runTask(std::move(closed));
}

TEST(ApiErrorDialogOnWindow, ALongReportScrollsInsideA420PxPanel) {
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  QWidget window;
  window.resize(1280, 900);
  auto* host = new WindowOverlayHost(&window);
  window.show();
  // Sizes and scroll ranges are measured below, so the window must really be on the screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  struct Case {
    const char* name;
    QString body;
    bool scrolls;
  };
  // The long body is 3900 letters with a line break after every 60, which makes 65 lines, far more
  // than the panel can show.
  const Case cases[] = {
      {"short", QStringLiteral("{\"message\": \"x\"}"), false},
      {"long", QString(3900, QLatin1Char('a')).replace(QRegularExpression(QStringLiteral("(a{60})")), QStringLiteral("\\1\n")), true},
  };
  for (const Case& c : cases) {
    const ApiFailure failure(QStringLiteral("ناموفق"), QStringLiteral("GET"), QStringLiteral("/api/x"), 500, c.body);
    auto closed = showApiErrorDialog(&window, failure, QStringLiteral("خطا"));
    QApplication::processEvents();
    auto* panel = window.findChild<QWidget*>(QStringLiteral("apiErrorReportPanel"));
    auto* view = window.findChild<QTextEdit*>(QStringLiteral("apiErrorReport"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->height(), ApiErrorDialog::kReportMaxHeight) << c.name;
    EXPECT_LE(panel->width(), ApiErrorDialog::kReportMaxWidth) << c.name;
    // A scroll bar's maximum is above 0 only when the text is taller than the view.
    EXPECT_EQ(view->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name;
    if (!c.scrolls) {
      EXPECT_LT(panel->height(), ApiErrorDialog::kReportMaxHeight) << c.name;
    }
    auto* card = window.findChild<QWidget*>(QStringLiteral("overlayCard"));
    // The 200 pixels leave room for what surrounds the panel, such as the title and the buttons.
    EXPECT_LE(card->height(), ApiErrorDialog::kReportMaxHeight + 200) << c.name << ": the dialog never grows past its panel";
    // Falls back to the window when nothing has the focus, because keyClick needs a widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    runTask(std::move(closed));
    EXPECT_EQ(host->layerCount(), 0) << c.name;
    // Without this the ended dialog could still be among the window's children, and findChild in
    // the next round could return its panel by the same name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the ended dialog
  }
  // The clock is shared by the whole process and this test has no fixture to restore it.
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

TEST(AppHint, EachToneHasItsSignAndColourAndErrorSharesTheWarningTriangle) {
  struct Case {
    AppHintTone tone;
    ToneGlyph glyph;
    AdaptiveColor color;
  };
  const Case cases[] = {
      {AppHintTone::warning, ToneGlyph::triangleExclamation, AppColors::warning},
      {AppHintTone::info, ToneGlyph::circleInfo, AppColors::info},
      {AppHintTone::error, ToneGlyph::triangleExclamation, AppColors::danger},
      {AppHintTone::success, ToneGlyph::circleCheck, AppColors::success},
  };
  for (const Case& c : cases) {
    AppHint hint(QStringLiteral("برای ثبت نوبت، ساعت کاری را کامل کنید."), c.tone);
    // The hint is never shown; its sign and text exist as soon as it is constructed.
    auto* sign = hint.findChild<ToneIcon*>(QStringLiteral("hintSign"));
    auto* text = hint.findChild<AppText*>(QStringLiteral("hintText"));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->glyph(), c.glyph);
    EXPECT_EQ(sign->color(), c.color);
    // The text takes the sign's colour. Warning and error have the same triangle, so colour is
    // what tells them apart.
    EXPECT_EQ(text->textStyle().color, c.color);
    EXPECT_EQ(text->textStyle().pixelSize, 12);
  }
}

}  // namespace
}  // namespace brivel
