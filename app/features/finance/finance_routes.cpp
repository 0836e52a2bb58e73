/*
 * Maps "/finance" to a factory that ignores the navigation state and builds a new FinancePage per
 * call.
 */
#include "app/features/finance/finance_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/finance/presentation/pages/finance_page.h"

namespace brivel {

RouteSpec sellerFinanceRoute() {
  return pageRoute(QStringLiteral("/finance"), [](const NavigationState&) -> QWidget* { return new FinancePage(); });
}

}  // namespace brivel
