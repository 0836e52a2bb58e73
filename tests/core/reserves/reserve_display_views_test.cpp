// The reserve display kit's views on the offscreen platform: width rules, the detail body's
// boxes for the cases its callers hand it, pet sections full and sparse, the money forms on the
// cards and payment section, dialling, the size and zone editors, the staff pieces, the result
// fields and the time picker.
#include "app/core/reserves/presentation/display/reserve_detail_body.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/core/utils/qt_print.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/reserve_display_layout.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_packages_section.h"
#include "app/core/reserves/presentation/display/reserve_workspace.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/reserves/presentation/display/staff_pieces.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::tap;

// The label and value of every row a view draws (rows with a blank value draw nothing).
QList<std::pair<QString, QString>> drawnRows(const QWidget* view) {
  // findChildren walks the whole subtree, so rows inside nested boxes and sections are collected
  // too; a test that wants one section's rows has to pass that section and not the body around it.
  QList<std::pair<QString, QString>> rows;
  for (const AppDetailRow* row : view->findChildren<AppDetailRow*>()) {
    if (row->isEmptyRow()) continue;
    // Only direct children are read, so the first text is the row's own label and a text nested
    // inside a value widget cannot be taken for it. A row with no text child or no value text
    // still gives a pair, with an empty string in that place.
    const QList<AppText*> texts = row->findChildren<AppText*>(Qt::FindDirectChildrenOnly);
    rows.append({texts.isEmpty() ? QString() : texts.first()->text(), row->valueText() ? row->valueText()->text() : QString()});
  }
  return rows;
}
// Gives the value of the first row with this label. When no row matches, the marker text comes
// back instead of an empty string, so an expectation can tell a row that was left out from one
// that was drawn.
QString rowValue(const QWidget* view, const QString& label) {
  for (const auto& [l, v] : drawnRows(view))
    if (l == label) return v;
  return QStringLiteral("<absent>");
}
// Finds section titles by object name, so a rename of that name in the views makes this return an
// empty list and the tests that look for a title fail.
QStringList sectionTitles(const QWidget* view) {
  QStringList titles;
  for (const AppText* t : view->findChildren<AppText*>(QStringLiteral("detailSectionTitle"))) titles << t->text();
  return titles;
}

// Fills the kind, breed and weight but leaves the microchip, illness, medicine and neutering
// fields at their defaults. The tests below count on those gaps to read the fallback texts. An id
// of 0 stands for a pet without an id.
CompanionReservationPet fullPet(qint64 id, const QString& name) {
  CompanionReservationPet pet;
  pet.id = id;
  pet.name = name;
  pet.kindName = QStringLiteral("سگ");
  pet.breedName = QStringLiteral("پودل");
  pet.weight = QStringLiteral("4.5");
  return pet;
}

// Pins the width arithmetic without building a widget, so a failure here points to the rules and
// not to a layout pass.
TEST(ReserveDisplayLayout, WidthRulesOfHeroSummaryAndWorkspace) {
  struct Hero {
    int width, count, each;
  } const heroes[] = {{700, 1, 700}, {700, 3, 344}, {560, 2, 274}, {500, 3, 390}};
  // The numbers fit two pictures side by side with a gap of 12: (700 - 12) / 2 = 344 and (560 -
  // 12) / 2 = 274. A single picture takes the full 700. At 500 the pictures are 390 each, 78% of
  // the width, so two no longer fit and part of the next one shows.
  for (const Hero& h : heroes) EXPECT_EQ(reserveHeroPictureWidth(h.width, h.count), h.each) << h.width << "/" << h.count;
  struct Summary {
    int width, columns;
    double tile;
  } const summaries[] = {{500, 2, 244}, {1400, 6, 1340.0 / 6}, {300, 2, 144}, {2000, 6, 1940.0 / 6}};
  // The same gap of 12 explains the tiles: (500 - 12) / 2 = 244 with two columns, and (1400 - 5 *
  // 12) / 6 = 1340 / 6 with six. The ends are covered as well: 300 still has two columns, and 2000
  // has no more than six.
  for (const Summary& s : summaries) {
    EXPECT_EQ(reserveSummaryColumns(s.width), s.columns) << s.width;
    // Tile widths are kept as fractions, 1340 / 6 being about 223.33, so this compares doubles
    // where the hero widths above are whole numbers.
    EXPECT_DOUBLE_EQ(reserveSummaryTileWidth(s.width), s.tile) << s.width;
  }
  // One primary and three others: a full-width row, then two rows of halves, the last with one.
  const QList<ReserveActionRow> rows = reserveActionRows({{true}, {false}, {false}, {false}});
  // An assertion that stops the test, because the lines after it index three rows.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].fullWidth);
  // A row holds positions in the list that was passed in, not copies of the actions. The primary
  // is position 0, so the halves start at 1, and an empty list of actions gives no rows at all.
  EXPECT_EQ(rows[1].actions, (QList<int>{1, 2}));
  EXPECT_EQ(rows[2].actions, (QList<int>{3}));
  EXPECT_TRUE(reserveActionRows({}).isEmpty());
  // 1280 opens as a dialog and 800 as a sheet that takes 94% of the height. The exact width where
  // one turns into the other is not pinned here.
  EXPECT_TRUE(reserveWorkspaceContainer(1280).dialog);
  EXPECT_FALSE(reserveWorkspaceContainer(800).dialog);
  EXPECT_DOUBLE_EQ(reserveWorkspaceContainer(800).sheetArgs.heightFraction, 0.94);
}

TEST(ReserveDisplayLayout, WorkspaceColumnsFollowItsWidthAndSummaryTilesTheirs) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  ReserveWorkspaceArgs args;
  // The section widgets are made without a parent and handed over through the args, which are then
  // moved into the workspace; args must not be read after that.
  args.appointment = {new QWidget};
  args.people = {new QWidget};
  args.billing = {new QWidget};
  // The three actions cover the three looks checked further down: the fourth field marks the
  // primary, the fifth the destructive one, and the last action has an empty callback.
  args.actions = {{QStringLiteral("تکمیل"), [] {}, AppIcon::check, true},
                  {QStringLiteral("لغو"), [] {}, AppIcon::close, false, true},
                  {QStringLiteral("چت"), {}}};
  auto* workspace = new ReserveWorkspace(std::move(args), &window);
  // The workspace sits in no layout, so nothing else sets its size and the test can move it across
  // the width limit by hand.
  workspace->resize(1280, 720);
  window.show();
  // Layout runs from posted events. Without this pass, here and after each resize below, the
  // positions read next would be those from before the change.
  QApplication::processEvents();
  EXPECT_TRUE(workspace->isWide());
  // Wide: the people section stands beside the appointment, at its height.
  EXPECT_EQ(workspace->section(0)->mapTo(workspace, QPoint(0, 0)).y(), workspace->section(1)->mapTo(workspace, QPoint(0, 0)).y());
  // The same workspace is made narrower instead of building a second one, so this also proves that
  // the sections are rearranged on a live resize: the appointment must now end up above the people
  // section.
  workspace->resize(800, 720);
  QApplication::processEvents();
  EXPECT_FALSE(workspace->isWide());
  EXPECT_LT(workspace->section(0)->mapTo(workspace, QPoint(0, 0)).y(), workspace->section(1)->mapTo(workspace, QPoint(0, 0)).y());
  const QList<AppButton*> buttons = workspace->actionButtons();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0]->variant(), AppButtonVariant::primary);
  EXPECT_EQ(buttons[1]->variant(), AppButtonVariant::destructiveSecondary);
  EXPECT_FALSE(buttons[2]->isEnabled());  // no action: disabled
  // The primary fills its row while the others share one, so it must be more than one and a half
  // times as wide as a half. The margin leaves room for the gap without pinning exact pixels.
  EXPECT_GT(buttons[0]->width(), buttons[1]->width() * 3 / 2);

  auto* summary = ReserveDashboardSummary::reservation(false, QDateTime(QDate(2024, 7, 2), QTime(9, 5)), QDateTime(QDate(2024, 7, 2), QTime(9, 5)),
                                                       QStringLiteral("نامشخص"), QStringLiteral("مریم"), 200000, QString(), 450000);
  // setParent hides a widget, even in a window that is already on the screen, so the show() after
  // it is needed before the tiles are laid out and measured.
  summary->setParent(&window);
  summary->resize(500, 400);
  summary->show();
  QApplication::processEvents();
  EXPECT_EQ(summary->columns(), 2);
  // This is the 244 of the layout rule above, (500 - 12) / 2, now read from a real tile, so it
  // ties the widget to the function.
  EXPECT_EQ(summary->tileViews().first()->width(), 244);
  summary->resize(1400, 400);
  QApplication::processEvents();
  EXPECT_EQ(summary->columns(), 6);
}

TEST(ReserveDisplayCards, SummaryTilesReadTheirHints) {
  // A fixed start of 09:05 keeps the hints independent of the day the test runs; each end time
  // below is worked out from it.
  const QDateTime start(QDate(2024, 7, 2), QTime(9, 5));
  QList<ReserveDashboardTile> tiles = reserveSummaryTiles(false, start, start, QStringLiteral("نامشخص"), QStringLiteral("مریم"), 1234567.5, QString(), 0);
  EXPECT_EQ(tiles[0].hint, QStringLiteral("09:05"));  // an end equal to the start: the start alone
  // A place text that is not recognised is treated like a visit at the centre: the hint says the
  // customer comes there.
  EXPECT_EQ(tiles[1].hint, QStringLiteral("مشتری به مرکز مراجعه می\u200cکند"));
  EXPECT_EQ(tiles[2].value, QStringLiteral("نام ثبت نشده"));
  // The amount 1234567.5 is rounded to a whole 1,234,568 and written with Persian digits and
  // separators. The detail body's final amount, tested further down, keeps Latin digits, so the
  // two forms must not be mixed up.
  EXPECT_EQ(tiles[4].value, QStringLiteral("۱٬۲۳۴٬۵۶۸ تومان"));
  // The first argument switches to a stay. Three days and 7200 seconds after 09:05 gives an end at
  // 11:05 on a later date.
  tiles = reserveSummaryTiles(true, start, start.addDays(3).addSecs(7200), QStringLiteral("در محل مشتری"), {}, 0, QStringLiteral("پاپی"), 0);
  EXPECT_EQ(tiles[0].label, QStringLiteral("شروع اقامت"));
  // Only the beginning and the end of the hint are checked, which leaves the form of the end date
  // between them free.
  EXPECT_TRUE(tiles[0].hint.startsWith(QStringLiteral("ورود 09:05 · پایان ")));
  EXPECT_TRUE(tiles[0].hint.endsWith(QStringLiteral(" ساعت 11:05")));
  EXPECT_EQ(tiles[1].hint, QStringLiteral("ارائه\u200cدهنده به نشانی مشتری می\u200cرود"));
  // 1800 seconds are 30 minutes, so 09:05 becomes a range up to 09:35. Compare the first tile at
  // the top, where equal start and end drop the range.
  EXPECT_EQ(reserveSummaryTiles(false, start, start.addSecs(1800), QStringLiteral("آنلاین"), {}, 0, {}, 0)[0].hint, QStringLiteral("09:05 تا 09:35"));
}

TEST(ReserveDisplayCards, LocationCardRowsMapSlotAndBookerInitial) {
  // An address text with a point of 0, 0. The text alone is enough to draw the card with its
  // address row.
  const BrivelAddressInfo textOnly =
      BrivelAddressInfo::parse(QJsonObject{{QStringLiteral("address"), QStringLiteral("ونک، ملاصدرا")}, {QStringLiteral("latitude"), 0}, {QStringLiteral("longitude"), 0}});
  AppLocationCard rows(textOnly, QStringLiteral("موقعیت و نشانی کاربر"), false, QString());
  EXPECT_TRUE(rows.isDrawn());
  EXPECT_FALSE(rows.hasMapSlot());  // the point 0, 0 is no point: no map, no navigation
  EXPECT_EQ(rows.navigationButton(), nullptr);
  EXPECT_NE(rowValue(&rows, QStringLiteral("نشانی")), QStringLiteral("<absent>"));
  const BrivelAddressInfo pointed =
      BrivelAddressInfo::parse(QJsonObject{{QStringLiteral("address"), QStringLiteral("ونک")}, {QStringLiteral("latitude"), 35.75}, {QStringLiteral("longitude"), 51.41}});
  AppLocationCard mapped(pointed, QStringLiteral("موقعیت"), false, QStringLiteral("۱۴۰۳/۰۴/۱۲ | 09:30"));
  // With a real point the card reserves the place for the map, but the map itself stays null
  // because this card is never shown. Code that uses map() has to allow for null.
  EXPECT_TRUE(mapped.hasMapSlot());
  EXPECT_EQ(mapped.map(), nullptr);  // made on the first show only
  EXPECT_NE(mapped.findChild<QWidget*>(QStringLiteral("locationVisitTime")), nullptr);
  // With neither text nor point, the third argument decides: false leaves the card undrawn, true
  // draws it with a hint that there is no address. Callers can therefore add the card without
  // checking the address first.
  AppLocationCard hidden(BrivelAddressInfo(), QStringLiteral("موقعیت"), false, QString());
  EXPECT_FALSE(hidden.isDrawn());
  AppLocationCard warned(BrivelAddressInfo(), QStringLiteral("موقعیت"), true, QString());
  EXPECT_TRUE(warned.isDrawn());
  EXPECT_EQ(warned.findChild<AppHint*>()->text(), AppLocationCard::kNoAddress);

  EXPECT_EQ(ReserveBookerAvatar(QStringLiteral("  "), std::nullopt).initial(), QStringLiteral("؟"));
  // The leading space is trimmed before the first letter is taken, and the initial is worked out
  // even when a picture is given, so it is there as a fallback.
  EXPECT_EQ(ReserveBookerAvatar(QStringLiteral(" زهرا"), QStringLiteral("http://127.0.0.1:9/broken.png")).initial(), QStringLiteral("ز"));
}

TEST(ReserveDetailBody, BoxesForTheCasesItsCallersHandIt) {
  // The smallest data a caller may hand over: no pets, no call and only a blank note. The second
  // half of the test changes this same object, so each box that appears there comes from a field
  // set in between.
  ReserveDetailData data;
  data.code = QStringLiteral("CL-1");
  data.mode = CompanionReservationMode::center;
  data.serviceName = QStringLiteral("ویزیت");
  data.noteRows = {{QStringLiteral("توضیح"), QStringLiteral("  ")}};
  data.finalAmount = 1234567.4;
  {
    ReserveDetailBody body(data);
    // With no pets the header still draws, using the general word for a pet as its name and
    // leaving the kind out.
    EXPECT_EQ(body.findChild<AppText*>(QStringLiteral("petHeaderName"))->text(), QStringLiteral("پت"));
    EXPECT_EQ(body.findChild<AppText*>(QStringLiteral("petHeaderKind")), nullptr);
    EXPECT_TRUE(body.findChildren<ReservePetFileSection*>().isEmpty());
    EXPECT_EQ(body.findChild<AppLocationCard*>(), nullptr);  // at the centre without a point
    EXPECT_EQ(body.findChild<QWidget*>(QStringLiteral("reserveClinicalBox")), nullptr);
    EXPECT_EQ(body.findChild<QWidget*>(QStringLiteral("reserveNotesBox")), nullptr);  // blank notes only
    // 1234567.4 rounds down to 1,234,567. The two rows after it show that a missing time or
    // package is written out as such and not left out.
    EXPECT_EQ(rowValue(&body, QStringLiteral("مبلغ نهایی")), QStringLiteral("1,234,567 تومان"));
    EXPECT_EQ(rowValue(&body, QStringLiteral("ساعت مراجعه")), QStringLiteral("ساعت تعیین نشده"));
    EXPECT_EQ(rowValue(&body, QStringLiteral("پکیج انتخابی")), QStringLiteral("بدون پکیج"));
    // The answer has three states: unset draws no row, and false, set further down, draws a row
    // that asks for follow-up. Treating unset as false would report a refusal that nobody gave.
    EXPECT_EQ(rowValue(&body, QStringLiteral("پاسخ کاربر")), QStringLiteral("<absent>"));
    EXPECT_EQ(body.findChild<QWidget*>(QStringLiteral("reserveJoinCall")), nullptr);
  }
  data.mode = CompanionReservationMode::home;
  data.medical = true;
  // Two pets that differ in having an id: 7 and 0. Both get a file section, but records can be
  // asked for only with an id.
  data.pets = {fullPet(7, QStringLiteral("پاپی")), fullPet(0, QStringLiteral("رکس"))};
  data.userResponse = false;
  data.callStatus = QStringLiteral("در جریان");
  // The status, callback and label of the call are set together, so this test shows that the join
  // button appears with all three, not which of them is decisive.
  data.onCall = [] {};
  data.callLabel = QStringLiteral("پیوستن به تماس");
  int built = 0;
  // The builder keeps a reference to built, so the counter is declared before the body and is
  // destroyed after it.
  ReserveDetailBody body(data, [&built](const CompanionReservationPet&) {
    ++built;
    return new QWidget;
  });
  const QList<ReservePetFileSection*> files = body.findChildren<ReservePetFileSection*>();
  ASSERT_EQ(files.size(), 2);
  // The count of accompanying pets covers the whole reservation, so even the first pet's own
  // section says 2.
  EXPECT_EQ(rowValue(files[0], QStringLiteral("تعداد پت\u200cهای همراه")), QStringLiteral("2 پت"));
  EXPECT_EQ(built, 1);  // only the pet with an id gets its records
  EXPECT_TRUE(sectionTitles(&body).contains(QStringLiteral("سوابق و نسخه\u200cهای قبلی پاپی")));
  // Stops the test when the card is absent, since the two lines after it dereference the pointer.
  ASSERT_NE(body.findChild<AppLocationCard*>(), nullptr);  // at home, even without a point
  EXPECT_TRUE(body.findChild<AppLocationCard*>()->isDrawn());
  EXPECT_FALSE(body.findChild<AppLocationCard*>()->hasMapSlot());
  // A medical reservation without a report still draws its report text, saying that nothing has
  // been registered yet; the reservation above, without the medical flag, had no clinical box.
  EXPECT_EQ(body.findChild<AppText*>(QStringLiteral("clinicalReport"))->text(), QStringLiteral("هنوز گزارش یا نسخه\u200cای برای این رزرو ثبت نشده است."));
  EXPECT_EQ(rowValue(&body, QStringLiteral("پاسخ کاربر")), QStringLiteral("تأیید نکرد؛ نیازمند پیگیری"));
  EXPECT_NE(body.findChild<QWidget*>(QStringLiteral("reserveJoinCall")), nullptr);
}

TEST(ReservePetFileSection, FullAndSparsePets) {
  // Only a name, sex and size: too little to count as a full file, so the section takes the plain
  // title and leaves out the neutering and microchip rows instead of claiming something about
  // them.
  CompanionReservationPet thin;
  thin.name = QStringLiteral("پاپی");
  thin.sex = QStringLiteral("نر");
  thin.size = QStringLiteral("S");
  ReservePetFileSection sparse(thin, true, 1);
  EXPECT_FALSE(sparse.isFull());
  EXPECT_EQ(sparse.title(), QStringLiteral("مشخصات پاپی"));
  EXPECT_EQ(rowValue(&sparse, QStringLiteral("عقیمسازی")), QStringLiteral("<absent>"));
  EXPECT_EQ(rowValue(&sparse, QStringLiteral("کد میکروچیپ")), QStringLiteral("<absent>"));

  CompanionReservationPet pet = fullPet(3, QStringLiteral("پاپی"));
  // A date with a time part, as the row must cut it to 2021-04-10.
  pet.birthday = QStringLiteral("2021-04-10T00:00:00");
  ReservePetFileSection none(pet, true, 1);
  EXPECT_EQ(none.title(), QStringLiteral("پرونده پزشکی و اطلاعات کامل پاپی"));
  // A weight that reads as a number gets the unit added. Further down, the free text that replaces
  // it is shown as it stands, with no unit after it.
  EXPECT_EQ(rowValue(&none, QStringLiteral("وزن")), QStringLiteral("4.5 کیلوگرم"));
  EXPECT_EQ(rowValue(&none, QStringLiteral("تاریخ تولد")), QStringLiteral("2021-04-10"));
  EXPECT_EQ(rowValue(&none, QStringLiteral("عقیمسازی")), QStringLiteral("عقیم نشده"));
  // None of the three medical fields is filled, and the text says either that nothing is
  // registered or that this viewer may not see it, because the data cannot tell the two apart.
  for (const char* label : {"کد میکروچیپ", "بیماری خاص", "داروی مصرفی"})
    EXPECT_EQ(rowValue(&none, QString::fromUtf8(label)), QStringLiteral("ثبت نشده یا برای شما قابل مشاهده نیست"));
  pet.specificDisease = QStringLiteral("دیابت");
  pet.weight = QStringLiteral("حدود پنج");
  // Two things differ from the section above: an illness is filled in and the medical flag is off.
  // The title loses its medical part, and the empty microchip now reads simply as not registered.
  ReservePetFileSection some(pet, false, 1);
  EXPECT_EQ(some.title(), QStringLiteral("اطلاعات کامل پاپی"));
  EXPECT_EQ(rowValue(&some, QStringLiteral("کد میکروچیپ")), QStringLiteral("ثبت نشده"));
  EXPECT_EQ(rowValue(&some, QStringLiteral("وزن")), QStringLiteral("حدود پنج"));

  // The short section makes another choice for the same thin pet: it does print the neutering row,
  // where the file section left it out, but still drops the missing weight.
  ReservePetSection section(thin);
  EXPECT_EQ(rowValue(&section, QStringLiteral("عقیمسازی")), QStringLiteral("نشده"));
  EXPECT_EQ(rowValue(&section, QStringLiteral("وزن")), QStringLiteral("<absent>"));
}

TEST(ReserveMoneyViews, PaymentSectionBeforeAndAfterCompletionAndCardTiles) {
  // A payment before completion. The amounts add up, 100,000 prepaid and 350,000 at the venue
  // making the price of 450,000, while the shares are not known yet.
  ReservePaymentArgs args;
  args.servicePrice = 450000;
  args.paidOnline = true;
  args.onlinePaid = 0;
  args.prepaidAmount = 100000;
  args.remainingAtVenue = 350000;
  auto rows = reservePaymentRows(args);
  QStringList labels;
  for (const auto& [l, v] : rows) labels << l;
  // The whole list is compared, so both the order of the rows and the absence of others, such as a
  // discount or settlement, are pinned.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("قیمت خدمت"), QStringLiteral("پرداخت آنلاین در بریول"),
                                 QStringLiteral("باقیمانده در محل (دریافت از مشتری)"), QStringLiteral("سهم نهایی خدمت")}));
  EXPECT_EQ(rows[1].second, QStringLiteral("۱۰۰٬۰۰۰ تومان"));  // paid online with 0: the prepayment
  // Until the shares are ready, the last row says that they are worked out on completion and shows
  // no figure.
  EXPECT_EQ(rows[3].second, QStringLiteral("پس از تکمیل محاسبه می\u200cشود"));
  args.discount = 20000;
  args.sharesReady = true;
  args.settled = true;
  args.registeredAt = QDateTime(QDate(1, 1, 1), QTime(0, 0));  // a placeholder date draws no row
  rows = reservePaymentRows(args);
  // The discount slips in directly after the price, so the online payment moves from index 1 to 2,
  // and its amount is written with a minus sign in front.
  EXPECT_EQ(rows[1].second, QStringLiteral("− ۲۰٬۰۰۰ تومان"));
  EXPECT_EQ(rows.last(), (std::pair{QStringLiteral("وضعیت تسویه"), QStringLiteral("تسویه شده")}));
  // The four rows have become eight. The count also guards the placeholder date, since drawing it
  // would make nine.
  EXPECT_EQ(rows.size(), 8);

  // An amount of 0 hides the money line altogether, even though paid and remaining are both 5. The
  // blank title gives a question mark as the initial.
  ReservationCard none({.title = QStringLiteral("  "), .amount = 0, .paid = 5, .remaining = 5});
  EXPECT_TRUE(none.moneyLabels().isEmpty());
  EXPECT_EQ(none.avatarInitial(), QStringLiteral("؟"));
  ReservationCard due({.title = QStringLiteral("مریم"), .assignee = QStringLiteral("زهرا"), .amount = 450000, .paid = 100000, .remaining = 350000});
  EXPECT_EQ(due.moneyLabels(), (QStringList{QStringLiteral("مبلغ"), QStringLiteral("پرداختی"), QStringLiteral("مانده")}));
  // What is left decides the colour: 350,000 still owed is a warning, and the 0 of the settled
  // card below is muted. That the settled card still has a colour shows that a remaining of 0
  // counts as a value.
  EXPECT_EQ(due.remainingColor()->light(), AppColors::warning.light());
  EXPECT_EQ(due.chipTexts(), (QStringList{QStringLiteral("مسئول: زهرا")}));
  ReservationCard settled({.title = QStringLiteral("مریم"), .amount = 450000, .remaining = 0});
  EXPECT_EQ(settled.remainingColor()->light(), AppColors::textMuted.light());
  // Made without a parent; the card takes it in, which the check on parentWidget proves. From then
  // on the card deletes it, so the caller must not.
  auto* box = new AppIconBox(AppIcon::car, 48);
  ReservationCard led({.title = QStringLiteral("مریم"), .leading = box});
  EXPECT_EQ(box->parentWidget() != nullptr, true);
  EXPECT_EQ(led.findChildren<ReserveNetworkImage*>().size(), 0);  // the tile stands in for the avatar

  // A zero-width space and two direction marks leave nothing to see, so the name counts as blank.
  // A plain trim would not be enough, as these characters are not whitespace.
  EXPECT_EQ(CustomerNameText(QString::fromUtf16(u"\u200B \u200F\u2067 "), QStringLiteral("مشتری بریول")).text(), QStringLiteral("مشتری بریول"));
  // A run of spaces inside the name shrinks to one.
  EXPECT_EQ(CustomerNameText(QStringLiteral("علی    رضایی"), QStringLiteral("ثبت نشده")).text(), QStringLiteral("علی رضایی"));
  // The replacement character means that the text was damaged while being decoded, so the whole
  // name gives way to the fallback and the readable letters are not kept.
  EXPECT_EQ(CustomerNameText(QString::fromUtf16(u"\uFFFDعلی"), QStringLiteral("ثبت نشده")).text(), QStringLiteral("ثبت نشده"));
  // A recycled row's name is cleaned the same way, and a blank one falls back again.
  CustomerNameText reused(QStringLiteral("علی"), QStringLiteral("ثبت نشده"));
  reused.setName(QStringLiteral("  سارا   احمدی "));
  EXPECT_EQ(reused.text(), QStringLiteral("سارا احمدی"));
  // text() and the label inside are checked apart, as a setter that updates only one of them would
  // leave a recycled row showing the previous name.
  EXPECT_EQ(reused.findChild<AppText*>()->text(), QStringLiteral("سارا احمدی"));
  reused.setName(QString());
  EXPECT_EQ(reused.text(), QStringLiteral("ثبت نشده"));
}

// Regression: the chips shared one line at narrow widths and their texts were cut.
TEST(ReservationCardChips, WrapAtNarrowWidthsAndKeepTheirTexts) {
  // Every chip the card can build from these fields is given a text, which makes the row too long
  // for 400 but not for 1280.
  ReservationCard card({.title = QStringLiteral("مریم احمدی"),
                        .dateText = QStringLiteral("۱۴۰۵/۰۹/۲۷ · ساعت ۱۰:۳۰"),
                        .placeText = QStringLiteral("حضوری در مرکز"),
                        .phoneText = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"),
                        .petText = QStringLiteral("پشمک · گربه · ۳ سال"),
                        .venueText = QStringLiteral("مرکز مراقبت پت شمال"),
                        .assignee = QStringLiteral("زهرا کریمی")});
  auto* chips = card.findChild<AppFlow*>(QStringLiteral("reservationCardChips"));
  ASSERT_NE(chips, nullptr);
  struct Case {
    int width;
    bool wraps;
  } const cases[] = {{400, true}, {1280, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // No layout holds this card, so it is given the height it asks for at that width; otherwise
    // the wrapped rows would be squeezed and the chip sizes would prove nothing.
    card.resize(c.width, card.heightForWidth(c.width));
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(chips->rowsAt(chips->width()) > 1, c.wraps);
    for (QWidget* chip : chips->findChildren<AppInfoChip*>()) {
      // A chip narrower than its size hint has had its text cut or elided. The check after it
      // keeps the chip within the flow, since a child is clipped at its parent's edge.
      EXPECT_EQ(chip->width(), chip->sizeHint().width());  // nothing cut
      EXPECT_LE(chip->geometry().right(), chips->width());
    }
  }
  card.hide();
}

namespace {

// Fixes both answers the desktop would give, so the theme and the hover motion do not depend on
// the settings of the machine that runs the tests.
class LightDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return true; }
  bool animationsDisabled() override { return false; }
};

// Pixels of the shown window that differ between what its store holds (what the screen shows)
// and a fresh drawing of it, where nothing is copied.
int storeAgainstDrawing(QWidget& window, const QRegion& within = {}) {
  // Pending paints have to reach the window's store first, or the picture taken next would show an
  // older frame.
  QApplication::processEvents();
  // Both pictures are brought to one format so that equal pixels have equal values when compared.
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The switch holds for the whole process, so it is turned off just around the fresh drawing and
  // back on before the first return; leaving it off would make later comparisons pass without any
  // copying.
  setKeptGroundCopies(false);
  const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  setKeptGroundCopies(true);
  // -1 can never equal the expected 0, so pictures of different sizes fail the test instead of
  // being compared out of range.
  if (shown.size() != drawn.size()) return -1;
  int differing = 0;
  // Counts differing pixels over the whole picture, or only those inside the region when one is
  // given; an empty region means no limit.
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != drawn.pixel(x, y) && (within.isEmpty() || within.contains(QPoint(x, y)));
  return differing;
}

}  // namespace

// A list paints its cards' recurring pieces (badges, tiles, captions, amounts, chips) as copies of
// the pixels they made over the same ground: the window's own store holds what a fresh drawing of
// every piece (its picture taken apart, where nothing is copied) shows, on the first frame and on
// one painted again.
TEST(ReservationCardPixels, ACardListInAWindowShowsWhatDrawingItAfreshShows) {
  // Motions jump to their end, so both pictures show the same state. The clock is shared by all
  // tests, which is why it is set back to Live at the end, after the block has destroyed the
  // window.
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    // The first and third status are the same, so the third card has a badge it can copy, while
    // the other two make sure that a badge with another text is not reused.
    const QString statuses[] = {QStringLiteral("پرداخت شده"), QStringLiteral("در انتظار"), QStringLiteral("پرداخت شده"), QStringLiteral("لغو شده")};
    for (int i = 0; i < 4; ++i)
      column->addWidget(new ReservationCard({.title = QStringLiteral("مشتری %1").arg(i),
                                             .statusLabel = statuses[i],
                                             .statusColor = i == 1 ? AppColors::warning : AppColors::success,
                                             .serviceTitle = QStringLiteral("آرایش و شستشو"),
                                             .serviceDetail = QStringLiteral("پکیج ۱، پکیج ۲"),
                                             .dateText = QStringLiteral("۱۴۰۵/۰۹/۲۷ · ساعت ۱۰:۳۰"),
                                             .placeText = QStringLiteral("حضوری در مرکز"),
                                             .petText = i % 2 ? QStringLiteral("پشمک") : QStringLiteral("پت %1").arg(i),
                                             .amount = 300000,
                                             .paid = 100000,
                                             .remaining = 200000},
                                            &window));
    window.resize(640, 1200);
    window.show();
    QApplication::processEvents();
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      // The first frame makes the pieces and copies within itself; this repaint of the whole
      // window runs with pieces that are already kept.
      if (frame > 0) {
        window.update();
        QApplication::processEvents();
      }
      EXPECT_EQ(storeAgainstDrawing(window), 0);
    }
  }
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

// Avatars, service panels and chips are copied where a card before drew the same over the same
// ground: names sharing an initial but not a tint, services of other tints, chips alike but for
// the order of their digits, a hovered card and the other appearance each show what drawing them afresh shows.
TEST(ReservationCardPixels, KeptAvatarsPanelsAndChipsShowOnlyWhatIsTheirs) {
  // Time moves only when the test advances it, which lets a hover be stopped halfway.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  // The desktop and theme are made before the window, so they outlive the cards that are painted
  // with them.
  LightDesktop desktop;
  ThemeController theme(nullptr, desktop);
  test::runTask(theme.setMode(ThemeMode::Dark));
  {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    // The first two names begin with the same letter but belong to different people, and the third
    // repeats the first. A copy chosen by the initial alone would put the wrong tint on the second
    // card.
    const QString names[] = {QStringLiteral("مریم احمدی"), QStringLiteral("مهسا کریمی"), QStringLiteral("مریم احمدی"), QStringLiteral("سارا رضایی")};
    const QString services[] = {QStringLiteral("آرایش و شستشو"), QStringLiteral("آرایش و شستشو"), QStringLiteral("واکسن"), QStringLiteral("آرایش و شستشو")};
    // Phone chips alike but for the order of their digits.
    const QString phones[] = {QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"), QStringLiteral("۰۹۱۲۱۲۳۴۵۷۶"), QStringLiteral("۰۹۱۲۱۲۳۴۶۵۷"), QStringLiteral("۰۹۱۲۱۲۳۴۷۶۵")};
    QList<ReservationCard*> cards;
    for (int i = 0; i < 4; ++i) {
      cards << new ReservationCard({.title = names[i],
                                    .statusLabel = QStringLiteral("پرداخت شده"),
                                    .statusColor = AppColors::success,
                                    .serviceTitle = services[i],
                                    .dateText = QStringLiteral("۱۴۰۵/۰۹/۲۷"),
                                    .phoneText = phones[i],
                                    .petText = i < 2 ? QStringLiteral("پشمک") : QStringLiteral("پت"),
                                    .amount = 300000,
                                    .onTap = [] {}},
                                   &window);
      column->addWidget(cards.last());
    }
    window.resize(640, 1200);
    window.show();
    // A full second lets any motion started by showing the cards finish before the first
    // comparison.
    MotionClock::instance().advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(storeAgainstDrawing(window), 0) << "first frame";
    QWidget* hovered = cards[2]->card();
    // The enter event is sent by hand, as no real pointer moves over the window; the three points
    // are the local, window and global positions.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(hovered, &enter);
    // Half the hover time leaves the card's ground between its two colours. Pieces kept over the
    // resting ground would stand out here if they were copied regardless of what lies under them.
    MotionClock::instance().advance(std::chrono::milliseconds(Pressable::kHoverMs / 2));
    EXPECT_EQ(storeAgainstDrawing(window), 0) << "while a hover repaints a card";
    // Each appearance painted whole twice: the first frame keeps, the second copies.
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
      SCOPED_TRACE(themeModeName(mode).toStdString());
      // The theme began as Dark, so this goes to Light and back. Returning to Dark also tests
      // pieces kept from the earlier dark frames.
      test::runTask(theme.setMode(mode));
      // The first frame shows or hides the cards' shadows as it paints the cards, so the edges of
      // their faces blend over the other ground a frame late: its bodies are compared.
      QRegion bodies;
      for (const ReservationCard* card : std::as_const(cards)) {
        // The first item in the card's layout is its body. Its rectangle is mapped to window
        // coordinates because the comparison runs over the picture of the whole window.
        const QWidget* body = card->card()->layout()->itemAt(0)->widget();
        bodies += QRect(body->mapTo(&window, QPoint()), body->size());
      }
      window.update();
      EXPECT_EQ(storeAgainstDrawing(window, bodies), 0) << "first frame";
      window.update();
      // By the second frame the shadows have settled, so the region is dropped and every pixel
      // counts.
      EXPECT_EQ(storeAgainstDrawing(window), 0) << "second frame";
    }
  }
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

// What the card paints has no widget to be read out or focused: the card says it, takes the focus
// before what the caller gave it (a menu) and opens on Enter and Space as on a tap.
// A picture's fallback (an icon, a person's initial on their tint, round or rounded, ringed) is
// copied where one before drew the same over the same ground: views alike over two grounds,
// initials alike but for their tint or letter, show what drawing them afresh shows, on the first
// frame and on one painted again.
TEST(ReservePictureFallbacks, CopiedOnlyOverTheGroundAndLooksTheyWereDrawnWith) {
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* grid = new QVBoxLayout(&window);
    // Two tints and, below, two letters give four round initials that each differ from another in
    // only one respect.
    const AdaptiveColor tints[] = {AppColors::success, AppColors::warning};
    // One white panel and one pale blue one hold the same views, so anything copied from one to
    // the other would bring the wrong ground along at its smoothed edges.
    for (int ground = 0; ground < 2; ++ground) {
      auto* panel = new QWidget;
      // Without this the panel would not paint its palette colour, and both rows would stand on
      // the same ground.
      panel->setAutoFillBackground(true);
      QPalette palette = panel->palette();
      palette.setColor(QPalette::Window, ground ? QColor(0xFFE8F0FF) : QColor(0xFFFFFFFF));
      panel->setPalette(palette);
      auto* row = new QHBoxLayout(panel);
      // The second pass repeats the looks of the first in the same row, which gives the copying
      // something to reuse. Only the ringed image changes, as it takes its tint from i.
      for (int i = 0; i < 2; ++i) {
        row->addWidget(new ReserveNetworkImage(std::nullopt, 56, ReserveImageFallback{.icon = AppIcon::store, .iconShare = 0.45}));
        row->addWidget(new ReserveNetworkImage(std::nullopt, 48, ReserveImageFallback{}, true));
        for (const AdaptiveColor& tint : tints)
          for (const QString& initial : {QStringLiteral("س"), QStringLiteral("م")})
            row->addWidget(new ReserveNetworkImage(std::nullopt, 44, ReserveImageFallback{.initial = initial, .tint = tint}, true));
        row->addWidget(new ReserveRingedImage(std::nullopt, 52, ReserveImageFallback{.initial = QStringLiteral("س"), .tint = tints[i]}, AppColors::brand));
      }
      grid->addWidget(panel);
    }
    // Each row needs 2 * (56 + 48 + 4 * 44 + 52) = 664 for its pictures, which leaves 336 of the
    // 1000 for gaps and margins, so none is squeezed.
    window.resize(1000, 200);
    window.show();
    QApplication::processEvents();
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      if (frame > 0) {
        // Only the pictures are asked to repaint, unlike the card list test, which updates its
        // whole window.
        for (ReserveNetworkImage* view : window.findChildren<ReserveNetworkImage*>()) view->update();
        QApplication::processEvents();
      }
      EXPECT_EQ(storeAgainstDrawing(window), 0);
    }
  }
  MotionClock::instance().setMode(MotionClock::Mode::Live);
}

TEST(ReservationCardFocus, TheCardIsReadOutFocusedFirstAndOpensFromTheKeyboard) {
  int opened = 0;
  // Made without a parent and passed as the trailing widget. It is the one piece of the card that
  // may take the focus after the card itself.
  auto* menu = new QPushButton(QStringLiteral("…"));
  ReservationCard card({.title = QStringLiteral("مریم احمدی"),
                        .subtitle = QStringLiteral("رزرو #3108"),
                        .statusLabel = QStringLiteral("پرداخت شده"),
                        .serviceTitle = QStringLiteral("آرایش و شستشو"),
                        .dateText = QStringLiteral("۱۴۰۵/۰۹/۲۷ · ساعت ۱۰:۳۰"),
                        .amount = 450000,
                        .remaining = 0,
                        .trailing = menu,
                        .onTap = [&opened] { ++opened; }});
  // The name joins the title and status with a Persian comma; everything else goes into the
  // description, so that a screen reader says the short part first.
  EXPECT_EQ(card.card()->accessibleName(), QStringLiteral("مریم احمدی، پرداخت شده"));
  const QString described = card.card()->accessibleDescription();
  // The parts are looked for one by one, which leaves their order free. The number 3108 was given
  // in Latin digits and must come out in Persian ones, and each amount must follow its label.
  for (const QString& part : {QStringLiteral("رزرو #۳۱۰۸"), QStringLiteral("آرایش و شستشو"), QStringLiteral("۱۴۰۵/۰۹/۲۷ · ساعت ۱۰:۳۰"),
                              QStringLiteral("مبلغ ۴۵۰٬۰۰۰ تومان"), QStringLiteral("مانده ۰ تومان")})
    EXPECT_TRUE(described.contains(part)) << part.toStdString();

  card.resize(420, card.heightForWidth(420));
  // A widget must be visible in an active window to hold the focus, so the card is shown before
  // setFocus.
  card.show();
  QApplication::processEvents();
  card.card()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(card.card()->hasFocus());
  // The chain is circular. The loop skips widgets that Tab does not stop at and ends at the menu
  // or back at the card, so it finishes even if the menu is missing from the chain.
  QWidget* next = card.card()->nextInFocusChain();
  while (next != menu && next != card.card() && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  EXPECT_EQ(next, menu) << "the card's own pieces take no focus of their own";
  // Each of the three keys must open the card exactly once, hence the 3 after the loop.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(card.card(), key);
  EXPECT_EQ(opened, 3);
  // The click lands on a child of the card. If it were passed on to the parent, the count would go
  // to 4.
  QTest::mouseClick(menu, Qt::LeftButton);
  EXPECT_EQ(opened, 3) << "the menu is not the card";
  card.hide();
}

TEST(ReservePackageHero, PicturesCaptionsAndNothing) {
  const ReservePackageInfo pictured{QStringLiteral("ویزیت"), QString(), 150000, QStringLiteral("http://127.0.0.1:9/a.png")};
  const ReservePackageInfo bare{QStringLiteral("واکسن"), QString(), 0, std::nullopt};
  // Of the three packages only the middle one has a picture. captionOf counts pictures, not
  // packages, so index 0 is the second package. With a single picture there is no counter to show.
  ReservePackageHero one({bare, pictured, bare}, QStringLiteral("خدمت"), std::nullopt);
  ASSERT_EQ(one.pictureCount(), 1);
  EXPECT_EQ(one.captionOf(0), QStringLiteral("پکیج: ویزیت"));
  EXPECT_EQ(one.countText(), nullptr);
  // When no package has a picture, the service's own one is used and its title stands alone,
  // without the package prefix.
  ReservePackageHero fallback({bare}, QStringLiteral("آرایش"), QStringLiteral("http://127.0.0.1:9/s.png"));
  EXPECT_EQ(fallback.captionOf(0), QStringLiteral("آرایش"));
  ReservePackageHero nothing({bare}, QStringLiteral("آرایش"), std::nullopt);
  EXPECT_EQ(nothing.pictureCount(), 0);
  // With no picture at all the hero asks for no height, so it can stay in a layout without leaving
  // a gap.
  EXPECT_EQ(nothing.sizeHint().height(), 0);

  ReservePackagesSection lines(AppIcon::box, {{QStringLiteral(""), QStringLiteral("X"), 100000, 30, {}}, {QStringLiteral("ب"), QString(), 50000, 0, {}}}, 0);
  EXPECT_EQ(lines.findChildren<AppText*>(QStringLiteral("packageLineTitle")).first()->text(), QStringLiteral("X"));
  EXPECT_TRUE(lines.findChildren<AppText*>(QStringLiteral("packageLineService")).isEmpty());
  // The total is summed from the lines, 100,000 + 50,000, although the last argument passed is 0.
  EXPECT_EQ(rowValue(&lines, QStringLiteral("جمع قیمت خدمت\u200cها")), QStringLiteral("۱۵۰٬۰۰۰ تومان"));
}

class ReserveDialTest : public test::OverlayWindowTest {};

TEST_F(ReserveDialTest, CallButtonDialsDigitsAndPlusOnlyAndSaysWhenNothingTookIt) {
  // Takes the place of the system's opener, so the test can read which address would have been
  // dialled without starting a program.
  test::FakeUrlOpener opener;
  struct Case {
    const char* phone;
    const char* dialled;  // nullptr: nothing
  } const cases[] = {{"0912 000-00 01", "tel:09120000001"}, {"+98 (912) 000", "tel:+98912000"}, {"ندارد", nullptr}};
  for (const Case& c : cases) {
    // Clears what the previous case recorded, since the size is compared with exactly 1.
    opener.opened.clear();
    auto* button = new ReserveCallButton(QString::fromUtf8(c.phone), QStringLiteral("  "), window_.get());
    // The name passed is blank, so the label falls back to calling the booker in general.
    EXPECT_EQ(button->button()->label(), QStringLiteral("تماس با رزروکننده"));
    button->show();
    tap(button->button());
    // Spaces, dashes and brackets are dropped and a plus is kept, so "+98 (912) 000" becomes
    // "+98912000". A text without any digit opens nothing.
    if (c.dialled) {
      ASSERT_EQ(opener.opened.size(), 1);
      EXPECT_EQ(opener.opened.first(), QUrl(QString::fromLatin1(c.dialled)));
    } else {
      EXPECT_TRUE(opener.opened.isEmpty());
    }
    EXPECT_EQ(host_->toastWidget(), nullptr);  // dialled, or nothing to dial: no toast
    // The window is the button's parent and would keep it until the end, so each case removes its
    // own button.
    delete button;
  }
  // Refused, or a handler that throws: the toast says no program took the call.
  for (bool throws : {false, true}) {
    // Both kinds of failure must end in the same toast; a throwing handler must not let its
    // exception escape through the tap.
    opener.succeeds = false;
    opener.throws = throws;
    ReserveCallButton refused(QStringLiteral("09120000001"), QStringLiteral("مریم"), window_.get());
    refused.show();
    tap(refused.button());
    ASSERT_NE(host_->toastWidget(), nullptr) << throws;
    QStringList texts;
    for (const AppText* t : host_->toastWidget()->findChildren<AppText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains(ReserveCallButton::kNoDialer)) << throws;
  }
}

// An empty choice means all sizes. The table follows from that: picking all six collapses to the
// empty list, and a result is put in size order, so tapping XS after L gives XS, L.
TEST(PetSizeSelector, TapsChipsAndTheInvalidHint) {
  struct Case {
    QStringList before;
    const char* code;
    QStringList after;
  } const cases[] = {
      {{}, "S", {QStringLiteral("S")}},
      {{QStringLiteral("S")}, "S", {}},
      {{QStringLiteral("L")}, "XS", {QStringLiteral("XS"), QStringLiteral("L")}},
      {{QStringLiteral("M")}, "", {}},
      {{QStringLiteral("?")}, "M", {QStringLiteral("M")}},  // the first tap replaces an invalid choice
      {{QStringLiteral("XS"), QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")}, "G", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PetSizeSelector::tapped(c.before, QString::fromLatin1(c.code)), c.after) << c.code;
  QList<QStringList> seen;
  // XXL is no known size. It sets the warning and marks none of the seven chips, not even the
  // first one for all sizes, since an invalid choice is not an empty one.
  PetSizeSelector invalid({QStringLiteral("XXL")}, [&seen](QStringList s) { seen << s; });
  EXPECT_TRUE(invalid.showsInvalidHint());
  EXPECT_EQ(invalid.chipMarks(), (QList<bool>{false, false, false, false, false, false, false}));
  // Index 0 is the chip for all sizes, so the six sizes stand at 1 to 6 and G is the last.
  EXPECT_EQ(invalid.chipLabels().at(6), QStringLiteral("G · غولپیکر"));
  // The first tap replaces the invalid choice, and the warning goes with it.
  invalid.tap(QStringLiteral("M"));
  EXPECT_EQ(seen.last(), QStringList{QStringLiteral("M")});
  EXPECT_FALSE(invalid.showsInvalidHint());
  // The selector is never shown, so isVisible would be false either way. isHidden tells whether
  // the warning itself was hidden.
  EXPECT_TRUE(invalid.findChild<QWidget*>(QStringLiteral("petSizeInvalid"))->isHidden());
  // Takes M off again, so the six taps that follow start from an empty choice and end with all
  // sizes picked.
  invalid.tap(QStringLiteral("M"));
  for (const char* code : {"XS", "S", "M", "L", "XL", "G"}) invalid.tap(QString::fromLatin1(code));
  EXPECT_EQ(seen.last(), QStringList());  // all six one by one: "همه"
  EXPECT_TRUE(invalid.chipMarks().first());
}

TEST(ServiceZones, LabelsAndACityWithoutNeighbourhoods) {
  EXPECT_EQ(serviceZoneLabel(QStringLiteral("ری"), std::nullopt, {}, {}), QStringLiteral("ری"));
  // A neighbourhood without a known name is written with its number, and the province goes before
  // the city. The next case has a name but no province, so the city stands first.
  EXPECT_EQ(serviceZoneLabel(QStringLiteral("تهران"), 1003, {}, QStringLiteral("تهران")), QStringLiteral("تهران، تهران — محله 1003"));
  EXPECT_EQ(serviceZoneLabel(QStringLiteral("تهران"), 1001, QStringLiteral("ونک"), {}), QStringLiteral("تهران — ونک"));
  QWidget view;
  int statesAsked = 0;
  // The city is already given and its list of neighbourhoods is empty, so there is nothing to
  // choose. The task has to finish by itself; if it opened a sheet, nobody here would answer it.
  const auto pick = runTask(pickServiceZone(
      &view, ServiceZoneCity{103, QStringLiteral("ری"), 1, QStringLiteral("تهران")},
      [](int) -> QCoro::Task<QList<CompanionLookupOption>> { co_return QList<CompanionLookupOption>{}; },
      [](int) -> QCoro::Task<QList<CompanionLookupOption>> { co_return QList<CompanionLookupOption>{}; },
      [&statesAsked]() -> QCoro::Task<QList<CompanionLookupOption>> {
        ++statesAsked;
        co_return QList<CompanionLookupOption>{};
      },
      [](int) { return QSet<int>(); }));
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->city.cityId, 103);
  ASSERT_EQ(pick->rows.size(), 1);
  // A row is an optional neighbourhood id, and one without a value stands for the whole city.
  // Callers must check for it before reading an id.
  EXPECT_FALSE(pick->rows.first().has_value());  // the whole city, without asking anything
  EXPECT_EQ(statesAsked, 0);

  int skipped = 0;
  // The skip button depends on a callback being given. Once the section is marked as skipped, a
  // hint is shown instead.
  ZoneSection empty({.title = QStringLiteral("محدوده"), .onSkip = [&skipped] { ++skipped; }});
  ASSERT_NE(empty.findChild<AppButton*>(QStringLiteral("zoneSkip")), nullptr);
  ZoneSection later({.title = QStringLiteral("محدوده"), .skipped = true});
  EXPECT_EQ(later.findChild<AppButton*>(QStringLiteral("zoneSkip")), nullptr);
  EXPECT_NE(later.findChild<AppHint*>(), nullptr);
}

class StaffPiecesTest : public test::OverlayWindowTest {};

TEST_F(StaffPiecesTest, RolesSheetPicksAtMostTenKeepsTheMainRoleAndShowsLoadFailures) {
  QList<StaffRoleOption> roles;
  // Twelve roles, two more than can be picked, so that the limit can be reached and passed.
  for (int i = 1; i <= 12; ++i) roles.append({i, QStringLiteral("نقش ") + QString::number(i)});
  // Role 99 is picked but is not among the loaded roles; it must still count as a pick and not be
  // dropped on loading.
  StaffExpertiseSheet sheet(QStringLiteral("نقش\u200cهای مریم"), [roles]() -> QCoro::Task<QList<StaffRoleOption>> { co_return roles; }, {3, 99});
  ASSERT_TRUE(test::waitUntil([&] { return sheet.isLoaded(); }));
  // The first pick is the main role, so 3 is named here, and the count of two includes 99.
  EXPECT_EQ(sheet.subtitle(), QStringLiteral("نقش اصلی: نقش 3 · ۲ از ۱۰"));
  // From 3, 99 the taps on 1 and 2 give 3, 99, 1, 2; the tap on 3 takes it out, and 4 to 10 fill
  // the list to ten. That leaves 99 as the main role.
  for (int i = 1; i <= 10; ++i) sheet.toggle(i);  // 3 goes, eight come: ten with 99
  EXPECT_EQ(sheet.picked().size(), 10);
  sheet.toggle(12);
  EXPECT_FALSE(sheet.picked().contains(12));  // an eleventh is ignored
  sheet.toggle(99);  // the main role goes: the next picked is main
  EXPECT_EQ(sheet.picked().first(), 1);
  // Moves a role already picked to the front, so the number of picks stays at nine, as checked
  // after the search.
  sheet.makeMain(5);
  EXPECT_EQ(sheet.picked().first(), 5);
  sheet.search(QStringLiteral("نقش 1"));
  // The search matches any part of the name, so typing 1 finds 10, 11 and 12 as well.
  EXPECT_EQ(sheet.visibleIds(), (QList<qint64>{1, 10, 11, 12}));
  EXPECT_EQ(sheet.picked().size(), 9);  // searching drops no pick
  EXPECT_EQ(sheet.submitButton()->label(), QStringLiteral("ثبت نقش\u200cها"));

  // The co_return after the throw is what makes this lambda a coroutine. Without it the exception
  // would leave the call directly instead of travelling through the task that the sheet awaits.
  StaffExpertiseSheet failing(QStringLiteral("نقش\u200cها"), []() -> QCoro::Task<QList<StaffRoleOption>> {
    throw ApiFailure(QString());
    co_return QList<StaffRoleOption>{};
  }, {});
  ASSERT_TRUE(test::waitUntil([&] { return failing.error().has_value(); }));
  EXPECT_EQ(*failing.error(), StaffExpertiseSheet::kLoadFailed);
  // With no roles loaded there is nothing valid to send, so the sheet must not offer to submit.
  EXPECT_FALSE(failing.submitButton()->isEnabled());
}

TEST_F(StaffPiecesTest, StaffCardStatesAndTheAssigneePicker) {
  struct State {
    std::optional<bool> accepted;
    bool active;
    const char* label;
    bool toggle;
  } const states[] = {{std::nullopt, true, "منتظر پاسخ", false}, {true, true, "عضو فعال", true}, {true, false, "غیرفعال", true}, {false, true, "ردشده", false}};
  // An unset acceptance is an invitation still waiting, which is not the same as a refusal. Only
  // an accepted member gets the switch; the active flag is true for the waiting and refused ones
  // too and must not change their label.
  for (const State& s : states) {
    StaffCard card({.name = QStringLiteral(" "), .accepted = s.accepted, .active = s.active});
    EXPECT_EQ(card.statusLabel(), QString::fromUtf8(s.label));
    EXPECT_EQ(card.hasSwitch(), s.toggle);
    EXPECT_EQ(card.findChild<AppText*>(QStringLiteral("staffName"))->text(), QStringLiteral("کاربر بریول"));
  }
  StaffCard declined({.name = QStringLiteral("زهرا"), .accepted = false});
  EXPECT_EQ(declined.findChild<AppText*>(QStringLiteral("staffNote"))->text(), QStringLiteral("دعوت را رد کرده است."));

  // No current member: dismissing gives nothing and nothing is preselected or clearable.
  auto picking = pickAssignee(window_.get(), {{QStringLiteral("زهرا"), 5}, {QStringLiteral("علی"), 0}}, 0);
  // The sheet opens asynchronously, so the key is sent only once a layer is there to receive it.
  ASSERT_TRUE(test::waitUntil([&] { return host_->layerCount() == 1; }));
  QTest::keyClick(host_->topLayer(), Qt::Key_Escape);
  // Dismissing returns no value at all, which a caller must keep apart from a pick that names
  // someone.
  EXPECT_FALSE(runTask(std::move(picking)).has_value());
}

TEST(ResultSheetFields, FinalAmountSummaries) {
  struct Case {
    const char* typed;
    double prepaid;
    const char* label;
    double remaining;
    AdaptiveColor color;
  } const cases[] = {
      {"", 100000, "مانده\u200cای که باید از کاربر بگیرید", 0, AppColors::success},
      {"abc", 0, "مانده\u200cای که باید از کاربر بگیرید", 0, AppColors::success},
      {"50,000", 100000, "کاربر بیشتر از این مبلغ پرداخت کرده", 0, AppColors::warning},
      {"100,000", 100000, "مانده\u200cای که باید از کاربر بگیرید", 0, AppColors::success},
      {"450,000", 100000, "مانده\u200cای که باید از کاربر بگیرید", 350000, AppColors::textPrimary},
  };
  // The remainder is the typed amount less the prepayment, never below 0: 450,000 - 100,000 =
  // 350,000, but 50,000 against 100,000 gives 0 and the label for overpayment. Equal amounts are
  // not an overpayment. Text that is no number also gives 0.
  for (const Case& c : cases) {
    const FinalAmountSummary s = finalAmountSummary(QString::fromUtf8(c.typed), c.prepaid);
    EXPECT_EQ(s.label, QString::fromUtf8(c.label)) << c.typed;
    EXPECT_DOUBLE_EQ(s.remaining, c.remaining) << c.typed;
    EXPECT_EQ(s.color.light(), c.color.light()) << c.typed;
  }
  FinalAmountField field(100000);
  // Before anything is typed the field shows 0, not a negative remainder from the 100,000 already
  // paid.
  EXPECT_EQ(field.remainingValue(), QStringLiteral("0 تومان"));
}

class ResultDialogTest : public test::OverlayWindowTest {};

TEST_F(ResultDialogTest, AmountQuestionDismissedIsNoAndConfirmedIsYes) {
  auto asked = confirmAmountExceedsTotal(window_.get(), 500000, 450000);
  ASSERT_TRUE(test::waitUntil([&] { return host_->layerCount() == 1; }));
  QTest::keyClick(host_->topLayer(), Qt::Key_Escape);
  // Leaving the question open-ended counts as a no, so an amount above the total is accepted only
  // after an explicit yes.
  EXPECT_FALSE(runTask(std::move(asked)));
  auto again = confirmAmountExceedsTotal(window_.get(), 500000, 450000);
  ASSERT_TRUE(test::waitUntil([&] { return top<AppButton>() != nullptr; }));
  // The yes button is found by its object name, because the dialog may hold other buttons.
  tap(host_->topLayer()->findChild<AppButton*>(QStringLiteral("amountExceedsYes")));
  EXPECT_TRUE(runTask(std::move(again)));
}

TEST(AppTimePicker, StepsWrapAndTheTextIsPersian) {
  AppTimePicker picker(QStringLiteral("ساعت"), QTime(23, 59, 40));
  // The seconds are dropped: the picker works in whole minutes, and 23:59:40 is not rounded up to
  // midnight.
  EXPECT_EQ(picker.time(), QTime(23, 59));
  picker.stepMinute(1);
  EXPECT_EQ(picker.time(), QTime(23, 0));  // the minute wraps within its hour
  picker.stepHour(1);
  // The hour wraps as well, from 23 to 0, and there is no date to carry over into.
  EXPECT_EQ(picker.time(), QTime(0, 0));
  picker.stepHour(9);
  picker.stepMinute(5);
  // Starting from 00:00, nine hours and five minutes on. Both parts are padded to two digits and
  // written in Persian ones.
  EXPECT_EQ(picker.timeText(), QStringLiteral("۰۹:۰۵"));
  picker.stepHour(-10);
  // Steps larger than one wrap too, backwards as well: 9 - 10 = -1 becomes 23. A plain remainder
  // in C++ would stay at -1.
  EXPECT_EQ(picker.time().hour(), 23);
}

}  // namespace
}  // namespace brivel
