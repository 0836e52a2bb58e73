/*
 * Loads the hub's data, enters the chosen panel and ends the session. retry() starts runLoad(),
 * which awaits load() and publishes its outcome through changed(). Two counters decide whether a
 * running load still counts: loadGeneration_, raised by each load, sign-out and dispose(), and the
 * token storage's account generation; LoadGuard compares both. The role sessions, the acting state
 * and the client's store id are shared by the whole process, so load() and endSession() reset
 * them. A successful load also fills HubMemory, from which the panel menu is built after the hub
 * page is gone.
 */
#include "app/features/auth/presentation/view_models/role_selection_view_model.h"

#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/provider_panels.h"
#include "app/core/network/token_storage.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/app_router.h"
#include "app/core/setup/panel_menu.h"
#include "app/core/tour/coach_store.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/auth/data/collaboration_repository.h"
#include "app/features/clinic/data/clinic_session.h"
#include "app/features/coach/data/coach_session.h"
#include "app/features/companion/data/companion_capabilities.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/groomer/data/groomer_session.h"
#include "app/features/provider_team/data/provider_team_repository.h"
#include "app/features/staff/data/staff_repository.h"
#include "app/features/staff/data/staff_session.h"

namespace brivel {

namespace {

// The hub's last choices for the account that loaded them, and the one entered last: what the
// chrome's name-chip menu lists as the user's other panels.
struct HubMemory {
  // Replaced as a whole by a successful load that is still the newest; a failed load leaves the
  // old list.
  QList<RoleChoice> choices;
  // The account generation the choices were loaded under, -1 until a load succeeds.
  qint64 account = -1;
  // The key() of the choice, written by enterRole() and emptied when a load succeeds for another
  // account.
  QString entered;
};

HubMemory& hubMemory() {
  static HubMemory memory;
  return memory;
}

// Runs on after the menu that started it has closed, so its arguments are taken by value. A
// refusal to leave the open page returns before anything has been changed.
QCoro::Task<void> enterFromMenu(RoleChoice choice, RoleSelectionDeps deps, qint64 account) {
  if (AppRouter* router = AppRouter::existing()) {
    const bool leave = co_await router->leaveGuards().mayLeave();
    if (!leave) co_return;
    // Looked up again, because the router may have gone while the question was open. The user has
    // answered, so the guards are dropped before enterRole() navigates.
    if (AppRouter* still = AppRouter::existing()) still->leaveGuards().clearAll();
  }
  // Signed out or into another account while the question was open.
  if (deps.tokens->accountGeneration() != account) co_return;
  enterRole(choice, std::nullopt, *deps.dio, *deps.acting, deps.goTo);
}

using SourceErrors = QList<QPair<QString, QString>>;

// Whether the load that started under these counters may still change what the hub shows.
struct LoadGuard {
  // Becomes null when the view model is destroyed, which alone makes the load stale.
  QPointer<RoleSelectionViewModel> owner;
  quint64 generation;
  TokenStorage* tokens;
  qint64 account;

  // The owner is tested first, because the next term reads through it. With generation 5 held
  // here, a retry raises the counter to 6 and this turns false, although the account is the same.
  bool current() const { return owner && owner->loadGeneration() == generation && tokens->accountGeneration() == account; }
  void ensure() const {
    if (!current()) throw StateError(RoleSelectionViewModel::kAccountChanged);
  }
};

// The request failure inside `error`, when it is one.
std::optional<std::shared_ptr<HttpError>> httpErrorOf(std::exception_ptr error) {
  // The type inside an exception_ptr can be seen only by rethrowing it; `error` must not be null.
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& http) {
    return http.clone();
  } catch (...) {
  }
  return std::nullopt;
}

// An optional source of the load: its failure becomes one line under `label` and the fallback.
template <typename T>
QCoro::Task<T> source(LoadGuard guard, QString label, std::function<QCoro::Task<T>()> loader, T fallback,
                      std::shared_ptr<SourceErrors> errors) {
  // A stale load sends no further request. Both checks stand outside the try block, so their error
  // ends the load instead of becoming a line in `errors`.
  guard.ensure();
  std::exception_ptr failure;
  std::optional<T> value;
  try {
    value.emplace(co_await loader());
  } catch (...) {
    failure = std::current_exception();
  }
  // Checked before the outcome is looked at, so an answer or a failure that came for a former
  // account is neither returned nor listed.
  guard.ensure();
  if (!failure) co_return std::move(*value);
  errors->append({label, errorText(failure)});
  co_return fallback;
}

// An identity record as an optional source: an answer without a record is that source's failure
// (`missing`). Gives the empty object at once when the source does not run.
using IdentityFetch = std::function<QCoro::Task<std::optional<QJsonObject>>(AuthApi&)>;
QCoro::Task<QJsonObject> identitySource(bool runs, LoadGuard guard, QString label, HttpClient& client, IdentityFetch fetch, QString missing,
                                        std::shared_ptr<SourceErrors> errors) {
  // Not a failure: a user without a store gets the empty object and no notice.
  if (!runs) co_return QJsonObject();
  co_return co_await source<QJsonObject>(
      guard, std::move(label),
      [&client, fetch, missing]() -> QCoro::Task<QJsonObject> {
        // Lives in this coroutine's frame, so it outlasts the wait on `fetch`, which takes it by
        // reference.
        AuthApi identities(client);
        const std::optional<QJsonObject> record = co_await fetch(identities);
        // Thrown inside the loader, so that source() catches it and lists it under the label like
        // a failed request.
        if (!record) throw StateError(missing);
        co_return *record;
      },
      QJsonObject(), std::move(errors));
}

// Lets the caller finish before the load does anything. Ends at once when `owner` goes, so the
// load stops at its guard instead of waiting for a turn of the event loop that may never come
// (a test or the program ending right after the page was built).
class NextTurnOrOwnerGone {
 public:
  explicit NextTurnOrOwnerGone(QObject* owner) : owner_(owner) {}
  // With the owner already gone there is nothing to hang the timer or the signal on, so the
  // coroutine goes straight on to its guard.
  bool await_ready() const noexcept { return owner_.isNull(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    // Both the timer and the destroyed signal call `wake`, but one suspension may be resumed only
    // once. The copies of `wake` share this flag: when the timer comes first it turns true, and
    // the later signal finds it true and leaves the handle alone, whose coroutine may have ended
    // by then.
    auto fired = std::make_shared<bool>(false);
    auto wake = [fired, waiting] {
      if (!std::exchange(*fired, true)) waiting.resume();
    };
    // The owner is the timer's context, so Qt drops the shot when the owner dies; then the signal
    // below is what wakes the load.
    QTimer::singleShot(0, owner_.data(), wake);
    // Qt clears the QPointers to an object before it emits destroyed, so the resumed load sees a
    // null owner and stops.
    QObject::connect(owner_.data(), &QObject::destroyed, wake);
  }
  void await_resume() const noexcept {}

 private:
  QPointer<QObject> owner_;
};

// These sessions are process-wide singletons: without the reset, the record opened for one panel
// would still be open in the next.
void resetRoleSessions() {
  GroomerSession::instance().reset();
  CoachSession::instance().reset();
  ClinicSession::instance().reset();
  SelectedSchool::instance().clear();
  StaffSession::instance().reset();
}

// Nothing of the old account may be shown or polled any more. Never fails.
void stopSessionNotifications(const RoleSelectionDeps& deps) {
  // A throwing callback must not keep the inbox below from being reset.
  try {
    if (deps.unsubscribeNotifications) deps.unsubscribeNotifications();
  } catch (...) {
  }
  if (deps.inbox) deps.inbox->reset();
}

bool hasAnyRoute(const RoleSelectionData& data, std::initializer_list<const char*> routes) {
  for (const char* route : routes)
    if (data.hasRoute(QLatin1String(route))) return true;
  return false;
}

}  // namespace

RoleSelectionDeps RoleSelectionDeps::processDefaults() {
  // Static, because the deps and all their copies carry a bare pointer to it.
  static CompanionIdentityCache cache;
  RoleSelectionDeps deps;
  deps.dio = &DioClient::instance();
  deps.tokens = &TokenStorage::instance();
  deps.acting = &ProviderActing::instance();
  deps.identityCache = &cache;
  deps.inbox = &NotificationInboxViewModel::instance();
  deps.goTo = [](const QString& location) { AppRouter::router().go(location); };
  deps.initializeNotifications = [] { return BrivelNotificationService::instance().initialize(); };
  deps.notificationError = [] { return BrivelNotificationService::instance().lastError(); };
  deps.unsubscribeNotifications = [] { BrivelNotificationService::instance().unsubscribe(); };
  deps.setTourUser = [](const QString& user) { tour::CoachStore::instance().setUser(user); };
  return deps;
}

QCoro::Task<bool> endSession(RoleSelectionDeps deps) {
  // Every step runs whatever the one before did: a session never ends halfway.
  stopSessionNotifications(deps);
  deps.acting->exit();
  resetRoleSessions();
  CompanionCapabilities::instance().reset();
  deps.dio->setStoreId(std::nullopt);
  if (deps.identityCache) deps.identityCache->clear();
  bool cleared = false;
  // Stops at the first success. When both attempts throw, `cleared` stays false and signOut()
  // reports that the tokens stayed.
  for (int attempt = 0; attempt < 2 && !cleared; ++attempt) {
    try {
      co_await deps.tokens->clear();
      cleared = true;
    } catch (...) {
    }
  }
  co_return cleared;
}

QCoro::Task<bool> signOutOfDevice(RoleSelectionDeps deps) {
  stopSessionNotifications(deps);
  try {
    // The server is told before endSession() clears the tokens, so the stored session still exists
    // while this request is made.
    AuthApi api(deps.dio->httpClient());
    co_await api.signOut();
  } catch (...) {
    // The server may be unreachable; the local session is cleared all the same.
  }
  co_return co_await endSession(deps);
}

void enterRole(const RoleChoice& choice, const std::optional<QString>& location, DioClient& dio, ProviderActing& acting,
               const std::function<void(const QString&)>& goTo) {
  // Closed first, so that at most the one session opened below is open afterwards.
  resetRoleSessions();
  // From here on hubPanelMenuEntries() leaves this choice out.
  hubMemory().entered = choice.key();
  if (!choice.membership) {
    acting.exit();
  } else {
    // A refusal under the acting membership re-reads it, over the process's client and router.
    if (!DioClient::actingForbiddenHook) {
      // Stays installed for the process and so outlives this call's `dio`, `acting` and `goTo`; it
      // captures none of them and looks the singletons up when it runs.
      DioClient::actingForbiddenHook = [] {
        refreshActingMembership(DioClient::instance().httpClient(), ProviderActing::instance(),
                                [](const QString& location) { AppRouter::router().go(location); });
      };
    }
    const std::optional<int> store = choice.membership->storeId();
    // A membership without a store clears the id, so that no earlier store id stays set while
    // acting.
    dio.setStoreId(store ? std::optional<QString>(QString::number(*store)) : std::nullopt);
    acting.enter(choice.membership);
  }
  // Route and id must both be there: a groomer choice without a groomerId still navigates, but
  // opens no session.
  if (choice.route == QLatin1String("/groomer") && choice.groomerId) GroomerSession::instance().open(*choice.groomerId);
  if (choice.route == QLatin1String("/coach") && choice.coachId) CoachSession::instance().open(*choice.coachId);
  if (choice.route == QLatin1String("/clinic") && choice.clinicId) ClinicSession::instance().open(*choice.clinicId);
  if (choice.route == QLatin1String("/school") && choice.schoolId) SelectedSchool::instance().open(*choice.schoolId);
  // An explicit location wins, then the school's detail page, then the plain route. School 7
  // without a location gives "/school/detail/7".
  QString target = choice.route;
  if (location) target = *location;
  else if (choice.schoolId) target = QStringLiteral("/school/detail/") + QString::number(*choice.schoolId);
  if (goTo) goTo(target);
}

QList<PanelMenuEntry> hubPanelMenuEntries(const RoleSelectionDeps& deps) {
  const HubMemory& memory = hubMemory();
  const qint64 account = deps.tokens ? deps.tokens->accountGeneration() : -1;
  QList<PanelMenuEntry> out;
  // Choices loaded for another account are withheld until a load for the present one replaces
  // them.
  if (memory.account != account) return out;
  for (const RoleChoice& choice : memory.choices) {
    if (choice.key() == memory.entered) continue;
    QString title = choice.title;
    // The kind tells apart panels of the same name: title "Luna" with kind "Clinic" reads "Luna ·
    // Clinic", while a kind equal to the title is not repeated.
    if (!choice.kindLabel.isEmpty() && choice.kindLabel != choice.title) title += QStringLiteral(" · ") + choice.kindLabel;
    // The entry owns copies of its choice and deps, so it still works after a later load has
    // replaced the memory. The account goes along to be compared again once the leave question is
    // answered.
    out.append({title, [choice, deps, account] { enterFromMenu(choice, deps, account); }});
  }
  return out;
}

QString panelRouteOf(const QString& location) {
  // Tested by prefix before the query is cut: "/orders/12?tab=1" gives "/dashboard".
  if (location.startsWith(QLatin1String("/orders")) || location.startsWith(QLatin1String("/store"))) return QStringLiteral("/dashboard");
  const QString path = location.section(QLatin1Char('?'), 0, 0);
  // The first non-empty segment names the panel: "/clinic/visits?id=3" gives "/clinic". Empty
  // segments come from the leading slash, and a location with no other segment gives "/".
  for (const QString& segment : path.split(QLatin1Char('/')))
    if (!segment.isEmpty()) return QLatin1Char('/') + segment;
  return QStringLiteral("/");
}

RoleSelectionViewModel::RoleSelectionViewModel(RoleSelectionDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

RoleSelectionViewModel::~RoleSelectionViewModel() = default;

// Only the status changes at once; the earlier record and failure stay until the new load
// finishes.
void RoleSelectionViewModel::retry() {
  signedOut_ = false;
  status_ = Status::loading;
  Q_EMIT changed();
  runLoad();
}

// Cancels no request: a running load finds its generation outdated at its next guard and stops
// there.
void RoleSelectionViewModel::dispose() { ++loadGeneration_; }

QCoro::Task<void> RoleSelectionViewModel::runLoad() {
  QPointer<RoleSelectionViewModel> self(this);
  QCoro::Task<RoleSelectionData> task = load();
  // Must be read right after the call. A QCoro task starts running when it is created, so load()
  // has already raised the counter by the time it first suspends and returns here.
  const quint64 mine = loadGeneration_;
  std::optional<RoleSelectionData> data;
  std::exception_ptr failure;
  try {
    data.emplace(co_await std::move(task));
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest load reaches the screen.
  if (!self || self->loadGeneration_ != mine) co_return;
  self->failure_ = failure;
  // A failure empties the record, so no choices of an earlier load remain beside the error.
  self->data_ = data ? std::move(*data) : RoleSelectionData();
  self->status_ = data ? Status::ready : Status::failed;
  if (data) {
    HubMemory& memory = hubMemory();
    const qint64 account = self->deps_.tokens->accountGeneration();
    // A key from another account means nothing here. After a reload for the same account it is
    // kept, and the menu goes on leaving that panel out.
    if (memory.account != account) memory.entered.clear();
    memory.account = account;
    memory.choices = self->data_.choices;
  }
  Q_EMIT self->changed();
}

QCoro::Task<RoleSelectionData> RoleSelectionViewModel::load() {
  // Raising the counter makes the loads already running stale. It has to happen before the first
  // wait, because runLoad() reads the value as soon as this one suspends.
  const LoadGuard guard{QPointer<RoleSelectionViewModel>(this), ++loadGeneration_, deps_.tokens, deps_.tokens->accountGeneration()};
  // Copies: the owner may be gone after any wait, and the guard then ends the load.
  const RoleSelectionDeps deps = deps_;
  co_await NextTurnOrOwnerGone(this);
  guard.ensure();

  // Comes after the wait and the guard, so a load overtaken in the same turn closes nothing. The
  // requests below then start outside acting and without a store id.
  deps.acting->exit();
  deps.dio->setStoreId(std::nullopt);
  resetRoleSessions();
  CompanionCapabilities::instance().reset();

  HttpClient& client = deps.dio->httpClient();
  AuthApi api(client);
  QJsonObject user;
  std::exception_ptr failure;
  try {
    user = co_await api.fetchCurrentUser();
  } catch (...) {
    // Kept and handled below, because C++ does not allow co_await inside a catch handler.
    failure = std::current_exception();
  }
  if (failure) {
    const auto http = httpErrorOf(failure);
    // A request error that arrives after a reload or an account change is replaced by the
    // account-changed one, and cannot end the newer session.
    if (http && !guard.current()) throw StateError(kAccountChanged);
    // Only a 401 carrying this marker ends the session; another 401 is an ordinary load failure.
    if (http && (*http)->statusCode() == 401 && (*http)->request().extraFlag(kMarkerSessionExpired)) {
      co_await endSession(deps);
      // Asks for the owner alone, not current(), since endSession() has just cleared the tokens
      // whose account the guard compares. The load still fails with the original error afterwards.
      if (guard.owner && deps.goTo) deps.goTo(QStringLiteral("/login"));
    }
    std::rethrow_exception(failure);
  }
  guard.ensure();
  if (user.isEmpty()) throw StateError(kNoCurrentUser);

  // Not an optional source: this answer decides what is asked for below, so its failure fails the
  // whole load.
  const ProviderPanelAccess access = co_await api.fetchProviderPanelAccess();
  guard.ensure();
  user = co_await withProfilePicture(user);
  guard.ensure();

  // Here and below, an id under 1 counts as absent.
  const qint64 userId = RoleSelectionData::extractId(user, {QStringLiteral("userId"), QStringLiteral("id")});
  const qint64 providerId = RoleSelectionData::extractId(user, {QStringLiteral("providerId")});
  const qint64 storeId = RoleSelectionData::extractId(user, {QStringLiteral("storeId")});
  const qint64 driverId = RoleSelectionData::extractId(user, {QStringLiteral("driverId")});
  const bool isProvider = providerId >= 1 || access.isProvider;
  // The owner of a centre gets the panel sources even without a provider id.
  const bool loadPanels = isProvider || access.ownsCenter;
  // Shared with the source coroutines, which may outlive this one when a guard ends the load
  // early.
  auto errors = std::make_shared<SourceErrors>();

  using Rows = QList<QJsonObject>;
  const auto panels = [&](const char* label, const char* kind) -> QCoro::Task<Rows> {
    if (!loadPanels) return []() -> QCoro::Task<Rows> { co_return Rows(); }();
    const QString k = QLatin1String(kind);
    return source<Rows>(guard, QString::fromUtf8(label), [&client, k] { return loadProviderPanels(client, k); }, Rows(), errors);
  };
  // Each call starts its source at once, so the five requests overlap; the awaits below only
  // collect the results. Awaiting each call directly would run them one after another.
  QCoro::Task<Rows> groomerTask = panels("آرایشگاه", "Groomer");
  QCoro::Task<Rows> coachTask = panels("مربی", "Coach");
  QCoro::Task<Rows> clinicTask = panels("کلینیک", "Clinic");
  QCoro::Task<Rows> schoolTask = panels("مدرسه", "School");
  QCoro::Task<Rows> pansionTask = panels("پانسیون", "Pansion");
  const Rows groomerRows = co_await std::move(groomerTask);
  const Rows coachRows = co_await std::move(coachTask);
  const Rows clinicRows = co_await std::move(clinicTask);
  const Rows schoolRows = co_await std::move(schoolTask);
  const Rows pansionRows = co_await std::move(pansionTask);

  // Any of three signs makes the user a driver. With roleEnum "Driver" and no driverId the source
  // still runs, and asks for the identity with no id.
  const bool driverSource = driverId >= 1 || jsonText(RoleSelectionData::value(user, QStringLiteral("roleEnum"))).toLower() == QLatin1String("driver") ||
                            RoleSelectionData::value(user, QStringLiteral("isDriver")) == QJsonValue(true);
  QCoro::Task<QJsonObject> storeTask = identitySource(
      storeId >= 1, guard, QStringLiteral("فروشگاه"), client, [storeId](AuthApi& api) { return api.fetchStoreIdentity(storeId); },
      QStringLiteral("دریافت مشخصات فروشگاه انجام نشد."), errors);
  QCoro::Task<QJsonObject> driverTask = identitySource(
      driverSource, guard, QStringLiteral("راننده"), client,
      [driverId](AuthApi& api) { return api.fetchDriverIdentity(driverId >= 1 ? std::optional<qint64>(driverId) : std::nullopt); },
      QStringLiteral("دریافت مشخصات راننده انجام نشد."), errors);
  const qint64 centreId = RoleSelectionData::extractId(user, {QStringLiteral("companionId")});
  QCoro::Task<QJsonObject> centreTask = identitySource(
      loadPanels && (centreId >= 1 || access.ownsCenter), guard, QStringLiteral("مرکز خدمات"), client,
      [centreId](AuthApi& api) { return api.fetchCompanionIdentity(centreId); }, QStringLiteral("دریافت مشخصات مرکز انجام نشد."), errors);
  const QJsonObject store = co_await std::move(storeTask);
  const QJsonObject driver = co_await std::move(driverTask);
  const QJsonObject centre = co_await std::move(centreTask);

  CollaborationRepository collaboration(client);
  // Awaited directly and not through source(), so an exception from it would fail the load.
  const CollaborationData invites = co_await collaboration.load();
  guard.ensure();

  QList<StaffWorkplace> workplaces;
  if (access.isStaff)
    workplaces = co_await source<QList<StaffWorkplace>>(
        guard, QStringLiteral("محل کار پرسنل"), [&client] { return StaffRepository(client).workplaces(); }, {}, errors);
  QList<ProviderMembership> memberships;
  if (access.isProviderUser) {
    const QList<ProviderMembership> all = co_await source<QList<ProviderMembership>>(
        guard, QStringLiteral("عضویت پنل ارائه\u200cدهنده"), [&client] { return ProviderTeamRepository(client).memberships(); }, {}, errors);
    // Memberships lacking either id are dropped, so they yield no choice.
    for (const ProviderMembership& m : all)
      if (m.providerId() >= 1 && m.providerUserId() >= 1) memberships.append(m);
  }
  guard.ensure();

  // Set only after the last guard: a stale load must not put its user's store id into the shared
  // client.
  deps.dio->setStoreId(storeId >= 1 ? std::optional<QString>(QString::number(storeId)) : std::nullopt);
  // User id 42 gives "42"; without an id the mobile number stands in.
  if (deps.setTourUser) deps.setTourUser(userId >= 1 ? QString::number(userId) : jsonText(RoleSelectionData::value(user, QStringLiteral("mobile"))));

  RoleSelectionSources sources;
  sources.user = user;
  for (const QJsonObject& row : groomerRows) sources.groomers.append(ProviderProfileBasics::fromJson(row));
  for (const QJsonObject& row : coachRows) sources.coaches.append(ProviderProfileBasics::fromJson(row));
  for (const QJsonObject& row : clinicRows) sources.clinics.append(ProviderProfileBasics::fromJson(row));
  // Only a JSON true counts as approved; the text "true" or the number 1 does not equal it.
  for (const QJsonObject& row : schoolRows)
    sources.schools.append(CompanionSchool{int(RoleSelectionData::extractId(row, {QStringLiteral("id")})), jsonText(row.value(QStringLiteral("name"))),
                                           RoleSelectionData::entityImage(row), row.value(QStringLiteral("approve")) == QJsonValue(true),
                                           jsonText(row.value(QStringLiteral("approvalValue")))});
  sources.pansions = pansionRows;
  sources.store = store;
  sources.driver = driver;
  sources.centre = centre;
  sources.ownsCenter = access.ownsCenter;
  sources.workplaces = workplaces;
  sources.memberships = memberships;
  sources.collaboration = invites;
  // Copied only now that all sources have been awaited, since each may add a line until it ends.
  sources.errors = *errors;
  sources.isStaff = access.isStaff;
  sources.isProvider = isProvider;
  RoleSelectionData data = RoleSelectionData::fromCurrentUser(sources);

  bool anyMembership = false;
  for (const RoleChoice& c : data.choices) anyMembership = anyMembership || c.membership.has_value();
  // True for an account whose hub offers the staff panel but none of the listed panels and no
  // membership. A staff member who also has "/clinic" gets false.
  staffOnlyAccount = data.hasRoute(QStringLiteral("/staff")) &&
                     !hasAnyRoute(data, {"/dashboard", "/companion", "/clinic", "/coach", "/groomer", "/school", "/pansion"}) && !anyMembership;
  co_return data;
}

QCoro::Task<QJsonObject> RoleSelectionViewModel::withProfilePicture(QJsonObject user) {
  const qint64 id = RoleSelectionData::extractId(user, {QStringLiteral("id"), QStringLiteral("userId")});
  // Nothing is fetched when the record already has an image, or has no id to ask with.
  if (RoleSelectionData::imageFrom(user) || id < 1) co_return user;
  HttpClient& client = deps_.dio->httpClient();
  QJsonValue body;
  bool failed = false;
  try {
    body = (co_await client.get(QStringLiteral("/api/EndUser/User/") + QString::number(id))).data;
  } catch (...) {
    // The picture is an extra: a failed request gives the user back unchanged and the load goes
    // on.
    failed = true;
  }
  if (failed) co_return user;
  // Only an explicit false is a refusal; a body without isSuccess is read on.
  if (body.isObject() && body.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false)) co_return user;
  const QJsonValue data = body.isObject() ? body.toObject().value(QStringLiteral("data")) : QJsonValue();
  // Takes the object under "data" when there is one, else the body itself, else an empty object
  // that adds nothing.
  const QJsonObject payload = data.isObject() ? data.toObject() : body.isObject() ? body.toObject() : QJsonObject();
  QJsonObject copy = user;
  const QJsonValue picture = payload.value(QStringLiteral("picture"));
  if (!picture.isUndefined() && !picture.isNull()) copy.insert(QStringLiteral("picture"), picture);
  // Names only fill gaps: a first name already in the record is kept, an empty one is replaced.
  for (const char* key : {"firstName", "lastName"}) {
    const QString fresh = jsonText(payload.value(QLatin1String(key)));
    if (!fresh.isEmpty() && jsonText(copy.value(QLatin1String(key))).isEmpty()) copy.insert(QLatin1String(key), fresh);
  }
  co_return copy;
}

QCoro::Task<std::optional<QString>> RoleSelectionViewModel::prepareNotifications() {
  if (!deps_.initializeNotifications) co_return std::nullopt;
  QPointer<RoleSelectionViewModel> self(this);
  const bool running = co_await deps_.initializeNotifications();
  // No warning when they run, nor when the view model went away during the wait.
  if (running || !self) co_return std::nullopt;
  const std::optional<QString> error = self->deps_.notificationError ? self->deps_.notificationError() : std::nullopt;
  co_return error && !error->isEmpty() ? *error : QStringLiteral("ثبت اعلان مرورگر انجام نشد.");
}

QCoro::Task<void> RoleSelectionViewModel::signOut() {
  // A second call during a running sign-out returns at once, so the server is told once.
  if (signingOut_) co_return;
  QPointer<RoleSelectionViewModel> self(this);
  const RoleSelectionDeps deps = deps_;
  signingOut_ = true;
  // Makes running loads stale before the wait, so that none can publish the account's data while
  // the server is told.
  ++loadGeneration_;
  Q_EMIT changed();
  const bool cleared = co_await signOutOfDevice(deps);
  if (!self) co_return;
  // A load that started while the server was told belongs to the account that is gone.
  ++self->loadGeneration_;
  self->signingOut_ = false;
  self->signedOut_ = true;
  Q_EMIT self->changed();
  if (!cleared) Q_EMIT self->signOutProblem(kSignOutIncomplete);
  // Goes to the login page even when the tokens stayed.
  if (deps.goTo) deps.goTo(QStringLiteral("/login"));
}

void RoleSelectionViewModel::enter(const RoleChoice& choice, const std::optional<QString>& location) {
  enterRole(choice, location, *deps_.dio, *deps_.acting, deps_.goTo);
}

QList<RoleChoice> RoleSelectionViewModel::candidatesFor(const QString& location) const {
  const QString route = panelRouteOf(location);
  QList<RoleChoice> out;
  // Several choices can share a route, for example two clinics; all are returned, in the hub's
  // order.
  for (const RoleChoice& c : data_.choices)
    if (c.route == route) out.append(c);
  return out;
}

}  // namespace brivel
