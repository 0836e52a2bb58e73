// The theme's own controls, icon tints, the three-dot menu and the logo.
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "app/core/motion/icon_swap.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/brivel_logo.h"
#include "app/core/widgets/icon_tint.h"
#include "app/core/widgets/theme_mode_tile.h"
#include "app/core/widgets/theme_toggle_button.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

using test::runTask;

// The base starts each test in the dark appearance with instant animations, so expectations before
// the first setLight(true) are those of dark. Controls take theme_, the same controller that
// setLight changes.
class ThemeControlsTest : public test::WidgetTest {};

// The icon and the tooltip announce what a click leads to, not what is on: the moon and the dark
// label while the appearance is light.
TEST_F(ThemeControlsTest, ToggleShowsTheOtherAppearanceAndFlipsIt) {
  setLight(true);
  auto* button = show(new ThemeToggleButton(theme_));
  EXPECT_TRUE(button->showsMoon());
  EXPECT_EQ(button->toolTip(), QStringLiteral("حالت تاریک"));

  auto* target = button->findChild<Pressable*>();
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
  EXPECT_EQ(theme_.value(), ThemeMode::Dark);
  EXPECT_FALSE(ThemeController::isLight());
  EXPECT_FALSE(button->showsMoon());
  EXPECT_EQ(button->toolTip(), QStringLiteral("حالت روشن"));

  // From "system" the toggle leaves an explicit mode; the keyboard works as the pointer does.
  runTask(theme_.setMode(ThemeMode::System));  // the fixed desktop is dark
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Space);
  // The fixed desktop makes System look dark, so flipping what is seen has to land on Light.
  EXPECT_EQ(theme_.value(), ThemeMode::Light);
  EXPECT_TRUE(button->showsMoon());
}

TEST_F(ThemeControlsTest, ToggleSwapsItsIconWithATurnWhenTheAppearanceFlips) {
  // In the base's Instant mode a swap would have no running state to observe. Manual mode moves
  // time only through advance(), and it must be set before the flip that starts the swap. TearDown
  // puts the clock back to Live.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  auto* button = show(new ThemeToggleButton(theme_));
  auto* swap = button->findChild<IconSwap*>();
  ASSERT_NE(swap, nullptr);
  EXPECT_FALSE(swap->isSwapping()) << "nothing turns when it first appears";
  setLight(true);
  EXPECT_TRUE(swap->isSwapping());
  // One step of the full duration has to finish the turn, with no real waiting.
  MotionClock::instance().advance(std::chrono::milliseconds(IconSwap::kDurationMs));
  EXPECT_FALSE(swap->isSwapping());
}

TEST_F(ThemeControlsTest, ModeTileOffersLightDarkAndSystemAndChoosesThroughTheController) {
  auto* tile = show(new ThemeModeTile(theme_), {360, 140});
  const AppSegmented::Options& options = tile->segmented()->options();
  // Stops the test here if an option is missing, before at(2) reads past the end.
  ASSERT_EQ(options.size(), 3);
  EXPECT_EQ(options.at(0).second, QStringLiteral("روشن"));
  EXPECT_EQ(options.at(1).second, QStringLiteral("تاریک"));
  EXPECT_EQ(options.at(2).second, QStringLiteral("سیستم"));
  EXPECT_EQ(tile->segmented()->thumbIndex(), 1) << "dark is the mode";

  // The cell's place is asked from the control, since the window is right-to-left and the first
  // option need not be at the left.
  QTest::mouseClick(tile->segmented(), Qt::LeftButton, {}, tile->segmented()->cellRect(0).center());
  EXPECT_EQ(theme_.value(), ThemeMode::Light);
  EXPECT_EQ(tile->segmented()->thumbIndex(), 0);

  QTest::mouseClick(tile->segmented(), Qt::LeftButton, {}, tile->segmented()->cellRect(2).center());
  EXPECT_EQ(theme_.value(), ThemeMode::System);
  EXPECT_FALSE(ThemeController::isLight()) << "the desktop is dark";

  // A mode chosen elsewhere shows on the tile.
  runTask(theme_.toggle());
  // The mode was System over a dark desktop, so the toggle gives Light, whose segment is 0.
  EXPECT_EQ(tile->segmented()->thumbIndex(), 0);
}

// The icon is recognised by its tint, which tells the two apart only as long as sun and moon have
// different tints.
TEST_F(ThemeControlsTest, ModeTileIconIsTheSunInLightAndTheMoonInDark) {
  auto* tile = show(new ThemeModeTile(theme_), {360, 140});
  EXPECT_EQ(tile->iconBox()->color(), AppIconBox::tintFor(AppIcon::moon));
  setLight(true);
  EXPECT_EQ(tile->iconBox()->color(), AppIconBox::tintFor(AppIcon::sun));
}

// An IconTint compares and hashes by its icon, while its colour is looked up at each call. The
// same object therefore gives the dark colour first and the light one after the flip, with nothing
// rebuilt.
TEST_F(ThemeControlsTest, IconTintIsTheIconsPaletteColourAtTheMomentOfUse) {
  const IconTint bell(AppIcon::bell);
  EXPECT_EQ(bell, IconTint(AppIcon::bell));
  EXPECT_FALSE(bell == IconTint(AppIcon::store));
  EXPECT_EQ(qHash(bell), qHash(IconTint(AppIcon::bell)));
  const AdaptiveColor pair = AppIconBox::tintFor(AppIcon::bell);
  EXPECT_EQ(AdaptiveColor(bell), pair);
  EXPECT_EQ(bell.resolved(), pair.dark());
  setLight(true);
  EXPECT_EQ(bell.resolved(), pair.light()) << "resolved again after the flip";
  // Half of 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(bell.withOpacity(0.5).resolved().alpha(), 128);
  EXPECT_EQ(bell.toString(), QStringLiteral("IconTint(%1)").arg(pair.light().name(QColor::HexArgb)));
}

TEST_F(ThemeControlsTest, OverflowMenuRunsTheChosenEntryAfterItClosedAndNothingWhenDismissed) {
  QStringList ran;
  QList<bool> menuOpenWhileRunning;
  // Declared before the entries because their callbacks refer to it, and filled in only once the
  // menu has been built from them.
  AppOverflowMenu* menu = nullptr;
  auto entry = [&](const QString& label, std::optional<AdaptiveColor> color = std::nullopt) {
    // The label is captured by copy, because the parameter is gone when the entry runs; the lists
    // and the menu pointer are captured by reference and outlive the callbacks.
    return AppMenuAction{label, [&, label] {
                           ran << label;
                           // The popup may already be gone when the entry runs, so the pointer is
                           // tested before it is asked whether it is visible.
                           menuOpenWhileRunning << (menu->popup() && menu->popup()->isVisible());
                         },
                         color};
  };
  menu = show(new AppOverflowMenu({entry(QStringLiteral("ویرایش")), entry(QStringLiteral("حذف"), AppColors::danger)}));
  EXPECT_EQ(menu->findChild<QWidget*>(QStringLiteral("appIconButton"))->toolTip(), QStringLiteral("گزینه\u200cها"));

  menu->open();
  AppOverflowPopup* popup = menu->popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  ASSERT_EQ(popup->entryCount(), 2);
  EXPECT_EQ(popup->entryLabel(0), QStringLiteral("ویرایش"));
  EXPECT_EQ(popup->entryRect(0).height(), 48);
  // QRect::bottom() is the last row inside the rectangle: a 48 pixel entry with top t has bottom t
  // + 47, so the next one starts at t + 48.
  EXPECT_EQ(popup->entryRect(1).top(), popup->entryRect(0).bottom() + 1) << "entries follow in list order";
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->entryRect(1).center());
  // Lets an action that was put off until after the close run before the list is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, QStringList{QStringLiteral("حذف")});
  EXPECT_EQ(menuOpenWhileRunning, QList<bool>{false});

  // The keyboard chooses as the pointer does.
  menu->open();
  // In a freshly opened menu the first Down lands on entry 0, so Return runs the edit entry.
  QTest::keyClick(menu->popup(), Qt::Key_Down);
  QTest::keyClick(menu->popup(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, (QStringList{QStringLiteral("حذف"), QStringLiteral("ویرایش")}));

  menu->open();
  ASSERT_NE(menu->popup(), nullptr);
  QTest::keyClick(menu->popup(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.size(), 2) << "dismissing runs nothing";
  EXPECT_FALSE(menu->popup() && menu->popup()->isVisible());
}

// Cards offer "حذف" entries that take the card, and the menu in it, away.
TEST_F(ThemeControlsTest, AnEntryMayDeleteTheMenuItRunsFrom) {
  auto* card = show(new QWidget, {200, 60});
  // Turns null when the card is destroyed, which gives the test something to check without
  // touching freed memory.
  QPointer<QWidget> guard(card);
  // The menu is a child of the card, so the callback destroys the menu while its own entry is
  // being run. After the click neither pointer may be used.
  auto* menu = new AppOverflowMenu({{QStringLiteral("حذف"), [card] { delete card; }, AppColors::danger}}, {}, card);
  menu->show();
  menu->open();
  QTest::mouseClick(menu->popup(), Qt::LeftButton, {}, menu->popup()->entryRect(0).center());
  QCoreApplication::processEvents();
  EXPECT_TRUE(guard.isNull());
}

TEST_F(ThemeControlsTest, OverflowMenuNearTheScreensBottomOpensAboveItsButton) {
  // A window of its own, not a child of window_, so that it can be moved to the edge of the
  // screen.
  AppOverflowMenu menu({{QStringLiteral("ویرایش"), {}, std::nullopt}, {QStringLiteral("حذف"), {}, std::nullopt}});
  const QRect room = menu.screen()->availableGeometry();
  // About 40 pixels stay free below the menu's top, while two entries of 48 need 96, so there is
  // no room to open downwards.
  menu.move(room.left() + 100, room.bottom() - 40);
  menu.show();
  QApplication::processEvents();
  menu.open();
  ASSERT_NE(menu.popup(), nullptr);
  const QRect popup = menu.popup()->frameGeometry();
  EXPECT_LE(popup.bottom(), menu.mapToGlobal(QPoint(0, 0)).y());
  EXPECT_TRUE(room.contains(popup)) << "kept on the screen";
  // Closed here, while the menu on the stack still exists.
  menu.popup()->close();
}

// The hub's menu cut its longest entry with an ellipsis: its width was measured in whole pixels.
TEST_F(ThemeControlsTest, OverflowEntriesAreWideEnoughForTheirWholeLabels) {
  const QStringList labels{QStringLiteral("تغییر رنگ تم: حالت روشن"), QStringLiteral("تغییر رنگ تم: حالت تاریک"),
                           QStringLiteral("ثبت آرایشگاه / شعبه\u200cی جدید"), QStringLiteral("بارگذاری دوباره\u200cی خدمات"),
                           QStringLiteral("دیدن دوباره\u200cی آموزش"), QStringLiteral("حذف")};
  // One popup for each label: in a shared one the longest label would set the width and hide a
  // shortfall in the others.
  for (const QString& label : labels) {
    const AppOverflowMenuStyle style;
    AppOverflowPopup popup({{label, {}, std::nullopt}}, style, nullptr, false);
    popup.resize(popup.sizeHint());
    // What the text gets once the padding on both sides is taken off. elidedText returns the label
    // unchanged only if it fits into this width.
    const int room = popup.entryRect(0).width() - 2 * style.entryPadding;
    EXPECT_EQ(QFontMetrics(style.label.font()).elidedText(label, Qt::ElideRight, room), label) << label.toStdString();
  }
}

TEST_F(ThemeControlsTest, OverflowEntriesTakeTheirActionsColourOrTheMainText) {
  AppOverflowPopup popup({{QStringLiteral("ویرایش"), {}, std::nullopt}, {QStringLiteral("لغو رزرو"), {}, AppColors::danger}},
                         {}, nullptr, false);
  popup.resize(popup.sizeHint());
  EXPECT_EQ(popup.entryColor(0), AppColors::textPrimary);
  EXPECT_EQ(popup.entryColor(1), AppColors::danger);
  // Painted in that colour: the red entry holds red pixels, the other none.
  const QImage image = popup.grab().toImage();
  // One exact match is enough. Smoothed glyph edges are blends of text and background, so only the
  // solid inside of a stroke carries the pure colour.
  const auto holds = [&](QRect area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(holds(popup.entryRect(1), AppColors::danger.dark()));
  EXPECT_FALSE(holds(popup.entryRect(0), AppColors::danger.dark()));
}

TEST_F(ThemeControlsTest, LogoShowsThePictureForItsBackground) {
  // Without the flag the picture follows the appearance; with it the picture for dark backgrounds
  // stays in both.
  BrivelLogo plain(48);
  BrivelLogo onDark(56, true);
  EXPECT_EQ(plain.picturePath(), QString::fromLatin1(BrivelLogo::kOnDarkPicture)) << "dark appearance";
  setLight(true);
  EXPECT_EQ(plain.picturePath(), QString::fromLatin1(BrivelLogo::kOnLightPicture));
  EXPECT_EQ(onDark.picturePath(), QString::fromLatin1(BrivelLogo::kOnDarkPicture)) << "onDark wins in light";
  for (const char* path : {BrivelLogo::kOnDarkPicture, BrivelLogo::kOnLightPicture})
    EXPECT_FALSE(QImage(QString::fromLatin1(path)).isNull()) << path;
  EXPECT_EQ(plain.sizeHint().height(), 48);
  EXPECT_EQ(onDark.sizeHint().height(), 56);
  EXPECT_GT(onDark.sizeHint().width(), 56) << "as wide as the picture's proportions make it";
}

}  // namespace
}  // namespace brivel
