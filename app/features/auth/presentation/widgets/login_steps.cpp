/*
 * Holds the widgets of the sign-in steps: number, password, one-time code and the notice for a
 * locked account. The steps make no requests; they emit what was typed or chosen, and the owner
 * reports progress back through setBusy(). Submitting is ignored while busy, because Enter in a
 * field reaches submit() without passing the button. The code step also runs a countdown that,
 * together with the busy flag, decides when a new code may be asked for.
 */
#include "app/features/auth/presentation/widgets/login_steps.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/auth/presentation/widgets/auth_widgets.h"
#include "app/features/auth/presentation/widgets/otp_input.h"

namespace brivel {

// --- Mobile -------------------------------------------------------------------------------------

LoginMobileStep::LoginMobileStep(const QString& mobile, QWidget* parent) : LoginStep(parent) {
  setObjectName(QStringLiteral("mobile"));
  AuthColumn column(this);
  AppTextFieldArgs args;
  args.label = QStringLiteral("شماره موبایل");
  args.hint = QStringLiteral("09123456789");
  args.keyboardType = AppKeyboardType::phone;
  args.prefixIcon = AppIcon::phone;
  args.inputFormatters = {std::make_shared<LatinDigitsFormatter>(kMaxDigits)};
  // The digits run left to right but sit at the right edge, where the Persian label begins.
  args.textDirection = Qt::LeftToRight;
  args.textAlign = Qt::AlignRight;
  field_ = column.add(new AppTextField(args, this));
  field_->setObjectName(QStringLiteral("mobile-field"));
  // Set before the signals are connected below, so filling in a known number is not reported as a
  // change.
  field_->setText(mobile);
  column.gap(24);
  submit_ = column.add(authLargeButton(QStringLiteral("ادامه"), AppButtonVariant::primary, "mobile-submit", this));

  connect(field_, &AppTextField::changed, this, &LoginMobileStep::mobileChanged);
  connect(field_, &AppTextField::submitted, this, &LoginMobileStep::submit);
  connect(submit_, &AppButton::pressed, this, &LoginMobileStep::submit);
}

// Both the field's Enter and the button end here. The text is passed on as it stands; an empty or
// short number is not stopped in this step.
void LoginMobileStep::submit() {
  if (busy_) return;
  Q_EMIT submitted(field_->text());
}

// Only the button shows progress. The field stays editable, which is why submit() has to check the
// flag itself.
void LoginMobileStep::setBusy(bool busy) {
  busy_ = busy;
  submit_->setLoading(busy);
}

QWidget* LoginMobileStep::focusTarget() const { return field_->editor(); }

// --- Password -----------------------------------------------------------------------------------

LoginPasswordStep::LoginPasswordStep(const QString& mobile, const QString& password, QWidget* parent) : LoginStep(parent) {
  setObjectName(QStringLiteral("password"));
  AuthColumn column(this);
  auto* chip = column.add(new AuthMobileChip(mobile, this));
  connect(chip, &AuthMobileChip::changeNumber, this, &LoginPasswordStep::changeNumber);
  column.gap(16);
  field_ = column.add(makePasswordField(QStringLiteral("رمز عبور"), QStringLiteral("رمز عبور خود را وارد کنید")));
  field_->setObjectName(QStringLiteral("password-field"));
  // As in the number step, the text comes before the connections, so going back to this step with
  // a kept password emits nothing.
  field_->setText(password);
  reveal_ = new PasswordReveal(this);
  reveal_->attachButton(field_);
  // attachButton() only places the eye; the field must also be added for the flag to act on it.
  reveal_->add(field_);
  column.gap(24);
  submit_ = column.add(authLargeButton(QStringLiteral("ورود"), AppButtonVariant::primary, "password-submit", this));
  column.gap(8);
  useCode_ = column.add(authLargeButton(QStringLiteral("ورود با کد تایید پیامکی"), AppButtonVariant::tertiary, "use-code", this));
  forgot_ = column.add(authLargeButton(QStringLiteral("فراموشی رمز"), AppButtonVariant::tertiary, "forgot-password", this));
  // Centring makes these two keep their natural width, while the primary button above fills the
  // column.
  column.layout()->setAlignment(useCode_, Qt::AlignHCenter);
  column.layout()->setAlignment(forgot_, Qt::AlignHCenter);

  connect(field_, &AppTextField::changed, this, &LoginPasswordStep::passwordChanged);
  connect(field_, &AppTextField::submitted, this, &LoginPasswordStep::submit);
  connect(submit_, &AppButton::pressed, this, &LoginPasswordStep::submit);
  connect(useCode_, &AppButton::pressed, this, &LoginPasswordStep::useCode);
  connect(forgot_, &AppButton::pressed, this, &LoginPasswordStep::forgot);
}

void LoginPasswordStep::submit() {
  if (busy_) return;
  Q_EMIT submitted(field_->text());
}

// The other two ways out of this step are disabled during a sign-in, so a code request or a
// recovery can't be started from them alongside it.
void LoginPasswordStep::setBusy(bool busy) {
  busy_ = busy;
  submit_->setLoading(busy);
  useCode_->setEnabled(!busy);
  forgot_->setEnabled(!busy);
}

QWidget* LoginPasswordStep::focusTarget() const { return field_->editor(); }

// --- Code ---------------------------------------------------------------------------------------

LoginOtpStep::LoginOtpStep(const QString& mobile, const QString& code, int codeLength, TimerSource& timers, QWidget* parent)
    : LoginStep(parent), timer_(timers.createTimer(this)) {
  setObjectName(QStringLiteral("otp"));
  AuthColumn column(this);
  auto* chip = column.add(new AuthMobileChip(mobile, this));
  connect(chip, &AuthMobileChip::changeNumber, this, &LoginOtpStep::changeNumber);
  column.gap(16);
  // The prompt takes its digit count from the same codeLength as the input, so the two can't
  // disagree.
  auto* prompt = column.add(
      authText(QStringLiteral("کد ") + QString::number(codeLength) + QStringLiteral(" رقمی ارسال\u200cشده به شماره\u200cی بالا را وارد کنید."), 13, true, this));
  prompt->setObjectName(QStringLiteral("otp-prompt"));
  column.gap(16);
  input_ = column.add(new OtpInput(codeLength, code, this));
  column.gap(24);
  submit_ = column.add(authLargeButton(QStringLiteral("ورود"), AppButtonVariant::primary, "otp-submit", this));
  column.gap(8);
  // The label starts with the full count; startCountdown() at the end sets it again and disables
  // the button.
  resend_ = column.add(authLargeButton(resendLabel(kCountdownSeconds), AppButtonVariant::tertiary, "resend-code", this));
  column.layout()->setAlignment(resend_, Qt::AlignHCenter);

  connect(input_, &OtpInput::changed, this, &LoginOtpStep::codeChanged);
  // Completing the code submits it without a press. If the button is pressed as well, the second
  // submit is dropped once the owner has set the step busy.
  connect(input_, &OtpInput::completed, this, &LoginOtpStep::submit);
  connect(submit_, &AppButton::pressed, this, &LoginOtpStep::submit);
  connect(resend_, &AppButton::pressed, this, [this] {
    if (busy_ || countdown_ > 0) return;
    Q_EMIT resend();
    // Restarts without looking at how the request went, so a resend that fails still has to wait
    // out the full count.
    startCountdown();
  });
  connect(timer_, &Timer::timeout, this, &LoginOtpStep::tick);
  // Runs from the moment the step is built, as the prompt speaks of a code already sent.
  startCountdown();
}

QString LoginOtpStep::resendLabel(int seconds) { return countdownLabel(QStringLiteral("ارسال مجدد کد"), seconds); }

void LoginOtpStep::startCountdown() {
  // Stopped first so that a restart begins with a whole second instead of the rest of a running
  // one.
  timer_->stop();
  countdown_ = kCountdownSeconds;
  timer_->startRepeating(std::chrono::seconds(1));
  refreshResend();
}

// At 2 the count goes to 1 and the timer runs on; at 1 the timer stops and the count becomes 0.
// The clamp keeps it from going below zero.
void LoginOtpStep::tick() {
  if (countdown_ <= 1) timer_->stop();
  countdown_ = std::clamp(countdown_ - 1, 0, 999);
  refreshResend();
}

// Needs both conditions, so the countdown and setBusy() each call it: reaching 0 during a sign-in
// leaves the button disabled until busy ends.
void LoginOtpStep::refreshResend() {
  resend_->setLabel(resendLabel(countdown_));
  resend_->setEnabled(countdown_ == 0 && !busy_);
}

void LoginOtpStep::submit() {
  if (busy_) return;
  Q_EMIT submitted(input_->text());
}

void LoginOtpStep::setBusy(bool busy) {
  busy_ = busy;
  submit_->setLoading(busy);
  refreshResend();
}

// Empties only the input; the countdown goes on, so a rejected code doesn't lengthen the wait for
// a new one.
void LoginOtpStep::clearCode() { input_->setText(QString()); }

QWidget* LoginOtpStep::focusTarget() const { return input_->editor(); }

// --- Locked -------------------------------------------------------------------------------------

LoginLockedNotice::LoginLockedNotice(QWidget* parent) : LoginStep(parent) {
  setObjectName(QStringLiteral("locked"));
  AuthColumn column(this);
  column.add(new AppHint(QStringLiteral("حساب کاربری شما مسدود شده است."), AppHintTone::error, this));
  column.gap(16);
  back_ = column.add(authLargeButton(QStringLiteral("بازگشت"), AppButtonVariant::secondary, "locked-back", this));
  connect(back_, &AppButton::pressed, this, &LoginLockedNotice::back);
}

// There is no field here, so the focus goes to the only button.
QWidget* LoginLockedNotice::focusTarget() const { return back_; }

}  // namespace brivel
