// The application's entry, called once by the host after it loaded this library.
#include <QWidget>
#include <QVBoxLayout>

#include "app/brivel_provider_app.h"
#include "app/core/notifications/notification_startup.h"
#include "app/core/platform/host_channel.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/keychain_secure_store.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/brivel_logo.h"
#include "channel/host_api.h"
#include "channel/startup_trace.h"

extern "C" Q_DECL_EXPORT int brivel_app_main(const BrivelHostApi* api) {
  if (api == nullptr || api->abiVersion != BRIVEL_HOST_API_VERSION || api->contentWidget == nullptr) return 1;
  auto* content = static_cast<QWidget*>(api->contentWidget);
  brivel::traceStartup("app-entry");
  brivel::BrivelLogo::prepareOnDarkPicture();
  if (api->whenSecureStoreSessionOpened != nullptr)
    brivel::KeychainSecureStore::followSessionOpening(api->whenSecureStoreSessionOpened, api->hostContext);
  else
    brivel::KeychainSecureStore::prepareSession();
  // What the first page waits for: the theme, then the session record.
  brivel::KeychainSecureStore::readAhead(QString::fromLatin1(brivel::KeychainSecureStore::kDefaultService),
                                         {QString::fromLatin1(brivel::ThemeController::kStorageKey),
                                          QString::fromLatin1(brivel::TokenStorage::kSessionKey)});

  brivel::HostChannel::instance().setHostApi(api);
  brivel::prepareApplication();
  brivel::traceStartup("app-prepared");

  // The root view before the notification set-up: the secure store answers one request at a time,
  // and the root's two reads (the theme, then the router's session read) are what the first page
  // waits for, not the notifications' device key.
  auto* root = new brivel::BrivelProviderApp(content);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  brivel::traceStartup("root-built");
  // Not awaited: the desktop notification set-up keeps its own failure.
  brivel::bootstrapNotifications();
  brivel::traceStartup("notifications-bootstrapped");
  // Once the first frame is on screen: a stored session's notifications, a launching toast's page.
  QObject::connect(root, &brivel::BrivelProviderApp::firstFramePainted, root,
                   [] { brivel::resumeNotificationsAfterFirstFrame(); }, Qt::SingleShotConnection);

  // The host keeps its window hidden until the root view is ready to draw its first frame.
  if (api->showWindow != nullptr) api->showWindow(api->hostContext);
  return 0;
}
