/*
 * Drives the store page and the store profile wizard as live widgets against a test backend that
 * logs requests and injects faults, and checks the wizard's step rules on plain values. The
 * fixture owns one window that parents the pages, and gives the wizard seams whose pickers and
 * exit are local lambdas recording into its lists. A widget test signs in, opens a page, waits for
 * its first load, and then presses keys or runs the page's coroutines. Several tests clear the
 * request log right before the action they measure, so that the counts leave out the loading
 * reads.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "app/core/setup/profile_confirmation.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/store/data/store_repository.h"
#include "app/features/store/presentation/pages/store_page.h"
#include "app/features/store/presentation/pages/store_profile_wizard_page.h"
#include "app/features/store/presentation/widgets/store_brand_media.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Encodes a small one-colour picture in memory. The bytes start with a real PNG signature, which
// storePictureProblem accepts, and a different colour gives different bytes.
QByteArray pagePng(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Each case changes one thing in an input that otherwise passes. The mobile, phone and email stay
// blank in that input, and the accepted step 1 cases show that blank contact fields are allowed.
TEST(StoreWizardRules, EachStepRefusesWithItsMessage) {
  StoreWizardInput ok;
  ok.name = QStringLiteral("پت‌شاپ");
  ok.address = QStringLiteral("تهران");
  ok.latitude = 35.7;
  ok.longitude = 51.4;
  struct Case {
    const char* name;
    int step;
    std::function<void(StoreWizardInput&)> change;
    // No value means that the step accepts the input.
    std::optional<QString> message;
  };
  const QString badMobile = QStringLiteral("شماره همراه معتبر نیست (مثال: 09121234567).");
  // The preparation rows sit on the borders of the range: 0 and 1441 are refused, 1440 passes even
  // in Persian digits, and an empty value passes because the field is optional. A missing
  // longitude and a blank address share one message, since the map step needs both.
  const Case cases[] = {
      {"a blank name", 0, [](StoreWizardInput& i) { i.name = QStringLiteral("  "); }, QStringLiteral("نام فروشگاه را وارد کنید.")},
      {"an upload running", 0, [](StoreWizardInput& i) { i.uploading = true; }, QStringLiteral("تا پایان بارگذاری تصویر صبر کنید.")},
      {"a mobile in Persian digits", 1, [](StoreWizardInput& i) { i.mobile = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"); }, std::nullopt},
      {"a mobile with spaces", 1, [](StoreWizardInput& i) { i.mobile = QStringLiteral("0912 123 4567"); }, badMobile},
      {"+98 then nine digits", 1, [](StoreWizardInput& i) { i.mobile = QStringLiteral("+989121234567"); }, std::nullopt},
      {"9 and nine digits", 1, [](StoreWizardInput& i) { i.mobile = QStringLiteral("9121234567"); }, std::nullopt},
      {"seven digits with dashes", 1, [](StoreWizardInput& i) { i.phone = QStringLiteral("021-555-1"); }, QStringLiteral("تلفن تماس معتبر نیست.")},
      {"eight digits", 1, [](StoreWizardInput& i) { i.phone = QStringLiteral("21-5551-234"); }, std::nullopt},
      {"an email with spaces", 1, [](StoreWizardInput& i) { i.email = QStringLiteral(" a@b.ir "); }, std::nullopt},
      {"an email without a dot", 1, [](StoreWizardInput& i) { i.email = QStringLiteral("a@b"); }, QStringLiteral("ایمیل معتبر نیست.")},
      {"no point", 2, [](StoreWizardInput& i) { i.longitude.reset(); }, QStringLiteral("نشانی و موقعیت دقیق فروشگاه را روی نقشه مشخص کنید.")},
      {"no address", 2, [](StoreWizardInput& i) { i.address = QStringLiteral(" "); }, QStringLiteral("نشانی و موقعیت دقیق فروشگاه را روی نقشه مشخص کنید.")},
      {"0 minutes", 3, [](StoreWizardInput& i) { i.preparation = QStringLiteral("0"); }, QStringLiteral("زمان آمادهسازی باید بین ۱ تا ۱۴۴۰ دقیقه باشد.")},
      {"1441 minutes", 3, [](StoreWizardInput& i) { i.preparation = QStringLiteral("1441"); }, QStringLiteral("زمان آمادهسازی باید بین ۱ تا ۱۴۴۰ دقیقه باشد.")},
      {"1440 in Persian digits", 3, [](StoreWizardInput& i) { i.preparation = QStringLiteral("۱۴۴۰"); }, std::nullopt},
      {"an empty preparation", 3, [](StoreWizardInput& i) { i.preparation.clear(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    StoreWizardInput input = ok;
    c.change(input);
    EXPECT_EQ(validateStoreWizardStep(c.step, input), c.message) << c.name;
  }
  // These bytes are too many and also no picture, yet the size message comes back, so the size is
  // checked before the content.
  EXPECT_EQ(storePictureProblem(QByteArray(6 * 1000 * 1000, 'x')), QStringLiteral("حجم تصویر باید حداکثر ۵ مگابایت باشد."));
  EXPECT_EQ(storePictureProblem("GIF89a-not-a-picture"), QStringLiteral("فایل انتخاب\u200cشده تصویر JPG، PNG یا WebP معتبر نیست."));
  // The length of 16 must be given: the text holds four zero bytes, and a QByteArray built from
  // the bare pointer would end after "RIFF".
  EXPECT_EQ(storePictureProblem(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16)), std::nullopt);
  // Three bytes are no complete JPEG, so the check goes by the leading signature and does not
  // decode the picture.
  EXPECT_EQ(storePictureProblem(QByteArray("\xFF\xD8\xFF", 3)), std::nullopt);
  EXPECT_EQ(storePictureProblem(pagePng(Qt::red)), std::nullopt);
}

// Gives the widget tests a shared window, the wizard's seams and the lists those seams record
// into. The seams hold pointers to this fixture, so a page must not use them after the fixture is
// gone.
class StorePagesTest : public test::DioClientFixture {
 protected:
  // The base setup has to be called by hand because this override replaces it.
  void SetUp() override {
    DioClientFixture::SetUp();
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(1100, 800);
  }
  // Gives null when no descendant has both this type and this object name. Callers that
  // dereference the result at once rely on both matching.
  template <typename T>
  T* child(QWidget* root, const QString& name) const {
    return root->findChild<T*>(name);
  }
  // A missing row or label gives "(none)", which a failed comparison prints and which cannot be
  // confused with the "—" of an empty value.
  QString rowValue(QWidget* root, const QString& name) const {
    auto* row = child<AppDetailRow>(root, name);
    return row && row->valueText() ? row->valueText()->text() : QStringLiteral("(none)");
  }
  // Counts exact matches of path and method since the log was last cleared.
  int requests(const QString& path, const QByteArray& method) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.path == path && r.method == method) ++n;
    return n;
  }
  // Builds the wizard's surroundings: the network goes to the test backend, while picking and
  // leaving are answered here without a dialog or a route change.
  StoreWizardSeams seams() {
    StoreWizardSeams s;
    s.client = &http();
    s.fileHost = backend().fileUrl();
    s.preferences = &preferences_;
    // Answers at once with a red picture for the circle preset and a blue one for any other, so
    // the logo and the banner upload different bytes. The preset is recorded so that a test can
    // check which crop was asked for.
    s.pickImage = [this](AppImageCropPreset preset, QString) -> QCoro::Task<std::optional<AppCroppedImage>> {
      presets_.append(preset);
      co_return AppCroppedImage{pagePng(preset == AppImageCropPreset::circle ? Qt::red : Qt::blue), QStringLiteral("pic_cropped.png")};
    };
    // Ignores what it is given and picks one fixed place. Its 35.757 and 51.409 come back later as
    // y and x in the saved location.
    s.pickAddress = [](QString, std::optional<double>, std::optional<double>) -> QCoro::Task<std::optional<BrivelAddressPickResult>> {
      co_return BrivelAddressPickResult{QStringLiteral("تهران، میدان ونک"), 35.757, 51.409};
    };
    // Only notes the flag and closes nothing, so a test can still examine the wizard after a save.
    s.exit = [this](bool saved) { exits_.append(saved); };
    return s;
  }
  // Opens a wizard at a step and returns it once its store has been read. The window owns the
  // page, so callers never delete it, and it is shown so that focus and key presses reach the
  // fields.
  StoreProfileWizardPage* openWizard(int step) {
    auto* page = new StoreProfileWizardPage(step, seams(), &window_);
    page->resize(1100, 800);
    window_.show();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(test::waitUntil([&] { return !page->loading(); }));
    QCoreApplication::processEvents();
    return page;
  }

  // Parent of each page, so pages left open are deleted with it.
  QWidget window_;
  test::FakePreferences preferences_;
  // Crop presets in the order the wizard asked for them.
  QList<AppImageCropPreset> presets_;
  // One entry for each time the wizard left, true when it had saved.
  QList<bool> exits_;
};

// Runs the page over a filled store and one without a name, point or preparation time, so both the
// values and their placeholders are seen.
TEST_F(StorePagesTest, TheStorePageShowsTheStoreAsRead) {
  struct Case {
    const char* account;
    QString name, location, locationButton, preparation, discount;
    bool approved;
  };
  const Case cases[] = {
      {"seller", QStringLiteral("پت‌شاپ سارا"), QStringLiteral("موقعیت روی نقشه ثبت شده"), QStringLiteral("تغییر موقعیت روی نقشه"),
       QStringLiteral("۴۵ دقیقه"), StorePage::discountText(12.5), false},
      {"multi", QStringLiteral("—"), QStringLiteral("موقعیت روی نقشه ثبت نشده"), QStringLiteral("انتخاب موقعیت روی نقشه"),
       QStringLiteral("—"), QStringLiteral("تعیین نشده"), true},
  };
  for (const Case& c : cases) {
    signInAs(QString::fromLatin1(c.account));
    auto* page = new StorePage(StorePageSeams{.client = &http(), .fileHost = backend().fileUrl()}, &window_);
    page->resize(1100, 800);
    window_.show();
    // The page reads the store on its own after construction, so the rows are checked only once a
    // store is there.
    ASSERT_TRUE(test::waitUntil([&] { return page->store().has_value(); })) << c.account;
    EXPECT_EQ(rowValue(page, QStringLiteral("storeName")), c.name) << c.account;
    EXPECT_EQ(child<StatusBadge>(page, QStringLiteral("storeLocationChip"))->label(), c.location) << c.account;
    EXPECT_EQ(child<AppButton>(page, QStringLiteral("storeEditLocation"))->label(), c.locationButton) << c.account;
    EXPECT_EQ(rowValue(page, QStringLiteral("storePreparation")), c.preparation) << c.account;
    EXPECT_EQ(page->store()->approved, c.approved) << c.account;
    // Removes this account's page before the next sign-in, instead of leaving it to the window.
    delete page;
  }
  // A discount of 0 is shown as "not set" and not as zero percent.
  EXPECT_EQ(StorePage::discountText(15), QStringLiteral("۱۵٪"));
  EXPECT_EQ(StorePage::discountText(0), QStringLiteral("تعیین نشده"));
}

TEST_F(StorePagesTest, ARefusedFirstReadShowsTheErrorAndAWizardSaveReloadsOnce) {
  signInAs(QStringLiteral("seller"));
  // The refusal arrives with HTTP status 200, so the page must go by isSuccess and take its text
  // from item1 of the first message. The rule serves one request: the load() further down gets the
  // real store.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/501"), 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه پیدا نشد."}}}}}));
  QList<QString> pushed;
  bool saved = false;
  StorePageSeams seams{.client = &http(), .fileHost = backend().fileUrl()};
  // Takes the place of navigation. It reads the flag when called, so changing the flag between two
  // edits turns a cancelled wizard into a saved one.
  seams.push = [&](QString location) -> QCoro::Task<QVariant> {
    pushed.append(location);
    co_return QVariant(saved);
  };
  auto* page = new StorePage(seams, &window_);
  window_.show();
  // Waits for the loading to end and not for a store, because a refused read never sets one.
  ASSERT_TRUE(test::waitUntil([&] { return !page->loading(); }));
  EXPECT_EQ(page->error(), QStringLiteral("فروشگاه پیدا نشد."));
  EXPECT_NE(child<QWidget>(page, QStringLiteral("storePageError")), nullptr);
  test::runTask(page->load());
  ASSERT_TRUE(page->store().has_value());

  // From here on, a GET of the store can only be a reload caused by an edit.
  backend().clearRequestLog();
  test::runTask(page->edit(2));
  EXPECT_EQ(pushed.last(), QStringLiteral("/store/wizard?step=2"));
  EXPECT_EQ(requests(QStringLiteral("/api/Seller/Store/501"), "GET"), 0) << "a cancelled wizard reloads nothing";
  saved = true;
  test::runTask(page->edit(3));
  // The log was not cleared between the two edits, so one GET in total belongs to the saved one.
  EXPECT_EQ(requests(QStringLiteral("/api/Seller/Store/501"), "GET"), 1);
}

// Steps run from 0 to 4, so an opening step of 7 becomes 4 and one of -2 becomes 0.
TEST_F(StorePagesTest, TheWizardClampsItsStepAndJumpsOnlyPastValidSteps) {
  signInAs(QStringLiteral("seller"));
  EXPECT_EQ(openWizard(7)->step(), 4);
  EXPECT_EQ(openWizard(-2)->step(), 0);

  StoreProfileWizardPage* wizard = openWizard(0);
  QLineEdit* name = child<AppTextField>(wizard, QStringLiteral("storeWizardName"))->lineEdit();
  name->setFocus();
  // Selecting all and pressing Backspace empties the field the way a user does. QLineEdit emits
  // textEdited for keys but not for setText, so the keyboard route covers both kinds of listener.
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Backspace);
  ASSERT_TRUE(wizard->input().name.isEmpty());
  // The jump from 0 to 4 has to pass the steps between, and the empty name already stops it at
  // step 0.
  wizard->goTo(4);
  EXPECT_EQ(wizard->step(), 0);
  EXPECT_EQ(wizard->stepError(), QStringLiteral("نام فروشگاه را وارد کنید."));
}

// Store 502 has a blank name and no point: the save goes back to the first step that fails.
TEST_F(StorePagesTest, OpenedAtPreparationWithoutANameOrPointTheSaveGoesBackToEachInTurn) {
  signInAs(QStringLiteral("multi"));
  StoreProfileWizardPage* wizard = openWizard(3);
  // next() checks only the step it leaves. The preparation step passes, so the wizard reaches 4
  // although steps 0 and 2 are still invalid.
  wizard->next();
  EXPECT_EQ(wizard->step(), 4);
  // save() checks the steps from the first one on and moves to the one that fails.
  test::runTask(wizard->save());
  EXPECT_EQ(wizard->step(), 0);
  EXPECT_EQ(wizard->stepError(), QStringLiteral("نام فروشگاه را وارد کنید."));
  test::typeText(child<AppTextField>(wizard, QStringLiteral("storeWizardName"))->lineEdit(), QStringLiteral("پت‌شاپ بهار"));
  test::runTask(wizard->save());
  // With the name filled in, steps 0 and 1 pass and the missing point is the next to fail.
  EXPECT_EQ(wizard->step(), 2);
  EXPECT_EQ(wizard->stepError(), QStringLiteral("نشانی و موقعیت دقیق فروشگاه را روی نقشه مشخص کنید."));
  // The log was not cleared after opening the wizard, so this covers both refused saves.
  EXPECT_EQ(requests(StoreRepository::kStorePath, "PUT"), 0);
}

// Typed by keyboard: the fields, both pictures, the point, then the save sends one PUT.
TEST_F(StorePagesTest, TheWizardByKeyboardSavesOnePutWithEverythingItRead) {
  signInAs(QStringLiteral("seller"));
  StoreProfileWizardPage* wizard = openWizard(0);
  // Leaving asks only once something was entered, and no more once it is saved.
  EXPECT_FALSE(wizard->hasUnsavedInput());
  auto* media = wizard->brandMedia();
  ASSERT_NE(media, nullptr);
  media->setFocus();
  QTest::keyClick(media, Qt::Key_Space);  // the logo
  // 8150 is the logo id the store was loaded with, so a different id means that the upload has
  // finished.
  ASSERT_TRUE(test::waitUntil([&] { return wizard->uploadedId(StoreMediaKind::logo) != 8150; }));
  EXPECT_TRUE(wizard->hasUnsavedInput());
  media->bannerChip()->setFocus();
  QTest::keyClick(media->bannerChip(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->uploadedId(StoreMediaKind::banner) != 8151; }));
  // The logo is cropped as a circle and the banner as a landscape, in the order they were picked.
  EXPECT_EQ(presets_, (QList<AppImageCropPreset>{AppImageCropPreset::circle, AppImageCropPreset::landscape}));
  EXPECT_TRUE(media->logoShown());

  QTest::keyClick(wizard->wizard()->nextButton(), Qt::Key_Space);
  ASSERT_EQ(wizard->step(), 1);
  auto* mobile = child<AppTextField>(wizard, QStringLiteral("storeWizardMobile"))->lineEdit();
  mobile->setFocus();
  mobile->selectAll();
  QTest::keyClick(mobile, Qt::Key_Backspace);
  // The letters are dropped and "0912" stays. The seven Persian digits typed later are added
  // behind it, which makes the 09129876543 seen in the PUT.
  test::typeText(mobile, QStringLiteral("0912abc"));
  EXPECT_EQ(mobile->text(), QStringLiteral("0912")) << "the phone filter admits digits only";
  wizard->next();
  EXPECT_EQ(wizard->stepError(), QStringLiteral("شماره همراه معتبر نیست (مثال: 09121234567)."));
  test::typeText(mobile, QStringLiteral("۹۸۷۶۵۴۳"));
  wizard->next();
  ASSERT_EQ(wizard->step(), 2);
  // Takes the fixed place from the seam, which replaces the loaded point.
  test::runTask(wizard->pickAddress());
  // Two moves, from the map step to preparation and from there to the last step.
  wizard->next();
  wizard->next();
  ASSERT_EQ(wizard->step(), 4);

  backend().clearRequestLog();
  test::runTask(wizard->save());
  ASSERT_EQ(requests(StoreRepository::kStorePath, "PUT"), 1);
  QJsonObject sent;
  for (const be::LoggedRequest& r : backend().requestLog())
    if (r.method == "PUT") sent = r.json().toObject();
  // Nothing in this test entered the store code: it is carried over from the read, as are the 45
  // preparation minutes below.
  EXPECT_EQ(sent.value("storeCode"), QJsonValue("SH-501"));
  EXPECT_EQ(sent.value("mobile"), QJsonValue("09129876543"));
  // In the location x is the longitude and y is the latitude.
  EXPECT_EQ(sent.value("location").toObject(), (QJsonObject{{"x", 51.409}, {"y", 35.757}}));
  EXPECT_EQ(sent.value("iconId"), QJsonValue(*wizard->uploadedId(StoreMediaKind::logo)));
  EXPECT_EQ(sent.value("pictureId"), QJsonValue(*wizard->uploadedId(StoreMediaKind::banner)));
  EXPECT_FALSE(sent.contains("icon")) << "the old logo path would hide the new one";
  EXPECT_EQ(sent.value("maxPreparationMinutes"), QJsonValue(45));
  EXPECT_EQ(exits_, QList<bool>{true});
  EXPECT_FALSE(wizard->hasUnsavedInput());
  // A successful save also marks the profile of store 501 as confirmed in the preferences.
  EXPECT_TRUE(test::runTask(ProfileConfirmation::isConfirmed(QStringLiteral("store"), 501, preferences_)));
}

// Each picture has its own upload: the first to end leaves the other busy, and the first step
// waits for both. An upload ending keeps the typing where it was.
TEST_F(StorePagesTest, TwoUploadsRunOnTheirOwnAndKeepTheFocus) {
  signInAs(QStringLiteral("seller"));
  StoreProfileWizardPage* wizard = openWizard(0);
  // Holds one upload answer back for 600 ms, long enough for the second upload to overtake it.
  be::FaultRule slow{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 600, .afterServe = true};
  // Uploads go to the file host, so the rule has to name that origin to match them.
  slow.origin = be::Origin::File;
  backend().addFault(slow);
  // The returned task is not awaited. A QCoro task runs at once up to its first suspension, so the
  // upload is already marked as running on the next line.
  wizard->pickImage(StoreMediaKind::banner);
  ASSERT_TRUE(wizard->uploading(StoreMediaKind::banner));
  // The slow answer is the banner's: its upload reaches the server before the logo's starts.
  ASSERT_TRUE(test::waitUntil([] {
    const QList<be::LoggedRequest> log = backend().requestLog();
    return std::any_of(log.begin(), log.end(), [](const be::LoggedRequest& r) { return r.path == QStringLiteral("/api/PictureUpload"); });
  }));
  wizard->pickImage(StoreMediaKind::logo);
  auto* name = child<AppTextField>(wizard, QStringLiteral("storeWizardName"))->lineEdit();
  name->setFocus();
  // A position inside the text serves as a marker: a rebuilt field would not have the cursor
  // there.
  name->setCursorPosition(3);
  ASSERT_TRUE(test::waitUntil([&] { return !wizard->uploading(StoreMediaKind::logo); }));
  EXPECT_TRUE(wizard->uploading(StoreMediaKind::banner)) << "the logo's end does not clear the banner's upload";
  EXPECT_TRUE(wizard->brandMedia()->args().bannerBusy);
  // The logo is done, but the banner alone is enough to hold the first step.
  wizard->next();
  EXPECT_EQ(wizard->stepError(), QStringLiteral("تا پایان بارگذاری تصویر صبر کنید."));
  ASSERT_TRUE(test::waitUntil([&] { return !wizard->uploading(StoreMediaKind::banner); }));
  EXPECT_EQ(QApplication::focusWidget(), name) << "the step was not rebuilt";
  EXPECT_EQ(name->cursorPosition(), 3);
  // The same call passes now that neither picture is uploading.
  wizard->next();
  EXPECT_EQ(wizard->step(), 1);
}

// One wizard goes through the faults in turn, so a picture that did arrive becomes the earlier
// picture of the next round.
TEST_F(StorePagesTest, AnUploadUnderEveryWriteFaultTellsTheTruthAndKeepsTheEarlierPicture) {
  signInAs(QStringLiteral("seller"));
  // Records the toasts, which are how the wizard reports a failed upload.
  test::RecordingOverlayHost host(&window_);
  StoreProfileWizardPage* wizard = openWizard(0);
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    const std::optional<int> before = wizard->uploadedId(StoreMediaKind::logo);
    backend().clearRequestLog();
    host.toasts.clear();
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"));
    test::runTask(wizard->pickImage(StoreMediaKind::logo));
    // Under renewal the first POST is refused and repeated, which makes two. Under the other
    // faults the upload is not sent again.
    EXPECT_EQ(requests(QStringLiteral("/api/PictureUpload"), "POST"), fault == test::WriteFault::Renewal ? 2 : 1);
    if (fault == test::WriteFault::Renewal) {
      EXPECT_NE(wizard->uploadedId(StoreMediaKind::logo), before);
    } else {
      // A picture whose id never came back is not used: the earlier one stays.
      EXPECT_EQ(wizard->uploadedId(StoreMediaKind::logo), before);
      ASSERT_FALSE(host.toasts.isEmpty());
    }
  }
}

TEST_F(StorePagesTest, TheSaveUnderEveryWriteFaultKeepsTheEntriesUntilItSucceeds) {
  test::RecordingOverlayHost host(&window_);
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // A saved wizard leaves: each fault gets a wizard of its own over the seed store.
    backend().reset();
    signInAs(QStringLiteral("seller"));
    StoreProfileWizardPage* wizard = openWizard(0);
    QLineEdit* name = child<AppTextField>(wizard, QStringLiteral("storeWizardName"))->lineEdit();
    name->setFocus();
    name->selectAll();
    test::typeText(name, QStringLiteral("پت‌شاپ تازه"));
    // The jump validates the steps on the way, so reaching 4 also shows that the typed name was
    // taken.
    wizard->goTo(4);
    ASSERT_EQ(wizard->step(), 4);
    // Entries from earlier rounds would otherwise count as this round's exit.
    exits_.clear();
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreRepository::kStorePath);
    bool done = false;
    // Starts the save without waiting, because a failing save stays suspended until its overlay is
    // dismissed. The wizard and the flag are parameters and not captures: parameters are copied
    // into the coroutine, while captures would be gone with this temporary lambda.
    [](StoreProfileWizardPage* p, bool* flag) -> QCoro::Task<void> {
      co_await p->save();
      *flag = true;
    }(wizard, &done);
    // A round can end in three ways: the save returns, an overlay opens, or the wizard leaves.
    ASSERT_TRUE(test::waitUntil([&] { return done || host.topContent() != nullptr || !exits_.isEmpty(); }));
    EXPECT_EQ(requests(StoreRepository::kStorePath, "PUT"), fault == test::WriteFault::Renewal ? 2 : 1);
    // StoredThenLost counts as saved, since the server holds the new name although its answer
    // never arrived.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    ASSERT_EQ(exits_.size(), stored ? 1 : 0);
    if (stored) EXPECT_TRUE(exits_.first());
    if (!stored) {
      EXPECT_EQ(wizard->step(), 4);
      EXPECT_FALSE(wizard->saving());
      EXPECT_EQ(wizard->input().name, QStringLiteral("پت‌شاپ تازه"));
      // Closing the overlay lets the save finish. The wait below matters because the coroutine
      // still writes to the local flag.
      host.dismissTop();
      ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
  }
}

}  // namespace
}  // namespace brivel
