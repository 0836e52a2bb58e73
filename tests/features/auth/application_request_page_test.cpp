/*
 * Drives the request form as a live widget against a test back end that can be told to fail or
 * answer late and that logs what it receives. The fixture puts the page into a window of its own,
 * and its seams stand in for cropping a picture, choosing an address and closing. A picker action
 * stops at an overlay layer, so a test starts the action, answers the layer through host_, and
 * then runs the returned task to its end. The outcome is read from the page's form and error text,
 * from the toasts, and from the back end's log and store. The route test at the end does without
 * the fixture, as its pages are never shown.
 */
#include "app/features/auth/presentation/pages/application_request_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QVBoxLayout>

#include <deque>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_iran_plate_field.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/auth/presentation/widgets/request_picture_tile.h"
#include "app/core/platform/activity.h"
#include "app/routes/app_routes.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// Owns the window, the overlay host and the tour parts around the page under test. The page itself
// belongs to the window's widget tree, so page_ only points at it.
class ApplicationRequestPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 1400);
    // The parent argument hands the layout to the window, so no pointer is kept; open() reaches it
    // again through window_->layout().
    new QVBoxLayout(window_.get());
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    // The page's tour then runs on the manual clock and the fake preferences of this fixture, so
    // it waits for no real time and each test starts with its own store.
    tour::CoachRunner::useInstance(&tourRunner_);
  }
  // The order matters. page_ is dropped because the window deletes the page, and the host goes
  // before the window it was built on. The tour runner stays installed until its waiting work has
  // run out, and only then is the shared instance taken back, before the runner itself is
  // destroyed as a member.
  void TearDown() override {
    page_ = nullptr;
    host_.reset();
    window_.reset();
    // The tour's start delay runs out with the page gone, so its wait ends.
    tourClock_.advance(std::chrono::seconds(2));
    // Gives work that the clock's advance has made due a turn of the event loop while the runner
    // is still installed.
    QCoreApplication::processEvents();
    tour::CoachRunner::useInstance(nullptr);
    DioClientFixture::TearDown();
  }

  // Builds a page on the seams, shows it and returns once its look-ups have ended. A test that
  // needs a second page deletes the first and calls this again, which points page_ at the new one.
  // Faults meant for the look-ups must be added before the call.
  ApplicationRequestPage* open(RequestKind kind, QStringList services = {}) {
    ApplicationRequestPageSeams seams;
    seams.makeRepository = [this] { return std::make_unique<ApplicationRequestRepository>(http(), backend().fileUrl()); };
    // Hands out the queued crops from the front. An empty queue gives no value, which is how a
    // test plays a cancelled crop. The preset is noted first, so a cancelled call leaves its entry
    // too.
    seams.pickPicture = [this](QWidget*, AppImageCropPreset preset) -> QCoro::Task<std::optional<AppCroppedImage>> {
      presets_.push_back(preset);
      std::optional<AppCroppedImage> next;
      if (!pictures_.empty()) {
        next = pictures_.front();
        pictures_.pop_front();
      }
      co_return next;
    };
    // Ignores the starting text and point it is given and returns address_ as it stands when
    // called; left unset, it means the user chose nothing.
    seams.pickAddress = [this](QWidget*, QString, std::optional<double>, std::optional<double>) -> QCoro::Task<std::optional<BrivelAddressPickResult>> {
      co_return address_;
    };
    // Only notes the result and leaves the page in place, so a test can still read page_ after a
    // request was sent.
    seams.close = [this](QWidget*, std::optional<bool> result) { closed_.push_back(result); };
    page_ = new ApplicationRequestPage(kind, services, seams);
    window_->layout()->addWidget(page_);
    // Showing the page is what starts its look-ups, so this has to come before the wait below.
    window_->show();
    EXPECT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
    return page_;
  }

  // A missing child is reported by name and returned as null. ASSERT cannot be used here because
  // it returns without a value, and EXPECT lets the function go on.
  template <typename T>
  T* child(const QString& name) const {
    T* found = page_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  void type(const QString& field, const QString& text) { test::typeText(child<AppTextField>(field)->editor(), text); }

  // Chooses row `row` of the picker the action opens; waits for what the choice loads.
  void choose(QCoro::Task<void> action, int row) {
    // The action was started when the caller wrote the argument, so its layer is already open
    // here. A count other than one means the picker did not open or an earlier one was left
    // behind. The ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(host_->layerCount(), 1);
    host_->answer(row);
    runTask(std::move(action));
  }

  // Null when no toast was shown and also when the last one is not an AppToast, so callers assert
  // on it before reading.
  AppToast* lastToast() const { return host_->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host_->toasts.last().data()); }
  // Counts over the log since it was last cleared. The comparison yields 0 or 1, so entries of
  // another method or path add nothing.
  int posts(const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.method == "POST" && entry.path == path;
    return n;
  }

  // Members are built in the order declared: the store takes the preferences, and the runner takes
  // the store and the clock. Keep this order, as it also makes the runner the first of the four to
  // be destroyed.
  test::FakePreferences tourPreferences_;
  test::ManualClock tourClock_;
  tour::CoachStore tourStore_{tourPreferences_};
  tour::CoachRunner tourRunner_{tourStore_, tourClock_};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  ApplicationRequestPage* page_ = nullptr;
  std::deque<AppCroppedImage> pictures_;
  // The crop shape asked for in each call of the picture seam, in call order.
  std::vector<AppImageCropPreset> presets_;
  std::optional<BrivelAddressPickResult> address_;
  // One entry for each close; the inner optional is the result the page passed on, so an empty
  // vector means it never closed.
  std::vector<std::optional<bool>> closed_;
};

TEST_F(ApplicationRequestPageTest, LoadsTheLookUpsAndPrefillsThePhoneAndTheChosenServices) {
  // The two service names come back as one summary line, joined by the Persian comma. The phone is
  // the signed-in seller's own number.
  open(RequestKind::companion, {QStringLiteral("مربی"), QStringLiteral("مدرسه")});
  EXPECT_EQ(page_->states().size(), 8);
  EXPECT_TRUE(page_->storeTypes().isEmpty()) << "store types are only asked for a store";
  EXPECT_EQ(child<AppTextField>(QStringLiteral("requestPhone"))->text(), QStringLiteral("09120000001"));
  EXPECT_EQ(child<AppTextField>(QStringLiteral("requestSummary"))->text(), QStringLiteral("خدمات درخواستی: مربی، مدرسه"));
  // Looked up with findChild directly, because child() would report the absence that is expected
  // here.
  EXPECT_EQ(page_->findChild<AppPickerField*>(QStringLiteral("requestStoreType")), nullptr);
  EXPECT_EQ(page_->findChild<AppIranPlateField*>(), nullptr);

  auto* city = child<AppPickerField>(QStringLiteral("requestCity"));
  // Without a province there is nothing to list, so the city field is locked and its text tells
  // the user what to choose first.
  EXPECT_FALSE(city->isEnabled());
  EXPECT_EQ(city->shownText(), QStringLiteral("اول استان را انتخاب کنید"));

  // The look-ups fail on their own into empty lists; the form still opens.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Common/State"), 500, QJsonObject{}));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/Code"), 500, QJsonObject{}));
  // Deleting a widget also takes it out of its layout, so the window is ready for the next page.
  delete page_;
  // A store is opened this time because it is the kind that asks for store types, which brings
  // both faults into play.
  open(RequestKind::store);
  EXPECT_TRUE(page_->states().isEmpty());
  EXPECT_TRUE(page_->storeTypes().isEmpty());
  EXPECT_FALSE(page_->errorText());
}

TEST_F(ApplicationRequestPageTest, AnotherStateEmptiesCityAndNeighbourhoodAndALateNeighbourhoodAnswerIsDropped) {
  open(RequestKind::companion);
  choose(page_->pickState(), 0);  // تهران
  ASSERT_EQ(page_->cities().size(), 4);
  choose(page_->pickCity(), 0);  // تهران
  ASSERT_EQ(page_->neighborhoods().size(), 6);
  choose(page_->pickNeighborhood(), 1);
  EXPECT_EQ(page_->form().neighborhood->label, QStringLiteral("تجریش"));

  // The task is kept instead of run, so the checks below see the form between the choice and the
  // arrival of the new cities. Through choose() that moment would already be over.
  auto another = page_->pickState();
  host_->answer(1);  // اصفهان: everything below it is emptied before its cities arrive
  EXPECT_FALSE(page_->form().city);
  EXPECT_FALSE(page_->form().neighborhood);
  EXPECT_TRUE(page_->cities().isEmpty());
  EXPECT_TRUE(page_->neighborhoods().isEmpty());
  EXPECT_EQ(child<AppPickerField>(QStringLiteral("requestNeighborhood"))->shownText(), QStringLiteral("اول شهر را انتخاب کنید"));
  runTask(std::move(another));
  ASSERT_EQ(page_->cities().size(), 3);

  // The first city's neighbourhoods come late, after the user chose the second city.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = QStringLiteral("/api/Neighborhood");
  slow.delayMs = 300;
  backend().addFault(slow);
  // Both choices are in flight together. The first city's request is held for 300 ms, the second
  // city is chosen meanwhile and its task is finished first. When the first answer lands, the
  // chosen city is no longer the one it was asked for, so the list must stay empty.
  auto first = page_->pickCity();
  host_->answer(0);  // اصفهان, slow
  auto second = page_->pickCity();
  host_->answer(1);  // کاشان, no neighbourhoods
  runTask(std::move(second));
  // Run to its end as well, since the late answer has to arrive before the checks mean anything.
  runTask(std::move(first));
  EXPECT_EQ(page_->form().city->label, QStringLiteral("کاشان"));
  EXPECT_TRUE(page_->neighborhoods().isEmpty());
}

TEST_F(ApplicationRequestPageTest, PicturesUploadAsTheyAreCroppedAndSendingWaitsForThem) {
  open(RequestKind::store);
  pictures_.push_back({QByteArray("first logo"), QStringLiteral("logo_cropped.png")});
  runTask(page_->pickPicture(QStringLiteral("pictureId")));
  // Kept to compare with later: a new upload must replace this id, a failed or cancelled one must
  // not touch the id then stored.
  const std::optional<int> first = page_->form().pictureId(QStringLiteral("pictureId"));
  ASSERT_TRUE(first);
  EXPECT_EQ(presets_, std::vector<AppImageCropPreset>{AppImageCropPreset::square});
  auto* tile = child<RequestPictureTile>(QStringLiteral("requestPicture_pictureId"));
  EXPECT_TRUE(tile->isStored());
  EXPECT_FALSE(page_->form().pictures.value(QStringLiteral("pictureId")).bytes.isEmpty()) << "the preview stays";
  EXPECT_EQ(tile->caption(), QStringLiteral("ثبت شد · لمس برای تغییر"));

  // A second picture uploads slowly: sending meanwhile is refused and posts nothing.
  be::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/PictureUpload");
  slow.delayMs = 400;
  backend().addFault(slow);
  pictures_.push_back({QByteArray("second logo"), QStringLiteral("logo2_cropped.png")});
  // The crop seam answers at once, so the upload is already under way when the call returns and
  // the tile is locked.
  auto uploading = page_->pickPicture(QStringLiteral("pictureId"));
  EXPECT_FALSE(tile->isTappable());
  // The form has no name or city yet, but the message is about the upload, because that rule is
  // checked before the others.
  runTask(page_->submit());
  EXPECT_EQ(page_->errorText(), QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود."));
  EXPECT_NE(page_->findChild<AppHint*>(QStringLiteral("requestError")), nullptr);
  runTask(std::move(uploading));
  // Checked after the upload has ended, which also shows that the refused request was not kept
  // back and sent later.
  EXPECT_EQ(posts(QStringLiteral("/api/EndUser/Store")), 0);
  // The larger id can only come from the second upload, so the new picture took the place of the
  // first.
  EXPECT_GT(*page_->form().pictureId(QStringLiteral("pictureId")), *first);

  // A failed upload clears the preview, keeps the stored id and says why.
  const std::optional<int> stored = page_->form().pictureId(QStringLiteral("pictureId"));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"), 500, QJsonObject{}));
  pictures_.push_back({QByteArray("third logo"), QStringLiteral("logo3_cropped.png")});
  runTask(page_->pickPicture(QStringLiteral("pictureId")));
  EXPECT_EQ(page_->form().pictureId(QStringLiteral("pictureId")), stored);
  EXPECT_TRUE(page_->form().pictures.value(QStringLiteral("pictureId")).bytes.isEmpty());
  AppToast* toast = lastToast();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->type(), ToastType::error);
  EXPECT_EQ(toast->message(), QStringLiteral("آپلود تصویر انجام نشد: آپلود تصویر انجام نشد. (کد 500)"));

  // A cancelled crop changes nothing.
  runTask(page_->pickPicture(QStringLiteral("pictureId")));
  EXPECT_EQ(page_->form().pictureId(QStringLiteral("pictureId")), stored);
}

// Filing a driver request through the form: typed fields, the plate, the place and two cropped
// pictures; the ids the file host gave arrive at the back end with the request.
TEST_F(ApplicationRequestPageTest, ADriverRequestWithPicturesReachesTheBackEnd) {
  open(RequestKind::driver);
  auto* phone = child<AppTextField>(QStringLiteral("requestPhone"));
  // The page has filled in the user's own number; it is cleared so that the typed one stands
  // alone.
  phone->setText(QString());
  type(QStringLiteral("requestName"), QStringLiteral("کامران یوسفی"));
  type(QStringLiteral("requestPhone"), QStringLiteral("۰۹۱۲۷۶۵۴۳۲۱"));
  // Sending is tried after each step to walk through the rules in order: vehicle, plate, city,
  // certificate picture. An attempt stops at the first broken rule and shows that one message.
  runTask(page_->submit());
  EXPECT_EQ(page_->errorText(), QStringLiteral("مدل خودرو را وارد کنید."));

  type(QStringLiteral("requestVehicle"), QStringLiteral("وانت نیسان"));
  auto* plate = child<AppIranPlateField>(QStringLiteral("requestPlate"));
  test::typeText(plate->leftBox(), QStringLiteral("12"));
  // findText gives -1 for a letter not in the list, which would clear the selection and leave the
  // plate incomplete.
  plate->letterBox()->setCurrentIndex(plate->letterBox()->findText(QStringLiteral("ب")));
  test::typeText(plate->rightBox(), QStringLiteral("345"));
  // Three of the plate's four boxes are filled, and without the city code the plate still counts
  // as incomplete.
  runTask(page_->submit());
  EXPECT_EQ(page_->errorText(), QStringLiteral("پلاک را کامل وارد کنید (دو رقم، حرف، سه رقم و کد شهر)."));
  test::typeText(plate->cityBox(), QStringLiteral("67"));

  choose(page_->pickState(), 0);
  // A province alone is not enough; the request needs a city.
  runTask(page_->submit());
  EXPECT_EQ(page_->errorText(), QStringLiteral("شهر را انتخاب کنید."));
  choose(page_->pickCity(), 0);
  runTask(page_->submit());
  EXPECT_EQ(page_->errorText(), QStringLiteral("تصویر گواهینامه را بارگذاری کنید."));

  // Queued in the order of the two calls below, so the licence goes to the certificate and the
  // card to the vehicle card.
  pictures_.push_back({QByteArray("licence"), QStringLiteral("licence_cropped.png")});
  pictures_.push_back({QByteArray("card"), QStringLiteral("card_cropped.png")});
  runTask(page_->pickPicture(QStringLiteral("certificatePictureId")));
  runTask(page_->pickPicture(QStringLiteral("vehicleCardPictureId")));
  EXPECT_EQ(presets_, (std::vector<AppImageCropPreset>{AppImageCropPreset::landscape, AppImageCropPreset::landscape}));
  // Drops the look-ups and uploads from the log, so the single entry expected below is the request
  // itself.
  backend().clearRequestLog();
  runTask(page_->submit());

  EXPECT_FALSE(page_->errorText());
  ASSERT_EQ(closed_.size(), 1u);
  EXPECT_EQ(closed_.front(), std::optional<bool>(true));
  AppToast* toast = lastToast();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->message(), QStringLiteral("درخواست برای بریول ارسال شد؛ بعد از تأیید پنلتان باز می\u200cشود."));

  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  const QJsonObject sent = QJsonDocument::fromJson(log.first().body).object();
  // Typed in Persian digits above, sent in ASCII digits.
  EXPECT_EQ(sent.value(QStringLiteral("phone")).toString(), QStringLiteral("09127654321"));
  EXPECT_EQ(sent.value(QStringLiteral("licensePlateNumber")).toString(), QStringLiteral("12 ب 345 ایران 67"));
  // Values the user never gave are left out of the body; they are not sent as null.
  EXPECT_FALSE(sent.contains(QStringLiteral("profilePictureId")));
  EXPECT_FALSE(sent.contains(QStringLiteral("ownerDetail")));
  const auto stored = backend().store().all(QStringLiteral("onboarding_requests"));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored.first().value(QStringLiteral("certificatePictureId")).toInt(), *page_->form().pictureId(QStringLiteral("certificatePictureId")));
  EXPECT_EQ(stored.first().value(QStringLiteral("vehicleCardPictureId")).toInt(), *page_->form().pictureId(QStringLiteral("vehicleCardPictureId")));
  // Follows the stored id to the picture itself. Its file name is that of the second crop, which
  // shows the two ids were not swapped.
  const auto picture = backend().store().byId(QStringLiteral("pictures"), stored.first().value(QStringLiteral("vehicleCardPictureId")).toInt());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->value(QStringLiteral("name")).toString(), QStringLiteral("card_cropped.png"));
}

TEST_F(ApplicationRequestPageTest, ARefusedRequestKeepsTheFormAndShowsTheServersReason) {
  open(RequestKind::store);
  type(QStringLiteral("requestName"), QStringLiteral("پت‌شاپ نارنج"));
  choose(page_->pickStoreType(), 0);
  choose(page_->pickState(), 0);
  choose(page_->pickCity(), 0);
  // The result holds the text, then latitude, then longitude. The body sent below turns the pair
  // round: x is 51.41, the longitude, and y is 35.76, the latitude.
  address_ = BrivelAddressPickResult{QStringLiteral("ونک، ملاصدرا"), 35.76, 51.41};
  runTask(page_->pickAddress());
  EXPECT_EQ(page_->form().latitude, 35.76);

  // The HTTP status is 200, so the refusal can only be read from isSuccess. The rule is spent on
  // this attempt, and the second one reaches the back end's own handler.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/EndUser/Store"), 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "این فروشگاه قبلاً ثبت شده است."}}));
  runTask(page_->submit());
  EXPECT_TRUE(closed_.empty());
  EXPECT_FALSE(page_->isSubmitting());
  EXPECT_EQ(page_->errorText(), QStringLiteral("این فروشگاه قبلاً ثبت شده است."));
  EXPECT_TRUE(child<AppTextField>(QStringLiteral("requestName"))->isEnabled());
  EXPECT_EQ(page_->form().name, QStringLiteral("پت‌شاپ نارنج"));

  // Sent again, it goes through with the point and the typed mobile as empty text.
  runTask(page_->submit());
  ASSERT_EQ(closed_.size(), 1u);
  const QJsonObject sent = QJsonDocument::fromJson(backend().requestLog().last().body).object();
  EXPECT_EQ(sent.value(QStringLiteral("location")).toObject(), (QJsonObject{{"x", 51.41}, {"y", 35.76}}));
  EXPECT_EQ(sent.value(QStringLiteral("mobile")).toString(), QString());
  // The id of the store type in row 0, chosen before the refusal and still in the form.
  EXPECT_EQ(sent.value(QStringLiteral("typeId")).toInt(), 61);
}

// Closing the page while its look-ups are still on the way must leave their answers somewhere
// alive to land in (the province names are written into the repository).
TEST_F(ApplicationRequestPageTest, ClosingWhileTheLookUpsAreOnTheWayIsHarmless) {
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = QStringLiteral("/api/Common/*");
  slow.delayMs = 200;
  slow.times = 5;
  backend().addFault(slow);
  ApplicationRequestPageSeams seams;
  seams.makeRepository = [this] { return std::make_unique<ApplicationRequestRepository>(http(), backend().fileUrl()); };
  // Built by hand because open() would wait until loading has ended, and this test needs the page
  // while it is still loading.
  auto* page = new ApplicationRequestPage(RequestKind::store, {}, seams);
  window_->layout()->addWidget(page);
  window_->show();
  ASSERT_TRUE(page->isLoading());
  delete page;
  // A logged 200 for the province list shows that the answer really came, after the page was gone.
  auto answered = [this] {
    for (const auto& entry : backend().requestLog())
      if (entry.path == QLatin1String("/api/Common/State") && entry.status == 200) return true;
    return false;
  };
  // Waits for the activity count to fall idle too, so no request outlives the page unnoticed. Five
  // seconds leave ample room over the 200 ms delay.
  EXPECT_TRUE(waitUntil([&] { return answered() && Activity::instance().isIdle(); }, std::chrono::seconds(5)));
}

// The route builds the page of its kind; only a list of texts carried along counts as services.
TEST(ApplicationRequestRoute, BuildsThePageOfTheKindWithTheCarriedServices) {
  const RouteTable table = appRouteTable();
  struct Case {
    QString location;
    QVariant extra;
    RequestKind kind;
    QStringList services;
  };
  // The first case carries a QStringList and keeps both names. A QVariantList holding one text and
  // a bare text are other types inside the QVariant, so both give no services at all.
  const Case cases[] = {
      {QStringLiteral("/requests/companion"), QStringList{QStringLiteral("مربی"), QStringLiteral("مدرسه")}, RequestKind::companion,
       {QStringLiteral("مربی"), QStringLiteral("مدرسه")}},
      {QStringLiteral("/requests/store"), QVariantList{QStringLiteral("مربی")}, RequestKind::store, {}},
      {QStringLiteral("/requests/driver"), QStringLiteral("مربی"), RequestKind::driver, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    const auto match = matchRoute(table, c.location);
    ASSERT_TRUE(match && match->route && match->route->page);
    NavigationState state(c.location, c.extra);
    // The parameters found in the path are handed over before the page builder reads the state.
    state.setPathParameters(match->parameters);
    // The page has no parent here, so the unique_ptr deletes it at the end of each round.
    std::unique_ptr<QWidget> built(match->route->page(state));
    auto* page = qobject_cast<ApplicationRequestPage*>(built.get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind(), c.kind);
    EXPECT_EQ(page->services(), c.services);
    EXPECT_TRUE(page->isLoading()) << "nothing is asked before the page is shown";
  }
}

}  // namespace
}  // namespace brivel
