// The building blocks of route rows, shared by the application's table and the rows each panel
// contributes from its own folder: rows of stand-in pages, redirects, shells and the argument
// readers more than one panel uses.
#pragma once

#include <QString>

#include <functional>

#include "app/core/router/placeholder_page.h"
#include "app/core/router/route_table.h"

namespace brivel {

using RouteArguments = std::function<PageArguments(const NavigationState&)>;

// A row whose page is the stand-in of `pageName`, shown inside its shell.
RouteSpec placeholderRoute(const QString& pattern, const QString& pageName, RouteArguments arguments = {});
// A stand-in page outside every shell: it carries its own back button.
RouteSpec standaloneRoute(const QString& pattern, const QString& pageName, RouteArguments arguments = {});
// A stand-in page kept out of the floating chrome's insets.
RouteSpec boundaryRoute(const QString& pattern, const QString& pageName, RouteArguments arguments = {});
// A row of a built page.
RouteSpec pageRoute(const QString& pattern, PageFactory page);
RouteSpec redirectRoute(const QString& pattern, RouteRedirect to);

// A shell of one branch.
ShellSpec shellRoute(const QString& name, ShellFactory view, ShellTitle title, const QString& tourId, std::vector<RouteSpec> routes);

// `location` followed by the query of the navigation, when it has one.
QString withQuery(const QString& location, const NavigationState& state);
// The path "id" as an integer or 0.
PageArguments pathId(const NavigationState& state);

inline void appendRoutes(RouteTable& table, RouteTable rows) {
  for (RouteEntry& row : rows) table.push_back(std::move(row));
}

}  // namespace brivel
