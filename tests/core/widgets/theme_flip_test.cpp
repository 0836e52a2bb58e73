#include <QElapsedTimer>
#include <QLineEdit>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "tests/core/widgets/widget_test_support.h"
#include "tests/support/held_pool.h"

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
  test::HeldGlobalPool pool;
  QElapsedTimer painting;
  painting.start();
  window_.repaint();
  const qint64 waited = painting.elapsed();
  pool.release();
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

// Under an opaque face the shadow's mask leaves out the card's inside but for its corners and
// outline, so that a repaint of the card (a list binding another item) blends no shadow the face
// then covers. Each pixel left out of the ring under the card is one the card's own paint makes
// opaque, in each kind of card and after a resize; a see-through face keeps the whole ring.
TEST_F(ThemeFlipTest, CardShadowLeavesOutOnlyWhatAnOpaqueFaceCovers) {
  setLight(true);
  AppCardStyle seeThrough;
  seeThrough.fill = AdaptiveColor(0x80203040, 0x80F0F4F8);
  const struct {
    const char* name;
    AppCardArgs args;
    QSize size;
    QSize resized;
    bool leavesOut;
  } cases[] = {
      {"face widget", AppCardArgs{}, {300, 200}, {260, 340}, true},
      {"painted, tappable, bordered", AppCardArgs{.tappable = true, .borderColor = AppColors::success, .painted = true}, {406, 291}, {406, 187}, true},
      {"highlighted", AppCardArgs{.highlighted = true}, {240, 160}, {240, 161}, true},
      {"see-through face", AppCardArgs{.style = seeThrough}, {300, 200}, {320, 220}, false},
      {"too small to leave out", AppCardArgs{}, {20, 20}, {26, 24}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* card = show(new AppCard(nullptr, c.args), c.size);
    for (const QSize size : {c.size, c.resized}) {
      card->resize(size);
      QApplication::processEvents();
      QWidget* shadow = nullptr;
      for (QWidget* sibling : window_.findChildren<QWidget*>(QStringLiteral("cardShadow"), Qt::FindDirectChildrenOnly))
        if (sibling->isVisible() && sibling->geometry().contains(card->geometry())) shadow = sibling;
      ASSERT_NE(shadow, nullptr);
      const QPoint offset = card->geometry().topLeft() - shadow->geometry().topLeft();
      const int r = c.args.style.radius;
      const QRegion ring = QRegion(shadow->rect()) - QRegion(QRect(offset, card->size()).adjusted(r, r, -r, -r));
      const QRegion leftOut = (ring - shadow->mask()).translated(-offset);
      EXPECT_EQ(shadow->mask() - ring, QRegion()) << "nothing past the ring";
      EXPECT_EQ(!leftOut.isEmpty(), c.leavesOut) << size.width() << "x" << size.height();
      QImage face(card->size(), QImage::Format_ARGB32_Premultiplied);
      face.fill(Qt::transparent);
      card->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
      int showing = 0;
      for (const QRect& part : leftOut)
        for (int y = part.top(); y <= part.bottom(); ++y)
          for (int x = part.left(); x <= part.right(); ++x) showing += qAlpha(face.pixel(x, y)) != 255;
      EXPECT_EQ(showing, 0) << "pixels left out where the face lets the shadow show, at " << size.width() << "x" << size.height();
    }
    delete card;
    QApplication::processEvents();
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
