/*
 * Checks the values behind the app's look: colours with a dark and a light side, tints picked from
 * text, corner radii and bank card styles. Colours resolve against a process-wide light flag,
 * which showLight sets through a real ThemeController. A test that depends on the flag has to set
 * it first, since it keeps whatever an earlier test left.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <limits>

#include "app/core/design/app_radius.h"
#include "app/core/design/bank_visual_style.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/theme_controller.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

class FixedDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return true; }
  bool animationsDisabled() override { return false; }
};

// Sets the process-wide flag through a controller that stores nothing.
void showLight(bool light) {
  // Both are static, so they live on between calls. The desktop is constructed first and therefore
  // destroyed after the controller that was given it.
  static FixedDesktop desktop;
  static ThemeController controller(nullptr, desktop);
  test::runTask(controller.setMode(light ? ThemeMode::Light : ThemeMode::Dark));
}

TEST(AdaptiveColor, ResolvesAgainstTheFlagAtTheMomentOfUse) {
  const AdaptiveColor text = AppColors::textPrimary;
  const AdaptiveColor faint = text.withOpacity(0.5);  // made once, before the flip
  showLight(false);
  EXPECT_EQ(QColor(text), QColor(0xEE, 0xF1, 0xF6));
  // Half of 255 is 127.5, which rounds up to an alpha of 128. Only the alpha is fixed early; the
  // colour still follows the flag.
  EXPECT_EQ(faint.resolved(), QColor(0xEE, 0xF1, 0xF6, 128));
  EXPECT_EQ(text.toString(), QStringLiteral("AdaptiveColor(#ffeef1f6)"));
  showLight(true);
  EXPECT_EQ(QColor(text), QColor(0x0B, 0x1F, 0x33));
  EXPECT_EQ(faint.resolved(), QColor(0x0B, 0x1F, 0x33, 128));
  EXPECT_EQ(AppColors::onBrand.resolved(), QColor(Qt::white));
}

TEST(AdaptiveColor, EqualOnlyWhenBothValuesAreEqual) {
  // The dark colour comes first and the light one second, each with its alpha in the top byte.
  const AdaptiveColor a{0xFF112233, 0xFF445566};
  EXPECT_EQ(a, (AdaptiveColor{0xFF112233, 0xFF445566}));
  EXPECT_NE(a, (AdaptiveColor{0xFF112233, 0xFF445567})) << "same dark value, other light value";
  EXPECT_NE(a, (AdaptiveColor{0xFF112234, 0xFF445566}));
  // Unequal values may share a hash in general; this pair pins that the light half takes part in
  // it.
  EXPECT_NE(qHash(a), qHash(AdaptiveColor{0xFF112233, 0xFF445567}));
  // The repeated brand collapses, leaving two. Equality that looked at the light value alone would
  // leave one.
  const QSet<AdaptiveColor> pairs{AppColors::brand, AppColors::brandStrong, AppColors::brand};
  EXPECT_EQ(pairs.size(), 2) << "brand and brandStrong share their light value only";
}

TEST(AppColors, TintForGivesOneColourPerTextOnEveryRun) {
  // The sum of the UTF-16 code units modulo 7 picks brand, orange, success, violet, info,
  // warning or pink.
  EXPECT_EQ(AppColors::tintFor(QStringLiteral("A")), AppColors::success);  // 65 % 7 = 2
  // Empty text sums to 0, and 0 % 7 picks the first colour.
  EXPECT_EQ(AppColors::tintFor(QString()), AppColors::brand);
  EXPECT_EQ(AppColors::tintFor(QStringLiteral("\u0633")), AppColors::warning);  // 1587 % 7 = 5
  EXPECT_EQ(AppColors::tintFor(QStringLiteral("AAA")), AppColors::pink);        // 195 % 7 = 6
}

TEST(AppRadius, FitIsEightUpToThirtyTwoPixels) {
  EXPECT_EQ(AppRadius::fit(32), 8);
  EXPECT_EQ(AppRadius::fit(20), 8);
  EXPECT_EQ(AppRadius::fit(32.5), 10);
  // NaN fails each ordered comparison, so it gets 10, as a size above the limit does. Turning a
  // size <= 32 test round into size > 32 would give it 8.
  EXPECT_EQ(AppRadius::fit(std::numeric_limits<double>::quiet_NaN()), 10);
  EXPECT_EQ(AppRadius::xl, AppRadius::sm);
}

TEST(BankVisualStyle, LongestContainedKeywordWins) {
  struct Case {
    QString name;
    // Compared with its alpha byte, so the expected values begin with FF. Names without a known
    // keyword, blank or null ones included, share one default colour.
    QRgb start;
  };
  const Case cases[] = {
      {QStringLiteral("بانک توسعه صادرات ایران"), 0xFF1A4F9A},  // "توسعه صادرات" beats "صادرات" and "توسعه"
      {QStringLiteral("بانک صادرات"), 0xFF1C63B5},
      {QStringLiteral("  بانک آینده "), 0xFF7B2B8F},
      {QStringLiteral("ملی و ملت"), 0xFF0B57A6},  // equal lengths: the earlier bank
      {QStringLiteral("پست بانک ایران"), 0xFF0E8A3D},
      {QStringLiteral("Bank"), 0xFF0A6DB0},
      {QStringLiteral("   "), 0xFF0A6DB0},
      {QString(), 0xFF0A6DB0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BankVisualStyle::fromName(c.name).gradientStart.rgba(), c.start) << c.name.toStdString();
  }
  // A matched bank glows at alpha 136, the default style at 102.
  EXPECT_EQ(BankVisualStyle::fromName(QStringLiteral("بانک ملی")).glow.alpha(), 136);
  EXPECT_EQ(BankVisualStyle::fromName(QString()).glow.alpha(), 102);
}

}  // namespace
}  // namespace brivel
