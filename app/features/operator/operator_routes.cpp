#include "app/features/operator/operator_routes.h"

#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/features/operator/presentation/operator_shell.h"
#include "app/features/operator/presentation/pages/operator_consultations_page.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"

namespace brivel {

RouteTable operatorRoutes() {
  return {shellRoute(QStringLiteral("operator"), providerShell(operatorShellDescriptor()), &AppRouter::operatorTitle, QStringLiteral("operator.shell"),
                     {
                         pageRoute(QStringLiteral("/operator"),
                                   [](const NavigationState&, QWidget* parent) -> QWidget* { return new OperatorDashboardPage({}, parent); }),
                         // Stand-ins until the desk's reserves, records and account pages land.
                         placeholderRoute(QStringLiteral("/operator/reserves"), QStringLiteral("OperatorReservesPage"),
                                          [](const NavigationState& s) -> PageArguments {
                                            return {{QStringLiteral("kind"), argument(textOrNone(s.query(QStringLiteral("kind"))))}};
                                          }),
                         placeholderRoute(QStringLiteral("/operator/records"), QStringLiteral("OperatorPetRecordsPage")),
                         pageRoute(QStringLiteral("/operator/consultations"),
                                   [](const NavigationState&, QWidget* parent) -> QWidget* { return new OperatorConsultationsPage({}, parent); }),
                         placeholderRoute(QStringLiteral("/operator/account"), QStringLiteral("OperatorAccountPage")),
                     })};
}

}  // namespace brivel
