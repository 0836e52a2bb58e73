/*
 * Tests the map picker, the two-step address page built around it, the address field and the
 * navigation link. A fake map surface plays the page's reports and keeps the commands sent to it,
 * while address look-ups and searches are real requests to the test back end. A report of type
 * move changes the picked point, and one of type idle starts the wait for a look-up. That wait
 * runs on a manual clock, so a test must advance the clock and then let the event loop carry the
 * request and its answer. Confirming hands on the point, and an address only if it belongs to that
 * point.
 */
#include "tests/support/backend_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/core/map/presentation/app_address_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/map/presentation/brivel_location_picker.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/platform/geolocation.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "tests/core/map/fake_map_surface.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"
#include "tests/support/type_text.h"

namespace brivel::test {
namespace {

using namespace std::chrono_literals;
using backend::FaultRule;
using backend::Origin;

const QString kReversePath = QStringLiteral("/api/location/reverse");
const QString kSearchPath = QStringLiteral("/api/location/search");
// Latitude comes first here, while the camera commands sent to the map hold longitude first.
const BrivelMapPoint kAzadi(35.6997, 51.3380);
const BrivelMapPoint kTajrish(35.8048, 51.4336);
const QString kAzadiAddress = QStringLiteral("تهران، میدان آزادی، برج آزادی");
const QString kTajrishAddress = QStringLiteral("تهران، شمیران، میدان تجریش");

TEST(BrivelLocationPicker, StartsInTehranWithoutAUsablePoint) {
  // A missing coordinate is replaced on its own, so 35.8 without a longitude keeps 35.8. A
  // latitude out of range such as 95, or the point 0, 0, discards both: 95, 51 starts at 35.6892,
  // 51.389.
  struct Case { std::optional<double> lat, lng; double startLat, startLng; };
  for (const Case& c : {Case{std::nullopt, std::nullopt, 35.6892, 51.389}, Case{0.0, 0.0, 35.6892, 51.389},
                        Case{35.8, std::nullopt, 35.8, 51.389}, Case{std::nullopt, 51.5, 35.6892, 51.5},
                        Case{95.0, 51.0, 35.6892, 51.389}, Case{35.75, 51.41, 35.75, 51.41}}) {
    const BrivelMapPoint p = BrivelLocationPicker::safePoint(c.lat, c.lng);
    EXPECT_DOUBLE_EQ(p.lat(), c.startLat);
    EXPECT_DOUBLE_EQ(p.lng(), c.startLng);
  }
}

class PickerTest : public BackendFixture {
 protected:
  void SetUp() override {
    // The back end must be ready first; viewModel() asks it for its address.
    BackendFixture::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(480, 640);
    host = std::make_unique<RecordingOverlayHost>(window.get());
  }

  // The clock passed here drives the delays before a look-up or a search; the requests themselves
  // take real time.
  std::unique_ptr<BrivelMapViewModel> viewModel() {
    return std::make_unique<BrivelMapViewModel>(std::make_unique<BrivelMapRepository>(nullptr, backend().webappUrl()), &clock);
  }

  // Shows the picker and waits for its map surface, because surfaces.last() is null or belongs to
  // an earlier map until then. The window owns the picker. The two callbacks only record, so a
  // test can see what a confirmation handed on and how often.
  BrivelLocationPicker* makePicker(std::optional<double> lat, std::optional<double> lng) {
    BrivelLocationPickerParams params;
    params.latitude = lat;
    params.longitude = lng;
    params.height = 420;
    params.onConfirm = [this](const BrivelMapPoint& p) { confirmed.append(p); };
    params.onAddress = [this](const QString& a) { addresses.append(a); };
    auto* picker = new BrivelLocationPicker(params, viewModel(), window.get());
    picker->resize(480, 480);
    window->show();
    picker->show();
    // EXPECT and not ASSERT, because ASSERT may be used only in functions that return void.
    EXPECT_TRUE(waitUntil([picker] { return picker->mapView()->hasSurface(); }));
    return picker;
  }

  // Lets the map report that it exists, so moves go through its controller.
  void mapCreated(const BrivelMapPoint& at) { surfaces.last()->report(QStringLiteral("created"), at.lat(), at.lng(), 15); }

  // Lets the delay pass and gives the traffic 50 ms. That does not prove an answer came, so tests
  // that need one also wait for isReversing to end.
  void answerLookUps() {
    clock.advance(BrivelMapViewModel::kReverseDebounce);
    waitUntil([&] { return false; }, 50ms);
  }

  int requests(const QString& path) const {
    int n = 0;
    for (const auto& r : backend().requestLog()) n += r.origin == Origin::WebApp && r.path == path ? 1 : 0;
    return n;
  }

  // findChildren returns hidden widgets too, so an empty list means that the rows are gone and not
  // merely out of sight.
  static QList<QWidget*> resultRows(QWidget* picker) {
    QList<QWidget*> rows;
    for (QWidget* w : picker->findChildren<QWidget*>(QStringLiteral("brivelPickerResult"))) rows.append(w);
    return rows;
  }

  // Members are destroyed in reverse order, so keep this one: the window goes with its pickers
  // while the clock their view models point to, and the surfaces, still exist. The overlay host
  // goes before the window it was built on.
  FakeMapSurfaces surfaces;
  ManualClock clock;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<RecordingOverlayHost> host;
  QList<BrivelMapPoint> confirmed;
  QStringList addresses;
};

TEST_F(PickerTest, LooksUpItsStartAndShowsTheAddressAndCoordinates) {
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  // Five decimals, padded with zeros: 35.6997 is shown as 35.69970.
  EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("brivelPickerCoordinates"))->text(), QStringLiteral("35.69970, 51.33800"));
  // The spinner shows from the start, while the look-up is still waiting out its delay.
  EXPECT_TRUE(picker->findChild<QWidget*>(QStringLiteral("brivelPickerAddressSpinner"))->isVisible());
  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isReversing(); }));
  EXPECT_TRUE(picker->findChild<QWidget*>(QStringLiteral("brivelPickerAddress"))->isVisible());
  EXPECT_FALSE(picker->findChild<QWidget*>(QStringLiteral("brivelPickerAddressSpinner"))->isVisible());
  EXPECT_EQ(picker->viewModel().address()->address, kAzadiAddress);
}

TEST_F(PickerTest, OneCharacterSendsNothingAndSixResultsShowFourRows) {
  BrivelLocationPicker* picker = makePicker(std::nullopt, std::nullopt);
  auto* box = picker->findChild<QLineEdit*>(QStringLiteral("brivelPickerSearchBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->placeholderText(), QStringLiteral("جست\u200cوجوی آدرس"));
  box->setFocus();
  typeText(box, QStringLiteral("م"));
  // Far longer than the search delay, so a request that was merely waiting would have gone out by
  // now.
  clock.advance(1s);
  waitUntil([] { return false; }, 50ms);
  EXPECT_EQ(requests(kSearchPath), 0);
  EXPECT_TRUE(resultRows(picker).isEmpty());

  // Added to the letter already in the box, so the search is for the whole word of five letters.
  typeText(box, QStringLiteral("یدان"));
  clock.advance(BrivelMapViewModel::kSearchDebounce);
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isSearching(); }));
  // The view model keeps all the results; the limit of four rows belongs to the view.
  ASSERT_GE(picker->viewModel().results().size(), 6);
  EXPECT_EQ(resultRows(picker).size(), 4);
}

TEST_F(PickerTest, ChoosingAResultFillsTheBoxHidesTheRowsMovesTheMapAndLooksItUp) {
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  mapCreated(kAzadi);
  // Gets the look-up of the starting point out of the way, so that the one awaited below is that
  // of the chosen result.
  answerLookUps();
  auto* box = picker->findChild<QLineEdit*>(QStringLiteral("brivelPickerSearchBox"));
  typeText(box, QStringLiteral("تجریش"));
  clock.advance(BrivelMapViewModel::kSearchDebounce);
  ASSERT_TRUE(waitUntil([&] { return resultRows(picker).size() == 1; }));
  QTest::mouseClick(resultRows(picker).first(), Qt::LeftButton);

  EXPECT_EQ(box->text(), kTajrishAddress);
  EXPECT_TRUE(resultRows(picker).isEmpty());
  // The last camera command carries an id. The report played below returns it, as the map page
  // does, to say which move has ended.
  const QList<QJsonObject> moves = surfaces.last()->commands(QStringLiteral("camera"));
  ASSERT_FALSE(moves.isEmpty());
  EXPECT_EQ(moves.last().value(QStringLiteral("center")).toArray(), (QJsonArray{kTajrish.lng(), kTajrish.lat()}));
  EXPECT_EQ(moves.last().value(QStringLiteral("zoom")).toDouble(), 16);
  // The map reports the end of the move; the point is looked up 350 ms later.
  surfaces.last()->report(QStringLiteral("moveDone"), kTajrish.lat(), kTajrish.lng(), 16,
                          QJsonObject{{QStringLiteral("id"), moves.last().value(QStringLiteral("id"))}});
  // True while the look-up still waits for its delay, so no request needs to have been sent yet.
  ASSERT_TRUE(waitUntil([&] { return picker->viewModel().isReversing(); }));
  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isReversing(); }));
  EXPECT_EQ(picker->viewModel().address()->address, kTajrishAddress);
}

TEST_F(PickerTest, DraggingLooksNothingUpUntilTheMapRestsThenOnce350msLater) {
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  mapCreated(kAzadi);
  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isReversing(); }));
  // Drops the look-up of the starting point, so that the counts below start from zero.
  backend().clearRequestLog();
  // Four reports of one drag. The last puts the centre at 35.6997 + 0.105 = 35.8047 and 51.338 +
  // 0.105 = 51.443, the values checked at the end.
  for (double d : {0.02, 0.05, 0.08, 0.105}) surfaces.last()->report(QStringLiteral("move"), kAzadi.lat() + d, kAzadi.lng() + d, 15);
  clock.advance(1s);
  waitUntil([] { return false; }, 50ms);
  EXPECT_EQ(requests(kReversePath), 0);
  EXPECT_NEAR(picker->position().lat(), kAzadi.lat() + 0.105, 1e-9);
  // Following the camera does not pull the map back.
  EXPECT_TRUE(surfaces.last()->commands(QStringLiteral("camera")).isEmpty());

  // Rest: the look-up is of the last centre the camera reported.
  surfaces.last()->report(QStringLiteral("idle"), 0, 0, 15);
  // One millisecond short of the 350 ms delay. The idle report above named 0, 0, so a look-up that
  // used its camera would show in the latitude checked below.
  clock.advance(349ms);
  waitUntil([] { return false; }, 30ms);
  EXPECT_EQ(requests(kReversePath), 0);
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return requests(kReversePath) == 1; }));
  // Compared exactly, so the request must write the latitude with enough digits to be read back as
  // the same number.
  EXPECT_EQ(backend().requestLog().last().queryValue(QStringLiteral("lat")).toDouble(), kAzadi.lat() + 0.105);
  EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("brivelPickerCoordinates"))->text(), QStringLiteral("35.80470, 51.44300"));
}

TEST_F(PickerTest, ConfirmingBeforeTheFirstLookUpAnswersGivesThePointOnly) {
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  // Calls pressed() directly, without a mouse event.
  picker->findChild<AppButton*>(QStringLiteral("brivelPickerConfirm"))->pressed();
  ASSERT_EQ(confirmed.size(), 1);
  // movedFrom being false is the test for the same point.
  EXPECT_FALSE(confirmed.first().movedFrom(kAzadi));
  EXPECT_TRUE(addresses.isEmpty());

  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isReversing(); }));
  picker->confirm();
  EXPECT_EQ(addresses, QStringList{kAzadiAddress});
}

// The fault: confirming while the look-up of the new point was pending handed on the address of
// the earlier point.
TEST_F(PickerTest, ConfirmingANewPointWhileItsLookUpIsPendingNeverGivesTheOldAddress) {
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  mapCreated(kAzadi);
  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return picker->viewModel().address().has_value(); }));

  surfaces.last()->report(QStringLiteral("move"), kTajrish.lat(), kTajrish.lng(), 15);
  surfaces.last()->report(QStringLiteral("idle"), kTajrish.lat(), kTajrish.lng(), 15);
  // The old address is still on the badge while the new look-up waits.
  EXPECT_EQ(picker->viewModel().address()->address, kAzadiAddress);
  // The clock has not moved since the map came to rest, so the look-up of the new point cannot
  // have been sent.
  picker->confirm();
  ASSERT_EQ(confirmed.size(), 1);
  EXPECT_FALSE(confirmed.last().movedFrom(kTajrish));
  EXPECT_TRUE(addresses.isEmpty());

  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return !picker->viewModel().isReversing(); }));
  picker->confirm();
  // Exactly one entry: the first confirmation added none, and the second gave the address of the
  // new point.
  EXPECT_EQ(addresses, QStringList{kTajrishAddress});
}

TEST_F(PickerTest, LocateWithoutAPositionSourceToastsTheReason) {
  // A factory that returns null stands for a device without any source of positions.
  QtGeolocation none([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
  Geolocation::setInstance(&none);
  BrivelLocationPicker* picker = makePicker(kAzadi.lat(), kAzadi.lng());
  runTask(picker->locate());
  // The instance is global and points to a local object, so it is reset before that object goes.
  // It comes before the assertions because a failing ASSERT leaves the test at once and would skip
  // it.
  Geolocation::setInstance(nullptr);
  ASSERT_FALSE(host->toasts.isEmpty());
  auto* toast = qobject_cast<AppToast*>(host->toasts.last().data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("سرویس موقعیت مکانی دستگاه خاموش است."));
  EXPECT_FALSE(picker->position().movedFrom(kAzadi));
}

class AddressPageTest : public PickerTest {
 protected:
  // Passes a function and not a view model, because the page builds a new picker when the user
  // returns to the map step and each picker takes a view model of its own.
  BrivelAddressPage* makePage(const QString& address, std::optional<double> lat, std::optional<double> lng) {
    auto* page = new BrivelAddressPage(address, lat, lng, [this] { return viewModel(); }, window.get());
    page->resize(480, 640);
    page->show();
    window->show();
    EXPECT_TRUE(waitUntil([page] { return page->picker()->mapView()->hasSurface(); }));
    QObject::connect(page, &BrivelAddressPage::finished, [this](std::optional<BrivelAddressPickResult> r) { results.append(r); });
    return page;
  }
  static QString title(QWidget* page) { return page->findChild<QLabel*>(QStringLiteral("brivelAddressTitle"))->text(); }

  // One entry for each time the page finished. An entry without a value means that it was left
  // without a result.
  QList<std::optional<BrivelAddressPickResult>> results;
};

TEST_F(AddressPageTest, MapStepThenDetailsStepWithTheLookedUpAddress) {
  BrivelAddressPage* page = makePage(QString(), std::nullopt, std::nullopt);
  EXPECT_EQ(title(page), QStringLiteral("انتخاب موقعیت روی نقشه"));
  // The move gives the point and the idle report starts its look-up, so the two must come in this
  // order.
  surfaces.last()->report(QStringLiteral("move"), kAzadi.lat(), kAzadi.lng(), 15);
  surfaces.last()->report(QStringLiteral("idle"), kAzadi.lat(), kAzadi.lng(), 15);
  answerLookUps();
  // Both conditions are needed: an address may be present while a newer look-up is running, and
  // confirming then would leave it out.
  ASSERT_TRUE(waitUntil([&] { return page->picker()->viewModel().address().has_value() && !page->picker()->viewModel().isReversing(); }));
  page->picker()->confirm();
  EXPECT_FALSE(page->isMapStep());
  EXPECT_EQ(title(page), QStringLiteral("تکمیل نشانی"));
  EXPECT_EQ(page->addressText(), kAzadiAddress);
  EXPECT_TRUE(page->submitButton()->isEnabled());

  // Blanks alone leave nothing to save.
  page->addressField()->setText(QStringLiteral("   "));
  // Emitted by hand so that the page looks at the text again; the test does not count on setText
  // to signal the change.
  Q_EMIT page->addressField()->changed(page->addressField()->text());
  EXPECT_FALSE(page->submitButton()->isEnabled());
  page->addressField()->setText(QStringLiteral("  ") + kAzadiAddress + QStringLiteral("، پلاک ۱۲  "));
  Q_EMIT page->addressField()->changed(page->addressField()->text());
  ASSERT_TRUE(page->submitButton()->isEnabled());
  page->submit();
  ASSERT_EQ(results.size(), 1);
  ASSERT_TRUE(results.first().has_value());
  // Only the blanks at the two ends are removed; those inside the text stay.
  EXPECT_EQ(results.first()->address, kAzadiAddress + QStringLiteral("، پلاک ۱۲"));
  EXPECT_DOUBLE_EQ(results.first()->latitude, kAzadi.lat());
  EXPECT_DOUBLE_EQ(results.first()->longitude, kAzadi.lng());
}

TEST_F(AddressPageTest, BackFromDetailsMakesANewPickerAndAnotherPointReplacesTheText) {
  BrivelAddressPage* page = makePage(QStringLiteral("نشانی قبلی"), kAzadi.lat(), kAzadi.lng());
  page->picker()->confirm();  // before any look-up answered: the caller's text stays
  EXPECT_EQ(page->addressText(), QStringLiteral("نشانی قبلی"));
  page->back();
  ASSERT_TRUE(page->isMapStep());
  // Going back built a new picker, whose surface also takes time to appear. Only then does
  // surfaces.last() mean the new map.
  ASSERT_TRUE(waitUntil([page] { return page->picker()->mapView()->hasSurface(); }));
  EXPECT_EQ(surfaces.made.size(), 2);

  surfaces.last()->report(QStringLiteral("move"), kTajrish.lat(), kTajrish.lng(), 15);
  surfaces.last()->report(QStringLiteral("idle"), kTajrish.lat(), kTajrish.lng(), 15);
  answerLookUps();
  ASSERT_TRUE(waitUntil([&] { return page->picker()->viewModel().address().has_value() && !page->picker()->viewModel().isReversing(); }));
  page->picker()->confirm();
  // The point moved and its address is known, so the address replaces the text that the caller had
  // passed in.
  EXPECT_EQ(page->addressText(), kTajrishAddress);
  EXPECT_DOUBLE_EQ(*page->latitude(), kTajrish.lat());
}

// The fault, on the page: a text that named the earlier point is not kept for a moved one.
TEST_F(AddressPageTest, AMovedPointWithoutItsAddressYetLeavesTheTextEmpty) {
  BrivelAddressPage* page = makePage(kAzadiAddress, kAzadi.lat(), kAzadi.lng());
  surfaces.last()->report(QStringLiteral("move"), kTajrish.lat(), kTajrish.lng(), 15);
  surfaces.last()->report(QStringLiteral("idle"), kTajrish.lat(), kTajrish.lng(), 15);
  page->picker()->confirm();
  // Confirming the unmoved point before its look-up keeps the caller's text. Here the point has
  // moved, so the text would name the wrong place and is cleared, which also blocks saving.
  EXPECT_EQ(page->addressText(), QString());
  EXPECT_FALSE(page->submitButton()->isEnabled());
}

TEST_F(AddressPageTest, BackOnTheMapStepLeavesWithNothing) {
  BrivelAddressPage* page = makePage(QString(), std::nullopt, std::nullopt);
  page->back();
  ASSERT_EQ(results.size(), 1);
  // The page did finish, but without a result: the list has an entry and the entry is empty.
  EXPECT_FALSE(results.first().has_value());
}

TEST_F(AddressPageTest, ShowBrivelAddressPickerOpensAFullScreenSheetAndReturnsTheResult) {
  // The task runs at once up to its first suspension, so the sheet is already open on the next
  // line although nothing has awaited the task.
  auto task = showBrivelAddressPicker(window.get(), QStringLiteral("خیابان ولیعصر"), kAzadi.lat(), kAzadi.lng());
  ASSERT_EQ(host->layerCount(), 1);
  EXPECT_EQ(host->shown.last().kind, RecordingOverlayHost::Kind::Sheet);
  EXPECT_EQ(host->shown.last().sheet.heightFraction, 1);
  auto* page = qobject_cast<BrivelAddressPage*>(host->topContent());
  ASSERT_NE(page, nullptr);
  // No look-up has answered and the point has not moved, so the given text goes through both steps
  // unchanged.
  page->picker()->confirm();
  page->submit();
  const auto result = runTask(std::move(task));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->address, QStringLiteral("خیابان ولیعصر"));

  auto dismissed = showBrivelAddressPicker(window.get(), QString(), std::nullopt, std::nullopt);
  // Closing the sheet from outside must also end the task, here with an empty result; otherwise
  // runTask would have nothing to wait for.
  ASSERT_TRUE(host->dismissTop());
  EXPECT_FALSE(runTask(std::move(dismissed)).has_value());
}

TEST(AppAddressField, ShowsThePlaceholderForBlanksAndTapsOnlyWhenEnabled) {
  // Counts the taps of both fields, so a count still at 1 after the last click shows that the
  // disabled field did not react.
  int taps = 0;
  AppAddressField blank(QStringLiteral("نشانی"), QStringLiteral("   "), [&] { ++taps; });
  EXPECT_EQ(blank.shownText(), QStringLiteral("برای انتخاب روی نقشه بزنید"));
  EXPECT_EQ(blank.actionText(), QStringLiteral("افزودن"));
  blank.resize(320, 120);
  blank.show();
  QTest::mouseClick(&blank, Qt::LeftButton, {}, QPoint(160, 90));
  EXPECT_EQ(taps, 1);
  blank.setValue(QStringLiteral("تهران، ونک"));
  EXPECT_EQ(blank.shownText(), QStringLiteral("تهران، ونک"));
  EXPECT_EQ(blank.actionText(), QStringLiteral("ویرایش"));

  AppAddressField disabled(QStringLiteral("نشانی"), QStringLiteral("تهران"), [&] { ++taps; }, false);
  disabled.resize(320, 120);
  disabled.show();
  QTest::mouseClick(&disabled, Qt::LeftButton, {}, QPoint(160, 90));
  EXPECT_EQ(taps, 1);
}

// Enabled and the error text could be set only at construction.
TEST(AppAddressField, TakesAnErrorTextAndIsEnabledOrNotAfterItWasBuilt) {
  int taps = 0;
  AppAddressField field(QStringLiteral("نشانی"), QStringLiteral("تهران"), [&] { ++taps; });
  field.resize(320, 140);
  field.show();
  field.setErrorText(QStringLiteral("نشانی را روی نقشه انتخاب کنید."));
  EXPECT_TRUE(field.hasError());
  auto* error = field.findChild<AppText*>(QStringLiteral("appAddressError"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("نشانی را روی نقشه انتخاب کنید."));
  field.setErrorText(QString());
  // The same label is read after the text was cleared, so it is hidden and must not be deleted.
  EXPECT_FALSE(error->isVisible());

  field.setEnabled(false);
  EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(160, 50));
  // The keyboard is a second way to activate the field and has to be blocked along with the mouse.
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(taps, 0);
  field.setEnabled(true);
  EXPECT_EQ(field.focusPolicy(), Qt::StrongFocus);
  // The same click as before, now counted, so the earlier one was stopped by the disabled state
  // and not by its position.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(160, 50));
  EXPECT_EQ(taps, 1);
}

TEST(OpenNavigation, OpensTheMapSearchLinkAndToastsWhenTheDesktopCannot) {
  EXPECT_EQ(navigationUrl(35.6997, 51.338).toString(), QStringLiteral("https://www.google.com/maps/search/?api=1&query=35.6997,51.338"));
  QWidget window;
  RecordingOverlayHost host(&window);
  window.show();
  // Never passed to openNavigation: creating it is enough to put it in place of the desktop's
  // opener.
  FakeUrlOpener opener;
  openNavigation(&window, 35.6997, 51.338);
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_TRUE(host.toasts.isEmpty());

  opener.succeeds = false;
  openNavigation(&window, 35.7, 51.4);
  // Back to success, so that the exception alone causes the second failure. A false return and an
  // exception must each lead to one toast, which makes two.
  opener.succeeds = true;
  opener.throws = true;
  openNavigation(&window, 35.7, 51.4);
  ASSERT_EQ(host.toasts.size(), 2);
  auto* toast = qobject_cast<AppToast*>(host.toasts.last().data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("برنامه\u200cی مسیریابی باز نشد."));
  EXPECT_EQ(toast->type(), ToastType::error);

  // A view that is gone gets no toast.
  window.hide();
  // The opener still throws, so this attempt fails as well; the count stays at 2 because the
  // window is hidden.
  openNavigation(&window, 35.7, 51.4);
  EXPECT_EQ(host.toasts.size(), 2);
}

}  // namespace
}  // namespace brivel::test
