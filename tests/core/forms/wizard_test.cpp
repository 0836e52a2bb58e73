/*
 * Drives the wizard widget with simulated clicks and typing and checks its captions, signals,
 * timeline, body changes, focus and scroll, then checks the review section and header. The fixture
 * puts each wizard into the window it inherits, and the tests hand it one body per step through
 * setStep. The wizard reports what was tapped and its owner decides what follows, which one test
 * shows with a small page object wired between the signals and the setters. Layout and deferred
 * deletion happen in the event loop, so many checks come after an explicit turn of it.
 */
#include <QBuffer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "app/core/design/app_radius.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/review_header.h"
#include "app/core/widgets/review_section.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::tap;
using test::typeText;

const QStringList kSteps{QStringLiteral("معرفی"), QStringLiteral("موقعیت"), QStringLiteral("بازبینی")};

class WizardTest : public test::OverlayWindowTest {
 public:
  // Shows the wizard and turns the event loop once, so the layout has settled before a test reads
  // positions or clicks. No step is set yet: a test that needs a body calls setStep itself. The
  // width matters because the button bar changes its arrangement at 520 px; the default of 720
  // gives the wide one.
  AppWizard* wizard(QStringList steps = kSteps, int width = 720) {
    auto* w = new AppWizard(std::move(steps), {}, window_.get());
    w->setGeometry(0, 0, width, 600);
    w->show();
    QApplication::processEvents();
    return w;
  }
  // Clicks the point the timeline itself reports for the node, in the timeline's own coordinates,
  // so the tests hold no pixel positions that a layout change would break.
  static void tapNode(AppWizard* w, int index) {
    QTest::mouseClick(w->timeline(), Qt::LeftButton, {}, w->timeline()->nodeCentre(index));
  }
};

TEST_F(WizardTest, ButtonCaptionsAndChevronsFollowTheStep) {
  // An empty nextLabel asks for the built-in caption. An own caption replaces only the text of the
  // forward button; its chevron still depends on the step.
  struct Case {
    const char* name;
    QStringList steps;
    int step;
    std::optional<QString> nextLabel;
    QString back;
    QString next;
    bool trailingChevron;
  };
  const QString cancel = QStringLiteral("انصراف");
  const QString previous = QStringLiteral("مرحله قبل");
  const QString saveAndGo = QStringLiteral("ذخیره و ادامه");
  const QString finish = QStringLiteral("پایان");
  // kSteps has three entries, so step 2 is the last one. In the one-step row step 0 is first and
  // last together: the back button cancels, and the forward button finishes without a chevron.
  const Case cases[] = {
      {"first step", kSteps, 0, std::nullopt, cancel, saveAndGo, true},
      {"middle step", kSteps, 1, std::nullopt, previous, saveAndGo, true},
      {"last step", kSteps, 2, std::nullopt, previous, finish, false},
      {"own caption, first step", kSteps, 0, QStringLiteral("ثبت"), cancel, QStringLiteral("ثبت"), true},
      {"own caption, last step", kSteps, 2, QStringLiteral("ثبت"), previous, QStringLiteral("ثبت"), false},
      {"one step", {QStringLiteral("توضیح")}, 0, std::nullopt, cancel, finish, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppWizard* w = wizard(c.steps);
    // Set before the step, so the test also needs the caption to outlast the setStep call that
    // follows.
    w->setNextLabel(c.nextLabel);
    w->setStep(c.step, new QWidget);
    EXPECT_EQ(w->backButton()->label(), c.back);
    EXPECT_EQ(w->nextButton()->label(), c.next);
    // Right to left: the back chevron points right (the start side), the forward one left.
    EXPECT_EQ(w->backButton()->icon(), AppIcon::chevronRight);
    EXPECT_EQ(w->nextButton()->trailingIcon(),
              c.trailingChevron ? std::optional<AppIcon>(AppIcon::chevronLeft) : std::nullopt);
    // Listening starts after the step is set, so the counts hold nothing but the two taps below.
    QSignalSpy back(w, &AppWizard::backRequested);
    QSignalSpy next(w, &AppWizard::nextRequested);
    tap(w->backButton());
    tap(w->nextButton());
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(next.count(), 1);
    // The cases share one window; without this the wizards of earlier cases would lie in it at the
    // same place.
    delete w;
  }
}

// A page that owns a wizard as the panels do: step 0 needs a name, taps reopen only passed steps.
class NameWizardPage : public QObject {
 public:
  // Connects first and enters step 0 last, so field_ exists once the constructor returns. The page
  // does not own the wizard; the connections name the page as context, so Qt cuts them when the
  // page goes first, as it does at the end of the test.
  explicit NameWizardPage(AppWizard* wizard) : wizard_(wizard) {
    wizard_->setStepTapsEnabled(true);
    connect(wizard_, &AppWizard::nextRequested, this, [this] {
      // Trimming makes a name of blanks count as empty. The early return leaves step_ alone, so
      // the error shows on the step it belongs to.
      if (step_ == 0 && name_.trimmed().isEmpty()) {
        wizard_->setError(QStringLiteral("نام مرکز را وارد کنید."));
        return;
      }
      go(step_ + 1);
    });
    connect(wizard_, &AppWizard::backRequested, this, [this] {
      if (step_ == 0) {
        cancelled_ = true;
        return;
      }
      go(step_ - 1);
    });
    connect(wizard_, &AppWizard::stepTapped, this, [this](int step) {
      // Recorded before the decision, so a test can tell a tap that was reported and refused from
      // one that was never reported.
      tapped_ << step;
      if (step < step_) go(step);
    });
    go(0);
  }
  // The one way to change step: it keeps step_ in line with the wizard and clears the error, so a
  // message never follows the user to another step. Step 0 gets a new field each time, refilled
  // from name_.
  void go(int step) {
    step_ = step;
    wizard_->setError(QString());
    if (step == 0) {
      field_ = new AppTextField;
      // Filled before changed is connected, so the refill cannot come back as an edit.
      field_->setText(name_);
      connect(field_, &AppTextField::changed, this, [this](const QString& t) { name_ = t; });
      wizard_->setStep(0, field_);
    } else {
      wizard_->setStep(step, new QWidget);
    }
  }

  AppWizard* wizard_;
  // The wizard deletes a body it has replaced, so this pointer becomes null after step 0 is left.
  // The typed text therefore lives in name_.
  QPointer<AppTextField> field_;
  QString name_;
  int step_ = 0;
  bool cancelled_ = false;
  QList<int> tapped_;
};

TEST_F(WizardTest, TheOwnerValidatesTheStepAndDecidesOnJumps) {
  AppWizard* w = wizard();
  NameWizardPage page(w);
  EXPECT_EQ(w->errorHint(), nullptr);

  tap(w->nextButton());  // nothing typed yet
  EXPECT_EQ(w->currentStep(), 0);
  // An assertion that stops the test, because the next lines read through the pointer.
  ASSERT_NE(w->errorHint(), nullptr);
  EXPECT_EQ(w->errorHint()->text(), QStringLiteral("نام مرکز را وارد کنید."));
  EXPECT_EQ(w->errorHint()->tone(), AppHintTone::error);

  tapNode(w, 2);  // a later step: reported, the page refuses
  EXPECT_EQ(page.tapped_, QList<int>{2});
  EXPECT_EQ(w->currentStep(), 0);

  QLineEdit* edit = page.field_->lineEdit();
  edit->setFocus();
  typeText(edit, QStringLiteral("پانسیون مهر"));
  tap(w->nextButton());
  EXPECT_EQ(w->currentStep(), 1);
  EXPECT_EQ(w->timeline()->current(), 1);
  EXPECT_EQ(w->errorHint(), nullptr) << "the error belongs to the step";
  tap(w->nextButton());
  EXPECT_EQ(w->currentStep(), 2);

  tapNode(w, 2);  // the current step: nothing
  // Still one entry: a report for the current node would have made the list {2, 2}, even though
  // the page would have ignored it.
  EXPECT_EQ(page.tapped_, QList<int>{2});
  tapNode(w, 0);  // a passed step: the page goes back, the name kept
  EXPECT_EQ(w->currentStep(), 0);
  // This is a different field from the one typed into; its text came back through name_.
  EXPECT_EQ(page.field_->text(), QStringLiteral("پانسیون مهر"));

  tap(w->backButton());
  EXPECT_TRUE(page.cancelled_) << "back on the first step cancels";
}

TEST_F(WizardTest, WhileBusyOnlyTheSpinnerShows) {
  AppWizard* w = wizard();
  w->setStepTapsEnabled(true);
  w->setStep(1, new QWidget);
  w->setBusy(true);
  QSignalSpy back(w, &AppWizard::backRequested);
  QSignalSpy next(w, &AppWizard::nextRequested);
  QSignalSpy taps(w, &AppWizard::stepTapped);
  // The two buttons are blocked in different ways. The back button is disabled, while the forward
  // one stays enabled and must swallow the tap because it is loading.
  EXPECT_FALSE(w->backButton()->isEnabled());
  EXPECT_TRUE(w->nextButton()->isEnabled()) << "full opacity";
  EXPECT_TRUE(w->nextButton()->isLoading());
  tap(w->backButton());
  tap(w->nextButton());
  tapNode(w, 0);
  tapNode(w, 2);
  // Counts cannot be negative, so a sum of zero means that each of the three signals stayed
  // silent.
  EXPECT_EQ(back.count() + next.count() + taps.count(), 0);

  // The same two taps now arrive, which shows that the busy state held them back and not the
  // position of the nodes: from step 1, node 0 is passed and node 2 lies ahead.
  w->setBusy(false);
  tapNode(w, 0);
  tapNode(w, 2);
  EXPECT_EQ(taps.count(), 2);
}

TEST_F(WizardTest, StepTapsNeedAListener) {
  AppWizard* w = wizard();
  w->setStep(0, new QWidget);
  QSignalSpy taps(w, &AppWizard::stepTapped);
  // setStepTapsEnabled was not called on this wizard. A later node like this one is reported once
  // it has been.
  tapNode(w, 1);
  EXPECT_EQ(taps.count(), 0);
}

TEST_F(WizardTest, TheTimelineRunsFromTheStartSide) {
  AppWizard* w = wizard();
  WizardTimeline* t = w->timeline();
  // Right to left: the first step has the greatest x.
  EXPECT_GT(t->nodeCentre(0).x(), t->nodeCentre(1).x());
  EXPECT_GT(t->nodeCentre(1).x(), t->nodeCentre(2).x());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t->nodeAt(t->nodeCentre(i)), i);
  // Done steps: a filled green circle; the current one: a pale one; ahead: the raised surface.
  w->setStep(1, new QWidget);
  const QImage shot = t->grab().toImage();
  // Samples a pixel 12 px below the centre, away from whatever is drawn in the middle; the node's
  // radius must stay above 12 px for this to hit its fill. Widget and image coordinates agree only
  // at a device pixel ratio of 1.
  const auto at = [&](int i) { return shot.pixelColor(t->nodeCentre(i) + QPoint(0, 12)); };
  EXPECT_EQ(at(0), AppColors::success.resolved());
  EXPECT_NE(at(1), AppColors::success.resolved());
  EXPECT_EQ(at(2), AppColors::surfaceRaised.resolved());
}

TEST_F(WizardTest, ANewStepCrossFadesTheBodiesThenDropsTheOldOne) {
  AppWizard* w = wizard();
  // A QPointer turns null when its widget is deleted, which is how the test sees the moment an old
  // body goes.
  QPointer<QWidget> first = new QWidget;
  w->setStep(0, first);
  // Switched after the first step is in place, so the fade of the second one stands still until
  // the test moves the clock.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  QPointer<QWidget> second = new QWidget;
  w->setStep(1, second);
  EXPECT_EQ(w->body(), second.data());
  EXPECT_FALSE(first.isNull()) << "the old body fades out";
  MotionClock::instance().advance(std::chrono::milliseconds(230));
  // A widget given to deleteLater goes only when its deferred-delete event is handled, so the
  // event is delivered here by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(second->graphicsEffect(), nullptr) << "at rest the body paints directly";

  QPointer<QWidget> same = new QWidget;
  w->setStep(1, same);  // the same step with a new body: no fade
  // Hidden at once, although the manual clock has not moved since the new body was set.
  EXPECT_FALSE(second->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

// A tall step: a named button half-way down, a price field right after it.
QWidget* tallStep() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  // The blank 900 px above and below make the step far taller than the 600 px wizard, so it can
  // scroll by 700 px and still has room left below.
  column->addSpacing(900);
  auto* toggle = new QPushButton(QStringLiteral("سگ"), body);
  toggle->setObjectName(QStringLiteral("petToggle"));
  toggle->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(toggle);
  // Next after the button in the focus chain. When a focused widget is removed Qt may pass the
  // focus on, and a line edit reached that way selects its text, which is what the test looks for.
  auto* price = new QLineEdit(QStringLiteral("450,000"), body);
  price->setObjectName(QStringLiteral("petPrice"));
  column->addWidget(price);
  column->addSpacing(900);
  return body;
}

// Turning a switch rebuilds the step: focus stays on that switch, no field's text is selected
// and the view does not jump.
TEST_F(WizardTest, TheSameStepBuiltAgainKeepsTheFocusedControlAndTheScroll) {
  window_->show();
  // hasFocus is true only inside the active window.
  QApplication::setActiveWindow(window_.get());
  AppWizard* w = wizard();
  w->setStep(0, tallStep());
  auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("wizardScroll"));
  ASSERT_NE(scroll, nullptr);
  // The scroll bar clamps its value to its range, so the range must have grown past 700 before the
  // value is set.
  ASSERT_TRUE(test::waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 700; }));
  scroll->verticalScrollBar()->setValue(700);
  const int before = scroll->verticalScrollBar()->value();
  ASSERT_GT(before, 0);
  w->body()->findChild<QPushButton*>(QStringLiteral("petToggle"))->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(w->body()->findChild<QPushButton*>(QStringLiteral("petToggle"))->hasFocus());

  QWidget* rebuilt = tallStep();
  w->setStep(0, rebuilt);
  // The second turn runs work that was posted during the first.
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(rebuilt->findChild<QPushButton*>(QStringLiteral("petToggle"))->hasFocus());
  EXPECT_FALSE(rebuilt->findChild<QLineEdit*>(QStringLiteral("petPrice"))->hasSelectedText());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
}

// A body whose height follows its width (wrapped text) starts right under the timeline: no band
// above it, and it is as tall as its width needs.
TEST_F(WizardTest, ABodyWhoseHeightFollowsItsWidthStandsAtTheTop) {
  // A picture box kept square: short at its preferred width, as tall as wide when laid out.
  class Square : public QWidget {
   public:
    QSize sizeHint() const override { return {100, 50}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
  };
  AppWizard* w = wizard(kSteps, 420);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  // Without margins the body's height for a width is exactly that of the square.
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new Square);
  w->setStep(0, body);
  ASSERT_TRUE(test::waitUntil([&] { return body->height() > 0 && body->isVisible(); }));
  QApplication::processEvents();
  auto* stack = w->findChild<QWidget*>(QStringLiteral("wizardBody"));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->y(), AppSpacing::lg) << "the body's row margin only";
  // In a wizard 420 px wide the square needs far more than the 50 px of its size hint, so a layout
  // that used the hint would fail here.
  EXPECT_GE(body->height(), body->heightForWidth(body->width()));
}

TEST_F(WizardTest, TheForwardButtonTakesTheNarrowBarAndKeepsItsWidthOnAWideOne) {
  AppWizard* narrow = wizard(kSteps, 400);
  narrow->setStep(0, new QWidget);
  QApplication::processEvents();
  AppWizard* wide = wizard(kSteps, 900);
  wide->setStep(0, new QWidget);
  QApplication::processEvents();
  // Maps to the window, so positions can be compared whatever widgets the buttons sit in.
  const auto x = [](QWidget* w) { return w->mapTo(w->window(), QPoint()).x(); };
  EXPECT_GT(narrow->nextButton()->width(), narrow->backButton()->width() * 2);
  EXPECT_LT(wide->nextButton()->width(), 300);
  // From 520 px on, the forward button stands at the end side (left), the back button at the start.
  EXPECT_GT(x(wide->backButton()), x(wide->nextButton()) + 300);
}

TEST_F(WizardTest, LeavesRoomForTheFloatingBarOfTheEnclosingChrome) {
  auto* shell = new QWidget(window_.get());
  shell->setGeometry(0, 0, 720, 600);
  ChromeScope scope(shell, [] {});
  // Set before the wizard exists, so it must pick up the current inset; the later call checks that
  // it follows a change.
  scope.setInsets(56, 0);
  auto* w = new AppWizard(kSteps, {}, shell);
  w->setGeometry(0, 0, 720, 600);
  shell->show();
  QApplication::processEvents();
  EXPECT_EQ(w->topInset(), 56);
  const auto timelineTop = [&] { return w->timeline()->mapTo(w, QPoint()).y(); };
  EXPECT_EQ(timelineTop(), 56 + 16);
  scope.setInsets(0, 0);
  QApplication::processEvents();
  EXPECT_EQ(timelineTop(), 16);

  // Sits directly in the window, outside the shell that has the scope, so it has no inset.
  AppWizard* bare = wizard();
  EXPECT_EQ(bare->topInset(), 0);
}

TEST(ReviewCards, ShowDashesForBlanksAndPreferThePickedPicture) {
  EXPECT_EQ(ReviewSection::shownValue(QStringLiteral("   ")), QStringLiteral("—"));
  EXPECT_EQ(ReviewSection::shownValue(QStringLiteral(" ۰۲۱ ")), QStringLiteral("۰۲۱"));

  ReviewSection section(QStringLiteral("تماس"), AppIcon::phone,
                        {{QStringLiteral("تلفن"), QStringLiteral("۰۲۱")}, {QStringLiteral("وب‌سایت"), QStringLiteral("  ")}});
  const QList<AppText*> values = section.findChildren<AppText*>(QStringLiteral("reviewValue"));
  ASSERT_EQ(values.size(), 2);
  EXPECT_EQ(values.at(1)->text(), QStringLiteral("—"));
  QSignalSpy edits(&section, &ReviewSection::editRequested);
  EXPECT_EQ(section.editButton()->label(), QStringLiteral("ویرایش"));
  tap(section.editButton());
  EXPECT_EQ(edits.count(), 1);

  // PNG is lossless, so the decoded pixel can be compared with pure red exactly.
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  ReviewHeaderArgs both;
  both.imageBytes = png;
  both.imageUrl = QStringLiteral("https://127.0.0.1:9/old.png");
  ReviewHeader picked(both);
  EXPECT_FALSE(picked.avatar()->isLoading()) << "the picked bytes win: nothing is fetched";
  EXPECT_EQ(picked.avatar()->picture().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(picked.findChild<AppText*>(QStringLiteral("reviewName"))->text(), QStringLiteral("—"));

  ReviewHeaderArgs local;
  local.imageUrl = QStringLiteral("file:///etc/passwd");
  ReviewHeader header(local);
  EXPECT_FALSE(header.avatar()->isLoading()) << "only web addresses are fetched";
  // Not loading is not enough: the empty picture shows that the file was not read directly either.
  EXPECT_TRUE(header.avatar()->picture().isNull());
}

}  // namespace
}  // namespace brivel
