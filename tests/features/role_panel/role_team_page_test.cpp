// The team page over the stand-in back end, as tables over the three roles: the mobile
// normalisation, re-sending only to a declined member, one write per member, only the newest
// load, and every staff write under the network faults with what was typed kept.
#include "app/features/role_panel/presentation/role_team_page.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

#include "app/core/reserves/presentation/display/staff_pieces.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/role_panel/data/role_repository.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// 989121234567 and 9121234567 both come out as 09121234567, the first by losing its 98 and gaining
// a 0, the second by gaining the 0. 08121234567 has eleven digits but does not begin with 09;
// 0912123456 begins with 09 but has only ten.
TEST(RoleTeamMobile, NormalisedToElevenDigitsOrRefused) {
  const struct {
    const char* typed;
    const char* sent;  // empty: refused
  } cases[] = {
      {"09121234567", "09121234567"},   {"989121234567", "09121234567"}, {"00989121234567", "09121234567"},
      {"0912 123-4567", "09121234567"}, {"۰۹۱۲۱۲۳۴۵۶۷", "09121234567"}, {"9121234567", "09121234567"},
      {"0121234567", ""},               {"08121234567", ""},             {"", ""},
      {"0912123456", ""},
  };
  for (const auto& c : cases) {
    // fromUtf8 because one row is typed in Persian digits. A refusal is std::nullopt, which
    // value_or turns into the table's empty string.
    const std::optional<QString> mobile = roleInviteMobile(QString::fromUtf8(c.typed));
    EXPECT_EQ(mobile.value_or(QString()), QLatin1String(c.sent)) << c.typed;
  }
}

// Venue 1 of each role: its owner and its seeded members (accepted, unanswered, declined,
// accepted and off).
struct TeamCase {
  const RolePanelDescriptor* d;
  const char* owner;
  // Member ids count up from here in the order given above: for the clinic 8101 has accepted, 8102
  // has not answered and 8103 has declined.
  qint64 base;
};
const TeamCase kTeams[] = {{&clinicPanel(), "clinic", 8100}, {&coachPanel(), "coach", 8200}, {&groomerPanel(), "groomer", 8300}};

// Gives the page a real window and a recording overlay host on it, so tests can answer dialogs and
// read toasts in code. open() waits for the first load, after which staff() holds the team or
// error() the reason.
class RoleTeamPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    test::DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 1000);
    window_->show();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    window_.reset();
    host_.reset();
    test::DioClientFixture::TearDown();
  }
  RoleTeamPage* open(const TeamCase& t) {
    auto repository = RoleRepository::create(*t.d, http());
    RoleProfile profile = RoleProfile::fromJson(*t.d, test::json(R"({"id": 1, "name": "x"})"));
    auto* page = new RoleTeamPage(repository, profile, window_.get());
    page->resize(720, 1000);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return page->staff() || page->error(); }));
    return page;
  }
  // Returns a copy, which stays valid when a reload replaces the list. An unknown id marks the
  // test as failed and yields a default member, so the caller runs on instead of crashing.
  static RoleStaff member(RoleTeamPage* page, qint64 id) {
    for (const RoleStaff& s : *page->staff())
      if (s.id == id) return s;
    ADD_FAILURE() << "no member " << id;
    return {};
  }
  QString lastToast() const {
    // qobject_cast gives null for a null pointer as well as for an object of another class, and
    // both read as an empty message.
    auto* toast = host_->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  int arrivals(const char* method, const QString& path) const {
    int n = 0;
    // Adds each match as 0 or 1. The whole path is compared, so a PUT to the staff path plus
    // "/Active" does not count for the staff path itself.
    for (const auto& entry : backend().requestLog()) n += entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(RoleTeamPageTest, MembersInEveryStateAndResendOnlyWhenDeclined) {
  for (const TeamCase& t : kTeams) {
    backend().reset();
    signInAs(QLatin1String(t.owner));
    RoleTeamPage* page = open(t);
    ASSERT_TRUE(page->staff()) << test::roleName(*t.d);
    EXPECT_EQ(page->staff()->size(), 4);
    for (qint64 id : {t.base + 1, t.base + 2, t.base + 3}) {
      const QString name = QStringLiteral("staff:") + QString::number(id);
      ASSERT_TRUE(waitUntil([&] { return page->findChild<StaffCard*>(name) != nullptr; })) << id;
      auto* card = page->findChild<StaffCard*>(name);
      // userAccept is an optional bool with three states: true, false and no answer yet. Comparing
      // with false is true only for a held false, so the unanswered member, 8102 at the clinic,
      // does not count as declined.
      const bool declined = member(page, id).userAccept == false;
      EXPECT_EQ(declined, id == t.base + 3);
      EXPECT_EQ(bool(card->findChild<AppButton*>(QStringLiteral("staffReinvite"))), declined) << id;
    }
    // Re-sending to the declined member is one POST with its mobile and roles.
    runTask(page->reinvite(member(page, t.base + 3)));
    EXPECT_EQ(arrivals("POST", rolePaths(*t.d).staff), 1);
    EXPECT_EQ(lastToast(), QStringLiteral("دعوت دوباره ارسال شد."));
    EXPECT_FALSE(member(page, t.base + 3).userAccept.has_value()) << "waiting for an answer again";
    delete page;
  }
  // Nobody on the team yet: the empty view under the invite button.
  backend().reset();
  signInAs(QStringLiteral("clinic"));
  auto repository = RoleRepository::create(clinicPanel(), http());
  // Built by hand because open() fixes the venue to 1, and venue 2 is the one whose team is empty.
  // staff() then holds an empty list, which is not the same as holding none.
  auto* page = new RoleTeamPage(repository, RoleProfile::fromJson(clinicPanel(), test::json(R"({"id": 2, "name": "x"})")), window_.get());
  ASSERT_TRUE(waitUntil([page] { return page->staff().has_value(); }));
  EXPECT_TRUE(page->findChild<AppEmptyState*>(QStringLiteral("teamEmpty")));
  EXPECT_TRUE(page->findChild<AppButton*>(QStringLiteral("teamInvite")));
  delete page;
}

TEST_F(RoleTeamPageTest, OneWritePerMemberAndOnlyTheNewestLoad) {
  for (const TeamCase& t : kTeams) {
    backend().reset();
    signInAs(QLatin1String(t.owner));
    RoleTeamPage* page = open(t);
    const QString active = rolePaths(*t.d).staff + "/Active";
    backend().addFault(be::FaultRule{.method = "PUT", .path = active, .delayMs = 300, .afterServe = true});
    const RoleStaff first = member(page, t.base + 1);
    QCoro::Task<void> switching = page->setActive(first, false);
    EXPECT_TRUE(page->isBusy(first.id));
    const QString name = QStringLiteral("staff:") + QString::number(first.id);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<StaffCard*>(name) != nullptr; }));
    EXPECT_FALSE(page->findChild<StaffCard*>(name)->isEnabled()) << "its card waits";
    runTask(page->setActive(first, true));  // a second press while the first runs sends nothing
    runTask(std::move(switching));
    EXPECT_EQ(arrivals("PUT", active), 1) << test::roleName(*t.d);
    // False is what the first press asked for; the second, which asked for true, was turned away
    // rather than queued.
    EXPECT_FALSE(member(page, first.id).active);

    // A slow read begun before a write does not bring back what the write changed.
    backend().addFault(be::FaultRule{.method = "GET", .path = rolePaths(*t.d).staff, .delayMs = 600});
    QCoro::Task<void> slow = page->load();
    // Lets the slow read reach the back end and take the 600 ms rule, so that the reload following
    // the switch is the quick one and finishes first.
    QTest::qWait(50);
    runTask(page->setActive(member(page, first.id), true));
    runTask(std::move(slow));
    EXPECT_TRUE(member(page, first.id).active) << test::roleName(*t.d);
    delete page;
  }
}

TEST_F(RoleTeamPageTest, TheInviteDialogKeepsWhatWasTypedUntilItsWriteSucceeds) {
  const TeamCase& t = kTeams[1];
  signInAs(QLatin1String(t.owner));
  RoleTeamPage* page = open(t);
  // invite() opens the dialog before it returns its task, and that task ends when a successful
  // submit closes the dialog.
  QCoro::Task<void> inviting = page->invite();
  ASSERT_EQ(host_->layerCount(), 1);
  QWidget* dialog = host_->topContent();
  auto* field = dialog->findChild<AppTextField*>(QStringLiteral("teamInviteMobile"));
  auto* submit = dialog->findChild<AppButton*>(QStringLiteral("teamInviteSubmit"));
  ASSERT_TRUE(field && submit);
  // Refused in the dialog itself; the count of two POSTs at the end shows that nothing was sent
  // for it.
  field->setText(QStringLiteral("0812"));
  Q_EMIT submit->pressed();
  EXPECT_EQ(field->errorText(), RoleTeamPage::kBadMobile);
  EXPECT_EQ(host_->layerCount(), 1);

  // A refused write leaves the dialog open with the number; the next one closes it.
  field->setText(QStringLiteral("۰۹۱۲ ۹۹۹ ۸۸۷۷"));
  const QString staff = rolePaths(*t.d).staff;
  // Serves here just as a refused write; nobody is acting for a provider in this test. The rule is
  // used up by one request, so the second press goes through.
  test::addWriteFault(backend(), test::WriteFault::ActingForbidden, "POST", staff);
  Q_EMIT submit->pressed();
  ASSERT_TRUE(waitUntil([&] { return !submit->isLoading(); }));
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_EQ(field->text(), QStringLiteral("0912 999 8877")) << "the phone field keeps Latin digits";
  Q_EMIT submit->pressed();
  runTask(std::move(inviting));
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_EQ(lastToast(), QStringLiteral("دعوت ارسال شد."));
  const auto sent = backend().requestLog();
  int posts = 0;
  for (const auto& entry : sent)
    if (entry.method == "POST" && entry.path == staff) {
      ++posts;
      EXPECT_FALSE(QJsonDocument::fromJson(entry.body).object().contains("expertiseIds")) << "no roles chosen, no list";
      EXPECT_EQ(QJsonDocument::fromJson(entry.body).object().value("mobile"), QJsonValue("09129998877"));
    }
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(member(page, page->staff()->last().id).mobile, "09129998877");
  delete page;
}

// Every staff write under the faults: one arrival (two with the renewal), the team shown as the
// server holds it, the toast telling the truth.
TEST_F(RoleTeamPageTest, EveryStaffWriteUnderTheNetworkFaults) {
  for (const TeamCase& t : kTeams) {
    const RolePaths p = rolePaths(*t.d);
    const struct {
      const char* name;
      const char* method;
      QString path;
      std::function<QCoro::Task<void>(RoleTeamPage*)> run;
      std::function<bool(RoleTeamPage*)> shown;  // the page shows the write done
    } writes[] = {
        {"invite", "POST", p.staff, [](RoleTeamPage* page) -> QCoro::Task<void> { co_await page->sendInvite(QStringLiteral("09129998877"), {}); },
         [](RoleTeamPage* page) { return page->staff()->last().mobile == QStringLiteral("09129998877"); }},
        {"switch", "PUT", p.staff + "/Active", [t](RoleTeamPage* page) { return page->setActive(member(page, t.base + 1), false); },
         [t](RoleTeamPage* page) { return !member(page, t.base + 1).active; }},
        {"remove", "DELETE", p.staff,
         [this, t](RoleTeamPage* page) -> QCoro::Task<void> {
           // The question is open as soon as remove() returns its task, so it is answered before
           // the task is awaited; the other way round the wait would have no end.
           QCoro::Task<void> removing = page->remove(member(page, t.base + 2));
           host_->answer(true);
           co_await std::move(removing);
         },
         [t](RoleTeamPage* page) { return page->staff()->size() == 3; }},
        {"roles", "PUT", p.staff + "/Expertise",
         [this, t](RoleTeamPage* page) -> QCoro::Task<void> {
           QCoro::Task<void> editing = page->editRoles(member(page, t.base + 1));
           auto* sheet = qobject_cast<StaffExpertiseSheet*>(host_->topContent()) ? qobject_cast<StaffExpertiseSheet*>(host_->topContent())
                                                                                  : host_->topContent()->findChild<StaffExpertiseSheet*>();
           if (sheet) {
             // The roles may still be loading when the sheet opens; until then visibleIds() could
             // be empty, and first() needs an element.
             waitUntil([sheet] { return sheet->isLoaded(); });
             // Toggling one id makes the set differ from the stored {2}, which is what `shown`
             // looks for.
             sheet->toggle(sheet->visibleIds().first());
             sheet->submit();
           }
           co_await std::move(editing);
         },
         [t](RoleTeamPage* page) { return member(page, t.base + 1).expertiseIds != QList<qint64>{2}; }},
    };
    for (const auto& w : writes) {
      for (test::WriteFault fault : test::kWriteFaults) {
        const std::string at = test::roleName(*t.d) + " " + w.name + " fault " + std::to_string(int(fault));
        backend().reset();
        const bool acting = fault == test::WriteFault::ActingForbidden;
        signInAs(acting ? QStringLiteral("admin") : QLatin1String(t.owner));
        // Entering after the sign-in and before open() makes the first load act for provider 201.
        // Since acting_ and host_ outlive a pass, both the early continue and the normal path call
        // exit(), and the toasts are cleared.
        if (acting) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
        host_->toasts.clear();
        RoleTeamPage* page = open(t);
        // Acting for provider 201, only the clinic's team is in reach.
        if (!page->staff()) {
          acting_.exit();
          delete page;
          continue;
        }
        test::addWriteFault(backend(), fault, QLatin1String(w.method), w.path);
        runTask(w.run(page));
        const int arrived = arrivals(w.method, w.path);
        acting_.exit();
        // Both leave the change on the server, so the page must show it: under StoredThenLost
        // after one arrival without a usable answer, under Renewal after two. For the other faults
        // the team has to look as before, for example with four members after a failed remove,
        // against three after a stored one.
        const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
        EXPECT_EQ(w.shown(page), stored) << at;
        EXPECT_EQ(arrived, fault == test::WriteFault::Renewal ? 2 : 1) << at;
        // Unlike on the services page, a stored switch needs its toast here too.
        EXPECT_FALSE(lastToast().isEmpty()) << at << ": the outcome is told";
        delete page;
      }
    }
  }
}

}  // namespace
}  // namespace brivel
