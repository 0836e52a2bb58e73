#include "app/core/notifications/notification_startup.h"

#include <memory>

#include "app/core/network/token_storage.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/router/app_router.h"

namespace brivel {

namespace {

bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

}  // namespace

void bootstrapNotifications() {
  BrivelNotificationService::bootstrap();  // never fails; keeps its own failure
  BrivelNotificationService& service = BrivelNotificationService::instance();
  QObject::connect(&service, &BrivelNotificationService::routes, &service, &openNotificationRoute);

  pollInboxesOnReturn(service, NotificationInboxViewModel::instance(), &service);
}

void pollInboxesOnReturn(BrivelNotificationService& service, NotificationInboxViewModel& inbox, QObject* context) {
  // What the desktop notices announce is counted at once in the app too (the hub's news card),
  // not at the inbox's next poll.
  QObject::connect(&service, &BrivelNotificationService::arrived, context, [&inbox] {
    if (inbox.isPolling()) inbox.refresh();
  });
  // Only a return counts: the activation at start-up follows no stay in the background.
  auto away = std::make_shared<bool>(false);
  AppLifecycle& lifecycle = AppLifecycle::instance();
  QObject::connect(&lifecycle, &AppLifecycle::suspended, context, [away] { *away = true; });
  QObject::connect(&lifecycle, &AppLifecycle::resumed, context, [away, &service, &inbox] {
    if (!*away) return;
    *away = false;
    service.pollNow();
    // The inbox polls only within a signed-in session; outside one a fetch is only refused.
    if (inbox.isPolling()) inbox.refresh();
  });
}

void openNotificationRoute(const QString& route) {
  const std::optional<QString> location = AppRouter::notificationLocation(route);
  if (location) AppRouter::router().go(*location);
}

QCoro::Task<void> resumeNotificationsAfterFirstFrame() {
  co_await resumeNotificationsAfterFirstFrame(BrivelNotificationService::instance(), NotificationInboxViewModel::instance(),
                                              TokenStorage::instance(), &openNotificationRoute);
}

QCoro::Task<void> resumeNotificationsAfterFirstFrame(BrivelNotificationService& service, NotificationInboxViewModel& inbox,
                                                     TokenStorage& tokens, std::function<void(const QString&)> openRoute) {
  try {
    const qint64 account = tokens.accountGeneration();
    const SessionSnapshot session = co_await tokens.readSession();
    if (hasText(session.access) || hasText(session.refresh)) {
      co_await service.initialize();
      // A sign-out meanwhile: its session end stopped the inbox, which stays stopped.
      if (tokens.accountGeneration() == account) inbox.start();  // not awaited
    }
  } catch (...) {
    // Nothing to tell: the notifications simply stay off until the next sign-in.
  }
  if (const std::optional<QString> route = service.takePendingRoute()) openRoute(*route);
}

}  // namespace brivel
