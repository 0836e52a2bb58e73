// The centre's module pages offscreen over the stand-in back end: the view model's single-flight
// and newest-wins loads and per-id busy sets, what the packages, team and comments pages show and
// send, the answer sheet's guard, the finance callbacks' toasts, the entity editor's rules and the
// weekly schedule sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/pages/companion_module_page.h"
#include "app/features/companion/presentation/view_models/companion_editor_view_model.h"
#include "app/features/companion/presentation/view_models/companion_module_view_model.h"
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"
#include "app/features/companion/presentation/widgets/companion_entity_editor_sheet.h"
#include "app/features/companion/presentation/widgets/companion_module_cards.h"
#include "app/features/companion/presentation/widgets/companion_module_sheets.h"
#include "app/features/companion/presentation/widgets/companion_option_search_sheet.h"
#include "app/features/companion/presentation/widgets/companion_schedule_sheet.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

const QString kPagesPackages = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kPagesServices = QStringLiteral("/api/Companion/CompanionAssistance");
const QString kPagesComments = QStringLiteral("/api/Companion/CompanionComment");
const QString kPagesTimes = QStringLiteral("/api/Companion/CompanionTime");

// Runs the event loop until done() holds, and gives false once the limit has passed. The condition
// is checked first, so one that already holds turns no events. Called with a condition that is
// never true, it is a plain wait of about limitMs, and several tests below use it that way.
bool modulesSettle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Widgets a page replaced go only when the loop deletes them; findChild would still see them.
void modulesFlush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Lets a test start a task and go on while it runs. A QCoro task runs at once up to its first
// suspension, so the work has begun when this returns, and callers may drop the returned task. The
// flag must outlive the task. A task that throws leaves it false, and the wait on it then times
// out.
QCoro::Task<void> modulesFlag(QCoro::Task<void> task, bool* done) {
  co_await std::move(task);
  *done = true;
}

class CompanionModulesPagesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The motion clock is one instance for the whole process, so TearDown puts it back to Live for
    // the tests that follow.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1100, 800);
    window_->show();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    // Pages and sheets are children of the window and go with it, while the host they were shown
    // through still exists.
    window_.reset();
    host_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }
  // Each call builds a new repository, but all of them share the fixture's client, preferences and
  // clock, and so the same request log.
  std::shared_ptr<CompanionRepository> repository() {
    return std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }
  // Matches the whole path apart from case, so a request for one record, such as ".../2101", is
  // not counted with those for its list.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method = "GET") const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // Starts from a default rule, and the callback changes only what the test needs, such as delayMs
  // or status.
  void addRule(const QString& method, const QString& path, const std::function<void(be::FaultRule&)>& set) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    set(rule);
    backend().addFault(rule);
  }
  // Opens a page and returns once its first load has ended, so a fault added afterwards meets a
  // later request. The page belongs to the window. Its first requests are in the log, which is why
  // tests that count requests clear it after this call.
  CompanionModulePage* page(CompanionModule module, CompanionModulePageSeams seams = CompanionModulePageSeams::defaults()) {
    auto* p = new CompanionModulePage(module, QStringLiteral("صفحه"), repository(), std::move(seams), window_.get());
    p->resize(1000, 760);
    p->show();
    EXPECT_TRUE(modulesSettle([p] { return p->viewModel()->result() && !p->viewModel()->isLoading(); }));
    return p;
  }
  // An entry that is null or not an AppToast is left out, so this list can be shorter than
  // host_->toasts.
  QStringList toastTexts() const {
    QStringList out;
    for (const auto& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }
  // ASSERT cannot be used in a function that returns a value, so a missing id is recorded as a
  // failure and an empty item lets the test run to its end. The model must already have a result.
  static CompanionPanelItem itemOf(CompanionModuleViewModel* model, int id) {
    for (const CompanionPanelItem& i : model->result()->items)
      if (i.id == id) return i;
    ADD_FAILURE() << "no item " << id;
    return {};
  }

  test::FakePreferences preferences_;
  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

// --- The view model ---

TEST_F(CompanionModulesPagesTest, OnlyTheNewestLoadApplies) {
  CompanionModuleViewModel model(repository(), CompanionModule::packages);
  runTask(model.load());
  // The package has to be on at the start, or switching it off would change nothing that an older
  // answer could undo.
  ASSERT_TRUE(itemOf(&model, 2101).active.value_or(false));
  // The next load's package lists are read now but one of them answers late.
  backend().clearRequestLog();
  addRule(QStringLiteral("GET"), kPagesPackages, [](be::FaultRule& r) { r.delayMs = 1200; });
  bool olderDone = false;
  modulesFlag(model.load(), &olderDone);
  // The load asks for one package list per service, so this is how many requests to wait for.
  // Reading the services here adds one request of its own to the log.
  const int lists = int(runTask(repository()->loadServices()).items.size());
  // Once the lists have all been asked for, the older load can only bring back the state from
  // before the switch.
  ASSERT_TRUE(modulesSettle([&] { return sent(kPagesPackages).size() >= lists; }));
  model.load();  // single-flight: nothing new is asked for while it runs
  EXPECT_EQ(sent(kPagesServices).size(), 2);  // the older load's and this test's own
  // The switch's forced reload starts, and answers, while the older load still waits.
  EXPECT_TRUE(runTask(model.setPackageActive(itemOf(&model, 2101), false)));
  EXPECT_FALSE(itemOf(&model, 2101).active.value_or(true));
  // The late answer has to arrive before the list is checked again; checked earlier, the test
  // would pass without it.
  ASSERT_TRUE(modulesSettle([&] { return olderDone; }));
  EXPECT_FALSE(itemOf(&model, 2101).active.value_or(true));  // the older answer did not undo it
  EXPECT_FALSE(model.isLoading());
}

// Covers the busy set from both sides: the id is held while a switch runs, and it is released
// after a success and after a failure alike.
TEST_F(CompanionModulesPagesTest, ASwitchIsRefusedWhileItsIdIsBusyAndAFailureKeepsTheList) {
  CompanionModuleViewModel model(repository(), CompanionModule::packages);
  runTask(model.load());
  const CompanionPanelItem package = itemOf(&model, 2101);
  // A switch reads the package before it saves it. Delaying that read keeps the id busy long
  // enough for a second call.
  addRule(QStringLiteral("GET"), kPagesPackages + QStringLiteral("/2101"), [](be::FaultRule& r) { r.delayMs = 300; });
  bool done = false;
  // setPackageActive gives a Task<bool> and modulesFlag takes a Task<void>, so the small coroutine
  // drops the result.
  modulesFlag([&]() -> QCoro::Task<void> { co_await model.setPackageActive(package, false); }(), &done);
  // No event has been processed since the call, so the id is marked before the first wait, not
  // when a reply comes.
  EXPECT_TRUE(model.busyPackageIds().contains(2101));
  EXPECT_FALSE(runTask(model.setPackageActive(package, false)));  // the same id: refused at once
  ASSERT_TRUE(modulesSettle([&] { return done; }));
  EXPECT_TRUE(model.busyPackageIds().isEmpty());
  // The first call's save is the only one: the refused call sent nothing.
  EXPECT_EQ(sent(kPagesPackages, "PUT").size(), 1);

  // A 503 on the save: its text, the id released, nothing patched.
  addRule(QStringLiteral("PUT"), kPagesPackages, [](be::FaultRule& r) { r.status = 503; });
  // A copy, not a pointer, so that it keeps the state from before the failed save.
  const CompanionModuleResult before = *model.result();
  EXPECT_FALSE(runTask(model.setPackageActive(itemOf(&model, 2102), true)));
  EXPECT_TRUE(model.message());
  EXPECT_EQ(*model.result(), before);
  EXPECT_TRUE(model.busyPackageIds().isEmpty());
}

// --- The pages ---

TEST_F(CompanionModulesPagesTest, PackagesPageCountsPerServiceAndSaysWhyItIsEmpty) {
  // Filters and services work together: the chips count within the chosen service, and the shown
  // items pass both choices.
  CompanionModulePage* p = page(CompanionModule::packages);
  ASSERT_NE(p->findChild<AppFilterBox*>(QStringLiteral("companionModuleService_11")), nullptr);
  // A missing chip gives a text that no count can equal, so the comparison fails with a readable
  // message rather than on a null pointer.
  const auto chipCount = [p](CompanionPackageFilter f) {
    modulesFlush();
    auto* chip = p->findChild<AppChoiceChip*>(QStringLiteral("companionModuleFilter_%1").arg(int(f)));
    return chip ? chip->countText() : QStringLiteral("<none>");
  };
  // Before a service is chosen the count is not two, so the two found next comes from choosing
  // service 11.
  EXPECT_NE(chipCount(CompanionPackageFilter::all), QStringLiteral("۲"));
  p->selectService(11);
  EXPECT_EQ(chipCount(CompanionPackageFilter::all), QStringLiteral("۲"));  // the two packages of service 11
  EXPECT_EQ(chipCount(CompanionPackageFilter::noPrepayment), QStringLiteral("۱"));
  // Service 11 has two packages and one is without prepayment, which leaves 2102 out and 2101
  // alone.
  p->setPackageFilter(CompanionPackageFilter::prepaid);
  ASSERT_EQ(p->shownItems().size(), 1);
  EXPECT_EQ(p->shownItems().first().id, 2101);
  p->selectService(12);
  p->setPackageFilter(CompanionPackageFilter::inactive);
  modulesFlush();
  auto* empty = p->findChild<AppEmptyState*>(QStringLiteral("companionModuleEmpty"));
  ASSERT_NE(empty, nullptr);
  // The title blames the filter and does not claim that the centre has no packages.
  EXPECT_EQ(empty->title(), QStringLiteral("موردی با این فیلتر پیدا نشد"));
}

TEST_F(CompanionModulesPagesTest, APendingMemberHasNoSwitchAndATappedSwitchSavesAndReloadsWithTheSearch) {
  CompanionModulePage* p = page(CompanionModule::team);
  // The cards may be built after the view model has finished loading, so the card itself is waited
  // for before anything is looked up in it.
  ASSERT_TRUE(modulesSettle([p] { return p->findChild<QWidget*>(QStringLiteral("companionTeamCard_5102")) != nullptr; }));
  EXPECT_NE(p->findChild<QWidget*>(QStringLiteral("companionTeam_5102Later")), nullptr);
  EXPECT_EQ(p->findChild<AppSwitch*>(QStringLiteral("companionTeam_5102Switch")), nullptr);
  EXPECT_EQ(p->findChild<AppSwitch*>(QStringLiteral("companionTeam_5103Switch")), nullptr);
  // A submitted search reloads with "Q"; the switch's reload keeps the remembered text.
  backend().clearRequestLog();
  p->searchField()->setText(QStringLiteral("کاوه"));
  p->submitSearch();
  // The size is checked along with isLoading() because the old, longer list stays readable until
  // the search's answer replaces it.
  ASSERT_TRUE(modulesSettle([p] { return !p->viewModel()->isLoading() && p->viewModel()->result()->items.size() == 1; }));
  EXPECT_EQ(sent(QStringLiteral("/api/Companion/CompanionUser")).last().queryValue(QStringLiteral("Q")), QStringLiteral("کاوه"));
  // toggle() ends after the save and the reload, so the last request for the list is the reload's,
  // and it must carry the search text too.
  runTask(p->toggle(itemOf(p->viewModel(), 5104), true));
  EXPECT_EQ(sent(QStringLiteral("/api/Companion/CompanionUser")).last().queryValue(QStringLiteral("Q")), QStringLiteral("کاوه"));
  EXPECT_TRUE(itemOf(p->viewModel(), 5104).active.value_or(false));

  // The details of a pending member.
  p->showTeamDetails(itemOf(p->viewModel(), 5104));
  ASSERT_FALSE(host_->shown.isEmpty());
  auto* access = host_->topContent()->findChild<AppText*>(QStringLiteral("companionTeamAccess"));
  ASSERT_NE(access, nullptr);
  // 5104 was switched on a few lines above, and the details show that new state.
  EXPECT_EQ(access->text(), QStringLiteral("فعال"));
  host_->dismissTop();  // a sheet left open keeps its awaiting coroutine past the test
}

TEST_F(CompanionModulesPagesTest, CommentsAreSearchedHereAndAReservationCommentFetchesOnlyMissingRates) {
  CompanionModulePage* p = page(CompanionModule::comments);
  backend().clearRequestLog();
  p->searchField()->setText(QStringLiteral("09121110003"));
  p->submitSearch();
  // Submitting only filters the comments already loaded, so the log stays empty. In the team page
  // the same call sends a request.
  EXPECT_TRUE(backend().requestLog().isEmpty());
  ASSERT_EQ(p->shownItems().size(), 1);
  EXPECT_EQ(p->shownItems().first().id, 4201);  // found by its author's mobile

  p->showCommentDetails(itemOf(p->viewModel(), 4201));  // carries its rate lines
  EXPECT_TRUE(sent(QStringLiteral("/api/Companion/CompanionReserveComment/4201")).isEmpty());
  // A reservation comment gets the hint and no answer button. 4102 below gets the button, and the
  // reservation path is not asked about it.
  EXPECT_NE(host_->topContent()->findChild<AppHint*>(QStringLiteral("companionCommentSupportHint")), nullptr);
  EXPECT_EQ(host_->topContent()->findChild<AppButton*>(QStringLiteral("companionCommentAnswerButton")), nullptr);
  host_->dismissTop();
  p->showCommentDetails(itemOf(p->viewModel(), 4202));  // listed without them
  // The rates are added to the open sheet when their request is answered, so the sheet is searched
  // again on every turn. The top content is checked for null first.
  ASSERT_TRUE(modulesSettle([&] { return host_->topContent() && host_->topContent()->findChild<QWidget*>(QStringLiteral("companionCommentRates")); }));
  EXPECT_EQ(sent(QStringLiteral("/api/Companion/CompanionReserveComment/4202")).size(), 1);
  host_->dismissTop();
  p->showCommentDetails(itemOf(p->viewModel(), 4102));
  EXPECT_TRUE(sent(QStringLiteral("/api/Companion/CompanionReserveComment/4102")).isEmpty());
  EXPECT_NE(host_->topContent()->findChild<AppButton*>(QStringLiteral("companionCommentAnswerButton")), nullptr);
  host_->dismissTop();
}

TEST_F(CompanionModulesPagesTest, TheAnswerSheetRefusesNoChangeAndSendsTheTrimmedAnswer) {
  // First the sheet alone, then the same rules through the page: submit() gives the status and the
  // trimmed answer, or nothing when neither has changed.
  CompanionPanelItem comment;
  comment.id = 4102;
  comment.answer = QStringLiteral("قبلی");
  comment.statusId = 1;
  CompanionCommentAnswerSheet sheet(comment);
  sheet.answerField()->setText(QStringLiteral("  قبلی  "));
  EXPECT_FALSE(sheet.submit());  // only blanks around it: unchanged
  EXPECT_EQ(sheet.answerField()->errorText(), QStringLiteral("پاسخ بنویسید یا وضعیت نظر را تغییر دهید."));
  sheet.setStatusId(2);
  // A changed status is enough by itself. The answer goes along without the blanks around it.
  EXPECT_EQ(sheet.submit(), (std::pair<int, QString>{2, QStringLiteral("قبلی")}));
  // A comment stored with status 0 opens at 1, which counts as a change.
  comment.statusId = 0;
  CompanionCommentAnswerSheet zero(comment);
  EXPECT_EQ(zero.statusId(), 1);
  // Nothing was edited here: the step from the stored 0 to the shown 1 is what lets it through.
  EXPECT_EQ(zero.submit(), (std::pair<int, QString>{1, QStringLiteral("قبلی")}));

  // The page's flow: the status only → PUT with the old answer, then the toast.
  CompanionModulePage* p = page(CompanionModule::comments);
  bool done = false;
  modulesFlag(p->answerComment(itemOf(p->viewModel(), 4102)), &done);
  ASSERT_TRUE(modulesSettle([&] { return host_->layerCount() == 1; }));
  auto* open = host_->topContent()->findChild<CompanionCommentAnswerSheet*>();
  ASSERT_NE(open, nullptr);
  open->setStatusId(2);
  const auto chosen = open->submit();
  ASSERT_TRUE(chosen);
  // submit() only returns the values. This hands them to the page's waiting flow as the sheet's
  // result, status first and answer second.
  host_->answer(QVariantList{chosen->first, chosen->second});
  ASSERT_TRUE(modulesSettle([&] { return done; }));
  const auto puts = sent(kPagesComments, "PUT");
  ASSERT_EQ(puts.size(), 1);
  // The stored row is read as well, since a request that was sent need not have been accepted.
  EXPECT_EQ(backend().store().byId(QStringLiteral("companion_comments"), 4102)->value("statusId").toInt(), 2);
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("تغییرات نظر ثبت شد."));
}

// An answer whose save failed went with its sheet. Under each write fault the answer arrives once;
// one that is not stored opens the sheet again as written, one that is stored says so.
TEST_F(CompanionModulesPagesTest, AnAnswerThatWasNotSavedOpensAgainAsWritten) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("companion"));
    // The wait below ends at the first toast, so one left from the previous fault would end it too
    // early.
    host_->toasts.clear();
    CompanionModulePage* p = page(CompanionModule::comments);
    // Set after the page has loaded and before the answer is sent, so it is the save that it
    // meets.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), kPagesComments);
    backend().clearRequestLog();
    bool done = false;
    modulesFlag(p->answerComment(itemOf(p->viewModel(), 4102)), &done);
    ASSERT_TRUE(modulesSettle([&] { return host_->layerCount() == 1; }));
    // The first sheet is deleted once it is answered. A QPointer turns null then, whereas a plain
    // pointer could by chance equal the address of the sheet opened next, and the comparison below
    // would fail.
    QPointer<CompanionCommentAnswerSheet> first = host_->topContent()->findChild<CompanionCommentAnswerSheet*>();
    ASSERT_NE(first, nullptr);
    first->answerField()->setText(QStringLiteral("ممنون از همراهی شما"));
    first->setStatusId(2);
    const auto chosen = first->submit();
    ASSERT_TRUE(chosen);
    host_->answer(QVariantList{chosen->first, chosen->second});
    ASSERT_TRUE(modulesSettle([&] { return !toastTexts().isEmpty(); }));
    // Under these two faults the answer ends up in the store, in the first of them although its
    // reply is lost. The page must then report success and not open the sheet again.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    // Only a renewal makes the save go out twice. After a lost reply it is not simply sent again.
    EXPECT_EQ(sent(kPagesComments, "PUT").size(), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(toastTexts().value(0) == QStringLiteral("تغییرات نظر ثبت شد."), stored) << toastTexts().value(0).toStdString();
    if (stored) {
      ASSERT_TRUE(modulesSettle([&] { return done; }));
      EXPECT_EQ(backend().store().byId(QStringLiteral("companion_comments"), 4102)->value("answer").toString(), QStringLiteral("ممنون از همراهی شما"));
    } else {
      CompanionCommentAnswerSheet* again = nullptr;
      // One open layer is not enough: it may still be the sheet just answered, so a different one
      // is waited for.
      ASSERT_TRUE(modulesSettle([&] {
        again = host_->layerCount() == 1 ? host_->topContent()->findChild<CompanionCommentAnswerSheet*>() : nullptr;
        return again && again != first;
      }));
      EXPECT_EQ(again->answerField()->text(), QStringLiteral("ممنون از همراهی شما"));
      EXPECT_EQ(again->statusId(), 2);
      // Closing the second sheet lets the page's flow end, and the page may be deleted only after
      // that.
      host_->dismissTop();
      ASSERT_TRUE(modulesSettle([&] { return done; }));
    }
    delete p;
  }
}

// The centre's ledger once held its school's course row: 2,100,000 of income instead of 900,000.
TEST_F(CompanionModulesPagesTest, TheFinancePageCountsOnlyTheCentresOwnRows) {
  CompanionModulePage* p = page(CompanionModule::finance);
  // The dashboard is not there as soon as the page has loaded, so it is waited for before its data
  // is read.
  ASSERT_TRUE(modulesSettle([p] { return p->dashboard() != nullptr; }));
  const FinanceData& data = p->dashboard()->data();
  // Totals and rows are checked separately, because a foreign row could be missing from the list
  // and still be summed. The site's share is a tenth of the income: 90,000 of 900,000.
  EXPECT_EQ(data.totalIncome, 900000);
  EXPECT_EQ(data.siteShare, 90000);
  EXPECT_EQ(data.itemCount, 3);
  QStringList codes;
  for (const FinanceTransaction& row : data.transactions) {
    codes.append(row.code);
    EXPECT_FALSE(row.isSchool) << row.code.toStdString();
    EXPECT_FALSE(row.isPansion) << row.code.toStdString();
  }
  EXPECT_FALSE(codes.contains(QStringLiteral("S-12")));
  EXPECT_FALSE(codes.contains(QStringLiteral("P-71")));
}

// A delete's reload was dropped while a pull's load ran, and the older answer brought the row back.
TEST_F(CompanionModulesPagesTest, ADeleteDuringALoadLeavesTheRowGone) {
  const QString members = QStringLiteral("/api/Companion/CompanionUser");
  CompanionModulePage* p = page(CompanionModule::team);
  // Taken as a copy, because the item is needed after the list has been replaced.
  const CompanionPanelItem member = itemOf(p->viewModel(), 5104);
  addRule(QStringLiteral("GET"), members, [](be::FaultRule& r) { r.delayMs = 1200; });
  backend().clearRequestLog();
  bool pulled = false;
  modulesFlag(p->viewModel()->load(), &pulled);
  // The load must have reached the back end before the delete. Its late answer then still holds
  // the member, which is what must not come back.
  ASSERT_TRUE(modulesSettle([&] { return sent(members).size() == 1; }));
  bool removed = false;
  modulesFlag(p->remove(member), &removed);
  ASSERT_TRUE(modulesSettle([&] { return host_->topContent() != nullptr; }));
  // Confirms the question that remove() asks before it sends anything.
  host_->answer(true);
  // Both tasks have to end before the list is checked; after the delete alone, the older answer
  // would still be on its way.
  ASSERT_TRUE(modulesSettle([&] { return removed && pulled && !p->viewModel()->isLoading(); }));
  EXPECT_EQ(sent(members, "DELETE").size(), 1);
  for (const CompanionPanelItem& i : p->viewModel()->result()->items) EXPECT_NE(i.id, 5104);
  // Only the end is compared, as the text before it depends on what was removed.
  EXPECT_TRUE(toastTexts().last().endsWith(QStringLiteral(" حذف شد.")));
}

TEST_F(CompanionModulesPagesTest, FinanceCallbacksToastTheirOutcome) {
  CompanionModulePage* p = page(CompanionModule::finance);
  ASSERT_TRUE(modulesSettle([p] { return p->dashboard() != nullptr; }));
  // The test calls the callbacks itself, without the dashboard's buttons, so the result of each
  // can be checked next to its toast.
  FinanceCallbacks callbacks = p->financeCallbacks();
  backend().clearRequestLog();
  // A request for settlement returns false and only tells the user who handles it.
  EXPECT_FALSE(runTask(callbacks.onRequestSettlement(5)));
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("تسویه درآمد این حساب پس از بررسی توسط واحد مالی انجام می\u200cشود."));
  EXPECT_TRUE(sent(QStringLiteral("/api/EndUser/UserBankCard"), "POST").isEmpty());
  EXPECT_TRUE(runTask(callbacks.onAddCard(FinanceCardFields{QStringLiteral("6037991899754321"), QStringLiteral("IR820540102680020817909002"),
                                                            QStringLiteral("رضا حسینی")})));
  EXPECT_EQ(toastTexts().value(1), QStringLiteral("کارت بانکی برای بررسی ثبت شد."));
  addRule(QStringLiteral("DELETE"), QStringLiteral("/api/EndUser/UserBankCard"), [](be::FaultRule& r) { r.status = 503; });
  EXPECT_FALSE(runTask(callbacks.onDeleteCard(1)));
  // The failed delete tells the user as well: it is the third toast, after the settlement's and
  // the new card's.
  EXPECT_EQ(host_->toasts.size(), 3);
  EXPECT_EQ(sent(QStringLiteral("/api/EndUser/UserBankCard"), "DELETE").size(), 1);
}

// --- The entity editor ---

TEST_F(CompanionModulesPagesTest, TheEditorValidatesEachModuleWithItsOwnSentence) {
  // Opens a sheet and waits for its draft, without which there is nothing to validate. Id 0 starts
  // a new entry; another id loads an existing one. The window owns the sheets.
  const auto editor = [&](CompanionModule module, int id) {
    auto* sheet = new CompanionEntityEditorSheet(module, id, repository(), CompanionEditorSeams::defaults(), window_.get());
    EXPECT_TRUE(modulesSettle([sheet] { return sheet->viewModel()->draft().has_value(); }));
    return sheet;
  };
  // validate() gives the sentence of the first rule that fails, or nothing when the draft may be
  // saved. Each block below meets one rule at a time and watches the next sentence take over.
  CompanionEntityEditorSheet* service = editor(CompanionModule::services, 0);
  EXPECT_EQ(service->validate(), QStringLiteral("خدمت پایه و نوع کلینیک را انتخاب کنید."));
  service->chooseAssistance(111);
  service->chooseCompanionType(11);
  EXPECT_FALSE(service->validate());

  CompanionEntityEditorSheet* package = editor(CompanionModule::packages, 0);
  package->field(QStringLiteral("name"))->setText(QStringLiteral("پکیج"));
  // A name alone is not enough: the service is still missing, and one sentence covers both.
  EXPECT_EQ(package->validate(), QStringLiteral("نام پکیج و خدمت مرتبط الزامی است."));
  package->choosePackageService(14);
  EXPECT_EQ(package->validate(), QStringLiteral("قیمت و بیعانه\u200cی هر نحوه ارائه را درست وارد کنید."));  // no mode switched on
  package->pricing()->setEnabled(38, true);
  package->pricing()->setPriceText(38, QStringLiteral("300000"));
  package->pricing()->setEnabled(39, true);
  package->pricing()->setPriceText(39, QStringLiteral("200000"));
  package->pricing()->setPrePaymentText(39, QStringLiteral("20000"));
  EXPECT_FALSE(package->validate());
  // The package's own price and prepayment come from the same mode. Mode 38 costs 300000 and 39
  // costs 200000, so 39 gives both figures, 200000 and 20000.
  const CompanionEntityDraft priced = package->editedDraft();
  EXPECT_EQ(priced.price, 200000);  // the cheaper mode 39
  EXPECT_EQ(priced.prePaymentPrice, 20000);
  ASSERT_EQ(priced.packageTypes.size(), 2);
  EXPECT_EQ(priced.packageTypes[0].companionAssistanceTypeId, 38);  // 38 before 39
  package->pricing()->setPriceText(38, QStringLiteral("200000"));
  // Both modes now cost 200000. Mode 38 has no prepayment text, so taking it gives 0 where 39
  // would have given 20000.
  EXPECT_EQ(package->editedDraft().prePaymentPrice, 0);  // a tie takes 38
  package->setSizes({QStringLiteral("XXL")});
  EXPECT_EQ(package->validate(), QStringLiteral("اندازهٔ پکیج معتبر نیست؛ یک سایز معتبر یا «همه» را انتخاب کنید."));

  CompanionEntityEditorSheet* member = editor(CompanionModule::team, 0);
  // Nine digits stop at the mobile rule. The ten digits entered next pass it, so the rule on
  // expertise speaks.
  member->field(QStringLiteral("phone"))->setText(QStringLiteral("091211120"));
  EXPECT_EQ(member->validate(), QStringLiteral("شماره موبایل معتبر وارد کنید."));
  member->field(QStringLiteral("phone"))->setText(QStringLiteral("0912111201"));
  EXPECT_EQ(member->validate(), QStringLiteral("تخصص یا عنوان شغلی عضو تیم را انتخاب کنید."));
  // Ids 1 to 10 are added. At the limit another id is ignored rather than pushing out an earlier
  // one, so 11 is missing.
  for (int id = 1; id <= 11; ++id) member->toggleExpertise(id);
  EXPECT_EQ(member->expertiseIds().size(), 10);  // the eleventh tap changes nothing
  EXPECT_FALSE(member->expertiseIds().contains(11));
  EXPECT_FALSE(member->validate());
  CompanionEntityEditorSheet* existing = editor(CompanionModule::team, 5104);
  // An existing member's mobile cannot be edited, and so a number that would fail the rule cannot
  // block a save.
  EXPECT_FALSE(existing->field(QStringLiteral("phone"))->isEnabled());
  EXPECT_FALSE(existing->validate());  // its mobile is not checked

  CompanionEntityEditorSheet* centre = editor(CompanionModule::pansions, 0);
  centre->field(QStringLiteral("name"))->setText(QStringLiteral("پانسیون"));
  // The name is filled in, but the state and city are not, and one sentence names all three.
  EXPECT_EQ(centre->validate(), QStringLiteral("نام، استان و شهر پانسیون الزامی است."));
}

// A choice field showed only its value ("تهران") once one was chosen, nothing saying what it was.
TEST_F(CompanionModulesPagesTest, EveryChoiceFieldOfTheEditorIsCaptionedWithAValueChosen) {
  // Collects the captions by the object name that the choice fields share. Replaced fields are
  // flushed first, or their captions would be read as well.
  const auto captions = [](QWidget* sheet) {
    modulesFlush();
    QStringList out;
    for (AppText* label : sheet->findChildren<AppText*>(QStringLiteral("lookupFieldLabel"))) out.append(label->text());
    return out;
  };
  auto* service = new CompanionEntityEditorSheet(CompanionModule::services, 0, repository(), CompanionEditorSeams::defaults(), window_.get());
  ASSERT_TRUE(modulesSettle([service] { return service->viewModel()->draft().has_value(); }));
  service->chooseAssistance(111);
  service->chooseCompanionType(11);
  const QStringList serviceCaptions = captions(service);
  EXPECT_TRUE(serviceCaptions.contains(QStringLiteral("خدمت پایه"))) << serviceCaptions.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(serviceCaptions.contains(QStringLiteral("نوع کلینیک / نمایندگی"))) << serviceCaptions.join(QLatin1Char('|')).toStdString();

  auto* centre = new CompanionEntityEditorSheet(CompanionModule::pansions, 0, repository(), CompanionEditorSeams::defaults(), window_.get());
  // The states are loaded apart from the draft, and the cities only after a state is chosen, so
  // each choice waits for its list.
  ASSERT_TRUE(modulesSettle([centre] { return centre->viewModel()->draft().has_value() && !centre->viewModel()->lookups().states.isEmpty(); }));
  centre->chooseState(1);
  ASSERT_TRUE(modulesSettle([centre] { return !centre->viewModel()->lookups().cities.isEmpty(); }));
  centre->chooseCity(centre->viewModel()->lookups().cities.first().id);
  const QStringList centreCaptions = captions(centre);
  EXPECT_TRUE(centreCaptions.contains(QStringLiteral("استان"))) << centreCaptions.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(centreCaptions.contains(QStringLiteral("شهر"))) << centreCaptions.join(QLatin1Char('|')).toStdString();
}

// Six options or fewer scrolled in one row, the last ones out of sight on a narrow sheet.
TEST_F(CompanionModulesPagesTest, FewLookupOptionsWrapAsChipsAndMoreOpenThePicker) {
  // Six is the largest list shown as chips. The narrow width of 320 is what forces them into more
  // than one row.
  QList<CompanionLookupOption> six;
  for (int id = 1; id <= 6; ++id) six.append({id, QStringLiteral("گزینهٔ شمارهٔ ") + QString::number(id)});
  CompanionLookupField few(QStringLiteral("استان"), QStringLiteral("انتخاب استان"), AppIcon::mapPin, 2, six, {}, window_.get());
  few.resize(320, 400);
  few.show();
  // Lets the layout run; before that the chips' positions mean nothing.
  QCoreApplication::processEvents();
  auto* chips = few.findChild<QWidget*>(QStringLiteral("lookupChips"));
  ASSERT_NE(chips, nullptr);
  // Chips in one row share the same y, so the number of different values is the number of rows.
  QSet<int> rows;
  for (int id = 1; id <= 6; ++id) {
    auto* chip = few.findChild<AppChoiceChip*>(QStringLiteral("lookupChip_%1").arg(id));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chips->rect().contains(chip->geometry())) << id;  // none cut off
    rows.insert(chip->y());
  }
  EXPECT_GT(rows.size(), 1);
  // The area must be as high as its wrapped rows need at this width, or the last row would be cut
  // off.
  EXPECT_GE(chips->height(), chips->heightForWidth(chips->width()));

  QList<CompanionLookupOption> seven = six;
  seven.append({7, QStringLiteral("هفتم")});
  // The seventh option tips it: no chips are built, and the field offers its picker, even with an
  // option already chosen.
  CompanionLookupField many(QStringLiteral("استان"), QStringLiteral("انتخاب استان"), AppIcon::mapPin, 7, seven, {}, window_.get());
  EXPECT_EQ(many.findChild<QWidget*>(QStringLiteral("lookupChips")), nullptr);
  EXPECT_NE(many.findChild<QWidget*>(QStringLiteral("lookupFieldPicker")), nullptr);
}

TEST_F(CompanionModulesPagesTest, TheCityListAlwaysBelongsToTheChosenState) {
  auto* sheet = new CompanionEntityEditorSheet(CompanionModule::pansions, 0, repository(), CompanionEditorSeams::defaults(), window_.get());
  ASSERT_TRUE(modulesSettle([sheet] { return sheet->viewModel()->draft().has_value(); }));
  const QString cities = QStringLiteral("/api/Common/City");
  // The first state's list answers late; the second state's comes first and stays.
  addRule(QStringLiteral("GET"), cities, [](be::FaultRule& r) { r.delayMs = 600; });
  sheet->chooseState(1);
  // Any id will do here: it only has to be there for the change of state to clear.
  sheet->chooseCity(5);
  sheet->chooseState(2);
  EXPECT_FALSE(sheet->cityId());  // cleared at once
  EXPECT_TRUE(sheet->viewModel()->lookups().cities.isEmpty());
  ASSERT_TRUE(modulesSettle([&] { return sent(cities).size() == 2 && !sheet->viewModel()->lookups().cities.isEmpty(); }));
  // A plain wait, longer than the 600 ms delay, so the first state's late answer has arrived
  // before the cities are checked.
  modulesSettle([] { return false; }, 900);
  for (const CompanionLookupOption& city : sheet->viewModel()->lookups().cities) {
    // The label does not tell which state a city belongs to, so each id is looked up in the back
    // end's table.
    const auto row = backend().store().byId(QStringLiteral("cities"), city.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("stateId").toInt(), 2) << city.label.toStdString();
  }
  // A failing list leaves it empty, not the previous state's.
  addRule(QStringLiteral("GET"), cities, [](be::FaultRule& r) { r.status = 500; });
  // State 2's cities are on show now, so an empty list afterwards means that they were removed and
  // not that they were never there.
  sheet->chooseState(1);
  modulesSettle([] { return false; }, 300);
  EXPECT_TRUE(sheet->viewModel()->lookups().cities.isEmpty());
}

TEST_F(CompanionModulesPagesTest, AFailedUploadShowsTheSavedPictureAgainAndADraftThatCannotLoadOffersARetry) {
  CompanionEditorSeams seams = CompanionEditorSeams::defaults();
  // The picker answers at once with a few bytes and no dialog. The upload is refused, so they need
  // not be a whole picture.
  seams.pickPicture = [](QWidget*) -> QCoro::Task<std::optional<AppCroppedImage>> {
    co_return AppCroppedImage{QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("p.png")};
  };
  auto* sheet = new CompanionEntityEditorSheet(CompanionModule::packages, 2101, repository(), seams, window_.get());
  ASSERT_TRUE(modulesSettle([sheet] { return sheet->viewModel()->draft().has_value(); }));
  // Read before the upload, as this is what a failed one must go back to.
  const std::optional<int> saved = sheet->pictureId();
  addRule(QStringLiteral("POST"), QStringLiteral("*"), [](be::FaultRule& r) { r.status = 500; r.times = 5; });
  runTask(sheet->pickPicture());
  EXPECT_EQ(sheet->pictureId(), saved);
  EXPECT_FALSE(sheet->showsPickedPicture());
  EXPECT_TRUE(sheet->viewModel()->error());
  // Drops what is left of the rule, so that it cannot meet a later request.
  backend().clearFaults();

  addRule(QStringLiteral("GET"), kPagesPackages + QStringLiteral("/2102"), [](be::FaultRule& r) { r.status = 503; });
  auto* failing = new CompanionEntityEditorSheet(CompanionModule::packages, 2102, repository(), seams, window_.get());
  // The absence of a draft does not tell a failure from a load still running, so the end of
  // loading and the error are both waited for.
  ASSERT_TRUE(modulesSettle([failing] { return !failing->viewModel()->isLoading() && failing->viewModel()->error(); }));
  auto* retry = failing->findChild<AppButton*>(QStringLiteral("editorRetry"));
  ASSERT_NE(retry, nullptr);
  // Emits the button's signal directly, with no mouse event. The rule was used up by the first
  // request, so this load succeeds.
  retry->pressed();
  ASSERT_TRUE(modulesSettle([failing] { return failing->viewModel()->draft().has_value(); }));
  EXPECT_EQ(failing->viewModel()->draft()->id, 2102);
}

// --- The weekly schedule sheet ---

TEST_F(CompanionModulesPagesTest, TheScheduleSheetChecksTheWizardsRuleAndRetriesTheEditsAfterAFailedSave) {
  // The picker reads this variable by reference, so setting it before a pickTime() call decides
  // which time the user "chose".
  QTime nextPick(8, 5);
  const CompanionTimePick pick = [&nextPick](QWidget*, QString, QTime) -> QCoro::Task<std::optional<QTime>> { co_return nextPick; };
  auto* sheet = new CompanionScheduleSheet(14, repository(), pick, window_.get());
  ASSERT_TRUE(modulesSettle([sheet] { return sheet->days().has_value(); }));
  ASSERT_FALSE(sheet->days()->isEmpty());
  // The stored week may have active days; switching all of them off is the only way to meet the
  // first rule.
  for (int i = 0; i < sheet->days()->size(); ++i) sheet->setDayActive(i, false);
  runTask(sheet->save());
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("حداقل یک روز کاری را فعال کنید"));
  sheet->setDayActive(0, true);
  nextPick = QTime(18, 0);
  // The flag says which end is picked: true is the start, false is the end. The day now runs from
  // 18:00 to 09:00, which the save must refuse.
  runTask(sheet->pickTime(0, true));
  nextPick = QTime(9, 0);
  runTask(sheet->pickTime(0, false));  // ends before it starts
  runTask(sheet->save());
  EXPECT_EQ(toastTexts().value(1), QStringLiteral("ساعت پایان هر روز باید بعد از ساعت شروع باشد"));
  // Both refusals came before any request, so the rules are checked in the sheet and not by the
  // back end.
  EXPECT_TRUE(sent(kPagesTimes, "POST").isEmpty());

  nextPick = QTime(8, 5);
  // Only the start is changed. With the end still at 09:00, a start of 08:05 satisfies the rule.
  runTask(sheet->pickTime(0, true));
  EXPECT_EQ(sheet->days()->at(0).startTime, QStringLiteral("08:05"));
  addRule(QStringLiteral("POST"), kPagesTimes, [](be::FaultRule& r) { r.status = 503; });
  runTask(sheet->save());
  ASSERT_TRUE(sheet->saveFailed());
  EXPECT_EQ(sheet->days()->at(0).startTime, QStringLiteral("08:05"));  // the edits stay
  auto* retry = sheet->findChild<AppButton*>(QStringLiteral("companionScheduleRetry"));
  ASSERT_NE(retry, nullptr);
  retry->pressed();
  // Two in all: the save that got the 503 and the retry. The edits were not entered again in
  // between.
  ASSERT_TRUE(modulesSettle([&] { return sent(kPagesTimes, "POST").size() == 2; }));
  // A logged request may not have been carried out yet, so the store gets a moment before it is
  // read.
  modulesSettle([] { return false; }, 200);
  const auto stored = backend().store().where(QStringLiteral("companion_times"), [&](const QJsonObject& r) {
    return r.value("companionId").toInt() == 301 && r.value("startTime").toString().startsWith(QLatin1String("08:05"));
  });
  // One row shows that the failed save stored nothing and that the retry did not add the day
  // twice.
  EXPECT_EQ(stored.size(), 1);
}

// The overlay measures a sheet when it opens; the days arrive later and the sheet must grow to
// them (it stayed a spinner's height, the days cut off below the window).
TEST_F(CompanionModulesPagesTest, TheScheduleSheetGrowsToItsDaysOnceTheyArrive) {
  // This test needs its own window with the real overlay host, because the sizes that host gives
  // the sheet are what is checked.
  auto window = std::make_unique<QWidget>();
  window->setLayoutDirection(Qt::RightToLeft);
  window->resize(1100, 800);
  new WindowOverlayHost(window.get());
  window->show();
  const CompanionTimePick pick = [](QWidget*, QString, QTime) -> QCoro::Task<std::optional<QTime>> { co_return std::nullopt; };
  // The task ends when the sheet closes, so it is kept here and not awaited.
  QCoro::Task<bool> shown = CompanionScheduleSheet::open(window.get(), 14, repository(), pick);
  CompanionScheduleSheet* sheet = nullptr;
  ASSERT_TRUE(modulesSettle([&] {
    sheet = window->findChild<CompanionScheduleSheet*>();
    return sheet && sheet->days().has_value();
  }));
  // The days are in, but the new layout needs a few turns of the loop to reach the card.
  modulesSettle([] { return false; }, 150);
  auto* body = window->findChild<CompanionSheetBody*>();
  ASSERT_NE(body, nullptr);
  auto* card = body->parentWidget();
  ASSERT_NE(card, nullptr);
  // The card is as tall as its content asks for, up to nine tenths of the window: 800 * 0.9 = 720.
  EXPECT_GE(card->height(), std::min(body->sizeHint().height(), int(800 * 0.9)));
  EXPECT_GT(sheet->height(), 300);  // seven day rows, not the spinner
  // Deleting the window takes the open sheet with it. The short wait after it lets events still
  // queued run while the task and the other locals exist.
  window.reset();
  modulesSettle([] { return false; }, 50);
}

}  // namespace
}  // namespace brivel
