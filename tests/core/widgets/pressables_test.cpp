// Every control of the kit that a pointer can press takes the keyboard too: Tab reaches it, and
// Enter and Space press it. The table below holds one case per such class; a scan of the kit's
// headers keeps the table whole, so a new pressable class fails here until it is added.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_menu_group.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/theme_toggle_button.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"

namespace brivel {
namespace {

// One pressable class: how to build it with its press counted, and the keys that press it.
struct PressableCase {
  // Matched word for word against the class names the header scan finds, and used as the trace
  // label when a case fails. Two cases may share a name, as the two AppCard ones do.
  const char* className;
  // Builds the control anew. The connected lambdas keep the raw counter pointer, so the counter
  // has to outlive the widget.
  std::function<QWidget*(int* presses)> make;
  // The Tab test recognises this default by its size of two and its leading Space, and then asks
  // for exactly two presses. A case with keys of its own only has to be pressed at least once.
  QList<Qt::Key> keys = {Qt::Key_Space, Qt::Key_Return};
};

// The list only describes the cases: no widget exists until make is called, so the header check
// can read the names cheaply. The theme is captured by reference and must outlive the returned
// list.
QList<PressableCase> pressableCases(ThemeController& theme) {
  QList<PressableCase> cases;
  cases.append({"AppButton", [](int* n) {
                  auto* w = new AppButton(QStringLiteral("ثبت"));
                  QObject::connect(w, &AppButton::pressed, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppIconButton", [](int* n) {
                  auto* w = new AppIconButton(AppIcon::close, QStringLiteral("بستن"));
                  QObject::connect(w, &AppIconButton::pressed, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppRemoveDot", [](int* n) {
                  auto* w = new AppRemoveDot;
                  w->onTap = [n] { ++*n; };
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppChoiceChip", [](int* n) {
                  auto* w = new AppChoiceChip(QStringLiteral("همه"));
                  QObject::connect(w, &AppChoiceChip::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppCard", [](int* n) {
                  AppCardArgs args;
                  args.tappable = true;
                  auto* w = new AppCard(new QWidget, args);
                  // The content is a bare QWidget with no size hint of its own, so the minimum
                  // gives the card an area.
                  w->setMinimumSize(120, 48);
                  QObject::connect(w, &AppCard::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppCard", [](int* n) {
                  AppCardArgs args;
                  args.tappable = true;
                  // A painted card has no Pressable inside and takes the press on itself, so its
                  // keyboard handling is a second path that needs its own case under the same
                  // class name.
                  args.painted = true;
                  auto* w = new AppCard(new QWidget, args);
                  w->setMinimumSize(120, 48);
                  QObject::connect(w, &AppCard::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppListRow", [](int* n) {
                  AppListRowArgs args;
                  args.title = QStringLiteral("ردیف");
                  args.tappable = true;
                  auto* w = new AppListRow(args);
                  QObject::connect(w, &AppListRow::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppPickerField", [](int* n) {
                  AppPickerFieldArgs args;
                  args.label = QStringLiteral("شهر");
                  auto* w = new AppPickerField(args);
                  QObject::connect(w, &AppPickerField::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppFilterBox", [](int* n) {
                  return static_cast<QWidget*>(new AppFilterBox(QStringLiteral("ثبت شده"), AppIcon::check, 3, false, [n] { ++*n; }));
                }});
  cases.append({"AppSwitch", [](int* n) {
                  auto* w = new AppSwitch(false);
                  // Each press flips the switch, off to on and back, so the two default keys have
                  // to give two changes.
                  QObject::connect(w, &AppSwitch::changed, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppSwitchTile", [](int* n) {
                  auto* w = new AppSwitchTile(QStringLiteral("فعال"), false, QStringLiteral("روشن"), QStringLiteral("خاموش"));
                  QObject::connect(w, &AppSwitchTile::changed, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  // A single choice moves with the arrows, as a row of radio buttons does.
  cases.append({"AppSegmented",
                [](int* n) {
                  // Index 0 is chosen at the start, so a count means that an arrow really moved
                  // the choice. The keys do not begin with Space, so one change is enough.
                  auto* w = new AppSegmented({{0, QStringLiteral("روز")}, {1, QStringLiteral("هفته")}, {2, QStringLiteral("ماه")}}, 0);
                  w->setMinimumWidth(240);
                  QObject::connect(w, &AppSegmented::changed, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                },
                {Qt::Key_Left, Qt::Key_Left}});
  cases.append({"AppBottomNav", [](int* n) {
                  auto* w = new AppBottomNav({{QStringLiteral("خانه"), AppIcon::home}, {QStringLiteral("رزروها"), AppIcon::calendar}}, 0);
                  w->setMinimumWidth(240);
                  QObject::connect(w, &AppBottomNav::tapped, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"AppMenuGroup", [](int* n) {
                  return static_cast<QWidget*>(
                      new AppMenuGroup(QStringLiteral("حساب"), {AppMenuItem{AppIcon::user, QStringLiteral("نمایه"), {}, std::nullopt, [n] { ++*n; }}}));
                }});
  cases.append({"AppSectionHeader", [](int* n) {
                  return static_cast<QWidget*>(new AppSectionHeader(QStringLiteral("خدمات"), QStringLiteral("همه"), [n] { ++*n; }));
                }});
  cases.append({"AppOverflowPopup",
                [](int* n) {
                  // Down and Return work together to make one choice, so this case too is held to
                  // at least one press and not to two.
                  auto* w = new AppOverflowPopup({{QStringLiteral("ویرایش"), {}}, {QStringLiteral("حذف"), {}}}, {}, nullptr, false);
                  QObject::connect(w, &AppOverflowPopup::chosen, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                },
                {Qt::Key_Down, Qt::Key_Return}});
  cases.append({"ThemeToggleButton", [&theme](int* n) {
                  auto* w = new ThemeToggleButton(theme);
                  // The press is seen through the controller's signal and not the button's.
                  // Passing w as the context drops the connection when the button is deleted; the
                  // controller lives on, and a later change would otherwise write through a
                  // dangling counter.
                  QObject::connect(&theme, &ThemeController::changed, w, [n] { ++*n; });
                  return static_cast<QWidget*>(w);
                }});
  cases.append({"Pressable", [](int* n) {
                  auto* content = new QWidget;
                  content->setMinimumSize(80, 40);
                  return static_cast<QWidget*>(new Pressable(content, [n] { ++*n; }));
                }});
  return cases;
}

// Classes that take a pointer press without being a control of their own, and why the keyboard
// needs nothing of them.
const std::map<QString, const char*>& notControls() {
  // The header check only looks up the keys, so they must be spelled as in the class declaration.
  // The texts are there for the reader.
  static const std::map<QString, const char*> reasons{
      {"AppToastCard", "a click dismisses the toast early; it goes by itself and its action is an AppButton"},
      {"ProviderBackScope", "a mouse's back button; the Back key and the header's back button do the same"},
      {"AppLineChart", "a press reads one point's value; the same figures are in the list beside the chart"},
      {"WizardTimeline", "step dots are a shortcut; the wizard's own back and next buttons reach every step"},
      {"ImageCropFrame", "dragging pans the picture; the arrow keys pan it too"},
      {"JalaliDayGrid", "the day grid: the arrows move the day and Enter chooses it (tested with the picker)"},
      {"PhotoViewer", "a click closes the photo; Escape, Enter and Space close it too (tested with the viewer)"},
  };
  return reasons;
}

// The classes in the kit's headers that report a press, or take one from the mouse.
QStringList scannedPressableClasses() {
  QStringList found;
  const QString root = QStringLiteral(BRIVEL_SOURCE_DIR);
  // Group 1 is the class name and group 2 its body. The class has to start at the left margin and
  // have a public base, so forward declarations and plain structs do not match. The lazy body ends
  // at the first "};" at the left margin; an indented one inside the class does not end it.
  const QRegularExpression klass(QStringLiteral(R"(\nclass (\w+)\s*(?:final\s*)?:\s*public[^{]*\{(.*?)\n\};)"),
                                 QRegularExpression::DotMatchesEverythingOption);
  // Looks for a signal or method declared as tapped or pressed, or for either mouse handler. A
  // class that reports its press under another name, such as changed or chosen, is found only
  // through its mouse handlers.
  const QRegularExpression press(QStringLiteral(R"(void (tapped|pressed)\(|mouseReleaseEvent|mousePressEvent)"));
  for (const char* folder : {"app/core/widgets", "app/core/motion", "app/core/presentation/widgets"}) {
    const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
    // Takes the headers directly in the folder and not those in subfolders. A folder that does not
    // exist gives an empty list and no error, which is why the caller checks that something was
    // found at all.
    for (const QString& name : dir.entryList({QStringLiteral("*.h")}, QDir::Files, QDir::Name)) {
      QFile file(dir.filePath(name));
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      for (auto it = klass.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A class is added once however many of the patterns its body holds.
        if (m.captured(2).contains(press)) found.append(m.captured(1));
      }
    }
  }
  return found;
}

// The widget Tab stops on: the control itself, else its first descendant that takes Tab.
QWidget* tabStop(QWidget* control) {
  // The policy is a set of bits: StrongFocus includes the TabFocus bit and passes, while
  // ClickFocus alone does not.
  if (control->focusPolicy() & Qt::TabFocus) return control;
  // isVisibleTo asks whether the child would show if the control did, so a part the control keeps
  // hidden is not taken for the stop.
  for (QWidget* child : control->findChildren<QWidget*>())
    if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(control)) return child;
  return nullptr;
}

class PressablesTest : public test::WidgetTest {};

// The check runs one way: each scanned class needs a case or an entry in notControls, but a case
// may name a class the scan does not pick up.
TEST_F(PressablesTest, EveryPressableClassOfTheKitHasACase) {
  QStringList cased;
  for (const PressableCase& c : pressableCases(theme_)) cased.append(QLatin1String(c.className));
  const QStringList scanned = scannedPressableClasses();
  // With an empty list the loop below would check nothing and the test would pass, so a wrong
  // source folder has to stop it here.
  ASSERT_FALSE(scanned.isEmpty()) << "the kit's headers were not found under " << BRIVEL_SOURCE_DIR;
  for (const QString& name : scanned) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(cased.contains(name) || notControls().count(name) == 1) << "a pressable class without a keyboard case";
  }
}

TEST_F(PressablesTest, TabReachesEachAndItsKeysPressIt) {
  for (const PressableCase& c : pressableCases(theme_)) {
    SCOPED_TRACE(c.className);
    int presses = 0;
    QWidget* control = show(c.make(&presses), {});
    // Something before it in the window, so Tab has to travel to reach it.
    auto* before = new QWidget(&window_);
    before->setFocusPolicy(Qt::StrongFocus);
    // A new child lies on top of its siblings, so it is moved beneath the control to leave that
    // uncovered. stackUnder works between siblings only, which relies on show having put the
    // control in window_.
    before->stackUnder(control);
    // A child added to a window already on screen stays hidden until it is shown, and a hidden
    // widget cannot take the focus.
    before->show();
    QWidget::setTabOrder(before, control);
    // focusWidget() reports a widget of the active window only; without this the setFocus below
    // would merely be remembered.
    QApplication::setActiveWindow(&window_);
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget* stop = tabStop(control);
    ASSERT_NE(stop, nullptr) << "nothing in it takes Tab";
    EXPECT_EQ(QApplication::focusWidget(), stop);
    // The expectation above does not end the test, so the focus is set again and the keys are
    // still tried when Tab went elsewhere.
    stop->setFocus(Qt::TabFocusReason);
    // The focus widget is read afresh for each key, so if one key moves the focus the next goes
    // where a user's would.
    for (const Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_GE(presses, 1);
    // An exact count catches a key that presses twice, which the check above would let through.
    if (c.keys.size() == 2 && c.keys[0] == Qt::Key_Space) { EXPECT_EQ(presses, 2) << "Space and Enter each press once"; }
    // Both go before the next case, so that its window holds no tab stop left from this one.
    delete before;
    delete control;
  }
}

// A card that paints its face and press response itself shows what the card of stacked widgets
// shows, at rest, hovered and pressed, in both appearances, and answers the pointer as it does.
TEST_F(PressablesTest, APaintedCardLooksAndAnswersAsTheStackedOne) {
  // Time moves only when the test advances it, so both cards are compared at the same instant of
  // their animations.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  window_.resize(480, 200);
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    setLight(light);
    // Here and in the arrays below, index 0 is the stacked card and index 1 the painted one, as
    // painted converts to int.
    int taps[2] = {0, 0};
    AppCard* cards[2] = {};
    for (const bool painted : {false, true}) {
      AppCardArgs args;
      args.tappable = true;
      args.painted = painted;
      // A translucent border shows what was drawn beneath it, so the comparison also covers how
      // the border is blended over the face.
      args.borderColor = AppColors::success.withOpacity(0.4);
      auto* label = new QLabel(QStringLiteral("کارت رزرو"));
      AppCard* card = cards[painted] = show(new AppCard(label, args), {160, 80});
      // The cards are 160 wide, so they span 40 to 200 and 280 to 440. With 40 more on each side
      // the compared areas are 0 to 240 and 240 to 480: they fill the window's width without
      // overlapping.
      card->move(painted ? 280 : 40, 50);
      QObject::connect(card, &AppCard::tapped, [&taps, painted] { ++taps[painted]; });
    }
    // The pointer lands on the press widget of the stacked card, on the painted card itself.
    QWidget* targets[2] = {cards[0]->findChild<Pressable*>(), cards[1]};
    ASSERT_NE(targets[0], nullptr);
    EXPECT_EQ(cards[1]->findChildren<QWidget*>().size(), 1) << "only its content: no face or press widget";
    EXPECT_EQ(cards[1]->face(), cards[1]);
    EXPECT_EQ(targets[1]->cursor().shape(), targets[0]->cursor().shape());
    EXPECT_EQ(cards[1]->focusPolicy(), cards[0]->focusPolicy());
    // Grabs the window once and compares the two areas pixel for pixel. The second is the first
    // moved by the distance between the cards, 280 - 40 = 240.
    const auto same = [&](const char* phase) {
      SCOPED_TRACE(phase);
      QApplication::processEvents();
      const QImage shown = window_.grab().toImage();
      const int reach = 40;  // the shadow's
      const QRect around = cards[0]->geometry().adjusted(-reach, -reach, reach, reach);
      EXPECT_EQ(shown.copy(around), shown.copy(around.translated(cards[1]->x() - cards[0]->x(), 0)));
    };
    same("at rest");
    const QPoint middle(80, 40);
    for (QWidget* target : targets) {
      // The enter event is sent by hand, so both cards can be hovered at once, which one real
      // pointer could not do.
      QEnterEvent enter(middle, target->mapTo(&window_, middle), target->mapToGlobal(middle));
      QApplication::sendEvent(target, &enter);
    }
    MotionClock::instance().advance(std::chrono::milliseconds(Pressable::kHoverMs));
    same("hovered");
    for (QWidget* target : targets) QTest::mousePress(target, Qt::LeftButton, {}, middle);
    // Half the time stops the shrink midway, where a difference in the easing or the scaling would
    // show.
    MotionClock::instance().advance(std::chrono::milliseconds(Pressable::kScaleMs / 2));
    EXPECT_NE(targets[1]->graphicsEffect(), nullptr) << "shrinking while pressed";
    same("pressed");
    for (QWidget* target : targets) QTest::mouseRelease(target, Qt::LeftButton, {}, middle);
    // The release comes halfway through the shrink, and a full kScaleMs leaves time to grow back.
    MotionClock::instance().advance(std::chrono::milliseconds(Pressable::kScaleMs));
    EXPECT_EQ(targets[1]->graphicsEffect(), nullptr) << "back at full size, no effect";
    same("released");
    EXPECT_EQ(taps[0], 1);
    EXPECT_EQ(taps[1], 1);
    // A release outside is no tap; a card made inert takes no press.
    for (QWidget* target : targets) {
      QTest::mousePress(target, Qt::LeftButton, {}, middle);
      QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-5, -5));
    }
    // Only equality is asked here; that the count is still 1 is checked after the clicks on the
    // inert cards.
    EXPECT_EQ(taps[1], taps[0]);
    for (AppCard* card : cards) card->setTappable(false);
    EXPECT_EQ(targets[1]->cursor().shape(), targets[0]->cursor().shape());
    for (QWidget* target : targets) QTest::mouseClick(target, Qt::LeftButton, {}, middle);
    EXPECT_EQ(taps[1], 1);
    MotionClock::instance().advance(std::chrono::milliseconds(Pressable::kHoverMs));
    same("inert");
    // The connected lambdas refer to taps, which ends with this pass, and the next appearance
    // places its cards in the same spots.
    for (AppCard* card : cards) delete card;
  }
}

}  // namespace
}  // namespace brivel
