/*
 * Binds the navigation callbacks to the application's router, which is looked up at each call
 * rather than stored.
 */
#include "app/core/notifications/presentation/widgets/notification_navigation.h"

#include "app/core/router/app_router.h"

namespace brivel {

NotificationNavigation NotificationNavigation::app() {
  return {[](const QString& route) { return AppRouter::notificationLocation(route); },
          [](const QString& location) { AppRouter::router().go(location); }};
}

}  // namespace brivel
