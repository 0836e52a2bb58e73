// How the application entry starts the notification machinery: the desktop set-up at once, the
// page of every clicked toast, the first-frame resumption of a stored session's notifications,
// and a poll of both inboxes on every return to the foreground.
#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace brivel {

class BrivelNotificationService;
class NotificationInboxViewModel;
class TokenStorage;

// Before the root view: the service's bootstrap (not awaited), its route stream to
// openNotificationRoute, and the foreground hook.
void bootstrapNotifications();

// The foreground hook: each return to the foreground (AppLifecycle) polls both inboxes once, the
// inbox only while its session's poll runs; the activation at start-up is no return. Items the
// desktop notices found refresh the inbox at once (while its poll runs). Ends with `context`.
void pollInboxesOnReturn(BrivelNotificationService& service, NotificationInboxViewModel& inbox, QObject* context);

// The route's location (AppRouter::notificationLocation) replaces the current one; a route
// without a page of ours does nothing.
void openNotificationRoute(const QString& route);

// Once, after the first frame: with a stored access or refresh token, wait for the service's
// initialize and then start the inbox (whatever initialize answered); failures are swallowed
// and skip what follows. The route a launching toast left is opened in every case.
QCoro::Task<void> resumeNotificationsAfterFirstFrame();
QCoro::Task<void> resumeNotificationsAfterFirstFrame(BrivelNotificationService& service, NotificationInboxViewModel& inbox,
                                                     TokenStorage& tokens, std::function<void(const QString&)> openRoute);

}  // namespace brivel
