// The application's one router. It holds the route table, runs the asynchronous global redirect
// (signed in or not, acting for a provider or not) and the route-level redirects before every
// navigation is shown, and keeps the page stack that RouterView shows: top-level pages and shells,
// each shell with its own stack of child pages (one per branch for a stateful shell).
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/network/token_storage.h"
#include "app/core/router/leave_guard.h"
#include "app/core/router/navigation_state.h"
#include "app/core/router/route_table.h"

namespace brivel {

class ProviderActing;
class PushWaiter;

enum class RouterError { None, NotFound, RedirectLoop };

// One page of a page stack.
struct RoutePage {
  quint64 id = 0;
  // None for the router's error pages.
  const RouteSpec* route = nullptr;
  NavigationState state;
  RouterError error = RouterError::None;
  // The push that waits for this page to be popped, if it was pushed.
  std::shared_ptr<PushWaiter> waiter;
};

// One entry of the root page stack: a top-level page, or a shell with its child pages.
struct RouterEntry {
  quint64 id = 0;
  const ShellSpec* shell = nullptr;
  // Without a shell.
  RoutePage page;
  // With a shell: one page stack per branch (empty for a branch not opened yet).
  std::vector<std::vector<RoutePage>> branches;
  int activeBranch = 0;

  const RoutePage& top() const { return shell ? branches[size_t(activeBranch)].back() : page; }
};

// Set by the panel-selection page once it knows the user's panels: the staff desk is the only
// panel offered. Read by the notification mapping.
inline bool staffOnlyAccount = false;

class AppRouter : public QObject {
  Q_OBJECT
 public:
  using SessionReader = std::function<QCoro::Task<SessionSnapshot>()>;

  static constexpr int kRedirectLimit = 5;

  // `acting` must outlive the router; its changes re-run the redirect on the current location.
  // The first navigation, to `initialLocation`, starts at once.
  AppRouter(RouteTable table, SessionReader readSession, ProviderActing& acting,
            const QString& initialLocation = QStringLiteral("/login"), QObject* parent = nullptr);
  ~AppRouter() override;

  // The process's router over the installed table, TokenStorage and ProviderActing, created on
  // first use and kept for the whole process.
  static AppRouter& router();
  // The process's router when it exists.
  static AppRouter* existing();
  // The table of the process's router; the application installs it at start (installAppRoutes).
  static void installRouteTable(std::function<RouteTable()> table);

  // Replaces the page stack with `location`.
  void go(const QString& location, const QVariant& extra = {});
  // Puts `location` on top (inside the current shell when the location belongs to it) and gives
  // the value it is popped with; an empty value when it is popped without one, replaced or the
  // navigation is superseded by a later one.
  QCoro::Task<QVariant> push(QString location, QVariant extra = {});
  bool canPop() const;
  void pop(const QVariant& result = {});
  // Pages with unsaved input: asked before a go or a pop takes them away (a push leaves them).
  LeaveGuards& leaveGuards() { return leaveGuards_; }

  // The current page's location (path and query) and its path; empty until the first
  // navigation is shown.
  QString location() const;
  QString path() const;
  // A navigation is waiting for its redirects.
  bool isNavigating() const { return running_ > 0; }

  const std::vector<RouterEntry>& stack() const { return stack_; }
  const RouteTable& table() const { return table_; }

  // The stateful shell's handle: the branch shown by entry `entryId`, and switching branches
  // (back to the page the branch showed last, or to its first route).
  int activeBranch(quint64 entryId) const;
  void goBranch(quint64 entryId, int index);

  // --- Shell titles (the location is a path without query) ---------------------------------
  static QString titleFor(const QString& location);  // seller
  static QString staffTitle(const QString& location);
  static QString pansionTitle(const QString& location);
  static QString schoolTitle(const QString& location);
  static QString clinicTitle(const QString& location);
  static QString coachTitle(const QString& location);
  static QString groomerTitle(const QString& location);
  static QString companionTitle(const QString& location);
  static QString operatorTitle(const QString& location);

  // --- Notification routes ------------------------------------------------------------------
  // The location of this application for a notification's route, or none. Reads the process
  // router's current path and `staffOnlyAccount`.
  static std::optional<QString> notificationLocation(const QString& route);
  static std::optional<QString> notificationLocation(const QString& route, const QString& currentPath, bool staffOnly);
  static std::optional<QString> locationForType(const QString& type, const std::optional<QString>& number, bool staffOnly);
  // The first run of the digits 0 to 9 in `path`.
  static std::optional<QString> firstNumber(const QString& path);

 Q_SIGNALS:
  // The page stack or the current location changed.
  void changed();

 private:
  enum class Kind { Go, Push, Refresh };

  QCoro::Task<void> navigate(Kind kind, QString location, QVariant extra, std::shared_ptr<PushWaiter> waiter);
  QCoro::Task<void> goWhenLeft(QString location, QVariant extra);
  QCoro::Task<void> popWhenLeft(QVariant result);
  void popNow(const QVariant& result);
  std::optional<QString> globalRedirect(const std::optional<SessionSnapshot>& session, const QString& path) const;
  void applyGo(RoutePage page, const RouteMatch* match);
  void applyPush(RoutePage page, const RouteMatch* match);
  // Ends the pushes of pages that left the stack: `popped` with `result`, the others empty.
  void replaceStack(std::vector<RouterEntry> next, const PushWaiter* popped = nullptr, const QVariant& result = {});
  RouterEntry* entryById(quint64 id);
  const RouterEntry* entryById(quint64 id) const;
  void refresh();

  const RouteTable table_;
  SessionReader readSession_;
  ProviderActing& acting_;
  std::vector<RouterEntry> stack_;
  quint64 nextId_ = 0;
  // Moves with every navigation that supersedes the ones before it.
  quint64 generation_ = 0;
  // Moves with every change of the stack.
  quint64 version_ = 0;
  int running_ = 0;
  LeaveGuards leaveGuards_;
  // A leave question is open: further gos and pops wait for the user, not for a second dialog.
  bool askingToLeave_ = false;
};

}  // namespace brivel
