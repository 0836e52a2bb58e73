/*
 * Drives WindowOverlayHost with key and mouse events and checks its layers, focus, placement and
 * toasts, then does the same briefly for the recording host used in tests. Showing a dialog or
 * sheet returns a task at once; the test then closes the layer and only afterwards collects the
 * outcome with runTask. A choice arrives as a value, a dismissal as nullopt. The fixture needs an
 * active window, since focus is what many of the checks look at.
 */
#include "app/core/presentation/window_overlay_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/core/motion/motion_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;

// A dialog's content: a field and two buttons; "ok" closes with true.
QWidget* makeContent(const QString& name) {
  auto* content = new QWidget;
  content->setObjectName(name);
  auto* layout = new QVBoxLayout(content);
  auto* field = new QLineEdit;
  // Object names are built from the given name, so controls of two open layers can be told apart:
  // "below" gives belowField and belowOk, "above" gives aboveField.
  field->setObjectName(name + QStringLiteral("Field"));
  // Only a stop for Tab: nothing is connected to its click, so pressing it would not close the
  // layer.
  auto* cancel = new QPushButton(QStringLiteral("انصراف"));
  cancel->setObjectName(name + QStringLiteral("Cancel"));
  auto* ok = new QPushButton(QStringLiteral("تأیید"));
  ok->setObjectName(name + QStringLiteral("Ok"));
  // The content knows no host; it passes a widget of its own, and close finds the layer from
  // there.
  QObject::connect(ok, &QPushButton::clicked, ok, [ok] { OverlayHost::close(ok, true); });
  layout->addWidget(field);
  layout->addWidget(cancel);
  layout->addWidget(ok);
  return content;
}

class OverlayHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window exists and put back to Live in TearDown, since the clock is shared
    // beyond this fixture.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    auto* layout = new QVBoxLayout(window_.get());
    pageField_ = new QLineEdit(window_.get());
    pageField_->setObjectName(QStringLiteral("pageField"));
    layout->addWidget(pageField_);
    layout->addStretch();
    host_ = new WindowOverlayHost(window_.get());
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // QApplication::focusWidget gives null while no window is active, so the setup stops here
    // rather than let the focus checks fail misleadingly.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    pageField_->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pageField_);
  }
  void TearDown() override {
    // Does nothing when a test has already destroyed the window. pageField_ is a child of the
    // window and dangles from here on.
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  template <typename T>
  T* find(const QString& name) const {
    // Searches all descendants, so it also reaches controls inside open layers. It returns null
    // when no widget has that name and type.
    return window_->findChild<T*>(name);
  }

  std::unique_ptr<QWidget> window_;
  QLineEdit* pageField_ = nullptr;
  WindowOverlayHost* host_ = nullptr;
};

TEST_F(OverlayHostTest, TheContentsChoiceIsWhatTheCallerAwaits) {
  auto shown = host_->showDialog(makeContent(QStringLiteral("dialog")));
  EXPECT_EQ(host_->layerCount(), 1);
  // The layer closes before anyone awaits it; the task keeps the result until runTask asks.
  QTest::mouseClick(find<QPushButton>(QStringLiteral("dialogOk")), Qt::LeftButton);
  const OverlayResult result = runTask(std::move(shown));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->toBool(), true);
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(OverlayHostTest, EscAndAClickOnTheBackdropDismissWithNothing) {
  auto byEsc = host_->showSheet(makeContent(QStringLiteral("sheet")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(runTask(std::move(byEsc)), std::nullopt);

  auto byClick = host_->showDialog(makeContent(QStringLiteral("dialog")));
  QWidget* layer = host_->topLayer();
  QWidget* card = layer->findChild<QWidget*>(QStringLiteral("overlayCard"));
  // The event goes to the layer itself even though the point lies over the card, so the layer must
  // tell inside from outside by position.
  QTest::mouseClick(layer, Qt::LeftButton, {}, card->geometry().center());
  EXPECT_EQ(host_->layerCount(), 1) << "a click on the card is no click outside";
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(runTask(std::move(byClick)), std::nullopt);
  EXPECT_EQ(host_->layerCount(), 0);
}

TEST_F(OverlayHostTest, ANonDismissibleLayerIgnoresEscAndTheBackdrop) {
  auto forced = host_->showDialog(makeContent(QStringLiteral("forced")), DialogArgs{.dismissible = false});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::mouseClick(host_->topLayer(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(host_->layerCount(), 1);
  // The content's own choice still closes a layer that cannot be dismissed; without it the task
  // below would never finish.
  QTest::mouseClick(find<QPushButton>(QStringLiteral("forcedOk")), Qt::LeftButton);
  EXPECT_EQ(runTask(std::move(forced)), OverlayResult(true));
}

TEST_F(OverlayHostTest, FocusStaysInsideTheTopLayerAndReturnsWhenItCloses) {
  auto shown = host_->showDialog(makeContent(QStringLiteral("dialog")));
  auto* field = find<QLineEdit>(QStringLiteral("dialogField"));
  auto* cancel = find<QPushButton>(QStringLiteral("dialogCancel"));
  auto* ok = find<QPushButton>(QStringLiteral("dialogOk"));
  EXPECT_EQ(QApplication::focusWidget(), field) << "the first field takes focus";

  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), cancel);
  QTest::keyClick(cancel, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ok);
  QTest::keyClick(ok, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), field) << "Tab wraps around instead of reaching the page";
  QTest::keyClick(field, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), ok);

  pageField_->setFocus();
  EXPECT_NE(QApplication::focusWidget(), pageField_) << "the page under the layer cannot take focus";

  // The key goes to whatever holds focus, so this would catch a refused setFocus that still left
  // the page receiving text.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
  EXPECT_TRUE(pageField_->text().isEmpty()) << "typing never reaches the page";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  runTask(std::move(shown));
  // pageField_ held the focus when the dialog opened, as SetUp left it there.
  EXPECT_EQ(QApplication::focusWidget(), pageField_);
}

// Tab inside a sheet moved focus to fields below the sheet's fold without scrolling to them.
TEST_F(OverlayHostTest, AFocusedControlIsScrolledIntoSightInsideASheet) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* area = new QScrollArea(content);
  area->setWidgetResizable(true);
  auto* inner = new QWidget;
  auto* rows = new QVBoxLayout(inner);
  QList<QLineEdit*> fields;
  // Forty rows of at least 40 px need 1600 px or more, while the area is 300 px high, so the last
  // field starts well out of sight.
  for (int i = 0; i < 40; ++i) {
    auto* f = new QLineEdit(inner);
    f->setMinimumHeight(40);
    rows->addWidget(f);
    fields.append(f);
  }
  area->setWidget(inner);
  area->setFixedHeight(300);
  column->addWidget(area);
  auto shown = host_->showSheet(content);
  // Lets the layouts settle first; the scroll range and the field positions are not final before
  // that.
  QCoreApplication::processEvents();
  ASSERT_EQ(area->verticalScrollBar()->value(), 0);
  fields.last()->setFocus(Qt::TabFocusReason);
  // The visible part in the coordinates of inner, the same ones the fields' geometry uses.
  // Scrolled down by 1000, its top is at 1000.
  const QRect seen(inner->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
  EXPECT_GT(area->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(seen.contains(fields.last()->geometry().topLeft())) << "the focused field is out of sight";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  runTask(std::move(shown));
}

// A page that rebuilt while the layer was open: focus goes to the opener's successor of the same
// name, not to whatever comes first in the window.
TEST_F(OverlayHostTest, FocusReturnsToTheOpenersSuccessorAfterARebuild) {
  auto* opener = new QPushButton(QStringLiteral("افزودن"), window_.get());
  opener->setObjectName(QStringLiteral("addPackage"));
  window_->layout()->addWidget(opener);
  opener->show();
  opener->setFocus();
  auto shown = host_->showDialog(makeContent(QStringLiteral("dialog")));
  // Deleted at once, not later, so the host cannot return to the old pointer. pageField_ comes
  // earlier in the window, so falling back to the first control would fail the check below.
  delete opener;
  auto* successor = new QPushButton(QStringLiteral("افزودن"), window_.get());
  successor->setObjectName(QStringLiteral("addPackage"));
  window_->layout()->addWidget(successor);
  successor->show();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  runTask(std::move(shown));
  EXPECT_EQ(QApplication::focusWidget(), successor);
}

TEST_F(OverlayHostTest, LayersStackAndEscClosesOnlyTheTopOne) {
  auto below = host_->showSheet(makeContent(QStringLiteral("below")));
  auto above = host_->showDialog(makeContent(QStringLiteral("above")));
  EXPECT_EQ(host_->layerCount(), 2);
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>(QStringLiteral("aboveField")));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Only the upper task has ended; the lower one stays pending until its own button is clicked.
  EXPECT_EQ(runTask(std::move(above)), std::nullopt);
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>(QStringLiteral("belowField"))) << "focus goes back down";

  QTest::mouseClick(find<QPushButton>(QStringLiteral("belowOk")), Qt::LeftButton);
  EXPECT_EQ(runTask(std::move(below)), OverlayResult(true));
}

TEST_F(OverlayHostTest, SheetsSitAtTheBottomAndDialogsInTheMiddle) {
  auto sheet = host_->showSheet(makeContent(QStringLiteral("sheet")), SheetArgs{.heightFraction = 0.75});
  const QRect sheetCard = host_->topLayer()->findChild<QWidget*>(QStringLiteral("overlayCard"))->geometry();
  // QRect::bottom is top plus height minus 1, so a card touching the lower edge of a 600 px window
  // ends at 599. Its height is 600 * 0.75 = 450.
  EXPECT_EQ(sheetCard.bottom(), window_->height() - 1);
  EXPECT_EQ(sheetCard.height(), 450);
  EXPECT_EQ(sheetCard.width(), 640);
  // Any widget inside the layer will do to dismiss it: here the content itself, further down the
  // field within it.
  OverlayHost::dismiss(find<QWidget>(QStringLiteral("sheet")));
  runTask(std::move(sheet));

  auto dialog = host_->showDialog(makeContent(QStringLiteral("dialog")));
  // Resized while the dialog is open, so the card has to follow the window: 400 - 2 * 16 leaves
  // 368 px.
  window_->resize(400, 600);
  QCoreApplication::processEvents();
  const QRect dialogCard = host_->topLayer()->findChild<QWidget*>(QStringLiteral("overlayCard"))->geometry();
  EXPECT_EQ(dialogCard.width(), 400 - 2 * 16) << "kept 16 px from the window's sides";
  EXPECT_NEAR(dialogCard.center().y(), 300, 1);
  OverlayHost::dismiss(find<QWidget>(QStringLiteral("dialogField")));
  EXPECT_EQ(runTask(std::move(dialog)), std::nullopt);
}

TEST_F(OverlayHostTest, AWindowThatGoesAwayEndsItsLayersWithNothing) {
  auto shown = host_->showDialog(makeContent(QStringLiteral("dialog")));
  window_.reset();
  // The host's window is gone, yet the task must still complete. The short limit keeps a waiter
  // that is never resumed from holding up the run.
  EXPECT_EQ(runTask(std::move(shown), std::chrono::milliseconds(500)), std::nullopt);
}

TEST_F(OverlayHostTest, OneToastAtATimeAtTheBottomAboveTheLayers) {
  auto dialog = host_->showDialog(makeContent(QStringLiteral("dialog")));
  QPointer<QLabel> first = new QLabel(QStringLiteral("اول"));
  host_->showToastWidget(first);
  auto* second = new QLabel(QStringLiteral("دوم"));
  host_->showToastWidget(second);
  ASSERT_FALSE(first.isNull()) << "deleted later: the old toast may be what called";
  EXPECT_TRUE(first->isHidden()) << "the previous toast goes from the screen at once";
  // Delivers the pending deletion by hand, because processEvents does not carry out a deleteLater
  // posted at the same event loop level.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(host_->toastWidget(), second);
  EXPECT_LE(second->width(), 560);
  // The toast's lower edge keeps 16 px from the window's: 600 - 16 - 1 = 583.
  EXPECT_EQ(second->geometry().bottom(), window_->height() - 16 - 1);
  // Qt keeps sibling widgets in stacking order, the last one on top, so a higher index means drawn
  // above.
  const auto siblings = window_->children();
  EXPECT_GT(siblings.indexOf(second), siblings.indexOf(host_->topLayer())) << "the toast is above the layer";

  host_->removeToastWidget(second);
  EXPECT_EQ(host_->toastWidget(), nullptr);
  OverlayHost::dismiss(find<QWidget>(QStringLiteral("dialog")));
  runTask(std::move(dialog));
}

TEST_F(OverlayHostTest, PagesFindTheirWindowsHost) {
  EXPECT_EQ(OverlayHost::of(pageField_), host_);
  // A widget in a window without a host gets null, even while another window has one.
  QWidget elsewhere;
  EXPECT_EQ(OverlayHost::of(&elsewhere), nullptr);
}

TEST(RecordingOverlayHost, RecordsWhatWasShownAndAnswersForTheUser) {
  QWidget page;
  test::RecordingOverlayHost host(&page);
  ASSERT_EQ(OverlayHost::of(&page), &host);

  auto first = host.showDialog(makeContent(QStringLiteral("confirm")), DialogArgs{.dismissible = false});
  auto second = host.showSheet(makeContent(QStringLiteral("picker")));
  ASSERT_EQ(host.shown.size(), 2);
  EXPECT_EQ(host.shown[0].kind, test::RecordingOverlayHost::Kind::Dialog);
  EXPECT_FALSE(host.shown[0].dialog.dismissible);
  EXPECT_EQ(host.topContent()->objectName(), QStringLiteral("picker"));

  // Answers the topmost entry, the picker, which makes the confirm dialog the top content for the
  // click below.
  ASSERT_TRUE(host.answer(QStringLiteral("گزینه")));
  EXPECT_EQ(runTask(std::move(second)), OverlayResult(QStringLiteral("گزینه")));
  // A real click works here too: the button's OverlayHost::close reaches the recording host just
  // as it does the window's.
  QTest::mouseClick(host.topContent()->findChild<QPushButton*>(QStringLiteral("confirmOk")), Qt::LeftButton);
  EXPECT_EQ(runTask(std::move(first)), OverlayResult(true));
  EXPECT_EQ(host.layerCount(), 0);
}

}  // namespace
}  // namespace brivel
