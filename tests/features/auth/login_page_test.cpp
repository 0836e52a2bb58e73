/*
 * Drives the sign-in page through its steps against the test back end: number, password, one-time
 * code, locked notice and password recovery. The page fixture plays the surrounding application,
 * recording navigation, the store id and toasts. Time is split in two: a manual clock moves the
 * countdowns, while the motion clock governs animation. Requests finish through the event loop, so
 * tests wait for a step to arrive and be idle, then look its widgets up anew. On Linux, counters
 * placed in front of fontconfig and FreeType let the last tests check that the fonts and glyphs
 * prepared at the start are enough for the page.
 */
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/core/app_update/domain/installed_app_version.h"
#include "app/core/widgets/widget_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QJsonDocument>
#include <QTest>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <atomic>
#include <thread>
#include <utility>

#include "app/core/design/app_fonts.h"
#include "app/core/design/text_style_preparation.h"
#include "app/core/motion/blur_text.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/painted_text.h"
#include "app/core/motion/word_rotate.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/presentation/widgets/forgot_password_step.h"
#include "app/features/auth/presentation/widgets/otp_input.h"
#include "app/core/utils/digits.h"
#include "tests/features/auth/auth_test_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"

#if defined(__linux__)
namespace {
// Grows for the life of the process and is not set back, so tests compare two readings instead of
// expecting a fixed value.
std::atomic<int> fontconfigMatches{0};
}  // namespace

// Qt asks fontconfig for one match for every font engine it makes: counted here, in front of the
// library's own function.
extern "C" Q_DECL_EXPORT void* FcFontMatch(void* config, void* pattern, void* result) {
  using Match = void* (*)(void*, void*, void*);
  // RTLD_NEXT finds the definition that follows this one in the search order, which is the
  // library's; a call by name would end up here again. The lookup runs once, as the static is set
  // on the first call. The arguments are only passed on, so void* is enough and the library's
  // header is not needed.
  static const auto next = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
  ++fontconfigMatches;
  return next(config, pattern, result);
}

namespace {
// Atomic because glyphs are loaded on whichever thread measures text, and the last test measures
// on a thread of its own.
std::atomic<int> glyphLoads{0};
}  // namespace

// Every glyph a font engine measures or draws the first time is loaded through FreeType.
extern "C" Q_DECL_EXPORT int FT_Load_Glyph(void* face, unsigned glyphIndex, int flags) {
  using Load = int (*)(void*, unsigned, int);
  static const auto next = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
  ++glyphLoads;
  return next(face, glyphIndex, flags);
}
#endif

namespace brivel::test {
namespace {

using backend::FaultRule;

// An account the test back end knows; the first test below signs it in and gets store 501.
const QString kSellerMobile = QStringLiteral("09120000001");

// Holds one page in a right-to-left window. What the page would do to the application around it
// ends up in navigated_, storeId_ and the host's toasts, where tests read it.
class LoginPageTest : public AuthBackendTest {
 protected:
  void SetUp() override {
    AuthBackendTest::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
    open(QSize(1280, 720));
  }
  void TearDown() override {
    // The page is a child of the window and is deleted with it, so the pointer is only dropped
    // here; deleting it as well is not needed.
    page_ = nullptr;
    window_.reset();
    host_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  void open(QSize size) {
    // A second call replaces the page, as the narrow window test does. On the first call page_ is
    // null and the delete does nothing.
    delete page_;
    LoginPageOptions options;
    options.transport = &http();
    options.services.tokens = tokens_.get();
    options.services.setStoreId = [this](std::optional<QString> id) { storeId_ = id; };
    options.services.startNotifications = []() -> QCoro::Task<void> { co_return; };
    options.timers = &clock_;
    options.navigate = [this](const QString& location) { navigated_.append(location); };
    page_ = new LoginPage(options, window_.get());
    window_->resize(size);
    page_->resize(size);
    window_->show();
    page_->show();
    // Lets the pending show and layout events run, so that tests find the page laid out and ready
    // for keys and clicks.
    QApplication::processEvents();
  }

  // The shown widget of that name: steps and phases that were replaced wait hidden for their
  // deletion.
  template <typename T = QWidget>
  T* find(const char* name) const {
    // Visibility is judged relative to the page, so a widget inside a hidden step is passed over
    // too. Null means that nothing of that name is shown, and tests use it to check that a part is
    // absent.
    for (T* widget : page_->findChildren<T*>(QLatin1String(name))) {
      if (widget->isVisibleTo(page_)) return widget;
    }
    return nullptr;
  }
  void press(const char* name) {
    auto* button = find<AppButton>(name);
    ASSERT_NE(button, nullptr) << name;
    // Checked before the click, because a click on an inactive button would do nothing and show up
    // only later as a wait that runs out. A failed ASSERT leaves this helper, not the calling
    // test.
    ASSERT_TRUE(button->isActive()) << name << " is not pressable";
    // The tap target is the button's pressable part, as a pointer would reach it.
    QTest::mouseClick(button->findChild<Pressable*>(), Qt::LeftButton);
  }
  // The field must be on the shown step, as the result of find() is used directly.
  void enter(const char* field) { QTest::keyClick(find<AppTextField>(field)->lineEdit(), Qt::Key_Return); }
  bool waitForStep(const QString& key) {
    // The key alone is not enough: a refused sign-in stays on "password" throughout, and only the
    // end of the busy state tells that its answer has arrived.
    const bool ok = waitUntil([&] { return page_->stepKey() == key && !page_->step()->isBusy(); });
    // Records a failure without ending the test, so callers wrap the call in ASSERT_TRUE to stop
    // there.
    if (!ok) ADD_FAILURE() << "on step " << page_->stepKey().toStdString() << " busy " << page_->step()->isBusy() << " state " << page_->cubit()->state().kindName()
                           << " log " << backend().requestLog().size();
    return ok;
  }
  void toMobileAndPassword(const QString& mobile = kSellerMobile) {
    typeText(find<AppTextField>("mobile-field")->lineEdit(), mobile);
    enter("mobile-field");
    ASSERT_TRUE(waitForStep(QStringLiteral("password")));
  }
  // Every toast shown so far (a new toast replaces and deletes the one before).
  QStringList toastTexts() {
    // Reads only the toasts added since the last call: with two texts already kept it starts at
    // index 2. A toast deleted before its turn becomes "<gone>", which keeps the count right.
    // Calling this inside waitUntil picks up each text while its toast still exists.
    for (qsizetype i = seenToasts_.size(); i < host_->toasts.size(); ++i) {
      auto* toast = qobject_cast<AppToast*>(host_->toasts[i].data());
      seenToasts_.append(toast ? toast->message() : QStringLiteral("<gone>"));
    }
    return seenToasts_;
  }

  ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  // Owned by window_, except that open() deletes it early to make room for a new page.
  LoginPage* page_ = nullptr;
  // Locations in the order the page asked for them. Comparing the whole list also shows that the
  // page navigated just once.
  QStringList navigated_;
  std::optional<QString> storeId_;
  QStringList seenToasts_;
};

TEST_F(LoginPageTest, PasswordSignInTypedKeyByKeyLandsOnTheProfiles) {
  EXPECT_EQ(page_->stepKey(), QStringLiteral("mobile"));
  // Persian digits become Latin as they are typed.
  typeText(find<AppTextField>("mobile-field")->lineEdit(), QStringLiteral("۰۹۱۲۰۰۰۰۰۰۱"));
  EXPECT_EQ(find<AppTextField>("mobile-field")->text(), kSellerMobile);
  press("mobile-submit");
  ASSERT_TRUE(waitForStep(QStringLiteral("password")));
  EXPECT_EQ(find<AppText>("mobile-chip-number")->text(), kSellerMobile);

  typeText(find<AppTextField>("password-field")->lineEdit(), QStringLiteral("brivel1234"));
  enter("password-field");
  // Navigation is the last effect awaited here; the step, the store id and the token are read
  // after it.
  ASSERT_TRUE(waitUntil([&] { return !navigated_.isEmpty(); }));
  EXPECT_EQ(navigated_, QStringList{QStringLiteral("/profiles")});
  EXPECT_EQ(page_->stepKey(), QStringLiteral("authenticated"));
  EXPECT_EQ(storeId_, QStringLiteral("501"));
  EXPECT_TRUE(runTask(tokens_->accessToken()).has_value());
}

TEST_F(LoginPageTest, CodeSignInSubmitsOnTheLastDigit) {
  toMobileAndPassword();
  press("use-code");
  ASSERT_TRUE(waitForStep(QStringLiteral("otp")));
  auto* input = find<OtpInput>("otp-input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->length(), 4);
  EXPECT_TRUE(input->editor()->hasFocus());
  EXPECT_EQ(input->activeIndex(), 0);
  // Asked for after the code step has arrived, since it is the request behind that step that makes
  // the back end send a code.
  const QString code = sentCode(kSellerMobile);
  // The first half is typed in Persian digits and the second in Latin ones. After two digits the
  // box at index 1 holds the second as Latin, and index 2 is the active one.
  typeText(input->editor(), toPersianDigits(code.left(2)));
  EXPECT_EQ(input->box(1)->character(), code.mid(1, 1));
  EXPECT_EQ(input->activeIndex(), 2);
  EXPECT_TRUE(input->box(2)->isActive());
  // No button is pressed after this: the fourth digit itself sends the code.
  typeText(input->editor(), code.mid(2));
  ASSERT_TRUE(waitUntil([&] { return !navigated_.isEmpty(); }));
  EXPECT_EQ(navigated_, QStringList{QStringLiteral("/profiles")});
}

TEST_F(LoginPageTest, AFailedRequestShowsAToastAndKeepsTheStepWithItsInputs) {
  toMobileAndPassword();
  typeText(find<AppTextField>("password-field")->lineEdit(), QStringLiteral("wrong-one"));
  press("password-submit");
  ASSERT_TRUE(waitUntil([&] { return !toastTexts().isEmpty(); }));
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("شماره یا رمز عبور اشتباه است.")});
  EXPECT_EQ(qobject_cast<AppToast*>(host_->toasts.last().data())->type(), ToastType::error);
  EXPECT_EQ(page_->stepKey(), QStringLiteral("password"));
  EXPECT_EQ(find<AppTextField>("password-field")->text(), QStringLiteral("wrong-one"));

  // A server failure says so instead of blaming the password.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Account/signin"), 503, QJsonObject{}));
  // The wrong password is still in the field, so the same input is sent again. Only the answer
  // differs, and the second toast must not repeat the first one's text.
  press("password-submit");
  ASSERT_TRUE(waitUntil([&] { return toastTexts().size() == 2; }));
  EXPECT_NE(toastTexts().last(), QStringLiteral("شماره یا رمز عبور اشتباه است."));
}

TEST_F(LoginPageTest, WhileBusyEnterDoesNothingButTheNumberCanStillBeChanged) {
  toMobileAndPassword();
  FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/Account/signin");
  slow.delayMs = 300;
  backend().addFault(slow);
  typeText(find<AppTextField>("password-field")->lineEdit(), QStringLiteral("kept-text"));
  enter("password-field");
  ASSERT_TRUE(page_->step()->isBusy());
  // Pressed while the first request is still out. The count further down must stay at one, or this
  // key has sent a second sign-in.
  enter("password-field");
  EXPECT_FALSE(find<AppButton>("use-code")->isEnabled());
  EXPECT_TRUE(find<AppButton>("change-number")->isActive());
  // The step key does not change here, so this really waits for the delayed refusal. Counting
  // requests before it could miss one that was still on its way.
  ASSERT_TRUE(waitForStep(QStringLiteral("password")));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/signin")), 1);

  press("change-number");
  ASSERT_TRUE(waitForStep(QStringLiteral("mobile")));
  EXPECT_EQ(find<AppTextField>("mobile-field")->text(), kSellerMobile);
  enter("mobile-field");
  ASSERT_TRUE(waitForStep(QStringLiteral("password")));
  // The password typed before going back to the number is still there when the step returns.
  EXPECT_EQ(find<AppTextField>("password-field")->text(), QStringLiteral("kept-text"));
}

TEST_F(LoginPageTest, SixDigitCodeTakesTheFirstSixOfAPasteAndSubmits) {
  toMobileAndPassword();
  // This made-up answer takes the place of the back end's own, and the page takes the code length
  // from it: six boxes where the test above has four.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Account/otp"), 200, QJsonObject{{"data", QJsonObject{{"codeLength", 6}}}}));
  press("use-code");
  ASSERT_TRUE(waitForStep(QStringLiteral("otp")));
  auto* input = find<OtpInput>("otp-input");
  ASSERT_EQ(input->length(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_NE(input->box(i), nullptr);
  // Emptied so that the first entry below is the request caused by the paste and not an earlier
  // one.
  backend().clearRequestLog();
  // A label and eight Persian digits. The label is dropped, the digits become Latin and the first
  // six are kept: ۱۲۳۴۵۶۷۸ gives 123456, which fills the boxes and is sent.
  QApplication::clipboard()->setText(QStringLiteral("کد: ۱۲۳۴۵۶۷۸"));
  QTest::keyClick(input->editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(input->text(), QStringLiteral("123456"));
  // The toast tells that the answer has arrived, and so that the request is in the log.
  ASSERT_TRUE(waitUntil([&] { return !toastTexts().isEmpty(); }));
  const QJsonObject sent = QJsonDocument::fromJson(backend().requestLog().first().body).object();
  EXPECT_EQ(sent.value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
}

TEST_F(LoginPageTest, ResendWaitsForTheCountdownThenSendsANewCodeAndStartsOver) {
  toMobileAndPassword();
  press("use-code");
  ASSERT_TRUE(waitForStep(QStringLiteral("otp")));
  auto* resend = find<AppButton>("resend-code");
  EXPECT_EQ(resend->label(), QStringLiteral("ارسال مجدد کد تا 2:00"));
  EXPECT_FALSE(resend->isEnabled());
  // The countdown starts at 120 seconds. After 55 it shows 65, written 1:05; after 64 more it
  // shows 0:01, still disabled; the last second brings it to zero and enables the button.
  clock_.advance(std::chrono::seconds(55));
  EXPECT_EQ(resend->label(), QStringLiteral("ارسال مجدد کد تا 1:05"));
  clock_.advance(std::chrono::seconds(64));
  EXPECT_EQ(resend->label(), QStringLiteral("ارسال مجدد کد تا 0:01"));
  EXPECT_FALSE(resend->isEnabled());
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(resend->label(), QStringLiteral("ارسال مجدد کد"));
  EXPECT_TRUE(resend->isEnabled());

  // A half-typed code, there to show that sending a new one empties the boxes.
  typeText(find<OtpInput>("otp-input")->editor(), QStringLiteral("12"));
  backend().clearRequestLog();
  press("resend-code");
  ASSERT_TRUE(waitForStep(QStringLiteral("otp")));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Account/otp")), 1);
  EXPECT_EQ(find<OtpInput>("otp-input")->text(), QString());
  EXPECT_EQ(find<AppButton>("resend-code")->label(), QStringLiteral("ارسال مجدد کد تا 2:00"));
  // Seconds under ten are padded to two digits.
  EXPECT_EQ(LoginOtpStep::resendLabel(9), QStringLiteral("ارسال مجدد کد تا 0:09"));
}

TEST_F(LoginPageTest, NarrowWindowsShowTheLogoAndNoBrandPanel) {
  EXPECT_TRUE(page_->isWide());
  EXPECT_NE(find("brand-panel"), nullptr);
  // Counts hidden logos too, unlike find().
  EXPECT_EQ(page_->findChildren<QWidget*>(QStringLiteral("login-logo")).size(), 2);
  open(QSize(899, 720));
  EXPECT_FALSE(page_->isWide());
  // find() passes over hidden widgets, so this holds whether the panel is hidden or was not built.
  EXPECT_EQ(find("brand-panel"), nullptr);
  // Only the logo above the form is left.
  EXPECT_NE(find("login-logo"), nullptr);
  EXPECT_EQ(find("login-logo")->parentWidget()->objectName(), QStringLiteral("form-panel"));
}

// The line carried a fixed "1.0.36" whatever the build.
TEST_F(LoginPageTest, TheFooterNamesTheBuildsVersion) {
  auto* version = page_->findChild<AppText*>(QStringLiteral("loginVersion"));
  ASSERT_NE(version, nullptr);
  // The expected version comes from the build's own value, so a new version needs no change here.
  EXPECT_EQ(version->text(), QStringLiteral("پنل ارائهدهندگان بریول  ·  نسخه ") + InstalledAppVersion::builtIn().version());
}

TEST_F(LoginPageTest, AStepChangeFadesAndSlidesInOver260Milliseconds) {
  // Replaces the Instant mode of SetUp. From here the animation moves only through advance(), so
  // its state can be read at chosen moments.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  toMobileAndPassword();
  MotionEffect* effect = page_->stepEffect();
  ASSERT_NE(effect, nullptr);
  // At the start of the change the step is almost transparent and displaced towards negative x.
  EXPECT_LT(effect->opacity(), 0.05);
  EXPECT_LT(effect->shift().x(), 0);
  MotionClock::instance().advance(std::chrono::milliseconds(130));
  EXPECT_GT(effect->opacity(), 0.5);
  EXPECT_LT(effect->opacity(), 1.0);
  // Together with the 130 ms before it this makes 270, past the 260 of the animation. The effect
  // must then be gone from the widget, not merely fully opaque.
  MotionClock::instance().advance(std::chrono::milliseconds(140));
  EXPECT_EQ(page_->stepEffect(), nullptr);
  EXPECT_EQ(page_->step()->graphicsEffect(), nullptr);
}

TEST_F(LoginPageTest, LockedNumberShowsTheNoticeAndBackReturnsToTheNumber) {
  // Five wrong passwords go straight to the back end, past the page, and lock the number. The page
  // learns of it when it sends the number.
  for (int i = 0; i < 5; ++i) sendJson("POST", api(QStringLiteral("/api/Account/signin")), QJsonObject{{"mobile", kSellerMobile}, {"password", "bad"}});
  typeText(find<AppTextField>("mobile-field")->lineEdit(), kSellerMobile);
  enter("mobile-field");
  ASSERT_TRUE(waitForStep(QStringLiteral("locked")));
  EXPECT_EQ(page_->step()->findChild<AppHint*>()->text(), QStringLiteral("حساب کاربری شما مسدود شده است."));
  press("locked-back");
  ASSERT_TRUE(waitForStep(QStringLiteral("mobile")));
  EXPECT_EQ(find<AppTextField>("mobile-field")->text(), kSellerMobile);
}

TEST_F(LoginPageTest, ForgottenPasswordRunsItsThreePhasesAndSignsIn) {
  toMobileAndPassword();
  press("forgot-password");
  ASSERT_TRUE(waitForStep(QStringLiteral("forgot")));
  // The pointer stays good through all three phases, since the step remains and only its content
  // changes. The fields of a phase do not, so they are looked up again each time.
  auto* forgot = qobject_cast<ForgotPasswordStep*>(page_->step());
  ASSERT_NE(forgot, nullptr);
  EXPECT_EQ(forgot->phase(), ForgotPasswordStep::Phase::send);
  press("forgot-send");
  ASSERT_TRUE(waitUntil([&] { return forgot->phase() == ForgotPasswordStep::Phase::code && !forgot->isBusy(); }));
  EXPECT_EQ(find<AppButton>("forgot-resend")->label(), QStringLiteral("ارسال دوباره کد تا 2:00"));
  EXPECT_FALSE(find<AppButton>("forgot-resend")->isEnabled());

  // No digits: refused before any request.
  backend().clearRequestLog();
  typeText(find<AppTextField>("forgot-code")->lineEdit(), QStringLiteral("abc"));
  press("forgot-verify");
  ASSERT_TRUE(waitUntil([&] { return forgot->error().has_value(); }));
  EXPECT_EQ(*forgot->error(), QStringLiteral("کد بازیابی را وارد کنید."));
  EXPECT_EQ(backend().requestLog().size(), 0);

  // At most eight digits, Persian ones made Latin.
  const QString code = sentCode(kSellerMobile);
  // Five digits more than the code itself, which goes over the limit of eight once the code has at
  // least four.
  typeText(find<AppTextField>("forgot-code")->lineEdit(), toPersianDigits(code) + QStringLiteral("99999"));
  EXPECT_EQ(find<AppTextField>("forgot-code")->text().size(), 8);
  // Emptied because the text cut to eight digits is not the code that was sent.
  find<AppTextField>("forgot-code")->setText(QString());
  typeText(find<AppTextField>("forgot-code")->lineEdit(), toPersianDigits(code));
  enter("forgot-code");
  ASSERT_TRUE(waitUntil([&] { return forgot->phase() == ForgotPasswordStep::Phase::password && !forgot->isBusy(); }));

  struct Case {
    QString fresh;
    QString repeated;
    QString error;
  };
  // Each case passes the checks before its own: "abcdefgh" has the eight characters but no digit,
  // and "abcdefg1" against "abcdefg2" has length, letters and a digit but differs in the last
  // character.
  const Case cases[] = {
      {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("رمز باید حداقل ۸ نویسه باشد.")},
      {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"), QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.")},
      {QStringLiteral("abcdefg1"), QStringLiteral("abcdefg2"), QStringLiteral("رمز تازه و تکرار آن یکسان نیستند.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    find<AppTextField>("forgot-new-password")->setText(QString());
    find<AppTextField>("forgot-repeat-password")->setText(QString());
    typeText(find<AppTextField>("forgot-new-password")->lineEdit(), c.fresh);
    typeText(find<AppTextField>("forgot-repeat-password")->lineEdit(), c.repeated);
    press("forgot-reset");
    // Waits for this case's own message. The previous one may still be showing, so waiting for
    // just some error could pass too early.
    ASSERT_TRUE(waitUntil([&] { return forgot->error() == c.error; }));
    EXPECT_EQ(forgot->phase(), ForgotPasswordStep::Phase::password);
  }
  find<AppTextField>("forgot-new-password")->setText(QString());
  find<AppTextField>("forgot-repeat-password")->setText(QString());
  typeText(find<AppTextField>("forgot-new-password")->lineEdit(), QStringLiteral("tazeh1234"));
  typeText(find<AppTextField>("forgot-repeat-password")->lineEdit(), QStringLiteral("tazeh1234"));
  enter("forgot-repeat-password");
  ASSERT_TRUE(waitUntil([&] { return !navigated_.isEmpty(); }));
  EXPECT_EQ(navigated_, QStringList{QStringLiteral("/profiles")});
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("رمز عبور تغییر کرد.")));
  // A sign-in outside the page proves that the back end took the new password.
  EXPECT_EQ(sendJson("POST", api(QStringLiteral("/api/Account/signin")), QJsonObject{{"mobile", kSellerMobile}, {"password", "tazeh1234"}}).status, 200);
}

TEST_F(LoginPageTest, LeavingRecoveryReturnsToThePasswordStepAndDiscardsItsState) {
  toMobileAndPassword();
  press("forgot-password");
  ASSERT_TRUE(waitForStep(QStringLiteral("forgot")));
  press("forgot-send");
  ASSERT_TRUE(waitUntil([&] { return find<AppTextField>("forgot-code") != nullptr; }));
  // In recovery this button leads back to the password step, not to the number.
  press("change-number");
  ASSERT_TRUE(waitForStep(QStringLiteral("password")));
  press("forgot-password");
  ASSERT_TRUE(waitForStep(QStringLiteral("forgot")));
  // The reopened step starts from its first phase with no countdown, so the page itself lets the
  // second request go out.
  EXPECT_EQ(qobject_cast<ForgotPasswordStep*>(page_->step())->phase(), ForgotPasswordStep::Phase::send);
  EXPECT_EQ(qobject_cast<ForgotPasswordStep*>(page_->step())->cooldown(), 0);
  // A second code within two minutes is the back end's to refuse.
  press("forgot-send");
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ForgotPasswordStep*>(page_->step())->error().has_value(); }));
  EXPECT_EQ(*qobject_cast<ForgotPasswordStep*>(page_->step())->error(), QStringLiteral("کمی بعد دوباره تلاش کنید."));
}

#if defined(__linux__)
// The start makes the fonts of firstTextStyles() while it waits for the keyring: the page, wide
// and narrow, painted, must need no other.
class LoginPageFontsTest : public AuthBackendTest {
 protected:
  // A sign-in page in `window`, shown at `size` and laid out.
  LoginPage* showPage(QWidget& window, QSize size) {
    window.setLayoutDirection(Qt::RightToLeft);
    LoginPageOptions options;
    options.transport = &http();
    options.services.tokens = tokens_.get();
    options.services.startNotifications = []() -> QCoro::Task<void> { co_return; };
    // The window owns the page, so the page lives only as long as the caller's window.
    auto* page = new LoginPage(options, &window);
    window.resize(size);
    page->resize(size);
    window.show();
    QApplication::processEvents();
    return page;
  }
};

TEST_F(LoginPageFontsTest, TheSignInPageNeedsNoFontBeyondItsFirstTextStyles) {
  // The font is set for the whole application, so both ways out below, the skip and the normal
  // end, put this one back.
  const QFont appFont = QApplication::font();
  QFont font(loadAppFonts());
  font.setPixelSize(AppTextStyles::size13.pixelSize);
  QApplication::setFont(font);  // as the application sets it
  const int before = fontconfigMatches;
  AppTextStylePreparation preparation(LoginPage::firstTextStyles());
  // Starts at 1 to count the final call, the one that returns false. With n styles prepareNext()
  // returns true n times, so steps ends at n + 1.
  int steps = 1;
  while (preparation.prepareNext()) ++steps;
  EXPECT_EQ(steps, LoginPage::firstTextStyles().size() + 1);
  const int prepared = fontconfigMatches;
  // Without new matches there is no baseline to judge by: the comparison below would hold even if
  // the preparation had left a font out. The test is skipped then instead of passing.
  if (prepared == before) {
    QApplication::setFont(appFont);
    GTEST_SKIP() << "no font made: this process made them before, or fontconfig's matches are not counted";
  }
  for (const QSize size : {QSize(1280, 720), QSize(400, 800)}) {
    QWidget window;
    LoginPage* page = showPage(window, size);
    EXPECT_EQ(page->isWide(), size.width() >= LoginPage::kWideFromWidth);
    // Renders the page into a pixmap, so fonts that are asked for only while painting are counted
    // as well.
    page->grab();
    // Compared with the reading taken right after the preparation, so neither size may add a
    // single match.
    EXPECT_EQ(fontconfigMatches, prepared) << "fonts the start did not prepare, at " << size.width() << "x" << size.height();
  }
  QApplication::setFont(appFont);
}

// The start measures firstTexts() while it waits, so that the page's build finds their glyphs
// loaded: each text the wide page shows outside its step, in the font it is drawn in, must be one
// of them. Font engines and their glyphs are per thread, so a fresh thread sees what the
// preparation alone loads, whatever this process drew before.
TEST_F(LoginPageFontsTest, EveryTextOfTheWidePageOutsideItsStepIsMeasuredAhead) {
  const QFont appFont = QApplication::font();
  QFont font(loadAppFonts());
  font.setPixelSize(AppTextStyles::size13.pixelSize);
  QApplication::setFont(font);
  QWidget window;
  LoginPage* page = showPage(window, QSize(1280, 720));
  ASSERT_TRUE(page->isWide());
  // The step's own texts are left out of the comparison; this widget marks where they begin.
  const QWidget* stepHost = page->findChild<QWidget*>(QStringLiteral("step-host"));
  ASSERT_NE(stepHost, nullptr);
  std::vector<std::pair<QFont, QString>> shown;
  for (const auto* text : page->findChildren<PaintedText*>())
    if (!stepHost->isAncestorOf(text)) shown.emplace_back(text->font(), text->paintedText());
  // These widgets are covered word by word, so their words are collected singly, each with the
  // widget's font.
  for (const auto* sentence : page->findChildren<BlurText*>())
    for (const QString& word : sentence->words()) shown.emplace_back(sentence->font(), word);
  for (const auto* kinds : page->findChildren<WordRotate*>())
    for (const QString& word : kinds->words()) shown.emplace_back(kinds->font(), word);
  // Guards the check itself: with an empty list nothing could be missed, and front() below needs
  // an element.
  ASSERT_GE(shown.size(), 10u);

  // Both results are written on the other thread and read only after join(), so they need no lock.
  int coldLoads = 0;
  std::vector<QString> missed;
  std::thread fresh([&] {
    // Shown to load glyphs on a thread that has measured nothing yet.
    const int before = glyphLoads;
    // The first text measured on this thread has to load glyphs. If the counter did not move, it
    // would not be counting, and an empty missed list would mean nothing.
    QFontMetricsF(shown.front().first).horizontalAdvance(shown.front().second);
    coldLoads = glyphLoads - before;
    // Given the texts as well as the styles, unlike in the test above, so that it loads glyphs and
    // not only fonts.
    AppTextStylePreparation preparation(LoginPage::firstTextStyles(), LoginPage::firstTexts());
    while (preparation.prepareNext()) {
    }
    for (const auto& [textFont, text] : shown) {
      const int loads = glyphLoads;
      QFontMetricsF(textFont).horizontalAdvance(text);
      // A moved counter means that measuring this text loaded a glyph the preparation had not. The
      // glyph is loaded from then on, so a later text that needs only the same one is not listed:
      // missed shows where to begin, not necessarily each text concerned.
      if (glyphLoads != loads) missed.push_back(text);
    }
  });
  fresh.join();
  EXPECT_GT(coldLoads, 0);
  EXPECT_TRUE(missed.empty()) << "measured on the page but not ahead: " << QStringList(missed.begin(), missed.end()).join(u'|').toStdString();
  QApplication::setFont(appFont);
}
#endif

}  // namespace
}  // namespace brivel::test
