// Password recovery inside the sign-in page, for the number being signed in: have a recovery code
// sent, check it, set a new password. The reset answers with a session, which the done action
// (the sign-in holder's loginWithTokens) signs in with. Named "forgot".
#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/auth/data/auth_api.h"
#include "app/features/auth/presentation/widgets/login_steps.h"

namespace brivel {

class AppHint;
class AppButton;
class AppTextField;
class PasswordReveal;
class Timer;
class TimerSource;

class ForgotPasswordStep final : public LoginStep {
  Q_OBJECT
 public:
  enum class Phase { send, code, password };
  static constexpr int kCooldownSeconds = 120;
  static constexpr int kMaxCodeDigits = 8;

  using Done = std::function<QCoro::Task<void>(AuthTokens)>;

  ForgotPasswordStep(QString mobile, std::shared_ptr<AuthApi> api, Done done, TimerSource& timers, QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  std::optional<QString> error() const { return error_; }
  int cooldown() const { return cooldown_; }
  void setBusy(bool busy) override;
  QWidget* focusTarget() const override;
  // "ارسال دوباره کد" or "ارسال دوباره کد تا m:ss".
  static QString resendLabel(int seconds);

  // The three actions; each resolves when its request and the redraw are done.
  QCoro::Task<void> send();
  QCoro::Task<void> verify();
  QCoro::Task<void> reset();

 Q_SIGNALS:
  void leave();
  // The phase, busy flag or error changed (the step was redrawn).
  void redrawn();

 private:
  using Action = std::function<QCoro::Task<std::optional<Phase>>()>;
  QCoro::Task<void> run(Action action);
  QCoro::Task<std::optional<Phase>> sendAction();
  QCoro::Task<std::optional<Phase>> verifyAction();
  QCoro::Task<std::optional<Phase>> resetAction();
  void startCooldown();
  void tick();
  void rebuild();

  QString mobile_;
  std::shared_ptr<AuthApi> api_;
  Done done_;
  TimerSource& timers_;
  Phase phase_ = Phase::send;
  std::optional<QString> error_;
  int cooldown_ = 0;
  Timer* cooldownTimer_ = nullptr;
  // The inputs survive a redraw; they are owned by the step.
  QString code_;
  QString password_;
  QString repeated_;
  bool hidden_ = true;
  QWidget* body_ = nullptr;
  AppButton* mainButton_ = nullptr;
  AppButton* resendButton_ = nullptr;
  AppTextField* firstField_ = nullptr;
};

}  // namespace brivel
