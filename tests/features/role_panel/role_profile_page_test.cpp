// The profile page of the three roles over the stand-in back end: what it shows from the session's
// record (and follows after every save), the switch, the switcher, the gallery's bound and its
// read-back after every write, the logo and banner on a complete and an incomplete profile, the
// location, the delete, a page closed mid-upload, and every write under the network faults.
#include "app/features/role_panel/presentation/role_profile_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_profile_page.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::json;
using test::runTask;
using test::waitUntil;

// Wraps a value in a coroutine that finishes at once, so a seam can answer in place of a dialog.
// The parameter is taken by value and therefore lives in the coroutine's own frame.
template <typename T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

// --- What a profile shows ----------------------------------------------------------------------

TEST(RoleProfileRows, ChipsTypesLinksCommissionAndRatingPerRole) {
  // One record with the flags of all three roles set, so the chips show which flags a role reads
  // and in which order. The groomer has no online chip although serviceOnline is true, and the 4
  // in the coach's first chip is the boarding capacity.
  const char* raw = R"({"id": 1, "name": "x", "serviceOnline": true, "serviceInPerson": true, "serviceInSalon": true, "serviceAtHome": true,
      "hasParking": true, "hasCamera": true, "boardingCapacity": 4, "typeIds": [40, 44, 99], "establishedYear": 1395,
      "licenseNumber": "null", "instagramUrl": "  ", "websiteUrl": "https://x.ir", "commissionPercent": 12.5, "rateAvg": 4.26, "rateCount": 8})";
  const struct {
    const RolePanelDescriptor* d;
    QStringList chips;
  } cases[] = {
      {&clinicPanel(), {"آنلاین", "در مرکز", "در محل مشتری", "پارکینگ", "دوربین"}},
      {&coachPanel(), {"پانسیون آموزشی (در مرکز) · ۴ پت مقیم", "در محل مشتری", "آنلاین", "پارکینگ", "دوربین"}},
      {&groomerPanel(), {"در آرایشگاه", "در منزل مشتری", "پارکینگ", "دوربین"}},
  };
  for (const auto& c : cases) {
    const RoleProfile p = RoleProfile::fromJson(*c.d, json(raw));
    EXPECT_EQ(roleProfileChips(p), c.chips) << test::roleName(*c.d);
    const QList<RoleTextRow> rows = roleProfileLinkRows(p);
    // Of the four link fields, the license is the word null and the Instagram address is blank,
    // which leaves the year and the website. ASSERT, because both rows are indexed next.
    ASSERT_EQ(rows.size(), 2) << "the text null and a blank hide their rows";
    EXPECT_EQ(rows[0].value, QStringLiteral("1395")) << "a number is its decimal text";
    EXPECT_EQ(rows[1].label, QStringLiteral("وب‌سایت"));
    // 12.5 rounds up to 13; the rating below keeps one decimal, so 4.26 becomes 4.3.
    EXPECT_EQ(roleCommissionText(p), QStringLiteral("۱۳ درصد")) << "rounded to the nearest integer";
    EXPECT_EQ(roleRatingText(p), QStringLiteral("۴٫۳ از ۵ · ۸ امتیاز"));
  }
  // A zero capacity and a zero commission count as not given, and a record without ratings has no
  // rating text rather than a rating of zero.
  const RoleProfile bare = RoleProfile::fromJson(coachPanel(), json(R"({"id": 1, "serviceInPerson": true, "boardingCapacity": 0, "commissionPercent": 0})"));
  EXPECT_EQ(roleProfileChips(bare), QStringList{"پانسیون آموزشی (در مرکز)"}) << "no count without a capacity";
  EXPECT_TRUE(roleCommissionText(bare).isEmpty());
  EXPECT_TRUE(roleRatingText(bare).isEmpty());
  const QString types = roleCentreTypesText({40, 44, 99});
  // Three ids make three parts and so two separators. The check for "#4" further down would catch
  // 40 or 44 falling back to its number.
  EXPECT_EQ(types.count(QStringLiteral("، ")), 2);
  EXPECT_TRUE(types.endsWith(QStringLiteral("، #99"))) << "an unknown type is its id";
  EXPECT_FALSE(types.contains(QStringLiteral("#4")));
  // The counter in parentheses is exactly ten characters long, so the wording in front of it is
  // left out of the check.
  EXPECT_EQ(roleGallerySubtitle(coachPanel(), 30).right(10), QStringLiteral("(۳۰ از ۳۰)"));
}

// --- The hero ----------------------------------------------------------------------------------

class RoleHeroTest : public ::testing::Test {};

// Each hero is built directly from its arguments, without a page or a session, so what it shows
// depends on the record, the previews and the upload flags alone.
TEST_F(RoleHeroTest, BannerLogoAndBadgesFollowTheProfileAndThePreviews) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    const RoleProfile plain = RoleProfile::fromJson(*d, json(R"({"id": 1, "name": "x", "approved": false, "active": false})"));
    RoleProfileHero bare(RoleHeroArgs{plain});
    EXPECT_EQ(bare.chip()->label(), QStringLiteral("افزودن بنر")) << test::roleName(*d);
    EXPECT_EQ(bare.banner()->shows(), RoleBannerView::Shows::placeholder);
    EXPECT_EQ(bare.badges(), (QStringList{"در انتظار تأیید", "غیرفعال"})) << "no rating badge without ratings";

    // A preview shows at once, before any upload ends.
    RoleHeroArgs previewed{plain, test::pngBytes(), test::pngBytes(Qt::blue)};
    // The record is the same one without pictures, so the preview bytes alone change the chip, the
    // banner and the logo.
    RoleProfileHero shown(previewed);
    EXPECT_EQ(shown.chip()->label(), QStringLiteral("تغییر بنر"));
    EXPECT_EQ(shown.banner()->shows(), RoleBannerView::Shows::preview);
    EXPECT_EQ(shown.logo()->shows(), RoleThumb::Shows::bytes);

    // A banner whose address fails to load shows the placeholder; ratings make the third badge.
    const RoleProfile rated = RoleProfile::fromJson(
        *d, json(R"({"id": 1, "name": "x", "approved": true, "active": true, "backgroundPicture": "http://127.0.0.1:9/missing.png",
                    "rateAvg": 4.26, "rateCount": 8})"));
    int logoTaps = 0;
    // After the record come two empty previews and two flags, the second of which marks the logo
    // as uploading; the last argument is the logo's tap callback.
    RoleProfileHero failed(RoleHeroArgs{rated, {}, {}, false, true, {}, [&] { ++logoTaps; }});
    // The chip goes by the record having a banner address, not by whether the picture could be
    // read, so it offers a change even when the load fails.
    EXPECT_EQ(failed.chip()->label(), QStringLiteral("تغییر بنر"));
    // The load fails only after an attempt, so what the banner shows is read once loading has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !failed.banner()->loading(); }));
    EXPECT_EQ(failed.banner()->shows(), RoleBannerView::Shows::placeholder);
    EXPECT_EQ(failed.badges(), (QStringList{"تأیید شده", "فعال", "۴٫۳ از ۵ · ۸ امتیاز"}));
    failed.tapLogo();
    EXPECT_EQ(logoTaps, 0) << "the logo ignores taps while it uploads";
    EXPECT_NE(failed.findChild<QWidget*>(QStringLiteral("roleLogoUploading")), nullptr);
    // Not uploading, the logo takes a tap and Space from the keyboard.
    RoleProfileHero idle(RoleHeroArgs{rated, {}, {}, false, false, {}, [&] { ++logoTaps; }});
    // The key goes to the logo's frame, the widget that takes the keyboard; the counter was still
    // 0 after the ignored tap, so 1 means this press alone.
    QTest::keyClick(idle.findChild<QWidget*>(QStringLiteral("roleLogoFrame")), Qt::Key_Space);
    EXPECT_EQ(logoTaps, 1);
  }
}

// --- The page over HTTP ------------------------------------------------------------------------

struct RoleCase {
  const RolePanelDescriptor* d;
  const char* owner;
};
const RoleCase kRoles[] = {{&clinicPanel(), "clinic"}, {&coachPanel(), "coach"}, {&groomerPanel(), "groomer"}};

// Runs the real page against the test back end, with its dialogs replaced by seams. asked_
// collects the messages of the confirmations and wizardSteps_ the steps at which the wizard was
// opened, so a test can check what the user would have seen.
class RoleProfilePageTest : public test::RolePageFixture {
 protected:
  // The session was given the addresses of the fixture's client, tokens and acting state, so it
  // has to go before the base class tears those down.
  void TearDown() override {
    session_.reset();
    test::RolePageFixture::TearDown();
  }
  // The role's session loaded on `profileId` and the page built for it, its gallery read.
  RoleProfilePage* open(const RolePanelDescriptor& d, qint64 profileId = 1, RoleProfileSeams seams = {}) {
    // This replaces the session of an earlier open(), and the page works on that session; the
    // tests therefore delete the old page before they call open() again.
    session_ = std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
    runTask(session_->load());
    EXPECT_TRUE(session_->profile()) << test::roleName(d);
    // Selects only when another profile is shown. An id that is not in the list leaves the session
    // on its own choice.
    for (const RoleProfile& p : session_->profiles())
      if (p.id == profileId && session_->profile()->id != profileId) session_->select(p);
    // Lets the requests of the load and the selection finish, so the page starts on a quiet
    // client.
    EXPECT_TRUE(waitUntil([&] { return HttpClient::requestsInFlight() == 0; }));
    // Seams that a test left empty get a default answer: the confirmation says yes, the picker
    // returns a small PNG, and the wizard reports false, as when it is left.
    if (!seams.confirm) seams.confirm = [this](QString, QString message, QString, bool) {
        asked_.append(message);
        return ready(true);
      };
    if (!seams.pickImage) seams.pickImage = [](QString, bool) { return ready(std::optional<AppCroppedImage>(AppCroppedImage{test::pngBytes(), "x.png"})); };
    if (!seams.openWizard) seams.openWizard = [this](int step) {
        wizardSteps_.append(step);
        return ready(false);
      };
    auto* page = new RoleProfilePage(*session_, *session_->profile(), std::move(seams), window_.get());
    page->resize(900, 1200);
    page->show();
    // The page reads its gallery by itself; after this wait pictures() can be checked without
    // further waiting.
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    return page;
  }
  // Gives an empty string when nothing was told, which also keeps last() away from an empty list.
  QString lastToast() const {
    const QStringList all = test::toastTexts(*host_);
    return all.isEmpty() ? QString() : all.last();
  }
  // Counts in the store and not on the page, so a test can compare the two. The table holds the
  // pictures of several owners, and the descriptor's ownerKey names the field that tells them
  // apart.
  int gallerySize(const RolePanelDescriptor& d, qint64 id) const {
    const QString key = d.ownerKey;
    int n = 0;
    for (const QJsonObject& row : backend().state().store.all(QLatin1String(d.role == RolePanelRole::clinic ? "clinic_pictures" : d.role == RolePanelRole::coach ? "coach_pictures" : "groomer_pictures")))
      n += row.value(key).toInteger() == id;
    return n;
  }
  QString venues(const RolePanelDescriptor& d) const {
    return d.role == RolePanelRole::clinic ? QStringLiteral("clinics") : d.role == RolePanelRole::coach ? QStringLiteral("coaches") : QStringLiteral("groomers");
  }

  std::unique_ptr<RolePanelSession> session_;
  QStringList asked_;
  QList<int> wizardSteps_;
};

TEST_F(RoleProfilePageTest, ApprovedAndPendingProfilesSwitchAndSwitcher) {
  // Clinic 1 approved with two clinics on the account; clinic 2 waits for approval.
  signInAs(QStringLiteral("clinic"));
  RoleProfilePage* page = open(clinicPanel());
  EXPECT_EQ(page->pictures().size(), 3);
  EXPECT_FALSE(page->findChild<AppNotice*>(QStringLiteral("roleProfileNotice")));
  auto* switcher = page->findChild<AppPickerField*>(QStringLiteral("roleProfileSwitcher"));
  ASSERT_TRUE(switcher) << "two clinics: the switcher shows";
  EXPECT_EQ(switcher->value(), QStringLiteral("کلینیک دامپزشکی مهر"));
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("roleProfileStatuses")));
  // The centre types, with an unknown id as "#99", and the commission rounded.
  bool types = false;
  // The detail rows share one object name, so the one with the centre types is found by its
  // ending; a row may have no value text, hence the null check.
  for (auto* row : page->findChildren<AppDetailRow*>(QStringLiteral("profileRow")))
    types = types || (row->valueText() && row->valueText()->text().endsWith(QStringLiteral("#99")));
  EXPECT_TRUE(types);
  bool commission = false;
  // The commission is read from the row's accessible name, which ends with the rounded percentage.
  for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("roleStatusRow"))) commission = commission || row->accessibleName().endsWith(QStringLiteral("۱۳ درصد"));
  EXPECT_TRUE(commission);

  // The switch sends one PUT and shows the value only once the reloaded profile has it.
  const QString active = rolePaths(clinicPanel()).profile + "/Active";
  // The QPointer turns null if the gallery is rebuilt, so a live pointer after the switch proves
  // that the same thumbnail stayed.
  QPointer<RoleGalleryThumb> thumb = page->findChild<RoleGalleryThumb*>();
  ASSERT_TRUE(thumb);
  runTask(page->setActive(false));
  EXPECT_TRUE(thumb && thumb->isVisible()) << "an unchanged gallery is kept, its pictures not read again";
  EXPECT_EQ(arrivals("PUT", active), 1);
  EXPECT_FALSE(page->shown().active);
  // The reloaded record, the switch and the hero's second badge are three places that must agree
  // after the write.
  EXPECT_FALSE(page->visibilitySwitch()->value());
  EXPECT_EQ(page->hero()->badges().at(1), QStringLiteral("غیرفعال"));

  // The switcher hands the picked clinic to the session, the shown one preselected.
  std::optional<qint64> preselected;
  RoleProfileSeams picking;
  // Stands for the user's pick: it notes which profile was marked as shown and returns the second
  // one in the list.
  picking.pickProfile = [&preselected](QString, QList<RoleProfile> profiles, RoleProfile shown) {
    preselected = shown.id;
    return ready(std::optional<RoleProfile>(profiles.at(1)));
  };
  // The seams are fixed when the page is built, so another picker needs a new page; the old one
  // goes first because open() replaces the session.
  delete page;
  page = open(clinicPanel(), 1, picking);
  runTask(page->chooseProfile());
  EXPECT_EQ(preselected, 1);
  // The page does not keep the pick to itself: the session now shows clinic 2, which is what the
  // gate around the page follows.
  EXPECT_EQ(session_->profile()->id, 2);

  // Picking clinic 2 builds its state afresh: pending, its notice with the note, the switch inert.
  delete page;
  page = open(clinicPanel(), 2);
  auto* notice = page->findChild<AppNotice*>(QStringLiteral("roleProfileNotice"));
  ASSERT_TRUE(notice);
  EXPECT_EQ(page->hero()->badges().first(), QStringLiteral("در انتظار تأیید"));
  EXPECT_EQ(page->visibilitySwitch()->stateText(), QStringLiteral("بعد از تأیید مدیر قابل فعال‌سازی است"));
  // Removes the PUT of the earlier switch from the log, which arrivals() would otherwise count
  // here.
  backend().clearRequestLog();
  runTask(page->setActive(true));
  EXPECT_EQ(arrivals("PUT", active), 0) << "an unapproved profile sends nothing";
  delete page;

  // One coach profile: no switcher.
  backend().reset();
  signInAs(QStringLiteral("coach"));
  page = open(coachPanel());
  EXPECT_FALSE(page->findChild<AppPickerField*>(QStringLiteral("roleProfileSwitcher")));
  delete page;
}

TEST_F(RoleProfilePageTest, GalleryBoundAndReadBackAfterEveryWrite) {
  signInAs(QStringLiteral("coach"));
  RoleProfilePage* page = open(coachPanel());
  // The coach starts with a full gallery of 30, so the very first add meets the bound.
  ASSERT_EQ(page->pictures().size(), 30);
  const QString pictures = rolePaths(coachPanel()).picture;
  runTask(page->addPicture());
  EXPECT_EQ(lastToast(), RoleProfilePage::kGalleryFull);
  EXPECT_EQ(arrivals("POST", "/api/PictureUpload"), 0) << "no picker, no upload at 30";

  // Deleting one makes room: 30 falls to 29, and the next add brings it back to 30.
  runTask(page->deletePicture(page->pictures().first()));
  EXPECT_EQ(page->pictures().size(), 29);
  runTask(page->addPicture());
  EXPECT_EQ(page->pictures().size(), 30);
  // One POST over the whole test so far, so the add refused at the bound sent nothing to the
  // gallery either.
  EXPECT_EQ(arrivals("POST", pictures), 1);
  EXPECT_EQ(gallerySize(coachPanel(), 1), 30);
  // An add whose answer was lost is read back, not sent twice, and the gallery shows it.
  runTask(page->deletePicture(page->pictures().first()));
  // Starts the count afresh, so the one arrival expected below belongs to the add with the lost
  // answer.
  backend().clearRequestLog();
  // The picture is stored but its answer does not reach the client, so the page cannot tell from
  // the request alone whether the add worked.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "POST", pictures);
  runTask(page->addPicture());
  EXPECT_EQ(arrivals("POST", pictures), 1);
  EXPECT_EQ(page->pictures().size(), 30);
  // The store holds 30 like the page, so the new picture was found by reading and not merely
  // assumed.
  EXPECT_EQ(gallerySize(coachPanel(), 1), 30);
  delete page;
}

TEST_F(RoleProfilePageTest, ImageChangeOnACompleteAndAnIncompleteProfile) {
  // Trainer 1 is complete: the banner asks, uploads and saves only its new id.
  signInAs(QStringLiteral("coach"));
  RoleProfilePage* page = open(coachPanel());
  // Makes sure the seed still is a complete profile; with an incomplete one, the flow below would
  // open the wizard instead of saving.
  ASSERT_TRUE(page->shown().canSavePartially());
  runTask(page->changeImage(true));
  ASSERT_EQ(asked_.size(), 1);
  EXPECT_TRUE(asked_.first().startsWith(QStringLiteral("با تغییر بنر، مربی")));
  const auto puts = test::requestsTo(backend(), "PUT", rolePaths(coachPanel()).profile);
  // ASSERT, because the body of the first PUT is parsed next, and exactly one save is expected for
  // one change.
  ASSERT_EQ(puts.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(puts[0].body).object();
  ASSERT_EQ(arrivals("POST", "/api/PictureUpload"), 1);
  const QList<QJsonObject> uploaded = backend().state().store.all("pictures");
  ASSERT_FALSE(uploaded.isEmpty());
  // The newest row in the pictures table is the file just uploaded, and its id is the one the save
  // has to carry.
  EXPECT_EQ(body.value("backgroundPictureId").toInteger(), be::Store::idOf(uploaded.last()));
  EXPECT_EQ(body.value("establishedYear"), QJsonValue(1395)) << "the stored keys go back with it";
  EXPECT_EQ(lastToast(), QStringLiteral("بنر تغییر کرد."));
  EXPECT_TRUE(page->bannerPreview()) << "the preview stays";
  EXPECT_FALSE(page->bannerBusy());
  // The stand-in drops the approval with a save: the hero and rows follow the reloaded record.
  EXPECT_EQ(page->hero()->badges().first(), QStringLiteral("در انتظار تأیید"));
  EXPECT_TRUE(page->findChild<AppNotice*>(QStringLiteral("roleProfileNotice")));
  delete page;

  // Clinic 1 without its map point: the logo goes pending, the wizard opens at step 1, and
  // leaving it forgets the upload and the preview.
  backend().reset();
  // A location of 0, 0 counts as no map point, and that alone makes clinic 1 incomplete, so
  // canSavePartially() turns false.
  backend().store().update(QStringLiteral("clinics"), 1, {{"location", QJsonObject{{"x", 0}, {"y", 0}}}});
  signInAs(QStringLiteral("clinic"));
  // The coach's part left one message in the list, which would break the check that nothing is
  // asked here.
  asked_.clear();
  std::optional<PendingRoleImages> seen;
  RoleProfileSeams seams;
  // Copies the pending images while the wizard is open. After it returns false they are dropped,
  // so this is the one moment to see them.
  seams.openWizard = [this, &seen](int step) {
    wizardSteps_.append(step);
    seen = session_->pendingImages();
    return ready(false);
  };
  page = open(clinicPanel(), 1, seams);
  ASSERT_FALSE(page->shown().canSavePartially());
  runTask(page->changeImage(false));
  EXPECT_TRUE(asked_.isEmpty()) << "no question for an incomplete profile";
  EXPECT_EQ(wizardSteps_, QList<int>{1});
  ASSERT_TRUE(seen && seen->pictureId && seen->pictureBytes);
  // An incomplete profile is not saved from this page: the picture is uploaded and handed to the
  // wizard, and no PUT goes out.
  EXPECT_EQ(arrivals("PUT", rolePaths(clinicPanel()).profile), 0);
  EXPECT_FALSE(session_->pendingImages());
  EXPECT_FALSE(page->logoPreview());
  EXPECT_TRUE(test::toastTexts(*host_).contains(roleProfilePageTexts(clinicPanel()).incompleteToast));
  delete page;
}

TEST_F(RoleProfilePageTest, LocationWithoutAPointKeepsTheStoredOneAndDeleteReloads) {
  signInAs(QStringLiteral("clinic"));
  RoleProfileSeams seams;
  // The picked result has an address but 0, 0 for its point, which the page has to read as no
  // point chosen.
  seams.pickAddress = [](QString, std::optional<double>, std::optional<double>) {
    return ready(std::optional<BrivelAddressPickResult>(BrivelAddressPickResult{QStringLiteral("تهران، ونک"), 0, 0}));
  };
  RoleProfilePage* page = open(clinicPanel(), 2, seams);
  // Taken before the save, since the PUT may change what the store holds.
  const QJsonValue stored = backend().state().store.byId("clinics", 2)->value("location");
  runTask(page->changeLocation());
  const auto puts = test::requestsTo(backend(), "PUT", rolePaths(clinicPanel()).profile);
  ASSERT_EQ(puts.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(puts[0].body).object();
  EXPECT_EQ(body.value("addressValue"), QJsonValue(QStringLiteral("تهران، ونک")));
  EXPECT_EQ(body.value("location"), stored) << "the stored point, unchanged";
  EXPECT_EQ(lastToast(), QStringLiteral("موقعیت تغییر کرد."));

  runTask(page->deleteProfile());
  // One DELETE removes clinic 2 from the store. The session then reloads, and the account's other
  // clinic takes its place in the list and on show.
  EXPECT_EQ(arrivals("DELETE", rolePaths(clinicPanel()).profile), 1);
  EXPECT_FALSE(backend().state().store.byId("clinics", 2));
  ASSERT_TRUE(session_->profile());
  EXPECT_EQ(session_->profile()->id, 1) << "the session shows the other clinic";
  EXPECT_EQ(session_->profiles().size(), 1);
}

TEST_F(RoleProfilePageTest, APageClosedDuringAGalleryUploadEndsTheFlowAfterTheWrite) {
  signInAs(QStringLiteral("groomer"));
  RoleProfilePage* page = open(groomerPanel());
  const QString pictures = rolePaths(groomerPanel()).picture;
  // Holds back the answer to the gallery POST for 400 ms, which leaves a wide gap in which the
  // page can be closed.
  backend().addFault(be::FaultRule{.method = "POST", .path = pictures, .delayMs = 400, .afterServe = true});
  QCoro::Task<void> adding = page->addPicture();
  // Adding takes two requests, the file upload and then the gallery POST. Waiting for the first
  // makes sure the flow is under way before the page goes.
  ASSERT_TRUE(waitUntil([&] { return arrivals("POST", "/api/PictureUpload") == 1; }));
  delete page;
  // The task outlives the page and must still run to its end without touching it: the gallery POST
  // is sent once and the picture is in the store.
  runTask(std::move(adding));
  EXPECT_EQ(arrivals("POST", pictures), 1);
  EXPECT_EQ(gallerySize(groomerPanel(), 1), 3);
  EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
}

// Each write of the page under the faults: one arrival (two with the renewal), the page true to
// the store, the outcome told.
TEST_F(RoleProfilePageTest, EveryWriteUnderTheNetworkFaults) {
  const RolePaths p = rolePaths(clinicPanel());
  RoleProfileSeams seams;
  // Here the pick has a real point as well as an address, unlike in the location test above, so
  // both are saved.
  seams.pickAddress = [](QString, std::optional<double>, std::optional<double>) {
    return ready(std::optional<BrivelAddressPickResult>(BrivelAddressPickResult{QStringLiteral("تهران، پونک"), 35.76, 51.33}));
  };
  // Each row names one write, the request that the fault is set on, and two checks, one on the
  // store and one on the page. The gallery rows expect 4 and 2 because clinic_pictures starts with
  // three rows.
  const struct {
    const char* name;
    const char* method;
    QString path;
    // The switch needs clinic 1, since an unapproved profile sends no request; the saves and the
    // delete use clinic 2.
    qint64 profile;
    std::function<QCoro::Task<void>(RoleProfilePage*)> run;
    std::function<bool(RoleProfilePage*, be::DevBackend&)> stored;  // the store has the write
    // Left empty for the delete, which is checked against the store alone.
    std::function<bool(RoleProfilePage*)> shown;                    // the page shows it
  } writes[] = {
      {"switch", "PUT", p.profile + "/Active", 1, [](RoleProfilePage* page) { return page->setActive(false); },
       [](RoleProfilePage*, be::DevBackend& b) { return !b.store().byId("clinics", 1)->value("active").toBool(); },
       [](RoleProfilePage* page) { return !page->shown().active; }},
      {"gallery add", "POST", p.picture, 1, [](RoleProfilePage* page) { return page->addPicture(); },
       [](RoleProfilePage*, be::DevBackend& b) { return b.store().all("clinic_pictures").size() == 4; },
       [](RoleProfilePage* page) { return page->pictures().size() == 4; }},
      {"gallery delete", "DELETE", p.picture, 1, [](RoleProfilePage* page) { return page->deletePicture(page->pictures().first()); },
       [](RoleProfilePage*, be::DevBackend& b) { return b.store().all("clinic_pictures").size() == 2; },
       [](RoleProfilePage* page) { return page->pictures().size() == 2; }},
      {"image", "PUT", p.profile, 2, [](RoleProfilePage* page) { return page->changeImage(true); },
       [](RoleProfilePage*, be::DevBackend& b) { return b.store().byId("clinics", 2)->contains("backgroundPictureId"); },
       [](RoleProfilePage* page) { return page->shown().backgroundPictureId.has_value(); }},
      {"location", "PUT", p.profile, 2, [](RoleProfilePage* page) { return page->changeLocation(); },
       [](RoleProfilePage*, be::DevBackend& b) { return b.store().byId("clinics", 2)->value("addressValue") == QJsonValue(QStringLiteral("تهران، پونک")); },
       [](RoleProfilePage* page) { return page->shown().addressValue == QStringLiteral("تهران، پونک"); }},
      {"delete", "DELETE", p.profile, 2, [](RoleProfilePage* page) { return page->deleteProfile(); },
       [](RoleProfilePage*, be::DevBackend& b) { return !b.store().byId("clinics", 2).has_value(); }, {}},
  };
  for (const auto& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      // Names the write and the number of the fault in each message, since the same assertions run
      // for every pair of the two loops.
      const std::string at = std::string(w.name) + " fault " + std::to_string(int(fault));
      // Each pair starts from the seed again; otherwise a stored write would shift the picture
      // counts for the next one.
      backend().reset();
      // This fault concerns somebody acting for the owner, so its round signs in the admin and
      // enters a membership over both clinics. The other rounds sign in the owner.
      const bool acting = fault == test::WriteFault::ActingForbidden;
      signInAs(acting ? QStringLiteral("admin") : QStringLiteral("clinic"));
      if (acting)
        acting_.enter(ProviderMembership::fromJson(json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
            "permissions": ["Clinic.Profile.Manage"], "centers": [{"scope": "Clinic", "id": 1}, {"scope": "Clinic", "id": 2}]})")));
      // Drops the toasts of earlier rounds, which lastToast() could take for this round's failure
      // message.
      host_->toasts.clear();
      RoleProfilePage* page = open(clinicPanel(), w.profile, seams);
      // A write may end with the page gone, so later steps ask this pointer before they use the
      // page.
      QPointer<RoleProfilePage> alive(page);
      // Set after open(), so the reads and selection that build the page cannot use up the fault.
      // The log is cleared next, which leaves the requests of the write itself to be counted.
      test::addWriteFault(backend(), fault, QLatin1String(w.method), w.path);
      backend().clearRequestLog();
      runTask(w.run(page));
      EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; })) << at;
      const int arrived = arrivals(w.method, w.path);
      // Leaves the membership before the next round, which may sign in the owner again.
      acting_.exit();
      // Two faults still end with the write in the store: the answer lost after storing, and the
      // token renewal, after which the request is sent again. With the others the store must stay
      // as it was.
      const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      // The renewal makes two arrivals, the refused request and its repeat. After the other faults
      // the write is not sent a second time, a lost answer included.
      EXPECT_EQ(arrived, fault == test::WriteFault::Renewal ? 2 : 1) << at;
      EXPECT_EQ(w.stored(page, backend()), stored) << at;
      // Compares the page with the same expectation as the store: a failed write must not leave
      // its value on the page, and a stored one must show.
      if (alive && w.shown) {
        EXPECT_EQ(w.shown(page), stored) << at << ": the page is true to the store";
      }
      // A failure has to be told in a toast; for a stored write, this test asks for no particular
      // message.
      if (!stored) {
        EXPECT_FALSE(lastToast().isEmpty()) << at << ": the failure is told";
      }
      // Deletes the page before open() replaces its session; if the page is already gone the
      // pointer is null, and deleting null does nothing.
      delete alive.data();
    }
  }
}

}  // namespace
}  // namespace brivel
