// Detail views and settings components: the keyword icons, what shows and what takes no space,
// the width rules, and the states of the save bar, the header and the picture tile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/motion/pressable.h"
#include "app/core/platform/activity.h"
#include "app/core/motion/reveal.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/settings_body.h"
#include "app/core/widgets/settings_fields.h"
#include "app/core/widgets/settings_header.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/core/widgets/settings_save_bar.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/widgets/widget_test_support.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::WidgetTest;

// Checks detail and settings widgets in two ways: those whose text, badge or flags are enough are
// built on the stack and read through accessors, while those whose geometry, focus or clicks
// matter go through the fixture's show() at a set size. settleDetails then runs the event loop
// three times, so layout work that posts further events is done before positions are read.
// Callbacks count into local integers, which is how an inert control is told from a live one. The
// media picker tests use the back-end fixture instead, with pictures put in its file store.
void settleDetails() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A label gets the icon of the first group that has a keyword inside it, so the order of the
// groups is part of the behaviour and moving one can change icons elsewhere.
TEST(DetailIconFor, FirstKeywordGroupInOrderWins) {
  struct Case {
    const char16_t* label;
    std::optional<AppIcon> icon;
  };
  // Labels without a keyword give nullopt and not a default icon; a detail row relies on that to
  // draw its dot instead.
  const Case cases[] = {
      {u"مبلغ نهایی فاکتور", AppIcon::banknote},
      {u"جمع قیمت پکیج\u200cها", AppIcon::banknote},
      {u"شماره\u200cی مجوز", AppIcon::phone},
      // "زمان" inside "همزمان": the time group comes before the pet group.
      {u"حداکثر حیوان همزمان", AppIcon::history},
      {u"توضیحات", AppIcon::notePad},
      {u"نام", AppIcon::user},
      {u"نشانی", AppIcon::mapPin},
      {u"تاریخ تولد", AppIcon::calendar},
      {u"میکروچیپ", AppIcon::qrCode},
      {u"کد تخفیف", AppIcon::percent},
      {u"وضعیت تسویه", AppIcon::clipboard},
      {u"سال تأسیس یا سابقه", std::nullopt},
      {u"معرفی کوتاه", std::nullopt},
      {u"قوانین", std::nullopt},
      {u"وبسایت", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detailIconFor(QString::fromUtf16(c.label)), c.icon) << QString::fromUtf16(c.label).toStdString();
}

class DetailViewTest : public WidgetTest {};

TEST_F(DetailViewTest, DetailRowTakesNoSpaceWithoutAValueAndMarksLabelsWithoutAnIcon) {
  // A value of nothing but spaces counts as no value.
  AppDetailRow blank({.label = QStringLiteral("نام"), .value = QStringLiteral("  ")});
  EXPECT_TRUE(blank.isEmptyRow());
  EXPECT_TRUE(blank.isHidden());
  // Either a zero height hint or a zero maximum height is enough to take no space; the check fails
  // just when both are positive.
  EXPECT_EQ(blank.sizeHint().height() > 0 && blank.maximumHeight() > 0, false);

  // The row becomes the view's parent and deletes it, so the view has to come from the heap. A
  // view alone makes the row non-empty, even with a null value.
  auto* view = new QWidget;
  AppDetailRow withView({.label = QStringLiteral("تلفن"), .value = QString(), .valueView = view});
  EXPECT_FALSE(withView.isEmptyRow());
  EXPECT_EQ(view->parentWidget(), &withView);

  // This label matches no keyword, so the row shows a dot, tinted by a colour derived from the
  // label text.
  AppDetailRow rules({.label = QStringLiteral("قوانین"), .value = QStringLiteral("بدون حیوان بیمار")});
  EXPECT_EQ(rules.shownIcon(), std::nullopt);
  EXPECT_EQ(rules.tint(), AppColors::tintFor(QStringLiteral("قوانین")));
  EXPECT_NE(rules.findChild<QWidget*>(QStringLiteral("detailRowDot")), nullptr);

  // Emphasis changes two things: the text goes from 11 to 12 pixels, and the colour becomes the
  // brand colour if the row names none.
  AppDetailRow total({.label = QStringLiteral("مبلغ"), .value = QStringLiteral("۱۲۰٬۰۰۰"), .emphasized = true});
  EXPECT_EQ(total.valueText()->textStyle().pixelSize, 12);
  EXPECT_EQ(*total.valueText()->textStyle().color, AppColors::brand);
  // An explicit colour wins over the brand colour that emphasis would set. Designated initializers
  // have to follow the field order of the struct, and fields left out keep their defaults.
  AppDetailRow owed({.label = QStringLiteral("مبلغ"), .value = QStringLiteral("۱۲۰٬۰۰۰"), .color = AppColors::danger,
                     .emphasized = true});
  EXPECT_EQ(*owed.valueText()->textStyle().color, AppColors::danger);
  // When the label does have an icon, the tint comes from that icon and not from the label text.
  AppDetailRow plain({.label = QStringLiteral("نژاد"), .value = QStringLiteral("پرشین")});
  EXPECT_EQ(plain.valueText()->textStyle().pixelSize, 11);
  EXPECT_EQ(plain.tint(), AppIconBox::tintFor(AppIcon::tag));
}

TEST_F(DetailViewTest, DetailHeaderLeavesOutWhatItIsNotGivenAndClosesOnlyWithAnAction) {
  AppDetailHeader bare({.icon = AppIcon::calendar, .title = QStringLiteral("رزرو"), .color = AppColors::info});
  EXPECT_FALSE(bare.showsSubtitle());
  EXPECT_EQ(bare.badge(), nullptr);
  // Without onClose the button is inactive but still visible, so the header keeps the same layout
  // with and without an action.
  EXPECT_FALSE(bare.closeButton()->isActive());
  EXPECT_TRUE(bare.closeButton()->isVisibleTo(&bare));

  int closed = 0;
  auto* header = show(new AppDetailHeader({.icon = AppIcon::calendar,
                                           .title = QStringLiteral("رزرو"),
                                           .subtitle = QStringLiteral("امروز"),
                                           .status = QStringLiteral("تأیید شده"),
                                           .color = AppColors::success,
                                           .onClose = [&] { ++closed; }}),
                      QSize(400, 60));
  EXPECT_TRUE(header->showsSubtitle());
  ASSERT_NE(header->badge(), nullptr);
  // The status badge takes the header's own colour; there is no separate one for it.
  EXPECT_EQ(header->badge()->color(), AppColors::success);
  QTest::mouseClick(header->closeButton(), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
}

TEST_F(DetailViewTest, MoneyTileAddsTheUnitOnlyWhenThereIsOne) {
  // An empty unit adds no trailing space.
  EXPECT_EQ(AppMoneyTile::amountText(QStringLiteral("۵۰۰"), QString()), QStringLiteral("۵۰۰"));
  EXPECT_EQ(AppMoneyTile::amountText(QStringLiteral("۵۰۰"), QStringLiteral("تومان")), QStringLiteral("۵۰۰ تومان"));
  AppMoneyTile tile(QStringLiteral("پرداختی"), QStringLiteral("۵۰۰"), AppColors::success, QStringLiteral("تومان"));
  // The new amount replaces the number alone; the unit given to the constructor is kept and joined
  // again.
  tile.setAmount(QStringLiteral("۶۰۰"));
  EXPECT_EQ(tile.amountText(), QStringLiteral("۶۰۰ تومان"));
}

TEST_F(DetailViewTest, InfoChipCutsALongLabelAndKeepsItsIcon) {
  // 110 pixels are far too few for this label, so the layout has to choose what gives way.
  auto* chip = show(new AppInfoChip(AppIcon::clock, QStringLiteral("یک برچسب بسیار طولانی که در جای کوچک جا نمی‌شود"),
                                    AppColors::info),
                    QSize(110, 24));
  // The icon keeps its whole place, beside the cut label and inside the chip.
  EXPECT_EQ(chip->iconRect().size(), QSize(13, 13));
  EXPECT_TRUE(chip->rect().contains(chip->iconRect()));
  EXPECT_FALSE(chip->labelText()->geometry().intersects(chip->iconRect()));
  // A width below the size hint shows that the label itself was narrowed, not that it runs out of
  // the chip.
  EXPECT_LT(chip->labelText()->width(), chip->labelText()->sizeHint().width());
}

TEST_F(DetailViewTest, NoticeWithNothingButItsIconShowsOnlyTheTile) {
  AppNotice notice(AppIcon::alert, AppColors::warning);
  // The text widgets are not created at all, so no blank label can take up space beside the tile.
  EXPECT_TRUE(notice.findChildren<AppText*>().isEmpty());
  EXPECT_EQ(notice.findChildren<AppIconBox*>().size(), 1);
  EXPECT_EQ(notice.action(), nullptr);
}

TEST_F(DetailViewTest, FilterBoxTextsContrastWithItsFillAndItsLabelStopsAtTwoLines) {
  // Pick an icon whose palette colour is light in the light appearance.
  setLight(true);
  // The scan ends at switchUser, so an icon added after it in the enum would not be tried. The
  // icon is searched for rather than named, which keeps the check valid when palette colours
  // change.
  std::optional<AppIcon> lightIcon;
  for (int i = 0; i <= int(AppIcon::switchUser) && !lightIcon; ++i)
    if (!isEstimatedDark(AppIconBox::tintFor(AppIcon(i)).light())) lightIcon = AppIcon(i);
  if (lightIcon) {
    AppFilterBox box(QStringLiteral("همه"), *lightIcon, 4, true, {});
    // A selected box is filled with the icon's tint, and on a light fill the text turns to this
    // dark brown.
    EXPECT_EQ(box.foreground().resolved(), QColor(0x2B, 0x12, 0x04));
  }
  AppFilterBox unselected(QStringLiteral("همه"), AppIcon::calendar, 4, false, {});
  // Without selection the text takes the icon's tint itself.
  EXPECT_EQ(unselected.foreground(), AppIconBox::tintFor(AppIcon::calendar));
  // The other side of the contrast rule: a dark fill gets white text.
  EXPECT_EQ(AppFilterBox::contrastOn(AdaptiveColor::fixed(0xFF102030)).resolved(), QColor(Qt::white));

  auto* tall = show(new AppFilterBox(QStringLiteral("رزروهای لغوشده توسط مشتری در هفتهٔ گذشته و ماه پیش"),
                                     AppIcon::calendar, 12, false, {}),
                    QSize(86, 92));
  // The line height is read from the label's own font, so the two-line limit is checked for
  // whichever font is installed.
  const int line = QFontMetrics(tall->labelText()->textStyle().font()).lineSpacing();
  // 16 of the 86 pixels are side padding, which leaves 70 for the text. The label needs more than
  // two lines at that width, so a height of exactly two shows the limit at work.
  EXPECT_EQ(tall->labelText()->heightForWidth(86 - 16), 2 * line);
  EXPECT_EQ(tall->countText()->text(), QStringLiteral("۱۲"));
}

class SettingsTest : public WidgetTest {};

TEST_F(SettingsTest, FieldsGoTwoToALineFromSevenHundredPixels) {
  // From 700 pixels a line holds two fields with a gap of 16: (700 - 16) / 2 = 342 and (1000 - 16)
  // / 2 = 492. One pixel less, at 699, a field takes the whole width.
  const std::pair<int, int> cases[] = {{700, 342}, {699, 699}, {1000, 492}};
  for (auto [width, field] : cases) EXPECT_EQ(SettingsFields::fieldWidth(width), field) << width;

  QList<QWidget*> fields;
  for (int i = 0; i < 3; ++i) {
    auto* f = new QWidget;
    f->setFixedHeight(48);
    fields << f;
  }
  auto* box = show(new SettingsFields(fields), QSize(700, 200));
  settleDetails();
  // The layout runs right to left, so the first field starts at 342 + 16 = 358 and the second at
  // 0.
  EXPECT_EQ(fields[0]->geometry(), QRect(358, 0, 342, 48));  // the start side is on the right
  EXPECT_EQ(fields[1]->geometry(), QRect(0, 0, 342, 48));
  // The third field begins a new line below the first two, at 48 + 16 = 64.
  EXPECT_EQ(fields[2]->geometry().top(), 48 + 16);
  // Two lines need 48 + 16 + 48 = 112 pixels; one pixel narrower, three lines need 144 + 32 = 176.
  EXPECT_EQ(box->heightForWidth(700), 48 + 16 + 48);
  EXPECT_EQ(box->heightForWidth(699), 3 * 48 + 2 * 16);
}

TEST_F(SettingsTest, SaveBarStacksBelowFiveHundredSixtyAndIsInertWhileBusy) {
  // 560 is the smallest width that still gives a row.
  auto* bar = show(new SettingsSaveBar(false, [] {}, [] {}, QStringLiteral("ثبت تغییرات کلینیک")), QSize(560, 120));
  settleDetails();
  EXPECT_TRUE(bar->isRow());
  // Save takes what the switch button, as wide as its content, leaves; it sits at the start side.
  EXPECT_EQ(bar->switchButton()->width(), bar->switchButton()->sizeHint().width());
  // 32 pixels are the side padding and 12 the gap between the buttons, so the two widths have to
  // add up to the remaining 516.
  EXPECT_EQ(bar->saveButton()->width() + 12 + bar->switchButton()->width(), 560 - 32);
  // The start side is on the right, hence the larger x for the save button.
  EXPECT_GT(bar->saveButton()->x(), bar->switchButton()->x());
  // One pixel under the limit the buttons stack, with save on top and both equally wide.
  bar->resize(559, 200);
  settleDetails();
  EXPECT_FALSE(bar->isRow());
  EXPECT_GT(bar->switchButton()->y(), bar->saveButton()->y());
  EXPECT_EQ(bar->switchButton()->width(), bar->saveButton()->width());

  int saves = 0;
  int switches = 0;
  auto* busy = show(new SettingsSaveBar(true, [&] { ++saves; }, [&] { ++switches; }, QStringLiteral("ثبت")), QSize(600, 120));
  EXPECT_TRUE(busy->saveButton()->isLoading());
  EXPECT_EQ(busy->saveButton()->label(), QStringLiteral("در حال ذخیره…"));
  EXPECT_FALSE(busy->saveButton()->isActive());
  EXPECT_FALSE(busy->switchButton()->isActive());
  EXPECT_TRUE(busy->switchButton()->isVisible());
  // Emitting the signal directly goes past the button's own check for being active, so this shows
  // that the bar also ignores a press while busy.
  Q_EMIT busy->saveButton()->pressed();
  Q_EMIT busy->switchButton()->pressed();
  EXPECT_EQ(saves + switches, 0);
}

TEST_F(SettingsTest, HeaderShowsTheSupportNoteOnlyWhileWaitingForApproval) {
  struct Case {
    bool approved;
    const char16_t* note;
    bool notice;
  };
  // An approved account hides even a real note, and a note of spaces counts as none. The third
  // note has spaces around it and still shows, because it has text between them.
  const Case cases[] = {{true, u"مدارک ناقص است", false}, {false, u"   ", false}, {false, u"  مدارک ناقص است ", true}};
  for (const Case& c : cases) {
    SettingsHeader header({.title = QStringLiteral("تنظیمات"), .approved = c.approved, .supportNote = QString::fromUtf16(c.note)});
    EXPECT_EQ(header.notice() != nullptr, c.notice) << c.approved;
    EXPECT_EQ(header.badge()->label(), c.approved ? QStringLiteral("تأیید شده") : QStringLiteral("در انتظار بررسی"));
    // No onRefresh was given, so the button is not created, rather than being shown inactive.
    EXPECT_EQ(header.refreshButton(), nullptr);
  }
  SettingsHeader withRefresh({.title = QStringLiteral("تنظیمات"), .onRefresh = [] {}});
  EXPECT_NE(withRefresh.refreshButton(), nullptr);
}

TEST_F(SettingsTest, BodyRevealsEverySectionAndKeepsClearOfTheChrome) {
  QList<QWidget*> sections;
  for (int i = 0; i < 10; ++i) {
    auto* s = new QWidget;
    s->setFixedHeight(30);
    sections << s;
  }
  // The co_return makes the empty lambda a coroutine, which the refresh callback has to be.
  // Passing one is what makes canRefresh() true.
  auto* body = show(new SettingsBody(sections, []() -> QCoro::Task<void> { co_return; }), QSize(400, 600));
  // The last of ten sections is checked, so a reveal limited to the first few would fail here. The
  // section sits in a holder inside the Reveal, which is why the parent is taken twice.
  EXPECT_NE(qobject_cast<Reveal*>(sections[9]->parentWidget()->parentWidget()), nullptr);
  EXPECT_EQ(body->listPadding(), QMargins(0, 16, 0, 32));
  EXPECT_TRUE(body->canRefresh());
}

// Only the constructors set these; a page that reloaded had to build them again.
TEST_F(SettingsTest, ASettingsPageUpdatesItsBarAndHeaderInPlace) {
  int saves = 0;
  auto* bar = show(new SettingsSaveBar(false, [&] { ++saves; }, [] {}, QStringLiteral("ثبت")), QSize(600, 120));
  // While busy, the label is swapped for the saving text; the bar has to remember its own label to
  // put it back afterwards.
  bar->setBusy(true);
  EXPECT_TRUE(bar->saveButton()->isLoading());
  EXPECT_EQ(bar->saveButton()->label(), QStringLiteral("در حال ذخیره…"));
  EXPECT_FALSE(bar->switchButton()->isActive());
  // Sent straight from the signal, past the button's inactive state, so the bar's own busy check
  // is what keeps the count at 0.
  Q_EMIT bar->saveButton()->pressed();
  EXPECT_EQ(saves, 0);
  bar->setBusy(false);
  EXPECT_EQ(bar->saveButton()->label(), QStringLiteral("ثبت"));
  EXPECT_TRUE(bar->switchButton()->isActive());
  Q_EMIT bar->saveButton()->pressed();
  // Exactly 1 shows that the callback survived the busy period and was not connected a second time
  // by setBusy.
  EXPECT_EQ(saves, 1);

  SettingsHeader header({.title = QStringLiteral("تنظیمات"), .approved = true});
  EXPECT_EQ(header.notice(), nullptr);
  // The badge and the note change together: leaving approval turns the badge to the waiting text
  // in the warning colour and creates the notice.
  header.setApproval(false, QStringLiteral("مدارک ناقص است"));
  EXPECT_EQ(header.badge()->label(), QStringLiteral("در انتظار بررسی"));
  EXPECT_EQ(header.badge()->color(), AppColors::warning);
  ASSERT_NE(header.notice(), nullptr);
  // The guarded pointer tells a destroyed notice from one that the header merely stopped
  // returning.
  const QPointer<AppNotice> note = header.notice();
  // The same note is passed again, so it is the approval alone that removes the notice.
  header.setApproval(true, QStringLiteral("مدارک ناقص است"));
  EXPECT_EQ(header.badge()->label(), QStringLiteral("تأیید شده"));
  EXPECT_EQ(header.badge()->color(), AppColors::success);
  EXPECT_EQ(header.notice(), nullptr);
  EXPECT_TRUE(note.isNull());
}

// The press surfaces took the mouse only; the kit's buttons also take Space and Enter and show
// the focus ring.
TEST_F(SettingsTest, PressSurfacesWorkFromTheKeyboardAndShowTheFocusRing) {
  int taps = 0;
  auto* header = new SettingsHeader({.title = QStringLiteral("تنظیمات"), .onRefresh = [&] { ++taps; }});
  auto* detail = new AppDetailHeader({.title = QStringLiteral("رزرو"), .color = AppColors::info, .onClose = [&] { ++taps; }});
  auto* tile = new AppFilterBox(QStringLiteral("همه"), AppIcon::box, 3, false, [&] { ++taps; });
  auto* picker = new SettingsMediaPicker({.title = QStringLiteral("لوگو"), .onPick = [&] { ++taps; }});
  auto* section = new AppSectionHeader(QStringLiteral("رزروها"), QStringLiteral("مشاهده همه"), [&] { ++taps; });
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  // The column's layout takes the widgets as children, so the column owns them from here on.
  for (QWidget* w : QList<QWidget*>{header, detail, tile, picker, section}) layout->addWidget(w);
  show(column, QSize(460, 900));
  // Keyboard focus goes to widgets of the active window, so the window has to be made active
  // before setFocus can have its full effect.
  QApplication::setActiveWindow(&window_);
  settleDetails();
  // The detail header's close button comes first here although the settings header is first in the
  // column. The order has to match names below, which is read by the same index.
  const QList<Pressable*> surfaces{detail->closeButton(), header->refreshButton(), tile->findChild<Pressable*>(), picker->pressable(),
                                   section->findChild<Pressable*>()};
  // The callbacks share one counter, and each surface adds two taps, one for Space and one for
  // Return. The running total therefore also catches a key that fires twice or reaches another
  // surface.
  int expected = 0;
  const char* names[] = {"detail close", "settings refresh", "filter tile", "media tile", "section action"};
  int index = 0;
  for (Pressable* surface : surfaces) {
    const char* name = names[index++];
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->focusPolicy(), Qt::StrongFocus);
    // The Tab reason makes this count as focus from the keyboard, the case in which the ring is
    // expected.
    surface->setFocus(Qt::TabFocusReason);
    settleDetails();
    // The ring is a sibling of the surface and not its child, so it is looked up among the direct
    // children of the parent.
    auto* ring = surface->parentWidget()->findChild<FocusRing*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
    bool showing = false;
    // Surfaces with the same parent can have several rings there, so one that is showing is
    // enough.
    for (auto* r : surface->parentWidget()->findChildren<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) showing = showing || r->isShowing();
    EXPECT_NE(ring, nullptr) << name;
    EXPECT_TRUE(showing) << "no focus ring on the " << name;
    QTest::keyClick(surface, Qt::Key_Space);
    QTest::keyClick(surface, Qt::Key_Return);
    expected += 2;
    EXPECT_EQ(taps, expected) << name;
  }
  // Tab reaches the tile from the header's refresh button, and nothing of the tile twice.
  header->refreshButton()->setFocus(Qt::TabFocusReason);
  // The key goes to whichever widget has focus at the time, so the chain is followed as a user
  // would. One Tab per step means that an extra stop inside a widget would make the next
  // comparison fail.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), detail->closeButton());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tile->findChild<Pressable*>());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), picker->pressable());

  // An inert surface is no stop.
  picker->setBusy(true);
  // NoFocus takes the busy tile out of the Tab chain, rather than leaving a stop that ignores its
  // keys.
  EXPECT_EQ(picker->pressable()->focusPolicy(), Qt::NoFocus);
}

// Uses the back-end fixture rather than the widget one, because a tile given an address loads its
// picture from the file host.
class MediaPickerTest : public test::BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // The motion clock is one instance for the whole process, so TearDown sets it back to Live;
    // otherwise tests that run later would also get instant motion.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
  }
  void TearDown() override { MotionClock::instance().setMode(MotionClock::Mode::Live); }
};

// Makes a plain red picture as encoded PNG bytes. The tests tell pictures apart by size alone, so
// they give the ones they compare different sizes.
QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(MediaPickerTest, TileStatesFollowThePictureAndTheUpload) {
  int picks = 0;
  // A null address with no bytes is no picture: the badge offers to add one and the tile can be
  // pressed.
  SettingsMediaPicker none({.title = QStringLiteral("تصویر پروفایل"), .hint = QStringLiteral("پیشنهاد: مربع"),
                            .imageUrl = QString(), .onPick = [&] { ++picks; }});
  EXPECT_FALSE(none.hasPicture());
  EXPECT_EQ(none.badge()->label(), QStringLiteral("افزودن"));
  EXPECT_TRUE(none.previewImage().isNull());
  EXPECT_TRUE(none.pressable()->isActive());

  // Bytes are decoded during construction, so the preview has its size at once, without a wait.
  // The badge now offers a change instead of an addition.
  SettingsMediaPicker picked({.title = QStringLiteral("کاور"), .imageBytes = pngOf({32, 18})});
  EXPECT_EQ(picked.badge()->label(), QStringLiteral("تغییر"));
  EXPECT_EQ(picked.previewImage().size(), QSize(32, 18));

  // Busy wins over the rest: despite a picture, a hint and a callback, the badge is gone, the hint
  // gives way to the upload text and the tile can't be pressed.
  SettingsMediaPicker busy({.title = QStringLiteral("کاور"), .hint = QStringLiteral("پیشنهاد: 16:9"),
                            .imageBytes = pngOf({8, 8}), .busy = true, .onPick = [&] { ++picks; }});
  EXPECT_EQ(busy.badge(), nullptr);
  EXPECT_EQ(busy.hintText()->text(), QStringLiteral("در حال بارگذاری…"));
  EXPECT_FALSE(busy.pressable()->isActive());
  EXPECT_NE(busy.findChild<AppSpinner*>(), nullptr);
}

TEST_F(MediaPickerTest, ATileUpdatesItsUploadAndPictureInPlace) {
  int picks = 0;
  SettingsMediaPicker tile({.title = QStringLiteral("کاور"), .hint = QStringLiteral("پیشنهاد: 16:9"), .onPick = [&] { ++picks; }});
  EXPECT_EQ(tile.badge()->label(), QStringLiteral("افزودن"));
  tile.setBusy(true);
  EXPECT_EQ(tile.badge(), nullptr);
  EXPECT_EQ(tile.hintText()->text(), QStringLiteral("در حال بارگذاری…"));
  EXPECT_FALSE(tile.pressable()->isActive());
  // isVisibleTo is used because the tile itself is not on screen.
  EXPECT_TRUE(tile.findChild<AppSpinner*>()->isVisibleTo(&tile));
  tile.setBusy(false);
  tile.setPicture(pngOf({24, 12}), std::nullopt);
  EXPECT_EQ(tile.badge()->label(), QStringLiteral("تغییر"));
  EXPECT_EQ(tile.previewImage().size(), QSize(24, 12));
  // The upload text replaced the hint just for the time of the upload, and the original hint is
  // back.
  EXPECT_EQ(tile.hintText()->text(), QStringLiteral("پیشنهاد: 16:9"));
  // The spinner is still found after the upload; it is hidden, not deleted.
  EXPECT_FALSE(tile.findChild<AppSpinner*>()->isVisibleTo(&tile));
  EXPECT_TRUE(tile.pressable()->isActive());

  // A stored picture that arrives after the tile was given another is dropped.
  backend().files().put(QStringLiteral("uploads/late.png"), pngOf({40, 40}));
  // Holds the file's answer for 150 ms, so that the second setPicture below surely comes before
  // it.
  backend::FaultRule slow;
  slow.path = QStringLiteral("/StaticFile/uploads/late.png");
  slow.origin = backend::Origin::File;
  slow.delayMs = 150;
  backend().addFault(slow);
  // Starts a load of the 40 x 40 picture; the next line replaces it with 8 x 8 bytes while the
  // request is still open.
  tile.setPicture(std::nullopt, file(QStringLiteral("/StaticFile/uploads/late.png")).toString());
  tile.setPicture(pngOf({8, 8}), std::nullopt);
  // Waits until the late answer has come in. Checked earlier, the size would be 8 x 8 even if a
  // stale answer could still overwrite it.
  ASSERT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
  QApplication::processEvents();
  EXPECT_EQ(tile.previewImage().size(), QSize(8, 8));
}

TEST_F(MediaPickerTest, StoredPictureLoadsFromTheFileHostAndAMissingOneLeavesThePlaceholder) {
  // The store's key has no /StaticFile prefix, while the address that a tile loads does.
  backend().files().put(QStringLiteral("uploads/logo.png"), pngOf({40, 40}));
  SettingsMediaPicker stored({.title = QStringLiteral("لوگو"), .imageUrl = file(QStringLiteral("/StaticFile/uploads/logo.png")).toString()});
  // The load is asynchronous, so a spy made right after the constructor still catches the signal.
  QSignalSpy settled(&stored, &SettingsMediaPicker::previewSettled);
  ASSERT_TRUE(settled.wait(5000));
  EXPECT_EQ(stored.previewImage().size(), QSize(40, 40));

  SettingsMediaPicker missing({.title = QStringLiteral("لوگو"), .imageUrl = file(QStringLiteral("/StaticFile/uploads/none.png")).toString()});
  QSignalSpy failed(&missing, &SettingsMediaPicker::previewSettled);
  // previewSettled is sent for a failed load too, so waiting on it works for both outcomes; 5000
  // ms is just the upper limit.
  ASSERT_TRUE(failed.wait(5000));
  EXPECT_TRUE(missing.previewImage().isNull());
  // Still a picture as far as the footer goes.
  EXPECT_EQ(missing.badge()->label(), QStringLiteral("تغییر"));
}

}  // namespace
}  // namespace brivel
