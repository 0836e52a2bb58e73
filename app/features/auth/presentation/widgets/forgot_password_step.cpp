/*
 * Walks through password recovery in three phases: send a code, check it, set a new password. Each
 * action goes through run(), which marks the step busy, awaits the request and turns the result
 * into either a new phase or an error text. rebuild() then replaces the whole body for the current
 * phase, so typed text and the eye's state live in members and are put back into the new fields. A
 * repeating timer counts down the wait before a code can be sent again, and the step may be
 * destroyed during any request.
 */
#include "app/features/auth/presentation/widgets/forgot_password_step.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/auth/domain/password_rules.h"
#include "app/features/auth/presentation/widgets/auth_widgets.h"

namespace brivel {

ForgotPasswordStep::ForgotPasswordStep(QString mobile, std::shared_ptr<AuthApi> api, Done done, TimerSource& timers, QWidget* parent)
    : LoginStep(parent), mobile_(std::move(mobile)), api_(std::move(api)), done_(std::move(done)), timers_(timers) {
  setObjectName(QStringLiteral("forgot"));
  // The timer belongs to the step and not to the body, so the countdown continues across redraws.
  cooldownTimer_ = timers_.createTimer(this);
  connect(cooldownTimer_, &Timer::timeout, this, &ForgotPasswordStep::tick);
  AuthColumn column(this);
  auto* chip = column.add(new AuthMobileChip(mobile_, this));
  connect(chip, &AuthMobileChip::changeNumber, this, &ForgotPasswordStep::leave);
  column.gap(16);
  // The chip above stays for the life of the step; only the part below it is rebuilt.
  rebuild();
}

QString ForgotPasswordStep::resendLabel(int seconds) { return countdownLabel(QStringLiteral("ارسال دوباره کد"), seconds); }

void ForgotPasswordStep::rebuild() {
  // The cast relies on the column made in the constructor having given this widget a QVBoxLayout.
  // The AuthColumn object itself is gone by now, but the layout remains.
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (body_) {
    // The button that started this redraw may still be inside its signal.
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  AuthColumn content(body_);
  // These pointed into the old body. Clearing them lets setBusy() and focusTarget() tell which
  // widgets the current phase has; only the code phase sets resendButton_, for example.
  mainButton_ = nullptr;
  resendButton_ = nullptr;
  firstField_ = nullptr;
  if (error_) {
    auto* hint = content.add(new AppHint(*error_, AppHintTone::error, body_));
    hint->setObjectName(QStringLiteral("forgot-error"));
    content.gap(16);
  }
  switch (phase_) {
    case Phase::send: {
      content.add(authText(QStringLiteral("کد بازیابی به شماره\u200cی ثبت\u200cشده\u200cی حساب پیامک می\u200cشود. این قابلیت ویژهٔ ارائهدهندگان است."), 13, true, body_));
      content.gap(24);
      mainButton_ = content.add(authLargeButton(QStringLiteral("ارسال کد بازیابی"), AppButtonVariant::primary, "forgot-send", body_));
      connect(mainButton_, &AppButton::pressed, this, [this] { send(); });
      break;
    }
    case Phase::code: {
      AppTextFieldArgs args;
      args.label = QStringLiteral("کد بازیابی");
      args.hint = QStringLiteral("کد دریافتی را وارد کنید");
      args.keyboardType = AppKeyboardType::number;
      args.prefixIcon = AppIcon::shield;
      args.inputFormatters = {std::make_shared<LatinDigitsFormatter>(kMaxCodeDigits)};
      args.textDirection = Qt::LeftToRight;
      // Absolute: the Persian hint would otherwise be put on the left by its own direction.
      args.textAlign = Qt::AlignRight | Qt::AlignAbsolute;
      auto* field = content.add(new AppTextField(args, body_));
      field->setObjectName(QStringLiteral("forgot-code"));
      // Filled before `changed` is connected, so restoring the text is not taken for an edit.
      field->setText(code_);
      firstField_ = field;
      connect(field, &AppTextField::changed, this, [this](const QString& text) { code_ = text; });
      connect(field, &AppTextField::submitted, this, [this] { verify(); });
      content.gap(24);
      mainButton_ = content.add(authLargeButton(QStringLiteral("تأیید کد"), AppButtonVariant::primary, "forgot-verify", body_));
      connect(mainButton_, &AppButton::pressed, this, [this] { verify(); });
      content.gap(8);
      resendButton_ = content.add(authLargeButton(resendLabel(cooldown_), AppButtonVariant::tertiary, "forgot-resend", body_));
      content.layout()->setAlignment(resendButton_, Qt::AlignHCenter);
      connect(resendButton_, &AppButton::pressed, this, [this] {
        // Checked again at the press, so a resend needs both an idle step and a finished
        // countdown.
        if (!busy_ && cooldown_ == 0) send();
      });
      break;
    }
    case Phase::password: {
      auto* fresh = content.add(makePasswordField(QStringLiteral("رمز تازه")));
      fresh->setObjectName(QStringLiteral("forgot-new-password"));
      fresh->setText(password_);
      firstField_ = fresh;
      content.gap(16);
      auto* repeated = content.add(makePasswordField(QStringLiteral("تکرار رمز تازه")));
      repeated->setObjectName(QStringLiteral("forgot-repeat-password"));
      repeated->setText(repeated_);
      auto* reveal = new PasswordReveal(body_);
      reveal->attachButton(fresh);
      reveal->add(fresh);
      reveal->add(repeated);
      // Applies the remembered choice to the new fields; without it each redraw, such as one
      // showing an error, would hide the passwords again.
      reveal->setHidden(hidden_);
      // Connected after attachButton(): Qt calls slots in the order of connection, so a flip
      // connected earlier is already done when the flag is read.
      connect(reveal->button(), &AppIconButton::pressed, this, [this, reveal] { hidden_ = reveal->hidden(); });
      connect(fresh, &AppTextField::changed, this, [this](const QString& text) { password_ = text; });
      connect(repeated, &AppTextField::changed, this, [this](const QString& text) { repeated_ = text; });
      connect(repeated, &AppTextField::submitted, this, [this] { reset(); });
      content.gap(24);
      mainButton_ = content.add(authLargeButton(QStringLiteral("ثبت رمز تازه"), AppButtonVariant::primary, "forgot-reset", body_));
      connect(mainButton_, &AppButton::pressed, this, [this] { reset(); });
      break;
    }
  }
  column->addWidget(body_);
  // A widget created under a parent that is already visible starts hidden.
  body_->show();
  // The new buttons know nothing of a running action, so the loading state and the resend label
  // are applied again.
  setBusy(busy_);
  // Not during construction, when the step isn't visible yet; the page can use focusTarget() then.
  if (firstField_ && isVisible()) firstField_->editor()->setFocus();
  Q_EMIT redrawn();
}

// Also serves as the refresh for each timer tick, since it updates the resend button without a
// rebuild and so leaves the field being typed in alone.
void ForgotPasswordStep::setBusy(bool busy) {
  busy_ = busy;
  if (mainButton_) mainButton_->setLoading(busy);
  if (resendButton_) {
    resendButton_->setLabel(resendLabel(cooldown_));
    resendButton_->setEnabled(!busy && cooldown_ == 0);
  }
}

// The send phase has no field, so its button takes the focus. The result is valid only until the
// next rebuild().
QWidget* ForgotPasswordStep::focusTarget() const { return firstField_ ? firstField_->editor() : mainButton_; }

void ForgotPasswordStep::startCooldown() {
  cooldownTimer_->stop();
  cooldown_ = kCooldownSeconds;
  cooldownTimer_->startRepeating(std::chrono::seconds(1));
}

// From 120 the first tick gives 119, shown as 1:59. At 1 the timer stops and the count becomes 0,
// which enables the resend button.
void ForgotPasswordStep::tick() {
  if (cooldown_ <= 1) cooldownTimer_->stop();
  cooldown_ = std::clamp(cooldown_ - 1, 0, 999);
  setBusy(busy_);
}

// The shared frame of the three actions. An action returns the phase to go to, or nothing to stay;
// if it throws, the phase is kept and the text is shown, so the user can retry with the inputs
// intact.
QCoro::Task<void> ForgotPasswordStep::run(Action action) {
  if (busy_) co_return;
  QPointer<ForgotPasswordStep> self(this);
  busy_ = true;
  error_.reset();
  rebuild();
  std::exception_ptr failure;
  std::optional<Phase> next;
  try {
    next = co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // The step may have been destroyed during the wait; from here on members are used.
  if (!self) co_return;
  busy_ = false;
  if (failure) {
    error_ = accountActionFailureText(failure, QStringLiteral("انجام نشد. دوباره تلاش کنید."));
  } else if (next) {
    phase_ = *next;
  }
  rebuild();
}

QCoro::Task<void> ForgotPasswordStep::send() { co_await run([this] { return sendAction(); }); }
QCoro::Task<void> ForgotPasswordStep::verify() { co_await run([this] { return verifyAction(); }); }
QCoro::Task<void> ForgotPasswordStep::reset() { co_await run([this] { return resetAction(); }); }

QCoro::Task<std::optional<ForgotPasswordStep::Phase>> ForgotPasswordStep::sendAction() {
  QPointer<ForgotPasswordStep> self(this);
  const std::shared_ptr<AuthApi> api = api_;
  co_await api->forgetPassword(mobile_);
  if (!self) co_return std::nullopt;
  // Reached only after the request succeeded: a failed resend keeps the typed code and starts no
  // new countdown, so it can be tried again at once.
  code_.clear();
  startCooldown();
  co_return Phase::code;
}

QCoro::Task<std::optional<ForgotPasswordStep::Phase>> ForgotPasswordStep::verifyAction() {
  const QString code = amountDigits(code_);
  // Thrown rather than set as an error, so that run() shows local refusals and server refusals the
  // same way. No request is sent.
  if (code.isEmpty()) throw ApiException(QStringLiteral("کد بازیابی را وارد کنید."));
  const std::shared_ptr<AuthApi> api = api_;
  co_await api->verifyCode(code, mobile_);
  co_return Phase::password;
}

QCoro::Task<std::optional<ForgotPasswordStep::Phase>> ForgotPasswordStep::resetAction() {
  if (const auto issue = passwordIssue(password_)) throw ApiException(*issue);
  if (password_ != repeated_) throw ApiException(QStringLiteral("رمز تازه و تکرار آن یکسان نیستند."));
  QPointer<ForgotPasswordStep> self(this);
  const std::shared_ptr<AuthApi> api = api_;
  // Copied, like the client, because the password is already changed when the answer arrives: the
  // sign-in still runs if the step has gone, and only the toast is skipped.
  const Done done = done_;
  TimerSource& timers = timers_;
  const AuthTokens tokens = co_await api->resetPassword(amountDigits(code_), mobile_, password_);
  if (self) showAppToast(this, QStringLiteral("رمز عبور تغییر کرد."), ToastType::success, timers);
  co_await done(tokens);
  // No next phase: what follows the sign-in is up to the done action.
  co_return std::nullopt;
}

}  // namespace brivel
