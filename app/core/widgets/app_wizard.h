// The frame of every multi-step form: the step timeline, the current step's body, an error
// line and the back and forward buttons. It keeps no step of its own: the owning page holds
// the current step, validates it when the user asks to go on, and calls setStep with the step
// to show and its body.
//
//   wizard->setStep(1, buildAddressStep());
//   connect(wizard, &AppWizard::nextRequested, this, &ProfileWizardPage::saveAndContinue);
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class ChromeScope;
class MotionAnimation;
class WizardActionBar;
class WizardBodyStack;

struct AppWizardStyle {
  int maxWidth = 760;
  int circle = 34;
  int connector = 2;
  int titleGap = AppSpacing::sm;
  AppTextStyle title = AppTextStyles::size12;
  int changeMs = 220;  // timeline changes and the body's cross-fade
  int narrowBar = 520;  // below it the forward button takes the bar's width
  qreal currentFillOpacity = 0.14;
};

// The step timeline: one node per step, all of equal width, in step order from the start side.
class WizardTimeline : public QWidget {
  Q_OBJECT
 public:
  explicit WizardTimeline(AppWizardStyle style = {}, QWidget* parent = nullptr);

  void setSteps(const QStringList& steps);
  // Changes animate over the style's changeMs.
  void setCurrent(int current);
  void setTappable(bool tappable);  // step taps wanted and not busy
  int current() const { return current_; }
  // The node under `point`, or -1.
  int nodeAt(QPoint point) const;
  // The centre of a node's circle.
  QPoint nodeCentre(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void stepTapped(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  AppWizardStyle style_;
  QStringList steps_;
  int current_ = 0;
  int from_ = 0;
  bool tappable_ = false;
  MotionAnimation* change_;
};

class AppWizard : public QWidget {
  Q_OBJECT
 public:
  explicit AppWizard(QStringList steps, AppWizardStyle style = {}, QWidget* parent = nullptr);
  ~AppWizard() override;

  void setSteps(const QStringList& steps);
  // Shows `currentStep` with `body` (the wizard owns it). A new step cross-fades the old body
  // into the new one; the old body is deleted when the fade ends.
  void setStep(int currentStep, QWidget* body);
  // Absent: "پایان" on the last step, "ذخیره و ادامه" elsewhere.
  void setNextLabel(std::optional<QString> label);
  void setBusy(bool busy);
  // Empty: no error line.
  void setError(const QString& error);
  // Whether the owner listens to stepTapped (the timeline's nodes are tappable only then).
  void setStepTapsEnabled(bool enabled);
  // Room left at the top for the floating bar of the nearest ChromeScope (0 without one).
  int topInset() const { return topInset_; }

  int currentStep() const { return current_; }
  int stepCount() const { return int(steps_.size()); }
  bool isBusy() const { return busy_; }
  QWidget* body() const { return body_; }
  AppButton* backButton() const;
  AppButton* nextButton() const;
  WizardTimeline* timeline() const { return timeline_; }
  // The error line, null without one.
  AppHint* errorHint() const { return hint_; }

  static QString backLabel(int currentStep);
  static QString nextLabelFor(int currentStep, int stepCount, const std::optional<QString>& nextLabel);

 Q_SIGNALS:
  void nextRequested();
  void backRequested();
  void stepTapped(int index);

 protected:
  bool event(QEvent* event) override;

 private:
  void refresh();
  void followScope();
  void applyInset();

  AppWizardStyle style_;
  QStringList steps_;
  int current_ = 0;
  std::optional<QString> nextLabel_;
  bool busy_ = false;
  bool stepTaps_ = false;
  QString error_;
  QVBoxLayout* column_;
  WizardTimeline* timeline_;
  QScrollArea* scroll_;
  WizardBodyStack* bodies_;
  QPointer<QWidget> body_;
  QWidget* hintSlot_;
  AppHint* hint_ = nullptr;
  WizardActionBar* bar_;
  QPointer<ChromeScope> scope_;
  int topInset_ = 0;
};

}  // namespace brivel
