/*
 * Tests the reserve card and the reserves page of the clinic, trainer and groomer panels. The card
 * tests parse JSON literals into reserves, build a bare card under a manual clock and read back
 * its labels, chips and notice. The page tests load a session and page over the test backend,
 * start a decision through a card, answer its dialog through the recording overlay host, then
 * compare the stored row, the request log and the toast. Tests that loop over the panels reset the
 * backend each round and delete the page before the next session replaces the one it refers to.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/network/http/http_client.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/role_panel/presentation/role_reserves_page.h"
#include "app/features/role_panel/presentation/role_gate.h"
#include "app/features/role_panel/presentation/role_routes.h"
#include "app/core/router/navigation_state.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/png_bytes.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::tehran;
using test::waitUntil;

// Goes through the same parser as server data, so a field left out of the literal takes the
// parser's default. The card cases rely on this: a paid reserve without ownerDecision counts as
// approved, while ownerDecision 1 means waiting. A literal that is not valid JSON becomes an empty
// object without an error, so a typo shows up only as failed expectations.
RoleReserve reserveOf(const RolePanelDescriptor& d, const char* fields) {
  return RoleReserve::fromJson(d, QJsonDocument::fromJson(QByteArray(fields)).object());
}

// Drops the first character of the panel's root, so a root of "/clinic" gives the account name
// "clinic". The staff table name in the assignment test is built from the same part.
QString account(const RolePanelDescriptor& d) { return d.root.mid(1); }

// The venue-1 reserves of the seeds each role's tests act on.
struct Seeds {
  qint64 waiting;   // paid, in person, waiting for the owner
  qint64 approved;  // paid, approved, nobody assigned
  qint64 other;     // another one waiting
  // The backend table that holds these ids; tests read and change its rows directly, past the
  // app's own requests.
  QString table;
};
// The groomer case leaves the switch and reaches the final return, which keeps a return value on
// every path. A role without a case of its own would therefore get the groomer's ids and table.
Seeds seedsOf(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::clinic: return {45, 42, 5202, QStringLiteral("clinic_reserves")};
    case RolePanelRole::coach: return {63, 61, 6202, QStringLiteral("coach_reserves")};
    case RolePanelRole::groomer: break;
  }
  return {73, 71, 7202, QStringLiteral("groomer_reserves")};
}

// --- the card on its own: what it shows per state -------------------------------------------

class RoleReserveCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // The card is a child of window_, but the tests delete it themselves, before the session it
  // points to goes out of scope. Clock and timers are the same ManualClock, so one advance moves
  // both the time the card reads and its ticking. Without a repository the card still offers the
  // assignment.
  RoleReserveCard* card(RolePanelSession& session, const RoleReserve& r, std::shared_ptr<RoleRepository> repository = nullptr) {
    RoleReserveCardArgs args;
    args.session = &session;
    args.reserve = r;
    args.repository = std::move(repository);
    args.clock = &clock_;
    args.timers = &clock_;
    return new RoleReserveCard(std::move(args), window_.get());
  }

  // Declared before the window so that it is destroyed after it: a card still in the window can
  // stop its timers on a living clock.
  test::ManualClock clock_{tehran(2026, 12, 19, 12, 0)};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(RoleReserveCardTest, ActionsPerStateAndRole) {
  struct Case {
    const char* name;
    const char* json;
    QStringList online;   // clinic and trainer
    QStringList offline;  // groomer: no chat or call
  };
  const QString approve = QStringLiteral("تأیید رزرو"), reject = QStringLiteral("رد"), chat = QStringLiteral("گفتگو با مشتری"),
                call = QStringLiteral("ورود به تماس"), hand = QStringLiteral("سپردن به پرسنل"), change = QStringLiteral("تغییر پرسنل مسئول");
  // The clock stands at 12:00, and the expected lists also fix the order of the buttons. An
  // approved mode 37 reserve at 12:10 offers the call and one at 12:40 does not, so the call
  // window opens somewhere between 10 and 40 minutes ahead. The waiting one at 12:10 offers no
  // call either, because approval comes first. Unpaid, finished, rejected and cancelled reserves
  // offer nothing.
  const Case cases[] = {
      {"unpaid", R"({"id": 1, "status": 0, "ownerDecision": 1, "mode": 37, "doDate": "2026-12-19T15:00:00"})", {}, {}},
      {"waiting online", R"({"id": 2, "status": 1, "ownerDecision": 1, "mode": 37, "doDate": "2026-12-19T12:10:00", "ownerApprovalDeadline": "2026-12-19T12:20:00"})",
       {approve, reject, chat, hand}, {approve, reject, hand}},
      {"approved online in the call window", R"({"id": 3, "status": 1, "mode": 37, "doDate": "2026-12-19T12:10:00"})", {chat, call, hand}, {hand}},
      {"approved online 40 minutes ahead", R"({"id": 4, "status": 1, "mode": 37, "doDate": "2026-12-19T12:40:00"})", {chat, hand}, {hand}},
      {"approved and assigned", R"({"id": 5, "status": 1, "mode": 38, "doDate": "2026-12-19T15:00:00", "assigneeUserId": 7, "assigneeName": "رضا"})",
       {change}, {change}},
      {"done", R"({"id": 6, "status": 2, "mode": 38, "doDate": "2026-12-19T09:00:00"})", {}, {}},
      {"rejected", R"({"id": 7, "status": 1, "ownerDecision": 3, "isCancel": true, "mode": 37, "doDate": "2026-12-19T15:00:00"})", {}, {}},
      {"cancelled", R"({"id": 8, "status": 1, "isCancel": true, "mode": 38, "doDate": "2026-12-19T15:00:00"})", {}, {}},
      {"completed", R"({"id": 9, "status": 1, "mode": 38, "doDate": "2026-12-19T09:00:00", "completedAt": "2026-12-19T10:00:00"})", {}, {}},
  };
  // Needed only to create the operator's repository below; the test waits for no request on it.
  HttpClient client{HttpClientConfig{}};
  for (const RolePanelDescriptor* d : rolePanels()) {
    RolePanelSession session(*d);
    for (const Case& c : cases) {
      SCOPED_TRACE(test::roleName(*d) + " " + c.name);
      RoleReserveCard* shown = card(session, reserveOf(*d, c.json));
      // The panel's chat flag picks the column, so a panel that gains or loses chat changes its
      // expected buttons here without a new case.
      EXPECT_EQ(shown->actionLabels(), d->chat ? c.online : c.offline);
      EXPECT_FALSE(shown->tappable()) << "no tap action given";
      delete shown;
    }
    // On the staff desk (an operator's repository) the card never offers the assignment.
    const auto operatorRepository = RoleRepository::create(*d, client, true);
    RoleReserveCard* desk = card(session, reserveOf(*d, R"({"id": 10, "status": 1, "ownerDecision": 1, "mode": 38, "doDate": "2026-12-19T15:00:00"})"),
                                 operatorRepository);
    // The reserve is waiting, like the second case above, where the assignment is offered. Its
    // absence here therefore comes from the operator's repository and not from the state.
    EXPECT_EQ(desk->actionLabels(), (QStringList{approve, reject}));
    delete desk;
  }
}

TEST_F(RoleReserveCardTest, ChipsMoneyAndHeaderPerRole) {
  HttpClient client{HttpClientConfig{}};
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    RolePanelSession session(*d);
    RoleReserveCard* plain = card(session, reserveOf(*d, R"({"id": 21, "status": 1, "mode": 38, "durationMinutes": 45, "doDate": "2026-12-19T15:00:00",
        "bookerMobile": "09121110001", "petName": "پاپی", "assigneeUserId": 7, "assigneeName": "رضا", "price": 300000, "onlineAmount": 300000})"));
    const QString place = d->pickupFlag ? QStringLiteral("در آرایشگاه") : d->modeOf(38)->chip;
    // Compares the whole list, so the order of the chips counts as well as their text. The minutes
    // are written in Persian digits, while the mobile number stays exactly as the server sent it.
    EXPECT_EQ(plain->chipTexts(), (QStringList{QStringLiteral("۴۵ دقیقه"), place, QStringLiteral("09121110001"), QStringLiteral("پاپی"), QStringLiteral("مسئول: رضا")}));
    EXPECT_EQ(plain->moneyLabels(), (QStringList{QStringLiteral("مبلغ کل (تومان)"), QStringLiteral("در بریول"), QStringLiteral("در مرکز شما")}));
    // 2026-12-19 is a Saturday and falls on 28 Azar 1405, so this checks both the weekday and the
    // calendar conversion.
    EXPECT_EQ(plain->headerSubtitle(), QStringLiteral("شنبه ۱۴۰۵/۰۹/۲۸"));
    EXPECT_EQ(plain->findChild<AppText*>(QStringLiteral("roleReserveCode"))->text(), QStringLiteral("رزرو #21"));
    // Narrow: the chips wrap to more lines instead of squeezing.
    auto* chips = plain->findChild<AppFlow*>(QStringLiteral("roleReserveChips"));
    ASSERT_NE(chips, nullptr);
    // Compares two widths instead of exact heights, which keeps the check independent of the font
    // on the machine that runs it.
    EXPECT_GT(chips->heightForWidth(260), chips->heightForWidth(1200));
    delete plain;

    // A price of 0 leaves out the whole money row instead of showing zeros. With no duration, pet,
    // mobile or assignee in the literal, the place is the only chip left.
    RoleReserveCard* free = card(session, reserveOf(*d, R"({"id": 22, "status": 1, "mode": 39, "isHomeService": true, "doDate": "2026-12-19T15:00:00", "price": 0})"));
    EXPECT_TRUE(free->moneyLabels().isEmpty());
    EXPECT_EQ(free->chipTexts(), QStringList{d->pickupFlag ? QStringLiteral("در محل شما (سرویس در منزل)") : d->modeOf(39)->chip});
    delete free;
  }
  // A trainer's boarding: stay days in place of the minutes, the stay in the subtitle.
  RolePanelSession coach(coachPanel());
  // Three days at 100000 make the price of 300000, and 19 to 22 December gives the same three
  // days. The literal also carries 90 minutes, to show that a stay with a daily price suppresses
  // the minutes chip.
  RoleReserveCard* stay = card(coach, reserveOf(coachPanel(), R"({"id": 23, "status": 1, "mode": 38, "durationMinutes": 90, "dailyPrice": 100000, "stayDays": 3,
      "doDate": "2026-12-19T10:00:00", "endDate": "2026-12-22T10:00:00", "price": 300000})"));
  EXPECT_EQ(stay->chipTexts().first(), QStringLiteral("۳ روز اقامت"));
  EXPECT_FALSE(stay->chipTexts().contains(QStringLiteral("۹۰ دقیقه")));
  EXPECT_EQ(stay->headerSubtitle(), QStringLiteral("پانسیون آموزشی · ۱۴۰۵/۰۹/۲۸ ← ۱۴۰۵/۱۰/۰۱ (۳ روز)"));
  delete stay;
  // With zero stay days neither a day count nor the 90 minutes may appear, so only the place chip
  // remains, and the subtitle drops its bracketed day count.
  RoleReserveCard* noDays = card(coach, reserveOf(coachPanel(), R"({"id": 24, "status": 1, "mode": 38, "durationMinutes": 90, "dailyPrice": 100000, "stayDays": 0,
      "doDate": "2026-12-19T10:00:00", "endDate": "2026-12-19T18:00:00"})"));
  EXPECT_EQ(noDays->chipTexts(), QStringList{coachPanel().modeOf(38)->chip});
  EXPECT_FALSE(noDays->headerSubtitle().contains(QLatin1Char('(')));
  delete noDays;
}

TEST_F(RoleReserveCardTest, DeadlineCountdownTonesAndTheGroomersHint) {
  // The deadline is 12:15, so at 12:00 there are exactly 15 minutes left. That puts the first
  // check right on the edge of the danger tone.
  const char* online = R"({"id": 31, "status": 1, "ownerDecision": 1, "mode": 37, "doDate": "2026-12-19T13:00:00", "ownerApprovalDeadline": "2026-12-19T12:15:00"})";
  for (const RolePanelDescriptor* d : {&clinicPanel(), &coachPanel()}) {
    SCOPED_TRACE(test::roleName(*d));
    // The previous round left the clock at 12:20:01, past the deadline, so each round sets it back
    // before it builds a card.
    clock_.setNow(tehran(2026, 12, 19, 12, 0));
    RolePanelSession session(*d);
    RoleReserveCard* shown = card(session, reserveOf(*d, online));
    RoleDeadlineNotice* notice = shown->notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->urgent());
    EXPECT_EQ(notice->title(), QStringLiteral("مشاوره‌ی آنلاین؛ سریع پاسخ دهید"));
    EXPECT_EQ(notice->countdown(), QStringLiteral("۱۵:۰۰"));
    EXPECT_FALSE(notice->danger());
    // At 15:00 left the notice is calm and one second later, at 14:59, it is in danger: the tone
    // changes below fifteen minutes, not at fifteen.
    clock_.advance(std::chrono::seconds(1));
    EXPECT_EQ(notice->countdown(), QStringLiteral("۱۴:۵۹"));
    EXPECT_TRUE(notice->danger());
    // The clock is now 12:20:01, five minutes past the deadline. The countdown must stop at zero
    // and not run into negative time.
    clock_.advance(std::chrono::minutes(20));
    EXPECT_TRUE(notice->expired());
    EXPECT_EQ(notice->countdown(), QStringLiteral("۰۰:۰۰"));
    EXPECT_EQ(notice->message(), QStringLiteral("مهلت تمام شد؛ رزرو لغو و پول مشتری برمی‌گردد."));
    // The buttons follow the reserve's loaded state and not the clock, so an expired notice does
    // not remove them. The page test with a reserve that is no longer waiting covers what happens
    // when such a button is pressed.
    EXPECT_EQ(shown->actionLabels().mid(0, 2), (QStringList{QStringLiteral("تأیید رزرو"), QStringLiteral("رد")})) << "still decidable until reloaded";
    delete shown;
    // A timer left running would fire into a notice that no longer exists, so the count must be
    // back at zero right after the delete.
    EXPECT_EQ(clock_.activeTimers(), 0) << "the ticking ends with its card";
  }
  clock_.setNow(tehran(2026, 12, 19, 12, 0));
  RolePanelSession groomer(groomerPanel());
  RoleReserveCard* hinted = card(groomer, reserveOf(groomerPanel(), online));
  ASSERT_NE(hinted->notice(), nullptr);
  EXPECT_EQ(hinted->notice()->message(), QStringLiteral("تا ۱۵ دقیقه دیگر فرصت پاسخ دارید؛ بعد از آن رزرو لغو و پول مشتری برمی‌گردد."));
  EXPECT_EQ(clock_.activeTimers(), 0) << "a static hint";
  delete hinted;
  // Built after the deadline: it says the time is up rather than "less than a minute".
  clock_.setNow(tehran(2026, 12, 19, 12, 30));
  // The clock reads 12:30, a quarter of an hour past the deadline. The groomer's hint runs no
  // timer, so the test builds a new card at the later time instead of advancing the clock under
  // the old one.
  RoleReserveCard* late = card(groomer, reserveOf(groomerPanel(), online));
  EXPECT_TRUE(late->notice()->expired());
  EXPECT_EQ(late->notice()->message(), QStringLiteral("مهلت پاسخ تمام شد؛ رزرو لغو و پول مشتری برمی‌گردد."));
  delete late;
  // Nothing to count down: no notice.
  RoleReserveCard* approved = card(groomer, reserveOf(groomerPanel(), R"({"id": 32, "status": 1, "doDate": "2026-12-19T13:00:00"})"));
  EXPECT_EQ(approved->notice(), nullptr);
  delete approved;
}

// --- over the stand-in: the page, its flows and faults ---------------------------------------

class RoleReservesPageTest : public test::DioClientFixture {
 protected:
  // The base fixture goes first because http(), which the inbox needs, comes from it. The overlay
  // host is attached to the window and so has to follow it.
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    // Tall enough that every card of a filtered seed list is laid out.
    window_->resize(1280, 3000);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    window_->show();
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
  }
  // Clearing page_ only drops the pointer; a page still alive belongs to the window and goes with
  // it. Requests are left to finish first, then the host goes before the window it was built on.
  // The session goes last, because the page holds a reference to it.
  void TearDown() override {
    page_.clear();
    pages_.clear();
    int quiet = 0;
    // Asks for five idle polls in a row, because one idle moment may fall between two requests of
    // the same flow. Any activity sets the count back to zero. The result is not checked, so a
    // wait that runs out does not fail the test.
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    acting_.exit();
    host_.reset();
    window_.reset();
    session_.reset();
  }

  // Brings the page to its first loaded list: sign in, thin out the rows, load the session, clear
  // the log, build the page and wait. Pass signIn as false when the test has already signed in, or
  // that user would be replaced. The ASSERTs end only this helper, so after a failure here the
  // calling test still goes on.
  void start(const RolePanelDescriptor& d, std::optional<qint64> open = std::nullopt, bool signIn = true) {
    if (signIn) signInAs(account(d));
    // The trainer's 110 paging rows (read by the repository's paging tests) would put the cards
    // these tests press below the first screen of the lazy grid.
    const QString table = seedsOf(d).table;
    for (const QJsonObject& row : backend().store().where(table, [](const QJsonObject& r) { return r.value("reserveCode").toString().startsWith(QLatin1String("R-65")); }))
      backend().store().remove(table, be::Store::idOf(row));
    session_ = std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
    runTask(session_->load());
    ASSERT_TRUE(session_->profile()) << session_->error().value_or(QString()).toStdString();
    // Forgets the requests made by signing in and by loading the session, so the counts in the
    // tests start with the page's own reads.
    backend().clearRequestLog();
    RoleReservesPageDeps deps;
    deps.http = &http();
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.inbox = inbox_.get();
    deps.consultations = false;
    // Only records the id, so a test can check which reserve the page opened and how often,
    // without a second screen.
    deps.openReserve = [this](QWidget*, RoleReserve r) -> QCoro::Task<bool> {
      opened_.append(r.id);
      co_return false;
    };
    // The window owns the page, and page_ turns null when a test deletes it. A test that calls
    // start() again must delete the page first, since start() replaces the session that the old
    // page still refers to.
    page_ = new RoleReservesPage(*session_, *session_->profile(), open, deps, window_.get());
    page_->resize(window_->size());
    page_->show();
    pages_.append(page_);
    // The list is an empty optional until a load has succeeded, so this separates "not loaded yet"
    // from "loaded with no reserves".
    ASSERT_TRUE(waitUntil([&] { return page_->model().reserves().has_value(); }));
  }
  // The grid keeps the cards it hid for reuse: only a card on the list counts.
  RoleReserveCard* cardOf(qint64 id) const {
    // Tests isHidden() and not isVisible(): a card counts as shown unless it was itself hidden,
    // even when one of its parents is not on screen.
    for (RoleReserveCard* card : page_->findChildren<RoleReserveCard*>(QStringLiteral("roleReserveCard_%1").arg(id)))
      if (!card->isHidden()) return card;
    return nullptr;
  }
  // The card once the grid has laid it out.
  RoleReserveCard* shownCard(qint64 id) const {
    // The wait's result is ignored on purpose of the return value: a card that never appears comes
    // back as null. Look the card up again after a reload or a filter change, as the grid may have
    // replaced the widget.
    waitUntil([&] { return cardOf(id) != nullptr; });
    return cardOf(id);
  }
  QStringList toasts() const { return test::toastTexts(*host_); }
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const { return test::requestsTo(backend(), method, path); }
  QJsonObject stored(const QString& table, qint64 id) const { return test::storedRow(backend(), table, id); }
  // The dialog opens only after the flow has reached it, so this waits for a layer before
  // answering. The value depends on the dialog: true confirms an approval, a string is the reason
  // for a rejection, and a number is an option in the staff picker. False means that no layer came
  // or that the host did not take the answer.
  bool answerTop(const QVariant& value) {
    if (!waitUntil([&] { return host_->layerCount() > 0; })) return false;
    return host_->answer(value);
  }
  // Asks the page's record of running decisions and not the card, which may be filtered away or
  // rebuilt meanwhile. A reserve is already busy while its dialog is open, so calling this after
  // answerTop() waits for the whole write.
  bool settled(qint64 id) {
    return waitUntil([&] { return !page_->runs().busy(id); }, std::chrono::seconds(20));
  }

  test::ManualClock clock_{tehran(2026, 12, 19, 12, 0)};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  std::unique_ptr<RolePanelSession> session_;
  QPointer<RoleReservesPage> page_;
  QList<QPointer<RoleReservesPage>> pages_;
  QList<qint64> opened_;
};

TEST_F(RoleReservesPageTest, FirstLoadChoosesWaitingAndCountsEveryChip) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    backend().reset();
    start(*d);
    const RoleReservesModel& model = page_->model();
    EXPECT_EQ(model.filter(), RoleReserveFilter::waiting);
    // The badge in the session and the page's list must agree after the first load, although the
    // session had counted for itself before.
    EXPECT_EQ(session_->pendingCount(), pendingCountOf(*model.reserves()));
    const RoleReserveLists& lists = page_->lists();
    for (int i = 0; i < lists.filters.size(); ++i) {
      // The chips' object names end in the filter's integer value, so reordering that enum renames
      // them consistently on both sides.
      auto* chip = page_->findChild<AppChoiceChip*>(QStringLiteral("roleReservesChip_%1").arg(int(lists.filters[i])));
      ASSERT_NE(chip, nullptr);
      EXPECT_EQ(chip->countText(), faNumber(lists.counts[i]));
      EXPECT_EQ(chip->isSelected(), lists.filters[i] == RoleReserveFilter::waiting);
    }
    // The urgent section holds the online ones waiting; the grid does not repeat them.
    for (const RoleReserve& r : lists.urgent) EXPECT_FALSE(std::any_of(lists.listed.begin(), lists.listed.end(), [&](const RoleReserve& x) { return x.id == r.id; }));
    // Relies on the seeds: each panel with online consultation has an online reserve waiting at
    // the clock's time, and the other panels have none.
    EXPECT_EQ(!lists.urgent.isEmpty(), d->onlineConsultation);
    // The user's filter survives a reload.
    const_cast<RoleReservesModel&>(model).setFilter(RoleReserveFilter::done);
    // Choosing the waiting filter belongs to the first load alone. If a reload chose again, an
    // inbox update would throw users out of the list they are reading.
    runTask(page_->model().load());
    EXPECT_EQ(page_->model().filter(), RoleReserveFilter::done);
    for (const RoleReserve& r : page_->lists().listed) EXPECT_EQ(r.state(), RoleReserveState::done);
    delete page_;
  }
}

TEST_F(RoleReservesPageTest, ApproveAndRejectSendOnceAndTheBadgeFollows) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    backend().reset();
    // The overlay host lives through all the rounds, so an old toast would otherwise satisfy the
    // check on the last one.
    host_->toasts.clear();
    start(*d);
    const Seeds seeds = seedsOf(*d);
    const int before = session_->pendingCount();
    RoleReserveCard* card = shownCard(seeds.waiting);
    ASSERT_NE(card, nullptr);
    card->approve();
    ASSERT_TRUE(answerTop(true));
    // The list is filtered while the approval runs: the card goes, the flow stays the page's.
    page_->model().setFilter(RoleReserveFilter::closed);
    // The closed filter excludes the reserve whether it is still waiting or already approved, so
    // the card that started the approval is gone before the answer arrives.
    EXPECT_EQ(cardOf(seeds.waiting), nullptr);
    ASSERT_TRUE(settled(seeds.waiting));
    // The end of the flow and the new count are separate events, so the badge gets a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return session_->pendingCount() == before - 1; }));
    EXPECT_EQ(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Approve")).size(), 1);
    EXPECT_EQ(toasts().last(), QStringLiteral("رزرو تأیید شد."));
    // In these tests the stored ownerDecision is 1 while waiting, 0 once approved, 3 once rejected
    // and 4 when the answer time ran out.
    EXPECT_EQ(stored(seeds.table, seeds.waiting).value("ownerDecision").toInt(), 0);

    // Reject another waiting one with a reason.
    page_->model().setFilter(RoleReserveFilter::waiting);
    const qint64 other = seeds.other;
    // The stand-in finds a reserve's owner by its provider.
    backend().store().update(seeds.table, other, {{"providerId", stored(seeds.table, seeds.waiting).value("providerId")}});
    ASSERT_NE(shownCard(other), nullptr);
    shownCard(other)->reject();
    ASSERT_TRUE(answerTop(QStringLiteral("ظرفیت نداریم")));
    ASSERT_TRUE(settled(other));
    EXPECT_EQ(toasts().last(), QStringLiteral("رزرو رد شد و مبلغ به مشتری برگشت."));
    const QList<be::LoggedRequest> rejects = requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Reject"));
    ASSERT_EQ(rejects.size(), 1);
    EXPECT_EQ(rejects.first().json().toObject().value("reason").toString(), QStringLiteral("ظرفیت نداریم"));
    // Both decisions must be reflected: starting from 5 waiting, the approval would leave 4 and
    // this rejection 3.
    ASSERT_TRUE(waitUntil([&] { return session_->pendingCount() == before - 2; }));
    delete page_;
  }
}

TEST_F(RoleReservesPageTest, AReserveNoLongerWaitingIsNotDecidedButReloaded) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    backend().reset();
    host_->toasts.clear();
    start(*d);
    const Seeds seeds = seedsOf(*d);
    // The answer time ran out on the server while the card was shown.
    backend().store().update(seeds.table, seeds.waiting, {{"ownerDecision", 4}, {"isCancel", true}});
    // Taken after the page's first load, so any later read of the list shows as a higher count.
    const int listReads = requests("GET", rolePaths(*d).reserve).size();
    shownCard(seeds.waiting)->approve();
    ASSERT_TRUE(answerTop(true));
    ASSERT_TRUE(settled(seeds.waiting));
    EXPECT_EQ(toasts().last(), QStringLiteral("وضعیت این رزرو عوض شده است (مثلاً مهلت پاسخ تمام شد یا لغو شد)."));
    // The page still held the reserve as waiting, so the flow can only have learned the new state
    // by asking the server before it wrote. An approval sent on the stale state would show up
    // here.
    EXPECT_TRUE(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Approve")).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(*d).reserve).size() > listReads; })) << "the list is read again";
    // The reloaded list shows it closed, without actions.
    ASSERT_TRUE(waitUntil([&] { return cardOf(seeds.waiting) == nullptr; })) << "no longer waiting";
    page_->model().setFilter(RoleReserveFilter::closed);
    ASSERT_TRUE(waitUntil([&] { return cardOf(seeds.waiting) != nullptr; }));
    EXPECT_TRUE(cardOf(seeds.waiting)->actionLabels().isEmpty());
    delete page_;
  }
}

TEST_F(RoleReservesPageTest, AssignOffersActiveAcceptedMembersAndClears) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    backend().reset();
    host_->toasts.clear();
    start(*d);
    const Seeds seeds = seedsOf(*d);
    page_->model().setFilter(RoleReserveFilter::approved);
    RoleReserveCard* card = shownCard(seeds.approved);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->button(QStringLiteral("سپردن به پرسنل")), nullptr);
    card->assign();
    // One option: the member who is active and accepted (the others have not, or are off).
    ASSERT_TRUE(answerTop(0));
    // The answer 0 picked the first option of the list. The stored user id 1005 below proves that
    // this option was the accepted, active member.
    ASSERT_TRUE(settled(seeds.approved));
    EXPECT_EQ(toasts().last(), QStringLiteral("رزرو به پرسنل سپرده شد؛ به او اعلان می‌رسد."));
    EXPECT_EQ(stored(seeds.table, seeds.approved).value("assigneeUserId").toInt(), 1005);
    // Waits for the reloaded list. The changed label also shows that the card now knows its
    // assignee, and the card is looked up afresh because the old widget may be gone.
    ASSERT_TRUE(waitUntil([&] { return cardOf(seeds.approved) && cardOf(seeds.approved)->button(QStringLiteral("تغییر پرسنل مسئول")); }));

    shownCard(seeds.approved)->assign();
    ASSERT_TRUE(answerTop(-1));  // the picker's clear choice
    ASSERT_TRUE(settled(seeds.approved));
    EXPECT_EQ(toasts().last(), QStringLiteral("پرسنل از رزرو برداشته شد."));
    const QList<be::LoggedRequest> sent = requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Assign"));
    ASSERT_EQ(sent.size(), 2);
    // QJsonValue::isNull() is false for a missing key, so this proves that the field is sent with
    // an explicit null and not left out.
    EXPECT_TRUE(sent.last().json().toObject().value("assigneeUserId").isNull());
    // toInt() gives 0 for a null as well as for a stored zero, so either form counts as nobody
    // assigned.
    EXPECT_EQ(stored(seeds.table, seeds.approved).value("assigneeUserId").toInt(), 0);

    // Nobody active and accepted: a warning and no picker.
    const QString staff = d->root.mid(1) + QStringLiteral("_users");
    for (const QJsonObject& member : backend().store().where(staff, [](const QJsonObject&) { return true; }))
      backend().store().update(staff, be::Store::idOf(member), {{"active", false}});
    ASSERT_TRUE(waitUntil([&] { return cardOf(seeds.approved) != nullptr; }));
    // The host keeps a history of the layers it has shown. An unchanged size proves that no picker
    // opened, not even one that closed again at once.
    const int layers = host_->shown.size();
    shownCard(seeds.approved)->assign();
    ASSERT_TRUE(settled(seeds.approved));
    EXPECT_EQ(toasts().last(), QStringLiteral("پرسنل فعالی در تیم شما نیست؛ اول از بخش «پرسنل» دعوت کنید."));
    EXPECT_EQ(host_->shown.size(), layers);
    EXPECT_EQ(requests("PUT", rolePaths(*d).reserve + QStringLiteral("/Assign")).size(), 2);
    delete page_;
  }
}

// Every write under every fault: it reaches the server at most once, the toast says what the
// server holds, and the list is read again.
TEST_F(RoleReservesPageTest, DecisionsAndAssignmentUnderWriteFaults) {
  enum class Write { approve, reject, assign };
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const Write write : {Write::approve, Write::reject, Write::assign}) {
      for (const test::WriteFault fault : test::kWriteFaults) {
        SCOPED_TRACE(test::roleName(*d) + " write " + std::to_string(int(write)) + " fault " + std::to_string(int(fault)));
        backend().reset();
        host_->toasts.clear();
        const Seeds seeds = seedsOf(*d);
        start(*d);
        // The assignment acts on an approved reserve and the two decisions on a waiting one, so
        // the filter has to match for the card to be on the list.
        page_->model().setFilter(write == Write::assign ? RoleReserveFilter::approved : RoleReserveFilter::waiting);
        const qint64 id = write == Write::assign ? seeds.approved : seeds.waiting;
        const QString path = rolePaths(*d).reserve + (write == Write::approve ? QStringLiteral("/Approve") : write == Write::reject ? QStringLiteral("/Reject") : QStringLiteral("/Assign"));
        // Added after start() and bound to PUT on this one path, so the sign-in and the first load
        // run undisturbed.
        test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
        const int listReads = requests("GET", rolePaths(*d).reserve).size();
        RoleReserveCard* card = shownCard(id);
        ASSERT_NE(card, nullptr);
        if (write == Write::approve) {
          card->approve();
          ASSERT_TRUE(answerTop(true));
        } else if (write == Write::reject) {
          card->reject();
          ASSERT_TRUE(answerTop(QStringLiteral("ظرفیت نداریم")));
        } else {
          card->assign();
          ASSERT_TRUE(answerTop(0));
        }
        ASSERT_TRUE(settled(id));
        const QJsonObject row = stored(seeds.table, id);
        const bool held = write == Write::approve  ? row.value("ownerDecision").toInt() == 0
                          : write == Write::reject ? row.value("ownerDecision").toInt() == 3
                                                   : row.value("assigneeUserId").toInt() == 1005;
        // StoredThenLost keeps the write and loses only its answer, and Renewal ends with the
        // write stored. Under every other fault the row must stay as it was.
        const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
        EXPECT_EQ(held, shouldHold);
        const QString success = write == Write::approve  ? QStringLiteral("رزرو تأیید شد.")
                                : write == Write::reject ? QStringLiteral("رزرو رد شد و مبلغ به مشتری برگشت.")
                                                         : QStringLiteral("رزرو به پرسنل سپرده شد؛ به او اعلان می‌رسد.");
        ASSERT_FALSE(toasts().isEmpty());
        // Checked in both directions: a stored write must report success even though its answer
        // was lost, and a write that was not stored must never claim it.
        EXPECT_EQ(toasts().last() == success, shouldHold) << toasts().last().toStdString();
        if (fault == test::WriteFault::ActingForbidden) {
          EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
        }
        // Renewal logs two requests, the first attempt and its repeat. Every other fault allows
        // exactly one, so a write with an unknown outcome is not simply sent again.
        const int served = fault == test::WriteFault::Renewal ? 2 : 1;
        EXPECT_EQ(requests("PUT", path).size(), served);
        ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(*d).reserve).size() > listReads; })) << "the list is read again";
        delete page_;
      }
    }
  }
}

TEST_F(RoleReservesPageTest, OpenOnceAndInboxReloadsAfterItsDebounceUntilClosed) {
  const RolePanelDescriptor& d = clinicPanel();
  start(d, seedsOf(d).waiting);
  ASSERT_TRUE(waitUntil([&] { return opened_.size() == 1; }));
  EXPECT_EQ(opened_.first(), seedsOf(d).waiting);
  runTask(inbox_->refresh());  // the first page publishes nothing

  // A reserve added with its notification shows after the inbox brings it and the debounce ends.
  const test::HttpResult added = sendJson("POST", api(QStringLiteral("/__control/role/reserve")), QJsonObject{{"kind", "clinic"}});
  ASSERT_EQ(added.status, 200);
  const qint64 newId = added.json().value("data").toObject().value("id").toInteger();
  const int reads = requests("GET", rolePaths(d).reserve).size();
  runTask(inbox_->refresh());
  // The delay runs on the manual clock: after 399 ms nothing may be read, and the one millisecond
  // that follows completes the 400 ms and starts the reload.
  clock_.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(requests("GET", rolePaths(d).reserve).size(), reads);
  clock_.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] {
    const auto& list = page_->model().reserves();
    return std::any_of(list->begin(), list->end(), [&](const RoleReserve& r) { return r.id == newId; });
  }));
  EXPECT_EQ(opened_.size(), 1) << "a later load opens nothing again";

  // After the page: no reload.
  delete page_;
  const int after = requests("GET", rolePaths(d).reserve).size();
  sendJson("POST", api(QStringLiteral("/__control/role/reserve")), QJsonObject{{"kind", "clinic"}, {"reserveCode", "NEW-2"}});
  runTask(inbox_->refresh());
  // Two seconds are well past the 400 ms delay, so a subscription that outlived the page would
  // have started its reload by now. The short real wait after it lets such a request reach the
  // log.
  clock_.advance(std::chrono::seconds(2));
  QTest::qWait(50);
  EXPECT_EQ(requests("GET", rolePaths(d).reserve).size(), after);
}

// Only the newest load applies: a slow answer begun before an approval does not bring the
// reserve back as waiting, nor the old badge.
TEST_F(RoleReservesPageTest, ASlowOlderLoadIsDropped) {
  const RolePanelDescriptor& d = clinicPanel();
  start(d);
  const Seeds seeds = seedsOf(d);
  const int before = session_->pendingCount();
  // The delay applies to one request and is then used up, so the first reload is slow and the
  // second is not. The second therefore finishes first, which is the order this test needs.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).reserve, .delayMs = 1500});
  page_->reload();  // slow: it will answer with the reserve still waiting
  ASSERT_TRUE(waitUntil([&] { return requests("GET", rolePaths(d).reserve).size() >= 1; }));
  backend().store().update(seeds.table, seeds.waiting, {{"ownerDecision", 0}});
  page_->reload();  // fast: the approval shows
  ASSERT_TRUE(waitUntil([&] { return session_->pendingCount() == before - 1; }));
  // Waits in real time for longer than the 1500 ms delay. Without it the checks below would pass
  // before the old answer had even come back.
  QTest::qWait(1800);
  EXPECT_EQ(session_->pendingCount(), before - 1);
  const auto& list = *page_->model().reserves();
  const auto it = std::find_if(list.begin(), list.end(), [&](const RoleReserve& r) { return r.id == seeds.waiting; });
  ASSERT_NE(it, list.end());
  EXPECT_EQ(it->state(), RoleReserveState::approved);

  // The session's own recount begun before the page's newer count is dropped too.
  backend().store().update(seeds.table, seeds.waiting, {{"ownerDecision", 1}});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = rolePaths(d).reserve, .delayMs = 800});
  session_->refreshPending();
  backend().store().update(seeds.table, seeds.waiting, {{"ownerDecision", 0}});
  page_->reload();
  // Longer than the 800 ms delay of the recount, so its late answer has arrived before the badge
  // is checked.
  QTest::qWait(1200);
  EXPECT_EQ(session_->pendingCount(), before - 1);
}

// The admin acting for the clinic's owner: a 403 while acting is told as it is, sent once.
TEST_F(RoleReservesPageTest, AnAdminActingIsToldWhenTheServerRefuses) {
  // Signing in and entering the acting mode both come before start(), because the session loads
  // there as the acted-for provider. Hence start() is told not to sign in, which would replace the
  // admin with the clinic's own account.
  signInAs(QStringLiteral("admin"));
  acting_.enter(ProviderMembership::fromJson(test::json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
      "permissions": ["Clinic.Reserve.View", "Clinic.Reserve.Manage"], "centers": [{"scope": "Clinic", "id": 1}]})")));
  start(clinicPanel(), std::nullopt, false);
  const Seeds seeds = seedsOf(clinicPanel());
  const QString path = rolePaths(clinicPanel()).reserve + QStringLiteral("/Approve");
  test::addWriteFault(backend(), test::WriteFault::ActingForbidden, QStringLiteral("PUT"), path);
  const int listReads = requests("GET", rolePaths(clinicPanel()).reserve).size();
  shownCard(seeds.waiting)->approve();
  ASSERT_TRUE(answerTop(true));
  ASSERT_TRUE(settled(seeds.waiting));
  EXPECT_EQ(toasts().last(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
  const QList<be::LoggedRequest> sent = requests("PUT", path);
  ASSERT_EQ(sent.size(), 1);
  // The header carries the providerId 201 of the membership, not its providerUserId 9001.
  EXPECT_EQ(sent.first().header("X-Provider-Id"), QByteArray("201"));
  // Still 1, so the refused approval left the reserve waiting on the server.
  EXPECT_EQ(stored(seeds.table, seeds.waiting).value("ownerDecision").toInt(), 1);
  EXPECT_TRUE(waitUntil([&] { return requests("GET", rolePaths(clinicPanel()).reserve).size() > listReads; }));
}

// Over 200 reserves the grid holds a screenful of cards and builds them again as it recycles
// them: a card built again for a reserve whose approval runs shows it busy, and the approval
// ends once.
TEST_F(RoleReservesPageTest, ARecycledCardShowsTheRunningDecision) {
  signInAs(QStringLiteral("coach"));
  // The days run from 1 to 28 and start over: i = 27 gives 2027-01-28 and i = 28 gives 2027-01-01
  // again. Every date is therefore valid, and the two-digit padding keeps it in ISO form.
  for (int i = 0; i < 210; ++i)
    backend().store().insert(QStringLiteral("coach_reserves"),
                             QJsonObject{{"id", 30000 + i}, {"coachId", 1}, {"providerId", 202}, {"status", 1}, {"ownerDecision", 1}, {"mode", 38},
                                         {"doDate", QStringLiteral("2027-01-%1T10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
  // Replaces the fixture's height of 3000 before start() sizes the page by the window, so that
  // only a small part of the cards fits on screen.
  window_->resize(1280, 720);
  start(coachPanel(), std::nullopt, false);
  page_->resize(1280, 720);
  auto* grid = page_->findChild<AppCardGrid*>(QStringLiteral("roleReservesGrid"));
  ASSERT_NE(grid, nullptr);
  // Guards the premise: with a short list the limit on the number of card widgets further down
  // would prove nothing.
  ASSERT_GT(grid->count(), 200);
  const qint64 id = page_->lists().listed.first().id;
  // A QPointer, because the grid may destroy this card during the reload. It then turns null
  // instead of dangling.
  QPointer<RoleReserveCard> before = shownCard(id);
  before->approve();
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() > 0; }));
  // The grid builds its cards on screen again (as it does for rows it recycles).
  grid->reload();
  // Finds a card for the same reserve that is not the first widget. If the old card was destroyed,
  // before is null and any match counts; if the grid kept it, it is skipped.
  const auto visibleCard = [&]() -> RoleReserveCard* {
    for (RoleReserveCard* c : page_->findChildren<RoleReserveCard*>(QStringLiteral("roleReserveCard_%1").arg(id)))
      if (c != before) return c;
    return nullptr;
  };
  EXPECT_LT(grid->cardViewCount(), 40) << "a screenful of widgets for over 200 cards";
  ASSERT_TRUE(waitUntil([&] { return visibleCard() != nullptr; })) << "built again";
  // The new card never had approve() called on it, so it can know of the running decision only
  // from state kept outside the old card.
  EXPECT_TRUE(visibleCard()->busy());
  EXPECT_TRUE(visibleCard()->button(QStringLiteral("تأیید رزرو"))->isLoading());
  // Answers the dialog that the replaced card opened. The flow has to continue without that card
  // and send its one request.
  host_->answer(true);
  ASSERT_TRUE(settled(id));
  EXPECT_EQ(requests("PUT", rolePaths(coachPanel()).reserve + QStringLiteral("/Approve")).size(), 1);
  EXPECT_EQ(toasts().last(), QStringLiteral("رزرو تأیید شد."));
}

TEST_F(RoleReservesPageTest, TheRouteRowGivesThePageTheReserveToOpen) {
  signInAs(QStringLiteral("clinic"));
  session_ = std::make_unique<RolePanelSession>(clinicPanel(), RoleSessionServices{&http(), tokens_.get(), &acting_});
  const ShellSpec shell = roleShellRoute(clinicPanel(), *session_, RoleRouteRows{});
  // Builds the page as the router would, from the location with its query. The result has no
  // parent, so the unique_ptr owns it, and it is null when the first branch has no such route.
  const auto pageAt = [&](const QString& location) -> std::unique_ptr<QWidget> {
    for (const RouteSpec& route : shell.branches.at(0))
      if (route.pattern == QStringLiteral("/clinic/reserves")) return std::unique_ptr<QWidget>(route.page(NavigationState(location)));
    return nullptr;
  };
  runTask(session_->load());
  const struct {
    const char* location;
    std::optional<qint64> open;
  } cases[] = {{"/clinic/reserves?open=12", 12}, {"/clinic/reserves?open=abc", std::nullopt}, {"/clinic/reserves", std::nullopt}};
  // A query value that is not a number has to behave like a missing one: "abc" and no query both
  // give no reserve to open, while "12" gives 12.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    std::unique_ptr<QWidget> shown = pageAt(QLatin1String(c.location));
    auto* gate = qobject_cast<RoleGate*>(shown.get());
    ASSERT_NE(gate, nullptr);
    auto* page = qobject_cast<RoleReservesPage*>(gate->body());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->openId(), c.open);
    // Lets the page's first load finish before the page is destroyed at the end of the round.
    waitUntil([&] { return page->model().reserves().has_value(); });
  }
}

// A picture that failed on one card is asked for again by the next one.
TEST_F(RoleReservesPageTest, AFailedPictureIsShownOnTheNextLoad) {
  start(clinicPanel());
  // The picture really exists in the file store. Only the fault below refuses it, once, so the
  // second request can succeed.
  backend().files().put(QStringLiteral("packages/role-card.png"), test::pngBytes(), "image/png");
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/StaticFile/packages/role-card.png"), .origin = be::Origin::File,
                                   .status = 404, .body = QByteArray()});
  const QString url = backend().fileUrl().toString() + QStringLiteral("/StaticFile/packages/role-card.png");
  RoleReserve r = reserveOf(clinicPanel(), R"({"id": 41, "status": 1, "doDate": "2026-12-19T15:00:00", "items": [{"serviceName": "معاینه"}]})");
  // Set after parsing because the address comes from the running backend. first() needs the one
  // item that the literal contains.
  r.items.first().imageUrl = url;
  // The venue's pictures are in, so no change of them rebuilds the thumbnail meanwhile.
  runTask(session_->ensureServiceImages());
  RoleReserveCardArgs args;
  args.session = session_.get();
  args.reserve = r;
  auto* first = new RoleReserveCard(args, window_.get());
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); })) << "the first card asked and was refused";
  // An empty fault list only shows that the request was refused on the server. This wait gives the
  // first card time to handle that answer.
  QTest::qWait(200);
  EXPECT_FALSE(first->thumb()->showsPicture());
  auto* next = new RoleReserveCard(args, window_.get());
  // Both cards use the same address, so a failure remembered for that address would keep this one
  // without its picture too.
  EXPECT_TRUE(waitUntil([&] { return next->thumb()->showsPicture(); }));
  delete first;
  delete next;
}

TEST_F(RoleReservesPageTest, FailedFirstLoadOffersRetryAndTodayViewShowsTheSummary) {
  const RolePanelDescriptor& d = groomerPanel();
  signInAs(account(d));
  // The session reads the reserves for its count while it loads, so it would use up a fault meant
  // for the page. It gets a failure of its own, which must not keep the profile from loading.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve, 502, QJsonObject{{"isSuccess", false}}));
  session_ = std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
  runTask(session_->load());
  // Clears whatever is left before adding a fresh rule, so that exactly one failure awaits the
  // page's first load.
  backend().clearFaults();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), rolePaths(d).reserve, 502, QJsonObject{{"isSuccess", false}}));
  RoleReservesPageDeps deps;
  deps.clock = &clock_;
  deps.timers = &clock_;
  deps.inbox = inbox_.get();
  deps.consultations = false;
  // Built by hand because start() insists on a successful first load. The service dependencies are
  // otherwise reduced to the clock, the timers and the inbox.
  page_ = new RoleReservesPage(*session_, *session_->profile(), std::nullopt, deps, window_.get());
  ASSERT_TRUE(waitUntil([&] { return page_->model().error().has_value(); }));
  auto* retry = page_->findChild<AppEmptyState*>(QStringLiteral("roleReservesError"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->findChild<AppButton*>()->label(), QStringLiteral("تلاش مجدد"));
  // The failure is used up by now, so this read succeeds and the page has to recover from its
  // error state.
  page_->reload();
  ASSERT_TRUE(waitUntil([&] { return page_->model().reserves().has_value(); }));
  page_->model().setToday(true);
  auto* summary = page_->findChild<RoleTodaySummary*>();
  ASSERT_NE(summary, nullptr);
  // The summary's total must match the page's own list for today, whatever number the seeds give.
  EXPECT_EQ(summary->data().total, int(page_->lists().today.size()));
  delete page_;
}

}  // namespace
}  // namespace brivel
