/*
 * Checks the frame around a page: where Back leads, the bottom navigation with its badges and
 * selection motion, and the support call. The Back rules are tested first as a function from a
 * location to a target, then on a live router that starts, signs in and navigates. The widget
 * cases build their widgets directly and read results back through properties, child lookups and
 * signals. The motion clock and the URL opener belong to the process, so the cases that change
 * them set them back before they end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/url_opener.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/brivel_mobile_top_bar.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/floating_chrome.h"
#include "app/core/widgets/provider_back_scope.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/router/router_fixture.h"

namespace brivel {
namespace {

// Keeps the requested addresses in call order and launches nothing, so a case can count and
// compare them.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool openExternal(const QUrl& url) override {
    opened.append(url);
    return answer;
  }
  QList<QUrl> opened;
  // What openExternal reports to its caller; false plays a platform that could not open the link.
  bool answer = true;
};

// The home leads to /profiles and is recognised whatever its letter case, as "/Clinic" shows.
// Below the home the resolver's answer wins, and a resolver that is unset or names nothing leaves
// the home as the target.
TEST(ProviderBackScope, TargetWithoutAPageToPop) {
  const ProviderBackScope::Resolver toReserves = [](const QString&) { return std::optional<QString>(QStringLiteral("/clinic/reserves")); };
  const ProviderBackScope::Resolver none = [](const QString&) { return std::optional<QString>(); };
  struct Case {
    const char* location;
    ProviderBackScope::Resolver resolve;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases{
      {"/clinic", {}, QStringLiteral("/profiles")},
      {"/Clinic", {}, QStringLiteral("/profiles")},
      {"/clinic/reserves", {}, QStringLiteral("/clinic")},
      {"/clinic/reserves/7", toReserves, QStringLiteral("/clinic/reserves")},
      // The resolver names where the user already is: nothing happens.
      {"/clinic/reserves", toReserves, std::nullopt},
      {"/clinic/reserves", none, QStringLiteral("/clinic")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProviderBackScope::target(QString::fromLatin1(c.location), QStringLiteral("/clinic"), c.resolve), c.expected)
        << c.location;
}

class ChromeRouterTest : public test::RouterFixture {};

TEST_F(ChromeRouterTest, BackPopsWhenItCanAndOtherwiseLeadsHomeThenToTheProfiles) {
  start();
  signIn();
  go(QStringLiteral("/clinic"));
  ASSERT_EQ(router_->path(), QStringLiteral("/clinic"));
  int resolved = 0;
  // The first two arguments are equal here, so the scope starts out at its home; setLocation moves
  // it later.
  ProviderBackScope scope(QStringLiteral("/clinic"), QStringLiteral("/clinic"), nullptr,
                          [&](const QString&) {
                            ++resolved;
                            return std::optional<QString>();
                          },
                          router_.get());

  // A pushed page is popped and the resolver is not asked.
  auto pushed = router_->push(QStringLiteral("/clinic/reserves"));
  settle();
  ASSERT_TRUE(router_->canPop());
  // The scope was not told of the pushed page and still holds /clinic, whose own target is
  // /profiles. Landing on /clinic therefore proves that the page was popped.
  scope.back();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/clinic"));
  EXPECT_EQ(resolved, 0);

  // The same page reached by go instead of push. The scope learns its location by hand, the
  // resolver names nothing, and Back leads to the home.
  go(QStringLiteral("/clinic/reserves"));
  scope.setLocation(router_->path());
  scope.back();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/clinic"));

  scope.setLocation(router_->path());
  scope.back();
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/profiles"));
}

TEST(AppBottomNav, TapsReportTheirIndexAndSelectionIsTheCallers) {
  const QList<AppNavItem> items{{QStringLiteral("خانه"), AppIcon::home, 0, std::nullopt},
                                {QStringLiteral("رزروها"), AppIcon::calendar, 3, std::nullopt},
                                {QStringLiteral("مالی"), AppIcon::wallet, 0, QStringLiteral("tip")}};
  AppBottomNav nav(items, 1);
  nav.resize(400, 80);
  nav.show();
  QSignalSpy taps(&nav, &AppBottomNav::tapped);
  // Neither 2 nor 0 is the selected index 1, so a reported index cannot be mistaken for the
  // selection.
  QTest::mouseClick(nav.itemButton(2), Qt::LeftButton);
  QTest::mouseClick(nav.itemButton(0), Qt::LeftButton);
  ASSERT_EQ(taps.size(), 2);
  EXPECT_EQ(taps[0][0].toInt(), 2);
  EXPECT_EQ(taps[1][0].toInt(), 0);
  // The bar does not move the selection by itself.
  EXPECT_EQ(nav.itemButton(1)->property("selected").toBool(), true);
  EXPECT_EQ(nav.itemButton(0)->property("selected").toBool(), false);
  // Only the item with a count carries a badge.
  EXPECT_NE(nav.itemButton(1)->findChild<NavBadge*>(), nullptr);
  EXPECT_EQ(nav.itemButton(0)->findChild<NavBadge*>(), nullptr);

  // An index of -1 means that no item is selected.
  AppBottomNav none(items, -1);
  for (int i = 0; i < items.size(); ++i) EXPECT_FALSE(none.itemButton(i)->property("selected").toBool()) << i;
}

TEST(AppBottomNav, AMovedSelectionGrowsTheNewIconWithAnOvershootAndShrinksTheOld) {
  // In manual mode time moves only through advance, so the curve can be sampled at fixed steps
  // without waiting.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  AppBottomNav nav({{QStringLiteral("خانه"), AppIcon::home, 0, std::nullopt}, {QStringLiteral("مالی"), AppIcon::wallet, 0, std::nullopt}}, 0);
  // A selected icon rests at 1.1 and the others at 1.0. The first selection has its full size at
  // once, without motion.
  EXPECT_DOUBLE_EQ(nav.iconScale(0), 1.1);
  EXPECT_DOUBLE_EQ(nav.iconScale(1), 1.0);
  nav.setSelectedIndex(1);
  EXPECT_TRUE(nav.itemButton(1)->property("selected").toBool());
  qreal peak = 0;
  // Advances by kSelectMs rounded up to a multiple of 20, so the motion is over when the loop ends
  // and the exact resting sizes can be compared.
  for (int ms = 0; ms < AppBottomNav::kSelectMs; ms += 20) {
    MotionClock::instance().advance(std::chrono::milliseconds(20));
    peak = std::max(peak, nav.iconScale(1));
  }
  EXPECT_GT(peak, 1.1) << "the way to the new size overshoots";
  EXPECT_DOUBLE_EQ(nav.iconScale(1), 1.1);
  EXPECT_DOUBLE_EQ(nav.iconScale(0), 1.0);
  // The clock is shared by the process: left in manual mode it would hold still the motion of
  // later cases.
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

// Both sides of the limit are tested: 99 is still written out, 100 is the first count to be
// capped. The digits are Persian.
TEST(NavBadge, CountsBelowAHundredInDigitsThenNinetyNinePlus) {
  EXPECT_EQ(NavBadge::text(7), QStringLiteral("۷"));
  EXPECT_EQ(NavBadge::text(99), QStringLiteral("۹۹"));
  EXPECT_EQ(NavBadge::text(100), QStringLiteral("۹۹+"));
  EXPECT_EQ(NavBadge::text(2500), QStringLiteral("۹۹+"));
}

TEST(SupportCall, OpensTheTelephoneLinkOfTheBuiltInNumber) {
  RecordingUrlOpener opener;
  UrlOpener::setInstance(&opener);
  BrivelSupportCallButton button;
  button.show();
  button.findChild<AppIconButton*>(QStringLiteral("supportCallIcon"))->pressed();
  SupportPage page;
  page.show();
  page.findChild<AppButton*>(QStringLiteral("supportCall"))->pressed();
  // Taken out before the first ASSERT, which returns from the case on failure and would leave the
  // process pointing at a destroyed local object.
  UrlOpener::setInstance(nullptr);
  ASSERT_EQ(opener.opened.size(), 2);
  EXPECT_EQ(opener.opened[0].scheme(), QStringLiteral("tel"));
  EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("tel:") + brivelSupportNumber());
  EXPECT_EQ(opener.opened[1], opener.opened[0]);
  EXPECT_FALSE(brivelSupportNumber().isEmpty());
  // isDigit accepts the decimal digits of any script, so this rules out blanks, dashes and a plus
  // sign but not Persian digits.
  for (const QChar c : brivelSupportNumber()) EXPECT_TRUE(c.isDigit());
  EXPECT_EQ(page.findChild<AppEmptyState*>()->message(),
            QStringLiteral("برای هر سؤال یا مشکلی با شماره\u200cی ") + brivelSupportNumber() + QStringLiteral(" تماس بگیرید."));
}

TEST(SupportCall, AFailedCallAfterThePageClosedShowsNothingAndDoesNotThrow) {
  RecordingUrlOpener opener;
  opener.answer = false;
  auto* page = new QWidget();
  delete page;
  // With no widget there is nowhere to show the failure. The link is still tried once, and the
  // false answer must not turn into an exception.
  EXPECT_NO_THROW(callBrivelSupport(nullptr, opener));
  EXPECT_EQ(opener.opened.size(), 1);
}

}  // namespace
}  // namespace brivel
