/*
 * Builds the reserve's call and chat pages from the path id and the query. Both builders read
 * their values through the tolerant router helpers, so a missing value becomes a plain default
 * instead of preventing the page from being built.
 */
#include "app/features/companion/presentation/companion_reserve_routes.h"

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_reserve_call_page.h"
#include "app/features/companion/presentation/pages/companion_reserve_chat_page.h"

namespace brivel {

RouteSpec companionReserveCallRoute() {
  return pageRoute(QStringLiteral("/reserve-call/:id"), [](const NavigationState& s) -> QWidget* {
    // An unreadable id reaches the page as 0. Only "from=operator" sets the last argument; the
    // locations made for the centre's reservations carry no "from", so it stays false for them.
    return new CompanionReserveCallPage(intOrZero(s.param(QStringLiteral("id"))), flagOne(s.query(QStringLiteral("video"))),
                                        textOrEmpty(s.query(QStringLiteral("name"))),
                                        equalsText(s.query(QStringLiteral("from")), QStringLiteral("operator")));
  });
}

RouteSpec companionReserveChatRoute() {
  return pageRoute(QStringLiteral("/reserve-chat/:id"), [](const NavigationState& s) -> QWidget* {
    return new CompanionReserveChatPage(intOrZero(s.param(QStringLiteral("id"))), textOrEmpty(s.query(QStringLiteral("name"))),
                                        equalsText(s.query(QStringLiteral("from")), QStringLiteral("operator")));
  });
}

}  // namespace brivel
