// The invitations page over the stand-in back end, as tables over the three roles: its states,
// one answer per invitation, only the newest load, and the answer under the network faults.
#include "app/features/role_panel/presentation/role_invites_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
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

// Who has an invitation of each role: `invited` has one of every role.
struct InviteCase {
  const RolePanelDescriptor* d;
  const char* account;  // one invitation of the role, from the seeds
  // The page names each card after this number, so invitation 13 is looked up as the widget
  // "invite:13".
  int id;
  const char* name;
  // Tells whether the card has an "invitePhone" label at all; the clinic's invitation has none.
  bool phone;
};
// Two tests below pick a row by its index, kCases[1] for the coach and kCases[2] for the groomer,
// so a new row belongs at the end.
const InviteCase kCases[] = {{&clinicPanel(), "groomer", 13, "کلینیک دامپزشکی مهر", false},
                             {&coachPanel(), "clinic", 11, "آموزشگاه سگ مهدی کریمی", true},
                             {&groomerPanel(), "coach", 12, "آرایشگاه پت نگار", true}};

class RoleInvitesPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    test::DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    // Deleting the window also deletes any page still parented to it. That comes before the base
    // fixture is taken down, because the pages were given the address of http().
    window_.reset();
    host_.reset();
    test::DioClientFixture::TearDown();
  }
  // Makes the page and waits until its first load has ended, well or badly. An empty list counts
  // as loaded, because invites() is an optional that then holds a list of size 0. The window owns
  // the page; a test may delete it sooner, which also takes it off the window's children.
  RoleInvitesPage* open(const RolePanelDescriptor& d) {
    auto* page = new RoleInvitesPage(d, &http(), window_.get());
    EXPECT_TRUE(waitUntil([page] { return page->invites() || page->error(); }));
    return page;
  }
  // Gives an empty string when no toast was recorded, or when the last recorded widget is gone or
  // is no AppToast.
  QString lastToast() const {
    auto* toast = host_->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  int answers(const RolePanelDescriptor& d) const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      n += entry.method == "PUT" && entry.path == QStringLiteral("/api/EndUser/") + d.noun + QStringLiteral("StaffInvite");
    return n;
  }
  // Searches inside one card, since the cards share the button names. A missing card or button
  // gives null.
  static AppButton* button(QWidget* page, int id, const char* name) {
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("invite:") + QString::number(id));
    return card ? card->findChild<AppButton*>(QLatin1String(name)) : nullptr;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(RoleInvitesPageTest, ListEmptyAndErrorPerRole) {
  for (const InviteCase& c : kCases) {
    const std::string at = test::roleName(*c.d);
    backend().reset();
    signInAs(QLatin1String(c.account));
    RoleInvitesPage* page = open(*c.d);
    // open() also returns on a failed load, so the list has to be there before it is read.
    ASSERT_TRUE(page->invites()) << at;
    ASSERT_EQ(page->invites()->size(), 1) << at;
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("invite:") + QString::number(c.id));
    ASSERT_TRUE(card) << at;
    EXPECT_EQ(card->findChild<AppText*>(QStringLiteral("inviteName"))->text(), QString::fromUtf8(c.name)) << at;
    // The cast turns "label found" into a bool, so for the clinic even an empty label would fail.
    EXPECT_EQ(bool(card->findChild<AppText*>(QStringLiteral("invitePhone"))), c.phone) << at << ": no phone, no line";
    delete page;

    // Nobody invited this account: the empty view in the role's words, no buttons.
    signInAs(QStringLiteral("seller"));
    page = open(*c.d);
    auto* empty = page->findChild<AppEmptyState*>(QStringLiteral("invitesEmpty"));
    ASSERT_TRUE(empty) << at;
    EXPECT_TRUE(page->findChildren<AppButton*>(QStringLiteral("inviteAccept")).isEmpty());
    EXPECT_FALSE(c.d->texts.invitesEmptyHint.isEmpty());
    delete page;

    // A failed first load: the error with a retry, which loads the list.
    signInAs(QLatin1String(c.account));
    // The fault goes in before open(), since making the page is what starts the load. It is spent
    // on that one request, which is why the retry below succeeds without a reset.
    backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/EndUser/") + c.d->noun + "StaffInvite", 500, QJsonObject{{"isSuccess", false}}));
    page = open(*c.d);
    EXPECT_TRUE(page->error()) << at;
    EXPECT_TRUE(page->findChild<AppEmptyState*>(QStringLiteral("invitesError"))) << at;
    auto* retry = page->findChild<AppButton*>(QStringLiteral("invitesRetry"));
    ASSERT_TRUE(retry);
    Q_EMIT retry->pressed();
    // Waits for the list alone: the error is already set and would end a wait for either at once.
    ASSERT_TRUE(waitUntil([page] { return page->invites().has_value(); })) << at;
    // A failed reload leaves the list, without the error view.
    backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/EndUser/") + c.d->noun + "StaffInvite", 500, QJsonObject{{"isSuccess", false}}));
    runTask(page->load());
    EXPECT_EQ(page->invites()->size(), 1);
    EXPECT_FALSE(page->findChild<AppEmptyState*>(QStringLiteral("invitesError")));
    delete page;
  }
}

TEST_F(RoleInvitesPageTest, OneAnswerPerInvitationWithItsButtonsDisabled) {
  for (const InviteCase& c : kCases) {
    const std::string at = test::roleName(*c.d);
    backend().reset();
    signInAs(QLatin1String(c.account));
    RoleInvitesPage* page = open(*c.d);
    // Holds the reply for 300 ms, which leaves time to look at the page while the answer is still
    // out.
    backend().addFault(be::FaultRule{.method = "PUT", .path = QStringLiteral("/api/EndUser/") + c.d->noun + "StaffInvite", .delayMs = 300, .afterServe = true});
    AppButton* accept = button(page, c.id, "inviteAccept");
    ASSERT_TRUE(accept) << at;
    Q_EMIT accept->pressed();
    // No event loop runs between the press and this line, so the page has to mark the invitation
    // within the signal itself.
    ASSERT_TRUE(page->isAnswering(c.id));
    EXPECT_FALSE(button(page, c.id, "inviteAccept")->isEnabled()) << at;
    EXPECT_FALSE(button(page, c.id, "inviteReject")->isEnabled()) << at;
    // The second answer is the opposite one, a refusal. Had it been sent, answers() would give 2
    // and the last toast might not be the one for accepting.
    QCoro::Task<void> second = page->answer(page->invites()->first(), false);
    runTask(std::move(second));
    // The mark goes and the list empties at different steps, so the wait asks for both.
    ASSERT_TRUE(waitUntil([&] { return !page->isAnswering(c.id) && page->invites()->isEmpty(); })) << at;
    EXPECT_EQ(answers(*c.d), 1) << at << ": the second press sent nothing";
    EXPECT_EQ(lastToast(), QStringLiteral("دعوت پذیرفته شد.")) << at;
    delete page;
  }
}

TEST_F(RoleInvitesPageTest, ALoadBegunBeforeAnAnswerDoesNotBringTheInvitationBack) {
  const InviteCase& c = kCases[2];
  signInAs(QLatin1String(c.account));
  RoleInvitesPage* page = open(*c.d);
  const QString path = QStringLiteral("/api/EndUser/") + c.d->noun + "StaffInvite";
  // The slow read still lists the invitation; the answer and its own reload finish first.
  backend().addFault(be::FaultRule{.method = "GET", .path = path, .delayMs = 600});
  QCoro::Task<void> slow = page->load();
  // Lets the slow request leave first. It takes the one delayed fault, and the reload after the
  // answer then runs without delay.
  QTest::qWait(50);
  runTask(page->answer(page->invites()->first(), false));
  EXPECT_TRUE(page->invites()->isEmpty());
  // Runs the 600 ms read to its end; only then can the next check show that its result was not put
  // in the list.
  runTask(std::move(slow));
  EXPECT_TRUE(page->invites()->isEmpty()) << "the older read was dropped";
  EXPECT_TRUE(page->findChild<AppEmptyState*>(QStringLiteral("invitesEmpty")));
  delete page;
}

TEST_F(RoleInvitesPageTest, AnAnswerUnderTheNetworkFaultsTellsWhatTheServerHolds) {
  const InviteCase& c = kCases[1];
  const QString path = QStringLiteral("/api/EndUser/") + c.d->noun + "StaffInvite";
  for (test::WriteFault fault : test::kWriteFaults) {
    backend().reset();
    signInAs(QLatin1String(c.account));
    // Acting for provider 201 has to begin before the page sends its answer. The exit() below ends
    // it, so the next fault starts from the account itself.
    if (fault == test::WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
    RoleInvitesPage* page = open(*c.d);
    test::addWriteFault(backend(), fault, "PUT", path);
    runTask(page->answer(page->invites()->first(), true));
    acting_.exit();
    // In these two cases the invitation ends up accepted: the answer was stored though its reply
    // was lost, or the request was repeated after a renewal.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(page->invites()->isEmpty(), stored) << int(fault);
    if (stored) {
      EXPECT_EQ(lastToast(), QStringLiteral("دعوت پذیرفته شد.")) << int(fault);
    } else {
      // The wording differs between the faults, so the check only rules out the toast for success.
      EXPECT_NE(lastToast(), QStringLiteral("دعوت پذیرفته شد.")) << int(fault);
      EXPECT_TRUE(button(page, c.id, "inviteAccept")->isEnabled()) << int(fault) << ": the invitation stays, ready again";
    }
    // A renewal shows the first PUT and its repeat, hence 2. The other faults show 1: an answer
    // with an unknown outcome is not sent again.
    EXPECT_EQ(answers(*c.d), fault == test::WriteFault::Renewal ? 2 : 1) << int(fault);
    delete page;
  }
}

}  // namespace
}  // namespace brivel
