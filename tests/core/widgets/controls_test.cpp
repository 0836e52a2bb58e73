/*
 * Drives the kit's controls as a user would, with synthetic clicks, keys and wheel events, and
 * reads back signals, state, geometry and grabbed pixels. Widget tests put a control into the
 * fixture's window, act on it and check that the owner, not the control, changes a value. One
 * parameterised suite repeats the same clicks and keys on several disabled controls. The painting
 * tests at the end use images only: they produce the same drawing by two routes and compare the
 * pixels.
 */
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_style.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/photo_viewer.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

// DisabledControls derives from this fixture too, so a change to these helpers reaches both
// suites.
class ControlsTest : public test::WidgetTest {
 protected:
  // Each option's value is its own index, so a reported value also tells which cell was hit.
  AppSegmented* segmented(QVariant value, int options = 3) {
    AppSegmented::Options list;
    for (int i = 0; i < options; ++i) list.append({i, QStringLiteral("گزینه %1").arg(i)});
    return show(new AppSegmented(list, value), {300, 40});
  }
  // A null point means the centre. QPoint(0, 0) counts as null, so the top-left corner cannot be
  // asked for this way.
  static void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
  }
};

// Qt's check boxes and radio buttons are drawn as the kit's: a brand fill when on, the surface
// when off, at the kit's indicator size, whatever the platform's style.
TEST_F(ControlsTest, CheckBoxesAndRadiosTakeTheKitsLook) {
  AppStyle style(400);
  // Returns the colour painted in the middle of the indicator. The style gives the box in logical
  // pixels and the grab is in device pixels, so the point is scaled: at a ratio of 2, (8, 12) is
  // read at (16, 24).
  const auto indicatorCentre = [&](QAbstractButton* button) {
    button->setStyle(&style);
    // The size hint depends on the style, so it is taken after setStyle.
    button->resize(button->sizeHint());
    const QImage image = button->grab().toImage();
    QStyleOptionButton option;
    // Copies the button's rectangle and layout direction, which the style needs to find the
    // indicator's side.
    option.initFrom(button);
    const QRect box = style.subElementRect(qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
    EXPECT_EQ(box.width(), AppStyle::kIndicator);
    return image.pixelColor(box.center() * image.devicePixelRatio());
  };
  const QColor brand = AppColors::brandStrong;
  const QColor surface = AppColors::surface;
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "on" : "off");
    auto* check = show(new QCheckBox(QStringLiteral("پذیرش پکیج")));
    check->setChecked(checked);
    auto* radio = show(new QRadioButton(QStringLiteral("ویزیت عمومی")));
    radio->setChecked(checked);
    // The tick is white at the very centre of a check box; just off it the fill shows.
    EXPECT_EQ(indicatorCentre(radio), checked ? brand : surface);
    const QColor box = indicatorCentre(check);
    // When on, the box is only held to differ from the surface, because the sampled point may show
    // tick, fill or a blend of both.
    EXPECT_TRUE(checked ? box != surface : box == surface) << qPrintable(box.name());
  }
}

// The photo viewer: whole and centred inside its inset, zoomed by the wheel up to four times, a
// drag pans only as far as the zoomed photo overhangs, a click that did not drag closes it.
TEST_F(ControlsTest, PhotoViewerFitsZoomsPansAndClosesOnAClick) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QImage photo(400, 200, QImage::Format_RGB32);
  photo.fill(Qt::red);
  // QPointer becomes null when the viewer is deleted, which is how the test sees it close.
  QPointer<PhotoViewer> viewer = showPhotoViewer(&window, photo);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->geometry(), window.rect());
  const QRectF fitted = viewer->photoRect();
  // The photo is twice as wide as it is high and the window is 800 by 600, so the width is the
  // tight side. It takes 800 less both insets, the height is half of that, and the middle lies at
  // y 300.
  EXPECT_DOUBLE_EQ(fitted.width(), 800 - 2 * PhotoViewer::kInset);
  EXPECT_DOUBLE_EQ(fitted.height(), fitted.width() / 2);
  EXPECT_DOUBLE_EQ(fitted.center().y(), 300);
  // Twenty notches are more than the zoom range takes, so the value must stop at the limit.
  for (int i = 0; i < 20; ++i) {
    QWheelEvent wheel(QPointF(400, 300), window.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer, &wheel);
  }
  EXPECT_DOUBLE_EQ(viewer->zoom(), PhotoViewer::kMaxZoom);
  QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(400, 300));
  // The drag goes 3600 pixels to the right, far more than the photo overhangs. The pan must end
  // where the photo's left edge meets the inset, or the user could push the photo out of view.
  QTest::mouseMove(viewer, QPoint(4000, 300));
  QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(4000, 300));
  ASSERT_TRUE(viewer) << "a drag does not close it";
  const QRectF panned = viewer->photoRect();
  EXPECT_DOUBLE_EQ(panned.left(), PhotoViewer::kInset) << "panned to the edge, no further";
  QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(400, 300));
  // A deferred delete happens only when its event is delivered. No event loop runs here, so it is
  // sent by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(viewer);
  QPointer<PhotoViewer> again = showPhotoViewer(&window, photo);
  QTest::keyClick(again, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(again);
  // A null image opens no viewer, so callers must expect a null pointer.
  EXPECT_EQ(showPhotoViewer(&window, QImage()), nullptr);
}

// Qt's own menus get a see-through window without the system's square shadow, so the style
// sheet's rounded corners are what shows.
TEST_F(ControlsTest, QtMenusAreRoundedWithoutASquareShadow) {
  AppStyle style(400);
  QMenu menu;
  menu.setStyle(&style);
  // Runs the style's polishing without opening the menu, so the flags are checked as they stand
  // before it is shown.
  menu.ensurePolished();
  EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(menu.windowFlags() & Qt::NoDropShadowWindowHint);
  EXPECT_TRUE(menu.windowFlags() & Qt::FramelessWindowHint);
  // A menu polished only as it opens still opens.
  QMenu opening;
  opening.setStyle(&style);
  opening.addAction(QStringLiteral("کپی"));
  // Nothing polished this menu beforehand, so popup does it on the way. Changing the window flags
  // of a widget hides it, which is why the menu must still be visible after the events have run.
  opening.popup(QPoint(10, 10));
  QApplication::processEvents();
  EXPECT_TRUE(opening.isVisible());
  EXPECT_TRUE(opening.testAttribute(Qt::WA_TranslucentBackground));
  opening.close();
}

// The badge keeps its measured size and shown text between changes; a recycled card's badge must
// still follow a new label and font.
TEST_F(ControlsTest, StatusBadgeSizeAndTextFollowItsLabelAndFont) {
  auto* badge = show(new StatusBadge(QStringLiteral("فعال"), AppColors::success), {120, 24});
  const QSize shortHint = badge->sizeHint();
  // Whole pictures are compared because a right size hint alone would not reveal an old text still
  // being painted.
  const QImage shortLook = badge->grab().toImage();
  badge->setLabel(QStringLiteral("در انتظار تأیید فروشگاه"));
  EXPECT_GT(badge->sizeHint().width(), shortHint.width());
  EXPECT_NE(badge->grab().toImage(), shortLook);
  // Going back to the first label must restore its hint and picture exactly, with nothing left of
  // the longer one.
  badge->setLabel(QStringLiteral("فعال"));
  EXPECT_EQ(badge->sizeHint(), shortHint);
  EXPECT_EQ(badge->grab().toImage(), shortLook);
  QFont larger = badge->font();
  // pixelSize() is -1 for a font set in points, so this step relies on the badge's font being set
  // in pixels.
  larger.setPixelSize(larger.pixelSize() * 2);
  badge->setFont(larger);
  EXPECT_GT(badge->sizeHint().width(), shortHint.width());
  EXPECT_NE(badge->grab().toImage(), shortLook);
}

TEST_F(ControlsTest, SwitchTapReportsTheNegatedValueAndLeavesTheValueToItsOwner) {
  auto* sw = show(new AppSwitch(false));
  QSignalSpy changed(sw, &AppSwitch::changed);
  click(sw);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_TRUE(changed.at(0).at(0).toBool());
  EXPECT_FALSE(sw->value());
  // The owner takes the change over. No event is processed before the next check, so the position
  // must be at its end at once; Space then reports the negation of the new value, false.
  sw->setValue(true);
  EXPECT_EQ(sw->position(), 1.0);
  QTest::keyClick(sw, Qt::Key_Space);
  ASSERT_EQ(changed.size(), 2);
  EXPECT_FALSE(changed.at(1).at(0).toBool());
}

TEST_F(ControlsTest, SwitchKnobSitsAtTheStartSideWhenOffAndTheEndSideWhenOn) {
  auto* sw = show(new AppSwitch(false));
  const AppSwitchStyle style;
  // Right to left: the start side is the right one.
  const QPoint startKnob(sw->width() - style.padding - style.knob / 2, sw->height() / 2);
  // Mirrors startKnob: one padding and half a knob in from the left edge, the centre of the knob
  // when on.
  const QPoint endKnob(style.padding + style.knob / 2, sw->height() / 2);
  EXPECT_EQ(pixel(sw, startKnob), style.offKnob.resolved());
  sw->setValue(true);
  EXPECT_EQ(pixel(sw, endKnob), style.onKnob.resolved());
}

TEST_F(ControlsTest, SwitchTileShowsTheLabelOfItsStateAndForwardsTheSwitch) {
  auto* tile = show(new AppSwitchTile(QStringLiteral("نوبت آنلاین"), true, QStringLiteral("روشن"), QStringLiteral("خاموش")),
                    {300, 48});
  QSignalSpy changed(tile, &AppSwitchTile::changed);
  EXPECT_EQ(tile->stateText(), QStringLiteral("روشن"));
  // The click goes to the inner switch, but the spy listens to the tile, so this fails if the tile
  // does not pass the signal on.
  click(tile->control());
  ASSERT_EQ(changed.size(), 1);
  EXPECT_FALSE(changed.at(0).at(0).toBool());
  tile->setValue(false);
  EXPECT_EQ(tile->stateText(), QStringLiteral("خاموش"));
}

TEST_F(ControlsTest, SegmentedTapReportsTheCellValueAlsoForTheCurrentOne) {
  auto* control = segmented(1);
  QSignalSpy changed(control, &AppSegmented::changed);
  click(control, control->cellRect(2).center());
  // Cell 1 is already current and its tap is still reported, so an owner must cope with a value
  // equal to the one it holds.
  click(control, control->cellRect(1).center());
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
  EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
  EXPECT_EQ(control->value().toInt(), 1);  // the owner decides
}

TEST_F(ControlsTest, SegmentedCellsRunFromTheRightInARightToLeftLayout) {
  auto* control = segmented(0);
  // Option 0 is the rightmost cell, so left edges shrink as the index grows. This is also why the
  // Left key below goes from option 0 to option 1.
  EXPECT_GT(control->cellRect(0).left(), control->cellRect(1).left());
  EXPECT_GT(control->cellRect(1).left(), control->cellRect(2).left());
  QSignalSpy changed(control, &AppSegmented::changed);
  QTest::keyClick(control, Qt::Key_Left);  // towards the next cell on screen
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
}

TEST_F(ControlsTest, SegmentedThumbFollowsTheValueAndFallsBackToTheFirstCell) {
  auto* control = segmented(2);
  EXPECT_EQ(control->thumbIndex(), 2);
  // Alignment runs from -1 at the first cell to 1 at the last, so with three options index 2 gives
  // 1 and index 0 gives -1.
  EXPECT_EQ(control->thumbAlignment(), 1.0);
  control->setValue(QStringLiteral("not an option"));
  EXPECT_EQ(control->thumbIndex(), 0);
  EXPECT_EQ(control->thumbAlignment(), -1.0);
  // No label is drawn as selected: only the thumb's cell is at the first option.
  auto* single = segmented(0, 1);
  // A single cell is both first and last and its thumb sits at 0. Index divided by count minus one
  // would divide by zero here.
  EXPECT_EQ(single->thumbAlignment(), 0.0);
  const AppSegmentedStyle style;
  EXPECT_EQ(single->cellRect(0).width(), single->width() - 2 * style.padding);
}

// Each row: a control made inactive, and the ways a user could try to trigger it.
struct DisabledCase {
  // Ends up in the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // A factory and not a ready widget, because the table is built while tests are registered, and a
  // widget needs a QApplication, which may not exist by then.
  std::function<QWidget*()> make;
  // Connects the control's signal to the counter behind the pointer, which must live as long as
  // the signal can fire.
  std::function<QMetaObject::Connection(QWidget*, int*)> count;
};

// Takes show() and click() from ControlsTest and one DisabledCase from the parameter interface.
class DisabledControls : public ControlsTest, public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(DisabledControls, EmitNothingOnClickOrKeys) {
  QWidget* control = show(GetParam().make(), {160, 40});
  // Disabled only after being shown, so a control that was live must stop answering.
  control->setEnabled(false);
  int emitted = 0;
  GetParam().count(control, &emitted);
  // A control may take its clicks in an inner widget, as AppButton does in its Pressable, and
  // QTest sends an event straight to the widget it is given. So the whole tree is clicked, and the
  // control itself last.
  QList<QWidget*> targets = control->findChildren<QWidget*>();
  targets << control;
  for (QWidget* target : targets) click(target);
  QTest::keyClick(control, Qt::Key_Space);
  QTest::keyClick(control, Qt::Key_Return);
  QTest::keyClick(control, Qt::Key_Left);
  EXPECT_EQ(emitted, 0);
}

// Wraps a signal of W in the type-free form that DisabledCase stores. The cast holds only if the
// same row's factory returns a W. The lambda takes no arguments, so it fits signals with or
// without parameters.
template <typename W, typename Signal>
std::function<QMetaObject::Connection(QWidget*, int*)> counting(Signal signal) {
  return [signal](QWidget* w, int* n) { return QObject::connect(static_cast<W*>(w), signal, [n] { ++*n; }); };
}

// A new control needs only a row here: a factory and the signal its user action sends. The last
// lambda names the test after the row, as in Kit/DisabledControls.EmitNothingOnClickOrKeys/Switch.
INSTANTIATE_TEST_SUITE_P(
    Kit, DisabledControls,
    ::testing::Values(
        DisabledCase{"Button", [] { return new AppButton(QStringLiteral("ثبت")); }, counting<AppButton>(&AppButton::pressed)},
        DisabledCase{"Switch", [] { return new AppSwitch(true); }, counting<AppSwitch>(&AppSwitch::changed)},
        DisabledCase{"Segmented",
                     [] { return new AppSegmented({{0, QStringLiteral("الف")}, {1, QStringLiteral("ب")}}, 0); },
                     counting<AppSegmented>(&AppSegmented::changed)},
        DisabledCase{"Chip", [] { return new AppChoiceChip(QStringLiteral("همه")); },
                     counting<AppChoiceChip>(&AppChoiceChip::tapped)},
        DisabledCase{"IconButton", [] { return new AppIconButton(AppIcon::close, QStringLiteral("بستن")); },
                     counting<AppIconButton>(&AppIconButton::pressed)},
        DisabledCase{"TappableCard",
                     [] {
                       AppCardArgs args;
                       // Made tappable, so that its silence comes from being disabled and not from
                       // having no tap action.
                       args.tappable = true;
                       return new AppCard(nullptr, args);
                     },
                     counting<AppCard>(&AppCard::tapped)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, ButtonPressesOnTapAndOnSpaceOrEnter) {
  auto* button = show(new AppButton(QStringLiteral("ثبت")));
  QSignalSpy pressed(button, &AppButton::pressed);
  // The mouse is tried on the inner Pressable and the keys on the button itself; each way must add
  // exactly one press.
  click(button->findChild<Pressable*>());
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(pressed.size(), 3);
}

TEST_F(ControlsTest, LoadingButtonKeepsFullOpacityShowsOnlyTheSpinnerAndIgnoresTaps) {
  auto* button = show(new AppButton(QStringLiteral("ذخیره")));
  button->setLoading(true);
  QSignalSpy pressed(button, &AppButton::pressed);
  click(button->findChild<Pressable*>());
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(pressed.size(), 0);
  // The opacity effect belongs to the disabled look. A loading button ignores input just the same
  // but must not fade, so the effect has to be off.
  EXPECT_FALSE(button->findChild<QGraphicsOpacityEffect*>()->isEnabled());
  EXPECT_TRUE(button->findChild<AppSpinner*>()->isVisible());
  EXPECT_FALSE(button->findChild<Pressable*>()->isActive());

  // Loading ends before the button is disabled, so the two looks swap: faded, without a spinner.
  button->setLoading(false);
  button->setEnabled(false);
  EXPECT_TRUE(button->findChild<QGraphicsOpacityEffect*>()->isEnabled());
  EXPECT_FALSE(button->findChild<AppSpinner*>()->isVisible());
}

TEST_F(ControlsTest, OnlyAnActiveLargePrimaryButtonShines) {
  auto* shining = show(new AppButton(QStringLiteral("پرداخت"), AppButtonVariant::primary, AppButtonSize::large));
  EXPECT_TRUE(shining->isShining());
  auto* secondary = show(new AppButton(QStringLiteral("پرداخت"), AppButtonVariant::secondary, AppButtonSize::large));
  EXPECT_FALSE(secondary->isShining());
  auto* medium = show(new AppButton(QStringLiteral("پرداخت"), AppButtonVariant::primary, AppButtonSize::medium));
  EXPECT_FALSE(medium->isShining());
  // Disabled before its first show, so showing it must not start the shine either.
  auto* disabled = new AppButton(QStringLiteral("پرداخت"), AppButtonVariant::primary, AppButtonSize::large);
  disabled->setEnabled(false);
  show(disabled);
  EXPECT_FALSE(disabled->isShining());
}

TEST_F(ControlsTest, ButtonSizesGiveTheirHeights) {
  for (const auto& [size, height] : {std::pair{AppButtonSize::small, 32}, std::pair{AppButtonSize::medium, 40},
                                     std::pair{AppButtonSize::large, 48}}) {
    // No size is passed to show(), so the height checked is not one the test asked for.
    auto* button = show(new AppButton(QStringLiteral("ثبت"), AppButtonVariant::primary, size));
    EXPECT_EQ(button->height(), height);
  }
}

TEST_F(ControlsTest, FocusRingShowsForKeyboardFocusOnly) {
  auto* button = show(new AppButton(QStringLiteral("ثبت")));
  // The ring is searched from the window because it is not part of the button. Its geometry is
  // later compared directly with the button's, which makes sense only while both have the same
  // parent.
  auto* ring = window_.findChild<FocusRing*>();
  ASSERT_NE(ring, nullptr);
  button->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(ring->isVisible());
  // Focus has to be dropped first: setting it on a widget that already has it sends no new focus
  // event, and the Tab reason would go unseen.
  button->clearFocus();
  button->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(ring->isVisible());
  EXPECT_TRUE(ring->geometry().contains(button->geometry()));
  button->clearFocus();
  EXPECT_FALSE(ring->isVisible());
}

TEST_F(ControlsTest, ChipWithoutColourTakesTheTintOfItsLabelAndContrastTextWhenSelected) {
  auto* a = new AppChoiceChip(QStringLiteral("در انتظار"));
  auto* b = new AppChoiceChip(QStringLiteral("در انتظار"), true);
  EXPECT_EQ(a->color(), AppColors::tintFor(QStringLiteral("در انتظار")));
  // Selection does not change the colour itself, only how it is used.
  EXPECT_EQ(a->color(), b->color());
  EXPECT_EQ(a->textColor(), a->color().resolved());
  const AppChoiceChipStyle style;
  // Selected text stands on the chip's colour, so it is chosen by how dark that colour is
  // estimated to be.
  EXPECT_EQ(b->textColor(), isEstimatedDark(b->color().resolved()) ? style.onDark.resolved() : style.onLight.resolved());
  // A colour given by the caller wins over the tint of the label.
  auto* red = new AppChoiceChip(QStringLiteral("در انتظار"), false, AppColors::danger);
  EXPECT_EQ(red->color(), AppColors::danger);
  // These chips were never given a parent or shown, so the test deletes them itself.
  delete a;
  delete b;
  delete red;
}

TEST_F(ControlsTest, StarRatingFillsTheFirstStarsAndReadsOutOfFive) {
  AppStarRating none(0);
  AppStarRating all(5);
  // Stars are numbered from 1 to 5, so a rating of 3 fills star 3 and leaves star 4 empty.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FALSE(none.isFilled(i));
    EXPECT_TRUE(all.isFilled(i));
  }
  AppStarRating three(3);
  EXPECT_TRUE(three.isFilled(3));
  EXPECT_FALSE(three.isFilled(4));
  EXPECT_EQ(three.accessibleName(), QStringLiteral("امتیاز ۳ از ۵"));
}

// A row wider than its window moved only with a horizontal wheel or a touchpad.
TEST_F(ControlsTest, ChipRowScrollsWithTheWheelAndADragAndTabReachesItsChips) {
  QList<QWidget*> chips;
  int taps = 0;
  for (int i = 0; i < 12; ++i) {
    auto* chip = new AppChoiceChip(QStringLiteral("گزینهٔ %1").arg(i), false);
    QObject::connect(chip, &AppChoiceChip::tapped, [&taps] { ++taps; });
    chips << chip;
  }
  auto* row = show(new AppChipRow(chips), {300, AppChipRow::kChipHeight});
  QScrollBar* bar = row->horizontalScrollBar();
  // If the chips fitted into 300 pixels, nothing below could scroll, so the test stops here.
  ASSERT_GT(bar->maximum(), 0);
  const int start = bar->value();

  // The delta is purely vertical, one notch down. It is sent to the viewport, where a scroll area
  // gets its wheel events.
  QWheelEvent wheel(QPointF(150, 16), row->mapToGlobal(QPointF(150, 16)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(row->viewport(), &wheel);
  EXPECT_NE(bar->value(), start) << "a vertical wheel moves the row";

  // A drag that starts on a chip moves the row and taps nothing; a click still taps.
  const int beforeDrag = bar->value();
  QWidget* under = chips[1]->findChild<Pressable*>();
  const QPoint from = under->rect().center();
  QTest::mousePress(under, Qt::LeftButton, {}, from);
  // Six moves of 10 pixels each. Every one carries the left button as held, without which it would
  // be a hover and not a drag.
  for (int dx = 10; dx <= 60; dx += 10) {
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), under->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
  }
  QTest::mouseRelease(under, Qt::LeftButton, {}, from + QPoint(60, 0));
  EXPECT_NE(bar->value(), beforeDrag);
  EXPECT_EQ(taps, 0);
  // Shows that the drag left nothing behind that swallows the next tap.
  QTest::mouseClick(chips[2]->findChild<Pressable*>(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);

  // Tab walks the chips, and the row brings the focused one into view.
  QApplication::setActiveWindow(&window_);
  chips[0]->setFocus(Qt::TabFocusReason);
  for (int i = 1; i < 12; ++i) {
    // Each Tab is sent to the chip focused by the one before, so the loop asserts and stops at the
    // first wrong step. focusWidget() needs the window activated above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), chips[i]) << i;
  }
  // The last chip's rectangle in viewport coordinates; intersects() is content when part of it
  // shows.
  const QRect shown(chips[11]->mapTo(row->viewport(), QPoint(0, 0)), chips[11]->size());
  EXPECT_TRUE(row->viewport()->rect().intersects(shown))
      << "the last chip is scrolled into view: " << shown.x() << " " << row->viewport()->width() << " " << bar->value() << "/" << bar->maximum();
}

// QScrollArea::setWidget turns its widget's background on: a row in a card would paint the
// window's colour around its chips.
TEST_F(ControlsTest, ChipRowInACardShowsTheCardsSurfaceAroundItsChips) {
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "light" : "dark");
    setLight(light);
    auto* row = new AppChipRow({new AppChoiceChip(QStringLiteral("همه"), true)});
    auto* card = show(new AppCard(row), {320, AppChipRow::kChipHeight + 32});
    const QColor surface = AppCardStyle{}.fill.resolved();
    // If both colours were equal, the pixel check would pass even with the background wrongly
    // painted.
    ASSERT_NE(row->widget()->palette().color(QPalette::Window), surface) << "the case needs a window colour unlike the card's";
    // Left of the only chip (right to left): the row's empty end.
    const QPoint empty = row->mapTo(card, QPoint(8, row->height() / 2));
    EXPECT_EQ(card->grab().toImage().pixelColor(empty), surface);
    // Deleted here so that the next appearance starts with new widgets.
    delete card;
  }
}

TEST_F(ControlsTest, AHintTakesANewText) {
  auto* hint = show(new AppHint(QStringLiteral("پیش از بارگذاری"), AppHintTone::info), {300, 60});
  hint->setText(QStringLiteral("۳ سفارش منتظر تأیید است"));
  EXPECT_EQ(hint->text(), QStringLiteral("۳ سفارش منتظر تأیید است"));
  // The inner label is checked as well, because text() alone could be right while the old words
  // stay on screen.
  EXPECT_EQ(hint->findChild<AppText*>(QStringLiteral("hintText"))->text(), QStringLiteral("۳ سفارش منتظر تأیید است"));
}

// Children added to a flow not yet shown come up with it, unpolished until then (polishing early
// is paid again at every move of the card they sit in); one hidden on purpose is shown as before,
// and one added to a shown flow appears at once.
TEST_F(ControlsTest, AFlowShowsItsChildrenWithItselfAndPolishesNoneBeforehand) {
  auto* flow = new AppFlow(8);
  auto* chip = new QWidget;
  chip->setFixedSize(40, 20);
  auto* hidden = new QWidget;
  hidden->setFixedSize(40, 20);
  hidden->hide();
  flow->add(chip);
  flow->add(hidden);
  // Qt sets this attribute when it polishes a widget, so it reveals whether add() did so too
  // early.
  EXPECT_FALSE(chip->testAttribute(Qt::WA_WState_Polished));
  // hide() came before add(), so adding clears the explicit hide; otherwise the child would stay
  // away when the flow is shown.
  EXPECT_FALSE(hidden->isHidden());

  show(flow, QSize(200, 60));
  EXPECT_TRUE(chip->isVisible());
  EXPECT_TRUE(hidden->isVisible());
  EXPECT_TRUE(chip->testAttribute(Qt::WA_WState_Polished));
  auto* late = new QWidget;
  late->setFixedSize(40, 20);
  // Qt does not show a child that joins an already visible parent, so add() has to do it.
  flow->add(late);
  EXPECT_TRUE(late->isVisible());
}

struct RoundedPanelCase {
  // With a pen of width 1, an offset of 0.5 makes the outline cover whole pixels: a line centred
  // on 0.5 reaches from 0 to 1.
  QRectF box;
  qreal radius;
  qreal pen;
  QColor fill;
  QColor border;
  qreal scale = 1;  // the painter's
  int dpr = 1;      // the device's
};

// The cached panel paints what an antialiased rounded rectangle paints, at any size it serves and
// in either appearance's colours; sizes too small for its corners and a painter that scales fall
// back to the plain drawing.
TEST(RoundedPanel, PaintsTheSamePixelsAsAnAntialiasedRoundedRect) {
  using Case = RoundedPanelCase;
  const Case cases[] = {
      {QRectF(0.5, 0.5, 119, 39), 8, 1, QColor(255, 255, 255), QColor(200, 200, 210), 1, 1},
      {QRectF(0.5, 0.5, 299, 179), 15.5, 1, QColor(30, 30, 40), QColor(80, 80, 90), 1, 1},
      {QRectF(0, 0, 90, 32), 12, 0, QColor(10, 120, 200, 20), QColor(0, 0, 0, 0), 1, 1},
      {QRectF(1, 1, 78, 30), 16, 2, QColor(250, 100, 0, 30), QColor(250, 100, 0, 90), 1, 1},
      {QRectF(0.5, 0.5, 19, 15), 8, 1, QColor(255, 255, 255), QColor(0, 0, 0), 1, 1},
      {QRectF(0.5, 0.5, 119, 39), 8, 1, QColor(255, 255, 255), QColor(200, 200, 210), 1.5, 1},
      {QRectF(0.5, 0.5, 119, 39), 8, 1, QColor(255, 255, 255), QColor(200, 200, 210), 1, 2},
  };
  for (const Case& c : cases) {
    // Leaves a margin past the box, and the image is made twice this size so that a scaled painter
    // still fits. A right edge at 119.5 gives 123, doubled 246, while a scale of 1.5 draws only up
    // to about 179.
    const QSize size(int(c.box.right()) + 4, int(c.box.bottom()) + 4);
    const auto render = [&](bool cached) {
      QImage image(size * 2 * c.dpr, QImage::Format_ARGB32_Premultiplied);
      // Set before painting starts, so that the box keeps its logical size and only the number of
      // pixels grows.
      image.setDevicePixelRatio(c.dpr);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.scale(c.scale, c.scale);
      if (cached) {
        paintRoundedPanel(painter, c.box, c.radius, c.fill, c.border, c.pen);
      } else {
        painter.setRenderHint(QPainter::Antialiasing);
        // Width 0 has to become NoPen here, because a QPen of width 0 still draws a line one pixel
        // wide.
        painter.setPen(c.pen > 0 ? QPen(c.border, c.pen) : QPen(Qt::NoPen));
        painter.setBrush(c.fill);
        painter.drawRoundedRect(c.box, c.radius, c.radius);
      }
      return image;
    };
    const QImage plain = render(false);
    const QImage cached = render(true);
    // The largest difference in any one channel of any pixel. Up to 2 of 255 is accepted as
    // rounding, so a single badly placed corner pixel still fails.
    int worst = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb a = plain.pixel(x, y), b = cached.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    EXPECT_LE(worst, 2) << c.box.width() << "x" << c.box.height() << " r" << c.radius << " pen " << c.pen;
  }
}

// A large panel (drawn in pieces, its long edges from kept strips) blends onto whatever lies under
// it exactly as the picture of its own pixels would: no piece is blended twice or scaled into
// other values, over opaque and see-through grounds, on a painter moved by whole pixels.
TEST(RoundedPanel, ALargePanelBlendsAsOnePictureOfItsPixels) {
  using Case = RoundedPanelCase;
  const Case cases[] = {
      {QRectF(0.5, 0.5, 599, 279), 16, 1, QColor(255, 255, 255), QColor(200, 120, 40, 102)},
      {QRectF(0.5, 0.5, 560, 70), 12, 1, QColor(120, 60, 200, 20), QColor(120, 60, 200, 64)},
      {QRectF(0, 0, 300, 200), 8, 0, QColor(10, 120, 200, 140), QColor(0, 0, 0, 0)},
      {QRectF(1, 1, 398, 118), 20, 2, QColor(30, 30, 40), QColor(250, 100, 0, 90)},
  };
  for (const Case& c : cases) {
    const QSize size(int(c.box.right()) + 12, int(c.box.bottom()) + 12);
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    // The ground differs from pixel to pixel, so a piece blended at the wrong place shows. Where x
    // + y divides by three the alpha varies too: (2, 1) gets 2 * 3 + 1 = 7, while (1, 1) is
    // opaque. The format holds premultiplied colours, hence qPremultiply.
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        ground.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, (x * y) % 256, (x + y) % 3 ? 255 : (x * 3 + y) % 256)));
    QImage alone(size, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is used as a source.
      QPainter painter(&alone);
      painter.translate(4, 4);
      paintRoundedPanel(painter, c.box, c.radius, c.fill, c.border, c.pen);
    }
    QImage expected = ground;
    {
      QPainter painter(&expected);
      // The reference: the panel's finished pixels blended onto the ground once, in one go.
      painter.drawImage(0, 0, alone);
    }
    QImage painted = ground;
    {
      QPainter painter(&painted);
      painter.translate(4, 4);
      paintRoundedPanel(painter, c.box, c.radius, c.fill, c.border, c.pen);
    }
    int differing = 0;
    // No tolerance here, since both sides blend the same panel pixels. A strip blended twice would
    // be darker or denser in a see-through fill, such as the one with alpha 20.
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) differing += painted.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.box.width() << "x" << c.box.height() << " r" << c.radius << " pen " << c.pen;
  }
}

// A drawing copied from the pixels it made over the same ground gives the pixels drawing it makes
// (a thin outline blended twice where its pieces meet, text), at every place in a pixel; over
// another ground, or on a painter with a clip of its own, it is drawn again.
TEST(KeptGround, ACopyOverTheSameGroundIsTheDrawingItself) {
  const QColor fill(120, 60, 200, 36), border(120, 60, 200, 90), ink(30, 110, 220);
  // Both routes use this one lambda, so they can differ only in how the pixels reach the image.
  const auto drawing = [&](QPainter& p, const QRectF& box) {
    drawRoundedOutlined(p, box, 8, fill, border);
    p.setPen(ink);
    p.setFont(AppTextStyles::size12.font());
    p.drawText(box, Qt::AlignCenter, QStringLiteral("در انتظار ۱۲"));
  };
  // Kind 0 is white, kind 1 a dark solid and kind 2 an opaque pattern. The loop runs only for kind
  // 2 and sets every pixel, so that image needs no fill first.
  const auto ground = [](int kind) {
    QImage image(160, 60, QImage::Format_ARGB32_Premultiplied);
    if (kind < 2) image.fill(kind == 0 ? QColor(255, 255, 255) : QColor(24, 26, 34));
    for (int y = 0; kind == 2 && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, (x * y) % 256, 255)));
    return image;
  };
  const QRectF box(10.5, 10.5, 120, 28);
  const QPointF shifts[] = {{0, 0}, {0.25, 0}, {0.5, 0.5}, {3, 7}};
  const struct {
    int ground;
    // What paintOverKeptGround must return at this step. The steps depend on their order, as they
    // share a key: ground 0 is drawn, then copied, and a change to 1 draws again. After 2, ground
    // 0 has to be drawn once more, so an earlier ground is not remembered.
    bool copied;
  } steps[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {0, false}, {0, true}};
  for (const QPointF& shift : shifts) {
    // The shift is part of the key because the same drawing at another fraction of a pixel has
    // other antialiased edges. Each shift thus begins with nothing kept, as the first step
    // expects.
    const QString key = QStringLiteral("kept ground test %1 %2").arg(shift.x()).arg(shift.y());
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << "shift " << shift.x() << "," << shift.y() << " ground " << step.ground);
      QImage expected = ground(step.ground);
      {
        QPainter p(&expected);
        p.translate(shift);
        drawing(p, box);
      }
      QImage painted = ground(step.ground);
      bool copied = false;
      {
        QPainter p(&painted);
        p.translate(shift);
        copied = paintOverKeptGround(p, box, key, [&](QPainter& into) { drawing(into, box); });
      }
      EXPECT_EQ(copied, step.copied);
      EXPECT_TRUE(painted == expected);
    }
    // A clip of the painter's own is drawn through, whatever was kept.
    QImage expected = ground(0);
    // The last step left ground 0 kept under this key, so the clip is the only reason for a
    // refusal here.
    QImage painted = ground(0);
    for (QImage* image : {&expected, &painted}) {
      QPainter p(image);
      p.translate(shift);
      // The clip ends at x 60, inside a box that runs from 10.5 to 130.5, so pasting the kept
      // pixels whole would spill past it.
      p.setClipRect(QRectF(0, 0, 60, 60));
      if (image == &expected)
        drawing(p, box);
      else
        EXPECT_FALSE(paintOverKeptGround(p, box, key, [&](QPainter& into) { drawing(into, box); }));
    }
    EXPECT_TRUE(painted == expected);
  }
  // The outlined tile of badges and icon boxes, kept or drawn, over the same ground twice.
  for (int round = 0; round < 2; ++round) {
    QImage expected = ground(0), painted = ground(0);
    {
      QPainter p(&expected);
      drawRoundedOutlined(p, QRectF(20.5, 12.5, 39, 35), 10, fill, border);
    }
    {
      QPainter p(&painted);
      // This call takes no key and the test cannot ask whether it copied, so equal pixels in both
      // rounds are the whole check.
      paintRoundedOutlined(p, QRectF(20.5, 12.5, 39, 35), 10, fill, border);
    }
    EXPECT_TRUE(painted == expected) << round;
  }
}

}  // namespace
}  // namespace brivel
