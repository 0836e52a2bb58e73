// Scenes of the panel selection hub ("/profiles"): the activity sheet, and the load error view
// after a failed current-user read; acting for another provider ("/provider-staff" under the
// account's first membership) and the owner's team page with its tabs and sheets.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/core/network/dio_client.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/app_router.h"
#include "app/core/tour/coach.h"
#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/provider_team/presentation/provider_team_page.h"
#include "app/features/auth/presentation/pages/role_selection_page.h"
#include "app/features/auth/presentation/widgets/role_activity_card.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "backend/dev_backend.h"
#include "backend/routes/routes.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Waits by running the event loop instead of sleeping, so timers, replies and animations go on
// meanwhile. The end may overshoot `ms` slightly, as the clock is read only between batches of
// events.
void spinFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The hub once its load has finished, with the guided tour out of the way.
RoleSelectionPage* readyHub(const SceneContext& context) {
  // Looked up once, without waiting: the hub must already be in the tree when the scene starts,
  // otherwise the caller gets null.
  auto* page = context.root->findChild<RoleSelectionPage*>();
  if (!page) return nullptr;
  QElapsedTimer clock;
  clock.start();
  // Any status other than loading ends the wait, a failed load included, which is what lets
  // loadError() use this function after its retry.
  while (page->viewModel().status() == RoleSelectionViewModel::Status::loading && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The pause comes before the check because the tour starts later than the page; a check made at
  // once would find no overlay.
  spinFor(1200);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
  return page;
}

std::optional<QString> activitySheet(const SceneContext& context) {
  RoleSelectionPage* page = readyHub(context);
  if (!page) return QStringLiteral("open the hub (--location /profiles)");
  auto* card = page->findChild<RoleActivityCard*>();
  if (!card) return QStringLiteral("the hub shows no activity card");
  card->open();
  spinFor(600);
  return std::nullopt;
}

// The hub after three inbox refreshes, a store tile carrying its badge.
std::optional<QString> badges(const SceneContext& context) {
  RoleSelectionPage* page = readyHub(context);
  if (!page) return QStringLiteral("open the hub (--location /profiles)");
  QString error;
  // Addressed to the account the snapshot is signed in with and written straight into the
  // backend's state, so the app learns of it only by refreshing its inbox.
  const QJsonObject order{{QStringLiteral("account"), context.account}, {QStringLiteral("title"), QStringLiteral("سفارش جدید ثبت شد")},
                          {QStringLiteral("url"), QStringLiteral("/order/9100")}};
  // A refusal is reported with the backend's own text as the reason the scene failed.
  if (!backend::addInboxNotification(context.backend.state(), order, &error)) return error;
  for (int i = 0; i < 3; ++i) {
    NotificationInboxViewModel::instance().refresh();
    // Gives each refresh time to be answered before the next one starts, about 2.1 seconds for the
    // three.
    spinFor(700);
  }
  return std::nullopt;
}

std::optional<QString> loadError(const SceneContext& context) {
  RoleSelectionPage* page = readyHub(context);
  if (!page) return QStringLiteral("open the hub (--location /profiles)");
  // Added only after the hub has loaded once, so it is the retry below that meets the 503 and not
  // the page's opening.
  backend::FaultRule down;
  down.path = QStringLiteral("/api/EndUser/CurrentUser");
  down.status = 503;
  down.times = 5;
  context.backend.addFault(down);
  page->viewModel().retry();
  // Called for its waiting alone: it returns once the retried load has left the loading state and
  // a tour, if one came up, is skipped.
  readyHub(context);
  return std::nullopt;
}

// The account's first membership entered, as the hub's admin choice does, then its acting hub.
QCoro::Task<void> readMemberships(std::optional<QList<ProviderMembership>>* into) {
  // `into` belongs to the caller and must stay alive until it is written. Any exception becomes an
  // empty list, so a finished read always sets a value and the caller's wait does not hang on a
  // failure.
  ProviderTeamRepository repository(DioClient::instance().httpClient());
  try {
    *into = co_await repository.memberships();
  } catch (...) {
    *into = QList<ProviderMembership>();
  }
}

std::optional<QString> acting(const SceneContext&) {
  std::optional<QList<ProviderMembership>> memberships;
  QCoro::Task<void> reading = readMemberships(&memberships);
  spinUntil([&] { return memberships.has_value(); }, 10000);
  // A read that timed out, one that failed and an account without memberships all end here with
  // the same message.
  if (!memberships || memberships->isEmpty()) return QStringLiteral("the account holds no membership (--account admin)");
  const std::optional<int> store = memberships->first().storeId();
  // Set before entering and navigating, so the page opened next starts under the right store. A
  // membership without a store passes nullopt instead of leaving an earlier id in place.
  DioClient::instance().setStoreId(store ? std::optional<QString>(QString::number(*store)) : std::nullopt);
  ProviderActing::instance().enter(memberships->first());
  AppRouter::router().go(QStringLiteral("/provider-staff"));
  spinFor(1500);
  return std::nullopt;
}

ProviderTeamPage* readyTeam(const SceneContext& context) {
  ProviderTeamPage* page = nullptr;
  // The page is searched for on every try, so it may appear late. Unlike readyHub(), a page that
  // has not loaded by the limit is returned as null.
  spinUntil([&] {
    page = context.root->findChild<ProviderTeamPage*>();
    return page && page->viewModel().isLoaded();
  }, 10000);
  return page && page->viewModel().isLoaded() ? page : nullptr;
}

std::optional<QString> teamRoles(const SceneContext& context) {
  ProviderTeamPage* page = readyTeam(context);
  if (!page) return QStringLiteral("open the team (--account clinic --location /provider-team)");
  page->viewModel().setTab(ProviderTeamViewModel::Tab::roles);
  spinFor(600);
  return std::nullopt;
}

std::optional<QString> teamInvite(const SceneContext& context) {
  ProviderTeamPage* page = readyTeam(context);
  if (!page) return QStringLiteral("open the team (--account clinic --location /provider-team)");
  page->invite();
  spinFor(800);
  return std::nullopt;
}

std::optional<QString> teamRoleEditor(const SceneContext& context) {
  ProviderTeamPage* page = readyTeam(context);
  if (!page) return QStringLiteral("open the team (--account clinic --location /provider-team)");
  // Templates are passed over and the first other role is opened; the break keeps a second editor
  // from opening on top of it.
  for (const ProviderRole& role : page->viewModel().roles())
    if (!role.isTemplate) {
      page->editRole(role);
      break;
    }
  spinFor(800);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> hubSnapshotScenes() {
  return {
      {QStringLiteral("acting"), acting, false},
      {QStringLiteral("team-roles"), teamRoles, false},
      {QStringLiteral("team-invite"), teamInvite, false},
      {QStringLiteral("team-role-editor"), teamRoleEditor, false},
      {QStringLiteral("hub-activity"), activitySheet, false},
      {QStringLiteral("hub-load-error"), loadError, false},
      {QStringLiteral("hub-badges"), badges, false},
  };
}

}  // namespace brivel::snapshot
