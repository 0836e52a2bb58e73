/*
 * Keeps the stack of shown pages and turns each go, push, pop and refresh into a new stack. Go,
 * push and refresh run through navigate(), which reads the session, follows redirects and hands
 * the resulting page to applyGo() or applyPush(); a pop edits a copy of the stack directly. All of
 * them end in replaceStack(), the one place that installs a new stack, emits changed() and then
 * finishes the waiters of pages that are gone. Since navigate() suspends while reading the
 * session, generation_ and version_ tell a resumed navigation whether it is still wanted.
 */
#include "app/core/router/app_router.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>
#include <set>

#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/push_waiter.h"

namespace brivel {

namespace {

// A static inside the function is created on first use, so a table can be installed during static
// initialisation without depending on the order of source files.
std::function<RouteTable()>& installedTable() {
  static std::function<RouteTable()> table;
  return table;
}

AppRouter*& processRouter() {
  static AppRouter* router = nullptr;
  return router;
}

// A page already on screen serves a navigation to the same route, location and extra.
bool samePage(const RoutePage& shown, const RoutePage& wanted) {
  // Error pages never count as the same, so going to an unknown address again builds a new page.
  // An extra on one side only also makes the pages differ.
  if (shown.error != RouterError::None || wanted.error != RouterError::None) return false;
  if (shown.route != wanted.route || shown.state.location() != wanted.state.location()) return false;
  const QVariant& a = shown.state.extra();
  const QVariant& b = wanted.state.extra();
  return (!a.isValid() && !b.isValid()) || (a.isValid() && b.isValid() && a == b);
}

template <typename F>
void forEachPage(const RouterEntry& entry, F f) {
  // A shell entry keeps its pages in its branches, hidden ones included; a plain entry has just
  // the one page.
  if (!entry.shell) {
    f(entry.page);
    return;
  }
  for (const auto& branch : entry.branches)
    for (const RoutePage& page : branch) f(page);
}

}  // namespace

AppRouter::AppRouter(RouteTable table, SessionReader readSession, ProviderActing& acting, const QString& initialLocation,
                     QObject* parent)
    : QObject(parent), table_(std::move(table)), readSession_(std::move(readSession)), acting_(acting) {
  connect(&acting_, &ProviderActing::changed, this, &AppRouter::refresh);
  // This calls navigate() directly because there is no page to leave yet. The stack may stay empty
  // until the session has been read, so location() and path() have to cope with that.
  navigate(Kind::Go, initialLocation, {}, nullptr);
}

AppRouter::~AppRouter() {
  if (processRouter() == this) processRouter() = nullptr;
  // The stack is moved out before any waiter finishes, so code resumed by a waiter finds an empty
  // stack rather than one being walked. Finishing them lets every pending push() return, with an
  // invalid result.
  const std::vector<RouterEntry> stack = std::move(stack_);
  stack_.clear();
  for (const RouterEntry& entry : stack)
    forEachPage(entry, [](const RoutePage& page) {
      if (page.waiter) page.waiter->finish({});
    });
}

AppRouter& AppRouter::router() {
  AppRouter*& router = processRouter();
  if (!router) {
    if (!installedTable()) qFatal("AppRouter: no route table was installed before the first navigation");
    router = new AppRouter(installedTable()(), [] { return TokenStorage::instance().readSession(); }, ProviderActing::instance());
  }
  return *router;
}

AppRouter* AppRouter::existing() { return processRouter(); }

// The mapping itself is in notification_location.cpp (its own library, which needs no router).
std::optional<QString> AppRouter::notificationLocation(const QString& route) {
  // This asks for the existing router instead of router(), so that looking up a location never
  // creates one and starts its first navigation.
  const AppRouter* router = existing();
  return notificationLocation(route, router ? router->path() : QString(), staffOnlyAccount);
}

void AppRouter::installRouteTable(std::function<RouteTable()> table) { installedTable() = std::move(table); }

void AppRouter::go(const QString& location, const QVariant& extra) {
  // Only go() and pop() consult the leave guards; push() and refresh() do not.
  if (!leaveGuards_.isEmpty()) {
    goWhenLeft(location, extra);
    return;
  }
  navigate(Kind::Go, location, extra, nullptr);
}

QCoro::Task<void> AppRouter::goWhenLeft(QString location, QVariant extra) {
  // The flag is shared with popWhenLeft(), so while one question is open any further go or pop is
  // dropped, not queued. The arguments are taken by value because references would dangle once the
  // coroutine suspends.
  if (askingToLeave_) co_return;
  QPointer<AppRouter> self(this);
  askingToLeave_ = true;
  const bool leave = co_await leaveGuards_.mayLeave();
  if (!self) co_return;
  askingToLeave_ = false;
  if (leave) navigate(Kind::Go, location, extra, nullptr);
}

QCoro::Task<void> AppRouter::popWhenLeft(QVariant result) {
  if (askingToLeave_) co_return;
  QPointer<AppRouter> self(this);
  askingToLeave_ = true;
  const bool leave = co_await leaveGuards_.mayLeave();
  if (!self) co_return;
  askingToLeave_ = false;
  if (leave) popNow(result);
}

QCoro::Task<QVariant> AppRouter::push(QString location, QVariant extra) {
  const auto waiter = std::make_shared<PushWaiter>();
  navigate(Kind::Push, std::move(location), std::move(extra), waiter);
  // The navigation may already have finished the waiter, and waiting for a signal that has been
  // emitted would never end. From here on only the shared waiter is used, so the wait survives the
  // router's destruction.
  if (!waiter->isDone()) co_await qCoro(waiter.get(), &PushWaiter::finished);
  co_return waiter->result();
}

bool AppRouter::canPop() const {
  if (stack_.empty()) return false;
  if (stack_.size() > 1) return true;
  const RouterEntry& top = stack_.back();
  // With a single entry only a shell can pop, and only within its active branch. If its branches
  // hold 2 and 1 pages, popping works while the first is active and not while the second is.
  return top.shell && top.branches[size_t(top.activeBranch)].size() > 1;
}

void AppRouter::pop(const QVariant& result) {
  if (!canPop()) return;
  if (!leaveGuards_.isEmpty()) {
    popWhenLeft(result);
    return;
  }
  popNow(result);
}

void AppRouter::popNow(const QVariant& result) {
  // Checked again because the stack may have changed while the guards were asking.
  if (!canPop()) return;
  std::vector<RouterEntry> next = stack_;
  RouterEntry& top = next.back();
  // The waiter is noted before its page is removed and serves only for comparison, so that the
  // result reaches this push and no other.
  const PushWaiter* popped = top.top().waiter.get();
  // A page inside the active branch goes first; when it is the branch's last, the whole entry
  // goes, along with the pages of its other branches.
  if (top.shell && top.branches[size_t(top.activeBranch)].size() > 1)
    top.branches[size_t(top.activeBranch)].pop_back();
  else
    next.pop_back();
  replaceStack(std::move(next), popped, result);
}

QString AppRouter::location() const { return stack_.empty() ? QString() : stack_.back().top().state.location(); }

QString AppRouter::path() const { return stack_.empty() ? QString() : stack_.back().top().state.path(); }

int AppRouter::activeBranch(quint64 entryId) const {
  const RouterEntry* entry = entryById(entryId);
  return entry ? entry->activeBranch : 0;
}

void AppRouter::goBranch(quint64 entryId, int index) {
  const RouterEntry* entry = entryById(entryId);
  if (!entry || !entry->shell || index < 0 || size_t(index) >= entry->branches.size()) return;
  const auto& pages = entry->branches[size_t(index)];
  if (!pages.empty()) {
    // Copied because go() may replace the stack that pages refers to. Only the branch's last page
    // is revisited, and applyGo() then drops the ones below it.
    const NavigationState last = pages.back().state;
    go(last.location(), last.extra());
    return;
  }
  const auto& routes = entry->shell->branches[size_t(index)];
  if (!routes.empty()) go(routes.front().pattern);
}

QCoro::Task<void> AppRouter::navigate(Kind kind, QString location, QVariant extra, std::shared_ptr<PushWaiter> waiter) {
  // Go and push supersede every navigation still on its way; a refresh gives way to any
  // navigation that starts or lands meanwhile.
  const quint64 generation = kind == Kind::Refresh ? generation_ : ++generation_;
  // version_ grows with every replaced stack, so a refresh also notices a pop, which starts no
  // navigation and leaves generation_ alone.
  const quint64 version = version_;
  QPointer<AppRouter> self(this);
  Activity::Scope busy;
  ++running_;

  const QString requested = location;
  NavigationState state;
  std::optional<RouteMatch> match;
  int redirects = 0;
  bool loop = false;
  bool superseded = false;
  while (true) {
    state = NavigationState(location, extra);
    match = matchRoute(table_, state.rawPath());
    if (match) state.setPathParameters(match->parameters);

    std::optional<SessionSnapshot> session;
    try {
      SessionSnapshot read = co_await readSession_();
      session = std::move(read);
    } catch (...) {
      // An unreadable session is a case of the redirect, not a failure of the navigation.
    }
    if (!self) {
      // The router is gone, but the waiter is still shared with push(), which would otherwise
      // never resume.
      if (waiter) waiter->finish({});
      co_return;
    }
    // If a go starts as generation 5 and a push as 6 before the session is read, the go finds 6
    // here and gives up without touching the stack.
    if (generation != generation_ || (kind == Kind::Refresh && version != version_)) {
      superseded = true;
      break;
    }

    std::optional<QString> next = globalRedirect(session, state.path());
    // A route's own redirect is asked only when the global rules have no objection, so it can
    // count on those rules being met.
    if (!next && match && match->route->redirect) next = match->route->redirect(state);
    if (!next) break;
    // Exactly kRedirectLimit redirects are followed; one more is treated as a loop. The page then
    // shows the address first asked for, not the last one reached.
    if (++redirects > kRedirectLimit) {
      loop = true;
      break;
    }
    location = *next;
  }
  --running_;

  if (superseded) {
    if (waiter) waiter->finish({});
    co_return;
  }
  // A refresh that redirects nowhere leaves the stack as it is.
  if (kind == Kind::Refresh && redirects == 0) co_return;

  RoutePage page;
  page.id = ++nextId_;
  page.waiter = waiter;
  if (loop) {
    page.state = NavigationState(requested, extra);
    page.error = RouterError::RedirectLoop;
    match.reset();
  } else if (!match) {
    page.state = state;
    page.error = RouterError::NotFound;
  } else {
    page.route = match->route;
    page.state = state;
  }
  if (kind == Kind::Push)
    applyPush(std::move(page), match ? &*match : nullptr);
  else
    applyGo(std::move(page), match ? &*match : nullptr);
}

std::optional<QString> AppRouter::globalRedirect(const std::optional<SessionSnapshot>& session, const QString& path) const {
  const QString profiles = QStringLiteral("/profiles");
  // The target has to be exempt from its own rule, here and for the login below, or the page would
  // redirect to itself until the limit. Either token alone counts as signed in. For the same
  // reason acting_ must allow /provider-staff.
  if (!session) return sameLocation(path, profiles) ? std::nullopt : std::optional<QString>(profiles);
  const bool signedIn = session->access.has_value() || session->refresh.has_value();
  const bool onLogin = sameLocation(path, QStringLiteral("/login"));
  if (!signedIn && !onLogin) return QStringLiteral("/login");
  if (signedIn && onLogin) return profiles;
  if (acting_.isActing() && !acting_.allowsRoute(path)) return QStringLiteral("/provider-staff");
  return std::nullopt;
}

void AppRouter::applyGo(RoutePage page, const RouteMatch* match) {
  RouterEntry entry;
  if (match && match->shell) {
    // The shell stays on screen, and a stateful shell's other branches keep their pages.
    const auto kept = std::find_if(stack_.rbegin(), stack_.rend(), [&](const RouterEntry& e) { return e.shell == match->shell; });
    if (kept != stack_.rend()) {
      entry = *kept;
    } else {
      entry.id = ++nextId_;
      entry.shell = match->shell;
      entry.branches.resize(match->shell->branches.size());
    }
    auto& pages = entry.branches[size_t(match->branch)];
    const auto same = std::find_if(pages.begin(), pages.end(), [&](const RoutePage& p) { return samePage(p, page); });
    // A matching page keeps its id and its waiter, so a push waiting on it goes on waiting. With
    // pages a, b, c in the branch, going to b leaves only b, and the pushes behind a and c end.
    RoutePage shown = same != pages.end() ? *same : std::move(page);
    pages.clear();
    pages.push_back(std::move(shown));
    entry.activeBranch = match->branch;
  } else {
    const auto kept = std::find_if(stack_.rbegin(), stack_.rend(),
                                   [&](const RouterEntry& e) { return !e.shell && samePage(e.page, page); });
    if (kept != stack_.rend()) {
      entry = *kept;
    } else {
      entry.id = ++nextId_;
      entry.page = std::move(page);
    }
  }
  std::vector<RouterEntry> next;
  next.push_back(std::move(entry));
  replaceStack(std::move(next));
}

void AppRouter::applyPush(RoutePage page, const RouteMatch* match) {
  std::vector<RouterEntry> next = stack_;
  // Only a shell on top takes the page into its branch. The same shell further down is left alone
  // and a second entry is made for it.
  if (match && match->shell && !next.empty() && next.back().shell == match->shell) {
    RouterEntry& top = next.back();
    top.branches[size_t(match->branch)].push_back(std::move(page));
    top.activeBranch = match->branch;
  } else {
    RouterEntry entry;
    entry.id = ++nextId_;
    if (match && match->shell) {
      entry.shell = match->shell;
      entry.branches.resize(match->shell->branches.size());
      entry.branches[size_t(match->branch)].push_back(std::move(page));
      entry.activeBranch = match->branch;
    } else {
      entry.page = std::move(page);
    }
    next.push_back(std::move(entry));
  }
  replaceStack(std::move(next));
}

void AppRouter::replaceStack(std::vector<RouterEntry> next, const PushWaiter* popped, const QVariant& result) {
  std::set<quint64> kept;
  for (const RouterEntry& entry : next) forEachPage(entry, [&](const RoutePage& page) { kept.insert(page.id); });
  // Shared pointers are collected before the old stack is dropped, which could otherwise destroy
  // the waiters. If the old pages are 1, 2, 3 and only 1 is kept, the waiters of 2 and 3 end up
  // here.
  std::vector<std::shared_ptr<PushWaiter>> ended;
  for (const RouterEntry& entry : stack_)
    forEachPage(entry, [&](const RoutePage& page) {
      if (page.waiter && !kept.count(page.id)) ended.push_back(page.waiter);
    });
  stack_ = std::move(next);
  ++version_;
  Q_EMIT changed();
  // Waiting pushes resume only once the new stack is in place.
  for (const auto& waiter : ended) waiter->finish(waiter.get() == popped ? result : QVariant());
}

RouterEntry* AppRouter::entryById(quint64 id) {
  for (RouterEntry& entry : stack_)
    if (entry.id == id) return &entry;
  return nullptr;
}

const RouterEntry* AppRouter::entryById(quint64 id) const {
  for (const RouterEntry& entry : stack_)
    if (entry.id == id) return &entry;
  return nullptr;
}

void AppRouter::refresh() {
  // Before the first page is shown the first navigation reads the new state itself.
  if (stack_.empty()) return;
  // Repeats the top page's address so that the redirect rules run against the new state; the stack
  // changes only if one of them now applies.
  const NavigationState current = stack_.back().top().state;
  navigate(Kind::Refresh, current.location(), current.extra(), nullptr);
}

}  // namespace brivel
