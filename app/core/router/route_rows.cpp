#include "app/core/router/route_rows.h"


namespace brivel {

RouteSpec placeholderRoute(const QString& pattern, const QString& pageName, RouteArguments arguments) {
  return RouteSpec{pattern, placeholderPage(pageName, std::move(arguments)), {}, false};
}

RouteSpec standaloneRoute(const QString& pattern, const QString& pageName, RouteArguments arguments) {
  return RouteSpec{pattern, placeholderPage(pageName, std::move(arguments), true), {}, false};
}

RouteSpec boundaryRoute(const QString& pattern, const QString& pageName, RouteArguments arguments) {
  RouteSpec route = placeholderRoute(pattern, pageName, std::move(arguments));
  route.chromeBoundary = true;
  return route;
}

RouteSpec pageRoute(const QString& pattern, PageFactory page) { return RouteSpec{pattern, std::move(page), {}, false}; }

RouteSpec redirectRoute(const QString& pattern, RouteRedirect to) { return RouteSpec{pattern, {}, std::move(to), false}; }

ShellSpec shellRoute(const QString& name, ShellFactory view, ShellTitle title, const QString& tourId, std::vector<RouteSpec> routes) {
  ShellSpec spec;
  spec.name = name;
  spec.view = std::move(view);
  spec.title = std::move(title);
  spec.tourId = tourId;
  // The whole list becomes branch 0, and stateful keeps its default of false.
  spec.branches.push_back(std::move(routes));
  return spec;
}

QString withQuery(const QString& location, const NavigationState& state) {
  // The raw query is joined unchanged: "/a" with query "x=1" gives "/a?x=1", so `location` must
  // not bring a query of its own.
  return state.rawQuery().isEmpty() ? location : location + QLatin1Char('?') + state.rawQuery();
}

PageArguments pathId(const NavigationState& s) { return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))}}; }

}  // namespace brivel
