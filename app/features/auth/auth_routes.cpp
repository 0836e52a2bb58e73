/*
 * Pairs sign-in and onboarding paths with functions that each make a new page under the matching
 * path. The request row also has a redirect, which turns away kinds the form does not know.
 */
#include "app/features/auth/auth_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/auth/presentation/pages/application_request_page.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/pages/role_selection_page.h"

namespace brivel {

RouteTable authRoutes() {
  return {pageRoute(QStringLiteral("/login"), [](const NavigationState&, QWidget* parent) -> QWidget* { return new LoginPage({}, parent); }),
          pageRoute(QStringLiteral("/profiles"), [](const NavigationState&, QWidget* parent) -> QWidget* {
            return new RoleSelectionPage(RoleSelectionDeps::processDefaults(), parent);
          })};
}

RouteTable applicationRequestRoutes() {
  // The kind must name a request kind; the page gets the services chosen in the wizard.
  RouteSpec requests = pageRoute(QStringLiteral("/requests/:kind"), [](const NavigationState& s) -> QWidget* {
    // Without an extra that reads as a string list, the page starts with an empty list of
    // services.
    return ApplicationRequestPage::fromRoute(textOrEmpty(s.param(QStringLiteral("kind"))), extraAs<QStringList>(s).value_or(QStringList()));
  });
  // No value lets the navigation go on. The comparison is case-sensitive: "/requests/store"
  // passes, while "/requests/Store" and "/requests/shop" are sent to "/requests".
  requests.redirect = [](const NavigationState& s) -> std::optional<QString> {
    const QString kind = textOrEmpty(s.param(QStringLiteral("kind")));
    for (const char* name : {"driver", "store", "companion"})
      if (kind == QLatin1String(name)) return std::nullopt;
    return QStringLiteral("/requests");
  };
  return {std::move(requests)};
}

}  // namespace brivel
