/*
 * Checks which actions and rows a reserve's sheet offers, and that what it tells the user agrees
 * with what the server holds. The rule tests call plain functions on reserves made from JSON; the
 * others drive a real sheet or reviews page against a test backend whose rows can be changed,
 * whose requests are logged and which can be told to fail. Dialogs land on a recording overlay
 * host, where the test answers in the user's place. A sheet test runs start(), then open(), then
 * an action, then its dialogs' answers, then idle(), and only then looks at requests, toasts and
 * stored rows.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>
#include <QTest>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/role_panel/presentation/role_reviews_page.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::tehran;
using test::waitUntil;

RoleReserve reserveOf(const RolePanelDescriptor& d, const char* fields) {
  return RoleReserve::fromJson(d, QJsonDocument::fromJson(QByteArray(fields)).object());
}

// The tests compare labels in order, so a changed order of actions fails as well as a missing one.
QStringList labelsOf(const QList<RoleSheetAction>& actions, const RoleReserve& r) {
  QStringList out;
  for (RoleSheetAction a : actions) out << roleSheetActionLabel(a, r);
  return out;
}

// --- the rules, over the three roles ---------------------------------------------------------

TEST(RoleSheetRules, ActionsPerStateRoleAndOperator) {
  // The cases' times are set around this noon: 11:00 is due, 15:00 is ahead, and 12:10 is ahead
  // but near enough for the call to be offered.
  const QDateTime now = tehran(2026, 12, 19, 12, 0);
  const QString approve = QStringLiteral("تأیید رزرو"), complete = QStringLiteral("خدمت انجام شد؛ تکمیل"), chat = QStringLiteral("گفتگو با مشتری"),
                call = QStringLiteral("ورود به تماس"), hand = QStringLiteral("سپردن به پرسنل"), move = QStringLiteral("تغییر زمان نوبت"),
                reject = QStringLiteral("رد رزرو"), cancel = QStringLiteral("لغو رزرو");
  struct Case {
    const char* name;
    const char* json;
    QStringList owner;     // with chat (clinic, trainer)
    QStringList operator_;  // on the staff desk
  };
  // Completion appears only once the start time has passed, and chat and call only in the online
  // case, mode 37. Compared with the owner, the operator loses handing over to staff and
  // cancelling, but may still approve, reject, reschedule and complete. Unpaid, done and cancelled
  // reserves offer nothing to either.
  const Case cases[] = {
      {"unpaid", R"({"id": 1, "status": 0, "ownerDecision": 1, "mode": 38, "doDate": "2026-12-19T15:00:00"})", {}, {}},
      {"waiting", R"({"id": 2, "status": 1, "ownerDecision": 1, "mode": 38, "doDate": "2026-12-19T15:00:00"})", {approve, hand, move, reject},
       {approve, move, reject}},
      {"approved ahead", R"({"id": 3, "status": 1, "mode": 38, "doDate": "2026-12-19T15:00:00"})", {hand, move, cancel}, {move}},
      {"approved due", R"({"id": 4, "status": 1, "mode": 38, "doDate": "2026-12-19T11:00:00"})", {complete, hand, move, cancel}, {complete, move}},
      {"approved online in the call window", R"({"id": 5, "status": 1, "mode": 37, "doDate": "2026-12-19T12:10:00"})", {chat, call, hand, move, cancel},
       {chat, call, move}},
      {"done", R"({"id": 6, "status": 2, "mode": 38, "doDate": "2026-12-19T09:00:00"})", {}, {}},
      {"cancelled", R"({"id": 7, "status": 1, "isCancel": true, "mode": 38, "doDate": "2026-12-19T15:00:00"})", {}, {}},
  };
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + " " + c.name);
      const RoleReserve r = reserveOf(*d, c.json);
      QStringList owner = c.owner, op = c.operator_;
      // The table is written for roles that have chat. For a role without it both chat and the
      // call drop out, and the rest must stay in the same order.
      if (!d->chat) {
        owner.removeAll(chat), owner.removeAll(call);
        op.removeAll(chat), op.removeAll(call);
      }
      // The third argument is the operator's view, the fourth whether a prescription page is
      // wired. It is false in this loop, so the prescription doesn't turn up among the expected
      // labels.
      EXPECT_EQ(labelsOf(roleSheetActions(r, now, false, false), r), owner);
      EXPECT_EQ(labelsOf(roleSheetActions(r, now, true, false), r), op);
    }
  }
  // The clinic's prescription only with its page wired, never on the desk.
  const RoleReserve paid = reserveOf(*rolePanels().first(), R"({"id": 8, "status": 1, "mode": 38, "doDate": "2026-12-19T15:00:00"})");
  EXPECT_TRUE(roleSheetActions(paid, now, false, true).contains(RoleSheetAction::prescription));
  EXPECT_FALSE(roleSheetActions(paid, now, true, true).contains(RoleSheetAction::prescription));
}

TEST(RoleSheetRules, RowsClosureMinutesAndAdoption) {
  const QList<const RolePanelDescriptor*> panels = rolePanels();
  const RolePanelDescriptor* coach = nullptr;
  const RolePanelDescriptor* clinic = nullptr;
  const RolePanelDescriptor* groomer = nullptr;
  // The nested condition picks which of the three pointers is assigned, and whatever isn't coach
  // or clinic lands in groomer. The pointers are used unchecked below, so rolePanels() has to hold
  // all three roles.
  for (const RolePanelDescriptor* d : panels) (d->role == RolePanelRole::coach ? coach : d->role == RolePanelRole::clinic ? clinic : groomer) = d;
  // A training stay: its own rows, the note as a notice not a row, its lines at 0 minutes.
  const RoleReserve stay = reserveOf(*coach, R"({"id": 1, "status": 1, "mode": 38, "doDate": "2026-12-20T10:00:00", "endDate": "2026-12-25T10:00:00",
      "dailyPrice": 150000, "stayDays": 5, "bookerNote": "غذای خودش", "durationMinutes": 90,
      "items": [{"packageName": "آموزش", "durationMinutes": 90}]})");
  QStringList labels;
  for (const auto& row : roleSheetRows(stay)) labels << row.first;
  EXPECT_EQ(labels, (QStringList{"تحویل دادن پت", "تحویل گرفتن پت", "مدت اقامت", "پانسیون روزانه", "حیوان", "محل"}));
  EXPECT_EQ(roleSheetRows(stay)[2].second, QStringLiteral("۵ روز"));
  EXPECT_EQ(roleTotalMinutes(stay), 0);
  // Total minutes over the lines still part of the reserve.
  const RoleReserve lines = reserveOf(*clinic, R"({"id": 2, "status": 1, "mode": 38, "durationMinutes": 999,
      "items": [{"durationMinutes": 30}, {"durationMinutes": 20, "status": 3}, {"durationMinutes": 15}]})");
  // 30 + 15 = 45: the 20-minute line has status 3 and is left out, and the reserve's own 999 isn't
  // used when there are lines.
  EXPECT_EQ(roleTotalMinutes(lines), 45);
  // A closure's reason and detail, each once, in Persian.
  const RoleReserve rejected = reserveOf(*groomer, R"({"id": 3, "status": 1, "ownerDecision": 3, "isCancel": true,
      "ownerDecisionReason": "ظرفیت نداریم", "cancelDetail": "ظرفیت نداریم"})");
  // The same text stands in both the decision reason and the cancel detail, and must be shown
  // once.
  EXPECT_EQ(roleClosureLines(rejected), QStringList{QStringLiteral("ظرفیت نداریم")});
  // An open reserve gives no value at all, which differs from a closure with an empty list of
  // lines.
  EXPECT_FALSE(roleClosureLines(lines).has_value());
  // The groomer's place texts.
  const RoleReserve pickup = reserveOf(*groomer, R"({"id": 4, "status": 1, "mode": 38, "pickupRequested": true})");
  EXPECT_EQ(roleSheetRows(pickup).last().second, QStringLiteral("آرایشگاه (با دریافت و تحویل حیوان)"));
  // The clinic adopts the detail for an in-person reserve listed without its trip.
  const RoleReserve listed = reserveOf(*clinic, R"({"id": 5, "status": 1, "mode": 38})");
  const RoleReserve withTrip = reserveOf(*clinic, R"({"id": 5, "status": 1, "mode": 38, "petVolanTrip": {"price": 80000}})");
  // All the conditions hold here: the clinic, an in-person reserve in mode 38, and no trip in the
  // listed record. Each of the three lines below breaks one of them: the trip is already there,
  // the mode is 37, the role is the coach.
  EXPECT_TRUE(adoptDetailWhenTripMissing(listed, withTrip));
  EXPECT_FALSE(adoptDetailWhenTripMissing(withTrip, withTrip));
  EXPECT_FALSE(adoptDetailWhenTripMissing(reserveOf(*clinic, R"({"id": 5, "status": 1, "mode": 37})"), withTrip));
  EXPECT_FALSE(adoptDetailWhenTripMissing(reserveOf(*coach, R"({"id": 5, "status": 1, "mode": 38})"), withTrip));
}

TEST(RoleSheetRules, CompletionArgumentsPerRole) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    const RoleReserve r = reserveOf(*d, R"({"id": 9, "status": 1, "mode": 38, "price": 900000, "onlineAmount": 300000, "isHomeService": true,
        "pickupRequested": true, "dailyPrice": 150000, "stayDays": 4, "pets": [{"userPet": {"id": 1, "size": "S"}}, {"userPet": {"id": 2, "size": "L"}}, {"userPet": {"id": 3, "size": "S"}}]})");
    const ProviderReserveCompletionArgs a = roleCompletionArgs(r, 55);
    EXPECT_EQ(a.kind, d->reserveKind);
    EXPECT_EQ(a.reserveId, 9);
    EXPECT_EQ(a.venueId, 55) << "no owner id: the shown profile's";
    // The sizes in the row are S, L, S: each is passed on once, in the order first met.
    EXPECT_EQ(a.petSizes, (QStringList{"S", "L"}));
    EXPECT_EQ(a.onlineAmount, 300000);
    EXPECT_EQ(a.basePrice, 900000);
    switch (d->role) {
      case RolePanelRole::groomer:
        EXPECT_EQ(a.mode, kModeAtHome) << "a home service, whatever the pickup";
        EXPECT_FALSE(a.boarding);
        // Pickup alone doesn't make it a home service, so the mode stays in person.
        EXPECT_EQ(roleCompletionArgs(reserveOf(*d, R"({"id": 9, "groomerId": 7, "mode": 38, "pickupRequested": true})"), 55).mode, kModeInPerson);
        // The reserve's own groomerId wins over the profile id passed in; 55 is used only when the
        // reserve names no venue.
        EXPECT_EQ(roleCompletionArgs(reserveOf(*d, R"({"id": 9, "groomerId": 7})"), 55).venueId, 7);
        break;
      case RolePanelRole::coach:
        EXPECT_EQ(a.mode, 38);
        ASSERT_TRUE(a.boarding);
        EXPECT_EQ(a.boarding->daily, 150000);
        EXPECT_EQ(a.boarding->days, 4);
        // The boarding is taken out of the price: 900000 - 4 * 150000 leaves 300000 as the base.
        EXPECT_EQ(a.boarding->base, 900000 - 4 * 150000);
        // A daily price of zero means no boarding part, even though four days are given.
        EXPECT_FALSE(roleCompletionArgs(reserveOf(*d, R"({"id": 9, "mode": 38, "dailyPrice": 0, "stayDays": 4})"), 0).boarding);
        break;
      case RolePanelRole::clinic:
        EXPECT_EQ(a.mode, 38);
        // The same row carries a daily price and days, but for the clinic they make no boarding
        // part.
        EXPECT_FALSE(a.boarding);
        break;
    }
  }
}

// --- the sheet over HTTP ---------------------------------------------------------------------

struct Seeds {
  // Id of a seeded reserve that still waits for the owner's decision.
  qint64 waiting;
  // Id of a seeded reserve that is already approved.
  qint64 approved;
  // Name of the backend store's table that holds both rows, used to change or read them directly.
  QString table;
};
// These ids and table names have to agree with the backend's seed data; a changed seed there means
// a change here. The groomer leaves the switch for the last return, so the function returns a
// value on every path.
Seeds seedsOf(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::clinic: return {45, 42, QStringLiteral("clinic_reserves")};
    case RolePanelRole::coach: return {63, 61, QStringLiteral("coach_reserves")};
    case RolePanelRole::groomer: break;
  }
  return {73, 71, QStringLiteral("groomer_reserves")};
}

// Gives a test a signed-in role, a shown window with a recording overlay host, and at most one
// tracked sheet. One test may call start() and open() many times, and deletes the sheet between
// rounds so that its widget doesn't live on in the window.
class RoleReserveSheetTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    window_->show();
  }
  // Lets running work come to rest before the objects it uses are taken down.
  void TearDown() override {
    // Only forgets the pointer. A sheet that a test left undeleted is a child of the window and
    // goes with it.
    sheet_.clear();
    int quiet = 0;
    // One idle reading isn't enough, because a finished request may be followed by another; five
    // in a row are wanted, and a busy reading starts the count again. The result isn't checked, so
    // a timeout goes on to the teardown.
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    acting_.exit();
    // The host is built on the window and goes first. The session goes after the window, because a
    // sheet still in the window was given a reference to it.
    host_.reset();
    window_.reset();
    session_.reset();
  }
  // Begins a round from the seed data, so that what an earlier role or fault wrote doesn't carry
  // over. A failed assertion here leaves start() only, and the calling test runs on.
  void start(const RolePanelDescriptor& d) {
    backend().reset();
    host_->toasts.clear();
    // The account name is the role's root path without its first character.
    signInAs(d.root.mid(1));
    session_ = std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
    runTask(session_->load());
    ASSERT_TRUE(session_->profile());
    // Signing in and loading the profile made requests of their own; with the log emptied a test
    // sees only what comes later.
    backend().clearRequestLog();
  }
  // Reads the reserve first, as a list would have it, then shows the sheet and waits until its own
  // detail has come. The request log is emptied last, so the counts in the tests cover the action
  // alone.
  RoleReserveSheet* open(qint64 id, std::shared_ptr<RoleRepository> repository = nullptr) {
    // The fallback serves only this first read. The sheet itself is handed the repository as
    // given, so a null one reaches it as null and leaves the choice to the sheet.
    const std::shared_ptr<RoleRepository> repo = repository ? repository : session_->repository();
    const RoleReserve r = runTask(repo->loadReserve(id));
    RoleReserveSheetDeps deps;
    // One manual clock gives both the time and the timers, so "now" is noon on 19 December for all
    // the sheet decides.
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.petClient = &http();
    deps.completion.client = &http();
    // A fresh flag for each sheet, so a change told by an earlier one doesn't show in the next.
    changed_ = std::make_shared<bool>(false);
    sheet_ = new RoleReserveSheet(*session_, r, repository, deps, changed_, window_.get());
    sheet_->resize(1280, 900);
    sheet_->show();
    waitUntil([&] { return sheet_->detail().has_value(); });
    backend().clearRequestLog();
    return sheet_;
  }
  QStringList toasts() const { return test::toastTexts(*host_); }
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const { return test::requestsTo(backend(), method, path); }
  QJsonObject stored(const QString& table, qint64 id) const { return test::storedRow(backend(), table, id); }
  // Waits for a dialog before answering, because an action may have to read from the server before
  // it opens one. Without a dialog it gives false, which the tests assert on.
  bool answerTop(const QVariant& value) {
    if (!waitUntil([&] { return host_->layerCount() > 0; })) return false;
    return host_->answer(value);
  }
  // Also false once the sheet is gone. It polls the busy state, so it must be called after the
  // action has begun; a sheet that hasn't started yet would pass at once.
  bool idle() {
    return waitUntil([&] { return sheet_ && !sheet_->busy(); }, std::chrono::seconds(20));
  }

  test::ManualClock clock_{tehran(2026, 12, 19, 12, 0)};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::unique_ptr<RolePanelSession> session_;
  // Turns null when the sheet is deleted, so idle() sees that it is gone instead of reading a dead
  // pointer.
  QPointer<RoleReserveSheet> sheet_;
  std::shared_ptr<bool> changed_;
};

TEST_F(RoleReserveSheetTest, ADismissalAfterAnApprovalStillAnswersChanged) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    start(*d);
    const Seeds seeds = seedsOf(*d);
    const RoleReserve r = runTask(session_->repository()->loadReserve(seeds.waiting));
    // Empty until the sheet has answered, which keeps "no answer yet" apart from an answer of
    // false.
    std::optional<bool> answered;
    // The lambda captures nothing and takes what it needs as arguments: the closure dies at the
    // end of this statement, while the coroutine waits on for the sheet's answer, and its
    // parameters live in the coroutine's own frame. The session and the answer are references, so
    // they must outlive that wait.
    [](QWidget* context, RolePanelSession& session, RoleReserve reserve, std::optional<bool>& out) -> QCoro::Task<void> {
      out = co_await showRoleReserveSheet(context, session, std::move(reserve));
    }(window_.get(), *session_, r, answered);
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    QWidget* top = host_->topContent();
    // The sheet's own dialogs open on the host it shows on, as in a window.
    OverlayHost::attach(top->parentWidget(), host_.get());
    // The top layer may be the sheet itself or a frame around it, so both are tried.
    auto* sheet = qobject_cast<RoleReserveSheet*>(top) ? qobject_cast<RoleReserveSheet*>(top) : top->findChild<RoleReserveSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->approve();
    // The second layer is the approval's confirmation, opened over the sheet.
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 2; }));
    ASSERT_TRUE(host_->answer(true));
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(sheet->reserve().state(), RoleReserveState::approved);
    EXPECT_EQ(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Approve")).size(), 1);
    // Dismissing carries no value of its own; the true that comes back must stem from the approval
    // already made.
    ASSERT_TRUE(host_->dismissTop());
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered);
  }
}

TEST_F(RoleReserveSheetTest, AnOutdatedDecisionWarnsSendsNothingAndSetsTheFlag) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    start(*d);
    const Seeds seeds = seedsOf(*d);
    open(seeds.waiting);
    // The row changes in the store after the sheet has read it, so the sheet still shows a waiting
    // reserve and offers approval. Decision 4 together with the cancel flag reads back as expired.
    backend().store().update(seeds.table, seeds.waiting, {{"ownerDecision", 4}, {"isCancel", true}});
    sheet_->approve();
    ASSERT_TRUE(answerTop(true));
    ASSERT_TRUE(idle());
    EXPECT_EQ(toasts().last(), RoleReserveSheet::kOutdated);
    // With no PUT in the log, the sheet must have found the change by reading the reserve again
    // before writing. The changed flag is set even so, since the caller's list is out of date as
    // well.
    EXPECT_TRUE(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Approve")).isEmpty());
    EXPECT_TRUE(sheet_->changed());
    EXPECT_EQ(sheet_->reserve().state(), RoleReserveState::expired);
    EXPECT_TRUE(sheet_->actionLabels().isEmpty());
    EXPECT_TRUE(sheet_->shows(QStringLiteral("roleSheetClosure")));
    delete sheet_;
  }
}

TEST_F(RoleReserveSheetTest, ASecondPressWhileACancelRunsOpensNothing) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  open(seedsOf(d).approved);
  sheet_->cancel();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // The first cancel still waits at its reason dialog, so the sheet is busy; these three calls
  // must return without opening anything or queueing up behind it.
  sheet_->cancel();
  sheet_->approve();
  sheet_->reschedule();
  // The layer count is already 1, so waiting for it would prove nothing. The pause gives a wrongly
  // started action time to open its dialog.
  QTest::qWait(50);
  EXPECT_EQ(host_->layerCount(), 1) << "one reason dialog";
  ASSERT_TRUE(host_->answer(QStringLiteral("متخصص نیست")));
  ASSERT_TRUE(idle());
  EXPECT_EQ(requests("PUT", rolePaths(d).reserve + QStringLiteral("/Cancel")).size(), 1);
  EXPECT_EQ(sheet_->reserve().state(), RoleReserveState::cancelled);
  delete sheet_;
}

TEST_F(RoleReserveSheetTest, RescheduleStaysInItsBoundsAndInTheFuture) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  open(seedsOf(d).approved);
  // Today at a time already passed: nothing is sent.
  sheet_->reschedule();
  // Today's date is allowed in the first dialog; only together with 11:00, an hour before the
  // clock's noon, does the choice fall in the past.
  ASSERT_TRUE(answerTop(QDate(2026, 12, 19)));
  ASSERT_TRUE(answerTop(QTime(11, 0)));
  ASSERT_TRUE(idle());
  EXPECT_EQ(toasts().last(), RoleReserveSheet::kFuture);
  EXPECT_TRUE(requests("PUT", rolePaths(d).reserve + QStringLiteral("/Reschedule")).isEmpty());
  // Nothing was sent and nothing found changed, so the host has no reason to reload.
  EXPECT_FALSE(sheet_->changed());
  delete sheet_;
}

TEST_F(RoleReserveSheetTest, OperatorModeHidesTheOwnersPartsAndRefusesASecondCompletionForm) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  const Seeds seeds = seedsOf(d);
  // Moved to two hours before the clock's noon, so that the reserve is due and completion is
  // offered. This has to happen before open(), which reads the row.
  backend().store().update(seeds.table, seeds.approved, {{"doDate", "2026-12-19T10:00:00"}});
  open(seeds.approved);
  EXPECT_FALSE(sheet_->asOperator());
  for (const char* part : {"roleSheetPayment", "roleSheetShare", "roleSheetCompletionDetails"}) EXPECT_TRUE(sheet_->shows(QLatin1String(part))) << part;
  EXPECT_TRUE(sheet_->actionLabels().contains(QStringLiteral("لغو رزرو")));
  // The owner's sheet goes before the account changes, so it makes no requests as the operator.
  delete sheet_;
  // The clinic's desk operator.
  signInAs(QStringLiteral("operator"));
  // The last argument asks for the desk's repository, and the sheet takes its operator mode from
  // it: the session is still the one the owner started.
  const auto desk = RoleRepository::create(d, http(), true);
  open(seeds.approved, desk);
  EXPECT_TRUE(sheet_->asOperator());
  for (const char* part : {"roleSheetPayment", "roleSheetShare", "roleSheetCompletionDetails"}) EXPECT_FALSE(sheet_->shows(QLatin1String(part))) << part;
  EXPECT_EQ(sheet_->actionLabels(), (QStringList{QStringLiteral("خدمت انجام شد؛ تکمیل"), QStringLiteral("تغییر زمان نوبت")}));
  // The owner's form of the same reserve is open elsewhere: the desk's is refused, nothing sent.
  ReserveCompletionKeyHold owner(ReserveCompletionKeys::keyOf(d.reserveKind, seeds.approved));
  // The hold lasts until the end of the test, so the key is taken during the whole of the desk's
  // attempt. If it weren't held here, the refusal below would prove nothing.
  ASSERT_TRUE(owner.held());
  sheet_->complete();
  ASSERT_TRUE(idle());
  EXPECT_EQ(toasts().last(), RoleReserveSheet::kCompletionOpen);
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_TRUE(requests("PUT", rolePaths(d).operatorReserve + QStringLiteral("/Complete")).isEmpty());
  EXPECT_FALSE(sheet_->changed());
  delete sheet_;
}

TEST_F(RoleReserveSheetTest, ActionsUnderWriteFaultsTellTheTruth) {
  // Every action is run against every fault for every role, each time from a fresh start, and the
  // stored row decides what the sheet should have said.
  enum class Write { approve, reject, cancel, reschedule, assign };
  const QDateTime next = tehran(2026, 12, 21, 10, 0);
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Write write : {Write::approve, Write::reject, Write::cancel, Write::reschedule, Write::assign}) {
      for (const test::WriteFault fault : test::kWriteFaults) {
        SCOPED_TRACE(test::roleName(*d) + " write " + std::to_string(int(write)) + " fault " + std::to_string(int(fault)));
        start(*d);
        const Seeds seeds = seedsOf(*d);
        // Approving and rejecting need a reserve that still waits; the other three need one
        // already approved.
        const qint64 id = write == Write::approve || write == Write::reject ? seeds.waiting : seeds.approved;
        const char* suffix = write == Write::approve  ? "/Approve"
                             : write == Write::reject ? "/Reject"
                             : write == Write::cancel ? "/Cancel"
                             : write == Write::assign ? "/Assign"
                                                      : "/Reschedule";
        const QString path = rolePaths(*d).reserve + QLatin1String(suffix);
        open(id);
        test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
        switch (write) {
          case Write::approve:
            sheet_->approve();
            ASSERT_TRUE(answerTop(true));
            break;
          case Write::reject:
            sheet_->reject();
            ASSERT_TRUE(answerTop(QStringLiteral("ظرفیت نداریم")));
            break;
          case Write::cancel:
            sheet_->cancel();
            ASSERT_TRUE(answerTop(QStringLiteral("متخصص نیست")));
            break;
          case Write::reschedule:
            sheet_->reschedule();
            // Rescheduling asks three times: for the day, for the hour, and for a confirmation.
            ASSERT_TRUE(answerTop(next.date()));
            ASSERT_TRUE(answerTop(next.time()));
            ASSERT_TRUE(answerTop(true));
            break;
          case Write::assign:
            sheet_->assign();
            // The answer is the entry chosen in the staff dialog and not a user id; entry 0 is the
            // person stored as assignee 1005.
            ASSERT_TRUE(answerTop(0));
            break;
        }
        ASSERT_TRUE(idle());
        // Read from the backend's store and not through the sheet, so the check doesn't lean on
        // what the sheet believes.
        const QJsonObject row = stored(seeds.table, id);
        const RoleReserve held = RoleReserve::fromJson(*d, row);
        const bool holds = write == Write::approve  ? held.state() == RoleReserveState::approved
                           : write == Write::reject ? held.state() == RoleReserveState::rejected
                           : write == Write::cancel ? held.state() == RoleReserveState::cancelled
                           : write == Write::assign ? held.assigneeUserId == 1005
                                                    : held.doDate && rescheduleText(*held.doDate) == rescheduleText(next);
        // In two cases the write does reach the store: when it is stored but its reply is lost,
        // and when the request is sent again after a renewal. In those the sheet must tell
        // success, and in the others it must not.
        const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
        EXPECT_EQ(holds, shouldHold) << row.value("doDate").toString().toStdString();
        // A renewal shows as a second PUT. With a lost reply a second one would be a repeated
        // write, so just one is allowed.
        EXPECT_EQ(requests("PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1);
        ASSERT_FALSE(toasts().isEmpty());
        auto* last = qobject_cast<AppToast*>(host_->toasts.last().data());
        // A toast that is gone or of another class counts as no success.
        const bool toldSuccess = last && last->type() == ToastType::success;
        EXPECT_EQ(toldSuccess, shouldHold) << toasts().last().toStdString();
        if (fault == test::WriteFault::ActingForbidden) {
          EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
        }
        // The sheet shows what the server holds, and the host reloads either way.
        EXPECT_EQ(sheet_->reserve().state(), held.state());
        // The flag is set even when the write failed, so a caller that reloads on it sees the
        // server's state whatever the outcome.
        EXPECT_TRUE(sheet_->changed());
        delete sheet_;
      }
    }
  }
}

TEST_F(RoleReserveSheetTest, AStoredActionWhoseReReadFailsStillTellsSuccess) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  const Seeds seeds = seedsOf(d);
  open(seeds.approved);
  sheet_->cancel();
  ASSERT_TRUE(answerTop(QStringLiteral("متخصص نیست")));
  // Every read after the write fails.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve + QStringLiteral("/%1").arg(seeds.approved), 502,
                                             QJsonObject{{"isSuccess", false}}, 10));
  // The operator's path fails as well as the owner's, so neither way of reading the reserve can
  // succeed.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).operatorReserve + QStringLiteral("/%1").arg(seeds.approved), 502,
                                             QJsonObject{{"isSuccess", false}}, 10));
  ASSERT_TRUE(idle());
  // The write's own result decides the message; the failed read afterwards must not turn a stored
  // cancellation into an error, nor cause a second PUT.
  EXPECT_EQ(toasts().last(), QStringLiteral("رزرو لغو شد و مبلغ به مشتری برگشت."));
  EXPECT_TRUE(sheet_->changed());
  EXPECT_EQ(requests("PUT", rolePaths(d).reserve + QStringLiteral("/Cancel")).size(), 1);
  delete sheet_;
}

TEST_F(RoleReserveSheetTest, ClosedDuringAFailingMetadataRead) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  const Seeds seeds = seedsOf(d);
  be::FaultRule slow = be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve + QStringLiteral("/%1").arg(seeds.approved), 500,
                                               QJsonObject{{"isSuccess", false}}, 3);
  // The reply comes 300 ms late, the sheet is deleted after about 20, and the last wait of 600
  // sees the failure arrive when its sheet is gone.
  slow.delayMs = 300;
  backend().addFault(slow);
  // Taken straight from the store, because a GET for this reserve would meet the fault just added
  // and use it up.
  const RoleReserve r = RoleReserve::fromJson(d, stored(seeds.table, seeds.approved));
  // Made by hand and not with open(), which would wait for the very detail this test wants to be
  // missing. The changed flag is null here, as a caller that doesn't care would leave it.
  auto* sheet = new RoleReserveSheet(*session_, r, nullptr, RoleReserveSheetDeps{.clock = &clock_, .timers = &clock_, .petClient = &http()},
                                     nullptr, window_.get());
  sheet->show();
  QTest::qWait(20);
  delete sheet;
  QTest::qWait(600);
  // There is nothing to compare: the test holds if the late reply reaches no deleted object and
  // the process lives on.
  SUCCEED();
}

TEST_F(RoleReserveSheetTest, ClosedDuringACompletion) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    start(*d);
    const Seeds seeds = seedsOf(*d);
    // Two hours before the clock's noon, so completion is among the actions.
    backend().store().update(seeds.table, seeds.approved, {{"doDate", "2026-12-19T10:00:00"}});
    open(seeds.approved);
    ASSERT_TRUE(sheet_->actionLabels().contains(QStringLiteral("خدمت انجام شد؛ تکمیل")));
    sheet_->complete();
    // The shared flow's form opens; the sheet goes first, then the form.
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }, std::chrono::seconds(20)));
    // The completion flow is still waiting for its form when the sheet that started it goes, so it
    // must not touch the sheet when it goes on.
    delete sheet_;
    QTest::qWait(50);
    // Dismissing the form ends the flow without a completion, so no PUT may follow.
    host_->dismissTop();
    QTest::qWait(100);
    EXPECT_TRUE(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Complete")).isEmpty());
    // A key left behind would make the next attempt to complete the same reserve be refused as
    // already open.
    EXPECT_TRUE(ReserveCompletionKeys::instance().isEmpty()) << "the flow gave its key back";
  }
}

// --- the reviews page ------------------------------------------------------------------------

class RoleReviewsPageTest : public RoleReserveSheetTest {};

TEST_F(RoleReviewsPageTest, FiguresCardsAndAnAnswerUnderFaults) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(test::roleName(*d) + " fault " + std::to_string(int(fault)));
      start(*d);
      RoleProfile profile = *session_->profile();
      // With no ratings the average is a dash and not a zero, whatever average the profile
      // carries.
      profile.rateCount = 0;
      auto* page = new RoleReviewsPage(session_->repository(), profile, window_.get());
      page->resize(1280, 900);
      page->show();
      ASSERT_TRUE(waitUntil([&] { return page->reviews().has_value(); }));
      EXPECT_EQ(page->averageText(), QStringLiteral("—"));
      EXPECT_EQ(page->countText(), QStringLiteral("۰"));
      const QList<RoleReview> reviews = *page->reviews();
      ASSERT_FALSE(reviews.isEmpty());
      const RoleReview review = reviews.first();
      const QString path = rolePaths(*d).review + QStringLiteral("/Answer");
      test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
      page->answer(review);
      ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
      // The dialog closes itself when the answer is stored, so it is held by a pointer that turns
      // null. The field inside it is read later only in the branch where the dialog stays open.
      QPointer<QWidget> dialog = host_->topContent();
      auto* field = dialog->findChild<AppTextField*>(QStringLiteral("roleReviewAnswerField"));
      ASSERT_NE(field, nullptr);
      field->setText(QStringLiteral("ممنون از شما"));
      // Raises the button's signal directly, in place of a click.
      Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("roleReviewAnswerSubmit"))->pressed();
      const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      // Either branch waits for an outcome, a closed dialog with the answer in the reloaded list
      // or an error toast, so the request count below is read only when the write is over.
      if (shouldHold) {
        ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitUntil([&] {
          for (const RoleReview& r : page->reviews().value_or(QList<RoleReview>()))
            if (r.id == review.id) return r.answer == QStringLiteral("ممنون از شما");
          return false;
        }));
      } else {
        // The dialog stays with the text typed; the error is told.
        ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }, std::chrono::seconds(20)));
        EXPECT_EQ(host_->layerCount(), 1);
        EXPECT_EQ(field->text(), QStringLiteral("ممنون از شما")) << "what was typed stays";
        host_->dismissTop();
      }
      EXPECT_EQ(requests("PUT", path).size(), fault == test::WriteFault::Renewal ? 2 : 1);
      delete page;
    }
  }
}

TEST_F(RoleReviewsPageTest, OnlyTheNewestLoadAppliesAndAnEmptyListShowsItsState) {
  const RolePanelDescriptor& d = *rolePanels().first();
  start(d);
  RoleProfile profile = *session_->profile();
  profile.rateCount = 12;
  // 4.25 lies exactly halfway between two one-digit figures, and the page is expected to round it
  // up to 4.3.
  profile.rateAvg = 4.25;
  auto* page = new RoleReviewsPage(session_->repository(), profile, window_.get());
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->reviews().has_value(); }));
  EXPECT_EQ(page->averageText(), QStringLiteral("۴٫۳ از ۵"));
  const RoleReview review = page->reviews()->first();
  // A slow load reads the list before the answer is stored and answers after the newer load.
  be::FaultRule slow{.method = QStringLiteral("GET"), .path = rolePaths(d).review};
  // The delay comes after the reply has been made, so the late answer carries the old list.
  slow.delayMs = 600;
  slow.afterServe = true;
  backend().addFault(slow);
  page->load();
  // Gives the slow load time to be served before the new answer is stored; were it served later,
  // its list would hold the answer too and the test would show nothing.
  QTest::qWait(100);
  ASSERT_TRUE(runTask(page->sendAnswer(review.id, QStringLiteral("پاسخ تازه"))));
  runTask(page->load());
  // Longer than the 600 ms delay, so the older reply has surely come in before the list is looked
  // at.
  QTest::qWait(900);
  const auto answered = [&] {
    for (const RoleReview& r : *page->reviews())
      if (r.id == review.id) return r.answer;
    return QString();
  };
  EXPECT_EQ(answered(), QStringLiteral("پاسخ تازه")) << "the older load's list never hides the answer";
  delete page;
  // No reviews: the figures and the empty state.
  for (const QJsonObject& row : backend().store().where(QStringLiteral("clinic_reviews"), [](const QJsonObject&) { return true; }))
    backend().store().remove(QStringLiteral("clinic_reviews"), be::Store::idOf(row));
  // The rows removed above are the clinic's, so this part relies on rolePanels() starting with the
  // clinic. A new page is made so that its first load already finds the table empty.
  page = new RoleReviewsPage(session_->repository(), profile, window_.get());
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->reviews().has_value(); }));
  EXPECT_TRUE(page->reviews()->isEmpty());
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("reviewsEmpty")), nullptr);
  // The average comes from the profile and not from the list, so it is shown even without a
  // review.
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("reviewsAverage")), nullptr);
  delete page;
}

}  // namespace
}  // namespace brivel
