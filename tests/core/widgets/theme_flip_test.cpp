#include <QElapsedTimer>
#include <QLineEdit>
#include <QSemaphore>
#include <QThreadPool>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

class ThemeFlipTest : public test::WidgetTest {};

TEST_F(ThemeFlipTest, PaintedControlsRepaintWithTheOtherPair) {
  auto* card = show(new AppCard, {200, 80});
  auto* sw = show(new AppSwitch(false));
  const QPoint inside(card->width() / 2, card->height() / 2);
  const QPoint track(AppSwitchStyle().track.width() / 2, AppSwitchStyle().track.height() / 2 - 7);
  EXPECT_EQ(pixel(card, inside), AppColors::surface.dark());
  EXPECT_EQ(pixel(sw, track), AppColors::surfaceRaised.dark());
  setLight(true);
  EXPECT_EQ(pixel(card, inside), AppColors::surface.light());
  EXPECT_EQ(pixel(sw, track), AppColors::surfaceRaised.light());
}

TEST_F(ThemeFlipTest, CardShadowOnlyInTheLightAppearance) {
  auto* card = show(new AppCard, {200, 80});
  EXPECT_FALSE(card->isShadowShown());
  setLight(true);
  card->grab();
  EXPECT_TRUE(card->isShadowShown());
  setLight(false);
  card->grab();
  EXPECT_FALSE(card->isShadowShown());
}

// The shadow's blend stays on the interface thread. Qt's raster engine hands a blend over many
// spans of a clip region (the shadow's mask) to the global pool and waits for it: with the pool's
// only thread held, such a paint would wait until that thread is let go.
TEST_F(ThemeFlipTest, CardShadowPaintsWithoutWaitingForThePool) {
  setLight(true);
  auto* card = show(new AppCard, {300, 260});
  card->grab();
  ASSERT_TRUE(card->isShadowShown());
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore held;
  QSemaphore letGo;
  pool->start([&] {
    held.release();
    letGo.tryAcquire(1, 10000);
  });
  held.acquire();
  QElapsedTimer painting;
  painting.start();
  window_.repaint();
  const qint64 waited = painting.elapsed();
  letGo.release();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);
  EXPECT_LT(waited, 5000);
}

// A shadow box made from the small blurred square repeats its middle: every pixel must be the one
// that blurring the whole box gives, at each size, ratio and style.
TEST_F(ThemeFlipTest, CardShadowOfAnySizeIsTheWholeBoxBlurred) {
  AppCardStyle flat;
  flat.shadowOffsetY = 0;
  flat.shadowBlur = 30;
  flat.radius = 6;
  const struct {
    AppCardStyle style;
    QSize size;
    qreal dpr;
  } cases[] = {
      {AppCardStyle{}, {476, 318}, 1}, {AppCardStyle{}, {1300, 260}, 1}, {AppCardStyle{}, {240, 900}, 2},
      {AppCardStyle{}, {181, 175}, 1}, {AppCardStyle{}, {500, 300}, 1.5}, {flat, {333, 201}, 1},
      {flat, {640, 480}, 3},
  };
  for (const auto& c : cases) {
    const QImage sliced = renderCardShadow(c.style, c.size, c.dpr);
    const QImage whole = renderCardShadow(c.style, c.size, c.dpr, true);
    EXPECT_EQ(sliced.size(), c.size * c.dpr) << c.size.width() << "x" << c.size.height() << "@" << c.dpr;
    EXPECT_EQ(sliced.devicePixelRatio(), c.dpr);
    EXPECT_TRUE(sliced == whole) << c.size.width() << "x" << c.size.height() << "@" << c.dpr;
  }
}

TEST_F(ThemeFlipTest, FieldTextTakesTheOtherPairAfterAFlip) {
  auto* field = show(new AppTextField, {240, 60});
  EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Active, QPalette::Text), AppColors::textPrimary.dark());
  setLight(true);
  field->grab();  // the repaint that a flip brings
  EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Active, QPalette::Text), AppColors::textPrimary.light());
}

}  // namespace
}  // namespace brivel
