/*
 * Tests team management from the inside out: pure permission and mobile rules, then the role and
 * invite sheets with a fake save callback, then the whole page against the in-process backend. In
 * the page tests a press goes through the view model to the repository, and the result is checked
 * in three places: the request log, the lists reloaded into the view model, and the last toast.
 * Expected counts rest on the seeded team of four admins and six roles. Faults are added after the
 * page has loaded, so the first load is not affected.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>

#include "app/core/platform/activity.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/features/provider_team/data/provider_team_rules.h"
#include "app/features/provider_team/presentation/provider_team_page.h"
#include "app/features/provider_team/presentation/provider_team_sheets.h"
#include "tests/features/provider_team/team_page_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
using test::WriteFault;
namespace be = brivel::backend;

// --- Pure rules ----------------------------------------------------------------------------------

TEST(ProviderTeamRules, ScopeSummaryAndDigits) {
  struct Case {
    QStringList keys;
    QString summary;
  };
  // The summary names each area once, in a fixed order rather than key order: Clinic, Store,
  // Clinic gives the store first, then the clinic. Driver has no name in it and is left out, and
  // no keys give an empty text.
  for (const Case& c : {Case{{"Clinic.Reserve.View", "Store.Order.View", "Clinic.Finance.View"}, QStringLiteral("فروشگاه، کلینیک")},
                        Case{{"Clinic.Reserve.View", "Driver.Trip.View"}, QStringLiteral("کلینیک")}, Case{{}, QString()}})
    EXPECT_EQ(providerScopeSummary(c.keys), c.summary);
  EXPECT_EQ(providerFaDigits(0), QStringLiteral("۰"));
  // Digits are swapped one for one, with no thousands separator.
  EXPECT_EQ(providerFaDigits(1205), QStringLiteral("۱۲۰۵"));
}

TEST(ProviderTeamRules, GroupsAreasAndModulesInTableOrderThenFirstSeen) {
  // The input is out of order on purpose. Clinic comes first but Store leads the result, and Zoo,
  // which the table does not know, goes to the end. Inside Clinic, Profile moves ahead of Reserve
  // and the unknown Extra comes last.
  const QList<PermissionAreaGroup> groups = groupPermissionKeys(
      {"Clinic.Reserve.Manage", "Zoo.Keep.View", "Clinic.Profile.View", "Store.Order.View", "Clinic.Reserve.View", "Clinic.Extra.Manage"});
  QStringList areas;
  for (const PermissionAreaGroup& g : groups) areas.append(g.area);
  EXPECT_EQ(areas, (QStringList{"Store", "Clinic", "Zoo"}));
  const PermissionAreaGroup& clinic = groups[1];
  ASSERT_EQ(clinic.modules.size(), 3);
  EXPECT_EQ(clinic.modules[0].module, QStringLiteral("Profile"));
  EXPECT_EQ(clinic.modules[1].module, QStringLiteral("Reserve"));
  // Manage came before View in the input; levels are put in their own order too.
  EXPECT_EQ(clinic.modules[1].levels, (QStringList{"View", "Manage"}));
  EXPECT_EQ(clinic.modules[2].levels, QStringList{"Manage"});
}

TEST(ProviderTeamRules, ManageBringsViewAndViewTakesManage) {
  // Clinic.Staff is offered with Manage alone, which lets the table below check that a View key
  // nobody offers is not added.
  const QStringList offered{"Clinic.Reserve.View", "Clinic.Reserve.Manage", "Clinic.Staff.Manage", "Store.Order.View"};
  struct Case {
    QStringList before;
    QString base, level;
    bool on;
    QStringList after;
  };
  // Order matters in the expected lists: switching Manage on appends Manage and then the View it
  // needs. Switching View off empties both, since Manage may not stand without it, while switching
  // Manage off keeps View. For Clinic.Staff only Manage is added.
  const Case cases[] = {
      {{}, "Clinic.Reserve", "Manage", true, {"Clinic.Reserve.Manage", "Clinic.Reserve.View"}},
      {{"Clinic.Reserve.Manage", "Clinic.Reserve.View"}, "Clinic.Reserve", "View", false, {}},
      {{"Clinic.Reserve.Manage", "Clinic.Reserve.View"}, "Clinic.Reserve", "Manage", false, {"Clinic.Reserve.View"}},
      {{}, "Clinic.Staff", "Manage", true, {"Clinic.Staff.Manage"}},
      {{}, "Clinic.Reserve", "View", true, {"Clinic.Reserve.View"}},
  };
  for (const Case& c : cases) EXPECT_EQ(toggledPermission(c.before, offered, c.base, c.level, c.on), c.after) << c.base.toStdString();
  // Switching an area off removes its keys and leaves those of other areas, here Store.Order.View.
  EXPECT_EQ(toggledScope({"Clinic.Reserve.View", "Store.Order.View"}, offered, "Clinic", false), QStringList{"Store.Order.View"});
  // Switching an area on adds what is missing in offered order. Clinic.Reserve.View was already
  // chosen and stays single, so one key grows to three.
  EXPECT_EQ(toggledScope({"Clinic.Reserve.View"}, offered, "Clinic", true),
            (QStringList{"Clinic.Reserve.View", "Clinic.Reserve.Manage", "Clinic.Staff.Manage"}));
}

TEST(ProviderTeamRules, MobileIsElevenLatinDigitsFrom09) {
  struct Case {
    QString text;
    bool valid;
  };
  // Persian and Arabic-Indic digits count like Latin ones, and surrounding spaces are ignored.
  // Refused are ten digits without the leading zero, ten digits with it, an empty text, and a
  // valid number followed by a letter.
  for (const Case& c : {Case{QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹"), true}, Case{QStringLiteral(" 09123456789 "), true}, Case{QStringLiteral("9123456789"), false},
                        Case{QStringLiteral("0912345678"), false}, Case{QString(), false}, Case{QStringLiteral("09123456789x"), false},
                        Case{QStringLiteral("٠٩١٢٣٤٥٦٧٨٩"), true}})
    EXPECT_EQ(providerMobileValid(c.text), c.valid) << c.text.toStdString();
  // The form that gets sent: trimmed and in Latin digits.
  EXPECT_EQ(providerMobile(QStringLiteral(" ۰۹۱۲۳۴۵۶۷۸۹")), QStringLiteral("09123456789"));
}

// --- Sheets --------------------------------------------------------------------------------------

QCoro::Task<bool> answering(bool* asked, bool answer) {
  *asked = true;
  // QCoro runs a task from the call on and nothing is awaited here, so the write through the
  // pointer is over before the caller gets the task back. The callers rely on that: they pass the
  // address of a local that ends with their lambda.
  co_return answer;
}

// Gives the sheets a window and an overlay host but no backend; what a sheet would send is caught
// by the callback passed to its constructor.
class ProviderTeamSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // The host was built on a raw pointer to the window, so it goes first.
  void TearDown() override {
    host_.reset();
    window_.reset();
  }
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(ProviderTeamSheetTest, RoleSheetDropsKeysNoLongerOfferedAndSavesOnlyNamedWithAKey) {
  ProviderRole role;
  role.id = 5;
  role.name = QStringLiteral("مدیر");
  role.permissionKeys = {"Clinic.Reserve.View", "Clinic.Gone.View"};
  int saves = 0;
  QStringList sentKeys;
  // Records what would be sent and answers false, which the sheet must treat as a failed save.
  ProviderRoleSheet sheet(role, {"Clinic.Reserve.View", "Clinic.Reserve.Manage"}, [&](QString, QString, QStringList keys) {
    ++saves;
    sentKeys = keys;
    bool asked = false;
    return answering(&asked, false);
  });
  // Clinic.Gone.View is held by the role but not offered, so it is dropped on opening and cannot
  // be sent back with a save.
  EXPECT_EQ(sheet.chosen(), QStringList{"Clinic.Reserve.View"});
  EXPECT_TRUE(sheet.canSave());
  // Spaces alone are no name.
  sheet.nameField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(sheet.canSave());
  sheet.nameField()->setText(QStringLiteral("مدیر"));
  sheet.toggle(QStringLiteral("Clinic.Reserve"), QStringLiteral("View"), false);
  EXPECT_FALSE(sheet.canSave()) << "no key chosen";
  // The toggle above left nothing chosen. Tapping the chip for the whole area selects both offered
  // Clinic keys, which makes the sheet savable again.
  auto* every = sheet.findChild<AppChoiceChip*>(QStringLiteral("scopeAll:Clinic"));
  ASSERT_NE(every, nullptr);
  Q_EMIT every->tapped();
  EXPECT_EQ(sheet.chosen().size(), 2);
  runTask(sheet.save());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(sentKeys.size(), 2);
  EXPECT_FALSE(sheet.isSaving()) << "a failed save leaves the sheet as it was";
  EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("مدیر"));
}

TEST_F(ProviderTeamSheetTest, InviteSheetChecksTheMobileAndSendsLatinDigits) {
  ProviderRole a;
  a.id = 3;
  a.name = QStringLiteral("الف");
  ProviderRole t;
  t.id = 4;
  t.name = QStringLiteral("آماده");
  t.isTemplate = true;
  t.scope = QStringLiteral("Driver");
  // For a template the label adds the area in brackets. Driver has no name to show, so a general
  // word takes its place; School below has one.
  EXPECT_EQ(ProviderInviteSheet::chipLabel(t), QStringLiteral("آماده (آماده)"));
  t.scope = QStringLiteral("School");
  EXPECT_EQ(ProviderInviteSheet::chipLabel(t), QStringLiteral("آماده (مدرسه)"));
  QString sentMobile;
  int sentRole = 0;
  ProviderInviteSheet sheet({a, t}, std::nullopt, [&](QString mobile, int roleId) {
    sentMobile = mobile;
    sentRole = roleId;
    bool asked = false;
    return answering(&asked, false);
  });
  EXPECT_FALSE(sheet.canSubmit());
  EXPECT_TRUE(sheet.mobileField()->errorText().isEmpty()) << "an empty field shows no error";
  sheet.mobileField()->setText(QStringLiteral("9123456789"));
  // The signal is raised by hand so that the check does not depend on whether setText announces a
  // change.
  Q_EMIT sheet.mobileField()->changed(sheet.mobileField()->text());
  EXPECT_EQ(sheet.mobileField()->errorText(), QStringLiteral("شماره باید ۱۱ رقم و با ۰۹ شروع شود."));
  sheet.mobileField()->setText(QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹"));
  Q_EMIT sheet.mobileField()->changed(sheet.mobileField()->text());
  EXPECT_TRUE(sheet.mobileField()->errorText().isEmpty());
  // A valid mobile is not enough; the sheet needs both a mobile and a role.
  EXPECT_FALSE(sheet.canSubmit()) << "no role yet";
  // Two taps in a row show that the roles are a single choice: 4 is replaced by 3.
  Q_EMIT sheet.findChild<AppChoiceChip*>(QStringLiteral("inviteRole:4"))->tapped();
  Q_EMIT sheet.findChild<AppChoiceChip*>(QStringLiteral("inviteRole:3"))->tapped();
  EXPECT_EQ(sheet.roleId(), 3);
  runTask(sheet.submit());
  EXPECT_EQ(sentMobile, QStringLiteral("09123456789"));
  EXPECT_EQ(sentRole, 3);
  // The field was given Persian digits and now holds the Latin ones, the same text the callback
  // received.
  EXPECT_EQ(sheet.mobileField()->text(), QStringLiteral("09123456789")) << "the entries stay after a failure";

  // Changing the role of an admin whose role is none of the list: no chip chosen, still sendable.
  ProviderStaffMember member;
  member.id = 9;
  member.roleId = 77;
  // Given a member, the sheet changes a role instead of inviting: it has no mobile field and
  // starts from the member's role 77, so it can be sent without a tap.
  ProviderInviteSheet change({a}, member, [&](QString, int roleId) {
    sentRole = roleId;
    bool asked = false;
    return answering(&asked, true);
  });
  EXPECT_EQ(change.mobileField(), nullptr);
  EXPECT_TRUE(change.canSubmit());
  EXPECT_FALSE(change.findChild<AppChoiceChip*>(QStringLiteral("inviteRole:3"))->isSelected());
  runTask(change.submit());
  // sentRole still held 3 from the first sheet, so 77 proves that this callback ran and that the
  // unlisted role was kept.
  EXPECT_EQ(sentRole, 77);
}

// --- The page over the stand-in ------------------------------------------------------------------

class ProviderTeamPageTest : public test::TeamPageFixture {
 protected:
  ProviderTeamPageTest() : TeamPageFixture(QStringLiteral("clinic")) {}
  // The window owns the page, and the wait lets the first load finish, so tests begin with filled
  // lists. A test that opens many pages deletes each one itself.
  ProviderTeamPage* page() {
    auto* page = new ProviderTeamPage(&http(), &acting_, window_.get());
    EXPECT_TRUE(waitUntil([&] { return page->viewModel().isLoaded(); }));
    return page;
  }
  // Attempts answered 401 are left out: after a session renewal the same request is sent again,
  // and only the attempt that got past sign-in may count as a write.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path == path && e.status != 401) ++n;
    return n;
  }
  // Expects the card to have a menu; for a card that may lack one, look up the menu itself and
  // compare it with null, as is done for the template card.
  static QStringList menuOf(QWidget* card) {
    QStringList labels;
    for (const AppMenuAction& a : card->findChild<AppOverflowMenu*>()->actions()) labels.append(a.label);
    return labels;
  }
};

// The seeded admins cover the states a card can show here. 9001 is active and can be disabled,
// 9004 is disabled and can be enabled, 9005 declined the invitation and has no switch at all, and
// 9003 has yet to accept.
TEST_F(ProviderTeamPageTest, TabsCardsAndMenusFollowTheTeam) {
  ProviderTeamPage* p = page();
  auto* tabs = p->findChild<AppSegmented*>(QStringLiteral("teamTabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->options().at(0).second, QStringLiteral("ادمین\u200cها (4)"));
  EXPECT_EQ(tabs->options().at(1).second, QStringLiteral("نقش\u200cها (6)"));
  EXPECT_TRUE(p->findChild<AppButton*>(QStringLiteral("teamInvite"))->isEnabled());
  EXPECT_EQ(menuOf(p->findChild<QWidget*>(QStringLiteral("staffCard:9001"))), (QStringList{"تغییر نقش", "غیرفعال کردن", "حذف ادمین"}));
  EXPECT_EQ(menuOf(p->findChild<QWidget*>(QStringLiteral("staffCard:9004"))), (QStringList{"تغییر نقش", "فعال کردن", "حذف ادمین"}));
  EXPECT_EQ(menuOf(p->findChild<QWidget*>(QStringLiteral("staffCard:9005"))), (QStringList{"تغییر نقش", "حذف ادمین"}));
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("staffCard:9003"))->findChild<StatusBadge*>()->label(), QStringLiteral("منتظر پذیرش"));
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("staffCard:9005"))->findChild<StatusBadge*>()->label(), QStringLiteral("دعوت رد شد"));

  p->viewModel().setTab(ProviderTeamViewModel::Tab::roles);
  QStringList order;
  for (const ProviderRole& r : p->viewModel().roles()) order.append(QString::number(r.id));
  // The order is not by id: templates such as 21 and 24 stand before the provider's own role 11.
  EXPECT_EQ(order, (QStringList{"23", "22", "21", "24", "11", "12"}));
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("templateCard:24"))->findChild<StatusBadge*>()->label(), QStringLiteral("نقش آماده · "));
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("templateCard:21"))->findChild<StatusBadge*>()->label(), QStringLiteral("نقش آماده · کلینیک"));
  EXPECT_EQ(menuOf(p->findChild<QWidget*>(QStringLiteral("roleCard:11"))), (QStringList{"ویرایش", "حذف نقش"}));
  // Templates cannot be edited or deleted from the page, so their cards have no menu.
  EXPECT_EQ(p->findChild<QWidget*>(QStringLiteral("templateCard:21"))->findChild<AppOverflowMenu*>(), nullptr);
}

TEST_F(ProviderTeamPageTest, CancellingARemovalSendsNothingAndAConfirmedOneReloads) {
  ProviderTeamPage* p = page();
  // Taken as a copy, because the reload after the removal replaces the list it came from.
  const ProviderStaffMember member = p->viewModel().staff().first();
  backend().clearRequestLog();
  // The task waits at the confirmation, so it is held open until the dialog is there and then
  // finished after the answer. Counting requests before it ends would prove nothing.
  QCoro::Task<void> asked = p->deleteStaff(member);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->dismissTop();
  runTask(std::move(asked));
  EXPECT_EQ(arrivals("DELETE", ProviderTeamRepository::kStaffPath), 0);
  QCoro::Task<void> confirmed = p->deleteStaff(member);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  runTask(std::move(confirmed));
  EXPECT_EQ(arrivals("DELETE", ProviderTeamRepository::kStaffPath), 1);
  // Four admins become three through the reload that follows a successful write.
  EXPECT_EQ(p->viewModel().staff().size(), 3);
  EXPECT_EQ(toasts().last(), QStringLiteral("ادمین حذف شد."));
}

// A pull during the reload after a write landed last and brought back the removed admin.
TEST_F(ProviderTeamPageTest, OnlyTheNewestLoadApplies) {
  ProviderTeamPage* p = page();
  // Delays the staff read by 400 ms, so that its answer, which still lists four admins, can arrive
  // after the removal.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = ProviderTeamRepository::kStaffPath;
  slow.delayMs = 400;
  backend().addFault(slow);
  QCoro::Task<void> stale = p->viewModel().load();
  // Let the slow read be served before the removal.
  ASSERT_TRUE(waitUntil([&] { return arrivals("GET", ProviderTeamRepository::kStaffPath) == 1; }));
  EXPECT_TRUE(runTask(p->viewModel().deleteStaff(p->viewModel().staff().first())));
  // The older load finishes here with four admins in hand. It must notice that a newer load has
  // begun and drop its result, which leaves three.
  runTask(std::move(stale));
  EXPECT_EQ(p->viewModel().staff().size(), 3);
}

TEST_F(ProviderTeamPageTest, ASavedRoleClosesTheEditorAndShowsTheRolesTab) {
  ProviderTeamPage* p = page();
  QCoro::Task<void> editing = p->editRole(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  // The sheet sits somewhere inside the overlay's content, so it is searched for by type.
  auto* sheet = host_->topContent()->findChild<ProviderRoleSheet*>();
  ASSERT_NE(sheet, nullptr);
  sheet->nameField()->setText(QStringLiteral("نقش تازه"));
  sheet->toggle(QStringLiteral("Clinic.Reserve"), QStringLiteral("Manage"), true);
  runTask(sheet->save());
  // The page's own task ends only once the sheet has closed, so it is run after the save; the tab,
  // the list and the toast are settled by then.
  runTask(std::move(editing));
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_EQ(p->viewModel().tab(), ProviderTeamViewModel::Tab::roles);
  // Six seeded roles and the new one.
  EXPECT_EQ(p->viewModel().roles().size(), 7);
  EXPECT_EQ(toasts().last(), QStringLiteral("نقش ساخته شد."));
}

// Every write of the page under the five faults: stored at most once, and the user told what
// the server holds.
TEST_F(ProviderTeamPageTest, EveryWriteTellsTheTruthUnderEachFault) {
  // One row per write: press performs it through the view model, stored tells from a snapshot of
  // the page's lists whether it took effect, and success is the toast allowed only in that case.
  // Method and path pick both the fault and the requests to count.
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<bool>(ProviderTeamViewModel&)> press;
    std::function<bool(const ProviderTeamSnapshot&)> stored;
    QString success;
  };
  // Returns a pointer into the snapshot, valid only as long as that snapshot lives, or null when
  // the admin is gone.
  const auto member = [](const ProviderTeamSnapshot& t, int id) -> const ProviderStaffMember* {
    for (const ProviderStaffMember& m : t.staff)
      if (m.id == id) return &m;
    return nullptr;
  };
  const auto findRole = [](const ProviderTeamSnapshot& t, int id) -> const ProviderRole* {
    for (const ProviderRole& r : t.roles)
      if (r.id == id) return &r;
    return nullptr;
  };
  // Returns a copy, since the press goes on after the list has been reloaded.
  const auto staffOf = [](ProviderTeamViewModel& vm, int id) {
    for (const ProviderStaffMember& m : vm.staff())
      if (m.id == id) return m;
    return ProviderStaffMember{};
  };
  // Each stored check must be false on the seeded data, or the faults that store nothing would
  // fail the test. A new role is seen by the count going from six to seven, a removal by the id no
  // longer being found.
  const Write writes[] = {
      {"invite", "POST", ProviderTeamRepository::kStaffPath, [](ProviderTeamViewModel& vm) { return vm.invite(QStringLiteral("09120000099"), 11); },
       [](const ProviderTeamSnapshot& t) { return std::any_of(t.staff.cbegin(), t.staff.cend(), [](auto& m) { return m.mobile == "09120000099"; }); },
       QStringLiteral("دعوت فرستاده شد؛ بعد از پذیرش ادمین فعال می\u200cشود.")},
      {"change role", "PUT", ProviderTeamRepository::kStaffPath + "/Role",
       [staffOf](ProviderTeamViewModel& vm) { return vm.changeRole(staffOf(vm, 9004), 11); },
       [member](const ProviderTeamSnapshot& t) { return member(t, 9004)->roleId == 11; }, QStringLiteral("نقش رضا کریمی عوض شد.")},
      {"enable", "PUT", ProviderTeamRepository::kStaffPath + "/Active", [staffOf](ProviderTeamViewModel& vm) { return vm.toggleActive(staffOf(vm, 9004)); },
       [member](const ProviderTeamSnapshot& t) { return member(t, 9004)->active; }, QStringLiteral("ادمین فعال شد.")},
      {"remove", "DELETE", ProviderTeamRepository::kStaffPath, [staffOf](ProviderTeamViewModel& vm) { return vm.deleteStaff(staffOf(vm, 9005)); },
       [member](const ProviderTeamSnapshot& t) { return !member(t, 9005); }, QStringLiteral("ادمین حذف شد.")},
      {"new role", "POST", ProviderTeamRepository::kRolePath,
       [](ProviderTeamViewModel& vm) { return vm.saveRole(0, QStringLiteral("ناظر"), {}, {QStringLiteral("Clinic.Reserve.View")}); },
       [](const ProviderTeamSnapshot& t) { return t.roles.size() == 7; }, QStringLiteral("نقش ساخته شد.")},
      {"edit role", "PUT", ProviderTeamRepository::kRolePath,
       [](ProviderTeamViewModel& vm) { return vm.saveRole(12, QStringLiteral("حسابدار ارشد"), {}, {QStringLiteral("Clinic.Finance.View")}); },
       [findRole](const ProviderTeamSnapshot& t) { return findRole(t, 12)->name == QStringLiteral("حسابدار ارشد"); }, QStringLiteral("نقش ذخیره شد.")},
      {"delete role", "DELETE", ProviderTeamRepository::kRolePath,
       [findRole](ProviderTeamViewModel& vm) {
         ProviderRole role;
         role.id = 22;  // a role nobody holds is deletable: the stand-in refuses a held one
         return vm.deleteRole(role);
       },
       [findRole](const ProviderTeamSnapshot& t) { return !findRole(t, 22); }, QStringLiteral("نقش حذف شد.")},
  };
  // Templates are locked on the stand-in; the delete row works on a fresh ordinary role.
  for (const Write& w : writes) {
    for (const WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Every pair of write and fault starts from the seed, because a stored write changes the
      // data for the next one. exit() also undoes the membership that the acting branch below
      // leaves entered.
      ASSERT_TRUE(backend().reset());
      acting_.exit();
      signInAs(QStringLiteral("clinic"));
      // Changed in the backend's store before the page opens, so the page reads role 22 as an
      // ordinary one.
      if (QByteArray(w.name) == "delete role")
        backend().store().update(QStringLiteral("provider_roles"), 22, QJsonObject{{"isTemplate", false}});
      // Leaves only toasts of this round, so that last() cannot return the success of an earlier
      // write.
      host_->toasts.clear();
      ProviderTeamPage* p = page();
      ProviderTeamSnapshot before{p->viewModel().roles(), p->viewModel().staff(), p->viewModel().availableKeys()};
      // The page has to load first: the team can be read only while not acting, and this case is
      // about a press made after acting began.
      if (fault == WriteFault::ActingForbidden) {
        // While acting the team is never sent: the router refuses the page, the repository the call.
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9006}}));
        int hooks = 0;
        DioClient::actingForbiddenHook = [&hooks] { ++hooks; };
        backend().clearRequestLog();
        EXPECT_FALSE(runTask(w.press(p->viewModel())));
        EXPECT_EQ(arrivals(w.method, w.path), 0);
        // The refusal happens before anything is sent, so there is no forbidden answer that could
        // set off the hook.
        EXPECT_EQ(hooks, 0);
        EXPECT_EQ(toasts().last(), ProviderTeamRepository::kNotWhileActing);
        DioClient::actingForbiddenHook = nullptr;
        delete p;
        continue;
      }
      // Added after the page has loaded, and bound to the write's own method and path, so the
      // reads that follow the write still work.
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), w.path);
      backend().clearRequestLog();
      const bool told = runTask(w.press(p->viewModel()));
      // Under these two faults the backend keeps the write, under the remaining ones it does not.
      // The press, the lists and the toast must all agree with that.
      const bool stored = fault == WriteFault::StoredThenLost || fault == WriteFault::Renewal;
      // Whatever the fault, the write gets through once: a lost answer must not lead to a second
      // send.
      EXPECT_EQ(arrivals(w.method, w.path), 1);
      ProviderTeamSnapshot now{p->viewModel().roles(), p->viewModel().staff(), p->viewModel().availableKeys()};
      EXPECT_EQ(w.stored(now), stored) << "the page shows what the server holds";
      // With StoredThenLost no answer arrives, yet the press must report success; it can know this
      // only by reading the team back.
      EXPECT_EQ(told, stored);
      if (stored) EXPECT_EQ(toasts().last(), w.success);
      else EXPECT_NE(toasts().last(), w.success);
      // Otherwise the window would collect one loaded page for every write and fault.
      delete p;
    }
  }
}

// A lost answer whose read-back fails too leaves a doubt: the next press reads before it sends,
// so the invitation is stored once.
TEST_F(ProviderTeamPageTest, ADoubtfulWriteIsReadBeforeItIsSentAgain) {
  ProviderTeamPage* p = page();
  test::addWriteFault(backend(), WriteFault::StoredThenLost, QStringLiteral("POST"), ProviderTeamRepository::kStaffPath);
  // The invitation touches the staff path, but the failing read is that of the roles. The
  // read-back needs both lists, so one failure is enough to leave the outcome open.
  be::FaultRule down;
  down.method = QStringLiteral("GET");
  down.path = ProviderTeamRepository::kRolePath;
  down.status = 503;
  backend().addFault(down);
  backend().clearRequestLog();
  EXPECT_FALSE(runTask(p->viewModel().invite(QStringLiteral("09120000099"), 11)));
  EXPECT_EQ(toasts().last(), ProviderTeamViewModel::kOutcomeUnknown);
  // The second press succeeds while the POST count stays at one, so its answer comes from finding
  // the number on the team, not from sending again.
  EXPECT_TRUE(runTask(p->viewModel().invite(QStringLiteral("09120000099"), 11)));
  EXPECT_EQ(arrivals("POST", ProviderTeamRepository::kStaffPath), 1);
  EXPECT_EQ(toasts().last(), QStringLiteral("دعوت فرستاده شد؛ بعد از پذیرش ادمین فعال می\u200cشود."));
  // The four seeded admins and the one invitation.
  EXPECT_EQ(p->viewModel().staff().size(), 5);
}

// The answer a sheet is waiting for stays the sheet's: it keeps its fields when the write fails.
TEST_F(ProviderTeamPageTest, AFailedInviteKeepsTheSheetOpenWithItsEntries) {
  ProviderTeamPage* p = page();
  QCoro::Task<void> inviting = p->invite();
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  auto* sheet = host_->topContent()->findChild<ProviderInviteSheet*>();
  ASSERT_NE(sheet, nullptr);
  sheet->mobileField()->setText(QStringLiteral("09120000011"));  // already on the team
  sheet->chooseRole(11);
  // The submit ends with a refusal while the page's invite task goes on waiting, so the sheet must
  // still be on the host.
  runTask(sheet->submit());
  EXPECT_EQ(host_->layerCount(), 1);
  EXPECT_EQ(sheet->mobileField()->text(), QStringLiteral("09120000011"));
  EXPECT_EQ(toasts().last(), QStringLiteral("این شماره قبلاً دعوت شده است."));
  // Only the number is replaced; role 11 is still chosen from the first try, so the same sheet can
  // be sent again.
  sheet->mobileField()->setText(QStringLiteral("09120000098"));
  runTask(sheet->submit());
  // Can finish only now, because the accepted invitation is what closes the sheet.
  runTask(std::move(inviting));
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_EQ(p->viewModel().staff().size(), 5);
}

}  // namespace
}  // namespace brivel
