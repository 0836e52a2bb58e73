// The steps of the sign-in page: the mobile number, the password, the SMS code and the locked
// notice. Each step is named by its object name ("mobile", "password", "otp", "locked") and
// reports what the user asked for through signals; the page decides what happens.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace brivel {

class AppButton;
class AppTextField;
class OtpInput;
class PasswordReveal;
class Timer;
class TimerSource;

// Everything a step shows while a request runs: its main button spins and the others wait.
class LoginStep : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void setBusy(bool busy) = 0;
  bool isBusy() const { return busy_; }
  // The widget that takes the keyboard focus when the step appears.
  virtual QWidget* focusTarget() const { return nullptr; }

 protected:
  bool busy_ = false;
};

class LoginMobileStep final : public LoginStep {
  Q_OBJECT
 public:
  static constexpr int kMaxDigits = 14;
  explicit LoginMobileStep(const QString& mobile, QWidget* parent = nullptr);
  void setBusy(bool busy) override;
  QWidget* focusTarget() const override;
  AppTextField* field() const { return field_; }
  AppButton* submitButton() const { return submit_; }

 Q_SIGNALS:
  void mobileChanged(const QString& text);
  void submitted(const QString& text);

 private:
  void submit();
  AppTextField* field_;
  AppButton* submit_;
};

class LoginPasswordStep final : public LoginStep {
  Q_OBJECT
 public:
  LoginPasswordStep(const QString& mobile, const QString& password, QWidget* parent = nullptr);
  void setBusy(bool busy) override;
  QWidget* focusTarget() const override;
  AppTextField* field() const { return field_; }
  PasswordReveal* reveal() const { return reveal_; }

 Q_SIGNALS:
  void passwordChanged(const QString& text);
  void changeNumber();
  void useCode();
  void forgot();
  void submitted(const QString& password);

 private:
  void submit();
  AppTextField* field_;
  PasswordReveal* reveal_;
  AppButton* submit_;
  AppButton* useCode_;
  AppButton* forgot_;
};

class LoginOtpStep final : public LoginStep {
  Q_OBJECT
 public:
  static constexpr int kCountdownSeconds = 120;
  LoginOtpStep(const QString& mobile, const QString& code, int codeLength, TimerSource& timers, QWidget* parent = nullptr);
  void setBusy(bool busy) override;
  QWidget* focusTarget() const override;
  OtpInput* input() const { return input_; }
  AppButton* resendButton() const { return resend_; }
  int countdown() const { return countdown_; }
  // "ارسال مجدد کد" or "ارسال مجدد کد تا m:ss".
  static QString resendLabel(int seconds);
  // Clears the code (a new code was sent).
  void clearCode();

 Q_SIGNALS:
  void codeChanged(const QString& code);
  void changeNumber();
  void resend();
  void submitted(const QString& code);

 private:
  void submit();
  void startCountdown();
  void tick();
  void refreshResend();
  OtpInput* input_;
  AppButton* submit_;
  AppButton* resend_;
  Timer* timer_;
  int countdown_ = 0;
};

class LoginLockedNotice final : public LoginStep {
  Q_OBJECT
 public:
  explicit LoginLockedNotice(QWidget* parent = nullptr);
  void setBusy(bool busy) override { busy_ = busy; }
  QWidget* focusTarget() const override;

 Q_SIGNALS:
  void back();

 private:
  AppButton* back_;
};

}  // namespace brivel
