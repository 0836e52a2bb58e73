/*
 * Builds the centre's rows for the route table in separate groups: rooms and calls outside the
 * shells, then the boarding, school and centre shells. Each shell is a shellRoute whose frame
 * comes from companionShell and whose child rows open the pages inside it. Old boarding and school
 * paths under /companion stay in the table as redirects, listed before the shell they lead to. The
 * services argument goes to the shell frames, and its client also to those boarding and school
 * rows that take one.
 */
#include "app/features/companion/companion_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/consultation_routes.h"
#include "app/features/companion/presentation/companion_module_routes.h"
#include "app/features/companion/presentation/companion_page_routes.h"
#include "app/features/companion/presentation/companion_service_routes.h"
#include "app/features/companion/presentation/companion_reservation_routes.h"
#include "app/features/companion/presentation/companion_reserve_routes.h"
#include "app/features/companion/presentation/pages/companion_more_page.h"
#include "app/features/companion/presentation/pansion_centre_routes.h"
#include "app/features/companion/presentation/pansion_page_routes.h"
#include "app/features/companion/presentation/school_page_routes.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/rebates/presentation/pages/rebate_pages.h"

namespace brivel {

namespace {

// The three shells share this one path; the root value tells the descriptor which panel it is for.
ShellFactory companionShell(CompanionShellRoot root, const CompanionShellServices& services) {
  return providerShell(companionShellDescriptor(root, services));
}

}  // namespace

RouteTable companionSessionRoutes() {
  return {
      consultationRoomRoute(),
      companionReserveCallRoute(),
      companionReserveChatRoute(),
  };
}

// `services` ends with this call, while pages are built later, on navigation. The rebates row
// therefore copies the client into its lambda; a reference to `services` would dangle by then.
RouteTable boardingRoutes(CompanionShellServices services) {
  // The plain list redirect ignores the old query. The wizard redirect passes the navigation state
  // to withQuery, so the query of an old link is carried to the new path.
  return {
      redirectRoute(QStringLiteral("/companion/pansions"), [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/pansion")); }),
      redirectRoute(QStringLiteral("/companion/pansions/wizard"),
                    [](const NavigationState& s) { return std::optional<QString>(withQuery(QStringLiteral("/pansion/wizard"), s)); }),
      shellRoute(QStringLiteral("boarding"), companionShell(CompanionShellRoot::pansion, services), &AppRouter::pansionTitle, QStringLiteral("pansion.shell"),
                 {
                     pansionCentresRoute(),
                     pansionReservesRoute(services.client),
                     pageRoute(QStringLiteral("/pansion/rebates"), [client = services.client](const NavigationState&) -> QWidget* { return new PansionRebatesPage(client); }),
                     pansionFinanceRoute(services.client),
                     pansionCommentsRoute(services.client),
                     pansionWizardRoute(),
                 }),
  };
}

RouteTable schoolRoutes(CompanionShellServices services) {
  return {
      redirectRoute(QStringLiteral("/companion/school"), [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/school")); }),
      redirectRoute(QStringLiteral("/companion/school/detail/:id"),
                    [](const NavigationState& s) {
                      // The id is encoded again because it is joined into a new path, where a
                      // slash inside it would otherwise start another segment. Id 7 leads to
                      // /school/detail/7.
                      return std::optional<QString>(QStringLiteral("/school/detail/") + encodePathSegment(textOrEmpty(s.param(QStringLiteral("id")))));
                    }),
      redirectRoute(QStringLiteral("/companion/school/wizard"),
                    [](const NavigationState& s) { return std::optional<QString>(withQuery(QStringLiteral("/school/wizard"), s)); }),
      redirectRoute(QStringLiteral("/companion/school/courses/:id"),
                    [](const NavigationState& s) {
                      // Joined as in the detail redirect, but wrapped in withQuery, because the
                      // course page's old links may carry a query.
                      return std::optional<QString>(
                          withQuery(QStringLiteral("/school/courses/") + encodePathSegment(textOrEmpty(s.param(QStringLiteral("id")))), s));
                    }),
      shellRoute(QStringLiteral("school"), companionShell(CompanionShellRoot::school, services), &AppRouter::schoolTitle, QStringLiteral("school.shell"),
                 {
                     schoolsRoute(services.client),
                     schoolReservesRoute(services.client),
                     pageRoute(QStringLiteral("/school/rebates"), [client = services.client](const NavigationState&) -> QWidget* { return new SchoolRebatesPage(client); }),
                     schoolFinanceRoute(services.client),
                     schoolDetailRoute(services.client),
                     schoolWizardRoute(services.client),
                     schoolCourseDetailsRoute(services.client),
                     schoolCourseEditorRoute(services.client),
                 }),
  };
}

RouteTable companionRoutes(CompanionShellServices services) {
  // Here `services` reaches the shell frame alone; the child rows are made without a client.
  RouteTable table{shellRoute(
      QStringLiteral("centre"), companionShell(CompanionShellRoot::centre, services), &AppRouter::companionTitle, QStringLiteral("companion.shell"),
      {
          companionDashboardRoute(),
          companionServicesRoute(),
          companionServiceNewRoute(),
          companionServiceEditRoute(),
          companionReservationsRoute(),
          companionPackagesRoute(),
          companionTeamRoute(),
          companionCommentsRoute(),
          redirectRoute(QStringLiteral("/companion/consultation"),
                        [](const NavigationState& s) -> std::optional<QString> {
                          // A tab of "packages" leads to the services page. Another tab, or none,
                          // falls through to the reservations page with kind=consultation in its
                          // query.
                          if (equalsText(s.query(QStringLiteral("tab")), QStringLiteral("packages"))) return QStringLiteral("/companion/services");
                          return QStringLiteral("/companion/reserves?kind=consultation");
                        }),
          companionFinanceRoute(),
          pageRoute(QStringLiteral("/companion/more"), [](const NavigationState&) -> QWidget* { return new CompanionMorePage(); }),
          companionSettingsRoute(),
      })};
  return table;
}

}  // namespace brivel
