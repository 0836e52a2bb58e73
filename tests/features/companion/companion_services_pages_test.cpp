// The centre's services page, details sheet, wizard and package editor, offscreen over the
// stand-in back end: the view models' rules, the wizard's saves (what a failure part-way leaves
// recorded, so a retry creates nothing twice) and what the pages show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QCoroSignal>

#include "app/core/motion/motion_clock.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/companion_service_routes.h"
#include "app/features/companion/presentation/pages/companion_service_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_services_page.h"
#include "app/features/companion/presentation/view_models/companion_service_wizard_view_model.h"
#include "app/features/companion/presentation/view_models/companion_services_view_model.h"
#include "app/features/consultation/presentation/view_models/consultation_package_groups_model.h"
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/features/companion/presentation/widgets/companion_option_search_sheet.h"
#include "app/features/companion/presentation/widgets/companion_package_editor.h"
#include "app/features/companion/presentation/widgets/companion_service_details_sheet.h"
#include "app/features/consultation/presentation/view_models/consultation_online_switch_model.h"
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"
#include "app/features/consultation/presentation/widgets/consultation_package_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_packages_section.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;
namespace cs = companion_services;

// Request paths as the back end logs them. sent() compares the whole path, ignoring case, so a
// request for a single service at kPageServices + "/11" is not counted among the requests to the
// list itself.
const QString kPageServices = QStringLiteral("/api/Companion/CompanionAssistance");
const QString kPagePackages = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kPageLinks = QStringLiteral("/api/Companion/CompanionAssistancePackagePicture");
// Used here for the write of the week. The week's read goes to another path, /api/CompanionTime,
// which is why the test of a refused week puts its fault there and not on this constant.
const QString kPageTimes = QStringLiteral("/api/Companion/CompanionTime");
const QString kPageConsultationPackages = QStringLiteral("/api/Provider/ConsultationPackage");
const QString kPageConsultationOnline = QStringLiteral("/api/Provider/ConsultationOnline");

// Runs the event loop until `done` holds and returns false once `limitMs` has passed without it.
// `done` is asked before the clock, so a condition that is already true returns without handling
// events. With a predicate that is never true it serves as a fixed wait: servicesSettle([] {
// return false; }, 200) handles events for 200 ms, which lets an unwanted late request show
// itself.
bool servicesSettle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    // This call does not wait for events to arrive, so the loop polls. The 20 ms cap bounds a long
    // burst of events, so that `done` and the time limit are checked again in between.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class CompanionServicesPagesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // Animations finish at once, so a test can check a page directly after an action. The one test
    // that looks at a transition half-way switches to Manual for those steps and back to Instant
    // afterwards.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1100, 800);
    host_ = new WindowOverlayHost(window_.get());
  }
  // The order matters: first the pages' requests run out, then the window and its pages go, and
  // last the global hook and the motion clock are put back.
  void TearDown() override {
    // The online tab's requests end before the client they run on.
    for (CompanionServicesPage* page : window_->findChildren<CompanionServicesPage*>())
      EXPECT_TRUE(servicesSettle([page] {
        // A page is quiet when its package groups have nothing in flight and no write running, and
        // the same holds for its online switch. The switch is null on a page whose online tab was
        // never shown, which counts as quiet.
        return page->packageGroups().inFlight() == 0 && !page->packageGroups().busy() && (!page->onlineSwitch() || page->onlineSwitch()->model().inFlight() == 0);
      }));
    window_.reset();
    DioClient::actingForbiddenHook = nullptr;
    // The motion clock is one instance for the whole process, so a mode left behind here would
    // carry over into the tests that run after this one.
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }
  // The page's seams with the consultation parts on this test's client and clock.
  CompanionServicesPageSeams onlineSeams() {
    CompanionServicesPageSeams seams;
    seams.navigate = [](const QString&) {};
    seams.consultation = [this] { return std::make_shared<CompanionConsultationRepository>(http(), ConsultationOwner{}, clock_); };
    // The clock and the timers are the same manual clock, so the consultation parts read their
    // time and run their timers from one source that the test controls.
    seams.clock = &clock_;
    seams.timers = &clock_;
    return seams;
  }
  CompanionServicesPage* openServices() {
    auto* page = new CompanionServicesPage(repository(), onlineSeams(), window_.get());
    page->resize(window_->size());
    window_->show();
    page->show();
    // Waits for both lists, because callers read packageGroups() right after this returns.
    // loaded() has to turn true after a failed read as well, since the test with a 500 on the
    // group read opens its page through here. EXPECT is used because ASSERT needs a function that
    // returns void.
    EXPECT_TRUE(servicesSettle([&] { return page->viewModel()->result().has_value() && page->packageGroups().loaded(); }));
    return page;
  }

 public:
  // Finds a T inside the topmost overlay layer; null when no layer is open or the top one holds no
  // T. A sheet lying under a dialog is therefore not found until the dialog closes. These helpers
  // are public because the tables of writes call them through a CompanionServicesPagesTest
  // reference, which protected members would not allow.
  template <typename T>
  T* top() const {
    QWidget* layer = host_->topLayer();
    return layer ? layer->findChild<T*>() : nullptr;
  }
  // The dialog opens some time after the action that asks for it, so this waits for it before
  // tapping. A failed ASSERT leaves only this helper and the calling test carries on, so later
  // checks in that test may fail as a consequence.
  void answerConfirm(bool yes) {
    ASSERT_TRUE(test::waitUntil([&] { return top<AppConfirmDialog>() != nullptr; }));
    test::tap(top<AppConfirmDialog>()->findChild<AppButton*>(yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel")));
  }
  // Returns a copy of the first group with this name, so the caller can keep using it after a
  // reload has replaced the model's list.
  static std::optional<ConsultationPackageGroup> groupNamed(CompanionServicesPage* page, const QString& name) {
    for (const ConsultationPackageGroup& g : page->packageGroups().groups())
      if (g.name == name) return g;
    return std::nullopt;
  }
  static QString onlineTabLabel(CompanionServicesPage* page) {
    // processEvents() in a loop of the test's own does not carry out deleteLater(). Sending the
    // deferred deletes first keeps findChild() from returning a tab bar that is already on its way
    // out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* tabs = page->findChild<AppSegmented*>(QStringLiteral("companionServicesTabs"));
    // Option 1 is the online tab. value() gives an empty pair when there are fewer options, so the
    // label is then an empty string and not an out-of-range read.
    return tabs ? tabs->options().value(1).second : QString();
  }

 protected:
  // Each call builds a new repository over the same client, preferences and clock. Two view models
  // in one test therefore share no repository object, and a second wizard on the same service has
  // to load it for itself.
  std::shared_ptr<CompanionRepository> repository() {
    return std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }
  // The requests that reached the back end with this method and path, in order of arrival.
  // Requests answered by a fault rule count too: a delete refused with a 503 and then repeated
  // gives two entries.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // `set` changes only what differs from a default rule. Unless `times` says otherwise a rule is
  // spent after one matching request, which is what lets a test fail a save once and then expect
  // the plain retry to succeed.
  void addRule(const QString& method, const QString& path, const std::function<void(be::FaultRule&)>& set) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    set(rule);
    backend().addFault(rule);
  }
  // The route runs for the next matching request (a rule that only waits), then `set` takes over.
  void passOnceThen(const QString& method, const QString& path, const std::function<void(be::FaultRule&)>& set) {
    // Rules for the same route are used up in the order they were added. The first matching
    // request takes this 1 ms wait and is otherwise handled normally; the second meets the rule
    // made by `set`.
    addRule(method, path, [](be::FaultRule& r) { r.delayMs = 1; });
    addRule(method, path, set);
  }
  // Counts rows in the back end's own store. This shows what the server really holds, whatever the
  // view model believes after a failed save.
  int stored(const QString& collection, const std::function<bool(const QJsonObject&)>& keep) const {
    return int(backend().store().where(collection, keep).size());
  }
  // Loads to the end before returning, so a test starts from a settled form. An id of 0 opens a
  // new service and any other id edits that one.
  std::unique_ptr<CompanionServiceWizardViewModel> wizard(int id) {
    auto model = std::make_unique<CompanionServiceWizardViewModel>(repository(), id, &clock_);
    runTask(model->load());
    return model;
  }
  // A valid new package: it has no server id yet and offers one mode, 38, at the package's own
  // price of 100000. `images` is moved in and set through withImages().
  static CompanionServicePackageDraft package(const QString& name, QList<CompanionPackageImageDraft> images = {}) {
    CompanionServicePackageDraft p;
    p.name = name;
    p.price = 100000;
    p.types = {{38, 100000, 10000}};
    return p.withImages(std::move(images));
  }

  test::FakePreferences preferences_;
  // Members are destroyed in reverse order, so the clock and the preferences, declared before the
  // window, outlive the window and the pages in it that hold pointers to them.
  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
};

// --- The services list's view model ---

TEST_F(CompanionServicesPagesTest, ASearchSubmittedDuringALoadRunsNewestWhenItEnds) {
  CompanionServicesViewModel model(repository());
  // The delay keeps the first load in flight while the two searches are submitted. Without it the
  // first load could end early and the searches would not have to queue.
  addRule(QStringLiteral("GET"), kPageServices, [](be::FaultRule& r) { r.delayMs = 300; });
  // The returned task is dropped on purpose: a QCoro task starts running when it is called, so the
  // request is under way without anyone awaiting it.
  model.load();
  ASSERT_TRUE(model.isLoading());
  model.load(QStringLiteral("ویزیت"));
  model.load(QStringLiteral("واکسن"));  // replaces the search still waiting
  ASSERT_TRUE(servicesSettle([&] { return !model.isLoading() && sent(kPageServices, "GET").size() == 2; }));
  // Two requests have been seen by now. The extra 200 ms gives a wrongly kept third one, for the
  // first search, time to arrive before the count is checked again.
  servicesSettle([] { return false; }, 200);
  const auto gets = sent(kPageServices, "GET");
  ASSERT_EQ(gets.size(), 2);
  EXPECT_EQ(gets[1].queryValue(QStringLiteral("Q")), QStringLiteral("واکسن"));
  ASSERT_TRUE(model.result());
  QList<int> ids;
  for (const auto& item : model.result()->items) ids.append(item.id);
  EXPECT_EQ(ids, (QList<int>{14, 15}));  // 14 names the vaccine in its description
}

TEST_F(CompanionServicesPagesTest, TogglesAreRefusedWhileBusyAndFailuresPutTheSwitchBack) {
  CompanionServicesViewModel model(repository());
  runTask(model.load());
  const CompanionServiceItem service = model.result()->items.first();
  // Switching a service reads it by id before the PUT. Delaying that read for service 11, the
  // first in the list, holds the first toggle open long enough for the second call to meet it.
  addRule(QStringLiteral("GET"), kPageServices + QStringLiteral("/11"), [](be::FaultRule& r) { r.delayMs = 200; });
  auto first = model.setActive(service, false);
  EXPECT_FALSE(model.result()->items.first().active);  // the switch moves at once
  // The service is still busy, so the second call returns false without a request; the single PUT
  // counted below confirms it.
  EXPECT_FALSE(runTask(model.setActive(service, false)));
  EXPECT_TRUE(runTask(std::move(first)));
  EXPECT_EQ(sent(kPageServices, "PUT").size(), 1);

  // Refused by the server: the old state is back and its sentence is in the banner.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), kPageServices, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "تغییر مجاز نیست."}}}}}));
  // Read from the list again, because `service` is a copy from before the first toggle and still
  // says active.
  const CompanionServiceItem now = model.result()->items.first();
  EXPECT_FALSE(runTask(model.setActive(now, true)));
  EXPECT_FALSE(model.result()->items.first().active);
  EXPECT_EQ(model.error(), QStringLiteral("تغییر مجاز نیست."));
  // The busy mark is cleared after a failure as well; if it stayed, this service would refuse
  // every later toggle.
  EXPECT_TRUE(model.busy().isEmpty());
}

TEST_F(CompanionServicesPagesTest, DeletingTakesTheServiceOutAndAFailureSaysSo) {
  CompanionServicesViewModel model(repository());
  runTask(model.load());
  const int total = model.result()->total;
  // Copied out of the list, since the removal below takes the original away and the second removal
  // still needs the item.
  const CompanionServiceItem service = model.result()->items.first();
  EXPECT_TRUE(runTask(model.remove(service)));
  EXPECT_EQ(model.result()->total, total - 1);
  EXPECT_FALSE(std::any_of(model.result()->items.begin(), model.result()->items.end(), [&](const auto& i) { return i.id == service.id; }));
  EXPECT_FALSE(runTask(model.remove(service)));  // already gone: 404
  EXPECT_EQ(model.error(), QStringLiteral("حذف خدمت انجام نشد."));
  // The failed second delete must not lower the total again: it stays at one less than at the
  // start.
  EXPECT_EQ(model.result()->total, total - 1);
}

// --- The wizard's view model ---

TEST_F(CompanionServicesPagesTest, ANewServiceInThreeStepsWritesEachPartOnce) {
  // Follows a new service through its three steps and then opens it for editing. Each step must
  // write its part once, and hasUnsavedInput() must turn true with a change and false with the
  // save that stores it.
  auto model = wizard(0);
  EXPECT_EQ(model->draft().companionTypeId, 11);  // the first allowed type
  EXPECT_EQ(model->draft().assistanceId, 0);
  EXPECT_TRUE(model->schedule().isEmpty());  // a new service reads no week before its save
  // What was entered and not saved yet makes leaving ask first; each saved step clears it.
  EXPECT_FALSE(model->hasUnsavedInput());
  CompanionServiceDraft draft = model->draft();
  draft.assistanceId = 119;
  model->updateService(draft);
  EXPECT_TRUE(model->hasUnsavedInput());
  ASSERT_TRUE(runTask(model->saveDetails()));
  EXPECT_FALSE(model->hasUnsavedInput());
  EXPECT_GT(model->draft().id, 0);
  // Only after the save is there an id to read a week for, and the model then holds all seven
  // days.
  EXPECT_EQ(model->schedule().size(), 7);

  // The upload only stores the file and returns the picture's id. The picture is tied to the
  // package by a separate link request, which savePackages() sends once the package has its own
  // id.
  const std::optional<int> picture = runTask(model->uploadImage(QByteArray("png-bytes"), QStringLiteral("a.png")));
  ASSERT_TRUE(picture);
  // The leading 0 is the link's id, meaning that this picture is not linked yet. After the save it
  // must be above 0, so a later save knows that the link already exists.
  model->addPackage(package(QStringLiteral("پکیج اول"), {CompanionPackageImageDraft{0, *picture, std::nullopt, QByteArray("png-bytes")}}));
  EXPECT_TRUE(model->hasUnsavedInput());
  ASSERT_TRUE(runTask(model->savePackages()));
  EXPECT_FALSE(model->hasUnsavedInput());
  EXPECT_GT(model->packages().first().id, 0);
  EXPECT_GT(model->packages().first().images.first().id, 0);

  // Index 3 is the fourth day of the week. copyWith() takes start, end and active, and an absent
  // value keeps what the day already has.
  model->updateSchedule(3, model->schedule()[3].copyWith(QStringLiteral("10:00"), QStringLiteral("13:00"), true));
  EXPECT_TRUE(model->hasUnsavedInput());
  ASSERT_TRUE(runTask(model->saveSchedule()));
  EXPECT_FALSE(model->hasUnsavedInput());
  EXPECT_EQ(sent(kPageServices, "POST").size(), 1);
  EXPECT_EQ(sent(kPagePackages, "POST").size(), 1);
  EXPECT_EQ(sent(kPageLinks, "POST").size(), 1);
  EXPECT_EQ(sent(kPageTimes, "POST").size(), 1);

  // The edit of it: the same service and package are put back, nothing new is made.
  const int id = model->draft().id;
  // A separate model reads everything back, so these checks cover what the server stored and not
  // what the first model remembered.
  auto edit = wizard(id);
  EXPECT_FALSE(edit->hasUnsavedInput());
  ASSERT_EQ(edit->packages().size(), 1);
  EXPECT_EQ(edit->packages().first().images.first().pictureId, *picture);
  EXPECT_TRUE(edit->schedule()[3].active);
  ASSERT_TRUE(runTask(edit->saveDetails()));
  ASSERT_TRUE(runTask(edit->savePackages()));
  // The counts cover the whole test, so a POST count that is still 1 means the edit created
  // nothing. The service and the package each went out as one PUT, and the picture, which already
  // has a link id, was not linked again.
  EXPECT_EQ(sent(kPageServices, "POST").size(), 1);
  EXPECT_EQ(sent(kPagePackages, "POST").size(), 1);
  EXPECT_EQ(sent(kPageLinks, "POST").size(), 1);
  EXPECT_EQ(sent(kPageServices, "PUT").size(), 1);
  EXPECT_EQ(sent(kPagePackages, "PUT").size(), 1);
}

TEST_F(CompanionServicesPagesTest, APackagesSaveFailingPartWayIsTakenUpWhereItStopped) {
  auto model = wizard(15);
  // Two new packages, the second refused with a 503 once; then a link that fails once.
  model->addPackage(package(QStringLiteral("الف")));
  model->addPackage(package(QStringLiteral("ب"), {CompanionPackageImageDraft{0, 8101, std::nullopt, {}}}));
  passOnceThen(QStringLiteral("POST"), kPagePackages, [](be::FaultRule& r) { r.status = 503; });
  // The first save creates the first package and fails on the second. The next creates the second
  // and fails on its picture's link, and the third has only that link left to create. This works
  // because each new id is recorded as soon as its answer arrives; recorded only at the end, every
  // retry would create the packages again.
  EXPECT_FALSE(runTask(model->savePackages()));
  EXPECT_FALSE(model->message()->isEmpty());
  addRule(QStringLiteral("POST"), kPageLinks, [](be::FaultRule& r) { r.status = 500; });
  EXPECT_FALSE(runTask(model->savePackages()));
  ASSERT_TRUE(runTask(model->savePackages()));
  for (const QString& name : {QStringLiteral("الف"), QStringLiteral("ب")})
    EXPECT_EQ(stored(QStringLiteral("companion_packages"), [&](const QJsonObject& o) { return o.value("name").toString() == name; }), 1) << name.toStdString();
  // One link row for picture 8101: the refused attempt left nothing behind and the retry did not
  // double it.
  EXPECT_EQ(stored(QStringLiteral("companion_package_pictures"), [](const QJsonObject& o) { return o.value("pictureId").toInt() == 8101; }), 1);
}

TEST_F(CompanionServicesPagesTest, DeletesDoneBeforeAFailureAreNotAskedAgain) {
  auto model = wizard(14);
  ASSERT_EQ(model->packages().size(), 2);
  model->removePackage(0);
  // Index 0 again, because removing the first package moved the second up. Removing a saved
  // package changes only the form and notes its id for the next save.
  model->removePackage(0);
  EXPECT_EQ(model->removedPackageIds(), (QList<int>{2301, 2302}));
  // The delete of 2301 goes through and the delete of 2302 is refused with a 503.
  passOnceThen(QStringLiteral("DELETE"), kPagePackages, [](be::FaultRule& r) { r.status = 503; });
  model->addPackage(package(QStringLiteral("تازه")));
  EXPECT_FALSE(runTask(model->savePackages()));
  // 2301 leaves the list as soon as its own delete succeeds, so the retry asks only for 2302.
  // Three deletes arrive in total: 2301, 2302 refused, and 2302 again.
  EXPECT_EQ(model->removedPackageIds(), (QList<int>{2302}));
  ASSERT_TRUE(runTask(model->savePackages()));
  EXPECT_TRUE(model->removedPackageIds().isEmpty());
  EXPECT_EQ(sent(kPagePackages, "DELETE").size(), 3);
  // Both old packages are gone and the new one exists once, although the save had to run twice.
  EXPECT_EQ(stored(QStringLiteral("companion_packages"), [](const QJsonObject& o) { return o.value("companionAssistanceId").toInt() == 14; }), 1);
}

TEST_F(CompanionServicesPagesTest, ThePackageListCannotChangeWhileAStepSaves) {
  auto model = wizard(14);
  // The delayed PUT keeps the save open while the calls below try to change the list it is working
  // through.
  addRule(QStringLiteral("PUT"), kPagePackages, [](be::FaultRule& r) { r.delayMs = 300; });
  auto saving = model->savePackages();
  ASSERT_TRUE(model->isSaving());
  // These three calls are ignored during the save, not queued: the list still has two packages
  // now, and no removal is waiting once the save has ended.
  model->removePackage(0);
  model->addPackage(package(QStringLiteral("در حین ذخیره")));
  runTask(model->uploadPackageImages(0, {{QByteArray("x"), QStringLiteral("x.png")}}));
  EXPECT_EQ(model->packages().size(), 2);
  EXPECT_FALSE(runTask(model->saveDetails()));  // one save at a time
  EXPECT_TRUE(runTask(std::move(saving)));
  EXPECT_TRUE(model->removedPackageIds().isEmpty());
}

TEST_F(CompanionServicesPagesTest, AnEditWhoseReadsAreRefusedNeitherCreatesNorClosesTheWeek) {
  // A 200 answer with isSuccess false and no message. The model is left with id 14 but none of the
  // service's values, and saving that would overwrite the real service or create another, so
  // saveDetails() must refuse without sending anything.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kPageServices + QStringLiteral("/14"), 200, QJsonObject{{"isSuccess", false}}));
  auto unread = wizard(14);
  EXPECT_TRUE(unread->message());
  EXPECT_FALSE(runTask(unread->saveDetails()));
  EXPECT_TRUE(sent(kPageServices, "POST").isEmpty());
  EXPECT_TRUE(sent(kPageServices, "PUT").isEmpty());

  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/CompanionTime"), 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "زمانبندی در دسترس نیست."}}}}}));
  auto noWeek = wizard(14);
  EXPECT_EQ(noWeek->message(), QStringLiteral("زمانبندی در دسترس نیست."));
  // A week that could not be read stays empty and is not filled with seven closed days. Such a
  // week would look like the centre's real one, and saving it would close every day.
  EXPECT_TRUE(noWeek->schedule().isEmpty());
  // An empty week gives the same problem text as a week with no active day.
  EXPECT_EQ(cs::scheduleProblem(noWeek->schedule()), QStringLiteral("حداقل یک روز کاری را فعال کنید"));
}

TEST_F(CompanionServicesPagesTest, PicturesOfAPackage) {
  // Package 0 starts as 8104, 8105, 8106 and its first picture is the cover. Making index 0 the
  // cover changes nothing, and index 7 is out of range and ignored.
  auto model = wizard(14);
  // 8104 (cover), 8105, 8106.
  model->makePackageImageCover(0, 0);
  model->makePackageImageCover(0, 7);
  EXPECT_EQ(model->packages()[0].images.first().pictureId, 8104);
  // The chosen picture moves to the front and the others keep their order, giving 8106, 8104,
  // 8105. That is why 8104 comes first once 8106 is removed below.
  model->makePackageImageCover(0, 2);
  EXPECT_EQ(model->packages()[0].images.first().pictureId, 8106);
  EXPECT_EQ(model->packages()[0].primaryPictureId, 8106);
  EXPECT_TRUE(sent(kPageLinks, "DELETE").isEmpty());  // local until the step is saved
  // Unlike the cover choice, removing a linked picture deletes its link on the server at once.
  runTask(model->removePackageImage(0, 0));
  EXPECT_EQ(sent(kPageLinks, "DELETE").size(), 1);
  EXPECT_EQ(model->packages()[0].images.first().pictureId, 8104);
  // The package editor dropped a saved picture: its link goes as the edit is applied.
  CompanionServicePackageDraft edited = model->packages()[0];
  // Drops 8104, now the first of the two that are left. savePackageEdit() compares the edited
  // pictures with the current ones and deletes the missing link, which brings the total to two.
  edited = edited.withImages(edited.images.mid(1));
  runTask(model->savePackageEdit(0, edited));
  EXPECT_EQ(sent(kPageLinks, "DELETE").size(), 2);
  // Uploads to a package without pictures give it a cover.
  runTask(model->removePackageImage(1, 0));  // the unlisted own cover: nothing to delete
  EXPECT_EQ(sent(kPageLinks, "DELETE").size(), 2);
  EXPECT_FALSE(model->packages()[1].primaryPictureId);
  runTask(model->uploadPackageImages(1, {{QByteArray("a"), QStringLiteral("a.png")}, {QByteArray("b"), QStringLiteral("b.png")}}));
  ASSERT_EQ(model->packages()[1].images.size(), 2);
  // The package had no picture, so the first one uploaded becomes the cover and the second does
  // not take its place.
  EXPECT_EQ(model->packages()[1].primaryPictureId, model->packages()[1].images.first().pictureId);
}

// --- Picture uploads and edits against the package list, through the page ---

class CompanionWizardUploadsTest : public CompanionServicesPagesTest {
 protected:
  // The page on service 14's packages step; pictures picked are `picked_`, the editor answers
  // with `edit_` applied once `editorGate_` is triggered.
  CompanionServiceWizardPage* packagesStep() {
    // Every dialog of the page is replaced by a seam, so a test decides what the user picked or
    // edited without opening any sheet.
    CompanionServiceWizardSeams seams;
    seams.navigate = [](const QString&) {};
    seams.toast = [this](QWidget*, const QString& text) { toasts_.append(text); };
    seams.pickImages = [this](QWidget*) -> QCoro::Task<QList<AppCroppedImage>> {
      QList<AppCroppedImage> copy = picked_;  // co_return of a member would move it away
      co_return copy;
    };
    seams.pickTime = [](QWidget*, QString, QTime initial) -> QCoro::Task<std::optional<QTime>> { co_return initial; };
    seams.editPackage = [this](QWidget*, CompanionServicePackageDraft given, CompanionPictureUpload,
                               QList<int>) -> QCoro::Task<std::optional<CompanionServicePackageDraft>> {
      // Records the package as it was when the editor opened, which also tells a test that the
      // editor is open.
      opened_ = given;
      // Holds the editor open until the test triggers the gate, so other work can finish
      // meanwhile. The wait ends by itself after 8 seconds, so a test that never triggers it does
      // not hang.
      if (!released_) co_await qCoro(&editorGate_, &QAction::triggered, std::chrono::seconds(8));
      // The edit is applied to the copy taken at opening, as a real editor would do, so the answer
      // knows nothing of pictures added since. With no edit_ set the editor counts as cancelled.
      co_return edit_ ? std::optional<CompanionServicePackageDraft>(edit_(given)) : std::nullopt;
    };
    auto* page = new CompanionServiceWizardPage(14, repository(), seams, &clock_, window_.get());
    page->resize(1000, 760);
    window_->show();
    EXPECT_TRUE(servicesSettle([&] { return !page->viewModel()->isLoading(); }));
    // Leaving the first step saves the service's details. Tests that count requests therefore
    // clear the log after this helper, so that this save is not among them.
    runTask(page->next());
    EXPECT_EQ(page->step(), 1);
    return page;
  }
  // Uploads to the file host wait `ms` before their answers.
  void slowUploads(int ms, int times = 1) {
    be::FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = QStringLiteral("/api/PictureUpload");
    // Uploads go to the file host and not to the API's own host, so the rule has to name that
    // origin.
    rule.origin = be::Origin::File;
    rule.delayMs = ms;
    rule.times = times;
    backend().addFault(rule);
  }
  static AppButton* button(QWidget* page, const QString& name) {
    // Cards are rebuilt as the list changes. Carrying out the pending deletes first makes sure
    // that findChild() returns the button of the current card. Callers use the result without a
    // null check, so the name must exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->findChild<AppButton*>(name);
  }
  static QList<int> pictureIds(const CompanionServicePackageDraft& package) {
    QList<int> ids;
    for (const CompanionPackageImageDraft& image : package.images) ids.append(image.pictureId);
    return ids;
  }

  // The bytes identify the picture: tests compare them with the last picture of a package to see
  // where an upload ended up. The length is given explicitly and counts all eight bytes.
  QList<AppCroppedImage> picked_ = QList<AppCroppedImage>{AppCroppedImage{QByteArray("\x89PNG-one", 8), QStringLiteral("one.png")}};
  // What the user changes in the editor. Left empty, the editor answers as cancelled.
  std::function<CompanionServicePackageDraft(CompanionServicePackageDraft)> edit_;
  std::optional<CompanionServicePackageDraft> opened_;
  // The editor answers once this is triggered (or at once when released).
  QAction editorGate_;
  bool released_ = false;
  QStringList toasts_;
};

// An upload followed the card's position: removing a card above it put the pictures on the next package.
TEST_F(CompanionWizardUploadsTest, PicturesUploadedWhileACardAboveIsRemovedStayWithTheirPackage) {
  CompanionServiceWizardPage* page = packagesStep();
  CompanionServiceWizardViewModel* model = page->viewModel();
  ASSERT_EQ(model->packages().size(), 2);
  const QList<int> before = pictureIds(model->packages()[1]);
  slowUploads(500);
  test::tap(button(page, QStringLiteral("serviceWizardAddPictures_1")));
  ASSERT_TRUE(servicesSettle([&] { return model->uploadingPackageIndex() == 1; }));
  // Only one upload at a time; the first card goes meanwhile.
  EXPECT_FALSE(button(page, QStringLiteral("serviceWizardAddPictures_0"))->isEnabled());
  test::tap(button(page, QStringLiteral("serviceWizardRemovePackage_0")));
  ASSERT_EQ(model->packages().size(), 1);
  // The upload belongs to the package and not to a position: with the first card gone, the package
  // that was at index 1 is now at index 0 and the reported index follows it.
  EXPECT_EQ(model->uploadingPackageIndex(), 0);
  ASSERT_TRUE(servicesSettle([&] { return !model->isPackageWorkRunning(); }));
  ASSERT_EQ(model->packages().size(), 1);
  // The one card left is 2302, the package the pictures were picked for, and it holds one picture
  // more than before.
  EXPECT_EQ(model->packages()[0].id, 2302);
  EXPECT_EQ(model->packages()[0].images.size(), before.size() + 1);
  EXPECT_EQ(model->packages()[0].images.last().bytes, picked_.first().bytes);

  // The uploading card itself removed: its pictures go with it.
  slowUploads(500);
  test::tap(button(page, QStringLiteral("serviceWizardAddPictures_0")));
  ASSERT_TRUE(servicesSettle([&] { return model->uploadingPackageIndex() == 0; }));
  // Adding a package is allowed during an upload, unlike during a save. The new card stands at
  // index 1 and moves to 0 when the uploading card is removed, which is where a result kept by
  // position would land.
  model->addPackage(package(QStringLiteral("بعدی")));
  test::tap(button(page, QStringLiteral("serviceWizardRemovePackage_0")));
  ASSERT_TRUE(servicesSettle([&] { return !model->isPackageWorkRunning(); }));
  ASSERT_EQ(model->packages().size(), 1);
  // The uploaded pictures had no package left to go to. They must be dropped and not handed to the
  // card that took over the position.
  EXPECT_TRUE(model->packages()[0].images.isEmpty());
}

// "Next" stayed enabled during an upload: pictures ending during the save vanished, later ones were never linked.
TEST_F(CompanionWizardUploadsTest, TheStepIsNotSavedUntilItsUploadsEndAndThenLinksThem) {
  CompanionServiceWizardPage* page = packagesStep();
  CompanionServiceWizardViewModel* model = page->viewModel();
  // Removes the requests made while the page was opened, so the check for PUTs below sees only
  // what happens during the upload.
  backend().clearRequestLog();
  slowUploads(500);
  test::tap(button(page, QStringLiteral("serviceWizardAddPictures_0")));
  ASSERT_TRUE(servicesSettle([&] { return model->isPackageWorkRunning(); }));
  EXPECT_FALSE(button(page, QStringLiteral("serviceWizardNext"))->isEnabled());
  EXPECT_FALSE(button(page, QStringLiteral("serviceWizardBack"))->isEnabled());
  test::tap(button(page, QStringLiteral("serviceWizardNext")));
  // The disabled button is not the only guard: the view model itself refuses to save while package
  // work is running, so a caller that bypasses the button cannot lose pictures either.
  EXPECT_FALSE(runTask(page->viewModel()->savePackages()));  // asked directly: refused too
  EXPECT_TRUE(sent(kPagePackages, "PUT").isEmpty());
  EXPECT_EQ(page->step(), 1);
  ASSERT_TRUE(servicesSettle([&] { return !model->isPackageWorkRunning(); }));
  const int uploaded = model->packages()[0].images.last().pictureId;
  EXPECT_TRUE(button(page, QStringLiteral("serviceWizardNext"))->isEnabled());
  runTask(page->next());
  ASSERT_EQ(page->step(), 2);
  // Looks for the link row itself, with both the new picture and package 2301. The picture's id
  // alone would also match a link to the wrong package.
  EXPECT_EQ(stored(QStringLiteral("companion_package_pictures"),
                   [&](const QJsonObject& o) { return o.value("pictureId").toInt() == uploaded && o.value("companionAssistancePackageId").toInt() == 2301; }),
            1);
}

// An upload ending while the same card's editor was open was overwritten by the editor's copy.
TEST_F(CompanionWizardUploadsTest, AnEditDuringAnUploadKeepsBothTheEditAndThePictures) {
  CompanionServiceWizardPage* page = packagesStep();
  CompanionServiceWizardViewModel* model = page->viewModel();
  const int saved = int(model->packages()[0].images.size());
  slowUploads(400);
  test::tap(button(page, QStringLiteral("serviceWizardAddPictures_0")));
  ASSERT_TRUE(servicesSettle([&] { return model->isPackageWorkRunning(); }));
  // Changes only the name, so any change in the pictures afterwards comes from how the edit was
  // applied.
  edit_ = [](CompanionServicePackageDraft p) {
    p.name = QStringLiteral("ویزیت ویرایش‌شده");
    return p;
  };
  EXPECT_TRUE(button(page, QStringLiteral("serviceWizardEditPackage_0"))->isEnabled());
  test::tap(button(page, QStringLiteral("serviceWizardEditPackage_0")));
  ASSERT_TRUE(servicesSettle([&] { return opened_.has_value(); }));
  // The upload must end while the editor is still open; only then is the editor's copy older than
  // the card. An open editor does not itself count as package work, or this wait would never end.
  ASSERT_TRUE(servicesSettle([&] { return !model->isPackageWorkRunning(); }));
  ASSERT_EQ(model->packages()[0].images.size(), saved + 1);
  editorGate_.trigger();
  ASSERT_TRUE(servicesSettle([&] { return model->packages()[0].name == QStringLiteral("ویزیت ویرایش‌شده"); }));
  // The editor's copy lacks the new picture, yet the card keeps it. Only pictures that were in the
  // copy when the editor opened can count as dropped by the user.
  EXPECT_EQ(model->packages()[0].images.size(), saved + 1);
  EXPECT_EQ(model->packages()[0].images.last().bytes, picked_.first().bytes);
}

// A failed link delete stopped the others and still dropped the picture, its link left on the server.
TEST_F(CompanionWizardUploadsTest, AnEditTriesEveryDropAndKeepsThePictureWhoseDeleteFailed) {
  CompanionServiceWizardPage* page = packagesStep();
  CompanionServiceWizardViewModel* model = page->viewModel();
  const QList<CompanionPackageImageDraft> images = model->packages()[0].images;
  // The edit drops the first two pictures, so a third is needed for one to stay.
  ASSERT_GE(images.size(), 3);
  backend().clearRequestLog();
  // Only the first of the two deletes is refused. The second must still be sent and must succeed.
  addRule(QStringLiteral("DELETE"), kPageLinks, [](be::FaultRule& r) { r.status = 503; });
  edit_ = [](CompanionServicePackageDraft p) { return p.withImages(p.images.mid(2)); };
  released_ = true;
  test::tap(button(page, QStringLiteral("serviceWizardEditPackage_0")));
  // Waiting only for the package work to end would pass at once, before the edit has begun. Asking
  // for the opened editor and both deletes makes sure that the work really took place.
  ASSERT_TRUE(servicesSettle([&] { return opened_.has_value() && !model->isPackageWorkRunning() && sent(kPageLinks, "DELETE").size() == 2; }));
  ASSERT_TRUE(servicesSettle([&] { return !model->isPackageWorkRunning(); }));
  EXPECT_EQ(sent(kPageLinks, "DELETE").size(), 2);
  // The kept pictures come first and the one whose delete failed goes to the end. For this
  // package, 8104, 8105, 8106 becomes 8106, 8104.
  QList<int> expected = pictureIds(model->packages()[0].withImages(images.mid(2)));
  expected.append(images[0].pictureId);  // its delete failed: still linked, still shown
  EXPECT_EQ(pictureIds(model->packages()[0]), expected);
  EXPECT_EQ(stored(QStringLiteral("companion_package_pictures"), [&](const QJsonObject& o) { return o.value("id").toInt() == images[0].id; }), 1);
  EXPECT_EQ(stored(QStringLiteral("companion_package_pictures"), [&](const QJsonObject& o) { return o.value("id").toInt() == images[1].id; }), 0);
  EXPECT_TRUE(model->message().has_value());
}

// Several pictures picked at once with one failing added none of them.
TEST_F(CompanionWizardUploadsTest, PicturesThatUploadedAreAddedAndTheFailedOneIsNamed) {
  CompanionServiceWizardPage* page = packagesStep();
  CompanionServiceWizardViewModel* model = page->viewModel();
  const int before = int(model->packages()[1].images.size());
  picked_ = QList<AppCroppedImage>{AppCroppedImage{QByteArray("\x89PNG-a", 6), QStringLiteral("a.png")},
                                   AppCroppedImage{QByteArray("\x89PNG-b", 6), QStringLiteral("b.png")},
                                   AppCroppedImage{QByteArray("\x89PNG-c", 6), QStringLiteral("c.png")}};
  // The pictures are uploaded one after another, so letting the first request pass and refusing
  // the second with a 503 hits b.png.
  passOnceThen(QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"), [](be::FaultRule& r) {
    r.status = 503;
    r.origin = be::Origin::File;
  });
  runTask(page->pickImages(1));
  ASSERT_EQ(model->packages()[1].images.size(), before + 2);
  // The two that succeeded are added in the order they were picked, a then c, behind the pictures
  // the package already had.
  EXPECT_EQ(model->packages()[1].images[before].bytes, picked_[0].bytes);
  EXPECT_EQ(model->packages()[1].images[before + 1].bytes, picked_[2].bytes);
  ASSERT_TRUE(model->message().has_value());
  EXPECT_TRUE(model->message()->contains(QStringLiteral("«b.png»"))) << model->message()->toStdString();
}

// --- The wizard's step saves under each write fault ---

// A step save whose answer was lost reported a failure although the server stored it.
TEST_F(CompanionServicesPagesTest, EachStepSaveArrivesOnceUnderEveryFaultAndTellsWhatTheServerHolds) {
  using test::WriteFault;
  // One kind of save and how to judge it: the user's change, the call that saves it, whether the
  // server now holds the change, and whether the form still shows it after a failure.
  struct Write {
    const char* name;
    QString method;
    QString path;
    std::function<void(CompanionServiceWizardViewModel*)> change;  // what the user did
    std::function<QCoro::Task<bool>(CompanionServiceWizardViewModel*)> save;
    std::function<bool(CompanionServicesPagesTest*)> stored;
    std::function<bool(CompanionServiceWizardViewModel*)> kept;  // the change still in the form
    // Narrows the counted requests to the row under test. A package save also puts back the
    // packages that did not change, so the package edit counts only requests whose body carries id
    // 2301.
    std::function<bool(const be::LoggedRequest&)> ofThisRow = [](const be::LoggedRequest&) { return true; };
  };
  const auto bodyId = [](int id) {
    return [id](const be::LoggedRequest& r) { return QJsonDocument::fromJson(r.body).object().value("id").toInt() == id; };
  };
  const Write writes[] = {
      {"service edit", QStringLiteral("PUT"), kPageServices,
       [](CompanionServiceWizardViewModel* m) {
         CompanionServiceDraft d = m->draft();
         // Service 14 starts active, so this switches it off, and the row's two checks, on the
         // server and in the form, both look for inactive.
         d.active = !d.active;
         m->updateService(d);
       },
       [](CompanionServiceWizardViewModel* m) { return m->saveDetails(); },
       [](CompanionServicesPagesTest* t) { return !t->backend().store().byId(QStringLiteral("companion_services"), 14)->value("active").toBool(); },
       [](CompanionServiceWizardViewModel* m) { return !m->draft().active; }},
      {"package edit", QStringLiteral("PUT"), kPagePackages,
       [](CompanionServiceWizardViewModel* m) {
         CompanionServicePackageDraft p = m->packages()[0];
         p.name = QStringLiteral("نام تازهٔ پکیج");
         m->updatePackage(0, p);
       },
       [](CompanionServiceWizardViewModel* m) { return m->savePackages(); },
       [](CompanionServicesPagesTest* t) { return t->backend().store().byId(QStringLiteral("companion_packages"), 2301)->value("name").toString() == QStringLiteral("نام تازهٔ پکیج"); },
       [](CompanionServiceWizardViewModel* m) { return m->packages()[0].name == QStringLiteral("نام تازهٔ پکیج"); }, bodyId(2301)},
      {"package delete", QStringLiteral("DELETE"), kPagePackages, [](CompanionServiceWizardViewModel* m) { m->removePackage(1); },
       [](CompanionServiceWizardViewModel* m) { return m->savePackages(); },
       [](CompanionServicesPagesTest* t) { return !t->backend().store().byId(QStringLiteral("companion_packages"), 2302).has_value(); },
       [](CompanionServiceWizardViewModel* m) { return m->packages().size() == 1 && m->removedPackageIds().contains(2302); }},
      {"week", QStringLiteral("POST"), kPageTimes,
       [](CompanionServiceWizardViewModel* m) {
         const CompanionScheduleDay day = m->schedule()[3];
         m->updateSchedule(3, day.copyWith(QStringLiteral("07:00"), QStringLiteral("12:00"), true));
       },
       [](CompanionServiceWizardViewModel* m) { return m->saveSchedule(); },
       [](CompanionServicesPagesTest* t) {
         // Looks for the new start time among the rows of centre 301. startsWith() also accepts a
         // stored time that is longer than hours and minutes.
         return !t->backend().store().where(QStringLiteral("companion_times"), [](const QJsonObject& o) {
                  return o.value("startTime").toString().startsWith(QStringLiteral("07:00")) && o.value("companionId").toInt() == 301;
                }).isEmpty();
       },
       [](CompanionServiceWizardViewModel* m) { return m->schedule()[3].startTime == QStringLiteral("07:00"); }},
  };
  for (const Write& w : writes) {
    for (const WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " / fault " + std::to_string(int(fault)));
      QString error;
      // Each pair of write and fault starts again from the seeded data, because an earlier pair
      // may have changed or deleted the row that this one needs. Signing in again follows the
      // reset.
      ASSERT_TRUE(backend().reset(&error)) << error.toStdString();
      signInAs(QStringLiteral("companion"));
      auto model = wizard(14);
      w.change(model.get());
      // The form is loaded and changed by now. Clearing the log and adding the fault only at this
      // point keeps the loading requests out of the count and away from the fault.
      backend().clearRequestLog();
      test::addWriteFault(backend(), fault, w.method, w.path);
      const bool saved = runTask(w.save(model.get()));
      const bool stored = w.stored(this);
      int arrivals = 0;
      for (const be::LoggedRequest& r : sent(w.path, w.method.toLatin1()))
        if (w.ofThisRow(r)) ++arrivals;
      EXPECT_EQ(arrivals, fault == WriteFault::Renewal ? 2 : 1);  // the 401's one repeat
      // Two faults still end with the change stored: StoredThenLost, where only the answer is
      // lost, and Renewal, where the request is repeated after the 401. The rest leave the server
      // as it was.
      EXPECT_EQ(stored, fault == WriteFault::StoredThenLost || fault == WriteFault::Renewal);
      // The result follows the server and not the fate of the answer. After a lost answer the save
      // must report success, or the user would repeat a change that is already there.
      EXPECT_EQ(saved, stored);                       // told what the server holds
      EXPECT_EQ(model->message().has_value(), !stored);
      if (!stored) {
        // After a real failure the change is still in the form, so the user can save again without
        // entering it a second time.
        EXPECT_TRUE(w.kept(model.get()));
        if (fault == WriteFault::ActingForbidden) { EXPECT_EQ(model->message(), QStringLiteral("دسترسی شما به این پنل قطع شده است.")); }
      }
    }
  }
}

// --- Rules of the wizard and the editors ---

TEST(CompanionServiceRules, NearestDateOfAWeekDay) {
  // 2026-12-17 is a Thursday (week day 6).
  const QDateTime thursday(QDate(2026, 12, 17), QTime(10, 0));
  // A week-day number and the date expected for it, seen from that Thursday.
  struct Case {
    int number;
    QDate date;
  };
  // The week runs from Saturday as 1 to Friday as 7. Today counts for its own number, so 6 gives
  // the 17th, while 5, yesterday's number, gives the 23rd. Numbers out of range are held to 1 and
  // 7: 0 gives Saturday the 19th and 9 gives Friday the 18th.
  const Case cases[] = {{6, QDate(2026, 12, 17)}, {7, QDate(2026, 12, 18)}, {1, QDate(2026, 12, 19)}, {5, QDate(2026, 12, 23)},
                        {0, QDate(2026, 12, 19)}, {9, QDate(2026, 12, 18)}};
  for (const Case& c : cases)
    EXPECT_EQ(cs::nextPersianDate(c.number, thursday), formatJalali(c.date.toString(Qt::ISODate))) << c.number;
}

TEST(CompanionServiceRules, TimesOfTheWeek) {
  // Missing minutes count as zero, so "9" is 9 * 60 = 540. A part that cannot be read also counts
  // as zero, so "x:30" is 30 and an empty text is 0.
  const QList<QPair<QString, int>> minutes{{"09:30", 570}, {"9", 540}, {"", 0}, {"10", 600}, {"x:30", 30}};
  for (const auto& [text, m] : minutes) EXPECT_EQ(cs::minutesOf(text), m) << text.toStdString();
  EXPECT_EQ(cs::pickerStart(QStringLiteral("7")), QTime(7, 0));
  // For the picker an unreadable hour falls back to nine o'clock, although minutesOf() would count
  // it as zero.
  EXPECT_EQ(cs::pickerStart(QStringLiteral("x")), QTime(9, 0));
  EXPECT_EQ(cs::timeText(QTime(9, 5)), QStringLiteral("09:05"));
  // Start and end are equal: the end has to be later than the start, so an active day of no length
  // is a problem.
  CompanionScheduleDay day{1, QStringLiteral("شنبه"), 1, 0, QStringLiteral("08:00"), QStringLiteral("08:00"), true};
  EXPECT_EQ(cs::scheduleProblem({day}), QStringLiteral("ساعت پایان هر روز باید بعد از ساعت شروع باشد"));
  day.active = false;
  // The closed day still has its equal times but is not checked. The active one runs from 08:00 to
  // 09:00, and one valid active day is enough.
  EXPECT_EQ(cs::scheduleProblem({day, day.copyWith(std::nullopt, QStringLiteral("09:00"), true)}), std::nullopt);
}

TEST(CompanionServiceRules, ModePricing) {
  {
    // The arguments are the stored mode prices, the package's own price and prepayment, and the
    // modes to show. Once any mode has a price of its own, the modes without one start switched
    // off and blank.
    PackageModePricingController only39({{39, 200000, 20000}}, 0, 0, {38, 39});
    EXPECT_FALSE(only39.row(38)->enabled);
    EXPECT_TRUE(only39.row(38)->priceText.isEmpty());
    EXPECT_EQ(only39.row(39)->priceText, QStringLiteral("200,000"));
  }
  {
    // No mode has a price, so the package's own price stands for all of them and both start
    // switched on. With no package price either, as in the next case, both start off.
    PackageModePricingController fallback({}, 150000, 20000, {38, 39});
    EXPECT_TRUE(fallback.row(38)->enabled && fallback.row(39)->enabled);
    PackageModePricingController unpriced({}, 0, 0, {38, 39});
    EXPECT_FALSE(unpriced.row(38)->enabled || unpriced.row(39)->enabled);
    EXPECT_FALSE(unpriced.validate());
    EXPECT_EQ(unpriced.formError(), QStringLiteral("حداقل یک نحوه ارائه را فعال کنید."));
    // Switching a mode on clears the error that asked for one, without waiting for the next
    // validate().
    unpriced.setEnabled(38, true);
    EXPECT_TRUE(unpriced.formError().isEmpty());
    // A prepayment of 5 with the price still empty gives two errors at once: the price is not
    // valid, and 5 is more than a missing price.
    unpriced.setPrePaymentText(38, QStringLiteral("5"));
    EXPECT_FALSE(unpriced.validate());
    EXPECT_EQ(unpriced.row(38)->priceError, QStringLiteral("قیمت معتبر وارد کنید"));
    EXPECT_EQ(unpriced.row(38)->prePaymentError, QStringLiteral("بیشتر از قیمت است"));
    // Persian digits with the Persian thousands separator and Latin digits with a comma must be
    // read as the same number, 100000.
    unpriced.setPriceText(38, QStringLiteral("۱۰۰٬۰۰۰"));
    unpriced.setPrePaymentText(38, QStringLiteral("100,000"));
    EXPECT_TRUE(unpriced.validate());  // a prepayment equal to the price is valid
    unpriced.setEnabled(39, true);
    unpriced.setPriceText(39, QStringLiteral("100000"));
    // Both modes now cost 100000, and on a tie the first one wins.
    EXPECT_EQ(unpriced.cheapest()->companionAssistanceTypeId, 38);
  }
  EXPECT_EQ(cs::companionModeLabel(37), QStringLiteral("آنلاین"));
  EXPECT_EQ(cs::companionModeLabel(40), QStringLiteral("حالت 40"));
}

TEST(CompanionServiceRules, TheEditRouteOpensItsPathIdOrANewService) {
  // Only a positive number that fits an int is a service id. 99999999999 is above the int limit of
  // 2147483647, so like a text, a negative number or an empty id it gives 0, which opens a new
  // service.
  const QList<QPair<QString, int>> cases{{"8", 8}, {"x", 0}, {"-3", 0}, {"99999999999", 0}, {"", 0}};
  for (const auto& [id, expected] : cases) {
    NavigationState state(QStringLiteral("/companion/services/") + id + QStringLiteral("/edit"));
    state.setPathParameters({{QStringLiteral("id"), id}});
    EXPECT_EQ(companionServiceWizardId(state), expected) << id.toStdString();
  }
}

TEST(CompanionServiceRules, PlainTextIconsAndOptionSearch) {
  // A description made only of markup must come out empty, so callers can treat it as missing. In
  // the next check the tags go and the run of line breaks and spaces becomes one space.
  EXPECT_EQ(cs::plainText(QStringLiteral("<p><br></p>  ")), QString());
  EXPECT_EQ(cs::plainText(QStringLiteral("<b>واکسن</b>\n\n سالانه")), QStringLiteral("واکسن سالانه"));
  EXPECT_EQ(cs::serviceIconRow(QStringLiteral("ویزیت آنلاین")), 2);
  EXPECT_EQ(cs::serviceIconRow(QStringLiteral("واکسن")), 1);
  EXPECT_EQ(cs::serviceIconRow(QStringLiteral("هیچ")), 0);
  const QList<CompanionLookupOption> options{{1, QStringLiteral("حمام")}, {2, QStringLiteral("حمام و شستشو")}, {3, QStringLiteral("ویزیت")}};
  // The query is trimmed and matched anywhere in the title, so it finds options 1 and 2. A blank
  // query filters nothing.
  EXPECT_EQ(cs::filterOptions(options, QStringLiteral("  حمام ")).size(), 2);
  EXPECT_EQ(cs::filterOptions(options, QStringLiteral(" ")).size(), 3);
}

// --- The pages ---

TEST_F(CompanionServicesPagesTest, ThePageNarrowsByGroupAndFilterAndSaysWhyItIsEmpty) {
  // No consultation seam is set here, so the wait below asks only for the services and not for the
  // package groups.
  CompanionServicesPageSeams seams;
  QStringList visited;
  seams.navigate = [&](const QString& l) { visited.append(l); };
  auto* page = new CompanionServicesPage(repository(), seams, window_.get());
  page->resize(1000, 700);
  window_->show();
  ASSERT_TRUE(servicesSettle([&] { return page->viewModel()->result().has_value(); }));
  EXPECT_EQ(page->shownServices().size(), 7);
  // Group 10002 holds one of the seven services. Since that one is switched off, adding the filter
  // for active services leaves nothing, which is the state this test needs.
  page->selectGroup(10002);
  EXPECT_EQ(page->shownServices().size(), 1);
  page->setFilter(CompanionServiceFilter::active);  // its one service is off
  EXPECT_TRUE(page->shownServices().isEmpty());
  servicesSettle([] { return false; }, 50);
  auto* empty = page->findChild<AppEmptyState*>(QStringLiteral("companionServicesEmpty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->title(), QStringLiteral("خدمتی با این فیلتر پیدا نشد"));
  // The choices stay across a reload.
  runTask(page->refresh());
  EXPECT_EQ(page->selectedGroup(), 10002);
  EXPECT_EQ(page->filter(), CompanionServiceFilter::active);
}

// The online tab: the centre's switch, the new-package button and its package groups; the tab
// keeps its switch (one status read) when the user goes to the other tab and back.
TEST_F(CompanionServicesPagesTest, TheOnlineTabHoldsTheSwitchAndThePackageGroups) {
  CompanionServicesPage* page = openServices();
  ASSERT_EQ(page->packageGroups().groups().size(), 2);  // the seed's unknown channel is left out
  EXPECT_EQ(onlineTabLabel(page), QStringLiteral("آنلاین (۲)"));
  EXPECT_EQ(page->onlineSwitch(), nullptr) << "built when the tab first shows";
  page->setTab(CompanionServicesPage::Tab::online);
  ConsultationOnlineSwitch* onlineSwitch = page->onlineSwitch();
  ASSERT_NE(onlineSwitch, nullptr);
  ASSERT_TRUE(servicesSettle([&] { return onlineSwitch->control() != nullptr; }));
  ASSERT_NE(page->packagesSection(), nullptr);
  EXPECT_EQ(page->packagesSection()->cards().size(), 2);
  EXPECT_FALSE(page->searchField()->isVisibleTo(page));
  page->setTab(CompanionServicesPage::Tab::inPerson);
  page->setTab(CompanionServicesPage::Tab::online);
  EXPECT_EQ(page->onlineSwitch(), onlineSwitch);
  // Leaving the tab and coming back must reuse the same switch. A second GET would mean that it
  // had been built again.
  EXPECT_EQ(sent(kPageConsultationOnline, "GET").size(), 1);

  // A delete asks first; while it runs the new-package button and the sale switches wait.
  const auto group = groupNamed(page, QStringLiteral("ویزیت تصویری"));
  ASSERT_TRUE(group);
  page->packageGroups().remove(*group);
  answerConfirm(false);
  // Gives a delete sent in spite of the refusal time to arrive before the check that there is
  // none.
  servicesSettle([] { return false; }, 50);
  EXPECT_TRUE(sent(kPageConsultationPackages, "DELETE").isEmpty());
  // After a delete the groups are read again. Delaying that read keeps the model busy long enough
  // to see the controls disabled.
  addRule(QStringLiteral("GET"), kPageConsultationPackages, [](be::FaultRule& r) { r.delayMs = 300; });
  page->packageGroups().remove(*group);
  answerConfirm(true);
  ASSERT_TRUE(servicesSettle([&] { return sent(kPageConsultationPackages, "DELETE").size() == 1; }));
  // The section may be rebuilt while the delete runs, so it is fetched from the page again and not
  // kept from before.
  ASSERT_TRUE(servicesSettle([&] { return page->packagesSection() != nullptr; }));
  EXPECT_TRUE(page->packageGroups().busy());
  EXPECT_FALSE(page->newPackageButton()->isEnabled());
  for (AppSwitch* s : page->packagesSection()->activeSwitches()) EXPECT_FALSE(s->isEnabled());
  ASSERT_TRUE(servicesSettle([&] { return !page->packageGroups().busy(); }));
  EXPECT_FALSE(groupNamed(page, QStringLiteral("ویزیت تصویری")));
  EXPECT_EQ(onlineTabLabel(page), QStringLiteral("آنلاین (۱)"));
  EXPECT_TRUE(page->newPackageButton()->isEnabled());

  // A pull reads both lists again.
  const qsizetype services = sent(kPageServices, "GET").size();
  const qsizetype groups = sent(kPageConsultationPackages, "GET").size();
  runTask(page->refresh());
  EXPECT_EQ(sent(kPageServices, "GET").size(), services + 1);
  EXPECT_EQ(sent(kPageConsultationPackages, "GET").size(), groups + 1);
}

TEST_F(CompanionServicesPagesTest, ARefusedGroupReadLeavesTheInPersonTabAloneAndAFailedOneSaysSo) {
  addRule(QStringLiteral("GET"), kPageConsultationPackages, [](be::FaultRule& r) {
    r.status = 500;
    r.times = 1;
  });
  CompanionServicesPage* page = openServices();
  page->setTab(CompanionServicesPage::Tab::online);
  ASSERT_TRUE(page->packageGroups().errorText());
  EXPECT_FALSE(page->packageGroups().forbidden());
  servicesSettle([] { return false; }, 50);
  QStringList shown;
  for (AppHint* h : page->findChildren<AppHint*>())
    if (h->isVisibleTo(page)) shown << h->text();
  // The check covers only visible hints, because a hint that exists but is hidden would tell the
  // user nothing.
  EXPECT_TRUE(shown.contains(*page->packageGroups().errorText())) << shown.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(page->packagesSection(), nullptr);

  addRule(QStringLiteral("GET"), kPageConsultationPackages, [](be::FaultRule& r) {
    r.status = 403;
    r.times = 1;
  });
  runTask(page->packageGroups().load());
  servicesSettle([] { return false; }, 50);
  EXPECT_TRUE(page->packageGroups().forbidden());
  // A 403 means the centre has no access to online packages. The user is moved from the online tab
  // to the in-person one and the tab bar is hidden, while after the 500 above the online tab
  // stayed and showed the error.
  EXPECT_EQ(page->tab(), CompanionServicesPage::Tab::inPerson);
  auto* tabs = page->findChild<AppSegmented*>(QStringLiteral("companionServicesTabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_FALSE(tabs->isVisibleTo(page));
  EXPECT_TRUE(page->searchField()->isVisibleTo(page));
  // The next good read brings the tabs back.
  runTask(page->packageGroups().load());
  servicesSettle([] { return false; }, 50);
  EXPECT_TRUE(page->findChild<AppSegmented*>(QStringLiteral("companionServicesTabs"))->isVisibleTo(page));
}

// The centre's package writes from the online tab: each reaches the server once (twice with a
// renewal), and a failed save keeps what was typed.
TEST_F(CompanionServicesPagesTest, EachOnlineTabWriteReachesTheServerOnceAndTypedTextStays) {
  using test::WriteFault;
  using Ch = ConsultationChannel;
  // One write from the online tab. `run` starts it as the user would and may return before the
  // request has ended, so the loop waits for the page to be idle before it counts.
  struct Write {
    const char* name;
    QByteArray method;
    std::function<void(CompanionServicesPagesTest&, CompanionServicesPage*)> run;
  };
  const Write writes[] = {
      {"activate", "PUT",
       [](CompanionServicesPagesTest&, CompanionServicesPage* page) {
         const auto g = groupNamed(page, QStringLiteral("ویزیت تصویری"));
         ASSERT_TRUE(g);
         page->packageGroups().setActive(*g, false);
       }},
      {"delete", "DELETE",
       [](CompanionServicesPagesTest& t, CompanionServicesPage* page) {
         const auto g = groupNamed(page, QStringLiteral("ویزیت تصویری"));
         ASSERT_TRUE(g);
         page->packageGroups().remove(*g);
         t.answerConfirm(true);
       }},
      {"save", "POST",
       [](CompanionServicesPagesTest& t, CompanionServicesPage*) {
         // A successful save closes the form and deletes it. The QPointer then turns null, so the
         // wait and the check after it can tell a closed form from one that shows an error.
         QPointer<ConsultationPackageForm> form = t.top<ConsultationPackageForm>();
         ASSERT_NE(form, nullptr);
         test::typeText(form->nameField()->lineEdit(), QStringLiteral("مشاوره شب"));
         form->channelSwitch(Ch::chat)->changed(true);
         test::typeText(form->priceField(Ch::chat)->lineEdit(), QStringLiteral("40000"));
         test::tap(form->saveButton());
         // The save is over in one of two ways: the form is gone, or it shows an error and is no
         // longer busy. Only in the second case is there typed text to check.
         ASSERT_TRUE(test::waitUntil([&] { return !form || (form->errorText() && !form->busy()); }));
         if (form) {
           EXPECT_EQ(form->nameField()->text(), QStringLiteral("مشاوره شب")) << "typed text lost";
         }
       }},
  };
  // Offscreen the window has to be made active explicitly, or the fields would not take keyboard
  // focus for the typed text.
  QApplication::setActiveWindow(window_.get());
  for (const Write& w : writes) {
    for (WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " / fault " + std::to_string(int(f)));
      // The pages of the last round go before the back end is reset, so none of them is left
      // listening while the data changes underneath.
      for (QWidget* old : window_->findChildren<CompanionServicesPage*>(Qt::FindDirectChildrenOnly)) delete old;
      acting_.exit();
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("companion"));
      // The ActingForbidden fault concerns a user acting for a provider, so this round enters such
      // a membership before the page opens.
      if (f == WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 301}, {"providerUserId", 9001}}));
      CompanionServicesPage* page = openServices();
      page->setTab(CompanionServicesPage::Tab::online);
      // The form has to be open before the fault is added, so that the save is what meets it.
      if (QString::fromLatin1(w.method) == QStringLiteral("POST")) {
        test::tap(page->newPackageButton());
        ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() != nullptr; }));
      }
      const QString path = kPageConsultationPackages;
      test::addWriteFault(backend(), f, QString::fromLatin1(w.method), path);
      w.run(*this, page);
      ASSERT_TRUE(test::waitUntil([&] { return !page->packageGroups().busy() && page->packageGroups().inFlight() == 0; }));
      EXPECT_EQ(sent(path, w.method).size(), f == WriteFault::Renewal ? 2 : 1);
      if (auto* form = top<ConsultationPackageForm>()) {
        // A failed save leaves the form open. It is closed here, and its closing awaited, so that
        // the next round does not find it as the top layer.
        EXPECT_TRUE(OverlayHost::dismiss(form));
        ASSERT_TRUE(test::waitUntil([&] { return top<ConsultationPackageForm>() == nullptr; }));
        ASSERT_TRUE(test::waitUntil([&] { return page->packageGroups().inFlight() == 0; }));
      }
    }
  }
}

TEST_F(CompanionServicesPagesTest, TheDetailsSheetShowsPlainTextAndItsPackages) {
  CompanionServicesViewModel model(repository());
  runTask(model.load());
  // Returns a copy and dereferences without checking, so the id must be in the loaded list.
  const auto find = [&](int id) { return *std::find_if(model.result()->items.begin(), model.result()->items.end(), [id](const auto& i) { return i.id == id; }); };
  const CompanionServiceItem vaccine = find(15);  // its description is only markup; it has no summary
  auto* sheet = new CompanionServiceDetailsSheet(vaccine, [&]() { return model.loadPackages(15); }, {}, {}, window_.get());
  EXPECT_EQ(sheet->descriptionText(), QStringLiteral("توضیحی برای این خدمت ثبت نشده است."));
  EXPECT_EQ(sheet->detailRows().size(), 5);
  // The same service without a type name: the sheet leaves the row out and does not show it blank,
  // so five rows become four.
  CompanionServiceItem untyped = vaccine;
  untyped.companionTypeName.clear();
  auto* bare = new CompanionServiceDetailsSheet(untyped, [&]() { return model.loadPackages(15); }, {}, {}, window_.get());
  EXPECT_EQ(bare->detailRows().size(), 4);
  ASSERT_TRUE(servicesSettle([&] { return sheet->packagesState() != CompanionServiceDetailsSheet::PackagesState::loading; }));
  EXPECT_EQ(sheet->packagesState(), CompanionServiceDetailsSheet::PackagesState::loaded);

  addRule(QStringLiteral("GET"), kPagePackages, [](be::FaultRule& r) { r.status = 500; });
  auto* failed = new CompanionServiceDetailsSheet(vaccine, [&]() { return model.loadPackages(15); }, {}, {}, window_.get());
  ASSERT_TRUE(servicesSettle([&] { return failed->packagesState() != CompanionServiceDetailsSheet::PackagesState::loading; }));
  EXPECT_NE(failed->findChild<AppHint*>(QStringLiteral("serviceDetailsPackagesFailed")), nullptr);
}

// A second "کلاس آموزش رفتار" went in silently next to the first; a new service of a type the
// centre already offers is saved only once the user confirms, and one of a new type is not asked.
TEST_F(CompanionServicesPagesTest, ANewServiceOfATypeTheCentreHasAsksFirst) {
  CompanionServiceWizardSeams seams;
  QStringList asked;
  // The seam below reads this by reference, so the test can decline the first time and accept the
  // second time with the same page.
  bool answer = false;
  seams.toast = [](QWidget*, const QString&) {};
  seams.confirm = [&](QWidget*, const ConfirmArgs& args) -> QCoro::Task<bool> {
    asked.append(args.message);
    co_return answer;
  };
  auto* page = new CompanionServiceWizardPage(0, repository(), seams, &clock_, window_.get());
  ASSERT_TRUE(servicesSettle([&] { return !page->viewModel()->isLoading(); }));
  CompanionServiceDraft draft = page->viewModel()->draft();
  draft.assistanceId = 117;  // the centre's "کلاس آموزش رفتار"
  // The provider type has to be set too, or the step would stop at its own check before it reached
  // the question.
  draft.companionTypeId = std::max(1, draft.companionTypeId);
  page->viewModel()->updateService(draft);
  runTask(page->next());
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("کلاس آموزش رفتار"))) << asked[0].toStdString();
  EXPECT_EQ(page->step(), 0);
  EXPECT_TRUE(sent(kPageServices, "POST").isEmpty()) << "declined: nothing is saved";
  answer = true;
  runTask(page->next());
  // The user is asked again on the second try: a declined answer is not remembered, and neither is
  // it taken as consent.
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(page->step(), 1);
  EXPECT_EQ(sent(kPageServices, "POST").size(), 1);

  auto* other = new CompanionServiceWizardPage(0, repository(), seams, &clock_, window_.get());
  ASSERT_TRUE(servicesSettle([&] { return !other->viewModel()->isLoading(); }));
  draft = other->viewModel()->draft();
  draft.assistanceId = 120;
  draft.companionTypeId = std::max(1, draft.companionTypeId);
  other->viewModel()->updateService(draft);
  runTask(other->next());
  EXPECT_EQ(asked.size(), 2) << "a type the centre does not have yet is not asked about";
  EXPECT_EQ(other->step(), 1);
}

TEST_F(CompanionServicesPagesTest, TheWizardChecksEachStepBeforeSaving) {
  CompanionServiceWizardSeams seams;
  QStringList toasts;
  QStringList visited;
  seams.navigate = [&](const QString& l) { visited.append(l); };
  seams.toast = [&](QWidget*, const QString& text) { toasts.append(text); };
  seams.editPackage = [](QWidget*, CompanionServicePackageDraft, CompanionPictureUpload, QList<int>) -> QCoro::Task<std::optional<CompanionServicePackageDraft>> {
    co_return package(QStringLiteral("پکیج صفحه"));
  };
  // Answers two hours after the time offered, so the result shows both that the seam was used and
  // which time it was given.
  seams.pickTime = [](QWidget*, QString, QTime initial) -> QCoro::Task<std::optional<QTime>> { co_return initial.addSecs(3600 * 2); };
  auto* page = new CompanionServiceWizardPage(0, repository(), seams, &clock_, window_.get());
  ASSERT_TRUE(servicesSettle([&] { return !page->viewModel()->isLoading(); }));
  // The toast names only what is still missing.
  CompanionServiceDraft draft = page->viewModel()->draft();
  const int providerType = draft.companionTypeId;
  // The chosen service and provider type, 0 meaning none, with the sentence expected for that
  // pair.
  struct Missing {
    int service;
    int provider;
    QString toast;
  } const missing[] = {
      {0, 0, QStringLiteral("نوع خدمت و نوع ارائه\u200cدهنده را انتخاب کنید")},
      {0, std::max(1, providerType), QStringLiteral("نوع خدمت را انتخاب کنید")},
      {120, 0, QStringLiteral("نوع ارائه\u200cدهنده را انتخاب کنید")},
  };
  for (const Missing& m : missing) {
    draft.assistanceId = m.service;
    draft.companionTypeId = m.provider;
    page->viewModel()->updateService(draft);
    // Cleared for each case, so value(0) is the toast of this attempt. It gives an empty string if
    // nothing was shown, and the comparison then fails cleanly.
    toasts.clear();
    runTask(page->next());
    EXPECT_EQ(toasts.value(0), m.toast);
  }
  EXPECT_TRUE(sent(kPageServices, "POST").isEmpty());
  toasts.clear();
  draft.assistanceId = 120;
  draft.companionTypeId = providerType;
  page->viewModel()->updateService(draft);
  // The timeline stays through the step change and moves its nodes over 220 ms; the two steps
  // cross-fade over 260 ms.
  QWidget* timeline = page->findChild<QWidget*>(QStringLiteral("serviceWizardTimeline"));
  ASSERT_NE(timeline, nullptr);
  page->resize(900, 700);
  window_->show();
  servicesSettle([] { return false; }, 50);
  // Time now moves only through advance(), so the transition can be looked at in the middle. The
  // mode has to change before next(), which starts the animations.
  MotionClock::instance().setMode(MotionClock::Mode::Manual);
  runTask(page->next());
  ASSERT_EQ(page->step(), 1);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("serviceWizardTimeline")), timeline);
  EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("serviceWizardLeavingStep")), nullptr) << "the details step fades out";
  auto* change = timeline->findChild<MotionAnimation*>();
  ASSERT_NE(change, nullptr);
  EXPECT_NE(change->state(), QAbstractAnimation::Stopped);
  // At 200 ms the 220 ms timeline is still moving. With 30 more, 230 ms, it has stopped, and with
  // another 40, 270 ms, the 260 ms cross-fade is over too.
  MotionClock::instance().advance(std::chrono::milliseconds(200));
  EXPECT_NE(change->state(), QAbstractAnimation::Stopped);
  MotionClock::instance().advance(std::chrono::milliseconds(30));
  EXPECT_EQ(change->state(), QAbstractAnimation::Stopped);
  MotionClock::instance().advance(std::chrono::milliseconds(40));
  // The faded label goes through a deferred delete, which has to be carried out here before
  // findChild() can report it gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("serviceWizardLeavingStep")), nullptr);
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  runTask(page->next());
  EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("حداقل یک پکیج برای این خدمت اضافه کنید"));
  // No index means a new package; the seam answers with a valid one, so the step can be left
  // afterwards.
  runTask(page->editPackage(std::nullopt));
  ASSERT_EQ(page->viewModel()->packages().size(), 1);
  runTask(page->next());
  ASSERT_EQ(page->step(), 2);
  // Day 4 (Tuesday) opens, its start picked two hours later: 11:00 to 17:00.
  page->viewModel()->updateSchedule(3, page->viewModel()->schedule()[3].copyWith(std::nullopt, std::nullopt, true));
  // The second argument selects the start of the day and not its end. The day starts at 09:00, and
  // the seam adds two hours.
  runTask(page->pickTime(3, true));
  EXPECT_EQ(page->viewModel()->schedule()[3].startTime, QStringLiteral("11:00"));
  for (int i = 0; i < 3; ++i) page->viewModel()->updateSchedule(i, page->viewModel()->schedule()[i].copyWith(std::nullopt, std::nullopt, false));
  runTask(page->next());
  // The last step's save leaves for the services list, and nothing before it navigated.
  EXPECT_EQ(visited, (QStringList{QStringLiteral("/companion/services")}));
  page->back();
  EXPECT_EQ(page->step(), 1);
}

// The first step by keyboard alone: Tab to the service's title, Enter opens its picker with the
// search ready, Tab and Enter choose a service, Tab to "ذخیره و ادامه" and Enter saves the step.
TEST_F(CompanionServicesPagesTest, TheFirstStepIsSavedByKeyboardAlone) {
  CompanionServiceWizardSeams seams;
  seams.navigate = [](const QString&) {};
  seams.toast = [](QWidget*, const QString&) {};
  auto* page = new CompanionServiceWizardPage(0, repository(), seams, &clock_, window_.get());
  page->resize(window_->size());
  window_->show();
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(servicesSettle([&] { return !page->viewModel()->isLoading(); }));
  // Widgets added to a shown page appear through the layout's queued show, as between two key
  // presses of a user; without it Tab finds nothing to go to.
  QCoreApplication::processEvents();
  // Presses Tab until the focused widget is the wanted one and returns it, or null after 120
  // presses. The focus is checked before each press, so a widget that already has it is found at
  // once. Without any focus the key goes to the window.
  const auto tabUntil = [&](const std::function<bool(QWidget*)>& wanted) -> QWidget* {
    for (int i = 0; i < 120; ++i) {
      QWidget* focused = QApplication::focusWidget();
      if (focused && wanted(focused)) return focused;
      QTest::keyClick(focused ? focused : window_.get(), Qt::Key_Tab);
      QCoreApplication::processEvents();
    }
    return nullptr;
  };
  // True when the widget or one of its parents has this name. The focus often sits on an inner
  // part, such as the line edit within a search field, so its own name would not be enough.
  const auto inside = [](QWidget* w, const char* name) {
    for (; w; w = w->parentWidget())
      if (w->objectName() == QLatin1String(name)) return true;
    return false;
  };
  // From the top of the window, as a user who has not clicked anything yet.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QWidget* title = tabUntil([&](QWidget* w) { return w->objectName() == QLatin1String("lookupFieldPicker") && inside(w, "serviceWizardAssistance"); });
  ASSERT_NE(title, nullptr) << "Tab never reaches the service's title";
  QTest::keyClick(title, Qt::Key_Return);
  ASSERT_TRUE(servicesSettle([&] { return top<CompanionOptionSearchSheet>() != nullptr; }));
  // The picker must put the focus into its search by itself; no Tab is pressed before this check.
  ASSERT_TRUE(servicesSettle([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) && inside(QApplication::focusWidget(), "optionSearchField"); }))
      << "the picker's search has no focus";
  QWidget* option = tabUntil([&](QWidget* w) { return w->objectName().startsWith(QLatin1String("optionTile_")); });
  ASSERT_NE(option, nullptr) << "Tab never reaches a service in the picker";
  QTest::keyClick(option, Qt::Key_Down);
  // Down moves the focus to another tile, and the service's id is read from that tile's name. This
  // way the test does not depend on the order of the options.
  const int chosen = QApplication::focusWidget()->objectName().mid(QStringLiteral("optionTile_").size()).toInt();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(servicesSettle([&] { return top<CompanionOptionSearchSheet>() == nullptr; }));
  EXPECT_EQ(page->viewModel()->draft().assistanceId, chosen);
  QWidget* next = tabUntil([&](QWidget* w) { return inside(w, "serviceWizardNext"); });
  ASSERT_NE(next, nullptr) << "Tab never reaches the step's save";
  QTest::keyClick(next, Qt::Key_Return);
  ASSERT_TRUE(servicesSettle([&] { return page->step() == 1; }));
  EXPECT_EQ(sent(kPageServices, "POST").size(), 1);
}

// With one result left the picker keeps its title and search where they were, and a label sits
// in the middle of its row beside the icon.
TEST(CompanionOptionSearch, OneResultLeavesTheHeaderInPlaceAndCentresItsLabel) {
  // Ten options, only the last of which contains the search word, so the list shrinks from full to
  // a single row.
  QList<CompanionLookupOption> options;
  for (int i = 1; i <= 9; ++i) options.append({i, QStringLiteral("خدمت شماره ") + QString::number(i)});
  options.append({10, QStringLiteral("آرایش و شستشو")});
  QWidget frame;
  frame.resize(640, 900);
  auto* sheet = new CompanionOptionSearchSheet(QStringLiteral("عنوان خدمت"), options, 0, &frame);
  sheet->setGeometry(frame.rect());
  frame.show();
  QApplication::processEvents();
  auto* search = sheet->findChild<QWidget*>(QStringLiteral("optionSearchField"));
  ASSERT_NE(search, nullptr);
  // Measured with all rows showing. If the sheet shared out the space freed by the filter, the
  // search field would move from here.
  const int before = search->y();
  sheet->setQuery(QStringLiteral("آرایش"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows of the last query
  QApplication::processEvents();
  EXPECT_EQ(search->y(), before);
  auto* tile = sheet->findChild<QWidget*>(QStringLiteral("optionTile_10"));
  ASSERT_NE(tile, nullptr);
  EXPECT_LT(tile->y(), search->y() + search->height() + 40) << "right under the search, no gap";
  auto* label = tile->findChild<QWidget*>(QStringLiteral("optionTileLabel"));
  ASSERT_NE(label, nullptr);
  // Three pixels of tolerance leave room for rounding and font metrics, while a label stuck to the
  // top of its row would still fail.
  EXPECT_NEAR(label->geometry().center().y(), tile->contentsRect().center().y(), 3);
}

TEST_F(CompanionServicesPagesTest, ThePackageEditorRefusesUntilEverythingIsRight) {
  // A stored package with several things to correct: a blank name, a size that does not exist, and
  // a mode that the editor will not show. The checks below put them right one by one.
  CompanionServicePackageDraft stored = package(QStringLiteral("  "));
  stored.id = 2301;
  stored.petSize = QStringLiteral("XXL");
  stored.types = {{37, 5, 0}, {38, 120000, 0}};
  stored = stored.withImages({{9501, 8105, std::nullopt, {}}, {9502, 8104, std::nullopt, {}}, {9503, 8106, std::nullopt, {}}});
  CompanionPackageEditorSeams seams;
  seams.pickCover = [](QWidget*) -> QCoro::Task<std::optional<AppCroppedImage>> { co_return AppCroppedImage{QByteArray("cover"), QStringLiteral("c.png")}; };
  int uploads = 0;
  CompanionPictureUpload upload = [&](QByteArray, QString) -> QCoro::Task<std::optional<int>> {
    ++uploads;
    co_return std::optional<int>(777);
  };
  auto* editor = new CompanionPackageEditor(stored, upload, {38}, seams, window_.get());
  // The unknown size blocks the submit. An empty selection is accepted, so clearing the sizes
  // brings the next problem, the blank name, to light.
  EXPECT_FALSE(editor->submit());  // an unknown size first
  editor->setSizes({});
  EXPECT_FALSE(editor->submit());  // no name
  EXPECT_EQ(editor->nameField()->errorText(), QStringLiteral("نام پکیج را وارد کنید"));
  editor->nameField()->setText(QStringLiteral(" ویزیت "));
  // Takes 8105 away, and the next picture, 8104, becomes the cover.
  editor->removeCover();
  EXPECT_EQ(editor->images().first().pictureId, 8104);
  // The new picture replaces the current cover and is not put in front of it: 8104, 8106 becomes
  // 777, 8106. Its link id is 0 because it has not been linked yet.
  runTask(editor->pickCover());
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(editor->images().first(), (CompanionPackageImageDraft{0, 777, std::nullopt, QByteArray("cover")}));
  const std::optional<CompanionServicePackageDraft> done = editor->submit();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->id, 2301);
  EXPECT_EQ(done->name, QStringLiteral("ویزیت"));
  EXPECT_EQ(done->types, (QList<CompanionPackageModePrice>{{38, 120000, 0}}));  // only the modes the sheet shows
  // Taken from the one mode that is left, not from the 100000 set by package(). Mode 37 with its
  // price of 5 is dropped because the editor was opened for mode 38 only; kept, it would have been
  // the cheapest.
  EXPECT_EQ(done->price, 120000);
  EXPECT_EQ(done->primaryPictureId, 777);
  editor->removeCover();
  // The first call removed 777 and this one removes 8106, so no picture is left. A package without
  // pictures is still valid and has no cover id.
  editor->removeCover();
  const auto bare = editor->submit();
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->images.isEmpty());
  EXPECT_FALSE(bare->primaryPictureId);
}

// Regression: the warning about a stored size that is not valid stayed after the user tapped
// valid sizes.
TEST_F(CompanionServicesPagesTest, ThePackageEditorsSizeWarningGoesOnceTheChoiceIsValid) {
  CompanionServicePackageDraft stored = package(QStringLiteral("ویزیت"));
  stored.petSize = QStringLiteral("XXL");
  stored.types = {{38, 120000, 0}};
  auto* editor = new CompanionPackageEditor(stored, {}, {38}, CompanionPackageEditorSeams{}, window_.get());
  auto* warning = editor->findChild<QWidget*>(QStringLiteral("petSizeInvalid"));
  ASSERT_NE(warning, nullptr);
  // isHidden() tells whether the widget itself was hidden. The window is not shown in this test,
  // so isVisible() would be false in either case.
  EXPECT_FALSE(warning->isHidden());
  AppChoiceChip* medium = nullptr;
  for (auto* chip : editor->findChildren<AppChoiceChip*>(QStringLiteral("petSizeChip")))
    if (chip->property("sizeCode").toString() == QStringLiteral("M")) medium = chip;
  ASSERT_NE(medium, nullptr);
  Q_EMIT medium->tapped();
  // The invalid stored size is dropped and not kept beside the new one, so the selection is M
  // alone and the submit goes through.
  EXPECT_EQ(editor->sizes(), QStringList{QStringLiteral("M")});
  EXPECT_TRUE(warning->isHidden());
  EXPECT_TRUE(editor->submit().has_value());
}

}  // namespace
}  // namespace brivel
