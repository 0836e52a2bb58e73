// The online page and the package sheet of a clinic against the stand-in back end, in a shown
// window with the real overlay host: the cards of every seeded state, delete and sale switches,
// the sheet's defaults, Persian-digit prices, the re-approval question, a save that stopped
// midway and then retried, a picture resolved once, and every write under the network's faults.
#include "app/core/widgets/app_detail_header.h"
#include "app/features/consultation/presentation/pages/consultation_online_page.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "backend/store.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/widgets/consultation_package_picture.h"
#include "app/features/consultation/presentation/widgets/consultation_package_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_packages_section.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
namespace be = brivel::backend;
using Ch = ConsultationChannel;

const QString kPackages = QStringLiteral("/api/Provider/ClinicConsultationPackage");

// The members are public because the write cases at the end reach them through an OnlinePageTest
// reference. Code inside a TEST_F class could not use protected members that way.
class OnlinePageTest : public test::DioClientFixture {
 public:
  void SetUp() override {
    DioClientFixture::SetUp();
    // Set before the window exists, so nothing in it starts a live animation. The clock is shared
    // by the whole process, which is why TearDown puts the mode back to Live.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 900);
    host_ = new WindowOverlayHost(window_.get());
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // A fatal failure in SetUp makes the test framework skip the test body, so no test types into
    // a window that never became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    // Requests of the page's pictures and switch end before the client they run on.
    EXPECT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
    // This deletes the page and the overlay host with it, as both were created as the window's
    // children.
    window_.reset();
    // The hook is static and would otherwise stay set for the next test.
    DioClient::actingForbiddenHook = nullptr;
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  std::shared_ptr<CompanionConsultationRepository> repo() {
    return std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{ConsultationOwnerKind::clinic, 1}, clock_);
  }
  ConsultationOnlinePage* openPage() {
    // Allows a page to be opened again within one test. Deleting null does nothing, so the first
    // call needs no check.
    delete page_;
    page_ = new ConsultationOnlinePage(ConsultationOwner{ConsultationOwnerKind::clinic, 1}, repo(), clock_, clock_, window_.get());
    page_->resize(window_->size());
    page_->show();
    settle();
    return page_;
  }
  void settle() {
    // Both conditions are needed: the page can still be busy with a change when no request is in
    // flight. page_ is used without a check, so a page must be open.
    EXPECT_TRUE(test::waitUntil([&] { return page_->inFlight() == 0 && !page_->busy(); })) << "the page never settled";
  }
  template <typename T>
  T* top() const {
    // Looks only inside the topmost layer. While a confirmation lies over the sheet, asking for
    // the form gives null even though the sheet is still open underneath.
    QWidget* layer = host_->topLayer();
    return layer ? layer->findChild<T*>() : nullptr;
  }
  bool waitTop(const std::function<bool()>& pred) { return test::waitUntil(pred, 3s); }
  // No group means a new package; a group opens the sheet for editing it. The form is returned
  // only once its layer is on top.
  ConsultationPackageForm* openSheet(std::optional<ConsultationPackageGroup> group) {
    page_->edit(std::move(group));
    EXPECT_TRUE(waitTop([&] { return top<ConsultationPackageForm>() != nullptr; }));
    return top<ConsultationPackageForm>();
  }
  // Gives the first group of that name. A test about two groups with one name has to walk groups()
  // itself.
  std::optional<ConsultationPackageGroup> groupNamed(const QString& name) const {
    for (const ConsultationPackageGroup& g : page_->groups())
      if (g.name == name) return g;
    return std::nullopt;
  }
  // Signed in as the clinic, its page open and the sheet of its group `name` open.
  ConsultationPackageForm* openClinicSheet(const QString& name) {
    signInAs(QStringLiteral("clinic"));
    openPage();
    const auto group = groupNamed(name);
    EXPECT_TRUE(group) << name.toStdString();
    return group ? openSheet(group) : nullptr;
  }
  // Counts what reached the back end, including requests it answered with an error. The path is
  // compared without regard to case, the method exactly.
  int arrivals(const QByteArray& method, const QString& path = kPackages) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  QList<QJsonObject> stored(const QString& name) const {
    return backend().store().where(QStringLiteral("consultation_owner_packages"),
                                   [&](const QJsonObject& p) { return p.value(QStringLiteral("name")).toString() == name; });
  }
  // Returns right after the tap, so the caller waits for the effect. If no dialog appears, the
  // assertion leaves only this helper and the test goes on.
  void answerConfirm(bool yes) {
    ASSERT_TRUE(waitTop([&] { return top<AppConfirmDialog>() != nullptr; }));
    test::tap(top<AppConfirmDialog>()->findChild<AppButton*>(yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel")));
  }

  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_, so it must not be used after the window is reset.
  WindowOverlayHost* host_ = nullptr;
  // Turns null when the page is deleted, either by hand or with the window.
  QPointer<ConsultationOnlinePage> page_;
};

TEST_F(OnlinePageTest, CardsShowEveryReviewStateAndCountGroups) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  ASSERT_TRUE(page_->loaded());
  const QStringList texts = page_->listTexts();
  // The 5 counts cards, not packages: one card can stand for several channels, such as the general
  // visit with its three.
  EXPECT_TRUE(texts.contains(QStringLiteral("پکیج\u200cهای شما (5)"))) << texts.join(" | ").toStdString();
  EXPECT_FALSE(texts.contains(ConsultationOnlinePage::kReviewNote)) << "an approved group is visible";
  for (const char* status : {"فعال", "در انتظار تأیید بریول", "غیرفعال · در انتظار تأیید", "غیرفعال"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(status))) << status;
  EXPECT_TRUE(texts.contains(QStringLiteral("این بسته پس از بررسی و تأیید پشتیبانی بریول برای کاربران نمایش داده می\u200cشود.")));
  // Only a pending group left: the review note.
  for (qint64 id : {601, 602, 603, 605, 606, 607, 608}) backend().store().remove(QStringLiteral("consultation_owner_packages"), id);
  // The store was changed behind the page's back, so the page has to load again before its texts
  // can change.
  test::runTask(page_->load());
  EXPECT_TRUE(page_->listTexts().contains(ConsultationOnlinePage::kReviewNote));
  // Nothing at all: the empty state, never the note.
  backend().store().remove(QStringLiteral("consultation_owner_packages"), 604);
  test::runTask(page_->load());
  EXPECT_TRUE(page_->listTexts().contains(QStringLiteral("هنوز پکیج مشاوره\u200cای ندارید")));
  EXPECT_FALSE(page_->listTexts().contains(ConsultationOnlinePage::kReviewNote));
}

TEST_F(OnlinePageTest, DeleteAsksFirstAndTheSwitchesWaitForTheReload) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  const auto group = groupNamed(QStringLiteral("ویزیت آنلاین عمومی"));
  ASSERT_TRUE(group);
  page_->remove(*group);
  // The refusal comes first, to show that asking alone sends nothing; the same group is then
  // deleted with a yes.
  answerConfirm(false);
  settle();
  EXPECT_EQ(arrivals("DELETE"), 0);
  // Holds back the reload after the delete for 300 ms, long enough to see the page busy and its
  // switches off.
  be::FaultRule slow{.method = QStringLiteral("GET"), .path = kPackages, .delayMs = 300};
  backend().addFault(slow);
  page_->remove(*group);
  answerConfirm(true);
  // The group has three packages, and each needs a DELETE of its own.
  ASSERT_TRUE(test::waitUntil([&] { return arrivals("DELETE") == 3; }));
  EXPECT_TRUE(page_->busy());
  for (AppSwitch* s : page_->section()->activeSwitches()) EXPECT_FALSE(s->isEnabled());
  settle();
  EXPECT_FALSE(groupNamed(QStringLiteral("ویزیت آنلاین عمومی")));
  // The switches must come back after the reload, or the page would stay locked after one delete.
  for (AppSwitch* s : page_->section()->activeSwitches()) EXPECT_TRUE(s->isEnabled());
}

TEST_F(OnlinePageTest, NewSheetDefaultsPersianPricesAndTheSavedToast) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  ConsultationPackageForm* form = openSheet(std::nullopt);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->title(), QStringLiteral("پکیج مشاوره آنلاین جدید"));
  EXPECT_EQ(form->edited().durationMinutes, 30);
  EXPECT_TRUE(form->edited().active);
  for (Ch c : kConsultationChannels) EXPECT_FALSE(form->channelSwitch(c)->value());
  // Saving at once, with no channel switched on, has to be refused in the form.
  test::tap(form->saveButton());
  ASSERT_TRUE(test::waitUntil([&] { return form->errorText().has_value(); }));
  EXPECT_EQ(*form->errorText(), QStringLiteral("حداقل یک روش مشاوره را قیمت\u200cگذاری کنید."));

  test::typeText(form->nameField()->lineEdit(), QStringLiteral("مشاوره تغذیه"));
  // Raised directly on the control, in place of a click on the switch.
  form->channelSwitch(Ch::chat)->changed(true);
  form->channelSwitch(Ch::phone)->changed(true);
  test::typeText(form->priceField(Ch::chat)->lineEdit(), QStringLiteral("۱۵۰۰۰۰"));
  test::tap(form->saveButton());
  // Chat has its price and phone has none, so the message names the phone channel. The whole text
  // is waited for because the earlier error may still be showing.
  ASSERT_TRUE(test::waitUntil([&] { return form->errorText() == QStringLiteral("برای «تماس تلفنی» قیمت وارد کنید."); }));
  // The valid chat package must not go out ahead of the refused one, or the offer would be half
  // saved.
  EXPECT_EQ(arrivals("POST"), 0) << "a refused form sent something";
  test::typeText(form->priceField(Ch::phone)->lineEdit(), QStringLiteral("90000"));
  form->durationChips()[3]->tapped();  // 60
  test::tap(form->saveButton());
  ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
  settle();
  const QList<QJsonObject> saved = stored(QStringLiteral("مشاوره تغذیه"));
  // One stored package for each channel switched on, chat first. The price typed in Persian digits
  // is stored as the number 150000, and both share the chosen length.
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[0].value("price").toInteger(), 150000);
  EXPECT_EQ(saved[1].value("price").toInteger(), 90000);
  EXPECT_EQ(saved[0].value("durationMinutes").toInt(), 60);
  // The page reloaded after the save, so the new offer is among its groups without being opened
  // again.
  EXPECT_TRUE(groupNamed(QStringLiteral("مشاوره تغذیه")));
}

// The sheet had no close button; it has the kit's head with one, and it closes the sheet unsaved.
TEST_F(OnlinePageTest, TheSheetClosesByItsOwnCloseButton) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  ConsultationPackageForm* form = openSheet(std::nullopt);
  ASSERT_NE(form, nullptr);
  auto* header = form->findChild<AppDetailHeader*>();
  ASSERT_NE(header, nullptr);
  QTest::mouseClick(header->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
  EXPECT_EQ(arrivals("POST"), 0);
}

TEST_F(OnlinePageTest, EditingAnApprovedGroupAsksBeforeItGoesBackToReview) {
  ConsultationPackageForm* form = openClinicSheet(QStringLiteral("ویزیت آنلاین عمومی"));
  ASSERT_NE(form, nullptr);
  // The stored number is shown with a thousands separator, in Latin digits.
  EXPECT_EQ(form->priceField(Ch::chat)->text(), QStringLiteral("120,000"));
  // The sale switch alone is no content change: no question.
  form->activeTile()->changed(false);
  form->activeTile()->changed(true);
  // Off and on again ends at the starting value, so the form has nothing to save.
  EXPECT_FALSE(form->dirty());
  // The text is added behind the existing name, as the full name looked up at the end shows.
  test::typeText(form->nameField()->lineEdit(), QStringLiteral(" ویژه"));
  test::tap(form->saveButton());
  answerConfirm(false);
  // Lets the cancelled answer reach the form, so that a sheet closed by mistake would be seen by
  // the next check.
  QCoreApplication::processEvents();
  // The same form object, and not just any sheet, so the typed name is still there for the second
  // try.
  EXPECT_EQ(top<ConsultationPackageForm>(), form) << "cancelling closed the sheet";
  EXPECT_EQ(arrivals("PUT"), 0);
  test::tap(form->saveButton());
  answerConfirm(true);
  ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
  settle();
  // The name belongs to the whole group, so each of its three packages is updated.
  EXPECT_EQ(arrivals("PUT"), 3);
  const auto fresh = groupNamed(QStringLiteral("ویزیت آنلاین عمومی ویژه"));
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->unapproved()) << "the back end sends a changed package back to review";
}

TEST_F(OnlinePageTest, ASaveThatStoppedMidwayUpdatesWhatItWroteOnTheRetry) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  ConsultationPackageForm* form = openSheet(std::nullopt);
  ASSERT_NE(form, nullptr);
  test::typeText(form->nameField()->lineEdit(), QStringLiteral("پرسش سریع"));
  form->channelSwitch(Ch::chat)->changed(true);
  form->channelSwitch(Ch::videoCall)->changed(true);
  test::typeText(form->priceField(Ch::chat)->lineEdit(), QStringLiteral("50000"));
  test::typeText(form->priceField(Ch::videoCall)->lineEdit(), QStringLiteral("80000"));
  // The first POST goes through, the second fails.
  be::FaultRule second = be::FaultRule::jsonBody("POST", kPackages, 502, QJsonObject{{"isSuccess", false}});
  int posts = 0;
  QObject guard;
  // The fault is added only when the first POST has been served, so it can hit no earlier than the
  // second. The guard is the connection's context and is declared after the counter and the rule,
  // so it is destroyed first and the lambda cannot run once they are gone.
  QObject::connect(&backend(), &be::DevBackend::requestServed, &guard, [&](const be::LoggedRequest& e) {
    if (e.method == "POST" && ++posts == 1) backend().addFault(second);
  });
  test::tap(form->saveButton());
  // An error alone is not enough: the retry needs a form that is no longer busy.
  ASSERT_TRUE(test::waitUntil([&] { return form->errorText().has_value() && !form->busy(); }));
  ASSERT_TRUE(form->target());
  // The form now holds the one package that was written. On the retry that one is updated with a
  // PUT and only the missing channel is created.
  EXPECT_EQ(form->target()->packages.size(), 1);
  EXPECT_EQ(form->edited().name, QStringLiteral("پرسش سریع")) << "typed text lost";
  test::tap(form->saveButton());
  ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
  settle();
  // Three POSTs were sent, one of them failed, so two packages are stored. A form that forgot the
  // first would have stored three.
  EXPECT_EQ(stored(QStringLiteral("پرسش سریع")).size(), 2) << "the retry created the first channel again";
  EXPECT_EQ(arrivals("PUT"), 1);
}

TEST_F(OnlinePageTest, ABrokenPictureIsResolvedOnceFromItsId) {
  signInAs(QStringLiteral("clinic"));
  QImage image(16, 9, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Stored under the picture's id, where the resolver below looks for it.
  backend().files().put(QStringLiteral("packages/8003.png"), png, "image/png");
  int calls = 0;
  // Counts its calls through a captured reference. The counter is declared before both pictures
  // and so outlives them and any late call they make.
  ConsultationPictureResolver resolve = [&](qint64 id) -> QCoro::Task<std::optional<QString>> {
    ++calls;
    co_return backend().fileUrl().toString() + "/StaticFile/packages/" + QString::number(id) + ".png";
  };
  // The first address leads to no file, so the picture can only appear through the id 8003.
  ConsultationPictureImage picture(backend().fileUrl().toString() + "/StaticFile/missing/broken-cover.png", 8003, resolve, nullptr, 10);
  ASSERT_TRUE(test::waitUntil([&] { return picture.showsPicture(); }));
  EXPECT_EQ(calls, 1);
  // A resolved address that fails too is not resolved again.
  ConsultationPictureResolver broken = [&](qint64) -> QCoro::Task<std::optional<QString>> {
    ++calls;
    co_return backend().fileUrl().toString() + "/StaticFile/missing/also.png";
  };
  ConsultationPictureImage twice(backend().fileUrl().toString() + "/StaticFile/missing/broken-cover.png", 8003, broken, nullptr, 10);
  // The counter runs on from the first picture, so 2 means one lookup for this one.
  ASSERT_TRUE(test::waitUntil([&] { return calls == 2 && !twice.isLoading(); }));
  // A lookup that must not happen cannot be waited for, so the test gives it 50 ms to show itself.
  QTest::qWait(50);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(twice.showsPicture());
}

// The cards stay across reloads and changes: a picture known by id is looked up once, not on
// every rebuild of the list.
TEST_F(OnlinePageTest, CardPicturesAreLookedUpOnceAcrossReloadsAndChanges) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  // The first lookups must be over before they are counted, or a late one would look like a
  // repeat.
  ASSERT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
  const int lookUps = arrivals("GET", QStringLiteral("/api/Common/Picture/8003"));
  // With no lookup at all, the comparison at the end would hold without proving anything.
  ASSERT_GE(lookUps, 1);
  // The widgets' addresses are compared later: equal lists mean the same widgets were kept, not
  // equal ones built again.
  const QList<ConsultationPictureImage*> before = page_->section()->pictures();
  test::runTask(page_->load());
  test::runTask(page_->load());
  const auto behaviour = groupNamed(QStringLiteral("مشاوره رفتاری"));
  ASSERT_TRUE(behaviour);
  page_->setActive(*behaviour, true);
  settle();
  ASSERT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Common/Picture/8003")), lookUps);
  EXPECT_EQ(page_->section()->pictures(), before) << "the cards' pictures were made again";
}

// A delete confirmed while another change still runs is not dropped: it runs after it.
TEST_F(OnlinePageTest, ADeleteAskedWhileAnotherChangeRunsWaitsItsTurn) {
  signInAs(QStringLiteral("clinic"));
  openPage();
  const auto behaviour = groupNamed(QStringLiteral("مشاوره رفتاری"));
  const auto general = groupNamed(QStringLiteral("ویزیت آنلاین عمومی"));
  ASSERT_TRUE(behaviour && general);
  // The slow reload keeps the first change running for at least 400 ms, so the delete is confirmed
  // while the page is busy.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = kPackages, .delayMs = 400});
  page_->setActive(*behaviour, true);
  ASSERT_TRUE(page_->busy());
  page_->remove(*general);
  answerConfirm(true);
  settle();
  EXPECT_EQ(arrivals("DELETE"), 3);
  EXPECT_FALSE(groupNamed(QStringLiteral("ویزیت آنلاین عمومی")));
  ASSERT_TRUE(groupNamed(QStringLiteral("مشاوره رفتاری")));
  // The delete that waited must not undo the change before it.
  EXPECT_TRUE(groupNamed(QStringLiteral("مشاوره رفتاری"))->active());
}

// A second package of one offer and channel (a duplicate the server holds) is shown as a card of
// its own, and deleting that card removes the duplicate alone.
TEST_F(OnlinePageTest, ADuplicatePackageTheServerHoldsIsShownAndCanBeDeleted) {
  signInAs(QStringLiteral("clinic"));
  QJsonObject copy = *backend().store().byId(QStringLiteral("consultation_owner_packages"), 601);
  // Without an id of its own the copy gets a new one from the store, so two packages differ in
  // nothing but their id.
  copy.remove(QStringLiteral("id"));
  const qint64 duplicate = be::Store::idOf(backend().store().insert(QStringLiteral("consultation_owner_packages"), copy));
  openPage();
  QList<ConsultationPackageGroup> same;
  // Walks all groups, since groupNamed() would stop at the first of the two.
  for (const ConsultationPackageGroup& g : page_->groups())
    if (g.name == QStringLiteral("ویزیت آنلاین عمومی")) same.append(g);
  ASSERT_EQ(same.size(), 2);
  EXPECT_EQ(page_->section()->cards().size(), page_->groups().size());
  // The first group already has a package for this channel, so the copy stands alone in the
  // second.
  ASSERT_EQ(same[1].members().size(), 1);
  EXPECT_EQ(same[1].members()[0].id, duplicate);
  page_->remove(same[1]);
  answerConfirm(true);
  settle();
  // One DELETE, for the copy alone. A delete by name would also have taken the three packages of
  // the original offer.
  EXPECT_EQ(arrivals("DELETE"), 1);
  EXPECT_FALSE(backend().store().byId(QStringLiteral("consultation_owner_packages"), duplicate));
  EXPECT_TRUE(backend().store().byId(QStringLiteral("consultation_owner_packages"), 601));
  ASSERT_TRUE(groupNamed(QStringLiteral("ویزیت آنلاین عمومی")));
  EXPECT_EQ(groupNamed(QStringLiteral("ویزیت آنلاین عمومی"))->members().size(), 3);
}

// The sheet's cover keeps its picture while the form changes, and carries the shade, the change
// pill, the round remove button and, while a picture uploads, the veil.
TEST_F(OnlinePageTest, TheSheetCoverKeepsItsPictureAndShowsItsControls) {
  ConsultationPackageForm* form = openClinicSheet(QStringLiteral("ویزیت آنلاین عمومی"));
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
  const int lookUps = arrivals("GET", QStringLiteral("/api/Common/Picture/8003"));
  auto* picture = form->findChild<ConsultationPictureImage*>(QStringLiteral("packageCoverPicture"));
  ASSERT_NE(picture, nullptr);
  form->durationChips()[0]->tapped();
  form->channelSwitch(Ch::phone)->changed(true);
  form->activeTile()->changed(false);
  ASSERT_TRUE(test::waitUntil([] { return Activity::instance().isIdle(); }));
  // The same widget after a new length, a switched channel and a sale switch. A cover made again
  // would flicker and look its picture up once more.
  EXPECT_EQ(form->findChild<ConsultationPictureImage*>(QStringLiteral("packageCoverPicture")), picture);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Common/Picture/8003")), lookUps);

  QWidget* cover = form->findChild<QWidget*>(QStringLiteral("packageCover"));
  QWidget* shade = form->findChild<QWidget*>(QStringLiteral("packageCoverShade"));
  QWidget* pill = form->findChild<QWidget*>(QStringLiteral("packageCoverChange"));
  QWidget* remove = form->findChild<QWidget*>(QStringLiteral("packageCoverRemove"));
  QWidget* veil = form->findChild<QWidget*>(QStringLiteral("packageCoverVeil"));
  ASSERT_TRUE(cover && shade && pill && remove && veil);
  EXPECT_TRUE(shade->isVisible());
  EXPECT_EQ(shade->height(), 72);
  // Both rectangles count from the cover's top left corner, so equal bottoms mean the shade ends
  // on the cover's last row.
  EXPECT_EQ(shade->geometry().bottom(), cover->rect().bottom());
  // Right to left: the pill at the bottom right, the remove button at the top left, 12 px in.
  EXPECT_EQ(pill->geometry().right(), cover->width() - 1 - 12);
  // QRect's right and bottom name the last pixel inside, hence the extra 1: in a cover 180 high
  // the last row is 179, and 12 px in is 167.
  EXPECT_EQ(pill->geometry().bottom(), cover->height() - 1 - 12);
  EXPECT_EQ(remove->geometry().topLeft(), QPoint(12, 12));
  EXPECT_EQ(remove->width(), remove->height());
  EXPECT_FALSE(veil->isVisible());
  // The cover follows a resize.
  const int wide = cover->width();
  // Resized directly, without the form's layout, so only the cover's own resize handling can move
  // its parts.
  cover->resize(wide - 40, cover->height());
  EXPECT_EQ(picture->size(), cover->size());
  EXPECT_EQ(pill->geometry().right(), cover->width() - 1 - 12);

  QImage image(32, 18, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Keeps the upload running for 300 ms, so that the veil can be seen before it is over.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 300});
  // The task is not awaited, since the checks right after it look at the form in the middle of the
  // upload.
  auto upload = form->usePicture(png, QStringLiteral("cover.png"));
  ASSERT_TRUE(form->busy());
  EXPECT_TRUE(veil->isVisible());
  ASSERT_TRUE(test::waitUntil([&] { return !form->busy(); }));
  EXPECT_FALSE(veil->isVisible());
  EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("packageCoverBytes"))->isVisible());
  QTest::mouseClick(remove, Qt::LeftButton);
  // Removing the uploaded cover must also clear the id, or the next save would send the picture
  // again.
  EXPECT_FALSE(form->edited().pictureId);
  EXPECT_FALSE(shade->isVisible());
  EXPECT_FALSE(remove->isVisible());
}

// --- Writes under the network's faults -----------------------------------------------------

using test::WriteFault;

TEST_F(OnlinePageTest, EachWriteReachesTheServerOnceAndTypedTextStays) {
  // One write of the page: its method selects which request the fault hits and which arrivals are
  // counted, and run performs it on an open page.
  struct Write {
    const char* name;
    QByteArray method;
    std::function<void(OnlinePageTest&)> run;
  };
  const Write writes[] = {
      {"activate", "PUT",
       [](OnlinePageTest& t) {
         const auto g = t.groupNamed(QStringLiteral("مشاوره رفتاری"));
         ASSERT_TRUE(g);
         t.page_->setActive(*g, true);
       }},
      {"delete", "DELETE",
       [](OnlinePageTest& t) {
         const auto g = t.groupNamed(QStringLiteral("مشاوره رفتاری"));
         ASSERT_TRUE(g);
         t.page_->remove(*g);
         t.answerConfirm(true);
       }},
      {"save", "POST",
       [](OnlinePageTest& t) {
         // A save that succeeds closes the sheet and deletes the form, so a plain pointer would
         // dangle in the wait below.
         QPointer<ConsultationPackageForm> form = t.openSheet(std::nullopt);
         ASSERT_NE(form, nullptr);
         test::typeText(form->nameField()->lineEdit(), QStringLiteral("مشاوره شب"));
         form->channelSwitch(Ch::chat)->changed(true);
         test::typeText(form->priceField(Ch::chat)->lineEdit(), QStringLiteral("40000"));
         test::tap(form->saveButton());
         // Either outcome ends the wait: the form is gone after a success, or it shows an error
         // and is idle after a failure.
         ASSERT_TRUE(test::waitUntil([&] { return !form || (form->errorText() && !form->busy()); }));
         if (form) {
           EXPECT_EQ(form->nameField()->text(), QStringLiteral("مشاوره شب")) << "typed text lost";
         }
       }},
  };
  for (const Write& w : writes) {
    for (WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " / fault " + std::to_string(int(f)));
      // The old page goes before the back end is reset and the user signs in anew, so no page of
      // the previous round sends requests into this one. Every round starts from the seeded data,
      // with arrivals counted from zero.
      delete page_;
      acting_.exit();
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("clinic"));
      // This fault needs a user who acts for a provider. It is entered after sign-in and before
      // the page opens, so the page's first load already runs that way.
      if (f == WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}, {"providerUserId", 9001}}));
      openPage();
      // Added after the page has loaded and bound to one method on the package path, so it meets
      // the write under test and not the first load.
      test::addWriteFault(backend(), f, QString::fromLatin1(w.method), kPackages);
      w.run(*this);
      settle();
      // Only the renewal case may send the write a second time. For the other faults a repeat
      // could apply the same change twice, so one arrival is required even when the write fails.
      EXPECT_EQ(arrivals(w.method), f == WriteFault::Renewal ? 2 : 1);
      // A sheet left open by a failed save is closed by hand; the page reloads after it.
      if (auto* form = top<ConsultationPackageForm>()) {
        // Left open, the sheet would still be the top layer in the next round and be taken for the
        // new one.
        EXPECT_TRUE(OverlayHost::dismiss(form));
        ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
        settle();
      }
    }
  }
}

}  // namespace
}  // namespace brivel
