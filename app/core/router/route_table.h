// The route table as data: an ordered list of routes and shells. A route has a pattern, the
// factory of its page and an optional redirect; a shell has its view, its title function and the
// routes shown inside it (one list per branch; a stateful shell keeps every branch alive).
#pragma once

#include <QHash>
#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/core/router/navigation_state.h"

class QWidget;

namespace brivel {

class RouteShell;
struct ShellContext;

// Builds a route's page. The router hands it the widget the page is shown in, so the page is
// built there: a widget tree moved under a new parent once built is styled again, widget by
// widget. A callable that takes only the navigation is accepted too (its page is moved into place
// after it was built).
class PageFactory {
 public:
  using Build = std::function<QWidget*(const NavigationState&, QWidget* parent)>;

  PageFactory() = default;
  PageFactory(std::nullptr_t) {}
  template <typename F>
    requires(!std::same_as<std::remove_cvref_t<F>, PageFactory> && std::is_invocable_r_v<QWidget*, const F&, const NavigationState&, QWidget*>)
  PageFactory(F build) {
    if (!isEmpty(build)) build_ = std::move(build);
  }
  template <typename F>
    requires(!std::same_as<std::remove_cvref_t<F>, PageFactory> && !std::is_invocable_r_v<QWidget*, const F&, const NavigationState&, QWidget*> &&
             std::is_invocable_r_v<QWidget*, const F&, const NavigationState&>)
  PageFactory(F build) {
    if (!isEmpty(build)) build_ = [build = std::move(build)](const NavigationState& state, QWidget*) -> QWidget* { return build(state); };
  }

  explicit operator bool() const { return bool(build_); }
  QWidget* operator()(const NavigationState& state, QWidget* parent = nullptr) const { return build_(state, parent); }

 private:
  // An empty std::function or a null function pointer makes a route without a page, as before.
  template <typename F>
  static bool isEmpty(const F&) {
    return false;
  }
  template <typename R, typename... A>
  static bool isEmpty(const std::function<R(A...)>& build) {
    return !build;
  }
  template <typename R, typename... A>
  static bool isEmpty(R (*build)(A...)) {
    return build == nullptr;
  }

  Build build_;
};

// A new location, or none to stay.
using RouteRedirect = std::function<std::optional<QString>(const NavigationState&)>;
using ShellFactory = std::function<RouteShell*(const ShellContext&)>;
using ShellTitle = std::function<QString(const QString& location)>;

struct RouteSpec {
  // Whole path, segment by segment, letter case ignored; ":name" takes one segment.
  QString pattern;
  // Empty for a route that only redirects.
  PageFactory page;
  RouteRedirect redirect;
  // The page keeps out of the floating chrome of its shell (it takes no insets from it).
  bool chromeBoundary = false;
};

struct ShellSpec {
  // Names the shell in logs and tests ("clinic", "driver").
  QString name;
  ShellFactory view;
  // Empty: the shell shows no title.
  ShellTitle title;
  // The guided tour started around the shell; empty for none.
  QString tourId;
  std::vector<std::vector<RouteSpec>> branches;
  // Branches kept alive side by side, each with its own page stack.
  bool stateful = false;
};

using RouteEntry = std::variant<RouteSpec, ShellSpec>;
using RouteTable = std::vector<RouteEntry>;

struct RouteMatch {
  const RouteSpec* route = nullptr;
  // The shell around the route, none for a top-level route.
  const ShellSpec* shell = nullptr;
  int branch = 0;
  QHash<QString, QString> parameters;
};

// The first route of `table` (in order, shells searched in place) whose pattern covers `path`.
std::optional<RouteMatch> matchRoute(const RouteTable& table, const QString& path);
// Whether `pattern` covers the whole `path`; the decoded parameter values go to `parameters`.
bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* parameters);

}  // namespace brivel
