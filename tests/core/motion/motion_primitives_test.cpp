/*
 * Drives the motion widgets by hand-advanced time and checks both their reported state and what
 * they paint. Widgets are shown first, then time is moved to chosen moments before, during and
 * after a movement. Several checks concern graphics effects, which must be absent at rest because
 * a web view does not show properly through one. The backdrop tests cover frame timing, pausing,
 * the desktop's wish for no animations, and which widgets above it are repainted.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <QPainter>

#include <QHBoxLayout>

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include "app/core/motion/app_animated_background.h"
#include "app/core/motion/error_shake.h"
#include "app/core/motion/pressable.h"
#include "app/core/motion/reveal.h"
#include "app/core/motion/success_check.h"
#include "app/core/theme/app_colors.h"
#include "tests/core/motion/motion_test_support.h"

namespace brivel {
namespace {

using MotionPrimitivesTest = test::MotionTest;

TEST_F(MotionPrimitivesTest, RevealWaitsAtMost320MsWhateverTheIndex) {
  // Both indexes must still be hidden at 320 ms and moving at 330, so the delay no longer grows
  // between them and a row far down a long list does not wait longer.
  for (const int index : {8, 20}) {
    Reveal reveal(new QLabel(QStringLiteral("ردیف")), index);
    EXPECT_EQ(reveal.value(), 0) << "hidden before it is shown";
    reveal.show();
    advance(320);
    EXPECT_EQ(reveal.value(), 0) << index;
    advance(10);
    EXPECT_GT(reveal.value(), 0) << index;
    advance(420);
    EXPECT_EQ(reveal.value(), 1) << index;
  }
  Reveal first(new QLabel(QStringLiteral("ردیف")), 0);
  first.show();
  advance(10);
  EXPECT_GT(first.value(), 0) << "the first item does not wait";
}

// A web view inside a graphics effect is composed wrongly, so a painted reveal must never put
// one on its wrapper: it moves the child and fades the window colour off it instead.
TEST_F(MotionPrimitivesTest, APaintedRevealMovesItsChildAndFadesTheWindowColourOffIt) {
  auto* child = new QWidget;
  QPalette red = child->palette();
  // Red over white makes the green channel a gauge: 0 is the bare child, 255 the bare window
  // colour, while red stays 255 in either.
  red.setColor(QPalette::Window, Qt::red);
  child->setPalette(red);
  // Without this the child would not paint its own red background and the colour checks would have
  // nothing to measure.
  child->setAutoFillBackground(true);
  Reveal reveal(child, 0, RevealStyle{10, Qt::Vertical, true});
  QPalette ground = reveal.palette();
  ground.setColor(QPalette::Window, Qt::white);
  reveal.setPalette(ground);
  reveal.resize(100, 40);
  reveal.show();
  // The child starts at most 10 px too low, so a point at y 30 of 40 lies inside it at any moment
  // of the move.
  const auto at = [&reveal] { return reveal.grab().toImage().pixelColor(50, 30); };

  // A third of the move is certain to lie between start and end, which the two asserts confirm
  // before anything is compared.
  advance(Reveal::kMoveMs / 3);
  ASSERT_GT(reveal.value(), 0);
  ASSERT_LT(reveal.value(), 1);
  EXPECT_EQ(reveal.graphicsEffect(), nullptr);
  EXPECT_GT(child->y(), 0) << "still on its way up";
  EXPECT_LT(child->y(), 10);
  const QColor mid = at();
  EXPECT_EQ(mid.red(), 255);
  EXPECT_GT(mid.green(), 0) << "the window colour lies over the child";
  EXPECT_LT(mid.green(), 255);

  advance(Reveal::kMoveMs);
  EXPECT_EQ(reveal.value(), 1);
  EXPECT_EQ(reveal.graphicsEffect(), nullptr);
  // At rest the child fills the wrapper exactly, with no offset left from the move.
  EXPECT_EQ(child->geometry(), reveal.rect());
  EXPECT_EQ(at(), QColor(Qt::red)) << "nothing left over the child at rest";
}

TEST_F(MotionPrimitivesTest, ErrorShakeMovesOnlyWhenTheTriggerChanges) {
  ErrorShake shake(new QLabel(QStringLiteral("فیلد")), 0);
  shake.show();
  // The trigger was already 0 when the widget was built; setting an equal value must not start a
  // shake.
  shake.setTrigger(0);
  advance(60);
  EXPECT_EQ(shake.offset(), 0) << "the same trigger does not move";

  shake.setTrigger(42);
  advance(60);
  EXPECT_NE(shake.offset(), 0);
  // The shake swings to both sides, so its size is compared without the sign.
  EXPECT_LE(std::abs(shake.offset()), 6);
  advance(ErrorShake::kDurationMs);
  EXPECT_EQ(shake.offset(), 0) << "settles in place";
}

TEST_F(MotionPrimitivesTest, PressableWithoutAnActionStaysInert) {
  auto* child = new QLabel(QStringLiteral("کارت"));
  child->setCursor(Qt::IBeamCursor);
  Pressable inert(child, nullptr);
  inert.resize(120, 40);
  inert.show();
  QTest::mousePress(&inert, Qt::LeftButton, {}, QPoint(60, 20));
  // Long enough for a full shrink, so an unchanged scale means that the press was ignored and not
  // merely slow.
  advance(Pressable::kScaleMs);
  EXPECT_FALSE(inert.isPressed());
  EXPECT_EQ(inert.scale(), 1);
  EXPECT_NE(inert.cursor().shape(), Qt::PointingHandCursor);
  // The child's own cursor, set before wrapping, must survive.
  EXPECT_EQ(child->cursor().shape(), Qt::IBeamCursor);
  QTest::mouseRelease(&inert, Qt::LeftButton, {}, QPoint(60, 20));
}

TEST_F(MotionPrimitivesTest, PressableShrinksWhilePressedAndTapsOnRelease) {
  int taps = 0;
  Pressable pressable(new QLabel(QStringLiteral("کارت")), [&] { ++taps; });
  pressable.resize(120, 40);
  pressable.show();
  EXPECT_EQ(pressable.cursor().shape(), Qt::PointingHandCursor);

  QTest::mousePress(&pressable, Qt::LeftButton, {}, QPoint(60, 20));
  advance(Pressable::kScaleMs);
  EXPECT_TRUE(pressable.isPressed());
  EXPECT_NEAR(pressable.scale(), Pressable::kPressedScale, 1e-9);
  EXPECT_EQ(taps, 0);
  EXPECT_NE(pressable.graphicsEffect(), nullptr) << "the scale is drawn through an effect";
  QTest::mouseRelease(&pressable, Qt::LeftButton, {}, QPoint(60, 20));
  // Half the time after the release the scale is still on its way back, so the effect has to stay;
  // by one and a half times it is done and the effect must be gone.
  advance(Pressable::kScaleMs / 2);
  EXPECT_NE(pressable.graphicsEffect(), nullptr) << "still scaling back";
  advance(Pressable::kScaleMs);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pressable.scale(), 1);
  // Back at full size nothing is left through which a web view would not show.
  EXPECT_EQ(pressable.graphicsEffect(), nullptr);

  QTest::mousePress(&pressable, Qt::LeftButton, {}, QPoint(60, 20));
  // x 400 lies outside the 120 px wide widget, so letting go there cancels the tap.
  QTest::mouseRelease(&pressable, Qt::LeftButton, {}, QPoint(400, 20));
  EXPECT_EQ(taps, 1) << "released outside: no tap";
  // A second press gets an effect again, and loses it again.
  advance(Pressable::kScaleMs * 2);
  EXPECT_EQ(pressable.graphicsEffect(), nullptr);
  QTest::mousePress(&pressable, Qt::LeftButton, {}, QPoint(60, 20));
  advance(Pressable::kScaleMs / 2);
  EXPECT_NE(pressable.graphicsEffect(), nullptr);
  QTest::mouseRelease(&pressable, Qt::LeftButton, {}, QPoint(60, 20));
  advance(Pressable::kScaleMs * 2);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(pressable.graphicsEffect(), nullptr);
}

TEST_F(MotionPrimitivesTest, SuccessCheckDrawsNoCheckBeforeFortyPercent) {
  // The middle of the check's first stroke, (0.375 s, 0.59 s), inside the faint disc.
  const int size = 100;
  // Builds a new check for each measurement, so the elapsed time counts from its start.
  auto alphaAtStroke = [&](int elapsedMs) {
    SuccessCheck check(size);
    check.show();
    advance(elapsedMs);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Rendering without the window background keeps the image transparent where nothing is drawn,
    // so the alpha read below belongs to the drawing alone.
    check.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(int(0.375 * size), int(0.59 * size)));
  };
  // One percent short of the 40% at which the check begins, so just the disc should lie at this
  // point.
  const int faintDisc = alphaAtStroke(int(0.39 * SuccessCheck::kDurationMs));
  const int drawn = alphaAtStroke(SuccessCheck::kDurationMs);
  EXPECT_LT(faintDisc, 80);
  EXPECT_GT(drawn, 200);
}

TEST_F(MotionPrimitivesTest, BackdropPausesInTheBackgroundAndResumesWithoutAJump) {
  AppAnimatedBackground backdrop(AppMotionBackgroundKind::mesh, {AppColors::brand, AppColors::orange});
  backdrop.resize(200, 120);
  backdrop.show();
  advance(65);
  EXPECT_EQ(backdrop.progress(), 0) << "blobs paint every 66 ms";
  // Brings the total to 990 ms, exactly 15 frames of 66 ms. With a cycle of 24 s the progress is
  // 0.99 / 24 = 0.04125.
  advance(66 * 15 - 65);
  const qreal before = backdrop.progress();
  EXPECT_NEAR(before, 0.99 / 24, 1e-6);

  backdrop.applicationStateChanged(Qt::ApplicationHidden);
  advance(5000);
  EXPECT_EQ(backdrop.progress(), before);
  backdrop.applicationStateChanged(Qt::ApplicationActive);
  advance(66);
  // One more frame adds 0.066 / 24 = 0.00275. Had the 5000 ms in the background counted, progress
  // would have jumped by about 0.21.
  EXPECT_NEAR(backdrop.progress(), before + 0.066 / 24, 1e-6) << "continues where it stopped";
}

TEST_F(MotionPrimitivesTest, BackdropStaysStillWhenTheDesktopAsksForNoAnimations) {
  // Set before the backdrop exists, so it has to read the wish when it starts and not just react
  // to a change.
  desktop.setDisabled(true);
  AppAnimatedBackground backdrop(AppMotionBackgroundKind::galaxy, {AppColors::brand});
  backdrop.resize(200, 120);
  backdrop.show();
  advance(10000);
  EXPECT_EQ(backdrop.progress(), 0);
  EXPECT_FALSE(backdrop.isRunning());
  (void)backdrop.grab();
  // The change signal alone must set the backdrop going; it is not shown again.
  desktop.setDisabled(false);
  advance(33);
  EXPECT_GT(backdrop.progress(), 0);
}

TEST_F(MotionPrimitivesTest, EveryBackdropKindPaints) {
  for (const auto kind : {AppMotionBackgroundKind::aurora, AppMotionBackgroundKind::mesh, AppMotionBackgroundKind::stars,
                          AppMotionBackgroundKind::sonar, AppMotionBackgroundKind::dotWave,
                          AppMotionBackgroundKind::galaxy}) {
    AppAnimatedBackground backdrop(kind, {AppColors::brand, AppColors::orange});
    backdrop.resize(160, 100);
    backdrop.show();
    advance(41000);  // a quarter into the galaxy's cycle, while its first shooting star flies
    // Grabbing runs the paint code for the kind; what it draws is not compared.
    const QImage image = backdrop.grab().toImage();
    EXPECT_FALSE(image.isNull());
  }
}

// Counts its paints; opaque when asked, painting every pixel of its rect.
class CountingPart : public QWidget {
 public:
  explicit CountingPart(bool opaque) {
    // This attribute promises Qt that the widget covers all its pixels, so what lies behind it
    // need not be painted for it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setMinimumSize(80, 80);
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    // Keeps the promise made by the attribute; the clear part draws nothing and lets the backdrop
    // through.
    if (testAttribute(Qt::WA_OpaquePaintEvent)) QPainter(this).fillRect(rect(), Qt::darkBlue);
  }
};

// Every frame repainted the whole content over the backdrop, its opaque parts too.
TEST_F(MotionPrimitivesTest, ABackdropFrameRepaintsOnlyWhatShowsTheBackdrop) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  auto* opaque = new CountingPart(true);
  auto* clear = new CountingPart(false);
  row->addWidget(opaque);
  row->addWidget(clear);
  AppAnimatedBackground backdrop(AppMotionBackgroundKind::mesh, {AppColors::brand, AppColors::orange}, content);
  backdrop.resize(300, 120);
  backdrop.show();
  // Showing, layout and repaints travel as posted events that can post further ones, hence several
  // rounds.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // The first paints on being shown are expected, so counting starts after them.
  opaque->paints = 0;
  clear->paints = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // One frame of the mesh backdrop; the events are then processed so that its repaint really
    // happens before the next.
    advance(66);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // At least one paint for each of the three frames; Qt may paint more often.
  EXPECT_GE(clear->paints, 3) << "what lies over the backdrop shows each frame";
  EXPECT_EQ(opaque->paints, 0) << "an opaque part was painted again under a frame";
}

}  // namespace
}  // namespace brivel
