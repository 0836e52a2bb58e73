/*
 * Builds the operator desk's part of the route table: one page builder per path, nested under a
 * shell row. The builders are stored in the table and run later, with the navigation state and the
 * parent for the new widget. They copy the services struct, which holds bare pointers, so whatever
 * it points to must outlive the table and its pages.
 */
#include "app/features/operator/operator_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/operator/presentation/operator_shell.h"
#include "app/features/operator/presentation/pages/operator_consultations_page.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
#include "app/features/operator/presentation/pages/operator_account_page.h"
#include "app/features/operator/presentation/pages/operator_pet_records_page.h"
#include "app/features/operator/presentation/pages/operator_reserves_page.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"

namespace brivel {

RouteTable operatorRoutes(OperatorDeskServices services) {
  const auto dashboard = [services](const NavigationState&, QWidget* parent) -> QWidget* {
    OperatorDashboardDeps deps{.client = services.client, .clock = services.clock, .timers = services.timers};
    // Without a client of its own the factory stays unset and the page's deps keep their default.
    // The lambda holds the pointer alone and makes a new repository at each call.
    if (HttpClient* client = services.client)
      deps.consultations = [client] { return std::make_shared<CompanionConsultationRepository>(*client); };
    return new OperatorDashboardPage(std::move(deps), parent);
  };
  const auto consultations = [services](const NavigationState&, QWidget* parent) -> QWidget* {
    return new OperatorConsultationsPage({.http = services.client, .clock = services.clock, .timers = services.timers}, parent);
  };
  const auto reserves = [services](const NavigationState& s, QWidget* parent) -> QWidget* {
    // The one builder here that reads the navigation state: the "kind" query value of the address
    // becomes the page's first argument.
    return new OperatorReservesPage(textOrNone(s.query(QStringLiteral("kind"))),
                                    {.client = services.client, .clock = services.clock, .timers = services.timers}, parent);
  };
  const auto records = [services](const NavigationState&, QWidget* parent) -> QWidget* {
    return new OperatorPetRecordsPage({.client = services.client, .clock = services.clock}, parent);
  };
  const auto account = [services](const NavigationState&, QWidget* parent) -> QWidget* {
    return new OperatorAccountPage({.client = services.client}, parent);
  };
  // These paths are the same strings as the routes in operatorNavItems(); change one side alone
  // and a bar entry leads to a path this table does not hold.
  return {shellRoute(QStringLiteral("operator"), providerShell(operatorShellDescriptor(services.client)), &AppRouter::operatorTitle,
                     QStringLiteral("operator.shell"),
                     {
                         pageRoute(QStringLiteral("/operator"), dashboard),
                         pageRoute(QStringLiteral("/operator/reserves"), reserves),
                         pageRoute(QStringLiteral("/operator/records"), records),
                         pageRoute(QStringLiteral("/operator/consultations"), consultations),
                         pageRoute(QStringLiteral("/operator/account"), account),
                     })};
}

}  // namespace brivel
