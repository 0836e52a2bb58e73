#include "app/core/router/route_rows.h"

#include "app/core/router/shell_back.h"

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
  spec.branches.push_back(std::move(routes));
  return spec;
}

QString withQuery(const QString& location, const NavigationState& state) {
  return state.rawQuery().isEmpty() ? location : location + QLatin1Char('?') + state.rawQuery();
}

PageArguments pathId(const NavigationState& s) { return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))}}; }

namespace {

PageArguments reserveToOpen(const NavigationState& s) {
  return {{QStringLiteral("open"), argument(intOrNone(s.query(QStringLiteral("open"))))}};
}

PageArguments reserveAndName(const NavigationState& s) {
  return {{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))},
          {QStringLiteral("name"), argument(textOrEmpty(s.query(QStringLiteral("name"))))}};
}

PageArguments profileWizard(const NavigationState& s) {
  return {{QStringLiteral("edit"), argument(flagOne(s.query(QStringLiteral("edit"))))},
          {QStringLiteral("step"), argument(intOrZero(s.query(QStringLiteral("step"))))},
          {QStringLiteral("fromCompanion"), argument(equalsText(s.query(QStringLiteral("from")), QStringLiteral("companion")))}};
}

}  // namespace

ShellSpec rolePanelShell(const RolePanelRows& rows) {
  const QString root = rows.root;
  const bool consults = rows.consultations;
  const auto row = [&](const char* suffix, const char* pageSuffix, RouteArguments arguments = {}) {
    return placeholderRoute(root + QLatin1String(suffix), rows.prefix + QLatin1String(pageSuffix), std::move(arguments));
  };
  const RouteArguments serviceWizard = [consults](const NavigationState& s) {
    PageArguments a{{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))},
                    {QStringLiteral("assistance"), argument(intOrZero(s.query(QStringLiteral("assistance"))))}};
    if (consults) a.append({QStringLiteral("online"), argument(flagOne(s.query(QStringLiteral("online"))))});
    return a;
  };

  std::vector<RouteSpec> routes;
  routes.push_back(row("", "DashboardPage"));
  routes.push_back(row("/reserves", "ReservesPage", reserveToOpen));
  if (rows.prescription) routes.push_back(row("/prescription", "PrescriptionPage", reserveAndName));
  if (consults) {
    routes.push_back(row("/chat", "ChatPage", reserveAndName));
    routes.push_back(row("/call", "CallPage", reserveAndName));
  }
  routes.push_back(row("/services", "ServicesPage"));
  routes.push_back(row("/services/wizard", "ServiceWizardPage", serviceWizard));
  if (consults) routes.push_back(row("/online", "OnlinePage"));
  routes.push_back(row("/schedule", "SchedulePage"));
  routes.push_back(row("/zones", "ZonesPage"));
  if (rows.portfolio) routes.push_back(row("/portfolio", "PortfolioPage"));
  routes.push_back(row("/team", "TeamPage"));
  routes.push_back(row("/rebates", "RebatesPage"));
  routes.push_back(row("/reviews", "ReviewsPage"));
  routes.push_back(row("/finance", "FinancePage"));
  routes.push_back(row("/more", "MorePage"));
  routes.push_back(row("/profile", "ProfilePage"));
  routes.push_back(row("/wizard", "ProfileWizardPage", profileWizard));

  return shellRoute(root.mid(1),
                    placeholderShell(rows.prefix + QStringLiteral("Shell"), root, [root](const QString& location) { return panelShellBack(location, root); }),
                    rows.title, {}, std::move(routes));
}

}  // namespace brivel
