// Scenes of the provider shells: a school chosen on the school root (its identity in the
// chrome), a count on the centre's reserves entry and the more page past the guided tour; a role
// panel's pending count and its gate's loading, refused and empty views; the role invitations
// page whose first read failed; the team page empty and with its invite dialog.
#include "tools/snapshot/snapshot_scenes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLayout>
#include <QStackedWidget>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/role_panel/presentation/role_gate.h"
#include "app/features/role_panel/presentation/role_invites_page.h"
#include "app/features/role_panel/presentation/role_team_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"

namespace brivel::snapshot {

namespace {

std::optional<QString> shellSchoolSelected(const SceneContext& context) {
  auto* shell = context.root->findChild<ProviderShell*>();
  if (!shell) return QStringLiteral("open a school location (--location /school/reserves)");
  SelectedSchool::instance().open(1);
  spinUntil([shell] { return shell->identityModel()->identity().name != QStringLiteral("کلینیک / نمایندگی"); }, 3000);
  return std::nullopt;
}

// The guided tour of a narrow shell opens over its first page: put it away.
void shellSkipTour(const SceneContext& context) {
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 3000);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
}

std::optional<QString> shellPendingBadge(const SceneContext& context) {
  if (!context.root->findChild<ProviderShell*>()) return QStringLiteral("open a centre location (--location /companion)");
  shellSkipTour(context);
  // The count is the seed's open reserves, read by the shell's own start.
  spinUntil([] { return CompanionPendingReservesViewModel::instance().count() > 0; }, 3000);
  return std::nullopt;
}

// The more page reached from the centre's home on a narrow window, with the guided tour put away
// first (it opens on the home page).
std::optional<QString> shellMorePage(const SceneContext& context) {
  if (!context.root->findChild<ProviderShell*>()) return QStringLiteral("open a centre location (--location /companion)");
  shellSkipTour(context);
  AppRouter::router().go(QStringLiteral("/companion/more"));
  return std::nullopt;
}

// The session of the role panel the shell on screen belongs to; null on any other shell.
RolePanelSession* roleSession(const SceneContext& context) {
  auto* shell = context.root->findChild<ProviderShell*>();
  if (!shell) return nullptr;
  const QString home = shell->descriptor().home;
  if (home == QLatin1String("/clinic")) return &ClinicSession::instance();
  if (home == QLatin1String("/coach")) return &CoachSession::instance();
  if (home == QLatin1String("/groomer")) return &GroomerSession::instance();
  return nullptr;
}

const QString kOpenARolePanel = QStringLiteral("open a clinic, trainer or groomer location (--account clinic --location /clinic)");

// The count on the reserves entry: the seed's reserves waiting for the owner, read by the shell's
// own start.
std::optional<QString> rolePendingBadge(const SceneContext& context) {
  RolePanelSession* session = roleSession(context);
  if (!session) return kOpenARolePanel;
  spinUntil([session] { return session->pendingCount() > 0; }, 5000);
  return std::nullopt;
}

// The gate's views: the list refused, no profile of the role (the shell loads the reset session
// again, and the answer is the one ordered here).
std::optional<QString> roleGate(const SceneContext& context, backend::FaultRule answer) {
  RolePanelSession* session = roleSession(context);
  if (!session) return kOpenARolePanel;
  spinUntil([session] { return !session->loading(); }, 5000);
  context.backend.addFault(answer);
  session->reset();
  spinUntil([session] { return !session->loading(); }, 5000);
  return std::nullopt;
}

// A load on its way: the page's gate over a session of its own that never loads.
std::optional<QString> roleGateSpinner(const SceneContext& context) {
  RolePanelSession* session = roleSession(context);
  if (!session) return kOpenARolePanel;
  spinUntil([session] { return !session->loading(); }, 5000);
  auto* gate = context.root->findChild<RoleGate*>();
  if (!gate || !gate->parentWidget() || !gate->parentWidget()->layout()) return QStringLiteral("the page has no gate");
  auto* fresh = new RolePanelSession(session->descriptor(), {}, gate);
  auto* waiting = new RoleGate(*fresh, {}, gate->parentWidget());
  delete gate->parentWidget()->layout()->replaceWidget(gate, waiting);
  gate->hide();
  return std::nullopt;
}

// The invitations page whose first load failed: a fresh page over a refused read.
std::optional<QString> roleInvitesError(const SceneContext& context) {
  auto* old = context.root->findChild<RoleInvitesPage*>();
  if (!old) return QStringLiteral("open an invitations location (--account clinic --location /coach-invites)");
  spinUntil([old] { return old->invites().has_value() || old->error().has_value(); }, 5000);
  const QString path = QStringLiteral("/api/EndUser/") + old->descriptor().noun + QStringLiteral("StaffInvite");
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{{"isSuccess", false}}));
  QWidget* parent = old->parentWidget();
  auto* fresh = new RoleInvitesPage(old->descriptor(), nullptr, parent);
  if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
    stack->addWidget(fresh);
    stack->setCurrentWidget(fresh);
  } else if (parent && parent->layout()) {
    delete parent->layout()->replaceWidget(old, fresh);
  } else {
    fresh->setGeometry(old->geometry());
  }
  old->hide();
  fresh->show();
  spinUntil([fresh] { return fresh->error().has_value(); }, 5000);
  return std::nullopt;
}

// The team page once loaded: with an empty team read, or with the invite dialog open.
std::optional<QString> roleTeam(const SceneContext& context, bool empty) {
  RolePanelSession* session = roleSession(context);
  if (!session) return kOpenARolePanel;
  spinUntil([&] { return context.root->findChild<RoleTeamPage*>() != nullptr; }, 5000);
  auto* page = context.root->findChild<RoleTeamPage*>();
  if (!page) return QStringLiteral("open a team location (--account clinic --location /clinic/team)");
  spinUntil([page] { return page->staff().has_value(); }, 5000);
  if (empty) {
    const QString path = QStringLiteral("/api/Provider/") + session->descriptor().noun + QStringLiteral("User");
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200,
                                                          QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", QJsonArray{}}, {"totalCount", 0}}}}));
    page->load();
    spinUntil([page] { return page->staff() && page->staff()->isEmpty(); }, 5000);
  } else {
    page->invite();
    spinUntil([] { return false; }, 400);
  }
  return std::nullopt;
}

QString listPath(const SceneContext& context) {
  RolePanelSession* session = roleSession(context);
  return QStringLiteral("/api/Provider/") + (session ? session->descriptor().noun : QString());
}

}  // namespace

QList<SnapshotScene> shellSnapshotScenes() {
  return {
      {QStringLiteral("shell-school-selected"), shellSchoolSelected, false},
      {QStringLiteral("shell-pending-badge"), shellPendingBadge, false},
      {QStringLiteral("shell-more-page"), shellMorePage, false},
      {QStringLiteral("role-pending-badge"), rolePendingBadge, false},
      {QStringLiteral("role-gate-spinner"), roleGateSpinner, false},
      {QStringLiteral("role-invites-error"), roleInvitesError, false},
      {QStringLiteral("role-team-empty"), [](const SceneContext& c) { return roleTeam(c, true); }, false},
      {QStringLiteral("role-team-invite"), [](const SceneContext& c) { return roleTeam(c, false); }, false},
      {QStringLiteral("role-gate-error"),
       [](const SceneContext& c) {
         return roleGate(c, backend::FaultRule::jsonBody(QStringLiteral("GET"), listPath(c), 403, QJsonObject{{"isSuccess", false}}));
       },
       false},
      {QStringLiteral("role-gate-no-profile"),
       [](const SceneContext& c) {
         return roleGate(c, backend::FaultRule::jsonBody(QStringLiteral("GET"), listPath(c), 200,
                                                         QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", QJsonArray{}}, {"totalCount", 0}}}}));
       },
       false},
  };
}

}  // namespace brivel::snapshot
