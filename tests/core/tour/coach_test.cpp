#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/tour/coach_texts.h"
#include "app/core/widgets/app_button.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel::tour {
namespace {

using namespace std::chrono_literals;

class CoachTourTest : public ::testing::Test {
 protected:
  CoachTourTest() : store(preferences), runner(store, clock) { CoachRunner::useInstance(&runner); }
  ~CoachTourTest() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CoachRunner::useInstance(nullptr);
  }

  // A shown window with a host of `tourId` and a target per title (order 0 unless given).
  CoachHost* openScreen(const QString& tourId, const QList<std::pair<QString, int>>& targets) {
    window = std::make_unique<QWidget>();
    window->resize(400, 800);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* host = new CoachHost(tourId, content, window.get());
    for (const auto& [title, order] : targets)
      column->addWidget(new Coach(order, CoachTip{title, QStringLiteral("body")}, new QLabel(title)));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(host);
    window->show();
    return host;
  }
  void closeScreen() {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Moves time in small steps: the runner's coroutines resume from the event loop.
  void elapse(std::chrono::milliseconds by) {
    for (auto done = 0ms; done < by;) {
      const auto step = std::min<std::chrono::milliseconds>(50ms, by - done);
      clock.advance(step);
      done += step;
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
  }
  QString shownTitle() const {
    CoachOverlay* overlay = runner.activeOverlay();
    return overlay ? overlay->findChild<QLabel*>(QStringLiteral("coachTitle"))->text() : QString();
  }

  test::FakePreferences preferences;
  test::ManualClock clock;
  CoachStore store;
  CoachRunner runner;
  std::unique_ptr<QWidget> window;
};

TEST_F(CoachTourTest, TourShowsOncePerUserAndIsMarkedBeforeItIsShown) {
  store.setUser(QStringLiteral("42"));
  openScreen(QStringLiteral("store.orders"), {{QStringLiteral("کارت سفارش"), 0}});
  elapse(899ms);
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  elapse(1ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  EXPECT_EQ(preferences.boolValue(QStringLiteral("coach.v1.42.store.orders")), true);
  // One step: one of one in Persian digits, no skip, and the last button's text.
  CoachOverlay* overlay = runner.activeOverlay();
  EXPECT_EQ(overlay->findChild<QLabel*>(QStringLiteral("coachCounter"))->text(), QStringLiteral("۱ از ۱"));
  EXPECT_FALSE(overlay->findChild<QWidget*>(QStringLiteral("coachSkip"))->isVisibleTo(overlay));

  // Interrupted by leaving the screen: it does not come back for this user.
  closeScreen();
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  openScreen(QStringLiteral("store.orders"), {{QStringLiteral("کارت سفارش"), 0}});
  elapse(3s);
  EXPECT_EQ(runner.activeOverlay(), nullptr);

  // Another user sees it.
  closeScreen();
  store.setUser(QStringLiteral("09120000000"));
  openScreen(QStringLiteral("store.orders"), {{QStringLiteral("کارت سفارش"), 0}});
  elapse(900ms);
  EXPECT_NE(runner.activeOverlay(), nullptr);
}

TEST_F(CoachTourTest, NothingIsShownOrMarkedBeforeAUserIsNamed) {
  openScreen(QStringLiteral("roles"), {{QStringLiteral("پنل\u200cهای شما"), 1}});
  elapse(5s);
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  EXPECT_TRUE(preferences.keys().isEmpty());
}

TEST_F(CoachTourTest, ScreenLeftBeforeTheDelayOrWhileWaitingForTargetsQueuesAndMarksNothing) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("finance"), {{QStringLiteral("خلاصه\u200cی درآمد"), 1}});
  elapse(500ms);
  closeScreen();
  elapse(5s);
  EXPECT_FALSE(preferences.boolValue(QStringLiteral("coach.v1.7.finance")).has_value());

  // A host without a ready target waits 4 × 500 ms, then drops the tour unmarked.
  openScreen(QStringLiteral("finance"), {});
  elapse(900ms + 4 * 500ms);
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  EXPECT_FALSE(preferences.boolValue(QStringLiteral("coach.v1.7.finance")).has_value());
}

TEST_F(CoachTourTest, StepsRunByOrderThenByFirstBuildAndSkipEndsTheTour) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("roles"),
             {{QStringLiteral("b"), 1}, {QStringLiteral("c"), 1}, {QStringLiteral("a"), 0}});
  elapse(900ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  EXPECT_EQ(shownTitle(), QStringLiteral("a"));
  runner.activeOverlay()->next();
  EXPECT_EQ(shownTitle(), QStringLiteral("b"));
  EXPECT_EQ(runner.activeOverlay()->findChild<QLabel*>(QStringLiteral("coachCounter"))->text(), QStringLiteral("۲ از ۳"));
  runner.activeOverlay()->next();
  EXPECT_EQ(shownTitle(), QStringLiteral("c"));
  QPointer<CoachOverlay> overlay = runner.activeOverlay();
  runner.activeOverlay()->skip();
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  // Until its deletion runs, the ended tour's overlay stays hidden: its cover watch does not
  // bring it back.
  elapse(600ms);
  EXPECT_TRUE(!overlay || !overlay->isVisible());
}

// A tour that came due while a sheet or a menu was open waited under it; it shows once they close.
TEST_F(CoachTourTest, ATourWaitsForAnOpenSheetOrMenuToClose) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("roles"), {{QStringLiteral("a"), 0}});
  test::RecordingOverlayHost overlays(window.get());
  auto sheet = overlays.showSheet(new QLabel(QStringLiteral("sheet")));
  elapse(5s);
  EXPECT_EQ(runner.activeOverlay(), nullptr) << "not over the sheet";
  EXPECT_FALSE(preferences.boolValue(QStringLiteral("coach.v1.7.roles")).has_value()) << "nor marked seen";

  overlays.dismissTop();
  auto* menu = new QMenu(window.get());
  menu->addAction(QStringLiteral("یک"));
  menu->popup(window->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activePopupWidget(), menu);
  elapse(2s);
  EXPECT_EQ(runner.activeOverlay(), nullptr) << "not over the menu";

  menu->close();
  elapse(500ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  EXPECT_EQ(shownTitle(), QStringLiteral("a"));

  // A sheet that opens while the tour is up: the tour steps aside, then comes back as it was.
  CoachOverlay* overlay = runner.activeOverlay();
  ASSERT_TRUE(overlay->isVisible());
  auto later = overlays.showSheet(new QLabel(QStringLiteral("later")));
  elapse(300ms);
  EXPECT_FALSE(overlay->isVisible()) << "no spotlight over the sheet";
  overlays.dismissTop();
  elapse(300ms);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(runner.activeOverlay(), overlay);
  EXPECT_EQ(shownTitle(), QStringLiteral("a"));
}

// The first click on "+" only closed the tour; now it closes the tour and presses "+".
TEST_F(CoachTourTest, AClickOnTheDimmingEndsTheTourAndReachesThePage) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("roles"), {{QStringLiteral("a"), 0}});
  auto* plus = new AppButton(QStringLiteral("+"), AppButtonVariant::primary, AppButtonSize::small);
  window->layout()->addWidget(plus);
  QSignalSpy pressed(plus, &AppButton::pressed);
  elapse(900ms);
  CoachOverlay* overlay = runner.activeOverlay();
  ASSERT_NE(overlay, nullptr);
  const QPoint at = plus->mapTo(window.get(), plus->rect().center());
  QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->mapFrom(window.get(), at));
  QCoreApplication::processEvents();
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  EXPECT_EQ(pressed.count(), 1);
}

// A step whose target was hidden after the tour began is passed over.
TEST_F(CoachTourTest, AStepWhoseTargetIsHiddenIsPassedOver) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("roles"), {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 2}});
  elapse(900ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  for (Coach* coach : Coach::registered(QStringLiteral("roles")))
    if (coach->tip()->title == QStringLiteral("b")) coach->hide();
  runner.activeOverlay()->next();
  EXPECT_EQ(shownTitle(), QStringLiteral("c"));
}

// The dimming stopped only the mouse: Enter and Tab still acted on the page below.
TEST_F(CoachTourTest, WhileATourIsShownTheKeyboardReachesOnlyTheTip) {
  store.setUser(QStringLiteral("7"));
  openScreen(QStringLiteral("roles"), {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}});
  auto* below = new AppButton(QStringLiteral("زیر"), AppButtonVariant::primary, AppButtonSize::medium);
  window->layout()->addWidget(below);
  QApplication::setActiveWindow(window.get());
  below->setFocus();
  QSignalSpy pressed(below, &AppButton::pressed);
  elapse(900ms);
  CoachOverlay* overlay = runner.activeOverlay();
  ASSERT_NE(overlay, nullptr);

  QTest::keyClick(below, Qt::Key_Return);
  QTest::keyClick(below, Qt::Key_Space);
  EXPECT_EQ(pressed.count(), 0) << "the page's button was pressed from under the tour";
  auto* skip = overlay->findChild<QWidget*>(QStringLiteral("coachSkip"));
  auto* next = overlay->findChild<QWidget*>(QStringLiteral("coachNext"));
  EXPECT_EQ(QApplication::focusWidget(), next);
  // Tab goes round the tip's two buttons, never back to the page.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), skip);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), next);
  // Enter works the tip.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(shownTitle(), QStringLiteral("b"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // With the tour gone the page has its keyboard back.
  below->setFocus();
  QTest::keyClick(below, Qt::Key_Return);
  EXPECT_EQ(pressed.count(), 1);

  // Escape ends another tour at its first step, wherever the keyboard was.
  openScreen(QStringLiteral("hub"), {{QStringLiteral("c"), 0}, {QStringLiteral("d"), 1}});
  QApplication::setActiveWindow(window.get());
  elapse(900ms);
  ASSERT_NE(runner.activeOverlay(), nullptr);
  QWidget* keyboard = QApplication::focusWidget();
  ASSERT_NE(keyboard, nullptr);
  QTest::keyClick(keyboard, Qt::Key_Escape);
  EXPECT_EQ(runner.activeOverlay(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CoachTourTest, ResetForgetsOnlyTheCurrentUsersFlags) {
  preferences.setBool(QStringLiteral("coach.v1.8.roles"), true);
  store.setUser(QStringLiteral("7"));
  store.markSeen(QStringLiteral("roles"));
  store.markSeen(QStringLiteral("finance"));
  store.reset();
  EXPECT_FALSE(store.seen(QStringLiteral("roles")));
  EXPECT_FALSE(store.seen(QStringLiteral("finance")));
  EXPECT_EQ(preferences.textValue(QStringLiteral("coach.v1.user")), QStringLiteral("7"));
  EXPECT_EQ(preferences.boolValue(QStringLiteral("coach.v1.8.roles")), true);

  // A new store reads the user back from the preferences.
  CoachStore later(preferences);
  later.markSeen(QStringLiteral("roles"));
  EXPECT_TRUE(later.seen(QStringLiteral("roles")));
}

TEST(CoachOverlayLayout, CardGoesBelowAboveOrPinnedToTheBottom) {
  const QSize screen(400, 800);
  // Upper half: below the target, 14 px gap.
  EXPECT_EQ(CoachOverlay::cardGeometry(QRect(10, 100, 100, 50), screen, 120), QRect(16, 164, 368, 120));
  // Lower 45 %: above the target.
  EXPECT_EQ(CoachOverlay::cardGeometry(QRect(10, 600, 100, 50), screen, 120), QRect(16, 466, 368, 120));
  // Taller than half the screen: 24 px above the bottom.
  EXPECT_EQ(CoachOverlay::cardGeometry(QRect(0, 0, 400, 500), screen, 120), QRect(16, 656, 368, 120));
  // Wide screens: at most 380 px, centred.
  EXPECT_EQ(CoachOverlay::cardGeometry(QRect(10, 100, 100, 50), QSize(1280, 720), 100).width(), 380);
}

TEST(CoachTexts, NavigationHintsByRoute) {
  EXPECT_EQ(CoachTexts::navHint(QStringLiteral("/driver/history")), QStringLiteral("تاریخچه\u200cی سفرهای انجام\u200cشده."));
  EXPECT_FALSE(CoachTexts::navHint(QStringLiteral("/school")).has_value());
}

}  // namespace
}  // namespace brivel::tour
