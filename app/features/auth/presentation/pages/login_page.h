// The page of "/login": the sign-in steps that the sign-in holder's state asks for, on an
// animated backdrop, with the brand panel beside the form on wide windows. Error states become
// toasts; a signed-in user goes on to the panel selection at "/profiles".
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/core/design/app_text_styles.h"
#include "app/core/design/text_style_preparation.h"
#include "app/features/auth/presentation/cubit/auth_cubit.h"
#include "app/features/auth/presentation/widgets/login_steps.h"

class QScrollArea;

namespace brivel {

class HttpClient;
class MotionAnimation;
class MotionEffect;
class TimerSource;

struct LoginPageOptions {
  HttpClient* transport = nullptr;  // null: DioClient::instance()'s
  AuthCubitServices services;
  TimerSource* timers = nullptr;    // countdowns and toasts; null: Qt's timers
  // Where a signed-in user goes; empty: the app router's go().
  std::function<void(const QString&)> navigate;
};

class LoginPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFromWidth = 900;
  static constexpr int kStepChangeMs = 260;

  explicit LoginPage(LoginPageOptions options = {}, QWidget* parent = nullptr);
  ~LoginPage() override;

  // The text styles of the page as it first shows (the mobile step's, the brand panel's), in the
  // order it first uses them: the start prepares their fonts while it waits for the keyring.
  static QList<AppTextStyle> firstTextStyles();
  // The texts the page shows at once, as drawn: the start measures them ahead too.
  static QList<AppTextSample> firstTexts();

  AuthCubit* cubit() const { return cubit_; }
  // The step on screen and its key ("mobile", "password", "otp", "forgot", "locked",
  // "authenticated").
  LoginStep* step() const { return step_; }
  QString stepKey() const { return stepKey_; }
  bool isWide() const { return wide_; }
  bool isRecovering() const { return recovering_; }
  // The effect of the step change in progress; none at rest.
  MotionEffect* stepEffect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void onState(const AuthState& state);
  void redraw();
  LoginStep* createStep(const QString& key, const AuthState& stepState);
  void placeStep(LoginStep* step, bool animate);
  void applyWidth();

  LoginPageOptions options_;
  HttpClient* transport_;
  TimerSource* timers_;
  AuthCubit* cubit_;
  AuthState lastStep_;
  bool recovering_ = false;
  QString mobileText_;
  QString passwordText_;
  QString codeText_;

  QString stepKey_;
  QPointer<LoginStep> step_;
  QWidget* stepHost_ = nullptr;
  MotionAnimation* stepChange_ = nullptr;
  QPointer<MotionEffect> stepEffect_;

  bool painted_ = false;
  bool wide_ = true;
  QWidget* brandSide_ = nullptr;
  QWidget* narrowLogo_ = nullptr;
  QWidget* column_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace brivel
