#include <QLineEdit>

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

TEST_F(ThemeFlipTest, FieldTextTakesTheOtherPairAfterAFlip) {
  auto* field = show(new AppTextField, {240, 60});
  EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Active, QPalette::Text), AppColors::textPrimary.dark());
  setLight(true);
  field->grab();  // the repaint that a flip brings
  EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Active, QPalette::Text), AppColors::textPrimary.light());
}

}  // namespace
}  // namespace brivel
