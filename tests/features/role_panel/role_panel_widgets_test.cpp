/*
 * Checks the three role panels from the outside in: their menu tables, the chrome around them,
 * their texts, their dialogs, and the gate and shell that wait for a session. The plain tests at
 * the top feed descriptors and parsed JSON to free functions and compare the results. The dialog
 * tests start a coroutine, act on the dialog it opened and then collect its answer. The gate tests
 * sign in against the test back end, make a RolePanelSession and watch the gate or shell follow
 * its load, reset and select. Routes are composed from each descriptor's root, which lets one loop
 * cover clinic, coach and groomer.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>

#include "app/core/network/http/http_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/shell_back.h"
#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/router/app_router.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/router_view.h"
#include "app/features/provider_chrome/presentation/widgets/companion_bottom_navigation.h"
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/features/consultation/consultation_online_routes.h"
#include "app/features/consultation/presentation/pages/consultation_online_page.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/role_panel/presentation/role_routes.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"
#include "app/features/role_panel/presentation/role_gate.h"
#include "app/features/role_panel/presentation/role_more_page.h"
#include "app/features/role_panel/presentation/role_shell.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/overlay_window_test.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::json;
using test::runTask;
using test::waitUntil;

// Reduces menu entries to their routes in menu order, so one comparison covers which entries
// appear and where, and leaves their labels aside.
QStringList routes(const QList<CompanionNavItem>& items) {
  QStringList out;
  for (const CompanionNavItem& item : items) out.append(item.route);
  return out;
}

// The empty tail gives the root itself, which is the dashboard entry: for the clinic {"",
// "/reserves"} becomes "/clinic" and "/clinic/reserves".
QStringList under(const RolePanelDescriptor& d, std::initializer_list<const char*> tails) {
  QStringList out;
  for (const char* tail : tails) out.append(d.root + QLatin1String(tail));
  return out;
}

// The admin of the seed accounts: acting for the owner of clinic 1 with its reserves only.
ProviderMembership reservesOnly() {
  // The scope and the center open the clinic panel; the two permissions name reserves alone, so
  // they decide which of its entries survive.
  return ProviderMembership::fromJson(json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
      "permissions": ["Clinic.Reserve.View", "Clinic.Reserve.Manage"], "centers": [{"scope": "Clinic", "id": 1}]})"));
}

// The more menu is the full menu without the dashboard, reserves, services and finance, because
// those four have tabs in the bottom bar: eleven entries leave seven. The groomer has no "/online"
// and gets "/portfolio" between zones and team, so its counts stay the same.
TEST(RoleShellTables, MenusPerRole) {
  struct Case {
    const RolePanelDescriptor* d;
    QStringList all;
    QStringList more;
  };
  const Case cases[] = {
      {&clinicPanel(),
       under(clinicPanel(), {"", "/reserves", "/services", "/online", "/schedule", "/zones", "/team", "/rebates", "/reviews", "/finance", "/profile"}),
       under(clinicPanel(), {"/online", "/schedule", "/zones", "/team", "/rebates", "/reviews", "/profile"})},
      {&coachPanel(),
       under(coachPanel(), {"", "/reserves", "/services", "/online", "/schedule", "/zones", "/team", "/rebates", "/reviews", "/finance", "/profile"}),
       under(coachPanel(), {"/online", "/schedule", "/zones", "/team", "/rebates", "/reviews", "/profile"})},
      {&groomerPanel(),
       under(groomerPanel(), {"", "/reserves", "/services", "/schedule", "/zones", "/portfolio", "/team", "/rebates", "/reviews", "/finance", "/profile"}),
       under(groomerPanel(), {"/schedule", "/zones", "/portfolio", "/team", "/rebates", "/reviews", "/profile"})},
  };
  // No membership is entered here, so the menus come out unfiltered.
  ProviderActing nobody;
  for (const Case& c : cases) {
    // The same assertions run for each role, so a failure message needs the noun to tell which one
    // broke.
    SCOPED_TRACE(c.d->noun.toStdString());
    EXPECT_EQ(routes(roleNavItems(*c.d, &nobody)), c.all);
    EXPECT_EQ(routes(roleMoreNavItems(*c.d, &nobody)), c.more);
    EXPECT_EQ(routes(roleMobileNavItems(*c.d, &nobody)), under(*c.d, {"", "/reserves", "/services", "/finance", "/more"}));
    EXPECT_EQ(roleNavItems(*c.d, &nobody).last().label, c.d->texts.profileLabel);
    // The more page: one group of the more entries, each with its line.
    const QList<ProviderMoreGroup> groups = roleMoreGroups(*c.d, &nobody);
    // ASSERT, since groups[0] is read next; the row count below is asserted for the same reason
    // before rows.last().
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].title, c.d->texts.moreGroupTitle);
    ASSERT_EQ(groups[0].rows.size(), c.more.size());
    for (const ProviderMoreRow& row : groups[0].rows) EXPECT_FALSE(row.subtitle.isEmpty()) << row.item.route.toStdString();
    EXPECT_EQ(groups[0].rows.last().subtitle, c.d->texts.profileMoreLine);
  }
  // A fixed literal beside the loop, which compares the rows with the descriptor's own text and
  // would accept whatever that holds.
  EXPECT_EQ(groomerPanel().texts.profileMoreLine, QStringLiteral("نام، نشانی، گالری و فعال‌سازی"));
}

// The filter works on the sidebar menu and the bottom bar alike: services and finance lose their
// tabs, while "/more" stays although nothing is left to list under it.
TEST(RoleShellTables, ActingShowsOnlyWhatTheMembershipOpens) {
  ProviderActing acting;
  acting.enter(reservesOnly());
  const RolePanelDescriptor& d = clinicPanel();
  EXPECT_EQ(routes(roleNavItems(d, &acting)), under(d, {"", "/reserves"}));
  const QList<CompanionNavItem> mobile = roleMobileNavItems(d, &acting);
  EXPECT_EQ(routes(mobile), under(d, {"", "/reserves", "/more"}));
  EXPECT_TRUE(roleMoreNavItems(d, &acting).isEmpty());
  EXPECT_TRUE(roleMoreGroups(d, &acting).at(0).rows.isEmpty()) << "the group stays, empty";
  // The bottom bar's index i is the i-th visible entry.
  RolePanelSession session(d);
  const ProviderShellDescriptor shell = roleShellDescriptor(d, session, RoleShellServices{&acting});
  // At width 400 the chrome is narrow. The visible tabs are home, reserves and more, so
  // "/clinic/reserves" has index 1.
  const ProviderChromeState state = providerChromeState(providerChromeInput(shell, QStringLiteral("/clinic/reserves")), 400, QStringLiteral("/clinic/reserves"));
  EXPECT_EQ(state.bottomSelected, 1);
  // The trainer's and groomer's menus are closed to a clinic membership.
  EXPECT_TRUE(roleNavItems(coachPanel(), &acting).isEmpty());
  EXPECT_TRUE(roleNavItems(groomerPanel(), &acting).isEmpty());
}

// Expectations are built from the descriptor, so the chrome rules must hold for each role without
// a special case in the test.
TEST(RoleShellDescriptor, ChromeRulesPerRole) {
  ProviderActing nobody;
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    RolePanelSession session(*d);
    const ProviderShellDescriptor shell = roleShellDescriptor(*d, session, RoleShellServices{&nobody});
    EXPECT_EQ(shell.home, d->root);
    EXPECT_EQ(shell.roleLabel, d->label);
    EXPECT_EQ(shell.settingsRoute, d->root + QStringLiteral("/profile"));
    EXPECT_EQ(shell.settingsLabel, d->texts.settingsLabel);
    EXPECT_EQ(shell.badgeRoute, d->root + QStringLiteral("/reserves"));
    // The default width gives the narrow chrome that the bottom bar checks need; the sidebar
    // checks pass 1280 instead.
    const auto state = [&](const QString& location, qreal width = 400) {
      return providerChromeState(providerChromeInput(shell, location), width, location);
    };
    // 1024 is wide, anything below narrow.
    EXPECT_TRUE(state(d->root, 1024).wide);
    // The fraction matters: a width rounded to whole pixels before the comparison would become
    // 1024 and count as wide.
    EXPECT_FALSE(state(d->root, 1023.9).wide);
    // The dashboard entry only on the home itself; a wizard selects its section.
    EXPECT_EQ(state(d->root, 1280).sidebarSelected, 0);
    EXPECT_EQ(state(d->root + QStringLiteral("/reserves"), 1280).sidebarSelected, 1);
    // Home is 0, reserves 1, services 2. The wizard has no entry of its own and must fall to the
    // section it lies under.
    EXPECT_EQ(state(d->root + QStringLiteral("/services/wizard"), 1280).sidebarSelected, 2);
    // A page of the more menu lights "بیشتر"; the reserves their own tab.
    EXPECT_EQ(state(d->root + QStringLiteral("/reviews")).bottomSelected, 4);
    // Index 4 is the last of the five tabs: home, reserves, services, finance, more. The more page
    // itself and the pages listed on it share that tab.
    EXPECT_EQ(state(d->root + QStringLiteral("/more")).bottomSelected, 4);
    EXPECT_EQ(state(d->root + QStringLiteral("/reserves")).bottomSelected, 1);
    EXPECT_EQ(state(d->root).bottomSelected, 0);
    // Focused flows hide the bottom bar.
    EXPECT_FALSE(state(d->root + QStringLiteral("/wizard")).bottomNav);
    EXPECT_FALSE(state(d->root + QStringLiteral("/services/wizard")).bottomNav);
    EXPECT_TRUE(state(d->root + QStringLiteral("/team")).bottomNav);
    // Chat and call are both tied to the descriptor's chat flag, while prescriptions have their
    // own; a role without the feature must not treat the route as a focused flow.
    EXPECT_EQ(roleFocusedFlow(*d, d->root + QStringLiteral("/chat")), d->chat);
    EXPECT_EQ(roleFocusedFlow(*d, d->root + QStringLiteral("/call")), d->chat);
    EXPECT_EQ(roleFocusedFlow(*d, d->root + QStringLiteral("/prescription")), d->prescriptions);
    // Back without a page to pop.
    EXPECT_EQ(shell.back(d->root + QStringLiteral("/services/wizard")), d->root + QStringLiteral("/services"));
    EXPECT_EQ(shell.back(d->root), QStringLiteral("/profiles"));
    EXPECT_EQ(shell.back(d->root + QStringLiteral("/team")), d->root);
  }
  // Literals again, because the loop above only proved that the shell passes on the descriptor's
  // label.
  EXPECT_EQ(coachPanel().texts.settingsLabel, QStringLiteral("تنظیمات مربی"));
  EXPECT_EQ(groomerPanel().texts.settingsLabel, QStringLiteral("تنظیمات آرایشگاه"));
  EXPECT_EQ(ProviderShellDescriptor{}.settingsLabel, QStringLiteral("تنظیمات کلینیک")) << "the centre's shell keeps its gear";
}

TEST(RoleTexts, NumbersClocksAndCountdowns) {
  using std::chrono::seconds;
  // Below one hour the form is minutes and seconds, from one hour on the hours come first without
  // a leading zero: 3600 + 120 + 3 seconds give 1:02:03.
  EXPECT_EQ(roleCountdown(seconds(59 * 60 + 59)), QStringLiteral("۵۹:۵۹"));
  EXPECT_EQ(roleCountdown(seconds(3600 + 2 * 60 + 3)), QStringLiteral("۱:۰۲:۰۳"));
  EXPECT_EQ(roleCountdown(seconds(12)), QStringLiteral("۰۰:۱۲"));
  // A deadline already passed counts as zero, so no minus sign reaches the screen.
  EXPECT_EQ(roleCountdown(seconds(-5)), QStringLiteral("۰۰:۰۰"));
  EXPECT_EQ(faNumber(7.5), QStringLiteral("۸"));
  // Rounding has to come before grouping: 999.5 becomes 1000 and then needs the thousands
  // separator that 999 would not have.
  EXPECT_EQ(faNumber(999.5), QStringLiteral("۱٬۰۰۰"));
  EXPECT_EQ(faNumber(0), QStringLiteral("۰"));
  // A rate keeps one decimal even when it is whole, so 4 reads 4.0 and 4.26 rounds to 4.3.
  EXPECT_EQ(faRate(4), QStringLiteral("۴٫۰"));
  EXPECT_EQ(faRate(4.26), QStringLiteral("۴٫۳"));
  EXPECT_EQ(roleClock(QDateTime(QDate(2026, 1, 1), QTime(9, 5))), QStringLiteral("۰۹:۰۵"));
}

TEST(RoleTexts, PackageModesInBothForms) {
  // A package that lists no types is open to all modes, and both forms say so instead of returning
  // an empty text.
  const RolePackage none;
  EXPECT_EQ(packageModesLine(none), QStringLiteral("همه‌ی شیوه‌ها"));
  EXPECT_EQ(packageModesLines(none), QStringLiteral("همه‌ی شیوه‌ها"));
  // Mode 41 has no label here, so its number is printed in place of one, followed by its price of
  // 5.
  const RolePackage clinic = RolePackage::fromJson(
      clinicPanel(), json(R"({"id": 1, "types": [{"mode": 38, "price": 250000}, {"mode": 37, "price": 90000}, {"mode": 41, "price": 5}]})"));
  EXPECT_EQ(packageModesLine(clinic), QStringLiteral("در مرکز ۲۵۰٬۰۰۰ · آنلاین ۹۰٬۰۰۰ · ۴۱ ۵"));
  // Mode 39 comes first in the JSON but second in the expected text, so the lines do not simply
  // follow the order of the payload.
  const RolePackage coach = RolePackage::fromJson(coachPanel(), json(R"({"id": 2, "types": [
      {"mode": 39, "price": 300000, "sessionCount": 8},
      {"mode": 38, "price": 1000000, "prePaymentPrice": 200000, "stayDays": 10, "dailyPrice": 50000}]})"));
  // The optional parts appear where their keys are given: prepayment and 10 days at 50,000 for the
  // boarding course, 8 sessions for the visit at the customer's place.
  EXPECT_EQ(packageModesLines(coach),
            QStringLiteral("پانسیون آموزشی — دوره ۱٬۰۰۰٬۰۰۰ — پیش‌پرداخت ۲۰۰٬۰۰۰ — پانسیون ۱۰ روز × ۵۰٬۰۰۰\n"
                           "در محل مشتری — ۳۰۰٬۰۰۰ — ۸ جلسه"));
  // Two entries of the same mode stay two lines. Stay days without a daily price read as free, and
  // a boarding course without stay days says that it has no number of days.
  const RolePackage free = RolePackage::fromJson(coachPanel(), json(R"({"types": [{"mode": 38, "price": 1000, "stayDays": 3}, {"mode": 38, "price": 1000}]})"));
  EXPECT_EQ(packageModesLines(free), QStringLiteral("پانسیون آموزشی — دوره ۱٬۰۰۰ — پانسیون ۳ روز (رایگان)\nپانسیون آموزشی — دوره ۱٬۰۰۰ — تعداد روز ندارد"));
}

// Builds the error of an answered but refused request, which lets the text functions be tested
// without sending one. The body is any JSON value, since an answer need not be an object.
HttpError failedWith(int status, const QJsonValue& body) {
  HttpResponse response;
  response.statusCode = status;
  response.data = body;
  return HttpError(HttpErrorType::BadResponse, HttpRequestOptions{}, response, QStringLiteral("bad response"));
}

TEST(RoleTexts, ErrorTextTakesTheFirstReadableValidationMessage) {
  // QJsonObject iterates its keys in sorted order, so A to F is the order of the search. An empty
  // string, an empty list, a blank and a number are passed over; E is the first usable message and
  // F is not reached.
  const QJsonObject persian = json(R"({"title": "One or more validation errors occurred.", "errors": {
      "A": [""], "B": [], "C": ["   "], "D": 5, "E": ["قیمت باید بیشتر از صفر باشد."], "F": ["نام لازم است."]}})");
  EXPECT_EQ(roleValidationText(persian), QStringLiteral("قیمت باید بیشتر از صفر باشد."));
  EXPECT_EQ(roleErrorText(std::make_exception_ptr(failedWith(400, persian)), QStringLiteral("ذخیره نشد.")), QStringLiteral("قیمت باید بیشتر از صفر باشد."));
  // English messages and title are refused: the shared text of the failure.
  const QJsonObject english = json(R"({"title": "One or more validation errors occurred.", "errors": {"Name": ["The Name field is required."]}})");
  // The expected text is taken from errorText for the same failure, so this checks that the role
  // version hands over to it and does not fix the wording.
  const QString shared = errorText(std::make_exception_ptr(failedWith(400, english)), QStringLiteral("ذخیره نشد."));
  EXPECT_EQ(roleErrorText(std::make_exception_ptr(failedWith(400, english)), QStringLiteral("ذخیره نشد.")), shared);
  // Without messages the title is used, trimmed. An English title does pass at this level.
  EXPECT_EQ(roleValidationText(json(R"({"title": " Bad "})")), QStringLiteral("Bad"));
  // A body that is not an object has no validation text at all, which is different from an empty
  // one.
  EXPECT_FALSE(roleValidationText(QJsonValue(QStringLiteral("text"))).has_value());
  // The envelope's own message comes first.
  EXPECT_EQ(roleErrorText(std::make_exception_ptr(failedWith(400, json(R"({"isSuccess": false, "message": "ظرفیت تکمیل است."})")))),
            QStringLiteral("ظرفیت تکمیل است."));
  // Not a request failure: the shared text, or the fallback.
  EXPECT_EQ(roleErrorText(std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("انجام نشد.")), QStringLiteral("انجام نشد."));
}

TEST(RoleTexts, ReserveRoutesEncodeTheName) {
  RoleReserve reserve;
  reserve.id = 42;
  // The space and the ampersand are the point of this name: a raw ampersand would end the name
  // parameter and lose the second half.
  reserve.bookerName = QStringLiteral("سارا & نیما");
  EXPECT_EQ(roleChatPath(clinicPanel(), reserve), QStringLiteral("/clinic/chat?id=42&name=%D8%B3%D8%A7%D8%B1%D8%A7%20%26%20%D9%86%DB%8C%D9%85%D8%A7"));
  EXPECT_TRUE(roleCallPath(coachPanel(), reserve).startsWith(QStringLiteral("/coach/call?id=42&name=")));
  EXPECT_TRUE(rolePrescriptionPath(clinicPanel(), reserve).startsWith(QStringLiteral("/clinic/prescription?id=42&name=")));
}

class RoleDialogsTest : public test::OverlayWindowTest {};

TEST_F(RoleDialogsTest, DismissedDialogsGiveFalseOrNoneAndBlanksKeepTheAskOpen) {
  // A QCoro task starts running at the call and suspends while the dialog is open. It is kept in a
  // variable so that the test can act on the dialog before runTask collects the answer.
  QCoro::Task<bool> confirm = confirmRoleAction(window_.get(), QStringLiteral("تأیید رزرو"), QStringLiteral("قطعی می‌شود."), QStringLiteral("تأیید رزرو"));
  ASSERT_TRUE(waitUntil([&] { return top<AppConfirmDialog>() != nullptr; }));
  // Dismissing closes the dialog without a choice; the suspended task must then finish with false
  // instead of waiting on.
  OverlayHost::dismiss(top<AppConfirmDialog>());
  EXPECT_FALSE(runTask(std::move(confirm)));

  QCoro::Task<std::optional<QString>> ask = askRoleText(window_.get(), QStringLiteral("رد رزرو"), QStringLiteral("مثلاً: ظرفیت نداریم"), QStringLiteral("رد رزرو"),
                                                        QStringLiteral("دلیل برای مشتری فرستاده می‌شود."));
  ASSERT_TRUE(waitUntil([&] { return top<AppDialogFrame>() != nullptr; }));
  // A QPointer, because the dialog may be deleted when it closes and is still compared after that,
  // further down.
  QPointer<QWidget> dialog = top<AppDialogFrame>();
  EXPECT_EQ(dialog->objectName(), QStringLiteral("roleTextDialog"));
  auto* field = dialog->findChild<AppTextField*>(QStringLiteral("roleTextField"));
  ASSERT_NE(field, nullptr);
  field->setText(QStringLiteral("   "));
  // Emitting the signal runs the submit handler directly, so the error text can be checked on the
  // next line without waiting.
  Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("roleTextSubmit"))->pressed();
  EXPECT_EQ(field->errorText(), QStringLiteral("این بخش را پر کنید."));
  EXPECT_EQ(top<AppDialogFrame>(), dialog.data()) << "blanks keep it open";
  // The answer comes back without the surrounding spaces, so the caller does not have to trim it.
  field->setText(QStringLiteral("  ظرفیت تکمیل است "));
  Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("roleTextSubmit"))->pressed();
  EXPECT_EQ(runTask(std::move(ask)), QStringLiteral("ظرفیت تکمیل است"));

  QCoro::Task<std::optional<QString>> left = askRoleText(window_.get(), QStringLiteral("ثبت"), QString(), QStringLiteral("پاسخ"));
  // The answered dialog may still be on the host while it closes, so the wait is for a frame other
  // than that one.
  ASSERT_TRUE(waitUntil([&] { return top<AppDialogFrame>() != nullptr && top<AppDialogFrame>() != dialog.data(); }));
  OverlayHost::dismiss(top<AppDialogFrame>());
  // Leaving the dialog gives no value, which a caller can tell apart from any text.
  EXPECT_FALSE(runTask(std::move(left)).has_value());
}

class RoleGateTest : public test::DioClientFixture {
 protected:
  // The session is returned unloaded, so a test can see the spinner before it calls load(). The
  // client, the tokens and the acting state are handed over by address and must outlive the
  // session.
  std::unique_ptr<RolePanelSession> sessionFor(const RolePanelDescriptor& d) {
    return std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
  }
};

// One gate object is taken through spinner, notice, error and body. The first account has no
// profile of the role: the clinic's account for the groomer panel, the groomer's for the other
// two.
TEST_F(RoleGateTest, FourViewsAndABodyKeptForItsProfile) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    // No profile of the role: the notice with the owner-list note.
    signInAs(d->role == RolePanelRole::groomer ? QStringLiteral("clinic") : QStringLiteral("groomer"));
    auto session = sessionFor(*d);
    // Counts the runs of the body factory, which tells a kept body from a new one that looks the
    // same.
    int built = 0;
    RoleGate gate(*session, [&](const RoleProfile& p) {
      ++built;
      auto* body = new QWidget;
      body->setObjectName(QStringLiteral("body%1").arg(p.id));
      return body;
    });
    EXPECT_EQ(gate.view(), RoleGate::View::spinner);
    runTask(session->load());
    ASSERT_EQ(gate.view(), RoleGate::View::noProfile);
    auto* notice = gate.findChild<AppEmptyState*>(QStringLiteral("roleGateNoProfile"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), d->texts.notFoundTitle);
    EXPECT_EQ(notice->message(), d->texts.notFoundHint + QStringLiteral("فهرست مالک: 0"));

    // The owner, refused first: the error with a retry that forces a load.
    signInAs(d->root.mid(1));
    // The session still holds the answer for the previous account. The reset drops it, and the
    // existing gate returns to the spinner at once.
    session->reset();
    EXPECT_EQ(gate.view(), RoleGate::View::spinner);
    // The 403 has to be used up by the load below, because the retry after it is expected to reach
    // the real profile.
    backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/") + d->noun, 403, QJsonObject{{"isSuccess", false}}));
    runTask(session->load());
    ASSERT_EQ(gate.view(), RoleGate::View::error);
    EXPECT_EQ(gate.findChild<AppEmptyState*>(QStringLiteral("roleGateError"))->title(), d->texts.noAccess);
    // The load started by the button is not a task the test holds, so its end is awaited through
    // the gate's view.
    Q_EMIT gate.findChild<AppButton*>(QStringLiteral("roleGateRetry"))->pressed();
    ASSERT_TRUE(waitUntil([&] { return gate.view() == RoleGate::View::body; }));
    EXPECT_EQ(gate.bodyProfileId(), 1);
    // One run up to here: neither the notice nor the error view called the factory.
    EXPECT_EQ(built, 1);

    // A reload of the same profile, and a failed reload, keep the body.
    QPointer<QWidget> body = gate.body();
    runTask(session->reload());
    backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/") + d->noun, 500, QJsonObject{{"isSuccess", false}}));
    runTask(session->reload());
    // Proves that the fault did hit; without an error on the session, the kept body would say
    // nothing about failed reloads.
    EXPECT_TRUE(session->error().has_value());
    EXPECT_EQ(gate.body(), body.data());
    EXPECT_EQ(built, 1);
    // Another profile builds the body anew.
    if (session->profiles().size() > 1) {
      session->select(session->profiles().at(1));
      EXPECT_EQ(gate.bodyProfileId(), session->profiles().at(1).id);
      EXPECT_EQ(built, 2);
    }
    // Requests must be finished before the gate and session of this round are destroyed and the
    // next role signs in.
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
  }
}

// The rows of a role's shell: stand-ins behind the gate, and the online page of the profile the
// gate shows, so a profile picked in the switcher is the one that goes online.
TEST_F(RoleGateTest, RowsPutEveryPageBehindTheGateAndTheOnlinePageFollowsTheShownProfile) {
  signInAs(QStringLiteral("clinic"));
  auto session = sessionFor(clinicPanel());
  RoleRouteRows rows;
  // The online row alone is filled, so the other routes show what roleShellRoute supplies by
  // itself.
  rows.online = consultationOnlinePage(ConsultationOwnerKind::clinic);
  const ShellSpec shell = roleShellRoute(clinicPanel(), *session, rows);
  // Finds a route by its exact pattern and builds a fresh page that the caller owns; an unknown
  // location gives null.
  const auto pageAt = [&](const QString& location) -> std::unique_ptr<QWidget> {
    for (const RouteSpec& route : shell.branches.at(0))
      if (route.pattern == location) return std::unique_ptr<QWidget>(route.page(NavigationState(location)));
    return nullptr;
  };
  for (const char* location : {"/clinic/services", "/clinic/schedule"})
    EXPECT_NE(qobject_cast<RoleGate*>(pageAt(QLatin1String(location)).get()), nullptr) << location;
  // This is the page of "/clinic/rebates", a placeholder with a gate inside it. It is kept alive
  // so that the load below can fill that gate.
  std::unique_ptr<QWidget> reserves = pageAt(QStringLiteral("/clinic/rebates"));
  ASSERT_TRUE(reserves);
  ASSERT_NE(qobject_cast<PlaceholderPage*>(reserves.get()), nullptr);
  EXPECT_EQ(qobject_cast<PlaceholderPage*>(reserves.get())->pageName(), QStringLiteral("ClinicRebatesPage"));
  ASSERT_TRUE(pageAt(QStringLiteral("/clinic/reserves")));
  EXPECT_NE(qobject_cast<RoleGate*>(pageAt(QStringLiteral("/clinic/reserves")).get()), nullptr) << "the reserves page, behind the gate";
  std::unique_ptr<QWidget> online = pageAt(QStringLiteral("/clinic/online"));
  ASSERT_TRUE(online);
  auto* gate = qobject_cast<RoleGate*>(online.get());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->view(), RoleGate::View::spinner);

  // One load reaches the gates already built on this session: the online page and the body inside
  // the placeholder both appear.
  runTask(session->load());
  auto* page = qobject_cast<ConsultationOnlinePage*>(gate->body());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->owner().id, 1);
  ASSERT_NE(reserves->findChild<RoleGate*>(), nullptr);
  EXPECT_NE(reserves->findChild<QWidget*>(QStringLiteral("roleStandInBody")), nullptr);

  session->select(session->profiles().at(1));
  // The pick replaced the gate's body, so the earlier page pointer must not be used any more and
  // is fetched again.
  page = qobject_cast<ConsultationOnlinePage*>(gate->body());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->owner().id, 2);
  EXPECT_EQ(page->owner().kind, ConsultationOwnerKind::clinic);
  // A route without a page builder would otherwise show up only when somebody navigates to it.
  for (const RouteSpec& route : shell.branches.at(0)) EXPECT_TRUE(route.page) << route.pattern.toStdString();
  EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
}

// The shell of each role on a router of its own: its first show loads the session and then the
// pending count; the sidebar names the profile and the gear its own settings; a session reset
// under the shell is loaded again.
TEST_F(RoleGateTest, TheShellLoadsItsSessionAndShowsTheProfileAndThePendingBadge) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(d->root.mid(1));
    auto session = sessionFor(*d);
    RoleRouteRows rows;
    rows.acting = &acting_;
    RouteTable table{roleShellRoute(*d, *session, rows)};
    AppRouter router(std::move(table), [this] { return tokens_->readSession(); }, acting_);
    RouterView view(router);
    // 1024 is the smallest wide width, so the sidebar is expected; the later 1023 is the largest
    // narrow whole width.
    view.resize(1024, 720);
    view.show();
    router.go(d->root + QStringLiteral("/reserves"));
    // The test never calls load() itself. The pending count is awaited too, because it arrives
    // after the profile.
    ASSERT_TRUE(waitUntil([&] { return session->loaded() && session->pendingCount() > 0; }));
    auto* shell = qobject_cast<ProviderShell*>(view.currentShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->chromeState().wide) << "1024 is wide";
    ASSERT_NE(shell->sidebar(), nullptr);
    EXPECT_EQ(shell->identityModel()->identity().name, session->profile()->name);
    EXPECT_EQ(shell->sidebar()->settingsButton()->toolTip(), d->texts.settingsLabel);

    view.resize(1023, 720);
    // The resize has to be delivered before the chrome can change from sidebar to bottom bar.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell->chromeState().wide);
    ASSERT_NE(shell->bottomNavigation(), nullptr);
    EXPECT_EQ(shell->bottomNavigation()->badgeCount(), session->pendingCount());
    // The route is still the reserves page, so its tab is selected as soon as the bottom bar
    // appears.
    EXPECT_EQ(shell->bottomNavigation()->selectedIndex(), 1);

    // Reset under the shell (the panel selection does so when its list arrives): loaded again.
    session->reset();
    // Read before the event loop runs again, so this is the state between the reset and the new
    // answer: the role's default name, not approved.
    EXPECT_EQ(shell->identityModel()->identity().name, d->texts.defaultName);
    EXPECT_FALSE(shell->identityModel()->identity().approved);
    ASSERT_TRUE(waitUntil([&] { return session->loaded() && session->profile(); }));
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
  }
}

}  // namespace
}  // namespace brivel
